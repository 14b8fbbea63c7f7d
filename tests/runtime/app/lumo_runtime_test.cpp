// lumo-runtime run as a process, the way a player or a script runs it.
#include <filesystem>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "core/file.hpp"
#include "support/asset_tree.hpp"
#include "support/program_run.hpp"
#include "support/temp_dir.hpp"

namespace {

namespace fs = std::filesystem;

constexpr std::string_view NO_WINDOW =
    "Error: la fenêtre du jeu n'existe pas encore dans cette version de lumo-runtime\n";

class LumoRuntime : public ::testing::Test {
 protected:
  lumo::test::ProgramOutcome run(const std::vector<std::string>& args) {
    return lumo::test::run_in(dir_.path(), lumo::test::shell_command(LUMO_RUNTIME_PROGRAM, args));
  }
  std::string path(const char* rel) const { return (dir_ / rel).string(); }

  lumo::test::TempDir dir_;
};

TEST_F(LumoRuntime, EveryOptionIsReadThenTheMissingWindowIsSaid) {
  const std::vector<std::vector<std::string>> cases{
      {},
      {"--launcher"},
      {"--welcome"},
      {"--scene", "continue"},
      {"--slot", "4"},
      {"--size", "800x600"},
      {"--move", "0,-1"},
      {"--frames", "12"},
      {"--keys", "10:confirm,20-25:left"},
      {"--taps", "5:128,96;6: 1 , 2 "},
      {"--confirm-at", "5,9"},
      {"--screenshot", "t.png", "--frames", "3"},
      {"--assets", "elsewhere", "-o", "a.md", "--out", "b.md", "--wiki", "w"},
  };
  for (const auto& args : cases) {
    const auto r = run(args);
    EXPECT_EQ(r.status, 1) << (args.empty() ? "" : args.front());
    EXPECT_EQ(r.err, NO_WINDOW) << (args.empty() ? "" : args.front());
    EXPECT_EQ(r.out, "");
  }
  EXPECT_FALSE(fs::exists(dir_ / "t.png"));
}

TEST_F(LumoRuntime, ErrorsEndWithStatusOne) {
  const struct {
    std::vector<std::string> args;
    const char* err;
  } cases[] = {
      {{"--bogus"}, "Error: argument inconnu --bogus\n"},
      {{"--scene", "nowhere"}, "Error: scène inconnue nowhere\n"},
      {{"--scene"}, "Error: scène inconnue \n"},
      {{"--size", "800X600"}, "Error: --size attend LxH\n"},
      {{"--size", "0x0"}, "Error: --size : 0x0 hors limites (de 320x240 à 16384x16384)\n"},
      {{"--size", "nanx600"}, "Error: --size : nanx600 hors limites (de 320x240 à 16384x16384)\n"},
      {{"--size", "8o0x600"}, "Error: invalid float literal\n"},
      {{"--move", "1;2"}, "Error: --move attend x,y\n"},
      {{"--move", "inf,0"}, "Error: --move : inf,0 n'est pas une direction finie\n"},
      {{"--taps", "5:1,2;"}, "Error: toucher  : image:x,y attendu\n"},
      {{"--frames", "soon"}, "Error: --frames attend un nombre d'images, pas « soon »\n"},
      {{"--keys", "10:jump"}, "Error: --keys : étape « 10:jump » invalide (image:action ou début-fin:action)\n"},
      {{"--confirm-at", "5,a"}, "Error: --confirm-at : image « a » invalide\n"},
      {{"--screenshot"}, "Error: --screenshot attend une valeur\n"},
      {{"import-sav"}, "Error: import-sav attend une valeur\n"},
      {{"--frames"}, "Error: --frames attend une valeur\n"},
      {{"--keys"}, "Error: --keys attend une valeur\n"},
      {{"--confirm-at"}, "Error: --confirm-at attend une valeur\n"},
      {{"--assets"}, "Error: --assets attend une valeur\n"},
      {{"--slot"}, "Error: --slot attend une valeur\n"},
      {{"-o"}, "Error: -o attend une valeur\n"},
      {{"--wiki"}, "Error: --wiki attend une valeur\n"},
  };
  for (const auto& c : cases) {
    const auto r = run(c.args);
    EXPECT_EQ(r.status, 1) << c.args.front();
    EXPECT_EQ(r.err, c.err) << c.args.front();
  }
}

TEST_F(LumoRuntime, SubcommandsOpenTheAssetsThenReachTheirParts) {
  lumo::test::write_assets(dir_ / "assets", lumo::test::AssetMode::Folder, {{"data/a.bin", {1}}});
  ASSERT_TRUE(lumo::core::write_file(dir_ / "ds.sav", std::vector<std::uint8_t>{1, 2, 3}));
  const auto assets = path("assets");
  const struct {
    std::vector<std::string> args;
    std::string err;
  } cases[] = {
      {{"audit", "--assets", path("none")},
       fmt::format("Error: assets introuvables dans {} : importer d'abord la ROM depuis le lanceur\n", path("none"))},
      {{"audit", "convert-movies", "--assets", assets},
       "Error: l'audit n'existe pas encore dans cette version de lumo-runtime\n"},
      {{"convert-movies", "--assets", assets},
       "Error: la conversion des vidéos n'existe pas encore dans cette version de lumo-runtime\n"},
      {{"import-sav", path("ds.sav"), "--assets", assets},
       "Error: l'import des sauvegardes DS n'existe pas encore dans cette version de lumo-runtime\n"},
  };
  for (const auto& c : cases) {
    const auto r = run(c.args);
    EXPECT_EQ(r.status, 1) << c.args.front();
    EXPECT_EQ(r.err, c.err) << c.args.front();
  }
  const auto missing = run({"import-sav", path("none.sav")});
  EXPECT_EQ(missing.status, 1);
  EXPECT_TRUE(missing.err.starts_with(fmt::format("Error: {} : ", path("none.sav")))) << missing.err;
}

TEST_F(LumoRuntime, HelpListsTheOptions) {
  const auto r = run({"--help"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "");
  for (const char* option :
       {"audit", "convert-movies", "import-sav", "--assets", "--launcher", "--welcome", "--scene", "--slot", "--size",
        "--move", "--frames", "--keys", "--taps", "--confirm-at", "--screenshot", "--wiki", "--out"})
    EXPECT_NE(r.out.find(option), std::string::npos) << option;
}

}  // namespace
