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
#include "extract/reference.hpp"
#include "extract/reporter.hpp"
#include "formats/nds.hpp"

namespace lumo::extract {

struct ExtractOptions {
  bool unpack = true;   // unpack the game files
  bool pack = false;    // into assets.pak instead of the folder assets
  bool raw_fs = false;  // also write every cartridge file unchanged under fs
};

// Checks the image, then extracts it into `out`. Everything is written aside
// first and takes its place only when the whole extraction has succeeded: a
// rejected image, or one that fails half-way, leaves `out` as it was. When
// `out` holds an earlier extraction, its outputs (which this one could
// contradict) go then.
core::Result<void> extract_rom(std::span<const std::uint8_t> image, const std::filesystem::path& out,
                               ExtractOptions options, Reporter& reporter);
// The same for an image that `identify` has read and checked: what it read is
// what is written, and the image is not read again for the check. The report
// is the same, from the summary line on.
core::Result<void> extract_rom(const Identified& identified, const std::filesystem::path& out, ExtractOptions options,
                               Reporter& reporter);

// Every cartridge file's bytes under out/fs, in parallel; the first failure is returned.
core::Result<void> write_raw_files(const std::vector<formats::RomFile>& files, const std::filesystem::path& out,
                                   std::span<const std::uint8_t> image);

// A 32 × 32 8-bit RGBA PNG of the banner icon, written whole.
core::Result<void> write_icon_png(const std::filesystem::path& path, std::span<const std::uint8_t, 4096> rgba);

}  // namespace lumo::extract
