// The extraction of a cartridge image into the folder that the game reads:
// code, overlays, optionally the raw file system, the banner icon, the game
// files unpacked (the folder "assets" or the file "assets.pak"), manifest.json
// and assets.json.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <span>
#include <vector>

#include "core/error.hpp"
#include "extract/reporter.hpp"
#include "formats/nds.hpp"

namespace lumo::extract {

struct ExtractOptions {
  bool unpack = true;   // unpack the game files
  bool pack = false;    // into assets.pak instead of the folder assets
  bool raw_fs = false;  // also write every cartridge file unchanged under fs
};

// Checks the image (a rejected one writes nothing), then extracts it into
// `out`. Outputs of an earlier extraction into the same folder that this one
// would contradict are removed once the check has passed. Files written before
// a failure stay; a pack is in place only when it was written whole.
core::Result<void> extract_rom(std::span<const std::uint8_t> image, const std::filesystem::path& out,
                               ExtractOptions options, Reporter& reporter);

// Every cartridge file's bytes under out/fs, in parallel; the first failure is returned.
core::Result<void> write_raw_files(const std::vector<formats::RomFile>& files, const std::filesystem::path& out,
                                   std::span<const std::uint8_t> image);

// A 32 × 32 8-bit RGBA PNG of the banner icon, written whole.
core::Result<void> write_icon_png(const std::filesystem::path& path, std::span<const std::uint8_t, 4096> rgba);

}  // namespace lumo::extract
