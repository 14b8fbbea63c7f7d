// Nitro textures and palettes: the TEX0 section and the seven texture formats.
//
// TEX0 section (offsets from its tag):
//   0   tag "TEX0"            4   u32 section size
//   14  u16 texture dictionary offset (rows: u32 texture parameters)
//   20  u32 texel data area
//   36  u32 4×4-compressed texel blocks     40  u32 their palette index words
//   52  u32 palette dictionary offset (rows: u16 palette offset / 8)
//   56  u32 palette colour area
// Texture parameters: bits 0-15 offset / 8, 20-22 width code (8 << code),
// 23-25 height code, 26-28 format, 29 colour 0 transparent.
// Formats: 1 A3I5, 2 four colours, 3 sixteen colours, 4 256 colours,
// 5 4×4 compressed, 6 A5I3, 7 direct colour. Colours are 15-bit.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "formats/bytes.hpp"

namespace lumo::formats::nitro::tex0 {

struct Texture {
  std::string name;
  std::uint32_t offset = 0;  // inside its data area: (params & 0xFFFF) × 8
  std::uint32_t params = 0;
  std::uint32_t width = 0;   // 8 to 1024
  std::uint32_t height = 0;  // 8 to 1024
  bool color0_transparent = false;
  std::uint8_t format = 0;  // 1 to 7
};

struct Palette {
  std::string name;
  std::uint32_t offset = 0;  // inside the palette area
};

// The textures, palettes and data areas of a TEX0 section. It owns a copy of
// the section's bytes, so it may outlive the file it was read from.
struct Tex0 {
  std::vector<Texture> textures;
  std::vector<Palette> palettes;
  std::vector<std::uint8_t> data;  // the section from its tag, its declared size long
  std::uint32_t texel_offset = 0;
  std::uint32_t compressed_texel_offset = 0;
  std::uint32_t compressed_index_offset = 0;
  std::uint32_t palette_data_offset = 0;

  // The first texture or palette with exactly that name.
  std::optional<Texture> texture(std::string_view name) const;
  std::optional<Palette> palette(std::string_view name) const;
};

// A palette entry replaced by another colour (a character's skin or hair shade).
struct Recolor {
  std::uint32_t index = 0;
  std::uint16_t color = 0;  // 15-bit
};

// The file's TEX0 section, or none when it has none.
Read<std::optional<Tex0>> parse(Bytes file);

// The texture as RGBA, 8 bits per channel, rows from the top: width × height × 4
// bytes. The first matching recolouring pair replaces a palette colour.
Read<std::vector<std::uint8_t>> decode(const Tex0& tex0, const Texture& texture, const std::optional<Palette>& palette,
                                       std::span<const Recolor> recolor = {});

}  // namespace lumo::formats::nitro::tex0
