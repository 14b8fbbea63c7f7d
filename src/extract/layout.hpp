// What an extraction takes of a cartridge image, every piece read and checked
// before anything is written: the code, the overlays, the file table and the
// banner lie inside the image, each overlay decompresses to its own size, and
// no two files of the table would land on one output path.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "core/error.hpp"
#include "formats/nds.hpp"

namespace lumo::extract {

struct ImageParts {
  std::optional<formats::ModuleParams> module_params;
  std::vector<std::uint8_t> arm9;  // decompressed
  std::span<const std::uint8_t> arm7;
  std::vector<formats::Overlay> overlays9;
  std::vector<std::vector<std::uint8_t>> overlay_files;  // decompressed, one a row of overlays9
  std::vector<formats::Overlay> overlays7;
  std::vector<formats::RomFile> files;
  std::optional<formats::Banner> banner;
};

// The pieces in the order the extraction writes them; the first that does
// not read is the error, in the cartridge reader's words, or "overlay {} :
// {:#x} octets décompressés, {:#x} attendus" for an overlay of the wrong
// size. The parts borrow the image.
core::Result<ImageParts> read_parts(const formats::Rom& rom);
// The same with the file table as `Rom::file_names` gave it already (and
// checked with check_paths when it read): it is not read again, and a table
// that did not read is the error at its place in that order.
core::Result<ImageParts> read_parts(const formats::Rom& rom, formats::Read<std::vector<formats::RomFile>> files);

// Refuses a file table that no folder can hold, naming the first file (in
// table order) that meets another on its path: "{path} : à la fois fichier
// et dossier dans la ROM" for a file that is also another's folder ("a/b"
// beside "a/b/c"), "{path} : deux fichiers de même nom dans la ROM" for a
// second file of one path (a name repeated in its folder, or names that
// differ only in bytes that read as one replacement character). Paths that
// differ only in letter case meet too: on a file system that ignores case
// (the usual one of the game's home platform) they are one file or folder.
// The path is shown escaped.
core::Result<void> check_paths(const std::vector<formats::RomFile>& files);

}  // namespace lumo::extract
