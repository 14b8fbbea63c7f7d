/*
 * Runs the text export on small game trees built in a test folder and compares the JSON documents
 * it writes with those of the document writer called directly. The helpers build table files in
 * memory, Game stores them as loose files or as a pack and opens them, and the export then picks
 * files by the language code in their names. The language is set through a global call that must
 * come before the export. The later tests cover what stops an export: a broken table, and a path
 * that could lead out of the output folder.
 */
#include "runtime/text_export.hpp"

#include <filesystem>
#include <map>
#include <set>

#include <gtest/gtest.h>

#include "config/game_folder.hpp"
#include "core/file.hpp"
#include "runtime/assets.hpp"
#include "support/asset_tree.hpp"
#include "support/cfgbin_writer.hpp"
#include "support/nat_writer.hpp"
#include "support/pak_writer.hpp"
#include "text/document.hpp"

namespace lumo {
namespace {

namespace fs = std::filesystem;
using config::test::GameFolder;
using test::AssetMode;
using Files = std::map<std::string, std::vector<std::uint8_t>>;

constexpr AssetMode MODES[] = {AssetMode::Folder, AssetMode::Pack};

// A nat table of two records (an id, then a text), so its text column is known.
std::vector<std::uint8_t> nat_table(std::string_view first, std::string_view second) {
  // Both texts end in a zero byte, and the second record points just past the first one: with
  // "Bonjour" (7 bytes) the second text starts at offset 8.
  const std::string texts = std::string(first) + '\0' + std::string(second) + '\0';
  return test::nat_file(test::nat_header(2, static_cast<std::uint32_t>(texts.size())),
                        {1, 0, 2, static_cast<std::uint32_t>(first.size() + 1)}, texts);
}

std::vector<std::uint8_t> cfgbin_with_text(std::string_view text) {
  test::CfgBinWriter w;
  const std::uint32_t at = w.string(text);
  w.entry(100, {test::raw_int(7), test::raw_str(at)});
  return w.build();
}

// A valid table without a text column, for the case where a file matches the language but yields
// no document.
std::vector<std::uint8_t> cfgbin_numbers_only() {
  test::CfgBinWriter w;
  w.entry(100, {test::raw_int(7), test::raw_int(8)});
  return w.build();
}

// Game files of every kind the export meets, in French and German.
Files game_files() {
  // For French, two files give documents. The numbers table matches by name but holds no text, and
  // the others fall out through another language, an unknown code, a trailing .bak or the .txt
  // extension.
  return {
      {"data/msg/talk_fr.nat", nat_table("Bonjour", "Au revoir")},
      {"data/msg/talk_de.nat", nat_table("Hallo", "Tschüss")},
      {"data/menu/menu_fr.bin", cfgbin_with_text("Menu")},
      {"data/menu/nums_fr.bin", cfgbin_numbers_only()},
      {"data/menu/menu_fr.bin.bak", cfgbin_with_text("Menu")},
      {"data/menu/menu_xx.bin", cfgbin_with_text("Menu")},
      {"data/readme_fr.txt", test::bytes_of("texte")},
  };
}

// Every file below `dir`, as "/"-joined paths relative to it.
std::set<std::string> files_below(const fs::path& dir) {
  std::set<std::string> out;
  // The directory iterator throws on a missing folder, and an export that wrote nothing leaves
  // none, so that case gives an empty set.
  if (!fs::exists(dir)) return out;
  for (const auto& e : fs::recursive_directory_iterator(dir))
    if (e.is_regular_file()) out.insert(fs::relative(e.path(), dir).generic_string());
  return out;
}

struct Game {
  GameFolder folder;
  // Built from folder, so it must stay declared after it: members are initialised in the order of
  // their declaration.
  fs::path root = folder.path() / "build/extracted/assets";

  Assets open(AssetMode mode, const Files& files) const {
    test::write_assets(root, mode, files);
    auto assets = Assets::open_root(root, folder.path() / "mods");
    EXPECT_TRUE(assets) << assets.error().to_string();
    return *assets;
  }
};

TEST(TextExport, TextFileLanguage) {
  struct Case {
    const char* path;
    std::optional<std::string_view> code;
  };
  // The code counts when it stands in lower case after an underscore, directly before a final .nat
  // or .bin. A code in a folder name does not count, and neither does a bare "fr.nat".
  const Case cases[] = {
      {"data/msg/foo_fr.nat", "fr"},
      {"foo_de.bin", "de"},
      {"data/a_it.bin", "it"},
      {"_es.nat", "es"},
      {"x/y_en.nat", "en"},
      {"bar.nat", std::nullopt},
      {"bar_fr.nat.bak", std::nullopt},
      {"bar_xx.nat", std::nullopt},
      {"bar_FR.nat", std::nullopt},
      {"bar-fr.nat", std::nullopt},
      {"bar_fr.txt", std::nullopt},
      {"data/x_fr/y.nat", std::nullopt},
      {"fr.nat", std::nullopt},
      {"", std::nullopt},
      {"bar_fr.nats", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(text_file_language(c.path), c.code) << c.path;
}

TEST(TextExport, AllFilesListsEveryGameFileInByteOrder) {
  // Byte order puts "data/B.bin" before "data/a/..." because capital letters have lower values
  // than small ones. A sort that ignores case would swap them.
  const Files files{{"data/b/z.bin", {1}}, {"data/B.bin", {2}}, {"data/a/deep/x_fr.nat", {3}}, {"top.bin", {4}}};
  const std::vector<std::string> expected{"data/B.bin", "data/a/deep/x_fr.nat", "data/b/z.bin", "top.bin"};
  for (const AssetMode mode : MODES) {
    Game game;
    const Assets assets = game.open(mode, files);
    // A file in the mods folder must not show up: the list covers the game's own files.
    game.folder.write("mods/data/extra.bin", "not listed");
    EXPECT_EQ(assets.all_files(), expected) << (mode == AssetMode::Pack ? "pack" : "folder");
  }
}

TEST(TextExport, WritesTheDocumentsOfTheCurrentLanguage) {
  const Files files = game_files();
  std::set<std::string> first_names;
  for (const AssetMode mode : MODES) {
    Game game;
    config::apply_language(config::Language::builtin(config::Lang::Fr));
    const Assets assets = game.open(mode, files);
    const fs::path dir = game.folder.path() / "out/text";
    auto count = export_texts(assets, dir);
    ASSERT_TRUE(count) << count.error().to_string();
    EXPECT_EQ(*count, 2u) << "a French table without texts gives no document and is not counted";
    const std::set<std::string> names = files_below(dir);
    EXPECT_EQ(names, (std::set<std::string>{"data/menu/menu_fr.bin.json", "data/msg/talk_fr.nat.json"}));
    for (const char* path : {"data/msg/talk_fr.nat", "data/menu/menu_fr.bin"}) {
      const auto expected = text::write_text_document(path, files.at(path));
      // Two levels to test: the outer result says the table could be read, the inner one that it
      // held texts and so gave a document.
      ASSERT_TRUE(expected && *expected);
      EXPECT_EQ(game.folder.read(fs::path("out/text") / (std::string(path) + ".json")), **expected) << path;
    }
    // The first mode stores its names and the second is compared with them, so both ways of
    // storing assets must lead to the same set.
    if (first_names.empty())
      first_names = names;
    else
      EXPECT_EQ(names, first_names) << "pack mode and folder mode give the same documents";

    // A second export overwrites the documents.
    game.folder.write("out/text/data/msg/talk_fr.nat.json", "changed");
    ASSERT_TRUE(export_texts(assets, dir));
    EXPECT_EQ(game.folder.read("out/text/data/msg/talk_fr.nat.json"),
              **text::write_text_document("data/msg/talk_fr.nat", files.at("data/msg/talk_fr.nat")));
  }
}

TEST(TextExport, FollowsTheGameLanguage) {
  Game game;
  const Assets assets = game.open(AssetMode::Folder, game_files());
  // Applied after the assets are opened, and again below on the same assets: the export reads the
  // language when it runs, not when the assets are loaded.
  config::apply_language(config::Language::builtin(config::Lang::De));
  auto count = export_texts(assets, game.folder.path() / "de");
  ASSERT_TRUE(count) << count.error().to_string();
  EXPECT_EQ(*count, 1u);
  EXPECT_EQ(files_below(game.folder.path() / "de"), (std::set<std::string>{"data/msg/talk_de.nat.json"}));

  config::apply_language(config::Language::builtin(config::Lang::It));
  count = export_texts(assets, game.folder.path() / "it");
  ASSERT_TRUE(count);
  EXPECT_EQ(*count, 0u);
  EXPECT_FALSE(game.folder.exists("it")) << "with no matching file nothing is written";
}

TEST(TextExport, AFailingFileStopsItsWorkerAndIsReported) {
  Game game;
  config::apply_language(config::Language::builtin(config::Lang::Fr));
  // The record points to offset 40 while the text area has 4 bytes. The error must start with the
  // path of that file, so the user can tell which one failed among several good ones.
  Files files = game_files();
  // A nat record whose text offset lies past the text area.
  files["data/msg/broken_fr.nat"] = test::nat_file(test::nat_header(1, 4), {1, 40}, std::string("abc\0", 4));
  const Assets assets = game.open(AssetMode::Folder, files);
  auto count = export_texts(assets, game.folder.path() / "out");
  ASSERT_FALSE(count);
  EXPECT_TRUE(count.error().to_string().starts_with("data/msg/broken_fr.nat: ")) << count.error().to_string();
}

TEST(TextExport, AGamePathThatCouldLeaveTheFolderIsRefused) {
  Game game;
  config::apply_language(config::Language::builtin(config::Lang::Fr));
  // On this system a backslash is a plain character of a file name; elsewhere it separates folders.
  Files files = game_files();
  files["data/..\\..\\..\\escape_fr.bin"] = cfgbin_with_text("Évadé");
  const Assets assets = game.open(AssetMode::Folder, files);
  // The output folder lies deep enough that a climb stays visible. If the backslashes separated
  // folders, the three ".." would lead from a/b/c/text/data up to a/b, still below the "a"
  // searched afterwards.
  const fs::path dir = game.folder.path() / "a/b/c/text";
  auto count = export_texts(assets, dir);
  ASSERT_FALSE(count);
  EXPECT_NE(count.error().to_string().find("chemin refusé"), std::string::npos) << count.error().to_string();
  for (const std::string& name : files_below(game.folder.path() / "a"))
    EXPECT_EQ(name.find("escape"), std::string::npos) << name;

  // A pack that holds such a name does not even open.
  const fs::path root = game.folder.path() / "other/assets";
  // The pack is written beside the assets folder, under the folder's name with .pak added, which
  // is where open_root looks for it.
  ASSERT_TRUE(core::write_file(root.parent_path() / "assets.pak",
                               test::PakWriter().file("../escape_fr.bin", cfgbin_with_text("Évadé")).build()));
  EXPECT_FALSE(Assets::open_root(root, game.folder.path() / "mods"));
}

}  // namespace
}  // namespace lumo
