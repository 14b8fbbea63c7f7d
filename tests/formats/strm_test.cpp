/*
 * Checks ADPCM decoding and the STRM reader against samples worked out by hand. Most inputs are
 * built in memory: a StrmWriter is filled in, build() gives the bytes of a file, and Strm::parse
 * returns either the channels with their rate, coding and loop start, or a ReadError. Broken files
 * come from patching or cutting a good one, so the expected errors can name the exact offset,
 * length and file size of the read that failed.
 */
#include "formats/strm.hpp"

#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

#include "support/byte_writer.hpp"
#include "support/prefixes.hpp"
#include "support/sound_writers.hpp"

namespace lumo::formats {
namespace {

using test::adpcm_block;
using test::Blob;
using test::StrmWriter;
using Samples = std::vector<std::int16_t>;

// Patches add the offset of a field inside HEAD to this base: H + 8 is the coding, H + 10 the
// channel count.
constexpr std::uint32_t H = StrmWriter::HEAD;

TEST(Adpcm, DecodesCodesToHandComputedSamples) {
  // The first two arguments of adpcm_block are the starting sample and step index. A code adds
  // step/8, plus step/4, step/2 and step for its bits 0, 1 and 2, each division truncated; bit 3
  // subtracts the sum instead. Code 7 at step 7 gives 0 + 1 + 3 + 7 = 11. At index 88 the step is
  // 32767, so code 1 gives 4095 + 8191 = 12286, and the byte's other code, 0, then adds 29794 / 8
  // = 3724.
  struct Case {
    const char* what;
    Blob block;
    Samples expected;
  };
  const Case cases[] = {
      // step 7: 0 → +0; 7 → +11 (index 8, step 16); F → −30 (index 16, step 34); 4 → +38.
      {"codes of every bit", adpcm_block(0, 0, {0x0, 0x7, 0xF, 0x4}), {0, 11, -19, 19}},
      {"the low end stops at -32767", adpcm_block(-32760, 88, {0x8, 0x8}), {-32767, -32767}},
      {"the high end stops at 32767", adpcm_block(32000, 88, {0x7, 0x7}), {32767, 32767}},
      {"a step index above 88 counts as 88", adpcm_block(0, 200, {0x1}), {12286, 12286 + 3724}},
      {"a 5-byte block gives 2 samples", {0x10, 0x00, 0x00, 0x00, 0x00}, {16, 16}},
      {"a 4-byte block gives nothing", {0x10, 0x00, 0x00, 0x00}, {}},
      {"a short block gives nothing", {0x10, 0x00}, {}},
  };
  for (const auto& c : cases) EXPECT_EQ(decode_adpcm(c.block), c.expected) << c.what;
}

TEST(Adpcm, IndexFallsBackAfterSmallCodes) {
  // 7 raises the index to 8 (step 16); each 0 then lowers it by 1: steps 16, 14, ...
  // give diffs 2, 1, ... which show the index sequence.
  EXPECT_EQ(decode_adpcm(adpcm_block(0, 0, {0x7, 0x0, 0x0, 0x0})), (Samples{11, 13, 14, 15}));
}

StrmWriter stereo_adpcm() {
  StrmWriter s;
  s.coding = 2;
  s.loop = 1;
  s.loop_start = 2;
  s.rate = 22050;
  // The outer list is per channel, the inner one per block. Each block carries its own starting
  // sample and index, so block 1 of channel 0 restarts at 100 instead of going on from 19.
  s.blocks = {{adpcm_block(0, 0, {0x0, 0x7, 0xF, 0x4}), adpcm_block(100, 0, {0x0, 0x0})},
              {adpcm_block(-5, 0, {0x1, 0x9, 0x0, 0x0}), adpcm_block(7, 0, {0x0, 0x8})}};
  // Four header bytes and one byte of two codes.
  s.last_size = 5;
  return s;
}

TEST(Strm, DecodesStereoAdpcmBlockByBlock) {
  const auto strm = Strm::parse(stereo_adpcm().build());
  ASSERT_TRUE(strm.has_value()) << strm.error().message();
  EXPECT_EQ(strm->rate, 22050);
  EXPECT_EQ(strm->coding, 2);
  EXPECT_EQ(strm->loop_start, 2u);
  ASSERT_EQ(strm->channels.size(), 2u);
  // Block 1 is the last block: 5 bytes, 2 samples.
  EXPECT_EQ(strm->channels[0], (Samples{0, 11, -19, 19, 100, 100}));
  // At step 7 code 1 adds 0 + 1 and code 9 takes the same away: -5, -4, -5. Code 8 subtracts 7 / 8
  // = 0, which leaves 7 as it is.
  EXPECT_EQ(strm->channels[1], (Samples{-4, -5, -5, -5, 7, 7}));
  // Left and right alternate, one pair per sample.
  EXPECT_EQ(strm->samples(), (Samples{0, -4, 11, -5, -19, -5, 19, -5, 100, 7, 100, 7}));
}

TEST(Strm, DecodesPcm) {
  StrmWriter s8;
  // A PCM8 byte is signed and becomes the high byte of the sample: 0x7F gives 127 * 256 = 32512,
  // 0xFF gives -256.
  s8.blocks = {{{0x80, 0x7F, 0x00, 0xFF}}};
  const auto pcm8 = Strm::parse(s8.build());
  ASSERT_TRUE(pcm8.has_value());
  EXPECT_EQ(pcm8->channels[0], (Samples{-32768, 32512, 0, -256}));
  EXPECT_EQ(pcm8->samples(), (Samples{-32768, -32768, 32512, 32512, 0, 0, -256, -256})) << "mono plays on both sides";

  StrmWriter s16;
  s16.coding = 1;
  // More than the block holds: the declared total may shorten a channel but does not lengthen it.
  s16.total = 10;
  s16.blocks = {{{0x34, 0x12, 0x00, 0x80, 0x01}}};
  const auto pcm16 = Strm::parse(s16.build());
  ASSERT_TRUE(pcm16.has_value());
  EXPECT_EQ(pcm16->channels[0], (Samples{0x1234, -32768})) << "an odd last byte is ignored";
}

TEST(Strm, CutsToTheDeclaredTotalAndTheShorterChannel) {
  StrmWriter s;
  s.total = 3;
  s.blocks = {{{1, 2, 3, 4}}};
  const auto cut = Strm::parse(s.build());
  ASSERT_TRUE(cut.has_value());
  EXPECT_EQ(cut->channels[0], (Samples{256, 512, 768}));

  StrmWriter uneven;
  uneven.blocks = {{{1, 2, 3}}, {{4, 5, 6}}};
  const auto stereo = Strm::parse(uneven.build());
  ASSERT_TRUE(stereo.has_value());
  Strm shorter = *stereo;
  // Parsed channels have equal lengths here, so the uneven case is made by hand. samples() must
  // stop at the shorter channel: two pairs, with the left channel's 768 dropped.
  shorter.channels[1].pop_back();
  EXPECT_EQ(shorter.samples(), (Samples{256, 1024, 512, 1280}));
}

TEST(Strm, LoopStartOnlyInsideTheStream) {
  struct Case {
    std::uint8_t flag;
    std::uint32_t start;
    std::optional<std::uint32_t> expected;
    std::optional<std::uint32_t> total = std::nullopt;
  };
  // The stream holds four samples, so 3 is the last valid start and 4 is already outside. The
  // limit is the number of samples decoded, not the declared total: start 10 is refused even when
  // 100 are declared.
  const Case cases[] = {
      {1, 3, 3},      {1, 4, std::nullopt},       {0, 1, std::nullopt}, {1, 0xFFFFFFFF, std::nullopt},
      {1, 3, 3, 100}, {1, 10, std::nullopt, 100},  // the blocks hold fewer samples than declared
  };
  for (const auto& c : cases) {
    StrmWriter s;
    s.loop = c.flag;
    s.loop_start = c.start;
    s.total = c.total;
    s.blocks = {{{1, 2, 3, 4}}};
    const auto strm = Strm::parse(s.build());
    ASSERT_TRUE(strm.has_value());
    EXPECT_EQ(strm->loop_start, c.expected) << "flag " << int{c.flag} << " start " << c.start;
  }
}

TEST(Strm, EmptyBlocksOfAHugeCountGoStraightToTheLast) {
  StrmWriter s;
  s.blocks = {{{1, 2}}, {{3, 4}}};
  auto file = s.build();
  test::ByteWriter w;
  w.bytes(file);
  // With a block size of 0, all the blocks before the last are empty. The reader must not walk
  // through 4294967294 of them, and the last blocks then lie right at the data offset.
  w.patch_u32(H + 28, 0xFFFFFFFF);  // block count
  w.patch_u32(H + 32, 0);           // block size
  const auto strm = Strm::parse(w.data());
  ASSERT_TRUE(strm.has_value()) << strm.error().message();
  EXPECT_EQ(strm->channels[0], (Samples{256, 512}));
  EXPECT_EQ(strm->channels[1], (Samples{768, 1024}));

  // Even a read of zero bytes is range-checked, hence the length 0 in the expected error.
  w.patch_u32(H + 24, static_cast<std::uint32_t>(file.size() + 1));  // data offset past the end
  EXPECT_EQ(Strm::parse(w.data()).error(), ReadError::out_of_bounds(file.size() + 1, 0, file.size()));
}

TEST(Strm, NoBlocksGiveEmptyChannels) {
  StrmWriter s;
  s.blocks = {{}, {}};
  // A large declared total must not produce samples when there are no blocks to take them from.
  s.total = 1000000;
  const auto strm = Strm::parse(s.build());
  ASSERT_TRUE(strm.has_value());
  EXPECT_EQ(strm->channels, (std::vector<Samples>{{}, {}}));
}

TEST(Strm, RefusesBrokenFiles) {
  const Blob good = stereo_adpcm().build();
  struct Case {
    const char* what;
    Blob file;
    ReadError expected;
  };
  // The patch must lie inside the file: operator[] does not check, and the copy does not grow.
  const auto patched = [&](std::size_t at, std::vector<std::uint8_t> bytes) {
    Blob f = good;
    for (std::size_t i = 0; i < bytes.size(); ++i) f[at + i] = bytes[i];
    return f;
  };
  const auto truncated = [&](std::size_t n) {
    return Blob(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(n));
  };
  // out_of_bounds takes the offset, the length wanted and the file size. In the 13-byte file the
  // two-byte HEAD offset at 12 is cut in half; in the last case the final 5-byte block starts at
  // good.size() - 5 and lacks its last byte.
  const Case cases[] = {
      {"no magic", patched(0, {'S', 'T', 'R', 'N'}), ReadError::invalid("STRM : signature absente")},
      {"13 bytes", truncated(13), ReadError::out_of_bounds(12, 2, 13)},
      {"HEAD past the end", patched(12, {0xF0, 0xFF}), ReadError::out_of_bounds(0xFFF0, 4, good.size())},
      {"no HEAD", patched(H, {'H', 'E', 'A', 'X'}), ReadError::invalid("STRM : bloc HEAD absent")},
      {"coding 3", patched(H + 8, {3}), ReadError::invalid("STRM : 2 canaux, codage 3")},
      {"no channel", patched(H + 10, {0}), ReadError::invalid("STRM : 0 canaux, codage 2")},
      {"last-block size field cut", truncated(H + 43), ReadError::out_of_bounds(H + 40, 4, H + 43)},
      {"the last block past the end", truncated(good.size() - 1),
       ReadError::out_of_bounds(good.size() - 5, 5, good.size() - 1)},
  };
  for (const auto& c : cases) {
    const auto r = Strm::parse(c.file);
    ASSERT_FALSE(r.has_value()) << c.what;
    EXPECT_EQ(r.error(), c.expected) << c.what << ": " << r.error().message();
  }
  // This relies on the good file ending with its last block, so that a shorter prefix always lacks
  // a byte the parser needs.
  test::expect_prefixes_fail(good, [](Bytes b) { return Strm::parse(b); });
}

}  // namespace
}  // namespace lumo::formats
