/*
 * Checks how a ROM image is matched against its description: the SHA-1 digest, the parsing of the
 * JSON description, the comparison of the two and the summary line. Images come from RomWriter,
 * and sha1_hex supplies the digests that the reference tests put into the configuration, so its
 * own tests pin it to known values first. A RecordingReporter keeps the lines that the checked
 * functions report, which shows both when a notice appears and when none does.
 */
#include "extract/reference.hpp"

#include <gtest/gtest.h>

#include "extract/sha1.hpp"
#include "support/recording_reporter.hpp"
#include "support/rom_writer.hpp"

namespace lumo::extract {
namespace {

using test::RecordingReporter;
using test::RomWriter;

std::vector<std::uint8_t> repeat(char c, std::size_t n) {
  return std::vector<std::uint8_t>(n, static_cast<std::uint8_t>(c));
}

// SHA-1 appends a 0x80 byte and an 8-byte length, then fills up to 64 bytes. 55 bytes still fit
// one block (55 + 1 + 8 = 64), 56 and 63 spill into a second, and 64 fill a block and leave the
// padding to the next.
TEST(Sha1, KnownDigestsAcrossThePaddingBoundaries) {
  const std::string two_blocks = "abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq";
  const struct {
    std::vector<std::uint8_t> data;
    const char* digest;
  } cases[] = {
      {{}, "da39a3ee5e6b4b0d3255bfef95601890afd80709"},
      {{'a', 'b', 'c'}, "a9993e364706816aba3e25717850c26c9cd0d89d"},
      {{two_blocks.begin(), two_blocks.end()}, "84983e441c3bd26ebaae4aa1f95129e5e54670f1"},
      {repeat('a', 55), "c1c8bbdc22796e28c0e15163d20899b65621d65a"},
      {repeat('a', 56), "c2db330f6083854c99d4b5bfb6e8f29f201be699"},
      {repeat('a', 63), "03f09f5b158a7a8cdad920bddc29b81c18a551f5"},
      {repeat('a', 64), "0098ba824b5c16427bd7a1122a5a442a25ec644d"},
      {repeat('a', 1000000), "34aa973cd4c4daa4f61eeb2bdbad27316534016f"},
  };
  for (const auto& c : cases) EXPECT_EQ(sha1_hex(c.data), c.digest) << c.data.size() << " bytes";
}

// Bytes that repeat with no short period: i * 131 + (i / 256) * 7, low byte.
std::vector<std::uint8_t> pattern(std::size_t n) {
  std::vector<std::uint8_t> out(n);
  // 131 is odd, so the first term runs through 256 different low bytes and then repeats; the
  // second shifts each following run of 256 by 7. Byte 0 is 0 and byte 256 is 7, so a run read
  // from the wrong place shows.
  for (std::size_t i = 0; i < n; ++i) out[i] = static_cast<std::uint8_t>((i * 131 + (i >> 8) * 7) & 0xFF);
  return out;
}

// Expected values from sha1sum on files of the same bytes.
TEST(Sha1, ImagesOfSizesAroundTheBlockMatchSha1sum) {
  const struct {
    std::size_t size;
    const char* digest;
  } cases[] = {
      {0, "da39a3ee5e6b4b0d3255bfef95601890afd80709"},
      {55, "336243d03df910f7914a14b13dd85f56c140660c"},
      {56, "f5cc93d5593579203ae8f3fc497baabf4fdfb417"},
      {64, "4360095a2eea45a13a83190aeb049821aee57f46"},
      {(std::size_t{1} << 20) + 3, "a4a6d7d4ccf054357c2c059f98e9f8c288849e90"},
  };
  for (const auto& c : cases) EXPECT_EQ(sha1_hex(pattern(c.size)), c.digest) << c.size << " bytes";
}

constexpr std::string_view kWithDigest = R"json({
  "name": "Lumora (édition française)",
  "game_code": "YKRP",
  "sha1": "@"
})json";

std::string config_with(std::string_view sha1) {
  std::string text(kWithDigest);
  // The template must keep its '@': without it find() gives npos, and replace() throws
  // out_of_range.
  text.replace(text.find('@'), 1, sha1);
  return text;
}

TEST(Reference, ChecksGameCodeThenChecksumThenDigest) {
  // other has the wrong code, a bad header checksum and a digest that does not match, yet the code
  // is what gets reported. corrupt is paired below with its own digest, so the checksum is what
  // refuses it.
  const auto good = RomWriter().game_code("YKRP").build();
  const auto other = RomWriter().game_code("ABCD").bad_header_crc().build();
  const auto corrupt = RomWriter().game_code("YKRP").bad_header_crc().build();
  const auto good_sha = sha1_hex(good);
  std::string upper = good_sha;
  // The cast to unsigned char keeps toupper within its domain, as a negative char would be
  // undefined. The upper-case digest is refused below: the comparison is case-sensitive.
  for (auto& ch : upper) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));

  const struct {
    const std::vector<std::uint8_t>* image;
    std::string config;
    std::string error;  // empty: passes
  } cases[] = {
      {&other, config_with(good_sha), "code jeu ABCD, attendu YKRP (Lumora (édition française))"},
      {&corrupt, config_with(sha1_hex(corrupt)), "CRC de l'en-tête invalide : ROM corrompue ou modifiée"},
      {&good, config_with(upper), fmt::format("SHA-1 {} différent de la référence {}", good_sha, upper)},
      {&good, config_with(good_sha), ""},
  };
  for (const auto& c : cases) {
    RecordingReporter reporter;
    // Parsing accepts the images with a bad header checksum; it is check_reference that refuses
    // them.
    const auto rom = formats::Rom::parse(*c.image).value();
    const auto r = check_reference(rom, sha1_hex(*c.image), reporter, c.config);
    if (c.error.empty()) {
      EXPECT_TRUE(r) << r.error().to_string();
    } else {
      ASSERT_FALSE(r);
      EXPECT_EQ(r.error().to_string(), c.error);
    }
    // These configurations carry a digest, so the notice about a missing one must not appear, on
    // success or on failure.
    EXPECT_TRUE(reporter.lines.empty());
  }
}

TEST(Reference, BuiltInDescriptionHasNoDigestAndSaysSoOnce) {
  const auto config = parse_rom_config(builtin_rom_config()).value();
  EXPECT_EQ(config.game_code, "YKRP");
  EXPECT_FALSE(config.sha1);

  const auto image = RomWriter().game_code("YKRP").title("LUMORA").maker_code("01").rom_version(3).build();
  RecordingReporter reporter;
  const auto summary = rom_summary(image, reporter).value();
  // Game code and maker code are joined inside the brackets. The size is cut to whole mebibytes,
  // so this small image shows 0.
  EXPECT_EQ(summary, fmt::format("LUMORA [YKRP01] v3, 0 Mio, SHA-1 {}", sha1_hex(image)));
  EXPECT_EQ(reporter.lines, (std::vector<std::string>{"[INFO] aucun SHA-1 de référence dans config/rom.json"}));
}

TEST(Reference, SummaryFailsOnAnImageThatDoesNotParse) {
  RecordingReporter reporter;
  // 100 bytes end before the header does. The summary fails on a read past the end, before any
  // notice about the digest is reported.
  const std::vector<std::uint8_t> short_image(100, 0);
  const auto r = rom_summary(short_image, reporter);
  ASSERT_FALSE(r);
  EXPECT_TRUE(r.error().to_string().starts_with("lecture hors limites")) << r.error().to_string();
  EXPECT_TRUE(reporter.lines.empty());
}

TEST(Reference, SummaryCountsWholeMebibytes) {
  auto image = RomWriter().game_code("YKRP").build();
  // 256u << 20 is 268435456 bytes, exactly 256 MiB. One byte less gives 255, so the size is
  // rounded down and not to the nearest.
  image.resize(256u << 20);
  const auto rom = formats::Rom::parse(image).value();
  EXPECT_TRUE(summary_line(rom, "d").ends_with("256 Mio, SHA-1 d"));
  const auto shorter = formats::Rom::parse(std::span(image).first(image.size() - 1)).value();
  EXPECT_TRUE(summary_line(shorter, "d").ends_with("255 Mio, SHA-1 d"));
}

TEST(Reference, DescriptionErrorsNameTheFile) {
  // The text after the closing brace must be refused too, but there the test fixes just the file
  // name in front of the message.
  const struct {
    std::string_view text;
    std::string_view starts;
  } cases[] = {
      {R"({"game_code": "YKRP"})", "config/rom.json: missing field `name`"},
      {R"({"name": "a", "name": "b", "game_code": "YKRP"})", "config/rom.json: duplicate field `name`"},
      {R"({"name": "a", "game_code": "YKRP"} x)", "config/rom.json: "},
  };
  for (const auto& c : cases) {
    const auto r = parse_rom_config(c.text);
    ASSERT_FALSE(r) << c.text;
    EXPECT_TRUE(r.error().to_string().starts_with(c.starts)) << r.error().to_string();
  }
  // An unknown key is ignored, and a null sha1 counts as no digest.
  const auto lenient = parse_rom_config(R"({"name": "a", "game_code": "YKRP", "extra": 1, "sha1": null})").value();
  EXPECT_FALSE(lenient.sha1);
}

}  // namespace
}  // namespace lumo::extract
