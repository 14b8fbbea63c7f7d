/*
 * Checks how a look becomes model names, texture paths, palette colours and motion folders, with
 * no model loaded and no GPU. Writers pack small item, palette and animation files, a TableStore
 * serves them, and Outfit::of, MotionSet::of, motion_class and motions read them back. The
 * expected strings therefore depend on the bit layout that item_files uses. Motion classes and
 * motion tables are kept per store, so the cache tests replace a file in a store that has already
 * been read. The build scales at the end are plain arithmetic and need no files.
 */
#include "runtime/hero/outfit.hpp"

#include <cmath>
#include <limits>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "config/language.hpp"
#include "support/battle_tables_writer.hpp"
#include "support/cfgbin_writer.hpp"
#include "support/nitro_animation_writer.hpp"
#include "support/table_store.hpp"

namespace lumo::hero {
namespace {

using field::Appearance;
using field::Build;
using field::Scaled;
using test::GameFiles;
using test::TableStore;

// Items with a look: letter, man's and woman's model numbers, skin codes and a motion class.
struct Item {
  // The thousands give the slot: a look's body 7 is item 13007, its arms 14007 and its feet 17000
  // plus their number.
  std::uint16_t id;
  // The letter goes into the file name, as in p_b007, and also decides what the item may be used
  // as.
  char letter;
  std::uint32_t man;
  // Packed into ten bits like the man's number, so neither may exceed 1023. For legs, 999 stands
  // for no model of her own, and the man's is used.
  std::uint32_t woman;
  // The skin code selects how many shades of the skin tone are recoloured: 1 gives two, 2 gives
  // four and 4 gives eight.
  std::uint32_t man_skin = 0;
  std::uint32_t woman_skin = 0;
  std::uint32_t motion_class = 0;
};

GameFiles item_files(std::initializer_list<Item> items) {
  test::ItemTablesWriter w;
  // Ties each item to its extra row. The row is appended in the same pass, so the two calls in the
  // loop have to stay paired.
  std::uint32_t row = 0;
  for (const Item& i : items) {
    // The man's number fills bits 0 to 9, the woman's bits 10 to 19, and the letter starts at bit
    // 20. For 'b', 7 and 57 that is 0x6200000 | 0xE400 | 7 = 0x620E407.
    w.item({.id = i.id,
            .extra_row = row++,
            .equipment = (static_cast<std::uint32_t>(i.letter) << 20) | i.man | (i.woman << 10)});
    // The first word has the man's skin code from bit 15 and the woman's from bit 23: codes 1 and
    // 4 give 0x2008000. The second has the motion class from bit 12.
    w.extra_row((i.man_skin << 15) | (i.woman_skin << 23), i.motion_class << 12);
  }
  // The tables are named by language, so this has to match the French that SetUp applies.
  return w.files("fr");
}

// The palette table: entry id → integer values.
std::vector<std::uint8_t> palette(std::initializer_list<std::pair<std::uint16_t, std::vector<std::uint32_t>>> rows) {
  test::CfgBinWriter w;
  for (const auto& [id, values] : rows) {
    std::vector<test::RawValue> raw;
    for (const std::uint32_t v : values) raw.push_back(test::raw_int(v));
    w.entry(id, raw);
  }
  return w.build();
}

// A file inside a motion folder; adding it to the store is what makes the folder exist for the
// lookups.
std::string dir_file(std::string_view dir) { return fmt::format("{}/{}.chr/stand.nsbca", MOTION_DIR, dir); }

class OutfitTest : public ::testing::Test {
 protected:
  void SetUp() override { config::apply_language(config::Language::builtin(config::Lang::Fr)); }
};

// Flattens an outfit into nine strings, in the order of the want lists: body, its first texture,
// legs, their first texture, face, hair, headgear, shield, weapon. An absent optional piece
// becomes a dash. Body and legs must have a texture, or at(0) throws.
std::vector<std::string> models(const Outfit& o) {
  std::vector<std::string> out{o.body.model, o.body.textures.at(0).first, o.legs.model, o.legs.textures.at(0).first,
                               o.face.model};
  out.push_back(o.hair ? o.hair->model : "-");
  out.push_back(o.head ? o.head->model : "-");
  out.push_back(o.shield ? o.shield->model : "-");
  out.push_back(o.weapon ? o.weapon->first.model : "-");
  return out;
}

// Textures are compared as full paths, models as bare names, so only the textures go through this.
std::string hero(std::string_view file) { return fmt::format("{}/{}", HERO_DIR, file); }

TEST_F(OutfitTest, PieceFilesOfLooks) {
  const TableStore store(item_files({
      {13007, 'b', 7, 57},
      {14007, 'a', 17, 67},
      {16215, 'l', 215, 999},
      {17120, 'f', 120, 121},
      {8010, 'a', 10, 11},
      {9000, 'h', 0, 0},
      {9001, 'h', 20, 20},
      {15300, 'm', 310, 320},
      {15800, 'm', 805, 805},
      {15500, 'm', 520, 520},
      {12001, 'g', 3, 4},
      {11002, 's', 5, 6},
      {19005, 'w', 5, 6},
      {19006, 'q', 1, 1},
  }));
  struct Case {
    const char* what;
    Appearance look;
    std::vector<std::string> want;
  };
  Appearance base;
  // Starts with nothing worn, so that each case shows the effect of its own items alone.
  base.worn = {};
  // Changes a copy, so no case inherits the change of the one before.
  auto with = [&](auto change) {
    Appearance a = base;
    change(a);
    return a;
  };
  // The checks after the loop pick cases 6 and 10 by position, so a new case belongs at the end.
  // In the first, body 7 gives item 13007 and p_b007, while its arms come from 14007 as the
  // texture p_a017.
  const std::vector<Case> cases{
      {"default man",
       base,
       {"p_b007", hero("p_a017.nsbtx"), "p_p215", hero("p_r120.nsbtx"), "p_f000", "p_h000a", "-", "-", "p_w004"}},
      {"woman: legs of 999 use the man's",
       with([](Appearance& a) { a.face = 12; }),
       {"p_b057", hero("p_a067.nsbtx"), "p_p215", hero("p_r121.nsbtx"), "p_f012", "p_h000a", "-", "-", "p_w004"}},
      {"gloves replace the arms",
       with([](Appearance& a) { a.worn = {12001}; }),
       {"p_b007", hero("p_g003.nsbtx"), "p_p215", hero("p_r120.nsbtx"), "p_f000", "p_h000a", "-", "-", "p_w004"}},
      {"no 14000 item: arms of 8010, feet without look bare",
       with([](Appearance& a) {
         // Item 13008 is not in the table, so the number itself names the model, p_b008. Item
         // 14008 is missing as well, and the arms come from 8010.
         a.body = 8;
         // Item 17033 is not in the table either, so the texture takes the number as it is:
         // p_r033.
         a.feet = 33;
       }),
       {"p_b008", hero("p_a010.nsbtx"), "p_p215", hero("p_r033.nsbtx"), "p_f000", "p_h000a", "-", "-", "p_w004"}},
      {"headgear 800s keeps the whole hair",
       with([](Appearance& a) { a.worn = {15800}; }),
       {"p_b007", hero("p_a017.nsbtx"), "p_p215", hero("p_r120.nsbtx"), "p_f000", "p_h000a", "p_m805", "-", "p_w004"}},
      {"headgear 500s hides the hair",
       with([](Appearance& a) { a.worn = {15500}; }),
       {"p_b007", hero("p_a017.nsbtx"), "p_p215", hero("p_r120.nsbtx"), "p_f000", "-", "p_m520", "-", "p_w004"}},
      {"a man with hair 9001 under a 300s headgear",
       with([](Appearance& a) {
         // Hair numbers start at 1, so 2 is item 9001, whose model number is 20.
         a.hair = 2;
         // The colour shows in the texture, not in the model name, which is why it is checked
         // apart, after the loop.
         a.hair_colour = 5;
         a.worn = {15300};
       }),
       {"p_b007", hero("p_a017.nsbtx"), "p_p215", hero("p_r120.nsbtx"), "p_f000", "p_h020f", "p_m310", "-", "p_w004"}},
      {"a woman with the same gets 'c'",
       with([](Appearance& a) {
         a.hair = 2;
         // Face 10 is the first that counts as a woman's, so the woman's numbers apply: headgear
         // 320 in place of 310.
         a.face = 10;
         a.worn = {15300};
       }),
       {"p_b057", hero("p_a067.nsbtx"), "p_p215", hero("p_r121.nsbtx"), "p_f010", "p_h020c", "p_m320", "-", "p_w004"}},
      {"shield",
       with([](Appearance& a) { a.worn = {11002}; }),
       {"p_b007", hero("p_a017.nsbtx"), "p_p215", hero("p_r120.nsbtx"), "p_f000", "p_h000a", "-", "p_s005", "p_w004"}},
      {"a weapon without look falls back to its id mod 1000",
       with([](Appearance& a) { a.weapon = 1234; }),
       {"p_b007", hero("p_a017.nsbtx"), "p_p215", hero("p_r120.nsbtx"), "p_f000", "p_h000a", "-", "-", "p_w234"}},
      {"a dagger among the worn items",
       with([](Appearance& a) {
         // With no weapon number set, the weapon is looked for among the worn items.
         a.weapon = 0;
         a.worn = {19005};
       }),
       {"p_b007", hero("p_a017.nsbtx"), "p_p215", hero("p_r120.nsbtx"), "p_f000", "p_h000a", "-", "-", "p_w005"}},
      {"no weapon",
       with([](Appearance& a) {
         a.weapon = 0;
         // This item has the letter q and not w. Its number alone, next to the dagger's, does not
         // make it a weapon.
         a.worn = {19006};
       }),
       {"p_b007", hero("p_a017.nsbtx"), "p_p215", hero("p_r120.nsbtx"), "p_f000", "p_h000a", "-", "-", "-"}},
  };
  for (const Case& c : cases) EXPECT_EQ(models(Outfit::of(store.assets(), c.look)), c.want) << c.what;

  const Outfit dagger = Outfit::of(store.assets(), cases[10].look);
  EXPECT_EQ(dagger.weapon->second, 2U) << "items 19000-19099 are kind 2";
  const Outfit plain = Outfit::of(store.assets(), base);
  EXPECT_EQ(plain.hair->textures.at(0).first, hero("p_h000a.nsbtx"));
  // The number is the hair's 20 plus the colour 5, and the letter stays a, although the model
  // under this headgear is p_h020f.
  EXPECT_EQ(Outfit::of(store.assets(), cases[6].look).hair->textures.at(0).first, hero("p_h025a.nsbtx"));
  EXPECT_EQ(plain.bare_body.model, "p_b042") << "no item 1000: fallback 42";
  // The bare body takes its arms from item 8010, not from the 14007 of the dressed one.
  EXPECT_EQ(plain.bare_body.textures.at(0).first, hero("p_a010.nsbtx"));
  EXPECT_EQ(plain.bare_legs.model, "p_p090");
}

// The headgear's model number decides which cut of the hair is shown, or that none is. An empty
// result means hidden hair.
TEST_F(OutfitTest, HairUnderHeadgear) {
  struct Case {
    std::optional<std::uint32_t> model;
    bool male_9001;
    std::optional<char> want;
  };
  // The values sit at the edges of the ranges: 299 gives d but 300 gives c, 899 still keeps the
  // whole hair and 900 hides it. The flag matters only in the 300s here, where it turns c into f;
  // 400 and 600 give c even with it set. The largest number checks that a value far out of range
  // hides the hair too.
  const std::vector<Case> cases{{std::nullopt, false, 'a'}, {0, false, 'b'},       {150, false, 'b'}, {299, false, 'd'},
                                {300, false, 'c'},          {300, true, 'f'},      {400, true, 'c'},  {500, false, {}},
                                {600, true, 'c'},           {700, false, 'e'},     {899, false, 'a'}, {900, false, {}},
                                {1000, false, {}},          {0xFFFFFFFF, true, {}}};
  // A failure prints 0 both for no headgear and for model 0; the expected letter, a or b, tells
  // them apart.
  for (const Case& c : cases) EXPECT_EQ(hair_under(c.model, c.male_9001), c.want) << c.model.value_or(0);
}

TEST_F(OutfitTest, SkinAndFaceRecolour) {
  // The body has skin code 1 for a man, the arms 2 and the hair 4, so each reads a different
  // palette entry.
  GameFiles files = item_files({{13007, 'b', 7, 7, 1, 4}, {14007, 'a', 7, 7, 2, 2}, {9000, 'h', 0, 0, 4, 4}});
  // Eight colours for each of eight tones; the low digits of a value are its index, so a result
  // shows where it was read.
  std::vector<std::uint32_t> eight(64);
  for (std::uint32_t i = 0; i < 64; ++i) eight[i] = 0x700 + i;
  // Each entry has its own hundreds, so an expected colour names its source. Skin is read from
  // 0x65 with two colours per tone, from 0x66 with four and from 0x67 with eight.
  files[std::string(PALETTE_TABLE)] = palette({{0x64, {0x100, 0x101, 0x102, 0x103}},
                                               {0x65, {0x200, 0x201, 0x202, 0x203, 0x204, 0x205, 0x206, 0x207}},
                                               {0x66,
                                                {0x300, 0x301, 0x302, 0x303, 0x304, 0x305, 0x306, 0x307, 0x308, 0x309,
                                                 0x30A, 0x30B, 0x30C, 0x30D, 0x30E, 0x30F}},
                                               {0x67, eight},
                                               {0x68, {0x800, 0x801, 0x802, 0x803}}});
  const TableStore store(files);
  Appearance look;
  // Tone 1 starts at its own number times the shades per tone: 2 in the row of two, 4 in the row
  // of four, 8 in the row of eight.
  look.skin = 1;
  look.hair_colour = 1;
  look.eyes = 0;
  const Outfit o = Outfit::of(store.assets(), look);
  const auto pairs = [](const gfx::Recolor& r) {
    std::vector<std::pair<std::uint32_t, std::uint16_t>> out;
    for (const auto& e : r) out.emplace_back(e.index, e.color);
    return out;
  };
  using P = std::vector<std::pair<std::uint32_t, std::uint16_t>>;
  // Both recolours start at palette index 2 of the texture, while eight shades start at index 8.
  // Code 1 reads values 2 and 3 of its row, and the arms' code 2 reads values 4 to 7.
  EXPECT_EQ(pairs(o.body.recolor), (P{{2, 0x202}, {3, 0x203}})) << "man's code 1: 2 shades of row 1";
  EXPECT_EQ(pairs(o.body.textures[0].second), (P{{2, 0x304}, {3, 0x305}, {4, 0x306}, {5, 0x307}}));
  EXPECT_EQ(pairs(o.hair->recolor).front(), (std::pair<std::uint32_t, std::uint16_t>{8, 0x708}));
  const P face = pairs(o.face.recolor);
  // Two colours for the hair colour at index 2, two for the eyes at index 4 and eight of the skin
  // tone at index 8.
  ASSERT_EQ(face.size(), 12U);
  EXPECT_EQ(face[0], (std::pair<std::uint32_t, std::uint16_t>{2, 0x102}));
  EXPECT_EQ(face[2], (std::pair<std::uint32_t, std::uint16_t>{4, 0x800}));
  EXPECT_EQ(face[4], (std::pair<std::uint32_t, std::uint16_t>{8, 0x708}));

  // A skin tone far past the table (a wrapped index would hit a real row) recolours nothing.
  look.skin = 0x20000000;
  const Outfit past = Outfit::of(store.assets(), look);
  EXPECT_TRUE(past.body.recolor.empty());
  // The eight skin shades are gone; the two hair and two eye colours do not depend on the skin and
  // remain.
  EXPECT_EQ(past.face.recolor.size(), 4U);
  // No palette at all: nothing recoloured, nothing fails.
  const TableStore bare(item_files({{13007, 'b', 7, 7, 1, 4}}));
  EXPECT_TRUE(Outfit::of(bare.assets(), Appearance{}).body.recolor.empty());
}

TEST_F(OutfitTest, MotionSetsAndFolders) {
  // The last number is the motion class: 3 and 1 for the first body and weapon, 0 for the second
  // body, and 9 for a weapon that has no folder.
  GameFiles files = item_files({{13007, 'b', 7, 7, 0, 0, 3},
                                {20004, 'w', 4, 4, 0, 0, 1},
                                {13008, 'b', 8, 8, 0, 0, 0},
                                {20005, 'w', 5, 5, 0, 0, 9}});
  // Only the presence of the folders counts here, so one byte is enough as content.
  for (const char* d : {"mp0301n", "mp0300n", "wp0301n", "wp0301f", "mp0200n"}) files[dir_file(d)] = {1};
  const TableStore store(files);
  const auto& a = store.assets();
  // The name joins the two classes: body 3 and weapon 1 give mp0301. It is kept only if its n
  // folder exists, otherwise the weapon's part falls back to 00.
  EXPECT_EQ(MotionSet::of(a, 13007, 20004, false).name, "mp0301");
  EXPECT_EQ(MotionSet::of(a, 13007, 20005, false).name, "mp0300") << "no mp0309n folder";
  EXPECT_EQ(MotionSet::of(a, 13008, std::nullopt, false).name, "mp0200") << "class 0 counts as 2";
  EXPECT_EQ(MotionSet::of(a, 13099, std::nullopt, false).name, "mp0200") << "no class at all";

  const MotionSet woman = MotionSet::of(a, 13007, 20004, true);
  const std::string m = std::string(MOTION_DIR);
  // The choice between w and m is made folder by folder: wp0301n exists and is taken, while there
  // is no wp0301ne, so that place goes to mp0301ne.
  EXPECT_EQ(woman.field_dirs(a), (std::vector<std::string>{m + "/wp0301n.chr", m + "/mp0301ne.chr"}));
  EXPECT_EQ(woman.battle_dirs(a),
            (std::vector<std::string>{m + "/wp0301n.chr", m + "/wp0301f.chr", m + "/mp0301b.chr", m + "/mp0301be.chr",
                                      m + "/mp0301bi.chr", m + "/mp0301bm.chr", m + "/mp0301s.chr"}));
  EXPECT_EQ(woman.weapon_dir(), m + "/mp0301bw.chr");
  const MotionSet man{"mp0301", false};
  // The w folder exists, but a man does not use it.
  EXPECT_EQ(man.field_dirs(a).front(), m + "/mp0301n.chr");
  const MotionSet other_woman{"mp0300", true};
  EXPECT_EQ(other_woman.battle_dirs(a)[1], m + "/mp0300f.chr") << "no w folder: the ordinary one";
}

TEST_F(OutfitTest, MotionClassIsCachedPerStore) {
  const GameFiles files = item_files({{13070, 'b', 7, 7, 0, 0, 0xAB}});
  const TableStore store(files);
  EXPECT_EQ(motion_class(store.assets(), 13070), 0xAB);
  // The sum is 78606, and its low 16 bits are 13070 again.
  EXPECT_EQ(motion_class(store.assets(), 13070 + 65536), 0xAB) << "16-bit compare";
  EXPECT_EQ(motion_class(store.assets(), 13071), std::nullopt);
  // The first lookup has to come before this: the empty table could not give the class any more.
  store.replace("data/prm/itemdt.gp2/itemdt_fr.nat", {});
  EXPECT_EQ(motion_class(store.assets(), 13070), 0xAB) << "answered from the cache";
  // Another store (a new import) reads its own table.
  const TableStore other(item_files({{13070, 'b', 7, 7, 0, 0, 5}}));
  EXPECT_EQ(motion_class(other.assets(), 13070), 5);
  // A row index past the second table, and a short file, give none.
  test::ItemTablesWriter w;
  // Refers to extra row 3, but no extra row is written.
  w.item({.id = 1, .extra_row = 3});
  const TableStore past(w.files("fr"));
  EXPECT_EQ(motion_class(past.assets(), 1), std::nullopt);
}

// A one-object animation file.
std::vector<std::uint8_t> still(std::string name) {
  // The name is that of the animation inside the file, which can differ from the file's own name.
  test::Bca0Desc d{.name = std::move(name), .frames = 2};
  d.records = {{.flags = 0x1}};
  return test::bca0_file({d});
}

TEST_F(OutfitTest, MotionTablesAreCachedAndCopied) {
  // Both folders hold a stand file, but the animations inside are named s and t, so a result shows
  // which folder it came from.
  const TableStore store({{"m/a.chr/stand.nsbca", still("s")},
                          {"m/b.chr/stand.nsbca", still("t")},
                          {"data/chara/ms12_fire.chr/skill.nsbca", still("k")},
                          {"data/chara/ms_bad.chr/skill.nsbca", still("k")},
                          {"data/chara/ms3_.chr/skill.nsbca", still("k")}});
  const std::vector<std::string> dirs{"m/a.chr", "m/b.chr"};
  const event::Motions first = motions(store.assets(), dirs, 1, false);
  ASSERT_TRUE(first->contains("stand"));
  // An animation is listed under its own name as well as under the name of its file.
  EXPECT_TRUE(first->contains("t")) << "the later folder's stand replaced the earlier one";
  EXPECT_EQ(first->at("stand").anim->name, "t");
  (*first)["scene"] = first->at("stand");
  store.replace("m/b.chr/stand.nsbca", {1, 2, 3});
  const event::Motions second = motions(store.assets(), dirs, 1, false);
  EXPECT_TRUE(second->contains("stand")) << "read once: the damaged file is not read again";
  EXPECT_FALSE(second->contains("scene")) << "the caller's additions stay its own";
  // Compares the pointers: each caller gets its own table, but the animations in it are not
  // duplicated.
  EXPECT_EQ(second->at("stand").anim, first->at("stand").anim) << "copies share their animations";

  const event::Motions skilled = motions(store.assets(), {"m/a.chr"}, 1, true);
  // A skill is listed under its folder's name, and only if digits follow ms and something follows
  // the underscore. ms_bad lacks the digits and ms3_ the ending.
  EXPECT_TRUE(skilled->contains("ms12_fire"));
  EXPECT_FALSE(skilled->contains("ms_bad"));
  EXPECT_FALSE(skilled->contains("ms3_"));
  // The same folders were just read with skills, so a cache that ignored the flag would return
  // them here.
  EXPECT_FALSE(motions(store.assets(), {"m/a.chr"}, 1, false)->contains("ms12_fire")) << "keyed by the skill flag";
}

TEST(BuildScale, BodyAndParts) {
  struct Case {
    std::int16_t width, height;
    glm::vec3 body, held, head;
  };
  // Sizes are fixed point with 4096 as 1. A zero or negative width switches the scaling off
  // altogether. At height 8192 the body doubles; a held item at 0.5 ends at its normal size, and a
  // head piece at 0.75 ends at 1.5, half of the growth.
  const std::vector<Case> cases{
      {4096, 4096, {1, 1, 1}, {1, 1, 1}, {1, 1, 1}},
      {0, 0, {1, 1, 1}, {1, 1, 1}, {1, 1, 1}},
      {-5, 4096, {1, 1, 1}, {1, 1, 1}, {1, 1, 1}},
      {4096, 8192, {2, 2, 2}, {0.5f, 0.5f, 0.5f}, {0.75f, 0.75f, 0.75f}},
  };
  for (const Case& c : cases) {
    const Build b{c.width, c.height};
    EXPECT_EQ(b.body(), c.body) << c.width << "," << c.height;
    EXPECT_EQ(b.part(Scaled::Held), c.held) << c.width << "," << c.height;
    EXPECT_EQ(b.part(Scaled::Head), c.head) << c.width << "," << c.height;
  }
  // Extreme builds overflow 32-bit products: every value stays finite.
  for (const Build b : {Build{1, 1}, Build{32767, 32767}, Build{1, 32767}, Build{32767, 1}}) {
    // A division by zero or an overflow on any axis would show as an infinity or a NaN.
    for (const glm::vec3 v : {b.body(), b.part(Scaled::Held), b.part(Scaled::Head)})
      for (int k = 0; k < 3; ++k) EXPECT_TRUE(std::isfinite(v[k]));
  }
  // The smallest build scales the body by 1 / 4096, so a held item needs 4096 to keep its size.
  EXPECT_EQ((Build{1, 1}.part(Scaled::Held)), (glm::vec3{4096, 4096, 4096}));
  Appearance look;
  // Faces 9 and 10 are the two sides of the border between men and women.
  look.face = 9;
  EXPECT_FALSE(look.female());
  look.face = 10;
  EXPECT_TRUE(look.female());
}

}  // namespace
}  // namespace lumo::hero
