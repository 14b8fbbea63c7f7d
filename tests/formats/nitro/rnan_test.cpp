/*
 * Writes RNAN animation files in memory and checks rnan::parse, then checks playback on animations
 * built directly. Parsing reads frames, whose element kind decides which parts of a transform are
 * stored, along with play modes and labels. Rnan::frame_at takes an animation and a tick and
 * returns a pointer into that animation's frames, with the play mode deciding the order, the
 * repeat and the frame held at the end.
 */
#include "formats/nitro/rnan.hpp"

#include <cstdint>
#include <numbers>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/byte_writer.hpp"
#include "support/nitro_2d_writer.hpp"
#include "support/nitro_writer.hpp"
#include "support/prefixes.hpp"

namespace lumo::formats::nitro {
namespace {

using test::AnimationDesc;
using test::element_0;
using test::element_1;
using test::element_2;
using test::nitro_2d_file;
using test::nitro_section;
using Buffer = std::vector<std::uint8_t>;

TEST(Rnan, ReadsAnimationsOfEachElementKind) {
  const auto file = nitro_2d_file(
      "RNAN", {test::knba_block({
                   {.frames = {{5, element_0(3)}, {6, element_0(4)}}, .kind = 0, .mode = 2, .loop_start = 1},
                   {.frames = {{7, element_1(9, 0x4000, 0x1000, 0x2000, -5, 6)}}, .kind = 1, .mode = 3},
                   {.frames = {{8, element_2(2, 100, -100)}}, .kind = 2, .mode = 4},
                   {.frames = {}, .kind = 7, .mode = 1},
               }),
               test::lbal_block({"walk", "turn"})});
  // The file has four animations but only two labels: the counts need not agree.
  const auto r = rnan::parse(file).value();
  ASSERT_EQ(r.animations.size(), 4u);
  const auto& a = r.animations[0];
  EXPECT_EQ(a.mode, PlayMode::ForwardLoop);
  EXPECT_EQ(a.loop_start, 1u);
  EXPECT_EQ(a.frames, (std::vector<RnanFrame>{{.cell = 3, .duration = 5}, {.cell = 4, .duration = 6}}));
  const auto& turned = r.animations[1].frames.at(0);
  EXPECT_EQ(r.animations[1].mode, PlayMode::PingPong);
  EXPECT_EQ(turned.cell, 9u);
  EXPECT_EQ(turned.duration, 7u);
  // Rotation is a fraction of a full turn of 0x10000, so 0x4000 is a quarter turn. Scale has 12
  // fraction bits: 0x1000 is 1 and 0x2000 is 2.
  EXPECT_FLOAT_EQ(turned.rotation, std::numbers::pi_v<float> / 2);
  EXPECT_EQ(turned.scale, (std::array<float, 2>{1.0f, 2.0f}));
  EXPECT_EQ(turned.translation, (std::array<std::int16_t, 2>{-5, 6}));
  // Kind 2 stores a cell and a translation; rotation and scale keep the defaults of RnanFrame.
  EXPECT_EQ(r.animations[2].frames.at(0), (RnanFrame{.cell = 2, .duration = 8, .translation = {100, -100}}));
  EXPECT_EQ(r.animations[2].mode, PlayMode::PingPongLoop);
  EXPECT_TRUE(r.animations[3].frames.empty()) << "a kind nobody reads is no error";
  EXPECT_EQ(r.labels, (std::vector<std::string>{"walk", "turn"}));
  test::expect_prefixes_fail(file, [](Bytes d) { return rnan::parse(d); });
}

TEST(Rnan, Errors) {
  const auto with = [](std::uint32_t mode, std::uint16_t kind) {
    // One frame is needed for the kind to matter: an unknown kind is refused only when an element
    // has to be read, while an animation without frames passes.
    return nitro_2d_file("RNAN", {test::knba_block({{.frames = {{1, Buffer(16)}}, .kind = kind, .mode = mode}})});
  };
  const auto knba = test::knba_block({{.frames = {{1, element_0(1)}}}});
  const auto body = [&](std::size_t n) {
    // Keeps n body bytes in a new block of 8 + n bytes. The body holds 0x18 bytes of header, a
    // 16-byte animation record, an 8-byte frame record and then the element. For body(0x18 + 15)
    // the block is 0x2F long, so the last word of the animation record, at 0x2C, is cut.
    return nitro_2d_file(
        "RNAN", {nitro_section("KNBA", Buffer(knba.begin() + 8, knba.begin() + 8 + static_cast<std::ptrdiff_t>(n)))});
  };
  // 17 animations that each play the same 65535 frames: more than a bank may hold.
  const auto shared = [] {
    test::ByteWriter w;
    w.u16(17).u16(0).u32(0x18).u32(0x18 + 17 * 16).u32(0x18 + 17 * 16 + 8).u32(0).u32(0);
    // The records all point at frame offset 0, so one run of about 512 KiB stands for 17 * 65535 =
    // 1114095 frames. The limit of 1048576 thus has to apply to the total over all animations, as
    // the block's size does not bound it. Sixteen animations would give 1048560 and stay under it.
    for (int i = 0; i < 17; ++i) w.u16(0xFFFF).u16(0).u16(0).u16(0).u32(1).u32(0);
    w.fill(8 * 0xFFFF + 2);
    return nitro_2d_file("RNAN", {nitro_section("KNBA", w.data())});
  }();
  const struct Case {
    std::string what;
    Buffer file;
    ReadError error;
  } cases[] = {
      {"other magic", nitro_2d_file("RECN", {knba}), ReadError::invalid("signature RNAN absente")},
      {"no animation block", nitro_2d_file("RNAN", {test::lbal_block({})}),
       ReadError::invalid("RNAN : bloc KNBA absent")},
      {"mode 0", with(0, 0), ReadError::invalid("RNAN : mode de lecture 0")},
      {"mode 5", with(5, 0), ReadError::invalid("RNAN : mode de lecture 5")},
      {"mode -1", with(0xFFFFFFFF, 0), ReadError::invalid("RNAN : mode de lecture 4294967295")},
      {"element kind 3", with(1, 3), ReadError::invalid("RNAN : type d'élément 3")},
      {"no animation table", body(3), ReadError::out_of_bounds(12, 4, 11)},
      {"no frame table", body(11), ReadError::out_of_bounds(16, 4, 19)},
      {"no element data", body(15), ReadError::out_of_bounds(20, 4, 23)},
      {"animation record cut", body(0x18 + 15), ReadError::out_of_bounds(0x2C, 4, 0x2F)},
      {"frame record cut", body(0x18 + 16 + 5), ReadError::out_of_bounds(0x34, 2, 0x35)},
      {"element cut", body(0x18 + 16 + 8 + 1), ReadError::out_of_bounds(0x38, 2, 0x39)},
      {"animations sharing one frame run", shared, ReadError::invalid("RNAN : plus de 1048576 images")},
  };
  for (const auto& c : cases) {
    const auto r = rnan::parse(c.file);
    ASSERT_FALSE(r.has_value()) << c.what;
    EXPECT_EQ(r.error(), c.error) << c.what << ": " << r.error().message();
  }
}

RnanAnimation animation(PlayMode mode, std::vector<std::uint16_t> durations, std::uint16_t loop_start = 0) {
  RnanAnimation a;
  a.mode = mode;
  a.loop_start = loop_start;
  for (std::size_t i = 0; i < durations.size(); ++i) {
    // The cell repeats the frame's index, and durations are in ticks.
    a.frames.push_back({.cell = static_cast<std::uint16_t>(i), .duration = durations[i]});
  }
  return a;
}

TEST(Rnan, FrameAtFollowsThePlayMode) {
  using enum PlayMode;
  // Ping-pong plays an order of positions: for four frames 0, 1, 2, 3, 2, 1, without repeating
  // either end, so the one-way form rests on frame 1. Two frames have no way back and play 0, 1.
  // loop_start is a position in that order, not a frame index: position 4 of the six repeats 2, 1.
  // A start past the order shows the last frame afterwards, which for three ping-pong frames is 2,
  // although the order itself ends on 1.
  const struct Case {
    std::string what;
    // Zero durations take no ticks: {0, 2, 0, 1} loops over three ticks as 1, 1, 3. If the
    // durations add up to 0, frame 0 is shown, so there is no division by an empty loop length.
    RnanAnimation animation;
    // The frame shown at ticks 0, 1, 2, …
    std::vector<std::size_t> frames;
  } cases[] = {
      {"forward", animation(Forward, {4, 4, 4}), {0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2, 2, 2, 2, 2, 2, 2}},
      {"forward loop from 0", animation(ForwardLoop, {4, 4, 4}), {0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2, 2, 0, 0, 0, 0, 1}},
      {"forward loop from 1", animation(ForwardLoop, {4, 4, 4}, 1), {0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                                                     2, 1, 1, 1, 1, 2, 2, 2, 2, 1}},
      {"ping-pong stops on frame 1", animation(PingPong, {1, 1, 1, 1}), {0, 1, 2, 3, 2, 1, 1, 1, 1}},
      {"ping-pong loop", animation(PingPongLoop, {1, 1, 1, 1}), {0, 1, 2, 3, 2, 1, 0, 1, 2, 3, 2, 1, 0}},
      {"ping-pong loop from position 4", animation(PingPongLoop, {1, 1, 1, 1}, 4), {0, 1, 2, 3, 2, 1, 2, 1, 2, 1}},
      {"ping-pong of two frames plays forward", animation(PingPongLoop, {1, 2}), {0, 1, 1, 0, 1, 1, 0}},
      {"ping-pong of two frames stops on the last", animation(PingPong, {1, 2}), {0, 1, 1, 1, 1}},
      {"loop start past the order shows the last frame", animation(ForwardLoop, {1, 1, 1}, 9), {0, 1, 2, 2, 2, 2}},
      {"loop start past a ping-pong order", animation(PingPongLoop, {1, 1, 1}, 9), {0, 1, 2, 1, 2, 2, 2}},
      {"all durations 0", animation(PingPongLoop, {0, 0, 0}), {0, 0, 0}},
      {"zero-length frames are never shown", animation(ForwardLoop, {0, 2, 0, 1}), {1, 1, 3, 1, 1, 3}},
      {"one frame", animation(ForwardLoop, {3}), {0, 0, 0, 0, 0}},
  };
  for (const auto& c : cases) {
    for (std::uint32_t t = 0; t < c.frames.size(); ++t) {
      const RnanFrame* f = Rnan::frame_at(c.animation, t);
      ASSERT_NE(f, nullptr) << c.what;
      // The result points into the animation's own vector, so the pointer difference is the frame
      // index. The case table must therefore outlive the pointer.
      EXPECT_EQ(f - c.animation.frames.data(), static_cast<std::ptrdiff_t>(c.frames[t])) << c.what << " at tick " << t;
    }
  }
  // No frames means a null result, which callers have to check before use. Only null is tested
  // here because the animation is a temporary.
  EXPECT_EQ(Rnan::frame_at(animation(ForwardLoop, {}), 0), nullptr);
}

TEST(Rnan, FrameAtSumsDurationsPastThirtyTwoBits) {
  // 65535 frames of 65535 ticks there and back last 131068 × 65535 ticks, more
  // than 2^32: the last tick a caller can ask is still on the way back.
  const auto a = animation(PlayMode::PingPong, std::vector<std::uint16_t>(65535, 65535));
  const RnanFrame* f = Rnan::frame_at(a, 0xFFFFFFFF);
  ASSERT_NE(f, nullptr);
  // 0xFFFFFFFF is 65535 * 65537, so this is the first tick of position 65537. The order has 2 *
  // 65535 - 2 = 131068 positions, and on the way back position p shows frame 131068 - p, here
  // 65531. A total held in 32 bits would wrap and pick another frame.
  EXPECT_EQ(f - a.frames.data(), 131068 - 65537);
  // On a boundary the next frame is already showing: after three full durations the index is 3,
  // not 2.
  EXPECT_EQ(Rnan::frame_at(a, 65535 * 3) - a.frames.data(), 3);
}

}  // namespace
}  // namespace lumo::formats::nitro
