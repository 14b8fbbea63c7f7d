#include <cstdint>
#include <span>
#include <vector>

#include <benchmark/benchmark.h>

#include "formats/sb2.hpp"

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
std::vector<std::uint8_t> loop_script() {
  std::vector<std::uint32_t> code;
  const auto op = [&](std::uint32_t opcode, std::uint32_t a = 0, std::uint32_t b = 0) {
    code.insert(code.end(), {opcode, a, b});
  };
  const std::uint32_t header = 28;  // header (20) + one section row, also the code base
  const std::uint32_t top = 16;     // first instruction, after the function header
  const std::uint32_t out = top + 12 * static_cast<std::uint32_t>(PER_TURN);
  op(1, 0, 1), op(3, 1, TURNS), op(14, '*'), op(17, out);
  op(2, 1, 1), op(1, 1, 1), op(1, 0, 1), op(3, 1, 3), op(8), op(6), op(3, 1, 7), op(10), op(5), op(4);
  op(3, 1, 5), op(2, 0, 8), op(1, 0, 1), op(21, 3);
  op(2, 0, 1), op(1, 0, 1), op(3, 1, 1), op(6), op(5), op(4);
  op(16, top);
  op(15);
  std::vector<std::uint32_t> words = {0x00324253, 0, header, 20, 1, 0, header, top, 0, 2, 0};
  words.insert(words.end(), code.begin(), code.end());
  std::vector<std::uint8_t> bytes;
  for (const std::uint32_t w : words) {
    for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<std::uint8_t>(w >> (8 * i)));
  }
  return bytes;
}

void BM_Sb2LoopOfArithmeticComparesAndEngineCalls(benchmark::State& state) {
  const Script script = Script::parse(loop_script()).value();
  AnsweringHost host;
  Variables vars;
  Variables game;
  for (auto _ : state) {
    Thread thread = Thread::create(script, 28).value();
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
