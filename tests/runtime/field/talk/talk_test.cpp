/*
 * Checks the rules of a field conversation, from picking the character to speak to through to what
 * runs when the window closes. Plain functions such as talk_target and service_requests get a
 * table of inputs and wanted results. The calls that act on the game, such as say and talk_to, go
 * through a FakeTalkHost, which supplies cast, lines and records and logs what it was asked to do.
 * Talk keeps the state between calls: the open window, who is talking, who has turned, the
 * counters and the hint. A test therefore fills the host first, makes the call, then reads both
 * objects.
 */
#include "runtime/field/talk/talk.hpp"

#include <cmath>
#include <numbers>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "runtime/field/game/cast.hpp"
#include "support/fake_talk_host.hpp"

namespace lumo::field {
namespace {

using testing::character;
using testing::FakeTalkHost;

constexpr float PI = std::numbers::pi_v<float>;

// The edges are map coordinates, not offsets from the character that owns the box.
map::npc::TalkBox box(float x_min, float z_min, float x_max, float z_max, std::int32_t label) {
  map::npc::TalkBox b;
  b.x_min = x_min;
  b.z_min = z_min;
  b.x_max = x_max;
  b.z_max = z_max;
  b.number = label;
  return b;
}

TEST(Talk, TalkTargets) {
  // The hero stands at the origin facing +z.
  struct Case {
    const char* name;
    std::vector<Placement> cast;
    Bubbles bubbles;
    std::optional<TalkTarget> want;
  };
  // This character is neither drawn nor near, yet it can be chosen: the hero at the origin stands
  // in its second box, so the target takes that box's label 3. The first box does not hold the
  // hero and is passed over.
  Placement boxed = character(9, 5.0F, 5.0F, false);
  boxed.boxes = {box(2.0F, 2.0F, 3.0F, 3.0F, 1), box(-0.5F, -0.5F, 0.5F, 0.5F, 3)};
  // A TalkTarget is cast index, label and score. A character straight ahead scores 1.0 and a box
  // 2.0, so a box wins over a face. On a tie the later index wins. The offset (1.4, 1.4) passes
  // the limit on x but is about 1.98 away, which is too far. A character on the hero's own spot
  // gives no direction and is no target.
  const std::vector<Case> cases{
      {"in front", {character(1, 0.0F, 1.0F)}, {}, TalkTarget{0, 0, 1.0F}},
      {"behind", {character(1, 0.0F, -1.0F)}, {}, std::nullopt},
      {"on the hero's feet", {character(1, 0.0F, 0.0F)}, {}, std::nullopt},
      {"too far in x", {character(1, 1.6F, 0.5F)}, {}, std::nullopt},
      {"too far in three dimensions", {character(1, 1.4F, 1.4F)}, {}, std::nullopt},
      {"not drawn", {character(1, 0.0F, 1.0F, false)}, {}, std::nullopt},
      {"silent bubble", {character(1, 0.0F, 1.0F)}, {{1, 4}}, std::nullopt},
      {"another bubble", {character(1, 0.0F, 1.0F)}, {{1, 3}}, TalkTarget{0, 0, 1.0F}},
      {"a box beats the face", {character(1, 0.0F, 1.0F), boxed}, {}, TalkTarget{1, 3, 2.0F}},
      {"the later of two equals", {character(1, 0.0F, 1.0F), character(2, 0.0F, 1.0F)}, {}, TalkTarget{1, 0, 1.0F}},
      {"the nearer angle", {character(1, 0.0F, 1.0F), character(2, 0.5F, 0.5F)}, {}, TalkTarget{0, 0, 1.0F}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(talk_target(c.cast, c.bubbles, {0.0F, 0.0F, 0.0F}, 0.0F), c.want);
  }
  // Facing +x turns the score to the character on the right.
  const auto side = talk_target(std::vector{character(1, 1.0F, 0.0F)}, {}, {0.0F, 0.0F, 0.0F}, PI / 2.0F);
  ASSERT_TRUE(side);
  // Half of PI is rounded in float, so this score needs a tolerance, while the cases above compare
  // exactly.
  EXPECT_NEAR(side->score, 1.0F, 1e-6F);
}

TEST(Talk, ServiceTags) {
  using S = Service;
  struct Case {
    const char* line;
    std::vector<ServiceRequest> want;
  };
  // Requests come in a fixed order, not in the order of the tags: BANK precedes INN though it is
  // written second. A shop whose number cannot be read is still requested, with 0, but a church or
  // inn without a usable number gives nothing. 4294967296 overflows 32 bits and is dropped;
  // 4294967295 still fits, even with the closing bracket missing. Shop and receptionist carry the
  // text before their tag.
  const std::vector<Case> cases{
      {"Bienvenue !<SHOP=12>", {{S::Shop, 12, "Bienvenue !", 0}}},
      {"<SHOP=+7>", {{S::Shop, 7, "", 0}}},
      {"<SHOP=7x>", {{S::Shop, 0, "", 0}}},
      {"<CHURCH=1>", {{S::Church, 1, "", 0}}},
      {"<CHURCH=0>", {}},
      {"<CHURCH=>", {}},
      {"<INN=4294967296>", {}},
      {"<INN=4294967295", {{S::Inn, 4294967295U, "", 0}}},
      {"Un sou ?<INN=3><BANK>", {{S::Bank, 0, "", 0}, {S::Inn, 3, "", 0}}},
      {"<LUIDA><RIKKA>", {{S::Recruiter, 0, "", 0}, {S::Receptionist, 0, "<LUIDA>", 0}}},
      {"Mélange !<RENKIN><DAMA>", {{S::Abbey, 0, "", 0}, {S::Alchemy, 0, "", 0}}},
      {"Rien de spécial.", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    EXPECT_EQ(service_requests(c.line), c.want);
  }
  // Tags count from 1 and tables from 0, so inn 3 reads str_in2. The <LG> mark stays in the path
  // for the language.
  EXPECT_EQ(church_table(1), "data/scenario/str_ch0.gp2/str_ch0_<LG>.nat");
  EXPECT_EQ(inn_table(3), "data/scenario/str_in2.gp2/str_in2_<LG>.nat");
}

// Cast index 0 is character 4 and index 1 is character 5. say takes the index, while lines, turned
// and counts are keyed by the character's number.
struct SayFixture : ::testing::Test {
  FakeTalkHost host;
  Talk talk;
  void SetUp() override {
    host.cast = {character(4, 0.0F, 1.0F), character(5, 1.0F, 1.0F)};
    host.hero = {0.0F, 0.0F, 0.0F};
  }
};

TEST_F(SayFixture, ALineTurnsTheCharacterAndOpensTheWindow) {
  host.cast[0].voice = 2;
  host.lines[{4, 0}] = "Bonjour.<PAGE>Beau temps.";
  say(talk, host, 0, 0);
  ASSERT_TRUE(talk.dialogue);
  EXPECT_EQ(talk.dialogue->pages.size(), 2U);
  EXPECT_EQ(talk.dialogue->voice, 2);
  EXPECT_EQ(talk.dialogue->after->character, 4);
  ASSERT_TRUE(talk.talking);
  EXPECT_EQ(talk.talking->id, 4);
  // The character at z = 1 looks back at the hero along (0, -1), and atan2(0, -1) is pi.
  EXPECT_NEAR(talk.turned.at(4), std::atan2(0.0F, -1.0F), 1e-6F);
  EXPECT_EQ(talk.counts.at(4), (TalkCounts{1, 1}));

  // "<N_TURN>" keeps the facing; the counters stop at 15.
  host.lines[{5, 0}] = "Je regarde ailleurs.<N_TURN>";
  for (int k = 0; k < 20; ++k) say(talk, host, 1, 0);
  EXPECT_FALSE(talk.turned.contains(5));
  EXPECT_EQ(talk.counts.at(5), (TalkCounts{15, 15}));
  EXPECT_EQ(host.counts_asked.back(), (TalkCounts{15, 15}));

  // No line: nothing changes.
  Talk quiet;
  say(quiet, host, 0, 9);
  EXPECT_FALSE(quiet.dialogue);
  EXPECT_FALSE(quiet.talking);
  // Even without a line an entry with zero counts is left for character 4; at() would throw if
  // there were none.
  EXPECT_TRUE(quiet.counts.at(4) == TalkCounts{});
}

TEST_F(SayFixture, TagsOpenTheFirstServiceThatOpens) {
  host.lines[{4, 0}] = "Votre or ?<INN=2><BANK>";
  say(talk, host, 0, 0);
  EXPECT_FALSE(talk.dialogue);
  // The bank comes first in the request order and opens, so the inn is never asked for and the
  // line is not shown.
  EXPECT_EQ(host.requests, (std::vector<ServiceRequest>{{Service::Bank, 0, "", 0}}));

  // An unknown shop lets the line be said.
  host.requests.clear();
  host.lines[{5, 0}] = "Rien à vendre.<SHOP=99>";
  say(talk, host, 1, 0);
  EXPECT_EQ(host.requests, (std::vector<ServiceRequest>{{Service::Shop, 99, "Rien à vendre.", 0}}));
  ASSERT_TRUE(talk.dialogue);
}

TEST_F(SayFixture, ThePotSetsItsFlagAndMusicEvenWhenItDoesNotOpen) {
  host.lines[{4, 0}] = "<RENKIN>";
  say(talk, host, 0, 0);
  EXPECT_TRUE(host.story.global.contains(ALCHEMY_USED_FLAG));
  ASSERT_EQ(host.requests.size(), 1U);
  // Same result as alchemy_seed(2.5, 0.0): 2500 milliseconds combined with 1.
  EXPECT_EQ(host.requests[0].seed, 2501U);
  EXPECT_EQ(host.sounds, (std::vector<scene::Sound>{scene::sound::Bgm{ALCHEMY_BGM}}));
}

TEST_F(SayFixture, TheMailOrderQuestionClosesWithItsAnswer) {
  scene::Record shop;
  shop.map = 1;  // the fake's answer selector: the record holds for answer 1 only
  shop.ops = {scene::Op{145, 5, {}}};
  host.records[scene::kind::TALK] = {shop};
  host.vpc_replacement = "//Boutique// En ligne ?";
  host.lines[{4, 0}] = "Commander ?<YESNO><YES>Oui.<NO>Non.";
  say(talk, host, 0, 0);
  ASSERT_TRUE(talk.dialogue);
  // The record holds for answer 1, so the window gets that answer at once and the <YESNO> of the
  // line leaves no choice to make.
  EXPECT_EQ(talk.dialogue->answer, 1);
  EXPECT_FALSE(talk.dialogue->choice);
  EXPECT_EQ(talk_opens_vpc(host, host.context(4, 0)), 1);
}

TEST_F(SayFixture, CharacterRecordsChangeTheLabelOrStartAScene) {
  host.lines[{4, 0}] = "Label zéro.";
  host.lines[{4, 6}] = "Label six.";
  // Talk{4, 6} names the character being spoken to, so it only swaps label 0 for 6. The rest is
  // applied in order, including the Talk for character 5.
  host.runs[scene::kind::CHARACTER] = {scene::action::Talk{4, 6}, scene::action::Gold{5}, scene::action::Talk{5, 1}};
  talk_to(talk, host, 0, 0);
  ASSERT_TRUE(talk.dialogue);
  EXPECT_EQ(talk.dialogue->pages, PageList{"Label six."});
  ASSERT_EQ(host.applied.size(), 1U);
  EXPECT_EQ(host.applied[0], (std::vector<scene::Action>{scene::action::Gold{5}, scene::action::Talk{5, 1}}));

  Talk other;
  // An event takes the place of the conversation, so no window opens and nobody is marked as
  // talking.
  host.runs[scene::kind::CHARACTER] = {scene::action::Event{21000}};
  talk_to(other, host, 0, 0);
  EXPECT_FALSE(other.dialogue);
  EXPECT_FALSE(other.talking);
}

TEST_F(SayFixture, AGuestSpeaksFromTheCardInstead) {
  host.guests = {0};
  host.lines[{4, 0}] = "Ligne ordinaire.";
  say(talk, host, 0, 0);
  EXPECT_FALSE(talk.dialogue);
  // A guest is handled before any counting, unlike a character without a line, who does get an
  // entry.
  EXPECT_TRUE(talk.counts.empty());
}

TEST_F(SayFixture, TheWindowsFollowUpRunsTheTalkRecordsWithItsAnswer) {
  Dialogue d = *Dialogue::make("x", "Ellie", host.context(4, 2));
  d.answer = 1;
  // The follow-up uses the context stored in the window, character 4 and label 2, with the
  // window's own answer written into it.
  close_followups(host, d);
  ASSERT_EQ(host.ran.size(), 1U);
  EXPECT_EQ(host.ran[0].first, scene::kind::TALK);
  EXPECT_EQ(host.ran[0].second.answer, 1);
  EXPECT_EQ(host.ran[0].second.label, 2);
  EXPECT_EQ(host.applied.size(), 1U);
}

TEST_F(SayFixture, TheTalkingCharacterIsFoundAgainAfterTheCastIsRebuilt) {
  host.lines[{5, 0}] = "Bonne nuit.";
  say(talk, host, 1, 0);
  ASSERT_EQ(talk.talking->index, 1U);
  // The inn's night rebuilds the cast: character 5 now comes first.
  Cast cast{host.cast, {}, std::nullopt};
  std::vector<Placement> night{character(5, 1.0F, 1.0F), character(7, 3.0F, 3.0F)};
  refresh_cast(cast, night);
  // The lookup goes by character number and also writes the new index back into talk.talking, so
  // it must run after the cast is replaced.
  EXPECT_EQ(talking_index(talk, cast.npcs), 0U);
  EXPECT_EQ(talk.talking->index, 0U);
  // Character 5 leaves: the talk is dropped, and nothing stays turned.
  std::vector<Placement> gone{character(7, 3.0F, 3.0F)};
  EXPECT_EQ(talking_index(talk, gone), std::nullopt);
  EXPECT_FALSE(talk.talking);
  EXPECT_FALSE(talk.turned.contains(5));
}

TEST_F(SayFixture, TheHintAsksOnceAndPrintsWhenAsked) {
  host.lines[{4, 0}] = "Salut.";
  talk.debug_npc = true;
  ::testing::internal::CaptureStderr();
  update_talk_hint(talk, host, TalkTarget{0, 0, 1.0F});
  update_talk_hint(talk, host, TalkTarget{0, 0, 1.0F});
  update_talk_hint(talk, host, TalkTarget{1, 0, 1.0F});
  const std::string err = ::testing::internal::GetCapturedStderr();
  // Three updates print two lines, because the second has the same target as the first and the
  // remembered answer is kept.
  EXPECT_EQ(err, "bulle : personnage 4 étiquette 0 : parle\nbulle : personnage 5 étiquette 0 : rien à dire\n");
  EXPECT_EQ(talk.hint, (TalkHint{1, 5, 0, false}));
  // Losing the target also forgets its answer. Without this the last update, on the same target,
  // would keep the old false and miss the new record.
  update_talk_hint(talk, host, std::nullopt);
  EXPECT_FALSE(talk.hint);

  // A CHARACTER record that matches counts as something to say.
  host.records[scene::kind::CHARACTER] = {scene::Record{-1, 0, 0, 0, {}}};
  talk.debug_npc = false;
  update_talk_hint(talk, host, TalkTarget{1, 0, 1.0F});
  EXPECT_TRUE(talk.hint->speaks);
}

TEST(Talk, TheAlchemySeed) {
  EXPECT_EQ(alchemy_seed(0.0, 0.0), 1U);
  EXPECT_EQ(alchemy_seed(2.5, 0.0), 2501U);
  // A negative or NaN time counts as 0, which leaves the seed at 1.
  EXPECT_EQ(alchemy_seed(-1.0, 0.0), 1U);
  EXPECT_EQ(alchemy_seed(std::nan(""), 0.0), 1U);
  // 1.0 is 0x3FF0000000000000; shifted right by 7 it is 0x007FE00000000000.
  EXPECT_EQ(alchemy_seed(0.004, 1.0), 0x007FE00000000000ULL ^ 4U ^ 1U);
}

TEST(Talk, TheChurchOffersItsNonBlankLines) {
  const std::map<std::uint32_t, std::string> lines{{0, "Sauver"}, {1, " <CLEAR> "}, {2, "Soigner"},
                                                   {3, ""},       {5, "Bénir"},     {6, "Autre"}};
  EXPECT_EQ(church_services(lines), (std::vector<std::uint32_t>{0, 2, 5}));
  EXPECT_TRUE(church_services({}).empty());
}

TEST(Talk, EvacuationNeedsAMapCode) {
  Talk talk;
  EXPECT_FALSE(evacuate(talk, std::nullopt, {1.0F, 0.0F, 2.0F}, 0.5F, "Envol !", "Ellie"));
  EXPECT_FALSE(talk.dialogue);
  const auto e = evacuate(talk, "M01", {1.0F, 0.0F, 2.0F}, 0.5F, "Envol !", "Ellie");
  EXPECT_EQ(e, (Evacuation{"M01", {1.0F, 0.0F, 2.0F}, 0.5F}));
  ASSERT_TRUE(talk.dialogue);
  // This window belongs to no character, so it has no context for follow-ups to run with.
  EXPECT_FALSE(talk.dialogue->after);
}

}  // namespace
}  // namespace lumo::field
