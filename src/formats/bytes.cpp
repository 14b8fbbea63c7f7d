/*
 * Holds the parts of the bounds-checked readers that are not inline: error text, 16-bit lists and
 * the four-character tag.
 */
#include "formats/bytes.hpp"

namespace lumo::formats {

std::string ReadError::message() const {
  if (const auto* e = out_of_bounds()) {
    return fmt::format("lecture hors limites : {} octet(s) à {:#x}, taille {:#x}", e->len, e->offset, e->size);
  }
  // Cannot throw: the kind has two alternatives, and the other one has returned above.
  return std::get<Invalid>(kind_).message;
}

Read<std::vector<std::uint16_t>> read_u16_list(Bytes data, std::uint64_t offset, std::uint64_t count) {
  std::vector<std::uint16_t> out;
  // An empty list succeeds even when `offset` lies past the end.
  if (count == 0) return out;
  out.reserve(4);
  for (std::uint64_t i = 0; i < count; ++i) {
    // offset + 2 × i may itself overflow: that element cannot fit either.
    const auto step = core::checked_mul<std::uint64_t>(i, 2);
    const auto at = step ? core::checked_add<std::uint64_t>(offset, *step) : std::nullopt;
    if (!at) return out_of_bounds(offset + 2 * i, 2, data.size());
    auto v = read_u16(data, *at);
    if (!v) return std::unexpected(std::move(v).error());
    out.push_back(*v);
  }
  return out;
}

std::optional<std::string> magic_of(Bytes data) {
  if (data.size() < 4) return std::nullopt;
  std::string out;
  for (std::size_t i = 0; i < 4; ++i) {
    const std::uint8_t b = data[i];
    // Space (0x20) counts as printable and is kept, so a tag padded with spaces still has four
    // characters.
    if (b < 0x20 || b > 0x7E) return std::nullopt;
    out += static_cast<char>(b);
  }
  return out;
}

}  // namespace lumo::formats
