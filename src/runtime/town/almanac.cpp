/*
 * Turns the alchemy recipe table into a book of five pages with a progress summary. records()
 * reads and sorts the table; the longer catalogue() walks that list once and checks each number
 * against the known and made sets to decide whether a row appears. The Assets overload gathers the
 * list, texts and item tables, then hands over to it. No state is kept between calls.
 */
#include "runtime/town/almanac.hpp"

#include <algorithm>

#include <fmt/format.h>

#include "config/tr.hpp"
#include "runtime/battle/data/data.hpp"
#include "runtime/text/layout.hpp"
#include "runtime/town/alchemy.hpp"

namespace lumo::town::almanac {

namespace {

// The highest index read below is 18, so this minimum covers every access to the values.
constexpr std::size_t kValues = 19;

std::string label(const TextMap& map, std::uint32_t id, std::string_view fallback) {
  const auto it = map.find(id);
  return it != map.end() && !it->second.empty() ? it->second : std::string(config::tr(fallback));
}

std::string name_of(const party::PartyTables& tables, std::int32_t id) {
  const auto item = static_cast<std::uint32_t>(id);
  if (tables.item(item)) return item_name(tables, item);
  return config::format_named(config::tr("objet {id}"), {{"id", item}});
}

// After each erase the search resumes at the same position, because the rest of the text has moved
// there. The text to remove must not be empty, or the loop would never end.
std::string remove_all(std::string text, std::string_view what) {
  for (auto at = text.find(what); at != std::string::npos; at = text.find(what, at)) text.erase(at, what.size());
  return text;
}

}  // namespace

std::vector<Record> records(const formats::CfgBin& table) {
  std::vector<Record> out;
  for (const formats::Entry& e : table.entries) {
    if (e.id != 103 || e.values.size() < kValues) continue;
    std::array<std::int32_t, kValues> v{};
    for (std::size_t i = 0; i < v.size(); ++i) v[i] = alchemy::value_of(e.values[i]);
    Record r;
    r.number = v[0];
    r.product = v[1];
    // The pairs sit at 2 and 3, 4 and 5, 6 and 7. One whose item or count is not positive is left
    // out, and later pairs close the gap.
    for (std::size_t k = 2; k <= 6; k += 2) {
      if (v[k] > 0 && v[k + 1] > 0) r.ingredients.emplace_back(v[k], v[k + 1]);
    }
    // The cast sends negative values to the last group: −1 becomes 4294967295 and gives 3, while 4
    // gives 1 and 7 gives 2.
    const auto category = static_cast<std::uint32_t>(v[14]);
    r.category = category == 0 ? 0 : category <= 6 ? 1 : category == 7 ? 2 : 3;
    r.order = v[18];
    out.push_back(std::move(r));
  }
  std::stable_sort(out.begin(), out.end(), [](const Record& a, const Record& b) {
    return std::pair(a.order, a.number) < std::pair(b.order, b.number);
  });
  return out;
}

Texts load(const Assets& assets) {
  // The order must follow the fields of Texts: they share one type, so a swap would compile and
  // show the wrong words.
  return {cfg_texts(assets, "data/bin/menu/bm_rrb.gp2/bm_rrb_<LG>.bin", Rule::RowCleaned),
          cfg_texts(assets, "data/bin/menu/bm_rri.gp2/bm_rri_<LG>.bin", Rule::RowCleaned),
          battle::data::numbered_texts(assets, "data/bin/menu/str_ren.gp2/str_ren_<LG>.nat"),
          battle::data::numbered_texts(assets, "data/bin/menu/str_jr.gp2/str_jr_<LG>.nat")};
}

BookCatalogue catalogue(const std::vector<Record>& list, const Texts& texts, const party::PartyTables& tables,
                        const std::set<std::int32_t>& known, const std::set<std::int32_t>& made,
                        std::uint32_t alchemies) {
  const auto note_it = texts.pot.find(51);
  const std::string note =
      note_it != texts.pot.end() ? text::clean(note_it->second) : std::string(config::tr("Pas encore prêt."));
  const auto uses_it = texts.journal.find(121);
  const std::string uses = uses_it != texts.journal.end() ? text::clean(remove_all(uses_it->second, "<val_2>"))
                                                          : std::string(config::tr("Utilisations de l'alchimie :"));
  BookCatalogue c;
  c.title = label(texts.labels, 43, "Alchimanach");
  c.pages = {{label(texts.labels, 17, "Ttes recettes"), {}},
             {label(texts.labels, 18, "Armes"), {}},
             {label(texts.labels, 19, "Armures"), {}},
             {label(texts.labels, 20, "Accessoires"), {}},
             {label(texts.labels, 21, "Objets"), {}}};
  std::size_t made_count = 0;
  for (const Record& r : list) {
    if (made.contains(r.number)) ++made_count;
    // A recipe made without being known still gets its row.
    if (!known.contains(r.number) && !made.contains(r.number)) continue;
    BookRow row;
    row.name = name_of(tables, r.product);
    row.lines = {row.name, label(texts.headings, 2, "Ingrédients")};
    for (const auto& [item, count] : r.ingredients) {
      row.lines.push_back(fmt::format("  {}  ×{}", name_of(tables, item), count));
    }
    if (!made.contains(r.number)) row.lines.push_back(note);
    row.shown = true;
    // Copy first, move second; the other way round would put an emptied row on the first page.
    c.pages[0].rows.push_back(row);
    c.pages[1 + std::min<std::uint32_t>(r.category, 3)].rows.push_back(std::move(row));
  }
  // Rounded down: 7 of 30 gives 23. The divisor of at least 1 keeps an empty list at 0.
  const std::size_t fill = made_count * 100 / std::max<std::size_t>(list.size(), 1);
  c.summary = {fmt::format("{} {} %", label(texts.labels, 46, "Remplissage de l'Alchimanach :"), fill),
               fmt::format("{} {}", uses, alchemies)};
  return c;
}

BookCatalogue catalogue(const Assets& assets, const std::set<std::int32_t>& known, const std::set<std::int32_t>& made,
                        std::uint32_t alchemies) {
  // A missing or unreadable table leaves the list empty, which yields titled pages without rows.
  std::vector<Record> list;
  if (const auto bytes = assets.read("data/bin/recipe.gp2/recipe_<LG>.bin")) {
    if (const auto table = formats::CfgBin::parse(*bytes)) list = records(*table);
  }
  return catalogue(list, load(assets), party::tables(assets), known, made, alchemies);
}

}  // namespace lumo::town::almanac
