// The characters of a map from outside bytes: the area's cast and placement
// tables read through the asset store, each character then wandering on its
// route for a few seconds and drawn from any eye, and a villager sheet laid
// out. Positions stay finite and nothing faults.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "formats/spr.hpp"
#include "fuzz/support/game_files.hpp"
#include "fuzz/support/seeds.hpp"
#include "runtime/map/npc.hpp"
#include "support/map_writer.hpp"
#include "support/spr_writer.hpp"

namespace {

using lumo::test::entry;
using lumo::test::f;
using lumo::test::i;
using lumo::test::s;

constexpr std::int32_t kMap = 10;

const std::vector<std::string>& paths() {
  static const std::vector<std::string> list{"data/scenario/M01.npc/M01npc.bin", "data/scenario/M01.npc/M01place.bin",
                                             "data/ani/vil01.spr"};
  return list;
}

std::vector<std::vector<std::uint8_t>> seeds() {
  const auto cast = lumo::test::table_bytes({entry(3, {i(1), i(4), i(0), s("vil01"), i(7)})});
  const auto place = lumo::test::table_bytes({
      entry(3, {i(kMap), i(1), f(1), f(0), f(2), f(0.5F)}),
      entry(7, {i(0), f(4), f(5), f(-4), f(-5)}),
      entry(6, {i(1), f(-1), f(-2), f(1), f(2), i(77)}),
      entry(3, {i(kMap), i(2), f(-1), f(0), f(0), f(0)}),
      entry(9, {i(0), f(1), f(0), f(3), f(-2), f(0), f(2)}),
      entry(3, {i(kMap), i(3), f(0), f(0), f(-3), f(1)}),
      entry(8, {i(0), f(1), f(2)}),
      entry(13, {i(0), f(0.5F)}),
  });
  lumo::test::SprWriter sheet;
  for (int k = 0; k < 12; ++k) sheet.frame({.width = 16, .height = 16, .parts = {{.values = {1, 2, 3}}}});
  sheet.colours({0, 0x7FFF, 0x1F, 0x3E0});
  for (const char* name : {"walk_down", "walk_up", "walk_left", "walk_right"})
    sheet.animation({.name = name, .keys = {{0, 0, 0}, {0, 0, 1}, {0, 0, 2}}});
  return {lumo::fuzz::join_files({{paths()[0], cast}, {paths()[1], place}, {paths()[2], sheet.build()}}, paths())};
}

bool finite(lumo::map::Vec3 v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

}  // namespace

LUMO_FUZZ_SEEDS(seeds)

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace lumo::map::npc;
  static lumo::fuzz::Scratch scratch("npc");
  const auto files = lumo::fuzz::split_files(data, size, paths());
  const auto assets = lumo::fuzz::packed_assets(scratch, files);
  const auto placed = placements(assets, area_of("M01"), kMap, Story{2, 4, 5, false}, {}, {});
  std::optional<Layout> layout;
  std::size_t frames = 12;
  if (const auto it = files.find(paths()[2]); it != files.end()) {
    if (auto sheet = lumo::formats::spr::parse(it->second)) {
      frames = sheet->frames.size();
      layout = villager_layout(*sheet);
      if (layout)
        for (const std::uint32_t frame : *layout)
          if (frame >= sheet->frames.size()) std::abort();  // a slot names a frame of the sheet
    }
  }
  std::uint64_t seed = 1;
  for (const Placement& p : placed) {
    Npc npc(p, seed++);
    for (int step = 0; step < 90; ++step) {
      npc.walk(1.0F / 30.0F);
      const SpriteLook look = npc.sprite(frames, 1.5F, 2.0F, {0.0F, 4.0F, -6.0F}, static_cast<float>(step) / 30.0F);
      if (look.slot >= 16) std::abort();
      if (finite(npc.place.position))
        for (const auto& corner : look.quad)
          if (!finite(corner)) std::abort();
    }
  }
  return 0;
}
