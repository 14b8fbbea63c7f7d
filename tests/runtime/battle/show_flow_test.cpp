// Shows in whole battles: a foe's own show read when the battle is built and
// played for its blows, the number shown on the hit's frame, an action's
// show played from its event, and a missing show told once.
#include <algorithm>

#include <gtest/gtest.h>

#include "runtime/battle/flow.hpp"
#include "support/battle_fixture.hpp"

namespace lumo::battle {
namespace {

using test::fixture_setup;
using test::FixtureData;
using test::hero_fighter;
using test::show_command;
using test::show_int;
using test::show_real;
using test::show_text;

constexpr float DT = 1.0F / 30.0F;

// A swing, the hit at 0.7 of it, a pause, the end.
Show swing_show() {
  return test::show_of({show_command(3, {show_int(7), show_text("attack1a")}), show_command(85), show_command(7),
                        show_command(8, {show_real(200.0F)}), show_command(11)});
}

std::unique_ptr<Battle> build(const FixtureData& data, std::vector<FoeGroup> groups, BattleSetup setup) {
  auto b = Battle::encounter(data, std::move(groups), hero_fighter(), std::move(setup));
  EXPECT_TRUE(b.has_value()) << (b ? "" : b.error().to_string());
  return b ? std::move(*b) : nullptr;
}

TEST(BattleShows, AFoesOwnShowIsReadAtTheStartAndStagesItsBlows) {
  FixtureData data;
  data.foe_shows[12] = swing_show();
  std::vector<std::string> events;
  auto battle = build(data, {{12, 3}}, fixture_setup(events, 7, true));
  ASSERT_TRUE(battle);
  EXPECT_EQ(data.show_reads[12], 1U) << "read when the battle is built, once for the species";
  EXPECT_TRUE(battle->has_model(12));

  bool shown = false;
  bool dodged = false;
  std::optional<hero::Outcome> outcome;
  for (std::size_t frame = 0; frame < 20'000 && !outcome; ++frame) {
    outcome = battle->update({}, DT);
    if (battle->show() == nullptr) continue;
    shown = true;
    // The rats' blows miss this hero: he dodges on the hit's frame, while the show still plays.
    if (battle->party_body(who::hero()).motion == "sake") dodged = true;
  }
  EXPECT_EQ(outcome, hero::Outcome::Won);
  EXPECT_TRUE(shown);
  EXPECT_TRUE(dodged);
  EXPECT_TRUE(std::any_of(events.begin(), events.end(), [](const std::string& e) { return e.starts_with("Staging"); }));
  EXPECT_EQ(data.show_reads[12], 1U);
  EXPECT_EQ(battle->party_body(who::hero()).position, (Place{0.0F, 0.0F, 4.5F})) << "everyone home";
}

TEST(BattleShows, AnUnreadableShowIsToldOnceAndTheBlowsArePlain) {
  FixtureData data;
  data.broken_foe_shows.insert(40);
  std::vector<std::string> events;
  std::vector<std::string> lines;
  BattleSetup setup = fixture_setup(events, 7, true);
  setup.diagnostics = [&lines](std::string_view line) { lines.emplace_back(line); };
  // Bats (their show unreadable) and rats (none at all: not told).
  auto battle = build(data, {{40, 3}, {12, 1}}, std::move(setup));
  ASSERT_TRUE(battle);
  EXPECT_FALSE(battle->has_model(40));
  EXPECT_EQ(lines, std::vector<std::string>{"combat : spectacle m040 illisible : coups ordinaires"});
  const test::DriveResult run = test::drive(*battle, {});
  EXPECT_EQ(run.outcome, hero::Outcome::Won);
  EXPECT_EQ(battle->show(), nullptr);
  EXPECT_EQ(lines.size(), 1U);
}

TEST(BattleShows, AnActionsShowHoldsTheQueueAndTimesItsNumber) {
  FixtureData data;
  std::vector<std::string> events;
  auto battle = build(data, {{12, 1}}, fixture_setup(events, 7, false));
  ASSERT_TRUE(battle);
  auto& queue = battle->core().events;
  queue.clear();
  queue.push_back(ev::Effect{who::hero(), {{who::foe(0), 0}}, std::make_shared<const Show>(swing_show())});
  queue.push_back(ev::Popup{who::foe(0), popup::DAMAGE, 7});
  queue.push_back(ev::Message{"after"});

  const Vec3 eye_before = battle->view().eye.eye;
  std::size_t frame = 0;
  std::optional<std::size_t> numbered;
  while (frame < 120 && battle->view().lines.empty()) {
    battle->update({}, DT);
    ++frame;
    if (!numbered && !battle->view().popups.empty()) {
      numbered = frame;
      EXPECT_NE(battle->show(), nullptr) << "the number comes with the hit, inside the show";
      EXPECT_EQ(battle->foe_body(0).motion, "damage");
      EXPECT_NE(battle->view().eye.eye, eye_before) << "the blow's camera cut to the chase";
    }
  }
  ASSERT_TRUE(numbered);
  // The event's frame, the swing's first frame, then 0.7 of its 20 ticks of 17 ms.
  EXPECT_NEAR(static_cast<float>(*numbered) * DT, 2.0F * DT + 0.7F * 20.0F * 0.017F, 1.5F * DT);
  EXPECT_EQ(battle->show(), nullptr);
  EXPECT_EQ(battle->view().lines.front(), "after");
  EXPECT_EQ(battle->sounds().back(), (std::pair<std::uint64_t, std::uint64_t>{101, 31}));
  // After the show the camera glides back to where it stood.
  for (int i = 0; i < 300; ++i) battle->update({}, DT);
  const Vec3 eye_after = battle->view().eye.eye;
  for (std::size_t k = 0; k < 3; ++k) EXPECT_NEAR(eye_after[k], eye_before[k], 0.05F);
  EXPECT_EQ(battle->camera().chases, 1U);
  // The field hears the hit through the hand-over, once.
  const std::vector<hero::BattleEffect> heard = battle->take_sounds();
  EXPECT_NE(std::find(heard.begin(), heard.end(), hero::BattleEffect{101, 31}), heard.end());
  EXPECT_TRUE(battle->take_sounds().empty());
}

}  // namespace
}  // namespace lumo::battle
