/*
 * Runs hero tricks from start_trick to their end and checks the motions played, the service calls
 * made and the fallback for absent animation files. A test builds a table of files, loads a Hero
 * from it, starts a trick on a TrickState and lets `play` step update_trick until the state's
 * `trick` is empty. The hero's `motions_` and the TrickState carry over between the tricks of one
 * test, so leftovers of an earlier trick would show in a later one.
 */
#include "runtime/hero/tricks.hpp"

#include <sstream>

#include <gtest/gtest.h>

#include "config/language.hpp"
#include "support/chara_writer.hpp"
#include "support/fake_gpu.hpp"
#include "support/table_store.hpp"

namespace lumo::hero {
namespace {

using test::TableStore;

// Writes each service call as one line of text, so a test can compare the calls and their order in
// one go.
class RecordingTricks : public TrickServices {
 public:
  void approach_enter() override { calls.push_back("enter"); }
  void approach_leave() override { calls.push_back("leave"); }
  void sound_effect(std::uint32_t archive, std::uint32_t index) override {
    calls.push_back(fmt::format("se {} {}", archive, index));
  }
  void trick_story(const std::array<std::uint32_t, 4>& tricks, std::int32_t area) override {
    calls.push_back(fmt::format("story {} {} {} {} @{}", tricks[0], tricks[1], tricks[2], tricks[3], area));
  }
  std::vector<std::string> calls;
};

class TrickTest : public ::testing::Test {
 protected:
  // The error text compared below is French, so the language is set before each test.
  void SetUp() override { config::apply_language(config::Language::builtin(config::Lang::Fr)); }

  // Plays until the chain ends; the motions played, in order.
  std::vector<std::string> play(TrickState& state, Hero& hero, const Assets& assets) {
    // Starts with the motion start_trick has already set, since the loop records only changes.
    std::vector<std::string> seen{state.anim};
    std::ostringstream err;
    // At most 200 × 0.05 = 10 s are played, so a trick that never ends cannot hang the test.
    for (int frame = 0; frame < 200 && state.trick; ++frame) {
      update_trick(state, hero, assets, true, 0.05f, services, 7, false, err);
      if (state.anim != seen.back()) seen.push_back(state.anim);
    }
    return seen;
  }

  testing::FakeGpu gpu;
  gfx::Textures textures;
  RecordingTricks services;
};

TEST_F(TrickTest, MotionsOfEachTrickOnly) {
  auto files = test::hero_fixture("fr");
  const auto still = [](const char* name) { return test::still_animation(name, 8); };
  files["data/chara/sg03m.chr/sigusa.nsbca"] = still("sigusa");
  files["data/chara/sg03m.chr/in.nsbca"] = still("in");
  files["data/chara/sg05m.chr/in.nsbca"] = still("in");
  files["data/chara/sg05m.chr/loop.nsbca"] = still("loop");
  files["data/chara/sg05m.chr/out.nsbca"] = still("out");
  files["data/chara/sg06m.chr/in.nsbca"] = still("in");
  files["data/chara/sg06m.chr/out.nsbca"] = still("out");
  const TableStore store(files);
  auto hero = Hero::load(gpu, store.assets(), textures, field::Appearance{});
  ASSERT_TRUE(hero);

  TrickState state;
  start_trick(state, *hero, store.assets(), true, 3, services);
  EXPECT_EQ(play(state, *hero, store.assets()), (std::vector<std::string>{"sigusa", "stand"})) << "sigusa only";
  start_trick(state, *hero, store.assets(), true, 5, services);
  EXPECT_EQ(play(state, *hero, store.assets()), (std::vector<std::string>{"in", "loop", "out", "stand"}))
      << "after a sigusa trick, in/loop/out plays in";
  start_trick(state, *hero, store.assets(), true, 6, services);
  EXPECT_EQ(play(state, *hero, store.assets()), (std::vector<std::string>{"in", "stand"}))
      << "no loop: the trick ends after in, never an earlier trick's loop";
  EXPECT_FALSE(hero->motions_->contains("loop"));

  // A missing folder falls back to stand instead of replaying the last trick.
  start_trick(state, *hero, store.assets(), true, 40, services);
  EXPECT_EQ(state.anim, "in");
  EXPECT_FALSE(hero->motions_->contains("in"));
  // `play` also returns at its frame limit, so the check of `trick` after it is what proves the
  // end.
  play(state, *hero, store.assets());
  EXPECT_FALSE(state.trick);
}

TEST_F(TrickTest, ChainsAskTheStoryOnce) {
  auto files = test::hero_fixture("fr");
  files["data/chara/sg03m.chr/sigusa.nsbca"] = test::still_animation("sigusa", 8);
  files["data/chara/sg12m.chr/sigusa.nsbca"] = test::still_animation("sigusa", 8);
  const TableStore store(files);
  auto hero = Hero::load(gpu, store.assets(), textures, field::Appearance{});
  ASSERT_TRUE(hero);
  TrickState state;
  state.next = {12};
  start_trick(state, *hero, store.assets(), true, 3, services);
  play(state, *hero, store.assets());
  // Trick 3 runs into trick 12: there are two enters, but one leave and one story call close the
  // whole chain. The story gets both numbers, the unused slots at 0, and the area 7 that `play`
  // passes.
  EXPECT_EQ(services.calls, (std::vector<std::string>{"enter", "enter", "se 100 71", "leave", "story 3 12 0 0 @7"}));
  EXPECT_EQ(state.anim, "stand");
  EXPECT_FALSE(state.anim_once);

  // A motion of speed 0 ends the trick instead of holding the field in it.
  (*hero->motions_)["sigusa"].speed = 0.0f;
  TrickState stuck;
  // Filled by hand because start_trick changes `motions_`, which could undo the speed set above.
  // One update must then be enough to end the trick.
  stuck.trick = 3;
  stuck.anim = "sigusa";
  std::ostringstream err;
  update_trick(stuck, *hero, store.assets(), true, 0.05f, services, std::nullopt, true, err);
  EXPECT_FALSE(stuck.trick);
  EXPECT_EQ(err.str(), "tour du groupe 3 (zone aucune)\n");
  EXPECT_EQ(trick_sound(1), std::nullopt);
  EXPECT_EQ(trick_sound(13), 71U);
}

}  // namespace
}  // namespace lumo::hero
