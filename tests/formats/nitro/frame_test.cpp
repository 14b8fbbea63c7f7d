/*
 * Checks the three container layers that the Nitro readers build on: the section table of 3D
 * files, the name dictionary, and the chain of blocks in 2D files. Inputs come from the test
 * writers and are then patched byte by byte to produce one fault at a time. Results are views into
 * the input, so several checks compare addresses as well as contents, and the buffers must outlive
 * them. A tag that isn't there is an empty success for section and optional_block but an error for
 * find_block.
 */
#include "formats/nitro/frame.hpp"

#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/byte_writer.hpp"
#include "support/nitro_writer.hpp"
#include "support/prefixes.hpp"

namespace lumo::formats::nitro {
namespace {

using test::ByteWriter;
using Buffer = std::vector<std::uint8_t>;

// body_size leaves out the 8-byte header that nitro_section puts in front, so a body of 8 gives a
// section of 16 bytes.
Buffer section_of(std::string_view tag, std::size_t body_size, std::uint8_t fill) {
  return test::nitro_section(tag, Buffer(body_size, fill));
}

std::vector<std::uint8_t> bytes_of(Bytes b) { return {b.begin(), b.end()}; }

TEST(NitroSections, ListsSectionsInTableOrder) {
  const auto file = test::nitro_file("BMD0", {section_of("MDL0", 8, 0xAA), section_of("TEX0", 4, 0xBB)});
  const auto list = sections(file).value();
  ASSERT_EQ(list.size(), 2u);
  // Tags are read as little-endian words, so the first letter is the lowest byte: M is 0x4D, at
  // the end of 0x304C444D.
  EXPECT_EQ(list[0].tag, 0x304C444Du);
  EXPECT_EQ(list[1].tag, 0x30584554u);
  EXPECT_EQ(list[0].bytes.size(), 16u);
  EXPECT_EQ(list[1].bytes.size(), 12u);
  // The first section follows the 16-byte header and two 4-byte offsets, at byte 24.
  EXPECT_EQ(list[0].bytes.data(), file.data() + 24) << "sections borrow the file";
  EXPECT_EQ(bytes_of(list[1].bytes), section_of("TEX0", 4, 0xBB));
  EXPECT_EQ(section(file, TAG_TEX0).value()->data(), list[1].bytes.data());
  // The outer result says that the table was readable; the inner optional says whether the tag was
  // found.
  EXPECT_FALSE(section(file, FourCC("JNT0").value()).value().has_value());
  test::expect_prefixes_fail(file, [](Bytes d) { return sections(d); });
}

TEST(NitroSections, EmptyTableGivesNoSections) {
  const auto file = test::nitro_file("BMD0", {});
  EXPECT_TRUE(sections(file).value().empty());
  EXPECT_FALSE(section(file, TAG_MDL0).value().has_value());
}

// A file and the failing read it must report. An expected size of 0 means that the exact read is
// not compared in the loop.
struct SectionsFault {
  const char* what;
  Buffer file;
  OutOfBounds expected;
};

TEST(NitroSections, ShortReadsNameTheFailingField) {
  auto two = test::nitro_file("BMD0", {section_of("MDL0", 8, 0), section_of("TEX0", 8, 0)});
  auto oversized = two;  // the first section claims 0x100 bytes
  // The size field sits four bytes into the section at 24. Writing 00 01 there makes it 0x100 in
  // little-endian order.
  oversized[24 + 4] = 0x00;
  oversized[24 + 5] = 0x01;
  auto offset_past = two;  // the second offset points past the end
  // The offset table starts at 16, so the second entry takes bytes 20 to 23. Its low byte 0xF0
  // makes the offset 240 in a file of 56 bytes.
  offset_past[20] = 0xF0;
  auto huge_offset = two;
  // The error must show 0xFFFFFFFF unchanged: a 32-bit sum of offset and length would wrap to a
  // small number and pass a bounds check.
  for (int i = 20; i < 24; ++i) huge_offset[static_cast<std::size_t>(i)] = 0xFF;
  auto count_past = two;  // four sections, two offsets in the table
  count_past[14] = 4;
  const SectionsFault cases[] = {
      {"15 bytes", Buffer(15, 0), {14, 2, 15}},
      {"section past the end", oversized, {24, 0x100, oversized.size()}},
      {"tag past the end", offset_past, {0xF0, 4, offset_past.size()}},
      {"offset near 2^32", huge_offset, {0xFFFFFFFF, 4, huge_offset.size()}},
      {"offset table past the end", count_past, {}},
  };
  for (const auto& c : cases) {
    const auto r = sections(c.file);
    ASSERT_FALSE(r.has_value()) << c.what;
    // The pointer is null for other kinds of error, so this has to stop the test before it is
    // dereferenced.
    ASSERT_NE(r.error().out_of_bounds(), nullptr) << c.what;
    if (c.expected.size != 0) {
      EXPECT_EQ(*r.error().out_of_bounds(), c.expected) << c.what;
    }
  }
  // With four sections the third offset (at 24) reads the first section's tag as an offset.
  const auto r = sections(count_past).error();
  EXPECT_EQ(r.out_of_bounds()->offset, FourCC("MDL0").value());
}

TEST(NitroDictionary, MatchesHandWrittenBytes) {
  // Two entries with 4-byte rows: header, three tree nodes, data block.
  const Buffer golden = {
      0x00, 0x02, 0x40, 0x00, 0x08, 0x00, 0x14, 0x00,                          // N = 2, D = 0x14
      0,    0,    0,    0,    0,    0,    0,    0,    0, 0, 0, 0,              // tree
      0x04, 0x00, 0x0C, 0x00,                                                  // unit 4, M = 12
      0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88,                          // rows
      'b',  'o',  'd',  'y',  0,    0,    0,    0,    0, 0, 0, 0, 0, 0, 0, 0,  // names
      'h',  'e',  'a',  'd',  0,    0,    0,    0,    0, 0, 0, 0, 0, 0, 0, 0,
  };
  // The writer is held against fixed bytes before the reader uses them. Later tests feed the
  // reader from this writer, where the same mistake on both sides would cancel out.
  ByteWriter w;
  test::write_dictionary(w, {{"body", Buffer{0x11, 0x22, 0x33, 0x44}}, {"head", Buffer{0x55, 0x66, 0x77, 0x88}}}, 4);
  EXPECT_EQ(w.data(), golden);
  const auto entries = dictionary(golden, 0).value();
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[0].name, "body");
  EXPECT_EQ(entries[1].name, "head");
  EXPECT_EQ(bytes_of(entries[1].data), (Buffer{0x55, 0x66, 0x77, 0x88}));
  EXPECT_EQ(entries[0].data.data(), golden.data() + 24) << "rows borrow the data";
  test::expect_prefixes_fail(golden, [](Bytes d) { return dictionary(d, 0); });
}

TEST(NitroDictionary, DecodesNamesLossily) {
  // A name field has 16 bytes and ends early at a NUL. The last case passes its length because a
  // string built from the bare literal would already stop at that NUL.
  const struct {
    std::string raw;
    std::string name;
  } cases[] = {
      {"ABCDEFGHIJKLMNOP", "ABCDEFGHIJKLMNOP"},
      {"abc", "abc"},
      {"\xFF", "\xEF\xBF\xBD"},
      {std::string("ab\0cd", 5), "ab"},
  };
  for (const auto& c : cases) {
    ByteWriter w;
    w.fill(8, 0xEE);  // the dictionary need not start the slice
    test::write_dictionary(w, {{c.raw, Buffer{1, 2}}}, 2);
    const auto entries = dictionary(w.data(), 8).value();
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].name, c.name) << c.raw;
  }
}

TEST(NitroDictionary, EmptyAndIncoherentDictionaries) {
  ByteWriter empty;
  test::write_dictionary_rows(empty, {}, 4);
  EXPECT_TRUE(dictionary(empty.data(), 0).value().empty());

  ByteWriter w;
  w.fill(8);
  test::write_dictionary_rows(w, {"a", "b"}, 8);
  // Names offset M sits at pos + D + 2: make the rows run into the names.
  const std::size_t m = 8 + 8 + 4 * 3 + 2;
  // The dictionary starts at 8; its 8-byte header and three 4-byte tree nodes put the data block
  // at 28 and M at 30. Two rows of 8 bytes after the block's 4-byte head need M to be at least 20,
  // so 19 overlaps by one byte.
  w.patch_u16(m, 19);
  const auto r = dictionary(w.data(), 8);
  ASSERT_FALSE(r.has_value());
  EXPECT_EQ(r.error().message(), "dictionnaire Nitro incohérent à 0x8");
  w.patch_u16(m, 20);  // exactly room for the rows
  EXPECT_TRUE(dictionary(w.data(), 8).has_value());
}

TEST(NitroDictionary, PositionsNeverWrap) {
  const Buffer d(64, 0);
  // Adding 1 to this position in 64 bits would give 0, which lies inside the buffer. The reported
  // offset shows that no such wrap took place.
  const auto r = dictionary(d, UINT64_MAX);
  ASSERT_FALSE(r.has_value());
  EXPECT_EQ(r.error().out_of_bounds()->offset, UINT64_MAX);
  EXPECT_EQ(r.error().out_of_bounds()->len, 1u);
}

Buffer block(std::string_view tag, std::size_t body, std::uint8_t fill = 0) { return section_of(tag, body, fill); }

TEST(NitroBlocks, FindsTheFirstBlockWithTheTag) {
  // 2D files have no offset table: blocks follow the 16-byte header back to back, here at 16, 28
  // and 44. The fill bytes 1 and 3 tell the two RAHC blocks apart.
  const auto file = test::nitro_2d_file("RGCN", {block("RAHC", 4, 1), block("SOPC", 8, 2), block("RAHC", 4, 3)});
  const auto found = find_block(file, "RGCN", "RAHC").value();
  EXPECT_EQ(found.data(), file.data() + 16);
  EXPECT_EQ(bytes_of(found), block("RAHC", 4, 1));
  EXPECT_EQ(find_block(file, "RGCN", "SOPC").value().data(), file.data() + 28);
  EXPECT_EQ(optional_block(file, "SOPC").value()->size(), 16u);
  EXPECT_FALSE(optional_block(file, "TTLP").value().has_value());
  test::expect_prefixes_fail(file, [](Bytes d) { return find_block(d, "RGCN", "RAHC"); });
}

TEST(NitroBlocks, Faults) {
  const auto good = test::nitro_2d_file("RGCN", {block("RAHC", 4), block("SOPC", 8)});
  auto small = good;  // first block (at 0x10) declares 4 bytes
  // A block's size includes its own 8-byte header, so 4 can't be valid, and the walk relies on the
  // size to reach the next block.
  small[0x14] = 4;
  auto damaged_later = good;  // second block runs past the end
  // The second block starts at 0x1C, after 16 + 12 bytes. The search for RAHC must fail too,
  // although that block comes first and is intact.
  damaged_later[0x1C + 4] = 0x40;
  const struct {
    const char* what;
    Buffer file;
    FourCC magic;
    FourCC tag;
    std::string message;
  } cases[] = {
      {"wrong magic", test::nitro_2d_file("RLCN", {block("RAHC", 4)}), "RGCN", "RAHC", "signature RGCN absente"},
      {"3 bytes", Buffer{'R', 'G', 'C'}, "RGCN", "RAHC", "signature RGCN absente"},
      {"block of 4 bytes", small, "RGCN", "RAHC", "bloc Nitro de 4 octets à 0x10"},
      {"missing block", good, "RGCN", "TTLP", "RGCN : bloc TTLP absent"},
      {"damaged later block", damaged_later, "RGCN", "RAHC",
       ReadError(OutOfBounds{0x1C, 0x40, damaged_later.size()}).message()},
  };
  for (const auto& c : cases) {
    const auto r = find_block(c.file, c.magic, c.tag);
    ASSERT_FALSE(r.has_value()) << c.what;
    EXPECT_EQ(r.error().message(), c.message) << c.what;
  }
  // optional_block skips the magic but still walks every block.
  EXPECT_TRUE(optional_block(cases[0].file, "RAHC").value().has_value());
  EXPECT_EQ(optional_block(damaged_later, "RAHC").error(), ReadError(OutOfBounds{0x1C, 0x40, damaged_later.size()}));
  EXPECT_EQ(optional_block(small, "RAHC").error().message(), "bloc Nitro de 4 octets à 0x10");
}

}  // namespace
}  // namespace lumo::formats::nitro
