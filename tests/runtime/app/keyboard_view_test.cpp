/*
 * Checks how the state of the game's on-screen keyboard becomes a view to draw: the typed text,
 * the prompt, the keys of the current page and the key under the cursor. The mode picks the page
 * and, together with the second flag, the ordinary or alternate labels. The cursor's column and
 * row are looked up in the page's grid, and the key found there is the one highlighted. A shared
 * sample state is built afresh for each test, which then changes a few fields and asks for the
 * view again.
 */
#include "runtime/app/keyboard_view.hpp"

#include <gtest/gtest.h>

#include "config/game_folder.hpp"

namespace lumo::app {
namespace {

std::string bracketed(std::string_view text) { return "[" + std::string(text) + "]"; }

// Page 3: keys 1 (two cells wide), 2, 3 (caps lock); page 4: key 4 (style 15).
KeyboardState open_keyboard() {
  KeyboardState s;
  s.typed = "Lu";
  s.texts = {{14, "Nom ?"}, {2, "autre"}};
  KeyboardLayout l;
  // Key 1 is listed three times on page 3 but must appear once in the view. Key 9 is defined below
  // and listed on no page, so it never shows.
  l.pages = {{3, {1, 1, 2, 3, 1}}, {4, {4}}};
  l.keys = {{1, 0, "a", "A", 0, 0, 0, 2},
            {2, 0, "b", "", 32, 0, 0, 1},
            {3, 1, "?", "", 48, 0, 0, 1},
            {4, 3, "OK", "", 0, 16, 15, 2},
            {9, 0, "z", "", 0, 32, 0, 1}};
  // A grid is a flat list of cells and a row length. Eight cells at 4 a row make two rows, the
  // second holding only key 7, which has no definition.
  l.grids = {{{1, CELL_CONTINUES, 2, 3, CELL_EMPTY, CELL_EMPTY, 7, CELL_EMPTY}, 4}, {{4, CELL_CONTINUES}, 2}};
  s.layout = l;
  return s;
}

std::vector<std::string> highlighted(const KeyboardView& v) {
  std::vector<std::string> out;
  for (const auto& k : v.keys)
    if (k.highlighted) out.push_back(k.label);
  return out;
}

TEST(KeyboardView, KeysOfThePageWithLabelsAndSizes) {
  config::test::GameFolder g;
  g.lumo_lang("fr");
  const auto v = keyboard_view(open_keyboard(), bracketed);
  ASSERT_TRUE(v);
  EXPECT_EQ(v->typed, "Lu");
  // The brackets show that the prompt went through the callback; the typed text above does not.
  EXPECT_EQ(v->prompt, "[Nom ?]");
  EXPECT_EQ(v->keys, (std::vector<KeyView>{
                         {"a", 0, 0, 32, 16, true}, {"b", 32, 0, 16, 16, false}, {"Verr", 48, 0, 16, 16, false}}));
}

TEST(KeyboardView, PageByModeAndAlternateLabels) {
  config::test::GameFolder g;
  g.lumo_lang("fr");
  auto s = open_keyboard();
  for (const std::uint32_t mode : {0U, 1U, 5U, 7U, 9U}) {
    s.mode = mode;
    EXPECT_EQ(keyboard_view(s, bracketed)->keys.size(), 3U) << mode;
  }
  s.mode = 2;  // 2 − second flag 0: the alternate labels
  EXPECT_EQ(keyboard_view(s, bracketed)->keys[0].label, "A");
  EXPECT_EQ(keyboard_view(s, bracketed)->keys[1].label, "b");  // no alternate
  // The alternate labels now belong to mode 2 − 1 = 1, so mode 2 falls back to the plain ones.
  s.second = 1;
  EXPECT_EQ(keyboard_view(s, bracketed)->keys[0].label, "a");
  s.mode = 1;
  EXPECT_EQ(keyboard_view(s, bracketed)->keys[0].label, "A");
  s.second = 200;  // 2 − 200 is negative: no mode matches
  EXPECT_EQ(keyboard_view(s, bracketed)->keys[0].label, "a");
  s.mode = 4;
  const auto page4 = keyboard_view(s, bracketed);
  // Two cells would be 32 wide, as for key 1; style 15 makes this key 48.
  EXPECT_EQ(page4->keys, (std::vector<KeyView>{{"OK", 0, 16, 48, 16, true}}));
  s.mode = 8;  // a page the layout lacks
  EXPECT_TRUE(keyboard_view(s, bracketed)->keys.empty());
}

TEST(KeyboardView, HighlightFollowsTheGrid) {
  config::test::GameFolder g;
  g.lumo_lang("fr");
  auto s = open_keyboard();
  const struct {
    std::uint32_t column, row;
    std::vector<std::string> lit;
  } cases[] = {
      {0, 0, {"a"}}, {1, 0, {"a"}},                 // the second cell of a two-cell key
      {2, 0, {"b"}}, {3, 0, {"Verr"}}, {0, 1, {}},  // an empty cell
      {2, 1, {}},                                   // key 7 does not exist
      {4, 0, {}},                                   // past the row's end: never the next row's first cell
      {0, 2, {}},                                   // past the grid
  };
  for (const auto& c : cases) {
    s.column = c.column;
    s.row = c.row;
    EXPECT_EQ(highlighted(*keyboard_view(s, bracketed)), c.lit) << c.column << "," << c.row;
  }
  // A continuation in a row's first cell has no key to its left, so it answers none, though key 5
  // stands beside it.
  EXPECT_EQ(key_under_cursor({{CELL_CONTINUES, 5}, 2}, 0, 0), std::nullopt);
  EXPECT_EQ(key_under_cursor({{}, 0}, 0, 0), std::nullopt);
  // Row × 3 does not fit in 32 bits here, and the answer must still be that the cursor is past the
  // grid.
  EXPECT_EQ(key_under_cursor({{1, 2, 3}, 3}, 2, UINT32_MAX), std::nullopt);
}

TEST(KeyboardView, ClosedOrWithoutLayout) {
  KeyboardState s;
  EXPECT_EQ(keyboard_view(s, bracketed), std::nullopt);
  // An unset typed text means the keyboard is closed; an empty one means it is open with nothing
  // typed yet, which gives a view even without a layout.
  s.typed = "";
  const auto v = keyboard_view(s, bracketed);
  ASSERT_TRUE(v);
  EXPECT_EQ(v->prompt, "");
  EXPECT_TRUE(v->keys.empty());
}

}  // namespace
}  // namespace lumo::app
