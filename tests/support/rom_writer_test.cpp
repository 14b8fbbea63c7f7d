#include "support/rom_writer.hpp"

#include <stdexcept>

#include <gtest/gtest.h>

#include "formats/nds.hpp"

namespace lumo::test {
namespace {

// No file system holds a file and a folder of one name: the writer refuses
// such an image unless a test asks for one on purpose.
TEST(RomWriter, AFileAndAFolderOfOneName) {
  const struct {
    std::vector<std::string> paths;
    bool clash;
  } cases[] = {
      {{"data/bin/icon.nsarc", "data/bin/icon.nsarc/kage.nsbmd"}, true},
      {{"a/b/c/d.bin", "a/b"}, true},
      {{"a/b.bin", "a/b.bin.old", "a/b/c.bin"}, false},
      {{"a/b", "ab/c"}, false},
  };
  for (const auto& c : cases) {
    RomWriter rom;
    for (const auto& p : c.paths) rom.file(p, {1});
    if (c.clash)
      EXPECT_THROW(rom.build(), std::invalid_argument) << c.paths.front();
    else
      EXPECT_NO_THROW(rom.build()) << c.paths.front();
  }
  const auto image = RomWriter().file("a/b", {1}).file("a/b/c", {2}).file_and_folder_clash().build();
  const auto rom = formats::Rom::parse(image);
  ASSERT_TRUE(rom);
  const auto files = rom->file_names();
  ASSERT_TRUE(files);
  ASSERT_EQ(files->size(), 2u);
  EXPECT_EQ((*files)[0].path, "a/b");
  EXPECT_EQ((*files)[1].path, "a/b/c");
}

}  // namespace
}  // namespace lumo::test
