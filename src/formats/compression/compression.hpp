// The handheld's four compressions (LZ10, LZ11, Huffman with 4- or 8-bit
// symbols, RLE), the maker's four-byte method header, and the recognition of
// one compression layer on an arbitrary file.
//
// Maker's header (little-endian):
//   0  u32  bits 0-2: method (0 stored, 1 LZ10, 2 Huffman 4-bit, 3 Huffman 8-bit, 4 RLE)
//          bits 3-31: decompressed size in bytes
//   4  ...  payload
//
// Decoder errors count offsets from the start of the payload they are given.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <variant>
#include <vector>

#include "formats/bytes.hpp"

namespace lumo::formats::compression {

// The type byte of the Nintendo header selects one of these.
enum class NintendoKind : std::uint8_t { Lz10, Lz11, Huffman4, Huffman8, Rle };

// The method field of the maker's header, numbered 0 to 4.
enum class CorvanMethod : std::uint8_t { None, Lz10, Huffman4, Huffman8, Rle };

// What was removed from a file: index 0 is `Nintendo`, index 1 is `CorvanCo`.
// No compression is an empty optional around it, never a third alternative.
using Compression = std::variant<NintendoKind, CorvanMethod>;

// The names under which other parts of the program store these values.
std::string_view variant_name(NintendoKind kind);
std::string_view variant_name(CorvanMethod method);
std::string_view variant_name(const Compression& compression);  // "Nintendo" or "CorvanCo"
std::string_view method_name(const Compression& compression);   // "Lz10", "None", …

// A decoder's output (exactly the declared size) and the number of payload
// bytes read when it was complete.
struct Decoded {
  std::vector<std::uint8_t> bytes;
  std::uint64_t consumed = 0;
};

// The output is reserved at the declared size only as far as the payload can
// produce it at the codec's best ratio, and grows as it is decoded beyond a
// first reservation; a declared size the payload cannot back thus costs no
// memory and ends at the read past the end of the payload, like any truncated
// stream.
Read<Decoded> decompress_lz10(Bytes payload, std::uint32_t size);
Read<Decoded> decompress_lz11(Bytes payload, std::uint32_t size);
// `bits` is 4 or 8, the width of a symbol.
Read<Decoded> decompress_huffman(Bytes payload, std::uint32_t size, int bits);
Read<Decoded> decompress_rle(Bytes payload, std::uint32_t size);

// The same decoders writing over the memory `storage` already has, for a
// caller that decodes file after file: no allocation and no zero-fill where it
// is large enough, only the missing part added where it is not. On success the
// result's bytes are that memory (hand them back for the next call); on
// failure `storage` keeps it. The output and its errors are those of the
// decoders above.
Read<Decoded> decompress_lz10(Bytes payload, std::uint32_t size, std::vector<std::uint8_t>& storage);
Read<Decoded> decompress_lz11(Bytes payload, std::uint32_t size, std::vector<std::uint8_t>& storage);
Read<Decoded> decompress_huffman(Bytes payload, std::uint32_t size, int bits, std::vector<std::uint8_t>& storage);
Read<Decoded> decompress_rle(Bytes payload, std::uint32_t size, std::vector<std::uint8_t>& storage);

struct CorvanDecoded {
  CorvanMethod method = CorvanMethod::None;
  std::vector<std::uint8_t> bytes;
  std::uint64_t consumed = 0;
};

// Reads the maker's header and decodes the payload after it.
Read<CorvanDecoded> decompress_corvanco(Bytes data);

struct Unwrapped {
  Compression compression;
  std::vector<std::uint8_t> bytes;
};

// One layer of compression removed from `data`, or nothing when no header
// describes the whole file. A Nintendo header is believed when its stream ends
// within the last three bytes; the maker's header only when it also unpacks to
// a GPC1 archive. Never fails.
std::optional<Unwrapped> unwrap(Bytes data);
// The same, decoding into the memory of `storage` as the decoders above do:
// on an answer its bytes are that memory; without one `storage` keeps it.
std::optional<Unwrapped> unwrap(Bytes data, std::vector<std::uint8_t>& storage);

}  // namespace lumo::formats::compression
