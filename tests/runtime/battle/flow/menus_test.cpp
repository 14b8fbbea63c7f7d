// The battle's command menus: aiming rules, the spell, ability and item
// lists with their targets, the tactics menu, formation and weapons, the
// examine entry and the end-of-battle question, driven by key scripts.
#include "runtime/battle/flow/menus.hpp"

#include <gtest/gtest.h>

#include "config/language.hpp"
#include "runtime/battle/draw/screen_view.hpp"
#include "runtime/battle/flow/flow.hpp"
#include "support/battle_fixture.hpp"

namespace lumo::battle {
namespace {

using test::at_menu;
using test::FixtureData;
using test::play_out;

// The menu scripts step the battle with no time passing, so a phase change there comes from a key
// press or from play_out. This frame length serves the end-of-battle question, where the battle
// has to play itself out before the question appears. Tests read results in three places: the
// phase after each press, the screen view the player would see, and the orders collected in turns
// once the whole party has chosen.
constexpr float kDt = 1.0F / 30.0F;

// The menus' labels are shown in French.
class French final : public ::testing::Environment {
 public:
  // The language is a program-wide setting, so it is applied once before the first test runs. The
  // string comparisons below depend on it.
  void SetUp() override { config::apply_language(config::Language::builtin(config::Lang::Fr)); }
};
// googletest takes ownership of the environment, so nothing here deletes it. The returned pointer
// is kept just so that the registration runs as an initializer, before main starts the tests.
const auto* const french = ::testing::AddGlobalTestEnvironment(new French);

// Fields not passed here keep their defaults. The side code is one of them, and a test that needs
// it sets it on the returned record.
ActionRecord record(std::uint32_t number, std::uint32_t kind, std::uint8_t reach, std::uint32_t mp, std::string name) {
  ActionRecord a;
  a.number = number;
  a.kind = kind;
  a.reach = reach;
  a.mp = mp;
  a.name = std::move(name);
  return a;
}

// Presses, one a frame.
void press(Battle& b, std::initializer_list<BattleInput> keys) {
  // One update per key matters: two keys in a single input would be one frame, not two steps
  // through the menus. The time step of 0 keeps the presses from advancing any timing.
  for (const BattleInput& k : keys) b.update(k, 0);
}
// Naming one member leaves the other keys released, so each constant is exactly one press.
constexpr BattleInput kConfirm{.confirm = true};
constexpr BattleInput kCancel{.cancel = true};
constexpr BattleInput kUp{.up = true};
constexpr BattleInput kDown{.down = true};

// The index picks the alternative, so comparing with a collected order checks that it is a spell
// as well as its number and target.
Order spell(std::uint32_t n, Target t) {
  return Order{std::in_place_index<order::SPELL>, ActionOrder{n, std::move(t)}};
}
Target friend_slot(std::uint8_t s) {
  // Slot 0 is the hero and the companions follow, counted from 0 on their own: slot 2 becomes
  // who::mate(1).
  return Target{std::in_place_index<target::FRIEND>, s == 0 ? who::hero() : who::mate(s - 1U)};
}

// The queued messages of the battle, in order.
std::vector<std::string> messages(const Battle& b) {
  // Texts are copied and the queue is left as it was, so a test may call this repeatedly. Events
  // of other types are skipped.
  std::vector<std::string> out;
  for (const BattleEvent& e : b.core().events)
    if (const auto* m = std::get_if<ev::Message>(&e)) out.push_back(m->text);
  return out;
}

TEST(SkillAim, KindTargetSideAndAmountChooseTheAim) {
  struct Row {
    std::uint32_t k, t, s;
    std::int32_t a;
    SkillAim aim;
  };
  // Neighbouring rows often differ in one value to show what decides. {3, 2, 0, 5} picks a friend
  // while {3, 2, 0, 0} picks a foe, so for kind 3 a nonzero amount turns the aim to the party. For
  // kind 16 the side does this: {16, 3, 2, 0} takes the friends, {16, 3, 1, 0} all foes. Kind 15
  // stays on the user for targets 2, 3 and 8 alike.
  const Row rows[] = {
      {2, 1, 0, 0, SkillAim::Myself},     {2, 2, 0, 0, SkillAim::PickFriend},  {2, 3, 0, 0, SkillAim::Friends},
      {3, 2, 0, 5, SkillAim::PickFriend}, {3, 2, 0, 0, SkillAim::PickFoe},     {4, 3, 0, 5, SkillAim::Friends},
      {4, 3, 0, 0, SkillAim::AllFoes},    {5, 4, 0, 1, SkillAim::Friends},     {5, 4, 0, 0, SkillAim::PickFoe},
      {5, 9, 0, 0, SkillAim::PickFoe},    {0, 8, 2, 0, SkillAim::PickFriend},  {17, 8, 1, 0, SkillAim::PickFoe},
      {7, 8, 0, 0, SkillAim::Friends},    {13, 8, 0, 0, SkillAim::PickFriend}, {15, 8, 0, 0, SkillAim::Myself},
      {1, 8, 0, 0, SkillAim::PickFoe},    {9, 2, 0, 0, SkillAim::PickFriend},  {16, 2, 2, 0, SkillAim::PickFriend},
      {16, 2, 0, 0, SkillAim::PickFoe},   {15, 2, 0, 0, SkillAim::Myself},     {1, 2, 0, 0, SkillAim::PickFoe},
      {18, 1, 0, 0, SkillAim::Friends},   {1, 1, 0, 0, SkillAim::Myself},      {15, 3, 0, 0, SkillAim::Myself},
      {16, 3, 2, 0, SkillAim::Friends},   {16, 3, 1, 0, SkillAim::AllFoes},    {1, 3, 0, 0, SkillAim::AllFoes},
      {16, 4, 2, 0, SkillAim::Friends},   {16, 4, 1, 0, SkillAim::PickFoe},    {1, 0, 0, 0, SkillAim::PickFoe},
  };
  for (const Row& r : rows)
    EXPECT_EQ(skill_aim(r.k, r.t, r.s, r.a), r.aim) << "K=" << r.k << " T=" << r.t << " S=" << r.s << " A=" << r.a;
}

TEST(MenuRules, SpellListItemAimAndConditionMessages) {
  // The two lists sit on either side of the range edges: 5 is listed and 6 is not, 9 and 10
  // likewise, 23 and 24, then 31 is in where 30 is out, and 64 is the last before 65.
  for (const std::uint32_t k : {1U, 2U, 5U, 7U, 8U, 9U, 16U, 23U, 31U, 39U, 46U, 48U, 64U})
    EXPECT_TRUE(battle_spell(record(1, k, 2, 0, "x"))) << k;
  for (const std::uint32_t k : {0U, 6U, 10U, 24U, 30U, 65U}) EXPECT_FALSE(battle_spell(record(1, k, 2, 0, "x"))) << k;
  // Kind 2 passed above with target 2, so the refusal here comes from the target code alone.
  EXPECT_FALSE(battle_spell(record(1, 2, 7, 0, "x"))) << "target code 7 is never listed";

  // An item with no action still gets an aim, the same 0 as a herb for one member.
  EXPECT_EQ(item_aim(nullptr), 0);
  const auto aim = [](const ActionRecord& a) { return item_aim(&a); };
  // In these four cases the result is built from two choices: kind 1 instead of 2 adds 2, and
  // reach 3 instead of 2 adds 1. The bombs, kind 1 with reach 3, therefore give 3.
  EXPECT_EQ(aim(record(1, 2, 2, 0, "herb")), 0);
  EXPECT_EQ(aim(record(1, 2, 3, 0, "all")), 1);
  EXPECT_EQ(aim(record(1, 1, 2, 0, "bomb")), 2);
  EXPECT_EQ(aim(record(1, 1, 3, 0, "bombs")), 3);
  // Same kind and reach as the herb, which gave 0, so the 2 below is due to the side code.
  ActionRecord sided = record(1, 2, 2, 0, "side");
  sided.side = 1;
  EXPECT_EQ(item_aim(&sided), 2) << "a side code 1 aims at the foes whatever the kind";

  // With no tension, buffs or ailments there is nothing to tell, and null pointers count as having
  // none.
  EXPECT_EQ(condition_message(0, nullptr, nullptr), std::nullopt);
  // Tension 1, 2 and 3 give 59, 58 and 57. From 4 upward the message stays at 56 instead of
  // counting further down.
  for (std::uint8_t t = 1; t <= 6; ++t)
    EXPECT_EQ(condition_message(t, nullptr, nullptr), t >= 4 ? 56U : 60U - t) << int{t};
  struct BuffRow {
    std::size_t stage;
    std::int8_t level;
    std::uint32_t message;
  };
  // Messages come in blocks of four per stage, starting at 31: level 2, 1, -1, -2 in that order.
  // Stage 2 at level -1 is 31 + 2 * 4 + 2 = 41.
  for (const BuffRow& r : std::initializer_list<BuffRow>{
           {0, 1, 32}, {0, 2, 31}, {0, -2, 34}, {0, -1, 33}, {1, 1, 36}, {2, -1, 41}, {2, 2, 39}}) {
    // A fresh set for each row keeps a single level nonzero, so an earlier row cannot decide the
    // message.
    Buffs b{};
    b[r.stage].level = r.level;
    EXPECT_EQ(condition_message(0, &b, nullptr), r.message) << r.stage << " " << int{r.level};
  }
  // The ailments pile up on one object on purpose: each newly added one must win over those
  // already set, so sleep hides venom and venom hides poison.
  Ailments a;
  a.poison = true;
  EXPECT_EQ(condition_message(0, nullptr, &a), 23U);
  a.venom = true;
  EXPECT_EQ(condition_message(0, nullptr, &a), 22U);
  a.sleep = Countdown{2, 0};
  EXPECT_EQ(condition_message(0, nullptr, &a), 7U);
  Buffs plain{};
  EXPECT_EQ(condition_message(0, &plain, &a), 7U) << "plain buffs fall through to the ailments";
}

// A hero who knows the healing spell 12 (3 MP, one member) and the fire spell 30 (2 MP, one foe group).
void add_spells(FixtureData& d) {
  // The map key repeats the record's own number, and the hero's spell list refers to the same
  // number. Kind 2 with target 2 is the pairing that asks for a friend.
  d.actions[12] = record(12, 2, 2, 3, "Soin");
  d.actions[30] = record(30, 1, 4, 2, "Feu");
}

std::unique_ptr<Battle> with_spells(const FixtureData& data, std::vector<std::vector<TurnOrder>>& turns,
                                    std::vector<FoeGroup> groups = {{12, 1}, {40, 2}}) {
  auto b = at_menu(data, std::move(groups), turns);
  // The order of these numbers is the order of the list on screen, so Soin is entry 0 and Feu
  // entry 1 in the key scripts.
  b->core().state.hero.spells = {12, 30};
  b->set_abilities(data, {});
  return b;
}

TEST(BattleMenus, SpellsAreCastOnTheChosenMemberOrFoeGroup) {
  FixtureData data;
  add_spells(data);
  std::vector<std::vector<TurnOrder>> turns;
  auto b = with_spells(data, turns);
  press(*b, {kConfirm, kDown, kConfirm});  // Combattre, Sorts
  ASSERT_EQ(b->phase(), Phase::SkillList);
  EXPECT_EQ(b->view().entries, (std::vector<std::string>{"Soin", "Feu"}));
  press(*b, {kConfirm});
  ASSERT_EQ(b->phase(), Phase::FriendTarget);
  EXPECT_EQ(b->view().entries, std::vector<std::string>{"Hero"});
  press(*b, {kCancel});
  EXPECT_EQ(b->phase(), Phase::SkillList) << "cancel goes back to the spells";
  // The first confirm reopens the target choice, the second takes the hero. With no companions to
  // ask, that completes the party's orders and the turn is handed over at once.
  press(*b, {kConfirm, kConfirm});
  ASSERT_EQ(turns.size(), 1U);
  EXPECT_EQ(turns[0][0].second, spell(12, friend_slot(0)));

  // Feu aims at a group: the bat chosen in FoeTarget names its species.
  play_out(*b);
  // The command menu starts from its first entry again in the new turn, so the same keys reach the
  // spells. The extra down then moves from Soin to Feu.
  press(*b, {kConfirm, kDown, kConfirm, kDown, kConfirm});
  ASSERT_EQ(b->phase(), Phase::FoeTarget);
  // The foes are the rat at 0 and the bats at 1 and 2, so one step down stands on a bat. The order
  // carries the species 40, not that foe's number, which makes it cover both bats.
  press(*b, {kDown, kConfirm});
  ASSERT_EQ(turns.size(), 2U);
  EXPECT_EQ(turns[1][0].second, spell(30, Target{std::in_place_index<target::FOES>, 40U}));
}

TEST(BattleMenus, SpellsNeedTheirMagicPointsAndTheCommandItsList) {
  FixtureData data;
  add_spells(data);
  std::vector<std::vector<TurnOrder>> turns;
  auto b = with_spells(data, turns);
  // Two points are chosen to split the list: short of Soin's 3, exactly enough for Feu's 2.
  b->core().state.hero.mp = 2;
  press(*b, {kConfirm, kDown, kConfirm, kConfirm});
  EXPECT_EQ(b->phase(), Phase::SkillList) << "3 MP for Soin, 2 in hand";
  // Under a zero zone the spell is cast, though the view greys it out.
  b->core().state.status[who::hero()].zero_zone = 1;
  const ScreenView s = screen_view(*b);
  ASSERT_TRUE(s.list);
  EXPECT_FALSE(s.list->entries[0].enabled);
  EXPECT_EQ(s.list->entries[0].detail, "3 PM");
  // The cost may equal what is left: 2 MP against 2 in hand.
  EXPECT_TRUE(s.list->entries[1].enabled);
  // The same confirm that was refused above now goes through with the points unchanged. The greyed
  // entry in the view is therefore not what decides whether a cast is accepted.
  press(*b, {kConfirm});
  EXPECT_EQ(b->phase(), Phase::FriendTarget);

  // A hero without spells: "Sorts" and "Objets" are disabled, and confirming them does nothing.
  std::vector<std::vector<TurnOrder>> turns2;
  auto plain = at_menu(data, {{12, 1}}, turns2);
  press(*plain, {kConfirm, kDown});
  EXPECT_FALSE(plain->command_enabled(SPELLS_ENTRY));
  EXPECT_FALSE(plain->command_enabled(ITEMS_ENTRY));
  EXPECT_TRUE(plain->command_enabled(DEFEND_ENTRY));
  press(*plain, {kConfirm});
  EXPECT_EQ(plain->phase(), Phase::Command);
  // The view has to agree with command_enabled, since the player sees one and the key handling
  // follows the other.
  const ScreenView c = screen_view(*plain);
  ASSERT_TRUE(c.menu);
  EXPECT_EQ(c.menu->title, "Hero");
  EXPECT_FALSE(c.menu->entries[SPELLS_ENTRY].enabled);
  EXPECT_TRUE(c.menu->entries[ATTACK_ENTRY].enabled);
}

// The data of a herb (heals one member) and a bomb (strikes one foe) that the hero carries.
void add_items(FixtureData& d) {
  // The item's number (the map key) and its action's number are separate: item 1 carries action
  // 12. The action's kind and reach are what choose between a member and a foe as the target.
  StockedItem herb;
  herb.noun = Noun::proper("Herbe", false);
  herb.action = record(12, 2, 2, 0, "Soin");
  d.items[1] = herb;
  StockedItem bomb;
  bomb.noun = Noun::proper("Bombe", false);
  bomb.action = record(70, 1, 2, 0, "Boum");
  d.items[9] = bomb;
}

TEST(BattleMenus, ItemsGoToTheChosenMemberOrFoeWhileInStock) {
  FixtureData data;
  add_items(data);
  std::vector<std::vector<TurnOrder>> turns;
  auto b = at_menu(data, {{12, 2}}, turns, 1);
  // Each entry ends with the item number and its count, so this is one herb and two bombs. Orders
  // later name an item by its place in this stock, 0 or 1, not by its number.
  b->stock_pockets({{0, 1, 1}, {0, 9, 2}});
  const BattleInput to_items[] = {kConfirm, kUp, kConfirm};  // Combattre, Objets (wraps up)
  for (const BattleInput& k : to_items) b->update(k, 0);
  ASSERT_EQ(b->phase(), Phase::ItemList);
  const ScreenView s = screen_view(*b);
  ASSERT_TRUE(s.list);
  ASSERT_EQ(s.list->entries.size(), 2U);
  // The list shows the item's own noun, not the name of its action, which is Soin.
  EXPECT_EQ(s.list->entries[0].text, "Herbe");
  // A single piece shows no count; the multiplier appears from two up.
  EXPECT_EQ(s.list->entries[0].detail, "");
  EXPECT_EQ(s.list->entries[1].detail, "×2");
  EXPECT_EQ(s.list->title, "Objets");
  press(*b, {kConfirm});
  ASSERT_EQ(b->phase(), Phase::FriendTarget);
  press(*b, {kDown, kConfirm});  // the herb for the companion
  // The order is planned but no turn has been handed over yet, because the companion still has to
  // choose.
  EXPECT_EQ(b->plans().back().second, (Order{std::in_place_index<order::ITEM>, ItemOrder{0, who::mate(0)}}));
  // Planned items count as used before the turn plays: 1 - 1 leaves no herb for the companion,
  // while both bombs remain.
  EXPECT_FALSE(b->item_in_stock(0)) << "the one herb is planned";
  EXPECT_TRUE(b->item_in_stock(1));
  // The companion has no items of its own; it attacks. Then the hero throws a bomb at foe 1.
  press(*b, {kConfirm, kConfirm});
  ASSERT_EQ(turns.size(), 1U);
  play_out(*b);
  press(*b, {kConfirm, kUp, kConfirm, kDown, kConfirm});
  ASSERT_EQ(b->phase(), Phase::FoeTarget);
  press(*b, {kCancel});
  EXPECT_EQ(b->phase(), Phase::ItemList) << "cancel goes back to the items";
  // The list cursor stayed on the bomb through the cancel, so a confirm alone reopens the foe
  // choice. Down then moves from foe 0 to foe 1.
  press(*b, {kConfirm, kDown, kConfirm});
  EXPECT_EQ(b->plans().back().second, (Order{std::in_place_index<order::ITEM>, ItemOrder{1, who::foe(1)}}));
}

TEST(BattleMenus, TacticsAreSetForOneCompanionOrTheWholePartyButNeverTheHero) {
  FixtureData data;
  std::vector<std::vector<TurnOrder>> turns;
  auto b = at_menu(data, {{12, 1}}, turns, 2);
  // Up from the first entry wraps round to the last, entry 3.
  press(*b, {kUp, kConfirm});  // Tactiques
  ASSERT_EQ(b->phase(), Phase::TacticsMenu);
  ScreenView s = screen_view(*b);
  ASSERT_TRUE(s.menu && s.list);
  EXPECT_EQ(s.menu->cursor, 3U) << "the top menu stands on Tactiques";
  EXPECT_FALSE(s.menu->active);
  EXPECT_EQ(s.list->title, "Tactiques") << "the title of the entry that opened it";
  press(*b, {kConfirm});
  ASSERT_EQ(b->phase(), Phase::TacticsWhom);
  s = screen_view(*b);
  ASSERT_TRUE(s.list);
  // One entry for the whole party and one for each of the two companions; the hero has no entry of
  // his own.
  EXPECT_EQ(s.list->entries.size(), 3U);
  EXPECT_EQ(s.list->entries[0].text, "Toute l'équipe");
  // The fixture's companions bear the name Hero as well. This entry is the first companion.
  EXPECT_TRUE(s.list->entries[1].text.starts_with("Hero")) << s.list->entries[1].text;
  EXPECT_TRUE(s.list->entries[1].text.ends_with("Suivre les ordres")) << s.list->entries[1].text;
  press(*b, {kConfirm});  // the whole party
  ASSERT_EQ(b->phase(), Phase::TacticsWhich);
  // The cursor opens on the tactic in force, 5, so the single up that follows selects 4.
  EXPECT_EQ(b->menu_state().pick, 5U);
  press(*b, {kUp, kConfirm});
  // The first byte is the hero's and stays at 5 even when the whole party is chosen.
  EXPECT_EQ(b->tactics_bytes(), (std::vector<std::uint8_t>{5, 4, 4}));
  // Two downs pass the party and the first companion. The second companion's list opens on its
  // current 4, and two ups bring it to 2.
  press(*b, {kDown, kDown, kConfirm, kUp, kUp, kConfirm});  // the second companion: "Agir avec sagesse"
  EXPECT_EQ(b->tactics_bytes(), (std::vector<std::uint8_t>{5, 4, 2}));
  EXPECT_EQ(b->commanders(), std::vector<Who>{who::hero()}) << "companions on their own tactics take no orders";
  press(*b, {kCancel, kCancel, kCancel});
  EXPECT_EQ(b->phase(), Phase::TopMenu);
}

TEST(BattleMenus, WithoutCompanionsTacticsSaysSoAndComesBack) {
  FixtureData data;
  std::vector<std::vector<TurnOrder>> turns;
  auto b = at_menu(data, {{12, 1}}, turns);
  // The battle holds its texts through a shared pointer, so a changed copy replaces them and any
  // other holder keeps the old ones. The copy is finished before the assignment lets go of the
  // texts it was made from.
  b->core().texts = std::make_shared<BattleTexts>([&] {
    BattleTexts t = *b->core().texts;
    t.texts[NO_COMPANION_TEXT] = "Personne";
    return t;
  }());
  press(*b, {kUp, kConfirm, kConfirm});
  EXPECT_EQ(b->phase(), Phase::Playing);
  EXPECT_EQ(messages(*b), std::vector<std::string>{"Personne"});
  play_out(*b);
  EXPECT_EQ(b->phase(), Phase::TacticsMenu) << "the menu it came from";
  EXPECT_TRUE(turns.empty());
}

TEST(BattleMenus, FormationFlipsGrowTheBackLine) {
  FixtureData data;
  std::vector<std::vector<TurnOrder>> turns;
  auto b = at_menu(data, {{12, 1}}, turns, 1);
  // One flag for a party of two: a member beyond the end counts as standing in front. Flipping the
  // companion must lengthen the list first.
  b->core().back_line = {false};
  press(*b, {kUp, kConfirm, kUp, kConfirm});  // Tactiques, Alignement
  ASSERT_EQ(b->phase(), Phase::Formation);
  press(*b, {kDown, kConfirm});
  EXPECT_EQ(b->core().back_line, (std::vector<bool>{false, true}));
  const ScreenView s = screen_view(*b);
  ASSERT_TRUE(s.list);
  EXPECT_EQ(s.list->entries[0].text, "Hero  Avant");
  EXPECT_EQ(s.list->entries[1].text, "Hero  Arrière");
  // The cursor is still on the companion, so a second confirm undoes the first. The list keeps its
  // new length of two.
  press(*b, {kConfirm});
  EXPECT_EQ(b->core().back_line, (std::vector<bool>{false, false}));
}

TEST(BattleMenus, WeaponsArePutOnTakenOffAndStick) {
  FixtureData data;
  std::vector<std::vector<TurnOrder>> turns;
  auto b = at_menu(data, {{12, 1}}, turns);
  constexpr std::uint32_t kSword = 20001, kAxe = 20002, kCursed = 20003, kStaff = 20501;
  std::map<std::uint32_t, Battle::WeaponInfo> info;
  // The number is the attack the weapon adds, and the last flag marks one that cannot be taken off
  // again.
  info[kSword] = {Noun::proper("Epee", false), 10, std::nullopt, false};
  info[kAxe] = {Noun::proper("Hache", false), 25, std::nullopt, false};
  info[kCursed] = {Noun::proper("Maudite", false), 5, std::nullopt, true};
  // The fixture's attack figure is taken to include the sword's 10 already. Placing the piece here
  // does not add it; the equip calls below move the figure by differences.
  b->core().state.hero.gear.weapon = Piece{kSword, 0, 0, {}, 0};
  // The bag lists a weapon and its count. The mask has one bit per party slot, so 0b10 allows slot
  // 1 and refuses the hero in slot 0; weapons without a mask are open to him.
  b->set_weapons({kSword}, {{kAxe, 2}, {kCursed, 1}, {kStaff, 1}, {17000, 3}}, {{kStaff, 0b10}}, info);
  EXPECT_EQ(b->bag_weapons().size(), 3U) << "no weapon kind: not a weapon";
  EXPECT_EQ(b->gear_kinds(0), std::vector<std::uint8_t>{0}) << "the staff is not the hero's to wear";
  // The weapon in hand comes first, then the bag in its own order.
  EXPECT_EQ(b->gear_choices(0, 0), (std::vector<std::uint32_t>{kSword, kAxe, kCursed}));

  // Tactiques, Équipement: the hero alone goes straight to his weapon kinds.
  press(*b, {kUp, kConfirm, kDown, kConfirm});
  ASSERT_EQ(b->phase(), Phase::GearWhich);
  press(*b, {kConfirm});
  ASSERT_EQ(b->phase(), Phase::GearHand);
  ScreenView s = screen_view(*b);
  ASSERT_TRUE(s.list);
  EXPECT_EQ(s.list->entries[0].text, "Epee  (É)");
  EXPECT_EQ(s.list->entries[1].text, "Hache ×2");
  press(*b, {kDown, kConfirm});
  const std::int32_t attack = test::hero_fighter().attack;
  // The sword's 10 comes off and the axe's 25 goes on, a gain of 15.
  EXPECT_EQ(b->core().state.hero.attack, attack + 15);
  EXPECT_EQ(b->held_weapons()[0], kAxe);
  EXPECT_EQ(b->core().state.hero.gear.weapon->id, kAxe);
  EXPECT_EQ(b->core().state.hero.gear.weapon_noun->name, "Hache");
  // The axe drops from 2 to 1 in its place, while the sword, which had no entry, is appended at
  // the end.
  EXPECT_EQ(b->bag_weapons(),
            (std::vector<std::pair<std::uint32_t, std::uint32_t>>{{kAxe, 1}, {kCursed, 1}, {kStaff, 1}, {kSword, 1}}));
  play_out(*b);
  EXPECT_EQ(b->phase(), Phase::TacticsMenu);

  // Equipping what is already held means putting it away. The attack falls to the bare figure, 10
  // below the start, and the bag is back at two axes.
  b->equip(0, kAxe);  // taking it off
  EXPECT_EQ(b->held_weapons()[0], std::nullopt);
  EXPECT_EQ(b->core().state.hero.attack, attack - 10);
  EXPECT_FALSE(b->core().state.hero.gear.weapon);
  EXPECT_EQ(b->bag_weapons()[0], (std::pair<std::uint32_t, std::uint32_t>{kAxe, 2}));

  b->equip(0, kCursed);
  // The refused sword leaves no trace in the record of changes, whose last entry is still the
  // cursed weapon.
  b->equip(0, kSword);
  EXPECT_EQ(b->held_weapons()[0], kCursed) << "a sticking weapon stays in hand";
  EXPECT_EQ(b->weapon_changes().back(), (std::pair<std::uint8_t, std::optional<std::uint32_t>>{0, kCursed}));
  const std::vector<std::string> said = messages(*b);
  ASSERT_GE(said.size(), 3U);
  EXPECT_EQ(said[said.size() - 3], "T#20 a=Hero i=Maudite");
  EXPECT_EQ(said[said.size() - 2], "T#36 a=Hero i=Maudite");
  EXPECT_EQ(said.back(), "T#37 a=Hero i=Maudite");
  // Axe on, axe off and cursed weapon on make three. Taking the spoils empties what is handed
  // over, but weapon_changes keeps the full record for the battle.
  EXPECT_EQ(b->take_spoils().weapon_changes.size(), 3U);
  EXPECT_TRUE(b->take_spoils().weapon_changes.empty()) << "each change is handed once";
  EXPECT_EQ(b->weapon_changes().size(), 3U);
}

// A weapon in hand is never lost: with 99 of it in the bag already, neither
// putting another on nor taking it off is done, and the player is told why.
TEST(BattleMenus, AFullBagKeepsTheWeaponInHand) {
  FixtureData data;
  std::vector<std::vector<TurnOrder>> turns;
  auto b = at_menu(data, {{12, 1}}, turns);
  constexpr std::uint32_t kSword = 20001, kAxe = 20002;
  std::map<std::uint32_t, Battle::WeaponInfo> info;
  info[kSword] = {Noun::proper("Epee", false), 10, std::nullopt, false};
  info[kAxe] = {Noun::proper("Hache", false), 25, std::nullopt, false};
  b->core().state.hero.gear.weapon = Piece{kSword, 0, 0, {}, 0};
  const std::int32_t attack = b->core().state.hero.attack;
  // The two choices cover both ways a sword would return to the bag: kAxe swaps it out, kSword
  // takes it off.
  for (const std::uint32_t choice : {kAxe, kSword}) {
    // Setting the weapons again in each round gives both choices the same starting bag.
    b->set_weapons({kSword}, {{kSword, 99}, {kAxe, 1}}, {}, info);
    b->equip(0, choice);
    EXPECT_EQ(b->held_weapons()[0], kSword) << choice;
    EXPECT_EQ(b->core().state.hero.gear.weapon->id, kSword);
    EXPECT_EQ(b->core().state.hero.attack, attack);
    EXPECT_EQ(b->bag_weapons(), (std::vector<std::pair<std::uint32_t, std::uint32_t>>{{kSword, 99}, {kAxe, 1}}));
    EXPECT_TRUE(b->weapon_changes().empty());
    EXPECT_EQ(messages(*b).back(), "Le sac est plein : Epee ne peut pas y retourner.");
  }
  // One fewer in the bag: the change is made.
  b->set_weapons({kSword}, {{kSword, 98}, {kAxe, 1}}, {}, info);
  b->equip(0, kAxe);
  EXPECT_EQ(b->held_weapons()[0], kAxe);
  // 98 + 1 reaches exactly 99, which is still allowed. The last axe left the bag, and its entry
  // goes with it instead of staying at zero.
  EXPECT_EQ(b->bag_weapons(), (std::vector<std::pair<std::uint32_t, std::uint32_t>>{{kSword, 99}}));
}

TEST(BattleMenus, ExamineNamesEachFoesConditionOrTheStrongestFoe) {
  FixtureData data;
  data.monsters[40].grade = 3;
  std::vector<std::vector<TurnOrder>> turns;
  auto b = at_menu(data, {{12, 1}, {40, 1}}, turns);
  // The expected numbers follow the condition rules tested above: tension 2 gives 60 - 2 = 58, and
  // poison gives 23.
  b->core().state.tension[who::foe(0)] = 2;
  b->core().state.status[who::foe(1)].poison = true;
  press(*b, {kDown, kDown, kConfirm});
  EXPECT_EQ(b->phase(), Phase::Playing);
  EXPECT_EQ(messages(*b), (std::vector<std::string>{"E#58 a=Foe0", "E#23 a=Foe1"}));
  play_out(*b);
  EXPECT_EQ(b->phase(), Phase::TopMenu);
  EXPECT_TRUE(turns.empty()) << "examining takes no turn";

  // In plain condition the strongest foe is named: 2 or 3 for several foes, 62 when they are surprised.
  b->core().state.tension.clear();
  b->core().state.status.clear();
  // Calling examine directly skips the menu. play_out has emptied the queue by now, so exactly one
  // message is expected.
  b->examine();
  const std::vector<std::string> said = messages(*b);
  ASSERT_EQ(said.size(), 1U);
  // Either wording is accepted for several foes; what is pinned is that the foe named is Foe1.
  EXPECT_TRUE(said[0] == "E#2 a=Foe1" || said[0] == "E#3 a=Foe1") << said[0];
  play_out(*b);
  b->core().state.foes_surprised = true;
  b->examine();
  EXPECT_EQ(messages(*b), std::vector<std::string>{"E#62 a=Foe1"});
}

TEST(BattleQuestion, TheVictoryWaitsForTheAnswerWhichTheTickNeverGives) {
  FixtureData data;
  std::vector<std::string> events;
  BattleSetup setup = test::fixture_setup(events, 7, true);
  auto built = Battle::encounter(data, {{12, 1}}, test::hero_fighter(), std::move(setup));
  ASSERT_TRUE(built);
  Battle& b = **built;
  // The field hands the question over as it starts a legendary battle.
  static_cast<hero::BattleApi&>(b).set_question({"Ann", "Bob"}, 400, 2);
  // The frame limit and the check for Over make a battle that skips the question fail the next
  // assertion instead of looping forever.
  for (int f = 0; f < 5000 && b.phase() != Phase::YesNo && b.phase() != Phase::Over; ++f) b.update({}, kDt);
  ASSERT_EQ(b.phase(), Phase::YesNo);
  // Sixty frames are two seconds with no key pressed, during which the question must stay open.
  for (int f = 0; f < 60; ++f) b.update({}, kDt);
  EXPECT_EQ(b.phase(), Phase::YesNo) << "the automatic tick never answers";
  const ScreenView s = screen_view(b);
  ASSERT_TRUE(s.question);
  EXPECT_EQ(s.question->answer, 0U);
  // Answer 0 is yes and 1 is no. Going down and back up shows that the cursor moves without
  // settling anything until confirm.
  b.update({.down = true}, kDt);
  EXPECT_EQ(screen_view(b).question->answer, 1U);
  b.update({.up = true}, kDt);
  b.update({.confirm = true}, kDt);
  EXPECT_EQ(b.legend_end(), std::optional<bool>(true));
  EXPECT_EQ(b.core().state.exp, 0U) << "a yes gives up the battle's experience";
  const std::vector<std::string> said = messages(b);
  ASSERT_GE(said.size(), 3U);
  EXPECT_EQ(said[1], "R#31 a=Foe0 t=Hero v=3");
  EXPECT_EQ(said[2], "R#32 x=Ann");
  std::optional<hero::Outcome> outcome;
  // The answer does not end the battle by itself: its messages still have to play before an
  // outcome is returned.
  for (int f = 0; f < 5000 && !outcome; ++f) outcome = b.update({}, kDt);
  EXPECT_EQ(outcome, hero::Outcome::Won);
  EXPECT_EQ(b.take_result().legend_end, std::optional<bool>(true)) << "the answer goes back to the field";
}

}  // namespace
}  // namespace lumo::battle
