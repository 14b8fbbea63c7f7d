// RNAN cell animation banks (".NANR"): animations whose frames each show one
// cell of a cell bank for a number of ticks (1/60 s), optionally moved, scaled
// and rotated.
//
// Blocks (offsets from the block's tag):
//   "KNBA" (required)
//     0x08 u16 number of animations; from 0x08: 0x0C u32 animation table,
//     0x10 u32 frame table, 0x14 u32 element data
//   "LBAL" (optional): the animation names
// Animation record (16 bytes): 0x00 u16 frame count, 0x02 u16 loop start,
//   0x04 u16 element kind, 0x08 u32 play mode 1-4, 0x0C u32 offset of its first
//   frame record from the frame table.
// Frame record (8 bytes): 0x00 u32 element offset from the element data,
//   0x04 u16 duration.
// Elements: kind 0 u16 cell; kind 1 u16 cell, u16 rotation (65536 a turn),
//   s32 scale x and y (4096 = 1), s16 x, s16 y; kind 2 u16 cell, u16 unused,
//   s16 x, s16 y.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "formats/bytes.hpp"

namespace lumo::formats::nitro {

enum class PlayMode : std::uint32_t {
  Forward = 1,
  ForwardLoop = 2,
  PingPong = 3,      // forward, then back
  PingPongLoop = 4,  // forward, then back, looping
};

struct RnanFrame {
  std::uint16_t cell = 0;
  std::uint16_t duration = 0;  // ticks
  std::array<float, 2> scale{1.0f, 1.0f};
  float rotation = 0;  // radians
  std::array<std::int16_t, 2> translation{};
  friend bool operator==(const RnanFrame&, const RnanFrame&) = default;
};

struct RnanAnimation {
  std::vector<RnanFrame> frames;
  // The position in the play order where a looping animation resumes.
  std::uint16_t loop_start = 0;
  PlayMode mode = PlayMode::Forward;
};

// The most frames a bank may hold in all its animations together; the limit
// stops animations that share one frame run from multiplying it into gigabytes.
inline constexpr std::uint64_t kMaxBankFrames = std::uint64_t{1} << 20;

struct Rnan {
  std::vector<RnanAnimation> animations;
  std::vector<std::string> labels;

  // The frame on screen `tick` ticks after the animation started; null only
  // when it has no frames. Sums of durations are 64-bit.
  static const RnanFrame* frame_at(const RnanAnimation& animation, std::uint32_t tick);
};

namespace rnan {

Read<Rnan> parse(Bytes data);

}  // namespace rnan

}  // namespace lumo::formats::nitro
