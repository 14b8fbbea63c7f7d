/*
 * Checks how the title screen's three lookup tables are gathered: menu texts by number, map names
 * by number, and map numbers by code. One test feeds a map list straight to `index_map_codes`; the
 * others put files in a store and call `title_texts`, which reads all three.
 */
#include "runtime/app/title_texts.hpp"

#include <gtest/gtest.h>

#include "config/game_folder.hpp"
#include "support/cfgbin_writer.hpp"
#include "support/nat_writer.hpp"
#include "support/table_store.hpp"

namespace lumo::app {
namespace {

using test::raw_float;
using test::raw_int;
using test::raw_str;

std::vector<std::uint8_t> maplist() {
  // An entry counts when its first value is an integer and its fifth a string that exists; a sixth
  // value does no harm. Of the seven entries, three pass, and two of those share the code `t01`.
  test::CfgBinWriter w;
  const auto code = [&w](const char* c) { return raw_str(w.string(c)); };
  w.entry(1, {raw_int(10), raw_int(0), raw_int(0), raw_int(0), code("t01")});
  w.entry(1, {raw_int(11), raw_int(0), raw_int(0), code("d01")});                          // four values
  w.entry(1, {raw_int(12), raw_int(0), raw_int(0), raw_int(0), raw_int(5)});               // a number fifth
  w.entry(1, {raw_float(13), raw_int(0), raw_int(0), raw_int(0), code("f01")});            // a float first
  w.entry(1, {raw_int(14), raw_int(0), raw_int(0), raw_int(0), code("t01"), raw_int(9)});  // replaces 10
  w.entry(1, {raw_int(15), raw_int(0), raw_int(0), raw_int(0), raw_str(0xFFFFFFFF)});      // no string
  w.entry(1, {raw_int(16), raw_int(0), raw_int(0), raw_int(0), code("x\xff")});
  return w.build();
}

TEST(TitleTexts, MapCodesFromTheMapList) {
  const auto table = formats::CfgBin::parse(maplist());
  ASSERT_TRUE(table);
  const auto codes = index_map_codes(*table);
  // The later `t01` wins, so it maps to 14 and not 10. The byte 0xFF is not valid UTF-8 and
  // becomes U+FFFD.
  EXPECT_EQ(codes, (std::map<std::string, std::uint32_t, std::less<>>{{"t01", 14}, {"x\uFFFD", 16}}));
}

TEST(TitleTexts, GathersTheThreeTables) {
  config::test::GameFolder g;
  g.lumo_lang("fr");
  test::CfgBinWriter names;
  names.entry(1, {raw_int(14), raw_str(names.string("Village"))});
  // The explicit length 6 keeps the closing NUL after the five letters of "Titre"; a view made
  // from the literal alone would stop before it.
  const test::TableStore store({
      {"data/bin/menu/str_tm.gp2/str_tm_fr.nat",
       test::nat_file(test::nat_header(1, 6), {3, 0}, std::string_view("Titre\0", 6))},
      {"data/map/mapname.gp2/mapname_fr.bin", names.build()},
      {"data/map/maplist9.bin", maplist()},
  });
  const TitleTexts t = title_texts(store.assets());
  EXPECT_EQ(t.str_tm, (std::map<std::uint32_t, std::string>{{3, "Titre"}}));
  EXPECT_EQ(t.mapname.at(14), "Village");
  EXPECT_EQ(t.map_codes.at("t01"), 14U);
}

TEST(TitleTexts, MissingTablesLeaveEmptyMaps) {
  config::test::GameFolder g;
  g.lumo_lang("fr");
  // The map list is present but is no table, while the other two files are absent: both cases end
  // in an empty map, not in an error.
  const test::TableStore store({{"data/map/maplist9.bin", {1, 2, 3}}, {"data/other.bin", {}}});
  const TitleTexts t = title_texts(store.assets());
  EXPECT_TRUE(t.str_tm.empty());
  EXPECT_TRUE(t.mapname.empty());
  EXPECT_TRUE(t.map_codes.empty());
}

}  // namespace
}  // namespace lumo::app
