#include "config/tr.hpp"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <unordered_set>

#include "config/builtin_tables.hpp"
#include "core/json.hpp"
#include "core/try.hpp"

namespace lumo::config {

namespace {

// The four translations of one key.
struct Translations {
  std::string de, en, es, it;
};

core::Result<void> read_json(const core::json::Value& v, Translations& t) {
  return core::json::Record(v, "Translations")
      .required("de", t.de)
      .required("en", t.en)
      .required("es", t.es)
      .required("it", t.it)
      .deny_unknown()
      .finish();
}

core::Result<std::vector<BuiltinTable>> read_key_file(std::string_view key_file) {
  LUMO_TRY_ASSIGN(const core::json::Value root, core::json::parse(key_file));
  if (root.kind != core::json::Value::Kind::Object) return std::unexpected(core::json::invalid_type(root, "a map"));
  std::vector<BuiltinTable> tables{{Lang::De, {}}, {Lang::En, {}}, {Lang::Es, {}}, {Lang::It, {}}};
  for (const core::json::Member& m : root.members) {
    Translations t;
    LUMO_TRY(core::json::read(m.value, t));
    if (tables[1].table.contains(m.key))
      return std::unexpected(core::json::error_at(fmt::format("clé en double « {} »", m.key), m.key_pos));
    tables[0].table.emplace(m.key, std::move(t.de));
    tables[1].table.emplace(m.key, std::move(t.en));
    tables[2].table.emplace(m.key, std::move(t.es));
    tables[3].table.emplace(m.key, std::move(t.it));
  }
  for (BuiltinTable& t : tables) t.table.rehash(0);
  return tables;
}

}  // namespace

core::Result<std::vector<BuiltinTable>> parse_builtin_tables(std::string_view key_file) {
  auto tables = read_key_file(key_file);
  if (!tables) return std::unexpected(core::Error::format("lang/keys.json : {}", tables.error().to_string()));
  return tables;
}

const std::vector<BuiltinTable>& builtin_tables() {
  // Built under the one-time initialisation of a local static, which other threads wait for.
  static const std::vector<BuiltinTable> tables = [] {
    auto parsed = parse_builtin_tables(BUILTIN_KEY_FILE);
    if (!parsed) {
      std::fprintf(stderr, "%s\n", parsed.error().to_string().c_str());
      std::abort();
    }
    return std::move(*parsed);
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

namespace {

// The translations a pack has given, each kept once for the rest of the run:
// a text handed out lives as long as the program, while the pack's table goes
// when another pack is chosen. Only the texts asked for are kept.
std::string_view kept_text(const std::string& text) {
  static std::mutex mutex;
  static auto* kept = new std::unordered_set<std::string>();
  const std::lock_guard lock(mutex);
  return *kept->insert(text).first;
}

}  // namespace

std::string_view tr_in(std::uint8_t lang, std::string_view key) {
  current_language();
  if (const auto mod = active_language_mod_now();
      mod != nullptr && lang_index(mod->base) == lang && !mod->launcher.empty()) {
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
