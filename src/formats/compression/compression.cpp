#include "formats/compression/compression.hpp"

#include <algorithm>
#include <array>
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
// LZ11's best ratio is too loose to reserve from (a 300 KiB payload could
// claim 4 GiB): its first reservation assumes at most this ratio and the
// output grows beyond it only as it is really decoded.
constexpr std::uint64_t kLz11FirstRatio = 64;
constexpr std::uint64_t kLz11FirstSlack = 64 * 1024;

// The most `bytes` payload bytes can produce at `ratio`, saturating.
std::uint64_t producible(std::uint64_t bytes, std::uint64_t ratio) {
  return core::checked_mul(bytes, ratio).value_or(UINT64_MAX);
}

// The output of a decoder, `size` bytes once complete. It is first reserved at
// the declared size or at what the payload can produce, whichever is less, so
// a declared size the payload cannot back costs no memory: the decoding then
// meets the end of the payload and reports it. The buffer grows (doubling,
// never past the declared size nor past what the payload can produce) only
// when the decoded bytes really need it.
//
// The buffer is the decoder's own, or the caller's `storage`: then the memory
// it already has is written over, not allocated and zero-filled again, and
// only what it lacks is added. The room the decoder sees never passes the
// declared size either way.
class Output {
 public:
  static Read<Output> make(std::string_view codec, std::uint32_t size, std::uint64_t most, std::uint64_t first,
                           std::vector<std::uint8_t>* storage) {
    Output out(codec, size, most, storage);
    LUMO_TRY(out.grow(std::min({std::uint64_t{size}, most, first})));
    return out;
  }

  Output(Output&& other) noexcept
      : codec_(other.codec_),
        size_(other.size_),
        most_(other.most_),
        own_(std::move(other.own_)),
        storage_(std::exchange(other.storage_, nullptr)) {}
  Output& operator=(Output&&) = delete;
  Output(const Output&) = delete;

  std::uint8_t* data() { return buf().data(); }
  std::uint64_t capacity() { return std::min<std::uint64_t>(buf().size(), size_); }

  // Makes room for `need` bytes in all (need <= the declared size).
  Read<void> reserve(std::uint64_t need) {
    if (need > most_) {
      return invalid("{} : taille décompressée {} impossible, ces données en donnent au plus {}", codec_, size_, most_);
    }
    const std::uint64_t doubled = core::checked_mul(capacity(), std::uint64_t{2}).value_or(UINT64_MAX);
    return grow(std::min({std::uint64_t{size_}, most_, std::max(need, doubled)}));
  }

  // The complete output; the decoder has written exactly the declared size.
  // The caller's storage moves into it.
  std::vector<std::uint8_t> take() && {
    auto& b = buf();
    b.resize(size_);
    return std::move(b);
  }

 private:
  Output(std::string_view codec, std::uint32_t size, std::uint64_t most, std::vector<std::uint8_t>* storage)
      : codec_(codec), size_(size), most_(most), storage_(storage) {}

  std::vector<std::uint8_t>& buf() { return storage_ != nullptr ? *storage_ : own_; }

  // At least `len` bytes of room; memory already there is kept as it is.
  Read<void> grow(std::uint64_t len) {
    auto& b = buf();
    if (len <= b.size()) return {};
    try {
      b.resize(len);
    } catch (const std::bad_alloc&) {
      return invalid("{} : mémoire insuffisante pour {} octet(s)", codec_, len);
    }
    return {};
  }

  std::string_view codec_;
  std::uint32_t size_;
  std::uint64_t most_;
  std::vector<std::uint8_t> own_;
  std::vector<std::uint8_t>* storage_ = nullptr;
};

// Appends `len` bytes copied from `dist` bytes back; a distance shorter than
// the length repeats the bytes just written. Chunks of 8 bytes are copied
// whole when they cannot overlap their own source.
inline void copy_back(std::uint8_t* out, std::uint64_t at, std::uint64_t dist, std::uint64_t len) {
  std::uint8_t* dst = out + at;
  const std::uint8_t* src = dst - dist;
  if (dist >= len) {
    std::memcpy(dst, src, len);
    return;
  }
  std::uint64_t i = 0;
  if (dist >= 8) {
    for (; i + 8 <= len; i += 8) std::memcpy(dst + i, src + i, 8);
  }
  for (; i < len; ++i) dst[i] = src[i];
}

struct Reference {
  std::uint64_t length;
  std::uint64_t distance;
};

// Room past the end of a copy that copy_back_wide may overwrite (it is
// written again by what follows, or lies beyond the output's end).
constexpr std::uint64_t kCopySlack = 16;

// copy_back for the fast path: whole 16- or 8-byte chunks where the distance
// allows, possibly writing up to kCopySlack bytes past `len`.
inline void copy_back_wide(std::uint8_t* dst, std::uint64_t dist, std::uint64_t len) {
  const std::uint8_t* src = dst - dist;
  if (dist >= 16) {
    for (std::uint64_t i = 0; i < len; i += 16) std::memcpy(dst + i, src + i, 16);
  } else if (dist >= len) {
    std::memcpy(dst, src, len);
  } else if (dist >= 8) {
    for (std::uint64_t i = 0; i < len; i += 8) std::memcpy(dst + i, src + i, 8);
  } else if (dist == 1) {
    std::memset(dst, *src, len);
  } else {
    for (std::uint64_t i = 0; i < len; ++i) dst[i] = src[i];
  }
}

// One flag byte and its eight tokens decoded without bounds checks, when the
// group's input is surely there (`max_token` bytes a token) and the output
// has room for it. LZ10 references are 2 bytes; LZ11's 2, 3 or 4. On a
// reference that goes back too far, or that would not fit, the group is left
// undone (false) for the careful loop to decode and report.
template <bool kLz11>
inline bool fast_group(const std::uint8_t* in, std::uint64_t& p, std::uint8_t* o, std::uint64_t& written,
                       std::uint64_t cap) {
  const std::uint64_t p0 = p;
  const std::uint64_t w0 = written;
  const std::uint8_t flags = in[p++];
  if (flags == 0) {
    std::memcpy(o + written, in + p, 8);
    written += 8;
    p += 8;
    return true;
  }
  for (int bit = 7; bit >= 0; --bit) {
    if (((flags >> bit) & 1) == 0) {
      o[written++] = in[p++];
      continue;
    }
    const std::uint64_t b0 = in[p];
    const std::uint64_t b1 = in[p + 1];
    std::uint64_t len = 0;
    std::uint64_t dist = 0;
    if constexpr (kLz11) {
      switch (b0 >> 4) {
        case 0: {
          const std::uint64_t b2 = in[p + 2];
          len = ((b0 & 0x0F) << 4 | b1 >> 4) + 0x11;
          dist = ((b1 & 0x0F) << 8 | b2) + 1;
          p += 3;
          break;
        }
        case 1: {
          const std::uint64_t b2 = in[p + 2];
          const std::uint64_t b3 = in[p + 3];
          len = ((b0 & 0x0F) << 12 | b1 << 4 | b2 >> 4) + 0x111;
          dist = ((b2 & 0x0F) << 8 | b3) + 1;
          p += 4;
          break;
        }
        default:
          len = (b0 >> 4) + 1;
          dist = ((b0 & 0x0F) << 8 | b1) + 1;
          p += 2;
      }
    } else {
      len = (b0 >> 4) + 3;
      dist = ((b0 & 0x0F) << 8 | b1) + 1;
      p += 2;
    }
    if (dist > written || len + kCopySlack > cap - written) {
      p = p0;
      written = w0;
      return false;
    }
    copy_back_wide(o + written, dist, len);
    written += len;
  }
  return true;
}

// The flag-byte loop shared by LZ10 and LZ11; `reference` reads one reference
// token at p and advances p.
template <bool kLz11, typename ReadReference>
Read<Decoded> decompress_lz(Bytes in, std::uint32_t size, std::string_view codec, std::uint64_t most,
                            std::uint64_t first, std::vector<std::uint8_t>* storage, ReadReference&& reference) {
  const std::uint64_t n = in.size();
  LUMO_TRY_ASSIGN(auto out, Output::make(codec, size, most, first, storage));
  std::uint8_t* o = out.data();
  std::uint64_t cap = out.capacity();
  std::uint64_t written = 0;
  std::uint64_t p = 0;
  // The longest input of a group, and the most output a group of LZ10 gives.
  constexpr std::uint64_t kGroupIn = kLz11 ? 1 + 8 * 4 : 1 + 8 * 2;
  constexpr std::uint64_t kGroupOut = kLz11 ? 8 : 8 * 18;
  while (written < size) {
    // Most groups lie well inside both buffers: no check per byte there. The
    // output is never completed here (the room kept back is left over), so
    // the end of the stream always goes through the careful loop below.
    if (n - p >= kGroupIn && cap - written >= kGroupOut + kCopySlack &&
        fast_group<kLz11>(in.data(), p, o, written, cap)) {
      continue;
    }
    if (p >= n) return out_of_bounds(p, 1, n);
    const std::uint8_t flags = in[p++];
    // Eight literals in a row, all there and all wanted: one copy.
    if (flags == 0 && n - p >= 8 && size - written >= 8 && cap - written >= 8) {
      std::memcpy(o + written, in.data() + p, 8);
      written += 8;
      p += 8;
      continue;
    }
    for (int bit = 7; bit >= 0 && written < size; --bit) {
      if (((flags >> bit) & 1) == 0) {
        if (p >= n) return out_of_bounds(p, 1, n);
        if (written == cap) {
          LUMO_TRY(out.reserve(written + 1));
          o = out.data();
          cap = out.capacity();
        }
        o[written++] = in[p++];
        continue;
      }
      LUMO_TRY_ASSIGN(const Reference ref, reference(p));
      if (ref.distance > written) {
        return invalid("LZ : référence {} octets en arrière, seulement {} écrits", ref.distance, written);
      }
      const std::uint64_t len = std::min<std::uint64_t>(ref.length, size - written);
      if (len > cap - written) {
        LUMO_TRY(out.reserve(written + len));
        o = out.data();
        cap = out.capacity();
      }
      copy_back(o, written, ref.distance, len);
      written += len;
    }
  }
  return Decoded{std::move(out).take(), p};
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

std::string_view method_name(const Compression& compression) {
  return std::visit([](auto method) { return variant_name(method); }, compression);
}

namespace {

Read<Decoded> lz10(Bytes in, std::uint32_t size, std::vector<std::uint8_t>* storage) {
  const std::uint64_t n = in.size();
  const std::uint64_t most = producible(n, kLz10Ratio);
  return decompress_lz<false>(in, size, "LZ10", most, most, storage, [&](std::uint64_t& p) -> Read<Reference> {
    if (p >= n) return out_of_bounds(p, 1, n);
    if (p + 1 >= n) return out_of_bounds(p + 1, 1, n);
    const std::uint8_t b0 = in[p];
    const std::uint8_t b1 = in[p + 1];
    p += 2;
    return Reference{static_cast<std::uint64_t>(b0 >> 4) + 3, (static_cast<std::uint64_t>(b0 & 0x0F) << 8 | b1) + 1};
  });
}

Read<Decoded> lz11(Bytes in, std::uint32_t size, std::vector<std::uint8_t>* storage) {
  const std::uint64_t n = in.size();
  const std::uint64_t first = core::checked_add(producible(n, kLz11FirstRatio), kLz11FirstSlack).value_or(UINT64_MAX);
  return decompress_lz<true>(
      in, size, "LZ11", producible(n, kLz11Ratio), first, storage, [&](std::uint64_t& p) -> Read<Reference> {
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

// Codes of up to kPeekBits bits are decoded in one look-up from the root;
// longer codes, and walks that reach outside the tree table, go bit by bit so
// that errors name the exact index or word.
constexpr int kPeekBits = 12;

// A look-up entry: the symbol in bits 0-7, the code length in bits 8-11; a
// length of 0 sends the symbol to the bit-by-bit walk.
using PeekTable = std::array<std::uint16_t, std::size_t{1} << kPeekBits>;

struct HuffmanTree {
  const std::uint8_t* bytes;
  std::uint64_t len;  // T

  // The child of node `i` for bit `b`, and whether it is a leaf.
  std::uint64_t child(std::uint64_t i, std::uint64_t b, bool& leaf) const {
    const std::uint8_t v = bytes[i];
    leaf = (v & (b != 0 ? 0x40 : 0x80)) != 0;
    return (i & ~std::uint64_t{1}) + static_cast<std::uint64_t>(v & 0x3F) * 2 + 2 + b;
  }

  // Fills the entries of every code of at most kPeekBits bits below node `i`,
  // reached by `prefix` of `depth` bits. Every index stays below T.
  void fill(PeekTable& table, std::uint64_t i, std::uint32_t prefix, int depth) const {
    for (std::uint64_t b = 0; b < 2; ++b) {
      bool leaf = false;
      const std::uint64_t c = child(i, b, leaf);
      const int d = depth + 1;
      const std::uint32_t p = prefix << 1 | static_cast<std::uint32_t>(b);
      if (c >= len || d > kPeekBits) continue;
      if (!leaf) {
        fill(table, c, p, d);
        continue;
      }
      const auto entry = static_cast<std::uint16_t>(d << 8 | bytes[c]);
      const std::uint32_t first = p << (kPeekBits - d);
      std::fill_n(table.begin() + first, std::size_t{1} << (kPeekBits - d), entry);
    }
  }
};

// Bits from 32-bit little-endian words stored one after another, each word
// taken from bit 31 down. Whole words are loaded ahead into a 64-bit buffer;
// a word is read from the payload only when a bit is needed and it is there.
class BitSource {
 public:
  BitSource(Bytes in, std::uint64_t start) : in_(in), next_(start), start_(start) {}

  // Loads whole words while there is room for one.
  void refill() {
    while (have_ <= 32 && core::fits(next_, 4, in_.size())) {
      const std::uint8_t* w = in_.data() + next_;
      const std::uint64_t word = static_cast<std::uint64_t>(w[0]) | static_cast<std::uint64_t>(w[1]) << 8 |
                                 static_cast<std::uint64_t>(w[2]) << 16 | static_cast<std::uint64_t>(w[3]) << 24;
      acc_ |= word << (32 - have_);
      have_ += 32;
      next_ += 4;
    }
  }

  int have() const { return have_; }
  std::uint32_t peek(int count) const { return static_cast<std::uint32_t>(acc_ >> (64 - count)); }
  // `count` bits after the first `skipped` ones (skipped + count <= have()).
  std::uint32_t peek_after(int skipped, int count) const {
    return static_cast<std::uint32_t>((acc_ << skipped) >> (64 - count));
  }
  void skip(int count) {
    acc_ <<= count;
    have_ -= count;
    used_ += static_cast<std::uint64_t>(count);
  }

  // One bit, or the read of the word that is missing.
  Read<std::uint64_t> bit() {
    if (have_ == 0) {
      refill();
      if (have_ == 0) return out_of_bounds(next_, 4, in_.size());
    }
    const std::uint64_t b = acc_ >> 63;
    skip(1);
    return b;
  }

  // Decodes whole bytes into `o` from `written` while the output has room
  // and a refill leaves more than 32 bits. `decode(acc)` gives, from the next
  // bits at bit 63, an entry of one or two bytes: the bits they take in bits
  // 0-5 (the shift reads them as they are), the bytes in bits 8-23, their
  // count in bits 24-31; 0 when the next byte is not in the tables. `kPerRefill` entries of at
  // most `kMostBits` bits each fit in 33 bits. The state stays in registers
  // here. Returns the new count; the first byte it cannot decode is left.
  template <int kPerRefill, int kMostBits, typename Decode>
  std::uint64_t decode_fast(std::uint8_t* o, std::uint64_t written, std::uint64_t cap, Decode decode) {
    static_assert(kPerRefill * kMostBits <= 33);
    std::uint64_t acc = acc_;
    int have = have_;
    std::uint64_t next = next_;
    std::uint64_t used = used_;
    const std::uint8_t* data = in_.data();
    const std::uint64_t n = in_.size();
    // Each entry stores two bytes, the second written again by the next one
    // when the entry holds only one.
    while (cap - written >= 2 * kPerRefill) {
      // One word, or two when the bits ran out exactly.
      bool empty = false;
      while (have <= 32) {
        if (next > n || n - next < 4) {
          empty = true;
          break;
        }
        const std::uint8_t* w = data + next;
        const std::uint64_t word = static_cast<std::uint64_t>(w[0]) | static_cast<std::uint64_t>(w[1]) << 8 |
                                   static_cast<std::uint64_t>(w[2]) << 16 | static_cast<std::uint64_t>(w[3]) << 24;
        acc |= word << (32 - have);
        have += 32;
        next += 4;
      }
      if (empty) break;
      bool stuck = false;
      for (int k = 0; k < kPerRefill; ++k) {
        const std::uint32_t e = decode(acc);
        if (e == 0) {
          stuck = true;
          break;
        }
        const int len = static_cast<int>(e & 0x3F);
        acc <<= len;
        have -= len;
        used += static_cast<std::uint64_t>(len);
        o[written] = static_cast<std::uint8_t>(e >> 8);
        o[written + 1] = static_cast<std::uint8_t>(e >> 16);
        written += e >> 24;
      }
      if (stuck) break;
    }
    acc_ = acc;
    have_ = have;
    next_ = next;
    used_ = used;
    return written;
  }

  // The offset just past the word that holds the last bit used.
  std::uint64_t consumed() const { return start_ + (used_ + 31) / 32 * 4; }

 private:
  Bytes in_;
  std::uint64_t next_;  // offset of the next word not loaded
  std::uint64_t start_;
  std::uint64_t acc_ = 0;  // loaded bits, the next one at bit 63
  int have_ = 0;
  std::uint64_t used_ = 0;
};

// One symbol walked bit by bit from the root.
Read<std::uint8_t> walk_symbol(const HuffmanTree& tree, BitSource& bits) {
  std::uint64_t node = 1;
  while (true) {
    LUMO_TRY_ASSIGN(const std::uint64_t b, bits.bit());
    if (node >= tree.len) return out_of_bounds(node, 1, tree.len);
    bool leaf = false;
    const std::uint64_t c = tree.child(node, b, leaf);
    if (!leaf) {
      node = c;
      continue;
    }
    if (c >= tree.len) return out_of_bounds(c, 1, tree.len);
    return tree.bytes[c];
  }
}

Read<Decoded> huffman(Bytes in, std::uint32_t size, int bits, std::vector<std::uint8_t>* storage) {
  if (bits != 4 && bits != 8) return invalid("Huffman : symboles de {} bits non pris en charge", bits);
  const std::uint64_t n = in.size();
  // The table holds its own length byte, then the root node at index 1.
  LUMO_TRY_ASSIGN(const std::uint8_t s, read_u8(in, 0));
  const std::uint64_t t = 2 * static_cast<std::uint64_t>(s) + 2;
  LUMO_TRY(check(in, 0, t));
  if (size == 0) return Decoded{{}, t};

  const std::uint64_t words = (n - t) / 4;
  const std::uint64_t per_word = bits == 8 ? 32 : 16;
  const std::uint64_t most = words * per_word;
  LUMO_TRY_ASSIGN(auto out, Output::make("Huffman", size, most, most, storage));
  std::uint8_t* o = out.data();
  std::uint64_t cap = out.capacity();

  const HuffmanTree tree{in.data(), t};
  PeekTable peek{};
  tree.fill(peek, 1, 0, 0);
  BitSource source(in, t);

  const auto next_symbol = [&]() -> Read<std::uint8_t> {
    source.refill();
    if (source.have() >= kPeekBits) {
      const std::uint16_t e = peek[source.peek(kPeekBits)];
      if (const int len = e >> 8; len != 0) {
        source.skip(len);
        return static_cast<std::uint8_t>(e);
      }
    }
    return walk_symbol(tree, source);
  };

  // With 4-bit symbols, the two codes of a byte are often short enough to be
  // looked up together: the entry holds the byte and both lengths summed.
  PeekTable pairs{};
  if (bits == 4) {
    constexpr std::uint32_t kMask = (1u << kPeekBits) - 1;
    for (std::uint32_t i = 0; i <= kMask; ++i) {
      const int first = peek[i] >> 8;
      if (first == 0) continue;
      const std::uint16_t e = peek[(i << first) & kMask];
      const int len = first + (e >> 8);
      if ((e >> 8) == 0 || len > kPeekBits) continue;
      pairs[i] = static_cast<std::uint16_t>(len << 8 | (peek[i] & 0x0F) | (e & 0x0F) << 4);
    }
  }

  const auto next_byte = [&]() -> Read<std::uint8_t> {
    if (bits == 8) return next_symbol();
    source.refill();
    if (source.have() >= kPeekBits) {
      if (const std::uint16_t e = pairs[source.peek(kPeekBits)]; e != 0) {
        source.skip(e >> 8);
        return static_cast<std::uint8_t>(e);
      }
    }
    // The first symbol fills the low nibble.
    LUMO_TRY_ASSIGN(const std::uint8_t low, next_symbol());
    LUMO_TRY_ASSIGN(const std::uint8_t high, next_symbol());
    return static_cast<std::uint8_t>((low & 0x0F) | (high & 0x0F) << 4);
  };

  // Bytes whose codes all sit in the look-up tables, decoded with nothing
  // else to check; the first byte that cannot goes through next_byte. A byte
  // is one entry of `peek` (8-bit symbols) or of `pairs` (4-bit ones), and an
  // entry here holds two bytes whenever both fit in the look-up width.
  constexpr int kShift = 64 - kPeekBits;
  std::vector<std::uint32_t> entries(std::size_t{1} << kPeekBits);
  {
    const PeekTable& base = bits == 8 ? peek : pairs;
    constexpr std::uint32_t kMask = (1u << kPeekBits) - 1;
    for (std::uint32_t i = 0; i <= kMask; ++i) {
      const std::uint32_t first = base[i] >> 8;
      if (first == 0) continue;
      const std::uint16_t e = base[(i << first) & kMask];
      const std::uint32_t second = e >> 8u;
      entries[i] = second != 0 && first + second <= kPeekBits
                       ? (first + second) | 2u << 24 | (e & 0xFFu) << 16 | (base[i] & 0xFFu) << 8
                       : first | 1u << 24 | (base[i] & 0xFFu) << 8;
    }
  }
  const auto fast_bytes = [&](std::uint64_t written) {
    return source.decode_fast<2, kPeekBits>(o, written, cap, [&](std::uint64_t acc) { return entries[acc >> kShift]; });
  };

  std::uint64_t written = 0;
  while (written < size) {
    written = fast_bytes(written);
    if (written >= size) break;
    LUMO_TRY_ASSIGN(const std::uint8_t byte, next_byte());
    if (written == cap) {
      LUMO_TRY(out.reserve(written + 1));
      o = out.data();
      cap = out.capacity();
    }
    o[written++] = byte;
  }
  return Decoded{std::move(out).take(), source.consumed()};
}

Read<Decoded> rle(Bytes in, std::uint32_t size, std::vector<std::uint8_t>* storage) {
  const std::uint64_t n = in.size();
  if (size == 0) return Decoded{{}, 0};
  const std::uint64_t most = producible(n, kRleRatio);
  LUMO_TRY_ASSIGN(auto out, Output::make("RLE", size, most, most, storage));
  std::uint8_t* o = out.data();
  std::uint64_t cap = out.capacity();
  std::uint64_t written = 0;
  std::uint64_t p = 0;
  while (true) {
    if (p >= n) return out_of_bounds(p, 1, n);
    const std::uint8_t f = in[p];
    const std::uint64_t room = size - written;
    if ((f & 0x80) != 0) {
      if (p + 1 >= n) return out_of_bounds(p + 1, 1, n);
      const std::uint64_t len = std::min<std::uint64_t>((f & 0x7F) + 3, room);
      if (len > cap - written) {
        LUMO_TRY(out.reserve(written + len));
        o = out.data();
        cap = out.capacity();
      }
      std::memset(o + written, in[p + 1], len);
      written += len;
      p += 2;
    } else {
      // The whole literal must be there, even the part past the declared size.
      const std::uint64_t len = static_cast<std::uint64_t>(f) + 1;
      LUMO_TRY(check(in, p + 1, len));
      const std::uint64_t kept = std::min(len, room);
      if (kept > cap - written) {
        LUMO_TRY(out.reserve(written + kept));
        o = out.data();
        cap = out.capacity();
      }
      std::memcpy(o + written, in.data() + p + 1, kept);
      written += kept;
      p += len + 1;
    }
    if (written >= size) return Decoded{std::move(out).take(), p};
  }
}

}  // namespace

Read<Decoded> decompress_lz10(Bytes payload, std::uint32_t size) { return lz10(payload, size, nullptr); }
Read<Decoded> decompress_lz11(Bytes payload, std::uint32_t size) { return lz11(payload, size, nullptr); }
Read<Decoded> decompress_huffman(Bytes payload, std::uint32_t size, int bits) {
  return huffman(payload, size, bits, nullptr);
}
Read<Decoded> decompress_rle(Bytes payload, std::uint32_t size) { return rle(payload, size, nullptr); }

Read<Decoded> decompress_lz10(Bytes payload, std::uint32_t size, std::vector<std::uint8_t>& storage) {
  return lz10(payload, size, &storage);
}
Read<Decoded> decompress_lz11(Bytes payload, std::uint32_t size, std::vector<std::uint8_t>& storage) {
  return lz11(payload, size, &storage);
}
Read<Decoded> decompress_huffman(Bytes payload, std::uint32_t size, int bits, std::vector<std::uint8_t>& storage) {
  return huffman(payload, size, bits, &storage);
}
Read<Decoded> decompress_rle(Bytes payload, std::uint32_t size, std::vector<std::uint8_t>& storage) {
  return rle(payload, size, &storage);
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

namespace {

// Whether the maker's stream in `data` declares at least four bytes and its
// first four decode to `magic`. Only the input those bytes need is read: a
// stream that fails or differs there fails or differs as a whole too.
bool corvanco_begins_with(Bytes data, std::span<const std::uint8_t, 4> magic) {
  if (data.size() < 4) return false;
  const std::uint32_t word = static_cast<std::uint32_t>(data[0]) | static_cast<std::uint32_t>(data[1]) << 8 |
                             static_cast<std::uint32_t>(data[2]) << 16 | static_cast<std::uint32_t>(data[3]) << 24;
  if ((word >> 3) < 4) return false;
  const Bytes payload = data.subspan(4);
  Read<Decoded> head = std::unexpected(ReadError::invalid(""));
  switch (word & 7) {
    case 0: return payload.size() >= 4 && std::equal(magic.begin(), magic.end(), payload.begin());
    case 1: head = decompress_lz10(payload, 4); break;
    case 2: head = decompress_huffman(payload, 4, 4); break;
    case 3: head = decompress_huffman(payload, 4, 8); break;
    case 4: head = decompress_rle(payload, 4); break;
    default: return false;
  }
  return head && head->bytes.size() == 4 && std::equal(magic.begin(), magic.end(), head->bytes.begin());
}

}  // namespace

namespace {

std::optional<Unwrapped> unwrap_with(Bytes data, std::vector<std::uint8_t>* storage) {
  // A header is believed only when its stream ends within the last three bytes.
  constexpr std::uint64_t kSlack = 4;
  if (auto r = storage != nullptr ? decompress_nintendo(data, *storage) : decompress_nintendo(data)) {
    if (r->consumed <= r->payload_len && r->payload_len - r->consumed < kSlack) {
      return Unwrapped{r->kind, std::move(r->bytes)};
    }
    // Not believed: its memory goes back to the caller.
    if (storage != nullptr) *storage = std::move(r->bytes);
  }
  // The maker's header is believed only for a GPC1 archive: its first four
  // bytes are decoded alone first, so that a plain file whose first word
  // happens to name a method is not decoded whole for nothing.
  constexpr std::uint8_t kGpc1[] = {'G', 'P', 'C', '1'};
  if (!corvanco_begins_with(data, kGpc1)) return std::nullopt;
  if (auto r = decompress_corvanco(data)) {
    const std::uint64_t payload_len = data.size() - 4;
    if (r->consumed <= payload_len && payload_len - r->consumed < kSlack && r->bytes.size() >= 4 &&
        std::equal(std::begin(kGpc1), std::end(kGpc1), r->bytes.begin())) {
      return Unwrapped{r->method, std::move(r->bytes)};
    }
  }
  return std::nullopt;
}

}  // namespace

std::optional<Unwrapped> unwrap(Bytes data) { return unwrap_with(data, nullptr); }
std::optional<Unwrapped> unwrap(Bytes data, std::vector<std::uint8_t>& storage) { return unwrap_with(data, &storage); }

}  // namespace lumo::formats::compression
