/*
 * Joins three monster tables into book entries and sets them against the defeat counts to produce
 * the pages of the monster book. entries() does the costly part: it groups species under their
 * book number, then fills in statistics and loot. catalogue() takes that finished list, so it can
 * run again after each change of the counts without reading the monster tables. The counts live in
 * party::Book, which record() raises and catalogue() only reads; both work by species, while the
 * pages show one total per book number.
 */
#include "runtime/town/bestiary.hpp"

#include <algorithm>
#include <limits>
#include <map>

#include <fmt/format.h>
#include <utf8proc.h>

#include "config/tr.hpp"
#include "core/utf8.hpp"
#include "formats/text.hpp"
#include "runtime/battle/data/data.hpp"
#include "runtime/battle/data/grammar.hpp"
#include "runtime/party/gear/item_data.hpp"
#include "runtime/text/layout.hpp"

namespace lumo::town::bestiary {

namespace {

constexpr std::uint32_t kShownMax = 999;
constexpr std::uint32_t kFamilies = 14;
// Shown for a loot the tables do not give.
constexpr std::string_view kNoLoot = "---";

// The record size is checked because entries() picks fields by fixed index; a table of another
// layout counts as absent.
std::optional<formats::Nat> table(const Assets& assets, std::string_view path, std::uint64_t stride) {
  const auto bytes = assets.read(path);
  if (!bytes) return std::nullopt;
  auto nat = formats::nat::parse(*bytes);
  if (!nat || nat->record_size() != stride) return std::nullopt;
  return std::move(*nat);
}

std::string text_at(const formats::Nat& nat, std::uint32_t offset) {
  const auto s = nat.string(offset);
  return s ? text::clean(battle::data::game_text(*s)) : std::string();
}

std::uint32_t low16(std::uint32_t v) { return v & 0xFFFFU; }
std::uint32_t high16(std::uint32_t v) { return v >> 16; }

// Works on code points rather than bytes, since a first letter such as é takes two bytes in UTF-8.
std::string capitalised(const std::string& s) {
  std::u32string cps = core::code_points(s);
  if (cps.empty()) return s;
  cps[0] = static_cast<char32_t>(utf8proc_toupper(static_cast<utf8proc_int32_t>(cps[0])));
  std::string out;
  for (const char32_t c : cps) core::append_utf8(out, c);
  return out;
}

// What a foe leaves: its item and drop class from the battle tables; none
// without an item or for a class that never drops. A certain drop shows no
// chance.
std::optional<Loot> loot_of(const party::PartyTables& tables, std::uint32_t item, std::uint32_t drop_class) {
  if (item == 0 || drop_class >= battle::data::DROP_ODDS.size()) return std::nullopt;
  Loot loot;
  loot.item =
      tables.item(item) ? item_name(tables, item) : config::format_named(config::tr("objet {id}"), {{"id", item}});
  loot.denominator = battle::data::DROP_ODDS[drop_class];
  loot.show_chance = loot.denominator > 1;
  return loot;
}

// Adds up the counts of the entry's species: 3 of one and 4 of another show as 7. The sum is 64
// bits wide so that it can be clamped instead of wrapping.
std::uint32_t total_of(const Entry& e, const party::Book& book) {
  std::uint64_t sum = 0;
  for (const std::uint32_t s : e.species) {
    if (const auto it = book.defeated.find(s); it != book.defeated.end()) sum += it->second;
  }
  return static_cast<std::uint32_t>(std::min<std::uint64_t>(sum, std::numeric_limits<std::uint32_t>::max()));
}

std::string loot_text(const std::optional<Loot>& loot) {
  if (!loot) return std::string(kNoLoot);
  if (!loot->show_chance) return loot->item;
  return fmt::format("{} (1/{})", loot->item, loot->denominator);
}

// The fallback serves a missing id only; a label that is present but empty stays empty.
std::string label(const TextMap& labels, std::uint32_t id, std::string_view fallback) {
  const auto it = labels.find(id);
  return it != labels.end() ? it->second : std::string(config::tr(fallback));
}

}  // namespace

void record(party::Book& book, std::uint32_t species, std::uint32_t count) {
  std::uint32_t& n = book.defeated[species];
  // Widening before the addition is what makes the clamp work: 4294967290 plus 10 would otherwise
  // wrap to 4.
  n = static_cast<std::uint32_t>(
      std::min<std::uint64_t>(std::uint64_t{n} + count, std::numeric_limits<std::uint32_t>::max()));
}

std::vector<Entry> entries(const Assets& assets) {
  const auto list = table(assets, "data/prm/mon_list.gp2/mon_list_<LG>.nat", 32);
  const auto data = table(assets, "data/prm/mon_data.gp2/mon_data_<LG>.nat", 28);
  const auto fights = table(assets, "data/prm/mon_btldata.nat", 132);
  // The tables depend on one another, so no partial book is built.
  if (!list || !data || !fights) return {};
  struct Group {
    std::string name;
    std::string family_text;
    std::uint32_t family = 0;
    std::uint32_t smallest = std::numeric_limits<std::uint32_t>::max();
    std::vector<std::uint32_t> species;
  };
  // These two maps lead from a row of the second table to its book number. For a repeated species
  // the last row wins; for a repeated name the first one does, as emplace keeps what is there.
  std::map<std::uint32_t, std::uint32_t> by_species;
  std::map<std::string, std::uint32_t> by_name;
  std::map<std::uint32_t, Group> groups;
  for (const auto& r : list->records) {
    // Ids are packed two to a word: 0x00070005 holds 7 in its high half and 5 in its low half. A
    // book number of 0 keeps the row out of the book.
    const std::uint32_t number = high16(r[6]);
    if (number == 0) continue;
    const std::uint32_t species = low16(r[3]);
    by_species[species] = number;
    const std::string name = text_at(*list, r[1]);
    by_name.emplace(name, number);
    Group& g = groups[number];
    if (g.name.empty()) g.name = name;
    // The family comes from the lowest species id of the group, whatever the row order: with
    // species 40 and then 12, that of 12 stays. The starting value lies above any 16-bit id, so
    // the first row always enters.
    if (species < g.smallest) {
      g.smallest = species;
      const auto raw = list->string(r[2]);
      const std::string family = raw ? battle::grammar::resolve_article_tags(text::clean(battle::data::game_text(*raw)),
                                                                             battle::grammar::NOMINATIVE, true)
                                     : std::string();
      g.family_text = capitalised(family);
      g.family = high16(r[4]);
    }
  }
  // The species id decides first and the name only when the id is unlisted, which brings further
  // species of the same name under one number. Rows matching neither are dropped. The number found
  // always has a group, since the first loop filled the maps and groups together.
  for (const auto& r : data->records) {
    const std::uint32_t species = low16(r[2]);
    std::uint32_t number = 0;
    if (const auto it = by_species.find(species); it != by_species.end()) {
      number = it->second;
    } else if (const auto jt = by_name.find(text_at(*data, r[1])); jt != by_name.end()) {
      number = jt->second;
    } else {
      continue;
    }
    groups[number].species.push_back(species);
  }
  const party::PartyTables& items = party::tables(assets);
  std::vector<Entry> out;
  // The map's key order gives the ascending book numbers.
  for (auto& [number, g] : groups) {
    Entry e;
    e.name = g.name;
    e.number = number;
    e.family = g.family;
    // unique() removes only neighbouring duplicates, hence the sort. A species left in twice would
    // have its defeats counted twice by total_of().
    std::sort(g.species.begin(), g.species.end());
    g.species.erase(std::unique(g.species.begin(), g.species.end()), g.species.end());
    e.species = g.species;
    // The statistics and the description come from the first species the
    // battle tables know.
    for (const std::uint32_t s : e.species) {
      // If none of the species is found, the entry stays in the list with zeros and no loot.
      const auto m = battle::data::monster(assets, s);
      if (!m) continue;
      const auto& v = m->battle_values;
      e.hp = v[2];
      e.mp = v[3];
      e.exp = v[4];
      e.gold = v[5];
      e.attack = v[22];
      e.defense = v[23];
      e.agility = v[24];
      // Item and drop class go in pairs, 25 with 17 and 26 with 18.
      e.loot = loot_of(items, v[25], v[17]);
      e.rare_loot = loot_of(items, v[26], v[18]);
      if (!m->extra_text.empty()) e.description.push_back(text::clean(m->extra_text));
      break;
    }
    out.push_back(std::move(e));
  }
  return out;
}

// Prints the count as given; catalogue() has already capped it. The description follows the seven
// fixed lines.
std::vector<std::string> entry_page(const Entry& e, std::uint32_t defeated) {
  using config::format_named;
  using config::tr;
  std::vector<std::string> lines{
      fmt::format("{:03} {}", e.number, e.name),
      format_named(tr("Vaincus : {defeated}"), {{"defeated", defeated}}),
      format_named(tr("PV {hp}   PM {mp}"), {{"hp", e.hp}, {"mp", e.mp}}),
      format_named(tr("Attaque {attack}   Défense {defense}   Agilité {agility}"),
                   {{"attack", e.attack}, {"defense", e.defense}, {"agility", e.agility}}),
      format_named(tr("Expérience {exp}   Or {gold}"), {{"exp", e.exp}, {"gold", e.gold}}),
      format_named(tr("Butin : {item}"), {{"item", loot_text(e.loot)}}),
      format_named(tr("Butin rare : {item}"), {{"item", loot_text(e.rare_loot)}}),
  };
  lines.insert(lines.end(), e.description.begin(), e.description.end());
  return lines;
}

Catalogue catalogue(const TextMap& labels, const TextMap& texts, const std::vector<Entry>& list,
                    const party::Book& book) {
  const auto unknown_it = texts.find(21);
  const std::string unknown = unknown_it != texts.end() ? unknown_it->second : std::string("?????????");
  std::vector<Row> rows;
  std::size_t defeated = 0;
  // Adds exactly one row per entry, in list order; the family pages below rely on rows[i]
  // belonging to list[i].
  for (const Entry& e : list) {
    const std::uint32_t total = total_of(e, book);
    if (total > 0) {
      ++defeated;
      // The cap affects the display alone: 1200 defeats show as ×999.
      const std::uint32_t shown = std::min(total, kShownMax);
      rows.push_back({fmt::format("{:03} {}  ×{}", e.number, e.name, shown), entry_page(e, shown), true});
    } else {
      // An undefeated entry keeps its number but hides its name and has no page lines.
      rows.push_back({fmt::format("{:03} {}", e.number, unknown), {}, false});
    }
  }
  Catalogue c;
  c.title = label(labels, 23, "Liste de monstres vaincus");
  // The rows are copied, not moved, because the family pages still read them.
  c.pages.push_back({label(labels, 24, "Ts les monstres"), rows});
  for (std::uint32_t family = 0; family < kFamilies; ++family) {
    Page p;
    for (std::size_t i = 0; i < list.size(); ++i) {
      // An entry whose family is 14 or more appears on the first page only.
      if (list[i].family == family) p.rows.push_back(rows[i]);
    }
    // Skipping empty families means a page's position does not tell its family number.
    if (p.rows.empty()) continue;
    const auto it = texts.find(family);
    p.title =
        it != texts.end() ? it->second : config::format_named(config::tr("famille {family}"), {{"family", family}});
    c.pages.push_back(std::move(p));
  }
  // Rounded down, so 299 of 300 gives 99 and 100 appears only when every entry is defeated.
  const std::size_t fill = list.empty() ? 0 : defeated * 100 / list.size();
  c.summary = {fmt::format("{} {} %", label(labels, 2, "Rempliss. liste monstres vaincus :"), fill),
               fmt::format("{} {}", label(labels, 3, "Types de monstres vaincus :"), defeated)};
  return c;
}

Catalogue catalogue(const Assets& assets, const std::vector<Entry>& list, const party::Book& book) {
  return catalogue(cfg_texts(assets, "data/bin/menu/bm_sml.gp2/bm_sml_<LG>.bin", Rule::RowCleaned),
                   battle::data::numbered_texts(assets, "data/bin/menu/str_sml.gp2/str_sml_<LG>.nat"), list, book);
}

}  // namespace lumo::town::bestiary
