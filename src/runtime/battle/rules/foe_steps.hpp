// The foes' own action steps: healing the foe worst off, draining magic
// points, calling or merging foes, adding a foe to the battle, and the
// ailment action (shared with the party and items) with its lost-turn step.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "runtime/battle/rules/host.hpp"
#include "runtime/battle/rules/rules.hpp"

namespace lumo::battle {

// (action, species) an action of kind 12 (and a merge) calls.
inline constexpr std::array<std::pair<std::uint16_t, std::uint32_t>, 17> CALLED_SPECIES{{
    {339, 179},
    {344, 35},
    {345, 145},
    {346, 146},
    {347, 15},
    {348, 18},
    {349, 19},
    {350, 89},
    {351, 46},
    {352, 128},
    {353, 52},
    {354, 47},
    {356, 53},
    {470, 17},
    {472, 180},
    {473, 183},
    {794, 75},
}};
std::optional<std::uint32_t> called_species(std::uint32_t action);

// Most foes that may stand before a call finds no place.
inline constexpr std::size_t MAX_STANDING_FOES = 8;
// The cells of the 9-column stage grid a called foe may take, in the order they are tried.
inline constexpr std::array<std::uint32_t, 8> CALL_CELLS{19, 21, 23, 25, 29, 31, 33, 37};
// The (x, z) of a grid cell.
std::pair<float, float> cell_place(std::uint32_t cell);
// The first of the call cells farther than 2 from every foe still present, when fewer than 8 are present.
std::optional<std::pair<float, float>> free_cell(const BattleCore& core, const GoneFlags& foe_gone);

// Says action message `number` with the action's name as the message's item.
void say_named(Rules& r, std::uint32_t number, std::optional<Who> actor, std::optional<Who> target,
               std::string_view name, std::int64_t value = 0);

// The name without a final space and capital letter; with the letter of the k-th foe of a species.
std::string bare_name(std::string_view name);
std::string lettered(std::string_view bare, std::size_t k);

// Kind 2: the foe heals the foe (itself included) worst off.
void foe_heal(Rules& r, std::uint64_t foe, std::uint16_t action, FoeHp& foe_hp, const GoneFlags& foe_gone);
// Kind 57: false when there is no record or no target (the foe strikes instead).
bool foe_drain_mp(Rules& r, std::uint64_t foe, std::uint16_t action, const HpMap& hp);
// Kinds 11 and 12: the foe calls another foe into a free place.
void foe_call(Rules& r, std::uint64_t foe, std::uint16_t action, FoeHp& foe_hp, GoneFlags& foe_gone);
// Kind 58: every foe of the actor's species leaves; the called foe takes the actor's place.
void foe_merge(Rules& r, std::uint64_t foe, std::uint16_t action, FoeHp& foe_hp, GoneFlags& foe_gone);
// Appends a foe at (x, z) and returns its index.
std::size_t add_foe(Rules& r, FoeProfile profile, float x, float z, FoeHp& foe_hp, GoneFlags& foe_gone);

// The fighter loses its next turn for `reason`: (blocked, the message when blocked).
std::pair<bool, std::uint32_t> lose_turn(Rules& r, const Who& target, std::uint8_t reason, std::uint32_t action,
                                         bool allowed);
// Kind 10: the action's ailment tried on each target in turn; a target
// flagged false (not standing) never takes it.
void ailment_action(Rules& r, const Who& actor, const ActionRecord& action,
                    const std::vector<std::pair<Who, bool>>& targets);

}  // namespace lumo::battle
