/*
 * Keeps the register of guests met through exchanged cards, and handles the player's own profile
 * record and the card files on disk. admit turns a card into a guest record and insert gives it a
 * place, moving the ordinary guests along and dropping the oldest when the places run out. Each
 * record carries its group in its own bytes; guest_card and cast_guests use that group to decide
 * who stands in which room. Pointers handed out by the lookups point into the register, so they
 * should not be kept across a change to it.
 */
#include "runtime/net/rencontre.hpp"

#include <algorithm>

#include <utf8proc.h>

namespace lumo::net {

namespace {

// Bit 30 of the guest word, above the day's bits 19 to 23.
constexpr std::uint32_t NEW_BIT = 1U << 30;
// Two models per vocation, picked by the model bit; the order of the pairs is the index used by
// guest_model.
constexpr std::array<std::string_view, 28> MODELS = {"n047a", "n048a", "n031a", "n032a", "n016a", "n017a", "n005a",
                                                     "n035a", "n033a", "n059a", "n034a", "n073a", "n010a", "n021a",
                                                     "n029a", "n072a", "n065a", "n053a", "n028a", "n085a", "n077a",
                                                     "n078a", "n080a", "n082a", "n056a", "n057a", "n001a", "n002a"};

// Reads past the end give zero, so the accessors below work on records of any length.
std::uint8_t byte_at(std::span<const std::uint8_t> r, std::size_t at) { return at < r.size() ? r[at] : 0; }

std::uint32_t u32_at(std::span<const std::uint8_t> r, std::size_t at) {
  std::uint32_t v = 0;
  for (std::size_t i = 0; i < 4; ++i) v |= std::uint32_t{byte_at(r, at + i)} << (8 * i);
  return v;
}

void put_u32(std::vector<std::uint8_t>& r, std::size_t at, std::uint32_t v) {
  // Grows a short record with zeros, so set_group can write to one that never reached the guest
  // word.
  if (r.size() < at + 4) r.resize(at + 4);
  for (std::size_t i = 0; i < 4; ++i) r[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
}

void set_group(std::vector<std::uint8_t>& r, std::uint32_t group) {
  // Replaces bits 4 to 7 alone; vocation, level, date and the new mark stay as they were.
  put_u32(r, 12, (guest_word(r) & ~0xF0U) | ((group & 15U) << 4));
}

// A record too short to hold a guest (a save edited by hand) is no guest: it is
// never listed, found or counted, but it keeps a place rather than being lost.
bool is_guest(const std::optional<core::json::Hex>& place) { return place && place->bytes.size() >= GUEST_RECORD_LEN; }

bool in_suite(std::span<const std::uint8_t> r) {
  const std::uint32_t g = place_group(r);
  return g == 9 || g == 10;
}

}  // namespace

std::uint32_t guest_word(std::span<const std::uint8_t> record) { return u32_at(record, 12); }
// The number sits above two low bits: guest 5 is stored as 5 * 4 + 2 = 22, and 22 >> 2 is 5 again.
std::uint32_t guest_number(std::span<const std::uint8_t> record) { return u32_at(record, 16) >> 2; }
std::uint32_t place_group(std::span<const std::uint8_t> record) { return (guest_word(record) >> 4) & 15U; }

CardId guest_identity(std::span<const std::uint8_t> record) {
  CardId id{};
  for (std::size_t i = 0; i < id.size(); ++i) id[i] = byte_at(record, 20 + i);
  return id;
}

// Rearranges a card into the stored form: some fields are packed into the word at 12, the rest
// copied as blocks. Readers elsewhere in this code use the resulting offsets directly, such as 46
// and 80.
std::vector<std::uint8_t> guest_record(const Card& card, std::uint32_t number, const CardDate& today) {
  std::vector<std::uint8_t> r(GUEST_RECORD_LEN, 0);
  const auto copy = [&](std::size_t from, std::size_t count, std::size_t to) {
    std::copy_n(card.begin() + static_cast<std::ptrdiff_t>(from), count, r.begin() + static_cast<std::ptrdiff_t>(to));
  };
  copy(0, 11, 0);
  // Adding 100 before the second remainder keeps a negative year within 0 to 99.
  const auto year = static_cast<std::uint32_t>(((today.year % 100) + 100) % 100);
  // The top bit says that a map is on offer, and the low seven hold the year: 2024 with a map
  // gives 0x80 + 24 = 0x98.
  r[11] = static_cast<std::uint8_t>((card[13] != 0 ? 0x80U : 0U) | year);
  // Group 2 is a starting value; insert overwrites it with the group of the place it assigns.
  const std::uint32_t word = (card[11] & 15U) | (2U << 4) | ((card[12] & 0x7FU) << 8) | ((today.month & 15U) << 15) |
                             ((today.day & 31U) << 19) | NEW_BIT;
  put_u32(r, 12, word);
  put_u32(r, 16, number * 4 + 2);
  copy(CARD_ID_OFFSET, CARD_ID_LEN, 20);
  // Gear, look and build move from 144 to 26, so the face flag of card byte 164 ends up as bit 0
  // of record byte 46.
  copy(144, 28, 26);
  copy(172, 24, 56);
  copy(196, 28, 80);
  copy(20, 124, 108);
  return r;
}

// Gives one result per card, in the order of the cards. The first matching reason wins, so once
// the exchange is full, even the player's own card reports ExchangeFull.
std::vector<Admission> admit(Register& reg, std::span<const Card> cards, const CardId& own, const CardDate& today) {
  std::vector<CardId> seen;
  std::vector<std::uint32_t> added;
  std::vector<Admission> out;
  out.reserve(cards.size());
  for (const Card& card : cards) {
    const CardId id = card_id(card);
    // Looked up before this card is inserted, so a guest never matches itself.
    const bool registered = std::any_of(reg.places.begin(), reg.places.end(),
                                        [&](const auto& place) { return place && guest_identity(place->bytes) == id; });
    Admission result = Admission::Admitted;
    if (added.size() >= NEW_PER_EXCHANGE)
      result = Admission::ExchangeFull;
    else if (id == own)
      result = Admission::Own;
    else if ((card[23] & 0x04U) == 0)  // profile word 0, bit 26: the card was filled in
      result = Admission::NotFilledIn;
    else if (std::find(seen.begin(), seen.end(), id) != seen.end())
      result = Admission::SeenBefore;
    else if (registered)
      result = Admission::Registered;
    if (result == Admission::Admitted) {
      // Guest numbers only grow; a register that reached the last one admits no more.
      if (reg.total == UINT32_MAX / 4) {
        result = Admission::ExchangeFull;
      } else {
        ++reg.total;
        // The number is listed before the insert, so neither this guest nor one admitted earlier
        // in the exchange is pushed out by it.
        added.push_back(reg.total);
        insert(reg, guest_record(card, reg.total, today), added);
      }
    }
    // Refused cards are remembered as well: a second card with the same identity is not admitted
    // even if the first was merely not filled in.
    seen.push_back(id);
    out.push_back(result);
  }
  return out;
}

// Rebuilds the ordinary places from scratch: collects their records, puts the new one in front,
// trims to the space the suites leave, then deals them out again. Numbers in `protected_numbers`
// are spared by the trimming.
void insert(Register& reg, std::vector<std::uint8_t> record, std::span<const std::uint32_t> protected_numbers) {
  // Suite guests keep their places among the first 30; every other record
  // joins the ordinary guests, newest first.
  reg.places.resize(std::max(reg.places.size(), REGISTER_PLACES));
  std::vector<std::vector<std::uint8_t>> ordinary;
  std::size_t suites = 0;
  for (std::size_t i = 0; i < reg.places.size(); ++i) {
    if (!reg.places[i]) continue;
    // Past REGISTER_PLACES even a suite guest counts as ordinary, as those places are cut off at
    // the end.
    if (i < REGISTER_PLACES && is_guest(reg.places[i]) && in_suite(reg.places[i]->bytes))
      ++suites;
    else
      ordinary.push_back(reg.places[i]->bytes);
  }
  ordinary.insert(ordinary.begin(), std::move(record));
  // Searches from the back, where the oldest records are, for one that isn't protected. If all are
  // protected the loop stops, and whatever finds no place below is left out.
  while (suites + ordinary.size() > REGISTER_PLACES) {
    auto it = std::find_if(ordinary.rbegin(), ordinary.rend(), [&](const std::vector<std::uint8_t>& r) {
      return std::find(protected_numbers.begin(), protected_numbers.end(), guest_number(r)) == protected_numbers.end();
    });
    if (it == ordinary.rend()) break;
    // A reverse iterator's base lies one past its element, so stepping on once gives the forward
    // iterator to the same record.
    ordinary.erase(std::next(it).base());
  }
  std::size_t next = 0;
  for (std::size_t i = 0; i < REGISTER_PLACES; ++i) {
    auto& place = reg.places[i];
    // Must be the same test as in the counting pass, or the number of free places no longer fits
    // the list.
    if (is_guest(place) && in_suite(place->bytes)) continue;
    if (next < ordinary.size()) {
      // The group follows from the position: the first GUESTS_PER_GROUP places are group 2, the
      // next ones group 3. It has to be set before the record is moved away.
      set_group(ordinary[next], static_cast<std::uint32_t>(i / GUESTS_PER_GROUP + 2));
      place = core::json::Hex{std::move(ordinary[next++])};
    } else {
      // The old record was already copied into `ordinary`, so clearing the place avoids a double.
      place.reset();
    }
  }
  reg.places.resize(REGISTER_PLACES);
}

// Moves a guest into or out of the suites, groups 9 and 10. Going in changes only the group and
// leaves the record where it is; coming out passes through insert, which puts the guest first
// among the ordinary ones.
bool set_suite(Register& reg, std::uint32_t number, bool into) {
  if (into) {
    std::size_t a = 0;
    std::size_t b = 0;
    for (const auto& place : reg.places) {
      if (!is_guest(place)) continue;
      if (place_group(place->bytes) == 9) ++a;
      if (place_group(place->bytes) == 10) ++b;
    }
    // Six suite guests are the limit for both groups together.
    if (a + b > 5) return false;
    // The emptier suite is filled first and a tie goes to 9, so guests added one by one get 9, 10,
    // 9.
    if (std::vector<std::uint8_t>* r = find_card(reg, number)) set_group(*r, b < a ? 10 : 9);
    return true;
  }
  for (auto& place : reg.places) {
    if (!is_guest(place) || guest_number(place->bytes) != number) continue;
    std::vector<std::uint8_t> record = std::move(place->bytes);
    // The place is emptied before the insert so the guest isn't counted twice and its own space is
    // free again.
    place.reset();
    set_group(record, 2);
    insert(reg, std::move(record), {});
    // Returns at once because insert has rewritten the places this loop is walking over.
    return true;
  }
  return false;
}

// Leaves a gap and moves no one; the next insert closes it. `total` stays, so the number is not
// given out again.
void send_away(Register& reg, std::uint32_t number) {
  for (auto& place : reg.places)
    if (is_guest(place) && guest_number(place->bytes) == number) place.reset();
}

// `slot` counts the guests of the group in register order, skipping gaps, and is not a position in
// the register. Null means that fewer guests are there.
const std::vector<std::uint8_t>* guest_card(const Register& reg, std::uint32_t group, std::uint32_t slot) {
  if (slot >= GUESTS_PER_GROUP) return nullptr;
  std::uint32_t seen = 0;
  for (const auto& place : reg.places) {
    if (!is_guest(place) || place_group(place->bytes) != group) continue;
    if (seen == slot) return &place->bytes;
    if (++seen == GUESTS_PER_GROUP) break;
  }
  return nullptr;
}

std::vector<std::uint8_t>* find_card(Register& reg, std::uint32_t number) {
  for (auto& place : reg.places)
    if (is_guest(place) && guest_number(place->bytes) == number) return &place->bytes;
  return nullptr;
}

// A map can be taken once: the flag is cleared, and a second call returns nothing though the map
// bytes stay in the record.
std::optional<std::array<std::uint8_t, 28>> take_offered_map(std::vector<std::uint8_t>& record) {
  if (record.size() < 108 || (record[11] & 0x80U) == 0) return std::nullopt;
  record[11] &= 0x7FU;
  std::array<std::uint8_t, 28> map{};
  std::copy_n(record.begin() + 80, map.size(), map.begin());
  return map;
}

// The name goes to `name_of` as raw character codes, up to the first zero and at most eleven
// bytes.
std::vector<GuestSummary> guest_list(const Register& reg,
                                     const std::function<std::string(std::span<const std::uint8_t>)>& name_of) {
  std::vector<GuestSummary> out;
  for (const auto& place : reg.places) {
    if (!is_guest(place)) continue;
    const std::span<const std::uint8_t> r = place->bytes;
    std::size_t len = 0;
    while (len < 11 && len < r.size() && r[len] != 0) ++len;
    const std::uint32_t word = guest_word(r);
    out.push_back({name_of(r.first(len)), guest_number(r), static_cast<std::uint8_t>(word & 15U),
                   static_cast<std::uint8_t>((word >> 8) & 0x7FU), in_suite(r), (byte_at(r, 46) & 1U) != 0});
  }
  return out;
}

bool is_rest(std::int32_t map_number) { return map_number >= REST_FIRST && map_number <= REST_LAST; }

std::string_view guest_model(std::uint32_t vocation, bool model_bit) {
  // Vocations 14 and 15 share the last row. Vocation 3 with the bit set gives index 7, "n035a".
  const std::size_t row = std::min<std::size_t>(vocation & 15U, 13);
  return MODELS[row * 2 + (model_bit ? 1 : 0)];
}

// Placements that are not guest places pass through untouched and in order. A guest place is kept
// only if its block belongs to this room and a guest fills the slot; otherwise it is dropped.
std::vector<map::npc::Placement> cast_guests(std::vector<map::npc::Placement> placements, const Register& reg,
                                             std::int32_t map_number) {
  if (!is_rest(map_number)) return placements;
  const auto room = static_cast<std::uint32_t>(map_number % 100);
  const bool guest_room = std::find(PLACE_GROUPS.begin(), PLACE_GROUPS.end(), room) != PLACE_GROUPS.end();
  std::vector<map::npc::Placement> out;
  out.reserve(placements.size());
  for (map::npc::Placement& p : placements) {
    // Guest places are ids 1 to 6, 11 to 16 and so on up to 66: seven blocks of six. Id 23 is
    // block 2, slot 2, and PLACE_GROUPS needs an entry for each block.
    const bool guest_place = p.id >= 1 && p.id <= 66 && (p.id - 1) % 10 <= 5;
    if (!guest_place) {
      out.push_back(std::move(p));
      continue;
    }
    const auto block = static_cast<std::size_t>((p.id - 1) / 10);
    const auto slot = static_cast<std::uint32_t>((p.id - 1) % 10);
    if (!guest_room || PLACE_GROUPS[block] != room) continue;
    // The room number doubles as the group number.
    const std::vector<std::uint8_t>* guest = guest_card(reg, room, slot);
    if (!guest) continue;
    p.name = std::string(guest_model(guest_word(*guest) & 15U, (byte_at(*guest, 46) & 1U) != 0));
    p.kind = 0;
    out.push_back(std::move(p));
  }
  return out;
}

namespace {

void put_word(Profile& p, std::size_t word, std::uint32_t v) {
  for (std::size_t i = 0; i < 4; ++i) p[word * 4 + i] = static_cast<std::uint8_t>(v >> (8 * i));
}

// The three flags belong to profile word 0, while the title mask covers bits 19 to 29 of word 1.
constexpr std::uint32_t FACE_FLAG = 1U << 25;
constexpr std::uint32_t WORN_TITLE = 1U << 29;
constexpr std::uint32_t DEFAULT_TITLE = 1U << 30;
constexpr std::uint32_t TITLE_SHIFT = 19;
constexpr std::uint32_t TITLE_MASK = 0x7FFU << TITLE_SHIFT;

}  // namespace

std::uint32_t profile_word(const Profile& profile, std::size_t word) { return u32_at(profile, word * 4); }
std::uint32_t profile_title(const Profile& profile) { return (profile_word(profile, 1) & TITLE_MASK) >> TITLE_SHIFT; }

// Bit 26 of word 0 is clear in both variants, so admit refuses a card with this profile as not
// filled in.
Profile new_profile(bool face, bool editor) {
  Profile p{};
  put_word(p, 0, face ? 0x422117D0U : 0x400117D0U);
  put_word(p, 1, editor ? 0x161259FFU : 0x259FFU);
  return p;
}

Profile refresh_profile(std::span<const std::uint8_t> stored, bool face, std::optional<std::uint32_t> worn_title,
                        std::uint32_t vocation) {
  Profile p = new_profile(face);
  // A stored record that is too short is ignored as a whole; the fresh profile then stands.
  if (stored.size() >= PROFILE_LEN) std::copy_n(stored.begin(), PROFILE_LEN, p.begin());
  std::uint32_t w0 = profile_word(p, 0);
  std::uint32_t w1 = profile_word(p, 1) & ~TITLE_MASK;  // bits 0-18, 30 and 31 kept
  w0 = face ? (w0 | FACE_FLAG) : (w0 & ~FACE_FLAG);
  std::uint32_t title = 0;
  if (worn_title) {
    title = *worn_title;
    w0 = (w0 | WORN_TITLE) & ~DEFAULT_TITLE;
  } else {
    // The default title depends on face and vocation: vocation 3 gives 753 with the face flag and
    // 703 without.
    title = (face ? 750U : 700U) + vocation;
    w0 |= DEFAULT_TITLE;
  }
  put_word(p, 0, w0);
  // The mask cuts a title to 11 bits, so one beyond 2047 can't reach bits 30 and 31.
  put_word(p, 1, w1 | ((title << TITLE_SHIFT) & TITLE_MASK));
  return p;
}

// Keeps Unicode letters and numbers with their bytes unchanged and drops the rest, spaces, dots
// and slashes included: "Zoé-2!" gives "Zoé2". The result is empty when nothing qualifies.
std::string card_file_stem(std::string_view name) {
  std::string out;
  const auto* bytes = reinterpret_cast<const utf8proc_uint8_t*>(name.data());
  auto left = static_cast<utf8proc_ssize_t>(name.size());
  while (left > 0) {
    utf8proc_int32_t c = 0;
    const utf8proc_ssize_t n = utf8proc_iterate(bytes, left, &c);
    if (n <= 0) {  // a byte that starts no character is no letter
      ++bytes;
      --left;
      continue;
    }
    switch (utf8proc_category(c)) {
      case UTF8PROC_CATEGORY_LU:
      case UTF8PROC_CATEGORY_LL:
      case UTF8PROC_CATEGORY_LT:
      case UTF8PROC_CATEGORY_LM:
      case UTF8PROC_CATEGORY_LO:
      case UTF8PROC_CATEGORY_ND:
      case UTF8PROC_CATEGORY_NL:
      case UTF8PROC_CATEGORY_NO: out.append(reinterpret_cast<const char*>(bytes), static_cast<std::size_t>(n)); break;
      default: break;
    }
    bytes += n;
    left -= n;
  }
  return out;
}

// A folder that can't be opened gives an empty list, and an error midway ends it with what was
// found so far. The order is whatever the file system yields.
std::vector<std::filesystem::path> list_card_files(const std::filesystem::path& folder) {
  std::vector<std::filesystem::path> out;
  std::error_code ec;
  std::filesystem::directory_iterator it(folder, ec);
  if (ec) return out;
  for (const std::filesystem::directory_iterator end; it != end; it.increment(ec)) {
    if (ec) break;
    // The match is case-sensitive and looks at the name only, not at the content.
    if (it->path().extension() == ".lumotag") out.push_back(it->path());
  }
  return out;
}

}  // namespace lumo::net
