/*
 * Lets the party's abilities read and change the field, by turning its saved and per-map records
 * into the plain values they work on. Some effects are written at once, such as HP, MP and poison;
 * others are left as requests on the field, such as sounds, closing the menu or opening the abbey.
 * A pit can be dug directly or asked about first, in which case the price is worked out by paying,
 * kept in pit_asked and settled by answer_pit. Member 0 is the hero and companions start at 1.
 */
#include "runtime/field/talk/field_abilities.hpp"

#include <algorithm>
#include <limits>
#include <utility>

#include "runtime/field/game/map_list.hpp"
#include "runtime/scene/sound.hpp"

namespace lumo::field {
namespace {

// Member `who`'s record: a companion for 1 and above, none for the hero or
// past the party.
party::Member* companion(Saved& s, std::size_t who) {
  // Companion numbers are one above their index: in a party of three, 3 is the last record and 4
  // gives null.
  return who >= 1 && who <= s.party.size() ? &s.party[who - 1] : nullptr;
}
const party::Member* companion(const Saved& s, std::size_t who) {
  return who >= 1 && who <= s.party.size() ? &s.party[who - 1] : nullptr;
}

// A number past the party writes nothing.
void write_hp_mp(Saved& s, std::size_t who, std::int32_t hp, std::int32_t mp) {
  if (party::Member* m = companion(s, who)) {
    m->hp = hp;
    m->mp = mp;
  } else if (who == 0) {
    s.hp = hp;
    s.mp = mp;
  }
}

std::optional<std::int64_t> widened(std::optional<std::int32_t> v) {
  return v ? std::optional<std::int64_t>(*v) : std::nullopt;
}

}  // namespace

std::vector<party::AbilityTreasure> ability_treasures(std::span<const FieldTreasure> treasures) {
  std::vector<party::AbilityTreasure> out;
  out.reserve(treasures.size());
  for (const FieldTreasure& t : treasures) {
    const map::treasure::Kind& kind = t.spot.kind;
    out.push_back({.chest = kind.type == map::treasure::Kind::Type::Chest,
                   .blue = kind.blue,
                   .contents = static_cast<std::uint32_t>(t.spot.content),
                   .opened = t.opened});
  }
  return out;
}

// The asked HP and MP are the values to end with, not a cost to subtract. The pit lands where the
// hero stands now, which need not be where the question was asked.
void dig_pit(Field& field, const PitAsked& asked) {
  write_hp_mp(field.saved(), asked.caster, asked.hp, asked.mp);
  field.outbox().sounds.emplace_back(scene::sound::Se{PIT_ARCHIVE, PIT_SOUND});
  field.per_map().pit = field.place().position;
}

bool answer_pit(Field& field, std::int32_t answer) {
  // The request is taken out before the answer is looked at, so one question cannot be settled
  // twice. Answer 0 digs; any other drops the request with nothing paid. Both return true, since a
  // question was pending.
  const auto asked = std::exchange(field.pit_asked, std::nullopt);
  if (!asked) return false;
  if (answer == 0) dig_pit(field, *asked);
  return true;
}

std::size_t FieldAbilities::party_size() const { return field_.saved().party.size() + 1; }

party::AbilityFighter FieldAbilities::fighter(std::size_t who) const {
  const battle::Fighter f = fighter_(who);
  // These values go in by position, so their order must follow AbilityFighter's fields. The second
  // is the opposite of `masculine`.
  return {f.name, !f.masculine, f.hp, f.max_hp, f.mp, f.mending};
}

void FieldAbilities::set_hp_mp(std::size_t who, std::int32_t hp, std::int32_t mp) {
  write_hp_mp(field_.saved(), who, hp, mp);
}

bool FieldAbilities::poisoned(std::size_t who) const {
  const Saved& s = field_.saved();
  if (who == 0) return s.hero_poisoned;
  const party::Member* m = companion(s, who);
  return m != nullptr && m->poisoned;
}

void FieldAbilities::cure_poison(std::size_t who) {
  Saved& s = field_.saved();
  if (who == 0) s.hero_poisoned = false;
  if (party::Member* m = companion(s, who)) m->poisoned = false;
}

std::uint32_t FieldAbilities::map_id() const {
  // A negative map id becomes 0 instead of wrapping to a huge unsigned number.
  return static_cast<std::uint32_t>(std::max(field_.per_map().map_id, 0));
}

void FieldAbilities::set_ward(std::uint32_t map) {
  // Ids too large for a signed 32-bit number are held at its maximum: 3000000000 is stored as
  // 2147483647 rather than as a negative map.
  field_.hazards.safe_map =
      static_cast<std::int32_t>(std::min<std::uint32_t>(map, std::numeric_limits<std::int32_t>::max()));
}

void FieldAbilities::play(party::AbilitySound sound) {
  field_.outbox().sounds.emplace_back(scene::sound::Se{sound.archive, sound.index});
}

void FieldAbilities::start_whistle(float seconds) { field_.whistle = seconds; }

std::vector<party::AbilityTreasure> FieldAbilities::treasures() const {
  return ability_treasures(field_.per_map().treasures);
}

bool FieldAbilities::treasure_marks() const { return field_.per_map().treasure_marks; }

void FieldAbilities::mark_treasures() {
  field_.per_map().treasure_marks = true;
  field_.show_minimap = true;
}

std::optional<std::int64_t> FieldAbilities::map_value(std::uint32_t slot) const {
  // The qualifier is needed: inside the class the plain name finds this method and hides the free
  // function.
  return widened(field::map_value(field_.assets(), field_.per_map().map_id, slot));
}

std::optional<std::int64_t> FieldAbilities::stage_value(std::uint32_t stage, std::uint32_t slot) const {
  // A stage that does not fit a signed id has no value, so it is not looked up as a negative map.
  if (stage > static_cast<std::uint32_t>(std::numeric_limits<std::int32_t>::max())) return std::nullopt;
  return widened(field::map_value(field_.assets(), static_cast<std::int32_t>(stage), slot));
}

std::optional<std::uint32_t> FieldAbilities::battle_stage() const {
  return field_.map().battle_stage(field_.place().position, field_.hero_height());
}

bool FieldAbilities::has_pit() const { return field_.per_map().pit.has_value(); }

PitAsked FieldAbilities::paying(std::size_t caster, std::uint32_t mp) const {
  const battle::Fighter f = fighter_(caster);
  // Subtracting in 64 bits keeps the result signed: 3 MP less a price of 5 gives -2, held at 0,
  // where 32-bit unsigned arithmetic would wrap to 4294967294.
  const std::int64_t left = std::max<std::int64_t>(std::int64_t{f.mp} - mp, 0);
  return {caster, f.hp, static_cast<std::int32_t>(left)};
}

void FieldAbilities::dig_pit(std::size_t caster, std::uint32_t mp) { field::dig_pit(field_, paying(caster, mp)); }

// Nothing is paid yet; the caster's values change only if answer_pit is given a yes.
void FieldAbilities::ask_pit(std::size_t caster, std::uint32_t mp) { field_.pit_asked = paying(caster, mp); }

void FieldAbilities::close_menu_saying(std::string line) {
  field_.travel.close_menu = true;
  field_.travel.say = std::move(line);
}

void FieldAbilities::open_abbey(std::size_t caster, std::string line) {
  field_.travel.close_menu = true;
  field_.abbey_asked = std::pair{caster, std::move(line)};
}

std::uint32_t FieldAbilities::below(std::uint32_t n) {
  // Zero is handled first because a remainder by zero is undefined, and it draws no random number.
  // Otherwise the result runs from 0 to n - 1: a draw of 17 with n = 5 gives 2.
  return n == 0 ? 0 : static_cast<std::uint32_t>(rng_.next() % n);
}

}  // namespace lumo::field
