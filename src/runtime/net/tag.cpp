/*
 * Packs a visiting card into a checksummed packet, unpacks it again, and runs both ends of a card
 * exchange. One side sends tag_query; the other passes it to reply_to, which yields the received
 * card and a tag_answer, and the first side hands that answer to TagGather::take. Both ends run
 * check_card before using a card, and keep_card packs the card anew for its file. Only TagGather
 * remembers anything between calls.
 */
#include "runtime/net/tag.hpp"

#include <algorithm>
#include <string_view>

#include "core/file.hpp"
#include "formats/crc32.hpp"

namespace lumo::net {

namespace {

// The zero at the end keeps the packet's magic distinct from the two datagram words, which end in
// "?" and "!".
constexpr std::array<std::uint8_t, 7> MAGIC = {'L', 'M', 'O', 'T', 'A', 'G', 0};
constexpr std::string_view QUERY = "LMOTAG?";
constexpr std::string_view ANSWER = "LMOTAG!";

std::vector<std::uint8_t> datagram(std::string_view word, const Card& own) {
  std::vector<std::uint8_t> out(word.begin(), word.end());
  const auto packet = tag_packet(own);
  out.insert(out.end(), packet.begin(), packet.end());
  return out;
}

// The size test comes first, so a short datagram fails before std::equal could read past its end.
// After a match, callers can cut off the seven-byte word.
bool starts_with(std::span<const std::uint8_t> bytes, std::string_view word) {
  return bytes.size() >= word.size() && std::equal(word.begin(), word.end(), bytes.begin(), [](char a, std::uint8_t b) {
           return static_cast<std::uint8_t>(a) == b;
         });
}

std::uint32_t card_crc(std::span<const std::uint8_t> card) { return formats::crc32(card); }

}  // namespace

std::array<std::uint8_t, TAG_PACKET_LEN> tag_packet(const Card& card) {
  std::array<std::uint8_t, TAG_PACKET_LEN> out{};
  std::copy(MAGIC.begin(), MAGIC.end(), out.begin());
  out[7] = TAG_VERSION;
  std::copy(card.begin(), card.end(), out.begin() + 8);
  // The checksum covers the card alone, not the magic or version. It starts at 232 = 8 + 224, low
  // byte first: 0x12345678 is stored as 78 56 34 12.
  const std::uint32_t crc = card_crc(card);
  for (std::size_t i = 0; i < 4; ++i) out[232 + i] = static_cast<std::uint8_t>(crc >> (8 * i));
  return out;
}

core::Result<Card> check_card(std::span<const std::uint8_t> packet) {
  // Settling the exact length first keeps the fixed offsets used below, 7 and 232 to 235, inside
  // the packet.
  if (packet.size() != TAG_PACKET_LEN || !std::equal(MAGIC.begin(), MAGIC.end(), packet.begin()))
    return std::unexpected(core::Error("pas un fichier de carte de visite LUMO"));
  if (packet[7] != TAG_VERSION)
    return std::unexpected(core::Error::format("version {} du fichier de carte inconnue", packet[7]));
  const auto card = packet.subspan(8, CARD_LEN);
  std::uint32_t stored = 0;
  for (std::size_t i = 0; i < 4; ++i) stored |= std::uint32_t{packet[232 + i]} << (8 * i);
  if (stored != card_crc(card)) return std::unexpected(core::Error("fichier de carte abîmé (somme de contrôle)"));
  Card out{};
  std::copy(card.begin(), card.end(), out.begin());
  return out;
}

CardId card_id(const Card& card) {
  CardId id{};
  std::copy_n(card.begin() + CARD_ID_OFFSET, CARD_ID_LEN, id.begin());
  return id;
}

std::string card_file_name(const CardId& id) {
  static constexpr std::string_view digits = "0123456789abcdef";
  std::string name;
  for (const std::uint8_t b : id) {
    name += digits[b >> 4];
    name += digits[b & 15];
  }
  return name + ".lumotag";
}

std::vector<std::uint8_t> tag_query(const Card& own) { return datagram(QUERY, own); }
std::vector<std::uint8_t> tag_answer(const Card& own) { return datagram(ANSWER, own); }

bool TagGather::take(std::span<const std::uint8_t> datagram) {
  if (!starts_with(datagram, ANSWER)) return false;
  const auto card = check_card(datagram.subspan(TAG_WORD_LEN));
  if (!card) return false;
  const CardId id = card_id(*card);
  if (id == own_) return false;
  // The first card of a player wins: a later answer with the same identity is refused even if its
  // other bytes differ.
  if (std::any_of(cards_.begin(), cards_.end(), [&](const Card& c) { return card_id(c) == id; })) return false;
  cards_.push_back(*card);
  return true;
}

std::optional<TagReply> reply_to(std::span<const std::uint8_t> datagram, const std::optional<Card>& own) {
  if (!starts_with(datagram, QUERY) || !own) return std::nullopt;
  const auto card = check_card(datagram.subspan(TAG_WORD_LEN));
  if (!card || card_id(*card) == card_id(*own)) return std::nullopt;
  return TagReply{*card, tag_answer(*own)};
}

core::Result<void> keep_card(const std::filesystem::path& folder, const Card& card) {
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  const std::filesystem::path path = folder / card_file_name(card_id(card));
  // A player who already has a file skips the count, so a full folder still accepts an updated
  // card. For a new player, 255 held cards leave room for one more and 256 do not; files with
  // another extension are not counted.
  if (!std::filesystem::exists(path, ec)) {
    std::size_t held = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder, ec))
      if (entry.path().extension() == ".lumotag") ++held;
    if (held >= TAG_FOLDER_CAP)
      return std::unexpected(core::Error::format("dossier des cartes plein ({} cartes)", TAG_FOLDER_CAP));
  }
  const auto packet = tag_packet(card);
  // A card lost in a power cut is simply received again: no sync per file.
  return core::write_file(path, packet, core::Sync::No);
}

}  // namespace lumo::net
