// The party's spells and abilities: the executor's prologue and kinds,
// abilities and their strikes, the weapon's effects and party casting.
#include "runtime/battle/rules/party_actions.hpp"

#include <functional>

#include <gtest/gtest.h>

#include "runtime/battle/rules/abilities.hpp"
#include "runtime/battle/rules/conditions.hpp"
#include "runtime/battle/rules/gear.hpp"
#include "runtime/battle/rules/hooks.hpp"
#include "runtime/battle/rules/turn.hpp"
#include "support/battle_rules_fakes.hpp"

namespace lumo::battle {
namespace {

using test::add_action;
using test::BattleBuilder;
using test::FakeWording;
using test::ScriptDraws;
using test::Sides;
using test::sides_of;
using test::take_events;

const Target ON_FOE0{std::in_place_index<target::FOE>, 0};

TEST(BattleAct, MagicPointsSealAndCoups) {
  FakeWording wording;
  BattleCore core = BattleBuilder{}.mates(1).ally().build();
  add_action(core, ActionRecord{.number = 950, .kind = 66, .mp = 50, .message = 20, .spell = true});
  Sides s = sides_of(core);
  ScriptDraws none{};
  Rules r{core, none, wording};
  // Equal magic points: paid to 0.
  act(r, who::hero(), 950, std::nullopt, s.hp, s.foe_hp, s.foe_gone);
  EXPECT_EQ(core.state.hero.mp, 0);
  EXPECT_EQ(take_events(core), "Clear\nMsg #20 a=Hero x=\nMp Hero 0\nSound 101 100\nMotion Hero magic once wait\n");
  // One short: announced, then 31; the fizzle ward is not asked.
  core.state.wards[who::hero()].fizzle = Ward{true, 3, 0};
  act(r, who::hero(), 950, std::nullopt, s.hp, s.foe_hp, s.foe_gone);
  EXPECT_EQ(take_events(core), "Clear\nMsg #20 a=Hero x=\nMsg #31\n");
  // With enough magic points the fizzle ward seals the spell.
  core.state.hero.mp = 50;
  act(r, who::hero(), 950, std::nullopt, s.hp, s.foe_hp, s.foe_gone);
  EXPECT_EQ(take_events(core), "Clear\nMsg #29 a=Hero x=\n");
  // A waived cost never lowers magic points.
  core.state.wards.clear();
  core.state.status[who::hero()].zero_zone = 2;
  core.state.hero.mp = 0;
  act(r, who::hero(), 950, std::nullopt, s.hp, s.foe_hp, s.foe_gone);
  EXPECT_EQ(core.state.hero.mp, 0);
  EXPECT_EQ(take_events(core).find("Mp Hero"), std::string::npos);

  // Vocations from 12 up use the last coup; a unity coup empties `ready` but the ally.
  EXPECT_EQ(coup_of(13), 516U);
  EXPECT_EQ(coup_of(3), 507U);
  add_action(core, ActionRecord{.number = 517, .kind = 66});
  core.state.ready = {{who::hero(), 7}, {who::mate(0), 8}, {who::ally(), 7}};
  act(r, who::mate(0), 517, std::nullopt, s.hp, s.foe_hp, s.foe_gone);
  EXPECT_EQ(core.state.ready, (std::map<Who, std::uint8_t>{{who::ally(), 7}}));
}

TEST(BattleAct, ExperienceBoostAndTensionKinds) {
  EXPECT_EQ(multiplier_text(1.5F, 3), "1,5");
  EXPECT_EQ(multiplier_text(1.5F, 1), "1.5");
  EXPECT_EQ(multiplier_text(1.96F, 0), "2,0");
  FakeWording wording;
  BattleCore core = BattleBuilder{}.build();
  core.state.hero.level = 95;
  // The multiplier is written into the message wherever it says "%.1f".
  auto texts = std::make_shared<BattleTexts>(*core.texts);
  texts->actions[21] = "#21 ×%.1f (%.1f)";
  core.texts = texts;
  add_action(core, ActionRecord{.number = 951, .kind = 72, .party_message = 21});
  Sides s = sides_of(core);
  ScriptDraws top{1.0F};
  Rules r{core, top, wording};
  act(r, who::hero(), 951, std::nullopt, s.hp, s.foe_hp, s.foe_gone);
  ASSERT_TRUE(core.state.exp_rate);
  EXPECT_FLOAT_EQ(*core.state.exp_rate, 2.0F);
  const std::string boosted = take_events(core);
  EXPECT_NE(boosted.find("Msg #21 ×2,0 (2,0) a=Hero\n"), std::string::npos) << boosted;
  // Kind 71 on the living party: top tension.
  add_action(core, ActionRecord{.number = 952, .kind = 71, .reach = 3});
  ScriptDraws none{};
  Rules r2{core, none, wording};
  act(r2, who::hero(), 952, std::nullopt, s.hp, s.foe_hp, s.foe_gone);
  EXPECT_EQ(tension_of(core, who::hero()), TOP_TENSION);
}

TEST(BattleAct, FortuneRaisesTheRatesAndSaysThem) {
  // Two foes worth experience and gold; the second draw (99) marks no item: text 446 with the rate.
  FakeWording wording;
  BattleCore core = BattleBuilder{}.foes(2).build();
  core.behaviours.assign(2, FoeBehaviour{});
  for (FoeBehaviour& b : core.behaviours) b.exp = 5, b.gold = 3;
  auto texts = std::make_shared<BattleTexts>(*core.texts);
  texts->actions[446] = "#446 ×%.1f";
  core.texts = texts;
  add_action(core, ActionRecord{.number = 953, .kind = 76});
  Sides s = sides_of(core);
  ScriptDraws draws{0.0F, 0.99F};
  Rules r{core, draws, wording};
  act(r, who::hero(), 953, std::nullopt, s.hp, s.foe_hp, s.foe_gone);
  EXPECT_EQ(core.state.exp_rate, 1.5F);
  EXPECT_EQ(core.state.gold_rate, 1.5F);
  const std::string events = take_events(core);
  EXPECT_NE(events.find("Msg #446 ×1,5 a=Hero t=Foe0\n"), std::string::npos) << events;
}

TEST(BattleAbility, StrikeDrawsPicksAndKin) {
  FakeWording wording;
  BattleCore core = BattleBuilder{}.foes(3).build();
  const ActionRecord strike{.number = 953, .kind = 1};
  {
    // 60 on 40: base 20 above 60 / 16, two draws.
    Sides s = sides_of(core);
    ScriptDraws draws{0.5F, 0.5F};
    Rules r{core, draws, wording};
    ability(r, who::hero(), strike, ON_FOE0, 0, s.hp, s.foe_hp, s.foe_gone);
    EXPECT_EQ(s.foe_hp[0], 80);  // trunc(0 + 20 − 1.25 + 0.5 × 20 / 8)
  }
  {
    // Base at most A / 16: one draw.
    BattleCore weak = core;
    weak.state.hero.attack = 30;
    weak.state.foes[0].fighter.defense = 54;  // base 1.5, at most 30 / 16
    Sides s = sides_of(weak);
    ScriptDraws draws{0.5F};
    Rules r{weak, draws, wording};
    ability(r, who::hero(), strike, ON_FOE0, 0, s.hp, s.foe_hp, s.foe_gone);
    EXPECT_EQ(s.foe_hp[0], 100);  // trunc(1.875 × 0.5) = 0
  }
  {
    // Pattern 11: a first draw of 1.0 gives 8 picks.
    ScriptDraws draws{1.0F, 0.0F, 0.0F, 0.0F, 0.0F, 0.0F, 0.0F, 0.0F, 0.0F};
    Rules r{core, draws, wording};
    const ActionRecord many{.number = 954, .kind = 1, .hits = 11};
    EXPECT_EQ(strike_list(r, who::hero(), many, std::nullopt, GoneFlags{0, 0, 0}), (std::vector<std::uint64_t>(8, 0)));
  }
  {
    // A weapon's kin against the foe's family: 15 gives ×1.5, 0 gives nothing.
    BattleCore armed = core;
    armed.behaviours.assign(3, FoeBehaviour{});
    armed.behaviours[0].family = 4;
    armed.behaviours[1].family = 5;
    Piece weapon;
    weapon.kin.fill(10);
    weapon.kin[4] = 15;
    weapon.kin[5] = 0;
    armed.state.hero.gear.weapon = weapon;
    EXPECT_FLOAT_EQ(gear_block(armed, who::hero(), WEAPON_MULTIPLIERS, 0, 953, 0, 20.0F), 30.0F);
    EXPECT_FLOAT_EQ(gear_block(armed, who::hero(), WEAPON_MULTIPLIERS, 0, 953, 1, 20.0F), 0.0F);
    EXPECT_FLOAT_EQ(gear_block(armed, who::hero(), 0, 0, 953, 0, 20.0F), 20.0F);
  }
  {
    // Both strikes are drawn; the second finds its foe fallen and is not applied.
    BattleCore twice = core;
    twice.state.foes[0].hp = 10;
    Sides s = sides_of(twice);
    ScriptDraws draws{0.5F, 0.5F, 0.5F, 0.5F};
    Rules r{twice, draws, wording};
    const ActionRecord both{.number = 955, .kind = 1, .hits = 1};
    ability(r, who::hero(), both, ON_FOE0, 0, s.hp, s.foe_hp, s.foe_gone);
    EXPECT_EQ(s.foe_gone[0], 1);
  }
  {
    // A strike joins the combo: after the hero's 20, a companion's strike of
    // the same combo ability is worth 1.2 times its 20; one without the flag
    // breaks the chain.
    for (const bool combo : {true, false}) {
      BattleCore pair = BattleBuilder{}.mates(1).build();
      pair.state.companions[0].attack = pair.state.hero.attack;
      ActionRecord chained = strike;
      chained.combo = combo;
      Sides s = sides_of(pair);
      ScriptDraws draws{0.5F, 0.5F, 0.5F, 0.5F};
      Rules r{pair, draws, wording};
      ability(r, who::hero(), chained, ON_FOE0, 0, s.hp, s.foe_hp, s.foe_gone);
      EXPECT_EQ(s.foe_hp[0], 80);
      ability(r, who::mate(0), chained, ON_FOE0, 0, s.hp, s.foe_hp, s.foe_gone);
      EXPECT_EQ(s.foe_hp[0], combo ? 56 : 60) << combo;
      EXPECT_EQ(pair.state.combo.has_value(), combo);
    }
  }
}

TEST(BattleGear, CounterAndFelling) {
  FakeWording wording;
  BattleCore core = BattleBuilder{}.build();
  Piece weapon;
  weapon.flags = 0x8 | 0x10000000;
  core.state.hero.gear.weapon = weapon;
  HpMap hp = test::hp_of(core);
  ScriptDraws none{};
  Rules r{core, none, wording};
  gear_counter(r, who::hero(), WEAPON_HEALING, 40, hp);  // full hit points: nothing
  EXPECT_TRUE(core.events.empty());
  hp[who::hero()] = 50;
  gear_counter(r, who::hero(), WEAPON_HEALING, 3, hp);  // 3 or less: nothing
  gear_counter(r, who::hero(), WEAPON_HEALING, 40, hp);
  EXPECT_EQ(hp.at(who::hero()), 60);
  take_events(core);
  // A felling blow on a foe under heaven leaves it at 1 and spends the ward.
  core.behaviours.assign(1, FoeBehaviour{});
  core.behaviours[0].resist.fill(100);
  core.state.wards[who::foe(0)].heaven = Ward{true, 3, 0};
  FoeHp foe_hp{70};
  GoneFlags foe_gone{0};
  ScriptDraws one{0.05F};
  Rules r2{core, one, wording};
  gear_reaction(r2, who::hero(), WEAPON_REACTIONS, 0, false, foe_hp, foe_gone);
  EXPECT_EQ(foe_hp[0], 1);
  EXPECT_FALSE(wards_of(core, who::foe(0)).heaven.on);
}

TEST(BattlePartyCast, HealsCloseHealsAndDamage) {
  FakeWording wording;
  BattleCore core = BattleBuilder{}.mates(2).build();
  add_action(core, ActionRecord{.number = 32, .kind = 2, .mp = 3, .message = 22, .amount = 30});
  Sides s = sides_of(core);
  s.hp[who::mate(0)] = 8;
  s.hp[who::mate(1)] = 0;
  ScriptDraws draws{0.5F, 0.5F};
  Rules r{core, draws, wording};
  // Every party fighter: the hero (full), mate 0 at 8 %, mate 1 fallen.
  party_cast(r, who::hero(), 32, Target{std::in_place_index<target::FRIENDS>}, s.hp, s.foe_hp, s.foe_gone);
  EXPECT_EQ(s.hp.at(who::mate(0)), 38);
  EXPECT_EQ(core.close_heals, 1U);
  EXPECT_EQ(core.state.hero.mp, 47);
  ScriptDraws again{0.5F};
  Rules r2{core, again, wording};
  s.hp[who::mate(0)] = 9;
  party_cast(r2, who::hero(), 32, Target{std::in_place_index<target::FRIEND>, who::mate(0)}, s.hp, s.foe_hp,
             s.foe_gone);
  EXPECT_EQ(core.close_heals, 1U);  // 9 of 100 is above 8 %
  // Short of magic points: the use message and 31, nothing spent.
  core.state.hero.mp = 2;
  take_events(core);
  party_cast(r2, who::hero(), 32, std::nullopt, s.hp, s.foe_hp, s.foe_gone);
  EXPECT_EQ(take_events(core), "Clear\nMsg #22 a=Hero x=\nMsg #31\n");
  // A damage spell through the host's damage step, on resistance 100.
  core.behaviours.assign(1, FoeBehaviour{});
  core.behaviours[0].resist.fill(100);
  add_action(core, ActionRecord{.number = 956, .kind = 40, .element = 2, .amount = 25});
  ScriptDraws hit{0.5F};
  Rules r3{core, hit, wording};
  party_cast(r3, who::hero(), 956, ON_FOE0, s.hp, s.foe_hp, s.foe_gone);
  EXPECT_EQ(s.foe_hp[0], 75);
}

// The damage of a party spell on one foe of 100 hit points: the amount (40)
// times the taker's resistance, its spell or breath guard, its stance and
// defence for an action of flag 0x10; a foe's reflect ward turns it back on
// the caster, who takes it with its own resistance and guards.
TEST(BattlePartyCast, SpellDamageTakesTheTakersGuardsAndStance) {
  struct Case {
    const char* name;
    std::uint32_t flags;
    std::uint32_t category;
    std::function<void(BattleCore&)> set;
    std::int32_t foe_hp;   // after the spell
    std::int32_t hero_hp;  // after the spell (100 before)
  };
  const Case cases[] = {
      {"plain", 0x1, 0, [](BattleCore&) {}, 60, 100},
      {"spell guard 1", 0x1, 0,
       [](BattleCore& c) {
         c.state.wards[who::foe(0)].spell_guard.on = true;
         c.state.wards[who::foe(0)].spell_level = 1;
       },
       70, 100},
      {"class 2 passes the spell guard", 0x1, 2,
       [](BattleCore& c) {
         c.state.wards[who::foe(0)].spell_guard.on = true;
         c.state.wards[who::foe(0)].spell_level = 1;
       },
       60, 100},
      {"breath guard 2", 0x4, 0,
       [](BattleCore& c) {
         c.state.wards[who::foe(0)].breath_guard.on = true;
         c.state.wards[who::foe(0)].breath_level = 2;
       },
       80, 100},
      {"stance 1 on flag 0x10", 0x10, 0,
       [](BattleCore& c) {
         c.stances[who::foe(0)] = Stance{1, std::nullopt};
       },
       80, 100},
      {"a defender on flag 0x10", 0x10, 0, [](BattleCore& c) { c.defenders.push_back(who::foe(0)); }, 80, 100},
      {"stance 1 without flag 0x10", 0x1, 0,
       [](BattleCore& c) {
         c.stances[who::foe(0)] = Stance{1, std::nullopt};
       },
       60, 100},
      // Reflected: the hero's resistance 50 and its spell guard 2 (× 0.5), not the foe's 80.
      {"reflected", 0x1, 0,
       [](BattleCore& c) {
         c.state.wards[who::foe(0)].reflect.on = true;
         c.state.wards[who::hero()].spell_guard.on = true;
         c.state.wards[who::hero()].spell_level = 2;
       },
       100, 90},
  };
  for (const Case& t : cases) {
    FakeWording wording;
    BattleCore core = BattleBuilder{}.build();
    core.state.hero.hp = core.state.hero.max_hp = 100;
    core.state.hero.resist.fill(100);
    core.state.hero.resist[1] = 50;
    core.state.foes[0].hp = core.state.foes[0].max_hp = 100;
    core.behaviours.assign(1, FoeBehaviour{});
    core.behaviours[0].resist.fill(100);
    ActionRecord fire{.number = 957, .kind = 40, .element = 2, .category = t.category, .amount = 40};
    fire.flags = t.flags;
    fire.reflectable = 1;
    add_action(core, fire);
    t.set(core);
    Sides s = sides_of(core);
    // The amount's draw; a wounded hero then draws its readiness (0.99: not ready).
    ScriptDraws draws(t.hero_hp < 100 ? std::vector<float>{0.5F, 0.99F} : std::vector<float>{0.5F});
    Rules r{core, draws, wording};
    party_cast(r, who::hero(), 957, ON_FOE0, s.hp, s.foe_hp, s.foe_gone);
    EXPECT_EQ(s.foe_hp[0], t.foe_hp) << t.name;
    EXPECT_EQ(s.hp.at(who::hero()), t.hero_hp) << t.name;
    if (t.foe_hp < 100) {
      EXPECT_EQ(core.last_hit.value, 100) << t.name << ": the hit points before the blow";
    }
  }
}

// Two companions casting one combo spell on one foe: the second's damage is
// 1.2 times its amount, with the combo sound 26; a spell without the combo
// flag breaks the chain.
TEST(BattlePartyCast, SpellsCombo) {
  for (const bool combo : {true, false}) {
    FakeWording wording;
    BattleCore core = BattleBuilder{}.mates(2).build();
    core.state.foes[0].hp = core.state.foes[0].max_hp = 200;
    core.behaviours.assign(1, FoeBehaviour{});
    core.behaviours[0].resist.fill(100);
    ActionRecord fire{.number = 957, .kind = 40, .element = 2, .amount = 40};
    fire.combo = combo;
    add_action(core, fire);
    Sides s = sides_of(core);
    ScriptDraws draws{0.5F, 0.5F};
    Rules r{core, draws, wording};
    party_cast(r, who::mate(0), 957, ON_FOE0, s.hp, s.foe_hp, s.foe_gone);
    EXPECT_EQ(s.foe_hp[0], 160);
    take_events(core);
    party_cast(r, who::mate(1), 957, ON_FOE0, s.hp, s.foe_hp, s.foe_gone);
    EXPECT_EQ(s.foe_hp[0], combo ? 112 : 120) << combo;
    EXPECT_EQ(take_events(core).find("Sound 101 26") != std::string::npos, combo);
    EXPECT_EQ(core.state.combo_count, combo ? 1U : 0U);
  }
}

TEST(BattleTurn, SpellAndAbilityOrders) {
  BattleCore core = BattleBuilder{}.mates(1).build();
  core.state.hero.agility = 1000;
  core.state.companions[0].hp = 30;
  add_action(core, ActionRecord{.number = 957, .kind = 2, .mp = 4, .message = 23, .amount = 40});
  add_action(core, ActionRecord{.number = 958, .kind = 74, .message = 24});
  Lcg lcg(core.state.rng);
  FakeWording wording;
  Rules r{core, lcg, wording};
  const Order spell{std::in_place_index<order::SPELL>,
                    ActionOrder{957, Target{std::in_place_index<target::FRIEND>, who::mate(0)}}};
  const Order ability_order{std::in_place_index<order::ABILITY>, ActionOrder{958, Target{MyselfTarget{}}}};
  resolve_turn(r, {}, {{who::hero(), spell}, {who::mate(0), ability_order}});
  EXPECT_EQ(core.state.hero.mp, 46);
  EXPECT_GE(core.state.companions[0].hp, 30);
  EXPECT_EQ(buff_level(core, who::mate(0), buff::DEFENCE), 1);
  EXPECT_EQ(buff_level(core, who::mate(0), buff::ATTACK), 1);
  const std::string events = take_events(core);
  EXPECT_NE(events.find("Msg #23 a=Hero t=Mate0"), std::string::npos) << events;
}

TEST(BattleAbilities, SetAbilitiesFiltersLoadsAndNames) {
  BattleCore core = BattleBuilder{}.mates(1).build();
  core.state.companions[0].vocation = 11;
  std::vector<std::uint32_t> read;
  const ActionReader reader = [&](std::uint32_t n) -> std::optional<ActionRecord> {
    read.push_back(n);
    if (n == 99) return std::nullopt;
    ActionRecord a;
    a.number = n;
    a.kind = n == 81 ? 81 : 1;
    a.reach = n == 70 ? 7 : (n == 60 ? 0 : 2);
    return a;
  };
  formats::CfgBin names;
  const auto text = [](std::string_view t) {
    return formats::cfgbin::Str{std::vector<std::uint8_t>(t.begin(), t.end())};
  };
  names.entries = {{103, {formats::cfgbin::Int{4}, text("Coup")}},
                   {103, {formats::cfgbin::Int{5}, text("Autre")}},
                   {103, {formats::cfgbin::Int{4}, formats::cfgbin::Int{1}}},
                   {103, {formats::cfgbin::Int{4}, text("Taille")}}};
  const CfgTextReader plain = [](const formats::cfgbin::Value& v) {
    const auto& bytes = *std::get<formats::cfgbin::Str>(v).bytes;
    return std::string(bytes.begin(), bytes.end());
  };
  const std::vector<AbilityPanel> panels{{40, 4, 9}, {0, 5, 1}, {40, 5, 2}, {41, 4, 3}};
  const std::shared_ptr<const ActionTable> before = core.actions;
  core.abilities[who::mate(0)] = {41};  // the test hook's action
  const AbilitySetup setup = set_abilities(core, {{40, 81, 99, 41}, {60, 70, 40}, {42}}, panels, reader, &names, plain);
  EXPECT_EQ(core.abilities.at(who::hero()), (std::vector<std::uint32_t>{40, 41}));
  EXPECT_EQ(core.abilities.at(who::mate(0)), (std::vector<std::uint32_t>{40, 41}));
  EXPECT_FALSE(core.abilities.contains(who::mate(1))) << "a slot beyond the companions names nobody";
  EXPECT_EQ(core.ability_order, (std::map<std::uint32_t, std::uint32_t>{{40, 9}, {41, 3}}));
  EXPECT_EQ(setup.skill_panel.at(40), 4U);
  EXPECT_EQ(setup.skill_names.at(4), (std::vector<std::string>{"Coup", "Taille"}));
  EXPECT_EQ(setup.pending_effects, (std::vector<std::uint32_t>(VOCATION_EFFECTS.begin(), VOCATION_EFFECTS.end())));
  EXPECT_TRUE(core.actions->contains(81)) << "every record read is kept";
  EXPECT_TRUE(core.actions->contains(530));
  EXPECT_FALSE(before->contains(40)) << "the table is the battle's own copy";
  EXPECT_EQ(std::count(read.begin(), read.end(), 40U), 1) << "read once";
  EXPECT_EQ(std::count(read.begin(), read.end(), 505U), 1);
  EXPECT_EQ(setup.effect_actions.front(), 40U);
  EXPECT_EQ(setup.effect_actions.back(), 530U);
}

}  // namespace
}  // namespace lumo::battle

namespace lumo::battle {
namespace {

TEST(BattleHooks, ActionHookParsesAndOnlyTeachesExistingFighters) {
  EXPECT_EQ(parse_action_hook("201"), (ActionHook{201, 0}));
  EXPECT_EQ(parse_action_hook(" +201 : 2 "), (ActionHook{201, 2}));
  EXPECT_FALSE(parse_action_hook("201:"));
  EXPECT_FALSE(parse_action_hook("x:1"));
  EXPECT_FALSE(parse_action_hook("-3"));
  BattleCore core = test::BattleBuilder{}.mates(2).build();
  EXPECT_FALSE(apply_action_hook(core, ActionHook{201, 2}));
  EXPECT_EQ(core.abilities.at(who::mate(1)), (std::vector<std::uint32_t>{201}));
  EXPECT_EQ(core.state.companions[1].max_mp, 1000);
  EXPECT_EQ(core.state.companions[1].mp, 1000);
  // A fighter far beyond the party is refused, and nothing grows.
  const BattleCore before = core;
  const std::optional<std::string> refused = apply_action_hook(core, ActionHook{201, 4000000000});
  ASSERT_TRUE(refused);
  EXPECT_TRUE(refused->starts_with("combat : ")) << *refused;
  EXPECT_EQ(core, before);
}

}  // namespace
}  // namespace lumo::battle
