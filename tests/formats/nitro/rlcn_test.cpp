/*
 * Writes RLCN palette files in memory and checks rlcn::parse, then the lookups done on its result.
 * Colours come from a TTLP block and optional palette numbers from a PMCP block; the two interact,
 * since the numbers can change how many colours are read and which slot a palette number means.
 * Rlcn::palette picks a run of raw 15-bit colours and expand_colour turns one of them into RGBA.
 */
#include "formats/nitro/rlcn.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "support/nitro_2d_writer.hpp"
#include "support/nitro_writer.hpp"
#include "support/prefixes.hpp"

namespace lumo::formats::nitro {
namespace {

using test::nitro_2d_file;
using test::nitro_section;
using test::TtlpFields;
using Buffer = std::vector<std::uint8_t>;

// A block whose body (from offset 8) is `body_size` bytes of `fill`.
Buffer raw_block(std::string_view tag, std::size_t body_size, std::uint8_t fill = 0) {
  return nitro_section(tag, Buffer(body_size, fill));
}

TEST(Rlcn, ReadsColoursIdsAndFlags) {
  // Colours are kept raw, with bit 15 intact, as 0x8000 shows. Depth code 4 stands for 8 bits, and
  // an extended field of 7 is enough to set the flag.
  const auto file = nitro_2d_file(
      "RLCN",
      {test::ttlp_block({.depth = 4, .extended = 7, .colours = {0x7FFF, 0x001F, 0x8000}}), test::pmcp_block({3, 1})});
  const auto r = rlcn::parse(file).value();
  EXPECT_EQ(r.colours, (std::vector<std::uint16_t>{0x7FFF, 0x001F, 0x8000}));
  EXPECT_EQ(r.palette_ids, (std::vector<std::uint16_t>{3, 1}));
  EXPECT_EQ(r.bits, 8u);
  EXPECT_TRUE(r.extended);
  // Without a PMCP block the list of ids is simply empty, which is no error.
  const auto plain = rlcn::parse(nitro_2d_file("RLCN", {test::ttlp_block({.colours = {1, 2}})})).value();
  EXPECT_EQ(plain.bits, 4u);
  EXPECT_FALSE(plain.extended);
  EXPECT_TRUE(plain.palette_ids.empty());
  test::expect_prefixes_fail(file, [](Bytes d) { return rlcn::parse(d); });
}

TEST(Rlcn, ColourRunIsClippedToTheBlock) {
  const std::vector<std::uint16_t> sixty(60, 0x1234);
  // Each colour takes two bytes, so a declared 40 gives 20. With 4-bit depth and ids present, the
  // ids set the length instead: 3 ids * 16 colours * 2 bytes = 96 bytes, or 48 colours, whatever
  // the declared 64 says. At 8 bits the declared 64 stands and gives 32. The result is then
  // clipped to the block, so 220 declared over 120 stored yields 60, and an odd 7 yields 3.
  const struct Case {
    std::string what;
    TtlpFields ttlp;
    std::vector<std::uint16_t> ids;
    std::size_t colours;
  } cases[] = {
      {"as declared", {.colours = sixty, .declared_size = 40}, {}, 20},
      {"100 bytes past the block", {.colours = sixty, .declared_size = 220}, {}, 60},
      {"4 bits, three ids, 64 declared: 96 bytes", {.colours = sixty, .declared_size = 64}, {0, 1, 2}, 48},
      {"4 bits, three ids, clipped", {.colours = {1, 2, 3}, .declared_size = 64}, {0, 1, 2}, 3},
      {"8 bits keeps the declared size", {.depth = 4, .colours = sixty, .declared_size = 64}, {0, 1, 2}, 32},
      {"odd last byte dropped", {.colours = sixty, .declared_size = 7}, {}, 3},
      {"nothing declared", {.colours = sixty, .declared_size = 0}, {}, 0},
  };
  for (const auto& c : cases) {
    std::vector<Buffer> blocks = {test::ttlp_block(c.ttlp)};
    // Adds PMCP only when the case has ids, so the others run without that block at all.
    if (!c.ids.empty()) blocks.push_back(test::pmcp_block(c.ids));
    EXPECT_EQ(rlcn::parse(nitro_2d_file("RLCN", blocks)).value().colours.size(), c.colours) << c.what;
  }
}

TEST(Rlcn, Errors) {
  // A TTLP block with the colour offset at 0x14 set to `offset`.
  const auto at = [](std::uint32_t offset) {
    auto b = test::ttlp_block({.colours = {1, 2}});
    // Overwrites the four little-endian bytes in place, leaving the block's length unchanged. The
    // offset counts from the block body, 8 bytes in. With two colours the block is 0x1C bytes
    // long, so 0x14 points exactly at its end and 0x15 one byte beyond.
    for (std::size_t i = 0; i < 4; ++i) b[0x14 + i] = static_cast<std::uint8_t>(offset >> (8 * i));
    return nitro_2d_file("RLCN", {b});
  };
  const auto ttlp = test::ttlp_block({.colours = {1}});
  const auto cut = [&](std::size_t n) {
    // Rewraps the first n body bytes in a fresh header, giving a block of 8 + n bytes: cut(3) is
    // 11 long, too short for the depth at 8 to 12.
    return nitro_2d_file(
        "RLCN", {nitro_section("TTLP", Buffer(ttlp.begin() + 8, ttlp.begin() + 8 + static_cast<std::ptrdiff_t>(n)))});
  };
  // The last PMCP case claims three ids at body offset 8, which is 16 in the block, but stores
  // two. The third would be read at 20, the end of the block, hence out_of_bounds(20, 2, 20).
  const struct Case {
    std::string what;
    Buffer file;
    ReadError error;
  } cases[] = {
      {"other magic", nitro_2d_file("RGCN", {ttlp}), ReadError::invalid("signature RLCN absente")},
      {"no palette block", nitro_2d_file("RLCN", {test::pmcp_block({})}),
       ReadError::invalid("RLCN : bloc TTLP absent")},
      {"depth 5", nitro_2d_file("RLCN", {test::ttlp_block({.depth = 5})}), ReadError::invalid("RLCN : profondeur 5")},
      {"no depth", cut(3), ReadError::out_of_bounds(8, 4, 11)},
      {"no colour size", cut(11), ReadError::out_of_bounds(16, 4, 19)},
      {"no colour offset", cut(15), ReadError::out_of_bounds(20, 4, 23)},
      {"colours begin past the block", at(0x15), ReadError::invalid("RLCN : couleurs hors du bloc")},
      {"PMCP without its list offset", nitro_2d_file("RLCN", {ttlp, raw_block("PMCP", 7)}),
       ReadError::out_of_bounds(12, 4, 15)},
      {"PMCP ids past the block",
       nitro_2d_file("RLCN", {ttlp, nitro_section("PMCP", Buffer{3, 0, 0, 0, 8, 0, 0, 0, 1, 0, 2, 0})}),
       ReadError::out_of_bounds(20, 2, 20)},
  };
  for (const auto& c : cases) {
    const auto r = rlcn::parse(c.file);
    ASSERT_FALSE(r.has_value()) << c.what;
    EXPECT_EQ(r.error(), c.error) << c.what << ": " << r.error().message();
  }
  // The end of the block is still a valid start; only an offset beyond it is an error.
  EXPECT_TRUE(rlcn::parse(at(0x14)).value().colours.empty()) << "a run that begins at the block end is empty";
}

TEST(Rlcn, PaletteSlots) {
  Rlcn pal;
  // Each colour equals its own index, so the returned values tell where in the list the run began.
  for (std::uint16_t i = 0; i < 40; ++i) pal.colours.push_back(i);
  // Expected run: n consecutive values from first, followed by the given number of zeros.
  const auto range = [](std::uint16_t first, std::size_t n, std::size_t zeros = 0) {
    std::vector<std::uint16_t> out;
    for (std::size_t i = 0; i < n; ++i) out.push_back(static_cast<std::uint16_t>(first + i));
    out.resize(n + zeros, 0);
    return out;
  };
  // A slot starts at its number times count. With ids, the slot is the position of the first id
  // equal to the number: 5 in {2, 5} is slot 1, colours 16 to 31. An unlisted number gives zeros,
  // not a fallback to the number itself. The result has count entries even past the end: slot 2 of
  // 16 finds colours 32 to 39 and pads 8.
  const struct Case {
    std::string what;
    std::vector<std::uint16_t> ids;
    std::uint32_t number, count;
    std::vector<std::uint16_t> colours;
  } cases[] = {
      {"no ids: the number is the slot", {}, 1, 16, range(16, 16)},
      {"past the end pads with zeros", {}, 2, 16, range(32, 8, 8)},
      {"wholly past the end", {}, 9, 16, range(0, 0, 16)},
      {"ids: the position of the number", {2, 5}, 5, 16, range(16, 16)},
      {"the first matching id", {5, 5}, 5, 16, range(0, 16)},
      {"a number not listed", {2, 5}, 3, 16, range(0, 0, 16)},
      {"256 colours", {}, 0, 256, range(0, 40, 216)},
  };
  for (const auto& c : cases) {
    pal.palette_ids = c.ids;
    EXPECT_EQ(pal.palette(c.number, c.count), c.colours) << c.what;
  }
}

TEST(Rlcn, ExpandColour) {
  // Red is in the low bits and blue in the high ones. Bit 15 does not affect the result, as 0xFC00
  // is plain blue, and alpha is 255. Widening repeats the top bits, so 31 reaches 255 and 1
  // becomes 8.
  const struct {
    std::uint16_t colour;
    Rgba rgba;
  } cases[] = {
      {0x0000, {0, 0, 0, 255}},   {0x7FFF, {255, 255, 255, 255}}, {0x001F, {255, 0, 0, 255}},
      {0x03E0, {0, 255, 0, 255}}, {0xFC00, {0, 0, 255, 255}},     {0x0421, {8, 8, 8, 255}},
  };
  for (const auto& c : cases) EXPECT_EQ(expand_colour(c.colour), c.rgba) << std::hex << c.colour;
}

}  // namespace
}  // namespace lumo::formats::nitro
