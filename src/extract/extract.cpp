#include "extract/extract.hpp"

#include <algorithm>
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
#include <unordered_set>

#include <fmt/format.h>
#include <signal.h>
#include <tbb/parallel_for.h>
#include <tbb/task_arena.h>
#include <tbb/task_group.h>
#include <unistd.h>

#include "core/file.hpp"
#include "core/png.hpp"
#include "core/safe_path.hpp"
#include "core/try.hpp"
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

// Removes what an earlier extraction into `out` left and this one would
// contradict: a stale assets folder beside a new pack (or the reverse), an old
// asset list, raw files or overlays of another image. Only the names this
// program writes are touched.
core::Result<void> clear_previous(const fs::path& out) {
  // Only a folder that holds an extraction (its first or its last file) is
  // cleared: a folder of the player's own that happens to have a "code" or an
  // "assets" folder keeps it.
  std::error_code ec;
  if (!fs::exists(out / "manifest.json", ec) && !fs::exists(out / "code/arm9.bin", ec)) return {};
  for (const char* name : {"code", "fs", "banner", "assets", "assets.pak", "manifest.json", "assets.json"}) {
    fs::remove_all(out / name, ec);
    if (ec) return std::unexpected(core::Error::format("{} : {}", (out / name).string(), ec.message()));
  }
  return {};
}

// Every output is written whole (temporary file, then rename) but not forced
// to the disk first: an extraction can be made again.
core::Result<void> write(const fs::path& path, std::span<const std::uint8_t> bytes) {
  return core::write_file(path, bytes, core::Sync::No);
}
core::Result<void> write(const fs::path& path, std::string_view text) {
  return write(path, std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}

// The first cartridge file (in table order) whose path is also the folder of
// another file: "a/b" beside "a/b/c". No file system can hold both, so such an
// image is refused whole before anything is written.
const formats::RomFile* file_and_folder(const std::vector<formats::RomFile>& files) {
  std::unordered_set<std::string_view> folders;
  for (const auto& f : files) {
    const std::string_view path = f.path;
    for (auto slash = path.find('/'); slash != std::string_view::npos; slash = path.find('/', slash + 1))
      folders.insert(path.substr(0, slash));
  }
  for (const auto& f : files)
    if (folders.contains(f.path)) return &f;
  return nullptr;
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

// Removes the staging folders (".lumo-extract.PID.N.tmp") that an extraction
// left in `out` when its process ended without cleaning up, a crash or a kill.
// A folder whose process still runs (or whose name is not one of ours) stays.
void remove_stale_staging(const fs::path& out) {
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
  for (const auto& dir : stale) fs::remove_all(dir, ec);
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
// receives the files written before the image is accepted: its parts move
// into place only once the check has passed and they are complete. It is
// removed with whatever is left in it, and the output folder with it when the
// extraction made that folder and left it empty.
class Staging {
 public:
  static std::optional<Staging> create(const fs::path& out) {
    static std::atomic<unsigned> counter{0};
    std::error_code ec;
    const bool made_out = fs::create_directories(out, ec);
    if (ec) return std::nullopt;
    auto dir = out / fmt::format(".lumo-extract.{}.{}.tmp", static_cast<long>(::getpid()), counter.fetch_add(1));
    if (!fs::create_directory(dir, ec) || ec) {
      if (made_out) fs::remove(out, ec);
      return std::nullopt;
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

  // Moves the staged `name` to the output folder, into a folder of that name
  // that is already there (the player's own) file by file.
  core::Result<void> publish(const char* name) const {
    std::error_code ec;
    if (!fs::exists(dir_ / name, ec)) return {};
    return move_into(dir_ / name, out_ / name);
  }

 private:
  Staging(fs::path out, fs::path dir, bool made_out)
      : out_(std::move(out)), dir_(std::move(dir)), made_out_(made_out) {}

  static core::Result<void> move_into(const fs::path& from, const fs::path& to) {
    std::error_code ec;
    fs::rename(from, to, ec);
    if (!ec) return {};
    if (fs::is_directory(from) && fs::is_directory(to)) {
      for (const auto& entry : fs::directory_iterator(from, ec))
        LUMO_TRY(move_into(entry.path(), to / entry.path().filename()));
      if (!ec) return {};
    }
    return std::unexpected(core::Error::format("{} : {}", to.string(), ec.message()));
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
          raw_result_ = std::unexpected(core::Error::format("fichiers bruts interrompus : {}", e.what()));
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
          unpack_result_ = std::unexpected(core::Error::format("déballage interrompu : {}", e.what()));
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
          unpack_result_ = std::unexpected(core::Error::format("déballage interrompu : {}", e.what()));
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

core::Result<void> extract_rom(std::span<const std::uint8_t> image, const fs::path& out, ExtractOptions options,
                               Reporter& reporter) {
  // The digest runs on its own thread while the image is parsed and its files
  // are read, decoded and written into a staging folder by the pool: nothing
  // reaches the output folder before the check has passed.
  auto digesting = std::async(std::launch::async, [image] { return sha1_hex(image); });
  auto parsed = formats::Rom::parse(image);
  if (!parsed) return std::unexpected(std::move(parsed).error());
  const auto& rom = *parsed;
  const auto& header = rom.header();

  auto files = rom.file_names();
  // Names from the image become output paths only when they are plain
  // relative paths; the others are skipped (the manifest still lists them).
  std::vector<formats::RomFile> safe_files;
  std::vector<std::string> refused;
  if (files) {
    safe_files.reserve(files->size());
    for (const auto& f : *files) {
      if (auto safe = core::safe_relative_path(f.path); !safe)
        refused.push_back(fmt::format("[ATTENTION] {} : {}, fichier ignoré", f.path, safe.error().to_string()));
      else
        safe_files.push_back(f);
    }
  }

  if (files) {
    if (const auto* clash = file_and_folder(*files)) {
      // Refused before any file is staged; a rejected image still shows its
      // summary, and the reference check's verdict comes first.
      const auto digest = digesting.get();
      reporter.line(summary_line(rom, digest));
      LUMO_TRY(check_reference(rom, digest, reporter));
      return std::unexpected(core::Error::format("{} : à la fois fichier et dossier dans la ROM", clash->path));
    }
  }

  const bool stage_folder = options.raw_fs || (options.unpack && !options.pack);
  std::optional<Staging> staging = stage_folder ? Staging::create(out) : std::nullopt;
  // Without a staging folder the files go straight to the output folder, after the check.
  const fs::path base = staging ? staging->dir() : out;
  const auto folder_sink = [&](const char* name) {
    return staging ? AssetSink::staging(base / name) : AssetSink::folder(base / name);
  };
  auto raw_sink = folder_sink("fs");
  auto sink = options.pack ? AssetSink::pack(image) : folder_sink("assets");
  FileWork work(reporter, safe_files.size());
  const auto start_work = [&] {
    if (options.raw_fs && options.unpack && staging) {
      work.start_both(raw_sink, sink, safe_files, image);
      return;
    }
    if (options.raw_fs) work.start_raw(raw_sink, safe_files, image);
    if (options.unpack) work.start_unpack(sink, safe_files, image);
  };
  const bool early = staging || (options.pack && !options.raw_fs);
  if (early) start_work();

  const auto digest = digesting.get();
  reporter.line(summary_line(rom, digest));
  LUMO_TRY(check_reference(rom, digest, reporter));
  LUMO_TRY(clear_previous(out));
  remove_stale_staging(out);
  if (!early) start_work();

  LUMO_TRY_ASSIGN(auto module_params, rom.module_params());
  LUMO_TRY_ASSIGN(const auto arm9, rom.arm9());
  LUMO_TRY(write(out / "code/arm9.bin", arm9));
  LUMO_TRY_ASSIGN(const auto arm7, rom.arm7());
  LUMO_TRY(write(out / "code/arm7.bin", arm7));
  reporter.line(fmt::format("ARM9 : {:#x} -> {:#x} octets @ {:#010x}", header.arm9_size, arm9.size(), header.arm9_ram));

  LUMO_TRY_ASSIGN(auto overlays9, rom.overlays9());
  for (const auto& row : overlays9) {
    LUMO_TRY_ASSIGN(const auto bytes, rom.overlay_file(row));
    if (bytes.size() != row.ram_size)
      return std::unexpected(core::Error::format("overlay {} : {:#x} octets décompressés, {:#x} attendus", row.id,
                                                 bytes.size(), row.ram_size));
    LUMO_TRY(write(out / "code" / fmt::format("overlays/overlay9_{:04}.bin", row.id), bytes));
  }
  reporter.line(fmt::format("Overlays ARM9 : {} (tailles vérifiées)", overlays9.size()));
  LUMO_TRY_ASSIGN(const auto overlays7, rom.overlays7());
  if (!overlays7.empty()) reporter.line("[ATTENTION] overlays ARM7 présents mais non extraits");
  reporter.progress(0.05f);

  if (!files) return std::unexpected(std::move(files).error());
  for (auto& line : refused) reporter.line(std::move(line));
  // The manifest's text is made here, while the pool works on the files, and
  // written in its place at the end; a banner that cannot be read fails the
  // extraction there as well.
  auto banner = rom.banner();
  std::string manifest_text;
  if (banner) {
    ManifestInput manifest{&header, digest, image.size(), module_params, {}, std::move(overlays9), *files};
    if (*banner) manifest.banner_titles = (*banner)->titles;
    manifest_text = manifest_json(manifest);
  }
  if (options.raw_fs) {
    auto raw = work.wait_raw();
    if (staging) {
      // Files written before a failure stay, as in the output folder itself.
      if (!raw) work.cancel();
      LUMO_TRY(staging->publish("fs"));
    }
    LUMO_TRY(std::move(raw));
  }
  std::uint64_t fs_bytes = 0;
  for (const auto& f : *files) fs_bytes += f.end - f.start;
  reporter.line(
      fmt::format("NitroFS : {} fichiers, {:.1f} Mio", files->size(), static_cast<double>(fs_bytes) / 1048576.0));
  reporter.progress(0.2f);
  work.progress().open();

  if (!banner) return std::unexpected(std::move(banner).error());
  if (*banner) LUMO_TRY(write_icon_png(out / "banner/icon.png", (*banner)->icon));

  std::vector<AssetEntry> records;
  if (options.unpack) {
    LUMO_TRY(work.wait_unpack());
    for (auto& r : work.results()) {
      for (auto& rec : r.records) records.push_back(std::move(rec));
      for (auto& w : r.warnings) reporter.line(fmt::format("[ATTENTION] {}", w));
    }
    if (staging && !options.pack) LUMO_TRY(staging->publish("assets"));
    stable_sort_by(records, [](const auto& a, const auto& b) { return a.path < b.path; });
    list_assets(records, reporter);
  }

  if (sink.is_pack()) {
    LUMO_TRY_ASSIGN(auto blobs, sink.take_blobs());
    const auto count = blobs.size();
    const auto path = out / "assets.pak";
    auto created = core::AtomicFile::create(path, kPackBuffer);
    if (!created) return std::unexpected(std::move(created).error());
    // The same few threads as the files (see FileWork): each page of the
    // mapped pack costs a fault that the memory manager answers under its
    // locks, and the whole pool faulting at once costs several times the CPU.
    tbb::task_arena arena(kFileThreads);
    LUMO_TRY(arena.execute([&] { return write_pak_parallel(*created, blobs); }));
    // Like every other file of the extraction, the pack can be made again:
    // it is renamed into place whole but not forced to the disk first.
    LUMO_TRY(created->commit(core::Sync::No));
    reporter.line(fmt::format("Paquet : {} fichiers dans {}", count, path.string()));
  }

  LUMO_TRY(write(out / "manifest.json", manifest_text));
  if (!records.empty()) LUMO_TRY(write(out / "assets.json", assets_json(records)));
  reporter.progress(1.0f);
  return {};
}

}  // namespace lumo::extract
