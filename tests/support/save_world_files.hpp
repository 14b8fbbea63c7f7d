// The game files that the handheld save import looks things up in, made in
// code for an asset store:
//   data/map/maplist9.bin                  map 1900 → "M01", map 50 → "M50"
//   data/map/M01.amdj/M01M0000.bmbl        arrival (10, 2.5, -3) facing 0.25
//   data/scenario/treasure.nsarc/M01.bin   chest 3 a chest (key 0x80003), spot 4 a pot
//   data/scenario/treasure.nsarc/M50.bin   chest 3 again (gold, not taken: M01 comes first), chest 9 locked
//   data/prm/itemdt.gp2/itemdt_fr.nat      item 9021 looks 5 (man) and 7 (woman), item 9003 looks 230 and 120
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace lumo::test {

std::map<std::string, std::vector<std::uint8_t>> save_world_files();

}  // namespace lumo::test
