/*
 * Checks a container of named blocks in three layers: walking the chain of entries, finding a
 * block by tag and name, and composing a screen picture from a CHAR, a PALT and a SCRN block. The
 * first test ties the writer to bytes typed by hand, and later tests build their input with that
 * writer. Composition is tested on single blocks first, then through screen() and screen_with(),
 * which parse a whole container and choose the blocks themselves. Entries point into the
 * container's bytes, so the buffers here must outlive them.
 */
#include "formats/pac.hpp"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "formats/bytes.hpp"
#include "support/pac_writer.hpp"
#include "support/prefixes.hpp"

namespace lumo::formats {
namespace {

using test::char_block;
using test::PacWriter;
using test::palt_block;
using test::scrn_block;
using test::tile4;
using test::tile8;

using Bytes8 = std::vector<std::uint8_t>;

// The parentheses matter: braces would build a two-byte vector holding n and v instead of n copies
// of v.
Bytes8 repeat(std::size_t n, std::uint8_t v) { return Bytes8(n, v); }

// Joins the parts in order, so expected files can be written field by field.
Bytes8 cat(std::initializer_list<Bytes8> parts) {
  Bytes8 out;
  for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

std::vector<std::string> names_of(const std::vector<PacEntry>& entries) {
  std::vector<std::string> out;
  for (const auto& e : entries) out.push_back(e.name);
  return out;
}

TEST(Pac, GoldenFileMatchesTheWriterAndParses) {
  // Two entries: "ab" with five bytes (padded to eight), then "c" with one byte.
  const Bytes8 golden = cat({
      {'a', 'b'},
      repeat(30, 0),
      repeat(32, 0xEE),
      {0x4C, 0, 0, 0, 0x05, 0, 0, 0, 0x54, 0, 0, 0},  // data at 76, 5 bytes, next entry at 84
      {1, 2, 3, 4, 5, 0, 0, 0},                       // data and padding
      {'c'},
      repeat(31, 0),
      repeat(32, 0xEE),
      {0x4C, 0, 0, 0, 0x01, 0, 0, 0, 0, 0, 0, 0},  // data at 76, 1 byte, last entry
      {9},
  });
  const Bytes8 five = {1, 2, 3, 4, 5};
  const Bytes8 one = {9};
  // The first entry is padded to a multiple of four, the last one is not. If the writer and this
  // layout drift apart, the failure shows here before it confuses the tests below.
  EXPECT_EQ(PacWriter().entry("ab", five).entry("c", one).build(), golden);

  const auto entries = pac::parse(golden).value();
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[0].name, "ab");
  // Comparing addresses proves that nothing was copied. 76 is the header length: a 32-byte name,
  // 32 filler bytes and three 32-bit fields.
  EXPECT_EQ(entries[0].data.data(), golden.data() + 76) << "entries borrow the container";
  EXPECT_EQ(Bytes8(entries[0].data.begin(), entries[0].data.end()), five);
  EXPECT_EQ(entries[1].name, "c");
  EXPECT_EQ(Bytes8(entries[1].data.begin(), entries[1].data.end()), one);
}

TEST(Pac, ChainRules) {
  const Bytes8 four = {1, 2, 3, 4};
  const Bytes8 none;
  // Exactly as long as the name field, so no zero byte is left to end it.
  const std::string full(32, 'n');

  // Header fields of the entry at `b`: data offset at b + 64, size at b + 68, next at b + 72.
  const auto two = PacWriter().entry("a", four).entry("b", four).build();  // second entry at 80
  const struct Case {
    // The cases tell apart two outcomes: a tail too short for a 76-byte header ends the chain
    // without an error, and an entry without data is left out of the list while the chain goes on
    // behind it.
    std::string what;
    Bytes8 file;
    std::vector<std::string> names;
  } cases[] = {
      {"75 bytes: no entry", repeat(75, 0), {}},
      {"empty file", {}, {}},
      {"a short tail ends the chain", cat({two, repeat(75, 0)}), {"a", "b"}},
      {"an empty last entry ends the list unlisted", PacWriter().entry("a", four).entry("b", none).build(), {"a"}},
      {"an empty entry in the middle is skipped",
       PacWriter().entry("a", four).entry("gap", none).entry("b", four).build(),
       {"a", "b"}},
      {"a 32-byte name has no terminator", PacWriter().entry(full, four).build(), {full}},
      {"a name stops at its first zero byte",
       [&] {
         auto f = PacWriter().entry("abcd", four).build();
         f[1] = 0;
         return f;
       }(),
       {"a"}},
      {"invalid UTF-8 in a name is replaced",
       [&] {
         auto f = PacWriter().entry("abcd", four).build();
         // 0xFF cannot occur in UTF-8, so it turns into the three bytes of the replacement
         // character. The expected literal is split before "cd" because those letters are hex
         // digits and would be read as part of the last escape.
         f[1] = 0xFF;
         return f;
       }(),
       {"a\xEF\xBF\xBD"
        "cd"}},
      {"a next distance past the end ends the chain",
       [&] {
         auto f = two;
         // Offset 72 is the first entry's distance to the next. 1000 lies beyond the 160 bytes of
         // the file, yet the entry itself is complete and stays listed.
         formats::store_u32(f, 72, 1000);
         return f;
       }(),
       {"a"}},
  };
  for (const auto& c : cases) {
    const auto r = pac::parse(c.file);
    ASSERT_TRUE(r.has_value()) << c.what << ": " << r.error().message();
    EXPECT_EQ(names_of(*r), c.names) << c.what;
  }

  // Data offsets count from the entry's own start and may point anywhere.
  auto moved = two;
  // The size field still says 4, so the data is the first four bytes of that header.
  formats::store_u32(moved, 80 + 64, 0);  // the second entry's data is its own header
  const auto entries = pac::parse(moved).value();
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[1].data.data(), moved.data() + 80);
}

TEST(Pac, DataPastTheEndFails) {
  const Bytes8 four = {1, 2, 3, 4};
  const auto two = PacWriter().entry("a", four).entry("b", four).build();
  // Each entry takes 76 + 4 = 80 bytes, 160 in all.
  const std::uint64_t size = two.size();
  const struct Case {
    std::string what;
    std::size_t at;
    std::uint32_t value;
    // Errors carry absolute positions in the file. With size 5 the second entry's data would run
    // from 156 to 161. The large offset needs 64-bit sums: 80 + 0xFFFFFFF0 cut to 32 bits is 64,
    // which lies inside the file and would pass unnoticed.
    ReadError error;
  } cases[] = {
      {"size one past the end", 80 + 68, 5, ReadError::out_of_bounds(80 + 76, 5, size)},
      {"offset past the end", 80 + 64, 0xFFFFFFF0, ReadError::out_of_bounds(80 + std::uint64_t{0xFFFFFFF0}, 4, size)},
      {"offset and size at their largest", 64, 0xFFFFFFFF, ReadError::out_of_bounds(0xFFFFFFFF, 4, size)},
      {"first entry's size", 68, 0xFFFFFFFF, ReadError::out_of_bounds(76, 0xFFFFFFFF, size)},
  };
  for (const auto& c : cases) {
    auto f = two;
    formats::store_u32(f, c.at, c.value);
    const auto r = pac::parse(f);
    ASSERT_FALSE(r.has_value()) << c.what;
    EXPECT_EQ(r.error(), c.error) << c.what << ": " << r.error().message();
  }
}

TEST(Pac, FindBlock) {
  const Bytes8 small_char = char_block(0, 0, Bytes8(4));
  // This block and the next are equally large, so the search for the largest has a tie to settle;
  // their different header values do not affect the size.
  const Bytes8 big_char = char_block(0, 0, Bytes8(8));
  const Bytes8 big_char2 = char_block(1, 1, Bytes8(8));
  const Bytes8 palt_a = palt_block({1});
  const Bytes8 palt_b = palt_block({2});
  // Three bytes cannot hold a four-letter tag. Searching for the tag "CHA" must not match them
  // either.
  const Bytes8 short_data = {'C', 'H', 'A'};
  // The order is part of the test: menu_a.chr comes before two larger blocks whose names also
  // start with "menu", and still wins when a name is given.
  const std::vector<PacEntry> entries = {
      {"cut", short_data},       {"menu_a.chr", small_char}, {"menu.chr", big_char},
      {"menu_b.chr", big_char2}, {"pal_a", palt_a},          {"pal_b", palt_b},
  };
  // The reference parameter is needed: a copy would have its own address, and the cases compare
  // addresses to tell blocks with similar content apart.
  const auto data_of = [](const Bytes8& b) { return b.data(); };
  const struct Case {
    std::string what;
    std::string tag;
    std::optional<std::string> name;
    const std::uint8_t* expected;
  } cases[] = {
      {"the first whose name starts with the name", "CHAR", "menu", data_of(small_char)},
      {"an equal name matches", "CHAR", "menu.chr", data_of(big_char)},
      {"a longer name does not", "CHAR", "menu.chr2", nullptr},
      {"no name: the largest CHAR, the last of equals", "CHAR", std::nullopt, data_of(big_char2)},
      {"no name, another tag: the first", "PALT", std::nullopt, data_of(palt_a)},
      {"with a name, another tag", "PALT", "pal_b", data_of(palt_b)},
      {"the tag must match too", "PALT", "menu", nullptr},
      {"data shorter than a tag has no kind", "CHA", std::nullopt, nullptr},
      {"no such tag", "SCRN", std::nullopt, nullptr},
  };
  for (const auto& c : cases) {
    // The table holds an owning string, while the search takes an optional view, so the two
    // situations are passed separately.
    const auto found = c.name ? pac::find_block(entries, c.tag, std::string_view(*c.name))
                              : pac::find_block(entries, c.tag, std::nullopt);
    // A null pointer stands for "not found" on both sides of the comparison.
    EXPECT_EQ(found ? found->data() : nullptr, c.expected) << c.what;
  }
}

struct Rgba {
  std::uint8_t r, g, b, a;
  friend bool operator==(const Rgba&, const Rgba&) = default;
};

std::ostream& operator<<(std::ostream& os, const Rgba& p) {
  // The channels are turned into int because a stream prints an 8-bit value as a character, which
  // would make failure messages unreadable.
  return os << "(" << int{p.r} << ", " << int{p.g} << ", " << int{p.b} << ", " << int{p.a} << ")";
}

Rgba pixel(const ScreenImage& image, std::uint32_t x, std::uint32_t y) {
  // y is widened before the multiplication, so the product is not limited to 32 bits where
  // std::size_t is larger.
  const std::size_t at = (std::size_t{y} * image.width + x) * 4;
  return {image.rgba[at], image.rgba[at + 1], image.rgba[at + 2], image.rgba[at + 3]};
}

// Pixel values 8·row + column, cut to a nibble for 4-bit tiles.
std::array<std::uint8_t, 64> ramp(std::uint8_t mask) {
  std::array<std::uint8_t, 64> p{};
  // With mask 0x0F the values repeat every two rows: pixel (7, 7) is 63 & 15 = 15 and (4, 2) is 20
  // & 15 = 4. Mask 0x3F leaves them as they are.
  for (std::size_t i = 0; i < 64; ++i) p[i] = static_cast<std::uint8_t>(i & mask);
  return p;
}

// Red is in the low five bits and blue in the high ones. Grey has 8 in each channel, which widens
// to 64 | 2 = 66.
constexpr std::uint16_t kWhite = 0x7FFF, kRed = 0x001F, kGreen = 0x03E0, kBlue = 0x7C00, kGrey = 0x2108;

TEST(Pac, ComposesFourBitScreensWithFlipsAndBanks) {
  // Tile 0 blank, tile 1 the ramp; two declared tiles need 128 bytes at 8 bits,
  // so these 64 are 4-bit. 96 colours, grey except a few marked ones.
  Bytes8 tiles = tile4({});
  // Appended second so that it becomes tile 1, the number both map entries use.
  const auto second = tile4(ramp(0x0F));
  tiles.insert(tiles.end(), second.begin(), second.end());
  // 96 colours are six banks of 16. Bank 5 starts at colour 80, so nibble 15 there means colour
  // 95. Colour 3 is marked for the right tile, which uses bank 0.
  std::vector<std::uint16_t> colours(96, kGrey);
  colours[3] = kRed;
  colours[80] = kBlue;
  colours[87] = kGreen;
  colours[94] = kRed;
  colours[95] = kWhite;
  // Left tile: 0x5C01 (tile 1, both flips, bank 5); right tile: 0x0001 (tile 1, no flip, bank 0).
  const auto image =
      pac::compose_screen(char_block(2, 1, tiles), scrn_block(2, 1, {0x5C01, 0x0001}), palt_block(colours)).value();
  ASSERT_EQ(image.width, 16u);
  ASSERT_EQ(image.height, 8u);
  ASSERT_EQ(image.rgba.size(), 16u * 8 * 4);

  const struct {
    std::uint32_t x, y;
    // Transparency touches alpha alone: a pixel of nibble 0 keeps the red, green and blue of its
    // bank's first colour.
    Rgba expected;
  } cases[] = {
      {0, 0, {255, 255, 255, 255}},  // reads (7, 7): nibble 15, colour 95
      {1, 0, {255, 0, 0, 255}},      // reads (6, 7): nibble 14, colour 94
      {0, 1, {0, 255, 0, 255}},      // reads (7, 6): nibble 7, colour 87
      {7, 7, {0, 0, 255, 0}},        // reads (0, 0): nibble 0, transparent with colour 80
      {3, 5, {66, 66, 66, 255}},     // reads (4, 2): nibble 4, colour 84
      {8, 0, {66, 66, 66, 0}},       // right tile (0, 0): nibble 0, transparent with colour 0
      {11, 0, {255, 0, 0, 255}},     // right tile (3, 0): nibble 3, colour 3
      {15, 7, {66, 66, 66, 255}},    // right tile (7, 7): nibble 15, colour 15
  };
  for (const auto& c : cases) EXPECT_EQ(pixel(image, c.x, c.y), c.expected) << c.x << ", " << c.y;
}

TEST(Pac, ComposesEightBitScreensWithFlips) {
  // One declared tile and 64 bytes of tile data: 8 bits per pixel.
  std::vector<std::uint16_t> colours(40, kGrey);
  colours[1] = kRed;
  colours[7] = kGreen;
  // Colour 8 is the first pixel of the ramp's second row, so it shows that a horizontal flip
  // leaves the rows in place.
  colours[8] = kBlue;
  colours[39] = kWhite;
  // Horizontal flip, vertical flip, then a tile past the tile data; the bank is ignored.
  const auto image = pac::compose_screen(char_block(1, 1, tile8(ramp(0x3F))),
                                         scrn_block(3, 1, {0xF400, 0x0800, 0x0005}), palt_block(colours))
                         .value();
  ASSERT_EQ(image.width, 24u);
  const struct {
    std::uint32_t x, y;
    // Two kinds of transparent pixel differ here: index 0 keeps the colour of entry 0, while an
    // index past the palette gives four zeros because there is no colour to keep.
    Rgba expected;
  } cases[] = {
      {0, 0, {0, 255, 0, 255}},      // h-flip: reads (7, 0), index 7
      {6, 0, {255, 0, 0, 255}},      // reads (1, 0), index 1, not 16·15 + 1
      {7, 0, {66, 66, 66, 0}},       // reads (0, 0), index 0: transparent with colour 0
      {7, 1, {0, 0, 255, 255}},      // reads (0, 1), index 8
      {0, 4, {255, 255, 255, 255}},  // reads (7, 4), index 39
      {8, 7, {66, 66, 66, 0}},       // v-flip: reads (0, 0), index 0
      {9, 3, {66, 66, 66, 255}},     // reads (1, 4), index 33
      {8, 0, {0, 0, 0, 0}},          // reads (0, 7), index 56, past the 40 colours
      {16, 0, {66, 66, 66, 0}},      // tile 5 lies past the tile data: index 0
  };
  for (const auto& c : cases) EXPECT_EQ(pixel(image, c.x, c.y), c.expected) << c.x << ", " << c.y;
}

TEST(Pac, DepthFollowsTheDeclaredTilesOrThePaletteSize) {
  // Tile byte 0x21 draws two pixels (1 then 2) at 4 bits, or one pixel of
  // index 0x21 followed by a transparent one at 8 bits.
  Bytes8 tile(64, 0);
  tile[0] = 0x21;
  const struct Case {
    // Named by their byte offsets in the CHAR block. When their product is not zero, the tile data
    // must hold 64 bytes for each declared tile to count as 8-bit: 1 × 2 tiles need 128 bytes, so
    // 64 bytes mean 4-bit. With a zero product the palette decides, and more than 16 colours mean
    // 8-bit. The largest pair gives a byte count that does not fit in 32 bits.
    std::uint16_t at_6, at_8;
    std::size_t tile_bytes, colours;
    bool deep;
  } cases[] = {
      {0, 0, 64, 16, false}, {0, 0, 64, 17, true},   {1, 1, 64, 16, true},  {1, 2, 64, 256, false},
      {2, 1, 128, 16, true}, {1, 1, 63, 256, false}, {0, 5, 64, 256, true}, {0xFFFF, 0xFFFF, 64, 256, false},
  };
  for (const auto& c : cases) {
    const std::vector<std::uint16_t> colours(c.colours, kWhite);
    // The copy is limited to the 64 bytes the tile has; the resize below then adds zeros for the
    // 128-byte case. At 63 bytes the block falls one short of a full 8-bit tile.
    const Bytes8 tiles(tile.begin(),
                       tile.begin() + static_cast<std::ptrdiff_t>(std::min<std::size_t>(c.tile_bytes, 64)));
    Bytes8 data = tiles;
    data.resize(c.tile_bytes, 0);
    const auto image =
        pac::compose_screen(char_block(c.at_6, c.at_8, data), scrn_block(1, 1, {0}), palt_block(colours)).value();
    // The second pixel tells the depths apart: at 4 bits it is the high nibble 2 and opaque, at 8
    // bits it is the next byte, 0, and transparent.
    const bool deep = pixel(image, 1, 0).a == 0;
    EXPECT_EQ(deep, c.deep) << c.at_6 << " × " << c.at_8 << ", " << c.tile_bytes << " bytes, " << c.colours
                            << " colours";
  }
}

TEST(Pac, ColoursWidenFiveBitsAndIgnoreBitFifteen) {
  const struct {
    std::uint16_t colour;
    Rgba expected;
  } cases[] = {
      {0x7FFF, {255, 255, 255, 255}}, {0x001F, {255, 0, 0, 255}}, {0x03E0, {0, 255, 0, 255}},
      {0x7C00, {0, 0, 255, 255}},     {0x8000, {0, 0, 0, 255}},   {0x0C43, {24, 16, 24, 255}},
  };
  Bytes8 tile(32, 0x11);  // every pixel nibble 1
  for (const auto& c : cases) {
    // The colour under test is entry 1 because entry 0 is drawn transparent. One declared tile
    // with 32 bytes of data is read as 4-bit.
    const auto image =
        pac::compose_screen(char_block(1, 1, tile), scrn_block(1, 1, {0}), palt_block({0, c.colour})).value();
    EXPECT_EQ(pixel(image, 0, 0), c.expected) << std::hex << c.colour;
  }
}

TEST(Pac, AColourPastThePaletteIsTransparent) {
  // Bank 3 asks colours 48 to 63 of a 16-colour palette.
  const auto image = pac::compose_screen(char_block(1, 1, Bytes8(32, 0x11)), scrn_block(1, 1, {0x3000}),
                                         palt_block(std::vector<std::uint16_t>(16, kWhite)))
                         .value();
  // Nibble 1 in bank 3 is colour 3 × 16 + 1 = 49, which a palette of 16 does not have. The picture
  // still composes.
  for (std::uint32_t i = 0; i < 64; ++i) EXPECT_EQ(pixel(image, i % 8, i / 8), (Rgba{0, 0, 0, 0}));
}

TEST(Pac, ComposeFailsOnShortBlocks) {
  const auto chr = char_block(1, 1, Bytes8(32, 0x11));
  const auto scr = scrn_block(2, 2, {0, 0, 0, 0});
  const auto pal = palt_block({0, kWhite, kRed});
  // Keeps the first n bytes; n must not exceed the block's length.
  const auto cut = [](const Bytes8& b, std::size_t n) {
    return Bytes8(b.begin(), b.begin() + static_cast<std::ptrdiff_t>(n));
  };
  // The block is taken by value, so the complete one stays intact for the other cases.
  const auto with_u32 = [](Bytes8 b, std::size_t at, std::uint32_t v) {
    formats::store_u32(b, at, v);
    return b;
  };
  // Declares a map of w × h tiles but fills the block only with zeros up to the wanted length, so
  // a huge map can be claimed without building it.
  const auto with_size = [](std::uint16_t w, std::uint16_t h, std::size_t bytes) {
    auto b = scrn_block(w, h, {});
    b.resize(bytes, 0);
    return b;
  };
  const struct Case {
    std::string what;
    Bytes8 chr, scr, pal;
    // Tile data is demanded as one piece, so its error names all 32 bytes. Colours and map entries
    // are reported singly, at the first one that does not fit: three colours end at byte 18, so a
    // fourth would be read there, and a map block of 1000 bytes fails at offset 1000.
    ReadError error;
  } cases[] = {
      {"CHAR without its length", cut(chr, 15), scr, pal, ReadError::out_of_bounds(12, 4, 15)},
      {"CHAR shorter than its tile data", cut(chr, 47), scr, pal, ReadError::out_of_bounds(16, 32, 47)},
      {"CHAR tile length at its largest", with_u32(chr, 12, 0xFFFFFFFF), scr, pal,
       ReadError::out_of_bounds(16, 0xFFFFFFFF, 48)},
      {"PALT without its length", chr, scr, cut(pal, 11), ReadError::out_of_bounds(8, 4, 11)},
      {"PALT one colour short", chr, scr, cut(pal, 17), ReadError::out_of_bounds(16, 2, 17)},
      {"PALT length at its largest", chr, scr, with_u32(pal, 8, 0xFFFFFFFF), ReadError::out_of_bounds(18, 2, 18)},
      {"SCRN without its width", chr, cut(scr, 5), pal, ReadError::out_of_bounds(4, 2, 5)},
      {"SCRN without its height", chr, cut(scr, 7), pal, ReadError::out_of_bounds(6, 2, 7)},
      {"SCRN without any entry", chr, cut(scr, 8), pal, ReadError::out_of_bounds(16, 2, 8)},
      {"SCRN without its last entry", chr, cut(scr, 23), pal, ReadError::out_of_bounds(22, 2, 23)},
      {"SCRN of odd length", chr, cut(scr, 19), pal, ReadError::out_of_bounds(18, 2, 19)},
      // 65535 × 65535 tiles would be a 1.1 TB picture: refused before anything is allocated.
      {"SCRN declaring the largest map", chr, with_size(0xFFFF, 0xFFFF, 16), pal, ReadError::out_of_bounds(16, 2, 16)},
      {"SCRN declaring more tiles than it holds", chr, with_size(0xFFFF, 0xFFFF, 1000), pal,
       ReadError::out_of_bounds(1000, 2, 1000)},
  };
  for (const auto& c : cases) {
    const auto r = pac::compose_screen(c.chr, c.scr, c.pal);
    ASSERT_FALSE(r.has_value()) << c.what;
    EXPECT_EQ(r.error(), c.error) << c.what << ": " << r.error().message();
  }
  // One block at a time is shortened while the other two stay whole, so a failure can only come
  // from the shortened one.
  test::expect_prefixes_fail(chr, [&](Bytes d) { return pac::compose_screen(d, scr, pal); });
  test::expect_prefixes_fail(scr, [&](Bytes d) { return pac::compose_screen(chr, d, pal); });
  test::expect_prefixes_fail(pal, [&](Bytes d) { return pac::compose_screen(chr, scr, d); });
  EXPECT_TRUE(pac::compose_screen(chr, scrn_block(0, 7, {}), pal).has_value()) << "an empty map is a 0 × 56 picture";
  // Eight bytes reach just past the width and height fields.
  const auto empty = pac::compose_screen(chr, cut(scrn_block(0, 7, {}), 8), pal);
  ASSERT_TRUE(empty.has_value()) << "an empty map reads no entry, so its block may stop at 8 bytes";
  EXPECT_EQ(empty->height, 56u);
  EXPECT_TRUE(empty->rgba.empty());
}

// A picture whose blocks each draw a different colour, so the chosen blocks show.
struct Picture {
  PacWriter writer;
  Picture& chr(std::string_view name, std::uint8_t nibble, std::size_t extra = 0) {
    // Both nibbles get the same value, so the tile is one flat colour: nibble 2 becomes 0x22.
    Bytes8 tile(32, static_cast<std::uint8_t>(nibble | (nibble << 4)));
    // The extra zeros make this CHAR block larger than others, so it wins when the largest is
    // chosen. They must keep the data below 128 bytes, or the tiles would be read as 8-bit.
    tile.resize(32 + extra, 0);
    writer.entry(name, char_block(2, 1, tile));  // 4 bits: two tiles would need 128 bytes at 8
    return *this;
  }
  Picture& pal(std::string_view name, std::uint16_t colour) {
    // Entries 1 to 3 share the colour because entry 0 is transparent, so nibbles 1 to 3 draw it.
    writer.entry(name, palt_block({0, colour, colour, colour}));
    return *this;
  }
  Picture& scr(std::string_view name, std::uint16_t width) {
    // Each map entry is tile 0; the width alone tells one screen from another.
    writer.entry(name, scrn_block(width, 1, std::vector<std::uint16_t>(width, 0)));
    return *this;
  }
};

struct Drawn {
  std::uint32_t width;
  Rgba first;
};

// Reduces a result to what the tests compare, and turns a failure into an empty optional. The
// picture must have at least one pixel.
std::optional<Drawn> drawn(const Read<ScreenImage>& r) {
  if (!r) return std::nullopt;
  return Drawn{r->width, pixel(*r, 0, 0)};
}

TEST(Pac, ScreenPicksBlocksByNameWithFallbacks) {
  Picture p;
  // The palette and screen called "other" come before the "logo" ones, so a choice by order and a
  // choice by name give different pictures.
  p.chr("logo.ncgr", 1).chr("other.ncgr", 2, 64).pal("other.nclr", kRed).pal("logo.nclr", kGreen);
  p.scr("other.nscr", 3).scr("logo.nscr", 2);
  const auto file = p.writer.build();

  const auto named = drawn(pac::screen(file, "logo"));
  ASSERT_TRUE(named);
  EXPECT_EQ(named->width, 16u);
  EXPECT_EQ(named->first, (Rgba{0, 255, 0, 255})) << "nibble 1 of the logo palette";

  // No block is named "x": the largest CHAR (other, nibble 2), the first SCRN and PALT.
  const auto fallback = drawn(pac::screen(file, "x"));
  ASSERT_TRUE(fallback);
  // Three tiles of 8 pixels: the screen with width 3 comes first in the container.
  EXPECT_EQ(fallback->width, 24u);
  EXPECT_EQ(fallback->first, (Rgba{255, 0, 0, 255}));

  Picture no_palette;
  no_palette.chr("logo", 1).scr("logo", 1);
  // The palette is missing altogether, so there is nothing to fall back on and the lookup fails
  // before any composing.
  const auto r = pac::screen(no_palette.writer.build(), "logo");
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().message(), "pac : blocs CHAR/PALT/SCRN incomplets");

  Bytes8 broken = file;
  // Offset 68 is the first entry's size field. The container's own error must come through
  // unchanged instead of becoming the message about incomplete blocks.
  formats::store_u32(broken, 68, 0xFFFF);
  EXPECT_EQ(pac::screen(broken, "logo").error(), ReadError::out_of_bounds(76, 0xFFFF, file.size()));
}

TEST(Pac, ScreenWithMatchesTheScreenByItsStem) {
  const struct Case {
    std::string what;
    std::string screen_entry;
    // The stem is what stands before the last dot, and it must equal the requested name in full;
    // "st_01.a.NSCR" has the stem "st_01.a". Without a dot there is no stem, while an empty
    // extension still leaves one.
    bool found;
  } cases[] = {
      {"stem and extension", "st_01.NSCR", true}, {"a stem that only starts with the name", "st_01b.NSCR", false},
      {"no dot never matches", "st_01", false},   {"the stem ends at the last dot", "st_01.a.NSCR", false},
      {"an empty extension", "st_01.", true},
  };
  for (const auto& c : cases) {
    Picture p;
    p.chr("st_01_fr.NCGR", 1).chr("st_01_de.NCGR", 2).pal("st_01.NCLR", kBlue).scr(c.screen_entry, 1);
    const auto file = p.writer.build();
    const auto r = pac::screen_with(file, {.screen = "st_01", .character = "st_01_de", .palette = "st_01"});
    EXPECT_EQ(r.has_value(), c.found) << c.what;
    if (r) {
      EXPECT_EQ(pixel(*r, 0, 0), (Rgba{0, 0, 255, 255})) << c.what;
      EXPECT_EQ(r->width, 8u);
    } else {
      // The message repeats the requested names, with the screen first and the character and
      // palette in brackets.
      EXPECT_EQ(r.error().message(), "pac : écran st_01 (st_01_de, st_01) introuvable") << c.what;
    }
  }

  Picture p;
  // Each kind of block has a name of its own, so a request that mixes them up cannot succeed by
  // accident.
  p.chr("a.NCGR", 1).pal("b.NCLR", kBlue).scr("c.NSCR", 1);
  const auto file = p.writer.build();
  const auto missing = [&](pac::ScreenNames names) { return pac::screen_with(file, names).error().message(); };
  // A block named "b" exists, but it is a palette. Unlike screen(), this lookup does not fall back
  // on the only CHAR in the file.
  EXPECT_EQ(missing({.screen = "c", .character = "b", .palette = "b"}), "pac : écran c (b, b) introuvable");
  EXPECT_EQ(missing({.screen = "c", .character = "a", .palette = "a"}), "pac : écran c (a, a) introuvable");
  // The right name for each role succeeds, so the two failures above come from the names and not
  // from the blocks.
  EXPECT_TRUE(pac::screen_with(file, {.screen = "c", .character = "a", .palette = "b"}).has_value());
}

TEST(Pac, EveryTruncatedPictureFails) {
  Picture p;
  // The SCRN block is written last. A file cut inside its header still parses as a shorter chain,
  // as ChainRules shows, so the picture has to fail because the block is missing; a cut inside its
  // data already fails in the parser.
  p.chr("t.ncgr", 1).pal("t.nclr", kBlue).scr("t.nscr", 2);
  const auto file = p.writer.build();
  test::expect_prefixes_fail(file, [](Bytes d) { return pac::screen(d, "t"); });
  // The lookup by exact names is run over the same shortened files, since it reports missing
  // blocks in its own way.
  test::expect_prefixes_fail(
      file, [](Bytes d) { return pac::screen_with(d, {.screen = "t", .character = "t", .palette = "t"}); });
}

}  // namespace
}  // namespace lumo::formats
