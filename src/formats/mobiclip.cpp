/*
 * Decodes one video packet at a time into a three-plane picture held in a ring of pictures. The
 * first bit sends decode to decode_key or decode_inter, which walk the 16×16 macroblocks row by
 * row; prediction writes samples into the plane and residuals are added on top, so later blocks
 * build on finished ones. The steps share one bit position, so every read must happen in stream
 * order, even for planes that are not drawn. Packets must arrive in order too: inter pictures copy
 * from earlier ring slots and inherit the quantiser and colour flag.
 */
#include "formats/mobiclip.hpp"

#include <algorithm>
#include <bit>
#include <cstring>

#include "core/try.hpp"

namespace lumo::formats {

namespace {

// Run-level code lengths in code order, shared by both coefficient sets.
constexpr std::uint8_t RUN_LEVEL_LENGTHS[104] = {
    9,  11, 11, 11, 11, 10, 10, 10, 10, 10, 10, 10, 10, 10, 10, 10, 10, 11, 11, 11, 11, 11, 11, 11, 11, 12,
    12, 12, 12, 12, 12, 12, 12, 12, 12, 12, 12, 12, 12, 12, 12, 7,  10, 10, 9,  9,  9,  9,  9,  9,  9,  9,
    9,  9,  9,  9,  9,  9,  9,  9,  9,  9,  9,  9,  9,  8,  8,  8,  8,  8,  8,  8,  8,  8,  8,  8,  8,  8,
    7,  7,  7,  7,  7,  7,  7,  7,  6,  6,  6,  6,  6,  6,  6,  6,  6,  6,  5,  5,  5,  4,  2,  3,  4,  4};

// A symbol packs last << 11, run << 5 and level: 2082 is 2048 + 32 + 2, so last 1, run 1, level 2.
// Level 0 announces an escape in add_residual.
constexpr std::int16_t RUN_LEVEL_SYMBOLS[2][104] = {
    {0,    2082, 2051, 11,   10,   2945, 2913, 2881, 2849, 290,  258,  226,  194,  162,  99,   67,   36,   12,
     37,   737,  769,  2977, 3009, 3041, 3073, 38,   68,   131,  163,  195,  322,  801,  833,  3105, 3137, 3169,
     3201, 3233, 3265, 3297, 3329, 0,    9,    8,    2817, 2785, 2753, 2721, 2689, 2657, 2625, 2593, 2050, 705,
     673,  641,  609,  577,  545,  513,  481,  130,  98,   7,    6,    2561, 2529, 2497, 2465, 2433, 2401, 2369,
     2337, 449,  417,  66,   35,   5,    2305, 2273, 2241, 2209, 385,  353,  321,  4,    2177, 2145, 2113, 2081,
     289,  257,  225,  193,  34,   3,    161,  129,  97,   2049, 1,    33,   65,   2},
    {0,    2055, 2054, 22,   21,   2114, 2083, 2053, 417,  163,  258,  131,  100,  68,   39,   20,  19,   23,
     24,   40,   290,  2146, 2178, 2529, 2561, 25,   26,   27,   41,   195,  42,   69,   227,  449, 2056, 2210,
     2242, 2593, 2625, 2657, 2689, 0,    18,   17,   2497, 2465, 2433, 2401, 2369, 2082, 2052, 385, 353,  226,
     194,  162,  99,   67,   38,   37,   16,   130,  15,   14,   13,   2305, 2273, 2241, 2051, 321, 289,  257,
     2337, 98,   36,   12,   11,   10,   2177, 2145, 193,  2209, 225,  66,   35,   9,    2050, 161, 2113, 2081,
     129,  97,   8,    7,    34,   6,    65,   5,    4,    2049, 1,    2,    33,   3}};

// Motion codes: {length, symbol} in code order, n codes per table.
struct MotionCode {
  // Length in bits; the code itself is not stored, as it follows from the order of the list.
  std::uint8_t length;
  std::uint8_t symbol;
};
// Rows differ in length, so n says how many of the ten places are used; the rest are zero.
struct MotionRow {
  std::uint8_t n;
  MotionCode codes[10];
};

// First index: the colour flag; second: the block size, as motion_table computes it. Symbol 0
// takes the predicted vector, 1 to 5 add a difference and name how many pictures to go back, 8
// splits the block into top and bottom, 9 into left and right. 6 and 7 ask for intra coding and
// occur only in row 0, the 16×16 table, so predict_motion never meets them.
constexpr MotionRow MOTION_CODES[2][16] = {
    {{10, {{2, 1}, {3, 8}, {3, 9}, {5, 4}, {5, 3}, {4, 2}, {4, 7}, {5, 5}, {5, 6}, {2, 0}}},
     {8, {{2, 0}, {3, 9}, {4, 5}, {4, 4}, {3, 2}, {4, 3}, {4, 8}, {2, 1}}},
     {8, {{3, 3}, {4, 9}, {4, 5}, {2, 0}, {4, 4}, {4, 8}, {3, 2}, {2, 1}}},
     {7, {{1, 1}, {3, 3}, {4, 4}, {5, 8}, {5, 5}, {3, 2}, {3, 0}}},
     {8, {{2, 0}, {4, 5}, {4, 4}, {3, 8}, {3, 2}, {4, 3}, {4, 9}, {2, 1}}},
     {8, {{2, 0}, {3, 3}, {4, 5}, {4, 9}, {4, 4}, {4, 8}, {3, 2}, {2, 1}}},
     {8, {{2, 0}, {3, 3}, {4, 9}, {4, 5}, {4, 8}, {4, 4}, {3, 2}, {2, 1}}},
     {7, {{2, 0}, {2, 2}, {3, 3}, {4, 4}, {5, 8}, {5, 5}, {2, 1}}},
     {8, {{2, 0}, {3, 3}, {4, 8}, {4, 4}, {3, 2}, {4, 5}, {4, 9}, {2, 1}}},
     {8, {{2, 2}, {4, 8}, {4, 9}, {3, 3}, {4, 5}, {4, 4}, {3, 0}, {2, 1}}},
     {8, {{2, 0}, {3, 4}, {3, 3}, {5, 8}, {5, 9}, {4, 5}, {3, 2}, {2, 1}}},
     {7, {{2, 0}, {3, 4}, {4, 8}, {4, 5}, {3, 3}, {3, 2}, {2, 1}}},
     {7, {{1, 1}, {4, 9}, {4, 4}, {3, 2}, {3, 0}, {4, 5}, {4, 3}}},
     {7, {{2, 2}, {3, 4}, {4, 9}, {4, 5}, {3, 3}, {3, 0}, {2, 1}}},
     {7, {{2, 0}, {3, 4}, {4, 9}, {4, 5}, {3, 3}, {3, 2}, {2, 1}}},
     {6, {{3, 5}, {3, 4}, {2, 1}, {2, 0}, {3, 3}, {3, 2}}}},
    {{10, {{3, 8}, {4, 2}, {5, 3}, {5, 6}, {3, 1}, {5, 7}, {6, 5}, {6, 4}, {4, 9}, {1, 0}}},
     {8, {{2, 9}, {3, 2}, {4, 3}, {5, 5}, {5, 4}, {2, 1}, {3, 8}, {3, 0}}},
     {8, {{2, 0}, {4, 5}, {4, 4}, {3, 2}, {3, 9}, {4, 3}, {4, 8}, {2, 1}}},
     {7, {{1, 1}, {4, 5}, {4, 4}, {3, 2}, {4, 8}, {4, 3}, {3, 0}}},
     {8, {{3, 2}, {3, 9}, {2, 8}, {4, 3}, {5, 5}, {5, 4}, {3, 0}, {2, 1}}},
     {8, {{3, 3}, {4, 5}, {4, 4}, {3, 2}, {3, 9}, {3, 8}, {3, 0}, {2, 1}}},
     {8, {{1, 1}, {3, 2}, {3, 0}, {4, 9}, {4, 8}, {4, 3}, {5, 5}, {5, 4}}},
     {7, {{1, 1}, {4, 8}, {4, 5}, {3, 2}, {3, 0}, {4, 4}, {4, 3}}},
     {8, {{2, 0}, {4, 5}, {4, 4}, {3, 2}, {3, 8}, {4, 3}, {4, 9}, {2, 1}}},
     {8, {{1, 1}, {3, 2}, {3, 0}, {4, 9}, {4, 8}, {4, 3}, {5, 5}, {5, 4}}},
     {8, {{2, 0}, {3, 3}, {4, 9}, {4, 8}, {4, 5}, {4, 4}, {3, 2}, {2, 1}}},
     {7, {{2, 0}, {3, 4}, {3, 3}, {4, 8}, {4, 5}, {3, 2}, {2, 1}}},
     {7, {{1, 1}, {4, 5}, {4, 4}, {3, 2}, {3, 0}, {4, 9}, {4, 3}}},
     {7, {{1, 1}, {4, 9}, {4, 5}, {3, 2}, {3, 0}, {4, 4}, {4, 3}}},
     {7, {{2, 0}, {3, 5}, {3, 3}, {4, 9}, {4, 4}, {3, 2}, {2, 1}}},
     {6, {{2, 0}, {3, 4}, {3, 5}, {3, 3}, {3, 2}, {2, 1}}}}};

// Maps the position in the stream to the cell of the coefficient matrix; the quantiser tables are
// indexed by that same position, not by the cell.
constexpr std::uint8_t SCAN4[16] = {0, 4, 1, 2, 5, 8, 12, 9, 6, 3, 7, 10, 13, 14, 11, 15};

constexpr std::uint8_t SCAN8[64] = {0,  1,  8,  16, 9,  2,  3,  10, 17, 24, 32, 25, 18, 11, 4,  5,
                                    12, 19, 26, 33, 40, 48, 41, 34, 27, 20, 13, 6,  7,  14, 21, 28,
                                    35, 42, 49, 56, 57, 50, 43, 36, 29, 22, 15, 23, 30, 37, 44, 51,
                                    58, 59, 52, 45, 38, 31, 39, 46, 53, 60, 61, 54, 47, 55, 62, 63};

// Maps a code number to six flags: bits 0 to 3 for the 8×8 luma blocks, left to right and top to
// bottom, bits 4 and 5 for the two chroma blocks. Number 0 codes no block, number 2 (63) all six.
constexpr std::uint8_t INTRA_BLOCKS[64] = {0,  31, 63, 15, 8,  4,  2,  1,  11, 14, 27, 13, 3,  7,  12, 23,
                                           29, 10, 30, 5,  16, 47, 55, 59, 19, 61, 62, 9,  28, 6,  21, 26,
                                           51, 17, 18, 20, 24, 32, 60, 53, 25, 22, 58, 48, 49, 50, 39, 52,
                                           43, 45, 57, 56, 35, 54, 46, 33, 37, 34, 36, 44, 42, 40, 41, 38};

// Read at k - 1, with one bit per 4×4 block. Number 1 gives 15, a residual in all four; number 2
// gives 0, which still splits the prediction into four parts but adds nothing.
constexpr std::uint8_t INTRA_SUBBLOCKS[16] = {15, 0, 2, 1, 4, 8, 12, 3, 11, 13, 14, 7, 10, 5, 9, 6};

// Same flag layout as INTRA_BLOCKS in another order: number 1 gives 15, the four luma blocks
// without chroma.
constexpr std::uint8_t INTER_BLOCKS[64] = {0,  15, 4,  1,  8,  2,  12, 3,  5,  10, 13, 7,  14, 11, 31, 9,
                                           6,  16, 63, 30, 23, 29, 27, 28, 19, 24, 26, 18, 17, 20, 21, 32,
                                           47, 22, 25, 55, 61, 62, 59, 60, 51, 53, 33, 36, 34, 40, 35, 44,
                                           48, 39, 45, 37, 58, 43, 46, 42, 49, 52, 56, 50, 41, 38, 57, 54};

// Has no entry for 0, since a block without any residual is already left out by its INTER_BLOCKS
// flag.
constexpr std::uint8_t INTER_SUBBLOCKS[15] = {4, 1, 8, 2, 12, 3, 5, 10, 15, 7, 13, 14, 11, 9, 6};

// Rows are the quantiser modulo 6; columns are the cell's class: both coordinates even, both odd,
// or mixed.
constexpr std::int32_t V4[6][3] = {{10, 16, 13}, {11, 18, 14}, {13, 20, 16}, {14, 23, 18}, {16, 25, 20}, {18, 29, 23}};
// Rows as in V4; the six columns are the classes that set_quantizer derives from the cell's row
// and column.
constexpr std::int32_t V8[6][6] = {{20, 18, 32, 19, 25, 24}, {22, 19, 35, 21, 28, 26}, {26, 23, 42, 24, 33, 31},
                                   {28, 25, 45, 26, 35, 33}, {32, 28, 51, 30, 40, 38}, {36, 32, 58, 34, 46, 43}};

// A table given as value (count) runs.
struct Run {
  // The value repeated, then how often: {3, 4} stands for 3, 3, 3, 3.
  std::uint8_t value;
  std::uint8_t count;
};

// Unrolls the runs during compilation. Too few bytes reach the throw and too many write outside
// the array, and either one stops the build.
template <std::size_t N>
constexpr std::array<std::uint8_t, 256> expand(const Run (&runs)[N]) {
  std::array<std::uint8_t, 256> out{};
  std::size_t at = 0;
  for (const Run& run : runs)
    for (std::uint8_t i = 0; i < run.count; ++i) out[at++] = run.value;
  if (at != out.size()) throw "the runs must fill 256 bytes";  // fails the constant evaluation
  return out;
}

// Added to the level after a level escape (bytes 0..127, by 64 * last + run)
// or to the run after a run escape (bytes 128..255, by 64 * last + level).
constexpr Run ESCAPE_RUNS_0[] = {{12, 1}, {6, 1},  {4, 1},  {3, 4}, {2, 4},  {1, 16}, {0, 37}, {3, 1},
                                 {2, 1},  {1, 39}, {0, 23}, {1, 1}, {27, 1}, {11, 1}, {7, 1},  {3, 1},
                                 {2, 1},  {2, 1},  {1, 57}, {1, 1}, {41, 1}, {2, 1},  {1, 61}};
// The same layout for coefficient set 1: the first byte, 27, is added to an escaped level with
// last 0 and run 0.
constexpr Run ESCAPE_RUNS_1[] = {{27, 1}, {10, 1}, {5, 1}, {4, 1},  {3, 4},  {2, 1},  {2, 1},  {1, 5},  {0, 49},
                                 {8, 1},  {3, 1},  {2, 5}, {1, 14}, {0, 43}, {1, 1},  {15, 1}, {10, 1}, {8, 1},
                                 {4, 1},  {3, 1},  {2, 5}, {1, 53}, {1, 1},  {21, 1}, {7, 1},  {2, 1},  {1, 60}};
// Indexed by coef_set_ first, then by the byte position described above.
constexpr std::array<std::array<std::uint8_t, 256>, 2> ESCAPE_LIMITS = {expand(ESCAPE_RUNS_0), expand(ESCAPE_RUNS_1)};

// Gives out prefix codes in list order and fills every index that begins with a code, so one
// look-up yields symbol and length together. With 6 bits, a first code of length 2 fills entries 0
// to 15 and a following one of length 3 fills 16 to 23.
template <typename Symbol>
VlcTable build_vlc(unsigned bits, std::span<const std::uint8_t> lengths, std::span<const Symbol> symbols) {
  VlcTable table;
  table.bits = bits;
  table.entries.assign(std::size_t{1} << bits, VlcEntry{});
  // The next free code, aligned to the top of 32 bits so that codes of different lengths add up
  // directly.
  std::uint32_t code = 0;
  const std::size_t n = std::min(lengths.size(), symbols.size());
  for (std::size_t i = 0; i < n; ++i) {
    const unsigned len = lengths[i];
    // An unused or too long code is skipped without advancing, so the codes after it move up into
    // its place.
    if (len == 0 || len > bits) continue;
    // Needs bits between 1 and 32, since a shift by the full word width is undefined; the callers
    // here pass 12 and 6.
    const std::size_t start = code >> (32 - bits);
    const std::size_t end = std::min(start + (std::size_t{1} << (bits - len)), table.entries.size());
    for (std::size_t k = start; k < end; ++k)
      table.entries[k] = VlcEntry{static_cast<std::int16_t>(symbols[i]), static_cast<std::uint8_t>(len)};
    // A code of length len takes up 2^(32 - len) of the code space; a complete set sums to 2^32
    // and wraps code back to 0 after its last entry.
    code += static_cast<std::uint32_t>(std::uint64_t{1} << (32 - len));
  }
  return table;
}

// Builds two run-level tables and 2 × 16 motion tables, in the index order that add_residual and
// motion_table use.
CodeTables build_code_tables() {
  CodeTables tables;
  for (int s = 0; s < 2; ++s) {
    // 12 here and 6 below are the longest lengths in their lists; a narrower table would drop the
    // longer codes and shift those that follow.
    tables.run_level[static_cast<std::size_t>(s)] =
        vlc_from_lengths(12, RUN_LEVEL_LENGTHS, std::span<const std::int16_t>(RUN_LEVEL_SYMBOLS[s]));
    for (int t = 0; t < 16; ++t) {
      const MotionRow& row = MOTION_CODES[s][t];
      std::vector<std::uint8_t> lengths;
      std::vector<std::uint8_t> symbols;
      for (std::size_t i = 0; i < row.n; ++i) {
        lengths.push_back(row.codes[i].length);
        symbols.push_back(row.codes[i].symbol);
      }
      tables.motion[static_cast<std::size_t>(s)][static_cast<std::size_t>(t)] =
          vlc_from_lengths(6, lengths, std::span<const std::uint8_t>(symbols));
    }
  }
  return tables;
}

// 32-bit wrap-around for the residual arithmetic: dequantised levels and the
// transform can exceed the signed range on crafted streams.
constexpr std::int32_t wrap(std::int64_t v) { return static_cast<std::int32_t>(static_cast<std::uint32_t>(v)); }

// One-dimensional inverse transform of four values in place. {64, 0, 0, 0} becomes 64 four times;
// {0, 64, 0, 0} becomes 64, 32, -32, -64. Sums are formed in 64 bits and then wrapped, because
// signed overflow would be undefined.
void transform4(std::int32_t* w) {
  const std::int32_t a = wrap(std::int64_t{w[0]} + w[2]);
  const std::int32_t b = wrap(std::int64_t{w[0]} - w[2]);
  const std::int32_t c = wrap(std::int64_t{w[1]} + (w[3] >> 1));
  const std::int32_t d = wrap(std::int64_t{w[1] >> 1} - w[3]);
  w[0] = wrap(std::int64_t{a} + c);
  w[1] = wrap(std::int64_t{b} + d);
  w[2] = wrap(std::int64_t{b} - d);
  w[3] = wrap(std::int64_t{a} - c);
}

// Eight-value counterpart of transform4. The even inputs go through b0 to b6 and the odd ones
// through b1 to b7, and the last step adds and subtracts the two halves. Every intermediate is
// held in a local, so w is overwritten only once all inputs have been read.
void transform8(std::int32_t* w) {
  using I = std::int64_t;
  const std::int32_t a0 = wrap(I{w[0]} + w[4]);
  const std::int32_t a4 = wrap(I{w[0]} - w[4]);
  const std::int32_t a2 = wrap(I{w[2] >> 1} - w[6]);
  const std::int32_t a6 = wrap(I{w[2]} + (w[6] >> 1));
  const std::int32_t b0 = wrap(I{a0} + a6);
  const std::int32_t b2 = wrap(I{a4} + a2);
  const std::int32_t b4 = wrap(I{a4} - a2);
  const std::int32_t b6 = wrap(I{a0} - a6);
  const std::int32_t a1 = wrap(I{w[5]} - w[3] - w[7] - (w[7] >> 1));
  const std::int32_t a3 = wrap(I{w[1]} + w[7] - w[3] - (w[3] >> 1));
  const std::int32_t a5 = wrap(I{w[7]} - w[1] + w[5] + (w[5] >> 1));
  const std::int32_t a7 = wrap(I{w[3]} + w[5] + w[1] + (w[1] >> 1));
  const std::int32_t b1 = wrap(I{a1} + (a7 >> 2));
  const std::int32_t b3 = wrap(I{a3} + (a5 >> 2));
  const std::int32_t b5 = wrap(I{a3 >> 2} - a5);
  const std::int32_t b7 = wrap(I{a7} - (a1 >> 2));
  w[0] = wrap(I{b0} + b7);
  w[1] = wrap(I{b2} + b5);
  w[2] = wrap(I{b4} + b3);
  w[3] = wrap(I{b6} + b1);
  w[4] = wrap(I{b6} - b1);
  w[5] = wrap(I{b4} - b3);
  w[6] = wrap(I{b2} - b5);
  w[7] = wrap(I{b0} - b7);
}

constexpr int half(int a, int b) { return (a + b + 1) >> 1; }
// Weighted mean with the middle sample counted twice, equal to (a + 2b + c + 2) >> 2: 1, 2, 4
// gives 2.
constexpr int half3(int a, int b, int c) { return (((a + 2 * b + c) >> 1) + 1) >> 1; }

// The middle value without sorting: for 3, -1, 7 it takes min(3, max(-1, 7)) = 3.
constexpr std::int32_t median(std::int32_t a, std::int32_t b, std::int32_t c) {
  return std::min(std::max(a, b), std::max(std::min(a, b), c));
}

// 16 falls into the default and gives 0; any unlisted size would do the same, so callers must pass
// 16, 8, 4 or 2.
constexpr unsigned size_index(std::int64_t size) {
  switch (size) {
    case 8: return 1;
    case 4: return 2;
    case 2: return 3;
    default: return 0;
  }
}

}  // namespace

// Two overloads exist because motion symbols fit in a byte while run-level symbols need 16 bits.
VlcTable vlc_from_lengths(unsigned bits, std::span<const std::uint8_t> lengths, std::span<const std::uint8_t> symbols) {
  return build_vlc(bits, lengths, symbols);
}

VlcTable vlc_from_lengths(unsigned bits, std::span<const std::uint8_t> lengths, std::span<const std::int16_t> symbols) {
  return build_vlc(bits, lengths, symbols);
}

// Built on the first call and shared by all decoders. Initialisation of a local static is
// thread-safe, and the reference stays valid until the program ends.
const CodeTables& code_tables() {
  static const CodeTables tables = build_code_tables();
  return tables;
}

// Copies the packet, so the caller's bytes are not needed afterwards. An odd packet A B C is
// stored as B A 0 C, and bit_len_ counts the added byte.
BitReader::BitReader(Bytes packet) {
  const std::size_t even = packet.size() + (packet.size() & 1);
  // The 16 zero bytes are room for window: skip lets pos_ go 8 bits past the end, and the
  // eight-byte load from there still ends inside the buffer.
  buf_.assign(even + 16, 0);
  // Exchange the bytes of each 16-bit word so that the stream reads big-endian.
  for (std::size_t i = 0; i < packet.size(); ++i) buf_[i ^ 1] = packet[i];
  bit_len_ = std::uint64_t{even} * 8;
}

// The upcoming bits with the next one on top. The final shift brings in up to 7 zeros, so only the
// upper 57 bits are sure to be stream data.
std::uint64_t BitReader::window() const {
  std::uint64_t w = 0;
  std::memcpy(&w, buf_.data() + pos_ / 8, 8);
  if constexpr (std::endian::native == std::endian::little) w = __builtin_bswap64(w);
  return w << (pos_ % 8);
}

// Zero bits need their own case because shifting a 64-bit value by 64 is undefined.
std::uint64_t BitReader::peek(unsigned k) const { return k == 0 ? 0 : window() >> (64 - k); }

// Stops 8 bits past the end instead of running on; reads from there return zeros from the padding.
void BitReader::skip(unsigned k) { pos_ = std::min(pos_ + k, bit_len_ + 8); }

// Exp-Golomb code: z zeros, a one and z more bits, minus 1. The bits 00101 have z = 2 and give 5 -
// 1 = 4.
std::uint32_t BitReader::read_ue() {
  const std::uint64_t w = window();
  // Passing this test means at most 28 leading zeros, hence a code of at most 57 bits, just what
  // window guarantees. On failure nothing is skipped.
  if (w < (std::uint64_t{1} << 35)) return UNREADABLE;
  const auto z = static_cast<unsigned>(std::countl_zero(w));
  const unsigned n = 2 * z + 1;
  skip(n);
  return static_cast<std::uint32_t>((w >> (64 - n)) - 1);
}

// Maps the unsigned numbers 0, 1, 2, 3, 4 to 0, 1, -1, 2, -2.
std::optional<std::int32_t> BitReader::read_se() {
  const std::uint32_t k = read_ue();
  if (k == UNREADABLE) return std::nullopt;
  if (k & 1) return static_cast<std::int32_t>((k + 1) / 2);
  return -static_cast<std::int32_t>(k / 2);
}

// Peeks the full table width but skips only the length of the code found, so the bits after a
// short code remain for the next read.
std::int16_t BitReader::read_vlc(const VlcTable& table) {
  const VlcEntry& e = table.entries[peek(table.bits)];
  skip(e.length);
  return e.symbol;
}

// One plane of a picture, with the clamped fetch of intra prediction.
struct MobiclipDecoder::Plane {
  std::uint8_t* data;
  std::int64_t w;
  std::int64_t h;

  // Unchecked: the caller must stay inside the plane, whereas pic accepts any position.
  std::uint8_t& at(std::int64_t c, std::int64_t r) const { return data[r * w + c]; }
  // Positions outside the plane take the nearest edge sample: pic(-1, 5) reads column 0 of row 5.
  int pic(std::int64_t c, std::int64_t r) const {
    return data[std::clamp<std::int64_t>(r, 0, h - 1) * w + std::clamp<std::int64_t>(c, 0, w - 1)];
  }
};

// vectors_ holds the prediction in slot 0 and macroblock column n in slot n + 2. Slot 1 and the
// last slot stay zero as borders, which makes width / 16 + 3 slots. The sizes are not checked here
// but in create.
MobiclipDecoder::MobiclipDecoder(std::uint32_t width, std::uint32_t height)
    : vectors_(width / 16 + 3), width_(width), height_(height) {}

// The macroblock loops write whole 16×16 blocks without cutting them at the edge, so other sizes
// would write outside the planes.
Read<MobiclipDecoder> MobiclipDecoder::create(std::uint32_t width, std::uint32_t height) {
  if (width == 0 || height == 0 || width % 16 != 0 || height % 16 != 0)
    return invalid("Mobiclip : dimensions {}×{} non multiples de 16", width, height);
  if (width > MAX_SIDE || height > MAX_SIDE)
    return invalid("Mobiclip : dimensions {}×{} trop grandes (au plus {}×{})", width, height, MAX_SIDE, MAX_SIDE);
  return MobiclipDecoder(width, height);
}

// Planes 1 and 2 are half as wide and half as high. The result points into the picture and owns
// nothing.
MobiclipDecoder::Plane MobiclipDecoder::plane(Picture& picture, int index) const {
  const std::int64_t w = index == 0 ? width_ : width_ / 2;
  const std::int64_t h = index == 0 ? height_ : height_ / 2;
  return Plane{picture.planes[static_cast<std::size_t>(index)].data(), w, h};
}

// Rebuilds both scaling tables and resets the mode context, so it must run once per picture,
// before the first macroblock.
Read<void> MobiclipDecoder::set_quantizer(std::int64_t q) {
  // Below 12 the shift qp - 2 would turn negative. At 161 the largest entry, 29 << 26, still fits
  // a signed 32-bit value; at 162 the entry 16 << 27 would not.
  if (q < 12 || q > 161) return invalid("Mobiclip : quantificateur {} hors limites", q);
  quantizer_ = q;
  const auto qp = static_cast<int>(q / 6);
  const auto qr = static_cast<std::size_t>(q % 6);
  for (std::size_t s = 0; s < 16; ++s) {
    const int row = SCAN4[s] / 4;
    const int col = SCAN4[s] % 4;
    const std::size_t cls = (row % 2 == 0 && col % 2 == 0) ? 0 : (row % 2 == 1 && col % 2 == 1) ? 1 : 2;
    // The step doubles every six quantiser values: 28 gives qp = 4 and row 4, so the first
    // coefficient is scaled by 16 << 4 = 256.
    qtab4_[s] = V4[qr][cls] << qp;
  }
  for (std::size_t s = 0; s < 64; ++s) {
    const int i = SCAN8[s] / 8;
    const int j = SCAN8[s] % 8;
    // Class 5 is what the tests below leave over, such as row 2 with column 1.
    std::size_t cls = 5;
    if (i % 4 == 0 && j % 4 == 0)
      cls = 0;
    else if (i % 2 == 1 && j % 2 == 1)
      cls = 1;
    else if (i % 4 == 2 && j % 4 == 2)
      cls = 2;
    else if ((i % 4 == 0 && j % 2 == 1) || (j % 4 == 0 && i % 2 == 1))
      cls = 3;
    else if ((i % 4 == 0 && j % 4 == 2) || (j % 4 == 0 && i % 4 == 2))
      cls = 4;
    qtab8_[s] = V8[qr][cls] << (qp - 2);
  }
  // 9 stands for no neighbour. Entries 0 to 3 serve as the row above the macroblock and are never
  // written later, so they keep this value.
  std::fill(mode_context_.begin(), mode_context_.begin() + 20, std::uint8_t{9});
  return {};
}

Read<DecodedPicture> MobiclipDecoder::decode(Bytes packet) & {
  const std::uint64_t n = packet.size();
  const std::uint64_t macroblocks = std::uint64_t{width_ / 16} * (height_ / 16);
  // Each macroblock takes at least two bits, so a shorter packet is refused before any memory is
  // taken: 256×192 has 192 macroblocks and needs 48 bytes.
  if (2 * macroblocks > (n + (n & 1)) * 8) return invalid("Mobiclip : paquet trop court ({} octets)", n);
  // The planes are allocated on the first packet, filled with zeros, so inter prediction has
  // something to read in slots not yet decoded.
  if (pictures_.empty()) {
    const std::size_t luma = std::size_t{width_} * height_;
    pictures_.resize(RING);
    for (Picture& p : pictures_) {
      p.planes[0].assign(luma, 0);
      p.planes[1].assign(luma / 4, 0);
      p.planes[2].assign(luma / 4, 0);
    }
  }
  BitReader r(packet);
  Picture& pic = pictures_[current_];
  if (r.bit()) {
    LUMO_TRY(decode_key(r, pic));
  } else {
    LUMO_TRY(decode_inter(r, pic));
  }
  // Reached only on success: after a failed packet the ring does not advance, and the next one is
  // decoded into the same slot.
  current_ = (current_ + 1) % RING;
  DecodedPicture out;
  // These are views of the ring slot, not copies; their samples change once the ring comes round
  // to this slot again. Hence decode can be called only on a named decoder, not on a temporary.
  for (std::size_t i = 0; i < 3; ++i) out.planes[i] = Bytes(pic.planes[i]);
  out.width = width_;
  out.height = height_;
  out.ycgco = !bt601_;
  out.key = key_;
  return out;
}

// The header is the colour flag, the coefficient set and a 6-bit quantiser. Both flags are stored
// before the macroblocks because table choice and chroma order depend on them.
Read<void> MobiclipDecoder::decode_key(BitReader& r, Picture& pic) {
  key_ = true;
  bt601_ = r.bit();
  coef_set_ = r.bit() ? 1 : 0;
  LUMO_TRY(set_quantizer(static_cast<std::int64_t>(r.read(6))));
  // One further bit per macroblock tells whether its luma blocks carry their own prediction modes.
  for (std::int64_t y = 0; y < height_; y += 16)
    for (std::int64_t x = 0; x < width_; x += 16) LUMO_TRY(decode_intra_macroblock(r, pic, x, y, r.bit()));
  return {};
}

Read<void> MobiclipDecoder::decode_inter(BitReader& r, Picture& pic) {
  key_ = false;
  // Forgets the previous picture's vectors, so the first macroblock row predicts from zeros above
  // it.
  std::fill(vectors_.begin(), vectors_.end(), MotionVector{});
  coef_set_ = 0;
  const auto delta = r.read_se();
  if (!delta) return invalid("Mobiclip : quantificateur illisible");
  // The difference applies to the previous picture's quantiser; set_quantizer rejects a sum
  // outside its range.
  LUMO_TRY(set_quantizer(quantizer_ + *delta));
  const int b = bt601_ ? 1 : 0;
  for (std::int64_t y = 0; y < height_; y += 16) {
    for (std::int64_t x = 0; x < width_; x += 16) {
      const auto n = static_cast<std::size_t>(x / 16);
      // Median of the left, upper and upper-right macroblocks. Slot n + 1 already holds this row's
      // left neighbour, while n + 2 and n + 3 still hold the row above, so this must come before
      // slot n + 2 is overwritten.
      vectors_[0] = MotionVector{median(vectors_[n + 1].x, vectors_[n + 2].x, vectors_[n + 3].x),
                                 median(vectors_[n + 1].y, vectors_[n + 2].y, vectors_[n + 3].y)};
      // An intra macroblock stores no vector, so its neighbours will see zero.
      vectors_[n + 2] = MotionVector{};
      const int symbol = r.read_vlc(motion_table(16, 16));
      if (symbol == 6 || symbol == 7) {
        LUMO_TRY(decode_intra_macroblock(r, pic, x, y, symbol == 7));
        continue;
      }
      // Motion prediction has to finish first, since it overwrites the samples that the residuals
      // are then added to.
      LUMO_TRY(predict_motion(r, pic, 16, 16, symbol, n + 2, x, y));
      const std::uint32_t k = r.read_ue();
      if (k >= 64) return invalid("Mobiclip : blocs inter {} invalides", k);
      const unsigned pattern = INTER_BLOCKS[k];
      // A damaged residual spoils only its own block: the picture goes on from
      // wherever the failed read left the position.
      if (pattern & 1) (void)add_inter_residual(r, pic, x, y, 0);
      if (pattern & 2) (void)add_inter_residual(r, pic, x + 8, y, 0);
      if (pattern & 4) (void)add_inter_residual(r, pic, x, y + 8, 0);
      if (pattern & 8) (void)add_inter_residual(r, pic, x + 8, y + 8, 0);
      // The colour flag decides which chroma plane comes first: plane 1 when it is set, plane 2
      // otherwise.
      if (pattern & 16) (void)add_inter_residual(r, pic, x / 2, y / 2, 2 - b);
      if (pattern & 32) (void)add_inter_residual(r, pic, x / 2, y / 2, 1 + b);
    }
  }
  return {};
}

// Four widths per height: a block 8 wide and 16 high uses table 1, one 16 wide and 8 high table 4.
const VlcTable& MobiclipDecoder::motion_table(std::int64_t w, std::int64_t h) const {
  return code_tables().motion[bt601_ ? 1 : 0][4 * size_index(h) + size_index(w)];
}

// Reads the block flags, the shared luma mode if there is one, the four luma blocks, the chroma
// mode and the two chroma blocks. A mode of -1 makes decode_block8 read a mode for each block
// instead.
Read<void> MobiclipDecoder::decode_intra_macroblock(BitReader& r, Picture& pic, std::int64_t x, std::int64_t y,
                                                    bool per_block_modes) {
  const std::uint32_t k = r.read_ue();
  if (k >= 64) return invalid("Mobiclip : blocs 8×8 {} invalides", k);
  const unsigned pattern = INTRA_BLOCKS[k];
  int m = -1;
  if (!per_block_modes) {
    m = static_cast<int>(r.read(3));
    // A shared mode 2 is predicted once over the whole 16×16 area. Mode 9 then leaves those
    // samples alone, so the blocks only add residuals and do not each read a plane offset of their
    // own.
    if (m == 2) {
      LUMO_TRY(predict_block(r, pic, x, y, 2, false, 16, 0));
      m = 9;
    }
  }
  LUMO_TRY(decode_block8(r, pic, x, y, m, pattern & 1, 0));
  LUMO_TRY(decode_block8(r, pic, x + 8, y, m, pattern & 2, 0));
  LUMO_TRY(decode_block8(r, pic, x, y + 8, m, pattern & 4, 0));
  LUMO_TRY(decode_block8(r, pic, x + 8, y + 8, m, pattern & 8, 0));

  const int b = bt601_ ? 1 : 0;
  const int first = 2 - b;
  const int second = 1 + b;
  int c = static_cast<int>(r.read(3));
  // Chroma does the same at size 8. Both planes are predicted before either residual, since their
  // two offsets come first in the stream.
  if (c == 2) {
    LUMO_TRY(predict_block(r, pic, x / 2, y / 2, 2, false, 8, first));
    LUMO_TRY(predict_block(r, pic, x / 2, y / 2, 2, false, 8, second));
    c = 9;
  }
  LUMO_TRY(decode_block8(r, pic, x / 2, y / 2, c, pattern & 16, first));
  return decode_block8(r, pic, x / 2, y / 2, c, pattern & 32, second);
}

// Handles an 8×8 block whole when it has no residual or its number is 0; any other number splits
// it into four 4×4 blocks.
Read<void> MobiclipDecoder::decode_block8(BitReader& r, Picture& pic, std::int64_t x, std::int64_t y, int mode,
                                          bool coded, int p) {
  std::uint32_t k = 0;
  if (coded) {
    k = r.read_ue();
    if (k > 16) return invalid("Mobiclip : blocs 4×4 {} invalides", k);
  }
  if (!coded || k == 0) {
    // The mode follows the block number in the stream, so it cannot be read any earlier.
    if (mode < 0) mode = next_prediction_mode(r, x, y, 8);
    return predict_block(r, pic, x, y, mode, coded, 8, p);
  }
  const unsigned sub = INTRA_SUBBLOCKS[k - 1];
  // Each 4×4 block is predicted and given its residual before the next begins, because the next
  // one predicts from its samples.
  for (unsigned i = 0; i < 4; ++i) {
    const std::int64_t bx = x + 4 * (i & 1);
    const std::int64_t by = y + 4 * (i >> 1);
    const int m = mode < 0 ? next_prediction_mode(r, bx, by, 4) : mode;
    LUMO_TRY(predict_block(r, pic, bx, by, m, (sub >> i) & 1, 4, p));
  }
  return {};
}

// Guesses the mode from the upper and left neighbours within the macroblock. The block at column c
// and row r is kept in entry 4 + 4r + c, so from its index i the upper one is entry i and the left
// one i + 3.
int MobiclipDecoder::next_prediction_mode(BitReader& r, std::int64_t x, std::int64_t y, int size) {
  const auto column = static_cast<std::size_t>((x / 4) % 4);
  const std::size_t i = static_cast<std::size_t>(y & 12) | column;
  const int a = mode_context_[i];
  const int b = column != 0 ? mode_context_[i + 3] : 9;
  // The smaller mode wins, and as 9 exceeds every real mode, a missing neighbour gives way to the
  // other. If both are missing, the guess is mode 3.
  int guess = std::min(a, b);
  if (guess == 9) guess = 3;
  int mode = guess;
  if (!r.bit()) {
    const int t = static_cast<int>(r.read(3));
    // The guess itself is not sent, so values from it upwards move up by one: with guess 3, a 2
    // stays 2, a 3 becomes 4 and a 7 becomes 8.
    mode = t >= guess ? t + 1 : t;
  }
  const auto m = static_cast<std::uint8_t>(mode);
  mode_context_[i + 4] = m;
  // An 8×8 block fills all four of its 4×4 entries, so later neighbours of either size find its
  // mode.
  if (size == 8) {
    mode_context_[i + 5] = m;
    mode_context_[i + 8] = m;
    mode_context_[i + 9] = m;
  }
  return mode;
}

// Writes the prediction straight into the plane, then adds the residual if the block has one.
// Several modes copy samples written earlier in the same block, so the row-by-row loop order must
// stay.
Read<void> MobiclipDecoder::predict_block(BitReader& r, Picture& pic, std::int64_t x, std::int64_t y, int mode,
                                          bool with_residual, int n, int p) {
  if (!draws(p)) {
    // Only the bits: the plane prediction's offset and the residual.
    if (mode == 2 && !r.read_se()) return invalid("Mobiclip : prédiction plane illisible");
    if (with_residual) return add_residual(r, pic, x, y, n, p);
    return {};
  }
  const Plane pl = plane(pic, p);
  const std::int64_t N = n;
  // Every fetch reads the plane as it stands, so later samples see the ones
  // already produced; a fetch below the block's left column is clamped to its
  // last row.
  const auto fetch = [&](std::int64_t dx, std::int64_t dy) {
    if (dx == -1 && dy >= N) dy = N - 1;
    return pl.pic(x + dx, y + dy);
  };
  const auto T = [&](std::int64_t k) { return fetch(k, -1); };
  const auto L = [&](std::int64_t k) { return fetch(-1, k); };
  const auto P = [&](std::int64_t i, std::int64_t j) { return static_cast<int>(pl.at(x + i, y + j)); };
  const auto put = [&](std::int64_t i, std::int64_t j, int v) { pl.at(x + i, y + j) = static_cast<std::uint8_t>(v); };

  switch (mode) {
    // Row 0 copies the row above the block and each later row copies the one just written, so the
    // upper neighbours run down the whole block.
    case 0:
      for (std::int64_t j = 0; j < N; ++j)
        for (std::int64_t i = 0; i < N; ++i) put(i, j, pl.pic(x + i, y + j - 1));
      break;
    // The same sideways: the left neighbours run across each row.
    case 1:
      for (std::int64_t j = 0; j < N; ++j)
        for (std::int64_t i = 0; i < N; ++i) put(i, j, pl.pic(x + i - 1, y + j));
      break;
    case 2: {
      const std::int64_t B = pl.pic(std::max<std::int64_t>(x - 1, 0), y + N - 1);
      const std::int64_t R = pl.pic(x + N - 1, std::max<std::int64_t>(y - 1, 0));
      const auto d = r.read_se();
      if (!d) return invalid("Mobiclip : prédiction plane illisible");
      const std::int64_t dd = std::clamp<std::int64_t>(*d, -65536, 65536);
      // The target for the bottom-right corner: the mean of the two corner neighbours plus twice
      // the offset. In a flat 8×8 block of 100 with offset 4 it is 108, and the sample at (7, 7)
      // comes out as 108.
      const std::int64_t avg = ((B + R + 1) >> 1) + 2 * dd;
      // At size 16 the steps are halved, which lets it share the shift of 3 with size 8 instead of
      // needing 4.
      const auto adj = [&](std::int64_t v) { return N == 16 ? (v + 1) >> 1 : v; };
      const int s = N == 4 ? 2 : 3;
      const std::int64_t dB = adj(avg - B);
      const std::int64_t dR = adj(avg - R);
      const auto Tp = [&](std::int64_t i) { return std::int64_t{pl.pic(x + i, std::max<std::int64_t>(y - 1, 0))}; };
      const auto Lp = [&](std::int64_t j) { return std::int64_t{pl.pic(std::max<std::int64_t>(x - 1, 0), y + j)}; };
      // All slopes are computed before the first sample is written; at the picture's edges Tp and
      // Lp read the block's own first row or column.
      std::int64_t A[16];
      std::int64_t E[16];
      for (std::int64_t i = 0; i < N; ++i) {
        A[i] = adj((B - Tp(i)) * (std::int64_t{1} << s) + dB * (i + 1));
        E[i] = adj((R - Lp(i)) * (std::int64_t{1} << s) + dR * (i + 1));
      }
      for (std::int64_t j = 0; j < N; ++j) {
        for (std::int64_t i = 0; i < N; ++i) {
          const std::int64_t v = Tp(i) + Lp(j) + ((A[i] * (j + 1) + E[j] * (i + 1)) >> (2 * s));
          // Keeps the low eight bits, so a result above 255 wraps around and is not clamped.
          put(i, j, static_cast<int>(((v + 1) / 2) & 0xFF));
        }
      }
      break;
    }
    case 3: {
      // 128 stays only for the block in the picture's top-left corner, which has no neighbours; on
      // an edge just the existing side is averaged.
      int value = 128;
      int top = 0;
      int left = 0;
      for (std::int64_t k = 0; k < N; ++k) {
        top += pl.pic(x + k, y - 1);
        left += pl.pic(x - 1, y + k);
      }
      const int nn = n;
      if (x == 0 && y != 0)
        value = (2 * top / nn + 1) / 2;
      else if (y == 0 && x != 0)
        value = (2 * left / nn + 1) / 2;
      else if (x != 0 && y != 0)
        value = (2 * (top + left) / (2 * nn) + 1) / 2;
      for (std::int64_t j = 0; j < N; ++j)
        for (std::int64_t i = 0; i < N; ++i) put(i, j, value);
      break;
    }
    // Uses the left column alone, moving half a sample down per column. Towards the bottom right,
    // fetch repeats the last left sample, so that corner becomes flat.
    case 4:
      for (std::int64_t j = 0; j < N; ++j) {
        for (std::int64_t i = 0; i < N; ++i) {
          const std::int64_t k = j + i / 2;
          put(i, j, i % 2 == 0 ? half(L(k), L(k + 1)) : half3(L(k), L(k + 1), L(k + 2)));
        }
      }
      break;
    // Row 0 and columns 0 and 1 are interpolated from the neighbours; the rest copies the sample
    // two to the left and one up.
    case 5:
      for (std::int64_t j = 0; j < N; ++j) {
        for (std::int64_t i = 0; i < N; ++i) {
          int v = 0;
          if (i == 0)
            v = half(L(j - 1), L(j));
          else if (j == 0)
            v = i == 1 ? half3(L(0), T(-1), T(0)) : half3(T(i - 3), T(i - 2), T(i - 1));
          else
            v = i == 1 ? half3(L(j - 2), L(j - 1), L(j)) : P(i - 2, j - 1);
          put(i, j, v);
        }
      }
      break;
    // The steeper counterpart of mode 5: rows 0 and 1 and column 0 are interpolated, and the rest
    // copies one left and two up.
    case 6:
      for (std::int64_t j = 0; j < N; ++j) {
        for (std::int64_t i = 0; i < N; ++i) {
          int v = 0;
          if (j == 0)
            v = half(T(i - 1), T(i));
          else if (j == 1)
            v = i == 0 ? half3(T(0), T(-1), L(0)) : half3(T(i - 2), T(i - 1), T(i));
          else
            v = i == 0 ? half3(L(j - 3), L(j - 2), L(j - 1)) : P(i - 1, j - 2);
          put(i, j, v);
        }
      }
      break;
    // A 45 degree diagonal: the first row and column are smoothed from the neighbours, then each
    // sample repeats the one up and to the left.
    case 7:
      for (std::int64_t j = 0; j < N; ++j) {
        for (std::int64_t i = 0; i < N; ++i) {
          int v = 0;
          if (i == 0 && j == 0)
            v = half3(T(0), T(-1), L(0));
          else if (j == 0)
            v = half3(T(i - 2), T(i - 1), T(i));
          else if (i == 0)
            v = half3(L(j - 2), L(j - 1), L(j));
          else
            v = P(i - 1, j - 1);
          put(i, j, v);
        }
      }
      break;
    // Leans the other way, copying one right and two up. The last column has no such source inside
    // the block, so it is interpolated from samples above and to the right.
    case 8:
      for (std::int64_t j = 0; j < N; ++j) {
        for (std::int64_t i = 0; i < N; ++i) {
          int v = 0;
          if (j == 0) {
            v = half(T(i), T(i + 1));
          } else if (j == 1) {
            v = half3(T(i), T(i + 1), T(i + 2));
          } else if (i < N - 1) {
            v = P(i + 1, j - 2);
          } else {
            const std::int64_t h = j / 2;
            v = j % 2 == 0 ? half(T(N - 1 + h), T(N + h)) : half3(T(N - 1 + h), T(N + h), T(N + 1 + h));
          }
          put(i, j, v);
        }
      }
      break;
    default: break;  // 9 and above: the block keeps its samples
  }
  if (with_residual) return add_residual(r, pic, x, y, n, p);
  return {};
}

// Reads coefficients until one is marked last or the data runs out, then transforms them and adds
// the result to the predicted samples.
Read<void> MobiclipDecoder::add_residual(BitReader& r, Picture& pic, std::int64_t x, std::int64_t y, int n, int p) {
  std::int32_t M[64] = {};
  const std::uint8_t* Z = n == 4 ? SCAN4 : SCAN8;
  const std::int32_t* Q = n == 4 ? qtab4_.data() : qtab8_.data();
  const std::size_t cells = static_cast<std::size_t>(n) * static_cast<std::size_t>(n);
  const VlcTable& table = code_tables().run_level[static_cast<std::size_t>(coef_set_)];
  const auto& limits = ESCAPE_LIMITS[static_cast<std::size_t>(coef_set_)];
  std::size_t pos = 0;
  while (r.bits_left() > 0) {
    auto s = static_cast<unsigned>(r.read_vlc(table));
    bool last = (s >> 11) == 1;
    std::size_t run = (s >> 5) & 63;
    std::int32_t level = static_cast<std::int32_t>(s & 31);
    bool sign = true;
    // Level 0 is an escape: a 0 bit means a code with a raised level, 10 a code with a raised run,
    // and 11 the plain fields of 1, 6 and 12 bits.
    if (level == 0) {
      if (!r.bit()) {
        s = static_cast<unsigned>(r.read_vlc(table));
        last = (s >> 11) == 1;
        run = (s >> 5) & 63;
        // Continues where the direct codes stop: in set 0 with last 0 and run 0 they reach level
        // 12, so an escaped 3 means 15.
        level = static_cast<std::int32_t>(s & 31) + limits[64 * (last ? 1 : 0) + run];
      } else if (!r.bit()) {
        s = static_cast<unsigned>(r.read_vlc(table));
        last = (s >> 11) == 1;
        level = static_cast<std::int32_t>(s & 31);
        // The run is raised in the same way: in set 0 with last 0 and level 1, an escaped run of 2
        // becomes 29. The level must be known first, as it selects the entry.
        run = ((s >> 5) & 63) + limits[128 + 64 * (last ? 1 : 0) + static_cast<std::size_t>(level)];
      } else {
        last = r.bit();
        run = r.read(6);
        const auto raw = static_cast<std::int32_t>(r.read(12));
        // Two's complement in 12 bits, 4095 being -1; the value brings its own sign, so no sign
        // bit follows.
        level = raw >= 2048 ? raw - 4096 : raw;
        sign = false;
      }
    }
    if (sign && r.bit()) level = -level;
    pos += run;
    // Tested before the write, as added runs can carry pos well past the 16 or 64 cells.
    if (pos >= cells) return invalid("Mobiclip : coefficient hors du bloc");
    M[Z[pos]] = wrap(std::int64_t{level} * Q[pos]);
    if (last) break;
    ++pos;
  }
  // Leaves only after all coefficients are read, so an undrawn plane uses up the same bits as a
  // drawn one.
  if (!draws(p)) return {};
  // Rounds the later >> 6. The first coefficient reaches every sample with weight 1, so one
  // addition is enough: 224 becomes 256 and gives 4 instead of 3.
  M[0] = wrap(std::int64_t{M[0]} + 32);

  const auto one_pass = [&] {
    for (int row = 0; row < n; ++row) n == 4 ? transform4(M + 4 * row) : transform8(M + 8 * row);
  };
  one_pass();
  // The transposition lets the second pass work on rows too. It is not undone, so the scan tables'
  // cells count horizontal frequency by row and vertical by column.
  for (int i = 0; i < n; ++i)
    for (int j = i + 1; j < n; ++j) std::swap(M[n * i + j], M[n * j + i]);
  one_pass();

  const Plane pl = plane(pic, p);
  for (std::int64_t row = 0; row < n; ++row) {
    for (std::int64_t col = 0; col < n; ++col) {
      std::uint8_t& sample = pl.at(x + col, y + row);
      sample = static_cast<std::uint8_t>(std::clamp(sample + (M[n * row + col] >> 6), 0, 255));
    }
  }
  return {};
}

// Predicts one block by copying from an earlier picture, or splits it in two and calls itself for
// each part. Sizes and positions are in luma samples.
Read<void> MobiclipDecoder::predict_motion(BitReader& r, Picture& pic, std::int64_t w, std::int64_t h, int symbol,
                                           std::size_t index, std::int64_t x, std::int64_t y) {
  if (symbol >= 6) {
    // Parts halve from 16: the motion tables of blocks 2 samples wide hold no
    // split across the width, and those of blocks 2 samples high none across
    // the height, so the recursion ends at 2×2 whatever the stream says.
    const bool rows = symbol == 8;
    const std::int64_t pw = rows ? w : w - w / 2;
    const std::int64_t ph = rows ? h - h / 2 : h;
    const std::int64_t x2 = rows ? x : x + w / 2;
    const std::int64_t y2 = rows ? y + h / 2 : y;
    const VlcTable& table = motion_table(pw, ph);
    // The first part is read completely, including its own splits, before the symbol of the
    // second; swapping them would misread the stream.
    LUMO_TRY(predict_motion(r, pic, pw, ph, r.read_vlc(table), index, x, y));
    return predict_motion(r, pic, pw, ph, r.read_vlc(table), index, x2, y2);
  }

  // Every part starts from the macroblock's prediction in slot 0, not from the vector of the part
  // before.
  MotionVector v = vectors_[0];
  if (symbol != 0) {
    const auto dx = r.read_se();
    const auto dy = dx ? r.read_se() : std::nullopt;
    if (!dx || !dy) return invalid("Mobiclip : vecteur illisible");
    v = MotionVector{wrap(std::int64_t{v.x} + *dx), wrap(std::int64_t{v.y} + *dy)};
  }
  // All parts share one slot, so the last one decoded is what neighbouring macroblocks predict
  // from.
  vectors_[index] = v;

  // RING is added before subtracting so that the unsigned index cannot drop below zero. Symbol 0
  // refers to the previous picture, just as 1 does.
  const Picture& ref = pictures_[(current_ + RING - static_cast<std::size_t>(std::max(symbol, 1))) % RING];
  std::int64_t pw = width_;
  std::int64_t ph = height_;
  std::int64_t vx = v.x;
  std::int64_t vy = v.y;
  for (std::size_t p = 0; p < 3; ++p) {
    // Halved once, on reaching plane 1; plane 2 reuses these values.
    if (p == 1) {
      h >>= 1;
      pw >>= 1;
      vx >>= 1;
      vy >>= 1;
      ph >>= 1;
      x >>= 1;
      y >>= 1;
      w >>= 1;
    }
    // Vectors count half samples, and the shift rounds down: -3 gives -2 plus a half, that is
    // -1.5.
    const std::int64_t sx = x + (vx >> 1);
    const std::int64_t sy = y + (vy >> 1);
    // Rounding up on the far side includes the extra column or row that a half sample reads. The
    // test also runs for undrawn planes, so drawing fewer planes does not change which packets
    // fail.
    if (sx < 0 || sy < 0 || x + w + ((vx + 1) >> 1) > pw || y + h + ((vy + 1) >> 1) > ph)
      return invalid("Mobiclip : vecteur de mouvement hors de l'image");
    if (!draws(static_cast<int>(p))) continue;
    const std::uint8_t* src = ref.planes[p].data();
    std::uint8_t* dst = pic.planes[p].data();
    // 0 is a plain copy, 1 a half sample across, 2 one down, 3 both.
    const int frac = static_cast<int>((vx & 1) + 2 * (vy & 1));
    for (std::int64_t j = 0; j < h; ++j) {
      const std::uint8_t* s0 = src + (sy + j) * pw + sx;
      // The row below lies inside the plane only when the vector has a vertical
      // half sample; it is formed only then.
      const std::uint8_t* s1 = frac >= 2 ? s0 + pw : s0;
      std::uint8_t* d = dst + (y + j) * pw + x;
      // Each term is halved before adding, so no sum passes 255.
      switch (frac) {
        case 0: std::memcpy(d, s0, static_cast<std::size_t>(w)); break;
        // Halving first drops the low bits, so 255 and 255 give 254. A rounded mean would differ,
        // and the difference would build up through the pictures that copy from this one.
        case 1:
          for (std::int64_t i = 0; i < w; ++i) d[i] = static_cast<std::uint8_t>((s0[i] >> 1) + (s0[i + 1] >> 1));
          break;
        case 2:
          for (std::int64_t i = 0; i < w; ++i) d[i] = static_cast<std::uint8_t>((s0[i] >> 1) + (s1[i] >> 1));
          break;
        default:
          for (std::int64_t i = 0; i < w; ++i) {
            // Four samples are halved twice in pairs: four times 255 gives 127 + 127 = 254.
            const int top = ((s0[i] >> 1) + (s0[i + 1] >> 1)) >> 1;
            const int bottom = ((s1[i] >> 1) + (s1[i + 1] >> 1)) >> 1;
            d[i] = static_cast<std::uint8_t>(top + bottom);
          }
          break;
      }
    }
  }
  return {};
}

// Number 0 is one 8×8 residual; 1 to 15 pick the 4×4 blocks that have one, so number 1 (pattern 4)
// touches only the bottom-left block.
Read<void> MobiclipDecoder::add_inter_residual(BitReader& r, Picture& pic, std::int64_t x, std::int64_t y, int p) {
  const std::uint32_t k = r.read_ue();
  if (k == 0) return add_residual(r, pic, x, y, 8, p);
  if (k >= 16) return invalid("Mobiclip : blocs 4×4 {} invalides", k);
  const unsigned sub = INTER_SUBBLOCKS[k - 1];
  for (unsigned i = 0; i < 4; ++i)
    if ((sub >> i) & 1) LUMO_TRY(add_residual(r, pic, x + 4 * (i & 1), y + 4 * (i >> 1), 4, p));
  return {};
}

}  // namespace lumo::formats
