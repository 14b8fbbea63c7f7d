// Any bytes read as an area's trigger table give records (or none) that every
// kind can be asked about and every record run, without a fault.
#include <cstdint>
#include <vector>

#include "formats/cfgbin.hpp"
#include "fuzz/support/seeds.hpp"
#include "runtime/scene/givers.hpp"
#include "runtime/scene/triggers.hpp"
#include "support/cfgbin_writer.hpp"

namespace {

using lumo::test::raw_float;
using lumo::test::raw_int;

std::vector<std::vector<std::uint8_t>> seeds() {
  lumo::test::CfgBinWriter w;
  // Packed values hold a code in the high 16 bits and a number in the low 16: 133U << 16 | 2100 is
  // code 133 with number 2100.
  w.entry(1, {raw_int(1000),
              raw_int(1),
              raw_int(0),
              raw_int(9),
              raw_int(0),
              raw_int(0),
              raw_int(133U << 16 | 2100),
              raw_int(5U << 16),
              raw_int(122U << 16),
              raw_float(1),
              raw_float(2),
              raw_float(3),
              raw_int(143U << 16),
              raw_float(0),
              raw_float(0),
              raw_float(0),
              raw_float(1),
              raw_float(1),
              raw_float(1),
              raw_int(45)});
  // The second value repeats the 1000 that opens the entry above, so both entries carry the same
  // number.
  w.entry(0x66, {raw_int(1), raw_int(1000), raw_int(0), raw_int(1), raw_int(0), raw_int(0), raw_int(0xFFFFFFFF),
                 raw_int(0), raw_int(0), raw_int(0), raw_int(0), raw_int(50U << 16), raw_int(1), raw_int(2)});
  return {w.build()};
}

}  // namespace

LUMO_FUZZ_SEEDS(seeds)

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto table = lumo::formats::CfgBin::parse(lumo::formats::Bytes(data, size));
  if (!table) return 0;
  using namespace lumo::scene;
  // Both readers take the same parsed table, so one input exercises the two together.
  const Triggers t = Triggers::from_table(*table);
  const Givers g = Givers::from_table(*table);
  // One Progress serves the whole loop: whatever a run changes in it is what later records are
  // asked and run with.
  Progress p = Progress::make({1, 0, 0, false});
  Context ctx;
  for (const Record& r : t.records) {
    // Taking the map from the record itself lets find and offer be asked about whatever map number
    // the bytes hold.
    ctx.map = r.map;
    (void)t.find(r.kind, ctx, p, Ask::Query);
    (void)Triggers::run(r, p);
    g.offer(ctx, p);
  }
  return 0;
}
