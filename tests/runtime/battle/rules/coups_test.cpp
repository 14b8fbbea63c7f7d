// Coup effects and theft.
#include "runtime/battle/rules/coups.hpp"

#include <gtest/gtest.h>

#include "runtime/battle/rules/tactics.hpp"
#include "runtime/battle/rules/theft.hpp"
#include "support/battle_rules_fakes.hpp"

namespace lumo::battle {
namespace {

using test::BattleBuilder;
using test::FakeWording;
using test::ScriptDraws;
using test::take_events;

// Answers for whatever species it is asked about and echoes the number back, so a swap can't come
// up short for want of a profile. With no host at all, the next test sees coup 522 left out.
class SwapHost final : public BattleHost {
 public:
  std::optional<FoeProfile> foe_profile(std::uint32_t species) const override {
    FoeProfile p;
    p.foe.species = species;
    p.foe.plain_name = "Swap";
    p.foe.fighter.max_hp = 10;
    return p;
  }
};

TEST(BattleCoups, TierSplitAndSwap) {
  // Levels summing to 61: tier 1, outcome 0 on 30 % of seeds and 1 on the rest.
  std::array<int, 4> outcomes{};
  FakeWording wording;
  SwapHost host;
  // The seeds are fixed, so the counts are the same on each run. Multiplying by an odd constant
  // keeps the 10000 states distinct and sets neighbouring seeds far apart.
  for (std::uint64_t seed = 1; seed <= 10000; ++seed) {
    BattleCore core = BattleBuilder{}.mates(1).foes(1).build();
    core.state.hero.level = 31;
    core.state.companions[0].level = 30;
    core.state.rng = seed * 0x9E3779B97F4A7C15ULL;
    FoeHp foe_hp{100};
    GoneFlags foe_gone{0};
    Lcg lcg(core.state.rng);
    Rules r{core, lcg, wording, &host};
    tiered_strike(r, who::hero(), 900, foe_hp, foe_gone);
    const std::size_t added = core.state.foes.size() - 1;
    // One foe stood at the start: four newcomers are outcome 0, five are outcome 1, and any other
    // number falls into bucket 2, which must stay empty.
    ++outcomes[added == 4 ? 0 : added == 5 ? 1 : 2];
  }
  EXPECT_EQ(outcomes[2], 0);
  // The margin of 150 is a little over three standard deviations: sqrt(10000 × 0.3 × 0.7) is about
  // 46.
  EXPECT_NEAR(outcomes[0], 3000, 150);
  EXPECT_NEAR(outcomes[1], 7000, 150);
  EXPECT_EQ(swap_tier(61), 1U);
  EXPECT_EQ(swap_tier(60), 0U);
}

TEST(BattleCoups, UnityCoupsAndHealing) {
  FakeWording wording;
  BattleCore core = BattleBuilder{}.mates(3).build();
  auto table = std::make_shared<ActionTable>();
  // 517, 524 and 530 have records too, yet none of them may be offered below: a record in the
  // table is not enough.
  for (std::uint32_t n : {517U, 522U, 523U, 524U, 525U, 530U}) (*table)[n] = ActionRecord{.number = n, .kind = 66};
  core.actions = table;
  core.state.hero.vocation = 4;
  core.state.companions[0].vocation = 7;  // shares 523 with vocation 4
  core.state.companions[1].vocation = 6;  // 522, only with every swap species known
  core.state.companions[2].vocation = 2;
  for (const Who& w : core.party()) core.state.ready[w] = 7;
  ScriptDraws none{};
  Rules r{core, none, wording};
  std::vector<std::uint32_t> offered;
  for (const ActionRecord& a : blows(r, who::hero())) offered.push_back(a.number);
  EXPECT_EQ(offered, (std::vector<std::uint32_t>{525, 523}));
  SwapHost host;
  Rules knowing{core, none, wording, &host};
  offered.clear();
  for (const ActionRecord& a : blows(knowing, who::hero())) offered.push_back(a.number);
  EXPECT_EQ(offered, (std::vector<std::uint32_t>{525, 523, 522}));
  // A single member who is not ready empties the whole list, 525 and 523 alike. The rules work on
  // this same core, so `r` sees the change at once.
  core.state.ready.erase(who::mate(2));
  EXPECT_TRUE(blows(r, who::hero()).empty());
  // Healing for all: at least 75, ailments gone.
  HpMap hp = test::hp_of(core);
  hp[who::hero()] = 10;
  core.state.status[who::hero()].sleep = Countdown{1, 0};
  // 10 + 75 = 85, still under the maximum of 100. The script is empty, so the healing may not
  // draw.
  heal_all(r, hp);
  EXPECT_EQ(hp.at(who::hero()), 85);
  EXPECT_FALSE(core.state.status.at(who::hero()).sleep);
}

TEST(BattleTheft, ChancesSecondTheftAndOutsiders) {
  EXPECT_FLOAT_EQ(theft_chance(1, 51, 1.0F), theft_chance(1, 52, 1.0F));
  EXPECT_FLOAT_EQ(theft_chance(1, 51, 1.0F), 25.0F);
  EXPECT_FLOAT_EQ(theft_chance(2, 999, 1.0F), 37.5F);
  // A first argument of 7 gives no chance at all, and the factor of 2.0 cannot lift it.
  EXPECT_FLOAT_EQ(theft_chance(7, 999, 2.0F), 0.0F);
  FakeWording wording;
  BattleCore core = BattleBuilder{}.ally().build();
  core.behaviours.assign(1, FoeBehaviour{});
  core.behaviours[0].drops = {{{77, 1}, {0, 0}}};
  ScriptDraws draws{0.1F, 0.9F, 0.1F, 0.9F, 0.1F, 0.9F};
  Rules r{core, draws, wording};
  // The theft's own record gives its lines; the line of a success names the item taken.
  ActionRecord theft;
  theft.number = THEFT_ACTION;
  // Bit 0x400 is not part of the text number: the line comes out as #603.
  theft.party_message = 0x400 | 603;
  theft.party_miss_message = 604;
  core.actions = std::make_shared<const ActionTable>(ActionTable{{THEFT_ACTION, theft}});
  core.item_nouns = std::make_shared<const ItemNouns>(ItemNouns{{77, Noun::proper("Plume", false)}});
  steal(r, who::hero(), 0, 100);
  EXPECT_EQ(core.stolen, (std::vector<std::pair<std::uint8_t, std::uint32_t>>{{0, 77}}));
  EXPECT_TRUE(core.state.status.at(who::foe(0)).pilfered);
  EXPECT_EQ(take_events(core), "Msg #603 a=Hero t=Foe0 i=Plume\n");
  // A second theft finds nothing to steal: text 602.
  steal(r, who::hero(), 0, 100);
  EXPECT_EQ(take_events(core), "Msg #602 a=Hero t=Foe0\n");
  // The ally steals but records nothing.
  core.state.status.clear();
  // Clearing the status took the pilfered mark away; with it, this theft would end in text 602
  // like the second one. The mark comes back, while the single entry in `stolen` is still the
  // hero's.
  steal(r, who::ally(), 0, 100);
  EXPECT_EQ(core.stolen.size(), 1U);
  EXPECT_TRUE(core.state.status.at(who::foe(0)).pilfered);
}

}  // namespace
}  // namespace lumo::battle
