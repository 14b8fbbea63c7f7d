// The field's traces write their numbers one way: points as "[x, y, z]" with
// a fixed count of decimals, optional values as "Some(…)" or "None".
#pragma once

#include <cmath>
#include <optional>
#include <string>

#include <fmt/format.h>
#include <glm/vec3.hpp>

namespace lumo::field::trace {

// "[1.00, 2.00, 3.00]" with two decimals (`decimals` 1: "[1.0, 2.0, 3.0]").
inline std::string point(glm::vec3 v, int decimals = 2) {
  return fmt::format("[{:.{}f}, {:.{}f}, {:.{}f}]", v.x, decimals, v.y, decimals, v.z, decimals);
}

// A height as a trace shows it: the shortest form that reads back the same,
// with ".0" after a whole number.
inline std::string number(float v) {
  std::string s = fmt::format("{}", v);
  if (std::isfinite(v) && s.find_first_of(".e") == std::string::npos) s += ".0";
  return s;
}

inline std::string maybe(const std::optional<float>& v) {
  return v ? fmt::format("Some({})", number(*v)) : std::string("None");
}

inline std::string maybe(const std::optional<std::string>& v) {
  return v ? fmt::format("Some({:?})", *v) : std::string("None");
}

}  // namespace lumo::field::trace
