// The texts of the built-in translation tables, embedded at build time from
// src/config/lang/<code>.json.
#pragma once

#include <array>
#include <string_view>

#include "config/language.hpp"

namespace lumo::config {

struct BuiltinText {
  Lang lang;
  std::string_view json;
};

// de, en, es, it.
extern const std::array<BuiltinText, 4> BUILTIN_TEXTS;

}  // namespace lumo::config
