/*
 * Checks the settings file from both ends: what load makes of good, partial and damaged text, and
 * the exact bytes that save writes. Loading has no error to return and falls back to the defaults
 * as a whole, while parse reports the fault with its position; save returns its failure and first
 * sets an unreadable file aside. The file tests work inside a GameFolder, which must exist before
 * the first load or save. The remaining tests cover option cycling, the search for the game
 * folder, the presence of extracted data and the relay member.
 */
#include "config/settings.hpp"

#include <gtest/gtest.h>

#include "config/game_folder.hpp"
#include "core/json_write.hpp"

namespace lumo::config {
namespace {

using test::GameFolder;

// Compared byte for byte: this member order, two blanks per level and no line end after the last
// brace. An automatic language is written as null. The relay address is missing on purpose,
// because it is written only when it differs from its default.
constexpr std::string_view DEFAULT_FILE =
    "{\n"
    "  \"volume\": 3,\n"
    "  \"width\": 1280,\n"
    "  \"height\": 960,\n"
    "  \"fullscreen\": false,\n"
    "  \"touch\": \"Auto\",\n"
    "  \"auto_update\": true,\n"
    "  \"language\": null,\n"
    "  \"font\": \"Game\",\n"
    "  \"text_size\": \"Normal\",\n"
    "  \"minimap\": \"BottomRight\",\n"
    "  \"cheats\": {\n"
    "    \"speed\": \"X1\",\n"
    "    \"exp\": \"X1\",\n"
    "    \"gold\": \"X1\",\n"
    "    \"encounters\": \"Normal\"\n"
    "  }\n"
    "}";

TEST(Settings, MissingFileGivesTheDefaults) {
  GameFolder game;
  // load returns plain Settings, so a missing file cannot be told from one that holds the
  // defaults.
  const Settings s = Settings::load();
  EXPECT_EQ(s.volume, 3u);
  EXPECT_EQ(s.width, 1280u);
  EXPECT_EQ(s.height, 960u);
  EXPECT_FALSE(s.fullscreen);
  EXPECT_EQ(s.touch, TouchMode::Auto);
  EXPECT_TRUE(s.auto_update);
  // An empty language means automatic.
  EXPECT_FALSE(s.language);
  EXPECT_EQ(s.font, FontChoice::Game);
  EXPECT_EQ(s.text_size, TextSize::Normal);
  EXPECT_EQ(s.minimap, MinimapCorner::BottomRight);
  EXPECT_EQ(s.cheats, (Cheats{Rate::X1, Rate::X1, Rate::X1, EncounterRate::Normal}));
  EXPECT_EQ(s, Settings::default_settings());
}

TEST(Settings, SavesTheExactLayout) {
  GameFolder game;
  ASSERT_TRUE(Settings::default_settings().save());
  EXPECT_EQ(game.read("saves/settings.json"), DEFAULT_FILE);

  Settings s;
  s.volume = 11;
  s.fullscreen = true;
  s.touch = TouchMode::Never;
  s.language = Language::pack("pt-BR");
  s.font = FontChoice::Readable;
  s.text_size = TextSize::Larger;
  s.minimap = MinimapCorner::TopLeft;
  // Speed, exp and gold get three different rates, so two members swapped in writing or reading
  // would show.
  s.cheats = Cheats{Rate::X4, Rate::X2, Rate::X3, EncounterRate::None};
  ASSERT_TRUE(s.save());
  EXPECT_EQ(game.read("saves/settings.json"),
            "{\n  \"volume\": 11,\n  \"width\": 1280,\n  \"height\": 960,\n  \"fullscreen\": true,\n"
            "  \"touch\": \"Never\",\n  \"auto_update\": true,\n  \"language\": \"pt-BR\",\n"
            "  \"font\": \"Readable\",\n  \"text_size\": \"Larger\",\n  \"minimap\": \"TopLeft\",\n"
            "  \"cheats\": {\n    \"speed\": \"X4\",\n    \"exp\": \"X2\",\n    \"gold\": \"X3\",\n"
            "    \"encounters\": \"None\"\n  }\n}");
  EXPECT_EQ(Settings::load(), s);
  // A pack and a built-in share one text form, a bare string. Reading "it" back has to give the
  // built-in again and not a pack of that name, which the last comparison checks.
  s.language = Language::builtin(Lang::It);
  ASSERT_TRUE(s.save());
  EXPECT_NE(game.read("saves/settings.json").find("\"language\": \"it\",\n"), std::string::npos);
  EXPECT_EQ(Settings::load(), s);
}

TEST(Settings, LenientAboutAbsentAndUnknownMembers) {
  GameFolder game;
  struct Case {
    const char* text;
    Settings expected;
  };
  // Each expected value is a default Settings with a single change, so a comparison also proves
  // that the absent members kept their defaults.
  Settings volume7;
  volume7.volume = 7;
  Settings volume11;
  volume11.volume = 11;
  Settings pack;
  pack.language = Language::pack("xx");
  Settings upper;
  // Upper case makes this a pack name; only the exact "de" further down becomes the built-in.
  upper.language = Language::pack("DE");
  Settings german;
  german.language = Language::builtin(Lang::De);
  Settings fewer;
  fewer.cheats.encounters = EncounterRate::Fewer;
  const Case cases[] = {
      {"{}", Settings{}},
      {"  {\"volume\": 7}\n\t ", volume7},
      {"{\"volume\": 11}", volume11},
      {"{\"language\": \"xx\"}", pack},
      {"{\"language\": \"DE\"}", upper},
      {"{\"language\": \"de\"}", german},
      {"{\"language\": null}", Settings{}},
      {"{\"foo\": 1, \"cheats\": {\"bar\": [1, {}]}}", Settings{}},
      {"{\"cheats\": {\"encounters\": \"Fewer\"}}", fewer},
  };
  for (const Case& c : cases) {
    // Every row overwrites the same file, which works because load reads it anew on each call.
    game.write("saves/settings.json", c.text);
    EXPECT_EQ(Settings::load(), c.expected) << c.text;
  }
}

TEST(Settings, AnyBrokenRuleGivesAllTheDefaults) {
  using namespace std::string_view_literals;
  // Most rows carry a width of 640, which is valid and not the default 1280, so a result equal to
  // Settings{} shows that nothing is kept from a partly good file. 4294967296 is 2^32, one more
  // than a u32 holds, and 3.0 is refused although its value is whole. A repeated member is a fault
  // even when both values agree. The row with \0 needs its sv suffix: as a plain literal it would
  // end at the zero byte and be a valid file.
  const std::string_view broken[] = {
      "{\"width\": 640, \"volume\": -1}",
      "{\"width\": 640, \"volume\": 2.5}",
      "{\"width\": 640, \"volume\": 3.0}",
      "{\"width\": 4294967296}",
      "{\"width\": 640, \"fullscreen\": \"yes\"}",
      "{\"width\": 640, \"font\": \"readable\"}",
      "{\"width\": 640, \"language\": 3}",
      "{\"width\": 640, \"width\": 640}",
      "{\"width\": 640, \"cheats\": {\"exp\": \"X2\", \"exp\": \"X2\"}}",
      "{\"width\": 640, \"cheats\": {\"speed\": \"X5\"}}",
      "{\"width\": 640, \"cheats\": null}",
      "{\"width\": 640} x",
      "{\"width\": 640}\0 x"sv,
      "{\"width\": 640",
      "[]",
      "",
      "{\"width\": 640, \"language\": \"\xFF\"}",
  };
  GameFolder game;
  for (const std::string_view text : broken) {
    game.write("saves/settings.json", text);
    EXPECT_EQ(Settings::load(), Settings{}) << text;
  }
}

TEST(Settings, StrictReadingNamesTheFault) {
  struct Case {
    const char* text;
    const char* error;
  };
  const Case cases[] = {
      {"{\"volume\": -1}", "invalid value: integer `-1`, expected u32 at line 1 column 13"},
      {"{\"fullscreen\": \"yes\"}", "invalid type: string \"yes\", expected a boolean at line 1 column 20"},
      {"{\"font\": \"readable\"}", "unknown variant `readable`, expected `Game` or `Readable` at line 1 column 19"},
      {"{\"language\": 3}", "data did not match any variant of untagged enum Language at line 1 column 14"},
      {"{\"touch\": \"Auto\",\n \"touch\": \"Auto\"}", "duplicate field `touch` at line 2 column 8"},
  };
  for (const Case& c : cases) {
    auto r = Settings::parse(c.text);
    // ASSERT, because r.error() may be asked only of a failed result.
    ASSERT_FALSE(r) << c.text;
    EXPECT_EQ(r.error().to_string(), c.error);
  }
}

TEST(Settings, UnknownMembersAreGoneAfterTheNextSave) {
  GameFolder game;
  game.write("saves/settings.json", "{\"foo\": 1, \"volume\": 5}");
  Settings s = Settings::load();
  EXPECT_EQ(s.volume, 5u);
  // save writes from the members of Settings, and load did not keep "foo" anywhere, so the rewrite
  // loses it.
  ASSERT_TRUE(s.save());
  EXPECT_EQ(game.read("saves/settings.json").find("foo"), std::string::npos);
  EXPECT_FALSE(game.exists("saves/settings.json.bad")) << "a readable file is simply replaced";
}

TEST(Settings, AnUnreadableFileIsKeptBesideBeforeTheFirstSave) {
  GameFolder game;
  game.write("saves/settings.json", "{\"volume\": 4,");
  // load swallows the fault and leaves no trace of it; the check that protects the old text
  // belongs to save.
  Settings s = Settings::load();
  EXPECT_EQ(s, Settings{});
  EXPECT_EQ(game.read("saves/settings.json"), "{\"volume\": 4,") << "loading leaves the file alone";
  testing::internal::CaptureStderr();
  ASSERT_TRUE(s.save());
  const std::string said = testing::internal::GetCapturedStderr();
  // The message gives the reason found in the old file. Its text is 13 characters long and stops
  // after the comma, hence column 13.
  EXPECT_EQ(said,
            "lumo : saves/settings.json illisible (EOF while parsing an object at line 1 column 13), "
            "gardé sous saves/settings.json.bad\n");
  EXPECT_EQ(game.read("saves/settings.json.bad"), "{\"volume\": 4,");
  EXPECT_EQ(game.read("saves/settings.json"), DEFAULT_FILE);
  // The next save finds a good file and keeps nothing more.
  testing::internal::CaptureStderr();
  // The file now holds what the first save wrote, so there is nothing to set aside and nothing to
  // report.
  ASSERT_TRUE(s.save());
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  EXPECT_EQ(game.read("saves/settings.json.bad"), "{\"volume\": 4,");
  // A second damaged file is kept beside the first, which stays.
  game.write("saves/settings.json", "[\"autre\"");
  testing::internal::CaptureStderr();
  // The name .bad is taken, so the copy goes to .bad.2; overwriting .bad would lose the user's
  // first damaged file.
  ASSERT_TRUE(s.save());
  EXPECT_NE(testing::internal::GetCapturedStderr().find("gardé sous saves/settings.json.bad.2"), std::string::npos);
  EXPECT_EQ(game.read("saves/settings.json.bad"), "{\"volume\": 4,");
  EXPECT_EQ(game.read("saves/settings.json.bad.2"), "[\"autre\"");
}

TEST(Settings, SaveFailureIsReturned) {
  GameFolder game;
  // A plain file takes the name of the folder that save needs, so writing fails at the folder
  // itself, and the error begins with "saves" and not with the settings file.
  game.write("saves", "a file where the folder should be");
  auto r = Settings{}.save();
  ASSERT_FALSE(r);
  // The rest of the message is left open because it describes a system error.
  EXPECT_TRUE(r.error().to_string().starts_with("saves : ")) << r.error().to_string();
}

TEST(Settings, CycleOptionWrapsBothWays) {
  struct Case {
    TouchMode from;
    std::int64_t step;
    TouchMode to;
  };
  // The ring is Auto 0, Always 1, Never 2. Always with -4 gives -3, which wraps to 0, Auto.
  // INT64_MIN is 1 modulo 3, so Auto becomes Always. INT64_MAX is also 1 modulo 3, so Never wraps
  // to Auto; adding it to 2 before reducing it would overflow.
  const Case cases[] = {
      {TouchMode::Never, 1, TouchMode::Auto},         {TouchMode::Auto, -1, TouchMode::Never},
      {TouchMode::Always, 0, TouchMode::Always},      {TouchMode::Auto, 2, TouchMode::Never},
      {TouchMode::Always, -4, TouchMode::Auto},       {TouchMode::Auto, INT64_MIN, TouchMode::Always},
      {TouchMode::Never, INT64_MAX, TouchMode::Auto},
  };
  for (const Case& c : cases)
    EXPECT_EQ(cycle_option(c.from, c.step), c.to) << static_cast<int>(c.from) << " " << c.step;
}

TEST(Settings, GameDirSkipsTheBuildProfileFolder) {
  struct Case {
    const char* program;
    const char* dir;
  };
  // The answer is the program's folder, unless that folder's parent is named exactly "target";
  // then it is the folder above "target". So target/release/program gives /src/port, but
  // target/program stays in target, since there the parent is "port". "Target" and "target2" do
  // not match.
  const Case cases[] = {
      {"/games/port/program", "/games/port"},
      {"/src/port/target/release/program", "/src/port"},
      {"/target/program", "/target"},
      {"/src/port/target/program", "/src/port/target"},
      {"/src/port/Target/release/program", "/src/port/Target/release"},
      {"/src/port/target2/release/program", "/src/port/target2/release"},
  };
  for (const Case& c : cases) EXPECT_EQ(game_dir_of(c.program), std::filesystem::path(c.dir)) << c.program;
  // This test program lies in target/<preset>/tests, one level too deep for the rule.
  EXPECT_EQ(game_dir().filename(), "tests");
  EXPECT_EQ(game_dir().parent_path().parent_path().filename(), "target");
}

TEST(Settings, ExtractedDataIsAFolderOrAPack) {
  GameFolder game;
  // A relative path, looked up from the game folder, which is why the files below are laid under
  // game.path().
  const std::filesystem::path assets = "build/extracted/assets";
  EXPECT_FALSE(has_extracted_data(assets));
  game.write("build/extracted/assets/data", "a file named data does not count");
  EXPECT_FALSE(has_extracted_data(assets));
  // The file has to go first: create_directories cannot make a folder where a plain file has the
  // name.
  std::filesystem::remove(game.path() / assets / "data");
  std::filesystem::create_directories(game.path() / assets / "data");
  EXPECT_TRUE(has_extracted_data(assets));
  // With the folder gone, only the pack file beside it, assets.pak, can make the next answer true.
  std::filesystem::remove_all(game.path() / assets);
  game.write("build/extracted/assets.pak", "pack");
  EXPECT_TRUE(has_extracted_data(assets));
}

TEST(Settings, RelayIsWrittenOnlyWhenChanged) {
  Settings s;
  EXPECT_EQ(s.relay, DEFAULT_RELAY_URL);
  // Leaving out a default value means that a file saved now will follow a later change of that
  // default.
  EXPECT_EQ(s.to_text().find("\"relay\""), std::string::npos);
  s.relay = "ws://127.0.0.1:9000/";
  auto back = Settings::parse(s.to_text());
  // The message is shown on failure, and the next line dereferences back, so this is an ASSERT.
  ASSERT_TRUE(back) << back.error().to_string();
  EXPECT_EQ(back->relay, "ws://127.0.0.1:9000/");
}

}  // namespace
}  // namespace lumo::config
