/*
 * Turns the table of default bindings into editable maps, lays the player's file over them, and
 * writes them back as JSON. Reading goes from load through parse, which starts from the defaults,
 * so an action the file leaves out keeps its default lists. Saving goes through to_text and hands
 * parse to the file writer as the test of what reads as bindings. No state is shared between calls
 * beyond the constant tables and the file itself.
 */
#include "config/controls.hpp"

#include <nlohmann/json.hpp>

#include "config/saved_file.hpp"
#include "core/file.hpp"
#include "core/json_write.hpp"

namespace lumo::config {
namespace {

namespace json = core::json;
using SV = std::string_view;

// These arrays need static storage: DEFAULT_BINDINGS holds spans over them, not copies.
constexpr SV K_UP[] = {"ArrowUp", "KeyW"};
constexpr SV K_DOWN[] = {"ArrowDown", "KeyS"};
constexpr SV K_LEFT[] = {"ArrowLeft", "KeyA"};
constexpr SV K_RIGHT[] = {"ArrowRight", "KeyD"};
constexpr SV K_CONFIRM[] = {"Enter", "NumpadEnter", "Space"};
constexpr SV K_CANCEL[] = {"Escape", "Backspace"};
constexpr SV K_MENU[] = {"KeyX", "Tab"};
constexpr SV K_RUN[] = {"ShiftLeft", "ShiftRight"};
// Enter and NumpadEnter also stand in K_CONFIRM. One key may serve several actions; nothing in
// this code asks for unique bindings.
constexpr SV K_START[] = {"Enter", "NumpadEnter"};
constexpr SV K_MAP[] = {"Semicolon"};
constexpr SV K_CAMERA_LEFT[] = {"KeyQ"};
constexpr SV K_CAMERA_RIGHT[] = {"KeyE"};
constexpr SV K_VOLUME_DOWN[] = {"F9", "NumpadSubtract", "PageDown"};
constexpr SV K_VOLUME_UP[] = {"F10", "NumpadAdd", "PageUp"};

constexpr SV B_UP[] = {"DPadUp"};
constexpr SV B_DOWN[] = {"DPadDown"};
constexpr SV B_LEFT[] = {"DPadLeft"};
constexpr SV B_RIGHT[] = {"DPadRight"};
constexpr SV B_CONFIRM[] = {"South"};
constexpr SV B_CANCEL[] = {"East"};
constexpr SV B_MENU[] = {"North"};
constexpr SV B_RUN[] = {"West"};
constexpr SV B_START[] = {"Start"};
constexpr SV B_MAP[] = {"Select"};
constexpr SV B_CAMERA_LEFT[] = {"LeftTrigger"};
constexpr SV B_CAMERA_RIGHT[] = {"RightTrigger"};
constexpr SV B_VOLUME_DOWN[] = {"LeftTrigger2"};
constexpr SV B_VOLUME_UP[] = {"RightTrigger2"};

// The members of the file. Each map may be absent, which lays nothing over the
// defaults, just as an empty map does; when present it must be an object.
struct ControlsFile {
  BindingMap keys;
  BindingMap buttons;
};

core::Result<void> read_json(const json::Value& v, ControlsFile& out) {
  return json::Record(v, "Controls").field("keys", out.keys).field("buttons", out.buttons).finish();
}

// Starting from an explicit object makes an empty map come out as {} and not null. The map
// iterates in byte order and ordered_json keeps insertion order, so the actions are written
// sorted.
nlohmann::ordered_json map_json(const BindingMap& map) {
  nlohmann::ordered_json j = nlohmann::ordered_json::object();
  for (const auto& [action, names] : map) j[action] = names;
  return j;
}

// The span points into the map's own vector, so it holds only until that entry is changed or the
// map goes. An unknown action and one bound to an empty list look the same to the caller.
std::span<const std::string> lookup(const BindingMap& map, std::string_view action) {
  const auto it = map.find(action);
  if (it == map.end()) return {};
  return it->second;
}

}  // namespace

// The action name is also the key in the saved file. After a rename here, an old file's entry
// stays in the map under the old name and the renamed action gets its defaults.
const std::array<DefaultBinding, 14> DEFAULT_BINDINGS{{
    {"Up", "Haut", K_UP, B_UP},
    {"Down", "Bas", K_DOWN, B_DOWN},
    {"Left", "Gauche", K_LEFT, B_LEFT},
    {"Right", "Droite", K_RIGHT, B_RIGHT},
    {"Confirm", "Valider (A)", K_CONFIRM, B_CONFIRM},
    {"Cancel", "Annuler (B)", K_CANCEL, B_CANCEL},
    {"Menu", "Menu (X)", K_MENU, B_MENU},
    {"Run", "Courir (Y)", K_RUN, B_RUN},
    {"Start", "Start", K_START, B_START},
    {"Map", "Carte (Select)", K_MAP, B_MAP},
    {"CameraLeft", "Caméra à gauche (L)", K_CAMERA_LEFT, B_CAMERA_LEFT},
    {"CameraRight", "Caméra à droite (R)", K_CAMERA_RIGHT, B_CAMERA_RIGHT},
    {"VolumeDown", "Volume \u2212", K_VOLUME_DOWN, B_VOLUME_DOWN},
    {"VolumeUp", "Volume +", K_VOLUME_UP, B_VOLUME_UP},
}};

Controls Controls::default_controls() {
  Controls c;
  for (const DefaultBinding& b : DEFAULT_BINDINGS) {
    c.keys[std::string(b.action)] = std::vector<std::string>(b.keys.begin(), b.keys.end());
    c.buttons[std::string(b.action)] = std::vector<std::string>(b.buttons.begin(), b.buttons.end());
  }
  return c;
}

// An entry replaces the whole list and is not merged with it: {"keys": {"Up": ["KeyI"]}} leaves Up
// with KeyI alone, without ArrowUp and KeyW, while its pad buttons stay. An empty list unbinds the
// action, and names outside the 14 actions are kept.
core::Result<Controls> Controls::parse(std::string_view text) {
  ControlsFile file;
  if (auto r = json::read_text(text, file); !r) return std::unexpected(std::move(r).error());
  Controls c = default_controls();
  for (auto& [action, names] : file.keys) c.keys.insert_or_assign(action, std::move(names));
  for (auto& [action, names] : file.buttons) c.buttons.insert_or_assign(action, std::move(names));
  return c;
}

std::string Controls::to_text() const {
  nlohmann::ordered_json j;
  j["keys"] = map_json(keys);
  j["buttons"] = map_json(buttons);
  return json::pretty(j);
}

// A failed read and a failed parse both end in the full defaults, never in a partly applied file,
// and the caller is not told which happened.
Controls Controls::load() {
  auto bytes = core::read_file(CONTROLS_PATH, PLAYER_FILE_LIMIT);
  if (!bytes) return default_controls();
  auto c = parse(std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size()));
  return c ? std::move(*c) : default_controls();
}

core::Result<void> Controls::save() const {
  return save_player_file(CONTROLS_PATH, to_text(), [](std::string_view text) -> core::Result<void> {
    auto c = parse(text);
    if (!c) return std::unexpected(std::move(c).error());
    return {};
  });
}

std::span<const std::string> Controls::keys_for(std::string_view action) const { return lookup(keys, action); }

std::span<const std::string> Controls::buttons_for(std::string_view action) const { return lookup(buttons, action); }

}  // namespace lumo::config
