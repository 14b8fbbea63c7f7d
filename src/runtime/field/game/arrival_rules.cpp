/*
 * Works out what an arrival means from numbers and map codes alone, keeping no state between
 * calls. The caller owns the guests' rank, which rest_hall may raise, and has to keep it for the
 * next visit.
 */
#include "runtime/field/game/arrival_rules.hpp"

#include <algorithm>
#include <cmath>

#include "runtime/field/game/map_list.hpp"

namespace lumo::field {

float wrap_clock(float clock) {
  if (!std::isfinite(clock)) return 0.0F;
  float r = std::fmod(clock, DAY_LENGTH);
  // fmod keeps the sign, so -30 stays -30 and becomes 390 here. A tiny negative remainder can
  // round up to 420 itself, which the next test brings back to 0.
  if (r < 0.0F) r += DAY_LENGTH;
  if (r >= DAY_LENGTH) r = 0.0F;
  return r;
}

float saved_clock(std::optional<float> clock, bool night) {
  if (clock && std::isfinite(*clock)) return wrap_clock(*clock);
  return night ? 0.0F : DAY_START;
}

std::uint8_t day_phase(float clock) {
  if (clock < 180.0F) return 0;
  if (clock < 210.0F) return 1;
  if (clock < 390.0F) return 2;
  return 3;
}

bool is_rest_hall(std::int32_t id) { return std::ranges::find(REST_HALLS, id) != std::end(REST_HALLS); }
bool is_rest(std::int32_t id) { return id >= 50101 && id <= 50523; }

std::optional<std::int32_t> rest_hall(std::int32_t id, std::int32_t current, std::uint32_t guests,
                                      std::uint32_t& rank) {
  // Going from one hall to another changes nothing, so the rank moves only on entering from
  // outside.
  if (!is_rest_hall(id) || is_rest_hall(current)) return std::nullopt;
  const std::uint32_t target = guests < 7    ? 1
                               : guests < 13 ? 2
                               : guests < 19 ? 3
                               : guests < 25 ? 4
                               : guests < 30 ? 5
                                             : 6;
  // One step per entry, and never down: with 20 guests the target is 4, so rank 1 becomes 2 and
  // gives 50101, and the next entry makes it 3 and gives 50201.
  if (rank < target) ++rank;
  if (rank <= 2) return 50101;
  if (rank <= 4) return 50201;
  if (rank == 5) return 50301;
  return 50401;
}

namespace {
// The byte length of the first n code points of a UTF-8 text (a stray byte counts as one).
std::size_t code_point_prefix(std::string_view s, std::size_t n, std::size_t& counted) {
  std::size_t i = 0;
  counted = 0;
  while (i < s.size() && counted < n) {
    const auto b = static_cast<unsigned char>(s[i]);
    // The leading bits give the length of the sequence. One that is cut short or lacks a
    // continuation byte falls back to a single byte, so the loop always advances and stays inside
    // the text.
    std::size_t len = b < 0x80 ? 1 : (b >> 5) == 6 ? 2 : (b >> 4) == 14 ? 3 : (b >> 3) == 30 ? 4 : 1;
    if (i + len > s.size()) len = 1;
    for (std::size_t k = 1; k < len; ++k)
      if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) len = 1;
    i += len;
    ++counted;
  }
  return i;
}
}  // namespace

std::string area(std::string_view code) {
  std::size_t counted = 0;
  return std::string(code.substr(0, code_point_prefix(code, 3, counted)));
}

bool is_town(std::string_view code) {
  std::size_t counted = 0;
  // Asks for four so that a longer code shows itself by counting 4; a count of 3 also means the
  // code is not empty, which front needs.
  const std::size_t bytes = code_point_prefix(code, 4, counted);
  return counted == 3 && bytes == code.size() && (code.front() == 'M' || code.front() == 'C');
}

std::vector<std::int32_t> arrival_flags(std::int32_t id, std::int32_t mother) {
  std::vector<std::int32_t> flags;
  // The position in the list picks the flag, so reordering the places would change which flag each
  // one raises.
  for (std::size_t n = 0; n < ZOOM_PLACES.size(); ++n)
    if (ZOOM_PLACES[n] == id || ZOOM_PLACES[n] == mother) flags.push_back(0x200 + static_cast<std::int32_t>(n));
  // Integer division gives each block of a hundred maps one flag: 5900 to 5999 all raise 2769.
  if (id >= 100 && id <= 9999) flags.push_back(id / 100 + 2710);
  return flags;
}

}  // namespace lumo::field
