// The mods folder of the game folder: files placed in "mods" replace the game
// files of the same path. The launcher screen lists them and sets them all
// aside by renaming the folder "mods.off", where the asset store no longer
// looks. Paths are relative to the working folder, the game folder.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/error.hpp"

namespace lumo::app {

struct ModFile {
  std::string path;  // relative to the mods root, components joined by "/"
  std::uint64_t size = 0;
  friend bool operator==(const ModFile&, const ModFile&) = default;
};

// Every file below "mods" (or "mods.off" when "mods" is no folder), at any
// depth, in byte order of their paths, without the translation packs of the
// top-level "lang" folder. Links to folders are not followed; what cannot be
// read is left out.
std::vector<ModFile> mod_files();

// False only when "mods.off" is a folder and "mods" is not.
bool mods_enabled();

// Renames "mods" to "mods.off" (gives false: now off), else "mods.off" to
// "mods" (gives true), else changes nothing and gives true. A rename never
// replaces what is already in the other name's place: that is an error.
core::Result<bool> toggle_mods();

// "texte" for a file of game texts (a language suffix _de., _en., _es., _fr.
// or _it. in its name, a ".nat" table, or a path through "/bin/menu/" or
// "/msg/"), else "fichier".
std::string_view file_kind(std::string_view path);

// The size in o, Kio (no decimals) or Mio (one decimal), translated; the unit
// is chosen after rounding, so a size never shows as 1024 of a unit.
std::string format_size(std::uint64_t bytes);

}  // namespace lumo::app
