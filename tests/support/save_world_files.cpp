/*
 * Assembles a few small binary tables with the test writers and returns them keyed by their path
 * in the game files. The tables refer to each other: the names M01 and M50 given to maps 1900 and
 * 50 come back in the paths of the treasure tables.
 */
#include "support/save_world_files.hpp"

#include "support/byte_writer.hpp"
#include "support/cfgbin_writer.hpp"

namespace lumo::test {

std::map<std::string, std::vector<std::uint8_t>> save_world_files() {
  std::map<std::string, std::vector<std::uint8_t>> files;

  CfgBinWriter maps;
  maps.entry(100, {raw_int(1900), raw_int(0), raw_int(0), raw_int(0), raw_str(maps.string("M01"))});
  maps.entry(100, {raw_int(50), raw_int(0), raw_int(0), raw_int(0), raw_str(maps.string("M50"))});
  files["data/map/maplist9.bin"] = maps.build();

  CfgBinWriter zones;
  // Entry 111 stands ahead of the arrival's entry 110, so a reader that took the first entry,
  // whatever its number, would get the wrong values.
  zones.entry(111, {raw_int(1), raw_int(2), raw_int(3), raw_int(4)});
  zones.entry(110, {raw_int(10), raw_float(2.5F), raw_int(static_cast<std::uint32_t>(-3)), raw_float(0.25F)});
  files["data/map/M01.amdj/M01M0000.bmbl"] = zones.build();

  // Value 0: spot << 16 | content; value 1: the type (8 chest, 16 pot, 4 gold, 9 locked).
  CfgBinWriter home;
  home.entry(103, {raw_int((3 << 16) | 77), raw_int(8), raw_int(0)});
  home.entry(103, {raw_int((4 << 16) | 1), raw_int(16), raw_int(0)});
  files["data/scenario/treasure.nsarc/M01.bin"] = home.build();
  CfgBinWriter away;
  // Spot 3 again, as in M01, but with content 5 and type 4.
  away.entry(103, {raw_int((3 << 16) | 5), raw_int(4), raw_int(0)});
  away.entry(103, {raw_int((9 << 16) | 5), raw_int(9), raw_int(0)});
  files["data/scenario/treasure.nsarc/M50.bin"] = away.build();

  // Two records of 32 bytes from byte 12: the look word at +16, the item at +24.
  ByteWriter items;
  // The 2 matches the number of records in the loop below; these twelve bytes put the first one at
  // byte 12.
  items.u16(2).u16(0).u32(0).u32(0);
  for (const auto& [item, look] :
       {std::pair<std::uint16_t, std::uint32_t>{9021, 5 | (7 << 10)}, {9003, 230 | (120 << 10)}}) {
    // The look word packs two values ten bits apart: 5 and 7 give 5 + 7 * 1024 = 7173.
    items.u32(0).u32(0).u32(0).u32(0).u32(look).u16(0).u16(0).u16(item).u16(0).u16(0).u16(0);
  }
  files["data/prm/itemdt.gp2/itemdt_fr.nat"] = items.take();
  return files;
}

}  // namespace lumo::test
