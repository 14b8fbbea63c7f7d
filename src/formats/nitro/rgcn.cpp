/*
 * Builds an Rgcn in one pass over the required block, consulting the optional block only when a
 * tile count is 0xFFFF, and returns an error instead of a partial result when a checked read
 * fails.
 */
#include "formats/nitro/rgcn.hpp"

#include "core/try.hpp"
#include "formats/nitro/frame.hpp"

namespace lumo::formats::nitro::rgcn {

Read<Rgcn> parse(Bytes data) {
  LUMO_TRY_ASSIGN(const Bytes block, find_block(data, "RGCN", "RAHC"));
  Rgcn out;
  LUMO_TRY_ASSIGN(const std::uint32_t depth, read_u32(block, 0x0C));
  if (depth == 3) {
    out.bits = 4;
  } else if (depth == 4) {
    out.bits = 8;
  } else {
    return invalid("RGCN : profondeur {}", depth);
  }

  // With 16 bytes the two tile counts are present.
  const std::uint16_t height = *read_u16(block, 0x08);
  const std::uint16_t width = *read_u16(block, 0x0A);
  if (width != 0xFFFF && height != 0xFFFF) {
    out.size = std::pair<std::uint32_t, std::uint32_t>{width, height};
  } else {
    LUMO_TRY_ASSIGN(const auto sopc, optional_block(data, "SOPC"));
    if (sopc) {
      LUMO_TRY_ASSIGN(const std::uint16_t w, read_u16(*sopc, 0x0C));
      LUMO_TRY_ASSIGN(const std::uint16_t h, read_u16(*sopc, 0x0E));
      // A zero in either count leaves size empty, so callers must cope with tiles that have no
      // dimensions.
      if (w != 0 && h != 0) out.size = std::pair<std::uint32_t, std::uint32_t>{w, h};
    }
  }

  LUMO_TRY_ASSIGN(const std::uint64_t length, read_u32(block, 0x18));
  LUMO_TRY_ASSIGN(const std::uint64_t offset, read_u32(block, 0x1C));
  // The + 8 rebases an offset counted from 0x08 onto the tag: 0x18 becomes 0x20. The 64-bit sum
  // cannot wrap.
  LUMO_TRY_ASSIGN(const Bytes pixels, read_bytes(block, offset + 8, length));
  out.data.assign(pixels.begin(), pixels.end());
  // The read at 0x1C succeeded, so these earlier fields are present and need no check.
  out.mapping = *read_u32(block, 0x10);
  out.linear = (*read_u8(block, 0x14) & 1) != 0;
  return out;
}

}  // namespace lumo::formats::nitro::rgcn
