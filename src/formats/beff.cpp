/*
 * Turns a beff file held in memory into a Beff value, and samples its key tracks at a given tick.
 * Parsing first proves the nine section offsets sound, then follows them to the key lists, each
 * read through one shared list reader that is given a record size and a record function. The first
 * read that falls outside the data ends the parse with that error, so no partly filled effect is
 * returned. Sampling needs only a span of keys and keeps no state.
 */
#include "formats/beff.hpp"

#include <bit>
#include <string>

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "core/try.hpp"

namespace lumo::formats::beff {
namespace {

// Reinterprets the four bytes instead of converting the number: 0x3F800000 becomes 1.0, where a
// numeric cast would give 1065353216.
Read<float> read_f32(Bytes data, std::uint64_t at) {
  LUMO_TRY_ASSIGN(const std::uint32_t raw, read_u32(data, at));
  return std::bit_cast<float>(raw);
}

// One record of each kind at `at`; every field is a checked read.
Read<BeffKey> read_key(Bytes d, std::uint64_t at) {
  BeffKey k;
  LUMO_TRY_ASSIGN(k.time, read_u32(d, at));
  LUMO_TRY_ASSIGN(k.value, read_f32(d, at + 4));
  return k;
}
Read<BeffRateKey> read_rate_key(Bytes d, std::uint64_t at) {
  BeffRateKey k;
  LUMO_TRY_ASSIGN(k.time, read_u32(d, at));
  LUMO_TRY_ASSIGN(const std::uint32_t count, read_u32(d, at + 4));
  // Stored as float so that sample_keys can interpolate it like any other track; whole counts stay
  // exact up to 2^24.
  k.count = static_cast<float>(count);
  return k;
}
Read<BeffKey3> read_key3(Bytes d, std::uint64_t at) {
  BeffKey3 k;
  LUMO_TRY_ASSIGN(k.time, read_u32(d, at));
  LUMO_TRY_ASSIGN(k.x, read_f32(d, at + 4));
  LUMO_TRY_ASSIGN(k.y, read_f32(d, at + 8));
  LUMO_TRY_ASSIGN(k.z, read_f32(d, at + 12));
  return k;
}
Read<BeffSpreadKey> read_spread_key(Bytes d, std::uint64_t at) {
  BeffSpreadKey k;
  LUMO_TRY_ASSIGN(k.time, read_u32(d, at));
  LUMO_TRY_ASSIGN(k.value, read_f32(d, at + 4));
  LUMO_TRY_ASSIGN(k.spread, read_f32(d, at + 8));
  return k;
}
Read<BeffWordKey> read_word_key(Bytes d, std::uint64_t at) {
  BeffWordKey k;
  LUMO_TRY_ASSIGN(k.time, read_u32(d, at));
  LUMO_TRY_ASSIGN(k.value, read_u32(d, at + 4));
  return k;
}
Read<BeffLevelKey> read_level_key(Bytes d, std::uint64_t at) {
  BeffLevelKey k;
  LUMO_TRY_ASSIGN(k.time, read_u32(d, at));
  LUMO_TRY_ASSIGN(const std::uint32_t level, read_u32(d, at + 4));
  // The cap comes before the narrowing: a file value of 256 gives 31, while casting first would
  // give 0.
  k.level = static_cast<std::uint8_t>(std::min<std::uint32_t>(level, 31));
  return k;
}
Read<BeffSpawn> read_spawn(Bytes d, std::uint64_t at) {
  BeffSpawn s;
  LUMO_TRY_ASSIGN(s.delay, read_u32(d, at));
  for (std::uint64_t i = 0; i < 3; ++i) {
    LUMO_TRY_ASSIGN(s.position[i], read_f32(d, at + 4 + 4 * i));
  }
  for (std::uint64_t i = 0; i < 3; ++i) {
    // The extra words start at 16, after the delay (4 bytes) and the position (12), and end the
    // record at 28.
    LUMO_TRY_ASSIGN(s.extra[i], read_u32(d, at + 16 + 4 * i));
  }
  return s;
}

// `count` records of `size` bytes from `offset`.
template <typename Record, typename ReadRecord>
Read<std::vector<Record>> read_records(Bytes d, std::uint64_t offset, std::uint64_t count, std::uint64_t size,
                                       ReadRecord read_record) {
  // Grows as records are read instead of reserving `count`, so a wrong count fails at its first
  // record outside the data. A count of 0 gives an empty list without looking at `offset`.
  std::vector<Record> out;
  for (std::uint64_t i = 0; i < count; ++i) {
    LUMO_TRY_ASSIGN(auto r, read_record(d, offset + size * i));
    out.push_back(r);
  }
  return out;
}

// A list whose offset is the u32 at `offset_at` and whose count is the byte at `count_at`.
template <typename Record, typename ReadRecord>
Read<std::vector<Record>> read_list(Bytes d, std::uint64_t offset_at, std::uint64_t count_at, std::uint64_t size,
                                    ReadRecord read_record) {
  // The offset is absolute, not relative to the section that holds it. It widens to 64 bits in
  // read_records, so adding record positions to it cannot wrap.
  LUMO_TRY_ASSIGN(const std::uint32_t offset, read_u32(d, offset_at));
  LUMO_TRY_ASSIGN(const std::uint8_t count, read_u8(d, count_at));
  return read_records<Record>(d, offset, count, size, read_record);
}

Read<std::vector<BeffKey>> read_track(Bytes d, std::uint64_t offset_at, std::uint64_t count_at) {
  return read_list<BeffKey>(d, offset_at, count_at, 8, read_key);
}

// Expects keys in ascending time. The member pointer picks the component, so one routine serves
// plain, rate and 3-component keys.
template <typename Key>
float sample_keys(std::span<const Key> keys, float t, float Key::*value) {
  if (keys.empty()) return 0.0f;
  if (t <= static_cast<float>(keys.front().time)) return keys.front().*value;
  for (std::size_t i = 0; i + 1 < keys.size(); ++i) {
    const float t0 = static_cast<float>(keys[i].time);
    const float t1 = static_cast<float>(keys[i + 1].time);
    // Strict, so a tick equal to a key's time moves on to the next segment. With times 0, 10, 10,
    // 20, tick 10 skips two segments and gives the second key at 10, which makes a clean step.
    if (t < t1) {
      const float f = t1 > t0 ? (t - t0) / (t1 - t0) : 1.0f;
      // With keys (10, 2.0) and (20, 4.0), tick 15 gives f = 0.5 and (4.0 - 2.0) * 0.5 + 2.0 =
      // 3.0.
      return (keys[i + 1].*value - keys[i].*value) * f + keys[i].*value;
    }
  }
  return keys.back().*value;
}

}  // namespace

float sample(std::span<const BeffKey> keys, float t) { return sample_keys(keys, t, &BeffKey::value); }
float sample(std::span<const BeffRateKey> keys, float t) { return sample_keys(keys, t, &BeffRateKey::count); }

std::array<float, 3> sample_vec3(std::span<const BeffKey3> keys, float t) {
  return {sample_keys(keys, t, &BeffKey3::x), sample_keys(keys, t, &BeffKey3::y), sample_keys(keys, t, &BeffKey3::z)};
}

Read<Beff> parse(Bytes data) {
  std::array<std::uint32_t, 9> s{};
  for (std::uint64_t k = 0; k < 9; ++k) {
    LUMO_TRY_ASSIGN(s[k], read_u32(data, 4 * k));
  }
  // With the strict order checked next, s[1] >= 37 puts s[8] at 44 or more and the file at 45
  // bytes or more. The u32 reads at 36 and 40 therefore fit, but the u16 at 48 may not.
  bool sound = s[0] == 36 && s[1] >= 37 && s[8] < data.size();
  for (std::size_t k = 1; k < 8; ++k) sound = sound && s[k] < s[k + 1];
  if (!sound) return invalid("beff : en-tête inattendu [{}]", fmt::join(s, ", "));

  Beff out;
  LUMO_TRY_ASSIGN(const std::uint64_t group, read_u32(data, 36));
  for (std::uint64_t k = 0; k < 4; ++k) {
    // Four u32 offsets fill the first 16 bytes of the group, so the count of track k is the byte
    // at 16 + k.
    LUMO_TRY_ASSIGN(out.emitter_tracks[k], read_track(data, group + 4 * k, group + 16 + k));
  }

  LUMO_TRY(check(data, 48, 2));
  LUMO_TRY_ASSIGN(const std::uint32_t spawns, read_u32(data, 40));
  LUMO_TRY_ASSIGN(const std::uint16_t spawn_count, read_u16(data, 48));
  LUMO_TRY_ASSIGN(out.spawns, read_records<BeffSpawn>(data, spawns, spawn_count, 28, read_spawn));

  // Same layout with nine tracks: 9 * 4 = 36 bytes of offsets, then the counts.
  for (std::uint64_t k = 0; k < 9; ++k) {
    LUMO_TRY_ASSIGN(out.particle_tracks[k],
                    read_track(data, std::uint64_t{s[1]} + 4 * k, std::uint64_t{s[1]} + 36 + k));
  }
  LUMO_TRY_ASSIGN(out.rate, read_list<BeffRateKey>(data, s[2], std::uint64_t{s[2]} + 4, 8, read_rate_key));
  for (std::uint64_t k = 0; k < 3; ++k) {
    LUMO_TRY_ASSIGN(out.motion_tracks[k], read_track(data, std::uint64_t{s[3]} + 4 * k, std::uint64_t{s[3]} + 16 + k));
  }
  // The direction list shares the section with the three motion tracks: its offset is the fourth
  // u32, at 12, and its count the fourth byte, at 19.
  LUMO_TRY_ASSIGN(out.direction,
                  read_list<BeffKey3>(data, std::uint64_t{s[3]} + 12, std::uint64_t{s[3]} + 19, 16, read_key3));
  LUMO_TRY_ASSIGN(out.word_keys, read_list<BeffWordKey>(data, s[6], std::uint64_t{s[6]} + 8, 8, read_word_key));
  LUMO_TRY_ASSIGN(out.level_keys,
                  read_list<BeffLevelKey>(data, std::uint64_t{s[6]} + 4, std::uint64_t{s[6]} + 9, 8, read_level_key));

  const std::uint64_t s7 = s[7], s8 = s[8];
  // The gap between the two sections selects the layout: s7 = 200 and s8 = 208 is short, s8 = 212
  // is long. The subtraction cannot wrap because the header check made s7 < s8.
  out.short_form = s8 - s7 == 8;
  if (out.short_form) {
    // This form stores no size list; the single key makes sample_vec3 return (1, 1, 0) at every
    // tick, so callers need no special case.
    out.size = {BeffKey3{1, 1.0f, 1.0f, 0.0f}};
    LUMO_TRY_ASSIGN(out.size_keys, read_list<BeffKey3>(data, s7, s7 + 4, 16, read_key3));
    LUMO_TRY_ASSIGN(out.value_keys, read_list<BeffSpreadKey>(data, s8, s8 + 4, 12, read_spread_key));
  } else {
    LUMO_TRY_ASSIGN(out.size, read_list<BeffKey3>(data, s7, s7 + 8, 16, read_key3));
    LUMO_TRY_ASSIGN(out.size_keys, read_list<BeffKey3>(data, s7 + 4, s7 + 9, 16, read_key3));
    // In the long form the list offset sits four bytes into the section, and the word before it is
    // not read.
    LUMO_TRY_ASSIGN(out.value_keys, read_list<BeffSpreadKey>(data, s8 + 4, s8 + 8, 12, read_spread_key));
  }

  // The fixed bytes of sections 2, 4 and 5, read like every other field.
  LUMO_TRY_ASSIGN(out.rate_spread, read_u8(data, std::uint64_t{s[2]} + 5));
  LUMO_TRY_ASSIGN(out.interval, read_u8(data, std::uint64_t{s[2]} + 6));
  LUMO_TRY_ASSIGN(out.duration, read_u8(data, s[4]));
  LUMO_TRY_ASSIGN(out.start, read_u8(data, std::uint64_t{s[4]} + 1));
  LUMO_TRY_ASSIGN(const std::uint8_t looping, read_u8(data, std::uint64_t{s[4]} + 2));
  LUMO_TRY_ASSIGN(const std::uint8_t clear, read_u8(data, std::uint64_t{s[4]} + 3));
  out.looping = looping != 0;
  out.clear_at_end = clear != 0;
  for (std::uint64_t i = 0; i < 8; ++i) {
    LUMO_TRY_ASSIGN(out.settings[i], read_u8(data, std::uint64_t{s[5]} + i));
  }
  return out;
}

}  // namespace lumo::formats::beff
