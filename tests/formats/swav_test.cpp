/*
 * Checks the reader of single SWAV waves: sample formats, loop start, rate, and what happens when
 * the data or the header is cut. Most tests describe a wave with a SwavDesc and go through
 * parse_one, which puts it alone in an archive and parses it at its offset there. The tests on cut
 * headers call swav::parse directly on raw bytes.
 */
#include "formats/swav.hpp"

#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

#include "support/sound_writers.hpp"

namespace lumo::formats {
namespace {

using test::Blob;
using test::SwavDesc;
using Samples = std::vector<std::int16_t>;

Read<Wave> parse_one(const SwavDesc& desc) {
  const Blob swar = test::swar_file({desc});
  return swav::parse(swar, test::swar_wave_offset(swar, 0));
}

TEST(Swav, DecodesEachFormat) {
  const auto pcm8 = parse_one(SwavDesc::whole(0, {0x80, 0x7F, 0x01, 0xFF}));
  ASSERT_TRUE(pcm8.has_value());
  EXPECT_EQ(pcm8->samples, (Samples{-32768, 32512, 256, -256}));

  const auto pcm16 = parse_one(SwavDesc::whole(1, {0x01, 0x00, 0xFF, 0xFF}));
  ASSERT_TRUE(pcm16.has_value());
  EXPECT_EQ(pcm16->samples, (Samples{1, -1}));

  // The four zero codes after 19 show the step index coming down from 18: steps 41, 37, 34 and 31,
  // divided by 8, add 5, 4, 4 and 3.
  const auto adpcm = parse_one(SwavDesc::whole(2, test::adpcm_block(0, 0, {0x0, 0x7, 0xF, 0x4, 0, 0, 0, 0})));
  ASSERT_TRUE(adpcm.has_value());
  EXPECT_EQ(adpcm->samples, (Samples{0, 11, -19, 19, 24, 28, 32, 35}));

  EXPECT_EQ(parse_one(SwavDesc::whole(3, {0, 0, 0, 0})).error(), ReadError::invalid("SWAV : format 3 inconnu"));
}

TEST(Swav, LoopStartsInSamples) {
  struct Case {
    const char* what;
    std::uint8_t format;
    std::uint8_t loop;
    std::uint16_t loop_words;
    std::optional<std::uint32_t> expected;
  };
  // The loop start is stored in 4-byte words. Word 3 is byte 12, so sample 6 in PCM16. In ADPCM
  // the first word is the block header and later words hold 8 samples each: word 2 gives (2 - 1) *
  // 8 = 8, and word 0 must stop at 0 instead of going below it. Word 4 of 16 PCM8 bytes is sample
  // 16, one past the last, so there is no loop.
  const Case cases[] = {
      {"PCM8 from word 1", 0, 1, 1, 4},
      {"PCM16 from word 3", 1, 1, 3, 6},
      {"ADPCM from word 1", 2, 1, 1, 0},
      {"ADPCM from word 2", 2, 1, 2, 8},
      {"ADPCM from word 0", 2, 1, 0, 0},
      {"no loop flag", 1, 0, 3, std::nullopt},
      {"an empty loop at the very end", 0, 1, 4, std::nullopt},
  };
  for (const auto& c : cases) {
    SwavDesc desc = SwavDesc::whole(c.format, Blob(16, 0), c.loop, c.loop_words);
    const auto wave = parse_one(desc);
    ASSERT_TRUE(wave.has_value()) << c.what;
    EXPECT_EQ(wave->loop_start, c.expected) << c.what;
    if (wave->loop_start) {
      EXPECT_LT(*wave->loop_start, wave->samples.size()) << c.what;
    }
  }
}

TEST(Swav, RateFromTimerOrSampleRate) {
  struct Case {
    std::uint16_t rate;
    std::uint16_t timer;
    double expected;
  };
  // A timer other than 0 wins over the stored rate; without one the rate is used, raised to at
  // least 1 so that it is not zero.
  const Case cases[] = {{0, 0, 1.0}, {1, 0, 1.0}, {2, 0, 2.0}, {22050, 0, 22050.0}, {22050, 512, 16756991.0 / 512}};
  for (const auto& c : cases) {
    SwavDesc desc = SwavDesc::whole(0, {0, 0, 0, 0});
    desc.rate = c.rate;
    desc.timer = c.timer;
    EXPECT_DOUBLE_EQ(parse_one(desc)->rate, c.expected) << c.rate << " " << c.timer;
  }
  EXPECT_NEAR(16756991.0 / 512, 32728.5, 0.01);
}

TEST(Swav, DataIsCutAtTheEndOfTheArchive) {
  SwavDesc desc = SwavDesc::whole(0, {1, 2, 3, 4});
  // The length is in words too: times 4 it no longer fits in 32 bits, yet the four bytes present
  // must still come out.
  desc.loop_length = 0xFFFFFFFF;
  const auto wave = parse_one(desc);
  ASSERT_TRUE(wave.has_value());
  EXPECT_EQ(wave->samples, (Samples{256, 512, 768, 1024}));

  // A header whose data would start past the end gives an empty wave.
  const Blob tail = {2, 1, 0x10, 0x00, 0, 0, 5, 0, 1, 0, 0, 0};
  const auto empty = swav::parse(tail, 0);
  ASSERT_TRUE(empty.has_value());
  EXPECT_TRUE(empty->samples.empty());
  EXPECT_FALSE(empty->loop_start.has_value());
}

TEST(Swav, HeaderFieldsThatDoNotFit) {
  const Blob header = {0, 1, 0x10, 0x00, 0, 0, 0, 0, 1, 0, 0, 0};
  struct Case {
    std::size_t length;
    ReadError expected;
  };
  // Each length cuts a different field, in reading order: format, loop flag, rate, timer, loop
  // start, loop length.
  const Case cases[] = {
      {0, ReadError::out_of_bounds(0, 1, 0)}, {1, ReadError::out_of_bounds(1, 1, 1)},
      {3, ReadError::out_of_bounds(2, 2, 3)}, {5, ReadError::out_of_bounds(4, 2, 5)},
      {7, ReadError::out_of_bounds(6, 2, 7)}, {11, ReadError::out_of_bounds(8, 4, 11)},
  };
  for (const auto& c : cases) {
    const Blob cut(header.begin(), header.begin() + static_cast<std::ptrdiff_t>(c.length));
    EXPECT_EQ(swav::parse(cut, 0).error(), c.expected) << c.length;
  }
  // Offset plus length would wrap round to 0 here, so the bounds check must not rely on that sum.
  EXPECT_EQ(swav::parse(header, 0xFFFFFFFFFFFFFFFF).error(), ReadError::out_of_bounds(0xFFFFFFFFFFFFFFFF, 1, 12));
}

}  // namespace
}  // namespace lumo::formats
