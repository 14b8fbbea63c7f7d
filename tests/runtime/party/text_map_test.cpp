/*
 * Checks how numbered texts are read from two kinds of table: cfgbin entries filtered by a
 * TextRule, and the item name file with its header, records and text area. Both end in a map from
 * number to text, so each check compares whole maps and an entry kept by mistake shows up as well
 * as a lost one.
 */
#include <gtest/gtest.h>

#include "config/language.hpp"
#include "runtime/party/gear/inventory.hpp"
#include "runtime/party/text_maps.hpp"
#include "support/cfgbin_writer.hpp"
#include "support/nat_writer.hpp"
#include "support/table_store.hpp"

namespace lumo::party {
namespace {

using test::CfgBinWriter;
using test::raw_float;
using test::raw_int;
using test::raw_str;

formats::CfgBin parsed(const CfgBinWriter& w) { return formats::CfgBin::parse(w.build()).value(); }

TEST(TextMapRules, EachRuleKeepsItsEntries) {
  CfgBinWriter w;
  w.entry(103, {raw_int(1), raw_str(w.string("un<!>")), raw_int(9)});  // three values
  w.entry(103, {raw_int(2), raw_str(w.string("deux"))});
  w.entry(103, {raw_int(3), raw_str(0xFFFFFFFF)});               // absent text
  w.entry(103, {raw_float(4.0F), raw_str(w.string("quatre"))});  // float number
  w.entry(104, {raw_int(5), raw_str(w.string("cinq"))});         // another id
  w.entry(103, {raw_int(2), raw_str(w.string("deux bis"))});     // the later wins
  w.entry(103, {raw_int(6)});                                    // one value
  const auto table = parsed(w);
  using Map = std::map<std::uint32_t, std::string>;
  // Pair wants exactly two values, so the three-value entry 1 appears from Row on. RowCleaned also
  // turns the "<!>" mark into " !".
  EXPECT_EQ(cfg_texts(table, TextRule::Pair), (Map{{2, "deux bis"}}));
  EXPECT_EQ(cfg_texts(table, TextRule::Row), (Map{{1, "un<!>"}, {2, "deux bis"}}));
  EXPECT_EQ(cfg_texts(table, TextRule::RowCleaned), (Map{{1, "un !"}, {2, "deux bis"}}));
  // Collecting merges into the given map: number 2 is overwritten, 8 survives, and entry 1 stays
  // out as under Pair.
  Map out{{2, "kept?"}, {8, "kept"}};
  collect_cfg_texts(out, table);
  EXPECT_EQ(out, (Map{{2, "deux bis"}, {8, "kept"}}));
}

TEST(TextMapItemNames, ReadsOnlyAWholeTable) {
  config::apply_language(config::Language::builtin(config::Lang::Fr));
  // Two records: item 17 "herbe", item 18 with an offset past the area.
  const std::string area("herbe\0", 6);
  // A record is four values here, the text offset first and the item number last. Offset 99 lies
  // outside the 6-byte area, so item 18 keeps its place with an empty name.
  const auto file = test::nat_file(test::nat_header(2, 6), {0, 0, 0, 17, 99, 0, 0, 18}, area);
  const auto names = item_names_in(file);
  EXPECT_EQ(names, (std::map<std::uint32_t, std::string>{{17, "herbe"}, {18, ""}}));
  // The size must match the header exactly: one byte too many or too few voids the whole table
  // instead of giving a partial one.
  auto longer = file;
  longer.push_back(0);
  EXPECT_TRUE(item_names_in(longer).empty());
  auto shorter = file;
  shorter.pop_back();
  EXPECT_TRUE(item_names_in(shorter).empty());
  EXPECT_TRUE(item_names_in({}).empty());
  test::TableStore store({{"data/prm/itemname.gp2/itemname_fr.nat", file}});
  EXPECT_EQ(item_names(store.assets()), names);
  test::TableStore none({});
  EXPECT_TRUE(item_names(none.assets()).empty());
}

}  // namespace
}  // namespace lumo::party
