#include "runtime/movie/frame_png.hpp"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdlib>
#include <cstring>
#include <numeric>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#define LUMO_PNG_AVX2 1
#endif

#include <libdeflate.h>

#include "core/try.hpp"

namespace lumo::movie {
namespace {

constexpr std::array<std::uint8_t, 8> SIGNATURE{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
constexpr std::uint8_t FILTER_SUB = 1;
constexpr std::uint8_t FILTER_PAETH = 4;
constexpr std::size_t BYTES_PER_PIXEL = 4;

// Literals 0..255, the end of the block 256, match lengths 257..285.
constexpr std::size_t SYMBOLS = 286;
constexpr std::size_t END_OF_BLOCK = 256;
constexpr std::size_t FIRST_MATCH = 257;
// The bits of a distance: two codes of one bit.
constexpr unsigned DISTANCE_BITS = 1;
// The bound on a literal's code length: four codes then fit in one 64-bit
// flush of the bit writer, and the bound costs next to nothing in size.
constexpr unsigned LITERAL_BITS = 12;
// The bound deflate sets on the code of the code lengths.
constexpr unsigned CODE_LENGTH_BITS = 7;
constexpr std::size_t CODE_LENGTH_SYMBOLS = 19;
// The order in which a dynamic block gives the code lengths' own lengths.
constexpr std::array<std::uint8_t, CODE_LENGTH_SYMBOLS> CODE_LENGTH_ORDER{16, 17, 18, 0, 8,  7, 9,  6, 10, 5,
                                                                          11, 4,  12, 3, 13, 2, 14, 1, 15};
// Stored blocks hold at most this many bytes each.
constexpr std::size_t STORED_BLOCK = 65535;
// Bits of a dynamic block's header at most: 3 + 14 bits of counts, 19 × 3
// bits of code-length lengths, then at most 7 + 7 bits per length given.
constexpr std::uint64_t HEADER_BITS_MAX = 3 + 14 + CODE_LENGTH_SYMBOLS * 3 + (SYMBOLS + 2) * 14;
// The bit writer stores eight bytes at a time past its position.
constexpr std::size_t SLACK = 8;

void put_be32(std::uint8_t* at, std::uint32_t v) {
  at[0] = static_cast<std::uint8_t>(v >> 24);
  at[1] = static_cast<std::uint8_t>(v >> 16);
  at[2] = static_cast<std::uint8_t>(v >> 8);
  at[3] = static_cast<std::uint8_t>(v);
}

void store_le64(std::uint8_t* at, std::uint64_t v) {
  if constexpr (std::endian::native == std::endian::big) v = std::byteswap(v);
  std::memcpy(at, &v, sizeof v);
}

// Sub: the byte before, for the first row, where Paeth would give the same.
// Rows hold whole pixels.
void sub_row(const std::uint8_t* __restrict row, std::uint8_t* __restrict out, std::size_t bytes) {
  std::memcpy(out, row, BYTES_PER_PIXEL);
  const std::size_t n = bytes - BYTES_PER_PIXEL;
  const std::uint8_t* left = row;
  row += BYTES_PER_PIXEL;
  out += BYTES_PER_PIXEL;
  for (std::size_t x = 0; x < n; ++x) out[x] = static_cast<std::uint8_t>(row[x] - left[x]);
}

// Paeth: the one of left (a), up (b) and up-left (c) nearest to a + b - c,
// ties in that order. The distances are |b - c|, |a - c| and |(b - c) + (a -
// c)|; the last is the sum of the first two when both differences have one
// sign and their difference otherwise, so that all three fit in bytes: a sum
// above 255 saturates, which leaves it above both others as it was. Sixteen
// bytes at a time where SSE2 is at hand. Rows hold whole pixels.
std::uint8_t paeth_byte(std::uint8_t a, std::uint8_t b, std::uint8_t c) {
  const int pa = std::abs(b - c);
  const int pb = std::abs(a - c);
  const int pc = std::abs(a + b - 2 * c);
  const std::uint8_t predicted = pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
  return predicted;
}

// The rest of a row from byte `x`, one byte at a time.
void paeth_tail(const std::uint8_t* __restrict row, const std::uint8_t* __restrict up, std::uint8_t* __restrict out,
                std::size_t x, std::size_t bytes) {
  for (; x < bytes; ++x)
    out[x] = static_cast<std::uint8_t>(row[x] - paeth_byte(row[x - BYTES_PER_PIXEL], up[x], up[x - BYTES_PER_PIXEL]));
}

void paeth_row_plain(const std::uint8_t* row, const std::uint8_t* up, std::uint8_t* out, std::size_t bytes) {
  for (std::size_t x = 0; x < BYTES_PER_PIXEL; ++x) out[x] = static_cast<std::uint8_t>(row[x] - up[x]);
  paeth_tail(row, up, out, BYTES_PER_PIXEL, bytes);
}

#if defined(__SSE2__)
void paeth_row_sse2(const std::uint8_t* __restrict row, const std::uint8_t* __restrict up, std::uint8_t* __restrict out,
                    std::size_t bytes) {
  for (std::size_t x = 0; x < BYTES_PER_PIXEL; ++x) out[x] = static_cast<std::uint8_t>(row[x] - up[x]);
  std::size_t x = BYTES_PER_PIXEL;
  const auto absolute = [](__m128i p, __m128i q) { return _mm_or_si128(_mm_subs_epu8(p, q), _mm_subs_epu8(q, p)); };
  // p <= q as a mask of bytes.
  const auto at_most = [](__m128i p, __m128i q) { return _mm_cmpeq_epi8(_mm_min_epu8(p, q), p); };
  for (; x + 16 <= bytes; x += 16) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + x));
    const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + x - BYTES_PER_PIXEL));
    const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(up + x));
    const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(up + x - BYTES_PER_PIXEL));
    const __m128i pa = absolute(b, c);
    const __m128i pb = absolute(a, c);
    // b ≥ c and a ≥ c: one sign when the two agree (a zero difference counts
    // either way: the sum and the difference are then the same).
    const __m128i same = _mm_cmpeq_epi8(at_most(c, b), at_most(c, a));
    const __m128i sum = _mm_adds_epu8(pa, pb);
    const __m128i difference = absolute(pa, pb);
    const __m128i pc = _mm_or_si128(_mm_and_si128(same, sum), _mm_andnot_si128(same, difference));
    const __m128i pick_a = _mm_and_si128(at_most(pa, pb), at_most(pa, pc));
    const __m128i pick_b = at_most(pb, pc);
    const __m128i b_or_c = _mm_or_si128(_mm_and_si128(pick_b, b), _mm_andnot_si128(pick_b, c));
    const __m128i predicted = _mm_or_si128(_mm_and_si128(pick_a, a), _mm_andnot_si128(pick_a, b_or_c));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + x), _mm_sub_epi8(v, predicted));
  }
  paeth_tail(row, up, out, x, bytes);
}
#endif

#if defined(LUMO_PNG_AVX2)
[[gnu::target("avx2")]] inline __m256i absolute_avx2(__m256i p, __m256i q) {
  return _mm256_or_si256(_mm256_subs_epu8(p, q), _mm256_subs_epu8(q, p));
}

// p <= q as a mask of bytes.
[[gnu::target("avx2")]] inline __m256i at_most_avx2(__m256i p, __m256i q) {
  return _mm256_cmpeq_epi8(_mm256_min_epu8(p, q), p);
}

// The same 32 bytes at a time, on processors that have AVX2.
[[gnu::target("avx2")]] void paeth_row_avx2(const std::uint8_t* __restrict row, const std::uint8_t* __restrict up,
                                            std::uint8_t* __restrict out, std::size_t bytes) {
  for (std::size_t x = 0; x < BYTES_PER_PIXEL; ++x) out[x] = static_cast<std::uint8_t>(row[x] - up[x]);
  std::size_t x = BYTES_PER_PIXEL;
  for (; x + 32 <= bytes; x += 32) {
    const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(row + x));
    const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(row + x - BYTES_PER_PIXEL));
    const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(up + x));
    const __m256i c = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(up + x - BYTES_PER_PIXEL));
    const __m256i pa = absolute_avx2(b, c);
    const __m256i pb = absolute_avx2(a, c);
    const __m256i same = _mm256_cmpeq_epi8(at_most_avx2(c, b), at_most_avx2(c, a));
    const __m256i pc = _mm256_blendv_epi8(absolute_avx2(pa, pb), _mm256_adds_epu8(pa, pb), same);
    const __m256i pick_a = _mm256_and_si256(at_most_avx2(pa, pb), at_most_avx2(pa, pc));
    const __m256i b_or_c = _mm256_blendv_epi8(c, b, at_most_avx2(pb, pc));
    const __m256i predicted = _mm256_blendv_epi8(b_or_c, a, pick_a);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + x), _mm256_sub_epi8(v, predicted));
  }
  paeth_tail(row, up, out, x, bytes);
}
#endif

// The widest filter the processor runs.
PaethRow widest_paeth_row() {
  const std::span<const PaethFilter> filters = paeth_filters();
  return filters.back().row;
}

// Code lengths for the symbols' counts, none above `limit`, complete: at
// least two symbols get a code even when fewer occur. The longest codes go
// to the rarest symbols.
template <std::size_t N>
std::array<std::uint8_t, N> code_lengths(const std::array<std::uint64_t, N>& counts, unsigned limit) {
  std::array<std::uint64_t, N> weight = counts;
  std::size_t used =
      static_cast<std::size_t>(std::count_if(weight.begin(), weight.end(), [](auto w) { return w > 0; }));
  for (std::size_t s = 0; used < 2 && s < N; ++s)
    if (weight[s] == 0) {
      weight[s] = 1;
      ++used;
    }
  std::array<std::uint16_t, N> order{};
  std::size_t n = 0;
  for (std::size_t s = 0; s < N; ++s)
    if (weight[s] > 0) order[n++] = static_cast<std::uint16_t>(s);
  std::sort(order.begin(), order.begin() + static_cast<std::ptrdiff_t>(n), [&](std::uint16_t x, std::uint16_t y) {
    return weight[x] < weight[y] || (weight[x] == weight[y] && x < y);
  });

  // Huffman's merging with two queues: the leaves in rising weight, then the
  // inner nodes, which are made in rising weight too.
  std::array<std::uint64_t, 2 * N> node{};
  std::array<std::uint16_t, 2 * N> parent{};
  for (std::size_t i = 0; i < n; ++i) node[i] = weight[order[i]];
  std::size_t leaf = 0;
  std::size_t inner = n;
  for (std::size_t made = n; made < 2 * n - 1; ++made) {
    std::array<std::size_t, 2> pick{};
    for (std::size_t& p : pick) {
      if (leaf < n && (inner >= made || node[leaf] <= node[inner]))
        p = leaf++;
      else
        p = inner++;
    }
    node[made] = node[pick[0]] + node[pick[1]];
    parent[pick[0]] = parent[pick[1]] = static_cast<std::uint16_t>(made);
  }
  std::array<std::uint16_t, 2 * N> depth{};
  std::array<std::size_t, 16> per_length{};
  for (std::size_t i = 2 * n - 2; i-- > 0;) {
    depth[i] = static_cast<std::uint16_t>(depth[parent[i]] + 1);
    if (i < n) ++per_length[std::min<std::size_t>(depth[i], limit)];
  }
  // Leaves deeper than the limit were counted at the limit, which makes the
  // code over-full: until it is exactly full again, take a leaf from the
  // limit and split the deepest shorter leaf into two one longer (the sum of
  // 2^(limit - length) drops by one each time).
  std::uint64_t kraft = 0;
  for (unsigned bits = 1; bits <= limit; ++bits) kraft += std::uint64_t{per_length[bits]} << (limit - bits);
  while (kraft > (std::uint64_t{1} << limit)) {
    --per_length[limit];
    for (unsigned bits = limit - 1; bits > 0; --bits)
      if (per_length[bits] > 0) {
        --per_length[bits];
        per_length[bits + 1] += 2;
        break;
      }
    --kraft;
  }
  std::array<std::uint8_t, N> lengths{};
  std::size_t next = 0;
  for (unsigned bits = limit; bits >= 1; --bits)
    for (std::size_t k = 0; k < per_length[bits]; ++k) lengths[order[next++]] = static_cast<std::uint8_t>(bits);
  return lengths;
}

// Canonical codes of the lengths, bit-reversed for deflate's low-bit-first
// order.
template <std::size_t N>
std::array<std::uint16_t, N> codes_of(const std::array<std::uint8_t, N>& lengths) {
  std::array<std::uint16_t, 16> count{};
  for (const std::uint8_t l : lengths) ++count[l];
  count[0] = 0;
  std::array<std::uint16_t, 16> next{};
  std::uint32_t code = 0;
  for (std::size_t bits = 1; bits < 16; ++bits) {
    code = (code + count[bits - 1]) << 1;
    next[bits] = static_cast<std::uint16_t>(code);
  }
  std::array<std::uint16_t, N> codes{};
  for (std::size_t s = 0; s < N; ++s) {
    const unsigned l = lengths[s];
    if (l == 0) continue;
    const std::uint32_t c = next[l]++;
    std::uint32_t reversed = 0;
    for (unsigned i = 0; i < l; ++i) reversed |= ((c >> i) & 1u) << (l - 1 - i);
    codes[s] = static_cast<std::uint16_t>(reversed);
  }
  return codes;
}

// Writes bits low first into a buffer with SLACK bytes to spare past the end.
class BitWriter {
 public:
  explicit BitWriter(std::uint8_t* at) : at_(at) {}

  // Up to 32 bits.
  void put(std::uint64_t bits, unsigned count) {
    acc_ |= bits << used_;
    used_ += count;
    if (used_ >= 32) flush();
  }
  // Without a flush: the caller flushes before 64 bits are held.
  void add(std::uint64_t bits, unsigned count) {
    acc_ |= bits << used_;
    used_ += count;
  }
  // Fewer than 64 bits are ever held, so that the shift stays below 64.
  void flush() {
    store_le64(at_, acc_);
    const unsigned bytes = used_ / 8;
    at_ += bytes;
    acc_ >>= bytes * 8;
    used_ -= bytes * 8;
  }
  // Pads the last byte with zeros; the position after it.
  std::uint8_t* finish() {
    flush();
    if (used_ > 0) {
      store_le64(at_, acc_);
      ++at_;
    }
    acc_ = 0;
    used_ = 0;
    return at_;
  }

 private:
  std::uint8_t* at_;
  std::uint64_t acc_ = 0;
  unsigned used_ = 0;
};

// One code length symbol (0..18) with its extra bits.
struct LengthToken {
  std::uint8_t symbol;
  std::uint8_t extra;
};

// The code lengths as deflate's run-length symbols: 16 repeats the previous
// length 3..6 times, 17 and 18 give 3..10 and 11..138 zeros.
void length_tokens(std::span<const std::uint8_t> lengths, std::vector<LengthToken>& out) {
  std::size_t i = 0;
  while (i < lengths.size()) {
    const std::uint8_t v = lengths[i];
    std::size_t run = 1;
    while (i + run < lengths.size() && lengths[i + run] == v) ++run;
    i += run;
    if (v == 0) {
      while (run >= 11) {
        const std::size_t r = std::min<std::size_t>(run, 138);
        out.push_back({18, static_cast<std::uint8_t>(r - 11)});
        run -= r;
      }
      if (run >= 3) {
        out.push_back({17, static_cast<std::uint8_t>(run - 3)});
        run = 0;
      }
    } else {
      out.push_back({v, 0});
      --run;
      while (run >= 3) {
        const std::size_t r = std::min<std::size_t>(run, 6);
        out.push_back({16, static_cast<std::uint8_t>(r - 3)});
        run -= r;
      }
    }
    for (; run > 0; --run) out.push_back({v, 0});
  }
}

constexpr std::array<std::uint8_t, CODE_LENGTH_SYMBOLS> LENGTH_EXTRA_BITS{0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                                                                          0, 0, 0, 0, 0, 0, 2, 3, 7};

// The match lengths' codes 257..285: the first length of each and its extra bits.
constexpr std::array<std::uint16_t, 29> MATCH_BASE{3,  4,  5,  6,  7,  8,  9,  10, 11,  13,  15,  17,  19,  23, 27,
                                                   31, 35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 258};
constexpr std::array<std::uint8_t, 29> MATCH_EXTRA{0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                                   2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
constexpr std::size_t MATCH_MIN = 3;
constexpr std::size_t MATCH_MAX = 258;

// The code (0..28 above 257) of every match length.
constexpr std::array<std::uint8_t, MATCH_MAX + 1> make_match_codes() {
  std::array<std::uint8_t, MATCH_MAX + 1> t{};
  std::size_t code = 0;
  for (std::size_t len = MATCH_MIN; len <= MATCH_MAX; ++len) {
    while (code + 1 < MATCH_BASE.size() && MATCH_BASE[code + 1] <= len) ++code;
    t[len] = static_cast<std::uint8_t>(code);
  }
  return t;
}
constexpr std::array<std::uint8_t, MATCH_MAX + 1> MATCH_CODE = make_match_codes();

// Splits the copy of `length` bytes into matches of 3..258 bytes.
template <typename F>
void for_each_match(std::size_t length, F&& f) {
  while (length > 0) {
    std::size_t piece = std::min(length, MATCH_MAX);
    if (length - piece > 0 && length - piece < MATCH_MIN) piece = length - MATCH_MIN;
    f(piece);
    length -= piece;
  }
}

// The shortest run of zero bytes written as matches: a literal zero costs
// a bit or two, a match a dozen, so shorter runs save nothing.
constexpr std::size_t RUN_MIN = 16;

// Appends the runs of at least RUN_MIN zero bytes in the `bytes` filtered
// bytes of one row (whole pixels), which start at `base` in the scanlines (a
// run never crosses rows: each row starts with its filter byte, never 0).
// True when every pixel's fourth byte is zero, as the alpha of an opaque
// picture is after the filter. Without a branch per byte: a bitmap marks the
// zero bytes, a second one the bytes that start RUN_MIN zeros, and the runs
// are read from where the second one's groups of bits begin and end.
bool find_zero_runs(const std::uint8_t* row, std::size_t bytes, std::size_t base, std::vector<std::uint64_t>& zero,
                    std::vector<ZeroRun>& runs) {
  static_assert(RUN_MIN == 16, "the starts are found in four doublings");
  if (bytes == 0) return true;
  const std::size_t words = (bytes + 63) / 64;
  // Two bitmaps of `words` words, each with a word of zeros after it.
  zero.assign(2 * (words + 1), 0);
  std::uint64_t* const is_zero = zero.data();
  std::uint64_t* const starts = zero.data() + words + 1;
  std::size_t x = 0;
#if defined(__SSE2__)
  const __m128i none = _mm_setzero_si128();
  for (; x + 64 <= bytes; x += 64) {
    std::uint64_t m = 0;
    for (std::size_t q = 0; q < 4; ++q) {
      const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + x + q * 16));
      m |= std::uint64_t{static_cast<std::uint16_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, none)))} << (q * 16);
    }
    is_zero[x / 64] = m;
  }
#endif
  for (; x < bytes; ++x) is_zero[x / 64] |= std::uint64_t{row[x] == 0} << (x % 64);
  // The fourth byte of each pixel: bits 3, 7, 11 … of every word, up to the
  // row's end in the last.
  constexpr std::uint64_t FOURTH = 0x8888888888888888;
  std::uint64_t alpha_set = 0;
  for (std::size_t w = 0; w + 1 < words; ++w) alpha_set |= ~is_zero[w] & FOURTH;
  const std::size_t last_bits = bytes - (words - 1) * 64;
  const std::uint64_t last_mask = last_bits == 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << last_bits) - 1;
  alpha_set |= ~is_zero[words - 1] & FOURTH & last_mask;
  // Bit i stays set while bytes i .. i + 2k - 1 are zero, k doubling from 1.
  std::copy_n(is_zero, words, starts);
  for (unsigned k = 1; k < RUN_MIN; k *= 2)
    for (std::size_t w = 0; w < words; ++w) starts[w] &= (starts[w] >> k) | (starts[w + 1] << (64 - k));
  // A run [s, e) sets the bits s .. e - RUN_MIN: its first byte is where a
  // group of bits begins, its end RUN_MIN past where the group ends. The
  // groups come one after the other, so the n-th end closes the n-th start.
  std::size_t open = runs.size();
  std::uint64_t before = 0;  // the bit under the word's first, from the word before
  for (std::size_t w = 0; w < words; ++w) {
    const std::uint64_t m = starts[w];
    std::uint64_t begins = m & ~((m << 1) | before);
    std::uint64_t ends = m & ~((m >> 1) | (starts[w + 1] << 63));
    before = m >> 63;
    for (; begins != 0; begins &= begins - 1)
      runs.push_back({base + w * 64 + static_cast<std::size_t>(std::countr_zero(begins)), 0});
    for (; ends != 0; ends &= ends - 1, ++open) {
      const std::size_t end = w * 64 + static_cast<std::size_t>(std::countr_zero(ends)) + RUN_MIN;
      runs[open].bytes = base + end - runs[open].start;
    }
  }
  return alpha_set == 0;
}

// Adds the bytes to the literal counts, in eight tables so that runs of one
// byte value do not wait on one counter.
using ByteCounts = std::array<std::array<std::uint32_t, 256>, 8>;
void count_bytes(std::span<const std::uint8_t> bytes, ByteCounts& parts) {
  const std::uint8_t* p = bytes.data();
  std::size_t n = bytes.size();
  for (; n >= 8; n -= 8, p += 8)
    for (std::size_t k = 0; k < 8; ++k) ++parts[k][p[k]];
  for (; n > 0; --n, ++p) ++parts[0][*p];
}

// Code and length of every byte in one word, for the literal loop.
using LiteralTable = std::array<std::uint32_t, 256>;

// Two entries of a LiteralTable (a code and, above it, its length) as one
// code, the first's bits first, and its length.
inline void join(std::uint32_t first, std::uint32_t second, std::uint64_t& code, unsigned& length) {
  const unsigned first_length = first >> 16;
  code = (first & 0xFFFF) | (std::uint64_t{second & 0xFFFF} << first_length);
  length = first_length + (second >> 16);
}

// Four codes in one flush (a code has at most LITERAL_BITS bits, and the
// writer holds fewer than 8 bits before it). The four are joined before they
// meet the writer, so that only one shift a group waits on the bits already
// written.
inline void put_four(std::uint32_t e0, std::uint32_t e1, std::uint32_t e2, std::uint32_t e3, BitWriter& bits) {
  std::uint64_t low = 0;
  std::uint64_t high = 0;
  unsigned low_length = 0;
  unsigned high_length = 0;
  join(e0, e1, low, low_length);
  join(e2, e3, high, high_length);
  bits.add(low | (high << low_length), low_length + high_length);
  bits.flush();
}

// Bytes as literals, four at a time; the last one to three as one group
// too, the entries of the bytes past them read but emptied, without a
// branch per byte (the data has SLACK bytes readable past its end). The
// writer's state stays in registers, since the stores through a byte
// pointer could otherwise change it.
void put_literals(std::span<const std::uint8_t> bytes, const LiteralTable& table, BitWriter& bits) {
  const std::uint8_t* p = bytes.data();
  std::size_t n = bytes.size();
  bits.flush();
  BitWriter local = bits;
  for (; n >= 4; n -= 4, p += 4) put_four(table[p[0]], table[p[1]], table[p[2]], table[p[3]], local);
  if (n > 0) {
    const auto kept = [n](std::size_t i) { return i < n ? ~std::uint32_t{0} : 0; };
    put_four(table[p[0]], table[p[1]] & kept(1), table[p[2]] & kept(2), table[p[3]] & kept(3), local);
  }
  bits = local;
}

// The code of a byte followed by the code of a zero byte, and below it their
// joined length: a pixel's third byte and its alpha, zero after the filter
// on the rows of an opaque picture, go in one look-up.
using ZeroAfterTable = std::array<std::uint64_t, 256>;

// The literals of scanlines of `line` bytes (a filter byte, then whole pixels
// of four bytes), a stretch at a time in increasing order. On the rows marked
// in `zero_alpha` a pixel takes three look-ups instead of four, and four
// bytes still go in one flush: at most three codes of LITERAL_BITS and one
// more, 48 bits, with fewer than 8 held.
class LiteralWriter {
 public:
  LiteralWriter(const std::uint8_t* data, std::size_t line, std::span<const std::uint8_t> zero_alpha,
                const LiteralTable& table, const ZeroAfterTable& zero_after)
      : data_(data), line_(line), zero_alpha_(zero_alpha), table_(table), zero_after_(zero_after) {}

  // The bytes [from, to) as literals.
  void put(std::size_t from, std::size_t to, BitWriter& bits) {
    while (from < to) {
      while (from >= row_start_ + line_) {
        row_start_ += line_;
        ++row_;
      }
      const std::size_t end = std::min(to, row_start_ + line_);
      if (zero_alpha_[row_] == 0) {
        put_literals(std::span(data_ + from, end - from), table_, bits);
        from = end;
        continue;
      }
      // The filter byte and the bytes up to the next pixel, then whole
      // pixels, then what is left of one.
      const std::size_t to_pixel = (4 - (from - row_start_ + 3) % 4) % 4;
      const std::size_t head = std::min(end - from, to_pixel);
      if (head > 0) put_literals(std::span(data_ + from, head), table_, bits);
      from += head;
      const std::size_t pixels = (end - from) / 4;
      put_pixels(data_ + from, pixels, bits);
      from += pixels * 4;
      if (from < end) put_literals(std::span(data_ + from, end - from), table_, bits);
      from = end;
    }
  }

 private:
  void put_pixels(const std::uint8_t* p, std::size_t pixels, BitWriter& bits) const {
    bits.flush();
    BitWriter local = bits;
    for (; pixels > 0; --pixels, p += 4) {
      std::uint64_t two = 0;
      unsigned two_length = 0;
      join(table_[p[0]], table_[p[1]], two, two_length);
      const std::uint64_t rest = zero_after_[p[2]];
      local.add(two | ((rest & 0xFFFFFFFF) << two_length), two_length + static_cast<unsigned>(rest >> 32));
      local.flush();
    }
    bits = local;
  }

  const std::uint8_t* data_;
  std::size_t line_;
  std::span<const std::uint8_t> zero_alpha_;
  const LiteralTable& table_;
  const ZeroAfterTable& zero_after_;
  std::size_t row_start_ = 0;
  std::size_t row_ = 0;
};

// Pictures of at least this many rows have their literals counted on every
// SAMPLE_STEP-th row only: the rows of a video picture share their
// statistics, and counting is a good part of the encoder's time.
constexpr std::uint32_t SAMPLE_MIN_ROWS = 32;
constexpr std::uint32_t SAMPLE_STEP = 8;

// The symbol counts of the data (`height` scanlines of `line` bytes) with its
// zero runs; the bits of the matches' extra values and distances go to
// `extra_bits`. The matches are counted exactly. The literals are counted
// exactly on small pictures; on the others from the sampled rows, scaled to
// the literals of the whole data, every byte value at least once so that
// each has a code.
std::array<std::uint64_t, SYMBOLS> count_symbols(std::span<const std::uint8_t> data, std::span<const ZeroRun> runs,
                                                 std::size_t line, std::uint32_t height, std::uint64_t& extra_bits) {
  ByteCounts parts{};
  std::array<std::uint64_t, SYMBOLS> counts{};
  extra_bits = 0;
  std::uint64_t literals = data.size();
  for (const ZeroRun& run : runs) {
    literals -= run.bytes - 1;  // the run's first byte stays a literal
    for_each_match(run.bytes - 1, [&](std::size_t len) {
      const std::size_t code = MATCH_CODE[len];
      ++counts[FIRST_MATCH + code];
      extra_bits += MATCH_EXTRA[code] + DISTANCE_BITS;
    });
  }
  const std::uint32_t step = height >= SAMPLE_MIN_ROWS ? SAMPLE_STEP : 1;
  // The literals of each counted row: its bytes but the copies of the runs
  // (all a run's bytes after its first).
  std::size_t r = 0;
  for (std::uint32_t y = 0; y < height; y += step) {
    const std::size_t row_start = std::size_t{y} * line;
    const std::size_t row_end = row_start + line;
    while (r < runs.size() && runs[r].start + runs[r].bytes <= row_start) ++r;
    std::size_t at = row_start;
    for (std::size_t k = r; k < runs.size() && runs[k].start < row_end; ++k) {
      const std::size_t copies = runs[k].start + 1;
      const std::size_t end = runs[k].start + runs[k].bytes;
      if (copies > at) count_bytes(data.subspan(at, std::min(copies, row_end) - at), parts);
      at = std::max(at, std::min(end, row_end));
    }
    if (at < row_end) count_bytes(data.subspan(at, row_end - at), parts);
  }
  std::array<std::uint64_t, 256> sampled{};
  std::uint64_t total = 0;
  for (const auto& part : parts)
    for (std::size_t s = 0; s < 256; ++s) sampled[s] += part[s];
  for (const std::uint64_t c : sampled) total += c;
  for (std::size_t s = 0; s < 256; ++s)
    counts[s] = step == 1 ? sampled[s] : sampled[s] * literals / std::max<std::uint64_t>(total, 1) + 1;
  counts[END_OF_BLOCK] = 1;
  return counts;
}

// The deflate stream of `data` as one dynamic block under `lengths`: the
// bytes as literals, each zero run as its first byte and copies of it at
// distance 1. The data is `line`-byte scanlines; `zero_alpha` marks those
// whose alpha bytes are all zero. `at` has room for it plus SLACK; the
// position after the stream.
std::uint8_t* deflate_block(std::span<const std::uint8_t> data, std::size_t line,
                            std::span<const std::uint8_t> zero_alpha, std::span<const ZeroRun> runs,
                            const std::array<std::uint8_t, SYMBOLS>& lengths, std::uint8_t* at) {
  const std::array<std::uint16_t, SYMBOLS> codes = codes_of(lengths);
  std::size_t given_symbols = SYMBOLS;
  while (given_symbols > FIRST_MATCH && lengths[given_symbols - 1] == 0) --given_symbols;
  // One distance is used, 1; a second code of one bit keeps the code
  // complete, as every reader accepts.
  constexpr std::array<std::uint8_t, 2> DISTANCE_LENGTHS{DISTANCE_BITS, DISTANCE_BITS};
  std::vector<LengthToken> tokens;
  tokens.reserve(SYMBOLS + DISTANCE_LENGTHS.size());
  length_tokens(std::span(lengths).first(given_symbols), tokens);
  length_tokens(DISTANCE_LENGTHS, tokens);
  std::array<std::uint64_t, CODE_LENGTH_SYMBOLS> token_counts{};
  for (const LengthToken& t : tokens) ++token_counts[t.symbol];
  const std::array<std::uint8_t, CODE_LENGTH_SYMBOLS> token_lengths = code_lengths(token_counts, CODE_LENGTH_BITS);
  const std::array<std::uint16_t, CODE_LENGTH_SYMBOLS> token_codes = codes_of(token_lengths);
  std::size_t given = CODE_LENGTH_SYMBOLS;
  while (given > 4 && token_lengths[CODE_LENGTH_ORDER[given - 1]] == 0) --given;

  BitWriter bits(at);
  bits.put(1, 1);  // the last block
  bits.put(2, 2);  // dynamic codes
  bits.put(given_symbols - FIRST_MATCH, 5);
  bits.put(DISTANCE_LENGTHS.size() - 1, 5);
  bits.put(given - 4, 4);
  for (std::size_t i = 0; i < given; ++i) bits.put(token_lengths[CODE_LENGTH_ORDER[i]], 3);
  for (const LengthToken& t : tokens) {
    bits.put(token_codes[t.symbol], token_lengths[t.symbol]);
    bits.put(t.extra, LENGTH_EXTRA_BITS[t.symbol]);
  }

  LiteralTable table{};
  ZeroAfterTable zero_after{};
  for (std::size_t s = 0; s < 256; ++s) {
    table[s] = (std::uint32_t{lengths[s]} << 16) | codes[s];
    zero_after[s] = (std::uint64_t{lengths[s]} + lengths[0]) << 32 | codes[s] | (std::uint64_t{codes[0]} << lengths[s]);
  }
  LiteralWriter literals(data.data(), line, zero_alpha, table, zero_after);

  std::size_t from = 0;
  for (const ZeroRun& run : runs) {
    literals.put(from, run.start, bits);
    bits.put(codes[0], lengths[0]);
    for_each_match(run.bytes - 1, [&](std::size_t len) {
      const std::size_t code = MATCH_CODE[len];
      bits.put(codes[FIRST_MATCH + code], lengths[FIRST_MATCH + code]);
      bits.put(len - MATCH_BASE[code], MATCH_EXTRA[code]);
      bits.put(0, DISTANCE_BITS);  // distance code 0: one byte back
    });
    from = run.start + run.bytes;
  }
  literals.put(from, data.size(), bits);
  bits.put(codes[END_OF_BLOCK], lengths[END_OF_BLOCK]);
  return bits.finish();
}

// The deflate stream of `data` as stored blocks.
std::uint8_t* deflate_stored(std::span<const std::uint8_t> data, std::uint8_t* at) {
  std::size_t done = 0;
  do {
    const std::size_t n = std::min(STORED_BLOCK, data.size() - done);
    const bool last = done + n == data.size();
    at[0] = last ? 1 : 0;
    at[1] = static_cast<std::uint8_t>(n);
    at[2] = static_cast<std::uint8_t>(n >> 8);
    at[3] = static_cast<std::uint8_t>(~n);
    at[4] = static_cast<std::uint8_t>(~n >> 8);
    if (n > 0) std::memcpy(at + 5, data.data() + done, n);
    at += 5 + n;
    done += n;
  } while (done < data.size());
  return at;
}

// Writes a chunk's length, then its CRC once the type and data at `start` are filled.
void close_chunk(std::uint8_t* start, std::size_t data_size) {
  put_be32(start, static_cast<std::uint32_t>(data_size));
  put_be32(start + 8 + data_size, libdeflate_crc32(0, start + 4, data_size + 4));
}

}  // namespace

std::span<const PaethFilter> paeth_filters() {
  static const std::vector<PaethFilter> filters = [] {
    std::vector<PaethFilter> all{{"plain", paeth_row_plain}};
#if defined(__SSE2__)
    all.push_back({"SSE2", paeth_row_sse2});
#endif
#if defined(LUMO_PNG_AVX2)
    if (__builtin_cpu_supports("avx2")) all.push_back({"AVX2", paeth_row_avx2});
#endif
    return all;
  }();
  return filters;
}

core::Result<std::span<const std::uint8_t>> FramePngEncoder::encode(std::uint32_t width, std::uint32_t height,
                                                                    std::span<const std::uint8_t> rgba) {
  if (width == 0 || height == 0 || rgba.size() != std::uint64_t{width} * height * BYTES_PER_PIXEL)
    return std::unexpected(core::Error::format("PNG : {} octets pour {} × {} pixels", rgba.size(), width, height));
  LUMO_TRY(start(width, height));
  const std::size_t row_bytes = std::size_t{width} * BYTES_PER_PIXEL;
  for (std::uint32_t y = 0; y < height; ++y)
    filter_row(y, rgba.data() + std::size_t{y} * row_bytes,
               y == 0 ? nullptr : rgba.data() + std::size_t{y - 1} * row_bytes);
  return finish();
}

core::Result<std::span<const std::uint8_t>> FramePngEncoder::encode_rows(std::uint32_t width, std::uint32_t height,
                                                                         const RowSource& rows) {
  if (width == 0 || height == 0)
    return std::unexpected(core::Error::format("PNG : image vide ({} × {} pixels)", width, height));
  LUMO_TRY(start(width, height));
  // Each row is made into one of two buffers just before it is filtered,
  // while the row above it is still at hand: the pixels never leave the
  // cache.
  const std::size_t row_bytes = std::size_t{width} * BYTES_PER_PIXEL;
  rows_.resize(2 * row_bytes);
  for (std::uint32_t y = 0; y < height; ++y) {
    std::uint8_t* row = rows_.data() + (y % 2) * row_bytes;
    rows(y, row);
    filter_row(y, row, y == 0 ? nullptr : rows_.data() + ((y + 1) % 2) * row_bytes);
  }
  return finish();
}

core::Result<void> FramePngEncoder::start(std::uint32_t width, std::uint32_t height) {
  const std::uint64_t line = std::uint64_t{width} * BYTES_PER_PIXEL + 1;
  if (line * height > FRAME_PNG_MAX_BYTES)
    return std::unexpected(core::Error::format("PNG : image trop grande ({} × {} pixels)", width, height));
  width_ = width;
  height_ = height;
  // The coder reads up to SLACK bytes past the scanlines.
  scanlines_.resize(static_cast<std::size_t>(line * height) + SLACK);
  runs_.clear();
  zero_alpha_.assign(height, 0);
  return {};
}

void FramePngEncoder::filter_row(std::uint32_t y, const std::uint8_t* row, const std::uint8_t* up) {
  static const PaethRow paeth = widest_paeth_row();
  const std::size_t row_bytes = std::size_t{width_} * BYTES_PER_PIXEL;
  const std::size_t start = std::size_t{y} * (row_bytes + 1);
  std::uint8_t* out = scanlines_.data() + start;
  if (up == nullptr) {
    out[0] = FILTER_SUB;
    sub_row(row, out + 1, row_bytes);
  } else {
    out[0] = FILTER_PAETH;
    paeth(row, up, out + 1, row_bytes);
  }
  zero_alpha_[y] = find_zero_runs(out + 1, row_bytes, start + 1, zero_, runs_) ? 1 : 0;
}

core::Result<std::span<const std::uint8_t>> FramePngEncoder::finish() {
  const std::uint32_t width = width_;
  const std::uint32_t height = height_;
  const std::size_t line = std::size_t{width} * BYTES_PER_PIXEL + 1;
  const std::span<const std::uint8_t> data(scanlines_.data(), line * height);
  std::uint64_t extra_bits = 0;
  const std::array<std::uint64_t, SYMBOLS> counts = count_symbols(data, runs_, line, height, extra_bits);
  const std::array<std::uint8_t, SYMBOLS> lengths = code_lengths(counts, LITERAL_BITS);
  std::uint64_t data_bits = extra_bits;
  for (std::size_t s = 0; s < SYMBOLS; ++s) data_bits += counts[s] * lengths[s];

  // Stored blocks when the block would not be smaller: judged on the
  // estimate first, then on the block written. The room is what a block
  // could take at most: no code is longer than LITERAL_BITS, and a match of
  // at least three bytes takes at most 18 bits.
  const std::uint64_t estimate = (HEADER_BITS_MAX + data_bits + 7) / 8;
  const std::uint64_t stored = data.size() + 5 * (data.size() / STORED_BLOCK + 1);
  const bool use_stored = estimate >= stored;
  const std::uint64_t coded_most = (HEADER_BITS_MAX + std::uint64_t{LITERAL_BITS} * data.size() + 7) / 8;
  const std::size_t zlib_bound = 2 + static_cast<std::size_t>(use_stored ? stored : std::max(coded_most, stored)) + 4;
  const std::size_t bound = SIGNATURE.size() + 25 + 12 + zlib_bound + 12;
  png_.resize(bound + SLACK);

  std::uint8_t* at = png_.data();
  std::memcpy(at, SIGNATURE.data(), SIGNATURE.size());
  at += SIGNATURE.size();

  std::uint8_t* const ihdr = at;
  std::memcpy(ihdr + 4, "IHDR", 4);
  put_be32(ihdr + 8, width);
  put_be32(ihdr + 12, height);
  ihdr[16] = 8;  // bits per sample
  ihdr[17] = 6;  // RGBA
  ihdr[18] = 0;  // deflate
  ihdr[19] = 0;  // the five filters
  ihdr[20] = 0;  // no interlace
  close_chunk(ihdr, 13);
  at += 25;

  std::uint8_t* const idat = at;
  std::memcpy(idat + 4, "IDAT", 4);
  std::uint8_t* z = idat + 8;
  z[0] = 0x78;  // deflate, 32 KiB window
  z[1] = 0x01;  // no dictionary, fastest; 0x7801 is a multiple of 31
  std::uint8_t* end =
      use_stored ? deflate_stored(data, z + 2) : deflate_block(data, line, zero_alpha_, runs_, lengths, z + 2);
  if (!use_stored && static_cast<std::uint64_t>(end - (z + 2)) >= stored) end = deflate_stored(data, z + 2);
  put_be32(end, libdeflate_adler32(1, data.data(), data.size()));
  end += 4;
  const auto idat_size = static_cast<std::size_t>(end - z);
  close_chunk(idat, idat_size);
  at = end + 4;

  std::memcpy(at + 4, "IEND", 4);
  close_chunk(at, 0);
  at += 12;

  return std::span<const std::uint8_t>(png_.data(), static_cast<std::size_t>(at - png_.data()));
}

}  // namespace lumo::movie
