/*
 * Simulates a battle with simple, predictable rules while logging events, music, sounds and marks.
 * make builds the starting state, and turn changes core and appends to the logs. remember notes a
 * point in the logs, set_aside cuts them back to it, and put_back restores what was cut. These
 * three leave core alone, so going back to an earlier battle state, including its random state, is
 * up to the caller.
 */
#include "support/fake_battle.hpp"

#include <algorithm>
#include <string>

namespace lumo::test {

using battle::Who;
namespace who = battle::who;

FakeBattle FakeBattle::make(std::size_t companions, const std::vector<std::uint32_t>& species) {
  FakeBattle b;
  b.core.rng = 0x1234;
  b.core.hero = fighter(1);
  b.core.party.push_back(who::hero());
  for (std::size_t i = 0; i < companions; ++i) {
    b.core.companions.push_back(fighter(static_cast<std::uint32_t>(i + 2)));
    b.core.party.push_back(who::mate(i));
  }
  for (const std::uint32_t s : species) {
    // The species must be loaded first: foe_fighter returns nothing for an unknown one, and the
    // next line dereferences its result.
    b.loaded.insert(s);
    // The number of foes so far becomes the first coordinate, which lines them up one unit apart.
    b.core.foes.push_back(b.make_foe(s, *b.foe_fighter(s), {static_cast<float>(b.core.foes.size()), 0.0F, 1.5F}));
  }
  b.core.pockets.push_back({0, 5, 3});
  b.core.pockets.push_back({0, 9, 1});
  if (companions > 0) b.core.pockets.push_back({1, 5, 2});
  return b;
}

// Derives every varying stat from the seed with a different offset, so a mixed-up field or fighter
// shows up in comparisons. Seed 1 gives 21 of 31 HP, 6 of 10 MP and an attack of 12.
battle::Fighter FakeBattle::fighter(std::uint32_t seed) {
  battle::Fighter f;
  const auto n = static_cast<std::int32_t>(seed);
  f.name = "Combattant " + std::to_string(seed);
  f.masculine = seed % 2 == 1;
  f.level = seed;
  f.vocation = seed + 1;
  f.exp = seed * 10;
  f.hp = 20 + n;
  f.max_hp = 30 + n;
  f.mp = 5 + n;
  f.max_mp = 9 + n;
  f.attack = 11 + n;
  f.defense = 12 + n;
  f.agility = 13 + n;
  f.deftness = 14 + n;
  f.might = 15 + n;
  f.mending = 16 + n;
  f.charm = 17 + n;
  f.spells = {seed, seed + 100};
  f.resist.fill(100);
  f.gear.pieces.push_back({seed, 1, 2, {}, 3});
  f.gear.parry = 0.25F;
  return f;
}

std::optional<battle::Fighter> FakeBattle::foe_fighter(std::uint32_t species) const {
  if (!loaded.contains(species)) return std::nullopt;
  battle::Fighter f = fighter(species);
  f.name = "Monstre " + std::to_string(species);
  return f;
}

battle::Foe FakeBattle::make_foe(std::uint32_t species, battle::Fighter fighter, const battle::Place& home) const {
  battle::Foe foe;
  foe.species = species;
  foe.plain_name = fighter.name;
  foe.name = fighter.name;
  foe.hp = fighter.hp;
  foe.max_hp = fighter.max_hp;
  foe.stats = {fighter.max_hp, fighter.attack, fighter.defense, fighter.agility, fighter.deftness, 7U, 8U};
  // Moved last, because the names and stats above are read from it.
  foe.fighter = std::move(fighter);
  foe.position = home;
  foe.home = home;
  return foe;
}

// The logs are remembered by length only, which suffices as long as they grow at the end; used,
// defeats and tallies are copied whole. Anything previously set aside can no longer be put back.
void FakeBattle::remember() {
  saved_ = Saved{events.size(), music.size(), sounds.size(), marks.size(), used, defeats, tallies};
  aside_.reset();
}

std::vector<battle::TurnEvent> FakeBattle::events_since() const {
  // The minimum keeps the range valid if the log has become shorter than the remembered length.
  return {events.begin() + static_cast<std::ptrdiff_t>(std::min(saved_.events, events.size())), events.end()};
}

void FakeBattle::set_aside() {
  // Taken before the cuts, so that put_back can restore used, defeats and tallies as they are now.
  aside_ = Saved{events.size(), music.size(), sounds.size(), marks.size(), used, defeats, tallies};
  const auto cut = [](auto& list, std::size_t n, auto& kept) {
    kept.assign(list.begin() + static_cast<std::ptrdiff_t>(std::min(n, list.size())), list.end());
    if (list.size() > n) list.resize(n);
  };
  // With 4 events remembered and 10 present, 6 move to aside_events_ and 4 remain.
  cut(events, saved_.events, aside_events_);
  cut(music, saved_.music, aside_music_);
  cut(sounds, saved_.sounds, aside_sounds_);
  cut(marks, saved_.marks, aside_marks_);
  used = saved_.used;
  defeats = saved_.defeats;
  tallies = saved_.tallies;
}

void FakeBattle::put_back() {
  // Does nothing unless something is set aside; the reset at the end makes a second call harmless.
  if (!aside_) return;
  // Events logged since set_aside stay in front of the restored ones, whereas used, defeats and
  // tallies are overwritten.
  events.insert(events.end(), aside_events_.begin(), aside_events_.end());
  music.insert(music.end(), aside_music_.begin(), aside_music_.end());
  sounds.insert(sounds.end(), aside_sounds_.begin(), aside_sounds_.end());
  marks.insert(marks.end(), aside_marks_.begin(), aside_marks_.end());
  used = aside_->used;
  defeats = aside_->defeats;
  tallies = aside_->tallies;
  aside_.reset();
}

std::uint32_t FakeBattle::draw() {
  // The whole generator state lives in core, so restoring core replays the same draws.
  core.rng = core.rng * 0x5D588B656C078965ULL + 0x269EC3ULL;
  return static_cast<std::uint32_t>(core.rng >> 32);
}

// Applies the orders one by one, with `extra` added to each hit. The turn and resolve counters
// advance even when there are no orders.
void FakeBattle::turn(const std::vector<battle::Order>& orders, std::int32_t extra) {
  ++resolves;
  ++core.turn;
  for (const battle::Order& o : orders) {
    // Orders other than attacks are treated as aimed at foe 0.
    const std::uint64_t i = o.index() == battle::order::ATTACK ? std::get<battle::order::ATTACK>(o) : 0;
    // Drawn even if the target does not exist, so each order uses exactly two draws, this one and
    // the mark. The damage is 1 to 7 plus `extra`.
    const auto damage = static_cast<std::int32_t>(draw() % 7) + 1 + extra;
    events.push_back({battle::TurnEvent::Kind::Message, "Le héros attaque !", {}, 0});
    if (i < core.foes.size()) {
      core.foes[i].hp -= damage;
      events.push_back({battle::TurnEvent::Kind::Hp, {}, who::foe(i), -damage});
    }
    core.hero.mp -= 1;
    events.push_back({battle::TurnEvent::Kind::Mp, {}, who::hero(), -1});
    events.push_back({battle::TurnEvent::Kind::Other, {}, {}, 0});
    ++core.tension[who::hero()];
    core.buffs[who::mate(0)][1] = {1, 5, 0};
    core.ready[who::foe(0)] = static_cast<std::uint8_t>(core.turn);
    // Capped at 99.
    tallies[8] = static_cast<std::uint8_t>(std::min(99, tallies[8] + 1));
    music.push_back(core.turn);
    marks.push_back(draw() % 100);
    used.emplace_back(0, core.turn);
  }
}

void FakeBattle::deterministic_turn(const std::vector<battle::Order>& orders) { turn(orders, 0); }

// Adds 1 more damage per hit on each call, so replaying the same orders from the same core gives a
// different result, unlike deterministic_turn.
void FakeBattle::drifting_turn(const std::vector<battle::Order>& orders) { turn(orders, ++drift_); }

}  // namespace lumo::test
