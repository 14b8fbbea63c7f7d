// What every town service shares: the keys of a frame (with the test hook
// that confirms everything), the menu texts of the game's cfgbin tables,
// item names for the lists, and the gold cap.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "formats/cfgbin.hpp"
#include "runtime/assets.hpp"
#include "runtime/input/input.hpp"
#include "runtime/party/gear/inventory.hpp"
#include "runtime/party/gear/item_data.hpp"
#include "runtime/party/text_maps.hpp"
#include "runtime/party/town/counter.hpp"

namespace lumo::town {

using party::CounterMenu;
using party::TextMap;

using party::GOLD_MAX;

// The presses a counter reads in a frame. With `automatic` (the field reads
// LUMO_AUTO once and hands it to every counter) each frame confirms.
struct Keys {
  bool confirm = false;
  bool cancel = false;
  bool flip = false;  // Up or Down: turns a yes/no cursor
  static Keys of(const input::Input& in, bool automatic);
};

// How the entries of id 103 of a menu text table are read (see party::TextRule).
using Rule = party::TextRule;
using party::cfg_texts;

// The menu texts of a game file by number; an unreadable or unparsable file gives an empty map.
TextMap cfg_texts(const Assets& assets, std::string_view path, Rule rule);
// Whether the game file can be read and parses as a cfgbin table.
bool cfg_readable(const Assets& assets, std::string_view path);

// The item's name as lists show it (cleaned), empty when it has none.
std::string item_name(const party::PartyTables& tables, std::uint32_t id);

// Whether member `who` (0 the hero) may put on the item now: the field knows
// the member's vocation, sex and cursed pieces.
using MayWear = std::function<bool(std::size_t who, std::uint32_t item)>;

// How many more of an item the party can carry now (bag and pockets).
using Room = std::function<std::uint32_t(std::uint32_t item)>;

// The lookup of a text map by a number that may lie past 32 bits: empty then.
std::string_view line_at(const TextMap& lines, std::uint64_t number);

// a × b and a + b in 64 bits, saturated to 32.
std::uint32_t mul_sat(std::uint64_t a, std::uint64_t b);
std::uint32_t add_sat(std::uint64_t a, std::uint64_t b);

// A yes/no choice under the message: 0 yes, 1 no.
struct YesNo {
  std::size_t cursor = 0;
  friend bool operator==(const YesNo&, const YesNo&) = default;
};

// One frame of an open yes/no: the answer (true yes) once Confirm or Cancel is pressed.
std::optional<bool> answer(YesNo& question, const Keys& keys);

}  // namespace lumo::town
