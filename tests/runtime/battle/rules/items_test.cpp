// Battle items: using them on the party and the foes, and the item battle table.
#include "runtime/battle/rules/items.hpp"

#include <gtest/gtest.h>

#include "config/language.hpp"
#include "runtime/battle/data/data.hpp"
#include "runtime/battle/rules/conditions.hpp"
#include "runtime/battle/rules/turn.hpp"
#include "support/battle_rules_fakes.hpp"
#include "support/battle_tables_writer.hpp"
#include "support/table_store.hpp"

namespace lumo::battle {
namespace {

using test::BattleBuilder;
using test::FakeWording;
using test::ScriptDraws;
using test::Sides;
using test::sides_of;
using test::take_events;

// Builds a consumable held by the hero. The last field, false here, is `kept`: a use takes one
// from the count. Tests that need another owner or a kept piece change the record afterwards.
BattleItem herb(std::uint32_t id, std::int32_t count, ItemHeal heal) {
  return BattleItem{Noun::proper("Herbe", false), who::hero(), heal, id, count, false};
}

// The prayer ring works, then breaks when the next draw is below 0.25: used
// up for good, in the battle's list and in the snapshot's stock.
TEST(BattleItems, ThePrayerRingBreaksOneTimeInFour) {
  const ItemOrder ring{0, who::hero()};
  // The pair sits on both sides of the limit: 0.2 breaks the ring, while 0.25 itself does not, so
  // the comparison is strict.
  for (const auto& [draw, breaks] : {std::pair{0.2F, true}, std::pair{0.25F, false}}) {
    FakeWording wording;
    BattleCore core = BattleBuilder{}.build();
    // The ring is a kept piece (last field true), so an ordinary use leaves its count at 1 and
    // just the break brings it to 0.
    core.items = {BattleItem{Noun::proper("Anneau", false), who::hero(), std::nullopt, data::PRAYER_RING, 1, true}};
    core.state.pockets = {PocketItem{0, data::PRAYER_RING, 1}};
    Sides s = sides_of(core);
    ScriptDraws draws{draw};
    Rules r{core, draws, wording};
    use_item(r, who::hero(), ring, s.hp, s.foe_gone, s.foe_hp);
    const std::string events = take_events(core);
    EXPECT_EQ(events.find("Msg #600") != std::string::npos, breaks) << events;
    EXPECT_EQ(core.items[0].count, breaks ? 0 : 1);
    EXPECT_EQ(core.state.pockets[0].count, breaks ? 0U : 1U);
    using Used = std::vector<std::pair<Who, std::uint32_t>>;
    // `used` lists what was really consumed, as user and item id; a ring that holds is therefore
    // absent from it.
    EXPECT_EQ(core.used, (breaks ? Used{{who::hero(), data::PRAYER_RING}} : Used{}));
    // A broken ring is never used again, and draws nothing.
    ScriptDraws after{};
    Rules again{core, after, wording};
    if (breaks) use_item(again, who::hero(), ring, s.hp, s.foe_gone, s.foe_hp);
  }
}

TEST(BattleItems, LastHerbWornPieceAndCap) {
  FakeWording wording;
  BattleCore core = BattleBuilder{}.build();
  // The first two numbers are both 30, so the heal is 30 whatever is drawn: 40 + 30 = 70. The
  // fourth is the cap, 100 here and 0 further down.
  core.items = {herb(5, 1, ItemHeal{30, 30, 0, 100, true})};
  Sides s = sides_of(core);
  s.hp[who::hero()] = 40;
  ScriptDraws draws{0.0F, 0.5F};
  Rules r{core, draws, wording};
  apply_item(r, who::hero(), 0, who::hero(), s.hp, s.foe_gone, s.foe_hp);
  EXPECT_EQ(s.hp.at(who::hero()), 70);
  EXPECT_EQ(core.used, (std::vector<std::pair<Who, std::uint32_t>>{{who::hero(), 5}}));
  // The whole event text is compared, so the order counts too: announcement, motion and sound come
  // before the popup, the new hit points and the closing message. Taking the events also empties
  // the queue, which the check for no events after the second use relies on.
  EXPECT_EQ(take_events(core),
            "Clear\nMsg #70 a=Hero i=Herbe\nMotion Hero item once wait\nSound 101 101\n"
            "Popup Hero 2 30\nHp Hero 70\nMsg #569 a=Hero t=Hero v=30\n");
  // The second use of the last herb does nothing.
  apply_item(r, who::hero(), 0, who::hero(), s.hp, s.foe_gone, s.foe_hp);
  EXPECT_TRUE(core.events.empty());
  EXPECT_EQ(core.used.size(), 1U);
  // A worn piece is kept; a cap of 0 heals nothing.
  core.items = {herb(6, 1, ItemHeal{30, 30, 0, 0, true})};
  core.items[0].kept = true;
  ScriptDraws again{0.0F, 0.5F};
  Rules r2{core, again, wording};
  apply_item(r2, who::hero(), 0, who::hero(), s.hp, s.foe_gone, s.foe_hp);
  EXPECT_EQ(core.items[0].count, 1);
  // The size is still 1 from the first herb: using a kept piece adds no entry.
  EXPECT_EQ(core.used.size(), 1U);
  EXPECT_EQ(s.hp.at(who::hero()), 70);
}

TEST(BattleItems, DamageFallsBackToTheFirstLivingFoe) {
  FakeWording wording;
  BattleCore core = BattleBuilder{}.foes(3).build();
  core.behaviours.assign(3, FoeBehaviour{});
  for (FoeBehaviour& b : core.behaviours) b.resist.fill(100);
  // Elements count from 1 and resistances from 0, so the action's element 2 reads `resist[1]`.
  // Only the third foe is immune to it.
  core.behaviours[2].resist[1] = 0;
  // The table is keyed by item id, not by action number: item 7 finds its action under key 7,
  // though that record's number is 200.
  auto actions = std::make_shared<ActionTable>();
  (*actions)[7] = ActionRecord{.number = 200, .kind = 1, .element = 2, .amount = 20, .amount_high = 40};
  core.item_actions = actions;
  core.items = {herb(7, 3, ItemHeal{})};
  Sides s = sides_of(core);
  s.foe_gone[0] = 1;
  ScriptDraws draws{0.5F, 0.5F, 0.5F, 0.5F};
  Rules r{core, draws, wording};
  apply_item(r, who::hero(), 0, who::foe(0), s.hp, s.foe_gone, s.foe_hp);
  // The order aimed at foe 0, which is gone, so foe 1 takes the blow. An amount of 20 to 40 at a
  // draw of 0.5 is 30, and 100 − 30 = 70.
  EXPECT_EQ(s.foe_hp[1], 70);
  // Resistance 0: damage 0, a missed target.
  apply_item(r, who::hero(), 0, who::foe(2), s.hp, s.foe_gone, s.foe_hp);
  EXPECT_EQ(s.foe_hp[2], 100);
  // The queue holds the events of both uses; the name Foe2 ties the miss to the second one.
  EXPECT_NE(take_events(core).find("Msg #7 t=Foe2"), std::string::npos);
}

TEST(BattleItems, RevivalAndMagic) {
  FakeWording wording;
  BattleCore core = BattleBuilder{}.mates(1).ally().build();
  auto actions = std::make_shared<ActionTable>();
  (*actions)[8] = ActionRecord{.number = 201, .kind = 18};
  (*actions)[9] = ActionRecord{.number = 411, .kind = 26};
  core.item_actions = actions;
  core.items = {herb(8, 5, ItemHeal{}), herb(9, 5, ItemHeal{})};
  Sides s = sides_of(core);
  s.hp[who::mate(0)] = 0;
  s.hp[who::ally()] = 0;
  // An empty script: neither the revival nor the magic item needs a draw.
  ScriptDraws none{};
  Rules r{core, none, wording};
  apply_item(r, who::hero(), 0, who::mate(0), s.hp, s.foe_gone, s.foe_hp);
  // The revival record gives no amount, yet the companion goes from 0 to 100. The ally, also at 0,
  // gets message 31 instead.
  EXPECT_EQ(s.hp.at(who::mate(0)), 100);
  // Drops the companion's events, so that the search for message 31 sees just the ally's use.
  take_events(core);
  apply_item(r, who::hero(), 0, who::ally(), s.hp, s.foe_gone, s.foe_hp);
  EXPECT_NE(take_events(core).find("Msg #31"), std::string::npos);
  core.state.hero.mp = 10;
  // The 1 is a position in `core.items`, not an item id. Magic points change directly in
  // `core.state`, whereas hit points go through the map in `s`.
  apply_item(r, who::hero(), 1, who::hero(), s.hp, s.foe_gone, s.foe_hp);
  EXPECT_EQ(core.state.hero.mp, 50);
  // The message gives the gain, not the new total: 50 − 10 = 40.
  EXPECT_NE(take_events(core).find("Mp Hero 50\nMsg #106 v=40"), std::string::npos);
}

TEST(BattleItems, ItemOrderThroughTheTurn) {
  BattleCore core = BattleBuilder{}.build();
  core.state.hero.agility = 1000;
  core.state.hero.hp = 20;
  core.items = {herb(5, 2, ItemHeal{30, 30, 0, 100, true})};
  Lcg lcg(core.state.rng);
  FakeWording wording;
  Rules r{core, lcg, wording};
  // `resolve_turn` works on the battle state itself, so the hit points are read back from
  // `core.state` and not from a separate map.
  resolve_turn(r, {}, {{who::hero(), Order{std::in_place_index<order::ITEM>, ItemOrder{0, who::hero()}}}});
  EXPECT_EQ(core.items[0].count, 1);
  // A lower bound, not 20 + 30 = 50, because the rest of the turn depends on the generator's
  // rolls.
  EXPECT_GE(core.state.hero.hp, 20);
}

TEST(BattleItems, RecordsFollowThePocketStockPairByPair) {
  BattleCore core = BattleBuilder{}.mates(1).build();
  core.items = {herb(1, 0, {}), herb(1, 0, {}), herb(2, 4, {})};
  core.items[2].owner = who::mate(0);
  // Each entry is pocket owner, item id, count. The two entries of item 1 pair in order with the
  // hero's two records, giving 3 and 1 rather than a sum of 4 on either.
  core.state.pockets = {{0, 1, 3}, {0, 1, 1}, {0, 2, 9}};
  items_from_pockets(core);
  EXPECT_EQ(core.items[0].count, 3);
  EXPECT_EQ(core.items[1].count, 1);
  // The 9 of item 2 lie in pocket 0, the hero's, so they do not serve the companion's record,
  // whose old count of 4 is cleared.
  EXPECT_EQ(core.items[2].count, 0) << "the companion's pocket of item 2 is gone";
}

TEST(BattleItemTable, RecordsFlagsAndTruncatedFiles) {
  // Word 12 holds -1 at bits 6-11 (the first value) and 5 at bits 0-5 (the seventh).
  const std::vector<std::uint8_t> table = test::item_btl_prm({
      {.id = 3, .flags = (1ULL << 14U) | (1ULL << 40U), .w8 = 7, .w12 = (0x3FU << 6U) | 5U},
      {.id = 9, .flags = (1ULL << 15U) | (1ULL << 22U)},
  });
  const std::optional<ItemBattleRecord> r3 = item_battle_record(table, 3);
  ASSERT_TRUE(r3);
  EXPECT_EQ(r3->flags, 1ULL << 14U);  // bit 40 is beyond the 36 used
  // Values are signed six-bit fields: 0x3F, all six bits set, reads as −1, not 63.
  EXPECT_EQ(r3->values[0], -1);
  EXPECT_EQ(r3->values[1], 7);
  EXPECT_EQ(r3->values[6], 5);
  EXPECT_FALSE(item_battle_record(table, 4));
  const std::vector<std::uint32_t> worn{3, 9, 9, 77};
  // Counts pieces, not distinct ids: bit 14 once (item 3), bit 15 twice (item 9 worn twice), and
  // bit 22 seen at least once. Item 77 has no record and adds nothing.
  EXPECT_EQ(worn_piece_flags(table, worn), (std::tuple<std::int32_t, std::int32_t, bool>{1, 2, true}));
  // Every prefix of the file reads safely; a record is only found once its id lies inside.
  for (std::size_t n = 0; n <= table.size(); ++n) {
    const std::span<const std::uint8_t> prefix(table.data(), n);
    // 4 bytes precede the records, record 3 takes 44, and record 9's id ends 42 bytes into its
    // own: found from n = 90 on.
    EXPECT_EQ(item_battle_record(prefix, 9).has_value(), n >= 4 + 44 + 42) << n;
    worn_piece_flags(prefix, worn);
  }
  // The item data flag: bit 2 of the byte at 22 + 32 × i, the id at 36 + 32 × i.
  std::vector<std::uint8_t> itemdt(36 + 32 + 2, 0);
  itemdt[0] = 2;
  itemdt[22 + 32] = 0x04;
  itemdt[36 + 32] = 12;
  EXPECT_TRUE(itemdt_flag(itemdt, 12));
  // 0x0C00 is 12 with its bytes swapped; refusing it pins the id as little-endian.
  EXPECT_FALSE(itemdt_flag(itemdt, 0x0C00));
  // The first byte still announces 2 records, but in 40 bytes the second id, at 68, is out of
  // reach, so the answer is false.
  EXPECT_FALSE(itemdt_flag(std::span<const std::uint8_t>(itemdt.data(), 40), 12));
}

TEST(BattleItemTable, ParamsCacheReadsOnceAndKeepsNamedItems) {
  config::apply_language(config::Language::builtin(config::Lang::Fr));
  test::ItemTablesWriter w;
  // Bit 18 is bit 2 of the word's third byte, the one `itemdt_flag` tests. Item 5 gets no name
  // below, on purpose.
  w.item({.id = 3, .bits = 1U << 18}).item({.id = 4}).item({.id = 5}).item({.id = 7});
  w.name({.id = 3, .name = "bague"}).name({.id = 4, .name = "cape"}).name({.id = 7, .name = "anneau"});
  w.look('w', 3, {0, 0, 0, 0, 0, 0x400U | 77U, 0, 0});
  test::GameFiles files = w.files("fr");
  files["data/prm/itembtlprm.nat"] =
      test::item_btl_prm({{.id = 3, .flags = (1ULL << 33U) | 6U, .w12 = 5U}, {.id = 7, .flags = 1ULL << 48U}});
  const test::TableStore store(files);
  std::vector<std::uint32_t> looked;
  ItemParamsCache cache(store.assets(), [&](std::uint32_t id) {
    looked.push_back(id);
    return 40U + id;
  });
  const ItemBattleParams* ring = item_battle_params(cache, 3);
  ASSERT_NE(ring, nullptr);
  EXPECT_TRUE(ring->found);
  EXPECT_EQ(ring->noun.name, "bague");
  EXPECT_EQ(ring->flags, (1ULL << 33U) | 6U);
  EXPECT_EQ(ring->values[6], 5);
  EXPECT_EQ(ring->look, 43U);
  // The look word is 0x400 | 77; the 0x400 bit is not part of the model number.
  EXPECT_EQ(ring->model, 77U);
  EXPECT_TRUE(ring->itemdt_flag);
  EXPECT_FALSE(ring->raises_exp);
  // Compares addresses: the second request returns the same stored object, and the callback's list
  // still holds a single 3.
  EXPECT_EQ(item_battle_params(cache, 3), ring) << "kept, not built again";
  EXPECT_EQ(looked, std::vector<std::uint32_t>{3});
  // A named item without a record: found false, every value 0; an unnamed one: nothing.
  const ItemBattleParams* cape = item_battle_params(cache, 4);
  ASSERT_NE(cape, nullptr);
  EXPECT_FALSE(cape->found);
  // 0 and not 44: without a record the callback's answer does not reach the result.
  EXPECT_EQ(cape->look, 0U);
  EXPECT_EQ(cape->values, (std::array<std::int8_t, 12>{}));
  EXPECT_EQ(item_battle_params(cache, 5), nullptr);
  // Bit 0 of a record's seventh byte, beyond the 36 bits of its flags, marks a piece that raises experience.
  const ItemBattleParams* charm = item_battle_params(cache, 7);
  ASSERT_NE(charm, nullptr);
  EXPECT_TRUE(charm->raises_exp);
  EXPECT_EQ(charm->flags, 0U);
  // The record as a piece: low flags, riders from bits 32-35, the constant 10 first.
  const Piece piece = piece_of(*item_battle_record(files["data/prm/itembtlprm.nat"], 3), 3);
  EXPECT_EQ(piece.flags, 6U);
  // Bit 33 is the second of the bits 32-35, hence 2; it is left out of `piece.flags`, which keeps
  // just the 6.
  EXPECT_EQ(piece.riders, 2U);
  EXPECT_EQ(piece.kin[0], 10);
  // The leading constant shifts the record's values by one, so `values[6]` lands in `kin[7]`.
  EXPECT_EQ(piece.kin[7], 5);
  // Without the tables the named items still come, with nothing found.
  files.erase("data/prm/itembtlprm.nat");
  const test::TableStore bare(files);
  ItemParamsCache plain(bare.assets());
  ASSERT_NE(item_battle_params(plain, 3), nullptr);
  EXPECT_FALSE(item_battle_params(plain, 3)->found);
}

}  // namespace
}  // namespace lumo::battle
