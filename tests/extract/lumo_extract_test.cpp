// lumo-extract run as a process, the way a player runs it.
#include <filesystem>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "core/file.hpp"
#include "support/program_run.hpp"
#include "support/rom_writer.hpp"
#include "support/sample_rom.hpp"
#include "support/temp_dir.hpp"

namespace {

namespace fs = std::filesystem;

class LumoExtract : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(lumo::core::write_file(dir_ / "game.nds", lumo::test::sample_rom())); }

  lumo::test::ProgramOutcome run(const std::string& args) {
    return lumo::test::run_in(dir_.path(), fmt::format("'{}' {}", LUMO_EXTRACT_PROGRAM, args));
  }

  bool exists(const char* rel) const { return fs::exists(dir_ / rel); }

  lumo::test::TempDir dir_;
};

TEST_F(LumoExtract, VerifyOnlyPrintsTheSummaryAndWritesNothing) {
  const auto r = run("game.nds out --verify-only");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(
      r.out.starts_with("[INFO] aucun SHA-1 de référence dans config/rom.json\nLUMORA SAMPL [YKRP01] v1, 0 Mio"))
      << r.out;
  EXPECT_TRUE(r.out.ends_with("\nROM valide.\n")) << r.out;
  EXPECT_FALSE(exists("out"));
}

TEST_F(LumoExtract, ModesOfTheCommandLine) {
  const struct {
    const char* args;
    bool fs, assets, pak;
  } cases[] = {
      {"game.nds out", true, true, false},
      {"game.nds out --pack", false, false, true},
      {"game.nds out --pack --no-unpack", false, false, true},
      {"game.nds out --no-unpack", true, false, false},
  };
  for (const auto& c : cases) {
    fs::remove_all(dir_ / "out");
    const auto r = run(c.args);
    ASSERT_EQ(r.status, 0) << c.args << "\n" << r.err;
    EXPECT_TRUE(r.out.starts_with("LUMORA SAMPL [YKRP01]")) << r.out;
    EXPECT_NE(r.out.find("\n\nTerminé en "), std::string::npos) << r.out;
    EXPECT_TRUE(r.out.ends_with(" s -> out\n")) << r.out;
    EXPECT_EQ(exists("out/fs"), c.fs) << c.args;
    EXPECT_EQ(exists("out/assets"), c.assets) << c.args;
    EXPECT_EQ(exists("out/assets.pak"), c.pak) << c.args;
    EXPECT_EQ(exists("out/assets.json"), c.assets || c.pak) << c.args;
    EXPECT_TRUE(exists("out/manifest.json"));
  }
}

TEST_F(LumoExtract, FailuresAndArgumentErrors) {
  const auto missing = run("none.nds out");
  EXPECT_EQ(missing.status, 1);
  EXPECT_TRUE(missing.err.starts_with("Error: lecture de none.nds\n\nCaused by:\n    none.nds : ")) << missing.err;

  const auto wrong = run("--bogus game.nds");
  EXPECT_EQ(wrong.status, 2);
  EXPECT_NE(wrong.err.find("Usage: lumo-extract"), std::string::npos) << wrong.err;

  const auto none = run("");
  EXPECT_EQ(none.status, 2);

  const auto help = run("--help");
  EXPECT_EQ(help.status, 0);
  EXPECT_NE(help.out.find("Extrait le code et les assets d'une ROM de Lumora"), std::string::npos);

  ASSERT_TRUE(lumo::core::write_file(dir_ / "other.nds", lumo::test::RomWriter().game_code("ABCD").build()));
  const auto other = run("other.nds out");
  EXPECT_EQ(other.status, 1);
  EXPECT_EQ(other.err, "Error: code jeu ABCD, attendu YKRP (Lumora (édition française))\n");
  EXPECT_FALSE(exists("out"));
}

TEST_F(LumoExtract, HostileImageStaysInsideTheOutputFolder) {
  const auto narc = lumo::test::NarcWriter().file("../../../../evil.bin", {1}).file("..", {2}).build();
  const auto image =
      lumo::test::RomWriter().game_code("YKRP").file("../escape.bin", {3}).file("data/a.narc", narc).build();
  ASSERT_TRUE(lumo::core::write_file(dir_ / "hostile.nds", image));
  const auto r = run("hostile.nds jail/out");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("[ATTENTION] ../escape.bin : chemin refusé"), std::string::npos) << r.out;
  EXPECT_FALSE(exists("escape.bin"));
  EXPECT_FALSE(exists("jail/escape.bin"));
  EXPECT_FALSE(exists("evil.bin"));
  EXPECT_TRUE(exists("jail/out/assets/data/a.narc/evil.bin"));
}

}  // namespace
