// grotto-floor run as a process.
#include <filesystem>
#include <fstream>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "extract/extract.hpp"
#include "runtime/grotto/grotto_info.hpp"
#include "support/program_run.hpp"
#include "support/recording_reporter.hpp"
#include "support/sample_rom.hpp"
#include "support/tdata_writer.hpp"
#include "support/temp_dir.hpp"
#include "tables_fixture.hpp"

namespace {

TEST(GrottoFloorProgram, PrintsSeed4660FloorOne) {
  lumo::test::TempDir dir;
  // Floor 1 of seed 4660 is also pinned by the generator tests, so a failure here alone points to
  // the argument handling or the printing. The whole output is compared, spacing included.
  const auto r = lumo::test::run_in(dir.path(), lumo::test::shell_command(GROTTO_FLOOR_PROGRAM, {"4660", "1"}));
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out,
            "graine 4660 étage 1 : 11 × 11, 3 régions\n"
            "départ (7, 3) escalier (6, 9) orientation 0\n"
            "coffres aucun\n"
            " 0 | 1 1 1 1 1 1 1 1 1 1 1 | FF FF FF FF FF FF FF FF FF FF FF\n"
            " 1 | 1 1 1 1 1 3 1 1 1 1 1 | FF FF FF FF FF FF FF FF FF FF FF\n"
            " 2 | 1 0 0 8 2 2 1 8 8 1 1 | FF E3 E8 EE EE FA FF E3 F8 FF FF\n"
            " 3 | 1 8 8 1 1 2 2 4 0 1 1 | FF 8F 3A FF FF A3 E0 80 38 FF FF\n"
            " 4 | 1 3 2 2 2 2 2 2 2 3 1 | FF FF AF EE EE 82 08 0E 3A FF FF\n"
            " 5 | 1 1 1 1 1 2 0 1 2 1 1 | FF FF FF FF FF 83 38 FF BB FF FF\n"
            " 6 | 1 1 1 0 0 8 0 0 8 1 1 | FF FF FF E3 E0 80 20 E0 B8 FF FF\n"
            " 7 | 1 1 1 0 0 0 0 0 0 1 1 | FF FF FF 83 00 00 08 0E 3E FF FF\n"
            " 8 | 1 0 0 8 0 0 0 1 1 1 1 | FF EF E2 80 00 00 38 FF FF FF FF\n"
            " 9 | 1 1 0 0 8 0 5 0 8 0 1 | FF FF 8F 0E 0E 0E 2E EE EE FE FF\n"
            "10 | 1 1 1 1 1 1 1 1 1 1 1 | FF FF FF FF FF FF FF FF FF FF FF\n"
            "102 draws\n");
  // The seed may also be given in hexadecimal. 0xBEEF is 48879, whose floor 15 has one chest at
  // (8, 3) and takes 265 draws.
  const auto hex = lumo::test::run_in(dir.path(), lumo::test::shell_command(GROTTO_FLOOR_PROGRAM, {"0xBEEF", "15"}));
  ASSERT_EQ(hex.status, 0) << hex.err;
  EXPECT_NE(hex.out.find("coffres (8, 3)\n"), std::string::npos) << hex.out;
  // The leading line break ties the match to a whole line, so a count such as 1265 would not pass.
  EXPECT_NE(hex.out.find("\n265 draws\n"), std::string::npos) << hex.out;
  // A seed one past 16 bits, a floor one past 8 bits, a word in place of a number and a missing
  // floor all end with status 2.
  for (const auto& bad : std::vector<std::vector<std::string>>{{"65536", "1"}, {"1", "256"}, {"x", "1"}, {"1"}}) {
    EXPECT_EQ(lumo::test::run_in(dir.path(), lumo::test::shell_command(GROTTO_FLOOR_PROGRAM, bad)).status, 2);
  }
}

}  // namespace

namespace {

TEST(GrottoFloorProgram, PrintsTheGrottoOfAMap) {
  lumo::test::TempDir dir;
  const auto folder = dir / "assets" / "data" / "tmap" / "tdata.gp2";
  std::filesystem::create_directories(folder);
  auto t = lumo::grotto::test::full_tables();
  const auto bytes = lumo::test::write_tdata(t);
  // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
  // file before the program reads it.
  std::ofstream(folder / "tdata_en.pac", std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));  // NOLINT
  // The language is set for this one command through the shell and goes with the tdata_en.pac
  // written above.
  const auto run = [&](const std::string& map) {
    return lumo::test::run_in(
        dir.path(),
        "LUMO_LANG=en " + lumo::test::shell_command(GROTTO_FLOOR_PROGRAM, {"--assets", "assets", "--map", map}));
  };
  // The four numbers are kind, quality, seed and location, as the fields set below show.
  const auto r = run("1,30,4660,2");
  ASSERT_EQ(r.status, 0) << r.err;
  lumo::grotto::TreasureMap map;
  map.location = 2;
  map.quality = 30;
  map.seed = 4660;
  // The expected text comes from grotto_info on the same bytes and the same map, so the test
  // compares the program with the library and not with a fixed name.
  const auto info = lumo::grotto::grotto_info(lumo::grotto::Tables::parse(bytes, "en").value(), map);
  EXPECT_NE(r.out.find("nom « " + info.name + " »\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("lieu 2 : cd carte 13"), std::string::npos) << r.out;
  // The width of 10 counts the 0x prefix, which leaves eight digits padded with zeros.
  EXPECT_NE(r.out.find(fmt::format("état {:#010x}\n", info.gen_state)), std::string::npos) << r.out;
  // Three numbers instead of four are a usage error, status 2. A well-formed map that has no
  // grotto in the tables gives status 1 instead.
  EXPECT_EQ(run("1,30,4660").status, 2);
  const auto legend = run("2,5,0,1");  // no level rows in this extraction
  EXPECT_EQ(legend.status, 1);
  EXPECT_NE(legend.err.find("aucune grotte"), std::string::npos) << legend.err;
}

}  // namespace

namespace {

TEST(GrottoFloorProgram, ReadsTheExtractedSample) {
  lumo::test::TempDir dir;
  lumo::test::RecordingReporter report;
  // Goes through the whole chain: the extraction writes its tables under out, and the program then
  // reads them from out/assets.
  ASSERT_TRUE(lumo::extract::extract_rom(lumo::test::sample_rom_with_tables(), dir / "out",
                                         {.unpack = true, .pack = false, .raw_fs = false}, report));
  const auto run = [&](const std::string& map) {
    return lumo::test::run_in(
        dir.path(),
        "LUMO_LANG=fr " + lumo::test::shell_command(GROTTO_FLOOR_PROGRAM, {"--assets", "out/assets", "--map", map}));
  };
  const auto grotto = run("1,30,4660,1");
  ASSERT_EQ(grotto.status, 0) << grotto.err;
  EXPECT_NE(grotto.out.find("nom « Grotte Sombre du Gel »\n"), std::string::npos) << grotto.out;
  EXPECT_NE(grotto.out.find(" aspect 1 étages 4 "), std::string::npos) << grotto.out;
  EXPECT_NE(grotto.out.find("lieu 1 : ab carte 2"), std::string::npos) << grotto.out;
  // The map that ended with status 1 on the hand-written tables gets its name here, from the
  // extracted ones.
  const auto legend = run("2,5,0,1");
  ASSERT_EQ(legend.status, 0) << legend.err;
  EXPECT_NE(legend.out.find("nom « Antre ancien »\n"), std::string::npos) << legend.out;
}

}  // namespace
