// The field abilities on the running field, on the sample map M01: the
// treasures as the count reads them, the marks that a map change clears,
// the pit dug, asked again and answered, the map list's values, the
// whistle's delay and the abbey asked for a vocation change.
#include "runtime/field/talk/field_abilities.hpp"

#include <algorithm>

#include <gtest/gtest.h>

#include "runtime/field/game/map_list.hpp"
#include "support/sample_field.hpp"

namespace lumo::field {
namespace {

using Kind = map::treasure::Kind;

FieldTreasure treasure(Kind::Type type, bool blue, std::int32_t content, bool opened) {
  FieldTreasure t;
  t.spot.kind.type = type;
  t.spot.kind.blue = blue;
  t.spot.content = content;
  t.opened = opened;
  return t;
}

TEST(FieldAbilities, TheTreasuresAreListedAsTheCountReadsThem) {
  const struct {
    const char* name;
    FieldTreasure treasure;
    party::AbilityTreasure want;
    bool counted;
  } rows[] = {
      {"a shut chest with an item", treasure(Kind::Type::Chest, false, 5, false), {true, false, 5, false}, true},
      {"an opened chest of gold",
       treasure(Kind::Type::Chest, false, std::int32_t(0x80000078), true),
       {true, false, 0x80000078U, true},
       true},
      {"a blue chest", treasure(Kind::Type::Chest, true, 5, false), {true, true, 5, false}, false},
      {"an empty chest", treasure(Kind::Type::Chest, false, 0, false), {true, false, 0, false}, false},
      {"a pot", treasure(Kind::Type::Pot, false, 5, false), {false, false, 5, false}, false},
  };
  for (const auto& r : rows) {
    const auto listed = ability_treasures(std::span(&r.treasure, 1));
    ASSERT_EQ(listed.size(), 1U) << r.name;
    EXPECT_EQ(listed[0].chest, r.want.chest) << r.name;
    EXPECT_EQ(listed[0].blue, r.want.blue) << r.name;
    EXPECT_EQ(listed[0].contents, r.want.contents) << r.name;
    EXPECT_EQ(listed[0].opened, r.want.opened) << r.name;
    EXPECT_EQ(party::counted_chests(listed).size(), r.counted ? 1U : 0U) << r.name;
  }
}

class SampleAbilities : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(sample_.start());
    fighter_.name = "Ayla";
    fighter_.masculine = false;
    fighter_.hp = 30;
    fighter_.max_hp = 40;
    fighter_.mp = 20;
    texts_.tm = {{9003, "Rien."},         {30019, "Tresors !"},    {30020, "Compte."},
                 {30021, "Il en reste."}, {30022, "Tout ouvert."}, {30023, "Aucun."}};
    texts_.standard = party::ability_texts(sample_.assets()).standard;
    texts_.pit = party::ability_texts(sample_.assets()).pit;
  }
  Field& field() { return sample_.field(); }
  std::optional<std::optional<std::string>> cast(std::uint32_t spell, std::uint32_t mp = 2) {
    FieldAbilities world(
        field(), [this](std::size_t) { return fighter_; }, rng_);
    battle::data::Action action;
    action.mp = mp;
    return party::field_ability(world, texts_, 0, spell, std::nullopt, action);
  }
  FieldAbilities world() {
    return FieldAbilities(
        field(), [this](std::size_t) { return fighter_; }, rng_);
  }

  test::SampleField sample_;
  battle::Fighter fighter_;
  party::AbilityTexts texts_;
  map::treasure::Rng rng_ = map::treasure::Rng::seeded(3);
};

TEST_F(SampleAbilities, TheMarksShowTheMinimapOncePerMap) {
  ASSERT_EQ(ability_treasures(field().per_map().treasures).size(), 4U) << "the sample's three chests and pot";
  EXPECT_EQ(cast(213), std::optional<std::optional<std::string>>{"Tresors !"});
  EXPECT_TRUE(field().per_map().treasure_marks);
  EXPECT_TRUE(field().show_minimap);
  EXPECT_EQ(field().saved().mp, 18) << "the MP are paid";
  EXPECT_EQ(cast(213), std::optional<std::optional<std::string>>{"Tresors ! Rien."}) << "already marked";

  // The count: four counted treasures, all but the last opened, then all.
  auto& treasures = field().per_map().treasures;
  for (std::size_t k = 0; k + 1 < treasures.size(); ++k) treasures[k].opened = true;
  EXPECT_EQ(cast(211), std::optional<std::optional<std::string>>{"Compte. Il en reste."});
  treasures.back().opened = true;
  EXPECT_EQ(cast(211), std::optional<std::optional<std::string>>{"Compte. Tout ouvert."});
  treasures[0].opened = false;

  // A map change takes the marks away; they can be set again.
  ASSERT_TRUE(field().enter(sample_.maps, map::Warp::to("M01", std::nullopt, std::nullopt)));
  EXPECT_FALSE(field().per_map().treasure_marks);
  field().show_minimap = false;
  EXPECT_EQ(cast(213), std::optional<std::optional<std::string>>{"Tresors !"});
  EXPECT_TRUE(field().show_minimap);
}

TEST_F(SampleAbilities, ThePitIsDugThenAskedAgainAndAYesReplacesIt) {
  const glm::vec3 first = field().place().position;
  const auto dug = cast(210, 3);
  ASSERT_TRUE(dug && *dug);
  EXPECT_EQ(**dug, "A pit is dug.");
  ASSERT_TRUE(field().per_map().pit);
  EXPECT_EQ(*field().per_map().pit, first);
  EXPECT_EQ(field().saved().hp, 30);
  EXPECT_EQ(field().saved().mp, 17);
  EXPECT_NE(std::find(field().outbox().sounds.begin(), field().outbox().sounds.end(),
                      scene::Sound{scene::sound::Se{PIT_ARCHIVE, PIT_SOUND}}),
            field().outbox().sounds.end());

  // A second pit asks first: the menu closes on the question.
  fighter_.mp = 17;
  field().place().position += glm::vec3{0.5F, 0.0F, 0.0F};
  EXPECT_EQ(cast(210, 3), std::optional<std::optional<std::string>>{std::optional<std::string>{}});
  EXPECT_TRUE(field().travel.close_menu);
  ASSERT_TRUE(field().travel.say);
  EXPECT_EQ(*field().travel.say, "The old pit will be filled in. Dig?<YESNO><YES>A pit is dug.<NO>");
  ASSERT_TRUE(field().pit_asked);
  EXPECT_EQ(field().saved().mp, 17) << "nothing paid while it asks";

  // "No" keeps the old pit and costs nothing; "yes" digs the new one.
  EXPECT_TRUE(answer_pit(field(), 1));
  EXPECT_EQ(*field().per_map().pit, first);
  EXPECT_EQ(field().saved().mp, 17);
  EXPECT_FALSE(answer_pit(field(), 0)) << "the question was answered";
  cast(210, 3);
  EXPECT_TRUE(answer_pit(field(), 0));
  EXPECT_EQ(*field().per_map().pit, field().place().position);
  EXPECT_EQ(field().saved().mp, 14);

  // The pit does not follow the party.
  ASSERT_TRUE(field().enter(sample_.maps, map::Warp::to("M01", std::nullopt, std::nullopt)));
  EXPECT_FALSE(field().per_map().pit);
}

TEST_F(SampleAbilities, TheMapListAndTheGroundGiveTheirValues) {
  FieldAbilities w = world();
  EXPECT_EQ(w.map_id(), 2U);
  const struct {
    std::optional<std::uint32_t> stage;  // none: the current map
    std::uint32_t slot;
    std::optional<std::int64_t> want;
  } rows[] = {
      {std::nullopt, 6, 12},                                                 // M01's music
      {std::nullopt, 17, 2},                                                 // the zoom leaves M01
      {std::nullopt, 3, 0},   {std::nullopt, 40, std::nullopt}, {4, 17, 1},  // D01 bumps its ceiling
      {99, 17, std::nullopt}, {0xFFFFFFFFU, 17, std::nullopt},
  };
  for (const auto& r : rows) {
    const auto got = r.stage ? w.stage_value(*r.stage, r.slot) : w.map_value(r.slot);
    EXPECT_EQ(got, r.want) << (r.stage ? *r.stage : 0) << " slot " << r.slot;
  }
  const Place& p = field().place();
  EXPECT_EQ(w.battle_stage(), field().map().battle_stage(p.position, field().hero_height()));
  // Off the ground there is no stage.
  field().place().position = {50.0F, 0.0F, 50.0F};
  EXPECT_FALSE(w.battle_stage());
}

TEST_F(SampleAbilities, TheWhistleWaitsASecondAndTheVocationChangeAsksForTheAbbey) {
  EXPECT_EQ(cast(207), std::optional<std::optional<std::string>>{std::optional<std::string>{}});
  EXPECT_EQ(field().whistle, 1.0F);
  EXPECT_TRUE(field().travel.close_menu);
  EXPECT_EQ(field().travel.say, "Ayla whistles.");
  EXPECT_EQ(field().saved().mp, 18);

  field().travel.close_menu = false;
  EXPECT_EQ(cast(215), std::optional<std::optional<std::string>>{std::optional<std::string>{}});
  EXPECT_TRUE(field().travel.close_menu);
  ASSERT_TRUE(field().abbey_asked);
  EXPECT_EQ(field().abbey_asked->first, 0U);

  FieldAbilities w = world();
  w.set_ward(0xFFFFFFFFU);
  EXPECT_EQ(field().hazards.safe_map, std::numeric_limits<std::int32_t>::max()) << "a ward map saturates";
  EXPECT_EQ(w.below(0), 0U);
  EXPECT_LT(w.below(7), 7U);
}

// The stealth clock on the sample field: it ends by time or at once on a map
// where it cannot hold, and its line opens only while the hero has control.
TEST(StealthClock, ItsEndIsSaidWhenTheHeroHasControl) {
  test::SampleField sample;
  ASSERT_TRUE(sample.start());
  Field& field = sample.field();
  const struct {
    const char* name;
    Stealth stealth;
    std::int32_t map;
    bool quiet;
    bool ends;
    std::optional<std::string> said;
  } rows[] = {
      {"time left", {1.0F, false}, 2, true, false, std::nullopt},
      {"Invisibility runs out", {0.01F, false}, 2, true, true, "Ayla is visible again."},
      {"the holy water runs out", {0.01F, true}, 2, true, true, "The holy water wears off."},
      {"during a battle or a window: no line", {0.01F, true}, 2, false, true, std::nullopt},
      {"the sky ends it at once", {200.0F, false}, 10100, true, true, "Ayla is visible again."},
  };
  for (const auto& r : rows) {
    field.per_map().map_id = r.map;
    field.stealth = r.stealth;
    Talk talk;
    stealth_frame(field, talk, 0.02F, r.quiet);
    EXPECT_EQ(!field.stealth.has_value(), r.ends) << r.name;
    ASSERT_EQ(talk.dialogue.has_value(), r.said.has_value()) << r.name;
    if (talk.dialogue) {
      EXPECT_EQ(*talk.dialogue->current(), *r.said) << r.name;
    }
  }
}

// The question's window on the field: a "yes" read to its end digs the new
// pit, a "no" keeps the old one.
TEST(PitQuestion, TheWindowsAnswerDigsOrKeeps) {
  for (const bool yes : {true, false}) {
    test::SampleField sample;
    ASSERT_TRUE(sample.start());
    Field& field = sample.field();
    const glm::vec3 old{-1.0F, 0.0F, 0.0F};
    field.per_map().pit = old;
    field.saved().mp = 20;
    field.pit_asked = PitAsked{0, 30, 17};
    open_line(sample.explore().talk.talk, "Creuser ?<YESNO><YES>Un trou.<NO>Non.", "Ayla");
    ASSERT_TRUE(sample.explore().talk.talk.dialogue);
    // Cancel pages on like Confirm, and on the question answers "no".
    for (int k = 0; k < 200 && sample.explore().talk.talk.dialogue; ++k)
      sample.frame({.confirm = yes && k % 2 == 0, .cancel = !yes && k % 2 == 0});
    EXPECT_FALSE(sample.explore().talk.talk.dialogue) << yes;
    EXPECT_FALSE(field.pit_asked) << yes;
    ASSERT_TRUE(field.per_map().pit) << yes;
    EXPECT_EQ(*field.per_map().pit, yes ? field.place().position : old) << yes;
    EXPECT_EQ(field.saved().mp, yes ? 17 : 20) << yes;
  }
}

}  // namespace
}  // namespace lumo::field
