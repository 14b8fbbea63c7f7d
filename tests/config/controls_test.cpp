/*
 * Pins how key and button bindings are looked up, read from saves/controls.json over the built-in
 * table, and written back. Tests that touch the disk make a GameFolder first: it becomes the
 * working folder, so the relative path used by load and save lands in a temporary place. Files are
 * written there as raw text, then the loaded record, the saved bytes or the printed message is
 * compared exactly, so layout and wording count as behaviour.
 */
#include "config/controls.hpp"

#include <gtest/gtest.h>

#include "config/game_folder.hpp"

namespace lumo::config {
namespace {

using test::GameFolder;
using Names = std::vector<std::string>;

// std::span has no ==, so lists are copied into a vector that EXPECT_EQ can compare and print. One
// overload takes owned strings, the other string views.
Names names(std::span<const std::string> list) { return Names(list.begin(), list.end()); }
Names names(std::span<const std::string_view> list) { return Names(list.begin(), list.end()); }

TEST(Controls, DefaultTableInItsOrder) {
  const char* actions[] = {"Up",  "Down",  "Left", "Right",      "Confirm",     "Cancel",     "Menu",
                           "Run", "Start", "Map",  "CameraLeft", "CameraRight", "VolumeDown", "VolumeUp"};
  // An ASSERT, because the loop below indexes actions up to the table's own size and would run
  // past the array if the table grew.
  ASSERT_EQ(DEFAULT_BINDINGS.size(), std::size(actions));
  for (std::size_t i = 0; i < DEFAULT_BINDINGS.size(); ++i) EXPECT_EQ(DEFAULT_BINDINGS[i].action, actions[i]);
  EXPECT_EQ(DEFAULT_BINDINGS[12].label, "Volume \xE2\x88\x92") << "a minus sign, not a hyphen";
  EXPECT_EQ(DEFAULT_BINDINGS[4].label, "Valider (A)");

  const Controls c = Controls::default_controls();
  EXPECT_EQ(c.keys.size(), 14u);
  EXPECT_EQ(c.buttons.size(), 14u);
  EXPECT_EQ(names(c.keys_for("Confirm")), (Names{"Enter", "NumpadEnter", "Space"}));
  // Enter also confirms: one key may serve several actions.
  EXPECT_EQ(names(c.keys_for("Start")), (Names{"Enter", "NumpadEnter"}));
  EXPECT_EQ(names(c.keys_for("VolumeDown")), (Names{"F9", "NumpadSubtract", "PageDown"}));
  EXPECT_EQ(names(c.buttons_for("CameraRight")), (Names{"RightTrigger"}));
  // An unknown action gives an empty list, not an error.
  EXPECT_EQ(names(c.buttons_for("Jump")), Names{});
  EXPECT_EQ(names(c.keys_for("confirm")), Names{}) << "lookups are case-sensitive";
  for (const DefaultBinding& b : DEFAULT_BINDINGS) {
    EXPECT_EQ(names(c.keys_for(b.action)), names(b.keys)) << b.action;
    EXPECT_EQ(names(c.buttons_for(b.action)), names(b.buttons)) << b.action;
  }
}

TEST(Controls, MissingFileGivesTheDefaults) {
  GameFolder game;
  EXPECT_EQ(Controls::load(), Controls::default_controls());
}

TEST(Controls, FileEntriesReplaceDefaultsOneActionAtATime) {
  struct Case {
    const char* text;
    const char* action;
    // The full lists expected for the action after loading, not just what the file says.
    Names keys;
    Names buttons;
  };
  // Keys and buttons are replaced separately: new keys for Up leave its DPadUp button. An empty
  // list counts as an entry, so Cancel ends with no key but keeps East. Unknown actions are
  // stored, and the unknown member "extra" is ignored.
  const Case cases[] = {
      {R"({"keys": {"Up": ["KeyI"]}})", "Up", {"KeyI"}, {"DPadUp"}},
      {R"({"keys": {"Cancel": []}})", "Cancel", {}, {"East"}},
      {R"({"buttons": {"Run": ["West", "South"]}, "extra": 1})", "Run", {"ShiftLeft", "ShiftRight"}, {"West", "South"}},
      {R"({"keys": {"confirm": ["KeyC"]}})", "confirm", {"KeyC"}, {}},
      {R"({"keys": {"Jump": ["KeyJ"]}, "buttons": {}})", "Jump", {"KeyJ"}, {}},
  };
  GameFolder game;
  for (const Case& c : cases) {
    game.write("saves/controls.json", c.text);
    const Controls loaded = Controls::load();
    EXPECT_EQ(names(loaded.keys_for(c.action)), c.keys) << c.text;
    EXPECT_EQ(names(loaded.buttons_for(c.action)), c.buttons) << c.text;
    // Every action the file leaves out keeps its defaults.
    for (const DefaultBinding& b : DEFAULT_BINDINGS) {
      if (b.action == c.action) continue;
      // The quotes stop Up from matching inside VolumeUp. The search is case-sensitive, so the
      // "confirm" case still checks that Confirm has its defaults.
      if (std::string_view(c.text).find(fmt::format("\"{}\"", b.action)) != std::string_view::npos) continue;
      EXPECT_EQ(names(loaded.keys_for(b.action)), names(b.keys)) << c.text << " " << b.action;
      EXPECT_EQ(names(loaded.buttons_for(b.action)), names(b.buttons)) << c.text << " " << b.action;
    }
  }
}

TEST(Controls, AnyBrokenRuleGivesAllTheDefaults) {
  // Most rows hold a valid binding for Up next to the mistake, which shows that nothing is
  // salvaged. A null section is an error, whereas an absent one is accepted.
  const char* broken[] = {
      R"({"keys": {"Up": "KeyI"}})",
      R"({"keys": {"Up": ["KeyI", 5]}})",
      R"({"keys": {"Up": ["KeyI"]}, "keys": {}})",
      R"({"keys": {"Up": ["KeyI"]}, "buttons": []})",
      R"({"keys": {"Up": ["KeyI"]}, "buttons": null})",
      R"({"keys": null, "buttons": {"Up": ["South"]}})",
      R"({"keys": {"Up": ["KeyI"]}} [])",
      R"({"keys": {"Up": ["KeyI"]})",
      R"(["keys"])",
  };
  GameFolder game;
  for (const char* text : broken) {
    game.write("saves/controls.json", text);
    EXPECT_EQ(Controls::load(), Controls::default_controls()) << text;
    EXPECT_EQ(game.read("saves/controls.json"), text) << "loading leaves the file alone";
  }
  // parse returns the error itself; column 19 is the closing quote of the second "keys".
  auto r = Controls::parse(R"({"keys": {}, "keys": {}})");
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().to_string(), "duplicate field `keys` at line 1 column 19");
}

TEST(Controls, SavesTheExactLayout) {
  GameFolder game;
  Controls c;
  // Inserted out of order: actions come out sorted, while the keys inside a list keep their order.
  // Absent actions are not filled in from the defaults.
  c.keys["Up"] = {"KeyI", "ArrowUp"};
  c.keys["Cancel"] = {};
  c.keys["Jump"] = {"KeyJ"};
  ASSERT_TRUE(c.save());
  EXPECT_EQ(game.read("saves/controls.json"),
            "{\n"
            "  \"keys\": {\n"
            "    \"Cancel\": [],\n"
            "    \"Jump\": [\n"
            "      \"KeyJ\"\n"
            "    ],\n"
            "    \"Up\": [\n"
            "      \"KeyI\",\n"
            "      \"ArrowUp\"\n"
            "    ]\n"
            "  },\n"
            "  \"buttons\": {}\n"
            "}");
}

TEST(Controls, DefaultsRoundTripInByteOrder) {
  GameFolder game;
  ASSERT_TRUE(Controls::default_controls().save());
  const std::string text = game.read("saves/controls.json");
  EXPECT_TRUE(text.starts_with("{\n  \"keys\": {\n    \"CameraLeft\": [\n      \"KeyQ\"\n    ],\n    \"CameraRight\""))
      << text;
  EXPECT_TRUE(text.ends_with("    \"VolumeUp\": [\n      \"RightTrigger2\"\n    ]\n  }\n}")) << text;
  const std::size_t volume_down = text.find("\"VolumeDown\": [\n      \"F9\",\n      \"NumpadSubtract\"");
  EXPECT_NE(volume_down, std::string::npos);
  EXPECT_EQ(Controls::load(), Controls::default_controls());
}

TEST(Controls, AnUnreadableFileIsKeptBesideBeforeTheFirstSave) {
  GameFolder game;
  game.write("saves/controls.json", R"({"keys": {"Up": "KeyI"}})");
  const Controls c = Controls::load();
  // Capturing starts after the load, so the message compared is the one save prints.
  testing::internal::CaptureStderr();
  ASSERT_TRUE(c.save());
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "lumo : saves/controls.json illisible (invalid type: string \"KeyI\", expected a sequence at line 1 "
            "column 22), gardé sous saves/controls.json.bad\n");
  EXPECT_EQ(game.read("saves/controls.json.bad"), R"({"keys": {"Up": "KeyI"}})");
  EXPECT_EQ(Controls::load(), Controls::default_controls());
}

TEST(Controls, SaveFailureIsReturnedAndTheRecordKept) {
  GameFolder game;
  // A plain file named saves stands where the folder is needed, so the write fails whatever the
  // user's permissions.
  game.write("saves", "a file where the folder should be");
  Controls c = Controls::default_controls();
  c.keys["Up"] = {"KeyI"};
  const Controls before = c;
  auto r = c.save();
  ASSERT_FALSE(r);
  EXPECT_EQ(c, before);
  EXPECT_EQ(game.read("saves"), "a file where the folder should be");
}

}  // namespace
}  // namespace lumo::config
