/*
 * Reads a TEX0 section into texture and palette records, then turns one texture at a time into
 * RGBA. The parser checks the dictionaries and header fields but not the data areas; those reads
 * are checked during decoding. Decoding splits in two: format 5 works on 4 × 4 blocks that each
 * choose their own colours, while the other formats go texel by texel, with palette colours cached
 * per index. Offsets in the records are relative to the area offsets held in Tex0, so a record is
 * only meaningful with the Tex0 it came from.
 */
#include "formats/nitro/tex0.hpp"

#include <algorithm>
#include <array>

#include "core/try.hpp"
#include "formats/nitro/frame.hpp"

namespace lumo::formats::nitro::tex0 {

// Returns a copy, so the result stays valid if the Tex0 is changed or destroyed. The search is
// linear and in dictionary order.
std::optional<Texture> Tex0::texture(std::string_view name) const {
  for (const auto& t : textures) {
    if (t.name == name) return t;
  }
  return std::nullopt;
}

std::optional<Palette> Tex0::palette(std::string_view name) const {
  for (const auto& p : palettes) {
    if (p.name == name) return p;
  }
  return std::nullopt;
}

Read<std::optional<Tex0>> parse(Bytes file) {
  LUMO_TRY_ASSIGN(const auto found, section(file, TAG_TEX0));
  if (!found) return std::optional<Tex0>{};
  const Bytes s = *found;
  Tex0 out;
  // The size checks come in stages, here and before offsets 52 and 56, so a short section reports
  // the first field it lacks in reading order.
  if (s.size() < 16) return out_of_bounds(14, 2, s.size());
  LUMO_TRY_ASSIGN(const std::uint16_t textures_at, read_u16(s, 14));
  LUMO_TRY_ASSIGN(const auto textures, dictionary(s, textures_at));
  out.textures.reserve(textures.size());
  for (const auto& e : textures) {
    if (e.data.size() < 4) return out_of_bounds(0, 4, e.data.size());
    LUMO_TRY_ASSIGN(const std::uint32_t params, read_u32(e.data, 0));
    Texture t;
    t.name = e.name;
    t.params = params;
    // Params 0x0CA00010 give offset 16 × 8 = 128, width 8 << 2 = 32, height 8 << 1 = 16 and format
    // 3, with colour 0 opaque.
    t.offset = (params & 0xFFFFu) * 8;
    t.width = 8u << ((params >> 20) & 7u);
    t.height = 8u << ((params >> 23) & 7u);
    t.color0_transparent = ((params >> 29) & 1u) != 0;
    t.format = static_cast<std::uint8_t>((params >> 26) & 7u);
    // One texture of format 0 fails the whole section, so every parsed record has a format from 1
    // to 7.
    if (t.format == 0) return invalid("texture {} : format 0", t.name);
    out.textures.push_back(std::move(t));
  }
  if (s.size() < 56) return out_of_bounds(52, 4, s.size());
  LUMO_TRY_ASSIGN(const std::uint32_t palettes_at, read_u32(s, 52));
  LUMO_TRY_ASSIGN(const auto palettes, dictionary(s, palettes_at));
  out.palettes.reserve(palettes.size());
  for (const auto& e : palettes) {
    if (e.data.size() < 2) return out_of_bounds(0, 2, e.data.size());
    LUMO_TRY_ASSIGN(const std::uint16_t offset, read_u16(e.data, 0));
    out.palettes.push_back(Palette{e.name, std::uint32_t{offset} * 8});
  }
  if (s.size() < 60) return out_of_bounds(56, 4, s.size());
  // The section is known to hold 60 bytes here, which covers these four fields.
  LUMO_TRY_ASSIGN(out.texel_offset, read_u32(s, 20));
  LUMO_TRY_ASSIGN(out.compressed_texel_offset, read_u32(s, 36));
  LUMO_TRY_ASSIGN(out.compressed_index_offset, read_u32(s, 40));
  LUMO_TRY_ASSIGN(out.palette_data_offset, read_u32(s, 56));
  // The whole section is copied because the area offsets count from its tag.
  out.data.assign(s.begin(), s.end());
  return std::optional<Tex0>(std::move(out));
}

namespace {

struct Rgb {
  std::uint8_t r = 0, g = 0, b = 0;
};

// Copying the top bits into the low ones makes the range end exactly at 255: 31 gives 248 | 7 =
// 255, and 16 gives 128 | 4 = 132.
constexpr std::uint8_t widen(unsigned v) { return static_cast<std::uint8_t>((v << 3) | (v >> 2)); }

Rgb rgb_of(std::uint16_t c) { return {widen(c & 31u), widen((c >> 5) & 31u), widen((c >> 10) & 31u)}; }

// The pixel is a texel number, not a byte offset. Nothing is checked here: the image must already
// hold 4 bytes for it.
void put(std::vector<std::uint8_t>& image, std::size_t pixel, Rgb c, std::uint8_t alpha) {
  std::uint8_t* p = image.data() + 4 * pixel;
  p[0] = c.r;
  p[1] = c.g;
  p[2] = c.b;
  p[3] = alpha;
}

// The colour of each palette index, looked up once: an index gives the same
// colour, or the same error, at every texel that uses it.
class PaletteColors {
 public:
  // Keeps references to its arguments, so it must not outlive the decode call that supplies them.
  PaletteColors(const Tex0& tex0, const Texture& texture, const std::optional<Palette>& palette,
                std::span<const Recolor> recolor)
      : tex0_(tex0), texture_(texture), palette_(palette), recolor_(recolor) {}

  // Colours are resolved on first use, so a missing palette or an entry outside the data is an
  // error only if some texel needs it. The index must be below 256, the size of both caches.
  Read<Rgb> operator()(unsigned index) {
    if (known_[index]) return colors_[index];
    const auto pair =
        std::find_if(recolor_.begin(), recolor_.end(), [&](const Recolor& r) { return r.index == index; });
    std::uint16_t color = 0;
    if (pair != recolor_.end()) {
      color = pair->color;
    } else {
      // A recoloured index never gets here, so a texture whose used indices are all recoloured
      // decodes without a palette.
      if (!palette_) return invalid("texture {} : palette manquante", texture_.name);
      const std::uint64_t at = std::uint64_t{tex0_.palette_data_offset} + palette_->offset + 2 * std::uint64_t{index};
      LUMO_TRY_ASSIGN(color, read_u16(tex0_.data, at));
    }
    // Set only after a successful read, so a failed lookup is never cached as a colour.
    known_[index] = true;
    colors_[index] = rgb_of(color);
    return colors_[index];
  }

 private:
  const Tex0& tex0_;
  const Texture& texture_;
  const std::optional<Palette>& palette_;
  std::span<const Recolor> recolor_;
  std::array<bool, 256> known_{};
  std::array<Rgb, 256> colors_{};
};

// 3-bit and 5-bit alphas of the translucent formats on 0-255.
constexpr std::uint8_t alpha5(unsigned a5) { return static_cast<std::uint8_t>((a5 * 255 + 15) / 31); }

// Handles every format but 0 and 5, whose BITS entries are 0; decode keeps those away.
Read<std::vector<std::uint8_t>> decode_texels(const Tex0& tex0, const Texture& t, const std::optional<Palette>& palette,
                                              std::span<const Recolor> recolor) {
  static constexpr unsigned BITS[8] = {0, 8, 2, 4, 8, 0, 8, 16};
  const unsigned d = BITS[t.format];
  const std::uint64_t count = std::uint64_t{t.width} * t.height;
  const std::uint64_t at = std::uint64_t{tex0.texel_offset} + t.offset;
  // Reading all the texels first bounds the loop's indexing and comes before the image allocation,
  // so a texture larger than its data costs no memory.
  LUMO_TRY_ASSIGN(const Bytes texels, read_bytes(tex0.data, at, d * count / 8));
  std::vector<std::uint8_t> image(count * 4);
  PaletteColors colors(tex0, t, palette, recolor);
  for (std::size_t j = 0; j < count; ++j) {
    switch (t.format) {
      case 1:
      case 6: {
        const unsigned v = texels[j];
        const unsigned index = t.format == 1 ? v & 0x1Fu : v & 7u;
        // The 3-bit alpha is widened to 5 bits by repeating its top bits. Byte 0xA3 holds index 3
        // and alpha 5, which becomes 20 | 2 = 22, then 181 out of 255.
        const unsigned a5 = t.format == 1 ? (((v >> 5) << 2) | (v >> 6)) : v >> 3;
        LUMO_TRY_ASSIGN(const Rgb c, colors(index));
        put(image, j, c, alpha5(a5));
        break;
      }
      case 7: {
        // Direct colour needs no palette. Bit 15 alone decides between opaque and fully
        // transparent, and the colour is written either way.
        const auto v = static_cast<std::uint16_t>(texels[2 * j] | (texels[2 * j + 1] << 8));
        put(image, j, rgb_of(v), (v & 0x8000u) != 0 ? 255 : 0);
        break;
      }
      default: {
        const std::size_t q = j * d;
        // Texels fill each byte from its low bits. At 2 bits, texel 5 starts at bit 10: byte 1,
        // shift 2. At 8 bits the shift is always 0.
        const unsigned index = (unsigned{texels[q / 8]} >> (q & 6)) & ((1u << d) - 1);
        // Index 0 is looked up even when it is transparent, so it can still fail for want of a
        // palette.
        LUMO_TRY_ASSIGN(const Rgb c, colors(index));
        put(image, j, c, t.color0_transparent && index == 0 ? 0 : 255);
        break;
      }
    }
  }
  return image;
}

// Blocks of 4 × 4 texels: a u32 of 2-bit codes, a u16 index word naming the
// block's colours and the mode that derives the missing ones. Writes into
// `image` when it is given, else only checks the reads.
Read<void> decode_blocks(const Tex0& tex0, const Texture& t, const Palette& palette, std::uint8_t* image) {
  const Bytes data = tex0.data;
  const std::uint32_t across = t.width / 4;
  const std::uint64_t blocks = std::uint64_t{across} * (t.height / 4);
  const std::uint64_t texel_base = std::uint64_t{tex0.compressed_texel_offset} + t.offset;
  // The offset is halved because a block has 4 bytes of codes but only 2 of index word.
  const std::uint64_t index_base = std::uint64_t{tex0.compressed_index_offset} + t.offset / 2;
  const std::uint64_t palette_base = std::uint64_t{tex0.palette_data_offset} + palette.offset;
  for (std::uint64_t b = 0; b < blocks; ++b) {
    LUMO_TRY_ASSIGN(const std::uint32_t codes, read_u32(data, texel_base + 4 * b));
    LUMO_TRY_ASSIGN(const std::uint16_t word, read_u16(data, index_base + 2 * b));
    // The low 14 bits count in steps of 4 bytes, that is two colours.
    const std::uint64_t colors_at = palette_base + std::uint64_t{word & 0x3FFFu} * 4;
    const unsigned mode = word >> 14;
    const unsigned stored = mode == 2 ? 4 : mode == 0 ? 3 : 2;
    std::array<std::uint16_t, 4> c{};
    for (unsigned k = 0; k < stored; ++k) {
      LUMO_TRY_ASSIGN(c[k], read_u16(data, colors_at + 2 * k));
    }
    // A checking pass has now done all of this block's reads and has nothing to draw.
    if (image == nullptr) continue;
    // Channels mix on their 5-bit values, before widening.
    const auto mix = [&](unsigned w0, unsigned w1, unsigned div) {
      unsigned out = 0;
      for (unsigned shift = 0; shift < 15; shift += 5) {
        // Weights over the divisor, rounded down: channels 31 and 0 give 15 for 1:1, 19 for 5:3
        // and 11 for 3:5.
        const unsigned v = (w0 * ((unsigned{c[0]} >> shift) & 31u) + w1 * ((unsigned{c[1]} >> shift) & 31u)) / div;
        out |= v << shift;
      }
      return static_cast<std::uint16_t>(out);
    };
    std::array<Rgb, 4> rgb{};
    std::array<bool, 4> opaque{true, true, true, true};
    rgb[0] = rgb_of(c[0]);
    rgb[1] = rgb_of(c[1]);
    switch (mode) {
      case 0:
        rgb[2] = rgb_of(c[2]);
        opaque[3] = false;
        break;
      case 1:
        rgb[2] = rgb_of(mix(1, 1, 2));
        opaque[3] = false;
        break;
      case 2:
        rgb[2] = rgb_of(c[2]);
        rgb[3] = rgb_of(c[3]);
        break;
      default:
        rgb[2] = rgb_of(mix(5, 3, 8));
        rgb[3] = rgb_of(mix(3, 5, 8));
        break;
    }
    const std::uint64_t x0 = 4 * (b % across);
    const std::uint64_t y0 = 4 * (b / across);
    for (unsigned i = 0; i < 16; ++i) {
      const unsigned code = (codes >> (2 * i)) & 3u;
      // Codes run row by row from the low bits: i = 6 is column 2 of row 1. In a texture 16 wide,
      // block 5 starts at x 4, y 4.
      std::uint8_t* p = image + 4 * ((x0 + i % 4) + t.width * (y0 + i / 4));
      if (opaque[code]) {
        p[0] = rgb[code].r;
        p[1] = rgb[code].g;
        p[2] = rgb[code].b;
        p[3] = 255;
      } else {
        p[0] = p[1] = p[2] = p[3] = 0;
      }
    }
  }
  return {};
}

}  // namespace

Read<std::vector<std::uint8_t>> decode(const Tex0& tex0, const Texture& texture, const std::optional<Palette>& palette,
                                       std::span<const Recolor> recolor) {
  // Repeated from parse because a Texture can also be filled in by hand, and the format indexes an
  // 8-entry table.
  if (texture.format < 1 || texture.format > 7) return invalid("texture {} : format {}", texture.name, texture.format);
  // Recolouring pairs go only this way; the block format does not use them.
  if (texture.format != 5) return decode_texels(tex0, texture, palette, recolor);
  if (!palette) return invalid("texture {} : palette manquante", texture.name);
  // The image is allocated only once the block words it is made from are known to be there.
  const std::uint64_t words = std::uint64_t{texture.width} * texture.height / 4;
  // Each block has 4 bytes of codes for 16 texels, so 32 × 16 needs 128 bytes. If they do not fit,
  // the pass without an image finds the first read that fails, in block order, and returns its
  // error.
  if (!core::fits(std::uint64_t{tex0.compressed_texel_offset} + texture.offset, words, tex0.data.size())) {
    LUMO_TRY(decode_blocks(tex0, texture, *palette, nullptr));
  }
  std::vector<std::uint8_t> image(std::size_t{texture.width} * texture.height * 4);
  LUMO_TRY(decode_blocks(tex0, texture, *palette, image.data()));
  return image;
}

}  // namespace lumo::formats::nitro::tex0
