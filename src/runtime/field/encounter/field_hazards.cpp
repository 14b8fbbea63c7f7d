/*
 * Applies what walking does to the party's hit and magic points, and answers the hero's whistle
 * once its delay has run out. The first job copies the saved records into a temporary list of
 * members, lets the hazard rules change that list, then queues the harm sounds and writes the
 * changed figures back. The second ends in a battle being met or, off the ocean, possibly in a
 * line of text. Both keep their state in the field between calls: the step record with its cached
 * map flag, and the optional whistle timer.
 */
#include "runtime/field/encounter/field_hazards.hpp"

#include <optional>
#include <vector>

#include "core/checked.hpp"
#include "runtime/battle/data/data.hpp"
#include "runtime/battle/rules/items.hpp"
#include "runtime/field/encounter/encounters.hpp"
#include "runtime/field/game/arrival_rules.hpp"
#include "runtime/field/game/field.hpp"
#include "runtime/field/game/map_list.hpp"
#include "runtime/field/talk/talk.hpp"
#include "runtime/field/walk/movement.hpp"
#include "runtime/map/encounter.hpp"
#include "runtime/party/gear/equipment.hpp"
#include "runtime/party/gear/stats.hpp"

namespace lumo::field {
namespace {

constexpr std::string_view ITEM_BATTLE_TABLE = "data/prm/itembtlprm.nat";
constexpr std::string_view WHISTLE_TEXTS = "data/bin/strstd.gp2/strstd_<LG>.nat";

// The hazard kind of the ground under the hero: the low five bits of byte 2
// of its ground record; 0 without collision, triangle or record.
std::uint32_t ground_kind(const Field& field) {
  const Vec3 p = field.place().position;
  const auto ground = ground_record(field.map(), p.x, p.z, p.y + field.hero_height());
  // The mask leaves 0 to 31: a value of 0x25 gives kind 5.
  return ground ? ground->v() & 0x1FU : 0;
}

hazards::Member member_of(const battle::Fighter& f, std::optional<std::int32_t> stored, bool poisoned,
                          hazards::WalkEffects effects) {
  // The stored figure decides who is down, because the hero's fighter is built with at least 1 hit
  // point and would never show it. A figure not yet stored counts as standing.
  return {.hp = f.hp,
          .max_hp = f.max_hp,
          .mp = f.mp,
          .max_mp = f.max_mp,
          .down = stored && *stored <= 0,
          .poisoned = poisoned,
          .effects = effects,
          .changed = false};
}

}  // namespace

void hazards_frame(Field& field, const party::PartyTables& tables, float dt, bool walking) {
  hazards::Steps& steps = field.hazards;
  Saved& s = field.saved();
  const Assets& assets = field.assets();
  const std::size_t members = s.party.size() + 1;
  // The item table is read only when a worn list changed.
  std::optional<std::vector<std::uint8_t>> table;
  const auto compute = [&](const std::vector<std::uint32_t>& worn) {
    // A failed read leaves an empty table in place, so the remaining members of this call don't
    // try the file again.
    if (!table) table = assets.read(ITEM_BATTLE_TABLE).value_or(std::vector<std::uint8_t>{});
    const auto [hp, mp, guard] = battle::worn_piece_flags(*table, worn);
    return hazards::WalkEffects{hp, mp, guard};
  };
  std::vector<hazards::Member> party;
  party.reserve(members);
  // The hero must go in first: companion k sits at k + 1, both in the effects lookup and in the
  // write-back below.
  party.push_back(member_of(hero_fighter(tables, field), s.hp, s.hero_poisoned,
                            hazards::effects_for(steps, members, 0, party::worn(s.look), compute)));
  for (std::size_t k = 0; k < s.party.size(); ++k) {
    const party::Member& m = s.party[k];
    party.push_back(member_of(party::fighter(tables, m), m.hp, m.poisoned,
                              hazards::effects_for(steps, members, k + 1, party::worn(m.look), compute)));
  }

  const std::int32_t map = field.per_map().map_id;
  // The map's flag is looked up on the first call and after a change of map, then kept. This also
  // guarantees it holds a value when the ground is built.
  if (!steps.walk_regen_on || steps.walk_regen_map != map) {
    steps.walk_regen_on = map_value(assets, map, REGAIN_SLOT) == 1;
    steps.walk_regen_map = map;
  }
  const hazards::Ground ground{.map = map, .kind = ground_kind(field), .regain = *steps.walk_regen_on};
  const std::uint32_t harms = hazards::update(steps, party, ground, dt, walking);
  for (std::uint32_t k = 0; k < harms; ++k)
    field.outbox().sounds.emplace_back(scene::sound::Se{HARM_ARCHIVE, HARM_SOUND});

  // The figures that changed are written as known values.
  if (party[0].changed) {
    // Writing only on a change keeps a figure that was never stored unset.
    s.hp = party[0].hp;
    s.mp = party[0].mp;
  }
  for (std::size_t k = 0; k < s.party.size(); ++k) {
    if (!party[k + 1].changed) continue;
    s.party[k].hp = party[k + 1].hp;
    s.party[k].mp = party[k + 1].mp;
  }
}

void update_whistle(Field& field, Explore& explore, Encounters& enc, BattleMaker& maker, const Assets& assets, float dt,
                    std::ostream& err) {
  std::optional<float>& whistle = field.whistle;
  if (!whistle) return;
  *whistle -= dt;
  // An open dialogue holds the answer back while the timer keeps falling, so a whistle at -0.5 is
  // answered on the first call after the talk closes.
  if (*whistle > 0.0F || explore.talk.talk.dialogue) return;
  // Cleared before any branch, so one whistle is answered once.
  whistle.reset();

  if (field.per_map().map_id == OCEAN) {
    // Every monster of the ocean's zones may answer, by its weight.
    struct Caller {
      std::uint32_t leader;
      std::uint32_t zone;
    };
    // The two lists grow in step, so the index picked from the weights also finds the caller and
    // its zone.
    std::vector<Caller> callers;
    std::vector<std::int64_t> weights;
    const auto zones = map::encounter::zones(assets, static_cast<std::uint32_t>(OCEAN));
    for (std::size_t z = 0; z < zones.size(); ++z) {
      for (const map::encounter::Slot& slot : zones[z].slots) {
        callers.push_back({slot.id, static_cast<std::uint32_t>(z)});
        weights.push_back(core::saturating_cast<std::int64_t>(slot.weight));
      }
    }
    if (const auto k = hazards::whistle_pick(weights, explore.rng))
      meet(field, explore, enc, maker, assets, callers[*k].leader, callers[*k].zone, std::nullopt, err);
    return;
  }
  // A true result means a foe was already met, so the text is only for silence.
  if (answer_whistle(field, explore, enc, maker, assets, err)) return;
  const auto texts = battle::data::numbered_texts(assets, WHISTLE_TEXTS);
  const auto it = texts.find(WHISTLE_UNANSWERED);
  open_line(explore.talk.talk, it == texts.end() ? std::string_view{} : std::string_view(it->second),
            field.saved().hero_name);
}

}  // namespace lumo::field
