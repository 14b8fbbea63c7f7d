#include "config/tr.hpp"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "config/builtin_tables.hpp"

namespace lumo::config {

core::Result<TextTable> parse_builtin_table(const BuiltinText& text) {
  TextTable table;
  if (auto r = core::json::read_text(text.json, table); !r)
    return std::unexpected(
        core::Error::format("lang/{}.json : {}", lang_code(text.lang), std::move(r).error().to_string()));
  table.rehash(0);
  return table;
}

const std::vector<BuiltinTable>& builtin_tables() {
  // Built under the one-time initialisation of a local static, which other threads wait for.
  static const std::vector<BuiltinTable> tables = [] {
    std::vector<BuiltinTable> out;
    for (const BuiltinText& text : BUILTIN_TEXTS) {
      auto table = parse_builtin_table(text);
      if (!table) {
        std::fprintf(stderr, "%s\n", table.error().to_string().c_str());
        std::abort();
      }
      out.push_back(BuiltinTable{text.lang, std::move(*table)});
    }
    return out;
  }();
  return tables;
}

std::string_view builtin_tr(std::uint8_t lang, std::string_view key) {
  for (const BuiltinTable& t : builtin_tables()) {
    if (lang_index(t.lang) != lang) continue;
    if (const auto it = t.table.find(key); it != t.table.end()) return it->second;
  }
  return key;
}

std::string_view tr_in(std::uint8_t lang, std::string_view key) {
  current_language();
  if (const LanguageMod* mod = active_language_mod_now();
      mod != nullptr && lang_index(mod->base) == lang && !mod->launcher.empty()) {
    if (const auto it = mod->launcher.find(key); it != mod->launcher.end()) return it->second;
  }
  return builtin_tr(lang, key);
}

std::string_view tr(std::string_view key) { return tr_in(current_language(), key); }

std::vector<std::string_view> builtin_keys() {
  std::vector<std::string_view> keys;
  for (const BuiltinTable& t : builtin_tables()) {
    if (t.lang != Lang::En) continue;
    for (const auto& [key, value] : t.table) keys.push_back(key);
  }
  std::sort(keys.begin(), keys.end());
  return keys;
}

std::string format_named(std::string_view tpl, std::span<const NamedArg> pairs) {
  std::string out;
  out.reserve(tpl.size() + 16);
  std::size_t at = 0;
  while (at < tpl.size()) {
    const std::size_t open = tpl.find('{', at);
    if (open == std::string_view::npos) {
      out.append(tpl.substr(at));
      break;
    }
    out.append(tpl.substr(at, open - at));
    const std::size_t close = tpl.find('}', open + 1);
    const NamedArg* found = nullptr;
    if (close != std::string_view::npos) {
      const std::string_view name = tpl.substr(open + 1, close - open - 1);
      const auto it = std::find_if(pairs.begin(), pairs.end(), [&](const NamedArg& p) { return p.name == name; });
      if (it != pairs.end()) found = &*it;
    }
    if (found != nullptr) {
      out.append(found->value);
      at = close + 1;
    } else {
      out.push_back('{');
      at = open + 1;
    }
  }
  return out;
}

std::string format_named(std::string_view tpl, std::initializer_list<NamedArg> pairs) {
  return format_named(tpl, std::span<const NamedArg>(pairs.begin(), pairs.size()));
}

}  // namespace lumo::config
