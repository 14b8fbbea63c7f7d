// The tag-mode card packet: a visiting card as it travels on the local network
// and as it is stored in a ".lumotag" file, with the checks every reader runs.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <vector>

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

// A datagram is a seven-byte word, "LMOTAG?" for a query and "LMOTAG!" for an
// answer, then the sender's own packet.
inline constexpr std::size_t TAG_WORD_LEN = 7;
inline constexpr std::size_t TAG_DATAGRAM_LEN = TAG_WORD_LEN + TAG_PACKET_LEN;
// A received datagram is read into this much room; longer ones are cut and then fail the checks.
inline constexpr std::size_t TAG_RECEIVE_LEN = 1024;
// Cards kept in the folder of received cards at most. Anyone on the local network can send
// forged cards with fresh identities; without a bound they would fill the disk.
inline constexpr std::size_t TAG_FOLDER_CAP = 256;

std::vector<std::uint8_t> tag_query(const Card& own);
std::vector<std::uint8_t> tag_answer(const Card& own);

// The cards one exchange gathers, in arrival order: an answer is taken when it
// is well formed, its card passes `check_card`, it is not the player's own and
// no card of the same player was taken before.
class TagGather {
 public:
  explicit TagGather(const Card& own) : own_(card_id(own)) {}
  // Whether the datagram's card was taken.
  bool take(std::span<const std::uint8_t> datagram);
  const std::vector<Card>& cards() const { return cards_; }
  std::vector<Card> release() { return std::move(cards_); }

 private:
  CardId own_;
  std::vector<Card> cards_;
};

// What the answer service does with one query: the card to keep and the
// answer to send back, or nothing (not a query, no own card set yet, a card
// that fails its checks, or the machine's own query come back to it).
struct TagReply {
  Card received;
  std::vector<std::uint8_t> answer;
};
std::optional<TagReply> reply_to(std::span<const std::uint8_t> datagram, const std::optional<Card>& own);

// Writes a received card into `folder` as its packet (a fresh header and CRC), whole, replacing
// the file of that player. A new player's card is refused once the folder holds TAG_FOLDER_CAP cards.
core::Result<void> keep_card(const std::filesystem::path& folder, const Card& card);

}  // namespace lumo::net
