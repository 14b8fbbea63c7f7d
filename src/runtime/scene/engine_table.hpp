// The scene engine's one table of engine functions: number → treatment and
// handler. Rows are single numbers or inclusive ranges; a number without a
// row has no arm and does nothing. The audit reads its inventory from here.
#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include "formats/sb2.hpp"

namespace lumo::scene {

enum class Treatment : std::uint8_t {
  Handled,
  // The engine always answers the same.
  Fixed,
  // Nothing to do outside the handheld.
  NotApplicable,
};

inline constexpr std::int32_t ENGINE_LAST = 845;

class Engine;

// One engine call as the machine hands it over.
struct EngineCall {
  const formats::sb2::Script& script;
  std::int32_t number;
  std::span<const formats::sb2::Value> args;
  formats::sb2::Vars& vars;
};

using EngineHandler = void (*)(Engine&, const EngineCall&);

struct EngineRow {
  std::int32_t first;
  std::int32_t last;
  Treatment treatment;
  EngineHandler handler;
};

std::span<const EngineRow> engine_rows();
// The treatment of a number, none when it has no arm.
std::optional<Treatment> engine_treatment(std::int32_t number);
// The handler of a number, none when it has no arm.
EngineHandler engine_handler(std::int32_t number);

}  // namespace lumo::scene
