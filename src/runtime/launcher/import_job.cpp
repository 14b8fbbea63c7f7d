#include "runtime/launcher/import_job.hpp"

#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <mutex>
#include <thread>

#include <fmt/format.h>
#include <sys/stat.h>

#include "config/tr.hpp"
#include "core/file.hpp"
#include "core/system_error.hpp"
#include "extract/extract.hpp"
#include "extract/reference.hpp"

namespace lumo::launcher {

std::string_view ImportSnapshot::failure() const {
  if (!result) return {};
  if (const auto* f = std::get_if<ImportFailure>(&*result)) return f->message;
  return {};
}

ImportSnapshot ImportState::snapshot() const {
  std::lock_guard lock(mutex_);
  return state_;
}

bool ImportState::is_running() const {
  std::lock_guard lock(mutex_);
  return state_.running;
}

bool ImportState::succeeded() const {
  std::lock_guard lock(mutex_);
  return state_.succeeded();
}

void ImportState::notify() const {
  if (notify_) notify_();
}

void ImportState::set_step(std::uint8_t index, std::string text) {
  {
    std::lock_guard lock(mutex_);
    state_.step = index;
    state_.fraction = 0.0f;
    state_.log.push_back(std::move(text));
  }
  notify();
}

void ImportState::push_log(std::string line) {
  {
    std::lock_guard lock(mutex_);
    if (state_.step == 2) {
      if (const auto candidate = movie_counter(line); candidate && *candidate > state_.fraction) {
        state_.fraction = *candidate;
      }
    }
    state_.log.push_back(std::move(line));
  }
  notify();
}

void ImportState::set_fraction(float x) {
  {
    std::lock_guard lock(mutex_);
    if (!std::isnan(x)) state_.fraction = std::max(state_.fraction, std::clamp(x, 0.0f, 1.0f));
  }
  notify();
}

void ImportState::set_identity(std::string summary) {
  {
    std::lock_guard lock(mutex_);
    state_.identity = std::move(summary);
    state_.fraction = 1.0f;
  }
  notify();
}

void ImportState::finish(ImportResult result) {
  {
    std::lock_guard lock(mutex_);
    state_.running = false;
    state_.result = std::move(result);
  }
  notify();
}

std::span<const std::uint8_t> RomBytes::bytes() const {
  if (const auto* m = std::get_if<core::MappedFile>(&data_)) return m->bytes();
  return std::get<std::vector<std::uint8_t>>(data_);
}

std::string unreadable(const std::filesystem::path& path, std::string_view why) {
  return config::format_named(config::tr("Lecture impossible de {path} : {e}"),
                              {{"path", path.string()}, {"e", config::tr(why)}});
}

core::Result<RomBytes> map_rom(const RomFile& rom) {
  if (auto mapped = core::MappedFile::open(rom.path)) return RomBytes(std::move(*mapped));
  if (rom.file == nullptr) return std::unexpected(core::Error("fichier non ouvert"));
  // A pipe, a device or a folder is no image: its reading might never end.
  // A regular file that could not be mapped (a file system without mmap) is
  // read whole instead.
  std::FILE* f = rom.file.get();
  struct stat info {};
  if (::fstat(::fileno(f), &info) != 0 || !S_ISREG(info.st_mode))
    return std::unexpected(core::Error("pas un fichier ordinaire"));
  std::rewind(f);
  std::vector<std::uint8_t> bytes;
  std::array<std::uint8_t, 1 << 16> chunk{};
  for (;;) {
    const std::size_t n = std::fread(chunk.data(), 1, chunk.size(), f);
    bytes.insert(bytes.end(), chunk.begin(), chunk.begin() + static_cast<std::ptrdiff_t>(n));
    if (n < chunk.size()) {
      if (std::ferror(f) != 0) return std::unexpected(core::Error(std::string(READ_ERROR)));
      break;
    }
  }
  return RomBytes(std::move(bytes));
}

std::filesystem::path extraction_dir(const std::filesystem::path& assets_dir) {
  auto parent = assets_dir.parent_path();
  return parent.empty() ? std::filesystem::path("build/extracted") : parent;
}

std::filesystem::path movies_dir(const std::filesystem::path& assets_dir) {
  return extraction_dir(assets_dir).parent_path() / "movies";
}

core::Result<void> mark_movies_converted(const std::filesystem::path& assets_dir) {
  return core::write_file(movies_dir(assets_dir) / MOVIES_DONE_MARKER, std::string_view{});
}

bool movies_converted(const std::filesystem::path& assets_dir) {
  std::error_code ec;
  return std::filesystem::is_regular_file(movies_dir(assets_dir) / MOVIES_DONE_MARKER, ec);
}

namespace {

std::optional<std::uint32_t> parse_count(std::string_view text) {
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  if (text.empty()) return std::nullopt;
  std::uint32_t value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc{} || end != text.data() + text.size()) return std::nullopt;
  return value;
}

}  // namespace

std::optional<float> movie_counter(std::string_view line) {
  if (line.empty() || line.front() != '[') return std::nullopt;
  const auto close = line.find(']');
  if (close == std::string_view::npos) return std::nullopt;
  const auto inside = line.substr(1, close - 1);
  const auto slash = inside.find('/');
  if (slash == std::string_view::npos) return std::nullopt;
  const auto i = parse_count(inside.substr(0, slash));
  const auto n = parse_count(inside.substr(slash + 1));
  if (!i || !n) return std::nullopt;
  const double ratio = static_cast<double>(*i) / static_cast<double>(std::max<std::uint32_t>(*n, 1));
  // More done than there are (a counter "[2/0]") is all done, never beyond.
  return static_cast<float>(std::clamp(ratio, 0.0, 1.0));
}

std::string import_error_text(std::uint8_t kind, const core::Error& error) {
  const std::string detail = error.to_string();
  const auto has = [&](std::string_view word) { return detail.find(word) != std::string::npos; };
  const auto said = [&](std::string_view key) { return config::format_named(config::tr(key), {{"detail", detail}}); };
  switch (kind) {
    case 0:
      if (has("code jeu"))
        return said("Ce fichier n'est pas la ROM européenne de Lumora (code YKRP attendu). Détail : {detail}.");
      if (has("SHA-1")) {
        return said(
            "C'est bien Lumora européen, mais pas la copie de référence (ROM modifiée, patchée ou mal copiée). "
            "Détail : {detail}.");
      }
      if (has("CRC")) return said("L'en-tête de la ROM est abîmé : la copie est corrompue ou modifiée.");
      return said("Ce fichier n'est pas une ROM Nintendo DS lisible ({detail}).");
    case 1:
      return said(
          "L'extraction a échoué : {detail}. Vérifiez la place libre sur le disque et les droits d'écriture du dossier "
          "du jeu.");
    default: return said("La conversion des cinématiques a échoué : {detail}. Le jeu reste jouable, sans les vidéos.");
  }
}

ImportResult import_job(std::optional<RomFile> rom, const std::filesystem::path& assets_dir,
                        const MovieConverter& converter, ImportReporter& reporter) {
  ImportState& state = reporter.state();
  if (rom) {
    const std::string path = rom->path.string();
    state.set_step(0, config::format_named(config::tr("Lecture de {path}"), {{"path", path}}));
    auto bytes = map_rom(*rom);
    if (!bytes) return ImportFailure{unreadable(path, bytes.error().to_string())};
    rom.reset();  // the opened file is no longer needed once the bytes are there
    state.set_fraction(0.5f);
    // The identification reads the digest and every piece the extraction
    // writes; the extraction takes them from it, so the image is read once.
    auto identified = extract::identify(bytes->bytes(), reporter);
    if (!identified) return ImportFailure{import_error_text(0, identified.error())};
    state.push_log(identified->summary);
    state.set_identity(identified->summary);

    state.set_step(1, std::string(config::tr("Extraction des assets…")));
    const auto started = std::chrono::steady_clock::now();
    const extract::ExtractOptions options{.unpack = true, .pack = true, .raw_fs = false};
    if (auto done = extract::extract_rom(*identified, extraction_dir(assets_dir), options, reporter); !done) {
      return ImportFailure{import_error_text(1, done.error())};
    }
    const std::chrono::duration<double> seconds = std::chrono::steady_clock::now() - started;
    state.push_log(fmt::format("Extraction terminée en {:.0f} s.", seconds.count()));
  }  // the bytes are released (unmapped) before the movies

  state.set_step(2, std::string(config::tr("Conversion des cinématiques…")));
  if (converter) {
    if (auto done = converter(reporter); !done) return ImportFailure{import_error_text(2, done.error())};
    // Written once every movie is converted, so that the launcher screen
    // neither converts them again nor says so at each opening.
    if (auto marked = mark_movies_converted(assets_dir); !marked)
      state.push_log(fmt::format("[ATTENTION] {}", marked.error().to_string()));
  }
  state.set_fraction(1.0f);
  return ImportSuccess{};
}

namespace {

std::atomic<bool> job_running{false};

// Ends the job whatever happens on its thread: the result is stored and the
// one-job guard released even when the job throws.
struct JobGuard {
  std::shared_ptr<ImportState> state;
  std::optional<ImportResult> result;
  ~JobGuard() {
    // The guard goes first, so that a page that sees the job ended may start the next one.
    job_running.store(false);
    state->finish(result ? std::move(*result)
                         : ImportResult{ImportFailure{std::string(config::tr("L'import s'est interrompu."))}});
  }
};

// The job's thread, joined when the next job starts or when the program ends
// after the job, so that its last steps (its captures going, the parallel
// library's storage of the thread) never race with the program's exit. A job
// still running when the program ends is left to the end of the process.
class JobThread {
 public:
  ~JobThread() {
    std::lock_guard lock(mutex_);
    if (!thread_.joinable()) return;
    if (job_running.load())
      thread_.detach();
    else
      thread_.join();
  }
  // The job before has released the guard already: its thread is ending.
  void start(std::thread thread) {
    std::lock_guard lock(mutex_);
    if (thread_.joinable()) thread_.join();
    thread_ = std::move(thread);
  }

 private:
  std::mutex mutex_;
  std::thread thread_;
};

JobThread& job_thread() {
  static JobThread thread;
  return thread;
}

// The job thread's body: the job on what its starter captured, its result
// handed to the state even when the job throws.
void run_import(std::shared_ptr<ImportState> state, std::optional<RomFile> rom, const std::filesystem::path& assets_dir,
                const MovieConverter& converter) {
  JobGuard guard{std::move(state), std::nullopt};
  try {
    ImportReporter reporter(guard.state);
    guard.result = import_job(std::move(rom), assets_dir, converter, reporter);
  } catch (const std::exception& e) {
    guard.result = ImportFailure{
        config::format_named(config::tr("L'import s'est interrompu : {error}"), {{"error", core::exception_text(e)}})};
  } catch (...) {
  }
}

}  // namespace

bool import_job_running() { return job_running.load(); }

std::shared_ptr<ImportState> start_import_job(std::optional<RomFile> rom, std::filesystem::path assets_dir,
                                              MovieConverter converter, ImportState::Notifier notify) {
  bool expected = false;
  if (!job_running.compare_exchange_strong(expected, true)) return nullptr;
  auto state = std::make_shared<ImportState>(std::move(notify));
  try {
    JobThread& owner = job_thread();
    owner.start(std::thread(
        [state, rom = std::move(rom), assets_dir = std::move(assets_dir), converter = std::move(converter)]() mutable {
          run_import(state, std::move(rom), assets_dir, converter);
        }));
  } catch (const std::system_error&) {
    state->finish(ImportFailure{std::string(config::tr("L'import n'a pas pu démarrer."))});
    job_running.store(false);
  }
  return state;
}

}  // namespace lumo::launcher
