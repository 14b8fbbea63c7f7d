// lumo-extract run as a process, the way a player runs it.
#include <cstdint>
#include <filesystem>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include "core/file.hpp"
#include "formats/nds.hpp"
#include "support/plain_sha1.hpp"
#include "support/program_run.hpp"
#include "support/rom_writer.hpp"
#include "support/sample_rom.hpp"
#include "support/temp_dir.hpp"

namespace {

namespace fs = std::filesystem;

// Said once at the end of an extraction while no reference digest is built in.
constexpr std::string_view kUnchecked =
    "[INFO] fichiers extraits non comparés à une copie de référence (aucun SHA-1 de référence) : une image abîmée "
    "peut s'extraire sans erreur";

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

// The digest is that of the file's every byte, as sha1sum gives it: bytes
// past the cartridge's own size count too, whatever the file's length.
TEST_F(LumoExtract, VerifyOnlyShowsTheDigestOfTheWholeFile) {
  for (const std::size_t extra : {std::size_t{0}, std::size_t{1}, std::size_t{55}, std::size_t{4097}}) {
    auto image = lumo::test::sample_rom();
    for (std::size_t i = 0; i < extra; ++i) image.push_back(static_cast<std::uint8_t>(i * 37 + 11));
    ASSERT_TRUE(lumo::core::write_file(dir_ / "padded.nds", image));
    const auto r = run("--verify-only padded.nds");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find(fmt::format(" Mio, SHA-1 {}\nROM valide.\n", lumo::test::plain_sha1_hex(image))),
              std::string::npos)
        << extra << " bytes more\n"
        << r.out;
  }
}

TEST_F(LumoExtract, VerifyOnlyOfWhatIsNoImage) {
  ASSERT_TRUE(lumo::core::write_file(dir_ / "empty.nds", std::vector<std::uint8_t>{}));
  fs::create_directory(dir_ / "folder.nds");
  for (const char* name : {"empty.nds", "folder.nds"}) {
    const auto r = run(fmt::format("--verify-only {}", name));
    EXPECT_EQ(r.status, 1) << name;
    EXPECT_TRUE(r.out.empty()) << r.out;
    EXPECT_TRUE(r.err.starts_with("Error: ")) << r.err;
  }
  EXPECT_NE(run("--verify-only folder.nds").err.find("folder.nds : pas un fichier ordinaire"), std::string::npos);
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
    EXPECT_NE(r.out.find(fmt::format("\n{}\n\nTerminé en ", kUnchecked)), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find(kUnchecked), r.out.rfind(kUnchecked)) << "said once";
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

// What the extraction refuses, the check refuses too, with the same words:
// an image cut short (its header whole), a file table past its end, and two
// files of one path, a name repeated in its folder or two names that differ
// only in bytes that read as one replacement character, and names that
// differ only in letter case, which a file system ignoring case takes for
// one. No mode writes anything of them.
TEST_F(LumoExtract, TheCheckRefusesWhatEveryModeRefuses) {
  const auto sample = lumo::test::sample_rom();
  const auto cut = lumo::test::ByteVec(sample.begin(), sample.begin() + static_cast<std::ptrdiff_t>(sample.size() / 2));
  const auto rom = lumo::formats::Rom::parse(sample).value();
  const auto& header = rom.header();
  const std::uint32_t past_end = static_cast<std::uint32_t>(sample.size()) + 0x100;
  const struct {
    const char* name;
    lumo::test::ByteVec image;
    std::string error;
  } cases[] = {
      {"cut.nds", cut, ""},
      {"fnt.nds", lumo::test::RomWriter::with_header_word(sample, 0x040, past_end),
       fmt::format("lecture hors limites : {} octet(s) à {:#x}, taille {:#x}", header.fnt_size, past_end,
                   sample.size())},
      {"twice.nds", lumo::test::RomWriter().game_code("YKRP").file("data/a.bin", {1}).file("data/a.bin", {2}).build(),
       "data/a.bin : deux fichiers de même nom dans la ROM"},
      {"lossy.nds",
       lumo::test::RomWriter()
           .game_code("YKRP")
           .file("data/clash\xff.bin", {1})
           .file("data/clash\xfe.bin", {2})
           .build(),
       "data/clash\uFFFD.bin : deux fichiers de même nom dans la ROM"},
      {"case.nds",
       lumo::test::RomWriter().game_code("YKRP").file("data/Menu.bin", {1}).file("data/menu.BIN", {2}).build(),
       "data/menu.BIN : deux fichiers de même nom dans la ROM"},
      {"folder_case.nds",
       lumo::test::RomWriter().game_code("YKRP").file("data/Pack/a.bin", {1}).file("data/pack", {2}).build(),
       "data/pack : à la fois fichier et dossier dans la ROM"},
  };
  for (const auto& c : cases) {
    ASSERT_TRUE(lumo::core::write_file(dir_ / c.name, c.image));
    const auto verify = run(fmt::format("--verify-only {}", c.name));
    EXPECT_EQ(verify.status, 1) << c.name << "\n" << verify.out;
    EXPECT_FALSE(verify.out.ends_with("ROM valide.\n")) << c.name;
    ASSERT_TRUE(verify.err.starts_with("Error: ")) << c.name << "\n" << verify.err;
    if (!c.error.empty()) {
      EXPECT_EQ(verify.err, fmt::format("Error: {}\n", c.error)) << c.name;
    }
    for (const char* mode : {"", "--no-unpack", "--pack"}) {
      const auto r = run(fmt::format("{} out {}", c.name, mode));
      EXPECT_EQ(r.status, 1) << c.name << " " << mode;
      EXPECT_EQ(r.err, verify.err) << c.name << " " << mode;
      EXPECT_FALSE(exists("out")) << c.name << " " << mode;
    }
  }
}

// Names from the image reach the terminal escaped: a file the extraction
// refuses and an archive member it refuses show their control characters
// as \xNN, in every mode that meets them.
TEST_F(LumoExtract, NamesWithControlCharactersArePrintedEscaped) {
  const auto narc = lumo::test::NarcWriter().file("\x1b]0;pwn\x07/..", {1}).file("ok.bin", {2}).build();
  const auto image = lumo::test::RomWriter()
                         .game_code("YKRP")
                         .file("data/bad\x1b[31m\x07\r.bin", {3})
                         .file("data/a.narc", narc)
                         .build();
  ASSERT_TRUE(lumo::core::write_file(dir_ / "names.nds", image));
  const std::string refused =
      "[ATTENTION] data/bad\\x1B[31m\\x07\\x0D.bin : chemin refusé « data/bad\\x1B[31m\\x07\\x0D.bin » : "
      "caractère de contrôle, fichier ignoré\n";
  const std::string member = "[ATTENTION] data/a.narc : nom de fichier refusé \\x1B]0;pwn\\x07/..\n";
  for (const char* mode : {"", "--no-unpack", "--pack"}) {
    fs::remove_all(dir_ / "out");
    const auto r = run(fmt::format("names.nds out {}", mode));
    ASSERT_EQ(r.status, 0) << mode << "\n" << r.err;
    EXPECT_EQ(r.out.find_first_of("\x1b\x07\r"), std::string::npos) << mode << "\n" << r.out;
    EXPECT_NE(r.out.find(refused), std::string::npos) << mode << "\n" << r.out;
    EXPECT_EQ(r.out.find(member) != std::string::npos, std::string_view(mode) != "--no-unpack") << mode << "\n"
                                                                                                << r.out;
  }
}

// A file and a folder of one name cannot both be written: the image is
// refused whole, in every mode, before anything reaches the disk.
TEST_F(LumoExtract, AFileAndAFolderOfOneNameAreRefusedInEveryMode) {
  const auto image = lumo::test::RomWriter()
                         .game_code("YKRP")
                         .file("data/a.bin", {1})
                         .file("data/bin/icon.nsarc", {2})
                         .file("data/bin/icon.nsarc/kanoke.nsbmd", {3})
                         .file_and_folder_clash()
                         .build();
  ASSERT_TRUE(lumo::core::write_file(dir_ / "clash.nds", image));
  for (const char* mode : {"", "--no-unpack", "--pack"}) {
    const auto r = run(fmt::format("clash.nds out {}", mode));
    EXPECT_EQ(r.status, 1) << mode;
    EXPECT_EQ(r.err, "Error: data/bin/icon.nsarc : à la fois fichier et dossier dans la ROM\n") << mode;
    EXPECT_FALSE(exists("out")) << mode;
  }
}

// Whatever file is given, its header reaches the terminal without control
// characters: every byte outside printable ASCII is shown \xNN.
TEST_F(LumoExtract, HeaderBytesOfANonCartridgeAreEscaped) {
  const auto image = lumo::test::RomWriter().title("AB\x1b[2J\x7f\xc3\xa9").game_code("\x01\x02ZZ").build();
  ASSERT_TRUE(lumo::core::write_file(dir_ / "noise.nds", image));
  const auto r = run("noise.nds out");
  EXPECT_EQ(r.status, 1);
  EXPECT_TRUE(r.out.starts_with("AB\\x1b[2J\\x7f\\xc3\\xa9 [\\x01\\x02ZZ01] v0, 0 Mio, SHA-1 ")) << r.out;
  EXPECT_EQ(r.err, "Error: code jeu \\x01\\x02ZZ, attendu YKRP (Lumora (édition française))\n");
  EXPECT_FALSE(exists("out"));
}

// The staging folder of an extraction whose process died is removed by the
// next extraction into the same folder; one whose process runs stays.
TEST_F(LumoExtract, StaleStagingFoldersAreRemoved) {
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) ::_exit(0);
  ASSERT_EQ(::waitpid(child, nullptr, 0), child);
  const auto dead = fmt::format("out/.lumo-extract.{}.0.tmp", child);
  const auto live = fmt::format("out/.lumo-extract.{}.3.tmp", ::getpid());
  for (const auto& dir : {dead, live, std::string("out/.lumo-extract.x.0.tmp")})
    ASSERT_TRUE(lumo::core::write_file(dir_ / dir / "fs/data/a.bin", std::vector<std::uint8_t>{1}));
  for (const char* mode : {"--pack", ""}) {
    const auto r = run(fmt::format("game.nds out {}", mode));
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_FALSE(exists(dead.c_str())) << mode;
    EXPECT_TRUE(exists(live.c_str())) << mode;
    EXPECT_TRUE(exists("out/.lumo-extract.x.0.tmp")) << mode;
    ASSERT_TRUE(lumo::core::write_file(dir_ / dead / "a.bin", std::vector<std::uint8_t>{1}));
  }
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
