// The built-in translation tables, embedded at build time from
// src/config/lang/de.json, en.json, es.json and it.json.
//
// Each file is one JSON object whose members are all strings: a French
// interface text of the program, then its translation. The four files hold
// the same keys; they are parsed at their first use.
#pragma once

#include <array>
#include <string_view>

namespace lumo::config {

// The texts of the four files, in the order de, en, es, it.
extern const std::array<std::string_view, 4> BUILTIN_TABLE_FILES;

}  // namespace lumo::config
