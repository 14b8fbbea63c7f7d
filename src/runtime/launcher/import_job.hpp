// The import of a cartridge image: one job on a thread of its own that reads
// and identifies the image, extracts it into the single pack assets.pak and
// converts the movies, reporting its steps, progress and log through a shared
// `ImportState` that the launcher pages read each frame.
#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "core/error.hpp"
#include "core/mmap.hpp"
#include "extract/reporter.hpp"
#include "runtime/app/platform_services.hpp"

namespace lumo::launcher {

inline constexpr std::uint8_t NO_STEP = 255;

// The job's outcome: success, or the French message to show.
struct ImportFailure {
  std::string message;
  friend bool operator==(const ImportFailure&, const ImportFailure&) = default;
};
struct ImportSuccess {
  friend bool operator==(const ImportSuccess&, const ImportSuccess&) = default;
};
using ImportResult = std::variant<ImportSuccess, ImportFailure>;

// A copy of every field of the state, taken under its lock.
struct ImportSnapshot {
  std::vector<std::string> log;
  std::optional<std::string> identity;
  std::optional<ImportResult> result;  // absent while running
  float fraction = 0.0f;
  bool running = true;
  std::uint8_t step = NO_STEP;  // 0 reading, 1 extracting, 2 movies

  bool succeeded() const { return !running && result && std::holds_alternative<ImportSuccess>(*result); }
  bool failed() const { return !running && result && std::holds_alternative<ImportFailure>(*result); }
  // The failure's message, or empty.
  std::string_view failure() const;
};

// Shared between the job's thread (the writer) and the interface (the reader).
// Each operation holds the one lock for its whole change; the notifier runs
// after the lock is released.
class ImportState {
 public:
  using Notifier = std::function<void()>;
  explicit ImportState(Notifier notify = {}) : notify_(std::move(notify)) {}

  ImportSnapshot snapshot() const;
  bool is_running() const;
  bool succeeded() const;

  void set_step(std::uint8_t index, std::string text);
  // A log line; during the movie step a leading counter "[i/n]" raises the fraction.
  void push_log(std::string line);
  // Raises the fraction of the current step (a NaN or a lower value changes nothing).
  void set_fraction(float x);
  void set_identity(std::string summary);
  void finish(ImportResult result);

 private:
  void notify() const;

  mutable std::mutex mutex_;
  ImportSnapshot state_;
  Notifier notify_;
};

// The extraction's progress interface over a shared state.
class ImportReporter final : public extract::Reporter {
 public:
  explicit ImportReporter(std::shared_ptr<ImportState> state) : state_(std::move(state)) {}
  void line(std::string text) override { state_->push_log(std::move(text)); }
  void progress(float fraction) override { state_->set_fraction(fraction); }
  ImportState& state() { return *state_; }

 private:
  std::shared_ptr<ImportState> state_;
};

// The movie conversion handed to the job: writes one line "[i/n] …" per movie
// through the progress. Once it has succeeded the job writes the completion
// marker of `movies_dir` (`mark_movies_converted`), so that an interrupted
// conversion is not taken for a finished one.
using MovieConverter = std::function<core::Result<void>(extract::Reporter&)>;

// The image the player chose: its path and the file opened for reading.
struct RomFile {
  std::filesystem::path path;
  std::unique_ptr<std::FILE, app::PickedFile::Closer> file;
};

// The bytes of an image: mapped read-only, or read into a buffer.
class RomBytes {
 public:
  explicit RomBytes(core::MappedFile mapped) : data_(std::move(mapped)) {}
  explicit RomBytes(std::vector<std::uint8_t> owned) : data_(std::move(owned)) {}
  std::span<const std::uint8_t> bytes() const;

 private:
  std::variant<core::MappedFile, std::vector<std::uint8_t>> data_;
};

// Maps the chosen file; when mapping fails, reads it whole from the opened file
// instead. Only a failure of that read is returned.
core::Result<RomBytes> map_rom(const RomFile& rom);

// Why an image did not read, as the interface words it: a read that failed, or
// a folder given for the image.
inline constexpr std::string_view READ_ERROR = "erreur de lecture";
inline constexpr std::string_view A_FOLDER = "c'est un dossier, pas un fichier";
// "Lecture impossible de {path} : {e}" in the interface's language, with the
// reason translated where it is one of the interface's own.
std::string unreadable(const std::filesystem::path& path, std::string_view why);

// Where the converted movies of an extraction go: for build/extracted/assets, build/movies.
std::filesystem::path movies_dir(const std::filesystem::path& assets_dir);
// The file the converter writes last into `movies_dir`.
inline constexpr std::string_view MOVIES_DONE_MARKER = ".converted";
// Writes the completion marker.
core::Result<void> mark_movies_converted(const std::filesystem::path& assets_dir);
// Whether the movie conversion ran to its end (its marker is present).
bool movies_converted(const std::filesystem::path& assets_dir);

// The message shown for a failed step: kind 0 identification, 1 extraction, 2 movies.
std::string import_error_text(std::uint8_t kind, const core::Error& error);

// The counter "[i/n]" at the start of a movie line as i / max(n, 1), clamped
// to 0..1; nothing when the line has no well-formed counter.
std::optional<float> movie_counter(std::string_view line);

// The folder that the extraction writes: the parent of `assets_dir`, or build/extracted.
std::filesystem::path extraction_dir(const std::filesystem::path& assets_dir);

// The whole job, on the calling thread. Without an image only the movies are converted.
ImportResult import_job(std::optional<RomFile> rom, const std::filesystem::path& assets_dir,
                        const MovieConverter& converter, ImportReporter& reporter);

// Starts the job on its own thread and returns its state at once; nothing when
// another import job of this process is still running (one job at a time, as
// two on the same folders would write over each other).
std::shared_ptr<ImportState> start_import_job(std::optional<RomFile> rom, std::filesystem::path assets_dir,
                                              MovieConverter converter, ImportState::Notifier notify = {});
// Whether an import job of this process is running.
bool import_job_running();

}  // namespace lumo::launcher
