#include "platform/launcher_archive.hpp"

#include <archive.h>
#include <archive_entry.h>
#include <gtest/gtest.h>

#include "core/file.hpp"
#include "support/temp_dir.hpp"

namespace lumo::platform {
namespace {

namespace fs = std::filesystem;

struct Member {
  std::string path;
  std::string data;
  unsigned type = AE_IFREG;
};

// A zip or tar.gz written with libarchive.
void write_archive(const fs::path& file, bool zip, const std::vector<Member>& members) {
  archive* a = archive_write_new();
  if (zip) {
    archive_write_set_format_zip(a);
  } else {
    archive_write_add_filter_gzip(a);
    archive_write_set_format_pax_restricted(a);
  }
  ASSERT_EQ(archive_write_open_filename(a, file.c_str()), ARCHIVE_OK);
  for (const auto& m : members) {
    archive_entry* e = archive_entry_new();
    archive_entry_set_pathname(e, m.path.c_str());
    archive_entry_set_filetype(e, m.type);
    archive_entry_set_perm(e, 0755);
    if (m.type == AE_IFLNK) archive_entry_set_symlink(e, "/etc/passwd");
    archive_entry_set_size(e, m.type == AE_IFREG ? static_cast<la_int64_t>(m.data.size()) : 0);
    archive_write_header(a, e);
    if (m.type == AE_IFREG) archive_write_data(a, m.data.data(), m.data.size());
    archive_entry_free(e);
  }
  archive_write_close(a);
  archive_write_free(a);
}

TEST(LauncherArchive, InstallsAZipAndATarGz) {
  for (const bool zip : {true, false}) {
    test::TempDir dir;
    const auto file = dir / (zip ? "p.zip" : "p.tar.gz");
    write_archive(file, zip, {{"lumo-runtime", "programme"}, {"config/", "", AE_IFDIR}, {"config/rom.json", "{}"}});
    auto package = open_package(file, file.filename().string());
    ASSERT_TRUE(package) << package.error().to_string();
    fs::create_directories(dir / "jeu");
    ASSERT_EQ(launcher::install_package(**package, dir / "jeu").value(), std::size_t{2});
    auto bytes = core::read_file(dir / "jeu/lumo-runtime");
    ASSERT_TRUE(bytes);
    EXPECT_EQ(std::string(bytes->begin(), bytes->end()), "programme");
  }
}

TEST(LauncherArchive, RefusesClimbingMembersLinksAndUnknownKinds) {
  const std::vector<std::vector<Member>> cases{
      {{"lumo-runtime", "p"}, {"../x", "x"}},
      {{"lumo-runtime", "p"}, {"/abs", "x"}},
      {{"lumo-runtime", "p"}, {"lien", "", AE_IFLNK}},
  };
  for (const bool zip : {true, false}) {
    for (const auto& members : cases) {
      test::TempDir dir;
      const auto file = dir / (zip ? "p.zip" : "p.tar.gz");
      write_archive(file, zip, members);
      auto package = open_package(file, file.filename().string());
      ASSERT_TRUE(package);
      fs::create_directories(dir / "jeu");
      EXPECT_FALSE(launcher::install_package(**package, dir / "jeu")) << members[1].path;
      EXPECT_TRUE(fs::is_empty(dir / "jeu")) << members[1].path;
      EXPECT_FALSE(fs::exists(dir / "x"));
    }
  }
  test::TempDir dir;
  EXPECT_EQ(open_package(dir / "p.7z", "lumoport-linux-x64.7z").error().message(),
            "paquet inconnu : lumoport-linux-x64.7z");
  ASSERT_TRUE(core::write_file(dir / "p.zip", std::string_view("pas une archive")));
  auto broken = open_package(dir / "p.zip", "p.zip");
  if (broken) {
    EXPECT_FALSE(launcher::install_package(**broken, dir.path()));
  }
}

}  // namespace
}  // namespace lumo::platform
