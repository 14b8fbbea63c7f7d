#include "support/chara_writer.hpp"

#include "support/bmd0_writer.hpp"
#include "support/skinned_model.hpp"
#include "support/tex0_writer.hpp"

namespace lumo::test {

std::vector<std::string> body_bones() { return {"head", "waist", "chest", "arm1L", "arm1R", "leg1L", "leg1R", "tail"}; }

std::vector<std::uint8_t> chara_model(const std::vector<std::string>& bones, std::size_t triangles) {
  ModelDesc m = skinned_model(bones.size(), triangles);
  for (std::size_t i = 0; i < bones.size(); ++i) m.nodes[i].name = bones[i];
  const std::vector<std::uint8_t> paletted(32, 0x21);
  const std::vector<std::uint8_t> direct(128, 0xFF);
  const auto tex0 = tex0_section(
      {{.name = "skin", .format = 3, .texels = paletted}, {.name = "cloth", .format = 7, .texels = direct}},
      {{.name = "skin_pl", .colors = std::vector<std::uint16_t>(16, 0x7FFF)}});
  return bmd0_file({m}, {tex0});
}

}  // namespace lumo::test
