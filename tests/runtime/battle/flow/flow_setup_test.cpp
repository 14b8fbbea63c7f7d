// The party's abilities, the items' weapon classes and the weapons' battle
// parameters, as a battle takes them when it starts.
#include <gtest/gtest.h>

#include "config/language.hpp"
#include "runtime/battle/flow/flow.hpp"
#include "support/battle_fixture.hpp"
#include "support/battle_rules_fakes.hpp"
#include "support/battle_tables_writer.hpp"
#include "support/cfgbin_writer.hpp"
#include "support/table_store.hpp"

namespace lumo::battle {
namespace {

using test::FixtureData;

// insert leaves a key that is already there alone, so where two parts hold the same path the
// earlier part wins.
test::GameFiles merged(std::initializer_list<test::GameFiles> parts) {
  test::GameFiles out;
  for (const test::GameFiles& p : parts) out.insert(p.begin(), p.end());
  return out;
}

// The fixture's foes with a table of actions made in code, which counts the
// reads of each action.
class ActionData : public BattleData {
 public:
  // Species reads go on to foes, which keeps its own count of them, so reads below holds action
  // numbers and nothing else.
  std::optional<MonsterInfo> monster(std::uint32_t species) const override { return foes.monster(species); }
  BattleTexts texts() const override { return foes.texts(); }
  std::optional<std::string> stage_code(std::uint32_t) const override { return std::nullopt; }
  // The count goes up before the lookup, so a number without a record is counted too. Tests
  // compare these counts to show that the battle keeps what it has read.
  std::optional<ActionRecord> action(std::uint32_t number) const override {
    ++reads[number];
    const auto found = actions.find(number);
    if (found == actions.end()) return std::nullopt;
    return found->second;
  }

  FixtureData foes;
  std::map<std::uint32_t, ActionRecord> actions;
  // Mutable because action() is const in the interface, yet has to count.
  mutable std::map<std::uint32_t, std::size_t> reads;
};

// Those foes and actions, with panels, skill names and item classes.
class AbilityData final : public ActionData {
 public:
  AbilityData();
  std::vector<AbilityPanel> ability_panels() const override { return panels; }
  std::optional<formats::CfgBin> skill_names() const override { return names; }
  // The bytes are taken as they stand, with no character table applied. std::get throws if the
  // value is not a string.
  std::string skill_text(const formats::cfgbin::Value& v) const override {
    const auto& bytes = *std::get<formats::cfgbin::Str>(v).bytes;
    return std::string(bytes.begin(), bytes.end());
  }
  // Item 7 alone has a class. The 0 that the other items give stands for no class, and the battle
  // is expected to leave it out of item_kinds().
  std::uint32_t item_kind(std::uint32_t id) const override { return id == 7 ? 3 : 0; }

  std::vector<AbilityPanel> panels;
  std::optional<formats::CfgBin> names;
};

// Reach 2 is one fighter, a reach the ability lists keep. Pass another one to get a record that
// exists but is filtered out.
ActionRecord usable(std::uint32_t number, std::uint8_t reach = 2) {
  return ActionRecord{.number = number, .kind = 1, .reach = reach};
}

// 40 and 41 are the party's own abilities, 201 is the one a hook forces on a fighter, and 505 and
// 530 are loaded by the battle itself. 99 has no record on purpose, for the tests that name it.
AbilityData::AbilityData() {
  for (std::uint32_t n : {40U, 41U, 201U, 505U, 530U}) actions[n] = usable(n);
  actions[42] = usable(42, 7);  // a reach no list keeps
  // A panel gives an ability, the skill it belongs to and its place in the order. The panel with
  // ability 0 must leave no trace in ability_order.
  panels = {{40, 3, 12}, {41, 3, 4}, {0, 9, 1}};
  formats::CfgBin table;
  const auto str = [](std::string_view t) {
    return formats::cfgbin::Str{std::vector<std::uint8_t>(t.begin(), t.end())};
  };
  // Both rows carry the key 3, so the names of one skill have to be gathered in table order rather
  // than the later replacing the earlier.
  table.entries = {{103, {formats::cfgbin::Int{3}, str("Frappe")}}, {103, {formats::cfgbin::Int{3}, str("Taille")}}};
  names = std::move(table);
}

// hooks is taken by value, so a test can change its own copy and build a second battle from it. A
// list given as lines receives the diagnostics and must outlive the battle.
std::unique_ptr<Battle> battle_with(const BattleData& data, std::size_t mates, BattleHooks hooks,
                                    std::vector<std::string>* lines = nullptr) {
  std::vector<std::string> events;
  BattleSetup setup = test::fixture_setup(events, 1, false);
  // The setup was made around the local list events, which is gone once this function returns.
  // Without this reset the battle would go on recording played events into it.
  setup.played = nullptr;
  // Set after the caller's hooks are in hand, so a seed given there is replaced and the battles of
  // these tests start from the same generator.
  hooks.seed = 1;
  setup.hooks = std::move(hooks);
  setup.mates.assign(2, test::hero_fighter());  // the field can lend two
  if (lines != nullptr) setup.diagnostics = [lines](std::string_view l) { lines->emplace_back(l); };
  auto b = Battle::encounter(data, {{12, 1}}, test::hero_fighter(), std::move(setup));
  EXPECT_TRUE(b.has_value());
  (*b)->add_mates(mates);
  return std::move(*b);
}

TEST(BattleSetUp, AbilitiesAreLoadedFilteredAndNamedFromTheData) {
  const AbilityData data;
  auto b = battle_with(data, 1, {});
  // The third argument ties an item id to its battle skill. Items 7 and 8 need one here, since
  // pockets take in just the items that have a battle action.
  b->set_skills({}, {}, {{7, SkillInfo{}}, {8, SkillInfo{}}});
  // The first number is the fighter's place in the party, 0 for the hero and 1 for the first
  // companion, then come the item id and its count.
  b->stock_pockets({{0, 7, 2}, {1, 8, 1}});
  // Of the hero's three, 40 stays, 42 is dropped for its reach of 7 and 99 for having no record.
  b->set_abilities(data, {{40, 42, 99}, {41}});
  const BattleCore& core = b->core();
  EXPECT_EQ(core.abilities.at(who::hero()), std::vector<std::uint32_t>{40});
  EXPECT_EQ(core.abilities.at(who::mate(0)), std::vector<std::uint32_t>{41});
  // The numbers are the third values of the panels, 12 for ability 40 and 4 for 41.
  EXPECT_EQ(core.ability_order, (std::map<std::uint32_t, std::uint32_t>{{40, 12}, {41, 4}}));
  EXPECT_EQ(b->ability_setup().skill_names.at(3), (std::vector<std::string>{"Frappe", "Taille"}));
  EXPECT_TRUE(core.actions->contains(42)) << "a record read stays in the action map";
  EXPECT_TRUE(core.actions->contains(505) && core.actions->contains(530)) << "the built-in actions";
  // The party's abilities come first and the built-in ones after them. Repeats are kept, hence 505
  // twice, so the list must not be taken for a set.
  EXPECT_EQ(b->ability_setup().effect_actions, (std::vector<std::uint32_t>{40, 41, 505, 505, 530}));
  EXPECT_EQ(b->item_kinds(), (std::map<std::uint32_t, std::uint32_t>{{7, 3}})) << "a class of 0 is not kept";

  // A companion joining: the lists grow and are computed again; nothing is read twice.
  std::vector<std::vector<std::uint32_t>> lists = b->ability_lists();
  lists.push_back({40});
  // The second lent fighter has to be in the battle before the lists are set again, or the third
  // list would have nobody to go to.
  b->add_mates(2);
  b->set_abilities(data, lists);
  EXPECT_EQ(b->core().abilities.at(who::mate(1)), std::vector<std::uint32_t>{40});
  // Two calls of set_abilities and two fighters name ability 40, yet the data is asked once: the
  // later lookups are answered from the battle's action map.
  EXPECT_EQ(data.reads.at(40), 1U);
}

// A weapon-bound ability is usable with its gear only: the rules' tactics ask the battle.
TEST(BattleSetUp, AWeaponBoundAbilityIsUsableWithItsGearOnly) {
  const AbilityData data;
  auto b = battle_with(data, 1, {});
  b->set_abilities(data, {{40}, {41}});
  b->set_ability_needs({{41, 14}});  // bare hands
  // A reference into the live state: usable() looks at the gear as it is when asked, so changing
  // it here needs no new setup.
  Fighter& mate = b->core().state.companions[0];
  // A default Piece is still a weapon in hand. Bare hands are the empty optional, which reset()
  // makes below.
  mate.gear.weapon = Piece{};
  EXPECT_FALSE(b->usable(who::mate(0), 41));
  EXPECT_TRUE(b->usable(who::hero(), 40)) << "an ability without a need";
  mate.gear.weapon.reset();
  EXPECT_TRUE(b->usable(who::mate(0), 41));
}

TEST(BattleSetUp, TheActionHookJoinsItsFighterOnce) {
  const AbilityData data;
  BattleHooks hooks;
  // Action 201 goes to fighter 1 in party order, which is the first companion.
  hooks.forced = std::pair<std::uint32_t, std::uint64_t>{201, 1};
  auto b = battle_with(data, 1, hooks);
  // One list is given for two fighters, so the battle has to add the companion's list itself
  // before it can put 201 in it.
  b->set_abilities(data, {{40}});
  EXPECT_EQ(b->core().abilities.at(who::mate(0)), std::vector<std::uint32_t>{201});
  // The hook also raises the fighter's magic points to 1000, so that the forced action can be paid
  // for.
  EXPECT_EQ(b->core().state.companions[0].max_mp, 1000);
  EXPECT_EQ(b->ability_lists(), (std::vector<std::vector<std::uint32_t>>{{40}, {201}}));
  // Computed again mid-battle: the action stays once and the spent magic points are not refilled.
  b->core().state.companions[0].mp = 5;
  // The lists handed back already hold 201. Joining it again must neither double it nor touch the
  // 5 points left.
  b->set_abilities(data, b->ability_lists());
  EXPECT_EQ(b->core().abilities.at(who::mate(0)), std::vector<std::uint32_t>{201});
  EXPECT_EQ(b->core().state.companions[0].mp, 5);

  // A fighter the party lacks: the line is shown and the lists stay as given.
  hooks.forced = std::pair<std::uint32_t, std::uint64_t>{201, 3};
  std::vector<std::string> lines;
  auto alone = battle_with(data, 0, hooks, &lines);
  alone->set_abilities(data, {{40}});
  EXPECT_EQ(alone->ability_lists(), (std::vector<std::vector<std::uint32_t>>{{40}}));
  ASSERT_EQ(lines.size(), 1U);
  // rfind with position 0 can match at the start alone, so this tests the prefix and leaves the
  // rest of the line free.
  EXPECT_EQ(lines[0].rfind("combat : LUMO_ACTION", 0), 0U) << lines[0];
  EXPECT_EQ(alone->core().state.hero.max_mp, test::hero_fighter().max_mp);
}

TEST(BattleSetUp, TheCartridgeGivesActionsClassesNamesAndWeaponParameters) {
  config::apply_language(config::Language::builtin(config::Lang::Fr));
  test::ItemTablesWriter items;
  // Item 9 gets a name but no weapon data, the case where item_kind has to answer 0.
  items.item({.id = 3}).item({.id = 9});
  items.name({.id = 3, .name = "epee"}).name({.id = 9, .name = "herbe"});
  std::array<std::uint32_t, 11> words{};
  // The class sits from bit 7 of the fourth word up, so 5 is stored as 640.
  words[3] = 5U << 7U;  // weapon class 5
  items.data('w', 3, words);
  test::ActionTablesWriter actions;
  std::array<std::uint32_t, 13> w{};
  // The low 12 bits hold the number, and the two bounds start at bits 12 and 22. Record 40
  // therefore reads back as 40, 10 and 90 if each field is masked to its own width.
  w[1] = 40U | (10U << 12U) | (90U << 22U);  // number, stat range 10-90
  w[2] = 6U;                                 // cost
  w[4] = 1U << 14U;                          // follows might
  w[5] = 2U << 28U;                          // one fighter
  w[6] = 1U << 5U;                           // kind 1
  actions.action('a', "Frappe", w);
  test::GameFiles files = merged({items.files("fr"), actions.files("fr")});
  // The flags come from a table of their own, joined to the item by id 3. They are checked at the
  // end through the battle's cache.
  files["data/prm/itembtlprm.nat"] = test::item_btl_prm({{.id = 3, .flags = 6U}});
  test::CfgBinWriter names;
  names.entry(103, {test::raw_int(2), test::raw_str(names.string("Estoc"))});
  files["data/bin/str_sklc.gp2/str_sklc_fr.bin"] = names.build();
  const test::TableStore store(files);
  const AssetsBattleData data(store.assets());

  const std::optional<ActionRecord> record = data.action(40);
  ASSERT_TRUE(record);
  EXPECT_EQ(record->name, "Frappe");
  EXPECT_EQ(record->mp, 6U);
  EXPECT_EQ(record->kind, 1U);
  EXPECT_EQ(record->reach, 2U);
  EXPECT_EQ(record->stat_low, 10);
  EXPECT_EQ(record->stat_high, 90);
  EXPECT_EQ(record->power_stat, 1U);
  EXPECT_FALSE(data.action(41));
  EXPECT_EQ(data.item_kind(3), 5U);
  EXPECT_EQ(data.item_kind(9), 0U);
  const std::optional<formats::CfgBin> table = data.skill_names();
  ASSERT_TRUE(table);
  // skill_names does not read the strings itself: it is given the function that turns a table
  // value into text, here the one of the same data.
  EXPECT_EQ(skill_names(*table, 2, [&](const formats::cfgbin::Value& v) { return data.skill_text(v); }),
            std::vector<std::string>{"Estoc"});

  // The hero's weapon: its parameters read once through the battle's cache.
  std::vector<std::string> events;
  BattleSetup setup = test::fixture_setup(events, 1, false);
  Fighter hero = test::hero_fighter();
  hero.gear.weapon = Piece{.id = 3};
  FixtureData foes;
  // The foes come from the fixture; the weapon from the cartridge.
  class Mixed final : public BattleData {
   public:
    // References are kept, not copies, so foes and data must outlive this object.
    Mixed(const FixtureData& f, const AssetsBattleData& a) : foes(f), cartridge(a) {}
    std::optional<MonsterInfo> monster(std::uint32_t s) const override { return foes.monster(s); }
    BattleTexts texts() const override { return foes.texts(); }
    std::optional<std::string> stage_code(std::uint32_t) const override { return std::nullopt; }
    // The one call that goes to the cartridge, and the reason for this class: the fixture's foes
    // and real weapon parameters in the same battle.
    std::unique_ptr<ItemParamsCache> item_params() const override { return cartridge.item_params(); }
    const FixtureData& foes;
    const AssetsBattleData& cartridge;
  };
  const Mixed mixed(foes, data);
  auto b = Battle::encounter(mixed, {{12, 1}}, hero, std::move(setup));
  ASSERT_TRUE(b);
  // The parameters are filed under the item id. Nothing asked for them since the battle was built,
  // so the encounter itself looked up the hero's weapon.
  ASSERT_TRUE((*b)->weapon_params().contains(3));
  EXPECT_TRUE((*b)->weapon_params().at(3).found);
  EXPECT_EQ((*b)->weapon_params().at(3).noun.name, "epee");
  EXPECT_EQ((*b)->weapon_params().at(3).flags, 6U);
}

Noun named(std::string name) {
  Noun n;
  n.name = std::move(name);
  return n;
}

// The fixture's foes with a strike of their own, a healing spell and three
// pocket items: a herb (healing action 12), a worn piece with a strike, and
// item 8 without a battle action.
class StockData final : public ActionData {
 public:
  StockData() {
    // Six action slots with two different numbers. The repeated 1 lets the test see that a number
    // is read once, whatever the number of slots and foes that use it.
    foes.monsters.at(12).actions = {1, 1, 21, 1, 1, 1};
    actions[1] = ActionRecord{.number = 1, .kind = 1, .reach = 2};
    actions[21] = ActionRecord{.number = 21, .kind = 1, .reach = 2};
    actions[12] =
        ActionRecord{.number = 12, .kind = 2, .mp = 3, .amount = 30, .amount_high = 40, .spread = 10, .reach = 2};
    actions[30] = ActionRecord{.number = 30, .kind = 1, .amount = 5, .amount_high = 9, .reach = 2};
    // The item holds its own copy of action 12, so the record has to be filled in before this
    // line. The heal values repeat its 30 to 40, give or take 10.
    items[7] = StockedItem{named("herbe"), ItemHeal{30, 40, 10, 100, true}, false, actions[12]};
    items[9] = StockedItem{named("lance"), std::nullopt, true, actions[30]};
  }
  std::optional<StockedItem> battle_item(std::uint32_t id) const override {
    const auto found = items.find(id);
    if (found == items.end()) return std::nullopt;
    return found->second;
  }

  std::map<std::uint32_t, StockedItem> items;
};

// Frames until the party's menus open, then "Combattre".
void to_command(Battle& b) {
  // The limit of 2000 frames makes a battle that never opens its menu fail the check below instead
  // of hanging the test.
  for (int f = 0; f < 2000 && b.phase() != Phase::TopMenu; ++f) b.update({}, 1.0F / 30.0F);
  ASSERT_EQ(b.phase(), Phase::TopMenu);
  // No time passes with the key, so the change of phase comes from the key alone.
  b.update({.confirm = true}, 0);
  ASSERT_EQ(b.phase(), Phase::Command);
  // The foes are caught off guard: the turn is the party's alone.
  b.core().state.foes_surprised = true;
}

// The healing popups over the hero among the queued events.
std::vector<std::int32_t> hero_heals(const BattleCore& core) {
  std::vector<std::int32_t> out;
  for (const BattleEvent& e : core.events)
    if (const auto* p = std::get_if<ev::Popup>(&e); p && who::is_hero(p->who) && p->style == popup::HEALING)
      out.push_back(p->value);
  return out;
}

TEST(BattleSetUp, FoesSpellsAndPocketsTakeTheirRecordsFromTheData) {
  const StockData data;
  std::vector<std::string> events;
  Fighter hero = test::hero_fighter();
  // Spell 12 has a record and 99 has none. The battle must accept both and leave 99 out of its
  // action map.
  hero.spells = {12, 99};
  auto built = Battle::encounter(data, {{12, 2}}, hero, test::fixture_setup(events, 1, false));
  ASSERT_TRUE(built);
  Battle& b = **built;
  EXPECT_TRUE(b.core().actions->contains(1) && b.core().actions->contains(21)) << "the foes' actions";
  EXPECT_EQ(data.reads.at(1), 1U) << "read once for both foes";

  b.set_abilities(data, {{}});
  ASSERT_NE(action_record(b.core(), 12), nullptr);
  // The data's own record does not carry this mark. The battle sets it because the action is among
  // the hero's spells.
  EXPECT_TRUE(action_record(b.core(), 12)->spell) << "a fizzle ward seals it";
  EXPECT_EQ(action_record(b.core(), 99), nullptr) << "a spell without a record";

  b.stock_pockets({{0, 7, 2}, {0, 8, 3}, {0, 9, 1}});
  // A second stocking is ignored as a whole: the herb count stays 2 and does not become 5 or 7.
  b.stock_pockets({{0, 7, 5}});
  const std::vector<BattleItem>& items = b.core().items;
  ASSERT_EQ(items.size(), 2U) << "stocked once; an item without a battle action is left out";
  EXPECT_EQ(items[0], (BattleItem{named("herbe"), who::hero(), ItemHeal{30, 40, 10, 100, true}, 7, 2, false}));
  EXPECT_EQ(items[1], (BattleItem{named("lance"), who::hero(), std::nullopt, 9, 1, true}));
  EXPECT_EQ(b.core().item_actions->at(7), data.actions.at(12));
  EXPECT_EQ(b.core().item_actions->at(9), data.actions.at(30));
  EXPECT_EQ(b.core().state.pockets, (std::vector<PocketItem>{{0, 7, 2}, {0, 9, 1}}));

  // The herb on the wounded hero: one is used, the hero gains the action's
  // amount (30 to 40, give or take 10).
  b.core().state.hero.hp = 10;
  to_command(b);
  // The 0 is a place in core().items, here the herb, not the item id 7.
  b.choose(Order{std::in_place_index<order::ITEM>, ItemOrder{0, who::hero()}});
  std::vector<std::int32_t> heals = hero_heals(b.core());
  ASSERT_EQ(heals.size(), 1U) << dump(b.core().events);
  // The bounds are the range widened by the spread: 30 - 10 = 20 and 40 + 10 = 50.
  EXPECT_GE(heals[0], 20);
  EXPECT_LE(heals[0], 50);
  EXPECT_EQ(b.core().state.hero.hp, 10 + heals[0]);
  EXPECT_EQ(b.core().items[0].count, 1);
  EXPECT_EQ(b.core().state.pockets[0].count, 1U) << "the snapshot's stock follows";
  hero::BattleSpoils spoils = b.take_spoils();
  // The field gets the fighter's place and the item id, here hero 0 and item 7, so that it can
  // take the herb out of the real pocket.
  EXPECT_EQ(spoils.used, (std::vector<std::pair<std::size_t, std::uint32_t>>{{0, 7}}));
  EXPECT_TRUE(b.take_spoils().used.empty()) << "taken once";

  // The spell: three magic points for the action's amount.
  const std::int32_t hp = b.core().state.hero.hp = 10;
  const std::int32_t mp = b.core().state.hero.mp;
  // This plays what is left of the herb's turn until the menu opens again. The popups of the first
  // heal are gone by then, so hero_heals sees the spell's alone.
  to_command(b);
  b.choose(Order{std::in_place_index<order::SPELL>,
                 ActionOrder{12, Target{std::in_place_index<target::FRIEND>, who::hero()}}});
  heals = hero_heals(b.core());
  ASSERT_EQ(heals.size(), 1U) << dump(b.core().events);
  EXPECT_GE(heals[0], 20);
  EXPECT_LE(heals[0], 50);
  EXPECT_EQ(b.core().state.hero.hp, hp + heals[0]);
  EXPECT_EQ(b.core().state.hero.mp, mp - 3);
}

// What the field takes each frame: each thing once, the felled foes by the
// count added since, another player's items and thefts left to that player.
TEST(BattleSpoils, EachIsHandedOnceAndOtherPlayersKeepTheirs) {
  FixtureData data;
  std::vector<std::string> events;
  auto built = Battle::encounter(data, {{12, 2}}, test::hero_fighter(), test::fixture_setup(events, 1, false));
  ASSERT_TRUE(built);
  Battle& b = **built;
  // The own hero is player 2 and the champion player 1, so the joining fighter becomes mate(0) but
  // belongs to somebody else.
  b.set_players({{who::hero(), 2}});
  Champion champion;
  champion.player = 1;
  champion.fighter = test::hero_fighter();
  b.join_player(champion);
  BattleCore& core = b.core();
  core.used = {{who::hero(), 7}, {who::mate(0), 8}};
  // Thief 1 is the other player's fighter. The theft of item 31 is still reported, with no thief,
  // whereas a used item of that player is left out altogether.
  core.stolen = {{0, 30}, {1, 31}};
  core.state.loot = {17000};
  core.state.defeated_species = {{12, 1}};
  hero::BattleSpoils s = b.take_spoils();
  EXPECT_EQ(s.used, (std::vector<std::pair<std::size_t, std::uint32_t>>{{0, 7}}));
  EXPECT_EQ(s.stolen, (std::vector<std::pair<std::optional<std::size_t>, std::uint32_t>>{{0, 30}, {std::nullopt, 31}}));
  EXPECT_EQ(s.loot, std::vector<std::uint32_t>{17000});
  EXPECT_EQ(s.defeated, (std::vector<std::pair<std::uint32_t, std::uint32_t>>{{12, 1}}));

  core.state.loot.push_back(5);
  // The state holds running totals, not additions. Going from 1 to 2 must hand over one more
  // felled foe, not two.
  core.state.defeated_species = {{12, 2}};
  s = b.take_spoils();
  EXPECT_TRUE(s.used.empty() && s.stolen.empty());
  EXPECT_EQ(s.loot, std::vector<std::uint32_t>{5});
  EXPECT_EQ(s.defeated, (std::vector<std::pair<std::uint32_t, std::uint32_t>>{{12, 1}}));

  const std::optional<hero::HeroBody> body = b.hero_body();
  ASSERT_TRUE(body);
  EXPECT_EQ(body->motion, "start");
  EXPECT_FLOAT_EQ(body->facing, 3.14159274F);
  EXPECT_FALSE(b.hides_hero());
  // Hiding a companion must not hide the hero's body; the answer follows the hero's own flag, on
  // and off.
  b.set_hidden(who::mate(0), true);
  EXPECT_FALSE(b.hides_hero());
  b.set_hidden(who::hero(), true);
  EXPECT_TRUE(b.hides_hero());
  b.set_hidden(who::hero(), false);
  EXPECT_FALSE(b.hides_hero());
}

}  // namespace
}  // namespace lumo::battle
