// The player's own visiting card, as tag mode hands it to the players nearby,
// packed from plain facts of the game. All numbers little-endian.
//
//   offset  size  field
//        0    11  hero name, handheld character codes (10 at most), zero-filled
//       11     1  vocation
//       12     1  level, 1 to 99
//       13     1  1 when a treasure map is offered
//       14     6  the player's identity
//       20   124  the profile record
//      144    20  ten u16 items: body + 13000, legs + 16000, three unused, feet + 17000,
//                 the worn pieces of categories 4, weapon + 20000, categories 1 and 7 (0xFFFF: none)
//      164     1  bit 0 face flag, bits 1-3 skin, bits 4-7 eye colour
//      165     1  hair colour (low 4 bits)
//      168     4  the body build (width, height as i16)
//      172    24  play record: hours | bit 31, victories << 14, minutes, grottos << 10 | titles,
//                 canvassed << 9 | story nodes done
//      192     2  title number (11 bits)
//      194     1  face flag
//      196    28  the offered treasure map, or zero
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "runtime/net/rencontre.hpp"
#include "runtime/net/tag.hpp"

namespace lumo::net {

inline constexpr std::size_t CARD_NAME_LEN = 10;
inline constexpr std::size_t MAP_SHARE_LEN = 28;
using MapShare = std::array<std::uint8_t, MAP_SHARE_LEN>;

struct CardFacts {
  std::vector<std::uint8_t> name;  // the hero's name in handheld codes; the first ten are kept
  std::uint32_t vocation = 0;
  std::uint32_t level = 1;
  CardId identity{};
  Profile profile{};
  // The look's pieces by their own numbers; 0 is none.
  std::uint32_t body = 0;
  std::uint32_t legs = 0;
  std::uint32_t feet = 0;
  std::uint32_t weapon = 0;
  // The worn items of gear categories 4, 1 and 7.
  std::optional<std::uint32_t> category4;
  std::optional<std::uint32_t> category1;
  std::optional<std::uint32_t> category7;
  bool face = false;
  std::uint32_t skin = 0;
  std::uint32_t eyes = 0;
  std::uint32_t hair_colour = 0;
  std::int16_t build_width = 4096;
  std::int16_t build_height = 4096;
  double playtime = 0.0;  // seconds
  std::uint32_t victories = 0;
  std::uint32_t grottos = 0;
  std::uint32_t titles = 0;
  std::uint32_t canvassed = 0;
  std::uint32_t nodes_done = 0;
  std::optional<MapShare> offered;
};

// The card; every count is clamped to its field.
Card own_card(const CardFacts& facts);

// Appends each byte to `text` as two lower-case hexadecimal digits.
void hex_string(std::span<const std::uint8_t> bytes, std::string& text);

// The player's identity, drawn once from `seed`; never all zero, which a
// stored journal reads as no identity.
CardId draw_identity(std::uint64_t seed);

}  // namespace lumo::net
