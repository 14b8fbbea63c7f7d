// map-info run as a process on the extracted sample cartridge.
#include <fmt/format.h>
#include <gtest/gtest.h>

#include "extract/extract.hpp"
#include "support/program_run.hpp"
#include "support/recording_reporter.hpp"
#include "support/sample_rom.hpp"
#include "support/temp_dir.hpp"

namespace {

TEST(MapInfo, PrintsTheSampleMapsCounts) {
  lumo::test::TempDir dir;
  lumo::test::RecordingReporter report;
  // The extraction must succeed first, since the program below reads the folder it writes; both
  // use the same temporary directory, which is why out/assets can be a relative path.
  ASSERT_TRUE(lumo::extract::extract_rom(lumo::test::sample_rom_with_tables(), dir / "out",
                                         {.unpack = true, .pack = true, .raw_fs = false}, report));
  const auto ok =
      lumo::test::run_in(dir.path(), lumo::test::shell_command(MAP_INFO_PROGRAM, {"--assets", "out/assets", "M01"}));
  ASSERT_EQ(ok.status, 0) << ok.err;
  // The newline is part of each searched text, so a longer number or name that merely begins the
  // same way does not match.
  EXPECT_NE(ok.out.find("carte M01\n"), std::string::npos) << ok.out;
  // With the village's two roofs, its twelve fences and three gates; the
  // walls at its edges.
  EXPECT_NE(ok.out.find("pièces 27\n"), std::string::npos) << ok.out;
  EXPECT_NE(ok.out.find("triangles : sol 4, eau 0, murs 8\n"), std::string::npos) << ok.out;
  EXPECT_NE(ok.out.find("portes 1\n"), std::string::npos) << ok.out;
  EXPECT_NE(ok.out.find("  vers M02 en (0, 0, -6)\n"), std::string::npos) << ok.out;

  const auto missing =
      lumo::test::run_in(dir.path(), lumo::test::shell_command(MAP_INFO_PROGRAM, {"--assets", "out/assets", "X99"}));
  // Exit status 1 means that the map could not be loaded, with the reason on the error stream. A
  // call without arguments ends with 2, so scripts can tell the two apart.
  EXPECT_EQ(missing.status, 1);
  EXPECT_NE(missing.err.find("X99 : aucune archive de carte"), std::string::npos) << missing.err;
  EXPECT_EQ(lumo::test::run_in(dir.path(), lumo::test::shell_command(MAP_INFO_PROGRAM, {})).status, 2);
}

}  // namespace
