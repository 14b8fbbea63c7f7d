/*
 * Feeds hand-built tables to ZoneFile::read and checks what it keeps of the spawn (110), exit
 * (114) and region (115 and 116) entries. Entry order matters: a later spawn replaces an earlier
 * one, and a region body belongs to the header read before it.
 */
#include "runtime/map/zone_file.hpp"

#include <gtest/gtest.h>

#include "support/map_writer.hpp"

namespace lumo::map {
namespace {

using test::entry;
using test::f;
using test::i;
using test::s;

// Fifteen values make a complete exit; a smaller n cuts from the end, so 14 loses only the final
// 9.
std::vector<formats::cfgbin::Value> exit_values(std::size_t n) {
  std::vector<formats::cfgbin::Value> v{f(1),     f(2), f(3), f(4), f(5), f(6),  f(0.5F), i(1),
                                        s("M02"), f(0), f(0), f(7), i(8), i(-3), i(9)};
  v.resize(n, i(0));
  return v;
}

TEST(ZoneFile, SpawnIsTheLast110) {
  const ZoneFile z =
      ZoneFile::read(test::table({entry(110, {f(1), f(2), f(3), f(0.5F)}), entry(110, {i(4), i(5), f(6), s("x")}),
                                  entry(110, {f(9), f(9), f(9)})}));
  ASSERT_TRUE(z.spawn.has_value());
  // The third entry comes later but has only three values, so it does not replace the second.
  EXPECT_EQ(z.spawn->first, (Vec3{4, 5, 6}));
  EXPECT_EQ(z.spawn->second, 0.0F) << "a text reads as 0";
  EXPECT_FALSE(ZoneFile::read(test::table({})).spawn.has_value());
}

TEST(ZoneFile, Exits) {
  auto not_text = exit_values(15);
  not_text[8] = i(3);
  const ZoneFile z =
      ZoneFile::read(test::table({entry(114, exit_values(15)), entry(114, exit_values(14)), entry(114, not_text)}));
  ASSERT_EQ(z.exits.size(), 1U);
  const ZoneExit& e = z.exits[0];
  EXPECT_EQ(e.warp.destination, "M02");
  EXPECT_EQ(e.warp.center, (Vec3{1, 2, 3}));
  // Values 3 to 5 are 4, 5, 6: the first and third are halved to 2 and 3, the middle one is kept
  // whole.
  EXPECT_EQ(e.warp.half, (Vec3{2, 5, 3}));
  EXPECT_EQ(e.warp.rotation, 0.5F);
  EXPECT_TRUE(e.warp.on_confirm);
  EXPECT_EQ(e.value_11, 7.0F);
  EXPECT_EQ(e.value_12, 8.0F);
  EXPECT_EQ(e.value_13, -3);
  EXPECT_EQ(e.value_14, 9);
}

TEST(ZoneFile, RegionsFollowTheirHeader) {
  const std::vector<formats::cfgbin::Value> h4{i(4), i(0), i(0), i(0), i(0), i(0), i(0), i(0)};
  std::vector<formats::cfgbin::Value> h10 = h4;
  h10[0] = i(10);
  const ZoneFile z = ZoneFile::read(test::table({
      entry(116, {i(1)}),  // no header yet: ignored
      entry(115, h4), entry(116, {f(1)}), entry(116, {f(2)}),
      entry(115, {i(5)}),                                       // too short: the sort-4 header still governs
      entry(116, {f(3)}), entry(115, h10), entry(116, {f(4)}),  // sort 10 needs 9 and 10 values
  }));
  // The bodies 1, 2 and 3 remain. The eight-value sort-10 header is too short for its sort, yet it
  // still ends the sort-4 run: otherwise body 4 would be a fourth region.
  ASSERT_EQ(z.regions.size(), 3U);
  EXPECT_EQ(z.of_sort(ZoneFile::CAMERA).size(), 3U);
  EXPECT_EQ(z.regions[2].body, (std::vector<formats::cfgbin::Value>{f(3)}));
}

}  // namespace
}  // namespace lumo::map
