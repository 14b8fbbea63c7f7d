// A new translation pack, filled from the current game language, so that a
// translator finds every file ready to edit: mods/lang/nouvelle-langue (or
// nouvelle-langue-2, -3, ...) with language.json, launcher.json, README.txt and
// the documents of the game texts under text/.
#pragma once

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>

#include "core/error.hpp"

namespace lumo {

class Assets;

struct NewLanguagePack {
  std::filesystem::path dir;  // mods/lang/<name>, relative to the game folder
  std::size_t documents = 0;  // translation documents written under text/
};

// Creates the pack in the working folder (the game folder) from the language
// of `current_language`, fixed at the start. Stops at the first error; what was
// created stays on disk.
core::Result<NewLanguagePack> new_language_pack(const Assets& assets);

// Creates and returns the first free folder of lang_dir among nouvelle-langue,
// nouvelle-langue-2, nouvelle-langue-3, ... (lang_dir itself is created when
// missing). The folder is claimed by its creation, so two callers never get
// the same one; a name taken by a file is skipped too.
core::Result<std::filesystem::path> claim_new_pack_folder(const std::filesystem::path& lang_dir);

// The README.txt of a pack in the folder `folder_name` built on the language
// shown as `language` ("Français").
std::string language_pack_readme(std::string_view folder_name, std::string_view language);

}  // namespace lumo
