// A static walk of a compiled scene script: which engine functions its
// sections can reach, and how often they are called, without running it.
#pragma once

#include <cstdint>
#include <map>
#include <vector>

#include "formats/sb2.hpp"

namespace lumo::scene {

struct SceneCalls {
  // Calls by engine-function number.
  std::map<std::int32_t, std::uint64_t> calls;
  // Calls whose number the walk cannot tell.
  std::uint64_t computed = 0;
  // Scenes the script leads to with constant numbers (807's arrival, 538's chain).
  std::vector<std::int32_t> follow_ups;
  friend bool operator==(const SceneCalls&, const SceneCalls&) = default;
};

SceneCalls walk_script(const formats::sb2::Script& script);

}  // namespace lumo::scene
