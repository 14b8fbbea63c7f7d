/*
 * Tests the choice of keys and buttons for the game's actions, from the reading of one press to
 * the saved file. The first tests call the helpers on plain values: which keys have a name to
 * bind, how a press is told from a modifier already held, and which bindings may be removed. The
 * KeyPage tests then take a Launcher through start_capture and update, and compare its controls
 * with what Controls::load reads back from the current folder.
 */
#include "runtime/launcher/key_bindings.hpp"

#include <fstream>

#include <gtest/gtest.h>

#include "runtime/launcher/launcher.hpp"
#include "support/fake_platform.hpp"
#include "support/temp_dir.hpp"

namespace lumo::launcher {
namespace {

using input::Key;

TEST(CaptureName, OffersLettersDigitsFunctionKeysAndTheNamedOnes) {
  // No name means the key is passed over during a capture. ShiftLeft is among these because
  // modifiers are reported by capture_step from their own state, not from the list of keys.
  const struct {
    Key key;
    std::optional<std::string_view> name;
  } cases[] = {
      {Key::KeyA, "KeyA"},
      {Key::Digit7, "Digit7"},
      {Key::F24, "F24"},
      {Key::Equal, "Equal"},
      {Key::Backquote, "Backquote"},
      {Key::BracketRight, "BracketRight"},
      {Key::Quote, "Quote"},
      {Key::Enter, "Enter"},
      {Key::Copy, std::nullopt},
      {Key::Paste, std::nullopt},
      {Key::NumpadAdd, std::nullopt},
      {Key::ShiftLeft, std::nullopt},
      {Key::IntlBackslash, std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(capture_name(c.key), c.name) << input::key_name(c.key);
}

TEST(CaptureStep, KeysComeBeforeNewModifiers) {
  const Modifiers none{};
  const Modifiers shift{.shift = true};
  // held carries the modifiers from one call to the next, and a modifier is captured only when it
  // goes from up to down. Shift is held at first, so it has to be released, then pressed, before
  // it counts.
  Modifiers held = shift;  // Shift held when "+" was clicked
  const std::vector<Key> nothing;
  EXPECT_EQ(capture_step(nothing, shift, held), std::nullopt);
  EXPECT_EQ(capture_step(nothing, none, held), std::nullopt);  // released
  EXPECT_EQ(capture_step(nothing, shift, held), "ShiftLeft");  // pressed again

  held = none;
  const std::vector<Key> copy_then_key{Key::Copy, Key::KeyQ};
  // Copy has no capture name and is skipped, so KeyQ is taken, ahead of the Ctrl that came down in
  // the same call.
  EXPECT_EQ(capture_step(copy_then_key, Modifiers{.ctrl = true}, held), "KeyQ");
  // held is brought up to date even when a key was returned; otherwise Ctrl would look newly
  // pressed at the next call.
  EXPECT_TRUE(held.ctrl);
  held = none;
  // With two new modifiers at once, Control goes before Alt.
  EXPECT_EQ(capture_step(nothing, Modifiers{.alt = true, .ctrl = true}, held), "ControlLeft");
  held = none;
  EXPECT_EQ(capture_step(nothing, Modifiers{.alt = true}, held), "AltLeft");
  held = none;
  EXPECT_EQ(capture_step(nothing, Modifiers{.super = true}, held), std::nullopt);
}

TEST(CanUnbind, KeepsOneKeyOnEssentialActions) {
  auto controls = config::Controls::default_controls();
  // The rule looks at what would be left: an essential action must keep one key, while an optional
  // one such as Menu may lose its last.
  controls.keys["Confirm"] = {"Enter"};
  EXPECT_FALSE(can_unbind(controls, "Confirm", "Enter"));
  EXPECT_TRUE(can_unbind(controls, "Confirm", "Space"));  // not bound: removing it leaves Enter
  controls.keys["Confirm"] = {"Enter", "Space"};
  EXPECT_TRUE(can_unbind(controls, "Confirm", "Enter"));
  controls.keys["Menu"] = {"KeyX"};
  EXPECT_TRUE(can_unbind(controls, "Menu", "KeyX"));
  controls.keys.erase("Up");
  // An essential action with no entry in the map is refused too.
  EXPECT_FALSE(can_unbind(controls, "Up", "ArrowUp"));
  EXPECT_TRUE(is_optional_action("VolumeUp"));
  EXPECT_FALSE(is_optional_action("Cancel"));
  // The exact text is expected, so this line has to change along with the version.
  EXPECT_EQ(build_version(), "2.0.557 (00a8526)");
}

TEST(Bindings, AddWithoutDuplicatesAndRemoveEveryCopy) {
  config::Controls controls;
  EXPECT_TRUE(add_binding(controls, Device::Gamepad, "Run", "North"));
  EXPECT_FALSE(add_binding(controls, Device::Gamepad, "Run", "North"));
  controls.buttons["Run"].push_back("North");  // a hand-edited file may repeat one
  // One call removes both copies. Run may be left without a button, whereas Up below may not lose
  // its only key: that call returns false and changes nothing.
  EXPECT_TRUE(remove_binding(controls, Device::Gamepad, "Run", "North"));
  EXPECT_TRUE(controls.buttons["Run"].empty());
  controls.keys["Up"] = {"KeyW"};
  EXPECT_FALSE(remove_binding(controls, Device::Keyboard, "Up", "KeyW"));
  EXPECT_EQ(controls.keys["Up"], std::vector<std::string>{"KeyW"});
}

LauncherInput pressing(std::vector<Key> keys) {
  LauncherInput in;
  in.keys_down = std::move(keys);
  return in;
}
LauncherInput pad(std::vector<std::string> buttons) {
  LauncherInput in;
  in.buttons_down = std::move(buttons);
  return in;
}

// The launcher in a fresh game folder, so that saves/controls.json is its own.
struct KeyPage : ::testing::Test {
  // The members are built before this body runs, so previous holds the old folder, and the
  // launcher is also made there. Its controls are passed in and do not depend on the folder; what
  // it saves later goes to the new one.
  KeyPage() : previous(std::filesystem::current_path()) { std::filesystem::current_path(dir.path()); }
  // A destructor's body runs before the members are destroyed, so the process has left dir by the
  // time dir goes.
  ~KeyPage() override { std::filesystem::current_path(previous); }

  test::TempDir dir;
  std::filesystem::path previous;
  Launcher launcher{LauncherContext{std::make_shared<test::FakePlatform>(), "build/extracted/assets", {}, {}, {}},
                    config::Settings{}, config::Controls::default_controls()};
};

TEST_F(KeyPage, ACapturedKeyIsSavedAndReadBack) {
  // The number is the action's place in the list, so these indexes must follow its order.
  launcher.start_capture({Device::Keyboard, 4}, {});  // Confirm
  launcher.update(pressing({Key::KeyL}));
  EXPECT_FALSE(launcher.capture());
  EXPECT_EQ(config::Controls::load(), launcher.controls());
  EXPECT_EQ(launcher.controls().keys_for("Confirm").back(), "KeyL");

  launcher.start_capture({Device::Gamepad, 7}, {});  // Run
  // Two buttons in one frame: the first in the list is bound and ends the capture.
  launcher.update(pad({"LeftThumb", "South"}));
  const auto saved = config::Controls::load();
  EXPECT_EQ(saved.buttons_for("Run").back(), "LeftThumb");

  launcher.remove_binding(Device::Keyboard, 4, "KeyL");
  EXPECT_EQ(config::Controls::load(), launcher.controls());
  launcher.reset_bindings();
  EXPECT_EQ(config::Controls::load(), config::Controls::default_controls());
}

TEST_F(KeyPage, ATabChangeOrAResetEndsTheCapture) {
  launcher.start_capture({Device::Keyboard, 0}, {});
  launcher.select_tab(Tab::Roadmap);
  EXPECT_FALSE(launcher.capture());
  launcher.start_capture({Device::Gamepad, 0}, {});
  // A frame without input leaves the capture open, so the reset below really has one to end.
  launcher.update({});  // no press yet
  EXPECT_TRUE(launcher.capture());
  launcher.reset_bindings();
  EXPECT_FALSE(launcher.capture());
}

TEST_F(KeyPage, AFailedSaveIsShownAndTheChangeKept) {
  // A plain file named saves stands where the folder should be, so writing the controls must fail.
  // The new key still stays in memory.
  std::ofstream("saves") << "un fichier";  // no folder can be made
  launcher.start_capture({Device::Keyboard, 8}, {});
  launcher.update(pressing({Key::KeyP}));
  ASSERT_TRUE(launcher.error());
  EXPECT_EQ(launcher.controls().keys_for("Start").back(), "KeyP");
}

}  // namespace
}  // namespace lumo::launcher
