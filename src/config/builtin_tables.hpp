// The key file of the built-in translation tables, embedded at build time from
// src/config/lang/keys.json.
//
// It is the one list of the program's French interface texts: one member per
// key, in byte order, each an object of its four translations ("de", "en",
// "es", "it"). The four tables are built from it at their first use.
#pragma once

#include <string_view>

namespace lumo::config {

extern const std::string_view BUILTIN_KEY_FILE;

}  // namespace lumo::config
