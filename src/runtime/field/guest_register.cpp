/*
 * Reads and edits the guests' register in place, on the raw bytes of each record. The small
 * helpers at the top pull the place group, number and look out of a record, and the list,
 * insertion, suite and removal functions are built on them. A guest's room is kept twice, as the
 * index in the list of places and as the group in the record's word, so a move has to keep the two
 * in step. Moving a guest out of a suite goes through the same insertion as a new arrival.
 */
#include "runtime/field/guest_register.hpp"

#include <algorithm>

#include "runtime/save/dssave.hpp"
#include "runtime/text/layout.hpp"

namespace lumo::field {
namespace {

constexpr std::size_t NAME_LEN = 11;
constexpr std::size_t WORD_AT = 12;
constexpr std::size_t NUMBER_AT = 16;
constexpr std::size_t LOOK_AT = 46;
constexpr std::size_t ROOMS_PER_GROUP = 6;
constexpr std::uint32_t FIRST_GROUP = 2;
constexpr std::size_t SUITES_FULL = 6;

// Reads four bytes, lowest first, without a bounds check: the caller must know that `at + 4` bytes
// are there.
std::uint32_t le32(std::span<const std::uint8_t> b, std::size_t at) {
  return std::uint32_t{b[at]} | std::uint32_t{b[at + 1]} << 8U | std::uint32_t{b[at + 2]} << 16U |
         std::uint32_t{b[at + 3]} << 24U;
}

bool is_guest(const std::optional<core::json::Hex>& place) { return place && place->bytes.size() >= GUEST_RECORD_SIZE; }

bool in_suite(std::span<const std::uint8_t> record) {
  const std::uint32_t g = place_group(record);
  return g == SUITE_A || g == SUITE_B;
}

// Replaces the upper four bits only, since the lower four hold the vocation. With a byte of 0x93
// and group 2 the result is 0x23.
void set_group(std::vector<std::uint8_t>& record, std::uint32_t group) {
  record[WORD_AT] = static_cast<std::uint8_t>((record[WORD_AT] & 0x0FU) | (group & 0x0FU) << 4U);
}

// The first place holding the guest.
std::optional<core::json::Hex>* find_guest(net::Register& reg, std::uint32_t number) {
  for (auto& place : reg.places)
    if (is_guest(place) && guest_number(place->bytes) == number) return &place;
  return nullptr;
}

}  // namespace

std::uint32_t guest_number(std::span<const std::uint8_t> record) {
  // The shift drops the two low bits: a stored 22 is 5 × 4 + 2 and gives 5. A record too short to
  // hold the number gives 0.
  return record.size() < NUMBER_AT + 4 ? 0 : le32(record, NUMBER_AT) >> 2U;
}

std::uint32_t place_group(std::span<const std::uint8_t> record) {
  return record.size() <= WORD_AT ? 0 : std::uint32_t{record[WORD_AT]} >> 4U;
}

std::vector<town::receptionist::Guest> guest_list(const net::Register& reg) {
  std::vector<town::receptionist::Guest> out;
  for (const auto& place : reg.places) {
    if (!is_guest(place)) continue;
    const std::span<const std::uint8_t> r = place->bytes;
    const std::uint32_t word = le32(r, WORD_AT);
    const auto name = r.first(NAME_LEN);
    const auto end = std::find(name.begin(), name.end(), std::uint8_t{0});
    out.push_back(
        {.name = text::clean(save::dssave::ds_text_to_utf8(name.first(static_cast<std::size_t>(end - name.begin())))),
         .card = guest_number(r),
         .vocation = word & 0x0FU,
         .level = (word >> 8U) & 0x7FU,
         .royal = in_suite(r),
         .second = (r[LOOK_AT] & 1U) != 0});
  }
  return out;
}

void insert_guest(net::Register& reg, std::vector<std::uint8_t> record, std::span<const std::uint32_t> protect) {
  std::vector<std::vector<std::uint8_t>> ordinary;
  std::size_t suites = 0;
  for (const auto& place : reg.places) {
    if (!is_guest(place)) continue;
    if (in_suite(place->bytes))
      ++suites;
    else
      ordinary.push_back(place->bytes);
  }
  ordinary.insert(ordinary.begin(), std::move(record));
  const std::size_t places = reg.places.size();
  // The newest guest is at the front, so the search runs from the back for the oldest one who may
  // leave. `leaving` is a reverse iterator, and `std::next(leaving).base()` is the forward
  // iterator to that same guest. When all are protected the loop stops.
  while (suites + ordinary.size() > places) {
    const auto leaving = std::find_if(ordinary.rbegin(), ordinary.rend(), [&](const auto& r) {
      return std::find(protect.begin(), protect.end(), guest_number(r)) == protect.end();
    });
    if (leaving == ordinary.rend()) break;
    ordinary.erase(std::next(leaving).base());
  }
  std::size_t next = 0;
  for (std::size_t k = 0; k < places; ++k) {
    auto& place = reg.places[k];
    if (is_guest(place) && in_suite(place->bytes)) continue;
    if (next < ordinary.size()) {
      // The group follows from the index: places 0 to 5 are group 2, places 6 to 11 group 3, and
      // so on.
      set_group(ordinary[next], static_cast<std::uint32_t>(k / ROOMS_PER_GROUP) + FIRST_GROUP);
      place = core::json::Hex{std::move(ordinary[next++])};
    } else {
      place.reset();
    }
  }
}

bool set_suite(net::Register& reg, std::uint32_t number, bool into) {
  if (into) {
    std::size_t a = 0, b = 0;
    for (const auto& place : reg.places) {
      if (!is_guest(place)) continue;
      a += place_group(place->bytes) == SUITE_A ? 1U : 0U;
      b += place_group(place->bytes) == SUITE_B ? 1U : 0U;
    }
    if (a + b >= SUITES_FULL) return false;
    // The emptier suite gets the guest, and a tie goes to the first: with counts 1 and 0 it is
    // `SUITE_B`, with 1 and 1 `SUITE_A`.
    if (auto* place = find_guest(reg, number)) set_group((*place)->bytes, b < a ? SUITE_B : SUITE_A);
    return true;
  }
  auto* place = find_guest(reg, number);
  if (!place) return false;
  std::vector<std::uint8_t> record = std::move((*place)->bytes);
  place->reset();
  set_group(record, FIRST_GROUP);
  // The old place was emptied just above, so the count of guests after the insertion equals the
  // count before. Nobody has to leave, and the list of protected numbers can stay empty.
  insert_guest(reg, std::move(record), {});
  return true;
}

void send_away(net::Register& reg, std::uint32_t number) {
  for (auto& place : reg.places)
    if (is_guest(place) && guest_number(place->bytes) == number) place.reset();
}

}  // namespace lumo::field
