// A map's treasure spots and the random tables its pots, barrels, furniture,
// blue chests and grotto chests draw from, from outside bytes read through
// the asset store: every spot's contents can be drawn, any group picked at
// any roll, without a fault.
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz/support/game_files.hpp"
#include "fuzz/support/seeds.hpp"
#include "runtime/map/treasure.hpp"
#include "support/map_writer.hpp"

namespace {

using lumo::test::entry;
using lumo::test::f;
using lumo::test::i;

const std::vector<std::string>& paths() {
  static const std::vector<std::string> list{
      "data/scenario/treasure.nsarc/M01.bin", "data/scenario/treasure.nsarc/randTTT.bin",
      "data/scenario/treasure.nsarc/randTBox.bin", "data/scenario/treasure.nsarc/randTD.bin"};
  return list;
}

std::vector<std::vector<std::uint8_t>> seeds() {
  // Spots: type code << 16 | number, content, x, y, z, fourth.
  const auto spots = lumo::test::table_bytes({
      entry(101, {i(9LL << 16 | 1), i(0x8000'0064), f(1), f(0), f(2), f(0)}),
      entry(101, {i(16LL << 16 | 2), i(3), f(-1), f(0), f(1), f(0)}),
      entry(101, {i(64LL << 16 | 3), i(5), f(0), f(0), f(-2), f(0)}),
      entry(101, {i(48LL << 16 | 4), i(7), f(2), f(0), f(2), f(1)}),
  });
  // Rows: group in bits 26 to 31, weight and item below.
  const auto rows =
      lumo::test::table_bytes({entry(105, {i(3LL << 26 | 50U << 16 | 12)}), entry(105, {i(3LL << 26 | 50U << 16 | 13)}),
                               entry(105, {i(5LL << 26 | 100U << 16 | 0x8000 | 40)})});
  return {lumo::fuzz::join_files({{paths()[0], spots}, {paths()[1], rows}, {paths()[2], rows}, {paths()[3], rows}},
                                 paths())};
}

}  // namespace

LUMO_FUZZ_SEEDS(seeds)

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace lumo::map::treasure;
  static lumo::fuzz::Scratch scratch("treasure");
  const auto assets = lumo::fuzz::packed_assets(scratch, lumo::fuzz::split_files(data, size, paths()));
  Rng rng = Rng::seeded(size);
  for (const Spot& spot : spots(assets, "M01")) {
    (void)spot.kind.debug();
    (void)contents(assets, spot, rng);
  }
  const auto rows = random_table(assets);
  for (std::uint32_t group = 0; group < 64; group += 7) {
    for (std::uint32_t roll = 0; roll < 100; roll += 33) (void)pick(rows, group, roll);
    (void)grotto_chest_rows(rows, group, 4);
  }
  return 0;
}
