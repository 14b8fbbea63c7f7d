#include "support/battle_fixture.hpp"

#include <fmt/format.h>

#include "support/battle_rules_fakes.hpp"

namespace lumo::test {

namespace {

battle::MonsterInfo beast(std::uint32_t species, std::string name, std::int32_t hp, std::uint32_t exp,
                          std::uint32_t gold) {
  battle::MonsterInfo m;
  m.species = species;
  m.name = name;
  m.noun = battle::Noun::proper(name, true);
  m.hp = hp;
  m.mp = 0;
  m.attack = 12;
  m.defense = 4;
  m.agility = 6;
  m.exp = exp;
  m.gold = gold;
  return m;
}

}  // namespace

FixtureData::FixtureData() {
  FixtureData& d = *this;
  d.monsters[12] = beast(12, "Rat", 20, 5, 3);
  d.monsters[40] = beast(40, "Bat", 30, 8, 4);
  d.monsters[50] = beast(50, "Ogre", 400, 40, 20);
  const auto shared = numbered_texts();
  d.texts_ = *shared;
  d.texts_.strings[6] = "One group";
  d.texts_.strings[7] = "Two groups";
  d.texts_.strings[9] = "Many groups";
}

std::optional<battle::MonsterInfo> FixtureData::monster(std::uint32_t species) const {
  ++reads[species];
  const auto found = monsters.find(species);
  if (found == monsters.end()) return std::nullopt;
  return found->second;
}

battle::Fighter hero_fighter() {
  battle::Fighter f;
  f.name = "Hero";
  f.masculine = true;
  f.level = 10;
  f.hp = f.max_hp = 80;
  f.mp = f.max_mp = 10;
  f.attack = 60;
  f.defense = 30;
  f.agility = 40;
  f.deftness = 20;
  return f;
}

battle::BattleSetup fixture_setup(std::vector<std::string>& events, std::uint64_t seed, bool auto_battle) {
  battle::BattleSetup setup;
  setup.hooks.seed = seed;
  setup.hooks.auto_battle = auto_battle;
  setup.wording = std::make_unique<FakeWording>();
  setup.played = [&events](const battle::BattleEvent& e) { events.push_back(battle::dump(e)); };
  setup.diagnostics = [](std::string_view) {};
  return setup;
}

DriveResult drive(battle::Battle& battle, const DriveOptions& options, const std::vector<std::string>* events) {
  DriveResult result;
  for (std::size_t frame = 0; frame < options.max_frames; ++frame) {
    const battle::BattleInput in = options.keys ? options.keys(battle.phase(), frame) : battle::BattleInput{};
    const auto outcome = battle.update(in, options.dt);
    (void)battle.view();
    ++result.frames;
    if (outcome) {
      result.outcome = outcome;
      break;
    }
  }
  result.turns = battle.core().state.turn;
  result.exp = battle.core().state.exp;
  result.gold = battle.core().state.gold;
  if (events != nullptr) result.events = *events;
  return result;
}

}  // namespace lumo::test
