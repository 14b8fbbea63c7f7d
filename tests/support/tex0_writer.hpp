// Writer of TEX0 sections: textures of any format with their texel data and
// palettes of 15-bit colours, laid out in the section's data areas.
//
//   auto section = tex0_section({{.name = "grass", .format = 3, .texels = bytes}},
//                               {{.name = "grass_pl", .colors = {0x7FFF, 0x001F}}});
//   auto file = nitro_file("BTX0", {section});
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace lumo::test {

struct TextureDesc {
  std::string name = "texture";
  std::uint8_t format = 7;
  std::uint8_t width_code = 0;  // width 8 << code
  std::uint8_t height_code = 0;
  bool color0_transparent = false;
  // Texel data; for the 4×4 format, the blocks' u32 code words.
  std::vector<std::uint8_t> texels{};
  // The 4×4 format's u16 index words, one per block.
  std::vector<std::uint16_t> indices{};
  // Written as the parameter word instead of the one built from the fields
  // (its offset bits are still set to where the texels went).
  std::optional<std::uint32_t> params{};
};

struct PaletteDesc {
  std::string name = "palette";
  std::vector<std::uint16_t> colors{};
};

// Where the areas of a written section lie, from its tag.
struct Tex0Layout {
  std::size_t texels = 0;
  std::size_t compressed_texels = 0;
  std::size_t compressed_indices = 0;
  std::size_t palettes = 0;
};

// A TEX0 section from its tag.
std::vector<std::uint8_t> tex0_section(const std::vector<TextureDesc>& textures,
                                       const std::vector<PaletteDesc>& palettes, Tex0Layout* layout = nullptr);

// A direct-colour square texture of 8 << `size_code` texels: an opaque disc
// of `color` (15-bit) filling it, transparent around it.
TextureDesc disc_texture(std::string name, std::uint8_t size_code, std::uint16_t color);

}  // namespace lumo::test
