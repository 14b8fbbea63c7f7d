/*
 * Compares what the game's data asks of the engine with what the engine's own tables say it
 * handles, and writes the result as a French Markdown report. gather fills one Inventory: first
 * the engine's tables, then the optional wiki texts, then the trigger records and last the scene
 * scripts. That order matters, because the records give scenes their first story stages, which the
 * script pass spreads to the scenes that follow. report and summary_line read the finished
 * Inventory and share the sums made by totals. write_audit runs the whole chain and saves the
 * file.
 */
#include "runtime/scene/audit.hpp"

#include <algorithm>
#include <charconv>
#include <cstdio>

#include <fmt/format.h>

#include "core/file.hpp"
#include "core/system_error.hpp"
#include "core/utf8.hpp"
#include "runtime/assets.hpp"
#include "runtime/scene/event_list.hpp"
#include "runtime/scene/triggers.hpp"

namespace lumo::scene {

namespace {

// Counted in code points, not bytes, so accented text is not cut shorter than plain text.
constexpr std::size_t WIKI_TEXT_MAX = 140;
// Functions listed per stage row; the rest are summed up as "+n".
constexpr std::size_t TOP_MISSING = 10;
constexpr std::size_t EXAMPLES_SHOWN = 4;

// The thousands are the major stage: 12345 gives 12. Below 1000 there is none. The limit keeps a
// huge value from wrapping in the narrowing cast.
std::optional<std::int32_t> major_of(std::int64_t from) {
  if (from < 1000) return std::nullopt;
  return static_cast<std::int32_t>(std::min<std::int64_t>(from / 1000, INT32_MAX));
}

// Keeps the smallest value seen; an empty one takes the first value offered.
void lower_to(std::optional<std::int32_t>& at, std::int32_t s) { at = at ? std::min(*at, s) : s; }

// Examples are a set of maps, so ten uses on one map add ten uses but one example. A record
// without a major stage leaves the first stage as it was.
void count(Usage& u, const Record& r) {
  ++u.uses;
  u.examples.insert(r.map);
  if (const auto m = major_of(r.from)) lower_to(u.first_stage, *m);
}

// The result is a view into the same text, so that text must outlive it.
std::string_view trim(std::string_view s) {
  const auto space = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
  while (!s.empty() && space(s.front())) s.remove_prefix(1);
  while (!s.empty() && space(s.back())) s.remove_suffix(1);
  return s;
}

// The search resumes behind the inserted text, so a `to` that contains `from` does not loop.
// `from` must not be empty, since an empty match would be found without end.
std::string replace_all(std::string s, std::string_view from, std::string_view to) {
  for (std::size_t at = s.find(from); at != std::string::npos; at = s.find(from, at + to.size()))
    s.replace(at, from.size(), to);
  return s;
}

// The whole piece has to be one number: " +7 " gives 7, while "12a", an empty piece or a number
// beyond 32 bits gives none. The plus is removed by hand because from_chars does not accept it.
std::optional<std::int32_t> decimal(std::string_view s) {
  s = trim(s);
  if (!s.empty() && s.front() == '+') s.remove_prefix(1);
  std::int32_t v = 0;
  const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  if (ec != std::errc() || end != s.data() + s.size() || s.empty()) return std::nullopt;
  return v;
}

// The numbers of one comma-separated piece of a wiki key: its parts split at
// every hyphen and en dash.
std::vector<std::int32_t> cell_numbers(std::string_view piece) {
  std::vector<std::int32_t> out;
  std::string p(piece);
  // The en dash takes three bytes in UTF-8; turned into a hyphen, both are found by one search for
  // a single character.
  p = replace_all(p, "\xE2\x80\x93", "-");
  std::size_t start = 0;
  while (true) {
    const std::size_t end = p.find('-', start);
    // Without a further hyphen the length is huge and substr limits it to the rest. Parts that are
    // no number are skipped, so "12-15" gives 12 and 15, and "-5" gives just 5.
    if (const auto v = decimal(std::string_view(p).substr(start, end - start))) out.push_back(*v);
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return out;
}

// Empty cells are dropped, which removes those outside the outer pipes: "| 12 | Text |" gives "12"
// and "Text". An empty middle cell vanishes too, so an index is not a column number; the caller
// uses the first and last cells. The views point into `line`.
std::vector<std::string_view> table_cells(std::string_view line) {
  std::vector<std::string_view> cells;
  std::size_t start = 0;
  while (start <= line.size()) {
    const std::size_t end = line.find('|', start);
    const std::string_view cell = trim(line.substr(start, end == std::string_view::npos ? end : end - start));
    if (!cell.empty()) cells.push_back(cell);
    if (end == std::string_view::npos) break;
    start = end + 1;
  }
  return cells;
}

// The first max code points of a text, with "…" when it was longer.
std::string cut(const std::string& text, std::size_t max) {
  std::size_t points = 0;
  for (std::size_t k = 0; k < text.size(); ++k) {
    // Bytes of the form 10xxxxxx continue a character and are not counted, so the cut falls before
    // a whole character.
    if ((static_cast<unsigned char>(text[k]) & 0xC0U) == 0x80U) continue;
    // The count before this character is compared, so a text of exactly `max` characters comes
    // back whole, without the ellipsis.
    if (points++ == max) return text.substr(0, k) + "…";
  }
  return text;
}

// No treatment means the engine's tables lack the number. The last return serves a value outside
// the enumeration.
const char* word(std::optional<Treatment> t) {
  if (!t) return "**non**";
  switch (*t) {
    case Treatment::Handled: return "oui";
    case Treatment::Fixed: return "fixe";
    case Treatment::NotApplicable: return "sans objet";
  }
  return "**non**";
}

std::string stage_text(std::optional<std::int32_t> s) { return s ? std::to_string(*s) : "?"; }

// Returns a copy and, unlike operator[], adds no entry for a key that is missing.
template <class T>
std::optional<T> find_in(const std::map<std::int32_t, T>& m, std::int32_t k) {
  const auto it = m.find(k);
  if (it == m.end()) return std::nullopt;
  return it->second;
}

std::string join(const std::vector<std::string>& parts, std::string_view sep) {
  std::string out;
  for (std::size_t k = 0; k < parts.size(); ++k) {
    if (k) out += sep;
    out += parts[k];
  }
  return out;
}

// Counts kinds, conditions and actions, and notes for the scenes that records start the earliest
// major stage at which that happens.
void read_triggers(const Assets& assets, Inventory& inv) {
  std::set<std::string> files_read;
  for (const std::string& path : assets.files_in("data/scenario")) {
    // A path without a slash works too: npos + 1 is 0, which keeps the whole path.
    const std::string_view name = std::string_view(path).substr(path.rfind('/') + 1);
    // 11 is the length of "trigger" plus ".bin", so the subtraction below cannot wrap.
    // "triggerD01.bin" gives the area "D01".
    if (name.size() < 11 || !name.starts_with("trigger") || !name.ends_with(".bin")) continue;
    const std::string_view area = name.substr(7, name.size() - 11);
    // Every F area reads the same file: it counts once.
    if (!files_read.insert(trigger_file(area)).second) continue;
    for (const Record& r : Triggers::load(assets, area).records) {
      ++inv.records;
      count(inv.kind_usage[r.kind], r);
      const auto m = major_of(r.from);
      for (const Op& op : r.ops) {
        if (op.code >= 1000) continue;
        // Codes 100 to 499 count as actions, and the others below 1000 as conditions.
        count(op.code >= 100 && op.code <= 499 ? inv.action_usage[op.code] : inv.condition_usage[op.code], r);
        // The op has been counted by now; without a major stage it just cannot date a scene.
        if (!m) continue;
        std::optional<std::int32_t> scene;
        // Where the scene number sits depends on the code: the argument for 119 and 155, the first
        // extra for the map changes if it is an integer, and the argument of condition 8 in
        // end-of-event records.
        if ((op.code == 119 || op.code == 155) && op.arg >= 1) scene = op.arg;
        if ((op.code == 133 || op.code == 138 || op.code == 226) && !op.extra.empty() &&
            std::holds_alternative<formats::cfgbin::Int>(op.extra[0]) && op.hi(0) != 0)
          scene = op.hi(0);
        if (op.code == 8 && op.arg >= 1 && r.kind == kind::EVENT_END) scene = op.arg;
        if (scene) {
          // Looked up with find, because operator[] would create a 0 that then wins as the
          // smallest stage.
          const auto it = inv.scene_stages.find(*scene);
          inv.scene_stages[*scene] = it == inv.scene_stages.end() ? *m : std::min(it->second, *m);
        }
      }
    }
  }
}

// Needs inv.engine and the stages from read_triggers to be filled already: the first decides what
// is missing, the second is where the spreading starts.
void read_scenes(const Assets& assets, Inventory& inv) {
  for (const EventInfo& info : event::all(assets)) {
    auto bytes = assets.read(info.script);
    // A script that cannot be read and one that cannot be parsed count alike as unreadable, and
    // the audit goes on with the next scene.
    if (!bytes) {
      ++inv.unreadable;
      continue;
    }
    auto script = formats::sb2::Script::parse(std::move(*bytes));
    if (!script) {
      ++inv.unreadable;
      continue;
    }
    inv.scene_calls[info.id] = walk_script(*script);
  }
  // Stages carried along chains and map changes, until nothing changes.
  for (bool changed = true; changed;) {
    // A pass either gives a scene its first stage or lowers it to one already present, so the loop
    // ends even when scenes lead to each other in a circle. If scene 10 at stage 5 leads to scene
    // 11 at stage 8, 11 drops to 5, and the next pass carries that on.
    changed = false;
    for (const auto& [id, calls] : inv.scene_calls) {
      const auto it = inv.scene_stages.find(id);
      if (it == inv.scene_stages.end()) continue;
      const std::int32_t s = it->second;
      for (const std::int32_t next : calls.follow_ups) {
        const auto n = inv.scene_stages.find(next);
        if (n == inv.scene_stages.end() || n->second > s) {
          inv.scene_stages[next] = s;
          changed = true;
        }
      }
    }
  }
  for (const auto& [id, calls] : inv.scene_calls) {
    const auto stage = find_in(inv.scene_stages, id);
    // Scenes without a known stage share one row under the empty key, printed as "?".
    StageRow& row = inv.stage_rows[stage];
    ++row.scenes;
    // A scene that calls no engine function stays complete.
    bool complete = true;
    for (const auto& [n, c] : calls.calls) {
      Usage& u = inv.engine_usage[n];
      u.uses += c;
      u.examples.insert(id);
      if (stage) lower_to(u.first_stage, *stage);
      // Being listed is enough: a fixed answer or a function that does not apply also counts as
      // treated here.
      if (!inv.engine.contains(n)) {
        complete = false;
        row.missing[n] += c;
      }
    }
    if (complete) ++row.complete;
  }
}

// The set is sorted, so the lowest numbers are shown, with an ellipsis when there are more.
std::string examples_text(const std::set<std::int32_t>& examples) {
  std::vector<std::string> parts;
  for (const std::int32_t e : examples) {
    if (parts.size() == EXAMPLES_SHOWN) break;
    parts.push_back(std::to_string(e));
  }
  std::string out = join(parts, ", ");
  if (examples.size() > EXAMPLES_SHOWN) out += ", …";
  return out;
}

// NotHandled keeps the absent numbers and also those with a fixed answer.
enum class Rows : std::uint8_t { All, NotHandled };

// Appends one Markdown table to `doc`. `wiki` may be null, which leaves the last column empty.
void write_section(std::string& doc, std::string_view title, std::string_view column,
                   const std::map<std::int32_t, Usage>& usage, const std::map<std::int32_t, Treatment>& inventory,
                   const WikiTable* wiki, Rows rows) {
  doc += fmt::format(
      "\n## {}\n\n| n° | traité | emplois | {} | 1re étape | exemples | wiki |\n|---|---|---|---|---|---|---|\n", title,
      column);
  // The pointers lead into `usage`, which must not change while the table is built.
  std::vector<std::pair<std::int32_t, const Usage*>> chosen;
  for (const auto& [n, u] : usage) {
    const auto t = find_in(inventory, n);
    if (rows == Rows::NotHandled && t && *t != Treatment::Fixed) continue;
    chosen.emplace_back(n, &u);
  }
  // Absent numbers come first, since false sorts before true. Then come those with a known stage,
  // the earliest stage first, and within a stage the most used, by way of the negated count. The
  // limit keeps that count within the signed range before it is negated.
  const auto key = [&](const std::pair<std::int32_t, const Usage*>& e) {
    const Usage& u = *e.second;
    return std::tuple(inventory.contains(e.first), !u.first_stage.has_value(), u.first_stage.value_or(0),
                      -static_cast<std::int64_t>(std::min<std::uint64_t>(u.uses, INT64_MAX)));
  };
  // The stable sort leaves equal rows in the order of the map, by number.
  std::ranges::stable_sort(chosen, [&](const auto& a, const auto& b) { return key(a) < key(b); });
  for (const auto& [n, u] : chosen) {
    std::string text;
    if (wiki) {
      // A pipe in the wiki text would open a new column in the table.
      if (const auto w = find_in(*wiki, n)) text = replace_all(*w, "|", "/");
    }
    // The fourth value is the number of different scenes or maps, not of uses.
    doc += fmt::format("| {} | {} | {} | {} | {} | {} | {} |\n", n, word(find_in(inventory, n)), u->uses,
                       u->examples.size(), stage_text(u->first_stage), examples_text(u->examples), text);
  }
}

// Sums shared by the summary line and the report. `listed` includes the fixed and not applicable
// functions, so `listed` plus `absent` is the number of different functions used. The rare counts
// are the part of the unknown codes seen at most twice.
struct Totals {
  std::uint64_t known_calls = 0;
  std::uint64_t computed = 0;
  std::uint64_t listed = 0;
  std::uint64_t absent = 0;
  std::uint64_t absent_calls = 0;
  std::uint64_t fixed = 0;
  std::uint64_t not_applicable = 0;
  std::uint64_t complete = 0;
  std::uint64_t conditions_unknown = 0;
  std::uint64_t conditions_rare = 0;
  std::uint64_t actions_unknown = 0;
  std::uint64_t actions_rare = 0;
  std::vector<std::string> unasked;
};

Totals totals(const Inventory& inv) {
  Totals t;
  for (const auto& [n, u] : inv.engine_usage) {
    t.known_calls += u.uses;
    const auto tr = find_in(inv.engine, n);
    if (!tr) {
      ++t.absent;
      t.absent_calls += u.uses;
      continue;
    }
    ++t.listed;
    if (*tr == Treatment::Fixed) ++t.fixed;
    if (*tr == Treatment::NotApplicable) ++t.not_applicable;
  }
  for (const auto& [id, c] : inv.scene_calls) t.computed += c.computed;
  for (const auto& [s, row] : inv.stage_rows) t.complete += row.complete;
  for (const auto& [n, u] : inv.condition_usage) {
    if (inv.conditions.contains(n)) continue;
    ++t.conditions_unknown;
    if (u.uses <= 2) ++t.conditions_rare;
  }
  for (const auto& [n, u] : inv.action_usage) {
    if (inv.actions.contains(n)) continue;
    ++t.actions_unknown;
    if (u.uses <= 2) ++t.actions_rare;
  }
  // Kinds that occur in the data but are not among those the field asks for.
  for (const auto& [k, u] : inv.kind_usage)
    if (!inv.kinds_asked.contains(k)) t.unasked.push_back(std::to_string(k));
  return t;
}

}  // namespace

// Maps each number in the first column of a Markdown table to the text of the last column. When a
// number appears twice, the later row wins.
WikiTable wiki_table_of(std::string_view text) {
  WikiTable out;
  std::size_t start = 0;
  while (start < text.size()) {
    const std::size_t end = text.find('\n', start);
    std::string_view line = text.substr(start, end == std::string_view::npos ? end : end - start);
    start = end == std::string_view::npos ? text.size() : end + 1;
    if (line.ends_with('\r')) line.remove_suffix(1);
    // The space matters: a separator row such as "|---|" is skipped here.
    if (!line.starts_with("| ")) continue;
    const auto cells = table_cells(line);
    if (cells.empty()) continue;
    // "`12` and `14`" becomes "12,14". This has to happen before the character test, which would
    // refuse the letters of "and".
    std::string key = replace_all(std::string(cells.front()), "`", "");
    key = replace_all(key, " and ", ",");
    const std::string allowed_dash = "\xE2\x80\x93";
    bool ok = true;
    // Header rows fail here on their letters. An en dash is accepted as a whole; `k` moves to its
    // last byte and the loop steps past it.
    for (std::size_t k = 0; k < key.size() && ok; ++k) {
      const char c = key[k];
      if ((c >= '0' && c <= '9') || c == ' ' || c == ',' || c == '-') continue;
      if (key.compare(k, allowed_dash.size(), allowed_dash) == 0) {
        k += allowed_dash.size() - 1;
        continue;
      }
      ok = false;
    }
    if (!ok) continue;
    // The bold and code marks go before the cut, so they do not use up its length.
    std::string value = replace_all(std::string(cells.back()), "**", "");
    value = cut(replace_all(value, "`", ""), WIKI_TEXT_MAX);
    std::size_t p = 0;
    while (p <= key.size()) {
      const std::size_t comma = key.find(',', p);
      const auto numbers =
          cell_numbers(std::string_view(key).substr(p, comma == std::string::npos ? comma : comma - p));
      // One number takes the text, and an ascending range gives it to all its numbers: "12-15"
      // fills 12, 13, 14 and 15. A range spans at most 40 numbers, so "100-139" is taken and
      // "100-140" skipped. The difference is formed in 64 bits so that it cannot overflow.
      if (numbers.size() == 1) {
        out[numbers[0]] = value;
      } else if (numbers.size() == 2 && numbers[0] <= numbers[1] && std::int64_t{numbers[1]} - numbers[0] < 40) {
        for (std::int32_t n = numbers[0]; n <= numbers[1]; ++n) out[n] = value;
      }
      if (comma == std::string::npos) break;
      p = comma + 1;
    }
  }
  return out;
}

// No folder or an unreadable page gives an empty table, so the audit still runs, with an empty
// wiki column.
WikiTable read_wiki_table(const std::optional<std::filesystem::path>& folder, std::string_view page) {
  if (!folder) return {};
  // A wiki page is a few kilobytes; a pipe or a device in its place is no page.
  constexpr std::uint64_t PAGE_LIMIT = std::uint64_t{16} << 20;
  const auto bytes = core::read_file(*folder / std::string(page), PAGE_LIMIT);
  if (!bytes) return {};
  return wiki_table_of(std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size()));
}

Inventory gather(const Assets& assets, const std::optional<std::filesystem::path>& wiki) {
  Inventory inv;
  for (const EngineRow& row : engine_rows())
    for (std::int32_t n = row.first; n <= row.last; ++n) inv.engine[n] = row.treatment;
  for (const ConditionCode& c : condition_codes())
    inv.conditions[c.code] = c.fixed ? Treatment::Fixed : Treatment::Handled;
  // Actions know no fixed answer here: being in the list means handled.
  for (const std::int32_t a : action_codes()) inv.actions[a] = Treatment::Handled;
  inv.kinds_asked.insert(KINDS_ASKED.begin(), KINDS_ASKED.end());
  inv.engine_wiki = read_wiki_table(wiki, "Engine-Functions.md");
  inv.trigger_wiki = read_wiki_table(wiki, "Triggers.md");
  read_triggers(assets, inv);
  read_scenes(assets, inv);
  // These scripts are listed by file name and not parsed, so their calls are missing from the
  // sums.
  for (const char* folder : {"data/menu", "data/scenario"}) {
    for (const std::string& path : assets.files_in(folder)) {
      if (!path.ends_with(".stb")) continue;
      inv.other_scripts.push_back(fmt::format("`{}`", path.substr(path.rfind('/') + 1)));
    }
  }
  return inv;
}

std::string summary_line(const Inventory& inv) {
  const Totals t = totals(inv);
  return fmt::format(
      "{} scènes, {} complètes ; fonctions : {} employées, {} absentes ({} appels sur {}) ; conditions inconnues : {} "
      "; actions ignorées : {}\n",
      inv.scene_calls.size(), t.complete, inv.engine_usage.size(), t.absent, t.absent_calls, t.known_calls,
      t.conditions_unknown, t.actions_unknown);
}

std::string report(const Inventory& inv) {
  const Totals t = totals(inv);
  std::string doc =
      "# Inventaire du moteur\n\nGénéré par `lumo-runtime audit` à partir des données du jeu et du code du moteur.\n"
      "« traité » : **non** = le moteur ignore ce numéro ; fixe = il répond toujours la même chose ; sans objet = "
      "rien à faire hors de la DS ; oui = il le traite (parfois en partie).\n\n## Résumé\n\n";
  // At least 1, so that data without calls does not divide by zero. Adding half the divisor rounds
  // to the nearest percent: 2 of 3 gives (200 + 1) / 3 = 67.
  const std::uint64_t d = std::max<std::uint64_t>(t.known_calls, 1);
  const std::uint64_t percent = (t.absent_calls * 100 + d / 2) / d;
  doc += fmt::format(
      "- **Scènes** : {} scripts lus ({} illisibles), {} appels de fonctions moteur ({} au numéro calculé), {} "
      "fonctions différentes.\n",
      inv.scene_calls.size(), inv.unreadable, t.known_calls, t.computed, inv.engine_usage.size());
  doc += fmt::format(
      "- **Fonctions** : {} traitées dont {} par une réponse fixe et {} sans objet hors de la DS ; **{} absentes**, "
      "soit {} appels ({} %).\n",
      t.listed, t.fixed, t.not_applicable, t.absent, t.absent_calls, percent);
  doc += fmt::format("- **Scènes dont toutes les fonctions sont traitées** : {} sur {}.\n", t.complete,
                     inv.scene_calls.size());
  doc += fmt::format(
      "- **Déclencheurs** : {} enregistrements ; conditions : {} employées, **{} inconnues** (tenues pour vraies ; {} "
      "vues une ou deux fois) ; actions : {} employées, **{} ignorées** ({} vues une ou deux fois, sans doute des "
      "valeurs mal découpées).\n",
      inv.records, inv.condition_usage.size(), t.conditions_unknown, t.conditions_rare, inv.action_usage.size(),
      t.actions_unknown, t.actions_rare);
  doc += fmt::format("- **Types d'enregistrement que le terrain ne demande pas** : {}.\n",
                     t.unasked.empty() ? std::string("aucun") : join(t.unasked, ", "));

  doc +=
      "\n## Par étape de l'histoire\n\nÉtape majeure où la scène se joue (« ? » : aucune trouvée — quêtes, après la "
      "fin, scènes appelées autrement).\n\n| étape | scènes | complètes | fonctions absentes (appels) |\n"
      "|---|---|---|---|\n";
  for (const auto& [stage, row] : inv.stage_rows) {
    // Copied from the map so that it can be sorted by calls, the most frequent first; ties stay in
    // number order.
    std::vector<std::pair<std::int32_t, std::uint64_t>> missing(row.missing.begin(), row.missing.end());
    std::ranges::stable_sort(missing, [](const auto& a, const auto& b) { return a.second > b.second; });
    std::vector<std::string> parts;
    for (std::size_t k = 0; k < missing.size() && k < TOP_MISSING; ++k)
      parts.push_back(fmt::format("{} ({})", missing[k].first, missing[k].second));
    const std::string overflow =
        missing.size() > TOP_MISSING ? fmt::format(", … +{}", missing.size() - TOP_MISSING) : std::string();
    doc += fmt::format("| {} | {} | {} | {}{} |\n", stage_text(stage), row.scenes, row.complete, join(parts, ", "),
                       overflow);
  }

  std::map<std::int32_t, Treatment> kinds;
  // write_section looks up treatments, so the plain set of kinds is turned into such a table
  // first.
  for (const std::int32_t k : inv.kinds_asked) kinds[k] = Treatment::Handled;
  write_section(doc, "Fonctions moteur absentes ou à réponse fixe", "scènes", inv.engine_usage, inv.engine,
                &inv.engine_wiki, Rows::NotHandled);
  write_section(doc, "Conditions des déclencheurs", "cartes", inv.condition_usage, inv.conditions, &inv.trigger_wiki,
                Rows::NotHandled);
  write_section(doc, "Actions des déclencheurs", "cartes", inv.action_usage, inv.actions, &inv.trigger_wiki,
                Rows::NotHandled);
  write_section(doc, "Types d'enregistrement", "cartes", inv.kind_usage, kinds, nullptr, Rows::All);
  // The same usage as in the first section, now with the handled functions too.
  write_section(doc, "Toutes les fonctions moteur employées", "scènes", inv.engine_usage, inv.engine, &inv.engine_wiki,
                Rows::All);
  doc += fmt::format(
      "\n## Autres scripts\n\nScripts des menus et des commentaires, servis par d'autres tables de fonctions du jeu "
      "(ARM9, overlay 23) : pas encore pris en charge. {}\n",
      join(inv.other_scripts, ", "));
  return doc;
}

// Stops at the first failure and returns it; the summary is printed once the file has been
// written.
core::Result<void> write_audit(const Assets& assets, const std::optional<std::filesystem::path>& wiki,
                               const std::filesystem::path& out) {
  const Inventory inv = gather(assets, wiki);
  const std::string doc = report(inv);
  // A bare file name has no parent, and there is then no folder to create.
  if (out.has_parent_path()) {
    std::error_code ec;
    std::filesystem::create_directories(out.parent_path(), ec);
    if (ec) return std::unexpected(core::Error::format("{} : {}", out.parent_path().string(), core::system_text(ec)));
  }
  if (auto written = core::write_file(out, doc); !written) return written;
  const std::string lines = summary_line(inv) + fmt::format("inventaire écrit dans {}\n", out.string());
  std::fwrite(lines.data(), 1, lines.size(), stdout);
  std::fflush(stdout);
  return {};
}

}  // namespace lumo::scene
