// The scene engine, the real host of the script machine, called with any
// engine function and any arguments: the input is a list of calls that a
// scene script makes in order (yielding between some of them), run a step at
// a time for a few seconds of scene with the player confirming now and then.
// Nothing faults, and the actors and the camera stay finite.
//
//   call   2 bytes  function number (taken modulo the last one + 1)
//          1 byte   argument count (low 3 bits, at most 7); bit 7: yield after
//          per argument 1 byte kind (0 integer, 1 float, 2 text, 3 a reference
//                   to a local, which the function may answer) and 4 bytes value
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "fuzz/support/byte_reader.hpp"
#include "fuzz/support/game_files.hpp"
#include "fuzz/support/seeds.hpp"
#include "runtime/scene/engine_table.hpp"
#include "runtime/scene/event.hpp"
#include "support/fake_scene_map.hpp"
#include "support/sb2_writer.hpp"

namespace {

using lumo::formats::sb2::SCOPE_LOCAL;

constexpr std::uint32_t kLocals = 8;
constexpr int kSteps = 150;

std::vector<std::uint8_t> call(std::uint16_t fn, std::vector<std::pair<std::uint8_t, std::uint32_t>> args,
                               bool yield = false) {
  std::vector<std::uint8_t> out{static_cast<std::uint8_t>(fn >> 8), static_cast<std::uint8_t>(fn),
                                static_cast<std::uint8_t>(args.size() | (yield ? 0x80U : 0U))};
  for (const auto& [kind, value] : args) {
    out.push_back(kind);
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<std::uint8_t>(value >> shift));
  }
  return out;
}

std::vector<std::vector<std::uint8_t>> seeds() {
  // One call of every function that has an arm, with small numbers, a float,
  // a text and a reference: every handler is reached from the start.
  std::vector<std::uint8_t> all;
  for (const auto& row : lumo::scene::engine_rows()) {
    for (std::int32_t fn = row.first; fn <= row.last && fn <= row.first + 3; ++fn) {
      const auto c = call(static_cast<std::uint16_t>(fn),
                          {{0, 1}, {1, std::bit_cast<std::uint32_t>(2.5F)}, {0, 0}, {2, 0}, {3, 1}}, fn % 5 == 0);
      all.insert(all.end(), c.begin(), c.end());
    }
  }
  std::vector<std::uint8_t> walk;
  for (const auto& c : {call(202, {{0, 1}, {0, 1}, {0, 0}, {0, 0}}),
                        call(207, {{0, 1}, {1, std::bit_cast<std::uint32_t>(4.0F)}, {1, 0}, {1, 0}, {0, 10}}, true),
                        call(400, {{0, 1}}), call(405, {{3, 0}}, true), call(712, {{0, 5}, {3, 1}})})
    walk.insert(walk.end(), c.begin(), c.end());
  return {all, walk};
}

// The script of the calls, as section 0; section 1 casts the hero.
std::vector<std::uint8_t> script_of(const std::uint8_t* data, std::size_t size) {
  lumo::test::Sb2Writer w;
  w.section(0, "main").section(1, "cast");
  w.function("cast").push_int(202).push_int(1).push_int(0).push_int(0).engine(4).ret();
  w.function("main", kLocals);
  lumo::fuzz::ByteReader in(data, size);
  static const std::string texts[] = {"geste", "", "<HERO>", "data/event/x.stb", "ev9999"};
  std::size_t calls = 0;
  while (in.more() && calls++ < 512) {
    const std::uint32_t fn = (static_cast<std::uint32_t>(in.byte()) << 8 | in.byte()) % (lumo::scene::ENGINE_LAST + 1);
    const std::uint8_t head = in.byte();
    const std::uint32_t argc = head & 0x7U;
    w.push_int(static_cast<std::int32_t>(fn));
    for (std::uint32_t a = 0; a < argc; ++a) {
      const std::uint8_t kind = in.byte() % 4;
      const std::uint32_t value = in.u32();
      switch (kind) {
        case 0: w.push_int(static_cast<std::int32_t>(value)); break;
        case 1: w.push_float(std::bit_cast<float>(value)); break;
        case 2: w.push_str(texts[value % std::size(texts)]); break;
        default: w.push_ref(SCOPE_LOCAL, value % kLocals); break;
      }
    }
    w.engine(argc + 1);
    if ((head & 0x80U) != 0) w.yield();
  }
  w.ret();
  return w.build();
}

bool finite(glm::vec3 v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

}  // namespace

LUMO_FUZZ_SEEDS(seeds)

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace lumo::scene;
  static lumo::fuzz::Scratch scratch("scene-host");
  static const lumo::Assets assets = lumo::fuzz::packed_assets(scratch, {{"data/.keep", {}}});
  auto script = lumo::formats::sb2::Script::parse(script_of(data, size));
  if (!script) std::abort();  // the writer's scripts always parse
  EventInfo info;
  info.id = 42;
  info.script = "data/event/ev00042.gp2/ev00042.stb";
  info.sections = {1, 0};
  Event event = Event::from_script(std::move(*script), info, {{1, "Bonjour, <HERO> !"}, {2, "Oui\nNon"}}, {});

  lumo::test::FakeSceneMap map;
  map.height = [](float, float, float) { return 0.0F; };
  std::vector<Sound> sounds;
  Progress progress = Progress::make({1, 0, 0, false});
  std::vector<lumo::map::npc::Placement> npcs(2);
  npcs[1].id = 7;
  npcs[1].position = {2.0F, 0.0F, 1.0F};
  World world;
  world.map = &map;
  world.assets = &assets;
  world.sounds = &sounds;
  world.progress = &progress;
  world.hero_place = {{1.0F, 0.0F, 2.0F}, 0.5F};
  world.hero_name = "Lumo";
  world.mates = {{{0.0F, 0.0F, 1.0F}, 0.0F}};
  world.mates_down = {false, false};
  world.npcs = &npcs;
  lumo::formats::sb2::Variables game;
  for (int step = 0; step < kSteps && !event.done; ++step) {
    if (!event.update(world, game, step % 4 == 3, step % 7 == 6)) break;
    sounds.clear();
    for (const auto& [number, actor] : event.stage.actors)
      if (!finite(actor.pos)) std::abort();
    if (!finite(event.stage.camera.eye) || !finite(event.stage.camera.target)) std::abort();
  }
  return 0;
}
