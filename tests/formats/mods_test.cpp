/*
 * Checks how Mods::parse reads the header, the key-frame table and the run of packets of a MODS
 * file, and which error text it gives for bad input. The first test spells a file out byte by byte
 * and shows that ModsWriter builds the same layout, so the later tests can start from the writer.
 * Failure tests patch or cut bytes at fixed offsets of such a file. Parsed packets point into the
 * file's bytes, so a test that reads their contents keeps the file in a variable.
 */
#include "formats/mods.hpp"

#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/byte_writer.hpp"
#include "support/mods_writer.hpp"

namespace lumo::formats {
namespace {

using test::ModsWriter;

std::vector<std::uint8_t> payload(std::size_t n, std::uint8_t first) {
  std::vector<std::uint8_t> v(n);
  for (std::size_t i = 0; i < n; ++i) v[i] = static_cast<std::uint8_t>(first + i);
  return v;
}

// Success maps to a fixed text, so a table of cases can expect acceptance or refusal through the
// same string comparison.
std::string message_of(const Read<Mods>& r) { return r ? std::string("(accepted)") : r.error().message(); }

TEST(Mods, GoldenFileByHand) {
  // A 16x32 video at 15 frames per second with two packets.
  std::vector<std::uint8_t> file = {'M', 'O', 'D', 'S', 'N', '3', '\n', 0,     // magic
                                    7,   0,   0,   0,                          // frame count
                                    16,  0,   0,   0,   32,  0,   0,    0,     // width, height
                                    0,   0,   0,   0x0F};                      // rate 15 << 24
  // Bytes 24 to 39 get a filler other than zero, so the checks below also show that they are
  // ignored. The table offset follows at 40, the row count at 44 and the first packet at 48.
  file.resize(40, 0xAA);                                                       // not interpreted
  // A packet header keeps the payload size above its 14 low bits: 0x8005 >> 14 is 2 and 0x4000 >>
  // 14 is 1. The packets fill 48 to 53 and 54 to 58, which puts the table at 59.
  const std::vector<std::uint8_t> rest = {59,   0,    0, 0, 1,    0,    0, 0,  // table at 59, one row
                                          0x05, 0x80, 0, 0, 0xA1, 0xA2,        // packet: 2 bytes, low bits 5
                                          0x00, 0x40, 0, 0, 0xB1,              // packet: 1 byte
                                          0x34, 0x12, 0, 0, 48,   0,    0, 0};
  file.insert(file.end(), rest.begin(), rest.end());

  const auto mods = Mods::parse(file).value();
  EXPECT_EQ(mods.frame_count, 7u);
  EXPECT_EQ(mods.width, 16u);
  EXPECT_EQ(mods.height, 32u);
  EXPECT_EQ(mods.rate, 0x0F000000u);
  EXPECT_EQ(mods.key_frames, (std::vector<KeyFrame>{{0x1234, 48}}));
  ASSERT_EQ(mods.packets.size(), 2u);
  EXPECT_EQ(std::vector<std::uint8_t>(mods.packets[0].begin(), mods.packets[0].end()),
            (std::vector<std::uint8_t>{0xA1, 0xA2}));
  EXPECT_EQ(mods.packets[0].data(), file.data() + 52) << "packets borrow the file";
  EXPECT_EQ(mods.packets[1].size(), 1u);
  EXPECT_EQ(mods.packets[1][0], 0xB1);

  // The writer builds the same layout.
  const auto written = ModsWriter()
                           .size(16, 32)
                           .rate(0x0F000000)
                           .frame_count(7)
                           .key_frame(0x1234)
                           .packet({0xA1, 0xA2}, 5)
                           .packet({0xB1})
                           .build();
  std::vector<std::uint8_t> expected = file;
  // The writer leaves zeros where the hand-made file has 0xAA, so the two match only once the
  // filler is cleared.
  std::fill(expected.begin() + 24, expected.begin() + 40, 0);
  EXPECT_EQ(written, expected);
}

TEST(Mods, KeyFramesAndEmptyPackets) {
  // Setting all 14 low bits must not change the size of 3. The first packet ends at 55 and the
  // empty one, a bare header, at 59, which is the offset recorded for key frame 10.
  const auto file =
      ModsWriter().key_frame(9).packet(payload(3, 1), 0x3FFF).packet({}).key_frame(10).packet(payload(4, 7)).build();
  const auto mods = Mods::parse(file).value();
  EXPECT_EQ(mods.key_frames, (std::vector<KeyFrame>{{9, 48}, {10, 59}}));
  ASSERT_EQ(mods.packets.size(), 3u);
  EXPECT_EQ(mods.packets[0].size(), 3u);
  EXPECT_EQ(mods.packets[1].size(), 0u) << "a header below 0x4000 gives an empty payload, still listed";
  EXPECT_EQ(mods.packets[2][3], 10);
}

TEST(Mods, NoPacketsIsNotAnError) {
  // With no key frame requested the writer still emits one row, since a count of 0 is refused.
  const auto mods = Mods::parse(ModsWriter().build()).value();
  EXPECT_TRUE(mods.packets.empty());
  EXPECT_EQ(mods.key_frames.size(), 1u);
}

TEST(Mods, TruncatedTailEndsTheRun) {
  // The key-frame table sits in the header's free bytes (one row at 24, first
  // packet at 48), so nothing after the packets is needed.
  auto file = ModsWriter().packet(payload(2, 1)).packet(payload(6, 1)).build();
  // The packets take 6 and 10 bytes and end at 64. What stays after them is two bytes of the
  // writer's own table, too few for another packet header.
  file.resize(48 + 6 + 10 + 2);
  const std::vector<std::uint8_t> table = {24, 0, 0, 0, 1, 0, 0, 0};
  std::copy(table.begin(), table.end(), file.begin() + 40);
  const std::vector<std::uint8_t> row = {0, 0, 0, 0, 48, 0, 0, 0};
  std::copy(row.begin(), row.end(), file.begin() + 24);
  const auto mods = Mods::parse(file).value();
  EXPECT_EQ(mods.packets.size(), 2u) << "the two bytes after the last packet are ignored";
  EXPECT_EQ(mods.packets[1].size(), 6u);
}

struct Corruption {
  const char* what;
  std::size_t offset;  // u32 field to overwrite
  std::uint32_t value;
  std::string message;
};

TEST(Mods, HeaderChecks) {
  // The offsets fit the 62-byte file built below: packet at 48, table at 54, and the row's packet
  // offset at 58. With 0x40000000 rows of 8 bytes, a 32-bit product would wrap to 0; instead the
  // first row is read and the second fails at 0x3e.
  const Corruption cases[] = {
      {"width 0", 12, 0, "MODS : dimensions 0×16 ou cadence 0x1e000000 invalides"},
      {"width 24", 12, 24, "MODS : dimensions 24×16 ou cadence 0x1e000000 invalides"},
      {"height 8", 16, 8, "MODS : dimensions 16×8 ou cadence 0x1e000000 invalides"},
      {"rate 0", 20, 0, "MODS : dimensions 16×16 ou cadence 0x0 invalides"},
      {"no key frame", 44, 0, "MODS : aucune image clé"},
      {"packet too long", 48, 100u << 14, "lecture hors limites : 100 octet(s) à 0x34, taille 0x3e"},
      {"table past the end", 40, 0xFFFFFFF0u, "lecture hors limites : 4 octet(s) à 0xfffffff0, taille 0x3e"},
      {"many rows", 44, 0x40000000u, "lecture hors limites : 4 octet(s) à 0x3e, taille 0x3e"},
      {"first packet past the end", 58, 0x1000, "(accepted)"},
  };
  for (const auto& c : cases) {
    auto file = ModsWriter().packet(payload(2, 1)).build();
    ASSERT_EQ(file.size(), 0x3Eu);
    for (int i = 0; i < 4; ++i)
      file[c.offset + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(c.value >> (8 * i));
    EXPECT_EQ(message_of(Mods::parse(file)), c.message) << c.what;
  }
}

TEST(Mods, RateMessageExample) {
  // Width 24 is enough to refuse both files, so these cases pin how the rate is printed, in
  // hexadecimal without padding.
  auto file = ModsWriter().size(24, 16).rate(0).build();
  EXPECT_EQ(message_of(Mods::parse(file)), "MODS : dimensions 24×16 ou cadence 0x0 invalides");
  file = ModsWriter().size(24, 16).rate(0x1000000).build();
  EXPECT_EQ(message_of(Mods::parse(file)), "MODS : dimensions 24×16 ou cadence 0x1000000 invalides");
}

TEST(Mods, ShortFiles) {
  const auto file = ModsWriter().packet(payload(2, 1)).build();
  // A file shorter than the magic reports a missing signature, not a read out of bounds.
  const std::vector<std::uint8_t> seven(file.begin(), file.begin() + 7);
  EXPECT_EQ(message_of(Mods::parse(seven)), "MODS : signature absente");
  auto bad = file;
  bad[6] = 0;
  EXPECT_EQ(message_of(Mods::parse(bad)), "MODS : signature absente");

  // Each cut stops inside or just before a 32-bit field, and the message names that field's
  // offset. At 57 bytes the packet is whole, but the table at 0x36 has only 3 bytes left.
  const std::pair<std::size_t, std::string> cuts[] = {
      {8, "lecture hors limites : 4 octet(s) à 0x8, taille 0x8"},
      {14, "lecture hors limites : 4 octet(s) à 0xc, taille 0xe"},
      {23, "lecture hors limites : 4 octet(s) à 0x14, taille 0x17"},
      {44, "lecture hors limites : 4 octet(s) à 0x2c, taille 0x2c"},
      {57, "lecture hors limites : 4 octet(s) à 0x36, taille 0x39"},
  };
  for (const auto& [n, message] : cuts) {
    const std::vector<std::uint8_t> cut(file.begin(), file.begin() + static_cast<std::ptrdiff_t>(n));
    EXPECT_EQ(message_of(Mods::parse(cut)), message) << n << " bytes";
  }
}

TEST(Mods, RunThatStepsOverTheTableGoesOn) {
  // The first packet starts before the table and ends inside it: only equality
  // with the table offset stops the run, so the table's bytes are read as a
  // packet header too.
  auto file = ModsWriter().packet(payload(2, 1)).build();  // packet at 48, table at 54
  // 0x18000 >> 14 is 6, and the payload starts at 52, after the 4-byte header.
  file[50] = 0x01;  // header 0x18000: a 6-byte payload that ends inside the table, at 58
  const auto mods = Mods::parse(file);
  ASSERT_TRUE(mods.has_value()) << mods.error().message();
  // The header at 58 is the row's offset (48): an empty payload, then the data ends.
  ASSERT_EQ(mods->packets.size(), 2u);
  EXPECT_EQ(mods->packets[0].size(), 6u);
  EXPECT_EQ(mods->packets[1].size(), 0u);
}

}  // namespace
}  // namespace lumo::formats
