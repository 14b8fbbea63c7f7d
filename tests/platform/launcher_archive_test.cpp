/*
 * Writes small zip and tar.gz packages, opens them from disk or from memory and hands them to
 * launcher::install_package, then looks at what reached the target folder. Opening and installing
 * are separate steps: a package with a forbidden member still opens, and it is the install that
 * must fail and leave the folder empty.
 */
#include "platform/launcher_archive.hpp"

#include <archive.h>
#include <archive_entry.h>
#include <gtest/gtest.h>

#include "core/file.hpp"
#include "support/package_writer.hpp"
#include "support/temp_dir.hpp"

namespace lumo::platform {
namespace {

namespace fs = std::filesystem;

using Kind = test::PackageMember::Kind;

TEST(LauncherArchive, InstallsAZipAndATarGz) {
  // All four pairs of format and source, since a file and a block of bytes are opened by different
  // functions.
  for (const auto& [zip, from_memory] : {std::pair{true, false}, {false, false}, {true, true}, {false, true}}) {
    test::TempDir dir;
    const auto file = dir / (zip ? "p.zip" : "p.tar.gz");
    const std::vector<test::PackageMember> members{
        {"lumo-runtime", "programme"}, {"config/", "", Kind::Directory}, {"config/rom.json", "{}"}};
    test::write_package(file, zip, members);
    auto package = from_memory ? open_package_bytes(test::package_bytes(zip, members), file.filename().string())
                               : open_package(file, file.filename().string());
    ASSERT_TRUE(package) << package.error().to_string();
    fs::create_directories(dir / "jeu");
    // Three members give a count of 2: the two files, without the config/ directory entry.
    ASSERT_EQ(launcher::install_package(**package, dir / "jeu").value().count(), std::size_t{2});
    auto bytes = core::read_file(dir / "jeu/lumo-runtime");
    ASSERT_TRUE(bytes);
    EXPECT_EQ(std::string(bytes->begin(), bytes->end()), "programme");
  }
}

TEST(LauncherArchive, RefusesClimbingMembersLinksAndUnknownKinds) {
  // A good member comes first in each case, so an install that wrote files before meeting the bad
  // one would leave lumo-runtime behind.
  const std::vector<std::vector<test::PackageMember>> cases{
      {{"lumo-runtime", "p"}, {"../x", "x"}},
      {{"lumo-runtime", "p"}, {"/abs", "x"}},
      {{"lumo-runtime", "p"}, {"lien", "", Kind::Symlink}},
  };
  for (const bool zip : {true, false}) {
    for (const auto& members : cases) {
      test::TempDir dir;
      const auto file = dir / (zip ? "p.zip" : "p.tar.gz");
      test::write_package(file, zip, members);
      auto package = open_package(file, file.filename().string());
      ASSERT_TRUE(package);
      fs::create_directories(dir / "jeu");
      EXPECT_FALSE(launcher::install_package(**package, dir / "jeu")) << members[1].path;
      EXPECT_TRUE(fs::is_empty(dir / "jeu")) << members[1].path;
      // From jeu, the member ../x would land here, outside the target folder.
      EXPECT_FALSE(fs::exists(dir / "x"));
    }
  }
  test::TempDir dir;
  // No p.7z was written, yet the error is about the kind of package, and it quotes the name given
  // as second argument rather than the path.
  EXPECT_EQ(open_package(dir / "p.7z", "lumoport-linux-x64.7z").error().message(),
            "paquet inconnu : lumoport-linux-x64.7z");
  ASSERT_TRUE(core::write_file(dir / "p.zip", std::string_view("pas une archive")));
  auto broken = open_package(dir / "p.zip", "p.zip");
  // Either step may be the one that notices the bad content; what matters is that the install does
  // not succeed.
  if (broken) {
    EXPECT_FALSE(launcher::install_package(**broken, dir.path()));
  }
}

}  // namespace
}  // namespace lumo::platform
