#include "runtime/grotto/map_sort.hpp"

#include <gtest/gtest.h>

#include "runtime/grotto/grotto_info.hpp"

namespace lumo::grotto {
namespace {

TreasureMap map(std::uint8_t state, std::uint8_t kind, std::uint8_t level, std::string name) {
  TreasureMap m;
  m.state = state;
  m.kind = kind;
  m.legend_level = level;
  m.discoverer = std::move(name);
  return m;
}

std::vector<std::string> names(const MapList& l) {
  std::vector<std::string> out;
  for (const auto& m : l.maps) out.push_back(m.discoverer);
  return out;
}

// Six legendary and odd maps, so that the levels need no tables.
MapList six() {
  MapList l;
  l.maps = {map(2, 2, 40, "a"), map(1, 2, 0, "b"), map(3, 2, 7, "c"),
            map(1, 3, 50, "d"), map(1, 2, 1, "e"), map(2, 2, 40, "f")};
  return l;
}

TEST(MapSort, ThreeOrders) {
  std::optional<std::size_t> run;
  auto l = six();
  sort_maps_by(l, 0, nullptr, run);
  // By state, then level: d (kind 3) counts no level, b and e both show 1.
  EXPECT_EQ(names(l), (std::vector<std::string>{"d", "b", "e", "a", "f", "c"}));
  l = six();
  sort_maps_by(l, 1, nullptr, run);
  EXPECT_EQ(names(l), (std::vector<std::string>{"d", "b", "e", "c", "a", "f"}));
  l = six();
  sort_maps_by(l, 2, nullptr, run);
  // Kind 3 wraps to the end.
  EXPECT_EQ(names(l), (std::vector<std::string>{"b", "e", "a", "f", "c", "d"}));
}

TEST(MapSort, KeysAndTheRunsMap) {
  const std::vector<TreasureMap> maps{map(1, 1, 0, "g"), map(1, 2, 0, "l")};
  EXPECT_EQ(map_sort_keys(maps, 2, nullptr), (std::vector<std::uint32_t>{1100U, 101U}));
  EXPECT_EQ(map_sort_keys(maps, 0, nullptr), (std::vector<std::uint32_t>{1001U, 1012U}));
  // With tables the grotto's level counts.
  Tables t;
  t.floor_ranges = {{0, 255, 20, 20}};
  t.rank_ranges = {{0, 255, 18, 18}};
  EXPECT_EQ(map_sort_keys(maps, 1, &t)[0], 991U);

  auto l = six();
  std::optional<std::size_t> run = 3;  // map "d"
  sort_maps_by(l, 2, nullptr, run);
  ASSERT_TRUE(run);
  EXPECT_EQ(l.maps[*run].discoverer, "d");
  std::optional<std::size_t> none;
  sort_maps_by(l, 0, nullptr, none);
  EXPECT_FALSE(none);
}

}  // namespace
}  // namespace lumo::grotto
