// The town services: the mail-order shop's daily restock over a full week's
// list, and one frame of each counter (a list frame with navigation and a
// message frame), over tables made in code.
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "config/language.hpp"
#include "runtime/town/church.hpp"
#include "runtime/town/medals.hpp"
#include "runtime/town/shop.hpp"
#include "runtime/town/vpc.hpp"
#include "support/fake_party_tables.hpp"

namespace {

namespace town = lumo::town;
using lumo::input::Action;

lumo::test::FakePartyTables& tables() {
  static lumo::test::FakePartyTables t = [] {
    lumo::config::apply_language(lumo::config::Language::builtin(lumo::config::Lang::Fr));
    lumo::test::FakePartyTables made;
    for (std::uint32_t id = 1; id <= 400; ++id) {
      made.add(id, id % 9);
      made.records[id].price = id * 3;
      made.records[id].sell = id;
      made.records[id].resale = 1;
    }
    return made;
  }();
  return t;
}

lumo::input::Input press(Action a) {
  lumo::input::Input in{lumo::input::Bindings{}};
  in.press(a);
  return in;
}

town::TextMap lines(std::uint32_t last) {
  town::TextMap m;
  for (std::uint32_t n = 0; n <= last; ++n) m[n] = "Ligne <VAL_1> numéro " + std::to_string(n);
  return m;
}

void BM_Restock(benchmark::State& state) {
  town::vpc::Weeks weeks;
  for (auto& w : weeks) {
    for (std::uint32_t id = 1; id <= 30; ++id) w.push_back(id * 7);
  }
  std::int64_t now = 0;
  for (auto _ : state) {
    town::vpc::VpcState s;
    now += town::vpc::DAY;
    benchmark::DoNotOptimize(town::vpc::restock(s, tables(), weeks, now));
    benchmark::DoNotOptimize(s.stock.data());
  }
}
BENCHMARK(BM_Restock);

// One frame in the shop's sell list over a bag of 99 kinds (the list is
// rebuilt on every Cancel and Confirm; Down only moves the cursor).
void BM_ShopListFrame(benchmark::State& state) {
  town::shop::Data d;
  d.stock = town::shop::wares({{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18}, 100, 0}, tables());
  d.lines = lines(30);
  d.labels = lines(7);
  town::shop::Shop shop = town::shop::Shop::open(std::move(d), "", "Eda");
  std::vector<lumo::party::Bag::Pair> bag;
  for (std::uint32_t id = 1; id <= 99; ++id) bag.emplace_back(id, 3);
  const std::vector<std::string> names{"Eda", "Ina", "Bo", "Cy"};
  const auto down = press(Action::Down);
  for (auto _ : state) {
    benchmark::DoNotOptimize(shop.update(tables(), down, 1.0F / 60, "Eda", names, bag, 5000, nullptr));
  }
}
BENCHMARK(BM_ShopListFrame);

// One frame of a church message that types itself out.
void BM_ChurchMessageFrame(benchmark::State& state) {
  town::church::Church church(lines(1100));
  church.open("Eda", false);
  const std::vector<town::church::Soul> souls(4);
  const lumo::input::Input none{lumo::input::Bindings{}};
  for (auto _ : state) {
    benchmark::DoNotOptimize(church.update(none, 1.0F / 60, "Eda", souls, 100));
  }
}
BENCHMARK(BM_ChurchMessageFrame);

// The mail-order shop's list, rebuilt: Cancel in the quantity list says a
// line and Confirm reopens the articles (two frames a round).
void BM_VpcRound(benchmark::State& state) {
  town::vpc::VpcState s;
  s.stock = {{1, 9, 3}, {2, 9, 6}, {3, 9, 9}, {4, 9, 12}, {5, 9, 15}, {6, 9, 18}};
  town::vpc::Vpc vpc = town::vpc::Vpc::open(lines(400), lines(10), tables(), s, {}, "Eda", true);
  const std::vector<std::string> names{"Eda", "Ina"};
  const auto ok = press(Action::Confirm);
  for (auto _ : state) {
    benchmark::DoNotOptimize(vpc.update(tables(), ok, 1.0F / 60, "Eda", names, 5000, nullptr));
  }
}
BENCHMARK(BM_VpcRound);

void BM_MedalsFrame(benchmark::State& state) {
  const lumo::input::Input none{lumo::input::Bindings{}};
  town::medals::Medals medals = town::medals::Medals::open(lines(160), tables(), "Eda", true, 80, 30);
  for (auto _ : state) benchmark::DoNotOptimize(medals.update(none, 1.0F / 60, "Eda", nullptr));
}
BENCHMARK(BM_MedalsFrame);

}  // namespace

BENCHMARK_MAIN();
