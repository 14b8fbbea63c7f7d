#include "formats/mobiclip.hpp"

#include <algorithm>
#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "formats/mods.hpp"
#include "support/mobiclip_clip.hpp"
#include "support/mods_writer.hpp"

namespace lumo::formats {
namespace {

using test::BitWriter;
using test::MobiclipWriter;
using test::ModsWriter;
using Rows = std::vector<std::vector<int>>;

template <typename T>
std::string message_of(const Read<T>& r) {
  return r ? std::string("(accepted)") : r.error().message();
}

MobiclipDecoder decoder(std::uint32_t width, std::uint32_t height) {
  return MobiclipDecoder::create(width, height).value();
}

std::uint32_t stride_of(const DecodedPicture& p, int plane) { return plane == 0 ? p.width : p.width / 2; }

// The w×h samples at (x, y) of a plane, row by row.
Rows block(const DecodedPicture& p, int plane, int x, int y, int w, int h) {
  Rows rows;
  const std::uint32_t stride = stride_of(p, plane);
  for (int j = 0; j < h; ++j) {
    std::vector<int> row;
    for (int i = 0; i < w; ++i)
      row.push_back(p.planes[static_cast<std::size_t>(plane)]
                            [static_cast<std::size_t>(y + j) * stride + static_cast<std::size_t>(x + i)]);
    rows.push_back(row);
  }
  return rows;
}

Rows flat(int w, int h, int value) {
  return Rows(static_cast<std::size_t>(h), std::vector<int>(static_cast<std::size_t>(w), value));
}

// An 8×8 block whose values run along one direction: sample (i, j) is
// `values[di × i + dj × j]`, counted from the smallest such sum. A directional
// prediction carries each value of its edge along its direction.
Rows along(const std::vector<int>& values, int di, int dj) {
  const int low = std::min(0, 7 * di) + std::min(0, 7 * dj);
  EXPECT_EQ(values.size(), static_cast<std::size_t>(std::max(0, 7 * di) + std::max(0, 7 * dj) - low + 1));
  Rows rows(8, std::vector<int>(8));
  for (int j = 0; j < 8; ++j)
    for (int i = 0; i < 8; ++i)
      rows[static_cast<std::size_t>(j)][static_cast<std::size_t>(i)] =
          values.at(static_cast<std::size_t>(di * i + dj * j - low));
  return rows;
}

// Copies of the planes, to compare a picture with an earlier one.
using Planes = std::array<std::vector<std::uint8_t>, 3>;
Planes copy(const DecodedPicture& p) {
  Planes out;
  for (std::size_t i = 0; i < 3; ++i) out[i].assign(p.planes[i].begin(), p.planes[i].end());
  return out;
}

// ---------------------------------------------------------------------------
// Creation, bit reader and code tables

TEST(MobiclipDecoder, Create) {
  const auto d = decoder(16, 16);
  EXPECT_EQ(d.vectors(), std::vector<MotionVector>(4));
  EXPECT_EQ(d.current(), 0u);
  EXPECT_EQ(d.quantizer(), 0);
  EXPECT_FALSE(d.bt601());
  EXPECT_FALSE(d.key());
  EXPECT_EQ(decoder(256, 192).vectors().size(), 19u);

  const struct {
    std::uint32_t w, h;
    std::string message;
  } refused[] = {
      {0, 16, "Mobiclip : dimensions 0×16 non multiples de 16"},
      {24, 16, "Mobiclip : dimensions 24×16 non multiples de 16"},
      {16, 0, "Mobiclip : dimensions 16×0 non multiples de 16"},
      {16, 8, "Mobiclip : dimensions 16×8 non multiples de 16"},
      {2064, 16, "Mobiclip : dimensions 2064×16 trop grandes (au plus 2048×2048)"},
      // Past 32 bits the area would wrap; the bound refuses it before any product.
      {0xFFFF0000u, 0xFFFF0000u, "Mobiclip : dimensions 4294901760×4294901760 trop grandes (au plus 2048×2048)"},
  };
  for (const auto& c : refused) EXPECT_EQ(message_of(MobiclipDecoder::create(c.w, c.h)), c.message);
  EXPECT_TRUE(MobiclipDecoder::create(2048, 2048).has_value());
}

TEST(BitReader, BitOrderPaddingAndEnd) {
  // The first bit is bit 7 of the second byte.
  const std::vector<std::uint8_t> a = {0x80, 0x00};
  BitReader ra(a);
  EXPECT_EQ(ra.read(9), 1u);
  const std::vector<std::uint8_t> b = {0x00, 0x80};
  BitReader rb(b);
  EXPECT_EQ(rb.read(1), 1u);

  // An odd packet gets a zero byte: its last byte is the low half of a word.
  const std::vector<std::uint8_t> odd = {0x12, 0x34, 0xAB};
  BitReader r(odd);
  EXPECT_EQ(r.bits_left(), 32);
  EXPECT_EQ(r.peek(32), 0x341200ABu);
  r.skip(28);
  EXPECT_EQ(r.read(8), 0xB0u) << "zero bits past the end";
  EXPECT_EQ(r.bits_left(), -4);
  r.skip(57);
  EXPECT_EQ(r.pos(), 40u) << "the position stops 8 bits past the end";
  EXPECT_EQ(r.bits_left(), -8);
  EXPECT_EQ(r.read(57), 0u);

  BitReader empty{Bytes{}};
  EXPECT_EQ(empty.bits_left(), 0);
  EXPECT_EQ(empty.read_ue(), BitReader::UNREADABLE);
}

TEST(BitReader, ExpGolomb) {
  const struct {
    std::vector<int> bits;  // as written, then zeros
    std::uint32_t ue;
    std::uint64_t pos;
  } cases[] = {
      {{1}, 0, 1}, {{0, 1, 0}, 1, 3}, {{0, 1, 1}, 2, 3}, {{0, 0, 1, 0, 0}, 3, 5}, {{0, 0, 0, 1, 1, 1, 1}, 14, 7},
  };
  for (const auto& c : cases) {
    BitWriter w;
    for (int b : c.bits) w.bit(b != 0);
    w.bits(0xFFFF, 16);
    const auto bytes = w.take();
    BitReader r(bytes);
    EXPECT_EQ(r.read_ue(), c.ue);
    EXPECT_EQ(r.pos(), c.pos);
  }

  // 28 zeros, a one and 28 zeros: 2^28 - 1 after 57 bits.
  {
    const auto bytes = BitWriter().zeros(28).bit(true).zeros(28).bits(0xFF, 8).take();
    BitReader r(bytes);
    EXPECT_EQ(r.read_ue(), (1u << 28) - 1);
    EXPECT_EQ(r.pos(), 57u);
  }
  // 29 zeros: unreadable, and the position stays.
  {
    const auto bytes = BitWriter().bit(true).zeros(29).bit(true).bits(0xFFFF, 16).take();
    BitReader r(bytes);
    r.skip(1);
    EXPECT_EQ(r.read_ue(), BitReader::UNREADABLE);
    EXPECT_EQ(r.pos(), 1u);
    EXPECT_EQ(r.read_se(), std::nullopt);
    EXPECT_EQ(r.pos(), 1u);
  }

  // read_se maps 0, 1, 2, 3, 4 to 0, 1, -1, 2, -2; the writer gives them back.
  BitWriter w;
  for (std::uint32_t k = 0; k < 5; ++k) w.ue(k);
  for (std::int32_t v : {-1000, 77, (1 << 27) - 1, -(1 << 27)}) w.se(v);
  const auto bytes = w.take();
  BitReader r(bytes);
  for (std::int32_t v : {0, 1, -1, 2, -2, -1000, 77, (1 << 27) - 1, -(1 << 27)}) EXPECT_EQ(r.read_se(), v);
}

TEST(CodeTables, CodesByHand) {
  const struct {
    const char* code;
    int table;  // -1: run-level set 0, else motion set 0 table
    int symbol;
  } cases[] = {
      {"000000000", -1, 0}, {"0000011", -1, 0}, {"10", -1, 1},   {"110", -1, 33}, {"1110", -1, 65}, {"1111", -1, 2},
      {"0111", -1, 2049},   {"00", 0, 1},       {"010", 0, 8},   {"011", 0, 9},   {"10000", 0, 4},  {"10001", 0, 3},
      {"1001", 0, 2},       {"1010", 0, 7},     {"10110", 0, 5}, {"10111", 0, 6}, {"11", 0, 0},
  };
  const CodeTables& tables = code_tables();
  EXPECT_EQ(&tables, &code_tables()) << "one set of tables for the process";
  for (const auto& c : cases) {
    BitWriter w;
    const std::string code = c.code;
    for (char ch : code) w.bit(ch == '1');
    w.bits(0x5A5A, 16);
    const auto bytes = w.take();
    BitReader r(bytes);
    const VlcTable& t = c.table < 0 ? tables.run_level[0] : tables.motion[0][static_cast<std::size_t>(c.table)];
    EXPECT_EQ(r.read_vlc(t), c.symbol) << code;
    EXPECT_EQ(r.pos(), code.size()) << code;
  }
}

TEST(CodeTables, CompleteAndSplitsEndAtTwoSamples) {
  const CodeTables& tables = code_tables();
  std::vector<const VlcTable*> all = {&tables.run_level[0], &tables.run_level[1]};
  for (const auto& set : tables.motion)
    for (const VlcTable& t : set) all.push_back(&t);
  for (const VlcTable* t : all) {
    ASSERT_EQ(t->entries.size(), std::size_t{1} << t->bits);
    for (const VlcEntry& e : t->entries) ASSERT_GT(e.length, 0) << "every peek resolves";
  }
  // Table 4 × index(height) + index(width), index 3 for a side of 2: no code
  // splits a block across a side of 2 samples, so motion splits stop at 2×2.
  for (const auto& set : tables.motion) {
    for (unsigned t = 0; t < 16; ++t) {
      for (const VlcEntry& e : set[t].entries) {
        if (t % 4 == 3) {
          EXPECT_TRUE(e.symbol < 6 || e.symbol == 8) << "table " << t;
        }
        if (t / 4 == 3) {
          EXPECT_NE(e.symbol, 8) << "table " << t;
        }
      }
    }
  }

  // vlc_from_lengths: each length takes the slots from a running 32-bit code
  // counter, which then moves by 2^(32 - length): 2 → slots 0-1, 1 → slots 2-5,
  // 3 → slot 6, 3 → slot 7.
  const std::uint8_t lengths[] = {2, 1, 3, 3};
  const std::uint8_t symbols[] = {5, 6, 7, 8};
  const VlcTable t = vlc_from_lengths(3, lengths, symbols);
  std::vector<int> got;
  for (const VlcEntry& e : t.entries) got.push_back(e.symbol);
  EXPECT_EQ(got, (std::vector<int>{5, 5, 6, 6, 6, 6, 7, 8}));
}

// ---------------------------------------------------------------------------
// Quantiser

TEST(MobiclipDecoder, SetQuantizer) {
  auto d = decoder(16, 16);
  EXPECT_EQ(message_of(d.set_quantizer(11)), "Mobiclip : quantificateur 11 hors limites");
  EXPECT_EQ(message_of(d.set_quantizer(162)), "Mobiclip : quantificateur 162 hors limites");
  EXPECT_EQ(message_of(d.set_quantizer(-5)), "Mobiclip : quantificateur -5 hors limites");
  EXPECT_EQ(d.quantizer(), 0) << "nothing changes on a refused quantiser";

  ASSERT_TRUE(d.set_quantizer(12).has_value());  // qp 2, qr 0
  EXPECT_EQ(d.quantizer(), 12);
  EXPECT_EQ(d.qtab4(), (std::array<std::int32_t, 16>{40, 52, 52, 40, 64, 40, 52, 52, 52, 52, 64, 40, 64, 52, 52, 64}));
  EXPECT_EQ(std::vector<std::int32_t>(d.qtab8().begin(), d.qtab8().begin() + 8),
            (std::vector<std::int32_t>{20, 19, 19, 25, 18, 25, 19, 24}));

  ASSERT_TRUE(d.set_quantizer(161).has_value());  // qp 26, qr 5
  EXPECT_EQ(d.qtab4()[0], 18 << 26);
  EXPECT_EQ(d.qtab4()[1], 23 << 26);
  EXPECT_EQ(d.qtab4()[4], 29 << 26);
  EXPECT_EQ(d.qtab8()[0], 36 << 24);
  EXPECT_EQ(d.qtab8()[4], 32 << 24);  // matrix index 9: both odd
}

// ---------------------------------------------------------------------------
// Intra pictures

// One 16×16 macroblock whose blocks 0 to 2 are coded (quantiser 36): block 0
// flat 98 (DC 128, level -6 through a level escape), block 1 with one column
// per value (DC from the left, plus a coefficient at matrix index 8), block 2
// with one row per value (DC from above, plus matrix index 1). Block 3 is left
// to `block3`, which writes its mode against the guess 3 of its neighbours.
void stripes_macroblock(MobiclipWriter& w, const std::function<void(MobiclipWriter&)>& block3,
                        bool code_block3 = false) {
  w.bit(true);                 // per-block modes
  w.ue(code_block3 ? 3 : 13);  // pattern 15 or 7
  w.ue(0).mode(3, 3).level_escape(0, true, 0, 3, true);
  w.ue(0).mode(3, 3).coef(0, false, 0, 3).coef(0, true, 1, 2);
  w.ue(0).mode(3, 3).coef(0, false, 0, 1).coef(0, true, 0, -3);
  block3(w);
  w.bits(3, 3);  // both chroma blocks DC
}

const std::vector<int> TOP_RIGHT = {127, 125, 120, 117, 109, 106, 101, 99};  // each row of block 1
const std::vector<int> BOTTOM_LEFT = {82, 85, 92, 98, 108, 114, 121, 124};   // each row of block 2

// The luma of a stripes macroblock with block 3 given.
Rows stripes_luma(const Rows& block3) {
  Rows rows;
  for (int j = 0; j < 16; ++j) {
    std::vector<int> row;
    for (int i = 0; i < 8; ++i) row.push_back(j < 8 ? 98 : BOTTOM_LEFT[static_cast<std::size_t>(j - 8)]);
    for (int i = 0; i < 8; ++i)
      row.push_back(j < 8 ? TOP_RIGHT[static_cast<std::size_t>(i)]
                          : block3[static_cast<std::size_t>(j - 8)][static_cast<std::size_t>(i)]);
    rows.push_back(row);
  }
  return rows;
}

TEST(MobiclipIntra, EveryPredictionModeOfAnEightBlock) {
  const struct {
    int mode;
    Rows block3;
  } cases[] = {
      {0, Rows(8, TOP_RIGHT)},
      {1, along(BOTTOM_LEFT, 0, 1)},
      // Plane with d = -3: B = 124, R = 99.
      {2,
       {{105, 105, 104, 104, 101, 101, 100, 100},
        {106, 106, 105, 105, 102, 102, 101, 101},
        {109, 109, 107, 107, 104, 103, 102, 102},
        {111, 111, 109, 108, 106, 105, 103, 103},
        {116, 114, 112, 111, 108, 107, 105, 103},
        {118, 116, 114, 112, 110, 108, 106, 104},
        {121, 119, 116, 114, 112, 110, 107, 105},
        {122, 120, 117, 115, 113, 111, 108, 106}}},
      // DC: (2 × (904 + 824) / 16 + 1) / 2.
      {3, flat(8, 8, 108)},
      // From the left column, clamped to its last sample below the block.
      {4,
       along({84, 86, 89, 92, 95, 99, 103, 107, 111, 114, 118, 120, 123, 123, 124, 124, 124, 124, 124, 124, 124, 124},
             1, 2)},
      {5, along({123, 120, 118, 114, 111, 107, 103, 99, 95, 92, 89, 86, 84, 87, 90, 101, 119, 124, 121, 116, 110, 106},
                1, -2)},
      {6,
       along({114, 107, 99, 92, 86, 87, 101, 113, 119, 126, 124, 123, 121, 119, 116, 113, 110, 108, 106, 104, 102, 100},
             2, -1)},
      {7, along({120, 114, 107, 99, 92, 86, 87, 101, 119, 124, 121, 116, 110, 106, 102}, 1, -1)},
      // The top row beyond the block is clamped to the plane's last column (99).
      {8, along({126, 124, 123, 121, 119, 116, 113, 110, 108, 106, 104, 102, 100, 100, 99, 99, 99, 99, 99, 99, 99, 99},
                2, 1)},
  };
  for (const auto& c : cases) {
    MobiclipWriter w;
    w.key(false, 0, 36);
    stripes_macroblock(w, [&](MobiclipWriter& b) {
      b.mode(c.mode, 3);
      if (c.mode == 2) b.se(-3);
    });
    const auto packet = w.take();
    auto d = decoder(16, 16);
    const auto pic = d.decode(packet);
    ASSERT_TRUE(pic.has_value()) << "mode " << c.mode << ": " << pic.error().message();
    EXPECT_EQ(block(*pic, 0, 0, 0, 16, 16), stripes_luma(c.block3)) << "mode " << c.mode;
    EXPECT_EQ(block(*pic, 1, 0, 0, 8, 8), flat(8, 8, 128));
    EXPECT_EQ(block(*pic, 2, 0, 0, 8, 8), flat(8, 8, 128));
    EXPECT_TRUE(pic->key);
    EXPECT_TRUE(pic->ycgco);
    EXPECT_EQ(d.current(), 1u);
    EXPECT_EQ(d.quantizer(), 36);
  }
}

TEST(MobiclipIntra, FourBlocksWithModesGuessedFromTheirNeighbours) {
  MobiclipWriter w;
  w.key(false, 0, 36);
  stripes_macroblock(
      w,
      [](MobiclipWriter& b) {
        b.ue(4);                           // sub-blocks: only the first carries a residual
        b.mode(7, 3).coef(0, true, 0, 1);  // (8, 8): mode 7, plus 10 everywhere
        b.mode(4, 3);                      // (12, 8): above 3, left 7; the left column clamped at its row 3
        b.mode(5, 3);                      // (8, 12): above 7, left 3
        b.mode(6, 4);                      // (12, 12): above 4, left 5
      },
      true);
  auto d = decoder(16, 16);
  const auto pic = d.decode(w.take());
  ASSERT_TRUE(pic.has_value()) << pic.error().message();
  EXPECT_EQ(block(*pic, 0, 8, 8, 8, 8), (Rows{{111, 129, 134, 131, 133, 132, 132, 126},
                                              {97, 111, 129, 134, 132, 126, 120, 116},
                                              {96, 97, 111, 129, 120, 116, 111, 111},
                                              {102, 96, 97, 111, 111, 111, 111, 111},
                                              {103, 102, 100, 98, 111, 111, 111, 111},
                                              {111, 107, 103, 102, 108, 111, 111, 111},
                                              {118, 114, 111, 107, 102, 111, 111, 111},
                                              {123, 120, 118, 114, 102, 108, 111, 111}}));

  // A block in the first column has no left neighbour in the context: block 2
  // guesses from block 0 (3) alone, not from block 1 (1). Everything is 128.
  MobiclipWriter v;
  v.key(false, 0, 12).bit(true).ue(0);
  v.mode(3, 3).mode(1, 3).mode(3, 3).mode(3, 1).bits(3, 3);
  auto e = decoder(16, 16);
  const auto flat_pic = e.decode(v.take());
  ASSERT_TRUE(flat_pic.has_value()) << flat_pic.error().message();
  EXPECT_EQ(block(*flat_pic, 0, 0, 0, 16, 16), flat(16, 16, 128));
}

TEST(MobiclipIntra, PlanePredictionOfWholeMacroblocks) {
  // 16×32: the stripes macroblock (block 3 from above), then one predicted as
  // a 16×16 plane, its chroma blocks as 8×8 planes. The left column of the
  // lower macroblock is its own first column, read as it is being written.
  const Rows luma = {{61, 95, 98, 101, 104, 107, 111, 114, 118, 121, 121, 123, 122, 124, 125, 127},
                     {57, 89, 92, 95, 99, 102, 105, 108, 113, 115, 116, 118, 118, 119, 120, 123},
                     {54, 84, 87, 90, 94, 97, 100, 103, 108, 110, 111, 113, 113, 115, 116, 119},
                     {50, 78, 81, 85, 88, 91, 94, 98, 102, 105, 106, 108, 108, 110, 112, 114},
                     {46, 72, 76, 79, 82, 86, 89, 92, 96, 99, 101, 103, 104, 106, 107, 110},
                     {42, 66, 70, 73, 77, 80, 83, 87, 91, 94, 95, 98, 99, 101, 103, 106},
                     {38, 61, 64, 67, 71, 74, 78, 81, 85, 88, 90, 93, 94, 96, 98, 101},
                     {34, 55, 58, 62, 65, 69, 72, 76, 80, 83, 85, 88, 89, 92, 94, 97},
                     {31, 50, 53, 57, 60, 64, 67, 71, 75, 78, 80, 83, 85, 87, 90, 93},
                     {27, 44, 47, 51, 54, 58, 61, 65, 69, 72, 75, 78, 80, 83, 85, 88},
                     {23, 38, 42, 45, 49, 52, 56, 59, 63, 67, 70, 73, 75, 78, 81, 84},
                     {19, 32, 36, 39, 43, 47, 50, 54, 58, 61, 64, 67, 70, 73, 76, 80},
                     {15, 26, 30, 34, 37, 41, 45, 48, 52, 56, 59, 62, 65, 69, 72, 75},
                     {11, 21, 24, 28, 32, 35, 39, 43, 47, 50, 54, 57, 60, 64, 67, 71},
                     {8, 15, 19, 23, 27, 30, 34, 38, 42, 45, 49, 53, 56, 60, 63, 67},
                     {4, 10, 13, 17, 21, 25, 28, 32, 36, 40, 44, 47, 51, 55, 59, 63}};
  const Rows chroma_minus2 = {{64, 104, 112, 120, 128, 136, 144, 152}, {56, 92, 100, 108, 115, 123, 131, 139},
                              {48, 80, 87, 95, 103, 111, 119, 127},    {40, 68, 75, 83, 91, 99, 106, 114},
                              {32, 55, 63, 71, 78, 86, 94, 102},       {24, 43, 51, 59, 66, 74, 81, 89},
                              {16, 31, 39, 46, 54, 61, 69, 77},        {8, 19, 27, 34, 42, 49, 57, 64}};
  const Rows chroma_plus7 = {{64, 104, 113, 121, 129, 137, 146, 154}, {56, 93, 101, 110, 118, 127, 135, 144},
                             {49, 82, 90, 99, 108, 116, 125, 134},    {41, 70, 79, 88, 97, 106, 115, 124},
                             {33, 59, 68, 77, 86, 95, 104, 113},      {25, 47, 56, 66, 75, 84, 94, 103},
                             {18, 36, 46, 55, 65, 74, 84, 93},        {10, 25, 34, 44, 54, 64, 73, 83}};
  for (const bool bt601 : {false, true}) {
    MobiclipWriter w;
    w.key(bt601, 0, 36);
    stripes_macroblock(w, [](MobiclipWriter& b) { b.mode(0, 3); });
    w.bit(false).ue(0).bits(2, 3).se(5);  // one mode for the macroblock: plane, d = 5
    w.bits(2, 3).se(-2).se(7);            // chroma planes, first plane then second
    const auto packet = w.take();
    auto d = decoder(16, 32);
    const auto pic = d.decode(packet);
    ASSERT_TRUE(pic.has_value()) << pic.error().message();
    EXPECT_EQ(block(*pic, 0, 0, 16, 16, 16), luma);
    // Without the BT.601 flag plane 2 comes first in the stream, with it plane 1.
    EXPECT_EQ(block(*pic, bt601 ? 1 : 2, 0, 8, 8, 8), chroma_minus2) << bt601;
    EXPECT_EQ(block(*pic, bt601 ? 2 : 1, 0, 8, 8, 8), chroma_plus7) << bt601;
    EXPECT_EQ(pic->ycgco, !bt601);
    EXPECT_EQ(d.bt601(), bt601);
  }
}

TEST(MobiclipIntra, EdgesOfThePlane) {
  // Mode 0 in the first row keeps the row and copies it down; mode 1 in the
  // first column does the same sideways. The slot's earlier content is what
  // they keep: here the picture decoded six pictures before.
  MobiclipWriter first;
  first.key(false, 0, 36).bit(false).ue(7).bits(3, 3).ue(0).coef(0, true, 0, 2).bits(3, 3);  // flat 138
  const auto flat138 = first.take();
  for (const int mode : {0, 1}) {
    auto d = decoder(16, 16);
    ASSERT_TRUE(d.decode(flat138).has_value());
    for (int i = 0; i < 5; ++i) {
      MobiclipWriter other;
      other.key(false, 0, 12).bit(false).ue(0).bits(3, 3).bits(3, 3);  // flat 128
      ASSERT_TRUE(d.decode(other.take()).has_value());
    }
    MobiclipWriter w;
    w.key(false, 0, 12).bit(false).ue(0).bits(static_cast<unsigned>(mode), 3).bits(static_cast<unsigned>(mode), 3);
    const auto pic = d.decode(w.take());
    ASSERT_TRUE(pic.has_value()) << pic.error().message();
    EXPECT_EQ(block(*pic, 0, 0, 0, 16, 16), flat(16, 16, 138)) << "mode " << mode;
    EXPECT_EQ(block(*pic, 1, 0, 0, 8, 8), flat(8, 8, 128));
  }

  // DC at (0, 16) uses only the row above; at (16, 0) only the left column.
  MobiclipWriter w;
  w.key(false, 0, 36);
  w.bit(false).ue(7).bits(3, 3).ue(0).coef(0, true, 0, -3).bits(3, 3);  // macroblock (0, 0): 113
  w.bit(false).ue(0).bits(3, 3).bits(3, 3);                             // (16, 0): from the left
  w.bit(false).ue(0).bits(3, 3).bits(3, 3);                             // (0, 16): from above
  w.bit(false).ue(0).bits(3, 3).bits(3, 3);                             // (16, 16): both
  auto d = decoder(32, 32);
  const auto pic = d.decode(w.take());
  ASSERT_TRUE(pic.has_value()) << pic.error().message();
  EXPECT_EQ(block(*pic, 0, 0, 0, 32, 32), flat(32, 32, 113));
}

TEST(MobiclipIntra, ResidualCodesAndEscapes) {
  // The 4×4 block at (0, 0), DC 128 plus one residual, quantiser 36.
  const struct {
    const char* what;
    int coef_set;
    std::function<void(MobiclipWriter&)> residual;
    std::vector<int> samples;
  } cases[] = {
      {"plain codes",
       0,
       [](MobiclipWriter& w) { w.coef(0, false, 0, 2).coef(0, true, 2, -1); },
       {138, 138, 138, 138, 158, 158, 158, 158, 158, 158, 158, 158, 138, 138, 138, 138}},
      {"level escape: 2 + 6 at run 1",
       0,
       [](MobiclipWriter& w) { w.level_escape(0, false, 1, 2, false).coef(0, true, 0, 1); },
       {245, 193, 89, 37, 239, 187, 83, 31, 226, 174, 70, 18, 219, 167, 63, 11}},
      {"run escape after the short escape code: run 0 + 11",
       0,
       [](MobiclipWriter& w) { w.run_escape(0, false, 0, 2, true, true).coef(0, true, 0, 1); },
       {116, 132, 164, 100, 152, 100, 116, 144, 144, 116, 100, 152, 100, 164, 132, 116}},
      {"fixed escape",
       0,
       [](MobiclipWriter& w) { w.coef(0, false, 0, 1).fixed_escape(0, true, 3, -300); },
       {0, 0, 255, 255, 0, 0, 255, 255, 255, 255, 0, 0, 255, 255, 0, 0}},
      {"fixed escape, largest level, clamped", 0, [](MobiclipWriter& w) { w.fixed_escape(0, true, 0, 2047, true); },
       std::vector<int>(16, 255)},
      {"second coefficient set: 1, then 1 + 7 after a level escape",
       1,
       [](MobiclipWriter& w) { w.coef(1, false, 0, 1).level_escape(1, true, 0, 1, false); },
       {255, 197, 80, 21, 255, 197, 80, 21, 255, 197, 80, 21, 255, 197, 80, 21}},
  };
  for (const auto& c : cases) {
    MobiclipWriter w;
    w.key(false, c.coef_set, 36).bit(false).ue(7).bits(3, 3);  // block 0 coded, DC for every block
    w.ue(4);                                                   // its first 4×4 block carries a residual
    c.residual(w);
    w.bits(3, 3);
    auto d = decoder(16, 16);
    const auto pic = d.decode(w.take());
    ASSERT_TRUE(pic.has_value()) << c.what << ": " << pic.error().message();
    const Rows got = block(*pic, 0, 0, 0, 4, 4);
    std::vector<int> samples;
    for (const auto& row : got) samples.insert(samples.end(), row.begin(), row.end());
    EXPECT_EQ(samples, c.samples) << c.what;
    EXPECT_EQ(d.coef_set(), c.coef_set);
  }
}

TEST(MobiclipIntra, DequantisationAndTransformWrapAround) {
  // At quantiser 161 (reached by an inter delta) the factors are 18 << 26 and
  // 23 << 26 for the first two scan positions and 18 << 26 for the fourth.
  // 32 × 18 << 26 and -64 × 23 << 26 are multiples of 2^32, so they vanish;
  // 16 × 18 << 26 is -2^31, and two of them in one row sum to 0 in the
  // transform. Either way the block stays 128.
  const std::function<void(MobiclipWriter&)> residuals[] = {
      [](MobiclipWriter& w) { w.fixed_escape(0, false, 0, 32).fixed_escape(0, true, 0, -64); },
      [](MobiclipWriter& w) { w.fixed_escape(0, false, 0, 16).fixed_escape(0, true, 2, 16); },
  };
  for (const auto& residual : residuals) {
    MobiclipWriter key;
    key.key(false, 0, 63).bit(false).ue(0).bits(3, 3).bits(3, 3);
    MobiclipWriter inter;
    inter.inter(98).motion(0, 0, 6);  // quantiser 161, an intra macroblock
    inter.ue(7).bits(3, 3).ue(4);
    residual(inter);
    inter.bits(3, 3);
    auto d = decoder(16, 16);
    ASSERT_TRUE(d.decode(key.take()).has_value());
    const auto pic = d.decode(inter.take());
    ASSERT_TRUE(pic.has_value()) << pic.error().message();
    EXPECT_EQ(d.quantizer(), 161);
    EXPECT_EQ(block(*pic, 0, 0, 0, 16, 16), flat(16, 16, 128));
    EXPECT_FALSE(pic->key);
  }
}

TEST(MobiclipIntra, Errors) {
  const struct {
    const char* what;
    std::uint32_t width;
    std::function<void(MobiclipWriter&)> stream;
    std::string message;
  } cases[] = {
      {"quantiser 11", 16, [](MobiclipWriter& w) { w.key(false, 0, 11); }, "Mobiclip : quantificateur 11 hors limites"},
      {"8×8 pattern 64", 16, [](MobiclipWriter& w) { w.key(false, 0, 12).bit(false).ue(64); },
       "Mobiclip : blocs 8×8 64 invalides"},
      {"8×8 pattern unreadable", 16, [](MobiclipWriter& w) { w.key(false, 0, 12).bit(true).zeros(40); },
       "Mobiclip : blocs 8×8 4294967295 invalides"},
      {"4×4 pattern 17", 16, [](MobiclipWriter& w) { w.key(false, 0, 12).bit(false).ue(7).bits(3, 3).ue(17); },
       "Mobiclip : blocs 4×4 17 invalides"},
      {"4×4 pattern unreadable", 16,
       [](MobiclipWriter& w) { w.key(false, 0, 12).bit(false).ue(7).bits(3, 3).zeros(40); },
       "Mobiclip : blocs 4×4 4294967295 invalides"},
      {"plane unreadable", 16, [](MobiclipWriter& w) { w.key(false, 0, 12).bit(false).ue(0).bits(2, 3).zeros(40); },
       "Mobiclip : prédiction plane illisible"},
      {"4×4 coefficient past the block", 16,
       [](MobiclipWriter& w) { w.key(false, 0, 12).bit(false).ue(7).bits(3, 3).ue(4).fixed_escape(0, true, 16, 1); },
       "Mobiclip : coefficient hors du bloc"},
      {"8×8 coefficient past the block", 16,
       [](MobiclipWriter& w) {
         w.key(false, 0, 12).bit(false).ue(7).bits(3, 3).ue(0).fixed_escape(0, false, 63, 1).coef(0, true, 0, 1);
       },
       "Mobiclip : coefficient hors du bloc"},
      {"second macroblock", 32,
       [](MobiclipWriter& w) { w.key(false, 0, 12).bit(false).ue(0).bits(3, 3).bits(3, 3).bit(false).ue(70); },
       "Mobiclip : blocs 8×8 70 invalides"},
  };
  for (const auto& c : cases) {
    MobiclipWriter w;
    c.stream(w);
    w.zeros(16);
    auto d = decoder(c.width, 16);
    EXPECT_EQ(message_of(d.decode(w.take())), c.message) << c.what;
    EXPECT_EQ(d.current(), 0u) << c.what;
  }

  // The size check: two bits per macroblock, the packet rounded up to a word.
  auto d = decoder(16, 16);
  EXPECT_EQ(message_of(d.decode(Bytes{})), "Mobiclip : paquet trop court (0 octets)");
  const std::vector<std::uint8_t> one = {0x80};  // passes the check, then a vector of zero bits
  EXPECT_EQ(message_of(d.decode(one)), "Mobiclip : vecteur illisible");
  auto big = decoder(256, 192);  // 192 macroblocks: 384 bits
  EXPECT_EQ(message_of(big.decode(std::vector<std::uint8_t>(46))), "Mobiclip : paquet trop court (46 octets)");
  // 47 bytes are rounded up to 48.
  EXPECT_EQ(message_of(big.decode(std::vector<std::uint8_t>(47))), "Mobiclip : quantificateur illisible");
}

// ---------------------------------------------------------------------------
// Inter pictures

// The w×h block at (x, y) of a plane of `ref` moved by (vx, vy) half samples
// of that plane, by the half-sample rules.
Rows moved(const Planes& ref, std::uint32_t width, int plane, int x, int y, int w, int h, int vx, int vy) {
  const int stride = static_cast<int>(plane == 0 ? width : width / 2);
  const auto& src = ref[static_cast<std::size_t>(plane)];
  const auto s = [&](int i, int j) {
    return static_cast<int>(src[static_cast<std::size_t>((y + (vy >> 1) + j) * stride + x + (vx >> 1) + i)]);
  };
  Rows rows;
  for (int j = 0; j < h; ++j) {
    std::vector<int> row;
    for (int i = 0; i < w; ++i) {
      const int right = (s(i, j) >> 1) + (s(i + 1, j) >> 1);
      const int down = (s(i, j) >> 1) + (s(i, j + 1) >> 1);
      const int below_right = (s(i, j + 1) >> 1) + (s(i + 1, j + 1) >> 1);
      switch ((vx & 1) + 2 * (vy & 1)) {
        case 0: row.push_back(s(i, j)); break;
        case 1: row.push_back(right); break;
        case 2: row.push_back(down); break;
        default: row.push_back((right >> 1) + (below_right >> 1)); break;
      }
    }
    rows.push_back(row);
  }
  return rows;
}

Rows region(const Planes& p, std::uint32_t width, int plane, int x, int y, int w, int h) {
  return moved(p, width, plane, x, y, w, h, 0, 0);
}

// A key picture of 32×32: the stripes macroblock (block 3 from above), then
// one copied from the left (99 everywhere), then two 16×16 planes with chroma
// planes, which give the lower half varied luma and chroma.
std::vector<std::uint8_t> reference_32() {
  MobiclipWriter w;
  w.key(false, 0, 36);
  stripes_macroblock(w, [](MobiclipWriter& b) { b.mode(0, 3); });
  w.bit(false).ue(0).bits(1, 3).bits(3, 3);
  w.bit(false).ue(0).bits(2, 3).se(5).bits(2, 3).se(-2).se(7);
  w.bit(false).ue(0).bits(2, 3).se(-3).bits(2, 3).se(1).se(-4);
  return w.take();
}

// The motion of one luma block: its place, size and vector.
struct Move {
  int x, y, w, h, vx, vy;
};

MobiclipWriter& copy_macroblock(MobiclipWriter& w) { return w.motion(0, 0, 0).ue(0); }

TEST(MobiclipInter, MotionCompensation) {
  const struct {
    const char* what;
    std::function<void(MobiclipWriter&)> stream;  // after the header, quantiser delta 0
    std::vector<Move> moves;                      // everything else is copied
    std::vector<MotionVector> vectors;            // the motion context afterwards, when given
  } cases[] = {
      {"every macroblock copied",
       [](MobiclipWriter& w) {
         for (int i = 0; i < 4; ++i) copy_macroblock(w);
       },
       {},
       {{0, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 0}}},
      {"whole sample to the right",
       [](MobiclipWriter& w) {
         w.motion(0, 0, 1).se(2).se(0).ue(0);
         for (int i = 0; i < 3; ++i) copy_macroblock(w);
       },
       {{0, 0, 16, 16, 2, 0}},
       {}},
      {"half sample to the right, 1 in chroma",
       [](MobiclipWriter& w) {
         w.motion(0, 0, 1).se(3).se(0).ue(0);
         for (int i = 0; i < 3; ++i) copy_macroblock(w);
       },
       {{0, 0, 16, 16, 3, 0}},
       {}},
      {"both half samples in luma, a whole row up in chroma",
       [](MobiclipWriter& w) {
         copy_macroblock(copy_macroblock(w));
         w.motion(0, 0, 1).se(1).se(-3).ue(0);
         copy_macroblock(w);
       },
       {{0, 16, 16, 16, 1, -3}},
       {}},
      {"(-1, -1) stays (-1, -1) in chroma",
       [](MobiclipWriter& w) {
         for (int i = 0; i < 3; ++i) copy_macroblock(w);
         w.motion(0, 0, 1).se(-1).se(-1).ue(0);
       },
       {{16, 16, 16, 16, -1, -1}},
       {}},
      // Macroblock 2 is predicted from the median of (0, 0), (2, 4) and (-2, 6).
      {"vectors predicted from the row above",
       [](MobiclipWriter& w) {
         w.motion(0, 0, 1).se(2).se(4).ue(0);
         w.motion(0, 0, 1).se(-2).se(6).ue(0);
         w.motion(0, 0, 1).se(0).se(-6).ue(0);
         copy_macroblock(w);
       },
       {{0, 0, 16, 16, 2, 4}, {16, 0, 16, 16, -2, 6}, {0, 16, 16, 16, 0, -2}},
       {{0, 0}, {0, 0}, {0, -2}, {0, 0}, {0, 0}}},
      // The last part's vector stays: macroblock 2 is predicted from the
      // median of (0, 0), (0, 3) and (0, 4).
      {"split into top and bottom halves, from table 4",
       [](MobiclipWriter& w) {
         w.motion(0, 0, 8).motion(0, 4, 1).se(2).se(0).motion(0, 4, 1).se(0).se(3).ue(0);
         w.motion(0, 0, 1).se(0).se(4).ue(0);
         w.motion(0, 0, 1).se(0).se(-5).ue(0);
         copy_macroblock(w);
       },
       {{0, 0, 16, 8, 2, 0}, {0, 8, 16, 8, 0, 3}, {16, 0, 16, 16, 0, 4}, {0, 16, 16, 16, 0, -2}},
       {{0, 0}, {0, 0}, {0, -2}, {0, 0}, {0, 0}}},
      // Parts write (2, 2), then the predictor (0, 0), then (-2, 0), which
      // stays: macroblock 2 is predicted from (0, 0), (-2, 0) and (-4, 0).
      {"split into left and right halves, the left one split again",
       [](MobiclipWriter& w) {
         w.motion(0, 0, 9);
         w.motion(0, 1, 8).motion(0, 5, 1).se(2).se(2).motion(0, 5, 0);  // left 8×16: two 8×8
         w.motion(0, 1, 1).se(-2).se(0);                                 // right 8×16
         w.ue(0);
         w.motion(0, 0, 1).se(-4).se(0).ue(0);
         w.motion(0, 0, 1).se(2).se(0).ue(0);
         copy_macroblock(w);
       },
       {{0, 0, 8, 8, 2, 2}, {8, 0, 8, 16, -2, 0}, {16, 0, 16, 16, -4, 0}},
       {}},
  };
  auto d = decoder(32, 32);
  const auto key = d.decode(reference_32());
  ASSERT_TRUE(key.has_value()) << key.error().message();
  const Planes ref = copy(*key);
  // The upper half of the reference, by hand.
  EXPECT_EQ(region(ref, 32, 0, 0, 0, 16, 16), stripes_luma(Rows(8, TOP_RIGHT)));
  EXPECT_EQ(region(ref, 32, 0, 16, 0, 16, 16), flat(16, 16, 99));

  for (const auto& c : cases) {
    auto inter = decoder(32, 32);
    ASSERT_TRUE(inter.decode(reference_32()).has_value());
    MobiclipWriter w;
    w.inter(0);
    c.stream(w);
    const auto pic = inter.decode(w.take());
    ASSERT_TRUE(pic.has_value()) << c.what << ": " << pic.error().message();
    EXPECT_FALSE(pic->key);
    Planes expected = ref;
    for (const Move& m : c.moves) {
      for (int plane = 0; plane < 3; ++plane) {
        const int k = plane == 0 ? 0 : 1;
        const Rows rows = moved(ref, 32, plane, m.x >> k, m.y >> k, m.w >> k, m.h >> k, m.vx >> k, m.vy >> k);
        const int stride = plane == 0 ? 32 : 16;
        for (std::size_t j = 0; j < rows.size(); ++j)
          for (std::size_t i = 0; i < rows[j].size(); ++i)
            expected[static_cast<std::size_t>(plane)]
                    [static_cast<std::size_t>(((m.y >> k) + static_cast<int>(j)) * stride + (m.x >> k)) + i] =
                        static_cast<std::uint8_t>(rows[j][i]);
      }
    }
    EXPECT_EQ(copy(*pic), expected) << c.what;
    if (!c.vectors.empty()) {
      EXPECT_EQ(inter.vectors(), c.vectors) << c.what;
    }
  }
}

TEST(MobiclipInter, HalfSamplesByHand) {
  // Row 0 of the reference is 98 × 8, 127, 125, 120, 117, 109, 106, 101, 99, then 99.
  const struct {
    int vx;
    std::vector<int> row0;
  } cases[] = {
      {2, {98, 98, 98, 98, 98, 98, 98, 127, 125, 120, 117, 109, 106, 101, 99, 99}},
      // Each term is halved before the sum: 99 and 99 give 98.
      {3, {98, 98, 98, 98, 98, 98, 112, 125, 122, 118, 112, 107, 103, 99, 98, 98}},
  };
  for (const auto& c : cases) {
    auto d = decoder(32, 32);
    ASSERT_TRUE(d.decode(reference_32()).has_value());
    MobiclipWriter w;
    w.inter(0).motion(0, 0, 1).se(c.vx).se(0).ue(0);
    for (int i = 0; i < 3; ++i) copy_macroblock(w);
    const auto pic = d.decode(w.take());
    ASSERT_TRUE(pic.has_value()) << pic.error().message();
    EXPECT_EQ(block(*pic, 0, 0, 0, 16, 1), Rows{c.row0}) << c.vx;
  }
}

// A 16×16 key picture of luma 128 + 5 × level (quantiser 36) and chroma 128.
std::vector<std::uint8_t> flat_key(int level, bool bt601 = false, int coef_set = 0) {
  MobiclipWriter w;
  w.key(bt601, coef_set, 36).bit(false);
  if (level == 0) {
    w.ue(0).bits(3, 3);
  } else {
    w.ue(7).bits(3, 3).ue(0).coef(coef_set, true, 0, level);
  }
  w.bits(3, 3);
  return w.take();
}

TEST(MobiclipInter, ReferencesUpToFivePicturesBack) {
  // Six key pictures fill the ring (slots 0 to 5), then an inter picture
  // goes into slot 0 again and copies the picture `symbol` steps back.
  const struct {
    int symbol;
    int luma;
  } cases[] = {{0, 143}, {1, 143}, {2, 138}, {3, 133}, {4, 123}, {5, 118}};
  for (const auto& c : cases) {
    auto d = decoder(16, 16);
    for (int level : {-3, -2, -1, 1, 2, 3}) ASSERT_TRUE(d.decode(flat_key(level)).has_value());
    EXPECT_EQ(d.current(), 0u);
    MobiclipWriter w;
    w.inter(0).motion(0, 0, c.symbol);
    if (c.symbol != 0) w.se(0).se(0);
    w.ue(0);
    const auto pic = d.decode(w.take());
    ASSERT_TRUE(pic.has_value()) << pic.error().message();
    EXPECT_EQ(block(*pic, 0, 0, 0, 16, 16), flat(16, 16, c.luma)) << "symbol " << c.symbol;
    EXPECT_EQ(d.current(), 1u);
  }

  // Before any key picture the ring is zero and the quantiser 0.
  auto d = decoder(16, 16);
  MobiclipWriter w;
  w.inter(12).motion(0, 0, 0).ue(0);
  const auto pic = d.decode(w.take());
  ASSERT_TRUE(pic.has_value()) << pic.error().message();
  EXPECT_EQ(block(*pic, 0, 0, 0, 16, 16), flat(16, 16, 0));
  EXPECT_EQ(d.quantizer(), 12);
}

TEST(MobiclipInter, ResidualsAndIntraMacroblocks) {
  const struct {
    const char* what;
    bool bt601;
    int coef_set;  // of the key picture; inter pictures always use set 0
    std::function<void(MobiclipWriter&)> stream;
    int plane, x, y, size;  // the block that becomes 138; the rest stays 128
  } cases[] = {
      {"8×8 luma residual", false, 0, [](MobiclipWriter& w) { w.ue(3).ue(0).coef(0, true, 0, 2); }, 0, 0, 0, 8},
      {"coefficient set 0 after a key picture of set 1", false, 1,
       [](MobiclipWriter& w) { w.ue(3).ue(0).coef(0, true, 0, 2); }, 0, 0, 0, 8},
      {"4×4 residual in the second block", false, 0, [](MobiclipWriter& w) { w.ue(5).ue(1).coef(0, true, 0, 1); }, 0, 8,
       4, 4},
      {"first chroma residual: plane 2", false, 0, [](MobiclipWriter& w) { w.ue(17).ue(0).coef(0, true, 0, 2); }, 2, 0,
       0, 8},
      {"first chroma residual with BT.601: plane 1", true, 0,
       [](MobiclipWriter& w) { w.ue(17).ue(0).coef(0, true, 0, 2); }, 1, 0, 0, 8},
      {"second chroma residual with BT.601: plane 2", true, 0,
       [](MobiclipWriter& w) { w.ue(31).ue(0).coef(0, true, 0, 2); }, 2, 0, 0, 8},
      // A damaged residual is skipped and the next one is read where it stopped.
      {"4×4 pattern 16 in block 0, then block 1", false, 0,
       [](MobiclipWriter& w) { w.ue(7).ue(16).ue(0).coef(0, true, 0, 2); }, 0, 8, 0, 8},
      {"coefficient past a 4×4 block, then block 1", false, 0,
       [](MobiclipWriter& w) { w.ue(7).ue(1).fixed_escape(0, true, 16, 1).ue(0).coef(0, true, 0, 2); }, 0, 8, 0, 8},
  };
  for (const auto& c : cases) {
    auto d = decoder(16, 16);
    ASSERT_TRUE(d.decode(flat_key(0, c.bt601, c.coef_set)).has_value());
    MobiclipWriter w;
    w.inter(0).motion(c.bt601 ? 1 : 0, 0, 0);
    c.stream(w);
    const auto pic = d.decode(w.take());
    ASSERT_TRUE(pic.has_value()) << c.what << ": " << pic.error().message();
    EXPECT_EQ(d.current(), 2u);
    EXPECT_EQ(d.coef_set(), 0);
    for (int plane = 0; plane < 3; ++plane) {
      const int side = plane == 0 ? 16 : 8;
      Rows expected = flat(side, side, 128);
      if (plane == c.plane)
        for (int j = 0; j < c.size; ++j)
          for (int i = 0; i < c.size; ++i)
            expected[static_cast<std::size_t>(c.y + j)][static_cast<std::size_t>(c.x + i)] = 138;
      EXPECT_EQ(block(*pic, plane, 0, 0, side, side), expected) << c.what << ", plane " << plane;
    }
  }

  // Symbols 6 and 7 code an intra macroblock (one mode, or a mode per block);
  // its vector stays zero.
  for (const int symbol : {6, 7}) {
    auto d = decoder(16, 16);
    ASSERT_TRUE(d.decode(flat_key(2)).has_value());
    MobiclipWriter w;
    w.inter(0).motion(0, 0, symbol).ue(0);
    if (symbol == 6) {
      w.bits(3, 3);
    } else {
      for (int i = 0; i < 4; ++i) w.mode(3, 3);
    }
    w.bits(3, 3);
    const auto pic = d.decode(w.take());
    ASSERT_TRUE(pic.has_value()) << pic.error().message();
    EXPECT_EQ(block(*pic, 0, 0, 0, 16, 16), flat(16, 16, 128)) << "symbol " << symbol;
    EXPECT_EQ(d.vectors(), std::vector<MotionVector>(4));
  }
}

TEST(MobiclipInter, Errors) {
  const struct {
    const char* what;
    std::function<void(MobiclipWriter&)> stream;
    std::string message;
  } cases[] = {
      {"quantiser unreadable", [](MobiclipWriter& w) { w.bit(false).zeros(40); },
       "Mobiclip : quantificateur illisible"},
      {"quantiser 36 + 126", [](MobiclipWriter& w) { w.inter(126); }, "Mobiclip : quantificateur 162 hors limites"},
      {"quantiser 36 - 25", [](MobiclipWriter& w) { w.inter(-25); }, "Mobiclip : quantificateur 11 hors limites"},
      {"vector unreadable", [](MobiclipWriter& w) { w.inter(0).motion(0, 0, 1).zeros(40); },
       "Mobiclip : vecteur illisible"},
      {"second component unreadable", [](MobiclipWriter& w) { w.inter(0).motion(0, 0, 2).se(1).zeros(40); },
       "Mobiclip : vecteur illisible"},
      {"(-1, 0) at the left edge", [](MobiclipWriter& w) { w.inter(0).motion(0, 0, 1).se(-1).se(0); },
       "Mobiclip : vecteur de mouvement hors de l'image"},
      {"(0, -1) at the top edge", [](MobiclipWriter& w) { w.inter(0).motion(0, 0, 1).se(0).se(-1); },
       "Mobiclip : vecteur de mouvement hors de l'image"},
      {"(1, 0) at the right edge", [](MobiclipWriter& w) { copy_macroblock(w.inter(0)).motion(0, 0, 1).se(1).se(0); },
       "Mobiclip : vecteur de mouvement hors de l'image"},
      {"(0, 1) at the bottom edge",
       [](MobiclipWriter& w) { copy_macroblock(copy_macroblock(w.inter(0))).motion(0, 0, 1).se(0).se(1); },
       "Mobiclip : vecteur de mouvement hors de l'image"},
      {"second half of a split",
       [](MobiclipWriter& w) { w.inter(0).motion(0, 0, 8).motion(0, 4, 0).motion(0, 4, 1).se(0).se(-40); },
       "Mobiclip : vecteur de mouvement hors de l'image"},
      {"inter pattern 64", [](MobiclipWriter& w) { w.inter(0).motion(0, 0, 0).ue(64); },
       "Mobiclip : blocs inter 64 invalides"},
      {"inter pattern unreadable", [](MobiclipWriter& w) { w.inter(0).motion(0, 0, 0).zeros(40); },
       "Mobiclip : blocs inter 4294967295 invalides"},
      {"intra macroblock", [](MobiclipWriter& w) { w.inter(0).motion(0, 0, 6).ue(64); },
       "Mobiclip : blocs 8×8 64 invalides"},
  };
  for (const auto& c : cases) {
    auto d = decoder(32, 32);
    ASSERT_TRUE(d.decode(reference_32()).has_value());
    MobiclipWriter w;
    c.stream(w);
    w.zeros(64);
    EXPECT_EQ(message_of(d.decode(w.take())), c.message) << c.what;
    EXPECT_EQ(d.current(), 1u) << c.what;
    EXPECT_FALSE(d.key()) << c.what;
  }
}

TEST(MobiclipInter, MotionCodesOfTheBt601Set) {
  // After a BT.601 key picture the motion codes come from set 1, where the
  // one-bit code 1 of table 0 is symbol 0; in set 0 it would start symbol 0's "11".
  auto d = decoder(16, 16);
  ASSERT_TRUE(d.decode(flat_key(1, true)).has_value());
  MobiclipWriter w;
  w.inter(0).bit(true).ue(0);
  const auto pic = d.decode(w.take());
  ASSERT_TRUE(pic.has_value()) << pic.error().message();
  EXPECT_EQ(block(*pic, 0, 0, 0, 16, 16), flat(16, 16, 133));
  EXPECT_FALSE(pic->ycgco);
}

TEST(MobiclipDecoder, PictureBorrowsTheRing) {
  // The planes of a result point into the ring: the next decode of the same
  // slot (six pictures later) overwrites them.
  auto d = decoder(16, 16);
  const auto first = d.decode(flat_key(1));
  ASSERT_TRUE(first.has_value());
  const std::uint8_t* luma = first->planes[0].data();
  EXPECT_EQ(first->planes[0].size(), 256u);
  EXPECT_EQ(first->planes[1].size(), 64u);
  EXPECT_EQ(first->planes[2].size(), 64u);
  for (int i = 0; i < 5; ++i) ASSERT_TRUE(d.decode(flat_key(2)).has_value());
  const auto seventh = d.decode(flat_key(3));
  ASSERT_TRUE(seventh.has_value());
  EXPECT_EQ(seventh->planes[0].data(), luma);
  EXPECT_EQ(luma[0], 143);
}

// A 32×32 BT.601 key picture (chroma planes in the other order, the second
// coefficient set) cycling through the luma and chroma modes, plane
// prediction included.
std::vector<std::uint8_t> bt601_key(int seed) {
  MobiclipWriter w;
  w.key(true, 1, 30);
  for (int mb = 0; mb < 4; ++mb) {
    const auto mode = static_cast<unsigned>(mb + seed) % 8;
    w.bit(false).ue(1).bits(mode, 3);
    if (mode == 2) w.se(mb - 2);
    for (int b = 0; b < 4; ++b) w.ue(0).coef(1, true, 0, 1 + b % 3);
    const auto chroma = static_cast<unsigned>(mb + seed) % 4;
    w.bits(chroma, 3);
    if (chroma == 2) w.se(1).se(-2);
    w.ue(0).coef(1, true, 0, 3);
  }
  return w.take();
}

// Every macroblock copied from the previous picture with a residual in all
// six blocks.
std::vector<std::uint8_t> bt601_inter() {
  MobiclipWriter w;
  w.inter(0);
  for (int mb = 0; mb < 4; ++mb) {
    w.motion(1, 0, 0).ue(18);
    for (int b = 0; b < 6; ++b) w.ue(0).coef(0, true, 0, 1 + b % 2);
  }
  return w.take();
}

TEST(MobiclipDecoder, PlanesMadeApart) {
  // Two decoders fed the same packets, one making only the luma and the
  // other only the chroma, give between them the pictures of one decoder,
  // and fail on the same picture with the same message.
  const auto out_of_picture = [](int set) {
    MobiclipWriter w;
    w.inter(0).motion(set, 0, 1).se(-1).se(0).zeros(512);
    return w.take();
  };
  struct Stream {
    std::uint32_t width, height;
    std::vector<std::vector<std::uint8_t>> packets;
  };
  std::vector<Stream> streams{{test::CLIP_WIDTH, test::CLIP_HEIGHT, test::clip_packets(104)},
                              {32, 32, {bt601_key(0), bt601_inter(), bt601_key(1), bt601_inter(), bt601_inter()}}};
  streams[0].packets.push_back(out_of_picture(0));
  streams[1].packets.push_back(out_of_picture(1));
  for (const Stream& s : streams) {
    auto all = decoder(s.width, s.height);
    auto luma = decoder(s.width, s.height);
    auto chroma = decoder(s.width, s.height);
    luma.draw_planes(1);
    chroma.draw_planes(6);
    EXPECT_EQ(all.drawn_planes(), 7u);
    std::size_t decoded = 0;
    for (const auto& packet : s.packets) {
      const auto a = all.decode(packet);
      const auto l = luma.decode(packet);
      const auto c = chroma.decode(packet);
      ASSERT_EQ(l.has_value(), a.has_value()) << s.width << " " << decoded;
      ASSERT_EQ(c.has_value(), a.has_value()) << s.width << " " << decoded;
      if (!a) {
        EXPECT_EQ(message_of(l), message_of(a));
        EXPECT_EQ(message_of(c), message_of(a));
        break;
      }
      EXPECT_TRUE(std::ranges::equal(l->planes[0], a->planes[0])) << s.width << " " << decoded;
      EXPECT_TRUE(std::ranges::equal(c->planes[1], a->planes[1])) << s.width << " " << decoded;
      EXPECT_TRUE(std::ranges::equal(c->planes[2], a->planes[2])) << s.width << " " << decoded;
      EXPECT_EQ(l->ycgco, a->ycgco);
      EXPECT_EQ(c->ycgco, a->ycgco);
      ++decoded;
    }
    EXPECT_EQ(decoded, s.packets.size() - 1) << s.width;
    EXPECT_EQ(message_of(all.decode(s.packets.back())), "Mobiclip : vecteur de mouvement hors de l'image");
  }
}

TEST(MobiclipDecoder, PacketsOfAModsFile) {
  // A key picture, an inter picture that copies it, and one that adds a
  // residual: each packet of the file gives the next picture.
  MobiclipWriter copy_it;
  copy_it.inter(0).motion(0, 0, 0).ue(0);
  MobiclipWriter add;
  add.inter(0).motion(0, 0, 0).ue(3).ue(0).coef(0, true, 0, 2);
  const auto file = ModsWriter().size(16, 16).packet(flat_key(1)).packet(copy_it.take()).packet(add.take()).build();
  const auto mods = Mods::parse(file).value();
  ASSERT_EQ(mods.packets.size(), 3u);
  auto d = MobiclipDecoder::create(mods.width, mods.height).value();
  const int expected_corner[] = {133, 133, 143};
  const bool expected_key[] = {true, false, false};
  for (std::size_t i = 0; i < mods.packets.size(); ++i) {
    const auto pic = d.decode(mods.packets[i]);
    ASSERT_TRUE(pic.has_value()) << i << ": " << pic.error().message();
    EXPECT_EQ(pic->planes[0][0], expected_corner[i]) << i;
    EXPECT_EQ(pic->planes[0][255], 133) << i;
    EXPECT_EQ(pic->key, expected_key[i]) << i;
  }
  EXPECT_EQ(d.current(), 3u);
}

}  // namespace
}  // namespace lumo::formats
