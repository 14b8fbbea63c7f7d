/*
 * Packs the plain facts of a game into the fixed byte layout of a visiting card, prints bytes as
 * hex digits and draws the player's identity. own_card starts from an all-zero card and writes
 * each field at a fixed offset, so whatever it skips stays zero. Facts too large for their bits
 * are capped or masked so that they can't spill into a neighbour. The guest register copies whole
 * ranges of this card by offset, so a field moved here has to move there too.
 */
#include "runtime/net/own_card.hpp"

#include <algorithm>
#include <cmath>

#include "core/checked.hpp"
#include "runtime/net/msg.hpp"

namespace lumo::net {
namespace {

// A room keeps a name as long as the card holds one.
static_assert(MAX_NAME_CHARS == CARD_NAME_LEN);

constexpr std::uint16_t NONE = 0xFFFF;
// Each limit from here to NODES_MAX is the largest value of its bit field: 14 bits for hours, 17
// for victories, 10 for titles, 9 for nodes.
constexpr std::uint32_t HOURS_MAX = 16383;
constexpr std::uint32_t VICTORIES_MAX = 131071;
constexpr std::uint32_t GROTTOS_MAX = 16383;
constexpr std::uint32_t TITLES_MAX = 1023;
constexpr std::uint32_t CANVASSED_MAX = 16383;
constexpr std::uint32_t NODES_MAX = 511;
constexpr std::uint32_t LEVEL_MAX = 99;

void put_u16(Card& c, std::size_t at, std::uint16_t v) {
  c[at] = static_cast<std::uint8_t>(v);
  c[at + 1] = static_cast<std::uint8_t>(v >> 8U);
}

void put_u32(Card& c, std::size_t at, std::uint32_t v) {
  for (std::size_t k = 0; k < 4; ++k) c[at + k] = static_cast<std::uint8_t>(v >> (8 * k));
}

// A piece by its item number: its own number plus the base, none for piece 0.
std::uint16_t piece(std::uint32_t number, std::uint32_t base) {
  if (number == 0) return NONE;
  // The sum is taken in 64 bits so that a huge number can't wrap to a small valid item; past the
  // range it becomes NONE. Body 5 gives 13005.
  return static_cast<std::uint16_t>(std::min<std::uint64_t>(std::uint64_t{number} + base, NONE));
}

std::uint16_t item(const std::optional<std::uint32_t>& id) {
  return id ? static_cast<std::uint16_t>(std::min<std::uint32_t>(*id, NONE)) : NONE;
}

}  // namespace

Card own_card(const CardFacts& f) {
  Card c{};
  // At most ten of the eleven name bytes are filled, so a zero still ends the longest name.
  const std::size_t named = std::min(f.name.size(), CARD_NAME_LEN);
  std::copy_n(f.name.begin(), named, c.begin());
  c[11] = static_cast<std::uint8_t>(std::min<std::uint32_t>(f.vocation, 0xFF));
  c[12] = static_cast<std::uint8_t>(std::clamp<std::uint32_t>(f.level, 1, LEVEL_MAX));
  c[13] = f.offered ? 1 : 0;
  std::copy(f.identity.begin(), f.identity.end(), c.begin() + CARD_ID_OFFSET);
  std::copy(f.profile.begin(), f.profile.end(), c.begin() + 20);

  // The index fixes the offset, 144 + 2 * k: feet, at index 5, land at 154. The unused entries
  // must stay to keep the later ones in place.
  const std::array<std::uint16_t, 10> gear{piece(f.body, 13000),
                                           piece(f.legs, 16000),
                                           NONE,
                                           NONE,
                                           NONE,
                                           piece(f.feet, 17000),
                                           item(f.category4),
                                           piece(f.weapon, 20000),
                                           item(f.category1),
                                           item(f.category7)};
  for (std::size_t k = 0; k < gear.size(); ++k) put_u16(c, 144 + 2 * k, gear[k]);
  // Skin is capped at 7 while eyes wrap to their low four bits. Face set, skin 2 and eyes 3 give 1
  // + 4 + 48 = 0x35.
  c[164] = static_cast<std::uint8_t>((f.face ? 1U : 0U) | (std::min(f.skin, 7U) << 1U) | ((f.eyes & 15U) << 4U));
  c[165] = static_cast<std::uint8_t>(f.hair_colour & 15U);
  put_u16(c, 168, static_cast<std::uint16_t>(f.build_width));
  put_u16(c, 170, static_cast<std::uint16_t>(f.build_height));

  // A play time that is no number counts as none.
  const double seconds = std::isfinite(f.playtime) ? std::max(f.playtime, 0.0) : 0.0;
  const auto whole = core::saturating_cast<std::uint64_t>(std::floor(seconds));
  // Hours and minutes both come from the same whole seconds: 7384 s gives 2 hours here and minute
  // 3 at offset 180.
  put_u32(c, 172, static_cast<std::uint32_t>(std::min<std::uint64_t>(whole / 3600, HOURS_MAX)) | 0x8000'0000U);
  put_u32(c, 176, std::min(f.victories, VICTORIES_MAX) << 14U);
  put_u32(c, 180, static_cast<std::uint32_t>(whole / 60 % 60));
  put_u32(c, 184, (std::min(f.grottos, GROTTOS_MAX) << 10U) | std::min(f.titles, TITLES_MAX));
  put_u32(c, 188, (std::min(f.canvassed, CANVASSED_MAX) << 9U) | std::min(f.nodes_done, NODES_MAX));
  put_u16(c, 192, static_cast<std::uint16_t>(profile_title(f.profile) & 0x7FFU));
  c[194] = f.face ? 1 : 0;
  // Without an offer these bytes stay zero, and byte 13 tells the two cases apart.
  if (f.offered) std::copy(f.offered->begin(), f.offered->end(), c.begin() + 196);
  return c;
}

void hex_string(std::span<const std::uint8_t> bytes, std::string& text) {
  constexpr std::string_view DIGITS = "0123456789abcdef";
  for (const std::uint8_t b : bytes) {
    text.push_back(DIGITS[b >> 4U]);
    text.push_back(DIGITS[b & 15U]);
  }
}

// The same seed gives the same identity. Zero is a fixed point of the shifts and would keep this
// loop running forever.
CardId draw_identity(std::uint64_t seed) {
  // xorshift64*, started away from zero.
  std::uint64_t x = seed == 0 ? 0x9E37'79B9'7F4A'7C15ULL : seed;
  for (;;) {
    x ^= x >> 12U;
    x ^= x << 25U;
    x ^= x >> 27U;
    const std::uint64_t r = x * 0x2545'F491'4F6C'DD1DULL;
    CardId id{};
    for (std::size_t k = 0; k < id.size(); ++k) id[k] = static_cast<std::uint8_t>(r >> (8 * k));
    // The low six bytes can all be zero though the state isn't; the next round then draws again.
    if (std::any_of(id.begin(), id.end(), [](std::uint8_t b) { return b != 0; })) return id;
  }
}

}  // namespace lumo::net
