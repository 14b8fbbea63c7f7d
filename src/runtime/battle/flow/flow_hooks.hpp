// The battle's test hooks: the environment variables that fix what a battle
// is made of (LUMO_FOES, LUMO_SEED) and that let it play itself (LUMO_AUTO,
// LUMO_ACTION, LUMO_AUTO_ITEMS, LUMO_DEBUG_BATTLE, LUMO_BATTLE_CHECK). They
// are read through an injectable lookup, so that tests set them without
// touching the process environment.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

namespace lumo::battle {

// (species, count) of one group of foes.
struct FoeGroup {
  std::uint32_t species = 0;
  std::uint32_t count = 0;
  friend bool operator==(const FoeGroup&, const FoeGroup&) = default;
};

// An environment lookup: the value of a variable, none when it is unset.
using Getenv = std::function<std::optional<std::string_view>(std::string_view)>;
// The process environment.
Getenv process_env();

// An optional "+", then one or more decimal digits and nothing else, within the type's width.
std::optional<std::uint32_t> parse_u32(std::string_view text);
std::optional<std::uint64_t> parse_u64(std::string_view text);

// "12:3, 40" → [(12, 3), (40, 1)]; invalid entries are skipped, none when no entry is valid.
std::optional<std::vector<FoeGroup>> parse_foes(std::string_view text);

// "300" → (300, 0); "300:2" → (300, 2); anything else none.
std::optional<std::pair<std::uint32_t, std::uint64_t>> parse_forced_action(std::string_view text);

// The companions' tactics of LUMO_TACTICS: items split at ",", each an
// unsigned byte with an optional "+" and white space around it; items that
// do not read are skipped, values above 5 give 5.
std::vector<std::uint8_t> parse_tactics(std::string_view text);

struct BattleHooks {
  std::optional<std::vector<FoeGroup>> foes;                      // LUMO_FOES
  std::optional<std::uint64_t> seed;                              // LUMO_SEED
  bool auto_battle = false;                                       // LUMO_AUTO
  std::optional<std::pair<std::uint32_t, std::uint64_t>> forced;  // LUMO_ACTION
  bool auto_items = false;                                        // LUMO_AUTO_ITEMS
  bool debug = false;                                             // LUMO_DEBUG_BATTLE
  bool check = false;                                             // LUMO_BATTLE_CHECK
  bool fight_dump = false;                                        // LUMO_FIGHT_DUMP
  std::vector<std::uint8_t> tactics;                              // LUMO_TACTICS, by companion
  bool fight_gear = false;                                        // LUMO_FIGHT_GEAR
  bool debug_camera = false;                                      // LUMO_DEBUG_CAMERA
  bool debug_fx = false;                                          // LUMO_DEBUG_FX

  static BattleHooks read(const Getenv& env);
};

}  // namespace lumo::battle
