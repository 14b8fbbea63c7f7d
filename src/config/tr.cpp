/*
 * Translates interface texts, with the French text itself as the key, and fills named
 * placeholders. The built-in tables are parsed once, on first use, and stay for the whole run. A
 * lookup tries the active pack's table when its base is the language asked, then the built-in
 * table, and at last gives back the key. Texts from a pack are copied into a lasting set, because
 * callers hold views and not strings.
 */
#include "config/tr.hpp"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <unordered_set>

#include "config/builtin_tables.hpp"
#include "core/json.hpp"
#include "core/try.hpp"

namespace lumo::config {

namespace {

// Matched by index with the files given to parse_builtin_tables, so both must keep this order.
constexpr std::array<Lang, 4> TABLE_LANGS{Lang::De, Lang::En, Lang::Es, Lang::It};

core::Result<TextTable> read_table(std::string_view text) {
  LUMO_TRY_ASSIGN(const core::json::Value root, core::json::parse(text));
  if (root.kind != core::json::Value::Kind::Object) return std::unexpected(core::json::invalid_type(root, "a map"));
  TextTable table;
  for (const core::json::Member& m : root.members) {
    if (m.value.kind != core::json::Value::Kind::String)
      return std::unexpected(core::json::invalid_type(m.value, "a string"));
    // A repeated key does not replace the first: emplace reports it as present, and the error
    // points at the second occurrence.
    if (!table.emplace(m.key, m.value.text).second)
      return std::unexpected(core::json::error_at(fmt::format("clé en double « {} »", m.key), m.key_pos));
  }
  table.rehash(0);
  return table;
}

}  // namespace

core::Result<BuiltinTable> parse_builtin_table(Lang lang, std::string_view text) {
  auto table = read_table(text);
  if (!table) {
    return std::unexpected(core::Error::format("lang/{}.json : {}", lang_code(lang), table.error().to_string()));
  }
  return BuiltinTable{lang, std::move(*table)};
}

core::Result<std::vector<BuiltinTable>> parse_builtin_tables(std::span<const std::string_view, 4> files) {
  std::vector<BuiltinTable> tables;
  for (std::size_t i = 0; i < TABLE_LANGS.size(); ++i) {
    LUMO_TRY_ASSIGN(BuiltinTable t, parse_builtin_table(TABLE_LANGS[i], files[i]));
    tables.push_back(std::move(t));
  }
  return tables;
}

const std::vector<BuiltinTable>& builtin_tables() {
  // Built under the one-time initialisation of a local static, which other threads wait for.
  static const std::vector<BuiltinTable> tables = [] {
    auto parsed = parse_builtin_tables(BUILTIN_TABLE_FILES);
    if (!parsed) {
      std::fprintf(stderr, "%s\n", parsed.error().to_string().c_str());
      std::abort();
    }
    return std::move(*parsed);
  }();
  return tables;
}

// No table matches French or an index out of range, so the loop ends and the key comes back. That
// view is of the caller's own memory and lives only as long as it does.
std::string_view builtin_tr(std::uint8_t lang, std::string_view key) {
  for (const BuiltinTable& t : builtin_tables()) {
    if (lang_index(t.lang) != lang) continue;
    if (const auto it = t.table.find(key); it != t.table.end()) return it->second;
  }
  return key;
}

namespace {

// The translations a pack has given, each kept once for the rest of the run:
// a text handed out lives as long as the program, while the pack's table goes
// when another pack is chosen. Only the texts asked for are kept.
std::string_view kept_text(const std::string& text) {
  static std::mutex mutex;
  // Allocated and not freed, so the views handed out stay valid even while other statics are
  // destroyed at exit.
  static auto* kept = new std::unordered_set<std::string>();
  const std::lock_guard lock(mutex);
  // The set's elements do not move when it grows, so a view of one outlives later insertions;
  // asking for the same text again gives the same element.
  return *kept->insert(text).first;
}

}  // namespace

std::string_view tr_in(std::uint8_t lang, std::string_view key) {
  current_language();
  if (const auto mod = active_language_mod_now();
      mod != nullptr && lang_index(mod->base) == lang && !mod->launcher.empty()) {
    // A key absent from the pack's table falls through to the built-in one, so a pack may
    // translate only some texts.
    if (const auto it = mod->launcher.find(key); it != mod->launcher.end()) return kept_text(it->second);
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
  // The table's own order is unspecified; sorting gives the same list on each run.
  std::sort(keys.begin(), keys.end());
  return keys;
}

// Goes through the template once, from left to right. Inserted values are not scanned again, so a
// value containing "{name}" stays as it is.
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
      // Only the brace is consumed, so a placeholder further on is still found: in "{a {n}" the
      // name "a {n" has no pair, "{" is copied, and the search resumes at "a" and reaches {n}.
      at = open + 1;
    }
  }
  return out;
}

std::string format_named(std::string_view tpl, std::initializer_list<NamedArg> pairs) {
  return format_named(tpl, std::span<const NamedArg>(pairs.begin(), pairs.size()));
}

}  // namespace lumo::config
