#include "support/grotto_set_writer.hpp"

#include <cmath>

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

}  // namespace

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
    out[fmt::format("data/map/Z0{}M01.ambl/Z0{}M01.nsbtx", look_, look_)] =
        nitro_file("BTX0", {tex0_section({rock_texture()}, {})});
  }
  return out;
}

}  // namespace lumo::test
