/*
 * Maps files written into a temporary folder and compares the bytes seen through the map with
 * those written. The tests follow a map through moves, failed openings and the replacement or
 * removal of its file.
 */
#include "core/mmap.hpp"

#include <filesystem>

#include <gtest/gtest.h>

#include "core/file.hpp"
#include "support/temp_dir.hpp"

namespace lumo::core {
namespace {

std::string text_of(const MappedFile& map) { return {map.bytes().begin(), map.bytes().end()}; }

TEST(MappedFile, MapsWholeFilesTheEmptyOneIncluded) {
  test::TempDir dir;
  ASSERT_TRUE(write_file(dir / "a.bin", std::string_view("contents")));
  // The mmap call refuses a length of zero, so an empty file cannot be mapped like the others.
  ASSERT_TRUE(write_file(dir / "empty.bin", std::string_view()));
  auto a = MappedFile::open(dir / "a.bin");
  ASSERT_TRUE(a) << a.error().to_string();
  EXPECT_EQ(text_of(*a), "contents");
  auto empty = MappedFile::open(dir / "empty.bin");
  ASSERT_TRUE(empty) << empty.error().to_string();
  EXPECT_EQ(empty->size(), 0U);
  EXPECT_TRUE(empty->bytes().empty());

  MappedFile moved = std::move(*a);
  EXPECT_EQ(text_of(moved), "contents");
  EXPECT_TRUE(a->bytes().empty());  // NOLINT(bugprone-use-after-move): a moved-from map is empty
  // Assignment onto a map that still holds contents: the old bytes must give way to the empty map.
  moved = std::move(*empty);
  EXPECT_TRUE(moved.bytes().empty());
}

TEST(MappedFile, MissingFilesAndFoldersAreErrors) {
  test::TempDir dir;
  const auto missing = MappedFile::open(dir / "none.bin");
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().to_string(), (dir / "none.bin").string() + " : fichier ou dossier introuvable");
  // A folder exists and has a path, so only a look at its kind can refuse it with a message of its
  // own.
  const auto folder = MappedFile::open(dir.path());
  ASSERT_FALSE(folder);
  EXPECT_EQ(folder.error().to_string(), dir.path().string() + " : pas un fichier ordinaire");
}

TEST(MappedFile, KeepsTheOldBytesWhenTheFileIsReplacedOrRemoved) {
  test::TempDir dir;
  ASSERT_TRUE(write_file(dir / "a.bin", std::string_view("old bytes")));
  const auto map = MappedFile::open(dir / "a.bin");
  ASSERT_TRUE(map);
  ASSERT_TRUE(write_file(dir / "a.bin", std::string_view("new")));  // a new file renamed over the old one
  // The mapping holds on to the old file's data and not to its name.
  EXPECT_EQ(text_of(*map), "old bytes");
  std::filesystem::remove(dir / "a.bin");
  EXPECT_EQ(text_of(*map), "old bytes");
}

}  // namespace
}  // namespace lumo::core
