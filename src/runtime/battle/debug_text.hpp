// Pieces of the debug texts of battle records: lists in brackets, floats as
// the shortest text that reads back, always with a point ("1.0", "NaN", "inf").
#pragma once

#include <cmath>
#include <string>

#include <fmt/format.h>

namespace lumo::battle {

inline std::string debug_float(float f) {
  if (std::isnan(f)) return "NaN";
  if (std::isinf(f)) return f < 0 ? "-inf" : "inf";
  std::string text = fmt::format("{}", f);
  if (text.find_first_of(".e") == std::string::npos) text += ".0";
  return text;
}

template <typename List>
std::string debug_list(const List& list) {
  std::string out = "[";
  bool first = true;
  for (const auto& e : list) {
    if (!first) out += ", ";
    first = false;
    out += fmt::format("{}", +e);
  }
  return out + "]";
}

}  // namespace lumo::battle
