/*
 * Drives the party's field menu as a stack of pages, of which the last one takes the input.
 * update() reads one frame's presses, moves a cursor or hands Confirm to confirm(), and returns
 * whether the menu stays open plus at most one command; the MenuData snapshot is read here and
 * never changed. rows_of() builds the rows for drawing, cursor limits and Confirm alike, so a
 * change to a page's rows needs the matching change in confirm(). view() turns the same state into
 * what is drawn. Slot, sort order, a move in progress and the attitude draft live in FieldMenu
 * rather than in a page, so they outlast the page that set them.
 */
#include "runtime/party/menu/field_menu.hpp"

#include <algorithm>

#include <fmt/format.h>

#include "config/language.hpp"
#include "config/tr.hpp"
#include "runtime/party/gear/inventory.hpp"
#include "runtime/party/listpage.hpp"

namespace lumo::party {
namespace {

using input::Action;

// A pocket with this many items is refused as a transfer target. pocket_row() writes the same
// limit as a literal "/8", so the two must change together.
constexpr std::size_t kPocketSize = 8;
// The French text doubles as the lookup key: it goes through tr() at each use, so editing it here
// also changes the key the translations are looked up by.
constexpr std::string_view kQuitHelp =
    "Revient au lanceur sans enregistrer : ce qui a été fait depuis le dernier journal est perdu.";
// The attitude slots in the order the attitudes page lists them.
constexpr std::array<std::uint8_t, 7> kAttitudeRows{0, 2, 1, 3, 4, 5, 6};

MenuPage page(PageKind kind) { return MenuPage{.kind = kind}; }
MenuPage page_of(PageKind kind, std::optional<std::size_t> who) { return MenuPage{.kind = kind, .who = who}; }
MenuPage page_at(PageKind kind, std::uint32_t extra) { return MenuPage{.kind = kind, .extra = extra}; }

// Copies the translation into an owned string, since rows, titles and notes keep their text beyond
// the call that builds them.
std::string tr(std::string_view key) { return std::string(config::tr(key)); }

// The separator between a label and its value.
std::string_view separator() {
  // French puts a space before the colon, the other languages do not.
  return config::current_language() == config::lang_index(config::Lang::Fr) ? " : " : ": ";
}

// Gives an empty string past the end, so a snapshot with fewer texts than the menu expects yields
// a blank label instead of an out-of-range read.
std::string text_at(const std::vector<std::string>& texts, std::size_t i) {
  return i < texts.size() ? texts[i] : std::string{};
}

// A single item shows its bare name; three of them show the name followed by ×3.
std::string counted(const MenuItem& item) {
  return item.count > 1 ? fmt::format("{}  ×{}", item.name, item.count) : item.name;
}

std::string attitude_name(const AttitudeData& a, std::uint8_t number) {
  return number < a.names.size() ? a.names[number] : std::string{};
}

// The bag's items of one group, in bag order.
std::vector<const MenuItem*> group_items(const MenuData& data, std::uint32_t g) {
  // The pointers lead into data.bag, so they hold only as long as the snapshot is neither rebuilt
  // nor resized. The position in this list is the row number on a BagGroup page.
  std::vector<const MenuItem*> out;
  for (const MenuItem& item : data.bag)
    if (group_of(item.category) == g) out.push_back(&item);
  return out;
}

// Every item of every pocket, the hero's first, then the bag's.
std::vector<const MenuItem*> giveable(const MenuData& data) {
  // The order is a contract: the GiveItem rows, the details card and the answer in confirm() each
  // rebuild this list and index it with the same cursor.
  std::vector<const MenuItem*> out;
  for (const MenuMember& m : data.members)
    for (const MenuItem& item : m.pocket) out.push_back(&item);
  for (const MenuItem& item : data.bag) out.push_back(&item);
  return out;
}

// The item a row of an item list stands for.
const MenuItem* row_item(const MenuPage& p, const MenuData& data) {
  // List pages find the item by cursor, while ItemActions finds it by id, because its own cursor
  // runs over the actions. A cursor past the end, a missing member or a page without items gives
  // null.
  switch (p.kind) {
    case PageKind::MemberPocket:
      if (p.who && *p.who < data.members.size() && p.cursor < data.members[*p.who].pocket.size())
        return &data.members[*p.who].pocket[p.cursor];
      return nullptr;
    case PageKind::BagGroup: {
      const auto items = group_items(data, p.extra);
      return p.cursor < items.size() ? items[p.cursor] : nullptr;
    }
    case PageKind::GiveItem: {
      const auto items = giveable(data);
      return p.cursor < items.size() ? items[p.cursor] : nullptr;
    }
    case PageKind::ItemActions: return data.item(p.who, p.item);
    default: return nullptr;
  }
}

Details item_card(const MenuItem& item) {
  Details d;
  d.title = item.name;
  d.lines = item.about;
  d.icon = item.icon;
  d.count = item.count;
  d.power = std::pair{item.attack, item.defense};
  return d;
}

std::vector<MenuRow> names_of(const MenuData& data) {
  std::vector<MenuRow> rows;
  for (const MenuMember& m : data.members) rows.push_back({m.name, true});
  return rows;
}

std::string pocket_row(const MenuMember& m) { return fmt::format("{}  {}/8", m.name, m.pocket.size()); }

// Shows the factor held within 1 to 4: a stored 0 reads x1 and a stored 9 reads x4.
std::string cheat_factor(std::uint32_t v) { return fmt::format("x{}", std::clamp<std::uint32_t>(v, 1, 4)); }

// Only a gain needs its sign added: 8 gives "+8", -3 already prints as "-3", and 0 stays "0".
std::string signed_difference(std::int64_t d) { return d > 0 ? fmt::format("+{}", d) : fmt::format("{}", d); }

bool any(const input::Input& in, std::initializer_list<Action> actions) {
  return std::any_of(actions.begin(), actions.end(), [&](Action a) { return in.pressed(a); });
}

}  // namespace

// Looks in one member's pocket when `from` is set and in the bag when it is not. An index past the
// party gives null and does not fall back to the bag. With several entries of the same id the
// first one is returned, as a pointer into the snapshot.
const MenuItem* MenuData::item(std::optional<std::size_t> from, std::uint32_t id) const {
  const auto find = [&](const std::vector<MenuItem>& items) -> const MenuItem* {
    const auto it = std::find_if(items.begin(), items.end(), [&](const MenuItem& i) { return i.id == id; });
    return it == items.end() ? nullptr : &*it;
  };
  if (from) return *from < members.size() ? find(members[*from].pocket) : nullptr;
  return find(bag);
}

// Builds the list behind the equipment grid: the piece worn in category c first, if there is one,
// then the bag's pieces of that category in the chosen order. Sorting touches the bag part alone,
// so the worn piece keeps index 0. A member or category out of range gives an empty list. Each
// piece pointer leads into `data` and must not outlive it.
std::vector<Candidate> equipment_candidates(const MenuData& data, std::size_t m, std::uint32_t c, std::uint32_t order) {
  std::vector<Candidate> out;
  if (m >= data.members.size() || c >= 8) return out;
  if (const auto& worn = data.members[m].worn[c]) out.push_back({worn->id, true, &*worn});
  std::vector<Candidate> bag;
  for (const MenuItem& item : data.bag)
    if (item.category == c) bag.push_back({item.id, false, &item});
  // Order 0 falls to the default and keeps the bag's own order, which is what makes moving a piece
  // meaningful. The sorts are stable, so pieces that compare equal also stay in bag order.
  switch (order) {
    case 1:
      std::stable_sort(bag.begin(), bag.end(), [](const Candidate& a, const Candidate& b) { return a.item < b.item; });
      break;
    case 2: {
      // The lower-case names are made once per piece and sorted along with it, rather than twice
      // in each comparison. `keyed` has as many elements as `bag`, so the copy back covers the
      // whole list.
      std::vector<std::pair<std::string, Candidate>> keyed;
      for (const Candidate& x : bag) keyed.emplace_back(lower_case(x.piece->name), x);
      std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
      for (std::size_t i = 0; i < bag.size(); ++i) bag[i] = keyed[i].second;
      break;
    }
    case 3:
      // Brings the pieces this member can wear to the front without otherwise reordering either
      // half.
      std::stable_partition(bag.begin(), bag.end(), [&](const Candidate& x) { return x.piece->wearable_by(m); });
      break;
    default: break;
  }
  out.insert(out.end(), bag.begin(), bag.end());
  return out;
}

// Takes the right third of the screen, less an eighth at the top and a tenth at the bottom. For
// 1280 by 720 that is x 854, y 90, width 426, height 558. The left edge is computed as w - w / 3,
// so that the rounding of the division leaves no gap at the right: 854 + 426 = 1280. Negative
// sizes count as zero.
Rect equip_preview_rect(std::int32_t width, std::int32_t height) {
  const std::int32_t w = std::max(width, 0);
  const std::int32_t h = std::max(height, 0);
  const std::int32_t top = h / 8;
  const std::int32_t bottom = h / 10;
  return Rect{w - w / 3, top, w / 3, std::max(h - top - bottom, 0)};
}

FieldMenu FieldMenu::make() {
  FieldMenu m;
  m.pages.push_back(page(PageKind::Main));
  return m;
}

// GiveItem is the bottom page here, so there is no main page to go back to: Cancel, Menu and a
// choice each close the menu with a Give command, which is empty unless an item was chosen.
FieldMenu FieldMenu::giving() {
  FieldMenu m;
  m.pages.push_back(page(PageKind::GiveItem));
  return m;
}

// With Story as the only page, Cancel empties the stack and so closes the menu. Opened from the
// Misc page instead, the same page returns there.
FieldMenu FieldMenu::story() {
  FieldMenu m;
  m.pages.push_back(page(PageKind::Story));
  return m;
}

// A const menu cannot push the missing page, so an empty stack is answered with a shared main page
// whose cursor is 0. The other overload really adds one. Neither reference may be kept across a
// push or pop.
const MenuPage& FieldMenu::top() const {
  static const MenuPage main = page(PageKind::Main);
  return pages.empty() ? main : pages.back();
}

MenuPage& FieldMenu::top() {
  if (pages.empty()) pages.push_back(page(PageKind::Main));
  return pages.back();
}

// Keeps the candidate list for the length of one call.
struct MemoScope {
  // Works through a const reference because view() is const as well, so the memo fields it sets
  // have to be mutable.
  explicit MemoScope(const FieldMenu& m) : menu(m) { menu.memo_on_ = true; }
  // The memo must go as well as the flag: its list holds pointers into the snapshot, which may be
  // rebuilt before the next call.
  ~MemoScope() {
    menu.memo_on_ = false;
    menu.memo_.reset();
  }
  // A copy would switch the memo off when it died, while the first scope was still in use.
  MemoScope(const MemoScope&) = delete;
  MemoScope& operator=(const MemoScope&) = delete;
  const FieldMenu& menu;
};

// Returns a reference into memo_, which the next call with another member, slot or order replaces,
// and which any next call replaces outside a MemoScope. Callers therefore use one list at a time
// and take `order` and `slot` as settled before they ask.
const std::vector<Candidate>& FieldMenu::candidates(const MenuData& data, std::size_t m) const {
  const std::uint32_t category = SLOT_ORDER[slot % 8];
  // Within a call the snapshot cannot change; outside one it may have been
  // rebuilt in place, so the list is made anew.
  if (memo_on_ && memo_ && memo_->data == &data && memo_->member == m && memo_->category == category &&
      memo_->order == order)
    return memo_->list;
  memo_ = Memo{&data, m, category, order, equipment_candidates(data, m, category, order)};
  return memo_->list;
}

// Searches from the top down, so the equipment page is still found while its actions or the choice
// of another member lie over it.
const MenuPage* FieldMenu::nearest_equipment() const {
  for (auto it = pages.rbegin(); it != pages.rend(); ++it)
    if (it->kind == PageKind::Equipment) return &*it;
  return nullptr;
}

std::vector<MenuRow> FieldMenu::rows(const MenuData& data) const { return rows_of(top(), data); }

// The single source of a page's rows. confirm() tells rows apart by number and refuses the
// disabled ones, so both the order of the pushes and the `enabled` flag decide what a press may
// do. Takes the page as an argument because view() also asks for the main page's rows while
// another page is on top.
std::vector<MenuRow> FieldMenu::rows_of(const MenuPage& p, const MenuData& data) const {
  std::vector<MenuRow> rows;
  const auto member = [&]() -> const MenuMember* {
    return p.who && *p.who < data.members.size() ? &data.members[*p.who] : nullptr;
  };
  switch (p.kind) {
    case PageKind::Main:
      // Entry 4 opens the books and is disabled while there are none. The system row is added
      // after however many entries the snapshot has, so its number is not fixed.
      for (std::size_t i = 0; i < data.entries.size(); ++i) rows.push_back({data.entries[i], i != 4 || !books.empty()});
      rows.push_back({tr("Système"), true});
      break;
    case PageKind::ItemOwners:
      for (const MenuMember& m : data.members) rows.push_back({pocket_row(m), true});
      rows.push_back({data.labels.bag, true});
      break;
    case PageKind::MemberPocket:
      if (const MenuMember* m = member())
        for (const MenuItem& item : m->pocket) rows.push_back({counted(item), true});
      break;
    case PageKind::BagGroups:
      // Rows 0 to 2 are the groups, row 3 the maps and row 4 the sorting; confirm() relies on
      // these numbers. An empty group is disabled, but the maps can be opened even when there are
      // none.
      for (std::uint32_t g = 0; g < 3; ++g) {
        const std::size_t n = group_items(data, g).size();
        rows.push_back({fmt::format("{}  ({})", data.labels.groups[g], n), n > 0});
      }
      rows.push_back({fmt::format("{}  ({})", data.labels.maps, data.maps.size()), true});
      rows.push_back({data.labels.organise, !data.bag.empty()});
      break;
    case PageKind::BagGroup:
      for (const MenuItem* item : group_items(data, p.extra)) rows.push_back({counted(*item), true});
      break;
    case PageKind::Organise:
      rows.push_back({data.labels.by_type, true});
      rows.push_back({data.labels.by_name, true});
      break;
    case PageKind::ItemActions: {
      const MenuItem* item = data.item(p.who, p.item);
      // An item that is no longer there is treated as category 9, which disables the first three
      // actions and leaves details and cancel. Category 8 allows all five. A category 3 item gives
      // {true, false, true, true, true}: it cannot be transferred, and confirm() answers its first
      // action with a note.
      const std::uint32_t c = item ? item->category : 9;
      const std::array<bool, 5> on{c <= 8, c == 8, c != 9, true, true};
      for (std::size_t i = 0; i < 5; ++i) rows.push_back({data.item_actions[i], on[i]});
      break;
    }
    case PageKind::TransferTarget: {
      for (std::size_t i = 0; i < data.members.size(); ++i) {
        const MenuMember& m = data.members[i];
        // A member is refused when the pocket is full or already holds the item. For an item from
        // the bag `who` is empty, which differs from every index, so only the pocket size counts.
        rows.push_back({pocket_row(m), m.pocket.size() < kPocketSize && p.who != i});
      }
      const MenuItem* in_bag = data.item(std::nullopt, p.item);
      // The bag is a target only for an item out of a pocket, and only if its stack of that item
      // is still below the limit. No stack yet means there is room.
      rows.push_back({data.labels.bag, p.who.has_value() && (in_bag == nullptr || in_bag->count < BAG_KIND_MAX)});
      break;
    }
    case PageKind::UseTarget:
    case PageKind::EquipMembers:
    case PageKind::StatusMembers:
    case PageKind::SpellMembers:
    case PageKind::Status:
    case PageKind::SpellTarget: rows = names_of(data); break;
    case PageKind::Equipment: {
      // A page without a member uses an index one past the party, for which the candidate list is
      // empty. The single disabled row then keeps confirm() from acting.
      const std::size_t m = p.who.value_or(data.members.size());
      for (const Candidate& x : candidates(data, m)) rows.push_back({x.piece->name, x.worn || x.piece->wearable_by(m)});
      if (rows.empty()) rows.push_back({data.labels.nothing, false});
      break;
    }
    case PageKind::PieceActions: {
      const std::size_t m = p.who.value_or(0);
      // The flag marks a worn piece, which can only be taken off. A piece from the bag gets the
      // five actions below, and confirm() makes the same split before it reads the row number.
      if (p.flag) {
        rows.push_back({data.labels.remove, true});
        rows.push_back({data.labels.cancel, true});
        break;
      }
      const MenuItem* item = data.item(std::nullopt, p.item);
      // One bit per member: a wear of 5 (binary 101) names members 0 and 2. Seen from member 0,
      // member 2 makes `other` true, so the transfer row is enabled; a wear of 1 would leave it
      // disabled. The loop stops at 32 members because a 32-bit value must not be shifted further.
      const std::uint32_t wear = item ? item->wear : 0;
      const auto same =
          std::count_if(data.bag.begin(), data.bag.end(), [&](const MenuItem& i) { return i.category == p.extra; });
      bool other = false;
      for (std::size_t i = 0; i < data.members.size() && i < 32; ++i) other = other || (i != m && ((wear >> i) & 1U));
      rows.push_back({data.labels.equip, item != nullptr && item->wearable_by(m)});
      // Moving swaps two places in the bag, which shows only in order 0, and it needs a second
      // piece of the category to swap with.
      rows.push_back({data.labels.move_to, order == 0 && same > 1});
      rows.push_back({data.labels.transfer, other});
      rows.push_back({data.labels.discard, true});
      rows.push_back({data.labels.cancel, true});
      break;
    }
    case PageKind::EquipTarget: {
      const MenuItem* item = data.item(std::nullopt, p.item);
      // The member whose equipment is open below is disabled here, since the plain equip action
      // already covers that case.
      const MenuPage* below = nearest_equipment();
      for (std::size_t i = 0; i < data.members.size(); ++i)
        rows.push_back(
            {data.members[i].name, item != nullptr && item->wearable_by(i) && (below == nullptr || below->who != i)});
      break;
    }
    case PageKind::Spells:
      if (const MenuMember* m = member()) {
        // A spell that costs more MP than the member has left stays visible but disabled. The
        // placeholder row keeps an empty list from showing as a blank page.
        for (const MenuSpell& s : m->spells)
          rows.push_back(
              {config::format_named(tr("{spell}  {mp} PM"), {{"spell", s.name}, {"mp", s.mp}}), m->mp >= s.mp});
        if (m->spells.empty()) rows.push_back({tr("(aucun sort hors combat)"), false});
      }
      break;
    case PageKind::ZoomPlaces:
      for (const std::string& z : data.zoom) rows.push_back({z, true});
      break;
    case PageKind::Misc:
      for (const std::string& m : data.misc) rows.push_back({m, true});
      break;
    case PageKind::Quests:
      for (const Quest& q : data.quests) rows.push_back({q.name, true});
      if (data.quests.empty()) rows.push_back({tr("(aucune quête)"), false});
      break;
    case PageKind::Books:
      for (const MenuBook& b : books) rows.push_back({b.title, true});
      break;
    case PageKind::BookEntries:
      if (p.extra < books.size())
        for (const BookEntryRow& e : books[p.extra].entries)
          rows.push_back({e.second ? fmt::format("{}  ({})", e.text, *e.second) : e.text, true});
      break;
    case PageKind::BookEntry: {
      // `extra` is the book and `item` the entry in it. Both are checked, because the books are
      // held by the menu and the page keeps only their numbers.
      if (p.extra < books.size() && p.item < books[p.extra].entries.size())
        for (const BookLine& l : books[p.extra].entries[p.item].lines) rows.push_back({l.text, l.enabled});
      if (rows.empty()) rows.push_back({"—", false});
      break;
    }
    case PageKind::GiveItem:
      for (const MenuItem* item : giveable(data)) rows.push_back({item->name, true});
      break;
    case PageKind::Titles:
      for (std::size_t i = 0; i < data.titles.size(); ++i)
        rows.push_back({data.worn_title == i ? fmt::format("{}  ✓", data.titles[i]) : data.titles[i], true});
      break;
    case PageKind::Attitudes: {
      const AttitudeData& a = data.attitudes;
      // The row and the slot differ: row 1 shows slot 2 beside direction 1, and row 2 shows slot 1
      // beside direction 2. Only the first four rows have a direction. The names come from the
      // draft, not from the snapshot, so changes show before they are confirmed.
      for (std::size_t r = 0; r < kAttitudeRows.size(); ++r) {
        const std::string name = attitude_name(a, edited_slots[kAttitudeRows[r]]);
        rows.push_back({r < 4 ? fmt::format("{}{}{}", text_at(a.directions, r), separator(), name) : name, true});
      }
      rows.push_back({a.confirm, true});
      break;
    }
    case PageKind::AttitudeChoice: {
      const AttitudeData& a = data.attitudes;
      for (std::size_t r = 0; r < ATTITUDE_ORDER.size(); ++r) {
        // Rotated by one, so that the first entry of ATTITUDE_ORDER ends up on the last row.
        // confirm() undoes the same rotation when it stores the choice.
        const std::uint8_t e = ATTITUDE_ORDER[(r + 1) % ATTITUDE_ORDER.size()];
        // Attitude 0 (the last row) is always there; attitude e is known by bit e - 1.
        const bool known = e == 0 || ((a.known >> (e - 1U)) & 1U) != 0;
        rows.push_back(known ? MenuRow{attitude_name(a, e), true} : MenuRow{a.unknown, false});
      }
      break;
    }
    case PageKind::Maps:
      for (const TreasureMapRow& m : data.maps)
        rows.push_back({fmt::format("{} {}{}", m.mark, m.name, m.followed ? "  ◀" : ""), true});
      break;
    case PageKind::MapActions: {
      const MapTexts& t = data.map_texts;
      const bool followed = p.extra < data.maps.size() && data.maps[p.extra].followed;
      rows = {{followed ? t.stop : t.follow, true}, {t.discard, true}, {t.details, true}, {t.cancel, true}};
      break;
    }
    case PageKind::MapConfirm:
    case PageKind::QuitConfirm: rows = {{tr("Oui"), true}, {tr("Non"), true}}; break;
    case PageKind::System:
      rows.push_back({tr("Cheats"), true});
      // This row exists only when online, so the return to the launcher is row 2 with it and row 1
      // without it. confirm() and the help text in view() both test data.online for that reason.
      if (data.online) rows.push_back({tr("Multijoueur"), true});
      rows.push_back({tr("Retour au lanceur"), true});
      break;
    case PageKind::Cheats: {
      static constexpr std::array<std::string_view, 3> kEncounters{"Normales", "Moins", "Aucune"};
      // The row number is also the index of the cheat in the command, so the rows must stay in the
      // order of the stored values. An encounter value above 2 reads as the last setting.
      const auto& c = data.cheats;
      rows.push_back({config::format_named(tr("Vitesse du jeu : {value}"), {{"value", cheat_factor(c[0])}}), true});
      rows.push_back({config::format_named(tr("Expérience : {value}"), {{"value", cheat_factor(c[1])}}), true});
      rows.push_back({config::format_named(tr("Or : {gold}"), {{"gold", cheat_factor(c[2])}}), true});
      rows.push_back({config::format_named(tr("Rencontres : {value}"),
                                           {{"value", tr(kEncounters[std::min<std::uint32_t>(c[3], 2)])}}),
                      true});
      break;
    }
    case PageKind::Story: break;
  }
  return rows;
}

// Builds the details window for the row under the cursor, or nothing if the page or row has none.
// update() opens what this returns, and view() asks it whether to offer the window, so the hint
// and the button agree.
std::optional<Details> FieldMenu::card(const MenuPage& p, const MenuData& data) const {
  switch (p.kind) {
    case PageKind::ItemOwners: {
      if (p.cursor < data.members.size()) {
        const MenuMember& m = data.members[p.cursor];
        Details d;
        d.title = m.name;
        d.lines = m.details;
        for (const auto& w : m.worn) d.rows.push_back(w ? DetailRow{w->name, w->icon} : DetailRow{"—", std::nullopt});
        // The member's level, which its lines do not give.
        d.footer = tr("Niveau");
        d.footer_number = m.level;
        return d;
      }
      // The row just after the members is the bag. A cursor beyond that has no card.
      if (p.cursor != data.members.size()) return std::nullopt;
      Details d;
      d.title = data.labels.bag;
      for (std::uint32_t g = 0; g < 3; ++g)
        d.lines.push_back(fmt::format("{}{}{}", data.labels.groups[g], separator(), group_items(data, g).size()));
      d.lines.push_back(fmt::format("{}{}{}", data.labels.maps, separator(), data.maps.size()));
      return d;
    }
    case PageKind::MemberPocket:
    case PageKind::BagGroup:
    case PageKind::ItemActions:
    case PageKind::GiveItem:
      if (const MenuItem* item = row_item(p, data)) return item_card(*item);
      return std::nullopt;
    case PageKind::Equipment: {
      const std::size_t m = p.who.value_or(data.members.size());
      const auto& cands = candidates(data, m);
      // While the slots have the focus no piece is selected, so there is nothing to describe.
      if (on_slots || p.cursor >= cands.size()) return std::nullopt;
      const Candidate& x = cands[p.cursor];
      Details d = item_card(*x.piece);
      if (!x.worn && !x.piece->wearable_by(m))
        d.lines.push_back(
            config::format_named(tr("{name} ne peut pas s'en équiper."), {{"name", data.members[m].name}}));
      return d;
    }
    case PageKind::Spells: {
      if (!p.who || *p.who >= data.members.size()) return std::nullopt;
      const MenuMember& m = data.members[*p.who];
      if (p.cursor >= m.spells.size() || p.cursor >= m.spell_about.size()) return std::nullopt;
      Details d;
      d.title = m.spells[p.cursor].name;
      d.lines = m.spell_about[p.cursor];
      return d;
    }
    case PageKind::Quests: {
      if (p.cursor >= data.quests.size()) return std::nullopt;
      Details d;
      d.title = data.quests[p.cursor].name;
      d.lines = {data.quests[p.cursor].progress};
      return d;
    }
    case PageKind::Maps:
    case PageKind::MapActions: {
      // On the list the cursor picks the map; on the actions page the cursor runs over the
      // actions, and the map's index is in `extra`.
      const std::size_t i = p.kind == PageKind::Maps ? p.cursor : p.extra;
      if (i >= data.maps.size()) return std::nullopt;
      Details d;
      d.title = data.maps[i].name;
      d.lines = data.maps[i].details;
      d.map = data.maps[i].card;
      return d;
    }
    default: return std::nullopt;
  }
}

// Handles one frame of input. The checks run from the innermost layer outwards: an open details
// window, then a note, then the story and equipment pages with their own keys, then what is common
// to the other pages. At most one action comes out of a frame, since each branch that acts
// returns. A false first field closes the menu.
MenuUpdate FieldMenu::update(const input::Input& in, const MenuData& data) {
  const MemoScope scope(*this);
  const auto pressed = [&](Action a) { return in.pressed(a); };
  // While the details window is open it swallows every press, Menu included, so nothing reaches
  // the page under it.
  if (details) {
    if (any(in, {Action::Confirm, Action::Cancel, Action::Map})) details.reset();
    return {};
  }
  if (note) {
    // The hint bar under the note offers Menu to close, as on any page.
    if (pressed(Action::Menu)) return {false, std::nullopt};
    if (any(in, {Action::Confirm, Action::Cancel})) note.reset();
    return {};
  }
  if (pages.empty()) pages.push_back(page(PageKind::Main));

  // The story page has no rows, so it returns here before the list code could move a cursor or
  // confirm anything.
  if (top().kind == PageKind::Story) {
    if (any(in, {Action::Menu, Action::Start})) return {false, std::nullopt};
    if (pressed(Action::Cancel)) {
      pages.pop_back();
      return {!pages.empty(), std::nullopt};
    }
    return {};
  }

  if (top().kind == PageKind::Equipment) {
    MenuPage& p = top();
    const std::size_t m = p.who.value_or(data.members.size());
    // This is the true number of pieces, which may be 0. rows_of() would give 1 for an empty list
    // because of its placeholder row.
    const std::size_t count = candidates(data, m).size();
    // Steps through the four orders and back to 0. A move in progress is dropped, because it only
    // makes sense in bag order.
    if (pressed(Action::Run)) {
      order = (order + 1) % 4;
      moving = false;
      return {};
    }
    // Has to come before the other Cancel checks: the first press gives up the move, and only the
    // next one leaves the grid.
    if (pressed(Action::Cancel) && moving) {
      moving = false;
      return {};
    }
    if (on_slots) {
      if (pressed(Action::Left) || pressed(Action::Right)) {
        // Wraps at both ends: Left from slot 0 gives (0 + 7) % 8 = 7, Right from slot 7 gives 0.
        // The cursor goes back to 0 because the new slot has another list.
        slot = pressed(Action::Left) ? (slot + 7) % 8 : (slot + 1) % 8;
        moving = false;
        p.cursor = 0;
        return {};
      }
      if ((pressed(Action::Down) || pressed(Action::Confirm)) && count > 0) {
        on_slots = false;
        p.cursor = 0;
        return {};
      }
      // Swallows what is left, such as Confirm on an empty slot. Without this the common code
      // further down would treat the press as if a piece in the grid were selected.
      if (any(in, {Action::Confirm, Action::Down, Action::Up, Action::Map})) return {};
      if (pressed(Action::Cancel)) {
        pages.pop_back();
        return {};
      }
    } else {
      if (pressed(Action::Left)) {
        if (p.cursor > 0) --p.cursor;
        return {};
      }
      if (pressed(Action::Right)) {
        if (p.cursor + 1 < count) ++p.cursor;
        return {};
      }
      if (pressed(Action::Down)) {
        // The grid is four wide, and a step down needs a piece right below. With 6 pieces, cursor
        // 1 goes to 5, while cursor 2 stays, since 2 + 4 is past the end. Up from the first four
        // returns to the slots.
        if (p.cursor + 4 < count) p.cursor += 4;
        return {};
      }
      if (pressed(Action::Up)) {
        if (p.cursor < 4) {
          on_slots = true;
          p.cursor = 0;
        } else {
          p.cursor -= 4;
        }
        return {};
      }
      if (pressed(Action::Cancel)) {
        on_slots = true;
        p.cursor = 0;
        return {};
      }
      // The list may have shrunk since the last frame.
      if (p.cursor >= count) p.cursor = count == 0 ? 0 : count - 1;
    }
  }

  MenuPage& p = top();
  // At least 1 even for a page without rows, because the cursor arithmetic below divides by it.
  const std::size_t count = std::max<std::size_t>(rows_of(p, data).size(), 1);
  if (p.kind == PageKind::AttitudeChoice) {
    if (pressed(Action::Up)) {
      // The choices stand in two columns, so Up and Down move by two and wrap. `count` is added
      // first so the unsigned cursor cannot drop below zero: with 6 rows, Up from row 1 gives (1 +
      // 6 - 2) % 6 = 5. Left and Right stay within a line.
      p.cursor = (p.cursor + count - (2 % count)) % count;
    } else if (pressed(Action::Down)) {
      p.cursor = (p.cursor + 2) % count;
    } else if (pressed(Action::Left) && p.cursor % 2 == 1) {
      --p.cursor;
    } else if (pressed(Action::Right) && p.cursor % 2 == 0 && p.cursor + 1 < count) {
      ++p.cursor;
    }
  } else if (p.kind == PageKind::Cheats && (pressed(Action::Left) || pressed(Action::Right))) {
    // Left and Right change the value instead of the cursor, by one step down or up. The menu
    // stays open and shows the new value once the snapshot has it.
    return {true, command::Cheat{p.cursor, pressed(Action::Left) ? -1 : 1}};
  } else if (p.kind != PageKind::Equipment) {
    listpage::navigate(p.cursor, count, listpage::PAGE, in);
  }
  // Start shares a key with Confirm (Enter): the hint bar shows that key as
  // Confirm, so a press of both chooses rather than closes.
  if (pressed(Action::Menu) || (pressed(Action::Start) && !pressed(Action::Confirm))) {
    // Leaving the give window answers it, so that the story never waits on
    // (or takes) an item the player did not pick.
    if (p.kind == PageKind::GiveItem) return {false, command::Give{}};
    return {false, std::nullopt};
  }
  if (pressed(Action::Run) && p.kind == PageKind::Maps && !data.maps.empty()) return {true, command::SortMaps{}};
  if (pressed(Action::Map)) {
    // A row without a card leaves `details` empty, so the press has no effect.
    details = card(p, data);
    return {};
  }
  if (pressed(Action::Cancel)) {
    // Read before the pop, because `p` refers to the page that the pop destroys.
    const PageKind popped = p.kind;
    pages.pop_back();
    if (popped == PageKind::GiveItem) return {false, command::Give{}};
    // Going back from the bottom page leaves the stack empty, and that closes the menu.
    return {!pages.empty(), std::nullopt};
  }
  if (pressed(Action::Confirm)) return confirm(data);
  return {};
}

// Carries out the row under the cursor of the top page. The rows are built again here so that the
// enabled flags match the current snapshot; a disabled row or a cursor past the end does nothing.
// Each push or pop may leave `p` dangling, so the cases work from the copies `here` and `row`.
MenuUpdate FieldMenu::confirm(const MenuData& data) {
  MenuPage& p = top();
  const std::vector<MenuRow> rows = rows_of(p, data);
  if (p.cursor >= rows.size() || !rows[p.cursor].enabled) return {};
  const std::size_t row = p.cursor;
  const MenuPage here = p;  // `p` dies with a pop
  // Takes the page by value and clears its cursor. A page that must open elsewhere, like the
  // attitude choice, sets its cursor after the push.
  const auto push = [&](MenuPage next) {
    next.cursor = 0;
    pages.push_back(next);
  };
  const auto pop = [&] {
    if (!pages.empty()) pages.pop_back();
  };
  const auto reset_top_cursor = [&] {
    if (!pages.empty()) pages.back().cursor = 0;
  };
  switch (here.kind) {
    case PageKind::Main: {
      static constexpr std::array<PageKind, 7> kBranches{
          PageKind::ItemOwners, PageKind::EquipMembers, PageKind::StatusMembers, PageKind::SpellMembers,
          PageKind::Books,      PageKind::Misc,         PageKind::System};
      // The last row is the system row however many rubrics there are.
      push(page(row + 1 == rows.size() ? PageKind::System : kBranches[std::min<std::size_t>(row, 5)]));
      return {};
    }
    case PageKind::ItemOwners:
      push(row < data.members.size() ? page_of(PageKind::MemberPocket, row) : page(PageKind::BagGroups));
      return {};
    case PageKind::MemberPocket:
    case PageKind::BagGroup:
      if (const MenuItem* item = row_item(here, data)) {
        // The page stores the item's id and holder rather than its row, so it still finds the item
        // if the list changes. An empty `who` stands for the bag.
        push(MenuPage{.kind = PageKind::ItemActions,
                      .item = item->id,
                      .who = here.kind == PageKind::MemberPocket ? here.who : std::nullopt});
      }
      return {};
    case PageKind::BagGroups:
      if (row < 3) push(page_at(PageKind::BagGroup, static_cast<std::uint32_t>(row)));
      if (row == 3) push(page(PageKind::Maps));
      if (row == 4) push(page(PageKind::Organise));
      return {};
    case PageKind::Organise:
      pop();
      // `source` names whose pocket a command is about, and empty means the bag. It is cleared
      // here so that an earlier pocket action does not linger.
      source.reset();
      return {true, command::Sort{row == 1}};
    case PageKind::ItemActions: {
      // Discard carries only the id, so the holder is recorded here before any command goes out.
      source = here.who;
      const std::uint32_t id = here.item;
      switch (row) {
        case 0: {
          // The actions page goes first, so that the item list is on top again once the command
          // has run or the target page closes.
          pop();
          if (id == HOLY_WATER || id == EVAC_BELL || id == ASTER_WHISTLE) return {true, command::UseNow{id}};
          if (id == CHIMAERA_WING) {
            // With no destination known the command goes out empty, without a member or place.
            // Otherwise the places are listed with no member, which marks the trip as not cast by
            // anyone.
            if (data.zoom.empty()) return {true, command::Zoom{}};
            push(page_of(PageKind::ZoomPlaces, std::nullopt));
            return {};
          }
          const MenuItem* item = data.item(here.who, id);
          // Categories 0 to 7 are equipment, which is not used from here: the player gets a note
          // naming the equipment command of the main menu. Anything above asks for a target.
          if (item != nullptr && item->category > 7) {
            push(MenuPage{.kind = PageKind::UseTarget, .item = id, .who = here.who});
            return {};
          }
          note = config::format_named(tr("{item} : par « {command} »."), {{"item", item ? item->name : std::string{}},
                                                                          {"command", text_at(data.entries, 1)}});
          return {};
        }
        case 1:
          pop();
          push(MenuPage{.kind = PageKind::TransferTarget, .item = id, .who = here.who});
          return {};
        case 2: pop(); return {true, command::Discard{id}};
        case 3:
          // No pop here: closing the details window brings the player back to the same actions.
          if (const MenuItem* item = data.item(here.who, id)) details = item_card(*item);
          return {};
        default: pop(); return {};
      }
    }
    // The target page stays open after the command, unlike for a transfer, so the player can pick
    // another target or go back.
    case PageKind::UseTarget: source = here.who; return {true, command::Use{here.item, row}};
    case PageKind::TransferTarget:
      pop();
      source = here.who;
      // The row after the last member is the bag, which the command expresses as an empty target.
      return {true, command::Transfer{here.item, row < data.members.size() ? std::optional(row) : std::nullopt}};
    case PageKind::EquipMembers:
      // A newly opened equipment page starts on the slots. The slot and the sort order are kept
      // from the last visit.
      on_slots = true;
      push(page_of(PageKind::Equipment, row));
      return {};
    case PageKind::Equipment: {
      const std::size_t m = here.who.value_or(data.members.size());
      const std::uint32_t category = SLOT_ORDER[slot % 8];
      const auto& cands = candidates(data, m);
      if (moving) {
        // This press ends the move whether or not it leads to a swap. The worn piece is not in the
        // bag, and a piece cannot swap with itself, so neither of them sends a command.
        moving = false;
        if (row < cands.size() && !cands[row].worn && cands[row].item != moving_item)
          return {true, command::Swap{moving_item, cands[row].item}};
        return {};
      }
      if (row < cands.size())
        push(MenuPage{.kind = PageKind::PieceActions,
                      .item = cands[row].item,
                      .who = m,
                      .extra = category,
                      .flag = cands[row].worn});
      return {};
    }
    case PageKind::PieceActions: {
      pop();
      // Pieces offered in the grid come out of the bag, so the commands below must not refer to a
      // pocket.
      source.reset();
      const std::size_t m = here.who.value_or(0);
      if (here.flag) {
        if (row != 0) return {};
        reset_top_cursor();
        return {true, command::Unequip{m, here.extra}};
      }
      switch (row) {
        // The cursor returns to 0 before the command, since equipping, removing or discarding
        // changes the list it pointed into.
        case 0: reset_top_cursor(); return {true, command::Equip{m, here.item}};
        case 1:
          // No command yet: the grid is on top again, and the next Confirm there picks the piece
          // to swap with.
          moving = true;
          moving_item = here.item;
          return {};
        // Goes without `who`, because the wearer is what this page asks for. The current member is
        // read from the equipment page below.
        case 2: push(MenuPage{.kind = PageKind::EquipTarget, .item = here.item, .extra = here.extra}); return {};
        case 3: reset_top_cursor(); return {true, command::Discard{here.item}};
        default: return {};
      }
    }
    case PageKind::EquipTarget:
      pop();
      if (pages.size() > 1) reset_top_cursor();
      return {true, command::Equip{row, here.item}};
    case PageKind::StatusMembers: push(page_of(PageKind::Status, row)); return {};
    // Switches the member whose stats are shown and stays on the page. Using `p` is fine here
    // because the stack has not changed.
    case PageKind::Status: p.who = row; return {};
    case PageKind::SpellMembers: push(page_of(PageKind::Spells, row)); return {};
    case PageKind::Spells: {
      if (!here.who || *here.who >= data.members.size()) return {};
      const std::size_t m = *here.who;
      const auto& spells = data.members[m].spells;
      if (row >= spells.size()) return {};
      const MenuSpell& s = spells[row];
      if (s.number == ZOOM) {
        // Same rule as for the item that travels, but with the caster's index, which the
        // ZoomPlaces page hands on in its command.
        if (data.zoom.empty()) return {true, command::Zoom{m, std::nullopt}};
        push(page_of(PageKind::ZoomPlaces, m));
        return {};
      }
      // Only a reach of 2 asks for a target; VOCATION_SPELL is cast at once whatever its reach. On
      // the target page `item` then holds the spell's number, not an item id.
      if (s.number == VOCATION_SPELL || s.reach != 2) return {true, command::Cast{m, s.number, std::nullopt}};
      push(MenuPage{.kind = PageKind::SpellTarget, .item = s.number, .who = m});
      return {};
    }
    case PageKind::SpellTarget: return {true, command::Cast{here.who.value_or(0), here.item, row}};
    case PageKind::ZoomPlaces:
      pop();
      source.reset();
      return {true, command::Zoom{here.who, row}};
    case PageKind::Misc:
      switch (row) {
        case 0: pop(); return {true, command::Skills{}};
        case 1: pop(); return {true, command::HealAll{}};
        case 2:
          // Starts a fresh draft from the snapshot. The draft is sent only by the last row of the
          // attitudes page, so leaving with Cancel drops it, and the next visit begins from the
          // stored slots again.
          edited_slots = data.attitudes.slots;
          push(page(PageKind::Attitudes));
          return {};
        case 3: push(page(PageKind::Quests)); return {};
        case 4: push(page(PageKind::Titles)); return {};
        case MISC_STORY: push(page(PageKind::Story)); return {};
        case MISC_PROFILE: pop(); return {true, command::Profile{}};
        default: pop(); return {true, command::Save{}};
      }
    case PageKind::Story:
    case PageKind::Quests:
    case PageKind::BookEntry: return {};
    case PageKind::Books: push(page_at(PageKind::BookEntries, static_cast<std::uint32_t>(row))); return {};
    case PageKind::BookEntries:
      push(MenuPage{.kind = PageKind::BookEntry, .item = static_cast<std::uint32_t>(row), .extra = here.extra});
      return {};
    case PageKind::GiveItem: {
      const auto items = giveable(data);
      // Choosing an item closes the menu and answers with its id. The holder is not passed on, so
      // two holders of the same item give the same answer.
      return {false, command::Give{row < items.size() ? std::optional(items[row]->id) : std::nullopt}};
    }
    case PageKind::Titles: pop(); return {true, command::WearTitle{row}};
    case PageKind::Attitudes: {
      if (row >= kAttitudeRows.size()) {
        pop();
        return {true, command::Attitudes{edited_slots}};
      }
      const std::uint8_t s = kAttitudeRows[row];
      MenuPage choice = page_at(PageKind::AttitudeChoice, s);
      push(choice);
      // The choice opens on the attitude the slot holds: row r stands for ATTITUDE_ORDER[r + 1].
      const auto at = std::find(ATTITUDE_ORDER.begin(), ATTITUDE_ORDER.end(), edited_slots[s]);
      const std::size_t index = at == ATTITUDE_ORDER.end() ? 0 : static_cast<std::size_t>(at - ATTITUDE_ORDER.begin());
      // Must follow the push, which sets the cursor to 0, and goes through pages.back() because
      // `p` may no longer be valid. The entry at index 3 opens on row 2, and index 0 wraps to the
      // last row. An unknown attitude counts as index 0.
      pages.back().cursor = (index + ATTITUDE_ORDER.size() - 1) % ATTITUDE_ORDER.size();
      return {};
    }
    case PageKind::AttitudeChoice:
      if (here.extra < edited_slots.size())
        edited_slots[here.extra] = ATTITUDE_ORDER[(row + 1) % ATTITUDE_ORDER.size()];
      pop();
      return {};
    case PageKind::Maps: push(page_at(PageKind::MapActions, static_cast<std::uint32_t>(row))); return {};
    case PageKind::MapActions: {
      const std::uint32_t i = here.extra;
      switch (row) {
        case 0:
          pop();
          // A refusal from the snapshot replaces following and stopping alike with a note.
          // Discarding and reading the details do not depend on it.
          if (data.map_texts.refusal) {
            note = *data.map_texts.refusal;
            return {};
          }
          // Only giving up a followed map is confirmed first; choosing one takes effect at once.
          // On the confirm page the flag tells stopping (true) from discarding (false).
          if (i < data.maps.size() && data.maps[i].followed) {
            push(MenuPage{.kind = PageKind::MapConfirm, .extra = i, .flag = true});
            return {};
          }
          return {true, command::ChooseMap{i}};
        case 1:
          pop();
          push(MenuPage{.kind = PageKind::MapConfirm, .extra = i, .flag = false});
          return {};
        case 2: details = card(here, data); return {};
        default: pop(); return {};
      }
    }
    case PageKind::MapConfirm: {
      pop();
      if (row != 0) return {};
      if (here.flag) return {true, command::StopMap{}};
      // The last index the list will have once the map is gone, as the snapshot still counts it.
      // With 5 maps, discarding map 4 puts the cursor on 3, and discarding map 1 leaves it on 1.
      // With one map or none it is 0.
      const std::size_t last = data.maps.size() >= 2 ? data.maps.size() - 2 : 0;
      if (!pages.empty()) pages.back().cursor = std::min<std::size_t>(here.extra, last);
      return {true, command::DiscardMap{here.extra}};
    }
    case PageKind::System:
      if (row == 0) {
        push(page(PageKind::Cheats));
        return {};
      }
      // Row 1 means multiplayer only when online; offline the same number is the return to the
      // launcher and asks for confirmation.
      if (row == 1 && data.online) return {false, command::Online{}};
      push(page(PageKind::QuitConfirm));
      return {};
    case PageKind::QuitConfirm:
      if (row == 0) return {false, command::Quit{}};
      pop();
      return {};
    // Confirm raises the value by one step, just as Right does.
    case PageKind::Cheats: return {true, command::Cheat{row, 1}};
  }
  return {};
}

// Tells the preview which member to show and, if there is one, which piece to try on. The piece is
// left empty on the slots and for one already worn, so the member appears as they are. Without an
// equipment page the whole result is empty.
std::optional<std::pair<std::size_t, std::optional<std::uint32_t>>> FieldMenu::equip_preview(
    const MenuData& data) const {
  const MenuPage* eq = nearest_equipment();
  if (eq == nullptr || !eq->who) return std::nullopt;
  const std::size_t m = *eq->who;
  std::optional<std::uint32_t> tried;
  if (!on_slots) {
    const auto& cands = candidates(data, m);
    if (eq->cursor < cands.size() && !cands[eq->cursor].worn) tried = cands[eq->cursor].item;
  }
  return std::pair{m, tried};
}

// Collects everything the drawing code needs for this frame and changes nothing but the memo. The
// scope lets the rows, the card and the equipment part share one candidate list.
MenuView FieldMenu::view(const MenuData& data) const {
  const MemoScope scope(*this);
  MenuView v;
  const MenuPage& p = top();
  v.entries = rows_of(p, data);
  v.cursor = p.cursor;
  const auto member_name = [&](std::optional<std::size_t> who) {
    return who && *who < data.members.size() ? data.members[*who].name : std::string{};
  };
  const auto map_name = [&](std::uint32_t i) { return i < data.maps.size() ? data.maps[i].name : std::string{}; };

  // A note takes the place of the page's own panel until it is dismissed.
  if (note) {
    v.panel = std::vector<std::string>{*note};
  } else {
    switch (p.kind) {
      case PageKind::Status:
        if (p.who && *p.who < data.members.size()) v.panel = data.members[*p.who].stats;
        break;
      case PageKind::ZoomPlaces: v.panel = std::vector<std::string>{data.zoom_title}; break;
      case PageKind::Quests:
        if (p.cursor < data.quests.size()) v.panel = std::vector<std::string>{data.quests[p.cursor].progress};
        break;
      case PageKind::BookEntries:
        if (p.extra < books.size()) v.panel = books[p.extra].lead;
        break;
      case PageKind::BookEntry:
        if (p.extra < books.size() && p.item < books[p.extra].entries.size()) {
          const auto& lines = books[p.extra].entries[p.item].lines;
          // Help appears only for an enabled line. On a disabled one the panel stays empty.
          if (p.cursor < lines.size() && lines[p.cursor].enabled) v.panel = lines[p.cursor].help;
        }
        break;
      case PageKind::Maps:
        if (p.cursor < data.maps.size()) v.panel = data.maps[p.cursor].details;
        break;
      case PageKind::MapActions:
        if (p.extra < data.maps.size()) v.panel = data.maps[p.extra].details;
        break;
      case PageKind::MapConfirm: {
        // The map's own question, with its name; else the page's.
        const TreasureMapRow* m = p.extra < data.maps.size() ? &data.maps[p.extra] : nullptr;
        const std::string* q = p.flag ? &data.map_texts.stop_question : &data.map_texts.discard_question;
        if (m != nullptr && !(p.flag ? m->stop_question : m->discard_question).empty())
          q = p.flag ? &m->stop_question : &m->discard_question;
        v.panel = std::vector<std::string>{*q};
        break;
      }
      case PageKind::System:
        if (p.cursor == 0) {
          v.panel = std::vector<std::string>{
              tr("Accélère le jeu, multiplie l'expérience et l'or des combats, raréfie les monstres.")};
        } else if (p.cursor == 1 && data.online) {
          v.panel =
              std::vector<std::string>{tr("Ouvre le menu du portail ici : héberger un salon ou en rejoindre un.")};
        } else {
          v.panel = std::vector<std::string>{tr(kQuitHelp)};
        }
        break;
      case PageKind::QuitConfirm: v.panel = std::vector<std::string>{tr(kQuitHelp)}; break;
      case PageKind::Cheats:
        v.panel = std::vector<std::string>{tr("◀ ▶ : changer. Les cheats restent d'une partie à l'autre.")};
        break;
      default: break;
    }
  }

  const std::string slot_label = data.slots[SLOT_ORDER[slot % 8]];
  switch (p.kind) {
    case PageKind::ItemOwners:
    case PageKind::GiveItem: v.title = data.labels.items; break;
    case PageKind::MemberPocket: v.title = member_name(p.who); break;
    case PageKind::BagGroups:
    case PageKind::Organise: v.title = data.labels.bag; break;
    case PageKind::BagGroup: v.title = p.extra < 3 ? data.labels.groups[p.extra] : std::string{}; break;
    case PageKind::ItemActions: {
      const MenuItem* item = data.item(p.who, p.item);
      v.title = item ? item->name : std::string{};
      break;
    }
    case PageKind::UseTarget:
    case PageKind::TransferTarget:
    case PageKind::EquipTarget:
    case PageKind::SpellTarget: v.title = data.labels.to_whom; break;
    case PageKind::EquipMembers: v.title = text_at(data.entries, 1); break;
    case PageKind::Equipment:
    case PageKind::PieceActions: v.title = slot_label; break;
    case PageKind::StatusMembers:
    case PageKind::Status: v.title = text_at(data.entries, 2); break;
    case PageKind::SpellMembers:
    case PageKind::Spells: v.title = text_at(data.entries, 3); break;
    case PageKind::ZoomPlaces: v.title = data.zoom_title; break;
    case PageKind::Books:
    case PageKind::BookEntries:
    case PageKind::BookEntry: v.title = text_at(data.entries, 4); break;
    case PageKind::Misc: v.title = text_at(data.entries, 5); break;
    case PageKind::Attitudes:
    case PageKind::AttitudeChoice: v.title = data.attitudes.title; break;
    case PageKind::Maps:
      v.title = data.map_texts.count ? fmt::format("{} {}", data.map_texts.title, *data.map_texts.count)
                                     : data.map_texts.title;
      break;
    case PageKind::MapActions:
    case PageKind::MapConfirm: v.title = map_name(p.extra); break;
    case PageKind::System: v.title = tr("Système"); break;
    case PageKind::Cheats: v.title = tr("Cheats"); break;
    case PageKind::QuitConfirm: v.title = tr("Retourner au lanceur ?"); break;
    default: break;
  }

  const MenuPage main = pages.empty() ? page(PageKind::Main) : pages.front();
  v.rubrics = rows_of(page(PageKind::Main), data);
  // The rubric is marked only while a page is open over the main one. A menu that began on the
  // give or story page has no rubric to mark.
  if (pages.size() > 1 && main.kind == PageKind::Main) v.rubric = main.cursor;
  v.details = details;
  v.can_detail = card(p, data).has_value();

  // Built also while the actions or the choice of member cover the grid. From here on eq->cursor
  // is the place in the grid, as p.cursor may belong to the page above.
  if (const MenuPage* eq = nearest_equipment()) {
    EquipView e;
    const std::size_t m = eq->who.value_or(data.members.size());
    const std::uint32_t category = SLOT_ORDER[slot % 8];
    const auto& cands = candidates(data, m);
    e.member = member_name(eq->who);
    if (m < data.members.size()) e.level = data.members[m].level;
    e.slot_label = slot_label;
    e.slot = slot % 8;
    e.order = order;
    e.on_slots = on_slots;
    for (const Candidate& x : cands) e.candidates.push_back(x.piece->name);
    // The cursor runs over the whole list and is split into a page and a place on it. If a page
    // held 12, cursor 14 would be place 2 of page 1, and 25 pieces would need 3 pages. An empty
    // list still counts as one page.
    e.page = eq->cursor / GRID_PAGE;
    e.place = eq->cursor % GRID_PAGE;
    e.pages = std::max<std::size_t>((cands.size() + GRID_PAGE - 1) / GRID_PAGE, 1);
    if (!on_slots && eq->cursor < cands.size()) {
      const Candidate& x = cands[eq->cursor];
      e.piece = x.piece->name;
      e.icon = x.piece->icon;
      if (!x.worn && m < data.members.size()) {
        const MenuMember& mm = data.members[m];
        const auto& w = mm.worn[category];
        // The new total is the member's value plus the piece, less what is worn in that slot. With
        // 50 attack, a piece of 20 in place of one of 12 gives 50 + 20 - 12 = 58, shown as 50 > 58
        // (+8). The signed 64-bit type lets a loss come out negative.
        const std::int64_t attack = std::int64_t{mm.attack} + x.piece->attack - (w ? w->attack : 0);
        const std::int64_t defense = std::int64_t{mm.defense} + x.piece->defense - (w ? w->defense : 0);
        e.comparison.push_back(fmt::format("{}  {} > {}  ({})", data.labels.attack, mm.attack, attack,
                                           signed_difference(attack - mm.attack)));
        e.comparison.push_back(fmt::format("{}  {} > {}  ({})", data.labels.defense, mm.defense, defense,
                                           signed_difference(defense - mm.defense)));
      }
    }
    e.total = cands.size();
    // Only the pieces of the current page go into the grid, and the second bound covers a last
    // page that is not full.
    for (std::size_t i = e.page * GRID_PAGE; i < cands.size() && i < (e.page + 1) * GRID_PAGE; ++i)
      e.grid.push_back({cands[i].piece->icon, cands[i].worn, cands[i].worn || cands[i].piece->wearable_by(m)});
    if (e.piece) {
      // A piece from the bag shows the comparison. A worn piece has none, so its own description
      // takes that place.
      e.about = e.comparison;
      if (e.about.empty() && eq->cursor < cands.size()) e.about = cands[eq->cursor].piece->about;
    }
    e.actions_open = p.kind == PageKind::PieceActions;
    if (moving) {
      // The marked piece is found by id each time, so it keeps its mark when the cursor turns to
      // another page and back. The worn entry is skipped because it may have the same id. Nothing
      // is marked while the piece is on another page.
      for (std::size_t i = 0; i < cands.size(); ++i) {
        if (cands[i].worn || cands[i].item != moving_item) continue;
        if (i / GRID_PAGE == e.page) e.move_mark = i % GRID_PAGE;
        break;
      }
    }
    v.equip = std::move(e);
  }

  if (p.kind == PageKind::Attitudes || p.kind == PageKind::AttitudeChoice) {
    AttitudeView a;
    const AttitudeData& at = data.attitudes;
    a.title = at.title;
    for (std::size_t r = 0; r < kAttitudeRows.size(); ++r)
      a.slots[r] = {r < 4 ? text_at(at.directions, r) : std::string{},
                    attitude_name(at, edited_slots[kAttitudeRows[r]])};
    a.confirm = at.confirm;
    // When a choice is open the top cursor belongs to it, so the slot being edited is read from
    // the attitudes page below.
    for (auto it = pages.rbegin(); it != pages.rend(); ++it)
      if (it->kind == PageKind::Attitudes) {
        a.cursor = it->cursor;
        break;
      }
    if (p.kind == PageKind::AttitudeChoice) {
      a.choices = v.entries;
      a.choice_cursor = p.cursor;
    }
    v.attitudes = std::move(a);
  }
  if (p.kind == PageKind::Story) v.story = data.story;
  return v;
}

}  // namespace lumo::party
