// The condition word: one row per bit.
#include "runtime/battle/flow/condition.hpp"

#include <functional>

#include <gtest/gtest.h>

namespace lumo::battle {
namespace {

// Each row alters a default core for the hero and names the fields expected to differ from zero.
// The comparison covers the whole Condition, so a stray bit in a field the row leaves out fails as
// well.
TEST(BattleCondition, OneRowPerBit) {
  const Who h = who::hero();
  struct Row {
    std::string_view name;
    std::function<void(BattleCore&)> set;
    Condition expected;
  };
  // Levels are three-bit two's complement fields: -2 becomes 6 and -1 becomes 7, shifted to the
  // place of their buff or ward. The extra word packs several small values: poison or venom in the
  // lowest bits, the lost count from bit 2, the dazzle kind from bit 6 and the force kind from bit
  // 9. Poison and venom share bit 0x2 of a, so extra alone tells them apart.
  const std::vector<Row> rows{
      {"nothing", [](BattleCore&) {}, {}},
      {"poison", [&](BattleCore& c) { c.state.status[h].poison = true; }, {.a = 0x2, .extra = 1}},
      {"venom", [&](BattleCore& c) { c.state.status[h].venom = true; }, {.a = 0x2, .extra = 2}},
      {"paralysis",
       [&](BattleCore& c) {
         // The 3 appears nowhere in the expected value: a running countdown sets its bit, whatever
         // its length.
         c.state.status[h].paralysis = Countdown{3, 0};
       },
       {.a = 0x8}},
      {"sleep",
       [&](BattleCore& c) {
         c.state.status[h].sleep = Countdown{1, 0};
       },
       {.a = 0x10}},
      {"confusion",
       [&](BattleCore& c) {
         c.state.status[h].confusion = Countdown{1, 0};
       },
       {.a = 0x20}},
      {"lost", [&](BattleCore& c) { c.state.status[h].lost = 3; }, {.a = 0x80000, .extra = 3 << 2}},
      {"zero zone", [&](BattleCore& c) { c.state.status[h].zero_zone = 1; }, {.b = 0x200}},
      {"paradin", [&](BattleCore& c) { c.state.status[h].paradin = 1; }, {.b = 0x800}},
      {"watched",
       [&](BattleCore& c) {
         // Neither the 1 nor the watcher shows in the expected value, just the bit.
         c.state.status[h].watched = std::pair{std::uint8_t{1}, h};
       },
       {.b = 0x1000}},
      {"defends", [&](BattleCore& c) { c.defenders.push_back(h); }, {.stance = 1}},
      {"guards", [&](BattleCore& c) { c.guards.push_back(h); }, {.b = 0x20}},
      {"dazzle",
       [&](BattleCore& c) { c.state.wards[h].dazzle.on = true, c.state.wards[h].dazzle_kind = 2; },
       {.a = 0x40, .extra = 2 << 6}},
      {"fizzle", [&](BattleCore& c) { c.state.wards[h].fizzle.on = true; }, {.a = 0x100}},
      {"reflect", [&](BattleCore& c) { c.state.wards[h].reflect.on = true; }, {.a = 0x200}},
      {"charm",
       [&](BattleCore& c) { c.state.wards[h].charm.on = true, c.state.wards[h].charm_level = 2; },
       {.a = 0x2000, .levels = 2 << 9}},
      {"spell guard",
       [&](BattleCore& c) { c.state.wards[h].spell_guard.on = true, c.state.wards[h].spell_level = -1; },
       {.a = 0x10000, .levels = 7 << 18}},
      {"breath guard",
       [&](BattleCore& c) { c.state.wards[h].breath_guard.on = true, c.state.wards[h].breath_level = 1; },
       {.a = 0x20000, .levels = 1 << 21}},
      {"heaven", [&](BattleCore& c) { c.state.wards[h].heaven.on = true; }, {.a = 1U << 22}},
      {"rain", [&](BattleCore& c) { c.state.wards[h].rain.on = true; }, {.a = 1U << 31}},
      {"holy", [&](BattleCore& c) { c.state.wards[h].holy.on = true; }, {.b = 0x8}},
      {"sinister", [&](BattleCore& c) { c.state.wards[h].sinister.on = true; }, {.b = 0x10}},
      {"force",
       [&](BattleCore& c) { c.state.wards[h].force.on = true, c.state.wards[h].force_kind = 5; },
       {.b = 0x80, .extra = 5 << 9}},
      {"attack buff", [&](BattleCore& c) { c.state.buffs[h][0].level = 2; }, {.a = 0x400, .levels = 2}},
      {"defence buff", [&](BattleCore& c) { c.state.buffs[h][1].level = -2; }, {.a = 0x800, .levels = 6 << 3}},
      {"third buff", [&](BattleCore& c) { c.state.buffs[h][2].level = 1; }, {.a = 0x1000, .levels = 1 << 6}},
      {"tension 2", [&](BattleCore& c) { c.state.tension[h] = 2; }, {.a = 0x800000, .tension = 2}},
      {"tension 4", [&](BattleCore& c) { c.state.tension[h] = 4; }, {.a = 0x1800000, .tension = 4}},
      {"stance",
       [&](BattleCore& c) {
         // The stance number is passed on as it is. The "defends" row fills the same field with 1
         // from the defenders list, without any Stance entry.
         c.stances[h] = Stance{3, std::nullopt};
       },
       {.stance = 3}},
  };
  for (const Row& row : rows) {
    // A fresh core for each row keeps the bits of one row out of the next.
    BattleCore core;
    row.set(core);
    // Copied after the row's change and before the read, so a lookup that inserted an empty entry
    // in one of the maps would show as a difference.
    const BattleCore before = core;
    EXPECT_EQ(condition_of(core, h), row.expected) << row.name;
    EXPECT_EQ(core, before) << row.name << ": reading writes nothing";
    // No row touches this mate, so a bit here would mean the hero's state leaked to another
    // fighter.
    EXPECT_EQ(condition_of(core, who::mate(0)), Condition{}) << row.name;
  }
  // Each byte is chosen to equal its place counted from 1, which makes the order readable: a is
  // written low byte first as 1, 2, 3, 4, then b as 5, 6 and two zero bytes, then levels, extra,
  // stance and tension up to 14.
  const Condition c{.a = 0x04030201, .b = 0x0605, .levels = 0x0A090807, .extra = 0x0C0B, .stance = 13, .tension = 14};
  EXPECT_EQ(c.packed(), (std::array<std::uint8_t, 16>{1, 2, 3, 4, 5, 6, 0, 0, 7, 8, 9, 10, 11, 12, 13, 14}));
}

}  // namespace
}  // namespace lumo::battle
