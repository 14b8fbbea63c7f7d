/*
 * Checks how a new translation folder is made from the game's data and read back as a language
 * pack. Creation claims a free folder name, then writes a manifest, the launcher's text table, a
 * readme and one document per game table that holds text, all in the base language of whatever is
 * active. Languages are therefore applied before the pack is created. The last test closes the
 * circle: it extracts a sample cartridge, creates a pack, activates it and compares the tables
 * read through it with the game's own.
 */
#include "runtime/language_pack.hpp"

#include <filesystem>
#include <mutex>
#include <set>
#include <thread>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "config/game_folder.hpp"
#include "config/tr.hpp"
#include "core/file.hpp"
#include "extract/extract.hpp"
#include "formats/cfgbin.hpp"
#include "runtime/assets.hpp"
#include "support/asset_tree.hpp"
#include "support/recording_reporter.hpp"
#include "support/sample_rom.hpp"

namespace lumo {
namespace {

namespace fs = std::filesystem;
using config::Lang;
using config::Language;
using config::test::GameFolder;

// An asset store over an extracted folder that holds no game text.
Assets plain_assets(const GameFolder& game) {
  // The files are written under the game folder but opened by a relative path, so the GameFolder
  // must already be alive as the working directory.
  test::write_assets(game.path() / "build/extracted/assets", test::AssetMode::Folder,
                     {{"data/readme.txt", test::bytes_of("rien")}});
  auto assets = Assets::create("build/extracted/assets");
  EXPECT_TRUE(assets) << assets.error().to_string();
  return *assets;
}

TEST(LanguagePack, TakesTheFirstFreeFolderName) {
  struct Case {
    std::vector<const char*> folders;
    std::vector<const char*> files;
    const char* name;
  };
  // The bare name comes first, then numbers from 2, and the first gap wins even if higher numbers
  // exist. In the last case a plain file blocks the bare name, so the result is -2 although -3 is
  // taken.
  const Case cases[] = {
      {{}, {}, "nouvelle-langue"},
      {{"nouvelle-langue"}, {}, "nouvelle-langue-2"},
      {{"nouvelle-langue", "nouvelle-langue-2"}, {}, "nouvelle-langue-3"},
      {{"nouvelle-langue-2"}, {}, "nouvelle-langue"},
      {{"nouvelle-langue-3"}, {"nouvelle-langue"}, "nouvelle-langue-2"},
  };
  for (const Case& c : cases) {
    // A fresh folder per case, or packs made by earlier cases would take up names.
    GameFolder game;
    for (const char* f : c.folders) fs::create_directories(game.path() / "mods/lang" / f);
    for (const char* f : c.files) game.write(fs::path("mods/lang") / f, "un fichier");
    auto made = new_language_pack(plain_assets(game));
    ASSERT_TRUE(made) << made.error().to_string();
    EXPECT_EQ(made->dir, fs::path("mods/lang") / c.name);
    EXPECT_TRUE(game.exists(fs::path("mods/lang") / c.name / "language.json")) << c.name;
  }
}

TEST(LanguagePack, EachClaimGetsAFolderOfItsOwn) {
  GameFolder game;
  constexpr int THREADS = 8, EACH = 4;
  std::mutex lock;
  std::vector<fs::path> claimed;
  {
    // The jthreads join when this block ends, so the code after it can read the claimed list
    // without the lock.
    std::vector<std::jthread> threads;
    for (int t = 0; t < THREADS; ++t)
      threads.emplace_back([&] {
        for (int i = 0; i < EACH; ++i) {
          auto dir = claim_new_pack_folder("mods/lang");
          // An ASSERT returns from the lambda alone: this thread stops claiming, and the count
          // below then fails too.
          ASSERT_TRUE(dir) << dir.error().to_string();
          // Taken after the claim, so the threads really compete for names and only the shared
          // list is protected.
          const std::lock_guard guard(lock);
          claimed.push_back(*dir);
        }
      });
  }
  const std::set<fs::path> distinct(claimed.begin(), claimed.end());
  EXPECT_EQ(distinct.size(), static_cast<std::size_t>(THREADS * EACH));
  EXPECT_TRUE(distinct.contains("mods/lang/nouvelle-langue"));
  // 32 claims use the bare name and the numbers 2 to 32. Finding the last one shows that no number
  // was skipped under contention.
  EXPECT_TRUE(distinct.contains("mods/lang/nouvelle-langue-32"));
}

TEST(LanguagePack, ManifestLauncherTableAndReadmeFollowTheBaseLanguage) {
  struct Case {
    Lang base;
    const char* code;
    const char* shown;
  };
  const Case cases[] = {{Lang::Fr, "fr", "Français"}, {Lang::De, "de", "Deutsch"}, {Lang::It, "it", "Italiano"}};
  for (const Case& c : cases) {
    GameFolder game;
    // The new pack takes its base from the active language, so this has to come before the
    // creation.
    config::apply_language(Language::builtin(c.base));
    auto made = new_language_pack(plain_assets(game));
    ASSERT_TRUE(made) << made.error().to_string();
    // The store holds only a readme, so there is no game text to turn into documents.
    EXPECT_EQ(made->documents, 0u);
    const fs::path dir = made->dir;
    EXPECT_EQ(game.read(dir / "language.json"),
              fmt::format("{{\n  \"name\": \"Nouvelle langue\",\n  \"base\": \"{}\",\n  \"font\": null\n}}\n", c.code));

    const std::string launcher = game.read(dir / "launcher.json");
    // The first key begins with spaces, which sort before letters in byte order.
    EXPECT_TRUE(launcher.starts_with("{\n  \"  (rien)\": \"")) << launcher.substr(0, 40);
    EXPECT_TRUE(launcher.ends_with("\"\n}\n"));
    // An ordered_json keeps the order of the file. The plain json type sorts its keys and would
    // hide a table written in the wrong order.
    const auto table = nlohmann::ordered_json::parse(launcher);
    const std::vector<std::string_view> keys = config::builtin_keys();
    // Has to stop the test on a mismatch, as the loop below uses its position as an index into the
    // keys.
    ASSERT_EQ(table.size(), keys.size());
    std::size_t i = 0;
    for (const auto& [key, value] : table.items()) {
      EXPECT_EQ(key, keys[i]) << "keys in byte order";
      EXPECT_EQ(value.get<std::string>(), config::builtin_tr(config::lang_index(c.base), keys[i])) << keys[i];
      if (c.base == Lang::Fr) {
        EXPECT_EQ(value.get<std::string>(), key) << "French is the language of the keys";
      }
      ++i;
    }

    const std::string readme = game.read(dir / "README.txt");
    EXPECT_EQ(readme, language_pack_readme("nouvelle-langue", c.shown));
    EXPECT_TRUE(readme.starts_with("Lumora translation (nouvelle-langue)\n=====================================\n\n"));
    EXPECT_NE(readme.find(
                  fmt::format("starts out in {}: translate what you want, the rest\nstays in {}.\n", c.shown, c.shown)),
              std::string::npos);
    EXPECT_NE(readme.find(fmt::format("A file you delete stays in {}.\n", c.shown)), std::string::npos);
    EXPECT_NE(readme.find("   {values} in braces as they are.\n"), std::string::npos);
    EXPECT_NE(readme.find("<!>...) and the \\n (line breaks"), std::string::npos);
    EXPECT_EQ(std::count(readme.begin(), readme.end(), '\n'), 29);

    // The folder is a pack at once.
    const auto mod = config::read_language_mod(dir);
    ASSERT_TRUE(mod);
    EXPECT_EQ(mod->name, "Nouvelle langue");
    EXPECT_EQ(mod->base, c.base);
    EXPECT_FALSE(mod->font);
  }
}

TEST(LanguagePack, BuildsOnTheActivePacksBaseLanguage) {
  GameFolder game;
  // The pack overrides "Annuler" with a word the built-in Spanish table doesn't use, which shows
  // which of the two sources was copied.
  game.pack("kit", R"({"name": "Kit", "base": "es"})", R"({"Annuler": "Fuera"})");
  config::apply_language(Language::pack("kit"));
  auto made = new_language_pack(plain_assets(game));
  ASSERT_TRUE(made) << made.error().to_string();
  EXPECT_NE(game.read(made->dir / "language.json").find("\"base\": \"es\""), std::string::npos);
  const auto table = nlohmann::json::parse(game.read(made->dir / "launcher.json"));
  EXPECT_EQ(table["Annuler"], "Cancelar") << "the built-in table, not the active pack's";
  EXPECT_NE(game.read(made->dir / "README.txt").find("Everything starts out in Español"), std::string::npos);
}

TEST(LanguagePack, AFailureStopsTheCreation) {
  GameFolder game;
  // A file stands where the parent folder should be, so no pack folder can be created at all.
  // Trying further names would not help, and the error has to name the path.
  game.write("mods/lang", "un fichier, pas un dossier");
  auto made = new_language_pack(plain_assets(game));
  ASSERT_FALSE(made);
  EXPECT_TRUE(made.error().to_string().starts_with("mods/lang : ")) << made.error().to_string();
}

// The same table, whether its bytes are equal or its entries are.
void expect_same_table(const std::string& path, const std::vector<std::uint8_t>& got,
                       const std::vector<std::uint8_t>& original) {
  // Equal bytes settle it for both formats. A .bin table may be laid out differently once
  // rewritten, so it is parsed and its entries compared; a .nat table gets no such allowance.
  if (got == original) return;
  ASSERT_TRUE(path.ends_with(".bin")) << path << ": a nat table keeps its bytes";
  const auto a = formats::CfgBin::parse(got);
  const auto b = formats::CfgBin::parse(original);
  ASSERT_TRUE(a && b) << path;
  EXPECT_EQ(a->entries, b->entries) << path;
}

TEST(LanguagePack, ANewPackOfTheSampleCartridgeReproducesItsTables) {
  const auto image = test::sample_rom_with_texts();
  // The same steps run on loose files and on a packed store, since both have to give the same
  // documents.
  for (const bool packed : {false, true}) {
    SCOPED_TRACE(packed ? "pack" : "folder");
    GameFolder game;
    test::RecordingReporter report;
    ASSERT_TRUE(extract::extract_rom(image, game.path() / "build/extracted",
                                     {.unpack = true, .pack = packed, .raw_fs = false}, report));
    config::apply_language(Language::builtin(Lang::Fr));
    auto assets = Assets::create("build/extracted/assets");
    ASSERT_TRUE(assets) << assets.error().to_string();
    // Makes sure the store is of the kind this round is meant to test; otherwise both rounds could
    // cover the same one.
    ASSERT_EQ(assets->packed(), packed);

    auto made = new_language_pack(*assets);
    ASSERT_TRUE(made) << made.error().to_string();
    EXPECT_EQ(made->dir, fs::path("mods/lang/nouvelle-langue"));
    EXPECT_EQ(made->documents, 4u)
        << "talk_fr.nat, quest_fr.nat, menu_fr.bin and str_op_fr.bin; nums_fr.bin has no text";

    // The pack can be chosen at once, and its unchanged documents give the game's own tables.
    EXPECT_EQ(config::apply_language(Language::pack("nouvelle-langue")), config::lang_index(Lang::Fr));
    ASSERT_NE(config::active_language_mod(), nullptr);
    for (const std::string path : {"data/msg/talk_fr.nat", "data/msg/quest_fr.nat", "data/menu/menu_fr.bin",
                                   "data/bin/menu/str_op.gp2/str_op_fr.bin"}) {
      ASSERT_TRUE(game.exists(made->dir / "text" / (path + ".json"))) << path;
      // One read skips the pack and the other goes through it, so a difference comes from the trip
      // through the JSON document.
      const auto original = assets->read_untranslated(path);
      const auto translated = assets->read(path);
      ASSERT_TRUE(original && translated) << path;
      expect_same_table(path, *translated, *original);
    }

    // The documents are really read: a changed text changes the table that a new store reads.
    const fs::path talk = made->dir / "text/data/msg/talk_fr.nat.json";
    std::string document = game.read(talk);
    const std::string greeting = "Bienvenue à Lumora !";
    const std::size_t at = document.find(greeting);
    // Must stop the test here: replace with a position of npos would throw.
    ASSERT_NE(at, std::string::npos) << document;
    document.replace(at, greeting.size(), "Salut");
    game.write(talk, document);
    auto fresh = Assets::create("build/extracted/assets");
    ASSERT_TRUE(fresh);
    // The path names no language. That the French document's new text turns up in it shows that
    // <LG> was resolved to the pack's base language.
    const auto changed = fresh->read("data/msg/talk_<LG>.nat");
    ASSERT_TRUE(changed);
    const std::string bytes(changed->begin(), changed->end());
    EXPECT_NE(bytes.find("Salut"), std::string::npos);
    // The game's own table is unchanged: the replacement lives in the pack's document and is
    // applied on reading.
    EXPECT_NE(*changed, *assets->read_untranslated("data/msg/talk_fr.nat"));
  }
}

}  // namespace
}  // namespace lumo
