// Any bytes as a small battle (party, foes, hit points, conditions), a turn's
// orders and a seed, through whole turns: nothing may crash or read out of range.
#include <cstdint>
#include <cstring>

#include "fuzz/support/byte_reader.hpp"
#include "runtime/battle/rules/host.hpp"
#include "runtime/battle/rules/turn.hpp"
#include "support/battle_rules_fakes.hpp"

namespace {

namespace battle = lumo::battle;

using Reader = lumo::fuzz::ByteReader;

// Decodes the input byte by byte into a battle, its action records, conditions and orders, then
// resolves up to three turns on one core, so each turn starts from what the last one left. The
// order of the reads is the input format: adding, removing or moving one changes the meaning of
// everything after it in stored inputs. Remainders and casts bring bytes into the wanted ranges,
// but indexes may still name nobody present. Here, byte 9 gives 9 % 4 = 1 and 9 / 4 = 2, so mate
// 2.
battle::Who who_of(Reader& in) {
  const std::uint8_t b = in.byte();
  switch (b % 4) {
    case 0: return battle::who::hero();
    case 1: return battle::who::mate(b / 4U);
    case 2: return battle::who::ally();
    default: return battle::who::foe(b / 4U);
  }
}

// The aim byte is read for every kind, though only spells and abilities use it, so each order
// starts with the same two bytes.
battle::Order order_of(Reader& in) {
  using battle::Order;
  using battle::Target;
  const std::uint8_t kind = in.byte() % 6;
  const Target aim{std::in_place_index<battle::target::FOE>, in.byte()};
  switch (kind) {
    case 0: return Order{std::in_place_index<battle::order::ATTACK>, std::uint64_t{in.byte()}};
    case 1: return Order{std::in_place_index<battle::order::SPELL>, battle::ActionOrder{in.byte(), aim}};
    case 2: return Order{std::in_place_index<battle::order::ABILITY>, battle::ActionOrder{in.byte(), aim}};
    case 3: return Order{std::in_place_index<battle::order::DEFEND>};
    // Braces evaluate left to right, so the item byte is read before the target; with a plain
    // function call that order would not be fixed.
    case 4: return Order{std::in_place_index<battle::order::ITEM>, battle::ItemOrder{in.byte(), who_of(in)}};
    default: return Order{std::in_place_index<battle::order::FLEE>};
  }
}

// Knows every species, so that calls and merges add foes.
class Host final : public battle::BattleHost {
 public:
  // Never answers nullopt. Species 0 gives a foe with max_hp 0, which reaches the edge cases of
  // scaling by hit points.
  std::optional<battle::FoeProfile> foe_profile(std::uint32_t species) const override {
    battle::FoeProfile p;
    p.foe.species = species;
    p.foe.plain_name = "Called";
    p.foe.fighter.max_hp = static_cast<std::int32_t>(species);
    return p;
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Reader in(data, size);
  lumo::test::BattleBuilder builder;
  // 0 to 3 mates and 1 to 12 foes, so there is at least one foe.
  builder.mates(in.byte() % 4).foes(1 + in.byte() % 12);
  if (in.byte() % 2 == 1) builder.ally();
  battle::BattleCore core = builder.build();
  core.state.rng = in.u64();
  core.state.flee_tries = in.byte();
  // 0 to 13 behaviours, independent of the number of foes, so the list may be shorter or longer
  // than theirs.
  core.behaviours.resize(in.byte() % 14);
  for (battle::FoeBehaviour& b : core.behaviours) {
    b.pattern = in.byte();
    b.target_style = in.byte() % 4;
    // Slots run from 0 to 455, the same range as the record numbers below, so a slot can name a
    // real record or a missing one.
    for (auto& slot : b.slots) slot = static_cast<std::uint16_t>(in.byte() + (in.byte() % 2 == 0 ? 0 : 200));
    b.resist[21] = in.byte();
  }
  for (battle::Foe& f : core.state.foes) {
    // The signed cast gives negative hit points too: byte 200 becomes -56. out is drawn
    // separately, so a foe may be out with hit points left.
    f.hp = static_cast<std::int8_t>(in.byte());
    f.out = in.byte() % 5 == 0;
    f.fighter.agility = in.byte();
  }
  // Action records of any kind, so that every step of the foes and the party is reached.
  auto table = std::make_shared<battle::ActionTable>();
  // Up to 15 records; one that repeats a number replaces the earlier one, so the table can end up
  // smaller.
  for (int k = in.byte() % 16; k > 0; --k) {
    battle::ActionRecord a;
    a.number = static_cast<std::uint32_t>(in.byte() + (in.byte() % 2 == 0 ? 0 : 200));
    a.kind = in.byte() % 81;
    a.mp = in.byte() % 8;
    a.reach = in.byte() % 9;
    a.side = in.byte() % 3;
    a.step = static_cast<std::int8_t>(in.byte());
    a.amount = static_cast<std::int8_t>(in.byte());
    a.amount_high = in.byte();
    a.spread = in.byte() % 32;
    a.hits = in.byte() % 13;
    a.family = in.byte() % 70;
    a.flags = static_cast<std::uint32_t>(in.u64());
    a.element = in.byte() % 23;
    a.chance = in.byte();
    a.resisted = in.byte() % 2;
    a.reflectable = in.byte() % 2;
    a.power_stat = in.byte() % 3;
    a.tension = static_cast<std::int8_t>(in.byte());
    a.effect = in.byte() % 2 == 0 ? 337 : in.byte();
    a.ailment = in.byte();
    a.side_effect = in.byte() % 21;
    a.gain = in.byte() % 9;
    a.critical = in.byte() % 4 == 0;
    a.uses_tension = in.byte() % 2 == 0;
    a.variant = in.byte() % 11;
    a.spell = in.byte() % 2 == 0;
    (*table)[a.number] = a;
  }
  core.actions = table;
  core.state.hero.hp = static_cast<std::int8_t>(in.byte());
  // The same fighter can come up twice: most fields are then overwritten, but a buff at another
  // index is added beside the first.
  for (int k = in.byte() % 8; k > 0; --k) {
    const battle::Who w = who_of(in);
    battle::Ailments& a = core.state.status[w];
    a.sleep = battle::Countdown{in.byte(), in.byte()};
    a.confusion = in.byte() % 2 == 0 ? std::nullopt : std::optional<battle::Countdown>{{in.byte(), in.byte()}};
    a.lost = in.byte() % 2 == 0 ? std::nullopt : std::optional<std::uint8_t>{in.byte()};
    a.venom = in.byte() % 2 == 0;
    core.state.tension[w] = in.byte();
    // The right side of an assignment is evaluated first, so the three Level bytes are read before
    // the byte for the index.
    core.state.buffs[w][in.byte() % 3] = battle::Level{static_cast<std::int8_t>(in.byte()), in.byte(), in.byte()};
    core.state.wards[w].force = battle::Ward{true, in.byte(), in.byte()};
    core.state.wards[w].force_kind = in.byte();
  }
  lumo::test::FakeWording wording;
  Host host;
  // in.more() is asked only between turns, so the bytes may run out in the middle of one.
  for (int t = 0; t < 3 && in.more(); ++t) {
    std::vector<battle::TurnOrder> orders;
    for (int k = in.byte() % 6; k > 0; --k) {
      const battle::Who w = who_of(in);
      // A byte divisible by 3 leaves the fighter listed without an order. Nothing stops a fighter
      // from being listed twice.
      orders.emplace_back(w, in.byte() % 3 == 0 ? std::optional<battle::Order>{} : order_of(in));
    }
    // The generator is made anew each turn from the state's rng, not carried over in a variable.
    battle::Lcg lcg(core.state.rng);
    battle::Rules r{core, lcg, wording, &host};
    battle::resolve_turn(r, battle::RuleHooks{in.byte() % 2 == 0, in.byte() % 2 == 0, in.byte()}, orders);
  }
  return 0;
}
