/*
 * Builds small texture sections in memory, wraps them in a container, parses them and compares the
 * decoded pixels with values worked out here in plain arithmetic. parsed() is the shortcut for
 * input that has to be valid, while tests of failures call parse() or decode() and look at the
 * error. A decode takes the parsed record, a texture, an optional palette and, in one test,
 * replacement colours. Expected pixels go through rgba() and wide(), so these helpers must stay
 * independent of the decoder they check.
 */
#include "formats/nitro/tex0.hpp"

#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/nitro_writer.hpp"
#include "support/prefixes.hpp"
#include "support/tex0_writer.hpp"

namespace lumo::formats::nitro::tex0 {
namespace {

using Buffer = std::vector<std::uint8_t>;
using test::PaletteDesc;
using test::TextureDesc;

// Repeats the top three of the five bits below the value, so the range ends stay exact: 31 gives
// 248 | 7 = 255, 15 gives 120 | 3 = 123 and 0 stays 0. Values above 31 would lose their high bits
// in the cast.
std::uint8_t wide(unsigned v) { return static_cast<std::uint8_t>((v << 3) | (v >> 2)); }

// The expected RGBA of a 15-bit colour.
std::array<std::uint8_t, 4> rgba(std::uint16_t c, std::uint8_t alpha) {
  // Red is in the low five bits, then green, then blue in bits 10 to 14. Bit 15 is dropped, so the
  // caller has to say which alpha it expects.
  return {wide(c & 31u), wide((c >> 5) & 31u), wide((c >> 10) & 31u), alpha};
}

Buffer image_of(const std::vector<std::array<std::uint8_t, 4>>& pixels) {
  Buffer out;
  for (const auto& p : pixels) out.insert(out.end(), p.begin(), p.end());
  return out;
}

// A palette of 256 distinct colours.
std::vector<std::uint16_t> rainbow() {
  std::vector<std::uint16_t> c;
  // Bit 15 is set on each entry although rgba() drops it, so a decoder that let it leak into blue
  // would fail the comparison.
  for (unsigned i = 0; i < 256; ++i)
    c.push_back(static_cast<std::uint16_t>((i & 31u) | ((i * 7u & 31u) << 5) | ((31u - (i & 31u)) << 10) | 0x8000u));
  return c;
}

// Indices packed as the palette formats store them: first texel in the low bits.
Buffer pack(const std::vector<unsigned>& indices, unsigned bits) {
  // The indices must fill whole bytes, or the division drops the last partial one: 64 indices at 2
  // bits make 16 bytes.
  Buffer out(indices.size() * bits / 8, 0);
  for (std::size_t j = 0; j < indices.size(); ++j) {
    // Index 5 at 2 bits starts at bit 10, so it goes into byte 1 shifted left by 2. The OR keeps
    // the neighbours already stored there, which is why the buffer starts at zero and an index
    // must fit in its bits.
    out[j * bits / 8] = static_cast<std::uint8_t>(out[j * bits / 8] | (indices[j] << (j * bits % 8)));
  }
  return out;
}

// Unwraps twice: value() takes the parse result, and the star takes the optional inside it, which
// is empty when the file has no texture section. Use it only for input that must parse, since
// neither failure is reported as a test expectation.
Tex0 parsed(const std::vector<TextureDesc>& textures, const std::vector<PaletteDesc>& palettes) {
  return *parse(test::nitro_file("BTX0", {test::tex0_section(textures, palettes)})).value();
}

TEST(Tex0, ReadsTexturesAndPalettes) {
  // The size codes are powers of two above 8: code 1 gives 8 << 1 = 16 and code 7 gives 8 << 7 =
  // 1024. The second texture has far fewer texel bytes than 1024 × 1024 needs, so parsing must not
  // demand the texels; that check belongs to decoding.
  const std::vector<TextureDesc> textures = {
      {.name = "grass",
       .format = 3,
       .width_code = 1,
       .height_code = 0,
       .color0_transparent = true,
       .texels = Buffer(64)},
      {.name = "sky", .format = 7, .width_code = 7, .height_code = 7, .texels = Buffer(128)},
      {.name = "grass", .format = 4, .texels = Buffer(64)},
  };
  const std::vector<PaletteDesc> palettes = {{"grass_pl", {1, 2, 3}}, {"sky_pl", {4}}};
  const Tex0 t = parsed(textures, palettes);
  ASSERT_EQ(t.textures.size(), 3u);
  const Texture& grass = t.textures[0];
  EXPECT_EQ(grass.name, "grass");
  EXPECT_EQ(grass.width, 16u);
  EXPECT_EQ(grass.height, 8u);
  EXPECT_EQ(grass.format, 3);
  EXPECT_TRUE(grass.color0_transparent);
  EXPECT_EQ(grass.offset, 0u);
  // Width code 1 sits at bit 20, format 3 at bit 26 and the transparency flag at bit 29. The
  // height code and the offset are zero and add nothing.
  EXPECT_EQ(grass.params, (1u << 20) | (3u << 26) | (1u << 29));
  EXPECT_EQ(t.textures[1].width, 1024u);
  EXPECT_EQ(t.textures[1].height, 1024u);
  // The 64 texel bytes of the first texture come before this one.
  EXPECT_EQ(t.textures[1].offset, 64u);
  EXPECT_FALSE(t.textures[1].color0_transparent);
  EXPECT_EQ(t.texture("grass")->format, 3) << "the first of two textures with the name";
  EXPECT_EQ(t.texture("gras"), std::nullopt);
  ASSERT_EQ(t.palettes.size(), 2u);
  // Three colours take 6 bytes, and the next palette starts at the following multiple of 8.
  EXPECT_EQ(t.palette("sky_pl")->offset, 8u);
  EXPECT_EQ(t.palette("grass_pl")->offset, 0u);
  EXPECT_EQ(t.palette("none"), std::nullopt);

  // The file is built again because parsed() does not hand out its bytes, and the helper needs
  // them to try shortened copies.
  const auto file = test::nitro_file("BTX0", {test::tex0_section(textures, palettes)});
  test::expect_prefixes_fail(file, [](Bytes d) { return parse(d); });
}

TEST(Tex0, ParseFaults) {
  // A container without a texture section is a success with an empty optional, not an error.
  EXPECT_EQ(parse(test::nitro_file("BMD0", {test::nitro_section("MDL0", Buffer(8))})).value(), std::nullopt);
  const auto bad = parse(test::nitro_file("BTX0", {test::tex0_section({{.name = "stone", .params = 0}}, {})}));
  EXPECT_EQ(bad.error().message(), "texture stone : format 0");
  // Each expected triple is offset, bytes wanted and bytes present, counted from the start of the
  // section. The section header adds 8 bytes to the body: a body of 7 makes 15 bytes, so the
  // two-byte read at 14 would need 16.
  const struct {
    std::size_t body;
    OutOfBounds expected;
  } shorts[] = {{7, {14, 2, 15}}, {47, {52, 4, 55}}, {51, {56, 4, 59}}};
  for (const auto& c : shorts) {
    // Empty dictionaries at offset 0x10, where a zero byte count and names offset 4 sit.
    Buffer body(c.body, 0);
    if (c.body > 8) body[6] = 0x10;  // texture dictionary at 16
    for (std::size_t i = 8; i + 1 < c.body; i += 2) body[i] = i == 8 ? 0x10 : 0;
    auto section = test::nitro_section("TEX0", body);
    // Only these bodies reach section offset 52, so the writes below stay in range. They must come
    // after the loop, because they clear the 0x10 it left at section offset 16.
    if (c.body > 44) {
      section[52] = 0x10;  // the palette dictionary is the same empty one
      for (std::size_t i = 16; i < 24; ++i) section[i] = 0;
      section[22] = 8;  // data block at 16 + 8, whose names offset is 4
      section[26] = 4;
    }
    const auto r = parse(test::nitro_file("BTX0", {section}));
    ASSERT_FALSE(r.has_value()) << c.body;
    // The pointer is null for errors of another kind, so it is checked before the next line reads
    // through it.
    ASSERT_NE(r.error().out_of_bounds(), nullptr) << r.error().message();
    EXPECT_EQ(*r.error().out_of_bounds(), c.expected) << c.body;
  }
}

struct FormatCase {
  const char* what;
  std::uint8_t format;
  unsigned bits;
  std::vector<unsigned> indices;  // what the texels hold: palette indices, or raw values
};

TEST(Tex0, DecodesThePaletteAndDirectFormats) {
  const auto colors = rainbow();
  std::vector<unsigned> i4, i16, i256, a3i5, a5i3, direct;
  // The 64 values cover one 8 × 8 texture. In the mixed formats the colour index takes the low
  // bits and alpha the high ones: 5 + 3 bits for A3I5, 3 + 5 for A5I3. Direct values reach bit 15
  // from j = 32 on (32 × 1031 = 32992), so both alpha cases occur.
  for (unsigned j = 0; j < 64; ++j) {
    i4.push_back(j * 5 % 4);
    i16.push_back(j * 7 % 16);
    i256.push_back(j * 37 % 256);
    a3i5.push_back((j * 11 % 32) | ((j % 8) << 5));
    a5i3.push_back((j % 8) | ((j * 3 % 32) << 3));
    direct.push_back((j * 1031u) & 0xFFFFu);
  }
  const FormatCase cases[] = {
      {"A3I5", 1, 8, a3i5},        {"4 colours", 2, 2, i4}, {"16 colours", 3, 4, i16},
      {"256 colours", 4, 8, i256}, {"A5I3", 6, 8, a5i3},    {"direct", 7, 16, direct},
  };
  for (const auto& c : cases) {
    // pack() writes one byte per index and would lose the high half of a 16-bit value, so direct
    // colours are split here, low byte first.
    const Buffer texels = c.bits == 16 ? [&] {
      Buffer b;
      for (auto v : c.indices) {
        b.push_back(static_cast<std::uint8_t>(v));
        b.push_back(static_cast<std::uint8_t>(v >> 8));
      }
      return b;
    }()
                                       : pack(c.indices, c.bits);
    const Tex0 t = parsed({{.name = "t", .format = c.format, .texels = texels}}, {{"p", colors}});
    const auto image = decode(t, t.textures[0], t.palette("p")).value();
    std::vector<std::array<std::uint8_t, 4>> want;
    for (auto v : c.indices) {
      switch (c.format) {
        case 1: {
          const unsigned a3 = v >> 5;
          // Three-bit alpha is first widened to five bits, then scaled to 255 with 15 added for
          // rounding: 1 becomes 4, and (4 × 255 + 15) / 31 = 33; 7 becomes 31 and gives 255.
          want.push_back(rgba(colors[v & 31], static_cast<std::uint8_t>((((a3 << 2) | (a3 >> 1)) * 255 + 15) / 31)));
          break;
        }
        case 6: want.push_back(rgba(colors[v & 7], static_cast<std::uint8_t>(((v >> 3) * 255 + 15) / 31))); break;
        // A direct colour with bit 15 clear keeps its red, green and blue; only its alpha is 0.
        case 7: want.push_back(rgba(static_cast<std::uint16_t>(v), (v & 0x8000) ? 255 : 0)); break;
        // Index 0 is opaque here too, because these textures do not ask for a transparent colour
        // 0.
        default: want.push_back(rgba(colors[v], 255)); break;
      }
    }
    EXPECT_EQ(image, image_of(want)) << c.what;
  }
}

TEST(Tex0, AlphaAndTransparency) {
  const struct {
    std::uint8_t format;
    std::uint32_t texel;
    bool color0_transparent;
    // Palette entry 0 is white and entry 1 blue, so a transparent index 0 shows up as white with
    // alpha 0, not as black. Texel 0x11 holds index 1 in both nibbles and stays opaque although
    // colour 0 is transparent.
    std::array<std::uint8_t, 4> pixel;
  } cases[] = {
      {1, 0xE0, false, {255, 255, 255, 255}}, {1, 0x20, false, {255, 255, 255, 33}},
      {6, 0x08, false, {255, 255, 255, 8}},   {6, 0x00, true, {255, 255, 255, 0}},
      {7, 0x801F, false, {255, 0, 0, 255}},   {7, 0x001F, true, {255, 0, 0, 0}},
      {3, 0x00, true, {255, 255, 255, 0}},    {3, 0x00, false, {255, 255, 255, 255}},
      {3, 0x11, true, {0, 0, 255, 255}},
  };
  for (const auto& c : cases) {
    const unsigned bits = c.format == 7 ? 16 : c.format == 3 ? 4 : 8;
    Buffer texels(64 * bits / 8);
    for (std::size_t i = 0; i < texels.size(); ++i) {
      // The same texel fills the whole texture. For 16 bits the even bytes take the low half and
      // the odd bytes the high half.
      texels[i] = static_cast<std::uint8_t>(bits == 16 ? c.texel >> (8 * (i % 2)) : c.texel);
    }
    const Tex0 t = parsed({{.format = c.format, .color0_transparent = c.color0_transparent, .texels = texels}},
                          {{"p", {0x7FFF, 0x7C00}}});
    const auto image = decode(t, t.textures[0], t.palettes[0]).value();
    for (std::size_t j = 0; j < 64; ++j) {
      EXPECT_EQ(image[4 * j + 3], c.pixel[3]) << int(c.format) << " texel " << c.texel;
    }
    EXPECT_EQ((std::array{image[0], image[1], image[2], image[3]}), c.pixel) << int(c.format) << " " << c.texel;
  }
}

TEST(Tex0, RecolouringAndMissingPalettes) {
  // Index 2 is used everywhere but at texel 10, whose pixel starts at byte 4 × 10 = 40 of the
  // image.
  std::vector<unsigned> indices(64, 2);
  indices[10] = 5;
  const Tex0 t = parsed({{.name = "face", .format = 3, .texels = pack(indices, 4)}}, {{"skin", rainbow()}});
  const std::vector<Recolor> both = {{5, 0x03E0}, {2, 0x001F}, {2, 0x7C00}};
  // No palette is given, which works because the pairs cover both indices the texture uses.
  const auto recolored = decode(t, t.textures[0], std::nullopt, both).value();
  EXPECT_EQ((std::array{recolored[0], recolored[1], recolored[2], recolored[3]}), rgba(0x001F, 255))
      << "the first pair wins";
  EXPECT_EQ((std::array{recolored[40], recolored[41], recolored[42]}), (std::array<std::uint8_t, 3>{0, 255, 0}));
  const auto with_palette = decode(t, t.textures[0], t.palettes[0], std::vector<Recolor>{{5, 0}}).value();
  EXPECT_EQ((std::array{with_palette[0], with_palette[1], with_palette[2], with_palette[3]}), rgba(rainbow()[2], 255));
  // Palette entry 5 has red 5, which would widen to 41, so a zero shows that the replacement beats
  // the palette.
  EXPECT_EQ(with_palette[40], 0);

  // Index 5 has neither a replacement nor a palette colour, so the decode fails and names the
  // texture.
  const std::vector<Recolor> only_two = {{2, 0x001F}};
  EXPECT_EQ(decode(t, t.textures[0], std::nullopt, only_two).error().message(), "texture face : palette manquante");
  const Tex0 c = parsed({{.name = "rock", .format = 5, .texels = Buffer(16), .indices = {0, 0, 0, 0}}}, {});
  EXPECT_EQ(decode(c, c.textures[0], std::nullopt, only_two).error().message(), "texture rock : palette manquante");
}

TEST(Tex0, CompressedBlocksInEveryMode) {
  // An 8 × 8 texture: four blocks, one per mode, codes 0, 1, 2, 3 along each row.
  const std::uint32_t codes = 0xE4E4E4E4;
  Buffer words;
  for (int b = 0; b < 4; ++b) {
    // Stored low byte first. Each byte is 0xE4, binary 11 10 01 00, which read from the low bits
    // gives codes 0, 1, 2, 3 for one row.
    for (int k = 0; k < 4; ++k) words.push_back(static_cast<std::uint8_t>(codes >> (8 * k)));
  }
  // Colour pairs at palette offset 4 × (index & 0x3FFF) bytes.
  const std::vector<std::uint16_t> colors = {0x0000, 0x001F, 0x03E0, 0x7C00, 0x1084, 0x7FFF};
  // The top two bits choose the mode. The low bits 1 in the last two blocks mean byte offset 4, so
  // their first colour is entry 2, 0x03E0.
  const std::vector<std::uint16_t> indices = {0x0000, 0x4000, 0x8001, 0xC001};
  const Tex0 t = parsed({{.name = "rock", .format = 5, .width_code = 0, .texels = words, .indices = indices}},
                        {{"rock_pl", colors}});
  const auto image = decode(t, t.textures[0], t.palettes[0]).value();
  const auto pixel = [&](int x, int y) {
    const std::size_t at = 4 * static_cast<std::size_t>(x + 8 * y);
    return std::array{image[at], image[at + 1], image[at + 2], image[at + 3]};
  };
  using P = std::array<std::uint8_t, 4>;
  const P clear{0, 0, 0, 0};
  // 5-bit mixes: mode 3 of 0x1084 (4, 4, 4) and 0x7FFF: (5×4 + 3×31) / 8 = 14, (3×4 + 5×31) / 8 = 20.
  const struct {
    int block;
    // The colours for codes 0 to 3. Mixing happens in five bits and cuts the fraction before
    // widening: in mode 3, code 2 gets green 5 × 31 / 8 = 19 and blue 3 × 31 / 8 = 11.
    P c0, c1, c2, c3;
  } modes[] = {
      {0, rgba(0x0000, 255), rgba(0x001F, 255), rgba(0x03E0, 255), clear},
      {1, rgba(0x0000, 255), rgba(0x001F, 255), P{wide(15), 0, 0, 255}, clear},
      {2, rgba(0x03E0, 255), rgba(0x7C00, 255), rgba(0x1084, 255), rgba(0x7FFF, 255)},
      {3, rgba(0x03E0, 255), rgba(0x7C00, 255), P{wide(5 * 0 / 8), wide((5 * 31 + 0) / 8), wide(3 * 31 / 8), 255},
       P{wide(0), wide(3 * 31 / 8), wide(5 * 31 / 8), 255}},
  };
  for (const auto& m : modes) {
    // Blocks run left to right, then down: block 1 starts at (4, 0) and block 2 at (0, 4).
    const int x0 = 4 * (m.block % 2), y0 = 4 * (m.block / 2);
    for (int y = 0; y < 4; ++y) {
      EXPECT_EQ(pixel(x0, y0 + y), m.c0) << "mode " << m.block;
      EXPECT_EQ(pixel(x0 + 1, y0 + y), m.c1) << "mode " << m.block;
      EXPECT_EQ(pixel(x0 + 2, y0 + y), m.c2) << "mode " << m.block;
      EXPECT_EQ(pixel(x0 + 3, y0 + y), m.c3) << "mode " << m.block;
    }
  }
  // Column 6 is code 2 of block 1. The plain number keeps this check free of wide().
  EXPECT_EQ(pixel(6, 0)[0], 123) << "(0 + 31) / 2 = 15, widened";
}

TEST(Tex0, DataAtTheEndOfTheSection) {
  // A direct-colour texture whose texels end exactly at the section's end.
  test::Tex0Layout layout;
  auto section = test::tex0_section({{.name = "t", .format = 7, .texels = Buffer(128, 0xFF)}}, {}, &layout);
  // Confirms that nothing follows the texels; with padding behind them the taller texture below
  // could not report these exact numbers.
  ASSERT_EQ(section.size(), layout.texels + 128);
  auto t = *parse(test::nitro_file("BTX0", {section})).value();
  EXPECT_EQ(decode(t, t.textures[0], std::nullopt).value(), Buffer(256, 255));
  // One texel row more than is left of the section.
  Texture taller = t.textures[0];
  // 8 × 16 texels of two bytes need 256 bytes where 128 remain. The error gives the full demand
  // from the first texel, not the first missing byte.
  taller.height = 16;
  const auto r = decode(t, taller, std::nullopt);
  EXPECT_EQ(r.error(), ReadError(OutOfBounds{layout.texels, 256, section.size()}));
  // A 4×4 texture whose blocks run past the end reports the first block that does not fit.
  Texture packed = t.textures[0];
  packed.format = 5;
  packed.width = 1024;
  // The palette is made by hand because the section has none, and without one the decode would
  // stop at the missing palette. No compressed blocks were written, so the very first four-byte
  // block is the one reported.
  EXPECT_EQ(decode(t, packed, Palette{"p", 0}).error(),
            ReadError(OutOfBounds{t.compressed_texel_offset, 4, section.size()}));
}

TEST(Tex0, OwnsItsBytes) {
  // Declared outside the inner scope so that the record outlives the file buffer it was parsed
  // from.
  std::optional<Tex0> t;
  {
    auto file = test::nitro_file("BTX0", {test::tex0_section({{.format = 7, .texels = Buffer(128, 0x80)}}, {})});
    t = parse(file).value();
  }  // the file is gone; the record still decodes
  EXPECT_EQ(decode(*t, t->textures[0], std::nullopt).value()[3], 255);
}

}  // namespace
}  // namespace lumo::formats::nitro::tex0
