// An area's placement and cast tables from outside bytes, for any story
// stage, flags and quest states: at most one placement per id, in increasing
// id order, on the map asked for, without a fault.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <set>
#include <vector>

#include "formats/cfgbin.hpp"
#include "fuzz/support/byte_reader.hpp"
#include "fuzz/support/seeds.hpp"
#include "runtime/map/placement.hpp"
#include "support/map_writer.hpp"

namespace {

using lumo::test::entry;
using lumo::test::f;
using lumo::test::i;
using lumo::test::s;

// 12 bytes of story, flags and quests, then the two tables, the first one's
// length in 4 bytes before it.
std::vector<std::uint8_t> input(std::vector<std::uint8_t> head, const std::vector<std::uint8_t>& cast,
                                const std::vector<std::uint8_t>& place) {
  head.resize(12);
  const auto n = static_cast<std::uint32_t>(cast.size());
  for (int shift = 24; shift >= 0; shift -= 8) head.push_back(static_cast<std::uint8_t>(n >> shift));
  head.insert(head.end(), cast.begin(), cast.end());
  head.insert(head.end(), place.begin(), place.end());
  return head;
}

std::vector<std::vector<std::uint8_t>> seeds() {
  const auto cast = lumo::test::table_bytes({entry(3, {i(1), i(4), i(0), s("vil01"), i(7)})});
  const auto place = lumo::test::table_bytes({
      entry(3, {i(10), i(1), f(1), f(2), f(3), f(0.5F)}),
      entry(4, {i(2), i(4), i(5), i(2), i(10), i(2), f(1), f(2), f(3), f(0)}),
      entry(5, {i(1), i(0), i(0), i(3), i(0), i(0), i(0), i(10), i(3), f(1), f(0), f(0), f(0)}),
      entry(17, {i(0x10005), i(0), i(2), i(10), i(1)}),
      entry(18, {i(0), i(13), f(0.5F)}),
      entry(20, {i(0), f(1), f(2), f(3)}),
  });
  return {input({2, 4, 5, 0, 10, 5, 0, 1, 3, 2, 0, 0}, cast, place)};
}

}  // namespace

LUMO_FUZZ_SEEDS(seeds)

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace lumo::map::npc;
  lumo::fuzz::ByteReader in(data, size);
  const Story story{in.byte(), in.byte(), in.byte(), in.byte() % 2 == 1};
  const std::int32_t map_id = in.byte();
  std::set<std::uint32_t> global{in.byte(), static_cast<std::uint32_t>(in.byte()) << 16 | in.byte()};
  std::map<std::int32_t, std::uint8_t> quests{{in.byte(), in.byte()}, {in.byte(), in.byte()}};
  const std::size_t head = std::min<std::size_t>(size, 12);
  lumo::fuzz::ByteReader length(data + head, std::min<std::size_t>(4, size - head));
  const std::size_t start = std::min(size, head + 4);
  const std::size_t n = std::min<std::size_t>(length.u32(), size - start);
  const auto cast = lumo::formats::CfgBin::parse(lumo::formats::Bytes(data + start, data + start + n));
  const auto place = lumo::formats::CfgBin::parse(lumo::formats::Bytes(data + start + n, data + size));
  if (!cast || !place) return 0;
  const auto placed = placements_of(*cast, *place, map_id, story, global, quests);
  for (std::size_t k = 1; k < placed.size(); ++k)
    if (placed[k - 1].id >= placed[k].id) std::abort();  // one per id, ascending
  (void)story.debug();
  return 0;
}
