#include "extract/extract.hpp"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <exception>
#include <mutex>
#include <optional>
#include <string>
#include <system_error>

#include <fmt/format.h>
#include <spng.h>
#include <tbb/parallel_for.h>

#include "core/file.hpp"
#include "core/safe_path.hpp"
#include "core/try.hpp"
#include "extract/manifest.hpp"
#include "extract/pak.hpp"
#include "extract/reference.hpp"
#include "extract/sha1.hpp"
#include "extract/unpack.hpp"

namespace lumo::extract {
namespace {

namespace fs = std::filesystem;

constexpr std::size_t kPackBuffer = 4 * 1024 * 1024;

// Runs `task(i)` for i in [0, n) on the worker pool; the first failure (in
// index order among those that ran) is returned, and tasks not yet started
// are skipped once one failed.
template <typename Task>
core::Result<void> parallel_try(std::size_t n, Task task) {
  std::atomic<bool> failed{false};
  std::mutex mutex;
  std::optional<std::pair<std::size_t, core::Error>> first;
  tbb::parallel_for(std::size_t{0}, n, [&](std::size_t i) {
    if (failed.load(std::memory_order_relaxed)) return;
    auto r = task(i);
    if (r) return;
    failed = true;
    std::lock_guard lock(mutex);
    if (!first || i < first->first) first.emplace(i, std::move(r).error());
  });
  if (first) return std::unexpected(std::move(first->second));
  return {};
}

// Removes what an earlier extraction into `out` left and this one would
// contradict: a stale assets folder beside a new pack (or the reverse), an old
// asset list, raw files or overlays of another image. Only the names this
// program writes are touched.
core::Result<void> clear_previous(const fs::path& out) {
  for (const char* name : {"code", "fs", "banner", "assets", "assets.pak", "manifest.json", "assets.json"}) {
    std::error_code ec;
    fs::remove_all(out / name, ec);
    if (ec) return std::unexpected(core::Error::format("{} : {}", (out / name).string(), ec.message()));
  }
  return {};
}

core::Result<void> write(const fs::path& path, std::span<const std::uint8_t> bytes) {
  return core::write_file(path, bytes, core::Sync::No);
}

}  // namespace

void ConsoleReporter::line(std::string text) { fmt::print("{}\n", text); }

core::Result<void> write_raw_files(const std::vector<formats::RomFile>& files, const fs::path& out,
                                   std::span<const std::uint8_t> image) {
  return parallel_try(files.size(), [&](std::size_t i) -> core::Result<void> {
    const auto& f = files[i];
    LUMO_TRY_ASSIGN(const auto rel, core::safe_relative_path(f.path));
    if (f.start > f.end || f.end > image.size())
      return std::unexpected(core::Error::format("{} : fichier hors de l'image", f.path));
    return write(out / "fs" / rel, image.subspan(f.start, f.end - f.start));
  });
}

core::Result<void> write_icon_png(const fs::path& path, std::span<const std::uint8_t, 4096> rgba) {
  spng_ctx* ctx = spng_ctx_new(SPNG_CTX_ENCODER);
  if (ctx == nullptr) return std::unexpected(core::Error("PNG : encodeur indisponible"));
  spng_set_option(ctx, SPNG_ENCODE_TO_BUFFER, 1);
  spng_ihdr ihdr{};
  ihdr.width = 32;
  ihdr.height = 32;
  ihdr.bit_depth = 8;
  ihdr.color_type = SPNG_COLOR_TYPE_TRUECOLOR_ALPHA;
  ihdr.interlace_method = SPNG_INTERLACE_NONE;
  spng_set_ihdr(ctx, &ihdr);
  int err = spng_encode_image(ctx, rgba.data(), rgba.size(), SPNG_FMT_PNG, SPNG_ENCODE_FINALIZE);
  if (err != 0) {
    spng_ctx_free(ctx);
    return std::unexpected(core::Error::format("PNG : {}", spng_strerror(err)));
  }
  std::size_t len = 0;
  void* png = spng_get_png_buffer(ctx, &len, &err);
  spng_ctx_free(ctx);
  if (png == nullptr) return std::unexpected(core::Error::format("PNG : {}", spng_strerror(err)));
  auto written = write(path, std::span(static_cast<const std::uint8_t*>(png), len));
  std::free(png);
  return written;
}

core::Result<void> extract_rom(std::span<const std::uint8_t> image, const fs::path& out, ExtractOptions options,
                               Reporter& reporter) {
  const auto digest = sha1_hex(image);
  LUMO_TRY_ASSIGN(const auto rom, formats::Rom::parse(image));
  const auto& header = rom.header();
  reporter.line(summary_line(rom, digest));
  LUMO_TRY(check_reference(rom, digest, reporter));
  LUMO_TRY(clear_previous(out));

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

  LUMO_TRY_ASSIGN(auto files, rom.file_names());
  // Names from the image become output paths only when they are plain
  // relative paths; the others are skipped (the manifest still lists them).
  std::vector<formats::RomFile> safe_files;
  safe_files.reserve(files.size());
  for (const auto& f : files) {
    if (auto safe = core::safe_relative_path(f.path); !safe)
      reporter.line(fmt::format("[ATTENTION] {} : {}, fichier ignoré", f.path, safe.error().to_string()));
    else
      safe_files.push_back(f);
  }
  if (options.raw_fs) LUMO_TRY(write_raw_files(safe_files, out, image));
  std::uint64_t fs_bytes = 0;
  for (const auto& f : files) fs_bytes += f.end - f.start;
  reporter.line(
      fmt::format("NitroFS : {} fichiers, {:.1f} Mio", files.size(), static_cast<double>(fs_bytes) / 1048576.0));
  reporter.progress(0.2f);

  LUMO_TRY_ASSIGN(const auto banner, rom.banner());
  if (banner) LUMO_TRY(write_icon_png(out / "banner/icon.png", banner->icon));

  auto sink = options.pack ? AssetSink::pack() : AssetSink::folder(out / "assets");
  std::vector<AssetEntry> records;
  if (options.unpack) {
    std::vector<Unpacked> results(safe_files.size());
    std::atomic<std::size_t> finished{0};
    const float n = static_cast<float>(std::max<std::size_t>(safe_files.size(), 1));
    try {
      tbb::parallel_for(std::size_t{0}, safe_files.size(), [&](std::size_t i) {
        results[i] = unpack_file(sink, image, safe_files[i]);
        const auto k = finished.fetch_add(1) + 1;
        reporter.progress(0.2f + 0.78f * static_cast<float>(k) / n);
      });
    } catch (const std::exception& e) {
      // Out of memory in a worker: the extraction ends, reported like any failure.
      return std::unexpected(core::Error::format("déballage interrompu : {}", e.what()));
    }
    for (auto& r : results) {
      for (auto& rec : r.records) records.push_back(std::move(rec));
      for (auto& w : r.warnings) reporter.line(fmt::format("[ATTENTION] {}", w));
    }
    stable_sort_by(records, [](const auto& a, const auto& b) { return a.path < b.path; });
    list_assets(records, reporter);
  }

  if (sink.is_pack()) {
    LUMO_TRY_ASSIGN(const auto map, sink.take_pack());
    const auto path = out / "assets.pak";
    auto created = core::AtomicFile::create(path, kPackBuffer);
    if (!created) return std::unexpected(std::move(created).error());
    LUMO_TRY(write_pak(*created, map));
    LUMO_TRY(created->commit());
    reporter.line(fmt::format("Paquet : {} fichiers dans {}", map.size(), path.string()));
  }

  ManifestInput manifest{&header, digest, image.size(), module_params, {}, std::move(overlays9), std::move(files)};
  if (banner) manifest.banner_titles = banner->titles;
  LUMO_TRY(core::write_file(out / "manifest.json", manifest_json(manifest)));
  if (!records.empty()) LUMO_TRY(core::write_file(out / "assets.json", assets_json(records)));
  reporter.progress(1.0f);
  return {};
}

}  // namespace lumo::extract
