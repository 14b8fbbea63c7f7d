// Translation packs: folders mods/lang/<pack>/ below the game folder holding a
// manifest "language.json" ({"name": ..., "base": "de"|"en"|"es"|"fr"|"it",
// "font": path or null}), an optional table "launcher.json" of the program's
// own texts, and the folders files/ and text/ read elsewhere. Both files are
// read within PLAYER_FILE_LIMIT. One pack at a time is active; readers share
// its record, which goes once the last of them lets go after another pack was
// chosen, so passing over packs does not pile up their tables.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "config/language.hpp"
#include "core/json.hpp"

namespace lumo::config {

inline constexpr std::string_view LANG_MODS_DIR = "mods/lang";

// Hashing that lets a table be probed with a string_view, without a copy.
struct TextHash {
  using is_transparent = void;
  std::size_t operator()(std::string_view s) const noexcept { return std::hash<std::string_view>{}(s); }
};
// French text → translation.
using TextTable = std::unordered_map<std::string, std::string, TextHash, std::equal_to<>>;

struct Manifest {
  std::string name;
  Lang base = Lang::En;
  std::optional<std::string> font;
};

core::Result<void> read_json(const core::json::Value& v, Manifest& out);

struct LanguageMod {
  std::string id;                             // the folder's name
  std::string name;                           // the manifest's name
  std::filesystem::path dir;                  // mods/lang/<id>
  std::optional<std::filesystem::path> font;  // dir/<manifest font>, when that file exists
  // dir/<manifest font> whether the file is there or not, for the game's font
  // loader to read and say why it cannot; none for no font or a refused path.
  std::optional<std::filesystem::path> manifest_font;
  Lang base = Lang::En;
  TextTable launcher;  // filled for the active pack only
};

// The packs of mods/lang (without their launcher tables), sorted by id in byte order.
std::vector<LanguageMod> scan_language_mods();

// The pack in that folder, or none when it is not one (no manifest, a manifest
// that does not read, or a folder named after a built-in language).
std::optional<LanguageMod> read_language_mod(const std::filesystem::path& folder);

// The record with its launcher table; a table that does not read prints
// "{path} : {error}" and leaves the table empty.
LanguageMod load_launcher_table(LanguageMod mod);

// Makes the pack mods/lang/<name> (or none) active; gives its base language's
// index, or none when no name is given or the folder is no pack (no pack is
// then active). A name that is not one plain folder name is refused with a line
// on the error output.
std::optional<std::uint8_t> set_language_mod(std::optional<std::string_view> name);

// The active pack, or null; resolves the interface language first.
std::shared_ptr<const LanguageMod> active_language_mod();
// The active pack as it is, without resolving anything.
std::shared_ptr<const LanguageMod> active_language_mod_now();

}  // namespace lumo::config
