/*
 * Builds the rows and texts of the treasure-map page from the saved map list, and carries out that
 * page's commands on the same list. Rows and commands share one index, the position in the saved
 * list, so rows built before a sort or a discard no longer match it. A grotto run also points into
 * the list by position, so code that moves or removes maps corrects that index too. The
 * `MenuRecords` passed around hold the sort order, the run, a map waiting for room and the tables
 * kept between calls. The starting card of the profile editor is chosen here as well.
 */
#include "runtime/field/menu/field_menu_maps.hpp"

#include <algorithm>

#include "config/language.hpp"
#include "runtime/grotto/map_pages.hpp"
#include "runtime/grotto/map_sort.hpp"
#include "runtime/map/message.hpp"
#include "runtime/party/gear/inventory.hpp"
#include "runtime/text/layout.hpp"

namespace lumo::field {
namespace {

// The messages of the map commands: chosen, stopped, thrown away, and the
// refusal to follow another map while a grotto is explored.
constexpr std::int32_t CHOSEN = 5;
constexpr std::int32_t STOPPED = 14;
constexpr std::int32_t THROWN = 7;
constexpr std::int32_t IN_GROTTO = 15;
// The texts of the page: its title, the four actions and the questions'
// labels, in the treasure-map menu's table.
constexpr std::uint32_t TITLE = 4;
constexpr std::uint32_t FOLLOW = 7;
constexpr std::uint32_t STOP = 8;
constexpr std::uint32_t DISCARD = 9;
constexpr std::uint32_t DETAILS = 10;
constexpr std::uint32_t CANCEL = 16;
// The menu sound the sort plays.
constexpr std::uint32_t MENU_SE_ARCHIVE = 100;
constexpr std::uint32_t MENU_SE = 1;

std::string language() {
  const auto lang = config::current_language();
  // An index past the known languages falls back to French instead of reading outside the list.
  return std::string(lang < config::ALL_LANGS.size() ? config::lang_code(config::ALL_LANGS[lang]) : "fr");
}

bool in_grotto(const MenuRecords& r) { return r.grotto != nullptr && r.grotto->run.has_value(); }

// The tables of the grotto come first, then those kept in the records. The result may be null,
// which `keep_map_tables` uses to tell that nothing is loaded yet.
std::shared_ptr<const grotto::Tables> tables_of(const MenuRecords& r) {
  if (r.grotto != nullptr && r.grotto->tables) return r.grotto->tables;
  return r.tables;
}

grotto::MapTexts page_texts(const Field& field, const MenuRecords& r) {
  return grotto::map_texts(field.assets(), tables_of(r), language());
}

std::string name_of(const Field& field, const MenuRecords& r, const grotto::TreasureMap& map) {
  return grotto::treasure_map_name(page_texts(field, r), map);
}

// An id absent from the table gives an empty string, so a missing text leaves a blank label and
// the page is still built.
std::string text_of(const std::unordered_map<std::uint32_t, std::string>& texts, std::uint32_t id) {
  const auto it = texts.find(id);
  return it == texts.end() ? std::string() : text::clean(it->second);
}

// How the list marks a map: new, discovered or conquered.
std::string mark_of(const grotto::TreasureMap& map) {
  switch (map.state) {
    case 3: return "◆";
    case 2: return "◇";
    // State 1 and any value not listed above fall here and show as new.
    default: return "○";
  }
}

party::MapCardFace face_of(const grotto::MapCard& card) {
  party::MapCardFace f;
  f.picture = card.picture;
  f.name = card.name;
  f.second = card.level_text;
  // The number is set only for a card that shows its turns; otherwise it keeps its default.
  if (card.shows_turns) f.number = card.turns;
  f.rows = card.treasures;
  f.texts = {card.discoverer, card.conqueror};
  return f;
}

// Sorting moves maps, so the run's index goes in with the list and is written back afterwards.
// Without that, the run would point at whichever map landed in its old place.
void sort_by(Field& field, const MenuRecords& r, std::uint8_t order) {
  const grotto::MapTexts texts = page_texts(field, r);
  std::optional<std::size_t> run;
  if (in_grotto(r)) run = r.grotto->run->map_index;
  grotto::sort_maps_by(field.saved().treasure_maps, order, texts.tables.get(), run);
  if (in_grotto(r) && run) r.grotto->run->map_index = *run;
}

}  // namespace

void keep_map_tables(const Field& field, MenuRecords& records) {
  // Keeps the loaded tables so that later calls hand them back to `map_texts`; does nothing when
  // either source already has them.
  if (!tables_of(records)) records.tables = page_texts(field, records).tables;
}

ProfileEdit profile_card(const Saved& saved) {
  ProfileEdit e;
  // Faces from 10 up are female: 9 gives the male default card, 10 the female one.
  e.female = saved.look.face >= 10;
  const auto& own = saved.rencontre.card;
  // A stored card shorter than `PROFILE_LEN` is passed over for the default one; of a longer card
  // only the first `PROFILE_LEN` bytes are copied.
  if (own && own->bytes.size() >= net::PROFILE_LEN) {
    std::copy_n(own->bytes.begin(), net::PROFILE_LEN, e.card.begin());
  } else {
    const auto& head = e.female ? DEFAULT_CARD_FEMALE : DEFAULT_CARD_MALE;
    std::copy(head.begin(), head.end(), e.card.begin());
  }
  return e;
}

std::pair<std::vector<party::TreasureMapRow>, party::MapTexts> map_entries(const Field& field,
                                                                           const MenuRecords& records) {
  const Saved& s = field.saved();
  const grotto::MapTexts texts = page_texts(field, records);
  std::vector<grotto::MapEntry> entries;
  if (!s.treasure_maps.maps.empty())
    grotto::treasure_map_details(field.assets(), texts, party::item_names(field.assets()), s.treasure_maps.maps,
                                 s.hero_name, entries);
  std::vector<party::TreasureMapRow> rows;
  // Row i describes map i, so both lengths bound the loop. The strings are moved out of the
  // entries, which are not used again.
  for (std::size_t i = 0; i < entries.size() && i < s.treasure_maps.maps.size(); ++i) {
    grotto::MapEntry& e = entries[i];
    party::TreasureMapRow row;
    row.mark = mark_of(s.treasure_maps.maps[i]);
    row.name = std::move(e.title);
    row.followed = e.chosen;
    row.details = std::move(e.lines);
    row.card = face_of(e.card);
    row.stop_question = std::move(e.message_14);
    row.discard_question = std::move(e.message_7);
    rows.push_back(std::move(row));
  }
  party::MapTexts t;
  t.title = text_of(texts.texts, TITLE);
  // The label names the current sort order; the modulo keeps a stored order that is too large
  // inside the table. An empty label is dropped below, so the page gets no value instead of a
  // blank one.
  t.count = text_of(texts.texts, grotto::SORT_LABELS[records.map_sort % grotto::SORT_LABELS.size()]);
  if (t.count->empty()) t.count.reset();
  t.follow = text_of(texts.texts, FOLLOW);
  t.stop = text_of(texts.texts, STOP);
  t.discard = text_of(texts.texts, DISCARD);
  t.details = text_of(texts.texts, DETAILS);
  t.cancel = text_of(texts.texts, CANCEL);
  // The refusal is filled in only during a run, when `choose_map` turns every choice down. If the
  // explored map can't be found, the message is worded with an empty name.
  if (in_grotto(records)) {
    const auto run = grotto::run_map(*records.grotto, s.treasure_maps);
    const std::string name = run ? grotto::treasure_map_name(texts, s.treasure_maps.maps[*run]) : std::string();
    t.refusal = grotto::treasure_map_text(field.assets(), IN_GROTTO, name, s.hero_name).first;
  }
  return {std::move(rows), std::move(t)};
}

std::optional<std::string> choose_map(Field& field, const MenuRecords& records, std::size_t index) {
  auto& maps = field.saved().treasure_maps.maps;
  if (in_grotto(records) || index >= maps.size()) return std::nullopt;
  // Clearing every flag before setting one keeps at most one map followed.
  for (grotto::TreasureMap& m : maps) m.chosen = false;
  maps[index].chosen = true;
  return grotto::treasure_map_text(field.assets(), CHOSEN, name_of(field, records, maps[index]),
                                   field.saved().hero_name)
      .first;
}

// Unlike choosing, this also works during a run, so the explored map may be one that is no longer
// followed. Gives nothing when no map is followed.
std::optional<std::string> stop_map(Field& field, const MenuRecords& records) {
  auto& maps = field.saved().treasure_maps.maps;
  const auto it = std::ranges::find_if(maps, [](const grotto::TreasureMap& m) { return m.chosen; });
  if (it == maps.end()) return std::nullopt;
  const std::string name = name_of(field, records, *it);
  for (grotto::TreasureMap& m : maps) m.chosen = false;
  return grotto::treasure_map_text(field.assets(), STOPPED, name, field.saved().hero_name).second;
}

std::optional<std::string> discard_map(Field& field, MenuRecords& records, std::size_t index) {
  grotto::MapList& list = field.saved().treasure_maps;
  // A followed map can't be thrown away; it has to be stopped first.
  if (index >= list.maps.size() || list.maps[index].chosen) return std::nullopt;
  // Never the map a run explores, even when it is no longer followed: its
  // conquest would land on the map that takes its place.
  if (records.grotto != nullptr && !grotto::may_discard(*records.grotto, index)) return std::nullopt;
  // The name is taken before the erase, since the message needs it once the map is gone.
  const std::string name = name_of(field, records, list.maps[index]);
  list.maps.erase(list.maps.begin() + static_cast<std::ptrdiff_t>(index));
  // Maps after the erased one move down by one: with the run on map 3, discarding map 1 makes its
  // index 2, while discarding map 5 leaves it at 3.
  if (in_grotto(records) && records.grotto->run->map_index > index) --records.grotto->run->map_index;
  // The waiting map is added only after the erase has freed a place, and the exchange empties the
  // slot so that it can't be added twice.
  if (records.pending_map) list.add(*std::exchange(records.pending_map, std::nullopt));
  return grotto::treasure_map_text(field.assets(), THROWN, name, field.saved().hero_name).second;
}

void sort_maps(Field& field, MenuRecords& records) {
  if (in_grotto(records)) return;
  // Steps to the next order and wraps from the last back to 0. The order is stored, so the page's
  // label and later re-sorts follow it.
  records.map_sort = static_cast<std::uint8_t>((records.map_sort + 1) % grotto::SORT_LABELS.size());
  sort_by(field, records, records.map_sort);
  field.outbox().sounds.push_back(scene::sound::Se{MENU_SE_ARCHIVE, MENU_SE});
}

void resort_maps(Field& field, const MenuRecords& records) {
  // Applies the current order again without advancing it or playing a sound. It also runs during a
  // grotto, where `sort_by` keeps the run on its map; with fewer than two maps there is nothing to
  // order.
  if (field.saved().treasure_maps.maps.size() > 1) sort_by(field, records, records.map_sort);
}

}  // namespace lumo::field
