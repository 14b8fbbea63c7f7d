// The map list and travel tables, and the map music, over small tables written here.
#include <fmt/format.h>
#include <gtest/gtest.h>

#include "runtime/field/game/map_list.hpp"
#include "runtime/field/game/map_music.hpp"
#include "runtime/map/fixtures.hpp"
#include "runtime/translation.hpp"
#include "support/map_writer.hpp"
#include "support/temp_dir.hpp"

namespace lumo::field {
namespace {

using formats::cfgbin::Value;
using lumo::test::entry;
using lumo::test::f;
using lumo::test::i;
using lumo::test::s;
using lumo::test::table_bytes;

// A map-list row: slot 0 the id, slot 4 the code, then the slots given.
formats::Entry map_row(std::int64_t id, std::string_view code, std::vector<std::pair<std::size_t, Value>> slots = {}) {
  // The row has 22 slots of integer zero. The given slots are written last, so they can replace
  // the id or the code; their indices are unchecked and must stay below 22.
  std::vector<Value> v(22, i(0));
  v[0] = i(id);
  v[4] = s(code);
  for (auto& [k, value] : slots) v[k] = value;
  return entry(100, std::move(v));
}

// The fixture owns the folders behind its assets. Each call of `with` adds a new one and all live
// until the test ends, so a test can use several sets of assets at once without their files mixing
// or vanishing.
class Tables : public ::testing::Test {
 protected:
  Assets with(std::map<std::string, std::vector<std::uint8_t>> files) {
    dirs_.push_back(std::make_unique<lumo::test::TempDir>());
    return map::test::assets_with(dirs_.back()->path(), files);
  }
  std::vector<std::unique_ptr<lumo::test::TempDir>> dirs_;
};

TEST_F(Tables, MapListReaders) {
  // The code is set as raw bytes: 0xE9 followed by "1" is not valid UTF-8, and the reader puts
  // U+FFFD in its place.
  formats::Entry raw = map_row(7, "");
  raw.values[4] = formats::cfgbin::Str{std::vector<std::uint8_t>{'M', 0xE9, '1'}};
  // Map 100 is listed twice, with a Float and then an integer in slot 6, to show that a lookup
  // goes on past a value of the wrong type.
  const Assets assets = with(
      {{"data/map/maplist9.bin",
        table_bytes({map_row(100, "F01", {{6, f(2.5F)}, {13, f(0.5F)}, {14, i(30)}}), map_row(100, "F01", {{6, i(3)}}),
                     entry(100, {i(200), i(0), i(0)}), map_row(0x80000001LL, "X99"), raw,
                     map_row(300, "F03", {{13, f(std::numeric_limits<float>::quiet_NaN())}})})}});
  EXPECT_EQ(map_id(assets, "F01"), 100);
  EXPECT_EQ(map_id(assets, "X99"), std::int32_t{-2147483647}) << "an id of 2^31 or more is read as signed";
  EXPECT_EQ(map_code(assets, 100), "F01");
  EXPECT_EQ(map_code(assets, 200), std::nullopt) << "an entry of under 5 values has no code";
  EXPECT_EQ(map_code(assets, 7),
            "M\xEF\xBF\xBD"
            "1")
      << "a raw byte is replaced";
  EXPECT_EQ(map_value(assets, 100, 6), 3) << "the Float slot is passed over";
  // `map_float` accepts only a Float, so the integer 30 in slot 14 is no value to it, while
  // `map_number` takes either kind.
  EXPECT_EQ(map_float(assets, 100, 13), 0.5F);
  EXPECT_EQ(map_float(assets, 100, 14), std::nullopt);
  EXPECT_EQ(map_number(assets, 100, 14), 30.0F);
  EXPECT_EQ(map_float(assets, 300, 13), std::nullopt) << "a NaN yaw is no yaw";
  EXPECT_EQ(map_value(assets, 100, 40), std::nullopt);

  // With no files at all, the lookups answer with nothing instead of failing.
  const Assets none = with({});
  EXPECT_EQ(map_id(none, "F01"), std::nullopt);
  EXPECT_TRUE(zoom_places(none).empty());
  EXPECT_EQ(evac_exit(none, 1, 2), std::nullopt);
  // The flag is 512 plus the place's number: 512 + 17 = 529. For 0xFFFFFFFF the sum no longer fits
  // 32 bits, so there is no flag.
  EXPECT_EQ(zoom_flag(17), 529U);
  EXPECT_EQ(zoom_flag(std::int64_t{0xFFFF'FFFF}), std::nullopt);
}

TEST_F(Tables, TravelTables) {
  // The file name carries the current language code, so the test holds whichever language is set.
  // The second place has an integer for its name; the third has a Float number, a map far out of
  // range and a text coordinate, which reads as 0.
  const Assets assets =
      with({{fmt::format("data/map/loola.gp2/loola_{}.bin", language_code()),
             table_bytes({entry(103, {i(0), i(0), s("Ville<PAGE>"), i(0), i(20001), i(0), f(1), f(2), f(3)}),
                          entry(103, {i(1), i(0), i(5), i(0), i(1), i(0), f(1), f(2), f(3)}),
                          entry(103, {f(2.9F), i(0), s("Port"), i(0), f(1e30F), i(0), i(-4), f(2), s("x")})})},
            {"data/map/riremito.bin", table_bytes({entry(102, {i(7901), i(0), i(0), f(0), f(0), f(0), f(0)}),
                                                   entry(102, {i(7900), i(0), i(20010), f(1.5F), f(1), f(2), f(3)})})},
            {"data/prm/spelltable.bin",
             table_bytes({entry(0x66, {f(60), i(1)}), entry(0x66, {i(60), i(202)}), entry(0x67, {i(61), i(5)})})}});
  const auto places = zoom_places(assets);
  ASSERT_EQ(places.size(), 2U) << "a place without a text name is skipped";
  EXPECT_EQ(places[0], (ZoomPlace{0, "Ville\n", 20001, {1, 2, 3}}));
  EXPECT_EQ(places[1].number, 2) << "lenient numbers truncate";
  EXPECT_EQ(places[1].map, std::numeric_limits<std::int32_t>::max()) << "and saturate";
  EXPECT_EQ(places[1].pos, glm::vec3(-4, 2, 0));
  // The ids are tried in turn: 7901 has exit map 0, so 7900 supplies the exit. The Float before
  // the three coordinates, 1.5, becomes the last member.
  EXPECT_EQ(evac_exit(assets, 7901, 7900), (EvacExit{20010, {1, 2, 3}, 1.5F})) << "an exit map of 0 is passed over";
  // The first row's key is the Float 60, which does not match, so 202 comes from the integer row.
  // Key 61 stands only in a row of another type.
  EXPECT_EQ(spell_of_place(assets, 60), 202U);
  EXPECT_EQ(spell_of_place(assets, 61), std::nullopt);
}

TEST_F(Tables, MapMusic) {
  // A whole rule is packed into one integer, the single value of its row.
  const auto rule = [](std::uint32_t map, std::uint32_t music, std::uint32_t flag, bool night) {
    return i(MusicRule{map, music, flag, night}.pack());
  };
  const Assets assets = with(
      {{"data/map/maplist9.bin", table_bytes({map_row(100, "F01", {{6, i(3)}}), map_row(1300, "M13", {{6, i(3)}}),
                                              map_row(200, "F02", {{6, i(9)}}), map_row(300, "F03", {{6, i(47)}}),
                                              map_row(400, "F04", {{6, i(5)}})})},
       {"data/bin/mapbgm.bin", table_bytes({entry(2, {rule(1300, 44, 23, false)}), entry(2, {rule(400, 7, 1, true)}),
                                            entry(2, {rule(400, 8, 1, false)}), entry(2, {rule(100, 0, 2, false)}),
                                            entry(1, {rule(400, 9, 1, false)})})}});
  struct Row {
    std::int32_t id;
    bool night;
    std::set<std::int32_t> flags;
    std::optional<std::uint32_t> music;
  };
  // Without a matching rule, the list's music plays by day and the next number by night: 3 and 4
  // for map 100. A rule whose flag is set replaces it unchanged, so 44 stays 44 at night. On map
  // 400 the night rule gives 7 and the other 8. A rule with music 0 silences map 100, and list
  // values 9 and 47 give no music.
  const Row rows[] = {
      {100, false, {}, 3},    {100, true, {}, 4},   {1300, false, {}, 3},  {1300, false, {23}, 44},
      {1300, true, {23}, 44}, {200, false, {}, {}}, {300, false, {}, {}},  {400, true, {}, 6},
      {400, false, {1}, 8},   {400, true, {1}, 7},  {100, false, {2}, {}}, {999, false, {}, {}},
  };
  for (const Row& r : rows)
    EXPECT_EQ(map_music(assets, r.id, r.night, r.flags), r.music) << r.id << " night " << r.night;
  // The inn uses the list's value 5 itself, whatever the rules for map 400 say.
  EXPECT_EQ(inn_music(assets, 400), 5U);
  EXPECT_EQ(MusicRule::unpack(MusicRule{1300, 44, 23, true}.pack()), (MusicRule{1300, 44, 23, true}));

  Ship moored;
  moored.map = 1900;
  Ship at_sea = moored;
  at_sea.at_sea = true;
  // On map 5900 with the ship moored, the music is that of the ship's map, 1900. The other two
  // cases keep their own map.
  EXPECT_EQ(music_map(5900, moored), 1900);
  EXPECT_EQ(music_map(5901, at_sea), 5901);
  EXPECT_EQ(music_map(1100, moored), 1100);
}

}  // namespace
}  // namespace lumo::field
