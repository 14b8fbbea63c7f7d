/*
 * Checks the calculations behind the closing animation: which two frames to blend at a given time,
 * how figurine bones pair with those of the skeleton, how a sampled pose is carried over, and how
 * the wings scale. The functions take plain values and return results, so nothing has to be loaded
 * or called in order.
 */
#include "runtime/party/town/finale.hpp"

#include <glm/gtc/matrix_transform.hpp>
#include <gtest/gtest.h>

namespace lumo::party::finale {
namespace {

TEST(Finale, StartFramesHoldOnTheLast) {
  EXPECT_EQ(start_frames(20, frames_of(1.7F)), (FramePick{19, 19, 0}));
  EXPECT_EQ(start_frames(20, frames_of(5.0F)), (FramePick{19, 19, 0}));
  // A longer run of 100 frames holds at 50, not at its last frame.
  EXPECT_EQ(start_frames(100, frames_of(4.7F)), (FramePick{50, 50, 0}));
  EXPECT_EQ(start_frames(100, 0).first, 1U);
  const FramePick mid = start_frames(100, 5);  // 0.18 × 5 + 1 = 1.9
  EXPECT_EQ(mid.first, 1U);
  EXPECT_EQ(mid.second, 2U);
  EXPECT_NEAR(mid.fraction, 0.9F, 1e-5);
  // With fewer than two frames there is nothing to blend, so the default pick comes back.
  EXPECT_EQ(start_frames(1, frames_of(2.0F)), FramePick{});
  EXPECT_EQ(start_frames(0, frames_of(2.0F)), FramePick{});
  EXPECT_EQ(start_frames(20, std::numeric_limits<float>::quiet_NaN()), (FramePick{1, 2, 0}));
}

TEST(Finale, BonesAndRatio) {
  const std::vector<std::string> figurine{"root", "p_b000", "usiro", "hair", "arm0L"};
  const std::vector<std::string> skeleton{"root", "arm1L", "d_b000", "waist"};
  // The result has one entry per figurine bone, holding the matching skeleton index or nothing.
  // Names need not be equal: "p_b000" finds "d_b000" at 2 and "arm0L" finds "arm1L" at 1.
  EXPECT_EQ(bone_map(figurine, skeleton),
            (std::vector<std::optional<std::size_t>>{0, 2, std::nullopt, std::nullopt, 1}));
  EXPECT_FLOAT_EQ(height_ratio(3.0F, 1.5F), 2.0F);
  EXPECT_FLOAT_EQ(height_ratio(std::nullopt, 2.0F), 0.5F);
  // A missing height counts as 1, and a zero divisor is raised to 0.001, which gives 1000 rather
  // than infinity.
  EXPECT_FLOAT_EQ(height_ratio(1.0F, 0.0F), 1000.0F);
  EXPECT_FLOAT_EQ(height_ratio(2.0F, std::nullopt), 2.0F);
}

TEST(Finale, RetargetCarriesTheMoveOver) {
  const std::vector<RestBone> figurine{{{0, 2, 0}, glm::quat(1, 0, 0, 0), {1, 1, 1}}, {{5, 0, 0}, {}, {2, 2, 2}}};
  const std::vector<RestBone> skeleton{{{0, 1, 0}, glm::quat(1, 0, 0, 0), {1, 1, 1}}};
  const glm::mat4 turned = glm::rotate(glm::translate(glm::mat4(1.0F), {0, 1.5F, 0}), 1.0F, {0, 1, 0});
  const std::vector<glm::mat4> sampled{turned};
  const std::vector<std::optional<std::size_t>> map{0, std::nullopt};
  const auto locals = retarget(figurine, skeleton, sampled, map, 2.0F);
  ASSERT_EQ(locals.size(), 2U);
  // The sampled bone rises from 1 to 1.5; that 0.5 is doubled by the ratio and added to the
  // figurine's rest height of 2, giving 3.
  EXPECT_NEAR(locals[0][3][1], 2 + 2 * 0.5F, 1e-5);  // rest + ratio × the move
  EXPECT_NEAR(locals[0][0][0], std::cos(1.0F), 1e-5);
  // The second bone has no counterpart, so it keeps its rest position and scale.
  EXPECT_NEAR(locals[1][3][0], 5, 1e-6);
  EXPECT_NEAR(locals[1][0][0], 2, 1e-6);
  // A zero matrix has no direction to normalise.
  const std::vector<glm::mat4> flat{glm::mat4(0.0F)};  // no axes: the rest rotation
  const auto kept = retarget(figurine, skeleton, flat, map, 1.0F);
  EXPECT_NEAR(kept[0][0][0], 1, 1e-6);
}

TEST(Finale, WingsFollowTheBuild) {
  EXPECT_EQ(wings_scale({4096, 4096}), (std::pair<float, float>{1.0F, 1.0F}));
  // A measure of 0 gives a scale of 1, just as 4096 does, so the wings do not vanish.
  EXPECT_FLOAT_EQ(wings_scale({4096, 0}).second, 1.0F);
  const auto big = wings_scale({32767, 32767});
  EXPECT_GT(big.first, 1.0F);
  EXPECT_FLOAT_EQ(big.second, 2129.0F / 266.0F);
}

}  // namespace
}  // namespace lumo::party::finale
