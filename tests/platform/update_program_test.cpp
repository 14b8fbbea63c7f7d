// lumo-runtime updating itself from a release service of the test's own on
// the loopback, over HTTPS: the launcher screen's automatic check finds a
// newer build, the player says Yes by keys, the program downloads the
// package, checks its digest and installs it, or refuses it.
#include <filesystem>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "config/settings.hpp"
#include "core/file.hpp"
#include "runtime/app/platform_services.hpp"
#include "support/game_folder.hpp"
#include "support/https_server.hpp"
#include "support/package_writer.hpp"
#include "support/temp_dir.hpp"

namespace {

namespace fs = std::filesystem;

class UpdateProgram : public ::testing::Test {
 protected:
  UpdateProgram() {
    // The automatic check at start, which the game folder leaves off.
    lumo::config::Settings settings;
    settings.auto_update = true;
    EXPECT_TRUE(lumo::core::write_file(game_ / lumo::config::SETTINGS_PATH, settings.to_text()));
    EXPECT_TRUE(lumo::core::write_file(game_ / "saves/journal1.json", std::string_view("le journal du joueur")));
  }

  // A release of build 600 whose package (this platform's, a .tar.gz) holds `members`.
  void serve(const std::vector<lumo::test::PackageMember>& members) {
    const auto bytes = lumo::test::package_bytes(false, members);
    const std::string package(bytes.begin(), bytes.end());
    const std::string name = lumo::app::release_package_name();
    server_.replies["/latest"] = {
        200, "",
        fmt::format(R"({{"tag_name":"v2.1.0","html_url":"{}","assets":[)"
                    R"({{"name":"version.json","browser_download_url":"{}"}},)"
                    R"({{"name":"{}","browser_download_url":"{}"}}]}})",
                    server_.url("/page"), server_.url("/version.json"), name, server_.url("/" + name))};
    server_.replies["/version.json"] = {
        200, "", fmt::format(R"({{"build":600,"version":"2.1.0","sha256":"{}"}})", lumo::test::sha256_hex(package))};
    server_.replies["/" + name] = {200, "", package};
  }

  // The program on its launcher screen for `frames` frames with these keys,
  // its releases looked for on the test's server.
  lumo::test::ProgramOutcome run(const std::string& keys, std::uint32_t frames) {
    const std::string env = fmt::format("LUMO_RELEASES={} LUMO_RELEASES_CA={}", server_.url("/latest"),
                                        lumo::test::shell_command(server_.ca().string(), {}));
    return game_.run({"--launcher", "--size", "640x480", "--keys", keys, "--screenshot", "update.png", "--frames",
                      std::to_string(frames)},
                     env);
  }

  bool downloaded() const {
    const auto asked = server_.asked();
    return std::find(asked.begin(), asked.end(), "/" + lumo::app::release_package_name()) != asked.end();
  }

  lumo::test::GameFolder game_{LUMO_RUNTIME_PROGRAM};
  lumo::test::TempDir certificates_;
  lumo::test::HttpsServer server_{certificates_.path()};
};

// A package that would put a file in the place of saves/ (or write into it)
// is refused whole once downloaded: the journals and settings stay where they
// are, the program is not replaced, and the reason is said.
TEST_F(UpdateProgram, APackageThatWouldReplaceTheSavesIsRefused) {
  ASSERT_TRUE(game_.ready());
  serve({{"lumo-runtime", "un autre programme"}, {"saves", "un fichier à la place des journaux"}});
  // The dialog "L'installer maintenant ?" is up once the check has answered; Down, then Yes.
  const auto r = run("120:down,121:confirm", 240);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(downloaded()) << "the Yes started the install\n" << r.out << r.err;
  EXPECT_NE(r.err.find("lumo : mise à jour impossible : membre refusé « saves » : saves/ garde les données du joueur"),
            std::string::npos)
      << r.err;
  EXPECT_TRUE(fs::is_directory(game_ / "saves"));
  EXPECT_FALSE(fs::exists(game_ / "saves.old"));
  const auto journal = lumo::core::read_file(game_ / "saves/journal1.json");
  ASSERT_TRUE(journal);
  EXPECT_EQ(std::string(journal->begin(), journal->end()), "le journal du joueur");
  EXPECT_TRUE(fs::equivalent(game_.program(), LUMO_RUNTIME_PROGRAM)) << "the program was not replaced";
  EXPECT_FALSE(fs::exists(game_ / "lumo-runtime.old"));
}

// A package whose program cannot start: installed, then the restart fails
// and puts the previous program back, so the game still starts.
TEST_F(UpdateProgram, ARestartThatFailsPutsThePreviousProgramBack) {
  ASSERT_TRUE(game_.ready());
  serve({{"lumo-runtime", "pas un programme"}, {"config/notes.txt", "nouveau"}});
  // Yes to the install, then Yes to "Redémarrer le jeu pour finir la mise à jour ?".
  const auto r = run("120:down,121:confirm,240:down,241:confirm", 330);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("lumo : 2 fichier(s) remplacés dans "), std::string::npos) << r.out << r.err;
  EXPECT_NE(r.err.find("lumo : redémarrage impossible (" + game_.program().string() + ") : "), std::string::npos)
      << r.err;
  EXPECT_NE(r.err.find("lumo : version précédente remise en place"), std::string::npos) << r.err;
  EXPECT_TRUE(fs::equivalent(game_.program(), LUMO_RUNTIME_PROGRAM)) << "the previous program is back";
  EXPECT_FALSE(fs::exists(game_ / "lumo-runtime.old"));
  EXPECT_FALSE(fs::exists(game_ / "config/notes.txt")) << "the files the update added went with it";
  // And it still starts.
  const auto again = game_.run({"--scene", "title", "--size", "320x240", "--screenshot", "t.png", "--frames", "2"});
  EXPECT_EQ(again.status, 0) << again.err;
}

}  // namespace
