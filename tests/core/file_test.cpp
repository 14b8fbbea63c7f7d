#include "core/file.hpp"

#include <filesystem>

#include <gtest/gtest.h>

#include "support/temp_dir.hpp"

namespace lumo::core {
namespace {

TEST(File, WritesWholeFilesAndCreatesTheFolder) {
  test::TempDir dir;
  const auto path = dir / "a/b/c.json";
  ASSERT_TRUE(write_file(path, std::string_view("{}")));
  EXPECT_EQ(read_file(path).value(), (std::vector<std::uint8_t>{'{', '}'}));

  ASSERT_TRUE(write_file(path, std::string_view("[1]")));
  EXPECT_EQ(read_file(path).value().size(), 3u) << "replaced, not appended";
  // No temporary file is left beside the target.
  std::size_t entries = 0;
  for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(dir / "a/b")) ++entries;
  EXPECT_EQ(entries, 1u);

  ASSERT_TRUE(write_file(dir / "empty", std::span<const std::uint8_t>{}));
  EXPECT_TRUE(read_file(dir / "empty").value().empty());
}

TEST(File, FailedWriteKeepsTheOldFile) {
  test::TempDir dir;
  const auto path = dir / "keep.txt";
  ASSERT_TRUE(write_file(path, std::string_view("old")));
  // A folder in the way of the rename makes the write fail; the folder's
  // neighbour is untouched.
  const auto blocked = dir / "blocked";
  std::filesystem::create_directories(blocked / "inside");
  const auto r = write_file(blocked, std::string_view("new"));
  ASSERT_FALSE(r);
  EXPECT_TRUE(r.error().to_string().starts_with(blocked.string() + " : "));
  EXPECT_EQ(read_file(path).value().size(), 3u);
  EXPECT_TRUE(std::filesystem::is_directory(blocked / "inside"));
}

TEST(File, MissingFileNamesThePath) {
  test::TempDir dir;
  const auto r = read_file(dir / "none.bin");
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().to_string(), (dir / "none.bin").string() + " : No such file or directory");
}

}  // namespace
}  // namespace lumo::core
