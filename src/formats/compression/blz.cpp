/*
 * Decompresses a block whose stream is read from its end towards its start, writing the output
 * downwards in the same buffer. The footer is checked first, since the positions and the
 * allocation are computed from it. Decoding succeeds only if the output stops exactly where the
 * plainly stored bytes begin.
 */
#include "formats/compression/blz.hpp"

#include <algorithm>
#include <new>

#include "core/try.hpp"

namespace lumo::formats::blz {

Read<std::vector<std::uint8_t>> decompress(Bytes block) {
  const std::uint64_t l = block.size();
  if (l < 8) return invalid("bloc BLZ trop court");
  LUMO_TRY_ASSIGN(const std::uint32_t increment, read_u32(block, l - 4));
  if (increment == 0) return std::vector<std::uint8_t>(block.begin(), block.end());
  LUMO_TRY_ASSIGN(const std::uint32_t footer, read_u32(block, l - 8));
  const std::uint64_t c = footer & 0xFFFFFF;
  const std::uint64_t h = footer >> 24;
  // Without this check and the one on `h`, the unsigned subtractions giving `stop` and `in` would
  // wrap.
  if (c > l) return invalid("BLZ : zone compressée plus grande que le bloc");
  const std::uint64_t stop = l - c;
  if (h > l) return invalid("BLZ : pied invalide");
  const std::uint64_t total = l + increment;
  // An empty stream writes nothing: the output position stays at the top.
  if (c <= h) return invalid("BLZ incohérent : fin d'écriture à {:#x}, attendu {:#x}", total, stop);

  // The stream must write C + I bytes. Each of its bytes gives at most 9 (a
  // reference of 2 bytes copies at most 18), and a last reference may take one
  // byte from below the stream.
  const std::uint64_t stream = c - h;
  // For example, C = 20 and H = 8 leave 12 stream bytes, hence at most 9 * 13 = 117 bytes written.
  const std::uint64_t most = 9 * (stream + 1);
  if (c + increment > most) {
    return invalid("BLZ : incrément {} impossible, {} octet(s) de flux donnent au plus {} octet(s)", increment, stream,
                   most);
  }

  std::vector<std::uint8_t> buf;
  try {
    buf.resize(total);
  } catch (const std::bad_alloc&) {
    return invalid("BLZ : mémoire insuffisante pour {} octet(s)", total);
  }
  std::copy(block.begin(), block.end(), buf.begin());
  std::uint8_t* b = buf.data();
  const std::uint64_t last = total - 1;
  std::uint64_t in = l - h;
  std::uint64_t out = total;
  while (in > stop) {
    const std::uint8_t flags = b[--in];
    // The stream may end inside a group, so the remaining flag bits are then ignored.
    for (int bit = 7; bit >= 0 && in > stop; --bit) {
      if (((flags >> bit) & 1) == 0) {
        if (out == 0) return invalid("BLZ : écriture avant le début du tampon");
        b[--out] = b[--in];
        continue;
      }
      if (in < 2) return invalid("BLZ : référence coupée au début du bloc");
      in -= 2;
      const std::uint64_t lo = b[in];
      const std::uint64_t hi = b[in + 1];
      // With lo = 0x05 and hi = 0x21, the distance is 0x105 + 3 = 264 and the count is 2 + 3 = 5.
      const std::uint64_t back = ((hi & 0x0F) << 8 | lo) + 3;
      const std::uint64_t count = (hi >> 4) + 3;
      for (std::uint64_t k = 0; k < count; ++k) {
        if (out == 0) return invalid("BLZ : écriture avant le début du tampon");
        --out;
        const std::uint64_t source = out + back;
        if (source > last) return invalid("BLZ : référence hors du tampon");
        // Copied one byte at a time from the top down, because a count larger than the distance
        // rereads bytes this same loop has just written.
        b[out] = b[source];
      }
    }
  }
  if (out != stop) return invalid("BLZ incohérent : fin d'écriture à {:#x}, attendu {:#x}", out, stop);
  return buf;
}

}  // namespace lumo::formats::blz
