// Free exploration's hooks on the sample map M01: a tap of Run opens the
// story page, the test autosave writes the journal once after an arrival,
// and the test walk's steps go to their map, enter an area, talk to a
// character or are reported and skipped.
#include "runtime/field/walk/free_hooks.hpp"

#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "runtime/field/menu/field_menu_host.hpp"
#include "support/cfgbin_writer.hpp"
#include "support/fake_party_tables.hpp"
#include "support/sample_field.hpp"

namespace lumo::field {
namespace {

using test::raw_int;

TEST(StoryTap, AShortStillPressOfRunIsATap) {
  struct Row {
    const char* what;
    int frames;  // held, at 1/30 s
    glm::vec2 stick;
    bool tap;
  };
  const std::vector<Row> rows{
      {"a short press", 3, {0.0F, 0.0F}, true},
      {"just under the limit", 10, {0.0F, 0.0F}, true},
      {"held too long", 11, {0.0F, 0.0F}, false},
      {"while walking", 3, {0.0F, 0.5F}, false},
      {"the stick barely touched", 3, {0.15F, 0.1F}, true},
  };
  for (const Row& r : rows) {
    StoryTap tap;
    for (int k = 0; k < r.frames; ++k) EXPECT_FALSE(story_tap_step(tap, true, r.stick, 1.0F / 30.0F)) << r.what;
    EXPECT_EQ(story_tap_step(tap, false, {}, 1.0F / 30.0F), r.tap) << r.what;
    EXPECT_FALSE(story_tap_step(tap, false, {}, 1.0F / 30.0F)) << r.what << ": a release counts once";
  }
}

// A tap of Run in free exploration asks for the story page, and the field
// menu opens on it with the menu sound.
TEST(StoryTap, OpensTheMenuOnTheStoryPage) {
  test::SampleField sample;
  ASSERT_TRUE(sample.start());
  sample.frame({.run = true});
  EXPECT_FALSE(sample.explore().story_page);
  sample.frame({.run = false});
  ASSERT_TRUE(sample.explore().story_page);

  test::FakePartyTables tables;
  MenuHost host;
  const MenuKit kit{tables, sample.explore().rng, sample.explore().talk.write_journal};
  sample.field().outbox().sounds.clear();
  open_story_page(host, sample.field(), kit);
  ASSERT_TRUE(host.open());
  ASSERT_EQ(host.menu->pages.size(), 1U);
  EXPECT_EQ(host.menu->pages.front().kind, party::PageKind::Story);
  EXPECT_EQ(sample.field().outbox().sounds.size(), 1U);
}

// The journal writer of the talk, counting its calls; it fails when asked to.
struct Journal {
  int written = 0;
  bool refuse = false;
  void install(Explore& e) {
    e.talk.write_journal = [this](const save::SaveData&) -> core::Result<void> {
      ++written;
      if (refuse) return std::unexpected(core::Error("disque plein"));
      return {};
    };
  }
};

TEST(TestAutosave, WritesOnceAfterAnArrivalAndOnlyWhenAsked) {
  for (const bool asked : {false, true}) {
    test::SampleField sample;
    ASSERT_TRUE(sample.start());
    Journal journal;
    journal.install(sample.explore());
    sample.explore().autosave = asked;
    sample.frame();
    sample.frame();
    EXPECT_EQ(journal.written, asked ? 1 : 0);
    // A new arrival asks again; a failed write leaves the game going.
    arrive_explore(sample.explore(), sample.field(), sample.assets());
    journal.refuse = true;
    sample.frame();
    EXPECT_EQ(journal.written, asked ? 2 : 0);
    EXPECT_FALSE(sample.field().outbox().pending);
  }
}

// The sample's AREA records: any area entered pays 10 gold.
test::Files area_records() {
  test::Files mods;
  test::CfgBinWriter w;
  w.entry(1,
          {raw_int(2), raw_int(0), raw_int(0), raw_int(99), raw_int(0), raw_int(2), raw_int(139U << 16U), raw_int(10)});
  mods["data/scenario/triggerM01.bin"] = w.build();
  return mods;
}

TEST(TestWalk, StepsGoToTheirMapThenEnterAnAreaOrTalk) {
  test::SampleField sample;
  ASSERT_TRUE(sample.start(area_records()));
  Field& field = sample.field();
  TestWalk& walk = sample.explore().test_walk;
  walk.walk = "M01 : A12 , M01:2, bad, M01:T3, M02:1";
  walk.talk = "77";  // nobody: reported, and the frame goes on
  field.saved().gold = 0;

  sample.frame();
  EXPECT_EQ(walk.steps.size(), 4U) << "the talk's step went first; the step that does not parse was dropped";

  sample.frame();
  EXPECT_EQ(field.per_map().current_area, 12);
  EXPECT_EQ(field.saved().gold, 10U) << "the area's records ran";

  sample.frame();
  EXPECT_TRUE(sample.explore().talk.talk.dialogue) << "character 2 speaks";
  sample.explore().talk.talk.dialogue.reset();
  sample.explore().talk.talk.talking.reset();

  sample.frame();
  EXPECT_EQ(sample.explore().trick_request, 3U) << "the group tricks start it";

  sample.frame();
  ASSERT_TRUE(field.outbox().pending);
  EXPECT_EQ(field.outbox().pending->destination, "M02");
  EXPECT_TRUE(field.outbox().pending->spawn);
  // The change did not happen (the story kept the hero here): the step is given up.
  field.outbox().pending.reset();
  sample.frame();
  EXPECT_TRUE(walk.steps.empty());
  EXPECT_FALSE(field.outbox().pending);
}

TEST(TestWalk, TakeWarpLeavesTheStartMapByItsExitOnTheFirstFreeFrameOnly) {
  struct Row {
    const char* value;
    bool taken;
  };
  for (const Row& r : std::vector<Row>{{"0", true}, {"1", false}, {"x", false}, {"-1", false}}) {
    test::SampleField sample;
    ASSERT_TRUE(sample.start());
    sample.explore().test_walk.take_warp = r.value;
    sample.frame();
    ASSERT_EQ(sample.field().outbox().pending.has_value(), r.taken) << r.value;
    if (r.taken) {
      EXPECT_EQ(sample.field().outbox().pending->destination, "M02");
    }
    sample.field().outbox().pending.reset();
    sample.frame();
    EXPECT_FALSE(sample.field().outbox().pending) << r.value << ": read once";
  }
}

TEST(TestWalk, TargetsDecodeByTheirRanges) {
  EXPECT_EQ(decode_target(5), (Target{TargetKind::Character, 5}));
  EXPECT_EQ(decode_target(-1), (Target{TargetKind::Character, -1}));
  EXPECT_EQ(decode_target(-1012), (Target{TargetKind::Area, 12}));
  EXPECT_EQ(decode_target(-2003), (Target{TargetKind::Doorway, 3}));
  EXPECT_EQ(decode_target(-3007), (Target{TargetKind::Trick, 7}));
  EXPECT_EQ(decode_target(std::numeric_limits<std::int32_t>::min()).kind, TargetKind::Trick);
}

}  // namespace
}  // namespace lumo::field
