#include "support/grotto_set_writer.hpp"

#include <algorithm>
#include <cmath>
#include <utility>

#include <fmt/format.h>

#include "support/gx_writer.hpp"
#include "support/nitro_writer.hpp"
#include "support/tex0_writer.hpp"

namespace lumo::test {
namespace {

// An 8 × 8 direct-colour texture of one opaque colour.
TextureDesc rock_texture() {
  std::vector<std::uint8_t> texels;
  for (int k = 0; k < 64; ++k) {
    texels.push_back(0x1F);  // red, alpha bit set
    texels.push_back(0x80);
  }
  return {.name = "rock", .format = 7, .texels = texels};
}

// An 8 × 8 direct-colour texture whose texel (x, y) takes colour(x, y), a
// 15-bit colour, opaque.
template <typename F>
TextureDesc pattern(std::string name, F colour) {
  std::vector<std::uint8_t> texels;
  for (int y = 0; y < 8; ++y) {
    for (int x = 0; x < 8; ++x) {
      const auto c = static_cast<std::uint16_t>(colour(x, y) | 0x8000U);
      texels.push_back(static_cast<std::uint8_t>(c & 0xFFU));
      texels.push_back(static_cast<std::uint8_t>(c >> 8));
    }
  }
  return {.name = std::move(name), .format = 7, .texels = std::move(texels)};
}

constexpr std::uint16_t rgb15(unsigned r, unsigned g, unsigned b) {
  return static_cast<std::uint16_t>(r | (g << 5U) | (b << 10U));
}

// Stone flags of two greys between dark joints.
TextureDesc floor_texture() {
  return pattern("floor", [](int x, int y) {
    if (x == 0 || y == 0) return rgb15(7, 6, 5);
    return (x < 4) == (y < 4) ? rgb15(17, 16, 14) : rgb15(14, 13, 12);
  });
}

// Courses of brown bricks, each course shifted by half a brick.
TextureDesc wall_texture() {
  return pattern("wall", [](int x, int y) {
    const int shift = (y / 4) % 2 == 0 ? 0 : 2;
    if (y % 4 == 0 || (x + shift) % 4 == 0) return rgb15(6, 4, 3);
    return rgb15(15, 10, 7);
  });
}

std::int16_t fx16(float units) { return static_cast<std::int16_t>(std::lround(units * 4096.0F)); }

constexpr float kHalf = GROTTO_CELL_SIDE / 2.0F;
constexpr std::int16_t kTexelsPerUnit = 8 * 16 / 2;  // the 8-texel textures repeat every 2 units

// The sides a part's cell piece walls when placed unturned (north is −z,
// east +x), as the patterns name them; the rock piece F01A is solid.
struct PartWalls {
  std::string_view part;
  bool north, east, south, west;
};
constexpr PartWalls kPartWalls[] = {
    {"R04A", false, false, false, false}, {"R03A", false, false, false, false}, {"R05A", false, false, false, false},
    {"D01A", false, false, false, false}, {"D04A", false, false, false, false}, {"W03A", false, false, false, false},
    {"R01A", true, false, false, false},  {"W04A", true, false, false, false},  {"D03A", false, true, false, false},
    {"D02A", false, false, false, true},  {"R02A", true, false, false, true},   {"W02A", true, false, false, true},
    {"W01A", false, true, false, true},   {"E01A", true, true, false, true},
};

// A textured upright quad from (x0, z0) to (x1, z1), GROTTO_WALL_HEIGHT
// high, darker at its foot.
void wall_quad(GxWriter& list, float x0, float z0, float x1, float z1) {
  const auto s1 = static_cast<std::int16_t>(std::lround(std::hypot(x1 - x0, z1 - z0) * kTexelsPerUnit));
  const auto t1 = static_cast<std::int16_t>(std::lround(GROTTO_WALL_HEIGHT * kTexelsPerUnit));
  const auto at = [&](std::int16_t s, std::int16_t t, float x, float y, float z, unsigned light) {
    list.color(light, light, light).texcoord(s, t).vtx16(fx16(x), fx16(y), fx16(z));
  };
  const float h = GROTTO_WALL_HEIGHT;
  at(0, t1, x0, 0, z0, 18);
  at(s1, t1, x1, 0, z1, 18);
  at(s1, 0, x1, h, z1, 31);
  at(0, t1, x0, 0, z0, 18);
  at(s1, 0, x1, h, z1, 31);
  at(0, 0, x0, h, z0, 31);
}

// A flat square of half side `half` at height y, its corners given in the
// order that makes it face up.
void flat_quad(GxWriter& list, float half, float y, bool textured, std::array<unsigned, 3> rgb) {
  const auto span = static_cast<std::int16_t>(std::lround(2.0F * half * kTexelsPerUnit));
  list.color(rgb[0], rgb[1], rgb[2]);
  const auto at = [&](float x, float z) {
    if (textured)
      list.texcoord(static_cast<std::int16_t>(x > 0 ? span : 0), static_cast<std::int16_t>(z > 0 ? span : 0));
    list.vtx16(fx16(x), fx16(y), fx16(z));
  };
  at(-half, -half);
  at(-half, half);
  at(half, half);
  at(-half, -half);
  at(half, half);
  at(half, -half);
}

// A flat frame of width `w` inside a square of half side `half`, at height y.
void flat_frame(GxWriter& list, float half, float w, float y, std::array<unsigned, 3> rgb) {
  list.color(rgb[0], rgb[1], rgb[2]);
  const auto rect = [&](float x0, float z0, float x1, float z1) {
    for (const auto& [x, z] : {std::pair{x0, z0}, {x0, z1}, {x1, z1}, {x0, z0}, {x1, z1}, {x1, z0}})
      list.vtx16(fx16(x), fx16(y), fx16(z));
  };
  rect(-half, -half, half, -half + w);
  rect(-half, half - w, half, half);
  rect(-half, -half + w, -half + w, half - w);
  rect(half - w, -half + w, half, half - w);
}

enum Material : std::uint8_t { kFloor = 0, kWall = 1, kPlain = 2 };

// A model of up to three shapes: the textured floor, the textured walls and
// the untextured rest; empty shapes are left out.
ModelDesc piece_model(std::string_view part, const GxWriter* floor, const GxWriter* walls, const GxWriter* plain) {
  ModelDesc m;
  m.name = std::string(part);
  m.nodes = {NodeDesc{.name = "root"}};
  m.inverse_binds = {inverse_translation(0, 0, 0)};
  m.render_commands = {0x06, 0, 0, 0};
  const std::pair<Material, const GxWriter*> shapes[] = {{kFloor, floor}, {kWall, walls}, {kPlain, plain}};
  for (const auto& [material, list] : shapes) {
    if (list == nullptr) continue;
    m.render_commands.insert(m.render_commands.end(),
                             {0x04, material, 0x05, static_cast<std::uint8_t>(m.shapes.size())});
    m.shapes.push_back(ShapeDesc{.name = fmt::format("s{}", m.shapes.size()), .display_list = list->build()});
  }
  m.render_commands.push_back(0x01);
  const auto textured = [](std::string name) {
    return MaterialDesc{.name = std::move(name),
                        .diffuse_ambient = 0x7FFF,
                        .polygon_attr = (31U << 16) | 0xC0U,
                        .teximage_param = 0x30000U,  // repeat on both axes
                        .width = 8,
                        .height = 8};
  };
  m.materials = {textured("floor"), textured("wall"),
                 MaterialDesc{.name = "plain", .diffuse_ambient = 0x7FFF, .polygon_attr = (31U << 16) | 0xC0U}};
  m.textures = {{"floor", {kFloor}}, {"wall", {kWall}}};
  return m;
}

}  // namespace

ModelDesc grotto_walled_model(std::string_view part) {
  if (part == "F01A") {
    // Solid rock: its top, level with the walls around it.
    GxWriter top;
    top.begin(0);
    flat_quad(top, kHalf, GROTTO_WALL_HEIGHT, false, {7, 5, 4});
    top.end();
    return piece_model(part, nullptr, nullptr, &top);
  }
  if (part == "S01A" || part == "S02A") {
    // The stairs down: a dark pit with lit steps inside a yellow frame;
    // the arrival: a pale blue ring. Both flat, so that the hero walks on them.
    GxWriter mark;
    mark.begin(0);
    if (part == "S01A") {
      flat_quad(mark, 1.5F, 0.02F, false, {2, 2, 3});
      for (const float step : {0.9F, 0.55F, 0.2F}) flat_frame(mark, step + 0.1F, 0.1F, 0.03F, {12, 11, 9});
      flat_frame(mark, 1.5F, 0.25F, 0.04F, {31, 26, 4});
    } else {
      flat_frame(mark, 1.2F, 0.3F, 0.02F, {12, 22, 31});
    }
    mark.end();
    return piece_model(part, nullptr, nullptr, &mark);
  }
  GxWriter floor;
  floor.begin(0);
  flat_quad(floor, kHalf, 0.0F, true, {31, 31, 31});
  floor.end();
  const auto it = std::ranges::find_if(kPartWalls, [&](const PartWalls& w) { return w.part == part; });
  GxWriter walls;
  bool any = false;
  walls.begin(0);
  if (it != std::end(kPartWalls)) {
    const float h = kHalf;
    if (it->north) wall_quad(walls, -h, -h, h, -h);
    if (it->east) wall_quad(walls, h, -h, h, h);
    if (it->south) wall_quad(walls, h, h, -h, h);
    if (it->west) wall_quad(walls, -h, h, -h, -h);
    any = it->north || it->east || it->south || it->west;
  }
  walls.end();
  return piece_model(part, &floor, any ? &walls : nullptr, nullptr);
}

const std::vector<std::string>& grotto_part_names() {
  static const std::vector<std::string> names{"R01A", "R02A", "R03A", "R04A", "R05A", "D01A", "D02A", "D03A", "D04A",
                                              "W01A", "W02A", "W03A", "W04A", "E01A", "F01A", "S01A", "S02A"};
  return names;
}

ModelDesc grotto_square_model(float side, float y) {
  ModelDesc m;
  m.name = "piece";
  m.nodes = {NodeDesc{.name = "root"}};
  m.inverse_binds = {inverse_translation(0, 0, 0)};
  // Describe node 0, take material 0, draw shape 0.
  m.render_commands = {0x06, 0, 0, 0, 0x04, 0, 0x05, 0, 0x01};
  // fx16 coordinates: a side of up to 15 units fits.
  const auto h = static_cast<std::int16_t>(std::lround(side / 2.0F * 4096.0F));
  const auto yy = static_cast<std::int16_t>(std::lround(y * 4096.0F));
  GxWriter list;
  list.begin(0).normal(0, 511, 0).color(31, 31, 31);
  const auto minus = static_cast<std::int16_t>(-h);
  list.vtx16(minus, yy, minus).vtx16(minus, yy, h).vtx16(h, yy, h).vtx16(minus, yy, minus).vtx16(h, yy, h);
  list.vtx16(h, yy, minus).end();
  m.shapes = {ShapeDesc{.name = "quad", .display_list = list.build()}};
  m.materials = {MaterialDesc{.name = "m0", .diffuse_ambient = 0x7FFF, .polygon_attr = (31U << 16) | 0xC0U}};
  m.textures = {{"rock", {0}}};
  return m;
}

GrottoSetWriter::GrottoSetWriter(std::uint8_t look) : look_(look) {
  for (const std::string& part : grotto_part_names()) models_[part] = {grotto_square_model()};
  if (look == 4) models_["O01A"] = {grotto_square_model(8.0F, 2.0F)};
}

GrottoSetWriter& GrottoSetWriter::model(std::string_view part, std::vector<ModelDesc> models) {
  models_[std::string(part)] = std::move(models);
  return *this;
}

GrottoSetWriter& GrottoSetWriter::collision(std::string_view part, const Col2Writer& col) {
  collisions_[std::string(part)] = col.build();
  return *this;
}

GrottoSetWriter& GrottoSetWriter::walled() {
  for (const std::string& part : grotto_part_names()) models_[part] = {grotto_walled_model(part)};
  walled_ = true;
  return *this;
}

GrottoSetWriter& GrottoSetWriter::untextured() {
  textured_ = false;
  return *this;
}

std::string GrottoSetWriter::folder() const { return fmt::format("data/map/Z0{}M01.amdj", look_); }

std::map<std::string, std::vector<std::uint8_t>> GrottoSetWriter::files() const {
  std::map<std::string, std::vector<std::uint8_t>> out;
  for (const auto& [part, models] : models_) {
    if (!models.empty()) out[fmt::format("{}/Z0{}M{}.nsbmd", folder(), look_, part)] = bmd0_file(models);
  }
  for (const auto& [part, bytes] : collisions_) out[fmt::format("{}/Z0{}A{}.col2", folder(), look_, part)] = bytes;
  if (textured_) {
    out[fmt::format("data/map/Z0{}M01.ambl/Z0{}M01.nsbtx", look_, look_)] = nitro_file(
        "BTX0", {tex0_section(walled_ ? std::vector<TextureDesc>{rock_texture(), floor_texture(), wall_texture()}
                                      : std::vector<TextureDesc>{rock_texture()},
                              {})});
  }
  return out;
}

}  // namespace lumo::test
