// Any bytes as a small battle (party, foes, hit points, conditions), a turn's
// orders and a seed, through whole turns: nothing may crash or read out of range.
#include <cstdint>
#include <cstring>

#include "runtime/battle/turn.hpp"
#include "support/battle_rules_fakes.hpp"

namespace {

namespace battle = lumo::battle;

class Reader {
 public:
  Reader(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
  std::uint8_t byte() { return pos_ < size_ ? data_[pos_++] : 0; }
  std::uint64_t u64() {
    std::uint64_t v = 0;
    for (int i = 0; i < 8; ++i) v = v << 8U | byte();
    return v;
  }
  bool more() const { return pos_ < size_; }

 private:
  const std::uint8_t* data_;
  std::size_t size_;
  std::size_t pos_ = 0;
};

battle::Who who_of(Reader& in) {
  const std::uint8_t b = in.byte();
  switch (b % 4) {
    case 0: return battle::who::hero();
    case 1: return battle::who::mate(b / 4U);
    case 2: return battle::who::ally();
    default: return battle::who::foe(b / 4U);
  }
}

battle::Order order_of(Reader& in) {
  using battle::Order;
  using battle::Target;
  const std::uint8_t kind = in.byte() % 6;
  const Target aim{std::in_place_index<battle::target::FOE>, in.byte()};
  switch (kind) {
    case 0: return Order{std::in_place_index<battle::order::ATTACK>, aim};
    case 1: return Order{std::in_place_index<battle::order::SPELL>, battle::ActionOrder{in.byte(), aim}};
    case 2: return Order{std::in_place_index<battle::order::ABILITY>, battle::ActionOrder{in.byte(), aim}};
    case 3: return Order{std::in_place_index<battle::order::DEFEND>};
    case 4: return Order{std::in_place_index<battle::order::ITEM>, battle::ItemOrder{in.byte(), in.byte(), in.byte()}};
    default: return Order{std::in_place_index<battle::order::FLEE>};
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Reader in(data, size);
  lumo::test::BattleBuilder builder;
  builder.mates(in.byte() % 4).foes(1 + in.byte() % 12);
  if (in.byte() % 2 == 1) builder.ally();
  battle::BattleCore core = builder.build();
  core.state.rng = in.u64();
  core.state.flee_tries = in.byte();
  core.behaviours.resize(in.byte() % 14);
  for (battle::FoeBehaviour& b : core.behaviours) {
    b.pattern = in.byte();
    b.target_style = in.byte() % 4;
    for (auto& slot : b.slots) slot = static_cast<std::uint16_t>(in.byte() + (in.byte() % 2 == 0 ? 0 : 200));
    b.resist[21] = in.byte();
  }
  for (battle::Foe& f : core.state.foes) {
    f.hp = static_cast<std::int8_t>(in.byte());
    f.out = in.byte() % 5 == 0;
    f.fighter.agility = in.byte();
  }
  core.state.hero.hp = static_cast<std::int8_t>(in.byte());
  for (int k = in.byte() % 8; k > 0; --k) {
    const battle::Who w = who_of(in);
    battle::Ailments& a = core.state.status[w];
    a.sleep = battle::Countdown{in.byte(), in.byte()};
    a.confusion = in.byte() % 2 == 0 ? std::nullopt : std::optional<battle::Countdown>{{in.byte(), in.byte()}};
    a.lost = in.byte() % 2 == 0 ? std::nullopt : std::optional<std::uint8_t>{in.byte()};
    a.venom = in.byte() % 2 == 0;
    core.state.tension[w] = in.byte();
    core.state.buffs[w][in.byte() % 3] = battle::Level{static_cast<std::int8_t>(in.byte()), in.byte(), in.byte()};
    core.state.wards[w].force = battle::Ward{true, in.byte(), in.byte()};
    core.state.wards[w].force_kind = in.byte();
  }
  lumo::test::FakeWording wording;
  for (int t = 0; t < 3 && in.more(); ++t) {
    std::vector<battle::TurnOrder> orders;
    for (int k = in.byte() % 6; k > 0; --k) {
      const battle::Who w = who_of(in);
      orders.emplace_back(w, in.byte() % 3 == 0 ? std::optional<battle::Order>{} : order_of(in));
    }
    battle::Lcg lcg(core.state.rng);
    battle::Rules r{core, lcg, wording};
    battle::resolve_turn(r, battle::RuleHooks{in.byte() % 2 == 0, in.byte() % 2 == 0, in.byte()}, orders);
  }
  return 0;
}
