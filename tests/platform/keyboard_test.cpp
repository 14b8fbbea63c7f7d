/*
 * Checks the mapping between SDL scancodes and the program's keys in both directions. The first
 * test goes from scancode to key to stored name on chosen pairs, and the second goes back from the
 * whole key range and from the default bindings. Several scancodes may lead to one key, but a key
 * gives back a single scancode, which must lead to that same key again.
 */
#include "platform/keyboard.hpp"

#include <gtest/gtest.h>

#include "config/controls.hpp"

namespace lumo::platform {
namespace {

using input::Key;

TEST(Keyboard, ScancodesOfStoredNames) {
  struct Case {
    SDL_Scancode code;
    const char* name;
  };
  const Case cases[] = {
      {SDL_SCANCODE_RETURN, "Enter"},
      {SDL_SCANCODE_KP_ENTER, "NumpadEnter"},
      {SDL_SCANCODE_APOSTROPHE, "Quote"},
      {SDL_SCANCODE_GRAVE, "Backquote"},
      {SDL_SCANCODE_EQUALS, "Equal"},
      {SDL_SCANCODE_LGUI, "SuperLeft"},
      {SDL_SCANCODE_KP_MINUS, "NumpadSubtract"},
      {SDL_SCANCODE_KP_PLUS, "NumpadAdd"},
      {SDL_SCANCODE_Q, "KeyQ"},
      {SDL_SCANCODE_0, "Digit0"},
      {SDL_SCANCODE_F24, "F24"},
      {SDL_SCANCODE_NONUSBACKSLASH, "IntlBackslash"},
      {SDL_SCANCODE_NONUSHASH, "Backslash"},
      {SDL_SCANCODE_NUMLOCKCLEAR, "NumLock"},
  };
  for (const Case& c : cases) {
    const auto key = key_from_scancode(c.code);
    // Stops the test before the dereference below when a scancode has no key.
    ASSERT_TRUE(key) << c.name;
    EXPECT_EQ(input::key_name(*key), c.name);
  }
  EXPECT_EQ(key_from_scancode(SDL_SCANCODE_UNKNOWN), std::nullopt);
  // Three past SDL's count, so a lookup by index must check its upper bound too.
  EXPECT_EQ(key_from_scancode(static_cast<SDL_Scancode>(SDL_NUM_SCANCODES + 3)), std::nullopt);
  // SDL_SCANCODE_NONUSHASH also gives Backslash in the table above, so the way back has two
  // candidates.
  EXPECT_EQ(scancode_from_key(Key::Backslash), SDL_SCANCODE_BACKSLASH) << "the US key comes first";
}

TEST(Keyboard, EveryKeyHasOneScancodeBack) {
  for (std::size_t i = 0; i < input::KEY_COUNT; ++i) {
    const auto key = static_cast<Key>(i);
    const SDL_Scancode code = scancode_from_key(key);
    ASSERT_NE(code, SDL_SCANCODE_UNKNOWN) << input::key_name(key);
    // The round trip also proves that no two keys share a scancode.
    EXPECT_EQ(key_from_scancode(code), key) << input::key_name(key);
  }
  for (const config::DefaultBinding& b : config::DEFAULT_BINDINGS)
    for (std::string_view name : b.keys)
      EXPECT_NE(scancode_from_key(*input::key_from_name(name)), SDL_SCANCODE_UNKNOWN);
}

}  // namespace
}  // namespace lumo::platform
