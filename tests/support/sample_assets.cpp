#include "support/sample_assets.hpp"

#include "extract/extract.hpp"
#include "support/recording_reporter.hpp"
#include "support/sample_rom.hpp"

namespace lumo::test {

core::Result<Assets> extract_sample(const std::filesystem::path& dir, bool pack) {
  RecordingReporter report;
  const auto out = dir / "out";
  const auto done =
      extract::extract_rom(sample_rom_with_tables(), out, {.unpack = true, .pack = pack, .raw_fs = false}, report);
  if (!done) return std::unexpected(done.error().context("the sample cartridge could not be extracted"));
  return Assets::open_root(out / "assets", dir / "mods");
}

}  // namespace lumo::test
