/*
 * Decodes a stream that carries its own four- or eight-byte header: the type byte picks the codec,
 * the size field gives the output length, and the rest goes to the matching decoder. Both public
 * overloads run the same routine, and a null `storage` selects the decoders that allocate their
 * own output.
 */
#include "formats/compression/nintendo.hpp"

#include <utility>

#include "core/try.hpp"

namespace lumo::formats::compression {

namespace {

Read<NintendoDecoded> nintendo(Bytes data, std::vector<std::uint8_t>* storage) {
  if (data.size() < 4) return out_of_bounds(0, 4, data.size());
  const std::uint8_t type = data[0];
  NintendoKind kind{};
  switch (type) {
    case 0x10: kind = NintendoKind::Lz10; break;
    case 0x11: kind = NintendoKind::Lz11; break;
    case 0x24: kind = NintendoKind::Huffman4; break;
    case 0x28: kind = NintendoKind::Huffman8; break;
    case 0x30: kind = NintendoKind::Rle; break;
    default: return invalid("type de compression Nintendo inconnu {:#04x}", type);
  }
  // Little-endian 24-bit size: bytes 10 00 02 00 give type 0x10 and size 0x000200, or 512.
  std::uint32_t size = static_cast<std::uint32_t>(data[1]) | static_cast<std::uint32_t>(data[2]) << 8 |
                       static_cast<std::uint32_t>(data[3]) << 16;
  std::size_t header = 4;
  // Zero here is a marker, not an empty output; an empty one needs zero in the 32-bit field too.
  if (size == 0) {
    // Sizes of 16 MiB and more need the extended header's own 32-bit field.
    LUMO_TRY_ASSIGN(size, read_u32(data, 4));
    header = 8;
  }
  // `subspan` requires `header` to be within `data`: the first check covers 4, the successful read
  // at offset 4 covers 8.
  const Bytes payload = data.subspan(header);

  Read<Decoded> decoded = [&] {
    if (storage == nullptr) {
      switch (kind) {
        case NintendoKind::Lz10: return decompress_lz10(payload, size);
        case NintendoKind::Lz11: return decompress_lz11(payload, size);
        case NintendoKind::Huffman4: return decompress_huffman(payload, size, 4);
        case NintendoKind::Huffman8: return decompress_huffman(payload, size, 8);
        case NintendoKind::Rle: break;
      }
      return decompress_rle(payload, size);
    }
    switch (kind) {
      case NintendoKind::Lz10: return decompress_lz10(payload, size, *storage);
      case NintendoKind::Lz11: return decompress_lz11(payload, size, *storage);
      case NintendoKind::Huffman4: return decompress_huffman(payload, size, 4, *storage);
      case NintendoKind::Huffman8: return decompress_huffman(payload, size, 8, *storage);
      case NintendoKind::Rle: break;
    }
    return decompress_rle(payload, size, *storage);
  }();
  // Offsets in a decoder's error are passed on unchanged, so they count from the payload, not from
  // the header.
  if (!decoded) return std::unexpected(std::move(decoded).error());
  // `payload.size()` goes with `consumed` so that a caller can tell how many bytes trail the
  // stream.
  return NintendoDecoded{std::move(decoded->bytes), decoded->consumed, kind, payload.size()};
}

}  // namespace

Read<NintendoDecoded> decompress_nintendo(Bytes data) { return nintendo(data, nullptr); }
Read<NintendoDecoded> decompress_nintendo(Bytes data, std::vector<std::uint8_t>& storage) {
  return nintendo(data, &storage);
}

}  // namespace lumo::formats::compression
