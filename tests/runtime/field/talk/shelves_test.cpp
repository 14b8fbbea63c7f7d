/*
 * Builds a small shelf table in memory and follows it from raw bytes to the words shown: a lookup
 * by map number and shelf number yields a record, and the record with the story's progress yields
 * the text. Reading has side effects, since a recipe book adds recipes and a flag to the progress
 * it is given, so the order of the readings matters. The other tests check which table file a map
 * code leads to, whether the hero stands in a shelf's zone and faces it, and when a mooring lets
 * the party board.
 */
#include "runtime/field/talk/shelves.hpp"

#include <numbers>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "support/asset_tree.hpp"
#include "support/cfgbin_writer.hpp"
#include "support/temp_dir.hpp"

namespace lumo::field {
namespace {

using test::raw_float;
using test::raw_int;
using test::raw_str;

constexpr float PI = std::numbers::pi_v<float>;

// A shelf table: plain shelf (1101, 1), a recipe book (1101, 2) with book 3
// teaching 40 and 41, two entries for (1101, 4), a 6-value entry for (1101, 5),
// a 7-value recipe book (1101, 6) without a first-reading text.
std::vector<std::uint8_t> shelf_table_bytes() {
  test::CfgBinWriter w;
  const auto plain = w.string("Un vieux livre.<SE_RECIPE>");
  const auto rplain = w.string("Des recettes illisibles.");
  const auto first = w.string("<SE_RECIPE>Tu apprends deux recettes !");
  const auto again = w.string("Tu connais deja ces recettes.");
  const auto older = w.string("Ancienne entree.");
  const auto newer = w.string("Nouvelle entree.");
  // Stands in a text slot for "no text": the record read back has an empty optional there.
  const std::uint32_t none = 0xFFFFFFFFU;
  w.entry(0x66, {raw_int(1101), raw_int(1), raw_int(0), raw_int(0), raw_str(plain), raw_str(none), raw_str(none)});
  // The map number is stored as a float here and still has to be found as 1101, so 1101.7 is cut
  // down, not rounded to 1102. The values after the seventh are the recipes.
  w.entry(0x66, {raw_float(1101.7F), raw_int(2), raw_int(1), raw_int(3), raw_str(rplain), raw_str(first),
                 raw_str(again), raw_int(40), raw_int(41)});
  w.entry(0x66, {raw_int(1101), raw_int(4), raw_int(0), raw_int(0), raw_str(older), raw_str(none), raw_str(none)});
  // Another tag between two entries for the same shelf: its text must not come out, and of the two
  // 0x66 entries the last one wins.
  w.entry(0x65, {raw_int(1101), raw_int(4), raw_int(0), raw_int(0), raw_str(plain), raw_str(none), raw_str(none)});
  w.entry(0x66, {raw_int(1101), raw_int(4), raw_int(0), raw_int(0), raw_str(newer), raw_str(none), raw_str(none)});
  // One value short of the seven a record needs, so the lookup finds nothing.
  w.entry(0x66, {raw_int(1101), raw_int(5), raw_int(0), raw_int(0), raw_str(plain), raw_str(none)});
  w.entry(0x66,
          {raw_int(1101), raw_int(6), raw_int(1), raw_int(0x7FFFFFF0), raw_str(rplain), raw_str(none), raw_str(again)});
  return w.build();
}

formats::CfgBin table() { return formats::CfgBin::parse(shelf_table_bytes()).value(); }

TEST(Shelves, RecordsOfTheTable) {
  const auto t = table();
  const auto plain = shelf_in(t, 1101, 1);
  ASSERT_TRUE(plain);
  EXPECT_FALSE(plain->recipe_book);
  EXPECT_EQ(plain->plain, "Un vieux livre.<SE_RECIPE>");
  EXPECT_FALSE(plain->first);
  const auto book = shelf_in(t, 1101, 2);
  ASSERT_TRUE(book);
  EXPECT_TRUE(book->recipe_book);
  EXPECT_EQ(book->book, 3);
  EXPECT_EQ(book->recipes, (std::vector<std::int32_t>{40, 41}));
  EXPECT_EQ(shelf_in(t, 1101, 4)->plain, "Nouvelle entree.");
  EXPECT_FALSE(shelf_in(t, 1101, 5));
  EXPECT_TRUE(shelf_in(t, 1101, 6)->recipes.empty());
  EXPECT_FALSE(shelf_in(t, 1102, 1));
}

TEST(Shelves, TheTableOfTheMapFamily) {
  EXPECT_EQ(shelf_table("M01"), "data/scenario/htanaM.gp2/htanaM_<LG>.bin");
  // An empty code falls back to the M family. The next line has an accented first letter, two
  // bytes in UTF-8, so the family is cut by character and not by byte.
  EXPECT_EQ(shelf_table(""), "data/scenario/htanaM.gp2/htanaM_<LG>.bin");
  EXPECT_EQ(shelf_table("Éa1"), "data/scenario/htanaÉ.gp2/htanaÉ_<LG>.bin");

  test::TempDir dir;
  std::map<std::string, std::vector<std::uint8_t>> files;
  // Each language gets the same file, so the result does not depend on the language in use.
  for (const std::string_view lang : {"de", "en", "es", "fr", "it"}) {
    files[fmt::format("data/scenario/htanaD.gp2/htanaD_{}.bin", lang)] = shelf_table_bytes();
    // Three bytes are no table: the B family must give an empty result, just like the C family,
    // which has no file at all.
    files[fmt::format("data/scenario/htanaB.gp2/htanaB_{}.bin", lang)] = {1, 2, 3};
  }
  test::write_assets(dir / "assets", test::AssetMode::Folder, files);
  const auto assets = Assets::open_root(dir / "assets", dir / "mods");
  ASSERT_TRUE(assets) << assets.error().message();
  const auto found = assets_shelf(*assets, "D11", 1101, 2);
  ASSERT_TRUE(found);
  EXPECT_EQ(found->book, 3);
  EXPECT_FALSE(assets_shelf(*assets, "B11", 1101, 1));
  EXPECT_FALSE(assets_shelf(*assets, "C11", 1101, 1));
}

TEST(Shelves, ARecipeBookTeachesOnceAfterThePotWasUsed) {
  // The table is a temporary that dies with this statement, so the record must stay usable without
  // it.
  const auto book = shelf_in(table(), 1101, 2);
  scene::Progress p;
  EXPECT_EQ(shelf_text(book, p, ""), "Des recettes illisibles.");
  EXPECT_TRUE(p.recipes.empty());
  EXPECT_FALSE(p.global.contains(RECIPE_BOOK_FLAG + 3));
  p.global.insert(ALCHEMY_USED_FLAG);
  EXPECT_EQ(shelf_text(book, p, ""), "Tu apprends deux recettes !");
  EXPECT_EQ(p.recipes, (std::set<std::int32_t>{40, 41}));
  EXPECT_TRUE(p.global.contains(RECIPE_BOOK_FLAG + 3));
  // Emptying the recipes shows that the book's flag, not the recipes known, marks it as read: the
  // second reading teaches nothing again.
  p.recipes.clear();
  EXPECT_EQ(shelf_text(book, p, ""), "Tu connais deja ces recettes.");
  EXPECT_TRUE(p.recipes.empty());

  // A book number whose flag would overflow reads as a plain book.
  EXPECT_EQ(shelf_text(shelf_in(table(), 1101, 6), p, ""), "Des recettes illisibles.");
  EXPECT_EQ(shelf_text(std::nullopt, p, "Rien d'intéressant."), "Rien d'intéressant.");
  // The sound tag at the end of the stored text is not part of what is shown.
  EXPECT_EQ(shelf_text(shelf_in(table(), 1101, 1), p, ""), "Un vieux livre.");
}

TEST(Shelves, TheHeroMustFaceTheShelf) {
  map::Shelf s;
  s.zone.half_x = 1.0F;
  s.zone.half_z = 1.0F;
  s.facing = 0.0F;
  const std::vector<map::Shelf> shelves{s};
  struct Case {
    float degrees;
    bool reads;
  };
  // The limit lies between 116 and 120 degrees on both sides. 460 degrees is a full turn plus 100,
  // so it reads as 100 does.
  for (const Case c : {Case{116.0F, true}, Case{-116.0F, true}, Case{120.0F, false}, Case{-120.0F, false},
                       Case{0.0F, true}, Case{360.0F + 100.0F, true}, Case{180.0F, false}}) {
    SCOPED_TRACE(c.degrees);
    const float f = c.degrees * PI / 180.0F;
    EXPECT_EQ(shelf_faced(shelves, {0.0F, 0.0F, 0.0F}, f) != nullptr, c.reads);
  }
  // Facing the right way is not enough: 3 is outside the zone's half width of 1.
  EXPECT_EQ(shelf_faced(shelves, {3.0F, 0.0F, 0.0F}, 0.0F), nullptr);
  // One full turn added to -3π + 0.1 gives -π + 0.1, the gap within half a turn; the tolerance
  // absorbs float rounding.
  EXPECT_NEAR(facing_gap(-3.0F * PI + 0.1F, 0.0F), -PI + 0.1F, 1e-5F);
}

TEST(Shelves, BoardingNeedsTheShipHere) {
  map::Mooring m;
  m.number = 2;
  m.zone.half_x = 1.0F;
  m.zone.half_z = 1.0F;
  m.sea = {10.0F, 0.0F, 20.0F};
  m.sea_facing = 1.5F;
  const std::vector<map::Mooring> moorings{m};
  scene::Progress p;
  // Everything matches except that the party owns no ship yet.
  EXPECT_FALSE(board(moorings, p, 1900, 2, 1900, {0.0F, 0.0F, 0.0F}));
  p.global.insert(HAS_SHIP);
  // The third and fifth arguments must be equal; 1800 against 1900 refuses, as does mooring 3 on
  // the next line, since the list holds only number 2.
  EXPECT_FALSE(board(moorings, p, 1800, 2, 1900, {0.0F, 0.0F, 0.0F}));
  EXPECT_FALSE(board(moorings, p, 1900, 3, 1900, {0.0F, 0.0F, 0.0F}));
  const auto b = board(moorings, p, 1900, 2, 1900, {0.0F, 0.0F, 0.0F});
  ASSERT_TRUE(b);
  EXPECT_EQ(b->place, m.sea);
  EXPECT_EQ(b->facing, 1.5F);
}

}  // namespace
}  // namespace lumo::field
