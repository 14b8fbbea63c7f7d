/*
 * Tests how a package is laid over a game folder: member names are checked first, new files are
 * swapped in while the replaced ones are kept under ".old", and a failure puts the folder back.
 * The fixture starts from a small installed game and records it as a map of names to contents;
 * tests compare that map with the folder after a refusal, a rollback or an undo. A fake package
 * supplies the members, their modes and a count of reads. The last tests cover the digest, the
 * restart and the choice of the game folder.
 */
#include "runtime/launcher/update_install.hpp"

#include <gtest/gtest.h>

#include "core/file.hpp"
#include "support/fake_package.hpp"
#include "support/temp_dir.hpp"

namespace lumo::launcher {
namespace {

namespace fs = std::filesystem;
using Kind = PackageEntry::Kind;

// A file that cannot be read gives "<absent>", which keeps a missing file distinct from an empty
// one.
std::string text_of(const fs::path& p) {
  auto bytes = core::read_file(p);
  return bytes ? std::string(bytes->begin(), bytes->end()) : "<absent>";
}

// Every file below the folder with its content, and every folder (ending in
// "/", empty ones too), for comparing trees.
std::map<std::string, std::string> tree(const fs::path& dir) {
  std::map<std::string, std::string> out;
  for (const auto& e : fs::recursive_directory_iterator(dir)) {
    const std::string name = fs::relative(e.path(), dir).string();
    // These tests of an entry follow links, so a link to a file is listed with its target's
    // content. A link to a folder is listed as a folder, but the iterator does not go into it by
    // default.
    if (e.is_regular_file()) out[name] = text_of(e.path());
    if (e.is_directory()) out[name + "/"] = "";
  }
  return out;
}

// An empty optional means refused. Doubled and trailing slashes are tidied away, but a "." step is
// refused rather than resolved, and backslashes and drive letters are refused on every platform
// the test runs on.
TEST(CleanEntryPath, RefusesWhatCouldLeaveTheFolder) {
  const struct {
    std::string_view name;
    std::optional<std::string_view> clean;
  } cases[] = {
      {"lumo-runtime", "lumo-runtime"},
      {"config//rom.json", "config/rom.json"},
      {"lang/", "lang"},
      {"../x", {}},
      {"a/../../x", {}},
      {"/abs", {}},
      {"C:/x", {}},
      {"a\\..\\b", {}},
      {"", {}},
      {"./", {}},
      {"a/./b", {}},
  };
  for (const auto& c : cases) {
    const auto r = clean_entry_path(c.name);
    // The view points into r, which lives until the end of the loop body, so the comparison reads
    // valid text.
    EXPECT_EQ(r ? std::optional<std::string_view>(*r) : std::nullopt, c.clean) << c.name;
  }
  // The suffix goes after the extension instead of replacing it, so a.txt and a.json in one folder
  // cannot share a working name.
  EXPECT_EQ(with_suffix("dir/a.txt", ".new"), fs::path("dir/a.txt.new"));
}

struct Install : ::testing::Test {
  Install() {
    EXPECT_TRUE(core::write_file(dir / "lumo-runtime", std::string_view("ancien programme")));
    // The config folder does not exist yet; write_file has to create it.
    EXPECT_TRUE(core::write_file(dir / "config/rom.json", std::string_view("ancien")));
    // Must stay last: files written after the snapshot would look like changes made by the
    // install. A test that adds files of its own takes the snapshot again.
    before = tree(dir.path());
  }
  test::TempDir dir;
  std::map<std::string, std::string> before;
};

TEST_F(Install, ReplacesAndAddsFilesKeepingTheOldOnes) {
  test::FakePackage package;
  package.file("lumo-runtime", "nouveau programme", 0775).file("config/rom.json", "nouveau").file("lang/x.json", "x");
  package.other("lang/", Kind::Directory);
  // Three files are counted; the "lang/" folder entry is accepted but not counted.
  ASSERT_EQ(install_package(package, dir.path()).value().count(), std::size_t{3});
  EXPECT_EQ(text_of(dir / "lumo-runtime"), "nouveau programme");
  EXPECT_EQ(text_of(dir / "lumo-runtime.old"), "ancien programme");
  EXPECT_EQ(text_of(dir / "lang/x.json"), "x");
  // A file that replaced nothing gets no ".old" copy.
  EXPECT_FALSE(fs::exists(dir / "lang/x.json.old"));
  // The packaged 0775 loses the group's write bit.
  EXPECT_EQ(fs::status(dir / "lumo-runtime").permissions() & fs::perms::all, fs::perms(0755));
  EXPECT_EQ(fs::status(dir / "config/rom.json").permissions() & fs::perms::all, fs::perms(0644));
  // Until this call the previous files remain beside the new ones; it also reaches into
  // subfolders, as config/rom.json.old shows.
  clean_update_leftovers(dir.path());
  EXPECT_FALSE(fs::exists(dir / "lumo-runtime.old"));
  EXPECT_FALSE(fs::exists(dir / "config/rom.json.old"));
  EXPECT_EQ(text_of(dir / "config/rom.json"), "nouveau");
}

TEST_F(Install, RefusedPackagesChangeNothing) {
  // A sibling of the game folder, exactly where "../lumo-escaped" leads from inside it.
  const auto outside = dir.path().parent_path() / "lumo-escaped";
  // Most cases put a valid program before the offending member, so an install that wrote members
  // as it met them would leave a changed program behind and fail the comparison.
  const std::vector<std::pair<std::string, std::function<void(test::FakePackage&)>>> cases{
      {"climbs", [](auto& p) { p.file("lumo-runtime", "n").file("../lumo-escaped", "x"); }},
      {"absolute", [&](auto& p) { p.file("lumo-runtime", "n").file(outside.string(), "x"); }},
      {"symlink", [](auto& p) { p.file("lumo-runtime", "n").other("lien", Kind::Other); }},
      {"duplicate",
       [](auto& p) { p.file("config/rom.json", "a").file("lumo-runtime", "n").file("config/rom.json", "b"); }},
      {"no program", [](auto& p) { p.file("config/rom.json", "a"); }},
      {"no program, new folders", [](auto& p) { p.file("lang/fr/x.json", "x").file("config/new/y", "y"); }},
      {"nothing named after the program", [](auto& p) { p.file("lumo-runtime-aide", "n").file("lumo", "n"); }},
      {"climbs after a new folder", [](auto& p) { p.file("lumo-runtime", "n").file("a/b/c", "x").file("../x", "x"); }},
      {"broken archive",
       [](auto& p) {
         p.file("config/rom.json", "a").file("lumo-runtime", "n").file("z", "z");
         // The names here are all acceptable; the failure comes from reading the package, so it
         // tests the clearing away of work already begun.
         p.fail_at = 2;
       }},
  };
  for (const auto& [name, make] : cases) {
    test::FakePackage package;
    make(package);
    EXPECT_FALSE(install_package(package, dir.path())) << name;
    EXPECT_EQ(tree(dir.path()), before) << name;
    // tree() sees only what lies below the game folder, so a file that got out needs its own
    // check.
    EXPECT_FALSE(fs::exists(outside)) << name;
  }
}

TEST_F(Install, TheProgramIsFoundByItsStemAtAnyDepth) {
  // The program is recognised by its file name without extension, in any folder: lumo-runtime.exe
  // counts, whereas lumo-runtime-aide and lumo in the previous test do not. It is packaged as 0644
  // yet installed as 0755.
  for (const std::string path : {"bin/lumo-runtime", "lumo-runtime.exe", "x64/bin/lumo-runtime.exe"}) {
    // A new folder for each path, so a program installed by an earlier round cannot satisfy a
    // later one.
    test::TempDir game;
    test::FakePackage package;
    package.file("config/rom.json", "r").file(path, "programme", 0644);
    const auto installed = install_package(package, game.path());
    ASSERT_TRUE(installed) << path << " : " << installed.error().to_string();
    EXPECT_EQ(installed->count(), 2u) << path;
    EXPECT_EQ(text_of(game / path), "programme") << path;
    EXPECT_EQ(fs::status(game / path).permissions() & fs::perms::all, fs::perms(0755)) << path;
  }
}

// A package replaces program files, never a folder nor what the player made:
// the journals and settings, the extracted game, the mods, the tag-mode
// cards. Such a package is refused on its member list, before any member's
// data is read, and the folder stays exactly as it was.
TEST_F(Install, APackageNeverTouchesThePlayersDataNorReplacesAFolder) {
  // Existing folders for the members to collide with: "lang" is itself packed as a file below.
  for (const std::string folder : {"saves/rencontre/recus", "build/extracted/assets", "mods/data", "lang"}) {
    fs::create_directories(dir / folder);
  }
  ASSERT_TRUE(core::write_file(dir / "saves/journal1.json", std::string_view("journal du joueur")));
  // A plain file where the member notes/x would need a folder.
  ASSERT_TRUE(core::write_file(dir / "notes", std::string_view("un fichier")));
  // Replaces the fixture's snapshot, which lacks the files and folders just made.
  before = tree(dir.path());
  const struct {
    std::string member;
    // The member is quoted as packed, while the protected folder appears in its own spelling:
    // "Saves/settings.json" is refused on behalf of saves/, so case makes no difference.
    std::string why;
  } cases[] = {
      {"saves", "membre refusé « saves » : saves/ garde les données du joueur, qu'une mise à jour ne touche pas"},
      {"saves/journal1.json",
       "membre refusé « saves/journal1.json » : saves/ garde les données du joueur, qu'une mise à jour ne touche pas"},
      {"Saves/settings.json",
       "membre refusé « Saves/settings.json » : saves/ garde les données du joueur, qu'une mise à jour ne touche pas"},
      {"build", "membre refusé « build » : build/ garde les données du joueur, qu'une mise à jour ne touche pas"},
      {"build/extracted/assets.pak",
       "membre refusé « build/extracted/assets.pak » : build/ garde les données du "
       "joueur, qu'une mise à jour ne touche pas"},
      {"mods/data/x.bin",
       "membre refusé « mods/data/x.bin » : mods/ garde les données du joueur, qu'une mise à jour ne touche pas"},
      {"mods.off/x.bin",
       "membre refusé « mods.off/x.bin » : mods.off/ garde les données du joueur, qu'une mise à jour ne touche pas"},
      {"rencontre/envoi/a.lumotag",
       "membre refusé « rencontre/envoi/a.lumotag » : rencontre/ garde les données du "
       "joueur, qu'une mise à jour ne touche pas"},
      {"lang",
       "membre refusé « lang » : le dossier lang occupe sa place, et une mise à jour ne remplace aucun dossier"},
      {"config",
       "membre refusé « config » : le dossier config occupe sa place, et une mise à jour ne remplace aucun "
       "dossier"},
      {"notes/x", "notes/x : notes n'est pas un dossier"},
  };
  for (const auto& c : cases) {
    test::FakePackage package;
    package.file("lumo-runtime", "n").file("config/rom.json", "r").file(c.member, "du paquet");
    const auto installed = install_package(package, dir.path());
    ASSERT_FALSE(installed) << c.member;
    EXPECT_EQ(installed.error().to_string(), c.why);
    EXPECT_EQ(package.reads, 0) << c.member << ": nothing is read, so nothing written, before the refusal";
    EXPECT_EQ(tree(dir.path()), before) << c.member;
  }
}

TEST_F(Install, UndoingAnInstallPutsThePreviousVersionBack) {
  test::FakePackage package;
  package.file("lumo-runtime", "nouveau").file("config/rom.json", "r2").file("added/deep/a", "a");
  const auto installed = install_package(package, dir.path());
  ASSERT_TRUE(installed);
  // Works from the record install_package returned, so that value has to be kept for as long as an
  // undo may be wanted.
  ASSERT_TRUE(undo_install(*installed));
  auto now = tree(dir.path());
  now.erase("added/deep/");  // the folders made for added files stay, empty
  now.erase("added/");
  // The snapshot holds no ".old" file, so the undo must move the kept copies back rather than copy
  // them.
  EXPECT_EQ(now, before);
}

TEST_F(Install, NothingIsWrittenThroughALinkOfTheFolder) {
  // A link the player made in the game folder (to a folder elsewhere, or to a
  // file) never leads a member out of it, where it stands or on its way.
  const test::TempDir elsewhere;
  fs::create_directories(elsewhere / "dossier");
  ASSERT_TRUE(core::write_file(elsewhere / "fichier", std::string_view("à moi")));
  // One link to a folder and one to a file, so members can be tried below a link, several levels
  // below it, and in the place of either.
  fs::create_directory_symlink(elsewhere / "dossier", dir / "lien");
  fs::create_symlink(elsewhere / "fichier", dir / "config/lien.json");
  before = tree(dir.path());
  for (const std::string path : {"lien/x", "lien/a/b", "lien", "config/lien.json"}) {
    test::FakePackage package;
    package.file("lumo-runtime", "n").file(path, "x");
    const auto installed = install_package(package, dir.path());
    ASSERT_FALSE(installed) << path;
    // Only the words for "a link" are looked for, since the rest of the message changes with the
    // path.
    EXPECT_NE(installed.error().to_string().find("un lien"), std::string::npos) << installed.error().to_string();
    EXPECT_EQ(tree(dir.path()), before) << path;
    // tree() does not enter the linked folder, so its target is inspected directly.
    EXPECT_TRUE(fs::is_empty(elsewhere / "dossier")) << path;
    EXPECT_EQ(text_of(elsewhere / "fichier"), "à moi") << path;
  }
}

TEST_F(Install, TheProgramIsInstalledRunnableWhateverItsPackagedMode) {
  // A zip made without execute bits still installs a program that starts; the
  // other files keep theirs, and nothing becomes writable by others.
  const struct {
    std::string path;
    // The mode in the package, set against the one expected on disk. Write access for group and
    // others is dropped (0666 becomes 0644), and an executable file becomes runnable by all (0700
    // becomes 0755); the program gets 0755 even from 0600.
    std::uint32_t packaged;
    fs::perms installed;
  } cases[] = {
      {"lumo-runtime", 0644, fs::perms(0755)},    {"lumo-runtime", 0600, fs::perms(0755)},
      {"lumo-runtime", 0777, fs::perms(0755)},    {"tools/helper", 0700, fs::perms(0755)},
      {"config/rom.json", 0666, fs::perms(0644)},
  };
  for (const auto& c : cases) {
    test::FakePackage package;
    package.file("lumo-runtime", "programme", c.path == "lumo-runtime" ? c.packaged : 0755);
    // A package without the program is refused, so it is in every round; the second file is added
    // only when it is another path, because a duplicate member is refused too.
    if (c.path != "lumo-runtime") package.file(c.path, "x", c.packaged);
    // The rounds share one folder, so from the second one on the install also meets the ".old"
    // files of the round before and has to cope with them.
    ASSERT_TRUE(install_package(package, dir.path())) << c.path;
    EXPECT_EQ(fs::status(dir / c.path).permissions() & fs::perms::all, c.installed) << c.path << " " << c.packaged;
  }
}

TEST_F(Install, AMemberOverTheLimitIsRefused) {
  test::FakePackage package;
  package.file("lumo-runtime", std::string(100, 'n'));
  InstallOptions options;
  // Ten bytes allowed against a program of a hundred.
  options.limits.entry_bytes = 10;
  EXPECT_FALSE(install_package(package, dir.path(), options));
  EXPECT_EQ(tree(dir.path()), before);
}

TEST_F(Install, AFailedSwapRollsBack) {
  test::FakePackage package;
  package.file("lumo-runtime", "n").file("config/rom.json", "r").file("added/deep/a", "a");
  InstallOptions options;
  // Counts past 3 without failing again, so the hook breaks one rename and lets the rollback use
  // the same function.
  int renames = 0;
  // Replacing the first file takes two renames, the old one aside and the new one into place.
  // Failing the third therefore stops the install with one file already swapped, the state a
  // rollback has to repair.
  options.rename = [&](const fs::path& from, const fs::path& to) -> std::error_code {
    // The third rename (of the second file) fails; the rollback's own renames go through.
    if (++renames == 3) return std::make_error_code(std::errc::io_error);
    std::error_code ec;
    // The overload with an error code reports failure as a value, as the hook's return type
    // requires, instead of throwing.
    fs::rename(from, to, ec);
    return ec;
  };
  const auto r = install_package(package, dir.path(), options);
  ASSERT_FALSE(r);
  // The failure names the package's member and the system's reason.
  EXPECT_EQ(r.error().to_string(), "config/rom.json : erreur de lecture ou d'écriture sur le disque");
  // The snapshot comparison includes empty folders, so none made for added/deep/a may remain,
  // unlike after undo_install.
  EXPECT_EQ(tree(dir.path()), before);
}

TEST(VerifySha256, AcceptsOnlyThePublishedDigest) {
  test::TempDir dir;
  ASSERT_TRUE(core::write_file(dir / "p.zip", std::string_view("abc")));
  // The digest of "abc" in capitals: hexadecimal case does not matter.
  EXPECT_TRUE(verify_sha256(dir / "p.zip", "BA7816BF8F01CFEA414140DE5DAE2223B00361A396177A9CB410FF61F20015AD"));
  const auto bad = verify_sha256(dir / "p.zip", std::string(64, '0'));
  ASSERT_FALSE(bad);
  EXPECT_TRUE(bad.error().message().starts_with("paquet altéré"));
  // An empty digest is a mismatch, not a request to skip the check.
  EXPECT_FALSE(verify_sha256(dir / "p.zip", ""));
}

TEST(Restart, StartsTheReplacementWithTheSameArguments) {
  // Once swapped out, the running program's file bears the ".old" name; dropping that suffix gives
  // the new program. A path without it is returned unchanged.
  EXPECT_EQ(restart_target("/jeu/lumo-runtime.old"), fs::path("/jeu/lumo-runtime"));
  EXPECT_EQ(restart_target("/jeu/lumo-runtime"), fs::path("/jeu/lumo-runtime"));
  using namespace std::string_view_literals;
  // The sv suffix keeps the length of the whole literal; a conversion from a plain C string would
  // stop at the first zero byte. The final zero ends "title" and adds no empty argument.
  EXPECT_EQ(command_line_arguments("lumo-runtime\0--scene\0title\0"sv),
            (std::vector<std::string>{"lumo-runtime", "--scene", "title"}));
  EXPECT_EQ(command_line_arguments(""sv), std::vector<std::string>{});
  // A program that cannot start: the reason comes back, this process goes on.
  const auto error = restart_program("/nonexistent/lumo-runtime", {"lumo-runtime"});
  EXPECT_TRUE(error.message().starts_with("redémarrage impossible (/nonexistent/lumo-runtime) : "));
}

TEST(GameFolder, RefusesABuildOfTheSources) {
  test::TempDir dir;
  // Only the folders are made: the program files named below do not exist, so the answer rests on
  // the path and its surroundings, not on the executable.
  fs::create_directories(dir / "target/asan");
  EXPECT_EQ(game_folder_of(dir / "target/asan/lumo-runtime").error().message(),
            "version compilée depuis les sources : mettez-la à jour avec git");
  // The same temporary folder is accepted when the program stands directly in it, so a target
  // folder beside the program does not matter, only being inside one.
  EXPECT_EQ(game_folder_of(dir / "lumo-runtime").value(), dir.path());
  EXPECT_EQ(game_folder_of("").error().message(), "exécutable introuvable");
}

}  // namespace
}  // namespace lumo::launcher
