// Gather points: their table, their return after a delay, their counts and
// where their sparkles appear.
#include "runtime/field/game/gather.hpp"

#include <gtest/gtest.h>

#include "runtime/map/fixtures.hpp"
#include "support/map_writer.hpp"
#include "support/pac_writer.hpp"
#include "support/temp_dir.hpp"

namespace lumo::field {
namespace {

using lumo::test::entry;
using lumo::test::f;
using lumo::test::i;
using lumo::test::s;
using lumo::test::table_bytes;

// The row is eight leading values followed by 24 place values, read by the tests as x, y, z
// triples. `resize` pads a short list with integer zeros and would cut a longer one, so each row
// has 32 values.
formats::Entry point(std::int64_t id, std::int64_t minutes, std::int64_t least, std::int64_t most,
                     std::vector<formats::cfgbin::Value> places) {
  std::vector<formats::cfgbin::Value> v{i(id), i(77), i(0), i(0), i(0), i(minutes), i(least), i(most)};
  places.resize(24, i(0));
  for (auto& p : places) v.push_back(p);
  return entry(0x66, std::move(v));
}

TEST(FieldGather, Table) {
  // Five entries yield two points. Point 1 mixes types: 1.9 truncates to 1 and the text reads as
  // 0, giving (1, 2, 0). Point 3 loses its first, all-zero triple and keeps (4, 5, 6). The
  // two-value row and the row of type 0x67 give nothing.
  const auto table = table_bytes({point(1, 5, 0, 0, {f(1.9F), i(2), s("x")}), point(2, 5, 3, 2, {}),
                                  point(3, -1, 1, 4, {i(0), i(0), i(0), i(4), i(5), i(6)}), entry(0x66, {i(4), i(1)}),
                                  entry(0x67, {i(5)})});
  lumo::test::TempDir dir;
  const Assets assets = map::test::assets_with(dir.path(), {{"data/scenario/flditem.pac/F01flditem.bin", table},
                                                            {"data/scenario/flditem.pac/M01flditem.bin", table}});
  const auto points = field_items(assets, "F01");
  ASSERT_EQ(points.size(), 2U) << "a point whose places are all zero is none";
  // A stored count of 0 to 0 comes back as 1 to 1.
  EXPECT_EQ(points[0], (GatherPoint{1, 77, {1, 1}, 5, {{1, 2, 0}}}));
  EXPECT_EQ(points[1].places, (std::vector<glm::vec3>{{4, 5, 6}}));
  EXPECT_EQ(points[1].minutes, 0xFFFF'FFFFU) << "a negative integer read as its bits";
  EXPECT_TRUE(field_items(assets, "M01").empty()) << "only open fields gather";
  EXPECT_TRUE(field_items(assets, "F02").empty());
}

TEST(FieldGather, PacKeptWhole) {
  const auto table = table_bytes({point(9, 1, 1, 1, {i(1), i(0), i(1)})});
  // Here the pac itself is the stored file, so the table has to be found inside it by its entry
  // name.
  const auto pac = lumo::test::PacWriter().entry("F03flditem.bin", table).build();
  lumo::test::TempDir dir;
  const Assets assets = map::test::assets_with(dir.path(), {{"data/scenario/flditem.pac", pac}});
  ASSERT_EQ(field_items(assets, "F03").size(), 1U);
}

TEST(FieldGather, ReturnCountAndPlaces) {
  // Five minutes are 300 seconds: gathered at 100, the point is back at 400 exactly. With no
  // recorded time it is back at once.
  EXPECT_FALSE(is_back(100.0, 5, 399.0));
  EXPECT_TRUE(is_back(100.0, 5, 400.0));
  EXPECT_TRUE(is_back(std::nullopt, 5, 0.0));
  EXPECT_FALSE(is_back(0.0, 0xFFFF'FFFFU, 1e9)) << "no wrap in minutes × 60";

  map::treasure::Rng rng = map::treasure::Rng::seeded(1);
  const auto counted = [](std::uint32_t least, std::uint32_t most) {
    GatherPoint p;
    p.count = {least, most};
    return p;
  };
  // The count is never zero, and a reversed range such as 3 to 2 gives its lower bound, 3.
  EXPECT_EQ(gather_count(counted(0, 0), rng), 1U);
  EXPECT_EQ(gather_count(counted(3, 2), rng), 3U);
  for (int k = 0; k < 50; ++k) {
    const auto n = gather_count(counted(2, 4), rng);
    EXPECT_TRUE(n >= 2 && n <= 4) << n;
  }
  EXPECT_GE(gather_count(counted(1, 0xFFFF'FFFFU), rng), 1U);

  std::vector<GatherPoint> points(4);
  for (std::int32_t k = 0; k < 4; ++k) {
    GatherPoint& p = points[static_cast<std::size_t>(k)];
    p.id = k;
    p.minutes = 5;
    p.places = {{1, 5, 2}};
  }
  // The key joins the map code and the point's id. At 399 only 299 of the 300 seconds have passed.
  const std::map<std::string, double> gathered{{"F01:1", 100.0}};
  // The places lie at height 5, so this ground answers only a search that starts more than 0.5
  // above them. The sparkle then floats 0.1 over the ground: 3 + 0.1.
  const auto ground = [](float, float, float max_y) -> std::optional<float> {
    if (max_y > 5.5F) return 3.0F;
    return std::nullopt;
  };
  const auto sparkles = place_sparkles(points, "F01", gathered, 399.0, ground, rng);
  ASSERT_EQ(sparkles.size(), 3U) << "point 1 is not back yet";
  EXPECT_EQ(sparkles[0].pos, glm::vec3(1, 3.1F, 2));
  std::vector<float> phases;
  for (const auto& sp : place_sparkles(points, "F01", {}, 0, ground, rng)) phases.push_back(sp.phase);
  // Phases are exact although a generator is passed in; the values fit steps of 5 wrapped at 13,
  // where 15 comes to 2.
  EXPECT_EQ(phases, (std::vector<float>{0, 5, 10, 2}));
  const auto no_ground = place_sparkles(
      points, "F01", {}, 0, [](float, float, float) { return std::nullopt; }, rng);
  EXPECT_EQ(no_ground[0].pos.y, 5.1F) << "the place's own height";
}

}  // namespace
}  // namespace lumo::field
