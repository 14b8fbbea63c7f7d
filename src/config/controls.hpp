// The bindings of the game's actions to keyboard keys and pad buttons, kept in
// saves/controls.json below the game folder.
//
// The file is one JSON object {"keys": {...}, "buttons": {...}}, each mapping
// action names (in byte order) to arrays of names, every element on a line of
// its own, two spaces per level, no final line break. Keys are W3C key codes
// ("KeyW", "ArrowUp"), buttons the pad service's names ("South", "DPadUp").
#pragma once

#include <array>
#include <map>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/error.hpp"
#include "core/json.hpp"

namespace lumo::config {

inline constexpr std::string_view CONTROLS_PATH = "saves/controls.json";

struct DefaultBinding {
  std::string_view action;
  std::string_view label;  // French, shown through tr
  std::span<const std::string_view> keys;
  std::span<const std::string_view> buttons;
};

// The 14 actions in their order, with their labels and default bindings.
extern const std::array<DefaultBinding, 14> DEFAULT_BINDINGS;

// Ordered by the byte order of the action names.
using BindingMap = std::map<std::string, std::vector<std::string>, std::less<>>;

struct Controls {
  BindingMap keys;
  BindingMap buttons;

  friend bool operator==(const Controls&, const Controls&) = default;

  // One entry per action, from DEFAULT_BINDINGS.
  static Controls default_controls();
  // The defaults with the file's entries laid over them; the defaults alone
  // when the file is missing or breaks the rules.
  static Controls load();
  // Writes the whole file (folder created, temporary file then rename). A file
  // in the way that does not read as bindings is first kept as
  // saves/controls.json.bad, with one line on the error output.
  core::Result<void> save() const;

  // The defaults with the entries of the file's text laid over them, or the reading error.
  static core::Result<Controls> parse(std::string_view text);
  std::string to_text() const;

  // The list stored under exactly that action name, or an empty list.
  std::span<const std::string> keys_for(std::string_view action) const;
  std::span<const std::string> buttons_for(std::string_view action) const;
};

}  // namespace lumo::config
