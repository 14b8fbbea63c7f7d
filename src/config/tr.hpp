// Translation of the program's French interface texts, and named placeholders.
//
// A text is looked up as a key in the active pack's launcher table (when the
// language asked is the pack's base) and in the built-in table of the language;
// French has no table, and a text found nowhere is its own translation.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <fmt/format.h>

#include "config/language.hpp"
#include "config/language_mod.hpp"

namespace lumo::config {

// One built-in table with its language.
struct BuiltinTable {
  Lang lang;
  TextTable table;
};

// One built-in table from the text of its file "lang/{code}.json": one JSON
// object whose members are all strings, a key given once; the error reads
// "lang/{code}.json : {error}".
core::Result<BuiltinTable> parse_builtin_table(Lang lang, std::string_view text);
// The four built-in tables from the texts of their files, in the order de,
// en, es, it; the first that does not parse gives the error.
core::Result<std::vector<BuiltinTable>> parse_builtin_tables(std::span<const std::string_view, 4> files);

// The four built-in tables parsed once from the embedded files at the first
// use. A file that does not parse is a defect of the build: the program stops
// with "lang/{code}.json : {error}".
const std::vector<BuiltinTable>& builtin_tables();

// The translation in the current language. The result is the key itself or a
// text owned by a table, which lives until the program ends.
std::string_view tr(std::string_view key);
// The translation in the language of that index (0 to 4).
std::string_view tr_in(std::uint8_t lang, std::string_view key);
// The translation from the built-in table of that language only.
std::string_view builtin_tr(std::uint8_t lang, std::string_view key);
// The keys of the built-in English table in byte order.
std::vector<std::string_view> builtin_keys();

// A value for a placeholder: a name and anything {fmt} can show.
struct NamedArg {
  std::string_view name;
  std::string value;

  template <typename T>
  NamedArg(std::string_view n, const T& v) : name(n), value(fmt::format("{}", v)) {}
};

// The template with each {name} that has a pair replaced by its value (the
// first pair of that name); any other brace is copied as it is, and "{{" is no escape.
std::string format_named(std::string_view tpl, std::initializer_list<NamedArg> pairs);
std::string format_named(std::string_view tpl, std::span<const NamedArg> pairs);

}  // namespace lumo::config
