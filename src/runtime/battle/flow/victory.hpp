// Deaths and victory over the battle's state: a felled foe's winnings and
// defeat record, then the victory's shares of experience, level-ups, gold,
// loot, theft and quest pages. What the victory reads beside the state is
// a `VictoryBook`; what it leaves for the field, the `Winnings`.
#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <map>
#include <optional>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

#include "runtime/battle/flow/battle_data.hpp"
#include "runtime/battle/rules/host.hpp"
#include "runtime/battle/rules/rules.hpp"
#include "runtime/battle/state/quests.hpp"

namespace lumo::battle {

// Defeat records a battle keeps; later deaths still count.
inline constexpr std::size_t MAX_DEFEATS = 16;

// The level table and spell table of one party slot, for the victory's level-ups.
struct Progression {
  std::vector<std::pair<std::uint32_t, std::uint32_t>> levels;  // (experience, cumulative skill points) of level k + 1
  std::vector<std::pair<std::uint32_t, std::uint32_t>> spells;  // (level, spell)
};

// What the victory reads beside the battle's state.
struct VictoryBook {
  std::vector<Progression> progression;  // by party slot, 0 the hero
  std::uint32_t cheats = 0;              // byte 2 scales experience, byte 3 gold
  const BattleData* data = nullptr;      // names the spells learnt that the action table lacks; may be none
  // By party slot: 1.05 for a member wearing a piece that raises experience;
  // a slot beyond the list takes 1.0.
  std::vector<float> exp_factors;
};

// The experience factor of a member wearing a piece that raises experience.
inline constexpr float EXP_GEAR_FACTOR = 1.05F;

// What the victory leaves for the field.
struct Winnings {
  std::vector<std::uint32_t> shares;      // experience by party slot
  std::vector<std::int32_t> skill_gains;  // skill points by party slot, handed once
  std::optional<QuestNews> quest_news;
};

// What a felled foe's defeat record reads beside the battle's state: the
// weapon each party slot holds (0 the hero), and the battle's quest setting.
struct DeathBook {
  std::span<const std::optional<std::uint32_t>> held;
  std::uint8_t setting = 0;
};

// Foe `foe` falls: its death is staged and, the first time only, its
// experience and gold join the winnings and its defeat is recorded, with
// the ailments and wards it fell with, who felled it and with what (at
// most MAX_DEFEATS records); a special kill is counted with its record.
void record_death(Rules& r, std::vector<Defeat>& defeats, const DeathBook& book, std::uint64_t foe, GoneFlags& foe_gone,
                  std::uint32_t message, bool motion);

// The victory of `earners` ((earns, level) by party slot): the experience
// shared out and the level-ups, the gold, the loot and a theft named, the
// quest pages of `defeats` (their verdicts to `report`), then the end.
void run_victory(Rules& r, const VictoryBook& book, std::span<const Defeat> defeats, std::FILE* report,
                 const std::function<void(std::string_view)>& diag, Winnings& won,
                 const std::vector<std::pair<bool, std::uint32_t>>& earners);

// The turns played told (result text 35, naming `noun`), while they are
// fewer than 1000 and than `limit` (0: no limit).
void say_turns(Rules& r, std::uint16_t limit, const Noun& noun);

// The battle's ten tallies as the quest scripts read them.
std::array<std::uint8_t, 10> battle_tallies(const BattleCore& core);

}  // namespace lumo::battle
