// beff particle effect files: the emitter's and the particles' key tracks.
//
// Header: nine u32 section offsets s0 … s8 with s0 = 36, s1 ≥ 37, strictly
// increasing, s8 below the file length. All offsets are absolute.
//   36  u32 offset G of the emitter track group (4 key-list offsets, then 4 u8
//       counts); 40 u32 offset of the spawn records; 48 u16 their count
//   s1  9 u32 key-list offsets of the particle tracks, then 9 u8 counts
//   s2  u32 rate list, u8 count, u8 rate spread, u8 interval
//   s3  3 u32 motion track lists, u32 direction list, 3 u8 counts, u8 count
//   s4  u8 duration, start, looping, clear at end
//   s5  8 setting bytes
//   s6  u32 word key list, u32 level key list, u8 count, u8 count
//   s7, s8: short form when s8 − s7 = 8 (s7: u32 size key list, u8 count;
//       s8: u32 value key list, u8 count), else the long form (s7: u32 size
//       list, u32 size key list, u8 count, u8 count; s8 + 4: u32 value key
//       list, u8 count)
// Records: key 8 bytes (u32 tick, f32); rate key 8 (u32 tick, u32 count);
// 3-component key 16 (u32 tick, 3 f32); spread key 12 (u32 tick, f32, f32);
// word key 8 (u32, u32); level key 8 (u32, u32 capped at 31); spawn 28 (u32
// delay, 3 f32 position, 3 u32 kept as read).
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "formats/bytes.hpp"

namespace lumo::formats {

struct BeffKey {
  std::uint32_t time = 0;
  float value = 0;
  friend bool operator==(const BeffKey&, const BeffKey&) = default;
};

struct BeffRateKey {
  std::uint32_t time = 0;
  float count = 0;  // a u32 in the file
  friend bool operator==(const BeffRateKey&, const BeffRateKey&) = default;
};

struct BeffKey3 {
  std::uint32_t time = 0;
  float x = 0;
  float y = 0;
  float z = 0;
  friend bool operator==(const BeffKey3&, const BeffKey3&) = default;
};

struct BeffSpreadKey {
  std::uint32_t time = 0;
  float value = 0;
  float spread = 0;  // percent
  friend bool operator==(const BeffSpreadKey&, const BeffSpreadKey&) = default;
};

struct BeffWordKey {
  std::uint32_t time = 0;
  std::uint32_t value = 0;
  friend bool operator==(const BeffWordKey&, const BeffWordKey&) = default;
};

struct BeffLevelKey {
  std::uint32_t time = 0;
  std::uint8_t level = 0;  // min(file value, 31)
  friend bool operator==(const BeffLevelKey&, const BeffLevelKey&) = default;
};

struct BeffSpawn {
  std::uint32_t delay = 0;
  std::array<float, 3> position{};
  std::array<std::uint32_t, 3> extra{};
  friend bool operator==(const BeffSpawn&, const BeffSpawn&) = default;
};

struct Beff {
  std::array<std::vector<BeffKey>, 4> emitter_tracks;
  std::vector<BeffSpawn> spawns;
  std::array<std::vector<BeffKey>, 9> particle_tracks;
  std::vector<BeffRateKey> rate;
  std::uint8_t rate_spread = 0;
  std::uint8_t interval = 0;
  std::array<std::vector<BeffKey>, 3> motion_tracks;
  std::vector<BeffKey3> direction;
  std::uint8_t duration = 0;
  std::uint8_t start = 0;
  bool looping = false;
  bool clear_at_end = false;
  std::array<std::uint8_t, 8> settings{};
  std::vector<BeffWordKey> word_keys;
  std::vector<BeffLevelKey> level_keys;
  std::vector<BeffKey3> size;  // in the short form the one key (1, 1.0, 1.0, 0.0)
  std::vector<BeffKey3> size_keys;
  std::vector<BeffSpreadKey> value_keys;
  bool short_form = false;
  friend bool operator==(const Beff&, const Beff&) = default;
};

namespace beff {

Read<Beff> parse(Bytes data);

// The track at tick t, interpolated linearly between the keys around it; the
// first value before the first key, the last after the last; 0 without keys.
float sample(std::span<const BeffKey> keys, float t);
float sample(std::span<const BeffRateKey> keys, float t);
// The same for each of x, y and z; (0, 0, 0) without keys.
std::array<float, 3> sample_vec3(std::span<const BeffKey3> keys, float t);

}  // namespace beff

}  // namespace lumo::formats
