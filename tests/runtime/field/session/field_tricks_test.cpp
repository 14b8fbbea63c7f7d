// The party's group tricks on the sample map: Cancel held and a direction
// pressed play the attitudes set for that direction on the hero's model, one
// after the other, while the hero stays where he is; the chain's end gives
// the frame back to free exploration.
#include "runtime/field/session/field_tricks.hpp"

#include <optional>

#include <gtest/gtest.h>

#include "runtime/input/input.hpp"
#include "support/chara_writer.hpp"
#include "support/sample_field.hpp"

namespace lumo::field {
namespace {

constexpr float DT = 1.0F / 30.0F;

class GroupTricks : public ::testing::Test {
 protected:
  void SetUp() override {
    test::Files mods;
    // Trick 2 has the one motion "sigusa" of four frames; trick 5 has no folder.
    mods["data/chara/sg02m.chr/sigusa.nsbca"] = test::still_animation("sigusa", 8);
    ASSERT_TRUE(sample_.start(mods));
    auto model = hero::Hero::load(sample_.gpu, sample_.assets(), sample_.textures, sample_.field().saved().look);
    ASSERT_TRUE(model) << model.error().to_string();
    hero_ = std::move(*model);
    // Up plays trick 2, Down the tricks of slots 3 to 6: 5, then 2.
    sample_.field().saved().attitudes = map::attitudes::Slots{2, 0, 0, 5, 2, 0, 0};
    sample_.explore().tricks = [this](Field& f, Explore& e, const FrameInput& in, float dt) {
      return tricks_.frame(f, e, in, dt);
    };
  }
  // One frame with Cancel held, and `press` pressed when given.
  std::vector<scene::Sound> frame(std::optional<input::Action> press = std::nullopt, glm::vec2 stick = {}) {
    input::Input keys{input::Bindings{}};
    keys.hold(input::Action::Cancel);
    if (press) keys.press(*press);
    return sample_.frame({.movement = stick, .input = &keys}, DT);
  }

  test::SampleField sample_;
  std::optional<hero::Hero> hero_;
  FieldTricks tricks_{sample_.assets(), [this]() -> std::optional<hero::Hero>& { return hero_; }, false};
};

TEST_F(GroupTricks, CancelGathersTheGroupAndUpPlaysItsTrickInPlace) {
  frame();
  EXPECT_TRUE(sample_.explore().band);
  EXPECT_FALSE(tricks_.state().trick);

  const Vec3 before = sample_.field().place().position;
  const auto sounds = frame(input::Action::Up);
  EXPECT_EQ(tricks_.state().trick, 2U);
  EXPECT_FALSE(sample_.explore().band);
  EXPECT_EQ(sample_.explore().motion.name, "sigusa");
  EXPECT_TRUE(sample_.explore().motion.once);
  // Trick 2's sound, archive 100.
  EXPECT_NE(std::find(sounds.begin(), sounds.end(), scene::Sound{scene::sound::Se{100, 90}}), sounds.end());

  // The stick does not walk him while the trick plays; the four frames of
  // the motion run out at its speed, and the chain ends.
  int frames = 0;
  while (tricks_.state().trick && frames < 300) {
    frame(std::nullopt, {0.0F, 1.0F});
    ++frames;
  }
  EXPECT_LT(frames, 300);
  EXPECT_EQ(sample_.field().place().position, before);
  EXPECT_EQ(sample_.explore().motion.name, "stand");
  EXPECT_TRUE(tricks_.state().done.empty()) << "the story was asked at the end of the chain";
}

TEST_F(GroupTricks, DownChainsItsTricksAndAMissingFolderEndsAtOnce) {
  frame(input::Action::Down);
  EXPECT_EQ(tricks_.state().trick, 5U);
  EXPECT_EQ(tricks_.state().next, (std::vector<std::uint32_t>{2}));
  // Its "in" falls back to the stand, which plays once.
  for (int k = 0; k < 60 && tricks_.state().trick == 5U; ++k) frame();
  EXPECT_EQ(tricks_.state().trick, 2U) << "trick 5 has no motion of its own and gives way to the next";
  EXPECT_EQ(tricks_.state().done, (std::vector<std::uint32_t>{5}));
}

TEST_F(GroupTricks, NothingPlaysWithoutCancelOrWithoutAModel) {
  input::Input keys{input::Bindings{}};
  keys.press(input::Action::Up);
  sample_.frame({.input = &keys}, DT);
  EXPECT_FALSE(tricks_.state().trick);
  EXPECT_FALSE(sample_.explore().band);

  hero_.reset();
  frame(input::Action::Up);
  EXPECT_FALSE(tricks_.state().trick);
}

}  // namespace
}  // namespace lumo::field
