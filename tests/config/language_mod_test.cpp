/*
 * Pins how language packs under mods/lang are read, listed, selected and released. A manifest
 * makes a record without its launcher table; the table is loaded separately, or when
 * set_language_mod puts the pack in the single active slot. Readers share ownership of the active
 * record, so replacing it does not pull it from under them. GameFolder must come first in a test:
 * pack paths are relative to the working folder, and it empties the slot on entry and exit so that
 * no selection leaks into the next test. Refusals are reported on stderr, which is why many checks
 * capture it.
 */
#include "config/language_mod.hpp"

#include <filesystem>
#include <memory>

#include <gtest/gtest.h>

#include "config/game_folder.hpp"
#include "config/tr.hpp"

namespace lumo::config {
namespace {

using test::GameFolder;

TEST(LanguageMod, ReadsTheManifest) {
  struct Case {
    const char* name;
    const char* folder;
    const char* manifest;  // nullptr: no language.json
    // When false, read_language_mod must return nothing and the remaining fields are not compared.
    bool is_pack;
    Lang base;
    // True only when the named font exists as a regular file. With "none.ttf" this is false, yet
    // the record still carries the path in manifest_font.
    bool has_font;
    const char* named_font;  // the font the loader is given to read, nullptr: none
  };
  // A missing base means English, but an unknown one rejects the whole pack. A null font equals no
  // font, and the unknown member "x" is ignored. Folder names equal to a built-in code are refused
  // by exact case, so "fr" is no pack and "FR" is one.
  const Case cases[] = {
      {"only a name", "p", R"({"name": "Pack"})", true, Lang::En, false, nullptr},
      {"every member", "p", R"({"name": "Pack", "base": "fr", "font": "fonts/f.ttf", "x": [1]})", true, Lang::Fr, true,
       "fonts/f.ttf"},
      {"font null", "p", R"({"name": "Pack", "base": "de", "font": null})", true, Lang::De, false, nullptr},
      {"missing font file", "p", R"({"name": "Pack", "font": "none.ttf"})", true, Lang::En, false, "none.ttf"},
      {"font is a folder", "p", R"({"name": "Pack", "font": "fonts"})", true, Lang::En, false, "fonts"},
      {"built-in name", "fr", R"({"name": "Pack"})", false, Lang::En, false, nullptr},
      {"built-in name it", "it", R"({"name": "Pack"})", false, Lang::En, false, nullptr},
      {"upper-case built-in name is a pack", "FR", R"({"name": "Pack"})", true, Lang::En, false, nullptr},
      {"no name", "p", R"({"base": "de"})", false, Lang::En, false, nullptr},
      {"unknown base", "p", R"({"name": "Pack", "base": "pt"})", false, Lang::En, false, nullptr},
      {"duplicate member", "p", R"({"name": "Pack", "name": "Pack"})", false, Lang::En, false, nullptr},
      {"name not a string", "p", R"({"name": 1})", false, Lang::En, false, nullptr},
      {"not JSON", "p", R"({"name": "Pack")", false, Lang::En, false, nullptr},
      {"no manifest", "p", nullptr, false, Lang::En, false, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new folder for each case: most share the name "p", and a manifest left by an earlier case
    // would turn "no manifest" into a pack.
    GameFolder game;
    const auto dir = std::filesystem::path(LANG_MODS_DIR) / c.folder;
    // Written in every case, so that "fonts" exists as a folder when a manifest names it as the
    // font.
    game.write(dir / "fonts/f.ttf", "font");
    if (c.manifest != nullptr) game.write(dir / "language.json", c.manifest);
    game.write(dir / "launcher.json", R"({"Annuler": "Cancel it"})");
    const auto mod = read_language_mod(dir);
    ASSERT_EQ(mod.has_value(), c.is_pack);
    if (!mod) continue;
    EXPECT_EQ(mod->id, c.folder);
    EXPECT_EQ(mod->name, "Pack");
    EXPECT_EQ(mod->dir, dir);
    EXPECT_EQ(mod->base, c.base);
    EXPECT_EQ(mod->font.has_value(), c.has_font);
    if (mod->font) {
      EXPECT_EQ(*mod->font, dir / "fonts/f.ttf");
    }
    EXPECT_EQ(mod->manifest_font, c.named_font != nullptr ? std::optional(dir / c.named_font) : std::nullopt);
    EXPECT_TRUE(mod->launcher.empty()) << "the launcher table is read for the active pack only";
  }
}

TEST(LanguageMod, AFontOutsideThePackIsRefused) {
  GameFolder game;
  game.write("secret.ttf", "outside");
  game.write("mods/lang/p/f.ttf", "inside");
  // The four backslashes become two in the string and one after JSON decoding, giving C:\f.ttf.
  // "./f.ttf" is refused although it leads to a file inside the pack: the form of the path
  // decides, not where it ends.
  const char* fonts[] = {"../../../secret.ttf", "/etc/passwd", "C:\\\\f.ttf", "./f.ttf"};
  for (const char* font : fonts) {
    // Doubled braces are fmt's escape for literal ones.
    game.write("mods/lang/p/language.json", fmt::format(R"({{"name": "P", "font": "{}"}})", font));
    testing::internal::CaptureStderr();
    const auto mod = read_language_mod("mods/lang/p");
    const std::string said = testing::internal::GetCapturedStderr();
    // A refused font costs the pack only its font; the pack itself remains usable.
    ASSERT_TRUE(mod) << font;
    EXPECT_FALSE(mod->font) << font;
    EXPECT_FALSE(mod->manifest_font) << font;
    EXPECT_TRUE(said.starts_with("langue : police du paquet p : chemin refusé « ")) << said;
    EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
  }
  // The packs are read again each time a language list is shown: the same
  // refusal is said once a run.
  testing::internal::CaptureStderr();
  // The manifest still names "./f.ttf", the last font of the loop, so this is a refusal already
  // reported.
  EXPECT_TRUE(read_language_mod("mods/lang/p"));
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

TEST(LanguageMod, ScanListsPacksInByteOrder) {
  GameFolder game;
  EXPECT_TRUE(scan_language_mods().empty()) << "no mods/lang folder";
  // Created before A-pack, so the order expected below cannot come from creation. The entries that
  // follow A-pack are passed over: a built-in code, a manifest without a name, an empty folder and
  // a plain file.
  game.pack("b-pack", R"({"name": "B"})");
  game.pack("A-pack", R"({"name": "A", "base": "es"})", R"({"Annuler": "x"})");
  game.pack("en", R"({"name": "built-in name"})");
  game.pack("no-name", R"({"base": "de"})");
  std::filesystem::create_directories(game.path() / "mods/lang/empty");
  game.write("mods/lang/file.json", R"({"name": "a file"})");
  const auto mods = scan_language_mods();
  ASSERT_EQ(mods.size(), 2u);
  EXPECT_EQ(mods[0].id, "A-pack");
  EXPECT_EQ(mods[0].base, Lang::Es);
  EXPECT_TRUE(mods[0].launcher.empty());
  EXPECT_EQ(mods[1].id, "b-pack");
}

TEST(LanguageMod, LauncherTable) {
  GameFolder game;
  // An empty translation is kept as an entry rather than dropped.
  game.pack("good", R"({"name": "G"})", R"({"Annuler": "Cancel it", "Vide": ""})");
  game.pack("none", R"({"name": "N"})");
  game.pack("bad", R"({"name": "B"})", R"({"Annuler": 1})");
  auto good = load_launcher_table(*read_language_mod("mods/lang/good"));
  EXPECT_EQ(good.launcher, (TextTable{{"Annuler", "Cancel it"}, {"Vide", ""}}));
  // The table is optional: without the file the result is empty, with no error. One value of the
  // wrong type, as in "bad", discards the whole table and prints the reason.
  EXPECT_TRUE(load_launcher_table(*read_language_mod("mods/lang/none")).launcher.empty());
  testing::internal::CaptureStderr();
  auto bad = load_launcher_table(*read_language_mod("mods/lang/bad"));
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "mods/lang/bad/launcher.json : invalid type: integer `1`, expected a string at line 1 column 13\n");
  EXPECT_TRUE(bad.launcher.empty());
}

TEST(LanguageMod, AMalformedLauncherTableStillActivatesThePack) {
  GameFolder game;
  game.pack("p", R"({"name": "P", "base": "it"})", "{\"Annuler\": ");
  testing::internal::CaptureStderr();
  // The number returned stands for the pack's base language: en gives 1, es 2 and it 4 in these
  // tests. The text breaks off after 12 characters, hence column 12 in the message.
  EXPECT_EQ(set_language_mod("p"), std::optional<std::uint8_t>(4));
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "mods/lang/p/launcher.json : EOF while parsing an object at line 1 column 12\n");
  const auto mod = active_language_mod_now();
  ASSERT_NE(mod, nullptr);
  EXPECT_EQ(mod->id, "p");
  EXPECT_TRUE(mod->launcher.empty());
}

TEST(LanguageMod, SelectionAndRefusals) {
  GameFolder game;
  game.pack("p", R"({"name": "P", "base": "es"})", R"({"Annuler": "Anular ya"})");
  game.pack("fr", R"({"name": "F"})");
  // A real manifest outside mods/lang, so "../secret" would find a pack if the path were followed.
  game.write("mods/secret/language.json", R"({"name": "outside mods/lang"})");
  EXPECT_EQ(set_language_mod("p"), std::optional<std::uint8_t>(2));
  ASSERT_NE(active_language_mod_now(), nullptr);
  EXPECT_EQ(active_language_mod_now()->launcher.at("Annuler"), "Anular ya");

  struct Case {
    const char* name;
    // Whether the name is refused as a path, with a message. "missing" and "fr" are well-formed
    // names that simply match no pack, and they fail silently.
    bool diagnostic;
  };
  const Case refused[] = {
      {"missing", false}, {"fr", false}, {"../secret", true}, {"p/..", true}, {"", true},
      {".", true},        {"C:p", true}, {"a\\p", true},      {"/p", true},   {"p\n", true},
  };
  for (const Case& c : refused) {
    // Selected again on each turn, so that an empty slot afterwards is the work of the refused
    // name and not left over from the previous one.
    ASSERT_TRUE(set_language_mod("p"));
    testing::internal::CaptureStderr();
    EXPECT_EQ(set_language_mod(c.name), std::nullopt) << c.name;
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_EQ(active_language_mod_now(), nullptr) << "a refused name empties the slot: " << c.name;
    if (c.diagnostic)
      EXPECT_TRUE(said.starts_with("langue : paquet de langue refusé : chemin refusé « ")) << c.name << said;
    else
      EXPECT_EQ(said, "") << c.name;
  }
  ASSERT_TRUE(set_language_mod("p"));
  // Clearing the slot on purpose returns the same nullopt as a failed selection, so callers cannot
  // tell the two apart by the result.
  EXPECT_EQ(set_language_mod(std::nullopt), std::nullopt);
  EXPECT_EQ(active_language_mod_now(), nullptr);
}

TEST(LanguageMod, NoPacksFolder) {
  GameFolder game;
  EXPECT_EQ(set_language_mod("anything"), std::nullopt);
  EXPECT_EQ(active_language_mod_now(), nullptr);
}

// Passing over packs one after another (as Left and Right do on the settings
// page) keeps one table in memory: the pack left goes once nobody holds it,
// and a translation it gave stays readable.
TEST(LanguageMod, APackLeftIsReleasedAndItsTranslationsStay) {
  GameFolder game;
  game.pack("a", R"({"name": "Pack A", "base": "de"})", R"({"Annuler": "Abbrechen à la A"})");
  game.pack("b", R"({"name": "Pack B", "base": "de"})", R"({"Annuler": "Abbrechen à la B"})");
  ASSERT_EQ(apply_language(Language::pack("a")), 0);
  // A view taken while pack A is active and read again after its record is gone, so the text must
  // not live inside that record.
  const std::string_view given = tr("Annuler");
  EXPECT_EQ(given, "Abbrechen à la A");
  // A weak pointer watches the record without keeping it alive. The shared pointer returned here
  // ends with the statement, which leaves the slot as the owner.
  std::weak_ptr<const LanguageMod> a = active_language_mod_now();
  ASSERT_FALSE(a.expired());
  ASSERT_EQ(apply_language(Language::pack("b")), 0);
  EXPECT_TRUE(a.expired()) << "pack A's table is released";
  EXPECT_EQ(tr("Annuler"), "Abbrechen à la B");
  EXPECT_EQ(given, "Abbrechen à la A") << "a text handed out stays";
}

// A pack's files are read within the bound of the player's files: a launcher
// table far beyond any translation is refused at once, with its name, and the
// pack works with the built-in texts; an oversized manifest makes no pack.
TEST(LanguageMod, OversizedPackFilesAreRefusedBeforeTheyAreRead) {
  GameFolder game;
  game.pack("p", R"({"name": "P", "base": "en"})", "{}");
  // Sparse: 52 MiB that cost no disk.
  std::filesystem::resize_file(game.path() / "mods/lang/p/launcher.json", std::uintmax_t{52} << 20);
  testing::internal::CaptureStderr();
  EXPECT_EQ(set_language_mod("p"), std::optional<std::uint8_t>(1));
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "mods/lang/p/launcher.json : fichier trop grand (54525952 octets, au plus 1048576)\n");
  ASSERT_NE(active_language_mod_now(), nullptr);
  EXPECT_TRUE(active_language_mod_now()->launcher.empty());

  game.pack("q", R"({"name": "Q"})");
  // 2 << 20 is 2097152 bytes, twice the bound quoted above. Here the manifest is too large, so
  // there is no pack at all, not just one without a table.
  std::filesystem::resize_file(game.path() / "mods/lang/q/language.json", std::uintmax_t{2} << 20);
  EXPECT_EQ(read_language_mod("mods/lang/q"), std::nullopt);
}

TEST(LanguageMod, EarlierRecordsStayValid) {
  GameFolder game;
  game.pack("a", R"({"name": "Pack A", "base": "de"})", R"({"Annuler": "A"})");
  game.pack("b", R"({"name": "Pack B", "base": "it"})");
  // ASSERT_TRUE on an optional checks that it holds a value, so a language numbered zero would
  // pass too.
  ASSERT_TRUE(set_language_mod("a"));
  const auto a = active_language_mod_now();  // a reader holding the record
  ASSERT_NE(a, nullptr);
  ASSERT_TRUE(set_language_mod("b"));
  EXPECT_EQ(active_language_mod_now()->name, "Pack B");
  // With the slot emptied as well, the pointer held above is what keeps pack A's record, table
  // included, readable. In the release test nobody held one, and the record went at the switch.
  set_language_mod(std::nullopt);
  EXPECT_EQ(a->name, "Pack A");
  EXPECT_EQ(a->base, Lang::De);
  EXPECT_EQ(a->launcher.at("Annuler"), "A");
}

}  // namespace
}  // namespace lumo::config
