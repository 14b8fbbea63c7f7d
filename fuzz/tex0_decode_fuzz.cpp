// Texture files from outside: parsing fails cleanly, and every texture then
// decodes, with or without a palette, into an image of its full size or into
// an error.
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <span>
#include <vector>

#include "formats/nitro/tex0.hpp"
#include "fuzz/support/seeds.hpp"
#include "support/nitro_writer.hpp"
#include "support/tex0_writer.hpp"

namespace {

std::vector<std::vector<std::uint8_t>> seeds() {
  using namespace lumo::test;
  std::vector<TextureDesc> textures;
  for (std::uint8_t format = 1; format <= 7; ++format) {
    // Bits per texel: 16 for format 7, 2 for formats 2 and 5, 4 for format 3, 8 for the rest. The
    // loop below fills 64 texels, so format 3 gets 64 * 4 / 8 = 32 bytes and format 7 gets 128.
    const std::size_t bits = format == 7 ? 16 : format == 2 || format == 5 ? 2 : format == 3 ? 4 : 8;
    TextureDesc t{.name = "t" + std::to_string(format), .format = format, .color0_transparent = format == 3};
    for (std::size_t i = 0; i < 64 * bits / 8; ++i) t.texels.push_back(static_cast<std::uint8_t>(i * 37));
    // One index word for each 4x4 block of the 64 texels; their top two bits run through 0, 1, 2
    // and 3.
    if (format == 5) t.indices = {0x0000, 0x4001, 0x8000, 0xC001};
    textures.push_back(t);
  }
  std::vector<std::uint16_t> colors;
  for (unsigned i = 0; i < 256; ++i) colors.push_back(static_cast<std::uint16_t>(i * 129));
  // The one-colour palette lets texel values point past a palette's end.
  return {nitro_file("BTX0", {tex0_section(textures, {{"pl", colors}, {"short", {0x7FFF}}})})};
}

}  // namespace

LUMO_FUZZ_SEEDS(seeds)

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  namespace tex0 = lumo::formats::nitro::tex0;
  const auto parsed = tex0::parse(std::span<const std::uint8_t>(data, size));
  if (!parsed || !*parsed) return 0;
  const tex0::Tex0& t = **parsed;
  const std::vector<tex0::Recolor> recolor = {{1, 0x001F}};
  for (std::size_t i = 0; i < t.textures.size(); ++i) {
    const auto& texture = t.textures[i];
    std::optional<tex0::Palette> palette;
    // Palettes are reused in turn when textures outnumber them; the empty test also keeps the
    // modulo from dividing by zero.
    if (!t.palettes.empty()) palette = t.palettes[i % t.palettes.size()];
    for (const auto& with : {palette, std::optional<tex0::Palette>{}}) {
      const auto image = tex0::decode(t, texture, with, recolor);
      // An error is accepted here. The product is taken in std::size_t, four bytes a pixel: 8 by 8
      // gives 256.
      if (image && image->size() != std::size_t{texture.width} * texture.height * 4) std::abort();
    }
  }
  return 0;
}
