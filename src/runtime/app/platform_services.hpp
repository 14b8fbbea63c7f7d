// The seam between the game program and the operating system's own
// facilities: file dialogs, opening a folder, the update jobs, restarting and
// questions about the platform. `Desktop` is the implementation of this
// program; the launcher and the game reach it through a shared handle.
#pragma once

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <variant>

#include "core/error.hpp"

namespace lumo::app {

// A result that another thread fills while its creator polls: empty until the
// worker puts its value, which `take` then hands over once.
template <typename T>
class PendingSlot {
 public:
  void put(T value) {
    std::lock_guard lock(mutex_);
    value_ = std::move(value);
  }
  std::optional<T> take() {
    std::lock_guard lock(mutex_);
    return std::exchange(value_, std::nullopt);
  }
  bool ready() const {
    std::lock_guard lock(mutex_);
    return value_.has_value();
  }

 private:
  mutable std::mutex mutex_;
  std::optional<T> value_;
};

// A value shared between a worker thread that updates it and a reader that
// copies it each frame.
template <typename T>
class SharedValue {
 public:
  explicit SharedValue(T value) : value_(std::move(value)) {}
  T get() const {
    std::lock_guard lock(mutex_);
    return value_;
  }
  void set(T value) {
    std::lock_guard lock(mutex_);
    value_ = std::move(value);
  }

 private:
  mutable std::mutex mutex_;
  T value_;
};

// A file the player chose: its name as text and the file opened for reading.
struct PickedFile {
  struct Closer {
    void operator()(std::FILE* f) const { std::fclose(f); }
  };
  std::string name;
  std::filesystem::path path;
  std::unique_ptr<std::FILE, Closer> file;
};
struct PickCancelled {};
// The player's answer to a file dialog: no choice, the file, or why it failed.
using PickAnswer = std::variant<PickCancelled, PickedFile, core::Error>;

enum class PickKind : std::uint8_t { CartridgeImage = 0, DsSave = 1 };

// A newer release of the program and the status of the self-update, as the
// update jobs leave them.
struct Release {
  std::string version;
  std::string page;
  std::optional<std::string> package_url;
  std::uint32_t build = 0;
  friend bool operator==(const Release&, const Release&) = default;
};
struct UpdateStatus {
  enum class State : std::uint8_t { NotChecked, Checking, UpToDate, Available, Downloading, Installed, Failed };
  State state = State::NotChecked;
  Release release;       // Available, Downloading, Installed
  bool confirm = false;  // Installed: the system still asks the player to confirm
  std::string error;     // Failed

  static UpdateStatus in(State state) {
    UpdateStatus s;
    s.state = state;
    return s;
  }
  static UpdateStatus failed(std::string message) {
    UpdateStatus s = in(State::Failed);
    s.error = std::move(message);
    return s;
  }
  friend bool operator==(const UpdateStatus&, const UpdateStatus&) = default;
};
using SharedUpdateStatus = SharedValue<UpdateStatus>;

class PlatformServices {
 public:
  virtual ~PlatformServices() = default;
  // A native open-file dialog for a cartridge image or a DS save.
  virtual std::shared_ptr<PendingSlot<PickAnswer>> pick_file(PickKind kind) = 0;
  // Creates the folder and shows it in the desktop's file manager.
  virtual core::Result<void> open_folder(const std::filesystem::path& path) = 0;
  virtual bool is_desktop() const = 0;
  virtual std::string platform_name() const = 0;
  // A native text entry, or nothing when the game uses its own keyboard.
  virtual std::shared_ptr<PendingSlot<std::string>> text_entry(std::string_view title, std::string_view current,
                                                               std::size_t max_length) = 0;
  virtual std::shared_ptr<SharedUpdateStatus> start_update_check(std::string text) = 0;
  // The release asset that an update of this platform installs.
  virtual std::string package_name() const = 0;
  virtual std::shared_ptr<SharedUpdateStatus> start_install(std::string text) = 0;
  // Starts the program again and ends this process; returns only on failure, with the reason.
  virtual core::Error restart() = 0;
};

// The update jobs and the restart of the launcher, run by `Desktop`. Each job
// gets its text and the status it keeps up to date.
struct UpdateJobs {
  std::function<void(std::string, std::shared_ptr<SharedUpdateStatus>)> check;
  std::function<void(std::string, std::shared_ptr<SharedUpdateStatus>)> install;
  std::function<core::Error()> restart;
};

// Jobs for a build without the launcher's self-update: each ends at once as failed.
UpdateJobs no_update_jobs();

// The release asset of this build's platform: "lumoport-<os>-<arch>.tar.gz",
// a ".zip" on Windows.
std::string release_package_name();

class Desktop final : public PlatformServices {
 public:
  explicit Desktop(UpdateJobs jobs = no_update_jobs()) : jobs_(std::move(jobs)) {}

  // Asks zenity, else kdialog, on a worker thread; the slot is filled when the
  // player answers. Without either program the answer is an error.
  std::shared_ptr<PendingSlot<PickAnswer>> pick_file(PickKind kind) override;
  // Runs xdg-open with the folder as its only argument, without a shell and
  // without waiting; the child is reaped when it ends.
  core::Result<void> open_folder(const std::filesystem::path& path) override;
  bool is_desktop() const override { return true; }
  std::string platform_name() const override { return "PC"; }
  std::shared_ptr<PendingSlot<std::string>> text_entry(std::string_view, std::string_view, std::size_t) override {
    return nullptr;
  }
  std::shared_ptr<SharedUpdateStatus> start_update_check(std::string text) override;
  std::string package_name() const override { return release_package_name(); }
  std::shared_ptr<SharedUpdateStatus> start_install(std::string text) override;
  core::Error restart() override;

 private:
  UpdateJobs jobs_;
};

// The process-wide handle for code that has no access to the window's state
// (the name-entry screens ask it for a native text entry). The first handle
// stored stays; later ones are ignored.
void set_platform_slot(std::shared_ptr<PlatformServices> services);
// The stored handle, or null before the window's loop starts.
std::shared_ptr<PlatformServices> platform_slot();

// The label of the launcher screen's update entry for a status, translated.
std::string update_texts(const UpdateStatus& status);

// What the file dialog of a kind asks: its title, filter name and extensions.
struct FileDialog {
  std::string_view title;
  std::string_view filter;
  std::span<const std::string_view> extensions;
};
FileDialog file_dialog(PickKind kind);

}  // namespace lumo::app
