// Any bytes either fail to parse as SB2 or parse; section 0, when there is
// one, then runs in a few small slices against a host that accepts every call,
// reads its strings and answers every Ref argument. Nothing may crash, read
// outside the script or exhaust memory.
#include <cstdint>
#include <span>
#include <vector>

#include "formats/sb2.hpp"
#include "fuzz/support/seeds.hpp"
#include "support/sb2_writer.hpp"

namespace {

using namespace lumo::formats::sb2;

class PermissiveHost : public Host {
 public:
  void invoke(const Script& script, std::int32_t function, std::span<const Value> args, Vars& vars) override {
    for (const Value& arg : args) {
      if (arg.is_str()) (void)script.string(arg.str_offset());
      const Value now = vars.get(arg);
      vars.set(arg, function % 2 == 0 ? Value::Int(function) : Value::Float(now.to_float() + 0.5f));
    }
  }
};

std::vector<std::vector<std::uint8_t>> seeds() {
  using lumo::test::Sb2Writer;
  Sb2Writer loop;
  loop.section(0, "main");
  loop.function("main", 2)
      .label("top")
      .push_var(SCOPE_LOCAL, 0)
      .push_int(20)
      .cmp('*')
      .jump_if_false("out", true)
      .push_int(7)
      .push_ref(SCOPE_SCENE, 1)
      .push_str("texte")
      .push_float(1.5f)
      .engine(4)
      .increment(SCOPE_LOCAL, 0)
      .push_var(SCOPE_LOCAL, 1)
      .push_int(3)
      .call("f")
      .yield()
      .pop()
      .jump("top")
      .label("out")
      .ret();
  loop.function("f", 3, 2)
      .push_var(SCOPE_LOCAL, 0)
      .push_var(SCOPE_LOCAL, 1)
      .mul()
      .push_float(0.25f)
      .div()
      .neg()
      .sine()
      .cosine()
      .push_int(5)
      .rem()
      .push_int(3)
      .bit_and()
      .push_int(8)
      .bit_or()
      .logical_not()
      .ret();
  Sb2Writer tiny;
  tiny.section(0, "f").section(1, "f");
  tiny.function("f", 1, 1).push_ref(9, 4).push_var(9, 4).assign().nop().ret();
  return {loop.build(), tiny.build()};
}

}  // namespace

LUMO_FUZZ_SEEDS(seeds)

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  auto script = Script::parse(std::vector<std::uint8_t>(data, data + size));
  if (!script) return 0;
  const auto header = script->section(0);
  if (!header) return 0;
  auto thread = Thread::create(*script, *header);
  if (!thread) return 0;
  PermissiveHost host;
  Variables vars;
  Variables game;
  for (int slice = 0; slice < 8; ++slice) {
    const auto step = thread->run(*script, host, vars, game, 2000);
    if (!step || *step == Step::Done) break;
  }
  return 0;
}
