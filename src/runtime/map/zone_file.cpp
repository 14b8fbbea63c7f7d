/*
 * Reads a parsed zone table in one pass into a spawn point, exits and regions, with entry order
 * mattering because each region takes its settings from the header entry before it. Entries too
 * short for their kind are skipped.
 */
#include "runtime/map/zone_file.hpp"

#include "runtime/map/cfg_value.hpp"

namespace lumo::map {
namespace {

float num(const formats::Entry& e, std::size_t i) { return cfg::as_finite(cfg::at(e, i)); }

}  // namespace

std::string map_base_name(std::string_view code) {
  return code.size() == 3 ? std::string(code) + "M0000" : std::string(code) + "00";
}

// The pointers refer to elements of regions, so they go stale once that list grows or the ZoneFile
// is destroyed.
std::vector<const Region*> ZoneFile::of_sort(std::int32_t sort) const {
  std::vector<const Region*> out;
  for (const Region& r : regions) {
    if (r.sort == sort) out.push_back(&r);
  }
  return out;
}

ZoneFile ZoneFile::read(const formats::CfgBin& table) {
  ZoneFile out;
  const formats::Entry* header = nullptr;
  for (const formats::Entry& e : table.entries) {
    const std::size_t n = e.values.size();
    switch (e.id) {
      case 110:
        // A later spawn entry replaces an earlier one.
        if (n >= 4) out.spawn = std::pair{Vec3{num(e, 0), num(e, 1), num(e, 2)}, num(e, 3)};
        break;
      case 114: {
        if (n < 15) break;
        auto destination = cfg::as_text(cfg::at(e, 8));
        if (!destination) break;
        ZoneExit exit;
        Warp& w = exit.warp;
        w.destination = std::move(*destination);
        w.center = {num(e, 0), num(e, 1), num(e, 2)};
        // Values 3 and 5 are full extents and get halved, while value 4 is kept whole: 8, 3, 6
        // gives 4, 3, 3.
        w.half = {num(e, 3) / 2.0F, num(e, 4), num(e, 5) / 2.0F};
        w.rotation = num(e, 6);
        w.on_confirm = cfg::as_i32(cfg::at(e, 7)) == 1;
        exit.value_11 = num(e, 11);
        exit.value_12 = num(e, 12);
        exit.value_13 = cfg::as_i32(cfg::at(e, 13));
        exit.value_14 = cfg::as_i32(cfg::at(e, 14));
        out.exits.push_back(std::move(exit));
        break;
      }
      case 115:
        if (n >= 8) header = &e;
        break;
      case 116: {
        if (header == nullptr) break;
        const std::int32_t sort = cfg::as_i32(cfg::at(*header, 0));
        // Just sort 10 has its lengths checked here; code using other sorts must check the entry's
        // value count itself.
        if (sort == 10 && (header->values.size() < 9 || n < 10)) break;
        out.regions.push_back({sort, header->values, e.values});
        break;
      }
      default: break;
    }
  }
  return out;
}

}  // namespace lumo::map
