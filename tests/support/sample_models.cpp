#include "support/sample_models.hpp"

#include <array>
#include <cmath>
#include <stdexcept>
#include <tuple>

#include <fmt/format.h>

#include "formats/beff.hpp"
#include "formats/cfgbin.hpp"
#include "support/beff_writer.hpp"
#include "support/bmd0_writer.hpp"
#include "support/chara_writer.hpp"
#include "support/col2_writer.hpp"
#include "support/gx_writer.hpp"
#include "support/map_writer.hpp"
#include "support/nitro_writer.hpp"
#include "support/sample_looks.hpp"
#include "support/tex0_writer.hpp"

namespace lumo::test {
namespace {

constexpr std::string_view kHeroDir = "data/pack_crv/chara_pc.gp2";
constexpr std::string_view kFigureDir = "data/pack_crv/chara_pd.gp2";
constexpr std::string_view kMotionDir = "data/pack_crv/chara_mp.gp2/mp0200n.chr";

// An fx16 coordinate holds less than 8 units (32768 is one past the largest);
// a model's positions are stored divided by its position scale and scaled
// back by the render command 0x0B, so that a scale of s holds 8 s units.
constexpr float kFx16Units = 32768.0F / 4096.0F;

std::int16_t scaled_fx16(float units, std::uint32_t scale) {
  return static_cast<std::int16_t>(std::lround(units * 4096.0F / static_cast<float>(scale)));
}

// A foe's own show: its block for kind 1 swings, steps in over 0.2–0.6 of
// the swing, strikes at 0.7 of it with a spark (effect 1000001) at the
// target's middle and holds 200 ms before the spark is cut and the walk home.
std::vector<std::uint8_t> foe_blow_show() {
  namespace cfg = formats::cfgbin;
  const auto num = [](std::uint32_t v) { return cfg::Value{cfg::Int{v}}; };
  const auto text = [](std::string_view t) {
    return cfg::Value{cfg::Str{std::vector<std::uint8_t>(t.begin(), t.end())}};
  };
  formats::CfgBin show;
  show.entries = {
      {1, {num(1)}},
      {3, {num(7), text("attack1a")}},
      {5, {num(200), num(600)}},
      {85, {}},
      {30, {num(5), num(SAMPLE_SPARK)}},
      {21, {num(5), num(26)}},
      {42, {num(26), num(11)}},
      {7, {}},
      {8, {cfg::Value{cfg::Float{200.0F}}}},
      {40, {num(26)}},
      {11, {}},
  };
  return show.to_bytes().value();
}

// The weapon places of kind 0: on the back (bone "chest"), behind the body and
// slanting over the shoulder; in the right hand (bone "arm1R"), beside the
// body and leaning forward. Kind, back bone, x, y, z, rotations x, y, z, then
// the same for the hand; the character faces +z, its right hand is on -x.
std::vector<std::uint8_t> weapon_places() {
  namespace cfg = formats::cfgbin;
  const auto num = [](std::uint32_t v) { return cfg::Value{cfg::Int{v}}; };
  const auto real = [](float v) { return cfg::Value{cfg::Float{v}}; };
  formats::CfgBin table;
  table.entries = {{0x64,
                    {num(0), num(2), real(0.8F), real(3.5F), real(-3.6F), real(0.0F), real(0.0F), real(-0.5F), num(4),
                     real(-3.8F), real(3.0F), real(1.6F), real(0.6F), real(0.0F), real(0.0F)}}};
  return table.to_bytes().value();
}

}  // namespace

std::vector<std::uint8_t> upright_model(const std::vector<std::string>& nodes, float width, float height,
                                        std::array<unsigned, 3> rgb, std::uint32_t scale) {
  if (scale == 0 || scale > 4096 || (scale & (scale - 1)) != 0)
    throw std::invalid_argument("upright_model: scale not a power of two up to 4096");
  // A coordinate past the stored range would wrap round to the other side.
  const float reach = kFx16Units * static_cast<float>(scale);
  if (!(height >= 0.0F && height < reach)) throw std::invalid_argument("upright_model: model too tall");
  if (!(width >= 0.0F && width / 2.0F < reach)) throw std::invalid_argument("upright_model: model too wide");
  ModelDesc m;
  m.name = nodes.front();
  for (const std::string& name : nodes) {
    m.nodes.push_back(NodeDesc{.name = name});
    m.inverse_binds.push_back(inverse_translation(0, 0, 0));
  }
  // Describe every node under the root, scale by the model's position
  // scale, take material 0 and draw shape 0.
  for (std::size_t i = 0; i < nodes.size(); ++i)
    m.render_commands.insert(m.render_commands.end(), {0x06, static_cast<std::uint8_t>(i), 0, 0});
  m.render_commands.insert(m.render_commands.end(), {0x0B, 0x04, 0, 0x05, 0, 0x01});
  m.pos_scale = static_cast<std::int32_t>(scale * 4096);
  m.inv_pos_scale = static_cast<std::int32_t>(4096 / scale);
  const std::int16_t w = scaled_fx16(width / 2.0F, scale);
  const std::int16_t h = scaled_fx16(height, scale);
  GxWriter list;
  list.begin(0).normal(0, 0, 511).color(rgb[0], rgb[1], rgb[2]);
  list.vtx16(-w, 0, 0).vtx16(w, 0, 0).vtx16(w, h, 0).vtx16(-w, 0, 0).vtx16(w, h, 0).vtx16(-w, h, 0);
  list.vtx16(0, 0, -w).vtx16(0, 0, w).vtx16(0, h, w).vtx16(0, 0, -w).vtx16(0, h, w).vtx16(0, h, -w).end();
  m.shapes = {ShapeDesc{.name = "cross", .display_list = list.build()}};
  // Both faces drawn, opaque.
  m.materials = {MaterialDesc{.name = "plain", .diffuse_ambient = 0x7FFF, .polygon_attr = (31U << 16) | 0xC0U}};
  return bmd0_file({m});
}

std::map<std::string, std::vector<std::uint8_t>> monster_model_files(std::string_view name, float width, float height,
                                                                     std::array<unsigned, 3> rgb) {
  std::map<std::string, std::vector<std::uint8_t>> files;
  const std::string stem = fmt::format("data/pack_crv/enemy.gp2/{}.mon/{}", name, name);
  files[fmt::format("{}.cchr/{}.nsbmd", stem, name)] = upright_model({std::string(name)}, width, height, rgb);
  for (const std::string_view motion : MONSTER_MOTIONS)
    files[fmt::format("{}.cmot/{}.nsbca", stem, motion)] = still_animation(std::string(motion), 1);
  return files;
}

std::map<std::string, std::vector<std::uint8_t>> sample_model_files() {
  std::map<std::string, std::vector<std::uint8_t>> files;
  const auto hero_file = [](std::string_view model) { return fmt::format("{}/{}.nsbmd", kHeroDir, model); };
  const std::vector<std::string>& bones = SAMPLE_BODY_BONES;
  // The figurine of the creation and the menus has the same pieces ("d_" for "p_").
  const auto figure_file = [](std::string_view model) { return fmt::format("{}/d_{}.nsbmd", kFigureDir, model); };
  // The sword (item 17000, whose look gives the models 12 for a man and 0 for
  // a woman), silver, held on the back in the field and in the hand by the
  // figurine: where, in the weapon places of its kind (0).
  const auto sword = upright_model({"root"}, 1.4F, 8.0F, {27, 28, 30});
  for (const char* m : {"w012", "w000"}) {
    files[hero_file(fmt::format("p_{}", m))] = sword;
    files[figure_file(m)] = sword;
  }
  files["data/bin/wpnpos.bin"] = weapon_places();
  for (const char* motion : {"stand", "walk", "run"})
    files[fmt::format("{}/{}.nsbca", kMotionDir, motion)] =
        still_animation(motion, static_cast<std::uint32_t>(bones.size()));

  for (const char* who : {"vil01", "vil02"}) {
    files[fmt::format("data/chara_sub/{}.chr/{}.nsbmd", who, who)] = upright_model({"root"}, 6.0F, 13.0F, {0, 31, 31});
    files[fmt::format("data/chara_sub/{}.chr/stand.nsbca", who)] = still_animation("stand", 1);
  }
  // The ship (a long brown hull, stored at a quarter of its size to hold its
  // 40 units) and its wake at sea: the trail and a ripple, each with its motion "0".
  files["data/chara_sub/s201.chr/s201.nsbmd"] = upright_model({"root"}, 40.0F, 12.0F, {18, 10, 4}, 4);
  files["data/chara_sub/s201.chr/stand.nsbca"] = still_animation("stand", 1);
  for (const char* effect : {"ev999993100", "ev999993110"}) {
    const std::string dir = fmt::format("data/effect/ev99_ship.gp1/{}.chr", effect);
    files[fmt::format("{}/{}.nsbmd", dir, effect)] = upright_model({"root"}, 8.0F, 1.0F, {28, 30, 31});
    files[fmt::format("{}/0.nsbca", dir)] = still_animation("0", 1);
  }
  // The flying express: a red engine, blue cars, and their flat dark shadows.
  for (const auto& [name, width, height, rgb] : {std::tuple{"s203", 12.0F, 8.0F, std::array<unsigned, 3>{28, 4, 4}},
                                                 std::tuple{"s204", 12.0F, 6.0F, std::array<unsigned, 3>{4, 8, 28}},
                                                 std::tuple{"s203s", 12.0F, 0.5F, std::array<unsigned, 3>{2, 2, 2}},
                                                 std::tuple{"s204s", 12.0F, 0.5F, std::array<unsigned, 3>{2, 2, 2}}}) {
    files[fmt::format("data/chara_sub/{}.chr/{}.nsbmd", name, name)] = upright_model({"root"}, width, height, rgb);
    files[fmt::format("data/chara_sub/{}.chr/stand.nsbca", name)] = still_animation("stand", 1);
  }
  // The marker standing on a followed treasure map's spot: orange.
  files["data/chara_sub/s202.chr/s202.nsbmd"] = upright_model({"root"}, 6.0F, 13.0F, {31, 16, 0});
  files["data/chara_sub/s202.chr/stand.nsbca"] = still_animation("stand", 1);
  // The monsters' models: 10.78 and 7.7 units make them 0.7 and 0.5 high at
  // the characters' scale of 266/4096.
  files.merge(monster_model_files("m001", 12.0F, 10.78F, {6, 28, 6}));
  files["data/pack_crv/enemy.gp2/m001.mon/m001.bact"] = foe_blow_show();
  // The spark of the gluant's blow: a small yellow model with its motion "0"
  // and a few particles rising from it.
  {
    const std::string dir = "data/effect/em0001.chr";
    files[dir + "/em0001.nsbmd"] = upright_model({"root"}, 4.0F, 4.0F, {31, 31, 8});
    files[dir + "/0.nsbca"] = still_animation("0", 1);
    formats::Beff sparks;
    sparks.rate = {{0, 1.0F}};
    sparks.duration = 12;
    sparks.motion_tracks[1] = {{0, 0.02F}};  // speed
    sparks.settings[0] = 20;  // lifetime
    sparks.size_keys = {{0, 0.08F, 0.08F, 0.0F}};
    files[dir + "/em0001.beff"] = beff_file(sparks);
    // The sparks' own texture: a yellow disc.
    files[dir + "/em0001.nsbtx"] = nitro_file("BTX0", {tex0_section({disc_texture("spark", 0, 0x03FF)}, {})});
  }
  // The mark of a foe's fall (effect 2): a pale column rising where it stood, with its motion "0".
  {
    const std::string dir = "data/bin/btarc.nsarc/eb0100.chr";
    files[dir + "/eb0100.nsbmd"] = upright_model({"root"}, 6.0F, 15.0F, {28, 28, 31});
    files[dir + "/0.nsbca"] = still_animation("0", 1);
  }
  files.merge(monster_model_files("m005", 9.0F, 7.7F, {24, 14, 6}));
  // The lights of the transitions: the express's beam (pale blue), the zoom's and the evacuation's (gold
  // and green), tall thin columns each with its motion "0".
  for (const auto& [name, rgb] : {std::pair{"ev999993400", std::array<unsigned, 3>{20, 24, 31}},
                                  std::pair{"em1810", std::array<unsigned, 3>{31, 24, 4}},
                                  std::pair{"em1800", std::array<unsigned, 3>{8, 28, 8}}}) {
    const std::string dir = fmt::format("data/effect/{}.chr", name);
    files[fmt::format("{}/{}.nsbmd", dir, name)] = upright_model({"root"}, 3.0F, 15.0F, rgb);
    files[dir + "/0.nsbca"] = still_animation("0", 1);
  }
  files.merge(sample_stage_files());
  return files;
}

std::map<std::string, std::vector<std::uint8_t>> sample_stage_files() {
  MapWriter map{std::string(SAMPLE_STAGE)};
  std::int64_t number = 1;
  for (const float z : {-4.0F, 0.0F, 4.0F}) {
    for (const float x : {-4.0F, 0.0F, 4.0F}) {
      const std::string name = fmt::format("B01M16F{}", number);
      map.node(0, number++, -1, name, {x, 0.0F, z}).model(0, name);
    }
  }
  // A node the stage keeps hidden, over the fighters' heads.
  map.node(0, number, -1, "B01M16N0", {0.0F, 3.0F, 0.0F}).model(0, "B01M16N0");
  // The ground: 12 units square, at height 0.
  constexpr std::int16_t E = 6 * 4096;
  map.collision(Col2Writer()
                    .grid(1, 1)
                    .triangle(flat_triangle({-E, -E}, {-E, E}, {E, E}, 0))
                    .triangle(flat_triangle({-E, -E}, {E, E}, {E, -E}, 0))
                    .cell(0, {0, 1}));
  return map.files();
}

}  // namespace lumo::test
