#include "support/skinned_model.hpp"

#include <string>

#include "support/gx_writer.hpp"

namespace lumo::test {

ModelDesc skinned_model(std::size_t objects, std::size_t triangles) {
  constexpr std::int32_t STEP = 1024;  // a quarter unit, so that 30 nodes stay inside the fx16 vertex range
  ModelDesc m;
  m.name = "skinned";
  for (std::size_t i = 0; i < objects; ++i) {
    m.nodes.push_back(
        NodeDesc{.name = "node" + std::to_string(i), .flags = 0x6, .translation = {0, i == 0 ? 0 : STEP, 0}});
    m.inverse_binds.push_back(inverse_translation(0, STEP * static_cast<std::int32_t>(i), 0));
  }
  // Each node is described from its parent's state, which the previous
  // description leaves current, and stored at its own index.
  for (std::size_t i = 0; i < objects; ++i) {
    const auto node = static_cast<std::uint8_t>(i);
    m.render_commands.insert(m.render_commands.end(),
                             {0x26, node, static_cast<std::uint8_t>(i == 0 ? 0 : i - 1), 0, node});
  }
  const std::size_t shapes = objects - 1;
  for (std::size_t s = 0; s < shapes; ++s) {
    const auto a = static_cast<std::uint8_t>(s);
    const auto b = static_cast<std::uint8_t>(s + 1);
    // Blend into entry 31, restore it, choose the material and draw.
    m.render_commands.insert(m.render_commands.end(), {0x09, 31, 2, a, a, 128, b, b, 128, 0x03, 31, 0x04,
                                                       static_cast<std::uint8_t>(s % 2), 0x05, a});
    GxWriter list;
    list.begin(0).normal(0, 0, 511).texcoord(0, 0);
    const std::size_t count = triangles / shapes + (s < triangles % shapes ? 1 : 0);
    for (std::size_t t = 0; t < count; ++t) {
      const auto x = static_cast<std::int16_t>(static_cast<int>(t % 16) * 1024 - 8192);
      const auto y = static_cast<std::int16_t>(STEP * static_cast<std::int32_t>(s) + STEP / 2);
      list.vtx16(x, y, 0).vtx16(static_cast<std::int16_t>(x + 512), y, 0).vtx_diff(0, 64, 0);
    }
    list.end();
    m.shapes.push_back(ShapeDesc{.name = "shape" + std::to_string(s), .display_list = list.build()});
  }
  m.render_commands.push_back(0x01);
  m.materials = {MaterialDesc{.name = "skin", .diffuse_ambient = 0x801F},
                 MaterialDesc{.name = "cloth", .diffuse_ambient = 0x7FFF}};
  m.textures = {{"skin", {0}}, {"cloth", {1}}};
  m.palettes = {{"skin_pl", {0}}};
  return m;
}

}  // namespace lumo::test
