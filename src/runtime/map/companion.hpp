// The companion the story attaches to the hero: its attendant sheet from
// data/bin/attnpc.gp2/attnpc_<LG>.bin, the folder of its model, and the
// walking order of the party's file that it closes.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "formats/cfgbin.hpp"
#include "runtime/assets.hpp"

namespace lumo::map::companion {

inline constexpr std::uint16_t SHEET_ENTRY = 100;

// Distances kept behind the one ahead: first while it moves, second while it stands.
inline constexpr std::pair<float, float> GAPS{2.05F, 1.0F};
inline constexpr std::pair<float, float> COFFIN_GAPS{3.2F, 1.4F};

struct Attendant {
  std::string model;                      // value 2 when it is a text
  std::optional<std::int64_t> character;  // value 0 when stored as an integer: the model's number
  std::uint8_t value_0 = 0;               // value 0 & 7
  std::uint8_t value_1 = 0;               // the low byte of value 1
  bool flag_3 = false;                    // value 3 & 1
  std::uint8_t value_4 = 0;               // value 4 & 7
  std::uint8_t value_5 = 0;
  std::array<std::int32_t, 9> numbers{};  // values 7, 9, 8, 10, 11, 12, 13, 14, 15
  std::int32_t value_17 = 0;
  bool fights = false;  // value 17 > 0
  std::int32_t value_18 = 0;
  bool flag_18 = false;  // value 18 > 0
  std::size_t value_count = 0;
};

// Sheet `place` (counted among the entries with id 100 only); none for a
// negative place, a missing or broken file, or too few sheets.
std::optional<Attendant> attendant(const Assets& assets, std::int64_t place);
std::optional<Attendant> attendant_of(const formats::CfgBin& table, std::int64_t place);

// The character-model folder of a sheet: "chara_sub/s070.chr" for number 70,
// the form the character models' folders take; none when the sheet has
// fewer than two values or value 0 is not an integer.
std::optional<std::string> model_folder(const Attendant& sheet);

// The walkers' places in walking order: those whose member is up, then those
// down, each in place order. `down[k]` says whether member k is known and at 0 HP.
std::vector<std::size_t> walk_order(const std::vector<bool>& down);

}  // namespace lumo::map::companion
