/*
 * Checks beff::parse, which turns a binary effect file into a Beff, and the functions that sample
 * its key lists at a given tick. full_effect() builds an effect, beff_file() writes it out, and
 * the parsed result must equal the original. The error cases patch offsets in such a file, with
 * beff_layout() telling where its sections lie, and compare the exact error, including the
 * position of the read that failed.
 */
#include "formats/beff.hpp"

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "formats/bytes.hpp"
#include "support/beff_writer.hpp"
#include "support/byte_writer.hpp"
#include "support/prefixes.hpp"

namespace lumo::formats {
namespace {

using Buffer = std::vector<std::uint8_t>;

// An effect with something in every field, so that a field read from the
// wrong place shows.
Beff full_effect(bool short_form) {
  Beff e;
  // Each track gets its own ticks and values, so tracks read in the wrong order are told apart:
  // track 0 starts at 1.5 and track 3 at 6.
  for (std::uint32_t k = 0; k < 4; ++k) e.emitter_tracks[k] = {{k, 1.5f * static_cast<float>(k + 1)}};
  e.emitter_tracks[3].push_back({40, -2.0f});
  e.spawns = {{.delay = 3, .position = {1, 2, 3}, .extra = {7, 8, 9}}, {.delay = 0, .position = {-1, 0, 0.5f}}};
  for (std::uint32_t k = 0; k < 9; ++k) e.particle_tracks[k] = {{k, static_cast<float>(k)}, {k + 10, 0.25f}};
  e.rate = {{0, 3.0f}, {60, 12.0f}};
  e.rate_spread = 25;
  e.interval = 4;
  for (std::uint32_t k = 0; k < 3; ++k) e.motion_tracks[k] = {{k, -static_cast<float>(k)}};
  e.direction = {{0, 0, 1, 0}, {30, 1, 0, 0}};
  e.duration = 90;
  e.start = 5;
  e.looping = true;
  e.clear_at_end = true;
  e.settings = {30, 10, 0xEE, 1, 1, 0, 0xDD, 0xCC};
  e.word_keys = {{1, 0xDEADBEEF}};
  e.level_keys = {{2, 31}, {3, 4}};
  // The short form yields the key {1, 1, 1, 0} when parsed, so the original must hold that same
  // key to compare equal. The long form carries a size of its own.
  e.size = short_form ? std::vector<BeffKey3>{{1, 1.0f, 1.0f, 0.0f}} : std::vector<BeffKey3>{{0, 2, 3, 10}};
  e.size_keys = {{0, 1, 1, 5}, {20, 4, 4, 0}};
  e.value_keys = {{0, 0.5f, 10}, {9, 1.0f, 0}};
  e.short_form = short_form;
  return e;
}

TEST(Beff, ReadsEveryFieldInBothForms) {
  for (const bool short_form : {true, false}) {
    const Beff e = full_effect(short_form);
    const auto file = test::beff_file(e);
    const auto r = beff::parse(file);
    ASSERT_TRUE(r.has_value()) << short_form << ": " << r.error().message();
    EXPECT_EQ(*r, e) << short_form;
    // For its prefixes to fail, the file has to end in bytes that parse() needs.
    test::expect_prefixes_fail(file, [](Bytes d) { return beff::parse(d); });
  }
  // This effect has no size key, yet the short form comes back with one, so parse() supplies it.
  // The long form comes back empty.
  Beff bare;
  bare.short_form = true;
  const auto shortened = beff::parse(test::beff_file(bare)).value();
  EXPECT_EQ(shortened.size, (std::vector<BeffKey3>{{1, 1.0f, 1.0f, 0.0f}})) << "the short form's size key";
  EXPECT_TRUE(shortened.size_keys.empty());
  EXPECT_TRUE(beff::parse(test::beff_file(Beff{})).value().size.empty()) << "the long form's size as written";
}

TEST(Beff, LevelsAreCappedAt31) {
  Beff e;
  e.level_keys = {{0, 0}, {1, 0}, {2, 0}};
  // The second argument puts other levels into the file than the zeros of the keys. 200 comes back
  // as 31, while 31 and 30 are unchanged.
  const auto r = beff::parse(test::beff_file(e, {200, 31, 30})).value();
  EXPECT_EQ(r.level_keys, (std::vector<BeffLevelKey>{{0, 31}, {1, 31}, {2, 30}}));
}

Buffer with_header(Buffer b, std::array<std::uint32_t, 9> s) {
  // The header is nine 32-bit offsets, 36 bytes in all, which is why a sound file has 36 as its
  // first word.
  for (std::size_t k = 0; k < 9; ++k) formats::store_u32(b, 4 * k, s[k]);
  return b;
}

TEST(Beff, Errors) {
  const Beff e = full_effect(false);
  const auto file = test::beff_file(e);
  const auto layout = test::beff_layout(e);
  const auto size = static_cast<std::uint32_t>(file.size());
  const auto s = layout.sections;
  // Patches a copy, so the cases do not affect one another.
  const auto patched = [&](std::size_t at, std::uint32_t v) {
    auto b = file;
    formats::store_u32(b, at, v);
    return b;
  };
  // 49 bytes: a sound header and an emitter group at 29 whose counts (45 to 48) are 0.
  Buffer short_spawns(49, 0);
  // The offsets rise from 36 to 44, below the length of 49, so the header passes. The group's four
  // count bytes lie 16 bytes into it, at 45 to 48, and the two-byte spawn count at 48 is the first
  // read that does not fit.
  short_spawns = with_header(short_spawns, {36, 37, 38, 39, 40, 41, 42, 43, 44});
  formats::store_u32(short_spawns, 36, 29);
  const auto header_message = [](std::string words) {
    return ReadError::invalid("beff : en-tête inattendu [" + words + "]");
  };
  // The offsets must start at 36, rise strictly and end below the file length: 128 twice is
  // refused, and so is 200 in a file of 200 bytes. The cases after those have a sound header and
  // send one inner offset near or past the end. A group at size - 10 fails at size + 6, as its
  // counts lie 16 bytes in. A key at size - 6 still has its first four bytes, but its value at
  // size - 2 is cut.
  const struct Case {
    std::string what;
    Buffer file;
    ReadError error;
  } cases[] = {
      {"shorter than the header", Buffer(file.begin(), file.begin() + 10), ReadError::out_of_bounds(8, 4, 10)},
      {"first word 40", patched(0, 40), header_message("40, 52, 100, 108, 128, 132, 140, 152, 164")},
      {"second word 36", patched(4, 36), header_message("36, 36, 100, 108, 128, 132, 140, 152, 164")},
      {"two equal offsets", patched(20, 128), header_message("36, 52, 100, 108, 128, 128, 140, 152, 164")},
      {"offsets out of order", patched(12, 99), header_message("36, 52, 100, 99, 128, 132, 140, 152, 164")},
      {"last offset at the file length", with_header(Buffer(200), {36, 52, 100, 108, 128, 132, 140, 152, 200}),
       header_message("36, 52, 100, 108, 128, 132, 140, 152, 200")},
      {"spawn count past a 49-byte file", short_spawns, ReadError::out_of_bounds(48, 2, 49)},
      {"emitter group past the end", patched(36, size - 10), ReadError::out_of_bounds(size + 6, 1, size)},
      {"a key cut in its value", patched(s[1], size - 6), ReadError::out_of_bounds(size - 2, 4, size)},
      {"spawn records past the end", patched(40, size - 28), ReadError::out_of_bounds(size, 4, size)},
      {"rate list far away", patched(s[2], 0xFFFFFFF0), ReadError::out_of_bounds(0xFFFFFFF0, 4, size)},
      {"value keys past the end", patched(s[8] + 4, size - 12), ReadError::out_of_bounds(size, 4, size)},
  };
  for (const auto& c : cases) {
    const auto r = beff::parse(c.file);
    ASSERT_FALSE(r.has_value()) << c.what;
    EXPECT_EQ(r.error(), c.error) << c.what << ": " << r.error().message();
  }
}

TEST(Beff, SampleInterpolatesBetweenKeys) {
  constexpr float nan = std::numeric_limits<float>::quiet_NaN();
  const std::vector<BeffKey> two = {{0, 2.0f}, {10, 4.0f}};
  // Two keys on tick 4 make a jump. At 4 itself the first one counts; just after it the second
  // starts the ramp, so 4.5 gives 3 + (5 - 3) * 0.5 / 4 = 3.25.
  const std::vector<BeffKey> repeated = {{4, 1.0f}, {4, 3.0f}, {8, 5.0f}};
  const struct Case {
    std::string what;
    // A reference, so the vectors named in the table must outlive it.
    const std::vector<BeffKey>& keys;
    float t, value;
  } cases[] = {
      {"between two keys", two, 5, 3.0f},
      {"before the first", two, -1, 2.0f},
      {"on the last", two, 10, 4.0f},
      {"after the last", two, 25, 4.0f},
      {"on a repeated first tick", repeated, 4, 1.0f},
      {"after a repeated tick", repeated, 4.5f, 3.25f},
      {"not a number", two, nan, 4.0f},
  };
  // Outside the keys the end values hold, with no extrapolation. NaN compares false with any tick
  // and ends up at the last key's value.
  for (const auto& c : cases) EXPECT_FLOAT_EQ(beff::sample(c.keys, c.t), c.value) << c.what;
  // An empty list has no value to hold, and the result is 0 at any tick.
  for (const float t : {-5.0f, 0.0f, 7.0f}) EXPECT_EQ(beff::sample(std::vector<BeffKey>{}, t), 0.0f);
  EXPECT_EQ(beff::sample(std::vector<BeffKey>{{5, 7.0f}}, 100), 7.0f) << "a single key";
  EXPECT_FLOAT_EQ(beff::sample(std::vector<BeffRateKey>{{0, 3.0f}, {4, 5.0f}}, 1), 3.5f) << "rate keys";

  const std::vector<BeffKey3> vec = {{0, 0, 10, -2}, {10, 10, 20, 2}};
  // Each component is interpolated by itself: halfway between ticks 0 and 10, the pair -2 and 2
  // gives 0.
  EXPECT_EQ(beff::sample_vec3(vec, 5), (std::array<float, 3>{5, 15, 0}));
  EXPECT_EQ(beff::sample_vec3(vec, 50), (std::array<float, 3>{10, 20, 2}));
  EXPECT_EQ(beff::sample_vec3(std::vector<BeffKey3>{}, 1), (std::array<float, 3>{0, 0, 0}));
}

}  // namespace
}  // namespace lumo::formats
