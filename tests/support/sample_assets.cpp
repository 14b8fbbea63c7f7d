/*
 * Extracts the sample cartridge and opens its assets by two routes. sample_assets extracts once
 * per process and open_sample reuses that folder, while extract_sample extracts afresh into the
 * caller's folder on each call and reports failure only through its result.
 */
#include "support/sample_assets.hpp"

#include <gtest/gtest.h>

#include "extract/extract.hpp"
#include "support/recording_reporter.hpp"
#include "support/sample_rom.hpp"
#include "support/temp_dir.hpp"

namespace lumo::test {

const std::optional<std::filesystem::path>& sample_assets() {
  // Static like the path below, which points into it and is handed to later callers.
  static TempDir dir;
  static const std::optional<std::filesystem::path> assets = [&]() -> std::optional<std::filesystem::path> {
    RecordingReporter report;
    if (!extract::extract_rom(sample_rom_with_tables(), dir / "out", {.unpack = true, .pack = false, .raw_fs = false},
                              report))
      return std::nullopt;
    return dir / "out" / "assets";
  }();
  // Kept outside the one-time initialiser, so that after a failed extraction each calling test is
  // marked failed, not just the first.
  if (!assets) ADD_FAILURE() << "the sample cartridge could not be extracted";
  return assets;
}

core::Result<Assets> open_sample(const std::filesystem::path& mods) {
  const auto& root = sample_assets();
  if (!root) return std::unexpected(core::Error("the sample cartridge could not be extracted"));
  return Assets::open_root(*root, mods);
}

core::Result<Assets> extract_sample(const std::filesystem::path& dir, bool pack) {
  RecordingReporter report;
  const auto out = dir / "out";
  const auto done =
      extract::extract_rom(sample_rom_with_tables(), out, {.unpack = true, .pack = pack, .raw_fs = false}, report);
  if (!done) return std::unexpected(done.error().context("the sample cartridge could not be extracted"));
  return Assets::open_root(out / "assets", dir / "mods");
}

}  // namespace lumo::test
