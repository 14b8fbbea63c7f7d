// Companion tactics: the order a fighter without a command gives itself.
#include "runtime/battle/rules/tactics.hpp"

#include <gtest/gtest.h>

#include "runtime/battle/rules/host.hpp"
#include "runtime/battle/rules/party_actions.hpp"
#include "support/battle_rules_fakes.hpp"

namespace lumo::battle {
namespace {

using test::add_action;
using test::BattleBuilder;
using test::FakeWording;
using test::ScriptDraws;

struct Fixture {
  BattleCore core = BattleBuilder{}.mates(2).foes(2).build();
  HpMap hp;
  FoeHp foe_hp{100, 100};
  GoneFlags foe_gone{0, 0};
  Fixture() {
    hp = test::hp_of(core);
    add_action(core, ActionRecord{.number = 1001, .kind = 2, .mp = 3, .amount = 30, .reach = 2});
    add_action(core, ActionRecord{.number = 1002, .kind = 2, .mp = 8, .amount = 30, .reach = 3});
    add_action(core, ActionRecord{.number = 1003, .kind = 1, .mp = 10, .amount = 40, .power_stat = 1, .reach = 2});
    for (Fighter* f : {&core.state.hero, &core.state.companions[0], &core.state.companions[1]}) {
      f->spells = {1001, 1002, 1003};
    }
  }
  Order order(Tactic tactic, std::initializer_list<float> draws = {}, const Who& who = who::mate(0)) {
    ScriptDraws script(draws);
    FakeWording wording;
    Rules r{core, script, wording};
    return tactic_order(r, who, tactic, hp, foe_hp, foe_gone);
  }
};

Order spell(std::uint32_t n, Target aim) { return Order{std::in_place_index<order::SPELL>, ActionOrder{n, aim}}; }
const Target FRIENDS{FriendsTarget{}};

TEST(BattleTactics, BytesAndTheHero) {
  EXPECT_EQ(tactic_from_byte(9), Tactic::FollowOrders);
  EXPECT_EQ(tactic_byte(tactic_from_byte(2)), 2);
  BattleCore core = BattleBuilder{}.mates(3).build();
  core.tactics = {0, 3};
  EXPECT_EQ(tactic_of(core, who::hero()), Tactic::FollowOrders);
  EXPECT_EQ(tactic_of(core, who::mate(0)), Tactic::HealFirst);
  EXPECT_EQ(tactic_of(core, who::mate(2)), Tactic::FollowOrders);  // beyond the list
}

TEST(BattleTactics, HealsOneOrSeveral) {
  Fixture f;
  f.foe_gone = {1, 1};
  EXPECT_EQ(f.order(Tactic::Ruthless).index(), order::DEFEND);  // no foe stands
  f.foe_gone = {0, 0};
  f.hp[who::mate(1)] = 30;
  EXPECT_EQ(f.order(Tactic::FollowOrders), spell(1001, Target{std::in_place_index<target::FRIEND>, who::mate(1)}));
  f.hp[who::hero()] = 20;
  EXPECT_EQ(f.order(Tactic::FollowOrders), spell(1002, FRIENDS));
  // Tactic 0 heals only at 8 % or less: above, it strikes.
  EXPECT_EQ(f.order(Tactic::Ruthless), spell(1003, Target{std::in_place_index<target::FOE>, std::uint64_t{0}}));
  f.hp[who::hero()] = 8;
  EXPECT_EQ(f.order(Tactic::Ruthless), spell(1001, Target{std::in_place_index<target::FRIEND>, who::hero()}));
}

// The attendant guest hurt alone gets the single heal aimed at it, and the
// spell reaches it.
TEST(BattleTactics, TheGuestHurtAloneGetsTheSingleHeal) {
  Fixture f;
  f.core = BattleBuilder{}.mates(2).ally().foes(2).build();
  add_action(f.core, ActionRecord{.number = 1001, .kind = 2, .mp = 3, .amount = 30, .reach = 2});
  f.core.state.companions[0].spells = {1001};
  f.hp = test::hp_of(f.core);
  f.hp[who::ally()] = 1;
  const Order heal = f.order(Tactic::FollowOrders);
  ASSERT_EQ(heal, spell(1001, Target{std::in_place_index<target::FRIEND>, who::ally()}));
  ScriptDraws draws{0.5F};
  FakeWording wording;
  Rules r{f.core, draws, wording};
  party_cast(r, who::mate(0), 1001, std::get<1>(std::get<order::SPELL>(heal)), f.hp, f.foe_hp, f.foe_gone);
  EXPECT_EQ(f.hp.at(who::ally()), 31);
  // Without the spell, a healing herb of the companion's pocket goes to the guest.
  f.core.state.companions[0].spells.clear();
  f.core.items = {BattleItem{Noun::proper("Herbe", false), who::mate(0), ItemHeal{30, 30, 0, 100, true}, 5, 1, false}};
  f.hp[who::ally()] = 1;
  EXPECT_EQ(f.order(Tactic::FollowOrders), (Order{std::in_place_index<order::ITEM>, ItemOrder{0, who::ally()}}));
}

TEST(BattleTactics, NoMagicAndTheBestDamage) {
  Fixture f;
  f.hp[who::mate(1)] = 30;
  // Tactic 4 spends no magic point, not even on a heal: it attacks.
  EXPECT_EQ(f.order(Tactic::NoMagic).index(), order::ATTACK);
  // Follow orders: the spell's 40 beats the blow's 20 by more than its 10 MP × 0.1.
  f.hp[who::mate(1)] = 100;
  EXPECT_EQ(f.order(Tactic::FollowOrders), spell(1003, Target{std::in_place_index<target::FOE>, std::uint64_t{0}}));
  // The weakest foe when nothing can be hurt.
  f.core.state.companions[0].attack = 0;
  f.core.state.companions[0].spells.clear();
  f.foe_hp = {100, 40};
  EXPECT_EQ(f.order(Tactic::FollowOrders), (Order{std::in_place_index<order::ATTACK>, std::uint64_t{1}}));
}

// A host that lets no fighter use the given ability (its gear does not allow it).
class GearBound final : public BattleHost {
 public:
  explicit GearBound(std::uint32_t barred) : barred_(barred) {}
  bool usable(const Who&, std::uint32_t action) const override { return action != barred_; }

 private:
  std::uint32_t barred_;
};

TEST(BattleTactics, AnAbilityItsGearDoesNotAllowIsNeverChosen) {
  Fixture f;
  f.core.state.companions[0].spells.clear();
  add_action(f.core, ActionRecord{.number = 1005, .kind = 1, .amount = 60, .power_stat = 1, .reach = 2});
  f.core.abilities[who::mate(0)] = {1005};
  const Order strike{std::in_place_index<order::ABILITY>,
                     ActionOrder{1005, Target{std::in_place_index<target::FOE>, std::uint64_t{0}}}};
  EXPECT_EQ(f.order(Tactic::FollowOrders), strike);
  ScriptDraws none{};
  FakeWording wording;
  GearBound host(1005);
  Rules r{f.core, none, wording, &host};
  EXPECT_EQ(tactic_order(r, who::mate(0), Tactic::FollowOrders, f.hp, f.foe_hp, f.foe_gone).index(), order::ATTACK);
}

TEST(BattleTactics, MixedDrawsOnlyWithALongFight) {
  Fixture f;
  f.core.state.companions[0].spells.clear();
  // Foes without hit points: the forecast is 1 turn and nothing is drawn.
  f.foe_hp = {0, 0};
  EXPECT_EQ(f.order(Tactic::Mixed).index(), order::ATTACK);
  // With hit points left it draws once before the damage step, support or not.
  f.foe_hp = {100, 100};
  EXPECT_EQ(f.order(Tactic::Mixed, {0.7F}).index(), order::ATTACK);
  add_action(f.core, ActionRecord{.number = 1004, .kind = 3, .reach = 1, .step = 1});
  f.core.state.companions[0].spells = {1004};
  EXPECT_EQ(f.order(Tactic::Mixed, {0.2F}), spell(1004, Target{MyselfTarget{}}));
}

}  // namespace
}  // namespace lumo::battle
