/*
 * Parses a palette file into one flat run of colours plus an optional id list, then cuts single
 * palettes out of that run on request. The parser keeps both lists in file order, because the
 * lookup takes an id's position as its palette's slot. A lookup cannot fail: what it cannot find
 * stays zero.
 */
#include "formats/nitro/rlcn.hpp"

#include <algorithm>

#include "core/try.hpp"
#include "formats/nitro/frame.hpp"

namespace lumo::formats::nitro {

std::vector<std::uint16_t> Rlcn::palette(std::uint32_t number, std::uint32_t count) const {
  std::vector<std::uint16_t> out(count, 0);
  std::uint64_t slot = number;
  if (!palette_ids.empty()) {
    const auto found = std::find(palette_ids.begin(), palette_ids.end(), number);
    if (found == palette_ids.end()) return out;
    // With ids {2, 5}, number 5 and count 16, the slot is 1 and the result is colours 16 to 31.
    slot = static_cast<std::uint64_t>(found - palette_ids.begin());
  }
  const std::uint64_t first = slot * count;
  for (std::uint64_t i = 0; i < count && first + i < colours.size(); ++i) out[i] = colours[first + i];
  return out;
}

namespace rlcn {

Read<Rlcn> parse(Bytes data) {
  LUMO_TRY_ASSIGN(const Bytes block, find_block(data, "RLCN", "TTLP"));
  Rlcn out;
  LUMO_TRY_ASSIGN(const std::uint32_t depth, read_u32(block, 0x08));
  if (depth == 3) {
    out.bits = 4;
  } else if (depth == 4) {
    out.bits = 8;
  } else {
    return invalid("RLCN : profondeur {}", depth);
  }

  LUMO_TRY_ASSIGN(const auto pmcp, optional_block(data, "PMCP"));
  if (pmcp) {
    LUMO_TRY_ASSIGN(const std::uint32_t list, read_u32(*pmcp, 0x0C));
    // The field at 0x0C was just read, so the one at 0x08 is present.
    const std::uint16_t count = *read_u16(*pmcp, 0x08);
    LUMO_TRY_ASSIGN(out.palette_ids, read_u16_list(*pmcp, std::uint64_t{list} + 8, count));
  }

  LUMO_TRY_ASSIGN(std::uint64_t length, read_u32(block, 0x10));
  // Each listed 16-colour palette takes 32 bytes, whatever the size says.
  if (out.bits == 4 && !out.palette_ids.empty()) length = std::max<std::uint64_t>(length, 32 * out.palette_ids.size());
  LUMO_TRY_ASSIGN(const std::uint64_t offset, read_u32(block, 0x14));
  const std::uint64_t begin = offset + 8;
  // In a 100-byte block, begin 80 and length 64 clip to end 100, which leaves 10 colours. Only a
  // begin past the block is an error.
  const std::uint64_t end = std::min<std::uint64_t>(begin + length, block.size());
  if (begin > end) return invalid("RLCN : couleurs hors du bloc");
  LUMO_TRY_ASSIGN(out.colours, read_u16_list(block, begin, (end - begin) / 2));
  out.extended = *read_u32(block, 0x0C) != 0;
  return out;
}

}  // namespace rlcn

}  // namespace lumo::formats::nitro
