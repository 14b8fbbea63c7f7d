// The player's preferences, kept in saves/settings.json below the game folder,
// and where the game lives.
//
// The file is one JSON object written with two spaces per level, the members in
// the order of `Settings` below, `cheats` as a nested object, no final line
// break. Reading is lenient about absent and unknown members and strict about
// everything else; a file that breaks the rules counts as absent.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "config/language.hpp"
#include "core/error.hpp"

namespace lumo::config {

inline constexpr std::string_view SETTINGS_PATH = "saves/settings.json";

enum class FontChoice : std::uint8_t { Game, Readable };
enum class TextSize : std::uint8_t { Normal, Large, Larger };
enum class TouchMode : std::uint8_t { Auto, Always, Never };
enum class MinimapCorner : std::uint8_t { BottomRight, BottomLeft, TopRight, TopLeft };
// The factor is the value's number.
enum class Rate : std::uint8_t { X1, X2, X3, X4 };
enum class EncounterRate : std::uint8_t { Normal, Fewer, None };

inline std::uint32_t rate_factor(Rate r) { return static_cast<std::uint32_t>(r) + 1; }

struct Cheats {
  Rate speed = Rate::X1;
  Rate exp = Rate::X1;
  Rate gold = Rate::X1;
  EncounterRate encounters = EncounterRate::Normal;
  friend bool operator==(const Cheats&, const Cheats&) = default;
};

// Highest volume step that the audio output plays; a larger stored value plays as this.
inline constexpr std::uint32_t MAX_VOLUME = 10;

// The relay of online rooms built in (CMake `LUMO_RELAY_URL`, given to every user of
// this library), the default of `Settings::relay`. Empty: online play says the relay
// does not answer.
#ifndef LUMO_RELAY_URL
#define LUMO_RELAY_URL ""
#endif
inline constexpr std::string_view DEFAULT_RELAY_URL = LUMO_RELAY_URL;

struct Settings {
  std::uint32_t volume = 3;
  std::uint32_t width = 1280;
  std::uint32_t height = 960;
  bool fullscreen = false;
  TouchMode touch = TouchMode::Auto;
  bool auto_update = true;
  std::optional<Language> language;  // absent: automatic
  FontChoice font = FontChoice::Game;
  TextSize text_size = TextSize::Normal;
  MinimapCorner minimap = MinimapCorner::BottomRight;
  Cheats cheats;
  // The relay address (ws:// or wss://); written to the file only when it is not the default.
  std::string relay{DEFAULT_RELAY_URL};

  friend bool operator==(const Settings&, const Settings&) = default;

  static Settings default_settings() { return Settings{}; }
  // The file's settings, or the defaults as a whole when it is missing or breaks the rules.
  static Settings load();
  // Writes the whole file (folder created, temporary file then rename). A file
  // in the way that does not read as settings is first kept as
  // saves/settings.json.bad, with one line on the error output.
  core::Result<void> save() const;

  // The strict reading of the file's text.
  static core::Result<Settings> parse(std::string_view text);
  // The file's text.
  std::string to_text() const;
};

core::Result<void> read_json(const core::json::Value& v, Cheats& out);
core::Result<void> read_json(const core::json::Value& v, Settings& out);

// The touch-pad mode `step` places away from `current`, cyclically.
TouchMode cycle_option(TouchMode current, std::int64_t step);

// The game folder: the folder of the running program, or the root of the
// source tree when the program lies in target/<profile>/. Empty when the
// program's path cannot be had.
std::filesystem::path game_dir();
// The same rule for a given program path.
std::filesystem::path game_dir_of(const std::filesystem::path& program);

// Whether `dir`/data is a folder or `dir` with the extension "pak" is a file.
bool has_extracted_data(const std::filesystem::path& dir);

}  // namespace lumo::config

namespace lumo::core::json {
template <>
struct EnumNames<config::FontChoice> {
  static constexpr std::string_view name = "FontChoice";
  static constexpr std::array<std::string_view, 2> values{"Game", "Readable"};
};
template <>
struct EnumNames<config::TextSize> {
  static constexpr std::string_view name = "TextSize";
  static constexpr std::array<std::string_view, 3> values{"Normal", "Large", "Larger"};
};
template <>
struct EnumNames<config::TouchMode> {
  static constexpr std::string_view name = "TouchMode";
  static constexpr std::array<std::string_view, 3> values{"Auto", "Always", "Never"};
};
template <>
struct EnumNames<config::MinimapCorner> {
  static constexpr std::string_view name = "MinimapCorner";
  static constexpr std::array<std::string_view, 4> values{"BottomRight", "BottomLeft", "TopRight", "TopLeft"};
};
template <>
struct EnumNames<config::Rate> {
  static constexpr std::string_view name = "Rate";
  static constexpr std::array<std::string_view, 4> values{"X1", "X2", "X3", "X4"};
};
template <>
struct EnumNames<config::EncounterRate> {
  static constexpr std::string_view name = "EncounterRate";
  static constexpr std::array<std::string_view, 3> values{"Normal", "Fewer", "None"};
};
}  // namespace lumo::core::json
