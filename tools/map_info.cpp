// Development tool: loads a map of an extraction of a cartridge on the CPU
// and prints what it holds, for checking the map loader against real data.
//
//   map-info [--assets DIR] CODE
//
// DIR defaults to the assets folder the game uses. The grids are built with
// cells of 2 units.
#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include <fmt/format.h>

#include "runtime/assets.hpp"
#include "runtime/map/map_load.hpp"

namespace {

int usage() {
  std::fputs("usage : map-info [--assets DOSSIER] CODE\n", stderr);
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string_view> args(argv + 1, argv + argc);
  std::filesystem::path root = lumo::default_assets_dir();
  if (args.size() >= 2 && args[0] == "--assets") {
    root = std::string(args[1]);
    args.erase(args.begin(), args.begin() + 2);
  }
  if (args.size() != 1) return usage();
  const auto assets = lumo::Assets::create(root);
  if (!assets) {
    std::fprintf(stderr, "map-info : %s\n", assets.error().to_string().c_str());
    return 1;
  }
  lumo::map::NitroModels models;
  const auto map = lumo::map::build_map(*assets, args[0], 2.0F, models);
  if (!map) {
    std::fprintf(stderr, "map-info : %s\n", map.error().to_string().c_str());
    return 1;
  }
  std::string out = fmt::format("carte {}\n", map->code);
  out += fmt::format("pièces {}\n", map->pieces.size());
  out += fmt::format("triangles : sol {}, eau {}, murs {}\n", map->ground.triangles().size(),
                     map->water.triangles().size(), map->walls.triangles().size());
  out += fmt::format("portes {}\n", map->doors.size());
  for (const auto& d : map->doors) {
    out += fmt::format("  porte {} : pièce {}, {} triangles de collision\n", d.number, d.part, d.collision.size());
  }
  out += fmt::format("sorties {}\n", map->warps.size());
  for (const auto& w : map->warps) {
    out += fmt::format("  vers {} en ({}, {}, {})\n", w.destination, w.center.x, w.center.y, w.center.z);
  }
  if (map->spawn) {
    out += fmt::format("arrivée ({}, {}, {}) cap {}\n", map->spawn->first.x, map->spawn->first.y, map->spawn->first.z,
                       map->spawn->second);
  }
  out += fmt::format("caméra : distance {}, hauteur {}, champ {}°\n", map->camera.distance, map->camera.height,
                     map->camera.fov_degrees);
  std::fputs(out.c_str(), stdout);
  return 0;
}
