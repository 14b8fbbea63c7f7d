#include "extract/extract.hpp"

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <exception>
#include <future>
#include <limits>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

#include <fmt/format.h>
#include <fmt/ranges.h>
#include <signal.h>
#include <tbb/parallel_for.h>
#include <tbb/task_arena.h>
#include <tbb/task_group.h>
#include <unistd.h>

#include "core/file.hpp"
#include "core/png.hpp"
#include "core/safe_path.hpp"
#include "core/system_error.hpp"
#include "core/try.hpp"
#include "core/utf8.hpp"
#include "extract/layout.hpp"
#include "extract/manifest.hpp"
#include "extract/pak.hpp"
#include "extract/parallel.hpp"
#include "extract/reference.hpp"
#include "extract/sha1.hpp"
#include "extract/unpack.hpp"

namespace lumo::extract {
namespace {

namespace fs = std::filesystem;

constexpr std::size_t kPackBuffer = 4 * 1024 * 1024;
// The threads that read, decode and store the cartridge's files (see FileWork).
constexpr int kFileThreads = 4;

// Every name an extraction writes in its output folder.
constexpr std::array<const char*, 7> kOutputs{"code",          "fs",         "banner", "assets", "assets.pak",
                                              "manifest.json", "assets.json"};

// Whether `out` holds an extraction (its first or its last file). Only then
// are its outputs replaced: a folder of the player's own that happens to have
// a "code" or an "assets" folder keeps it, and an extraction's files join it.
bool holds_extraction(const fs::path& out) {
  std::error_code ec;
  return fs::exists(out / "manifest.json", ec) || fs::exists(out / "code/arm9.bin", ec);
}

// Every output is written whole (temporary file, then rename) but not forced
// to the disk first: an extraction can be made again.
core::Result<void> write(const fs::path& path, std::span<const std::uint8_t> bytes) {
  return core::write_file(path, bytes, core::Sync::No);
}
core::Result<void> write(const fs::path& path, std::string_view text) {
  return write(path, std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}

// The process id in a staging folder's name ".lumo-extract.PID.N.tmp", both
// numbers plain decimal digits; nothing for any other name.
std::optional<long> staging_pid(std::string_view name) {
  constexpr std::string_view prefix = ".lumo-extract.", suffix = ".tmp";
  if (!name.starts_with(prefix) || !name.ends_with(suffix)) return std::nullopt;
  name = name.substr(prefix.size(), name.size() - prefix.size() - suffix.size());
  const auto dot = name.find('.');
  if (dot == std::string_view::npos) return std::nullopt;
  const auto digits = [](std::string_view t) {
    return !t.empty() && t.size() <= 18 && std::all_of(t.begin(), t.end(), [](char c) { return c >= '0' && c <= '9'; });
  };
  const auto pid = name.substr(0, dot);
  if (!digits(pid) || !digits(name.substr(dot + 1))) return std::nullopt;
  long value = 0;
  std::from_chars(pid.data(), pid.data() + pid.size(), value);
  if (value <= 0 || value > std::numeric_limits<pid_t>::max()) return std::nullopt;
  return value;
}

// The bytes of the files below a folder, as far as they can be listed.
std::uint64_t bytes_below(const fs::path& dir) {
  std::uint64_t total = 0;
  std::error_code ec;
  for (fs::recursive_directory_iterator it(dir, fs::directory_options::skip_permission_denied, ec), end;
       !ec && it != end; it.increment(ec)) {
    std::error_code kind;
    if (it->is_regular_file(kind)) total += it->file_size(kind);
  }
  return total;
}

// Puts back in `out` what a killed extraction had set aside in its staging
// folder's ".earlier" (it was moving the previous extraction out of the way
// when it ended): the previous extraction comes back whole, in place of
// whatever of the killed run's had already taken its place. False when a
// part could not be put back; the staging folder must then stay.
bool put_back_earlier(const fs::path& out, const fs::path& staging, Reporter& reporter) {
  const fs::path earlier = staging / ".earlier";
  std::error_code ec;
  if (!fs::is_directory(earlier, ec)) return true;
  std::vector<std::string> back;
  bool whole = true;
  for (const char* name : kOutputs) {
    if (!fs::exists(fs::symlink_status(earlier / name, ec))) continue;
    // In its place, the killed run's own output of that name, moved in whole.
    if (fs::exists(fs::symlink_status(out / name, ec))) fs::remove_all(out / name, ec);
    fs::rename(earlier / name, out / name, ec);
    if (ec) {
      reporter.line(fmt::format("[ATTENTION] {} de l'extraction précédente non remis en place : {}",
                                (out / name).string(), core::system_text(ec)));
      whole = false;
      continue;
    }
    back.emplace_back(name);
  }
  if (!back.empty()) {
    reporter.line(fmt::format("[INFO] extraction interrompue : {} de l'extraction précédente remis en place dans {}",
                              fmt::join(back, ", "), out.string()));
  }
  return whole;
}

// Clears the staging folders (".lumo-extract.PID.N.tmp") that an extraction
// left in `out` when its process ended without cleaning up, a crash or a kill:
// what one held of the previous extraction goes back in place, then the
// folder goes, each said in a line. A folder whose process still runs (or
// whose name is not one of ours) stays.
void recover_stale_staging(const fs::path& out, Reporter& reporter) {
  std::error_code ec;
  const long own = static_cast<long>(::getpid());
  std::vector<fs::path> stale;
  for (const auto& entry : fs::directory_iterator(out, ec)) {
    const auto pid = staging_pid(entry.path().filename().string());
    if (!pid || *pid == own) continue;
    if (::kill(static_cast<pid_t>(*pid), 0) == 0 || errno != ESRCH) continue;
    std::error_code kind;
    if (entry.is_directory(kind)) stale.push_back(entry.path());
  }
  std::sort(stale.begin(), stale.end());
  for (const auto& dir : stale) {
    if (!put_back_earlier(out, dir, reporter)) continue;
    const std::uint64_t bytes = bytes_below(dir);
    fs::remove_all(dir, ec);
    reporter.line(fmt::format("[INFO] reste d'une extraction interrompue supprimé : {} ({:.1f} Mio)", dir.string(),
                              static_cast<double>(bytes) / 1048576.0));
  }
}

}  // namespace

void ConsoleReporter::line(std::string text) { fmt::print("{}\n", text); }

namespace {

// Every cartridge file's bytes into the sink, skipping the rest once `stop` is set.
core::Result<void> store_raw_files(AssetSink& sink, const std::vector<formats::RomFile>& files,
                                   std::span<const std::uint8_t> image, const std::atomic<bool>* stop) {
  return parallel_try(
      files.size(),
      [&](std::size_t i) -> core::Result<void> {
        const auto& f = files[i];
        LUMO_TRY_ASSIGN(const auto rel, core::safe_relative_path(f.path));
        if (f.start > f.end || f.end > image.size())
          return std::unexpected(core::Error::format("{} : fichier hors de l'image", f.path));
        return sink.store(rel.generic_string(), image.subspan(f.start, f.end - f.start));
      },
      stop);
}

// A hidden folder inside the output folder (so on the same file system) that
// receives everything an extraction writes: only once the whole extraction
// has succeeded do its parts take their places in the output folder, so that
// a rejected image, or one that fails half-way, leaves the output folder as it
// was. It is removed with whatever is left in it, and the output folder with
// it when the extraction made that folder and left it empty.
class Staging {
 public:
  static core::Result<Staging> create(const fs::path& out) {
    static std::atomic<unsigned> counter{0};
    std::error_code ec;
    const bool made_out = fs::create_directories(out, ec);
    if (ec) return std::unexpected(core::Error::format("{} : {}", out.string(), core::system_text(ec)));
    auto dir = out / fmt::format(".lumo-extract.{}.{}.tmp", static_cast<long>(::getpid()), counter.fetch_add(1));
    if (!fs::create_directory(dir, ec) || ec) {
      const auto why = ec ? core::system_text(ec) : std::string("existe déjà");
      if (made_out) fs::remove(out, ec);
      return std::unexpected(core::Error::format("{} : {}", dir.string(), why));
    }
    return Staging(out, std::move(dir), made_out);
  }

  Staging(Staging&& other) noexcept
      : out_(std::move(other.out_)), dir_(std::exchange(other.dir_, {})), made_out_(other.made_out_) {}
  Staging& operator=(Staging&&) = delete;
  Staging(const Staging&) = delete;
  ~Staging() {
    if (dir_.empty()) return;
    std::error_code ec;
    fs::remove_all(dir_, ec);
    if (made_out_ && fs::is_empty(out_, ec)) fs::remove(out_, ec);
  }

  const fs::path& dir() const { return dir_; }

  // Puts every staged output in its place. The outputs of an earlier
  // extraction there, which this one could contradict, are first set aside
  // in the staging folder (and go with it); a staged folder whose name is
  // already a folder of the player's own is moved into it file by file. When
  // a move fails, every move made is undone: the output folder then holds
  // what it held before.
  core::Result<void> commit() {
    std::vector<Move> done;
    const auto failed = [&](core::Error error) -> core::Result<void> {
      for (auto it = done.rbegin(); it != done.rend(); ++it) {
        std::error_code ec;
        fs::rename(it->to, it->from, ec);
      }
      return std::unexpected(std::move(error));
    };
    std::error_code ec;
    if (holds_extraction(out_)) {
      const auto earlier = dir_ / ".earlier";
      fs::create_directory(earlier, ec);
      if (ec) return failed(core::Error::format("{} : {}", earlier.string(), core::system_text(ec)));
      for (const char* name : kOutputs) {
        if (!fs::exists(fs::symlink_status(out_ / name, ec))) continue;
        fs::rename(out_ / name, earlier / name, ec);
        if (ec) return failed(core::Error::format("{} : {}", (out_ / name).string(), core::system_text(ec)));
        done.push_back({out_ / name, earlier / name});
      }
    }
    for (const char* name : kOutputs) {
      if (!fs::exists(dir_ / name, ec)) continue;
      if (auto moved = move_into(dir_ / name, out_ / name, done); !moved) return failed(std::move(moved).error());
    }
    // Every output is in its place: what was set aside is now only to be
    // removed. Renamed first, so that a run killed while the staging folder
    // goes never has it put back over this extraction.
    if (fs::exists(dir_ / ".earlier", ec)) fs::rename(dir_ / ".earlier", dir_ / ".replaced", ec);
    return {};
  }

 private:
  struct Move {
    fs::path from, to;
  };

  Staging(fs::path out, fs::path dir, bool made_out)
      : out_(std::move(out)), dir_(std::move(dir)), made_out_(made_out) {}

  static core::Result<void> move_into(const fs::path& from, const fs::path& to, std::vector<Move>& done) {
    std::error_code ec;
    fs::rename(from, to, ec);
    if (!ec) {
      done.push_back({from, to});
      return {};
    }
    if (fs::is_directory(from) && fs::is_directory(to)) {
      std::error_code listing;
      for (const auto& entry : fs::directory_iterator(from, listing))
        LUMO_TRY(move_into(entry.path(), to / entry.path().filename(), done));
      if (!listing) return {};
      ec = listing;
    }
    return std::unexpected(core::Error::format("{} : {}", to.string(), core::system_text(ec)));
  }

  fs::path out_;
  fs::path dir_;
  bool made_out_ = false;
};

// The fraction done as the unpacking workers finish their files, held back
// until the extracting thread has reported the part before (so fractions
// still come in rising order of the steps) and then given one per file.
class UnpackProgress {
 public:
  UnpackProgress(Reporter& reporter, std::size_t files)
      : reporter_(reporter), n_(static_cast<float>(std::max<std::size_t>(files, 1))) {}

  void finished() {
    std::lock_guard lock(mutex_);
    ++done_;
    if (open_) report(done_);
  }
  void open() {
    std::lock_guard lock(mutex_);
    open_ = true;
    for (std::size_t k = 1; k <= done_; ++k) report(k);
  }

 private:
  void report(std::size_t k) { reporter_.progress(0.2f + 0.78f * static_cast<float>(k) / n_); }

  Reporter& reporter_;
  float n_;
  std::mutex mutex_;
  bool open_ = false;
  std::size_t done_ = 0;
};

// The work on the cartridge's files that the worker pool does beside the
// extracting thread: the raw files and the unpacking, each started on the
// pool, waited for apart. `stop` makes both skip the files not yet started.
class FileWork {
 public:
  FileWork(Reporter& reporter, std::size_t files) : progress_(reporter, files), results_(files) {}
  FileWork(const FileWork&) = delete;
  FileWork& operator=(const FileWork&) = delete;
  ~FileWork() {
    try {
      cancel();
    } catch (...) {
      // Both tasks turn their failures into results: nothing is left to report.
    }
  }

  void start_raw(AssetSink& sink, const std::vector<formats::RomFile>& files, std::span<const std::uint8_t> image) {
    arena_.execute([&] {
      raw_.run([this, &sink, &files, image] {
        try {
          raw_result_ = store_raw_files(sink, files, image, &stop_);
        } catch (const std::exception& e) {
          raw_result_ =
              std::unexpected(core::Error::format("fichiers bruts interrompus : {}", core::exception_text(e)));
        }
      });
    });
  }

  void start_unpack(AssetSink& sink, const std::vector<formats::RomFile>& files, std::span<const std::uint8_t> image) {
    arena_.execute([&] {
      unpack_.run([this, &sink, &files, image] {
        try {
          tbb::parallel_for(std::size_t{0}, files.size(), [&](std::size_t i) {
            if (stop_.load(std::memory_order_relaxed)) return;
            results_[i] = unpack_file(sink, image, files[i]);
            progress_.finished();
          });
        } catch (const std::exception& e) {
          // Out of memory in a worker: the extraction ends, reported like any failure.
          unpack_result_ = std::unexpected(core::Error::format("déballage interrompu : {}", core::exception_text(e)));
        }
      });
    });
  }

  // Both at once, one pass over the files: each raw file is written first
  // and kept open, so that an unpacked file of the same bytes is made as a
  // copy of it. The first raw failure (in file order among those written)
  // skips the files not yet started.
  void start_both(AssetSink& raw_sink, AssetSink& sink, const std::vector<formats::RomFile>& files,
                  std::span<const std::uint8_t> image) {
    merged_ = true;
    arena_.execute([&] {
      unpack_.run([this, &raw_sink, &sink, &files, image] {
        std::mutex mutex;
        std::optional<std::pair<std::size_t, core::Error>> first;
        try {
          tbb::parallel_for(std::size_t{0}, files.size(), [&](std::size_t i) {
            if (stop_.load(std::memory_order_relaxed)) return;
            const auto& f = files[i];
            auto kept = keep_raw(raw_sink, f, image);
            if (!kept) {
              stop_ = true;
              std::lock_guard lock(mutex);
              if (!first || i < first->first) first.emplace(i, std::move(kept).error());
              return;
            }
            const RawTwin twin{image.subspan(f.start, f.end - f.start), kept->fd()};
            results_[i] = unpack_file(sink, image, f, &twin);
            progress_.finished();
          });
          if (first) raw_result_ = std::unexpected(std::move(first->second));
        } catch (const std::exception& e) {
          unpack_result_ = std::unexpected(core::Error::format("déballage interrompu : {}", core::exception_text(e)));
        }
      });
    });
  }

  core::Result<void> wait_raw() {
    if (merged_) {
      arena_.execute([&] { unpack_.wait(); });
      if (!unpack_result_) return unpack_result_;
    }
    arena_.execute([&] { raw_.wait(); });
    return raw_result_;
  }
  core::Result<void> wait_unpack() {
    arena_.execute([&] { unpack_.wait(); });
    return unpack_result_;
  }
  void cancel() {
    stop_ = true;
    arena_.execute([&] { raw_.wait(); });
    arena_.execute([&] { unpack_.wait(); });
  }

  UnpackProgress& progress() { return progress_; }
  std::vector<Unpacked>& results() { return results_; }

 private:
  static core::Result<core::KeptFile> keep_raw(AssetSink& sink, const formats::RomFile& f,
                                               std::span<const std::uint8_t> image) {
    LUMO_TRY_ASSIGN(const auto rel, core::safe_relative_path(f.path));
    if (f.start > f.end || f.end > image.size())
      return std::unexpected(core::Error::format("{} : fichier hors de l'image", f.path));
    return sink.store_kept(rel.generic_string(), image.subspan(f.start, f.end - f.start));
  }

  // A few threads, not the whole pool: creating a file takes the file
  // system's inode allocation lock, and the pages of its contents (or of the
  // decoded bytes a pack keeps) the memory manager's. Many threads at once
  // spend their time spinning on those locks in the kernel: on fifteen
  // threads a full extraction takes half again the CPU it takes on four,
  // for a quarter less wall time on an idle machine and hardly any on a busy
  // one. No slot is kept for the extracting thread: it waits for the digest
  // and writes the code meanwhile, and all four work on the files from the
  // start.
  tbb::task_arena arena_{kFileThreads, 0};
  std::atomic<bool> stop_{false};
  bool merged_ = false;
  UnpackProgress progress_;
  std::vector<Unpacked> results_;
  tbb::task_group raw_;
  tbb::task_group unpack_;
  core::Result<void> raw_result_;
  core::Result<void> unpack_result_;
};

}  // namespace

core::Result<void> write_raw_files(const std::vector<formats::RomFile>& files, const fs::path& out,
                                   std::span<const std::uint8_t> image) {
  auto sink = AssetSink::folder(out / "fs");
  tbb::task_arena arena(kFileThreads);
  return arena.execute([&] { return store_raw_files(sink, files, image, nullptr); });
}

core::Result<void> write_icon_png(const fs::path& path, std::span<const std::uint8_t, 4096> rgba) {
  LUMO_TRY_ASSIGN(const auto png, core::encode_png(32, 32, rgba));
  return write(path, png);
}

namespace {

// The cartridge files whose names are plain relative paths, and a warning for
// each of the others (the manifest still lists them).
struct SafeFiles {
  std::vector<formats::RomFile> files;
  std::vector<std::string> refused;
};
SafeFiles safe_files_of(const std::vector<formats::RomFile>& files) {
  SafeFiles out;
  out.files.reserve(files.size());
  for (const auto& f : files) {
    if (auto safe = core::safe_relative_path(f.path); !safe)
      out.refused.push_back(
          fmt::format("[ATTENTION] {} : {}, fichier ignoré", core::escaped_text(f.path), safe.error().to_string()));
    else
      out.files.push_back(f);
  }
  return out;
}

// The code and the overlays, as the check read them, into the staging folder.
core::Result<void> write_code(const fs::path& base, const ImageParts& parts) {
  LUMO_TRY(write(base / "code/arm9.bin", parts.arm9));
  LUMO_TRY(write(base / "code/arm7.bin", parts.arm7));
  for (std::size_t i = 0; i < parts.overlays9.size(); ++i) {
    const auto path = base / "code" / fmt::format("overlays/overlay9_{:04}.bin", parts.overlays9[i].id);
    LUMO_TRY(write(path, parts.overlay_files[i]));
  }
  return {};
}

// One extraction's writers: the staging folder, the sinks and the work on
// the cartridge's files, started as soon as the file table is known.
struct Writers {
  Writers(Staging s, ExtractOptions options, std::span<const std::uint8_t> image, Reporter& reporter,
          const std::vector<formats::RomFile>& files)
      : staging(std::move(s)),
        raw_sink(AssetSink::staging(staging.dir() / "fs")),
        sink(options.pack ? AssetSink::pack(image) : AssetSink::staging(staging.dir() / "assets")),
        work(reporter, files.size()) {
    if (options.raw_fs && options.unpack) {
      work.start_both(raw_sink, sink, files, image);
    } else {
      if (options.raw_fs) work.start_raw(raw_sink, files, image);
      if (options.unpack) work.start_unpack(sink, files, image);
    }
  }

  Staging staging;
  AssetSink raw_sink;
  AssetSink sink;
  FileWork work;
};

// The rest of an extraction once the image has passed the check and its code
// is written aside: the reports, the files' results, the pack, the
// manifest and the asset list, then everything in its place.
core::Result<void> finish_extraction(const formats::Rom& rom, std::string_view digest, const ImageParts& parts,
                                     std::vector<std::string> refused, Writers& writers, const fs::path& out,
                                     ExtractOptions options, Reporter& reporter) {
  const auto& header = rom.header();
  const fs::path& base = writers.staging.dir();
  auto& work = writers.work;
  reporter.line(
      fmt::format("ARM9 : {:#x} -> {:#x} octets @ {:#010x}", header.arm9_size, parts.arm9.size(), header.arm9_ram));
  reporter.line(fmt::format("Overlays ARM9 : {} (tailles vérifiées)", parts.overlays9.size()));
  if (!parts.overlays7.empty()) reporter.line("[ATTENTION] overlays ARM7 présents mais non extraits");
  reporter.progress(0.05f);

  for (auto& line : refused) reporter.line(std::move(line));
  // The manifest's text is made here, while the pool works on the files, and
  // written in its place at the end.
  ManifestInput manifest{&header, std::string(digest), rom.image().size(), parts.module_params,
                         {},      parts.overlays9,     parts.files};
  if (parts.banner) manifest.banner_titles = parts.banner->titles;
  const std::string manifest_text = manifest_json(manifest);
  if (options.raw_fs) LUMO_TRY(work.wait_raw());
  std::uint64_t fs_bytes = 0;
  for (const auto& f : parts.files) fs_bytes += f.end - f.start;
  reporter.line(
      fmt::format("NitroFS : {} fichiers, {:.1f} Mio", parts.files.size(), static_cast<double>(fs_bytes) / 1048576.0));
  reporter.progress(0.2f);
  work.progress().open();

  if (parts.banner) LUMO_TRY(write_icon_png(base / "banner/icon.png", parts.banner->icon));

  std::vector<AssetEntry> records;
  if (options.unpack) {
    LUMO_TRY(work.wait_unpack());
    for (auto& r : work.results()) {
      for (auto& rec : r.records) records.push_back(std::move(rec));
      for (auto& w : r.warnings) reporter.line(fmt::format("[ATTENTION] {}", w));
    }
    stable_sort_by(records, [](const auto& a, const auto& b) { return a.path < b.path; });
    list_assets(records, reporter);
  }

  if (writers.sink.is_pack()) {
    LUMO_TRY_ASSIGN(auto blobs, writers.sink.take_blobs());
    const auto count = blobs.size();
    auto created = core::AtomicFile::create(base / "assets.pak", kPackBuffer);
    if (!created) return std::unexpected(std::move(created).error());
    // The same few threads as the files (see FileWork): each page of the
    // mapped pack costs a fault that the memory manager answers under its
    // locks, and the whole pool faulting at once costs several times the CPU.
    tbb::task_arena arena(kFileThreads);
    LUMO_TRY(arena.execute([&] { return write_pak_parallel(*created, blobs); }));
    // Like every other file of the extraction, the pack can be made again:
    // it is renamed into place whole but not forced to the disk first.
    LUMO_TRY(created->commit(core::Sync::No));
    reporter.line(fmt::format("Paquet : {} fichiers dans {}", count, (out / "assets.pak").string()));
  }

  LUMO_TRY(write(base / "manifest.json", manifest_text));
  if (!records.empty()) LUMO_TRY(write(base / "assets.json", assets_json(records)));
  LUMO_TRY(writers.staging.commit());
  // Said once, at the end: the checks above tell a cartridge image that
  // reads, not one whose files are those of the genuine cartridge.
  if (!has_reference_sha1())
    reporter.line(
        "[INFO] fichiers extraits non comparés à une copie de référence (aucun SHA-1 de référence) : une image "
        "abîmée peut s'extraire sans erreur");
  reporter.progress(1.0f);
  return {};
}

}  // namespace

core::Result<void> extract_rom(std::span<const std::uint8_t> image, const fs::path& out, ExtractOptions options,
                               Reporter& reporter) {
  // The digest runs on its own thread while the image is parsed and its files
  // are read, decoded and written into the staging folder by the pool:
  // nothing reaches the output folder before the whole extraction is done.
  // First what a killed extraction left here: the previous one is put back whole.
  recover_stale_staging(out, reporter);
  auto digesting = std::async(std::launch::async, [image] { return sha1_hex(image); });
  auto parsed = formats::Rom::parse(image);
  if (!parsed) return std::unexpected(std::move(parsed).error());
  const auto& rom = *parsed;

  auto files = rom.file_names();
  SafeFiles safe;
  if (files) {
    safe = safe_files_of(*files);
    if (auto paths = check_paths(*files); !paths) {
      // Refused before any file is staged; a rejected image still shows its
      // summary, and the reference check's verdict comes first.
      const auto digest = digesting.get();
      reporter.line(summary_line(rom, digest));
      LUMO_TRY(check_reference(rom, digest, reporter));
      return std::unexpected(std::move(paths).error());
    }
  }

  LUMO_TRY_ASSIGN(Staging staging, Staging::create(out));
  Writers writers(std::move(staging), options, image, reporter, safe.files);

  // Meanwhile this thread reads every other piece, the check's own reads (see
  // read_parts), and writes the code aside from the bytes it read: the image
  // is read once, and the check's verdicts still come in their order after
  // the digest's.
  auto parts = read_parts(rom, std::move(files));
  core::Result<void> code = parts ? write_code(writers.staging.dir(), *parts) : core::Result<void>{};

  const auto digest = digesting.get();
  reporter.line(summary_line(rom, digest));
  LUMO_TRY(check_reference(rom, digest, reporter));
  if (!parts) return std::unexpected(std::move(parts).error());
  LUMO_TRY(std::move(code));
  return finish_extraction(rom, digest, *parts, std::move(safe.refused), writers, out, options, reporter);
}

core::Result<void> extract_rom(const Identified& identified, const fs::path& out, ExtractOptions options,
                               Reporter& reporter) {
  const auto& rom = identified.rom;
  const auto& parts = identified.parts;
  recover_stale_staging(out, reporter);
  // The summary and the check's note, as an extraction of the bytes reports
  // them; the digest and the pieces are those the identification read.
  reporter.line(identified.summary);
  LUMO_TRY(check_reference(rom, identified.digest, reporter));
  SafeFiles safe = safe_files_of(parts.files);
  LUMO_TRY_ASSIGN(Staging staging, Staging::create(out));
  Writers writers(std::move(staging), options, rom.image(), reporter, safe.files);
  LUMO_TRY(write_code(writers.staging.dir(), parts));
  return finish_extraction(rom, identified.digest, parts, std::move(safe.refused), writers, out, options, reporter);
}

}  // namespace lumo::extract
