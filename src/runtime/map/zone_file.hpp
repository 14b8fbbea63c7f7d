// The zone file of a map (".bmbl", a cfgbin table): the arrival point, the
// exits and the regions (camera zones, furniture, landing places and others).
//
//   entry  min values  meaning
//   110    4           arrival: x, y, z, yaw; the last one is the map's spawn
//   114    15          exit: centre x, y, z; full width; height; full depth;
//                      yaw; 1 = taken with Confirm; destination code (text);
//                      values 11 and 12, integers 13 and 14 kept with it
//   115    8           region header: value 0 is the sort of the 116s after it
//   116    -           region body governed by the last 115
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "formats/cfgbin.hpp"
#include "runtime/map/map_data.hpp"

namespace lumo::map {

// The base name of a map's files: "{code}M0000" for a three-character code,
// else "{code}00".
std::string map_base_name(std::string_view code);

struct ZoneExit {
  Warp warp;
  float value_11 = 0.0F;
  float value_12 = 0.0F;
  std::int32_t value_13 = 0;
  std::int32_t value_14 = 0;
};

struct ZoneFile {
  // Region sorts the loader knows.
  static constexpr std::int32_t CAMERA = 4;
  static constexpr std::int32_t FURNITURE = 5;
  static constexpr std::int32_t LANDING = 11;

  std::optional<std::pair<Vec3, float>> spawn;
  std::vector<ZoneExit> exits;
  // Every region with a governing header, in file order (sort 10 only with a
  // header of at least 9 values and a body of at least 10).
  std::vector<Region> regions;

  // The regions of one sort, in file order.
  std::vector<const Region*> of_sort(std::int32_t sort) const;

  static ZoneFile read(const formats::CfgBin& table);
};

}  // namespace lumo::map
