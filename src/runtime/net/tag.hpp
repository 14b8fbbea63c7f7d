// The tag-mode card packet: a visiting card as it travels on the local network
// and as it is stored in a ".lumotag" file, with the checks every reader runs.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "core/error.hpp"

namespace lumo::net {

inline constexpr std::size_t CARD_LEN = 224;
inline constexpr std::size_t TAG_PACKET_LEN = 236;  // magic 7, version 1, card 224, CRC-32 4
inline constexpr std::uint8_t TAG_VERSION = 1;
// Where a card holds its player's six-byte identity.
inline constexpr std::size_t CARD_ID_OFFSET = 14;
inline constexpr std::size_t CARD_ID_LEN = 6;

using Card = std::array<std::uint8_t, CARD_LEN>;
using CardId = std::array<std::uint8_t, CARD_ID_LEN>;

// "LMOTAG\0", the version, the card and the CRC-32 of the card bytes (little-endian).
std::array<std::uint8_t, TAG_PACKET_LEN> tag_packet(const Card& card);

// The card of a packet (a datagram without its seven-byte word, or a whole file), or
// "pas un fichier de carte de visite LUMO", "version {} du fichier de carte inconnue"
// or "fichier de carte abîmé (somme de contrôle)", checked in that order.
core::Result<Card> check_card(std::span<const std::uint8_t> packet);

CardId card_id(const Card& card);
// The file a received card is kept in: the identity as 12 lower-case hex digits, then ".lumotag".
// No other part of a peer's card goes into a path.
std::string card_file_name(const CardId& id);

// The tag port: one above the room port, in 16 bits (65535 gives 0, which turns tag mode off).
constexpr std::uint16_t tag_port(std::uint16_t net_port) { return static_cast<std::uint16_t>(net_port + 1u); }

}  // namespace lumo::net
