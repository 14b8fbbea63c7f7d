/*
 * Checks that narc::parse pairs the members of a NARC archive with their names by id, and that
 * narc::block finds a tagged block or reports why not. Ordinary archives come from NarcWriter;
 * narc_with_names builds the unusual name blocks by hand. Error cases alter single bytes or pass
 * very short input.
 */
#include "formats/narc.hpp"

#include <gtest/gtest.h>

#include "support/byte_writer.hpp"
#include "support/prefixes.hpp"
#include "support/rom_writer.hpp"

namespace lumo::formats {
namespace {

using test::ByteVec;

ByteVec bytes_of(std::string_view s) { return {s.begin(), s.end()}; }
std::string text(Bytes b) { return {b.begin(), b.end()}; }

TEST(Narc, ListsNamedAndUnnamedMembersInIdOrder) {
  const auto archive = test::NarcWriter()
                           .file(bytes_of("zero"))
                           .file("dir/one.bin", bytes_of("one"))
                           .file("dir/two.bin", {})
                           .file("three.bin", bytes_of("three"))
                           .build();
  const auto files = narc::parse(archive).value();
  ASSERT_EQ(files.size(), 4u);
  EXPECT_EQ(files[0].name, std::nullopt);
  EXPECT_EQ(text(files[0].data), "zero");
  EXPECT_EQ(files[1].name, "dir/one.bin");
  EXPECT_EQ(text(files[1].data), "one");
  EXPECT_EQ(files[2].name, "dir/two.bin");
  EXPECT_TRUE(files[2].data.empty());
  EXPECT_EQ(files[3].name, "three.bin");
  test::expect_prefixes_fail(archive, [](Bytes d) { return narc::parse(d); });
}

// A NARC with an explicit name block, for the layouts the writer does not make.
ByteVec narc_with_names(const ByteVec& btnf_body, std::uint16_t count) {
  test::ByteWriter w;
  // The header takes 16 bytes and announces 3 blocks. Its total size is left at 0, and the tests
  // below still parse the result.
  w.tag("NARC").u16(0xFFFE).u16(0x0100).u32(0).u16(16).u16(3);
  w.tag("BTAF").u32(12 + 8u * count).u16(count).u16(0);
  // Member i is the single byte from i to i + 1 of the data block, so ids and data stay in step
  // for whatever count is asked.
  for (std::uint16_t i = 0; i < count; ++i) w.u32(i).u32(i + 1u);
  w.tag("BTNF").u32(static_cast<std::uint32_t>(8 + btnf_body.size())).bytes(btnf_body);
  w.tag("GMIF").u32(8 + count).fill(count, 0x61);
  return w.take();
}

TEST(Narc, NameTableCases) {
  // An empty name block cannot even hold the root entry.
  const auto empty = narc_with_names({}, 1);
  // The offset 0 and size 0 are counted within the name block's body, not from the start of the
  // archive.
  EXPECT_EQ(*narc::parse(empty).error().out_of_bounds(), (OutOfBounds{0, 4, 0}));
  // A root whose listing is one end byte leaves every member unnamed.
  test::ByteWriter root;
  root.u32(8).u16(0).u16(1).u8(0);
  const auto unnamed = narc::parse(narc_with_names(root.data(), 2)).value();
  ASSERT_EQ(unnamed.size(), 2u);
  EXPECT_FALSE(unnamed[0].name || unnamed[1].name);
  // Names for ids past the count are dropped.
  test::ByteWriter extra;
  // The root's first id is 1, so "a" names member 1 and "b" would name member 2, while two members
  // only have ids 0 and 1.
  extra.u32(8).u16(1).u16(1).u8(1).tag("a").u8(1).tag("b").u8(0);
  const auto two = narc::parse(narc_with_names(extra.data(), 2)).value();
  EXPECT_EQ(two[0].name, std::nullopt);
  EXPECT_EQ(two[1].name, "a");
}

TEST(Narc, Errors) {
  EXPECT_EQ(narc::parse(bytes_of("NAR")).error().message(), "signature NARC absente");
  EXPECT_EQ(narc::parse(bytes_of("CRAN0000000000")).error().message(), "signature NARC absente");
  // Thirteen bytes hold the magic but not the 16-bit field at 12, which would need 14.
  EXPECT_EQ(*narc::parse(bytes_of("NARC000000000")).error().out_of_bounds(), (OutOfBounds{12, 2, 13}));

  auto archive = test::NarcWriter().file("a", bytes_of("abc")).build();
  // The BTNF block follows a BTAF of 12 + 8 bytes at 0x10: expected at 0x24.
  auto wrong_tag = archive;
  wrong_tag[0x24] = 'X';
  EXPECT_EQ(narc::parse(wrong_tag).error().message(), "NARC : bloc BTNF attendu à 0x24");
  auto negative = archive;
  negative[0x10 + 12] = 9;  // start 9 > end 3
  EXPECT_EQ(narc::parse(negative).error().message(), "NARC : fichier 0 de taille négative");
}

TEST(Narc, BlockChecksTagAndBounds) {
  // Six bytes leave no room for a block size after the tag, so a match at 2 shows that only the
  // tag is needed. At 3 the tag itself does not fit, and the bounds error wins over the tag
  // message.
  const auto data = bytes_of("xxBTAF");
  EXPECT_TRUE(narc::block(data, 2, "BTAF").has_value());
  EXPECT_EQ(narc::block(data, 1, "BTAF").error().message(), "NARC : bloc BTAF attendu à 0x1");
  EXPECT_EQ(*narc::block(data, 3, "BTAF").error().out_of_bounds(), (OutOfBounds{3, 4, 6}));
}

}  // namespace
}  // namespace lumo::formats
