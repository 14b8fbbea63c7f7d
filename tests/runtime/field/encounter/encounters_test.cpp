// Encounters in the running field on the sample cartridge's map M01: a met
// group waits for the transition, the battle entered through the hand-over
// runs to its outcome and the outcome reaches the party's records.
#include "runtime/field/encounter/encounters.hpp"

#include <algorithm>
#include <cstdlib>
#include <limits>
#include <sstream>

#include <gtest/gtest.h>

#include "config/language.hpp"
#include "runtime/battle/flow/flow.hpp"
#include "runtime/field/game/field.hpp"
#include "runtime/field/game/map_list.hpp"
#include "runtime/field/game/realm.hpp"
#include "runtime/field/session/field_scene.hpp"
#include "runtime/field/talk/talk.hpp"
#include "runtime/input/input.hpp"
#include "runtime/map/message.hpp"
#include "runtime/party/member.hpp"
#include "support/cfgbin_writer.hpp"
#include "support/chara_writer.hpp"
#include "support/fake_battle_maker.hpp"
#include "support/fake_font.hpp"
#include "support/sample_field.hpp"
#include "support/sample_models.hpp"
#include "support/sample_village.hpp"

namespace lumo::field {
namespace {

constexpr float kDt = 1.0F / 30.0F;
constexpr std::uint32_t kRat = 5;

class Encounter : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { config::apply_language(config::Language::builtin(config::Lang::Fr)); }
  void SetUp() override {
    FieldEnv env;
    env.vars.seed = 7;
    env.vars.battle = battle_;
    ASSERT_TRUE(s_.start(test::sample_encounter_files(true), env, s_.new_game()));
    field_ = &s_.field();
    assets_ = &s_.assets();
    tables_.emplace(*assets_);
    arrive_encounters(enc_, *field_, *assets_, explore_.rng.state);
  }

  // One frame; true when a battle ended on it.
  bool frame(BattleMaker& maker, FrameInput input = {}) {
    return encounter_frame(*field_, explore_, enc_, maker, *assets_, *tables_, input, kDt, err_);
  }
  // Frames until a battle ends, at most `limit`; the frames it took.
  std::optional<int> until_over(BattleMaker& maker, int limit, FrameInput input = {}) {
    for (int f = 1; f <= limit; ++f)
      if (frame(maker, input)) return f;
    return std::nullopt;
  }
  void meet_rat(BattleMaker& maker) {
    // The rat stands a unit in front of the hero, facing him.
    const Place& p = field_->place();
    const glm::vec3 foe = p.position + glm::vec3{std::sin(p.facing), 0.0F, std::cos(p.facing)};
    meet(*field_, explore_, enc_, maker, *assets_, kRat, 0, std::pair{foe, p.facing + 3.14159265F}, err_);
  }
  bool sounded(const scene::Sound& s) {
    const auto& out = field_->outbox().sounds;
    return std::find(out.begin(), out.end(), s) != out.end();
  }

  std::optional<std::int32_t> battle_;
  test::SampleField s_;
  // The started sample's field, assets and exploration.
  Field* field_ = nullptr;
  Assets* assets_ = nullptr;
  Explore& explore_ = s_.explore();
  std::optional<party::AssetTables> tables_;
  Encounters enc_;
  std::ostringstream err_;
};

TEST_F(Encounter, TheMetGroupWaitsForTheTransition) {
  ASSERT_TRUE(enc_.roaming) << "the sample map has roaming foes";
  test::FakeBattleMaker maker;
  meet_rat(maker);
  ASSERT_EQ(maker.met.size(), 1U);
  EXPECT_EQ(maker.met[0], (FoeGroups{{kRat, 1}})) << "a leader without a row of its own comes alone";
  const Vec3 before = field_->place().position;
  std::optional<int> music, entered;
  for (int f = 1; f <= 40 && !entered; ++f) {
    frame(maker, {.movement = {0.0F, 1.0F}});
    if (!music && sounded(scene::sound::BattleBgm{ENCOUNTER_MUSIC})) music = f;
    if (enc_.battle) entered = f;
  }
  EXPECT_EQ(music, 15);
  EXPECT_EQ(entered, 33);
  EXPECT_EQ(field_->place().position, before) << "the transition holds the field";
  ASSERT_NE(maker.last, nullptr);
  EXPECT_EQ(maker.last->surprised, 0) << "face to face";
  EXPECT_FALSE(enc_.wipe);
}

TEST_F(Encounter, EachOutcomeReachesTheParty) {
  struct Case {
    hero::Outcome outcome;
    std::uint32_t exp, gold, victories, wipeouts;
    bool warp;
  };
  const Case cases[] = {
      {hero::Outcome::Won, 7, 105, 1, 0, false},
      {hero::Outcome::Fled, 0, 100, 0, 0, false},
      {hero::Outcome::Lost, 0, 50, 0, 1, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.outcome));
    SetUp();
    field_->saved().gold = 100;
    field_->saved().hp = 3;
    test::FakeBattleMaker maker;
    maker.make = [&](test::FakeBattle& b) {
      b.frames = {std::nullopt, std::nullopt, c.outcome};
      b.result.exp = 7;
      b.result.gold = 5;
      b.result.hero_hp = 9;
      b.result.shares = {7};
    };
    meet_rat(maker);
    const std::uint32_t lined_up = field_->file_resets;
    const auto frames = until_over(maker, 60);
    ASSERT_EQ(frames, 36) << "33 frames of transition, 3 of battle";
    EXPECT_EQ(field_->file_resets, lined_up + 1) << "the party lines up behind the hero again";
    EXPECT_EQ(enc_.last_outcome, c.outcome);
    EXPECT_FALSE(enc_.battle);
    const Saved& s = field_->saved();
    EXPECT_EQ(s.exp, c.exp);
    EXPECT_EQ(s.gold, c.gold);
    EXPECT_EQ(s.accolades.records.victories, c.victories);
    EXPECT_EQ(s.accolades.records.wipeouts, c.wipeouts);
    EXPECT_EQ(s.hp, c.outcome == hero::Outcome::Lost ? std::nullopt : std::optional<std::int32_t>(9));
    EXPECT_EQ(field_->outbox().pending.has_value(), c.warp) << "a wipe-out warps to the revival map";
    EXPECT_TRUE(sounded(scene::sound::BattleEnd{field_->map_bgm(), c.outcome == hero::Outcome::Lost}));
  }
}

TEST_F(Encounter, AWipeOutInTheRealmEndsTheVisitWithThePartyHealed) {
  field_->progress().realm_visit = realm::REALM_VISIT;
  field_->saved().party.push_back(party::Member::make("Tom", false, 1, Appearance::initial()));
  field_->saved().party[0].hp = 2;
  test::FakeBattleMaker maker;
  maker.make = [](test::FakeBattle& b) {
    b.frames = {hero::Outcome::Lost};
    b.result.mates = {{std::nullopt, 0, 0, true}};
  };
  meet_rat(maker);
  ASSERT_TRUE(until_over(maker, 40));
  EXPECT_EQ(field_->progress().realm_visit, realm::REALM_VISIT | realm::REALM_LOST);
  EXPECT_FALSE(field_->saved().hp) << "full";
  EXPECT_FALSE(field_->saved().party[0].hp) << "the fallen companion revived";
  EXPECT_EQ(field_->saved().accolades.records.wipeouts, 1U);
  // The sample's map list has no temple: no warp to a map that is not there.
  EXPECT_FALSE(field_->outbox().pending);
}

TEST_F(Encounter, AFailedBuildReleasesTheFoe) {
  test::FakeBattleMaker maker;
  maker.refuse = true;
  meet_rat(maker);
  EXPECT_EQ(err_.str(), "rencontre [(5, 1)] : monstre 5 inconnu\n");
  EXPECT_FALSE(enc_.wipe);
  EXPECT_FALSE(enc_.wiped_battle);
  EXPECT_FALSE(enc_.meeting);
  EXPECT_FALSE(enc_.roaming->met());
  const Vec3 before = field_->place().position;
  frame(maker, {.movement = {0.0F, 1.0F}});
  EXPECT_NE(field_->place().position, before) << "the field goes on exploring";
}

// A roaming foe whose battle cannot be built touches the hero once: the
// failure is said once, the foe goes, and its kind meets him no more on this
// visit, though he stands where it stood for ten seconds.
TEST_F(Encounter, AFoeWhoseBattleFailsMeetsTheHeroOnce) {
  ASSERT_TRUE(enc_.roaming);
  test::FakeBattleMaker maker;
  maker.refuse = true;
  map::Roamer rat;
  rat.id = 99;
  rat.monster = kRat;
  rat.pos = field_->place().position + glm::vec3{0.2F, 0.0F, 0.0F};
  rat.state = map::RoamState::Rest;
  enc_.roaming->roamers().push_back(rat);
  for (int f = 0; f < 300; ++f) {
    frame(maker);
    for (map::Roamer& r : enc_.roaming->roamers())
      if (r.monster == kRat) r.pos = field_->place().position + glm::vec3{0.2F, 0.0F, 0.0F};
  }
  const std::string said = err_.str();
  std::size_t lines = 0;
  for (std::size_t at = said.find("rencontre "); at != std::string::npos; at = said.find("rencontre ", at + 1)) ++lines;
  EXPECT_EQ(lines, 1U) << said;
  EXPECT_TRUE(enc_.roaming->barred(kRat));
  EXPECT_FALSE(enc_.wipe);
  EXPECT_FALSE(enc_.roaming->met());
  EXPECT_TRUE(std::ranges::none_of(enc_.roaming->roamers(), [](const map::Roamer& r) { return r.monster == kRat; }))
      << "no foe of its kind comes back on this visit";
}

TEST_F(Encounter, ACompanionWithoutItsModelSitsOutUntilTheModelsAreRebuilt) {
  field_->saved().party.push_back(party::Member::make("Tom", false, 1, Appearance::initial()));
  test::FakeBattleMaker maker;
  maker.make = [](test::FakeBattle& b) {
    b.frames = {hero::Outcome::Won};
    b.result.hero_hp = 5;
    b.result.shares = {2, 3};
    b.result.mates = {{std::nullopt, 4, 1, false}};
  };
  meet_rat(maker);
  ASSERT_TRUE(until_over(maker, 40));
  EXPECT_EQ(maker.mates_lent, std::vector<std::size_t>{1});
  ASSERT_EQ(field_->saved().party.size(), 1U) << "the companion stays in the party";
  EXPECT_EQ(field_->saved().party[0].hp, 4);
  EXPECT_EQ(field_->saved().party[0].exp, 3U);
  EXPECT_NE(err_.str().find("compagnons : 1 modèle(s) de terrain absent(s)"), std::string::npos) << err_.str();

  meet_rat(maker);
  ASSERT_TRUE(until_over(maker, 40));
  EXPECT_EQ(maker.mates_lent.back(), 0U) << "no model, no fight";

  arrive_encounters(enc_, *field_, *assets_, explore_.rng.state);
  maker.make = [](test::FakeBattle& b) {
    b.frames = {hero::Outcome::Won};
    b.result.mates = {{std::nullopt, 4, 1, true}};
  };
  meet_rat(maker);
  ASSERT_TRUE(until_over(maker, 40));
  EXPECT_EQ(maker.mates_lent.back(), 1U) << "the models built again on arrival bring it back";
  EXPECT_EQ(enc_.walkers_of, field_->party_key());

  // Lost again in a battle, the model comes back without an arrival as soon
  // as the companion's look changes (a new weapon): his key is another.
  maker.make = [](test::FakeBattle& b) {
    b.frames = {hero::Outcome::Won};
    b.result.mates = {{std::nullopt, 4, 1, false}};
  };
  meet_rat(maker);
  ASSERT_TRUE(until_over(maker, 40));
  meet_rat(maker);
  ASSERT_TRUE(until_over(maker, 40));
  EXPECT_EQ(maker.mates_lent.back(), 0U) << "the same look, still no model";
  const std::vector<std::string> before = field_->party_key();
  field_->saved().party[0].look.weapon += 1;
  EXPECT_NE(field_->party_key(), before) << "the look is part of the key";
  EXPECT_EQ(field_->party_key().size(), 1U);
  EXPECT_EQ(field_->party_key()[0].rfind("Tom ", 0), 0U) << "the name, a space, then the look";
  meet_rat(maker);
  ASSERT_TRUE(until_over(maker, 40));
  EXPECT_EQ(maker.mates_lent.back(), 1U) << "the new look's model walks and fights";
}

// During a visit to another player's world the companions stayed behind:
// the hero fights alone, the companion keeps its HP and experience, and back
// home it fights again.
TEST_F(Encounter, TheCompanionsWhoStayedBehindSitTheVisitsBattlesOut) {
  field_->saved().party.push_back(party::Member::make("Tom", false, 1, Appearance::initial()));
  field_->saved().party[0].hp = 6;
  test::FakeBattleMaker maker;
  maker.make = [](test::FakeBattle& b) {
    b.frames = {hero::Outcome::Won};
    b.result.hero_hp = 5;
    b.result.shares = {2};
  };
  field_->home_world = KeptWorld{};
  ASSERT_TRUE(field_->companions_away());
  EXPECT_EQ(field_->party_key(), std::vector<std::string>{"(visite)"}) << "whatever the party";
  meet_rat(maker);
  ASSERT_TRUE(until_over(maker, 40));
  EXPECT_EQ(maker.mates_lent.back(), 0U) << "the hero alone";
  EXPECT_EQ(field_->saved().party[0].hp, 6);
  EXPECT_EQ(field_->saved().party[0].exp, 0U);
  meet_rat(maker);
  ASSERT_TRUE(until_over(maker, 40));
  EXPECT_EQ(maker.mates_lent.back(), 0U);

  field_->home_world.reset();
  maker.make = [](test::FakeBattle& b) {
    b.frames = {hero::Outcome::Won};
    b.result.shares = {2, 3};
    b.result.mates = {{std::nullopt, 4, 1, true}};
  };
  meet_rat(maker);
  ASSERT_TRUE(until_over(maker, 40));
  EXPECT_EQ(maker.mates_lent.back(), 1U) << "home again, the companion fights";
  EXPECT_EQ(field_->saved().party[0].exp, 3U);
}

TEST_F(Encounter, AFoeInThePitIsMetWithTheHerosFacingAndTheWhistleCallsOne) {
  test::FakeBattleMaker maker;
  const Place& p = field_->place();
  map::Roamer rat;
  rat.id = 99;
  rat.monster = kRat;
  rat.state = map::RoamState::Rest;
  rat.timer = -100.0F;
  rat.pos = p.position + glm::vec3{3.0F, 0.0F, 0.0F};  // out of touch
  rat.facing = 1.0F;
  enc_.roaming->roamers().push_back(rat);
  field_->per_map().pit = rat.pos + glm::vec3{0.0F, 0.0F, 4.0F};
  update_roaming(*field_, explore_, enc_, maker, *assets_, kDt, err_);
  EXPECT_TRUE(maker.met.empty()) << "a pit where no foe stands";
  field_->per_map().pit = rat.pos;
  update_roaming(*field_, explore_, enc_, maker, *assets_, kDt, err_);
  ASSERT_EQ(maker.met.size(), 1U);
  EXPECT_FALSE(field_->per_map().pit) << "the pit is filled";
  ASSERT_TRUE(enc_.meeting);
  EXPECT_EQ(enc_.meeting->second, p.facing) << "met with the hero's facing";
  EXPECT_TRUE(enc_.wipe);

  SetUp();
  test::FakeBattleMaker called;
  EXPECT_TRUE(answer_whistle(*field_, explore_, enc_, called, *assets_, err_));
  ASSERT_EQ(called.met.size(), 1U);
  EXPECT_FALSE(enc_.meeting) << "no meeting place: no surprise";
}

TEST_F(Encounter, TheFoesStandStillUnlessFreeExplorationHasTheFrame) {
  test::FakeBattleMaker maker;
  map::Roamer rat;
  rat.id = 99;
  rat.monster = kRat;
  rat.state = map::RoamState::Rest;
  rat.timer = -100.0F;
  rat.pos = field_->place().position + glm::vec3{3.0F, 0.0F, 0.0F};
  enc_.roaming->roamers().push_back(rat);
  // A foe over the hero's pit falls in as soon as the foes move.
  field_->per_map().pit = rat.pos;
  const std::function<void()> holds[] = {
      [this] { open_line(explore_.talk.talk, "Bonjour.", s_.name); },
      [this] { field_->travel.boarding = zoom::Boarding{map::Warp::to("M01", std::nullopt, std::nullopt)}; },
  };
  for (const auto& hold : holds) {
    hold();
    for (int f = 0; f < 3; ++f) frame(maker);
    EXPECT_TRUE(maker.met.empty());
    EXPECT_EQ(maker.power_reads, 0U) << "the foes did not even look";
    explore_.talk.talk.dialogue.reset();
    field_->travel.boarding.reset();
    field_->outbox().pending.reset();
  }
  frame(maker);
  EXPECT_EQ(maker.met.size(), 1U) << "free again, the foe falls into the pit";
}

TEST_F(Encounter, TheFoesReadTheHerosPowerOnceASecond) {
  test::FakeBattleMaker maker;
  for (int f = 0; f < 9; ++f) update_roaming(*field_, explore_, enc_, maker, *assets_, 0.25F, err_);
  EXPECT_EQ(maker.power_reads, 3U) << "on the first frame, then after each second";
  EXPECT_EQ(enc_.seen.power, 10);
}

TEST_F(Encounter, ARowThatDrawsNoFoeSendsTheLeaderAlone) {
  // The sample's zone names leader 1 in a row of at least 0 and at most 0.
  test::FakeBattleMaker maker;
  meet(*field_, explore_, enc_, maker, *assets_, 1, 0, std::nullopt, err_);
  ASSERT_EQ(maker.met.size(), 1U);
  EXPECT_EQ(maker.met[0], (FoeGroups{{1, 1}}));
}

class PendingBattle : public Encounter {
 protected:
  PendingBattle() { battle_ = 1; }
};

TEST_F(PendingBattle, AScriptedBattleStartsOnArrivalAndAnUnreadableOneCountsAsWon) {
  {
    test::FakeBattleMaker maker;
    maker.make = [](test::FakeBattle& b) { b.frames = {hero::Outcome::Won}; };
    frame(maker);
    EXPECT_EQ(maker.scripted_asked, std::vector<std::int32_t>{1});
    EXPECT_TRUE(enc_.battle);
    EXPECT_EQ(enc_.battle_id, 1);
    EXPECT_TRUE(frame(maker));
    EXPECT_EQ(field_->saved().accolades.records.victories, 1U);
    EXPECT_EQ(enc_.battle_id, 1) << "the last battle started, for the story's defeat map";
  }
  SetUp();
  test::FakeBattleMaker maker;
  maker.refuse = true;
  frame(maker);
  EXPECT_FALSE(enc_.battle);
  EXPECT_EQ(err_.str().rfind("combat 1 : ", 0), 0U) << err_.str();
  EXPECT_FALSE(field_->pending_battle());
}

TEST_F(PendingBattle, AScenesTransitionPlaysItsMusicAtOnceAndHoldsTheBattleForEighteenFrames) {
  scene_wipe(enc_, 1, 40, 2.5, true, err_);
  EXPECT_EQ(err_.str(), "transition vers le combat 1 (musique 40) à 2.5\n");
  test::FakeBattleMaker maker;
  maker.make = [](test::FakeBattle& b) { b.frames = {std::nullopt}; };
  std::optional<int> music, started;
  for (int f = 1; f <= 30 && !started; ++f) {
    frame(maker);
    if (!music && sounded(scene::sound::BattleBgm{40})) music = f;
    if (enc_.battle) started = f;
  }
  EXPECT_EQ(music, 1);
  EXPECT_EQ(started, 18) << "the scripted battle starts on the frame the spin ends";
  EXPECT_EQ(maker.scripted_asked, std::vector<std::int32_t>{1});
}

// The frames a battle holds (the transition of a met group, the start of a
// scripted one, the battle itself) count for the field's time, its day's
// clock and the play time as any other frame.
TEST_F(Encounter, TheClockAndThePlayTimeGoOnThroughATransitionAndABattle) {
  constexpr int kBattleFrames = 40;
  struct Case {
    const char* name;
    bool scripted;
  };
  for (const Case c : {Case{"met group", false}, Case{"scripted", true}}) {
    SCOPED_TRACE(c.name);
    SetUp();
    explore_.clock.runs = true;
    explore_.clock.value = 100.0F;
    test::FakeBattleMaker maker;
    maker.make = [](test::FakeBattle& b) {
      b.frames.assign(kBattleFrames - 1, std::nullopt);
      b.frames.emplace_back(hero::Outcome::Won);
    };
    if (c.scripted)
      field_->ask_battle(1);
    else
      meet_rat(maker);
    const double playtime = field_->saved().playtime, time = explore_.time;
    const auto over = until_over(maker, 200);
    ASSERT_TRUE(over) << err_.str();
    const double held = *over * static_cast<double>(kDt);
    EXPECT_GE(*over, kBattleFrames);
    EXPECT_NEAR(field_->saved().playtime - playtime, held, 1e-6);
    EXPECT_NEAR(explore_.time - time, held, 1e-6);
    EXPECT_NEAR(explore_.clock.value - 100.0F, held, 1e-3);
    EXPECT_FLOAT_EQ(field_->saved().clock, explore_.clock.value) << "the clock the journal keeps";
  }
}

// The characters' lines follow the sexes of the hero and of his party from
// the first frame on, whatever holds the frame.
TEST_F(Encounter, TheCharactersLinesFollowTheHeroAndThePartysSexes) {
  struct Case {
    const char* name;
    std::uint32_t face;
    std::vector<bool> companions;  // female or not
    map::npc::Party want;
  };
  const std::vector<Case> cases{
      {"a man alone", 0, {}, {.masculine = true, .solo = true, .female_party = false}},
      {"a woman alone", 10, {}, {.masculine = false, .solo = true, .female_party = true}},
      {"a woman with two women", 12, {true, true}, {.masculine = false, .solo = false, .female_party = true}},
      {"a woman with a man", 10, {true, false}, {.masculine = false, .solo = false, .female_party = false}},
      {"a man with women", 3, {true}, {.masculine = true, .solo = false, .female_party = false}},
  };
  test::FakeBattleMaker maker;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    field_->saved().look.face = c.face;
    field_->saved().party.clear();
    for (const bool female : c.companions)
      field_->saved().party.push_back(party::Member::make("Mia", female, 1, Appearance::initial()));
    frame(maker);
    const map::npc::Party& got = map::npc::party();
    EXPECT_EQ(got.masculine, c.want.masculine);
    EXPECT_EQ(got.solo, c.want.solo);
    EXPECT_EQ(got.female_party, c.want.female_party);
  }
}

// A scripted battle that the cartridge's table of battles lacks is named.
TEST_F(Encounter, AnUnknownScriptedBattleIsNamed) {
  TableBattles maker(*assets_, *tables_, battle::BattleHooks{});
  const auto built = maker.scripted(*field_, 9999);
  ASSERT_FALSE(built);
  EXPECT_EQ(built.error().message(), "combat 9999 inconnu");
}

// A battle whose stage or one of whose foes' models does not read is not
// built: its construction says why, and the meeting is given up with the
// reason (the battle is not fought on the field's map instead).
TEST_F(Encounter, ABattleWhoseStageOrFoeModelDoesNotReadIsNotBuilt) {
  std::string stage_file;
  for (const auto& [path, bytes] : test::sample_stage_files())
    if (path.ends_with(".bmdj")) stage_file = path;
  ASSERT_FALSE(stage_file.empty());
  struct Case {
    std::string file;
    std::string said;
  };
  for (const Case& c :
       {Case{"data/pack_crv/enemy.gp2/m005.mon/m005.cchr/m005.nsbmd", "modèle enemy/m005.mon introuvable"},
        Case{stage_file, "B01M16"}}) {
    FieldEnv env;
    env.vars.seed = 7;
    test::Files mods = test::sample_encounter_files(true);
    mods[c.file] = {1, 2, 3, 4};
    ASSERT_TRUE(s_.start(mods, env, s_.new_game()));
    field_ = &s_.field();
    assets_ = &s_.assets();
    tables_.emplace(*assets_);
    TableBattles maker(*assets_, *tables_, battle::BattleHooks{});
    const auto built = maker.encounter(*field_, {{kRat, 1}}, 0);
    ASSERT_FALSE(built) << c.file;
    EXPECT_NE(built.error().message().find(c.said), std::string::npos) << built.error().message();
    EXPECT_FALSE(maker.take_stage());
    // Met on the field, the foe is told why and given up.
    arrive_encounters(enc_, *field_, *assets_, explore_.rng.state);
    err_.str("");
    meet_rat(maker);
    for (int f = 0; f < 60 && !enc_.battle; ++f) frame(maker);
    EXPECT_FALSE(enc_.battle) << c.file;
    EXPECT_NE(err_.str().find("rencontre [(5, 1)] : "), std::string::npos) << err_.str();
  }
  // Whole, the stage is read with the battle for the field to draw.
  ASSERT_TRUE(s_.start(test::sample_encounter_files(true), FieldEnv{}, s_.new_game()));
  field_ = &s_.field();
  tables_.emplace(s_.assets());
  TableBattles maker(s_.assets(), *tables_, battle::BattleHooks{});
  ASSERT_TRUE(maker.encounter(*field_, {{kRat, 1}}, 0));
  const auto stage = maker.take_stage();
  ASSERT_TRUE(stage);
  EXPECT_EQ(stage->first, "B01M16");
  EXPECT_EQ(stage->second.code, "B01M16");
  EXPECT_FALSE(stage->second.pieces.empty()) << "its parts, yet to go onto the renderer";
}

// The sample cartridge end to end: the hero walks the map until a roaming
// rat touches him; the real battle, fought automatically, ends in a victory
// whose experience and gold reach the journal's records.
TEST_F(Encounter, WalkingTheSampleMapMeetsARatAndWinsTheBattle) {
  battle::BattleHooks hooks;
  hooks.auto_battle = true;
  hooks.seed = 7;
  TableBattles maker(*assets_, *tables_, hooks);
  maker.diagnostics = [](std::string_view) {};
  // Past the prologue, a fighter of the first vocation.
  field_->saved().look.skyborn = false;
  field_->saved().hero_vocation = 1;
  const std::uint32_t exp = field_->saved().exp, gold = field_->saved().gold;
  // Up and down the floor's diagonal, turning every two seconds.
  std::optional<int> over;
  for (int f = 0; f < 30 * 300 && !over; ++f) {
    const float way = (f / 60) % 2 == 0 ? 1.0F : -1.0F;
    ASSERT_FALSE(field_->outbox().pending) << "the walk stays on the map";
    if (frame(maker, {.movement = {-0.7F * way, 0.7F * way}})) over = f;
  }
  ASSERT_TRUE(over) << "no rat met in five minutes; " << err_.str();
  EXPECT_EQ(enc_.last_outcome, hero::Outcome::Won);
  EXPECT_GT(field_->saved().exp, exp);
  EXPECT_GT(field_->saved().gold, gold);
  EXPECT_EQ(field_->saved().accolades.records.victories, 1U);
  EXPECT_TRUE(field_->saved().hp) << "the hero stands";
  EXPECT_FALSE(enc_.battle);
  EXPECT_FALSE(enc_.roaming->met()) << "the beaten rat is gone";
  EXPECT_EQ(enc_.titles_due, (std::vector<std::string>{"title_btl", "title_skl"}))
      << "the won battle's titles wait for the titles table";
}

// The game session's field scene: a rat met on the roamers' ring, Confirm
// pressed every other frame of the battle, ends a battle fought through its
// menus.
TEST_F(Encounter, TheSessionsFieldFightsThroughTheBattleMenus) {
  ::setenv("LUMO_SEED", "7", 1);
  lumo::testing::FakeFont font;
  auto scene =
      load_field_scene({s_.gpu, *assets_, font, s_.textures, true, s_.look, s_.name, nullptr, std::nullopt, nullptr});
  ::unsetenv("LUMO_SEED");
  ASSERT_TRUE(scene) << scene.error().to_string();
  auto& impl = dynamic_cast<FieldSceneImpl&>(**scene);
  impl.field().saved().look.skyborn = false;
  impl.field().saved().hero_vocation = 1;
  ASSERT_TRUE(impl.encounters().roaming);
  input::Input input{input::Bindings{}};
  bool fought = false;
  // The hero waits on the west side of the roamers' ring, clear of the
  // village's people, until a rat comes by.
  impl.field().place().position = {-6.0F, 0.0F, 0.0F};
  for (int f = 0; f < 30 * 300 && !impl.encounters().last_outcome; ++f) {
    if (f % 2 == 0 && impl.encounters().battle) input.press(input::Action::Confirm);
    const auto warp = (*scene)->update(s_.gpu, s_.textures, input, kDt);
    ASSERT_FALSE(warp) << "frame " << f;
    fought = fought || impl.encounters().battle != nullptr;
    input.end_frame();
  }
  EXPECT_TRUE(fought);
  EXPECT_EQ(impl.encounters().last_outcome, hero::Outcome::Won);
  EXPECT_EQ(impl.field().saved().accolades.records.victories, 1U);
}

// The healing popups over the hero among the battle's queued events.
std::vector<std::int32_t> hero_heals(const battle::Battle& b) {
  std::vector<std::int32_t> out;
  for (const battle::BattleEvent& e : b.core().events)
    if (const auto* p = std::get_if<battle::ev::Popup>(&e);
        p && battle::who::is_hero(p->who) && p->style == battle::popup::HEALING)
      out.push_back(p->value);
  return out;
}

// The sample map's rat met with two herbs in the hero's pocket: through the
// battle's menus the hero uses one and casts his healing spell, each healing
// by its table's amount (30 to 40, give or take 10); the battle's spoils
// take the herb from the pocket.
TEST_F(Encounter, AHerbFromThePocketAndASpellHealTheHeroInAFieldBattle) {
  battle::BattleHooks hooks;
  hooks.seed = 7;
  TableBattles maker(*assets_, *tables_, hooks);
  maker.diagnostics = [](std::string_view) {};
  field_->saved().look.skyborn = false;
  field_->saved().hero_vocation = 1;
  field_->saved().pocket = {1, 0, 1, 0, 0, 0, 0, 0};
  const Vec3 start = field_->place().position;
  meet_rat(maker);
  for (int f = 0; f < 60 && !enc_.battle; ++f) frame(maker);
  ASSERT_TRUE(enc_.battle);
  auto& b = dynamic_cast<battle::Battle&>(*enc_.battle);
  ASSERT_EQ(b.core().items.size(), 1U);
  EXPECT_EQ(b.core().items[0].noun.name, "herbe");
  EXPECT_EQ(b.core().items[0].count, 2);
  // The sample's vocation learns its healing spell at level 3: the level-1
  // hero is taught it, and the lists are handed again as when a companion joins.
  b.core().state.hero.spells = {12};
  b.set_abilities(b.ability_lists());
  ASSERT_NE(battle::action_record(b.core(), 12), nullptr) << "the spell's record, read from the tables";
  EXPECT_TRUE(battle::action_record(b.core(), 12)->spell);

  b.core().state.hero.max_hp = 200;
  b.core().state.hero.mp = b.core().state.hero.max_mp = 10;
  const auto command = [&] {
    for (int f = 0; f < 2000 && b.phase() != battle::Phase::TopMenu; ++f) frame(maker);
    ASSERT_EQ(b.phase(), battle::Phase::TopMenu);
    encounter_frame(*field_, explore_, enc_, maker, *assets_, *tables_, {}, kDt, err_, {.confirm = true});
    ASSERT_EQ(b.phase(), battle::Phase::Command);
    // The rat is caught off guard: the turn is the hero's alone.
    b.core().state.foes_surprised = true;
  };
  const auto healed = [&](std::int32_t from) {
    const std::vector<std::int32_t> heals = hero_heals(b);
    ASSERT_EQ(heals.size(), 1U) << battle::dump(b.core().events);
    EXPECT_GE(heals[0], 20);
    EXPECT_LE(heals[0], 50);
    EXPECT_EQ(b.core().state.hero.hp, from + heals[0]);
  };
  b.core().state.hero.hp = 10;
  command();
  // The field shows the hero where the battle stands him, facing the foes.
  EXPECT_EQ(enc_.hand.body.position, (std::array<float, 3>{0.0F, 0.0F, 4.5F}));
  EXPECT_FLOAT_EQ(enc_.hand.body.facing, 3.14159274F);
  // One press a frame through the battle's menus.
  const auto key = [&](BattleKeys k, battle::Phase then) {
    encounter_frame(*field_, explore_, enc_, maker, *assets_, *tables_, {}, kDt, err_, k);
    EXPECT_EQ(b.phase(), then);
  };
  // "Objets" (the last entry, up from the first), the herb, the hero.
  key({.up = true}, battle::Phase::Command);
  key({.confirm = true}, battle::Phase::ItemList);
  EXPECT_EQ(b.view().entries, std::vector<std::string>{"herbe"});
  key({.confirm = true}, battle::Phase::FriendTarget);
  EXPECT_EQ(b.view().entries, std::vector<std::string>{b.core().state.hero.name});
  key({.confirm = true}, battle::Phase::Playing);
  healed(10);
  EXPECT_EQ(b.core().items[0].count, 1);

  b.core().state.hero.hp = 10;
  command();
  // "Sorts", "Soin": the spell heals the whole party at once.
  key({.down = true}, battle::Phase::Command);
  key({.confirm = true}, battle::Phase::SkillList);
  EXPECT_EQ(b.view().entries, std::vector<std::string>{"Soin"});
  key({.confirm = true}, battle::Phase::Playing);
  healed(10);
  EXPECT_EQ(b.core().state.hero.mp, 7);

  // Confirm every other frame fights the rat to the end.
  std::optional<int> over;
  for (int f = 0; f < 30 * 120 && !over; ++f) {
    const bool press = f % 2 == 0;
    if (encounter_frame(*field_, explore_, enc_, maker, *assets_, *tables_, {}, kDt, err_, {.confirm = press}))
      over = f;
  }
  ASSERT_TRUE(over) << err_.str();
  EXPECT_EQ(enc_.last_outcome, hero::Outcome::Won);
  EXPECT_EQ(std::count(field_->saved().pocket.begin(), field_->saved().pocket.end(), 1U), 1) << "one herb is left";
  EXPECT_EQ(field_->saved().bestiary.defeated.at(kRat), 1U);
  EXPECT_EQ(field_->place().position, start) << "back where the battle began";
}

// The end of a scripted battle asks the area's story: the won battle's
// record sets its flag, pays its gold and starts its scene; the lost one's
// sets its own; a record of another battle does not run; what the field's
// own modules carry out waits for them.
TEST_F(Encounter, TheStoryAnswersTheEndOfAScriptedBattle) {
  test::FakeBattleMaker maker;
  FieldHandOver services(*field_, enc_, maker, *assets_, *tables_);
  const auto record = [&](std::int32_t kind, std::int32_t battle, std::vector<scene::Op> ops) {
    ops.insert(ops.begin(), scene::Op{12, battle, {}});
    return scene::Record{field_->per_map().map_id, 0, std::numeric_limits<std::int64_t>::max(), kind, ops};
  };
  scene::Triggers triggers;
  triggers.records = {
      record(scene::kind::BATTLE_WON, 2, {{100, 79, {}}}),
      record(scene::kind::BATTLE_WON, 1,
             {{100, 77, {}}, {139, 0, {formats::cfgbin::Int{50}}}, {119, 12, {}}, {124, 3, {}}}),
      record(scene::kind::BATTLE_LOST, 1, {{100, 78, {}}}),
  };
  hero::HandOver hand = hand_over_of(*field_, explore_, enc_, *tables_);
  const std::uint32_t gold = hand.gold;
  services.story(triggers, hero::Trigger::BattleWon, 1, hand);
  const auto& global = field_->progress().global;
  EXPECT_TRUE(global.contains(77));
  EXPECT_FALSE(global.contains(79)) << "another battle's record";
  EXPECT_EQ(hand.gold, gold + 50);
  ASSERT_TRUE(field_->outbox().pending);
  EXPECT_EQ(field_->outbox().pending->event, 12);
  EXPECT_EQ(enc_.story_actions, (std::vector<scene::Action>{scene::action::Remove{3}}));
  services.story(triggers, hero::Trigger::BattleLost, 1, hand);
  EXPECT_TRUE(global.contains(78));
}

}  // namespace
}  // namespace lumo::field

namespace lumo::field {
namespace {

// A battle the field builds is lent the party's weapons, told what gear
// each ability asks for and given the cheat settings.
TEST_F(Encounter, ABattleIsLentThePartysWeaponsAndTheCheats) {
  // A sword the sample's tables do not name, and its herb.
  constexpr std::uint32_t SWORD = 20050;
  constexpr std::uint32_t HERB = 1;
  Saved& s = field_->saved();
  s.bag = {{SWORD, 2}, {HERB, 3}};
  const LentWeapons w = lent_weapons(*field_, *tables_);
  EXPECT_EQ(w.held.size(), 1 + s.party.size()) << "one slot per member, the hero first";
  EXPECT_EQ(w.bag, s.bag) << "the battle keeps the weapons of the bag itself";
  ASSERT_TRUE(w.info.contains(SWORD));
  EXPECT_FALSE(w.info.contains(HERB)) << "a herb is no weapon";
  EXPECT_EQ(w.info.at(SWORD).noun.name, "#20050") << "an unnamed weapon keeps its number";
  EXPECT_FALSE(w.info.at(SWORD).sticking);
  ASSERT_TRUE(w.wearers.contains(SWORD));
  EXPECT_EQ(w.wearers.at(SWORD), 1U) << "the hero may hold it, and no slot lies past the party";

  battle::BattleHooks hooks;
  hooks.seed = 7;
  TableBattles maker(*assets_, *tables_, hooks);
  maker.diagnostics = [](std::string_view) {};
  auto built = maker.encounter(*field_, {{kRat, 1}}, 0);
  ASSERT_TRUE(built) << built.error().to_string();
  const auto& b = static_cast<const battle::Battle&>(**built);
  EXPECT_EQ(b.bag_weapons(), (std::vector<std::pair<std::uint32_t, std::uint32_t>>{{SWORD, 2}}));
  ASSERT_NE(b.weapon_info(SWORD), nullptr);
  EXPECT_EQ(b.held_weapons().size(), 1 + s.party.size());
}

TEST(AbilityNeeds, AnAbilityAsksForTheGearOfItsTree) {
  const auto panel = [](std::uint32_t ability, std::uint8_t tree) {
    party::SkillPanel p;
    p.ability = ability;
    p.tree = tree;
    return p;
  };
  // Weapon trees 1-12, the shield (13) and bare hands (14) ask; a vocation's
  // own tree, a panel without ability and tree 0 do not; the first panel of
  // an ability holds.
  const std::vector<party::SkillPanel> panels{panel(40, 1),  panel(41, 12), panel(42, 13), panel(43, 14),
                                              panel(44, 15), panel(0, 3),   panel(45, 0),  panel(40, 5)};
  EXPECT_EQ(ability_needs(panels), (std::map<std::uint32_t, std::uint32_t>{{40, 1}, {41, 12}, {42, 13}, {43, 14}}));
}

TEST(CheatWord, EachSettingHasItsByte) {
  using config::EncounterRate;
  using config::Rate;
  const struct {
    config::Cheats cheats;
    std::uint32_t word;
  } rows[] = {
      {{}, 0},
      {{Rate::X2, Rate::X3, Rate::X4, EncounterRate::None}, 1U | 2U << 8U | 2U << 16U | 3U << 24U},
      {{Rate::X1, Rate::X1, Rate::X2, EncounterRate::Normal}, 1U << 24U},
  };
  for (const auto& r : rows) EXPECT_EQ(cheat_word(r.cheats), r.word);
}

// The sample's monsters carry the grade the "Examiner" entry compares and
// the drops the victory draws.
TEST_F(Encounter, TheMonsterTableGivesGradeAndDrops) {
  const battle::AssetsBattleData data(*assets_);
  const struct {
    std::uint32_t species;
    std::uint32_t grade;
    std::pair<std::uint32_t, std::uint8_t> drop, rare;
  } rows[] = {{1, 3, {1, 6}, {0, 7}}, {kRat, 1, {0, 7}, {0, 7}}};
  for (const auto& r : rows) {
    const auto m = data.monster(r.species);
    ASSERT_TRUE(m) << r.species;
    EXPECT_EQ(m->grade, r.grade) << r.species;
    EXPECT_EQ(m->drop, r.drop) << r.species;
    EXPECT_EQ(m->rare, r.rare) << r.species;
  }
}

// The whistle's answer on the sample map: frozen while a window is open,
// after its second a roaming foe is met with no meeting place; without foes
// text 39 opens; at sea, with no zones, nothing answers and nothing is said.
TEST_F(Encounter, TheWhistleIsAnsweredAfterItsSecond) {
  test::FakeBattleMaker maker;
  field_->whistle = 1.0F;
  open_line(explore_.talk.talk, "Ayla siffle.", "Ayla");
  for (int k = 0; k < 45; ++k) {
    ASSERT_TRUE(explore_.talk.talk.dialogue);
    frame(maker);
  }
  EXPECT_TRUE(maker.met.empty()) << "frozen under the window";
  explore_.talk.talk.dialogue.reset();
  for (int k = 0; k < 29; ++k) frame(maker);
  EXPECT_TRUE(maker.met.empty()) << "the second is not over";
  for (int k = 0; k < 3 && maker.met.empty(); ++k) frame(maker);
  ASSERT_EQ(maker.met.size(), 1U);
  EXPECT_FALSE(field_->whistle);
  EXPECT_FALSE(enc_.meeting) << "no meeting place";
  EXPECT_TRUE(enc_.wiped_battle);

  const struct {
    const char* name;
    bool sea;
    std::optional<std::string> said;
  } rows[] = {
      {"no roaming foes", false, "Rien ne r\xC3\xA9pond."},
      {"at sea", true, std::nullopt},
  };
  for (const auto& r : rows) {
    enc_ = Encounters{};
    SetUp();
    test::FakeBattleMaker none;
    enc_.roaming.reset();
    if (r.sea) field_->per_map().map_id = OCEAN;
    field_->whistle = 0.01F;
    frame(none);
    EXPECT_TRUE(none.met.empty()) << r.name;
    EXPECT_FALSE(field_->whistle) << r.name;
    const auto& d = explore_.talk.talk.dialogue;
    ASSERT_EQ(d.has_value(), r.said.has_value()) << r.name;
    if (d) {
      EXPECT_EQ(*d->current(), *r.said) << r.name;
    }
  }
}

// The roaming foes as their row and their model make them, in the session's
// field: the sample's rat, given a field row of size 3 and a model whose
// "run" motion plays 1.25 frames a tick, reaches the hero three times as far
// off as a plain foe, and its motion runs at its model's rate rather than
// at the 0.5 of a model without such motions.
TEST(RoamingFoes, TheirSizeAndMotionRateComeFromTheirRowAndModel) {
  constexpr float RUN_RATE = 1.25F;
  constexpr float SIZE = 3.0F;
  test::Files mods = test::sample_encounter_files(true);
  test::CfgBinWriter rows;
  rows.entry(101, {test::raw_int(kRat), test::raw_int(0), test::raw_int(0), test::raw_int(0), test::raw_float(SIZE),
                   test::raw_int(0), test::raw_int(0)});
  mods["data/prm/fld_mondata.bin"] = rows.build();
  const std::string motions = "data/pack_crv/enemy.gp2/m005.mon/m005.cmot/";
  mods[motions + "run.nsbca"] = test::still_animation("run", 1);
  test::CfgBinWriter timeline;
  timeline.entry(102, {test::raw_str(timeline.string("run")), test::raw_float(0.0F), test::raw_float(3.0F),
                       test::raw_float(RUN_RATE)});
  mods[motions + "m005.bcfg"] = timeline.build();

  test::SampleField s;
  FieldEnv env;
  env.vars.seed = 7;
  ASSERT_TRUE(s.start(mods, env, s.new_game()));
  lumo::testing::FakeFont font;
  auto scene =
      load_field_scene({s.gpu, s.assets(), font, s.textures, true, s.look, s.name, nullptr, std::nullopt, nullptr});
  ASSERT_TRUE(scene) << scene.error().to_string();
  auto& impl = dynamic_cast<FieldSceneImpl&>(**scene);
  ASSERT_TRUE(impl.encounters().roaming);
  const map::Roaming& roaming = *impl.encounters().roaming;
  input::Input input{input::Bindings{}};
  const auto rat = [&]() -> const map::Roamer* {
    for (const map::Roamer& r : roaming.roamers())
      if (r.monster == kRat) return &r;
    return nullptr;
  };
  impl.field().place().position = {-6.0F, 0.0F, 0.0F};
  for (int f = 0; f < 30 * 60 && !(rat() && roaming.rates.contains(kRat)); ++f) {
    ASSERT_FALSE((*scene)->update(s.gpu, s.textures, input, kDt));
    ASSERT_FALSE(impl.encounters().battle);
  }
  ASSERT_TRUE(rat()) << "a rat comes by";
  EXPECT_EQ(roaming.rates.at(kRat), RUN_RATE);
  const std::uint32_t id = rat()->id;
  const float before = rat()->frame;
  ASSERT_FALSE((*scene)->update(s.gpu, s.textures, input, kDt));
  ASSERT_TRUE(rat() && rat()->id == id);
  EXPECT_NEAR(rat()->frame - before, kDt * 1000.0F / 17.0F * RUN_RATE, 1e-4F);

  const map::Roamer& r = *rat();
  EXPECT_EQ(r.size, SIZE);
  const float plain = r.scale * (133.0F / 2048.0F) * 15.0F * 0.5F + 0.5F;
  const float sized = r.scale * (133.0F / 2048.0F) * 15.0F * SIZE * 0.5F + 0.5F;
  EXPECT_TRUE(r.touches(r.pos + glm::vec3{(plain + sized) / 2.0F, 0.0F, 0.0F}));
  EXPECT_FALSE(r.touches(r.pos + glm::vec3{sized + 0.01F, 0.0F, 0.0F}));
}

// Invisibility or holy water in force: the roaming foes do not see the hero.
TEST_F(Encounter, StealthHidesTheHeroFromTheFoes) {
  test::FakeBattleMaker maker;
  field_->stealth = Stealth{STEALTH_TIME, true};
  update_roaming(*field_, explore_, enc_, maker, *assets_, kDt, err_);
  EXPECT_TRUE(enc_.roaming->unseen);
  field_->stealth.reset();
  update_roaming(*field_, explore_, enc_, maker, *assets_, kDt, err_);
  EXPECT_FALSE(enc_.roaming->unseen);
}

}  // namespace
}  // namespace lumo::field
