/*
 * Turns axis-aligned boxes into coloured triangles and chains them into one model. solid_model
 * walks the nodes once and, for each, appends the node, its inverse bind, a display list filled by
 * add_solid and the commands that draw it. Node, inverse bind and shape share one index, so they
 * must be appended in step.
 */
#include "support/solid_writer.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace lumo::test {
namespace {

// 1.5 becomes 6144. The cast does not clamp, so a coordinate must stay at or below 32767 / 4096,
// just under 8.
std::int16_t fx16(float units) { return static_cast<std::int16_t>(std::lround(units * 4096.0F)); }
std::int32_t fx32(float units) { return static_cast<std::int32_t>(std::lround(units * 4096.0F)); }

// Integer division rounds down: 31 at 80 percent gives 24. The cap keeps each channel within five
// bits.
std::array<unsigned, 3> shaded(const std::array<unsigned, 3>& rgb, unsigned percent) {
  std::array<unsigned, 3> out{};
  for (std::size_t k = 0; k < 3; ++k) out[k] = std::min(31U, rgb[k] * percent / 100U);
  return out;
}

}  // namespace

void add_solid(GxWriter& list, const Solid& s) {
  const auto& [x0, y0, z0] = s.lo;
  const auto& [x1, y1, z1] = s.hi;
  struct Face {
    std::array<std::array<float, 3>, 4> corners;
    std::array<int, 3> normal;
    unsigned percent;
  };
  // Corners run counterclockwise seen from outside as long as lo is below hi on each axis;
  // swapping two would turn the face around.
  const Face faces[] = {
      {{{{x0, y1, z0}, {x0, y1, z1}, {x1, y1, z1}, {x1, y1, z0}}}, {0, 511, 0}, 100},  // top
      {{{{x0, y0, z1}, {x1, y0, z1}, {x1, y1, z1}, {x0, y1, z1}}}, {0, 0, 511}, 80},   // south
      {{{{x0, y0, z0}, {x0, y1, z0}, {x1, y1, z0}, {x1, y0, z0}}}, {0, 0, -511}, 70},  // north
      {{{{x1, y0, z0}, {x1, y1, z0}, {x1, y1, z1}, {x1, y0, z1}}}, {511, 0, 0}, 65},   // east
      {{{{x0, y0, z0}, {x0, y0, z1}, {x0, y1, z1}, {x0, y1, z0}}}, {-511, 0, 0}, 60},  // west
      {{{{x0, y0, z0}, {x1, y0, z0}, {x1, y0, z1}, {x0, y0, z1}}}, {0, -511, 0}, 45},  // bottom
  };
  for (const Face& f : faces) {
    if (s.sides_only && f.normal[1] != 0) continue;
    const auto c = shaded(s.rgb, f.percent);
    list.normal(f.normal[0], f.normal[1], f.normal[2]).color(c[0], c[1], c[2]);
    // Splits the quad along its 0-2 diagonal, which keeps the winding for both triangles.
    for (const std::size_t k : {0UZ, 1UZ, 2UZ, 0UZ, 2UZ, 3UZ}) {
      const auto& p = f.corners[k];
      list.vtx16(fx16(p[0]), fx16(p[1]), fx16(p[2]));
    }
  }
}

ModelDesc solid_model(std::string name, const std::vector<SolidNode>& nodes) {
  ModelDesc m;
  m.name = std::move(name);
  std::array<float, 3> world{};
  for (std::size_t i = 0; i < nodes.size(); ++i) {
    const SolidNode& n = nodes[i];
    NodeDesc node{.name = n.name};
    if (n.at != std::array<float, 3>{}) {
      node.flags = 0x6;  // a translation, identity rotation, unit scale
      node.translation = {fx32(n.at[0]), fx32(n.at[1]), fx32(n.at[2])};
    }
    // Offsets add up along the chain: nodes at heights 1 and 2 put the second at 3, which its
    // inverse bind must undo.
    for (std::size_t k = 0; k < 3; ++k) world[k] += n.at[k];
    m.nodes.push_back(node);
    m.inverse_binds.push_back(inverse_translation(fx32(world[0]), fx32(world[1]), fx32(world[2])));
    GxWriter list;
    list.begin(0);
    for (const Solid& s : n.solids) add_solid(list, s);
    list.end();
    m.shapes.push_back(ShapeDesc{.name = n.name, .display_list = list.build()});
    // Each node chains onto the one before it, then draws its own shape.
    const auto index = static_cast<std::uint8_t>(i);
    // The first node names itself as parent. Indices are single bytes, so 256 nodes is the limit.
    m.render_commands.insert(m.render_commands.end(),
                             {0x06, index, static_cast<std::uint8_t>(i == 0 ? 0 : i - 1), 0, 0x04, 0, 0x05, index});
  }
  m.render_commands.push_back(0x01);
  // Both faces drawn, opaque.
  m.materials = {MaterialDesc{.name = "solid", .diffuse_ambient = 0x7FFF, .polygon_attr = (31U << 16) | 0xC0U}};
  return m;
}

}  // namespace lumo::test
