/*
 * Checks the pack writer byte for byte: a 20-byte header, one index row per file, then the files'
 * contents. written() runs write_pak through an AtomicFile in a temporary folder, commits it and
 * hands back the bytes read from disk, which the layout tests compare with literals or feed to
 * read_pak_index. The refusal test calls write_pak directly because it needs the error.
 */
#include "extract/pak.hpp"

#include <gtest/gtest.h>

#include "core/file.hpp"
#include "formats/pak.hpp"
#include "support/temp_dir.hpp"

namespace lumo::extract {
namespace {

std::vector<std::uint8_t> written(const PackMap& map) {
  test::TempDir dir;
  auto file = core::AtomicFile::create(dir / "assets.pak", 8).value();
  EXPECT_TRUE(write_pak(file, map));
  // The commit comes before the read, which goes through the final path and not through the
  // writer.
  EXPECT_TRUE(file.commit());
  return core::read_file(dir / "assets.pak").value();
}

TEST(Pak, EmptyPackIsTheHeaderAlone) {
  EXPECT_EQ(written({}), (std::vector<std::uint8_t>{'L', 'M', 'O', 'P', 1, 0, 0, 0, 0, 0, 0, 0,  //
                                                    0,   0,   0,   0,   0, 0, 0, 0}));
}

TEST(Pak, OneFileByteForByte) {
  const std::vector<std::uint8_t> expected = {
      'L', 'M', 'O', 'P', 1, 0, 0, 0, 1, 0, 0, 0, 19, 0, 0, 0, 0, 0, 0, 0,  // header, index length 19
      1,   0,   'a',                                                        // name
      39,  0,   0,   0,   0, 0, 0, 0,                                       // offset
      3,   0,   0,   0,   0, 0, 0, 0,                                       // size
      7,   8,   9,
  };
  EXPECT_EQ(written({{"a", {7, 8, 9}}}), expected);
}

TEST(Pak, RowsInByteOrderReadBackWithTheirBytes) {
  const PackMap map = {{"a", {1}}, {"B", {2, 2}}, {"empty", {}}, {"z/deep/\xC3\xA9t\xC3\xA9.bin", {3, 3, 3}}};
  const auto pack = written(map);
  const auto index = formats::read_pak_index(pack).value();
  ASSERT_EQ(index.size(), map.size());
  std::uint64_t expected_offset = 20;
  // A row takes 2 bytes of name length, the name, then 8 bytes each for offset and size. The four
  // names hold 1 + 1 + 5 + 16 bytes (é counts as two), so the first blob starts at 20 + 72 + 23 =
  // 115.
  for (const auto& [name, bytes] : map) expected_offset += 18 + name.size();
  for (const auto& [name, entry] : index) {  // "B" < "a": byte order, blobs back to back
    EXPECT_EQ(entry.offset, expected_offset) << name;
    const auto& bytes = map.at(name);
    ASSERT_EQ(entry.size, bytes.size());
    EXPECT_TRUE(std::equal(bytes.begin(), bytes.end(), pack.begin() + static_cast<std::ptrdiff_t>(entry.offset)));
    expected_offset += entry.size;
  }
  EXPECT_EQ(expected_offset, pack.size());
  EXPECT_EQ(pack[20 + 2], 'B');
}

TEST(Pak, NameTooLongIsRefusedBeforeAnyByte) {
  test::TempDir dir;
  auto file = core::AtomicFile::create(dir / "assets.pak").value();
  // A row keeps the name's length in two bytes, so 65535 is the most it can hold and 70000 has to
  // be refused.
  const auto r = write_pak(file, {{std::string(70000, 'n'), {}}});
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().to_string(), "paquet d'assets : nom de 70000 octets trop long");
}

}  // namespace
}  // namespace lumo::extract
