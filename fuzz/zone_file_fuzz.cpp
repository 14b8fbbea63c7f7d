// A map's zone file (arrival points, exits and regions) from outside bytes:
// any table that parses reads as a zone file whose regions of every sort can
// be listed, without a fault; its arrival and exits are finite.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "formats/cfgbin.hpp"
#include "fuzz/support/seeds.hpp"
#include "runtime/map/map_data.hpp"
#include "runtime/map/zone_file.hpp"
#include "support/map_writer.hpp"

namespace {

using lumo::test::entry;
using lumo::test::f;
using lumo::test::i;
using lumo::test::s;

// Entries 115 and 116 come in pairs here: two pairs with nine and ten values, then a pair with one
// and two, so the fuzzer starts from long and short records alike.
std::vector<std::vector<std::uint8_t>> seeds() {
  return {lumo::test::table_bytes({
      entry(110, {f(1), f(0), f(2), f(0.5F)}),
      entry(114, {f(4), f(0), f(4), f(2), f(2), f(2), f(0), i(1), s("M02"), i(0), f(0), f(1), i(2), i(3)}),
      entry(115, {i(4), i(0), i(0), i(0), i(0), i(0), i(0), i(0), i(0)}),
      entry(116, {f(0), f(0), f(0), f(8), f(8), f(8), f(0), f(0), f(0), f(0)}),
      entry(115, {i(10), i(1), i(2), i(3), i(4), i(5), i(6), i(7), i(8)}),
      entry(116, {f(1), f(2), f(3), f(4), f(5), f(6), f(7), f(8), f(9), f(10)}),
      entry(115, {i(11)}),
      entry(116, {f(0), f(1)}),
  })};
}

}  // namespace

LUMO_FUZZ_SEEDS(seeds)

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto table = lumo::formats::CfgBin::parse(lumo::formats::Bytes(data, data + size));
  // A table that does not parse is a correct outcome, so the run ends here without an abort.
  if (!table) return 0;
  using lumo::map::ZoneFile;
  const ZoneFile zone = ZoneFile::read(*table);
  // A sort with no region gives an empty list and passes; a listed region must be non-null and
  // carry the sort that was asked for.
  for (const std::int32_t sort : {ZoneFile::CAMERA, ZoneFile::FURNITURE, ZoneFile::LANDING, 10, 0, -1})
    for (const auto* region : zone.of_sort(sort))
      if (region == nullptr || region->sort != sort) std::abort();
  const auto finite = [](lumo::map::Vec3 v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); };
  const auto [at, yaw] = lumo::map::arrival_of(zone.spawn);
  if (!finite(at) || !std::isfinite(yaw)) std::abort();
  // A zone without exits passes; a single NaN or infinity in an exit's center, half or rotation
  // aborts.
  for (const auto& exit : zone.exits) {
    const auto& w = exit.warp;
    if (!finite(w.center) || !finite(w.half) || !std::isfinite(w.rotation)) std::abort();
  }
  (void)lumo::map::map_base_name(std::string(reinterpret_cast<const char*>(data), std::min<std::size_t>(size, 8)));
  // The name call above is run for faults alone: it gets at most the first 8 raw bytes, and its
  // result is dropped.
  return 0;
}
