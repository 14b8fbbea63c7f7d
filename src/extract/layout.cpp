/*
 * Gathers the pieces of an image into one ImageParts and refuses file tables whose paths collide.
 * Both read_parts overloads run read_all, which stops at the first piece that fails. They differ
 * in where the file table comes from and in whether check_paths runs on it: a table handed in by
 * the caller is taken as checked already.
 */
#include "extract/layout.hpp"

#include <string>
#include <string_view>
#include <unordered_set>

#include "core/try.hpp"
#include "core/utf8.hpp"

namespace lumo::extract {

namespace {

core::Result<ImageParts> read_all(const formats::Rom& rom, formats::Read<std::vector<formats::RomFile>> files,
                                  bool check) {
  ImageParts parts;
  LUMO_TRY_ASSIGN(parts.module_params, rom.module_params());
  LUMO_TRY_ASSIGN(parts.arm9, rom.arm9());
  LUMO_TRY_ASSIGN(parts.arm7, rom.arm7());
  LUMO_TRY_ASSIGN(parts.overlays9, rom.overlays9());
  parts.overlay_files.reserve(parts.overlays9.size());
  for (const auto& row : parts.overlays9) {
    LUMO_TRY_ASSIGN(auto bytes, rom.overlay_file(row));
    if (bytes.size() != row.ram_size)
      return std::unexpected(core::Error::format("overlay {} : {:#x} octets décompressés, {:#x} attendus", row.id,
                                                 bytes.size(), row.ram_size));
    parts.overlay_files.push_back(std::move(bytes));
  }
  LUMO_TRY_ASSIGN(parts.overlays7, rom.overlays7());
  // A table that failed to read earlier is only opened here, so a failure in the code or the
  // overlays is still reported ahead of it.
  LUMO_TRY_ASSIGN(parts.files, std::move(files));
  if (check) LUMO_TRY(check_paths(parts.files));
  LUMO_TRY_ASSIGN(parts.banner, rom.banner());
  return parts;
}

}  // namespace

core::Result<ImageParts> read_parts(const formats::Rom& rom) { return read_all(rom, rom.file_names(), true); }

core::Result<ImageParts> read_parts(const formats::Rom& rom, formats::Read<std::vector<formats::RomFile>> files) {
  return read_all(rom, std::move(files), false);
}

namespace {

// A path as a file system that ignores letter case sees it: the folders of
// the game's home platform, and those a copy of the output may land on.
// Cartridge names are ASCII; other bytes are kept as they are.
std::string folded(std::string_view path) {
  std::string out(path);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

}  // namespace

// Two passes are needed: "a/b" may stand before "a/b/c" in the table, so the folder set must be
// complete before any file is tested against it.
core::Result<void> check_paths(const std::vector<formats::RomFile>& files) {
  std::unordered_set<std::string> folders;
  for (const auto& f : files) {
    const std::string path = folded(f.path);
    // Collects each proper prefix that ends at a slash: "a/b/c" gives "a" and "a/b", but not the
    // file itself.
    for (auto slash = path.find('/'); slash != std::string::npos; slash = path.find('/', slash + 1))
      folders.insert(path.substr(0, slash));
  }
  std::unordered_set<std::string> seen;
  for (const auto& f : files) {
    std::string path = folded(f.path);
    if (folders.contains(path))
      return std::unexpected(
          core::Error::format("{} : à la fois fichier et dossier dans la ROM", core::escaped_text(f.path)));
    // "Data/x" and "data/X" both fold to "data/x", so the second insert fails. The folded path is
    // moved away here, and messages use the table's own spelling.
    if (!seen.insert(std::move(path)).second)
      return std::unexpected(
          core::Error::format("{} : deux fichiers de même nom dans la ROM", core::escaped_text(f.path)));
  }
  return {};
}

}  // namespace lumo::extract
