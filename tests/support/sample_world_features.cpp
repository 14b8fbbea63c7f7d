#include "support/sample_world_features.hpp"

#include <cmath>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "support/bmd0_writer.hpp"
#include "support/col2_writer.hpp"
#include "support/gx_writer.hpp"
#include "support/nitro_animation_writer.hpp"
#include "support/sample_models.hpp"
#include "support/tex0_writer.hpp"

namespace lumo::test {
namespace {

std::int16_t fx16(float units) { return static_cast<std::int16_t>(std::lround(units * 4096.0F)); }

// A direct-colour 8 × 8 texture, `left` on its left half and `right` on its
// right half (15-bit colours, opaque).
TextureDesc halves(std::string name, std::uint16_t left, std::uint16_t right) {
  std::vector<std::uint8_t> texels;
  for (int y = 0; y < 8; ++y) {
    for (int x = 0; x < 8; ++x) {
      const std::uint16_t c = static_cast<std::uint16_t>((x < 4 ? left : right) | 0x8000U);
      texels.push_back(static_cast<std::uint8_t>(c & 0xFF));
      texels.push_back(static_cast<std::uint8_t>(c >> 8));
    }
  }
  return {.name = std::move(name), .format = 7, .texels = std::move(texels)};
}

// A square of side `side` covered once by the texture `texture`, lying flat
// (y = 0) or standing upright (in the x-y plane, from y = 0 up), both faces
// drawn, its texture repeated.
std::vector<std::uint8_t> textured_square(const TextureDesc& texture, float side, bool upright) {
  ModelDesc m;
  m.name = texture.name;
  m.nodes = {NodeDesc{.name = "root"}};
  m.inverse_binds = {inverse_translation(0, 0, 0)};
  m.render_commands = {0x06, 0, 0, 0, 0x04, 0, 0x05, 0, 0x01};
  const std::int16_t h = fx16(side / 2.0F), full = fx16(side);
  const auto at = [&](GxWriter& list, std::int16_t s, std::int16_t t, std::int16_t a, std::int16_t b) {
    // a runs along x; b along z when flat, up y when upright.
    list.texcoord(s, t);
    if (upright)
      list.vtx16(a, b, 0);
    else
      list.vtx16(a, 0, b);
  };
  const std::int16_t lo = upright ? std::int16_t{0} : static_cast<std::int16_t>(-h);
  const std::int16_t hi = upright ? full : h;
  const auto minus = static_cast<std::int16_t>(-h);
  constexpr std::int16_t S = 8 * 16;  // eight texels, times 16
  GxWriter list;
  list.begin(0).normal(0, upright ? 0 : 511, upright ? 511 : 0).color(31, 31, 31);
  at(list, 0, S, minus, lo);
  at(list, S, S, h, lo);
  at(list, S, 0, h, hi);
  at(list, 0, S, minus, lo);
  at(list, S, 0, h, hi);
  at(list, 0, 0, minus, hi);
  list.end();
  m.shapes = {ShapeDesc{.name = "quad", .display_list = list.build()}};
  m.materials = {MaterialDesc{.name = texture.name,
                              .diffuse_ambient = 0x7FFF,
                              .polygon_attr = (31U << 16) | 0xC0U,
                              .teximage_param = 0x30000U,
                              .width = 8,
                              .height = 8}};
  m.textures = {{texture.name, {0}}};
  return bmd0_file({m}, {tex0_section({texture}, {})});
}

// A texture scroll of `material` along s: `frames` frames, the translation
// sampled every frame from `samples` (fx16, 4096 a whole texture).
std::vector<std::uint8_t> scroll_along_s(const std::string& material, std::uint16_t frames,
                                         std::initializer_list<std::int32_t> samples) {
  Bta0Material m{.name = material};
  m.tracks[3] = {static_cast<std::uint16_t>(0x1000U), 0, "ts"};
  return bta0_file({{.name = material, .frames = frames, .materials = {m}, .arrays = {{"ts", i16_array(samples)}}}});
}

Col2Writer floor_collision() {
  return std::move(Col2Writer()
                       .grid(1, 1)
                       .triangle(flat_triangle({-8192, -8192}, {-8192, 8192}, {8192, 8192}, 0))
                       .triangle(flat_triangle({-8192, -8192}, {8192, 8192}, {8192, -8192}, 0))
                       .cell(0, {0, 1})
                       .ground(0x0443, 0));
}

}  // namespace

void add_village_roofs(MapWriter& village, RomWriter& rom) {
  const struct {
    std::int64_t node;
    const char* name;
    std::array<unsigned, 3> rgb;
  } roofs[] = {{40, "M01M00E1", {0, 31, 0}}, {41, "M01M00E2", {31, 16, 0}}};
  for (const auto& r : roofs) {
    village.node(0, r.node, -1, r.name, ROOF_AT);
    rom.file(fmt::format("{}/{}.nsbmd", village.folder(0), r.name), upright_model({"roof"}, 1.6F, 1.6F, r.rgb));
  }
}

void add_world_features(RomWriter& rom) {
  MapWriter hall(std::string{FEATURES_MAP});
  hall.node(0, 1, -1, "K01M01F0", {0, 0, 0}).model(0, "K01M01F0");
  hall.node(0, 2, -1, "K01M02F1", FLOW_AT);
  hall.node(0, 3, -1, "K01M03G1", WARDROBE_AT);
  hall.collision(floor_collision());
  hall.spawn(0, 0, 1, 0);
  for (const auto& [path, bytes] : hall.files()) rom.file(path, bytes);
  const std::string folder = hall.folder(0);

  // The flowing tile: red and blue halves, shifted by half a texture from
  // frame 60 on (samples every frame; 120 frames in all).
  rom.file(fmt::format("{}/K01M02F1.nsbmd", folder), textured_square(halves("flow", 0x001F, 0x7C00), 1.0F, false));
  std::vector<std::int32_t> flow(120, 0);
  for (std::size_t k = 60; k < flow.size(); ++k) flow[k] = 2048;
  {
    Bta0Material m{.name = "flow"};
    m.tracks[3] = {static_cast<std::uint16_t>(0x1000U), 0, "ts"};
    std::vector<std::uint8_t> samples;
    for (const std::int32_t v : flow) {
      samples.push_back(static_cast<std::uint8_t>(v & 0xFF));
      samples.push_back(static_cast<std::uint8_t>((v >> 8) & 0xFF));
    }
    rom.file(fmt::format("{}/K01M02F1.nsbta", folder),
             bta0_file({{.name = "flow", .frames = 120, .materials = {m}, .arrays = {{"ts", samples}}}}));
  }

  // The wardrobe: yellow shut, blue open; its opening shifts the texture by
  // half over 8 frames.
  rom.file(fmt::format("{}/K01M03G1.nsbmd", folder), textured_square(halves("door", 0x03FF, 0x7C00), 1.6F, true));
  rom.file(fmt::format("{}/K01M03G1.nsbta", folder),
           scroll_along_s("door", 8, {0, 512, 1024, 1536, 2048, 2048, 2048, 2048}));
  // Furniture 1 of the hall: the wardrobe (type 48, content code 0).
  rom.file("data/scenario/treasure.nsarc/K01.bin",
           table_bytes({entry(103, {i(1 << 16), i(48), f(WARDROBE_AT[0]), f(0), f(WARDROBE_AT[2])})}));

  // The fog: the hall's effect "K01fog", one layer of the grey square model
  // "mist.chr", 64-pixel tiles scrolling sideways at 40 % opacity.
  rom.file(std::string(FEATURES_EFFECT_NAME), table_bytes({entry(109, {s("K01fog")})}));
  rom.file("data/map/K01fog.mse/K01fog.bmed",
           table_bytes({entry(102, {s("mist.chr")}), entry(108, {f(64.0F)}), entry(100, {f(1.0F), f(0.0F)}),
                        entry(101, {i(4), i(8)}), entry(107, {i(12)})}));
  rom.file("data/map/K01fog.mse/K01fog.cmed/mist.chr/mist.nsbmd",
           textured_square(halves("mist", 0x4210, 0x6318), 1.0F, true));
}

}  // namespace lumo::test
