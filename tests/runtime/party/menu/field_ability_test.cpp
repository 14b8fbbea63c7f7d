/*
 * Casts menu spells through field_ability on a fake world and reads the effects back from that
 * world. Each case starts from a fresh world, adjusts it, casts as member 0 for 3 MP, then
 * compares the reply, the MP left and any recorded side effect. The texts carry their own numbers,
 * so a reply shows which lines were picked and how they were joined. Further tests cover casts
 * that must change nothing and the arithmetic of healing and costs.
 */
#include "runtime/party/menu/field_ability.hpp"

#include <functional>

#include <gtest/gtest.h>

#include "config/language.hpp"
#include "support/fake_ability_world.hpp"

namespace lumo::party {
namespace {

using test::FakeAbilityWorld;

AbilityTexts texts() {
  AbilityTexts t;
  for (const std::uint32_t n : {9003U, 9004U, 9012U, 9017U, 9019U, 30019U, 30020U, 30023U, 30027U, 30028U, 30029U})
    t.tm[n] = "t" + std::to_string(n);
  t.tm[9005] = "t9005 <STR_2>";
  // The line break comes out as a space in the reply: "t9020 Sort".
  t.tm[9020] = "t9020\n<STR_2>";
  // The placeholders stand in reverse order on purpose: VAL_1 is the total and VAL_2 the chests
  // still closed, so one closed of two reads "1/2". Swapped values would give "2/1".
  t.tm[30021] = "t30021 <VAL_2>/<VAL_1>";
  t.tm[30022] = "t30022 <VAL_1>";
  t.standard[38] = "s38";
  // The tag is not shown in a plain reply, so entry 2 reads "p2". For the question, the text after
  // the tag is dropped and the answer branches take its place.
  t.pit = {{0, "p0"}, {1, "p1 ?<YESNO>rest"}, {2, "p2<YESNO>"}};
  return t;
}

FakeAbilityWorld world() {
  FakeAbilityWorld w;
  w.party = {{{"Eliot", false, 40, 60, 20, 100}, false}, {{"Mia", true, 30, 30, 10, 50}, true}};
  // Only the first two chests count, one closed and one opened. The third differs from the first
  // just by its 0 and the fourth just by its leading false, so each shows one reason for being
  // left out.
  w.chests = {{true, false, 5, false},
              {true, true, 5, false},
              {true, false, 0, false},
              {false, false, 5, false},
              {true, false, 7, true}};
  return w;
}

battle::data::Action spell_action(std::uint32_t mp) {
  battle::data::Action a;
  a.name = "Sort";
  a.mp = mp;
  // With min equal to max the base is fixed at 30, and only the spread moves the heal, between 20
  // and 40.
  a.min = 30;
  a.max = 30;
  a.spread = 10;
  return a;
}

TEST(FieldAbility, SpellTable) {
  config::apply_language(config::Language::builtin(config::Lang::Fr));
  struct Case {
    std::string_view name;
    std::uint32_t spell;
    // Without a target the spell falls on the caster: 35 then finds healthy Eliot and cures
    // nothing, although Mia is poisoned.
    std::optional<std::size_t> target;
    std::function<void(FakeAbilityWorld&)> setup;
    std::optional<std::string> reply;  // none: handled without a line
    std::int32_t mp_after;
    std::function<void(const FakeAbilityWorld&)> check;
  };
  const auto nothing = [](FakeAbilityWorld&) {};
  const auto no_check = [](const FakeAbilityWorld&) {};
  const std::vector<Case> cases{
      {"35 cures the poisoned companion", 35, 1, nothing, "t9005 Sort t9017", 17,
       [](const FakeAbilityWorld& w) { EXPECT_FALSE(w.party[1].poisoned); }},
      {"35 on a healthy member still costs", 35, std::nullopt, nothing, "t9005 Sort t9012", 17, no_check},
      {"35 on a fallen target cures nothing", 35, 1, [](FakeAbilityWorld& w) { w.party[1].fighter.hp = 0; },
       "t9005 Sort t9012", 17, [](const FakeAbilityWorld& w) { EXPECT_TRUE(w.party[1].poisoned); }},
      {"162 with nothing to cure is free", 162, std::nullopt, nothing, "t30028 t9003", 20, no_check},
      {"162 cures oneself", 162, std::nullopt, [](FakeAbilityWorld& w) { w.party[0].poisoned = true; }, "t30028 t30029",
       17, no_check},
      {"164 at full HP is free", 164, std::nullopt, [](FakeAbilityWorld& w) { w.party[0].fighter.hp = 60; },
       "t30027 t9003", 20, no_check},
      {"164 heals up to the maximum", 164, std::nullopt, nothing, "t30027 t9004", 17,
       [](const FakeAbilityWorld& w) { EXPECT_EQ(w.party[0].fighter.hp, 60); }},
      {"164 heals by the draw", 164, std::nullopt,
       [](FakeAbilityWorld& w) {
         // Starting from 1 HP keeps the result under the maximum of 60, so the amount itself is
         // visible. From the usual 40, even the smallest heal of 20 already reaches 60.
         w.party[0].fighter.hp = 1;
         w.draws = {0};
       },
       "t30027 t9004", 17, [](const FakeAbilityWorld& w) { EXPECT_EQ(w.party[0].fighter.hp, 1 + 20); }},
      {"206 wards the map", 206, std::nullopt, nothing, "t9020 Sort", 17,
       [](const FakeAbilityWorld& w) {
         EXPECT_EQ(w.ward, 1U);
         EXPECT_EQ(w.sounds, (std::vector<AbilitySound>{{100, 179}}));
       }},
      {"207 whistles and closes the menu", 207, std::nullopt, nothing, std::nullopt, 17,
       [](const FakeAbilityWorld& w) {
         EXPECT_EQ(w.whistle, 1.0F);
         EXPECT_EQ(w.closed_with, "s38");
       }},
      {"210 digs a first pit", 210, std::nullopt, nothing, "p0", 20,
       [](const FakeAbilityWorld& w) {
         // The MP stay at 20 in this case; the recorded pair holds 0 and 3, the same numbers as
         // the caster's index and the cost passed in.
         EXPECT_EQ(w.dug, (std::pair<std::size_t, std::uint32_t>{0, 3}));
       }},
      {"210 asks before replacing the pit", 210, std::nullopt, [](FakeAbilityWorld& w) { w.pit = true; }, std::nullopt,
       20,
       [](const FakeAbilityWorld& w) {
         EXPECT_EQ(w.closed_with, "p1 ?<YESNO><YES>p0<NO>");
         // Until the question is answered the old pit stays and no MP are spent.
         EXPECT_FALSE(w.dug);
         EXPECT_TRUE(w.asked);
       }},
      {"210 refused where the map forbids it", 210, std::nullopt,
       [](FakeAbilityWorld& w) {
         // With 1 in slot 3, slot 19 of the map decides: 4 refuses the pit, while 3 in the next
         // case allows it.
         w.map_slots = {{3, 1}, {19, 4}};
       },
       "p2", 20, [](const FakeAbilityWorld& w) { EXPECT_FALSE(w.dug); }},
      {"210 allowed on an odd slot 19", 210, std::nullopt,
       [](FakeAbilityWorld& w) {
         w.map_slots = {{3, 1}, {19, 3}};
       },
       "p0", 20, no_check},
      {"210 refused on a forbidding stage", 210, std::nullopt,
       [](FakeAbilityWorld& w) {
         w.map_slots = {{3, 0}};
         w.stage = 5;
         // With 0 in slot 3 the stage's slot 18 decides instead. 0x21 and the 0x20 of the next
         // case differ only in the lowest bit, so the higher bit alone does not forbid digging.
         w.stage_slots = {{18, 0x21}};
       },
       "p2", 20, no_check},
      {"210 allowed on a stage with low bits clear", 210, std::nullopt,
       [](FakeAbilityWorld& w) {
         w.map_slots = {{3, 0}};
         w.stage = 5;
         w.stage_slots = {{18, 0x20}};
       },
       "p0", 20, no_check},
      {"211 counts one closed of two", 211, std::nullopt, nothing, "t30020 t30021 1/2", 17, no_check},
      {"211 all opened", 211, std::nullopt, [](FakeAbilityWorld& w) { w.chests[0].opened = true; }, "t30020 t30022 2",
       17, no_check},
      {"211 no counted chest", 211, std::nullopt, [](FakeAbilityWorld& w) { w.chests.clear(); }, "t30020 t30023", 17,
       no_check},
      {"211 on a grotto floor", 211, std::nullopt, [](FakeAbilityWorld& w) { w.map = 40050; }, "t30020 t9003", 17,
       no_check},
      {"213 marks the treasures", 213, std::nullopt, nothing, "t30019", 17,
       [](const FakeAbilityWorld& w) { EXPECT_TRUE(w.marks); }},
      {"213 a second time", 213, std::nullopt, [](FakeAbilityWorld& w) { w.marks = true; }, "t30019 t9003", 17,
       no_check},
      {"215 opens the abbey", 215, std::nullopt, nothing, std::nullopt, 17,
       [](const FakeAbilityWorld& w) {
         EXPECT_EQ(w.abbey, (std::pair<std::size_t, std::string>{0, "t9019"}));
       }},
  };
  const AbilityTexts t = texts();
  for (const Case& c : cases) {
    FakeAbilityWorld w = world();
    c.setup(w);
    const auto got = field_ability(w, t, 0, c.spell, c.target, spell_action(3));
    // Two optionals are nested here: the outer one says whether the spell was handled, the inner
    // one whether there is a line to show. A handled spell without a line therefore passes this
    // check and holds an empty inner value.
    ASSERT_TRUE(got) << c.name;
    EXPECT_EQ(*got, c.reply) << c.name;
    EXPECT_EQ(w.party[0].fighter.mp, c.mp_after) << c.name;
    c.check(w);
  }
}

TEST(FieldAbility, OtherSpellsAndOutsidersChangeNothing) {
  const AbilityTexts t = texts();
  struct Case {
    std::size_t caster;
    std::uint32_t spell;
    std::optional<std::size_t> target;
  };
  // Two spells that are not handled, then a caster and a target outside the party, whose valid
  // indices are 0 and 1.
  for (const Case& c : std::vector<Case>{
           {0, 38, std::nullopt}, {0, 217, std::nullopt}, {7, 164, std::nullopt}, {7, 35, std::nullopt}, {0, 35, 2}}) {
    FakeAbilityWorld w = world();
    // Poisoned and at 40 of 60 HP, Eliot could be both cured and healed, so an effect landing on
    // him by mistake would show.
    w.party[0].poisoned = true;
    const FakeAbilityWorld before = w;
    EXPECT_EQ(field_ability(w, t, c.caster, c.spell, c.target, spell_action(3)), std::nullopt) << c.spell;
    EXPECT_EQ(w.party[0].fighter.hp, before.party[0].fighter.hp);
    EXPECT_EQ(w.party[0].fighter.mp, before.party[0].fighter.mp);
    EXPECT_TRUE(w.party[0].poisoned);
    EXPECT_TRUE(w.sounds.empty());
  }
}

TEST(FieldAbility, HealAmountAndCosts) {
  battle::data::Action a = spell_action(0);
  EXPECT_EQ(self_heal_amount(a, 0, 1000), 30);
  // A draw of 1000 is the middle of the spread: 0 takes off the full 10 and 2000 adds it, giving
  // 20, 30 and 40.
  EXPECT_EQ(self_heal_amount(a, 0, 0), 20);
  EXPECT_EQ(self_heal_amount(a, 0, 2000), 40);
  a.cap = 25;
  EXPECT_EQ(self_heal_amount(a, 0, 2000), 25);
  // With a base of 0, the draw of 0 would give 0 - 10 = -10, which has to be raised to 0.
  a.min = a.max = 0;
  a.cap = 0;
  EXPECT_EQ(self_heal_amount(a, 0, 0), 0);  // never below 0
  // Base plus spread is far beyond a signed 32-bit result here; a wrapped sum could come out
  // negative.
  a.min = a.max = 0xFFFFFFFF;
  a.spread = 0xFFFFFFFF;
  EXPECT_GE(self_heal_amount(a, 0, 2000), 0);
  // A cost above the MP leaves 0, never a negative or wrapped value.
  FakeAbilityWorld w = world();
  w.party[0].fighter.mp = 1;
  // 4000000000 read as a signed 32-bit number is -294967296, and subtracting that would add MP.
  // The cast still succeeds with 1 MP, so field_ability does not refuse a caster who cannot pay.
  ASSERT_TRUE(field_ability(w, texts(), 0, 213, std::nullopt, spell_action(4000000000U)));
  EXPECT_EQ(w.party[0].fighter.mp, 0);
  EXPECT_EQ(counted_chests(world().chests), (std::vector<bool>{false, true}));
}

}  // namespace
}  // namespace lumo::party
