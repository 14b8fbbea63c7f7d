#include "support/sample_bone_scene.hpp"

#include <fmt/format.h>

#include "support/cfgbin_writer.hpp"
#include "support/chara_writer.hpp"
#include "support/nitro_animation_writer.hpp"
#include "support/sample_models.hpp"
#include "support/sb2_writer.hpp"

namespace lumo::test {
namespace {

constexpr std::uint32_t MAP = 2;  // M01
constexpr std::int32_t CARRIER = 1;
constexpr std::int32_t PIECE = 2;
constexpr std::uint16_t SWING_FRAMES = 90;

// Translation, rotation and scale absent: the object keeps its rest pose.
constexpr std::uint32_t ALL_ABSENT = 0x4 | 0x80 | 0x400;
// Rotation and scale absent; translation y and z constant, x a track.
constexpr std::uint32_t X_TRACK = 0x30 | 0x80 | 0x400;
// Rotation and scale absent; the three translation axes constant.
constexpr std::uint32_t FIXED_PLACE = 0x38 | 0x80 | 0x400;

// A length in model units as a raw fx32 word.
std::uint32_t units(float v) { return static_cast<std::uint32_t>(static_cast<std::int32_t>(v * 4096.0F)); }

// The carrier's "swing". Its bones form a chain, each placed from the one
// before: the eye at (0, 20, 150), the aim back down at (0, 8, 0), and the
// hand at ((f - 45) / 2, 0, 0) at frame f, half a unit further along x
// every frame.
std::vector<std::uint8_t> swing() {
  Bca0Desc d{.name = "swing", .frames = SWING_FRAMES};
  std::vector<std::uint8_t> xs;
  for (std::uint32_t f = 0; f < SWING_FRAMES; ++f)
    for (int b = 0; b < 4; ++b)
      xs.push_back(static_cast<std::uint8_t>(units((static_cast<float>(f) - 45.0F) / 2.0F) >> (8 * b)));
  d.arrays = {{"x", xs}};
  d.records = {
      {.flags = (0U << 24) | ALL_ABSENT},
      {.flags = (1U << 24) | FIXED_PLACE, .data = {{0}, {units(20.0F)}, {units(150.0F)}}},
      {.flags = (2U << 24) | FIXED_PLACE, .data = {{0}, {units(-12.0F)}, {units(-150.0F)}}},
      {.flags = (3U << 24) | X_TRACK, .data = {{track_info(0, 0, false), "x"}, {units(-8.0F)}, {0}}},
      {.flags = (4U << 24) | ALL_ABSENT},
  };
  return bca0_file({d});
}

std::vector<RawValue> scene_entry(CfgBinWriter& w, std::uint32_t id, std::string_view script) {
  std::vector<RawValue> v(22, raw_int(0));
  v[4] = raw_int(MAP);
  v[5] = raw_int(id);
  v[8] = raw_str(w.string(script));
  v[9] = raw_int(0);   // scene
  v[10] = raw_int(1);  // cast
  v[11] = raw_int(2);  // end
  return v;
}

std::vector<std::uint8_t> scene_script() {
  Sb2Writer w;
  w.inline_headers().section(0, "scene").section(1, "cast").section(2, "end");
  w.function("cast")
      // The carrier from slot -1, placed and swinging; the piece from slot
      // -2 on its hand.
      .push_int(200)
      .push_str("chara_sub/s310.chr")
      .push_int(-1)
      .engine(3)
      .push_int(202)
      .push_int(CARRIER)
      .push_int(-1)
      .push_int(0)
      .engine(4)
      .push_int(206)
      .push_int(CARRIER)
      .push_float(0.0F)
      .push_float(0.0F)
      .push_float(-40.0F)
      .engine(5)
      .push_int(210)
      .push_int(CARRIER)
      .push_str("swing")
      .push_int(0)
      .engine(4)
      .push_int(200)
      .push_str("chara_sub/s311.chr")
      .push_int(-2)
      .engine(3)
      .push_int(202)
      .push_int(PIECE)
      .push_int(-2)
      .push_int(0)
      .engine(4)
      .push_int(235)
      .push_int(PIECE)
      .push_int(CARRIER)
      .push_str("hand")
      .engine(4)
      // The camera on the carrier's eye, looking at its aim.
      .push_int(572)
      .push_int(CARRIER)
      .push_str("eye")
      .push_str("aim")
      .engine(4)
      .ret();
  w.function("scene").label("wait").yield().jump("wait").ret();
  w.function("end").ret();
  return w.build();
}

}  // namespace

std::map<std::string, std::vector<std::uint8_t>> sample_bone_scene_files() {
  std::map<std::string, std::vector<std::uint8_t>> files;
  const std::string carrier = "data/chara_sub/s310.chr";
  files[carrier + "/s310.nsbmd"] = upright_model({"root", "eye", "aim", "hand", "rest"}, 0.05F, 0.05F, {8, 8, 8});
  files[carrier + "/swing.nsbca"] = swing();
  files[carrier + "/stand.nsbca"] = still_animation("stand", 5);
  const std::string piece = "data/chara_sub/s311.chr";
  files[piece + "/s311.nsbmd"] = upright_model({"root"}, 12.0F, 15.5F, {0, 0, 31});
  files[piece + "/stand.nsbca"] = still_animation("stand", 1);

  CfgBinWriter list;
  list.entry(102, scene_entry(list, SAMPLE_BONE_SCENE, "ev00020.stb"));
  files["data/evspt_crv/eventlist_crv.bin"] = list.build();
  files["data/evspt_crv/ev00020.gp2/ev00020.stb"] = scene_script();
  return files;
}

}  // namespace lumo::test
