/*
 * Keeps item counts in the bag and in members' pockets, and reads the item tables that supply
 * field actions, sort ranks and names. A purchase goes through the bag's own limit first and only
 * the surplus reaches the pockets, so every step passes on a count of what was placed or left
 * over. Sorting loads the ranks once, turns each pair into a group number and a string, and lets
 * the bag order itself by those keys. Table readers answer a missing or malformed file with an
 * empty result.
 */
#include "runtime/party/gear/inventory.hpp"

#include <algorithm>
#include <variant>

#include <fmt/format.h>
#include <utf8proc.h>

#include "core/utf8.hpp"
#include "formats/bytes.hpp"
#include "formats/cfgbin.hpp"
#include "runtime/battle/data/data.hpp"
#include "runtime/battle/data/grammar.hpp"
#include "runtime/party/gear/item_data.hpp"
#include "runtime/text/layout.hpp"

namespace lumo::party {
namespace {

constexpr std::string_view kItemData = "data/prm/itemdt.gp2/itemdt_<LG>.nat";
constexpr std::string_view kItemSort = "data/prm/itemsort.gp2/itemsort_<LG>.bin";
constexpr std::string_view kItemNames = "data/prm/itemname.gp2/itemname_<LG>.nat";

// Item data records: 32 bytes from byte 12, the field action at +20 and the
// item id at +24 of each.
constexpr std::uint64_t kRecords = 12;
constexpr std::uint64_t kRecordSize = 32;

// The search is linear and gives the first match; `put` looks here before it appends, which is
// what keeps a single pair per id.
auto find_pair(std::vector<Bag::Pair>& pairs, std::uint32_t id) {
  return std::find_if(pairs.begin(), pairs.end(), [&](const Bag::Pair& p) { return p.first == id; });
}

}  // namespace

Bag Bag::from_pairs(const std::vector<Pair>& pairs) {
  Bag bag;
  // Going through `put` merges repeated ids and applies the limit: (5, 60) twice ends as (5, 99),
  // with 21 dropped.
  for (const auto& [id, n] : pairs) (void)bag.put(id, n);
  return bag;
}

std::uint32_t Bag::put(std::uint32_t id, std::uint32_t n) {
  if (id == 0 || n == 0) return 0;
  const auto it = find_pair(pairs_, id);
  if (it == pairs_.end()) {
    // A new kind is capped too: putting 120 stores 99 and returns 21.
    const std::uint32_t added = std::min(n, BAG_KIND_MAX);
    pairs_.emplace_back(id, added);
    return n - added;
  }
  // A count above 99 (never made here) gives no room rather than a wrapped one.
  const std::uint32_t free = it->second >= BAG_KIND_MAX ? 0 : BAG_KIND_MAX - it->second;
  const std::uint32_t added = std::min(n, free);
  it->second += added;
  return n - added;
}

std::uint32_t Bag::take(std::uint32_t id, std::uint32_t n) {
  const auto it = find_pair(pairs_, id);
  if (it == pairs_.end()) return 0;
  const std::uint32_t taken = std::min(n, it->second);
  it->second -= taken;
  // A pair never stays behind with count 0, so a kind taken out completely loses its place and
  // comes back at the end of the order.
  if (it->second == 0) pairs_.erase(it);
  return taken;
}

std::uint32_t Bag::count(std::uint32_t id) const {
  const auto it = std::find_if(pairs_.begin(), pairs_.end(), [&](const Pair& p) { return p.first == id; });
  return it == pairs_.end() ? 0 : it->second;
}

void Bag::swap(std::uint32_t a, std::uint32_t b) {
  const auto x = find_pair(pairs_, a);
  const auto y = find_pair(pairs_, b);
  if (x == pairs_.end() || y == pairs_.end()) return;
  std::iter_swap(x, y);
}

bool pocket_put(Pocket& pocket, std::uint32_t id) {
  if (id == 0) return false;
  // The value 0 marks an empty slot, which is why id 0 has to be turned away first: it would match
  // an empty slot and count as stored.
  const auto slot = std::find(pocket.begin(), pocket.end(), 0U);
  if (slot == pocket.end()) return false;
  *slot = id;
  return true;
}

bool pocket_take(Pocket& pocket, std::uint32_t id) {
  if (id == 0) return false;
  const auto last = std::find(pocket.rbegin(), pocket.rend(), id);
  if (last == pocket.rend()) return false;
  *last = 0;
  // Moves the freed slot behind the items without reordering them: taking 5 from 5, 7, 5, 9 leaves
  // 5, 7, 9 and then zeros.
  std::stable_partition(pocket.begin(), pocket.end(), [](std::uint32_t v) { return v != 0; });
  return true;
}

std::vector<std::uint32_t> pocket_items(const Pocket& pocket) {
  std::vector<std::uint32_t> out;
  for (const std::uint32_t id : pocket)
    if (id != 0) out.push_back(id);
  return out;
}

std::uint32_t pocket_room(const Pocket& pocket) {
  return static_cast<std::uint32_t>(std::count(pocket.begin(), pocket.end(), 0U));
}

std::uint32_t into_pocket(Pocket& pocket, std::uint32_t id, std::uint32_t n, bool common, bool to_bag) {
  if (!common || to_bag) return 0;
  std::uint32_t placed = 0;
  while (placed < n && pocket_put(pocket, id)) ++placed;
  return placed;
}

std::uint32_t purchase(Bag& bag, std::span<Pocket* const> pockets, std::uint32_t id, std::uint32_t count, bool common) {
  if (id == 0) return count;
  // With 95 held and 10 bought, the bag takes 4 and `rest` is 6; each free pocket slot then lowers
  // it by one.
  std::uint32_t rest = bag.put(id, count);
  if (!common) return rest;
  for (Pocket* pocket : pockets) {
    if (rest == 0) break;
    // A null entry in the list is passed over, so the later pockets still get their turn.
    if (pocket == nullptr) continue;
    while (rest > 0 && pocket_put(*pocket, id)) --rest;
  }
  return rest;
}

std::optional<std::uint16_t> field_action_in(std::span<const std::uint8_t> table, std::uint32_t id) {
  const auto count = formats::read_u16(table, 0);
  if (!count) return std::nullopt;
  for (std::uint64_t k = 0; k < *count; ++k) {
    const std::uint64_t at = kRecords + kRecordSize * k;
    const auto stored = formats::read_u16(table, at + 24);
    if (!stored) break;  // every later record lies further out
    // The table stores only 16 bits of the id, so the argument is cut to its low 16 bits before
    // comparing. The first matching record decides: if its code is refused below, no later record
    // is tried.
    if (*stored != (id & 0xFFFFU)) continue;
    const auto code = formats::read_u16(table, at + 20);
    if (!code || *code == 0 || *code == 252) return std::nullopt;
    return *code;
  }
  return std::nullopt;
}

std::optional<std::uint16_t> field_action(const Assets& assets, std::uint32_t id) {
  const auto file = assets.read(kItemData);
  if (!file) return std::nullopt;
  return field_action_in(*file, id);
}

SortRanks sort_ranks(const Assets& assets) {
  SortRanks out;
  auto file = assets.read(kItemSort);
  if (!file) return out;
  const auto table = formats::CfgBin::parse(*file);
  if (!table) return out;
  for (const auto& e : table->entries) {
    // Only entries numbered 103 with at least three values are used, and the first three must be
    // integers: the item, its rank by type and its rank by name. When an item is listed twice, the
    // later entry replaces the earlier.
    if (e.id != 103 || e.values.size() < 3) continue;
    const auto* item = std::get_if<formats::cfgbin::Int>(&e.values[0]);
    const auto* type = std::get_if<formats::cfgbin::Int>(&e.values[1]);
    const auto* name = std::get_if<formats::cfgbin::Int>(&e.values[2]);
    if (item == nullptr || type == nullptr || name == nullptr) continue;
    out[item->value] = {static_cast<std::int32_t>(type->value), static_cast<std::int32_t>(name->value)};
  }
  return out;
}

std::uint32_t group_of(std::uint32_t category) {
  if (category <= 7) return 1;
  return category == 9 ? 2 : 0;
}

SortKey sort_key(std::uint32_t id, std::uint32_t category, const SortRank* rank, std::string_view name, bool by_name) {
  // Doubling leaves an odd number free for the unranked items of the same group: equipment, group
  // 1, gets 2 when ranked and 3 when not.
  const std::uint32_t group = 2 * group_of(category);
  // Keys compare as text, so the zeros keep numeric order for ranks 0 to 999999: "000042" comes
  // before "000100", whereas "42" would come after "100".
  if (rank != nullptr) return {group, fmt::format("{:06}", by_name ? rank->by_name : rank->by_type)};
  if (by_name) return {group + 1, lower_case(text::clean(name))};
  // Category first, then id, both padded for the same reason: category 4 with id 14005 gives
  // "0414005".
  return {group + 1, fmt::format("{:02}{:05}", category, id)};
}

void sort_bag(Bag& bag, const Assets& assets, bool by_name) {
  const SortRanks ranks = sort_ranks(assets);
  const PartyTables& items = tables(assets);
  bag.sort_by([](const Bag::Pair&) { return true; },
              [&](const Bag::Pair& p) {
                const auto record = items.item_record(p.first);
                // An item without a record counts as category 8, which falls into group 0 with the
                // common items.
                const std::uint32_t category = record ? record->category : 8;
                const auto rank = ranks.find(p.first);
                std::string name;
                // The name matters only for an unranked item sorted by name, so the lookup is
                // skipped otherwise. If no noun is found the key text stays empty and sorts ahead
                // of the named unranked items in its group.
                if (by_name && rank == ranks.end())
                  if (const auto noun = items.item(p.first)) name = noun->name;
                return sort_key(p.first, category, rank == ranks.end() ? nullptr : &rank->second, name, by_name);
              });
}

std::map<std::uint32_t, std::string> item_names_in(std::span<const std::uint8_t> file) {
  std::map<std::uint32_t, std::string> out;
  const auto header = formats::read_u32(file, 0);
  if (!header) return out;
  // The low 12 bits hold the number of 16-byte entries and the upper 20 the length of the text
  // area. A header of 0x00064003 means 3 entries and 100 bytes of text, so the file must be 4 + 48
  // + 100 = 152 bytes long.
  const std::uint64_t n = *header & 0xFFFU;
  const std::uint64_t t = *header >> 12;
  if (file.size() != 4 + 16 * n + t) return out;
  const auto area = file.subspan(static_cast<std::size_t>(4 + 16 * n));
  for (std::uint64_t k = 0; k < n; ++k) {
    const std::uint64_t at = 4 + 16 * k;
    // The unchecked dereferences here rely on the exact size test above, which guarantees that all
    // `n` entries lie inside the file.
    const std::uint32_t offset = *formats::read_u32(file, at);
    const std::uint32_t id = *formats::read_u32(file, at + 12);
    // An offset at or past the end of the text area yields an empty name; calling `subspan` with
    // an offset beyond the end would be undefined.
    const std::string shown = offset < area.size() ? battle::data::game_text(area.subspan(offset)) : std::string{};
    out.insert_or_assign(id,
                         battle::grammar::resolve_article_tags(text::clean(shown), battle::grammar::NOMINATIVE, true));
  }
  return out;
}

std::map<std::uint32_t, std::string> item_names(const Assets& assets) {
  const auto file = assets.read(kItemNames);
  if (!file) return {};
  return item_names_in(*file);
}

std::string lower_case(std::string_view text) {
  // Pure ASCII text is lowered byte by byte without decoding; a single byte of 0x80 or more sends
  // the whole string down the Unicode path.
  if (std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; })) {
    std::string ascii(text);
    for (char& c : ascii)
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return ascii;
  }
  std::string out;
  // Only an estimate, since a lowered code point can take a different number of UTF-8 bytes than
  // the original.
  out.reserve(text.size());
  for (const char32_t c : core::code_points(text))
    core::append_utf8(out, static_cast<char32_t>(utf8proc_tolower(static_cast<utf8proc_int32_t>(c))));
  return out;
}

}  // namespace lumo::party
