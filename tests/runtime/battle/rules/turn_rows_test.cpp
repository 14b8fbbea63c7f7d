// Whole turns worked out by hand, draw by draw: each row gives the battle, the
// orders and every draw in order, and expects every event of the turn.
#include <functional>

#include <gtest/gtest.h>

#include "runtime/battle/rules/conditions.hpp"
#include "runtime/battle/rules/turn.hpp"
#include "support/battle_rules_fakes.hpp"

namespace lumo::battle {
namespace {

using test::add_action;
using test::BattleBuilder;
using test::FakeWording;
using test::ScriptDraws;
using test::take_events;

// The foe's every slot holds the action.
void foe_uses(BattleCore& core, std::uint16_t action) {
  core.behaviours.assign(core.state.foes.size(), FoeBehaviour{});
  for (FoeBehaviour& b : core.behaviours) b.slots.fill(action);
}

// A second foe, fallen and out.
void battle_two_foes(BattleCore& core) {
  Foe second = core.state.foes[0];
  second.hp = 0;
  second.out = true;
  core.state.foes.push_back(second);
  core.foe_nouns.push_back(core.foe_nouns[0]);
}

// A second foe, standing.
void battle_two_standing_foes(BattleCore& core) {
  core.state.foes.push_back(core.state.foes[0]);
  core.foe_nouns.push_back(core.foe_nouns[0]);
}

// A foe action that only says its message.
constexpr std::uint16_t WAITS = 960;

struct Row {
  std::string_view name;
  std::function<void(BattleCore&)> setup;
  std::vector<TurnOrder> orders;
  std::vector<float> draws;
  std::string_view events;
  std::function<void(const BattleCore&)> check;
};

const Order DEFEND{std::in_place_index<order::DEFEND>};

TEST(BattleTurnRows, WorkedByHand) {
  const std::vector<Row> rows{
      {
          // Speeds, the foe's slot; the hero's start, its readiness (50 ≥ 1); the foe's start and its heal draw.
          "a foe heals itself",
          [](BattleCore& c) {
            add_action(c, ActionRecord{.number = 900, .kind = 2, .message = 70, .name = "Soin", .amount = 30});
            foe_uses(c, 900);
            c.state.foes[0].hp = 50;
          },
          {{who::hero(), DEFEND}},
          {0.9F, 0.1F, 0.0F, 0.5F, 0.5F, 0.5F, 0.5F},
          "Clear\nMsg S#10 a=Hero\nMotion Hero guard loop\nClear\nMsg #70 a=Foe0 x=Soin\nSound 101 100\n"
          "Motion Foe0 magic once wait\nHp Foe0 80\nMsg #569 a=Foe0 t=Foe0 v=30\n",
          [](const BattleCore& c) { EXPECT_EQ(c.state.foes[0].hp, 80); },
      },
      {
          // The foe aims its one-fighter action while it plans (one draw), the lowering then picks its
          // one target (one draw); the end of turn draws once per buff kind.
          "a foe lowers the hero's defence",
          [](BattleCore& c) {
            add_action(c,
                       ActionRecord{.number = 901, .kind = 4, .message = 90, .name = "Baisse", .reach = 2, .step = -1});
            foe_uses(c, 901);
          },
          {{who::hero(), DEFEND}},
          {0.9F, 0.1F, 0.0F, 0.5F, 0.5F, 0.5F, 0.5F, 0.3F, 0.5F, 0.5F, 0.5F},
          "Clear\nMsg S#10 a=Hero\nMotion Hero guard loop\nClear\nMsg #90 a=Foe0 x=Baisse\nSound 101 100\n"
          "Motion Foe0 magic once wait\nMsg #61 t=Hero\n",
          [](const BattleCore& c) {
            EXPECT_EQ(buff_level(c, who::hero(), buff::DEFENCE), -1);
            EXPECT_EQ(c.state.buffs.at(who::hero())[buff::DEFENCE].count, 5);
          },
      },
      {
          // Three speeds (hero, companion, foe); the heal draws once for its one target.
          "the hero heals a companion with a spell",
          [](BattleCore& c) {
            add_action(c, ActionRecord{.number = 957, .kind = 2, .mp = 4, .message = 23, .amount = 40});
            c.state.companions[0].hp = 30;
          },
          {{who::hero(), Order{std::in_place_index<order::SPELL>,
                               ActionOrder{957, Target{std::in_place_index<target::FRIEND>, who::mate(0)}}}},
           {who::mate(0), DEFEND}},
          {0.9F, 0.5F, 0.1F, 0.0F, 0.5F, 0.5F, 0.5F, 0.5F, 0.5F, 0.5F},
          "Clear\nMsg #23 a=Hero t=Mate0 x=\nMp Hero 46\nSound 101 100\nMotion Hero magic once wait\n"
          "Popup Mate0 2 40\nHp Mate0 70\nMsg #569 a=Mate0 t=Mate0 v=40\nClear\nMsg S#10 a=Mate0\n"
          "Motion Mate0 guard loop\nClear\nMsg #960 a=Foe0\n",
          [](const BattleCore& c) {
            EXPECT_EQ(c.state.companions[0].hp, 70);
            EXPECT_EQ(c.state.hero.mp, 46);
          },
      },
      {
          // The herb's two draws (0 and 0.5: exactly its 30).
          "the hero eats a herb",
          [](BattleCore& c) {
            c.state.hero.hp = 20;
            c.items = {
                BattleItem{Noun::proper("Herbe", false), who::hero(), ItemHeal{30, 30, 0, 100, true}, 5, 2, false}};
          },
          {{who::hero(), Order{std::in_place_index<order::ITEM>, ItemOrder{0, who::hero()}}}},
          {0.9F, 0.1F, 0.0F, 0.5F, 0.0F, 0.5F, 0.5F, 0.5F},
          "Clear\nMsg #70 a=Hero i=Herbe\nMotion Hero item once wait\nSound 101 101\nPopup Hero 2 30\nHp Hero 50\n"
          "Msg #569 a=Hero t=Hero v=30\nClear\nMsg #960 a=Foe0\n",
          [](const BattleCore& c) {
            EXPECT_EQ(c.state.hero.hp, 50);
            EXPECT_EQ(c.items[0].count, 1);
          },
      },
      {
          // The drain picks among the fighters with magic (one draw), then draws its amount.
          "a foe drains the hero's magic",
          [](BattleCore& c) {
            add_action(c, ActionRecord{.number = 902,
                                       .kind = 57,
                                       .message = 40,
                                       .name = "Drain",
                                       .amount = 20,
                                       .result_messages = {41, 0}});
            foe_uses(c, 902);
          },
          {{who::hero(), DEFEND}},
          {0.9F, 0.1F, 0.0F, 0.5F, 0.5F, 0.5F, 0.5F, 0.5F},
          "Clear\nMsg S#10 a=Hero\nMotion Hero guard loop\nClear\nMsg #40 a=Foe0 t=Hero x=Drain\nSound 101 100\n"
          "Motion Foe0 magic once wait\nMp Hero 30\nMsg #41 a=Foe0 t=Hero v=20\n",
          [](const BattleCore& c) { EXPECT_EQ(c.state.hero.mp, 30); },
      },
      {
          // Kind 74 raises defence, then attack; the end of turn draws three times for the hero's buffs.
          "the hero steels itself",
          [](BattleCore& c) { add_action(c, ActionRecord{.number = 958, .kind = 74, .message = 24}); },
          {{who::hero(), Order{std::in_place_index<order::ABILITY>, ActionOrder{958, Target{MyselfTarget{}}}}}},
          {0.9F, 0.1F, 0.0F, 0.5F, 0.5F, 0.5F, 0.5F, 0.5F, 0.5F},
          "Clear\nMsg #24 a=Hero t=Hero x=\nSound 101 100\nMotion Hero magic once wait\nMsg #60 t=Hero\n"
          "Msg #73 t=Hero\nClear\nMsg #960 a=Foe0\n",
          [](const BattleCore& c) {
            EXPECT_EQ(buff_level(c, who::hero(), buff::ATTACK), 1);
            EXPECT_EQ(c.state.buffs.at(who::hero())[buff::ATTACK].count, 4);
          },
      },
      {
          "a foe calls for help, and nobody comes",
          [](BattleCore& c) {
            add_action(c, ActionRecord{.number = 903, .kind = 11, .message = 55, .name = "Appel"});
            foe_uses(c, 903);
          },
          {{who::hero(), DEFEND}},
          {0.9F, 0.1F, 0.0F, 0.5F, 0.5F, 0.5F},
          "Clear\nMsg S#10 a=Hero\nMotion Hero guard loop\nClear\nMsg #55 a=Foe0 x=Appel\nMotion Foe0 magic once\n"
          "Msg #57\n",
          [](const BattleCore& c) { EXPECT_EQ(c.state.foes.size(), 1U); },
      },
      {
          "a foe short of magic points",
          [](BattleCore& c) {
            add_action(c, ActionRecord{.number = 904, .mp = 20, .fail_message = 66});
            foe_uses(c, 904);
            c.behaviours[0].mp = 5;
          },
          {{who::hero(), DEFEND}},
          {0.9F, 0.1F, 0.0F, 0.5F, 0.5F, 0.5F},
          "Clear\nMsg S#10 a=Hero\nMotion Hero guard loop\nClear\nMsg #66 a=Foe0\nMsg #31\n",
          [](const BattleCore& c) { EXPECT_FALSE(c.state.foe_mp.contains(0)); },
      },
      {
          // The dazzle's target is picked while the foe plans (one draw); at the end the new ward counts
          // down once (one draw).
          "a foe dazzles the hero",
          [](BattleCore& c) {
            add_action(c, ActionRecord{.number = 905,
                                       .kind = 19,
                                       .message = 85,
                                       .name = "Eblouir",
                                       .reach = 2,
                                       .step = 1,
                                       .party_message = 80});
            foe_uses(c, 905);
          },
          {{who::hero(), DEFEND}},
          {0.9F, 0.1F, 0.0F, 0.5F, 0.5F, 0.5F, 0.5F, 0.5F},
          "Clear\nMsg S#10 a=Hero\nMotion Hero guard loop\nClear\nMsg #85 a=Foe0 x=Eblouir\nSound 101 100\n"
          "Motion Foe0 magic once wait\nMsg #80 a=Foe0 t=Hero\n",
          [](const BattleCore& c) {
            EXPECT_EQ(c.state.wards.at(who::hero()).dazzle, (Ward{true, 3, 0}));
            EXPECT_EQ(c.state.wards.at(who::hero()).dazzle_kind, 1);
          },
      },
      {
          "a foe's spell is sealed by its fizzle ward",
          [](BattleCore& c) {
            add_action(c, ActionRecord{.number = 906, .kind = 3, .spell = true, .name = "Up", .reach = 1, .step = 1});
            foe_uses(c, 906);
            c.state.wards[who::foe(0)].fizzle = Ward{true, 3, 0};
          },
          {{who::hero(), DEFEND}},
          {0.9F, 0.1F, 0.0F, 0.5F, 0.5F, 0.5F, 0.5F},
          "Clear\nMsg S#10 a=Hero\nMotion Hero guard loop\nClear\nClear\nMsg #29 a=Foe0 x=Up\n",
          [](const BattleCore& c) {
            EXPECT_EQ(buff_level(c, who::foe(0), buff::ATTACK), 0);
            EXPECT_EQ(c.state.wards.at(who::foe(0)).fizzle.count, 2);
          },
      },
      {
          "a foe psyches itself up",
          [](BattleCore& c) { foe_uses(c, 161); },
          {{who::hero(), DEFEND}},
          {0.9F, 0.1F, 0.0F, 0.5F, 0.5F, 0.5F},
          "Clear\nMsg S#10 a=Hero\nMotion Hero guard loop\nClear\nMsg #48 a=Foe0\nMotion Foe0 tameru once\n"
          "Popup Foe0 4 5\nMsg #49 t=Foe0\n",
          [](const BattleCore& c) { EXPECT_EQ(tension_of(c, who::foe(0)), 1); },
      },
      {
          // Only the standing foe draws a speed and plans; the revival draws the one fallen foe.
          "a foe brings a fallen one back",
          [](BattleCore& c) {
            battle_two_foes(c);
            add_action(c, ActionRecord{.number = 907, .kind = 18, .message = 62, .second_message = 63});
            foe_uses(c, 907);
          },
          {{who::hero(), DEFEND}},
          {0.9F, 0.1F, 0.0F, 0.5F, 0.5F, 0.5F, 0.5F},
          "Clear\nMsg S#10 a=Hero\nMotion Hero guard loop\nClear\nMsg #62 a=Foe0\nSound 101 100\n"
          "Motion Foe0 magic once wait\nHp Foe1 100\nNewFoe Foe1\nMsg #63 t=Foe1\n",
          [](const BattleCore& c) {
            EXPECT_EQ(c.state.foes[1].hp, 100);
            EXPECT_FALSE(c.state.foes[1].out);
          },
      },
      {
          // A weapon strike of 60 on 40: two draws, 20.
          "the hero strikes with an ability",
          [](BattleCore& c) { add_action(c, ActionRecord{.number = 908, .kind = 1, .message = 25}); },
          {{who::hero(), Order{std::in_place_index<order::ABILITY>,
                               ActionOrder{908, Target{std::in_place_index<target::FOE>, std::uint64_t{0}}}}}},
          {0.9F, 0.1F, 0.0F, 0.5F, 0.5F, 0.5F, 0.5F, 0.5F},
          "Clear\nMsg #25 a=Hero x=\nSound 101 100\nMotion Hero magic once wait\nMotion Foe0 damage once\n"
          "Popup Foe0 0 20\nMsg #5 t=Foe0 v=20\n"
          "Hp Foe0 80\nClear\nMsg #960 a=Foe0\n",
          [](const BattleCore& c) { EXPECT_EQ(c.state.foes[0].hp, 80); },
      },
      {
          // The companion's tactic draws nothing and picks the plain attack (20 of 100): no dodge, no
          // block, the blow's two draws and no critical.
          "a companion attacks by its tactic",
          [](BattleCore&) {},
          {{who::hero(), DEFEND}, {who::mate(0), std::nullopt}},
          {0.9F, 0.5F, 0.1F, 0.0F, 0.5F, 0.5F, 0.5F, 0.9F, 0.9F, 0.5F, 0.5F, 0.5F, 0.5F, 0.5F},
          "Clear\nMsg S#10 a=Hero\nMotion Hero guard loop\nClear\nMsg #1 a=Mate0\nCamera Mate0 3 Foe0\nSound 101 7\n"
          "Move Mate0 0 0 1.6 0.3\nSound 101 40\n"
          "Motion Mate0 attack1a once wait\nSound 101 85\nSound 101 30\nMark Foe0 1\nMotion Foe0 damage once\n"
          "Popup Foe0 0 20\nMsg #5 t=Foe0 v=20\nHp Foe0 80\nClear\nMsg #960 a=Foe0\n",
          [](const BattleCore& c) { EXPECT_EQ(c.state.foes[0].hp, 80); },
      },
      {
          // Mending 40 sits halfway along 20-60: base 30 + 20 × 0.5 = 40; the draw 0.75 adds 0.5 × 4 (42).
          "the hero casts a spell on a foe",
          [](BattleCore& c) {
            add_action(c, ActionRecord{.number = 959,
                                       .kind = 1,
                                       .mp = 6,
                                       .message = 26,
                                       .name = "Feu",
                                       .amount = 30,
                                       .amount_high = 50,
                                       .stat_low = 20,
                                       .stat_high = 60,
                                       .spread = 4,
                                       .power_stat = 2,
                                       .scaled = true});
            c.state.hero.mending = 40;
          },
          {{who::hero(), Order{std::in_place_index<order::SPELL>,
                               ActionOrder{959, Target{std::in_place_index<target::FOE>, std::uint64_t{0}}}}}},
          {0.9F, 0.1F, 0.0F, 0.5F, 0.75F, 0.5F, 0.5F},
          "Clear\nMsg #26 a=Hero x=Feu\nMp Hero 44\nSound 101 100\nMotion Hero magic once wait\n"
          "Motion Foe0 damage once\nPopup Foe0 0 42\nMsg #5 t=Foe0 v=42\nHp Foe0 58\nClear\nMsg #960 a=Foe0\n",
          [](const BattleCore& c) {
            EXPECT_EQ(c.state.foes[0].hp, 58);
            EXPECT_EQ(c.state.hero.mp, 44);
          },
      },
      {
          // Three speeds (the second foe is faster), two slots, the hero's start; two draws per foe
          // struck: 20 + 0.5 × 20 + 5 × 0 = 30, then 20 + 0.25 × 20 + 5 × 0.5 = 27.5 (27).
          "the hero throws a bomb at every foe",
          [](BattleCore& c) {
            battle_two_standing_foes(c);
            foe_uses(c, WAITS);
            auto actions = std::make_shared<ActionTable>();
            (*actions)[6] =
                ActionRecord{.number = 71, .kind = 1, .amount = 20, .amount_high = 40, .spread = 5, .reach = 3};
            c.item_actions = actions;
            c.items = {BattleItem{Noun::proper("Bombe", false), who::hero(), std::nullopt, 6, 3, false}};
          },
          {{who::hero(), Order{std::in_place_index<order::ITEM>, ItemOrder{0, who::foe(0)}}}},
          {0.9F, 0.1F, 0.2F, 0.0F, 0.0F, 0.5F, 0.5F, 0.5F, 0.25F, 0.75F, 0.5F, 0.5F, 0.5F},
          "Clear\nMsg #71 a=Hero i=Bombe\nMotion Hero item once wait\n"
          "Motion Foe0 damage once\nPopup Foe0 0 30\nMsg #5 t=Foe0 v=30\nHp Foe0 70\nMotion Foe1 damage once\nPopup "
          "Foe1 0 27\nMsg #5 t=Foe1 v=27\nHp Foe1 73\nClear\nMsg #960 a=Foe1\nClear\nMsg #960 "
          "a=Foe0\n",
          [](const BattleCore& c) {
            EXPECT_EQ(c.state.foes[0].hp, 70);
            EXPECT_EQ(c.state.foes[1].hp, 73);
            EXPECT_EQ(c.items[0].count, 2);
            EXPECT_EQ(c.used, (std::vector<std::pair<Who, std::uint32_t>>{{who::hero(), 6}}));
          },
      },
      {
          // The companion's tactic (follow orders) finds the hero at 30 of 100 and its one heal (40 < 70
          // missing, the best it has): a spell on the hero, paid with 4 magic points; the heal draws once.
          "a companion's tactic spends magic on a heal",
          [](BattleCore& c) {
            add_action(c, ActionRecord{.number = 957, .kind = 2, .mp = 4, .message = 23, .amount = 40, .reach = 2});
            c.state.companions[0].spells = {957};
            c.state.hero.hp = 30;
          },
          {{who::hero(), DEFEND}, {who::mate(0), std::nullopt}},
          {0.9F, 0.5F, 0.1F, 0.0F, 0.5F, 0.5F, 0.5F, 0.5F, 0.5F, 0.5F},
          "Clear\nMsg S#10 a=Hero\nMotion Hero guard loop\nClear\nMsg #23 a=Mate0 t=Hero x=\nMp Mate0 46\nSound 101 "
          "100\n"
          "Motion Mate0 magic once wait\nPopup Hero 2 40\nHp Hero 70\nMsg #569 a=Hero t=Hero v=40\nClear\nMsg #960 "
          "a=Foe0\n",
          [](const BattleCore& c) {
            EXPECT_EQ(c.state.hero.hp, 70);
            EXPECT_EQ(c.state.companions[0].mp, 46);
          },
      },
      {
          // Speeds, the foe's slot, the hero's start; the party is too weak to leave for sure, so the
          // try draws its percentage (99: above the first try's 25); then the foe's start.
          "the hero fails to flee",
          [](BattleCore& c) { c.state.foes[0].fighter.attack = 500; },
          {{who::hero(), Order{std::in_place_index<order::FLEE>}}},
          {0.9F, 0.1F, 0.0F, 0.5F, 0.99F, 0.5F},
          "Clear\nMsg S#3 a=Hero\nClear\nMsg #960 a=Foe0\n",
          [](const BattleCore& c) { EXPECT_EQ(c.state.flee_tries, 1U); },
      },
  };
  FakeWording wording;
  for (const Row& row : rows) {
    BattleCore core = BattleBuilder{}.mates(row.name.find("companion") != std::string_view::npos ? 1 : 0).build();
    add_action(core, ActionRecord{.number = WAITS, .message = WAITS});
    foe_uses(core, WAITS);
    row.setup(core);
    {
      ScriptDraws draws(row.draws);
      Rules r{core, draws, wording};
      resolve_turn(r, {}, row.orders);
      EXPECT_EQ(take_events(core), row.events) << row.name;
      EXPECT_EQ(draws.left(), 0U) << row.name;
    }
    row.check(core);
  }
}

// The foes' free turn after an ambush: the hero without a pair still draws its
// speed, then only the foe takes its turn (its start, its message).
TEST(BattleTurnRows, AmbushByHand) {
  BattleCore core = BattleBuilder{}.build();
  add_action(core, ActionRecord{.number = WAITS, .message = WAITS});
  foe_uses(core, WAITS);
  core.state.status[who::hero()].sleep = {3, 0};
  FakeWording wording;
  ScriptDraws draws{0.9F, 0.1F, 0.0F, 0.5F};
  Rules r{core, draws, wording};
  RuleHooks hooks;
  hooks.foes_only = true;
  resolve_turn(r, hooks, {});
  EXPECT_EQ(take_events(core), "Clear\nMsg #960 a=Foe0\n");
  EXPECT_EQ(draws.left(), 0U);
  EXPECT_EQ(core.state.status.at(who::hero()).sleep, (Countdown{3, 0})) << "a sleeper's count waits for its turn";
}

}  // namespace
}  // namespace lumo::battle
