/*
 * Gives the handlers a common way to read arguments and write answers, and sends each script call
 * to the handler of its number. invoke() packs the script, number, arguments and variables into
 * one EngineCall, traces it when LUMO_TRACE is set, then looks up the handler. The readers turn a
 * missing argument or one of another kind into 0 or an empty optional, so handlers need no checks
 * of their own.
 */
#include "runtime/scene/engine.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include <fmt/format.h>

namespace lumo::scene {

namespace engine {

std::int32_t arg_i(std::span<const Value> args, std::size_t i) {
  if (i >= args.size()) return 0;
  const Value& v = args[i];
  return v.is_int() || v.is_float() ? v.to_int() : 0;
}

float arg_f(std::span<const Value> args, std::size_t i) {
  if (i >= args.size()) return 0.0F;
  const Value& v = args[i];
  const float f = v.is_int() || v.is_float() ? v.to_float() : 0.0F;
  // Comes before the clamp, which would let a NaN through.
  if (!std::isfinite(f)) return 0.0F;
  return std::clamp(f, -ARG_LIMIT, ARG_LIMIT);
}

glm::vec3 arg_v(std::span<const Value> args, std::size_t i) {
  return {arg_f(args, i), arg_f(args, i + 1), arg_f(args, i + 2)};
}

void answer(const EngineCall& call, std::size_t i, std::int32_t v) {
  if (i < call.args.size()) call.vars.set(call.args[i], Value::Int(v));
}

std::optional<std::string> text(const EngineCall& call, std::size_t i) {
  if (i >= call.args.size() || !call.args[i].is_str()) return std::nullopt;
  return call.script.string(call.args[i].str_offset());
}

std::string trace_line(const EngineCall& call) {
  std::string out = fmt::format("{}(", call.number);
  for (std::size_t k = 0; k < call.args.size(); ++k) {
    if (k) out += ", ";
    const Value& v = call.args[k];
    out += v.is_str() ? fmt::format("{:?}", call.script.string(v.str_offset())) : v.debug();
  }
  return out + ")";
}

}  // namespace engine

void Engine::invoke(const formats::sb2::Script& script, std::int32_t function,
                    std::span<const formats::sb2::Value> args, formats::sb2::Vars& vars) {
  const EngineCall call{script, function, args, vars};
  // The per-frame polls are never traced.
  if (function != 204 && function != 234 && function != 840 && std::getenv("LUMO_TRACE")) {
    const std::string line = engine::trace_line(call) + "\n";
    std::fwrite(line.data(), 1, line.size(), stderr);
  }
  // A number without a handler does nothing, and the script's variables keep their values.
  if (const EngineHandler h = engine_handler(function)) h(*this, call);
}

}  // namespace lumo::scene
