// Shows: the block of a `.bact` table picked for its use, the models it
// names, and where the battle finds a skill's or a foe's show.
#include "runtime/battle/flow/show.hpp"

#include <cmath>
#include <string>

#include <gtest/gtest.h>

#include "support/table_store.hpp"

namespace lumo::battle {
namespace {

using formats::Entry;
namespace cfg = formats::cfgbin;

// Str holds raw bytes, so the text is copied byte for byte, with no terminator added.
cfg::Value str(std::string_view s) { return cfg::Str{std::vector<std::uint8_t>(s.begin(), s.end())}; }
// The value is kept as 32 unsigned bits: a negative number would wrap, -1 becoming 4294967295.
cfg::Value num(std::int64_t v) { return cfg::Int{static_cast<std::uint32_t>(v)}; }
cfg::Value real(float v) { return cfg::Float{v}; }

// Entries are serialised to bytes because Show::parse reads bytes; each test thus goes through the
// real reader, not a ready-made structure.
std::vector<std::uint8_t> table(std::vector<Entry> entries) {
  formats::CfgBin t;
  t.entries = std::move(entries);
  return t.to_bytes().value();
}

// Block A (id 16) lists two numbered effects, one twice; block B (id 1 with
// 161) names characters and effects by path; block C (id 1 with 7) is a
// foe's kind-7 block.
std::vector<std::uint8_t> three_blocks() {
  // The 18 entries split into one stray, then blocks of 5, 10 and 2. An entry with id 16 or 1
  // opens a block, which runs up to the next opener. Adding or moving an entry shifts the counts
  // and the command index the tests below rely on.
  return table({
      {2, {num(0)}},  // before any block: never a command
      {16, {num(0)}},
      {29, {num(1'000'012)}},
      {30, {num(5), real(2'000'003.0F)}},
      {29, {num(1'000'012)}},
      {29, {num(999'999)}},
      {1, {num(161)}},
      {33, {num(0), str("chara/mp0203.chr")}},
      {33, {num(0), str("chara/s015.chr")}},
      {33, {num(0), str("chara/.chr")}},
      {33, {str("chara/s016.chr")}},
      {20, {num(0), str("chara/s015.chr")}},
      {18, {str("chara/s015.chr")}},
      {18, {str("effect/<LG>_fx.chr")}},
      {34, {str("w01")}},
      {34, {str("w01")}},
      {1, {str("7"), real(NAN), num(7)}},
      {5, {real(0.2F), real(0.6F)}},
  });
}

// Without pick the first block is taken; with it, a block must match the kind, and no match gives
// no show rather than falling back to the first.
TEST(Show, TheBlockIsPickedForItsUse) {
  const auto bytes = three_blocks();
  struct Case {
    bool pick;
    std::int64_t kind;
    std::optional<std::uint16_t> first_value;  // none: no show
    // The opening entry counts as a command: block A is 16, 29, 30, 29, 29, hence 5.
    std::size_t commands;
    bool fighter;
  };
  const Case cases[] = {
      {false, 0, 0, 5, false},  // the first block, whatever its kind
      {true, 161, 161, 10, false},
      {true, FOE_SHOW_KIND, 0, 5, true},  // id 16 opens a foe's block
      {true, 2, 0, 5, false},             // and a block of kinds 2 and 219
      {true, 7, 7, 2, false},             // a string never matches; the integer does
      {true, 8, std::nullopt, 0, false},  // nobody's kind
  };
  for (const Case& c : cases) {
    const auto show = Show::parse(bytes, "data/x.bact", c.pick, c.kind, "fr");
    ASSERT_EQ(show.has_value(), c.first_value.has_value()) << c.kind;
    // The row without a show ends here, as there is nothing to dereference.
    if (!show) continue;
    EXPECT_EQ(show->commands.size(), c.commands) << c.kind;
    EXPECT_EQ(show->fighter, c.fighter) << c.kind;
  }
  // The bytes and arguments are those of the first row, which gave no fighter; only the path
  // differs, so the path alone makes this one.
  EXPECT_TRUE(Show::parse(bytes, "data/pack_crv/chara_mp.gp2/mp0201.bact", false, 0, "fr")->fighter)
      << "a companion's show";
  EXPECT_FALSE(Show::parse(table({}), "data/x.bact", false, 0, "fr")) << "no entry";
  EXPECT_FALSE(Show::parse(table({{2, {num(1)}}}), "data/x.bact", false, 0, "fr")) << "no block";
  const std::vector<std::uint8_t> broken{1, 2, 3};
  EXPECT_FALSE(Show::parse(broken, "data/x.bact", false, 0, "fr")) << "not a table";
}

TEST(Show, ItListsTheModelsItsBlockNamesOnce) {
  const auto bytes = three_blocks();
  const auto numbered = Show::parse(bytes, "data/x.bact", false, 0, "fr");
  ASSERT_TRUE(numbered);
  // The millions choose the prefix and the rest the number: 1000012 gives em0012, 2000003 gives
  // et0003, even when stored as a float. 999999 is below the first million and names nothing.
  EXPECT_EQ(numbered->effects, (std::vector<std::string>{"effect/em0012.chr", "effect/et0003.chr"}));
  EXPECT_TRUE(numbered->charas.empty());

  const auto named = Show::parse(bytes, "data/x.bact", true, DEFAULT_SHOW_KIND, "it");
  ASSERT_TRUE(named);
  EXPECT_EQ(named->charas, std::vector<std::string>{"chara/s015.chr"}) << "not mp…, not empty, value 1 only";
  EXPECT_EQ(named->effects, (std::vector<std::string>{"chara/s015.chr", "effect/it_fx.chr"}))
      << "20 takes a character's folder, 18 does not; <LG> is the language's code";
  EXPECT_EQ(named->models, std::vector<std::string>{"w01"});
  // Index 7 counts from the block's opener at 0: four 33s, the 20, the plain 18, then the 18
  // holding <LG>.
  const auto* lg = std::get_if<cfg::Str>(&named->commands[7].values[0]);
  ASSERT_NE(lg, nullptr);
  EXPECT_EQ(std::string(lg->bytes->begin(), lg->bytes->end()), "effect/it_fx.chr") << "the command is changed too";
}

TEST(Show, SkillsAndFoesFindTheirShows) {
  const auto one = table({{1, {num(0)}}, {29, {num(3'000'001)}}});
  // sp120 sits in two archives with different contents, so the effects found tell which one was
  // read.
  test::TableStore store({{"data/skill/actskl.nsarc/sp007", one},
                          {"data/skill/actspl.nsarc/sp120", table({{1, {num(0)}}})},
                          {"data/skill/actetc.nsarc/sp120", one},
                          {"data/pack_crv/enemy.gp2/m012.mon/m012.bact", table({{1, {num(1)}}, {7, {}}})}});
  // The id is padded to three digits: 7 looks for sp007.
  const auto seven = Show::skill(store.assets(), 7);
  ASSERT_TRUE(seven) << "found in the second archive";
  EXPECT_EQ(seven->effects, std::vector<std::string>{"effect/eb0001.chr"});
  const auto late = Show::skill(store.assets(), 120);
  ASSERT_TRUE(late);
  // The actetc copy would have listed eb0001, so an empty list shows that actspl comes first.
  EXPECT_TRUE(late->effects.empty()) << "the first archive that has it";
  EXPECT_FALSE(Show::skill(store.assets(), 8));

  // The folder and extension are optional in the foe's name; its stem, m012, serves for both the
  // .mon folder and the .bact file.
  EXPECT_EQ(foe_show_path("enemy/m012.mon"), "data/pack_crv/enemy.gp2/m012.mon/m012.bact");
  EXPECT_EQ(foe_show_path("m012"), "data/pack_crv/enemy.gp2/m012.mon/m012.bact");
  // This block opens with id 1 and value 1 instead of id 16, and the foe kind picks it too.
  const auto foe = Show::load(store.assets(), foe_show_path("enemy/m012.mon"), true, FOE_SHOW_KIND);
  ASSERT_TRUE(foe);
  EXPECT_TRUE(foe->fighter);
  EXPECT_FALSE(Show::load(store.assets(), foe_show_path("enemy/m040.mon"), true, FOE_SHOW_KIND));
}

}  // namespace
}  // namespace lumo::battle
