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

#include "formats/crc32.hpp"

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

// Adler-32. Over a block of k chunks of 16 bytes, a gains the bytes and b
// gains 16k × a plus byte i of chunk j times 16 (k − 1 − j) + (16 − i): the
// running total of the chunks' sums gives the first part, a multiply-add by
// the weights 16..1 the second. Blocks are short enough that no lane wraps.
std::uint32_t adler32(std::span<const std::uint8_t> bytes) {
  constexpr std::uint64_t MOD = 65521;
  constexpr std::size_t CHUNK = 16;
  constexpr std::size_t CHUNKS = 256;
  std::uint64_t a = 1;
  std::uint64_t b = 0;
  const std::uint8_t* p = bytes.data();
  std::size_t n = bytes.size();
#if defined(__SSE2__)
  const __m128i zero = _mm_setzero_si128();
  const __m128i weights_low = _mm_setr_epi16(16, 15, 14, 13, 12, 11, 10, 9);
  const __m128i weights_high = _mm_setr_epi16(8, 7, 6, 5, 4, 3, 2, 1);
  while (n >= CHUNK) {
    const std::size_t k = std::min(n / CHUNK, CHUNKS);
    __m128i sums = zero;      // two 64-bit lanes
    __m128i running = zero;   // two 64-bit lanes
    __m128i weighted = zero;  // four 32-bit lanes
    for (std::size_t j = 0; j < k; ++j, p += CHUNK) {
      const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
      running = _mm_add_epi64(running, sums);
      sums = _mm_add_epi64(sums, _mm_sad_epu8(v, zero));
      weighted = _mm_add_epi32(weighted, _mm_madd_epi16(_mm_unpacklo_epi8(v, zero), weights_low));
      weighted = _mm_add_epi32(weighted, _mm_madd_epi16(_mm_unpackhi_epi8(v, zero), weights_high));
    }
    alignas(16) std::array<std::uint64_t, 2> s{};
    alignas(16) std::array<std::uint64_t, 2> r{};
    alignas(16) std::array<std::uint32_t, 4> w{};
    _mm_store_si128(reinterpret_cast<__m128i*>(s.data()), sums);
    _mm_store_si128(reinterpret_cast<__m128i*>(r.data()), running);
    _mm_store_si128(reinterpret_cast<__m128i*>(w.data()), weighted);
    const std::uint64_t weight_sum = std::uint64_t{w[0]} + w[1] + w[2] + w[3];
    b = (b + k * CHUNK * a + CHUNK * (r[0] + r[1]) + weight_sum) % MOD;
    a = (a + s[0] + s[1]) % MOD;
    n -= k * CHUNK;
  }
#endif
  for (; n > 0; --n, ++p) {
    a += *p;
    b += a;
    if (b >= (std::uint64_t{1} << 62)) b %= MOD;
  }
  return static_cast<std::uint32_t>(((b % MOD) << 16) | (a % MOD));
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

void paeth_row(const std::uint8_t* __restrict row, const std::uint8_t* __restrict up, std::uint8_t* __restrict out,
               std::size_t bytes) {
  for (std::size_t x = 0; x < BYTES_PER_PIXEL; ++x) out[x] = static_cast<std::uint8_t>(row[x] - up[x]);
  std::size_t x = BYTES_PER_PIXEL;
#if defined(__SSE2__)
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
#endif
  for (; x < bytes; ++x)
    out[x] = static_cast<std::uint8_t>(row[x] - paeth_byte(row[x - BYTES_PER_PIXEL], up[x], up[x - BYTES_PER_PIXEL]));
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

std::uint64_t load_le64(const std::uint8_t* at) {
  std::uint64_t v = 0;
  std::memcpy(&v, at, sizeof v);
  return v;
}

// Finds the runs of whole zero words (8 bytes on the grid of the data's
// start) of at least two words. Without a branch per word, which flat and
// busy areas would make unpredictable: a bitmap marks the zero words, a
// second one the words that start a zero pair, and bit scans walk the runs.
void find_zero_runs(std::span<const std::uint8_t> data, std::vector<std::uint64_t>& pairs, std::vector<ZeroRun>& runs) {
  runs.clear();
  const std::size_t words = data.size() / 8;
  const std::size_t groups = (words + 63) / 64;
  pairs.assign(groups + 1, 0);
  for (std::size_t g = 0; g < groups; ++g) {
    const std::uint8_t* at = data.data() + g * 64 * 8;
    const std::size_t count = std::min<std::size_t>(64, words - g * 64);
    std::uint64_t zero = 0;
    std::size_t k = 0;
#if defined(__SSE2__)
    // Eight words at a time: a mask of their zero bytes, then one bit per
    // word whose eight bytes are all zero.
    for (; k + 8 <= count; k += 8) {
      const __m128i none = _mm_setzero_si128();
      std::uint64_t bytes = 0;
      for (std::size_t q = 0; q < 4; ++q) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at + k * 8 + q * 16));
        bytes |= std::uint64_t{static_cast<std::uint16_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, none)))} << (q * 16);
      }
      bytes &= bytes >> 4;
      bytes &= bytes >> 2;
      bytes &= bytes >> 1;
      // Bits 0, 8, ..., 56 gathered into the top byte.
      const std::uint64_t per_word = ((bytes & 0x0101010101010101ULL) * 0x0102040810204080ULL) >> 56;
      zero |= per_word << k;
    }
#endif
    for (; k < count; ++k) zero |= std::uint64_t{load_le64(at + k * 8) == 0} << k;
    pairs[g] = zero;
  }
  // A pair starts at word i when words i and i + 1 are both zero.
  for (std::size_t g = 0; g < groups; ++g) pairs[g] &= (pairs[g] >> 1) | (pairs[g + 1] << 63);
  // The next word at or after `from` whose pair bit is `value`, or `words`.
  const auto next = [&](std::size_t from, bool value) {
    for (std::size_t g = from / 64; g < groups; ++g) {
      std::uint64_t m = value ? pairs[g] : ~pairs[g];
      if (g == from / 64) m &= ~std::uint64_t{0} << (from % 64);
      if (m != 0) return std::min(words, g * 64 + static_cast<std::size_t>(std::countr_zero(m)));
    }
    return words;
  };
  for (std::size_t w = next(0, true); w < words; w = next(w, true)) {
    const std::size_t end = next(w, false);
    runs.push_back({w * 8, (end + 1 - w) * 8});  // the pair that ends the run adds one word
    w = end + 1;
    if (w >= words) break;
  }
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

// Bytes as literals, four to a flush (a code has at most LITERAL_BITS bits).
// The four codes are joined before they meet the writer, so that only one
// shift a group waits on the bits already written; the writer's state stays
// in registers, since the stores through a byte pointer could otherwise
// change it.
void put_literals(std::span<const std::uint8_t> bytes, const LiteralTable& table, BitWriter& bits) {
  const std::uint8_t* p = bytes.data();
  std::size_t n = bytes.size();
  bits.flush();
  BitWriter local = bits;
  const auto join = [](std::uint32_t first, std::uint32_t second, std::uint64_t& code, unsigned& length) {
    const unsigned first_length = first >> 16;
    code = (first & 0xFFFF) | (std::uint64_t{second & 0xFFFF} << first_length);
    length = first_length + (second >> 16);
  };
  for (; n >= 4; n -= 4, p += 4) {
    std::uint64_t low = 0;
    std::uint64_t high = 0;
    unsigned low_length = 0;
    unsigned high_length = 0;
    join(table[p[0]], table[p[1]], low, low_length);
    join(table[p[2]], table[p[3]], high, high_length);
    local.add(low | (high << low_length), low_length + high_length);
    local.flush();
  }
  for (; n > 0; --n, ++p) {
    const std::uint32_t e = table[*p];
    local.put(e & 0xFFFF, e >> 16);
  }
  bits = local;
}

// Pictures of at least this many rows have their literals counted on every
// SAMPLE_STEP-th row only: the rows of a video picture share their
// statistics, and counting is a good part of the encoder's time.
constexpr std::uint32_t SAMPLE_MIN_ROWS = 32;
constexpr std::uint32_t SAMPLE_STEP = 4;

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
// distance 1. `at` has room for it plus SLACK; the position after the stream.
std::uint8_t* deflate_block(std::span<const std::uint8_t> data, std::span<const ZeroRun> runs,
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
  for (std::size_t s = 0; s < 256; ++s) table[s] = (std::uint32_t{lengths[s]} << 16) | codes[s];
  std::size_t from = 0;
  for (const ZeroRun& run : runs) {
    put_literals(data.subspan(from, run.start - from), table, bits);
    bits.put(codes[0], lengths[0]);
    for_each_match(run.bytes - 1, [&](std::size_t len) {
      const std::size_t code = MATCH_CODE[len];
      bits.put(codes[FIRST_MATCH + code], lengths[FIRST_MATCH + code]);
      bits.put(len - MATCH_BASE[code], MATCH_EXTRA[code]);
      bits.put(0, DISTANCE_BITS);  // distance code 0: one byte back
    });
    from = run.start + run.bytes;
  }
  put_literals(data.subspan(from), table, bits);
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
  put_be32(start + 8 + data_size, formats::crc32(std::span<const std::uint8_t>(start + 4, data_size + 4)));
}

}  // namespace

core::Result<std::span<const std::uint8_t>> FramePngEncoder::encode(std::uint32_t width, std::uint32_t height,
                                                                    std::span<const std::uint8_t> rgba) {
  if (width == 0 || height == 0 || rgba.size() != std::uint64_t{width} * height * BYTES_PER_PIXEL)
    return std::unexpected(core::Error::format("PNG : {} octets pour {} × {} pixels", rgba.size(), width, height));
  const std::size_t row_bytes = std::size_t{width} * BYTES_PER_PIXEL;
  const std::size_t line = row_bytes + 1;
  if (std::uint64_t{line} * height > FRAME_PNG_MAX_BYTES)
    return std::unexpected(core::Error::format("PNG : image trop grande ({} × {} pixels)", width, height));

  // The filtered scanlines, each after its filter byte.
  scanlines_.resize(line * height);
  for (std::uint32_t y = 0; y < height; ++y) {
    const std::uint8_t* row = rgba.data() + std::size_t{y} * row_bytes;
    std::uint8_t* out = scanlines_.data() + std::size_t{y} * line;
    if (y == 0) {
      out[0] = FILTER_SUB;
      sub_row(row, out + 1, row_bytes);
    } else {
      out[0] = FILTER_PAETH;
      paeth_row(row, row - row_bytes, out + 1, row_bytes);
    }
  }
  const std::span<const std::uint8_t> data(scanlines_);

  find_zero_runs(data, pairs_, runs_);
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
  std::uint8_t* end = use_stored ? deflate_stored(data, z + 2) : deflate_block(data, runs_, lengths, z + 2);
  if (!use_stored && static_cast<std::uint64_t>(end - (z + 2)) >= stored) end = deflate_stored(data, z + 2);
  put_be32(end, adler32(data));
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
