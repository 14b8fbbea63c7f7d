#include "runtime/net/tag.hpp"

#include <algorithm>
#include <string_view>

#include "formats/crc32.hpp"

namespace lumo::net {

namespace {

constexpr std::array<std::uint8_t, 7> MAGIC = {'L', 'M', 'O', 'T', 'A', 'G', 0};

std::uint32_t card_crc(std::span<const std::uint8_t> card) { return formats::crc32(card); }

}  // namespace

std::array<std::uint8_t, TAG_PACKET_LEN> tag_packet(const Card& card) {
  std::array<std::uint8_t, TAG_PACKET_LEN> out{};
  std::copy(MAGIC.begin(), MAGIC.end(), out.begin());
  out[7] = TAG_VERSION;
  std::copy(card.begin(), card.end(), out.begin() + 8);
  const std::uint32_t crc = card_crc(card);
  for (std::size_t i = 0; i < 4; ++i) out[232 + i] = static_cast<std::uint8_t>(crc >> (8 * i));
  return out;
}

core::Result<Card> check_card(std::span<const std::uint8_t> packet) {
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

}  // namespace lumo::net
