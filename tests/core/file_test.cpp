/*
 * Exercises file reading and writing against real files in a temporary folder made by each test.
 * Whole-file writes and AtomicFile are checked for what stands at the target before, during and
 * after, and for leftover files beside it. Plain writes and copies are checked for replacement and
 * independence from their source, and reads for refusing special files and stopping at a size
 * limit. Failures are compared with the French messages, which start with the path.
 */
#include "core/file.hpp"

#include <filesystem>
#include <span>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "support/temp_dir.hpp"

namespace lumo::core {
namespace {

TEST(File, WritesWholeFilesAndCreatesTheFolder) {
  test::TempDir dir;
  const auto path = dir / "a/b/c.json";
  ASSERT_TRUE(write_file(path, std::string_view("{}")));
  EXPECT_EQ(read_file(path).value(), (std::vector<std::uint8_t>{'{', '}'}));

  // The second write is longer than the first: 3 bytes means replaced, where appending would give
  // 5.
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
  // A file cannot be renamed over a directory. The inner folder shows afterwards that the blocked
  // target kept its content.
  std::filesystem::create_directories(blocked / "inside");
  const auto r = write_file(blocked, std::string_view("new"));
  ASSERT_FALSE(r);
  // The message has to start with the path the caller gave, not with that of a temporary file.
  EXPECT_TRUE(r.error().to_string().starts_with(blocked.string() + " : "));
  EXPECT_EQ(read_file(path).value().size(), 3u);
  EXPECT_TRUE(std::filesystem::is_directory(blocked / "inside"));
}

// Counts the direct entries of a folder, so that a leftover temporary file shows up as one too
// many.
std::size_t entries_in(const std::filesystem::path& dir) {
  std::size_t n = 0;
  for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(dir)) ++n;
  return n;
}

TEST(AtomicFile, AppearsOnlyOnCommitWithEveryByteAcrossTheBuffer) {
  test::TempDir dir;
  const auto path = dir / "out/pack.bin";
  std::vector<std::uint8_t> big(100);
  for (std::size_t i = 0; i < big.size(); ++i) big[i] = static_cast<std::uint8_t>(i);
  {
    // With a 16-byte buffer, the 3 bytes of "abc" come before a block of 100 that cannot fit in
    // it. The pieces must still land in the order they were written.
    auto file = AtomicFile::create(path, 16).value();
    ASSERT_TRUE(file.write(std::string_view("abc")));
    ASSERT_TRUE(file.write(big));  // larger than the buffer
    ASSERT_TRUE(file.write(std::span<const std::uint8_t>{}));
    ASSERT_TRUE(file.write(std::string_view("xyz")));
    EXPECT_FALSE(std::filesystem::exists(path)) << "nothing in place before the commit";
    ASSERT_TRUE(file.commit());
    // A commit ends the writing: later bytes are refused instead of reaching the finished file.
    EXPECT_FALSE(file.write(std::string_view("late")));
  }
  auto back = read_file(path).value();
  // 3 + 100 + 3 bytes; the empty write adds nothing.
  ASSERT_EQ(back.size(), 106u);
  EXPECT_EQ(std::string(back.begin(), back.begin() + 3), "abc");
  EXPECT_TRUE(std::equal(big.begin(), big.end(), back.begin() + 3));
  EXPECT_EQ(std::string(back.end() - 3, back.end()), "xyz");
  EXPECT_EQ(entries_in(dir / "out"), 1u);
}

TEST(AtomicFile, DroppedWithoutCommitKeepsTheOldFileAndLeavesNoTemporary) {
  test::TempDir dir;
  const auto path = dir / "pack.bin";
  ASSERT_TRUE(write_file(path, std::string_view("old")));
  {
    // The inner scope destroys the file without a commit, which must remove the temporary and
    // leave the 3 bytes of "old".
    auto file = AtomicFile::create(path).value();
    ASSERT_TRUE(file.write(std::string_view("half of a new file")));
  }
  EXPECT_EQ(read_file(path).value().size(), 3u);
  EXPECT_EQ(entries_in(dir.path()), 1u);
}

TEST(File, PlainFileNeedsItsFolderAndReplacesTheOldOne) {
  test::TempDir dir;
  const std::vector<std::uint8_t> bytes = {1, 2, 3};
  ASSERT_TRUE(write_plain_file(dir / "x.bin", bytes));
  EXPECT_EQ(read_file(dir / "x.bin").value(), bytes);
  // One byte over three: a write that did not truncate would leave the size at 3.
  ASSERT_TRUE(write_plain_file(dir / "x.bin", std::span(bytes).first(1)));
  EXPECT_EQ(read_file(dir / "x.bin").value().size(), 1u) << "replaced, not appended";
  // Unlike write_file, this call does not create the missing folder; it fails and names the path.
  const auto missing = write_plain_file(dir / "none/x.bin", bytes);
  ASSERT_FALSE(missing);
  EXPECT_TRUE(missing.error().to_string().starts_with((dir / "none/x.bin").string() + " : "));
}

// A copy is a file of its own, whether the kernel copied it or the bytes were
// written from memory because the source did not hold them all: changing the
// copy leaves the source as it was.
TEST(File, CopyOfAKeptFileIsItsOwnFile) {
  test::TempDir dir;
  const std::vector<std::uint8_t> bytes(70000, 0x5A);
  const struct {
    const char* name;
    std::size_t source_bytes;
  } cases[] = {{"whole", bytes.size()}, {"short", 1000}, {"empty", 0}};
  // The expected bytes are the same 70000 in every case, while the source holds 70000, 1000 or
  // none of them. The copy must come out whole each time.
  for (const auto& c : cases) {
    const auto source = dir / fmt::format("{}.src", c.name);
    const auto copy = dir / fmt::format("{}.copy", c.name);
    // The descriptor passed to the copy belongs to this object, so it has to stay alive until the
    // copy is made.
    auto kept = KeptFile::write(source, std::span(bytes).first(c.source_bytes));
    ASSERT_TRUE(kept) << c.name;
    ASSERT_TRUE(copy_plain_file(copy, kept->fd(), bytes)) << c.name;
    EXPECT_EQ(read_file(copy).value(), bytes) << c.name;
    // Three bytes written over the copy must not show in the source, as they could if both names
    // shared one file.
    ASSERT_TRUE(write_plain_file(copy, std::vector<std::uint8_t>{1, 2, 3}));
    EXPECT_EQ(read_file(source).value().size(), c.source_bytes) << c.name;
    EXPECT_EQ(std::filesystem::hard_link_count(copy), 1u) << c.name;
  }
  EXPECT_FALSE(copy_plain_file(dir / "no/such/folder/x", -1, bytes));
}

TEST(AtomicFile, MappedOrWrittenAtOffsetsAppearsWholeOnCommit) {
  test::TempDir dir;
  {
    auto file = AtomicFile::create(dir / "m.bin").value();
    auto memory = file.map(5).value();
    ASSERT_EQ(memory.size(), 5u);
    // Fills the mapping with 10 to 14; these bytes reach the target name at the commit, with no
    // write call.
    for (std::size_t i = 0; i < memory.size(); ++i) memory[i] = static_cast<std::uint8_t>(10 + i);
    EXPECT_FALSE(std::filesystem::exists(dir / "m.bin"));
    EXPECT_FALSE(file.map(5)) << "mapped once";
    ASSERT_TRUE(file.commit());
  }
  EXPECT_EQ(read_file(dir / "m.bin").value(), (std::vector<std::uint8_t>{10, 11, 12, 13, 14}));
  {
    auto file = AtomicFile::create(dir / "w.bin").value();
    const std::vector<std::uint8_t> tail = {7, 8}, head = {5, 6};
    // The tail goes first, at offset 2, so the order of the calls does not matter, just the
    // offsets. The head then fills bytes 0 and 1.
    ASSERT_TRUE(file.write_at(2, tail));
    ASSERT_TRUE(file.write_at(0, head));
    ASSERT_TRUE(file.commit());
  }
  EXPECT_EQ(read_file(dir / "w.bin").value(), (std::vector<std::uint8_t>{5, 6, 7, 8}));
  {
    auto dropped = AtomicFile::create(dir / "d.bin").value();
    // Mapped but not committed: leaving the scope must discard the temporary, as it does for
    // buffered writes.
    ASSERT_TRUE(dropped.map(3));
  }
  EXPECT_FALSE(std::filesystem::exists(dir / "d.bin"));
  std::size_t entries = 0;
  for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(dir.path())) ++entries;
  // The two committed files, m.bin and w.bin.
  EXPECT_EQ(entries, 2u) << "no temporary file left";
}

TEST(File, MissingFileNamesThePath) {
  test::TempDir dir;
  const auto r = read_file(dir / "none.bin");
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().to_string(), (dir / "none.bin").string() + " : fichier ou dossier introuvable");
}

// Whatever a path names, reading it neither waits nor runs without end: only
// a regular file is read, and never more than one byte past the limit.
TEST(File, OnlyRegularFilesAreReadAndNeverPastTheLimit) {
  test::TempDir dir;
  // No process writes to this pipe, so an ordinary blocking open for reading would hang the test.
  ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0);
  std::filesystem::create_directory(dir / "folder");
  // The link leads to an endless device. The refusal must look at what the link points to, yet
  // name the link's own path.
  std::filesystem::create_symlink("/dev/zero", dir / "zero");
  for (const auto& path : {dir / "fifo", dir / "folder", std::filesystem::path("/dev/zero"), dir / "zero"}) {
    // Both forms of the call must refuse these paths: a limit does not make a device readable.
    for (const bool bounded : {false, true}) {
      const auto r = bounded ? read_file(path, 1 << 20) : read_file(path);
      ASSERT_FALSE(r) << path;
      EXPECT_EQ(r.error().to_string(), path.string() + " : pas un fichier ordinaire");
    }
  }
  // The system's files give no size: the read stops all the same.
  const auto maps = read_file("/proc/self/maps", 16);
  ASSERT_FALSE(maps);
  // With no size to report, the message says just that the limit was passed. The regular file
  // below has a known size, so its message gives 5 against 4.
  EXPECT_EQ(maps.error().to_string(), "/proc/self/maps : fichier trop grand (plus de 16 octets)");
  ASSERT_TRUE(write_file(dir / "five", std::string_view("12345")));
  // The limit is inclusive: 5 bytes pass a limit of 5.
  EXPECT_EQ(read_file(dir / "five", 5).value().size(), 5u);
  EXPECT_EQ(read_file(dir / "five", 4).error().to_string(),
            (dir / "five").string() + " : fichier trop grand (5 octets, au plus 4)");
}

}  // namespace
}  // namespace lumo::core
