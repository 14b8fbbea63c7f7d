/*
 * Checks the player's mods folder: which files are listed, whether mods are on, switching them by
 * renaming the folder, and the kind and size shown for a file. The state is held by the folder
 * names alone: mods means on, mods.off means off. Each test that touches the disk first makes a
 * GameFolder, which stands in for the game's folder while it lives.
 */
#include "runtime/app/mods.hpp"

#include <filesystem>

#include <gtest/gtest.h>

#include "config/game_folder.hpp"

namespace lumo::app {
namespace {

namespace fs = std::filesystem;
using config::test::GameFolder;

TEST(Mods, ListsFilesBelowTheRootWithoutThePacks) {
  GameFolder g;
  // Only lang directly below the root is left out; data/lang/x.bin and the file lang.txt are still
  // listed.
  g.write("mods/lang/x/language.json", "{}");
  g.write("mods/data/lang/x.bin", "12345");
  g.write("mods/data/b.bin", "1");
  g.write("mods/a.bin", "12");
  g.write("mods/lang.txt", "");
  fs::create_directories(g.path() / "mods/empty");
  g.write("elsewhere/secret.bin", "zzz");
  // A linked folder is not entered, so secret.bin, which lies outside mods, must not appear.
  fs::create_directory_symlink(g.path() / "elsewhere", g.path() / "mods/linked");
  EXPECT_EQ(mod_files(),
            (std::vector<ModFile>{{"a.bin", 2}, {"data/b.bin", 1}, {"data/lang/x.bin", 5}, {"lang.txt", 0}}));
}

TEST(Mods, OffFolderIsListedWhenModsIsNoFolder) {
  GameFolder g;
  EXPECT_TRUE(mod_files().empty());
  // With neither folder present, mods count as on.
  EXPECT_TRUE(mods_enabled());
  g.write("mods.off/a.bin", "1");
  // A plain file named mods does not count as the folder, so mods.off decides.
  g.write("mods", "a file, not a folder");
  EXPECT_EQ(mod_files(), (std::vector<ModFile>{{"a.bin", 1}}));
  EXPECT_FALSE(mods_enabled());
}

TEST(Mods, ToggleRenamesBothWays) {
  GameFolder g;
  // The result is the state after the call, true for on.
  EXPECT_EQ(toggle_mods(), true);  // neither folder: nothing changes
  EXPECT_FALSE(g.exists("mods") || g.exists("mods.off"));
  g.write("mods/a.bin", "1");
  EXPECT_EQ(toggle_mods(), false);
  EXPECT_TRUE(g.exists("mods.off/a.bin"));
  EXPECT_FALSE(mods_enabled());
  EXPECT_EQ(toggle_mods(), true);
  EXPECT_TRUE(g.exists("mods/a.bin"));
  EXPECT_TRUE(mods_enabled());
}

TEST(Mods, ToggleNeverReplacesTheOtherFolder) {
  GameFolder g;
  g.write("mods/a.bin", "1");
  // An empty mods.off is what a plain rename would silently take the place of.
  fs::create_directories(g.path() / "mods.off");
  // With both folders present, mods is the one that counts.
  EXPECT_TRUE(mods_enabled());
  EXPECT_EQ(mod_files(), (std::vector<ModFile>{{"a.bin", 1}}));
  const auto r = toggle_mods();
  ASSERT_FALSE(r);
  EXPECT_TRUE(r.error().to_string().starts_with("mods -> mods.off : ")) << r.error().to_string();
  EXPECT_TRUE(g.exists("mods/a.bin"));
  EXPECT_TRUE(fs::is_directory(g.path() / "mods.off"));
}

TEST(Mods, FileKinds) {
  // A text is known by its folder, by a language ending before the first dot or by the .nat
  // extension.
  for (const char* text :
       {"data/msg/foo.bin", "data/bin/menu/a.bin", "data/a_fr.bin", "x/talk_de.nat.bin", "data/t.nat", "str_it.x"})
    EXPECT_EQ(file_kind(text), "texte") << text;
  // Near misses: msg outside data, the ending on a folder, nat without a dot, and _pt.
  for (const char* other : {"data/chara/img.bin", "msg/foo.bin", "data/a_fr/b.bin", "data/nat", "a_pt.bin"})
    EXPECT_EQ(file_kind(other), "fichier") << other;
}

TEST(Mods, SizesPickTheirUnitAfterRounding) {
  GameFolder g;
  g.lumo_lang("fr");
  const struct {
    std::uint64_t bytes;
    const char* text;
  } cases[] = {
      {0, "0 o"},           {1023, "1023 o"},     {1024, "1 Kio"},       {1536, "2 Kio"},
      {1048575, "1.0 Mio"}, {1048576, "1.0 Mio"}, {1047552, "1023 Kio"}, {5 * 1024 * 1024 + 100000, "5.1 Mio"}};
  // 1048575 bytes are 1023.999 Kio, which would round to 1024 Kio, so the unit moves up to 1.0
  // Mio; 1047552 is exactly 1023 Kio and stays.
  for (const auto& c : cases) EXPECT_EQ(format_size(c.bytes), c.text) << c.bytes;
  g.lumo_lang("en");
  // The language is remembered once read, so it has to be forgotten before the new setting shows.
  config::forget_current_language();
  EXPECT_EQ(format_size(1536), "2 KiB");
}

}  // namespace
}  // namespace lumo::app
