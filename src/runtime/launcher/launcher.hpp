// The launcher window's model: everything the window remembers between frames
// and every action its buttons take, without any drawing. The view (in the
// platform library) reads it and calls its actions; once a frame the
// application calls, in this order:
//
//   launcher.update(input);      // file dialog answer, dropped files
//   draw_launcher(launcher);     // the view: draws, calls the actions
//   switch (launcher.take_result()) { … }
//
// `take_result` says whether to stay, to start the game, or that an import has
// just ended successfully (the game's data are then in `assets_dir`).
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "config/controls.hpp"
#include "config/settings.hpp"
#include "runtime/app/platform_services.hpp"
#include "runtime/input/input.hpp"
#include "runtime/launcher/import_job.hpp"
#include "runtime/launcher/key_bindings.hpp"
#include "runtime/launcher/roadmap.hpp"

namespace lumo::launcher {

enum class Tab : std::uint8_t { Installation = 0, Keys = 1, Settings = 2, Roadmap = 3 };

// The frame's outcome, as the application reads it.
enum class LauncherResult : std::uint8_t {
  Play = 0,      // the player asked to play: start the game if its data are there
  Imported = 1,  // the import has just ended successfully: start the game on its import-done page
  Stay = 2,      // keep showing the launcher window
};

// What the application hands the launcher.
struct LauncherContext {
  std::shared_ptr<app::PlatformServices> platform;
  // The game files: build/extracted/assets below the game folder (the pack is assets.pak beside it).
  std::filesystem::path assets_dir;
  MovieConverter converter;       // none: the import skips the movies
  std::function<void()> repaint;  // asks the window for a new frame; may be empty
  // Writes the key bindings; empty: `Controls::save` (saves/controls.json).
  std::function<core::Result<void>(const config::Controls&)> save_controls;
  // Whether the game files are in `assets_dir`; empty: `has_extracted_data`.
  std::function<bool(const std::filesystem::path&)> game_files{};
};

// What the platform saw this frame.
struct LauncherInput {
  std::vector<std::filesystem::path> dropped;  // files dropped on the window, in order
  bool hovering = false;                       // files dragged over the window now
  float window_height = 720.0f;
  std::vector<input::Key> keys_down;      // physical keys pressed this frame, in order
  Modifiers modifiers;                    // the modifier keys down now
  std::vector<std::string> buttons_down;  // stored names of pad buttons pressed this frame
  std::optional<std::size_t> gamepads;    // connected pads; none without the pad service
};

// This build's version and source revision.
inline constexpr std::string_view VERSION = "2.0.557";
inline constexpr std::string_view SOURCE_REVISION = "00a8526";
// The header's line under the title, translated.
std::string version_line(std::string_view platform_name);

// The window's height under which the import page shows no drop zone.
inline constexpr float COMPACT_HEIGHT = 520.0f;

// The release that the automatic check at start found, once: the first call
// after that check ended with a newer release gives it, every later one (and
// any call after a check the player asked for) gives none. The launcher
// screen asks every frame, to offer the new version once.
std::optional<app::Release> take_update_announcement();

class Launcher {
 public:
  Launcher(LauncherContext context, config::Settings settings, config::Controls controls);
  // Reads the settings, key bindings and roadmap of the current folder first.
  static std::unique_ptr<Launcher> open(LauncherContext context);

  void update(const LauncherInput& input);
  LauncherResult take_result();

  // Actions of the view.
  void select_tab(Tab tab);
  // Opens the file dialog, unless one is already open.
  void request_pick();
  void ask_play() { play_ = true; }
  // Starts the import of an image the player gave, unless a job is running.
  void import_file(const std::filesystem::path& path);
  // The path typed on the import page, for machines without a file dialog.
  std::string& typed_path() { return typed_path_; }
  // Imports the typed path as a dropped file would be: blanks and one pair of
  // quotes around it are dropped, a leading "~/" is the home folder; an empty
  // line does nothing.
  void import_typed();
  // Whether the typed line takes the keyboard now (when the window opens, so
  // that a player with a keyboard alone types the path at once, and when the
  // file dialog could not open); cleared when read.
  bool take_typed_focus() { return std::exchange(focus_typed_, false); }

  // The key page.
  void start_capture(Capture capture, Modifiers now);
  void cancel_capture() { capture_.reset(); }
  // Removes a binding (refused for the last key of an essential action) and saves.
  void remove_binding(Device device, std::size_t row, const std::string& name);
  void reset_bindings();
  // The layout the key labels follow, the program's one (`input::keyboard_azerty`).
  void set_azerty(bool azerty) { input::set_keyboard_azerty(azerty); }
  const std::optional<Capture>& capture() const { return capture_; }
  bool azerty() const { return input::keyboard_azerty(); }
  const std::optional<std::size_t>& gamepads() const { return gamepads_; }

  // The settings tab: the view edits `settings()` during the frame, then hands
  // the copy it took at the frame's start; a change is saved, a new language applied.
  void commit_settings(const config::Settings& before);
  void reset_settings();
  // Whether the fonts must be set up again (a language change); cleared by the view.
  bool take_fonts_reset() { return std::exchange(fonts_reset_, false); }

  // The self-update, whose status the whole process shares (every launcher
  // shows the same check). The automatic check at creation runs once per process.
  void start_automatic_check();
  // Starts a check unless one or a download runs, or a release is installed.
  // `announce`: the automatic check, whose release is offered once.
  void start_update_check(bool announce = false);
  // Installs the release found (refused at once when it has no package for
  // this platform). The player asked: a failure is shown in the footer.
  void start_install();
  // Starts the installed version; back here only when it did not start,
  // which the status and the footer then say.
  void restart();
  void view_release();
  app::UpdateStatus update_status() const;

  // The roadmap as read at creation; none when config/progress.json did not parse.
  const std::optional<Progress>& roadmap() const { return roadmap_; }
  void set_roadmap(std::optional<Progress> roadmap) { roadmap_ = std::move(roadmap); }

  // What the view shows.
  Tab tab() const { return tab_; }
  const std::optional<std::string>& error() const { return error_; }
  void set_error(std::string message) { error_ = std::move(message); }
  const std::optional<std::filesystem::path>& rom() const { return rom_; }
  bool pick_pending() const { return pick_ != nullptr; }
  bool compact() const { return window_height_ < COMPACT_HEIGHT; }
  // Files dragged over the window now: the drop zone says to let go.
  bool hovering() const { return hovering_; }
  // The import's state this frame, when a job exists.
  const std::optional<ImportSnapshot>& import_snapshot() const { return snapshot_; }
  // Whether the game files are already extracted.
  bool extracted() const;
  const LauncherContext& context() const { return context_; }
  config::Settings& settings() { return settings_; }
  config::Controls& controls() { return controls_; }

 private:
  void start_import(RomFile rom);
  void capture_frame(const LauncherInput& input);
  // The end of an install or restart the player asked for: a failure goes to the footer.
  void poll_update();
  void save_controls();

  LauncherContext context_;
  config::Settings settings_;
  config::Controls controls_;
  Tab tab_ = Tab::Installation;
  std::optional<std::string> error_;
  std::optional<std::filesystem::path> rom_;
  std::shared_ptr<app::PendingSlot<app::PickAnswer>> pick_;
  std::shared_ptr<ImportState> import_;
  std::optional<ImportSnapshot> snapshot_;
  float window_height_ = 720.0f;
  bool hovering_ = false;
  bool play_ = false;
  std::optional<Capture> capture_;
  Modifiers held_;
  std::optional<std::size_t> gamepads_;
  std::optional<Progress> roadmap_;
  bool fonts_reset_ = false;
  std::string typed_path_;
  bool focus_typed_ = true;
  bool update_asked_ = false;
};

// The path a player typed: blanks and one pair of matching quotes around it
// dropped, a leading "~/" replaced by `home` (when known); empty when nothing
// is left.
std::filesystem::path typed_path_of(std::string_view typed, const char* home);

}  // namespace lumo::launcher
