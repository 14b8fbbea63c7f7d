#include <cstdint>
#include <span>
#include <vector>

#include <benchmark/benchmark.h>

#include "formats/sb2.hpp"
#include "support/sb2_writer.hpp"

namespace {

using namespace lumo::formats::sb2;

constexpr std::int32_t TURNS = 10000;
// Instructions run per turn of the loop below, and once at its end.
constexpr std::int64_t PER_TURN = 25;
constexpr std::int64_t AT_END = 5;

// The answer of a typical engine function: a value written through a Ref.
class AnsweringHost : public Host {
 public:
  void invoke(const Script&, std::int32_t function, std::span<const Value> args, Vars& vars) override {
    for (const Value& arg : args) {
      if (arg.is_ref()) vars.set(arg, Value::Int(function));
    }
  }
};

// for (i = 0; i < TURNS; ++i) { sum = (sum + i * 3) rem 7; engine 5(ref scene 0, i); }
// with i in local 0 and sum in local 1.
std::vector<std::uint8_t> loop_script() {
  lumo::test::Sb2Writer w;
  w.section(0, "main");
  w.function("main", 2)
      .label("top")
      .push_var(SCOPE_LOCAL, 0)
      .push_int(TURNS)
      .cmp('*')
      .jump_if_false("out")
      // sum = (sum + i * 3) rem 7
      .push_ref(SCOPE_LOCAL, 1)
      .push_var(SCOPE_LOCAL, 1)
      .push_var(SCOPE_LOCAL, 0)
      .push_int(3)
      .mul()
      .add()
      .push_int(7)
      .rem()
      .assign()
      .pop()
      // engine 5(ref scene 0, i)
      .push_int(5)
      .push_ref(SCOPE_SCENE, 0)
      .push_var(SCOPE_LOCAL, 0)
      .engine(3)
      .increment(SCOPE_LOCAL, 0)
      .jump("top")
      .label("out")
      .ret();
  return w.build();
}

void BM_Sb2LoopOfArithmeticComparesAndEngineCalls(benchmark::State& state) {
  const Script script = Script::parse(loop_script()).value();
  const std::uint32_t header = script.section(0).value();
  AnsweringHost host;
  Variables vars;
  Variables game;
  for (auto _ : state) {
    Thread thread = Thread::create(script, header).value();
    lumo::formats::Read<Step> step = Step::Yield;
    while (step && *step == Step::Yield) step = thread.run(script, host, vars, game, 200000);
    if (!step) state.SkipWithError(step.error().message().c_str());
    benchmark::DoNotOptimize(thread);
  }
  state.SetItemsProcessed(state.iterations() * (PER_TURN * TURNS + AT_END));
  state.SetLabel("items = machine steps");
}
BENCHMARK(BM_Sb2LoopOfArithmeticComparesAndEngineCalls);

}  // namespace
