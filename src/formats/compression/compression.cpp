#include "formats/compression/compression.hpp"

#include <algorithm>
#include <cstring>
#include <new>
#include <string_view>
#include <utility>

#include "core/try.hpp"
#include "formats/compression/nintendo.hpp"

namespace lumo::formats::compression {
namespace {

// Best ratios of output bytes per payload byte, which bound what a payload can
// produce: an LZ10 reference of 2 bytes gives at most 18; an LZ11 reference of
// 4 bytes at most 0xFFFF + 0x111; an RLE run of 2 bytes at most 130; each bit
// of a Huffman word at most one symbol.
constexpr std::uint64_t kLz10Ratio = 9;
constexpr std::uint64_t kLz11Ratio = (0xFFFF + 0x111) / 4;
constexpr std::uint64_t kRleRatio = 130 / 2;

// The most `bytes` payload bytes can produce at `ratio`, saturating.
std::uint64_t producible(std::uint64_t bytes, std::uint64_t ratio) {
  return core::checked_mul(bytes, ratio).value_or(UINT64_MAX);
}

// An output buffer of exactly `size` bytes, once `size` is known to be within
// what the payload can produce.
Read<std::vector<std::uint8_t>> output_buffer(std::string_view codec, std::uint32_t size, std::uint64_t most) {
  if (size > most) {
    return invalid("{} : taille décompressée {} impossible, ces données en donnent au plus {}", codec, size, most);
  }
  try {
    return std::vector<std::uint8_t>(size);
  } catch (const std::bad_alloc&) {
    return invalid("{} : mémoire insuffisante pour {} octet(s)", codec, size);
  }
}

// Appends `len` bytes copied from `dist` bytes back; a distance shorter than
// the length repeats the bytes just written.
inline void copy_back(std::uint8_t* out, std::uint64_t at, std::uint64_t dist, std::uint64_t len) {
  std::uint8_t* dst = out + at;
  const std::uint8_t* src = dst - dist;
  if (dist >= len) {
    std::memcpy(dst, src, len);
  } else {
    for (std::uint64_t i = 0; i < len; ++i) dst[i] = src[i];
  }
}

struct Reference {
  std::uint64_t length;
  std::uint64_t distance;
};

// The flag-byte loop shared by LZ10 and LZ11; `reference` reads one reference
// token at p and advances p.
template <typename ReadReference>
Read<Decoded> decompress_lz(Bytes in, std::uint32_t size, std::string_view codec, std::uint64_t ratio,
                            ReadReference&& reference) {
  const std::uint64_t n = in.size();
  LUMO_TRY_ASSIGN(auto out, output_buffer(codec, size, producible(n, ratio)));
  std::uint8_t* o = out.data();
  std::uint64_t written = 0;
  std::uint64_t p = 0;
  while (written < size) {
    if (p >= n) return out_of_bounds(p, 1, n);
    const std::uint8_t flags = in[p++];
    for (int bit = 7; bit >= 0 && written < size; --bit) {
      if (((flags >> bit) & 1) == 0) {
        if (p >= n) return out_of_bounds(p, 1, n);
        o[written++] = in[p++];
        continue;
      }
      LUMO_TRY_ASSIGN(const Reference ref, reference(p));
      if (ref.distance > written) {
        return invalid("LZ : référence {} octets en arrière, seulement {} écrits", ref.distance, written);
      }
      const std::uint64_t len = std::min<std::uint64_t>(ref.length, size - written);
      copy_back(o, written, ref.distance, len);
      written += len;
    }
  }
  return Decoded{std::move(out), p};
}

}  // namespace

std::string_view variant_name(NintendoKind kind) {
  switch (kind) {
    case NintendoKind::Lz10: return "Lz10";
    case NintendoKind::Lz11: return "Lz11";
    case NintendoKind::Huffman4: return "Huffman4";
    case NintendoKind::Huffman8: return "Huffman8";
    case NintendoKind::Rle: return "Rle";
  }
  return "";
}

std::string_view variant_name(CorvanMethod method) {
  switch (method) {
    case CorvanMethod::None: return "None";
    case CorvanMethod::Lz10: return "Lz10";
    case CorvanMethod::Huffman4: return "Huffman4";
    case CorvanMethod::Huffman8: return "Huffman8";
    case CorvanMethod::Rle: return "Rle";
  }
  return "";
}

std::string_view variant_name(const Compression& compression) {
  return compression.index() == 0 ? "Nintendo" : "CorvanCo";
}

Read<Decoded> decompress_lz10(Bytes in, std::uint32_t size) {
  const std::uint64_t n = in.size();
  return decompress_lz(in, size, "LZ10", kLz10Ratio, [&](std::uint64_t& p) -> Read<Reference> {
    if (p >= n) return out_of_bounds(p, 1, n);
    if (p + 1 >= n) return out_of_bounds(p + 1, 1, n);
    const std::uint8_t b0 = in[p];
    const std::uint8_t b1 = in[p + 1];
    p += 2;
    return Reference{static_cast<std::uint64_t>(b0 >> 4) + 3, (static_cast<std::uint64_t>(b0 & 0x0F) << 8 | b1) + 1};
  });
}

Read<Decoded> decompress_lz11(Bytes in, std::uint32_t size) {
  const std::uint64_t n = in.size();
  return decompress_lz(in, size, "LZ11", kLz11Ratio, [&](std::uint64_t& p) -> Read<Reference> {
    LUMO_TRY(check(in, p, 2));
    const std::uint64_t b0 = in[p];
    const std::uint64_t b1 = in[p + 1];
    switch (b0 >> 4) {
      case 0: {
        if (p + 2 >= n) return out_of_bounds(p + 2, 1, n);
        const std::uint64_t b2 = in[p + 2];
        p += 3;
        return Reference{((b0 & 0x0F) << 4 | b1 >> 4) + 0x11, ((b1 & 0x0F) << 8 | b2) + 1};
      }
      case 1: {
        LUMO_TRY(check(in, p + 2, 2));
        const std::uint64_t b2 = in[p + 2];
        const std::uint64_t b3 = in[p + 3];
        p += 4;
        return Reference{((b0 & 0x0F) << 12 | b1 << 4 | b2 >> 4) + 0x111, ((b2 & 0x0F) << 8 | b3) + 1};
      }
      default: p += 2; return Reference{(b0 >> 4) + 1, ((b0 & 0x0F) << 8 | b1) + 1};
    }
  });
}

Read<Decoded> decompress_huffman(Bytes in, std::uint32_t size, int bits) {
  if (bits != 4 && bits != 8) return invalid("Huffman : symboles de {} bits non pris en charge", bits);
  const std::uint64_t n = in.size();
  // The table holds its own length byte, then the root node at index 1.
  LUMO_TRY_ASSIGN(const std::uint8_t s, read_u8(in, 0));
  const std::uint64_t t = 2 * static_cast<std::uint64_t>(s) + 2;
  LUMO_TRY(check(in, 0, t));
  if (size == 0) return Decoded{{}, t};

  const std::uint64_t words = (n - t) / 4;
  const std::uint64_t per_word = bits == 8 ? 32 : 16;
  LUMO_TRY_ASSIGN(auto out, output_buffer("Huffman", size, words * per_word));
  std::uint8_t* o = out.data();
  const std::uint8_t* tree = in.data();
  std::uint64_t written = 0;
  std::uint64_t pos = t;
  std::uint32_t word = 0;
  int left = 0;
  std::uint64_t node = 1;
  bool half = false;  // a low nibble waits for its high nibble
  std::uint8_t low = 0;
  while (written < size) {
    if (left == 0) {
      LUMO_TRY_ASSIGN(word, read_u32(in, pos));
      pos += 4;
      left = 32;
    }
    --left;
    const std::uint64_t b = (word >> left) & 1;
    if (node >= t) return out_of_bounds(node, 1, t);
    const std::uint8_t v = tree[node];
    const std::uint64_t child = (node & ~std::uint64_t{1}) + static_cast<std::uint64_t>(v & 0x3F) * 2 + 2 + b;
    const bool leaf = (v & (b != 0 ? 0x40 : 0x80)) != 0;
    if (!leaf) {
      node = child;
      continue;
    }
    if (child >= t) return out_of_bounds(child, 1, t);
    const std::uint8_t symbol = tree[child];
    node = 1;
    if (bits == 8) {
      o[written++] = symbol;
    } else if (!half) {
      low = symbol & 0x0F;
      half = true;
    } else {
      o[written++] = static_cast<std::uint8_t>(low | (symbol & 0x0F) << 4);
      half = false;
    }
  }
  return Decoded{std::move(out), pos};
}

Read<Decoded> decompress_rle(Bytes in, std::uint32_t size) {
  const std::uint64_t n = in.size();
  if (size == 0) return Decoded{{}, 0};
  LUMO_TRY_ASSIGN(auto out, output_buffer("RLE", size, producible(n, kRleRatio)));
  std::uint8_t* o = out.data();
  std::uint64_t written = 0;
  std::uint64_t p = 0;
  while (true) {
    if (p >= n) return out_of_bounds(p, 1, n);
    const std::uint8_t f = in[p];
    const std::uint64_t room = size - written;
    if ((f & 0x80) != 0) {
      if (p + 1 >= n) return out_of_bounds(p + 1, 1, n);
      const std::uint64_t len = std::min<std::uint64_t>((f & 0x7F) + 3, room);
      std::memset(o + written, in[p + 1], len);
      written += len;
      p += 2;
    } else {
      // The whole literal must be there, even the part past the declared size.
      const std::uint64_t len = static_cast<std::uint64_t>(f) + 1;
      LUMO_TRY(check(in, p + 1, len));
      const std::uint64_t kept = std::min(len, room);
      std::memcpy(o + written, in.data() + p + 1, kept);
      written += kept;
      p += len + 1;
    }
    if (written >= size) return Decoded{std::move(out), p};
  }
}

Read<CorvanDecoded> decompress_corvanco(Bytes data) {
  if (data.size() < 4) return out_of_bounds(0, 4, data.size());
  LUMO_TRY_ASSIGN(const std::uint32_t word, read_u32(data, 0));
  const std::uint32_t method = word & 7;
  const std::uint32_t size = word >> 3;
  const Bytes payload = data.subspan(4);

  const auto done = [](CorvanMethod m, Read<Decoded> d) -> Read<CorvanDecoded> {
    if (!d) return std::unexpected(std::move(d).error());
    return CorvanDecoded{m, std::move(d->bytes), d->consumed};
  };
  switch (method) {
    case 0: {
      if (payload.size() < size) return out_of_bounds(0, size, payload.size());
      return CorvanDecoded{CorvanMethod::None, std::vector<std::uint8_t>(payload.begin(), payload.begin() + size),
                           size};
    }
    case 1: return done(CorvanMethod::Lz10, decompress_lz10(payload, size));
    case 2: return done(CorvanMethod::Huffman4, decompress_huffman(payload, size, 4));
    case 3: return done(CorvanMethod::Huffman8, decompress_huffman(payload, size, 8));
    case 4: return done(CorvanMethod::Rle, decompress_rle(payload, size));
    default: return invalid("méthode de compression Corvan inconnue {}", method);
  }
}

std::optional<Unwrapped> unwrap(Bytes data) {
  // A header is believed only when its stream ends within the last three bytes.
  constexpr std::uint64_t kSlack = 4;
  if (auto r = decompress_nintendo(data)) {
    if (r->consumed <= r->payload_len && r->payload_len - r->consumed < kSlack) {
      return Unwrapped{r->kind, std::move(r->bytes)};
    }
  }
  if (auto r = decompress_corvanco(data)) {
    const std::uint64_t payload_len = data.size() - 4;
    constexpr std::uint8_t kGpc1[] = {'G', 'P', 'C', '1'};
    if (r->consumed <= payload_len && payload_len - r->consumed < kSlack && r->bytes.size() >= 4 &&
        std::equal(std::begin(kGpc1), std::end(kGpc1), r->bytes.begin())) {
      return Unwrapped{r->method, std::move(r->bytes)};
    }
  }
  return std::nullopt;
}

}  // namespace lumo::formats::compression
