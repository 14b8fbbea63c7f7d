// The scene engine: the host that answers a scene script's engine functions.
// One Engine lives for one run of the scene's thread and borrows the stage and
// the world for it; calls reach their handler through the engine table.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include <glm/vec3.hpp>

#include "formats/sb2.hpp"
#include "runtime/scene/engine_table.hpp"
#include "runtime/scene/stage.hpp"

namespace lumo::scene {

class Engine : public formats::sb2::Host {
 public:
  Engine(Stage& stage, World& lent) : st(stage), world(lent) {}

  void invoke(const formats::sb2::Script& script, std::int32_t function, std::span<const formats::sb2::Value> args,
              formats::sb2::Vars& vars) override;

  Stage& st;
  World& world;
};

namespace engine {

using formats::sb2::Value;

// Argument i as an integer (floats truncated and saturated, NaN 0; other
// kinds and missing arguments 0).
std::int32_t arg_i(std::span<const Value> args, std::size_t i);
// The largest float argument: beyond any value the handheld's 20.12 fixed
// point holds (±524288), so that the sums, products and squares the handlers
// make of a few arguments stay finite.
inline constexpr float ARG_LIMIT = 1.0e6F;

// Argument i as a float (integers converted; other kinds and missing 0);
// a value that is not finite reads as 0, so that nothing waits forever, and
// one beyond ±ARG_LIMIT as that limit.
float arg_f(std::span<const Value> args, std::size_t i);
glm::vec3 arg_v(std::span<const Value> args, std::size_t i);
// Writes Int(v) into argument i when it exists (and is a reference).
void answer(const EngineCall& call, std::size_t i, std::int32_t v);
// The script text of argument i when it is a Str.
std::optional<std::string> text(const EngineCall& call, std::size_t i);
// "210(Int(4), \"geste\", Int(1))"
std::string trace_line(const EngineCall& call);

}  // namespace engine

}  // namespace lumo::scene
