/*
 * Decodes a sprite sheet into finished RGBA frames and named animations. parse goes over the frame
 * section once, storing where the pixels of a part lie rather than drawing them, because the
 * palette comes after the last frame. With the colours known, compose draws the stored layouts
 * from the same bytes. A fault in the frames or the palette fails the parse, while a fault in the
 * animation section yields a sheet with no animations.
 */
#include "formats/spr.hpp"

#include <algorithm>
#include <array>
#include <optional>

#include "core/try.hpp"
#include "core/utf8.hpp"
#include "formats/nitro/rlcn.hpp"

namespace lumo::formats {

// The pointer refers to an element of `animations`, so it is valid only while that vector is
// neither changed nor destroyed.
const SpriteAnimation* SpriteSheet::animation(std::string_view name) const {
  for (const auto& a : animations) {
    if (a.name == name) return &a;
  }
  return nullptr;
}

namespace spr {
namespace {

using nitro::Rgba;

struct Part {
  std::int16_t x = 0;
  std::int16_t y = 0;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::uint64_t pixels = 0;  // where its pixels start in the file
  // Two pixels share a byte. The sides are multiples of 8, so nothing is lost in the division: 8 ×
  // 8 gives 32 bytes.
  std::uint64_t bytes() const { return std::uint64_t{width} * height / 2; }
};

struct FrameLayout {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::vector<Part> parts;
};

// Code 0 gives 8, 3 gives 64, and 4 or above gives 128; the cap keeps a large code from shifting
// past the integer's width.
std::uint32_t part_side(std::uint16_t code) { return 8u << std::min<std::uint16_t>(code, 4); }

// Draws the parts in order, later parts on top; pixels without a colour and
// pixels outside the frame are left alone.
Read<SpriteFrame> compose(Bytes data, const FrameLayout& layout, const std::vector<Rgba>& colours) {
  SpriteFrame frame;
  frame.width = layout.width;
  frame.height = layout.height;
  frame.rgba.assign(std::uint64_t{layout.width} * layout.height * 4, 0);
  // Signed, so that a part starting left of or above the frame compares correctly with the edges.
  // With part.x = -4, columns 0 to 3 are skipped and column 4 lands at x = 0.
  const std::int64_t w = layout.width, h = layout.height;
  for (const Part& part : layout.parts) {
    LUMO_TRY_ASSIGN(const Bytes pixels, read_bytes(data, part.pixels, part.bytes()));
    for (std::uint64_t r = 0; r < part.height; ++r) {
      const std::int64_t y = part.y + static_cast<std::int64_t>(r);
      if (y < 0 || y >= h) continue;
      for (std::uint64_t c = 0; c < part.width; ++c) {
        const std::int64_t x = part.x + static_cast<std::int64_t>(c);
        if (x < 0 || x >= w) continue;
        // k counts within the part, not the frame, so clipping does not shift the pixels read. Row
        // 1, column 3 of a part 8 wide gives k = 11: byte 5, high nibble.
        const std::uint64_t k = r * part.width + c;
        const std::uint8_t byte = pixels[k / 2];
        const std::uint32_t value = k % 2 == 0 ? (byte & 0x0Fu) : (byte >> 4);
        if (value == 0 || value >= colours.size()) continue;
        const auto at = static_cast<std::size_t>((y * w + x) * 4);
        std::copy(colours[value].begin(), colours[value].end(), frame.rgba.begin() + static_cast<std::ptrdiff_t>(at));
      }
    }
  }
  return frame;
}

// The animation section at `a`, or nothing when any of it is missing or out
// of range.
std::optional<std::vector<SpriteAnimation>> read_animations(Bytes data, std::uint64_t a) {
  const auto count = read_u32(data, a + 30);
  if (!count || *count > 256) return std::nullopt;
  std::vector<SpriteAnimation> out(*count);
  for (std::uint64_t i = 0; i < *count; ++i) {
    const auto field = read_bytes(data, a + 34 + 30 * i, 30);
    if (!field) return std::nullopt;
    // A name may fill its 30 bytes with no zero; `end` is then the end of the field.
    const auto end = std::find(field->begin(), field->end(), std::uint8_t{0});
    out[i].name = core::utf8_lossy(field->first(static_cast<std::size_t>(end - field->begin())));
  }
  std::uint64_t list = a + 34 + 30 * std::uint64_t{*count};
  for (auto& animation : out) {
    const auto keys = read_u32(data, list);
    if (!keys || *keys > 256) return std::nullopt;
    const std::uint64_t k = *keys;
    // The three values of a key lie in separate arrays. With k = 3 they start at list + 4, + 16
    // and + 28, and the next list at list + 40.
    for (std::uint64_t j = 0; j < k; ++j) {
      const auto first = read_u32(data, list + 4 + 4 * j);
      const auto second = read_u32(data, list + 4 + 4 * k + 4 * j);
      const auto frame = read_u32(data, list + 4 + 8 * k + 4 * j);
      if (!first || !second || !frame) return std::nullopt;
      animation.keys.push_back({*first, *second, *frame});
    }
    list += 4 + 12 * k;
  }
  return out;
}

}  // namespace

Read<SpriteSheet> parse(Bytes data) {
  LUMO_TRY_ASSIGN(const std::uint16_t frame_count, read_u16(data, 0));
  std::uint64_t cursor = 4;
  std::vector<FrameLayout> layouts;
  std::uint64_t pixels = 0;
  for (std::uint64_t i = 0; i < frame_count; ++i) {
    FrameLayout layout;
    LUMO_TRY_ASSIGN(const std::uint16_t width, read_u16(data, cursor));
    LUMO_TRY_ASSIGN(const std::uint16_t height, read_u16(data, cursor + 2));
    LUMO_TRY_ASSIGN(const std::uint16_t parts, read_u16(data, cursor + 4));
    // A frame becomes width × height × 4 bytes whatever its parts cover: sizes
    // no sheet of the handheld has are refused before anything is allocated.
    if (width > kMaxSpriteSide || height > kMaxSpriteSide) {
      return invalid("spr : image {} de {} × {} pixels trop grande", i, width, height);
    }
    // The total runs over the whole sheet: sixteen frames of 1024 × 1024 reach the limit exactly
    // and pass, one more pixel fails.
    pixels += std::uint64_t{width} * height;
    if (pixels > kMaxSheetPixels) return invalid("spr : images trop grandes, plus de {} pixels", kMaxSheetPixels);
    layout.width = width;
    layout.height = height;
    cursor += 8;
    for (std::uint64_t p = 0; p < parts; ++p) {
      Part part;
      LUMO_TRY_ASSIGN(part.x, read_i16(data, cursor));
      LUMO_TRY_ASSIGN(part.y, read_i16(data, cursor + 2));
      LUMO_TRY_ASSIGN(const std::uint16_t width_code, read_u16(data, cursor + 4));
      LUMO_TRY_ASSIGN(const std::uint16_t height_code, read_u16(data, cursor + 6));
      part.width = part_side(width_code);
      part.height = part_side(height_code);
      part.pixels = cursor + 8;
      // The jump over the pixels is not checked here: if it ends past the data, the next read at
      // the cursor fails, at the latest that of the colour count.
      cursor = part.pixels + part.bytes();
      layout.parts.push_back(part);
    }
    layouts.push_back(std::move(layout));
  }

  LUMO_TRY_ASSIGN(const std::uint32_t colour_count, read_u32(data, cursor));
  if (colour_count > 256) return invalid("spr : {} couleurs", colour_count);
  std::vector<Rgba> colours;
  colours.reserve(colour_count);
  for (std::uint64_t i = 0; i < colour_count; ++i) {
    LUMO_TRY_ASSIGN(const std::uint16_t c, read_u16(data, cursor + 4 + 2 * i));
    colours.push_back(nitro::expand_colour(c));
  }

  SpriteSheet sheet;
  for (const auto& layout : layouts) {
    LUMO_TRY_ASSIGN(auto frame, compose(data, layout, colours));
    sheet.frames.push_back(std::move(frame));
  }
  if (auto animations = read_animations(data, cursor + 4 + 2 * std::uint64_t{colour_count})) {
    sheet.animations = std::move(*animations);
  }
  return sheet;
}

}  // namespace spr

}  // namespace lumo::formats
