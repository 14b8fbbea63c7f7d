// Talking on the sample cartridge's map M01: Confirm in front of character 2
// opens the message window on its line, pages through it, answers its
// question and closes, and the answer reaches the map's TALK records.
#include <algorithm>
#include <cmath>

#include <gtest/gtest.h>

#include "runtime/field/game/field.hpp"
#include "runtime/field/walk/field_frame.hpp"
#include "runtime/input/input.hpp"
#include "support/cfgbin_writer.hpp"
#include "support/sample_field.hpp"
#include "support/sample_village.hpp"

namespace lumo::field {
namespace {

using test::raw_int;

constexpr float DT = 1.0F / 60.0F;
constexpr std::int32_t SAID_YES = 0x501;
constexpr std::int32_t SAID_NO = 0x502;

// The map's TALK records, laid over the sample's in the mods folder: answer 0
// to character 2 sets flag 0x501, answer 1 sets 0x502.
std::vector<std::uint8_t> talk_records() {
  test::CfgBinWriter w;
  const auto record = [&](std::uint32_t answer, std::uint32_t flag) {
    w.entry(1, {raw_int(2), raw_int(0), raw_int(0), raw_int(99), raw_int(0), raw_int(1), raw_int(6U << 16U | 2U),
                raw_int(16U << 16U | answer), raw_int(104U << 16U | flag)});
  };
  record(0, SAID_YES);
  record(1, SAID_NO);
  return w.build();
}

class SampleTalk : public ::testing::Test {
 protected:
  void SetUp() override {
    test::Files mods{{"data/scenario/triggerM01.bin", talk_records()}};
    // Character 1, at (1, 0, 1), is the banker.
    test::add_line(mods, 1, "Bienvenue.<BANK>");
    ASSERT_TRUE(s_.start(mods));
    field_ = &s_.field();
    // In front of character 2, facing it.
    field_->place().position = {-1.0F, 0.0F, 0.0F};
    field_->place().facing = 0.0F;
  }

  // One frame with these presses; the sounds it made.
  std::vector<scene::Sound> frame(FrameInput in = {}) { return s_.frame(in, DT); }
  const std::optional<Dialogue>& window() const { return explore_.talk.talk.dialogue; }

  test::SampleField s_;
  // The started sample's field and exploration.
  Field* field_ = nullptr;
  Explore& explore_ = s_.explore();
};

TEST_F(SampleTalk, ACharacterIsTalkedToThroughTheWindow) {
  // Character 2 looks away from the hero, so that it has to turn to him.
  for (auto& p : field_->per_map().cast.npcs)
    if (p.id == 2) p.facing = 0.0F;
  frame();
  ASSERT_TRUE(explore_.talk.talk.hint);
  EXPECT_TRUE(explore_.talk.talk.hint->speaks);
  EXPECT_EQ(explore_.talk.talk.hint->id, 2);

  frame({.confirm = true});
  ASSERT_TRUE(window());
  EXPECT_FALSE(explore_.confirm_unanswered) << "Enter talks here rather than open the menu";
  EXPECT_EQ(window()->pages, (PageList{"Hello, traveller.", "Have you seen the well?"}));
  EXPECT_EQ(explore_.talk.talk.talking->id, 2);
  EXPECT_TRUE(explore_.talk.talk.turned.contains(2));
  const Vec3 before = field_->place().position;

  // Typing beeps; the window holds the hero still.
  int beeps = 0;
  for (int f = 0; f < 60; ++f) {
    beeps += static_cast<int>(frame({.movement = {0.0F, 1.0F}}).size());
  }
  EXPECT_EQ(field_->place().position, before);
  EXPECT_GT(beeps, 0);
  EXPECT_LE(beeps, 15);
  // Meanwhile the character has turned to face the hero.
  const auto& npcs = field_->per_map().cast.npcs;
  const auto speaker = std::find_if(npcs.begin(), npcs.end(), [](const auto& p) { return p.id == 2; });
  ASSERT_NE(speaker, npcs.end());
  const float home = field_->per_map().cast.villagers.at(2).home_facing;
  ASSERT_GT(std::abs(explore_.talk.talk.turned.at(2) - home), 0.5F);
  EXPECT_FLOAT_EQ(speaker->facing, explore_.talk.talk.turned.at(2));
  const auto view = field_dialogue_view(explore_.talk);
  ASSERT_TRUE(view);
  EXPECT_EQ(view->text, "Hello, traveller.");
  EXPECT_EQ(view->shown, 17U);

  frame({.confirm = true});
  EXPECT_EQ(window()->page, 1U);
  EXPECT_FALSE(window()->cursor);
  // The question written out waits; the next Confirm shows its Yes/No, on yes.
  for (int f = 0; f < 60; ++f) frame();
  EXPECT_FALSE(window()->cursor);
  EXPECT_EQ(field_dialogue_view(explore_.talk)->choice, std::nullopt);
  EXPECT_TRUE(frame({.confirm = true}).empty()) << "that Confirm answers nothing";
  EXPECT_EQ(window()->cursor, 0U);
  EXPECT_EQ(field_dialogue_view(explore_.talk)->choice, 0U);
  frame({.down = true});
  EXPECT_EQ(frame({.confirm = true}), (std::vector<scene::Sound>{scene::sound::Se{100, 1}}));
  EXPECT_EQ(window()->pages, PageList{"Never mind."});
  frame({.confirm = true});
  frame({.confirm = true});
  EXPECT_FALSE(window());
  EXPECT_FALSE(explore_.confirm_unanswered) << "the press that closes the window opens no menu";
  EXPECT_TRUE(field_->progress().flags.contains(SAID_NO));
  EXPECT_FALSE(field_->progress().flags.contains(SAID_YES));

  // The next frame of free exploration ends the talk: character 2 turns back.
  frame();
  EXPECT_FALSE(explore_.talk.talk.talking);
  EXPECT_FALSE(explore_.talk.talk.turned.contains(2));
  EXPECT_EQ(explore_.talk.talk.counts.at(2).map, 1);
  for (int f = 0; f < 60; ++f) frame();
  EXPECT_FLOAT_EQ(speaker->facing, home);
}

TEST_F(SampleTalk, TheYesAnswerReachesTheRecords) {
  frame({.confirm = true});
  ASSERT_TRUE(window());
  for (int k = 0; k < 10 && window(); ++k) frame({.confirm = true});
  EXPECT_FALSE(window());
  EXPECT_TRUE(field_->progress().flags.contains(SAID_YES));
}

TEST_F(SampleTalk, TheTestHookAnswersOnItsOwn) {
  explore_.talk = start_talk([](std::string_view name) {
    return name == "LUMO_AUTO" || name == "LUMO_DEBUG_NPC" ? std::optional<std::string>("1") : std::nullopt;
  });
  EXPECT_TRUE(explore_.talk.talk.debug_npc);
  ::testing::internal::CaptureStderr();
  frame();
  frame();
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "bulle : personnage 2 étiquette 0 : parle\n");
  frame({.confirm = true});
  ASSERT_TRUE(window());
  // About three presses a second: the line's steps (its first page turned,
  // the Yes/No raised, then answered, the answer's page shown and closed;
  // the pages type out between two presses) take over 1 s and under 3 s.
  int frames = 0;
  while (window() && frames < 300) {
    frame();
    ++frames;
  }
  EXPECT_FALSE(window());
  EXPECT_GT(frames, 60);
  EXPECT_LT(frames, 180);
  EXPECT_TRUE(field_->progress().flags.contains(SAID_YES)) << "the hook takes the highlighted answer";
}

// The villager's walk record gives his balloon's kind and height; a scene's
// balloon kind replaces the kind, not the height, and kind 4 silences him.
TEST_F(SampleTalk, TheBalloonHangsOverTheCharacterAtItsHeight) {
  frame();
  const auto pick = [&] {
    const BalloonScene scene = balloon_scene(explore_.talk, *field_, explore_.time);
    return balloon::talk_request(scene.world());
  };
  const BalloonScene scene = balloon_scene(explore_.talk, *field_, explore_.time);
  EXPECT_EQ(scene.chests.size(), 3U);
  EXPECT_EQ(scene.pots.size(), 1U);
  const Vec3 over{-1.0F, 1.5F + test::SAMPLE_VILLAGER_BUBBLE_HEIGHT, 1.0F};
  balloon::Pick p = pick();
  ASSERT_TRUE(p.icon);
  EXPECT_EQ(*p.icon, balloon::OVER_CHARACTER_ALT) << "kind 3 from the walk record";
  EXPECT_EQ(p.anchor, over);
  EXPECT_NEAR(p.best, 0.0F, 1e-6F);

  Talk& talk = explore_.talk.talk;
  talk.bubbles[test::SAMPLE_VILLAGER] = 0;
  p = pick();
  ASSERT_TRUE(p.icon);
  EXPECT_EQ(*p.icon, balloon::OVER_CHARACTER) << "the scene's kind 0";
  EXPECT_EQ(p.anchor, over);

  talk.bubbles[test::SAMPLE_VILLAGER] = SILENT_BUBBLE;
  talk.hint.reset();
  frame();
  EXPECT_FALSE(talk.hint && talk.hint->id == test::SAMPLE_VILLAGER);
  EXPECT_FALSE(pick().icon);
  frame({.confirm = true});
  EXPECT_FALSE(window()) << "a silent character is not talked to";
}

TEST_F(SampleTalk, TheBankOpensFromItsTagAndMovesNoGold) {
  field_->place().position = {1.0F, 0.0F, 0.0F};
  field_->saved().gold = 5000;
  frame({.confirm = true});
  ASSERT_TRUE(explore_.talk.desk.bank);
  EXPECT_FALSE(window());
  EXPECT_EQ(explore_.talk.talk.talking->id, 1);
  // Cancel and Confirm in turn until the banker lets the hero go.
  int frames = 0;
  for (; explore_.talk.desk.bank && frames < 600; ++frames) {
    input::Input in{input::Bindings{}};
    const bool cancel = frames % 2 == 0;
    in.press(cancel ? input::Action::Cancel : input::Action::Confirm);
    const auto view = field_dialogue_view(explore_.talk);
    if (frames == 0) {
      ASSERT_TRUE(view) << "the banker's greeting is what the screen shows";
    }
    frame({.confirm = !cancel, .cancel = cancel, .input = &in});
  }
  EXPECT_FALSE(explore_.talk.desk.bank);
  EXPECT_EQ(field_->saved().gold, 5000U);
  EXPECT_EQ(field_->saved().banked, 0U);
  frame();
  EXPECT_FALSE(explore_.talk.talk.talking);
}

// A shut door between the hero and character 2: Confirm opens it, and that
// is all the press does in its frame: nobody is talked to through the door
// and the hero takes no step. Once it stands open, Confirm reaches him.
TEST_F(SampleTalk, ADoorOpenedByConfirmEndsItsFrame) {
  map::Door door;
  door.center = {-1.0F, 0.0F, 0.5F};
  field_->map().doors.push_back(door);
  frame({.movement = {0.0F, 1.0F}, .confirm = true});
  EXPECT_NE(field_->map().doors.back().state, map::DoorState::Closed);
  EXPECT_FALSE(window());
  EXPECT_EQ(field_->place().position, glm::vec3(-1.0F, 0.0F, 0.0F));
  EXPECT_FALSE(explore_.confirm_unanswered) << "the door answered Enter";
  frame({.confirm = true});
  EXPECT_TRUE(window());
}

TEST_F(SampleTalk, NobodyInFrontMeansNoTalk) {
  field_->place().facing = 3.14159F;
  frame({.confirm = true});
  EXPECT_FALSE(window());
  EXPECT_FALSE(explore_.talk.talk.hint);
  EXPECT_TRUE(explore_.confirm_unanswered) << "Enter opens the menu here";
}

// The story asks about the hero's situation when he talks: a record that
// wants the night is passed over by day, and the one that runs reads the
// day's phase, the title of his vocation (none yet while skyborn: 700), the
// register's rank, today's date and that he stands outside the character's
// talk boxes.
TEST(StoryContext, ATalkAsksTheHerosSituation) {
  constexpr std::int32_t NIGHT_FLAG = 0x601, DAY_FLAG = 0x602;
  constexpr std::int64_t JULY_16_2010 = 14806LL * 24 * 60 * 60 + 3600;
  test::CfgBinWriter w;
  const auto record = [&](std::vector<std::uint32_t> ops) {
    std::vector<test::RawValue> v{raw_int(2), raw_int(0), raw_int(0), raw_int(99), raw_int(0), raw_int(0)};
    for (const std::uint32_t op : ops) v.push_back(raw_int(op));
    w.entry(1, std::move(v));
  };
  const auto word = [](std::uint32_t code, std::uint32_t arg) { return code << 16U | arg; };
  record({word(6, 2), word(501, 0), word(104, NIGHT_FLAG)});
  record({word(6, 2), word(501, 2), word(43, 700), word(42, 0), word(94, 1), word(90, 7), 16, word(41, 0),
          word(104, DAY_FLAG)});
  test::SampleField s;
  ASSERT_TRUE(s.start({{"data/scenario/triggerM01.bin", w.build()}}));
  Field& field = s.field();
  ASSERT_TRUE(field.saved().look.skyborn);
  field.saved().clock = 300.0F;
  s.explore().clock.value = 300.0F;
  s.explore().talk.now = [] { return JULY_16_2010; };
  field.place().position = {-1.0F, 0.0F, 0.0F};
  field.place().facing = 0.0F;
  s.frame({.confirm = true}, DT);
  EXPECT_FALSE(field.progress().flags.contains(NIGHT_FLAG)) << "by day";
  EXPECT_TRUE(field.progress().flags.contains(DAY_FLAG));
}

}  // namespace
}  // namespace lumo::field
