/*
 * Lays out a TEX0 section in two passes: texture offsets are planned first, then the header,
 * dictionaries and data areas are written in order. Header fields and dictionary rows are reserved
 * as slots and patched once the positions they refer to are known. Those positions count from the
 * section's tag, the first thing written. disc_texture makes a ready texture description that can
 * be passed to tex0_section.
 */
#include "support/tex0_writer.hpp"

#include "support/byte_writer.hpp"
#include "support/nitro_writer.hpp"

namespace lumo::test {

std::vector<std::uint8_t> tex0_section(const std::vector<TextureDesc>& textures,
                                       const std::vector<PaletteDesc>& palettes, Tex0Layout* layout) {
  // Texture offsets count in the texel area, or in the compressed area for the 4×4 format.
  std::vector<std::size_t> offsets;
  std::size_t plain = 0, compressed = 0;
  for (const auto& t : textures) {
    // Both areas count from 0 on their own, and sizes round up to 8 because offsets are stored in
    // units of 8 bytes: 20 bytes of texels take 24, so the next texture is stored with offset 3.
    std::size_t& area = t.format == 5 ? compressed : plain;
    offsets.push_back(area);
    area = (area + t.texels.size() + 7) / 8 * 8;
  }

  ByteWriter w;
  w.tag("TEX0");
  const auto size = w.slot_u32();
  w.fill(6);
  const auto texture_dict = w.slot_u16();
  w.fill(4);
  const auto texel_area = w.slot_u32();
  w.fill(12);
  const auto compressed_area = w.slot_u32();
  const auto index_area = w.slot_u32();
  w.fill(8);
  const auto palette_dict = w.slot_u32();
  const auto palette_area = w.slot_u32();

  w.patch_here(texture_dict);
  std::vector<std::string> names;
  for (const auto& t : textures) names.push_back(t.name);
  const auto rows = write_dictionary_rows(w, names, 8);
  for (std::size_t i = 0; i < textures.size(); ++i) {
    const auto& t = textures[i];
    std::uint32_t params =
        t.params.value_or((std::uint32_t{t.width_code} & 7u) << 20 | (std::uint32_t{t.height_code} & 7u) << 23 |
                          (std::uint32_t{t.format} & 7u) << 26 | (t.color0_transparent ? 1u << 29 : 0u));
    // The low 16 bits are replaced even in a given parameter word, so it still points at the
    // texels written below.
    params = (params & 0xFFFF0000u) | static_cast<std::uint32_t>(offsets[i] / 8);
    w.patch_u32(rows[i], params);
  }

  w.align(4);
  w.patch_here(palette_dict);
  std::vector<std::string> palette_names;
  for (const auto& p : palettes) palette_names.push_back(p.name);
  const auto palette_rows = write_dictionary_rows(w, palette_names, 4);

  Tex0Layout l;
  w.align(8);
  l.texels = w.size();
  for (std::size_t i = 0; i < textures.size(); ++i) {
    if (textures[i].format == 5) continue;
    w.pad_to(l.texels + offsets[i]).bytes(textures[i].texels);
  }
  w.pad_to(l.texels + plain);
  l.compressed_texels = w.size();
  for (std::size_t i = 0; i < textures.size(); ++i) {
    if (textures[i].format != 5) continue;
    w.pad_to(l.compressed_texels + offsets[i]).bytes(textures[i].texels);
  }
  w.pad_to(l.compressed_texels + compressed);
  l.compressed_indices = w.size();
  for (std::size_t i = 0; i < textures.size(); ++i) {
    if (textures[i].format != 5) continue;
    // A 4×4 block has 4 bytes of codes but one 2-byte index word, so its index lies at half the
    // texel offset: texels at 16 have their indices at 8.
    w.pad_to(l.compressed_indices + offsets[i] / 2);
    for (auto word : textures[i].indices) w.u16(word);
  }
  w.align(8);
  l.palettes = w.size();
  for (std::size_t i = 0; i < palettes.size(); ++i) {
    w.align(8);
    // Palette offsets also count in units of 8 bytes, hence the alignment before each one. After a
    // first palette of 5 colours (10 bytes), the second starts at 16 and is stored as 2.
    w.patch_u16(palette_rows[i], static_cast<std::uint16_t>((w.size() - l.palettes) / 8));
    for (auto c : palettes[i].colors) w.u16(c);
  }

  w.patch(texel_area, l.texels);
  w.patch(compressed_area, l.compressed_texels);
  w.patch(index_area, l.compressed_indices);
  w.patch(palette_area, l.palettes);
  // Patched last, so that the size covers the whole section from its tag.
  w.patch_here(size);
  if (layout != nullptr) *layout = l;
  return w.take();
}

TextureDesc disc_texture(std::string name, std::uint8_t size_code, std::uint16_t color) {
  const int side = 8 << size_code;
  const float r = static_cast<float>(side) / 2.0F;
  std::vector<std::uint8_t> texels;
  for (int y = 0; y < side; ++y) {
    for (int x = 0; x < side; ++x) {
      const float dx = static_cast<float>(x) + 0.5F - r, dy = static_cast<float>(y) + 0.5F - r;
      // Distances run from texel centres. With size code 0 the radius is 4: texel (0, 0) gives
      // 24.5 > 16 and stays transparent, while (1, 1) gives 12.5 and is filled.
      const bool inside = dx * dx + dy * dy <= r * r;
      const auto c = static_cast<std::uint16_t>(inside ? (color & 0x7FFFU) | 0x8000U : 0U);
      texels.push_back(static_cast<std::uint8_t>(c & 0xFF));
      texels.push_back(static_cast<std::uint8_t>(c >> 8));
    }
  }
  return {.name = std::move(name),
          .format = 7,
          .width_code = size_code,
          .height_code = size_code,
          .texels = std::move(texels)};
}

}  // namespace lumo::test
