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

ModelDesc varied_model(std::size_t objects, std::size_t triangles) {
  ModelDesc m = skinned_model(objects, triangles);
  m.name = "varied";
  m.render_commands.pop_back();  // the end, written again below
  const auto last = static_cast<std::uint8_t>(objects - 1);
  // Shape A: a strip and quads, each vertex with its own normal, after a scale
  // and a translation of the list; it stores its state in entry 20.
  GxWriter a;
  a.scale(4096 + 512, 4096, 4096 - 256).translate(256, 0, -128).begin(2);
  for (int i = 0; i < 9; ++i) {
    a.normal(i * 40 - 160, 300, 200).color(static_cast<unsigned>(i * 3), 31U - static_cast<unsigned>(i), 7);
    a.texcoord(static_cast<std::int16_t>(i * 16), static_cast<std::int16_t>((i % 2) * 64));
    a.vtx16(static_cast<std::int16_t>(i * 700 - 3000), static_cast<std::int16_t>((i % 2) * 1500), 300);
  }
  a.begin(1).normal(0, -511, 0);
  for (int i = 0; i < 7; ++i) a.vtx10(i * 3, (i % 4) * 5, -i);  // one quad and three left over
  a.store(20).end();
  // Shape B: a quad strip between xy, xz and yz steps, a restore of entry 20,
  // then separate triangles after an identity.
  GxWriter b;
  b.begin(3).texcoord(32, 32);
  for (int i = 0; i < 8; ++i) {
    if (i % 3 == 0) b.vtx_xy(static_cast<std::int16_t>(i * 512), static_cast<std::int16_t>(i * 256));
    if (i % 3 == 1) b.vtx_xz(static_cast<std::int16_t>(i * 512), static_cast<std::int16_t>(-i * 128));
    if (i % 3 == 2) b.vtx_yz(static_cast<std::int16_t>(i * 300), static_cast<std::int16_t>(i * 64));
  }
  b.restore(20).begin(0).normal(100, 100, 400).vtx16(0, 0, 0).vtx16(2048, 0, 0).vtx16(0, 2048, 0);
  b.identity().vtx16(0, 0, 4096).vtx16(4096, 0, 4096).vtx_diff(-100, 300, 0).end();
  // The strip and quads hang on the last node, facing the camera; the quad
  // strip on a blend of the first and last nodes under the position scale.
  m.render_commands.insert(m.render_commands.end(), {0x03,
                                                     last,
                                                     0x07,
                                                     last,
                                                     0x04,
                                                     0,
                                                     0x05,
                                                     static_cast<std::uint8_t>(m.shapes.size()),
                                                     0x48,
                                                     0,
                                                     last,
                                                     0x04,
                                                     1,
                                                     0x05,
                                                     static_cast<std::uint8_t>(m.shapes.size() + 1),
                                                     0x09,
                                                     30,
                                                     2,
                                                     0,
                                                     0,
                                                     200,
                                                     last,
                                                     last,
                                                     56,
                                                     0x03,
                                                     30,
                                                     0x0B,
                                                     0x05,
                                                     static_cast<std::uint8_t>(m.shapes.size() + 1),
                                                     0x01});
  m.shapes.push_back(ShapeDesc{.name = "strips", .display_list = a.build()});
  m.shapes.push_back(ShapeDesc{.name = "steps", .display_list = b.build()});
  // The skin is lit and opaque, drawn from the front only.
  m.materials[0].polygon_attr = 0x001F0081;
  m.pos_scale = 4096 * 2;
  return m;
}

}  // namespace lumo::test
