/*
 * Supplies battle data from maps held in memory and runs whole battles over it. Tests fill the
 * maps of a FixtureData, build a battle from it with a setup from fixture_setup, and let drive
 * step it frame by frame to its outcome. at_menu is the shorter way: it swaps in rules that only
 * record the orders they are given and plays the opening out. Lookups are const, so their read
 * counters and the shared texts are mutable.
 */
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
  // The numbered tables come as a shared const object, so they are copied before three opening
  // lines are replaced; the other strings keep their "S#n" form.
  const auto shared = numbered_texts();
  d.texts_ = *shared;
  d.texts_.strings[6] = "One group";
  d.texts_.strings[7] = "Two groups";
  d.texts_.strings[9] = "Many groups";
}

battle::ShowRead FixtureData::weapon_show(std::uint32_t number) const {
  // Counted before the lookup, so asking for a number that has no show counts as a read too.
  ++weapon_show_reads[number];
  const auto it = weapon_shows.find(number);
  if (it == weapon_shows.end()) return std::nullopt;
  return it->second;
}

std::shared_ptr<const battle::BattleTexts> FixtureData::shared_texts() const {
  // Read at the first battle, as the game reads its tables once; a test sets
  // `texts_` before it builds a battle.
  if (!shared_) shared_ = std::make_shared<const battle::BattleTexts>(texts_);
  // Later changes to `texts_` still show in texts(), but no longer here.
  return shared_;
}

std::optional<battle::MonsterInfo> FixtureData::monster(std::uint32_t species) const {
  ++reads[species];
  const auto found = monsters.find(species);
  if (found == monsters.end()) return std::nullopt;
  return found->second;
}

std::optional<battle::ActionRecord> FixtureData::action(std::uint32_t number) const {
  const auto found = actions.find(number);
  if (found == actions.end()) return std::nullopt;
  return found->second;
}

std::optional<battle::StockedItem> FixtureData::battle_item(std::uint32_t id) const {
  const auto found = items.find(id);
  if (found == items.end()) return std::nullopt;
  return found->second;
}

std::optional<battle::Noun> FixtureData::item_noun(std::uint32_t id) const {
  const auto found = item_nouns.find(id);
  if (found == item_nouns.end()) return std::nullopt;
  return found->second;
}

battle::ShowRead FixtureData::action_show(std::uint32_t number) const {
  const auto found = action_shows.find(number);
  if (found == action_shows.end()) return std::nullopt;
  return found->second;
}

battle::ShowRead FixtureData::foe_show(std::uint32_t species) const {
  ++show_reads[species];
  // Tested before the map, so a species listed in both places gives the error and not its show.
  // The read has been counted by then. Species 12 is reported as "m012".
  if (broken_foe_shows.contains(species))
    return std::unexpected(core::Error::format("spectacle m{:03} illisible", species));
  const auto found = foe_shows.find(species);
  if (found == foe_shows.end()) return std::nullopt;
  return found->second;
}

battle::Show show_of(std::vector<formats::Entry> commands) {
  battle::Show show;
  show.commands = std::move(commands);
  return show;
}

formats::Entry show_command(std::uint16_t id, std::vector<formats::cfgbin::Value> values) {
  return formats::Entry{id, std::move(values)};
}

formats::cfgbin::Value show_text(std::string_view text) {
  return formats::cfgbin::Str{std::vector<std::uint8_t>(text.begin(), text.end())};
}

// The cast keeps the bit pattern of a negative number: -1 is stored as 4294967295.
formats::cfgbin::Value show_int(std::int32_t value) { return formats::cfgbin::Int{static_cast<std::uint32_t>(value)}; }

formats::cfgbin::Value show_real(float value) { return formats::cfgbin::Float{value}; }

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

// The played hook keeps a reference to `events`, so the vector must outlive the battle built from
// this setup.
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
  // Running out of frames is not reported as a failure: the outcome stays empty and `frames`
  // equals max_frames. The view is asked for after every update, the last included, so building it
  // is exercised in each state the battle passes through.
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

// The turn number moves on and nothing else in the battle changes, so no one is hurt. The orders
// go to the vector the test owns, which must outlive the battle.
void RecordingRules::resolve(battle::Rules& r, const battle::RuleHooks& hooks, std::vector<battle::TurnOrder> orders) {
  r.core.state.turn += 1;
  foes_only.push_back(hooks.foes_only);
  turns->push_back(std::move(orders));
}

std::unique_ptr<battle::Battle> at_menu(const FixtureData& data, std::vector<battle::FoeGroup> groups,
                                        std::vector<std::vector<battle::TurnOrder>>& turns, std::size_t mates,
                                        battle::BattleHooks hooks) {
  std::vector<std::string> events;
  battle::BattleSetup setup = fixture_setup(events, 1, false);
  // The hook refers to the local `events`, which dies when this function returns, while the battle
  // lives on.
  setup.played = nullptr;
  // Set on the caller's hooks because they replace those of fixture_setup as a whole on the next
  // line; a seed the caller chose is overwritten.
  hooks.seed = 1;
  setup.hooks = std::move(hooks);
  setup.rules = std::make_unique<RecordingRules>(turns);
  setup.mates.assign(mates, hero_fighter());
  auto b = battle::Battle::encounter(data, std::move(groups), hero_fighter(), std::move(setup));
  if (!b) return nullptr;
  (*b)->add_mates(mates);
  // Stops after 2000 frames of 1/30 second, about 67 seconds of battle time, even if the opening
  // is still playing.
  play_out(**b);
  return std::move(*b);
}

void play_out(battle::Battle& battle, std::size_t frames) {
  // The phase is checked before each update, so a battle that is not in Playing is left untouched.
  for (std::size_t f = 0; f < frames && battle.phase() == battle::Phase::Playing; ++f) battle.update({}, 1.0F / 30.0F);
}

}  // namespace lumo::test
