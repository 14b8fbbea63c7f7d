// Whole battles as tests: monster records and texts made in code, and a
// driver that runs a battle frame by frame with scripted presses until its
// outcome.
//
//   FixtureData data = FixtureData::rats(); // species 12 "Rat", 20 hit points
//   auto battle = Battle::encounter(data, {{12, 3}}, hero_fighter(), setup);
//   DriveResult run = drive(**battle, {.auto_ticks = true});
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "runtime/battle/flow/flow.hpp"

namespace lumo::test {

class FixtureData final : public battle::BattleData {
 public:
  // Species 12 "Rat" (20 hit points, 5 experience, 3 gold), 40 "Bat" (30, 8, 4) and 50 "Ogre" (400, 40,
  // 20); texts 6, 7, 9 of the opening.
  FixtureData();
  std::optional<battle::MonsterInfo> monster(std::uint32_t species) const override;
  battle::BattleTexts texts() const override { return texts_; }
  // Shared as the game's data shares them: `texts_` as it is when the first battle is built.
  std::shared_ptr<const battle::BattleTexts> shared_texts() const override;
  std::optional<std::string> stage_code(std::uint32_t) const override { return std::nullopt; }

  std::optional<battle::ActionRecord> action(std::uint32_t number) const override;
  std::optional<battle::StockedItem> battle_item(std::uint32_t id) const override;
  std::optional<battle::Noun> item_noun(std::uint32_t id) const override;
  battle::ShowRead action_show(std::uint32_t number) const override;
  battle::ShowRead foe_show(std::uint32_t species) const override;
  battle::ShowRead weapon_show(std::uint32_t number) const override;
  battle::ShowRead default_show() const override { return defaults; }

  std::map<std::uint32_t, battle::MonsterInfo> monsters;
  std::map<std::uint32_t, battle::Show> action_shows;  // none at first
  std::map<std::uint32_t, battle::Show> foe_shows;     // none at first
  std::set<std::uint32_t> broken_foe_shows;            // species whose show is there but unreadable
  std::map<std::uint32_t, battle::Show> weapon_shows;  // none at first
  std::optional<battle::Show> defaults;                // the default action's show; none at first
  mutable std::map<std::uint32_t, std::size_t> weapon_show_reads;
  mutable std::map<std::uint32_t, std::size_t> show_reads;  // foe show reads by species
  battle::BattleTexts texts_;
  std::map<std::uint32_t, battle::ActionRecord> actions;  // none at first
  std::map<std::uint32_t, battle::StockedItem> items;     // none at first
  std::map<std::uint32_t, battle::Noun> item_nouns;       // the foes' drops by item id; none at first
  mutable std::map<std::uint32_t, std::size_t> reads;     // monster reads by species

 private:
  mutable std::shared_ptr<const battle::BattleTexts> shared_;
};

// A show of the given commands, each (id, integer and text arguments).
battle::Show show_of(std::vector<formats::Entry> commands);
formats::Entry show_command(std::uint16_t id, std::vector<formats::cfgbin::Value> values = {});
formats::cfgbin::Value show_text(std::string_view text);
formats::cfgbin::Value show_int(std::int32_t value);
formats::cfgbin::Value show_real(float value);

// A hero at level 10 with 80 hit points who fells a rat in one or two blows.
battle::Fighter hero_fighter();

struct DriveOptions {
  float dt = 1.0F / 30.0F;
  std::size_t max_frames = 20'000;
  // Presses for the frame, by phase and by the frame number; none presses nothing.
  std::function<battle::BattleInput(battle::Phase, std::size_t)> keys;
};

struct DriveResult {
  std::optional<hero::Outcome> outcome;  // none: max_frames reached
  std::size_t frames = 0;
  std::uint32_t turns = 0;
  std::uint32_t exp = 0;
  std::uint32_t gold = 0;
  std::vector<std::string> events;  // every event played, as dumped
};

// Runs the battle until its outcome or max_frames. Events are recorded when
// the battle was built with `record_into(events)`.
DriveResult drive(battle::Battle& battle, const DriveOptions& options,
                  const std::vector<std::string>* events = nullptr);

// A setup whose played events go to `events`, seeded by `seed`, with the fighter-naming wording.
battle::BattleSetup fixture_setup(std::vector<std::string>& events, std::uint64_t seed, bool auto_battle);

// Records the turns the battle hands to the rules, and leaves the foes idle.
class RecordingRules final : public battle::TurnRules {
 public:
  std::vector<std::vector<battle::TurnOrder>>* turns;
  std::vector<bool> foes_only;  // the option of each turn
  explicit RecordingRules(std::vector<std::vector<battle::TurnOrder>>& t) : turns(&t) {}
  void resolve(battle::Rules& r, const battle::RuleHooks& hooks, std::vector<battle::TurnOrder> orders) override;
};

// A battle over the recording rules with `mates` companions, seeded 1, its
// opening played: the top menu is open.
std::unique_ptr<battle::Battle> at_menu(const FixtureData& data, std::vector<battle::FoeGroup> groups,
                                        std::vector<std::vector<battle::TurnOrder>>& turns, std::size_t mates = 0,
                                        battle::BattleHooks hooks = {});

// Updates the battle with no presses until the phase changes from Playing (at most `frames` frames).
void play_out(battle::Battle& battle, std::size_t frames = 2000);

}  // namespace lumo::test
