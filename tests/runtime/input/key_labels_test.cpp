/*
 * Checks the text shown to the player for keys and controller buttons, and the name tables that
 * bindings are written in. Labels go one way, from a key or button name to display text; key
 * labels take a layout flag and follow the language applied last, while button labels stay the
 * same under French, English and German. The name tables must work both ways, from enum value to
 * name and back, and must know the names used by the default bindings.
 */
#include "runtime/input/key_labels.hpp"

#include <gtest/gtest.h>

#include "config/controls.hpp"
#include "config/game_folder.hpp"
#include "runtime/input/keys.hpp"

namespace lumo::input {
namespace {

TEST(KeyLabels, ByLayout) {
  struct Case {
    const char* name;
    const char* qwerty;
    const char* azerty;
  };
  // A bare prefix such as "Key" or "Digit" leaves an empty label. After "Key" the rest is shown as
  // it is, and the AZERTY swap applies to a single letter: "KeyA" turns into "Q", yet "KeyAB"
  // stays "AB".
  const Case cases[] = {
      {"KeyM", "M", ","},
      {"KeyB", "B", "B"},
      {"KeyA", "A", "Q"},
      {"KeyQ", "Q", "A"},
      {"KeyW", "W", "Z"},
      {"KeyZ", "Z", "W"},
      {"Semicolon", ";", "M"},
      {"Equal", "=", "="},
      {"Quote", "'", "\xC3\xB9"},
      {"Backquote", "`", "\xC2\xB2"},
      {"Comma", ",", ";"},
      {"Digit7", "7", "7"},
      {"Key", "", ""},
      {"Digit", "", ""},
      {"KeyAB", "AB", "AB"},
      {"F9", "F9", "F9"},
      {"Tab", "Tab", "Tab"},
      {"AltLeft", "Alt", "Alt"},
      {"AltRight", "Alt Gr", "Alt Gr"},
      {"", "", ""},
  };
  config::test::GameFolder game;
  for (const Case& c : cases) {
    EXPECT_EQ(key_label(c.name, false), c.qwerty) << c.name;
    EXPECT_EQ(key_label(c.name, true), c.azerty) << c.name;
  }
}

TEST(KeyLabels, NamedKeysFollowTheInterfaceLanguage) {
  config::test::GameFolder game;
  config::apply_language(config::Language::builtin(config::Lang::Fr));
  // The literal is split because a hex escape takes in all hex digits that follow: with the "e"
  // joined on, \xA9e would be read as one escape too large for a char.
  EXPECT_EQ(key_label("Enter", false),
            "Entr\xC3\xA9"
            "e");
  EXPECT_EQ(key_label("NumpadSubtract", true), "\xE2\x88\x92 (pav\xC3\xA9 num.)") << "a minus sign, not a hyphen";
  EXPECT_EQ(key_label("ArrowUp", false),
            "Fl\xC3\xA8"
            "che haut");
  config::apply_language(config::Language::builtin(config::Lang::En));
  EXPECT_EQ(key_label("Enter", false), "Enter");
  EXPECT_EQ(key_label("Escape", true), "Esc");
  EXPECT_EQ(key_label("Tab", false), "Tab") << "never translated";
  EXPECT_EQ(key_label("AltRight", false), "Alt Gr");
}

TEST(ButtonLabels, TableAndUnknownNames) {
  config::test::GameFolder game;
  config::apply_language(config::Language::builtin(config::Lang::Fr));
  EXPECT_EQ(button_label("South"), "A (bas)");
  EXPECT_EQ(button_label("North"), "Y (haut)");
  EXPECT_EQ(button_label("DPadUp"), "Croix haut");
  EXPECT_EQ(button_label("LeftThumb"), "Stick gauche (clic)");
  EXPECT_EQ(button_label("Select"), "Select / Back");
  EXPECT_EQ(button_label("Mode"), "Guide");
  EXPECT_EQ(button_label("RightTrigger2"), "RT");
  // A name without a table entry comes back unchanged, so the caller still has something to show.
  EXPECT_EQ(button_label("Unknown"), "Unknown");
  EXPECT_EQ(button_label("C"), "C");
  EXPECT_EQ(button_label(""), "");
  EXPECT_EQ(button_label("south"), "south") << "case-sensitive";
  // The same in every language.
  config::apply_language(config::Language::builtin(config::Lang::En));
  EXPECT_EQ(button_label("DPadUp"), "Croix haut");
  EXPECT_EQ(button_label("North"), "Y (haut)");
  config::apply_language(config::Language::builtin(config::Lang::De));
  EXPECT_EQ(button_label("LeftThumb"), "Stick gauche (clic)");
  // The hints' short names.
  const struct {
    const char* button;
    const char* hint;
  } hints[] = {{"South", "A"},
               {"East", "B"},
               {"West", "X"},
               {"North", "Y"},
               {"Start", "Start"},
               {"Select", "Select"},
               {"LeftTrigger", "LB"},
               {"RightTrigger", "RB"},
               {"DPadDown", "Croix bas"},
               {"C", "C"}};
  for (const auto& h : hints) EXPECT_EQ(button_hint(h.button), h.hint) << h.button;
}

TEST(KeyNames, RoundTripAndCase) {
  // Casting the index walks the whole enum, so a key whose name is missing or shared with another
  // key fails here.
  for (std::size_t i = 0; i < KEY_COUNT; ++i) {
    const auto key = static_cast<Key>(i);
    EXPECT_EQ(key_from_name(key_name(key)), key) << key_name(key);
  }
  EXPECT_EQ(key_name(Key::NumpadEnter), "NumpadEnter");
  EXPECT_EQ(key_from_name("keyw"), std::nullopt);
  EXPECT_EQ(key_from_name("F25"), std::nullopt);
  EXPECT_EQ(key_from_name(""), std::nullopt);
  // Starts at 1, leaving the button of value 0 out of the round trip.
  for (std::size_t i = 1; i < BUTTON_COUNT; ++i) {
    const auto b = static_cast<Button>(i);
    EXPECT_EQ(button_from_name(button_name(b)), b) << button_name(b);
  }
  EXPECT_EQ(button_from_name("Unknown"), std::nullopt);
  EXPECT_EQ(button_index(Button::RightTrigger), 8u) << "the touch pad's R is the right shoulder";
}

TEST(KeyNames, EveryDefaultBindingIsKnown) {
  // Bindings hold plain strings, so a misspelt default name would still compile; this loop is what
  // catches it.
  for (const config::DefaultBinding& b : config::DEFAULT_BINDINGS) {
    for (std::string_view k : b.keys) EXPECT_TRUE(key_from_name(k)) << k;
    for (std::string_view n : b.buttons) EXPECT_TRUE(button_from_name(n)) << n;
  }
}

}  // namespace
}  // namespace lumo::input
