// lumo-runtime run as a player runs it over files a player may have put in
// its folder by hand: a settings file the display cannot honour, a mod file
// far larger than any game file. Neither stops the game nor takes the
// machine's memory.
#include <filesystem>
#include <string>

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <sys/resource.h>

#include "core/file.hpp"
#include "support/game_folder.hpp"

namespace {

namespace fs = std::filesystem;

// The window is made from the settings file: a size no display offers, in
// a window or in full screen, or one that does not fit an int, gives a
// window held within the display, and the launcher opens.
TEST(PlayerFilesProgram, AWindowSizeNoDisplayOffersStillOpensTheLauncher) {
  lumo::test::GameFolder game(LUMO_RUNTIME_PROGRAM);
  ASSERT_TRUE(game.ready());
  const struct {
    std::string settings;
    std::uint32_t height;  // 0: held within the display, whatever it is
  } cases[] = {
      {R"({"width": 20000, "height": 15000, "auto_update": false})", 0},
      {R"({"width": 20000, "height": 15000, "fullscreen": true, "auto_update": false})", 0},
      {R"({"width": 4294967295, "height": 600, "auto_update": false})", 600},
  };
  for (const auto& c : cases) {
    ASSERT_TRUE(lumo::core::write_file(game / "saves/settings.json", c.settings));
    const auto r = game.run({"--launcher", "--screenshot", "size.png", "--frames", "3"});
    ASSERT_EQ(r.status, 0) << c.settings << "\n" << r.err;
    const auto png = lumo::core::read_file(game / "size.png");
    ASSERT_TRUE(png && png->size() > 24) << c.settings;
    const auto be32 = [&](std::size_t at) {
      return std::uint32_t{(*png)[at]} << 24 | std::uint32_t{(*png)[at + 1]} << 16 |
             std::uint32_t{(*png)[at + 2]} << 8 | std::uint32_t{(*png)[at + 3]};
    };
    const std::uint32_t width = be32(16), height = be32(20);
    EXPECT_GE(width, 320u) << c.settings;
    EXPECT_LE(width, 16384u) << c.settings;
    EXPECT_GE(height, 240u) << c.settings;
    EXPECT_LE(height, 16384u) << c.settings;
    if (c.height != 0) {
      EXPECT_EQ(height, c.height) << c.settings;
    }
    fs::remove(game / "size.png");
  }
}

// Files of the mods folder far larger than any game file (2 GiB each, sparse:
// they cost no disk) in the place of the item table and of the field's map:
// each is refused once with a line naming it, the game's own file serves
// instead, and the field is up in seconds without taking the memory.
TEST(PlayerFilesProgram, TheFieldLoadsWithTwoGigabyteModsInTime) {
  lumo::test::GameFolder game(LUMO_RUNTIME_PROGRAM);
  ASSERT_TRUE(game.ready());
  const std::string mods[] = {"mods/data/prm/itemdt.gp2/itemdt_fr.nat", "mods/data/map/M01.amdj/M01M0000.bmdj"};
  for (const auto& mod : mods) {
    fs::create_directories((game / mod).parent_path());
    ASSERT_TRUE(lumo::core::write_file(game / mod, std::string_view("")));
    fs::resize_file(game / mod, std::uintmax_t{2} << 30);
  }
  // Ended by `timeout` if the field is not up within the minute.
  const auto r = game.run({"--scene", "field", "--size", "320x240", "--screenshot", "field.png", "--frames", "30"},
                          "LUMO_LANG=fr timeout 60");
  ASSERT_EQ(r.status, 0) << r.err;
  for (const auto& mod : mods) {
    const std::string line = fmt::format(
        "mod {} : fichier trop grand (2147483648 octets, au plus 536870912) ; le fichier du jeu sert à sa "
        "place\n",
        (fs::path(".") / mod).string());
    const auto at = r.err.find(line);
    EXPECT_NE(at, std::string::npos) << r.err;
    EXPECT_EQ(r.err.find(line, at + 1), std::string::npos) << "said once: " << r.err;
  }
  rusage children{};
  ASSERT_EQ(::getrusage(RUSAGE_CHILDREN, &children), 0);
  // The kilobytes of the largest program run: well under one of the files.
  EXPECT_LT(children.ru_maxrss, 1L << 20) << "kB";
}

}  // namespace
