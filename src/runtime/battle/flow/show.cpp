/*
 * Cuts one block of commands out of a parsed table and lists the models that block names.
 * Show::load reads the bytes and hands them to parse, which first replaces the language marker in
 * the strings, then finds the block's first entry, cuts at the next block start and scans the
 * commands for models. Show::skill tries load on three paths in turn, and the free functions at
 * the end build or take apart the paths. Failures come back as an empty optional rather than an
 * error.
 */
#include "runtime/battle/flow/show.hpp"

#include <algorithm>
#include <array>

#include <fmt/format.h>

#include "core/checked.hpp"
#include "core/utf8.hpp"
#include "runtime/battle/flow/show_names.hpp"
#include "runtime/translation.hpp"

namespace lumo::battle {

namespace {

using formats::cfgbin::Float;
using formats::cfgbin::Int;
using formats::cfgbin::Str;

// Both the fallback way to find a block and the mark where any block ends, so a block runs up to
// the next entry with id 1 or 16, whatever kind that one is for.
bool starts_block(const formats::Entry& e) { return e.id == 1 || e.id == 16; }

// An integer value as a show reads it: floats saturate (NaN is 0), strings are none.
std::optional<std::int64_t> number_of(const formats::cfgbin::Value& v) {
  if (const auto* i = std::get_if<Int>(&v)) return static_cast<std::int32_t>(i->value);
  if (const auto* f = std::get_if<Float>(&v)) return core::saturating_cast<std::int32_t>(f->value);
  return std::nullopt;
}

// None also for an index past the end, a value that is not a string and a string without bytes, so
// callers need no size check of their own.
std::optional<std::string> text_of(const formats::Entry& e, std::size_t i) {
  if (i >= e.values.size()) return std::nullopt;
  const auto* s = std::get_if<Str>(&e.values[i]);
  if (s == nullptr || !s->bytes) return std::nullopt;
  return core::utf8_lossy(*s->bytes);
}

// Looks at the values in any position; floats count once cast, so 161.0 matches 161.
bool has_value(const formats::Entry& e, std::initializer_list<std::int64_t> wanted) {
  return std::any_of(e.values.begin(), e.values.end(), [&](const formats::cfgbin::Value& v) {
    const auto n = number_of(v);
    return n && std::find(wanted.begin(), wanted.end(), *n) != wanted.end();
  });
}

// Whether a block for `kind` starts at `e`.
bool starts_kind(const formats::Entry& e, std::int64_t kind) {
  // For these two kinds an id 16 entry is enough, and an id 1 entry may carry either 1 or the kind
  // itself.
  if (kind == 219 || kind == 2) return e.id == 16 || (e.id == 1 && has_value(e, {1, kind}));
  if (e.id == 1 && has_value(e, {kind})) return true;
  // Kind 1 accepts an id 16 entry too, while a kind such as 161 only starts at an id 1 entry that
  // carries 161.
  return e.id == 16 && (kind == 1 || kind == 2 || kind == 219);
}

// "<LG>" made the language's code, in the string's bytes.
void localise(formats::cfgbin::Value& v, std::string_view lang) {
  auto* s = std::get_if<Str>(&v);
  if (s == nullptr || !s->bytes || s->bytes->size() < LANGUAGE_MARKER.size()) return;
  const std::string_view bytes(reinterpret_cast<const char*>(s->bytes->data()), s->bytes->size());
  if (bytes.find(LANGUAGE_MARKER) == std::string_view::npos) return;
  const std::string out = replace_lg(bytes, lang);
  s->bytes = std::vector<std::uint8_t>(out.begin(), out.end());
}

void add_once(std::vector<std::string>& list, std::string item) {
  if (std::find(list.begin(), list.end(), item) == list.end()) list.push_back(std::move(item));
}

// Runs once the block is cut, so models named in the table's other blocks are not listed. Which
// value holds the path depends on the command's id.
void list_models(Show& show) {
  for (const formats::Entry& c : show.commands) {
    switch (c.id) {
      case 33:
        if (const auto s = text_of(c, 1); s && c.values.size() >= 2) {
          // The companions' own models ("mp…") lend nothing.
          if (const auto name = chara_name(*s); name && !name->starts_with("mp")) add_once(show.charas, *s);
        }
        break;
      case 34:
        if (const auto s = text_of(c, 0)) add_once(show.models, *s);
        break;
      case 18:
        if (const auto s = text_of(c, 0); s && !s->starts_with("chara/") && s->ends_with(".chr"))
          add_once(show.effects, *s);
        break;
      case 20:
        if (const auto s = text_of(c, 1); s && !s->starts_with("chara/mp") && s->ends_with(".chr"))
          add_once(show.effects, *s);
        break;
      case 29:
      // Commands 29 and 30 give an effect's number rather than a path, at value 0 and value 1
      // respectively; a number without a model adds nothing.
      case 30: {
        const std::size_t at = c.id == 29 ? 0 : 1;
        if (at >= c.values.size()) break;
        if (const auto n = number_of(c.values[at]))
          if (auto path = effect_model(*n)) add_once(show.effects, std::move(*path));
        break;
      }
      default: break;
    }
  }
}

}  // namespace

std::optional<Show> Show::parse(formats::Bytes data, std::string_view path, bool pick, std::int64_t kind,
                                std::string_view lang) {
  auto table = formats::CfgBin::parse(data);
  if (!table || table->entries.empty()) return std::nullopt;
  auto& entries = table->entries;
  // Done before the entries are moved into the show, so both the commands and the model lists made
  // from them carry the language's code.
  for (formats::Entry& e : entries)
    for (formats::cfgbin::Value& v : e.values) localise(v, lang);
  const auto first = std::find_if(entries.begin(), entries.end(), [&](const formats::Entry& e) {
    return pick ? starts_kind(e, kind) : starts_block(e);
  });
  if (first == entries.end()) return std::nullopt;
  // The search starts one past the first entry, which is itself a block start and would otherwise
  // end the block at once. Without another start the block runs to the end of the table.
  const auto end = std::find_if(std::next(first), entries.end(), starts_block);
  Show show;
  show.commands.assign(std::make_move_iterator(first), std::make_move_iterator(end));
  list_models(show);
  show.fighter = path.find("chara_mp.gp2/") != std::string_view::npos || (pick && kind == FOE_SHOW_KIND);
  return show;
}

std::optional<Show> Show::load(const Assets& assets, std::string_view path, bool pick, std::int64_t kind) {
  const auto bytes = assets.read(path);
  if (!bytes) return std::nullopt;
  return parse(*bytes, path, pick, kind, language_code());
}

std::optional<Show> Show::skill(const Assets& assets, std::uint32_t number) {
  // A path whose table is missing, malformed or without a block does not end the search; the next
  // one is tried.
  for (const std::string& path : skill_show_paths(number))
    if (auto show = load(assets, path, false, 0)) return show;
  return std::nullopt;
}

std::array<std::string, 3> skill_show_paths(std::uint32_t number) {
  return {fmt::format("data/skill/actspl.nsarc/sp{:03}", number),
          fmt::format("data/skill/actskl.nsarc/sp{:03}", number),
          fmt::format("data/skill/actetc.nsarc/sp{:03}", number)};
}

std::optional<std::string> chara_name(std::string_view path) {
  constexpr std::string_view FOLDER = "chara/";
  constexpr std::string_view EXTENSION = ".chr";
  // The length test turns away "chara/.chr", whose 10 characters are all folder and extension, and
  // keeps the length computed below above zero.
  if (!path.starts_with(FOLDER) || !path.ends_with(EXTENSION) || path.size() <= FOLDER.size() + EXTENSION.size())
    return std::nullopt;
  return std::string(path.substr(FOLDER.size(), path.size() - FOLDER.size() - EXTENSION.size()));
}

std::string foe_show_path(std::string_view model_name) {
  // Without a slash rfind gives npos, and npos + 1 wraps to 0, so the whole name is kept.
  // "enemy/m012.mon" becomes "m012".
  std::string_view name = model_name.substr(model_name.rfind('/') + 1);
  if (name.ends_with(".mon")) name.remove_suffix(4);
  return fmt::format("data/pack_crv/enemy.gp2/{}.mon/{}.bact", name, name);
}

std::string foe_model_name(std::uint32_t species) { return fmt::format("enemy/m{:03}.mon", species); }

}  // namespace lumo::battle
