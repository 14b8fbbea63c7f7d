/*
 * Checks the on-screen keyboard that names are typed with: moving the cursor, pointing, pressing
 * keys and loading the layout from its table. The first tests work on a layout built by hand, the
 * last one on table bytes that go through KeyboardLayout::load. The cursor's column and row, the
 * set and the shift state live in the layout, so step, point and press act on what earlier calls
 * left behind, and many tests place the cursor directly before a call.
 */
#include "runtime/party/keyboard.hpp"

#include <gtest/gtest.h>

#include "config/language.hpp"
#include "support/cfgbin_writer.hpp"
#include "support/table_store.hpp"

namespace lumo::party {
namespace {

using test::CfgBinWriter;
using test::raw_int;
using test::raw_str;

KeyboardKey key(std::int32_t code, std::string text, std::int32_t kind, float x, float y, std::string alt = {},
                std::int32_t span = 1, std::int32_t extra = 0) {
  KeyboardKey k;
  k.code = code;
  k.text = std::move(text);
  k.alt_text = std::move(alt);
  k.kind = kind;
  k.x = x;
  k.y = y;
  k.span = span;
  k.extra = extra;
  return k;
}

// Page 3, four columns by three rows:
//   a  [space space space]
//   .  set  .  shift
//   del .   .  end
// and page 4 holding one key at the top-right only.
KeyboardLayout layout() {
  // In a page's cells a positive number is a key's code, -1 an empty cell and -2 a cell covered by
  // the wide key to its left. After the cells come columns, rows and the page's number. Keys 8 and
  // 11 are in no page until a test puts one there.
  KeyboardLayout l;
  l.keys = {key(1, "a", 0, 0, 0, "A"), key(2, "é", 0, 16, 0, "", 3, 15),
            key(4, "", 1, 16, 16),     key(5, "", 2, 48, 16),
            key(6, "", 5, 0, 32),      key(7, "", 6, 48, 32),
            key(8, "<c1>", 0, 0, 48),  key(9, "", 4, 32, 48),
            key(10, "", 3, 100, 100),  key(11, "ab", 0, 16, 48, "", 2)};
  l.pages = {KeyboardPage{{1, 2, -2, -2, -1, 4, -1, 5, 6, -1, 9, 7}, 4, 3, 3}, KeyboardPage{{-1, 10, -1, -1}, 2, 2, 4}};
  return l;
}

TEST(Keyboard, StepsSkipEmptyCellsAndWideKeys) {
  KeyboardLayout l = layout();
  EXPECT_TRUE(l.step(1, 0));
  EXPECT_EQ(l.key_at_cursor()->code, 2);
  EXPECT_FALSE(l.step(1, 0));  // only the wide key's own cells lie that way
  EXPECT_EQ(l.column, 1U);
  EXPECT_TRUE(l.step(0, 1));
  EXPECT_EQ(l.key_at_cursor()->code, 4);
  EXPECT_TRUE(l.step(1, 0));
  EXPECT_EQ(l.key_at_cursor()->code, 5);
  // Going left from key 5 passes the empty cell at column 2 and lands on key 4 at column 1.
  EXPECT_TRUE(l.step(-1, 0));
  EXPECT_EQ(l.column, 1U);
  l.column = 0;
  l.row = 0;
  EXPECT_TRUE(l.step(0, 1));  // over the empty cell below
  EXPECT_EQ(l.row, 2U);
  // The cursor stops at the edges; it does not wrap to the other side.
  EXPECT_FALSE(l.step(0, 1));
  EXPECT_FALSE(l.step(-1, 0));
  EXPECT_FALSE(l.step(0, 0));  // Left and Right together
  EXPECT_EQ(l.key_at_cursor()->code, 6);
  l.column = 3;
  l.row = 2;
  EXPECT_TRUE(l.step(0, -1));
  EXPECT_EQ(l.key_at_cursor()->code, 5);
  // Column 3 of the top row is a -2 cell, so the cursor lands on the wide key that covers it and
  // moves to that key's own cell.
  EXPECT_TRUE(l.step(0, -1));
  EXPECT_EQ(l.key_at_cursor()->code, 2);
  EXPECT_EQ(l.column, 1U);  // the wide key's leftmost cell
}

TEST(Keyboard, PagesOfNoSizeFindNothing) {
  // A negative or zero size must find no cell, rather than turn into a huge unsigned count.
  for (const auto& [columns, rows] : {std::pair<std::int64_t, std::int64_t>{-1, 3}, {4, 0}, {0, 0}}) {
    KeyboardLayout l = layout();
    l.pages[0].columns = columns;
    l.pages[0].rows = rows;
    EXPECT_FALSE(l.key_at_cursor());
    EXPECT_FALSE(l.step(1, 0));
    EXPECT_FALSE(l.point(1, 1));
  }
  KeyboardLayout huge = layout();
  huge.pages[0].columns = INT32_MAX;
  huge.pages[0].rows = INT32_MAX;
  EXPECT_FALSE(huge.point(500, 500));  // quick: only the stored cells are tried
  // With so many columns, the twelve stored cells all fall in one row. From key 1 the cursor
  // visits 2, 4, 5, 6, 9 and 7; the limit of 20 only ends the loop should step keep succeeding.
  int steps = 0;
  while (huge.step(1, 0) && steps < 20) ++steps;
  EXPECT_EQ(steps, 6);  // the keys of the one long stored row, then nothing
}

TEST(Keyboard, PointerAreas) {
  KeyboardLayout l = layout();
  EXPECT_TRUE(l.point(16 + 71, 15));  // a wide key: 3 × 24 pixels
  EXPECT_EQ(l.key_at_cursor()->code, 2);
  // The right edge is outside the key: its 72 pixels from 16 end at 87.
  EXPECT_FALSE(l.point(16 + 72, 15));
  // Key 9 is of another kind than the wide key above, and its cells are 16 pixels wide instead of
  // 24, so it covers 32 to 63.
  l.keys[7].span = 2;  // two 16-pixel cells from 32
  EXPECT_TRUE(l.point(63, 50));
  EXPECT_EQ(l.key_at_cursor()->code, 9);
  EXPECT_FALSE(l.point(64, 50));
  EXPECT_FALSE(l.point(-1, -1));
}

TEST(Keyboard, PressingKeys) {
  KeyboardLayout l = layout();
  std::string name;
  // The second value tells whether the name changed. The 8 is the most letters the name may hold.
  EXPECT_EQ(l.press(name, 8), std::pair(KeyOutcome::Typed, true));
  EXPECT_EQ(name, "a");
  l.column = 3;
  l.row = 1;
  EXPECT_EQ(l.press(name, 8).first, KeyOutcome::SetChanged);  // shift
  EXPECT_TRUE(l.shift);
  l.column = 0;
  l.row = 0;
  (void)l.press(name, 8);
  EXPECT_EQ(name, "aA");
  // Shift lasts for one typed letter only.
  EXPECT_FALSE(l.shift);
  l.column = 1;
  l.row = 1;
  (void)l.press(name, 8);  // set 2
  EXPECT_EQ(l.set, 2);
  l.column = 1;
  // Set 2 has no page of its own number in this layout; the cursor still finds the wide key in
  // page 3.
  l.row = 0;
  (void)l.press(name, 8);  // no alternate text: its text
  EXPECT_EQ(name, "aAé");
  // Three letters are there already, so five of the nine presses fit. The limit counts letters,
  // not bytes: the full name takes 14 bytes.
  for (int k = 0; k < 9; ++k) (void)l.press(name, 8);
  EXPECT_EQ(name, "aAéééééé");
  EXPECT_EQ(l.press(name, 8), std::pair(KeyOutcome::Typed, false));
  l.column = 0;
  l.row = 2;
  EXPECT_EQ(l.press(name, 8), std::pair(KeyOutcome::Erased, true));
  // Erasing takes away both bytes of é, never half a letter.
  EXPECT_EQ(name, "aAééééé");
  std::string empty;
  EXPECT_EQ(l.press(empty, 8), std::pair(KeyOutcome::Erased, false));
  l.column = 3;
  EXPECT_EQ(l.press(name, 8).first, KeyOutcome::End);
  l.column = 2;
  l.row = 1;
  // The cell at column 2, row 1 is empty, so there is no key to press.
  EXPECT_EQ(l.press(name, 8).first, KeyOutcome::Nothing);
  // A set key whose page has no key at the cursor's place sends it to the top left.
  l.column = 2;
  l.row = 2;
  // Key 9 switches to set 4, whose page has only two columns and two rows, so the place at column
  // 2, row 2 does not exist there. The top-left cell is empty as well, which is why no key is
  // found afterwards.
  EXPECT_EQ(l.press(name, 8).first, KeyOutcome::SetChanged);
  EXPECT_EQ(l.set, 4);
  EXPECT_EQ(l.column, 0U);
  EXPECT_EQ(l.row, 0U);
  EXPECT_FALSE(l.key_at_cursor());
}

TEST(Keyboard, NineWideLettersKeepEight) {
  KeyboardLayout l = layout();
  l.column = 1;
  std::string name;
  for (int k = 0; k < 9; ++k) (void)l.press(name, 8);
  // Eight letters of two bytes each; the ninth press changes nothing.
  EXPECT_EQ(name.size(), 16U);
  KeyboardLayout tag = layout();
  // The "<" opens a tag that is never closed, and such a key types nothing.
  tag.keys[6].text = "x<y";
  tag.pages[0].cells[0] = 8;
  std::string none;
  EXPECT_EQ(tag.press(none, 8), std::pair(KeyOutcome::Typed, false));
  EXPECT_TRUE(none.empty());
}

class KeyboardTable : public ::testing::Test {
 protected:
  void SetUp() override { config::apply_language(config::Language::builtin(config::Lang::Fr)); }
};

std::optional<KeyboardLayout> read(const CfgBinWriter& w) {
  const test::TableStore store({{"data/bin/keyboard_cm.bin", w.build()}});
  return KeyboardLayout::load(store.assets(), "data/bin/keyboard_cm.bin");
}

TEST_F(KeyboardTable, KeysAndPagesFromTheTable) {
  // An entry 101 is a key: code, x, y, text, alternate text, kind, an extra number and, if
  // present, the span. An entry 103 is a page, with its number and columns first and its cells
  // last.
  CfgBinWriter w;
  const auto a = raw_str(w.string("a"));
  const auto alt = raw_str(w.string("<c1>A"));
  w.entry(101, {raw_int(1), raw_int(0xFFFFFFF0U), raw_int(20), a, alt, raw_int(0), raw_int(15)});
  w.entry(101, {raw_int(2), raw_int(5), raw_int(6), raw_int(9), a, raw_int(0), raw_int(0), raw_int(0)});
  w.entry(101, {raw_int(3), raw_int(5), raw_int(6), a, a, raw_int(0), raw_int(0), raw_int(0xFFFFFFFDU)});
  w.entry(101, {raw_int(4), raw_int(5), raw_int(6), a, a, raw_int(0), raw_int(0), raw_int(3)});
  w.entry(103, {raw_int(3), raw_int(2), a, raw_int(1), raw_int(1), raw_int(2)});
  w.entry(103, {raw_int(4), raw_int(2)});
  w.entry(7, {raw_int(1)});
  const auto l = read(w);
  ASSERT_TRUE(l);
  ASSERT_EQ(l->keys.size(), 4U);
  // 0xFFFFFFF0 is read as a signed number, -16.
  EXPECT_EQ(l->keys[0].x, -16.0F);
  EXPECT_EQ(l->keys[0].alt_text, "A");
  EXPECT_EQ(l->keys[0].span, 1);
  EXPECT_EQ(l->keys[1].text, "");  // an integer gives no text
  EXPECT_EQ(l->keys[1].span, 1);
  // A span that is absent, 0 or negative (0xFFFFFFFD is -3) becomes 1, so a key is at least one
  // cell wide.
  EXPECT_EQ(l->keys[2].span, 1);
  EXPECT_EQ(l->keys[3].span, 3);
  // The page entry with only two values is dropped, and the entry numbered 7 is ignored.
  ASSERT_EQ(l->pages.size(), 1U);
  EXPECT_EQ(l->pages[0], (KeyboardPage{{1, 2}, 2, 1, 3}));
  EXPECT_EQ(l->set, 1);

  CfgBinWriter six;
  // Six values are one too few for a key. With no key left there is no layout, even though a page
  // entry follows.
  six.entry(101, {raw_int(1), raw_int(0), raw_int(0), raw_int(0), raw_int(0), raw_int(0)});
  six.entry(103, {raw_int(3), raw_int(1), raw_int(1), raw_int(1)});
  EXPECT_FALSE(read(six));
  CfgBinWriter short_pages;
  short_pages.entry(101, {raw_int(1), raw_int(0), raw_int(0), raw_int(0), raw_int(0), raw_int(0), raw_int(0)});
  // The key is complete this time, but the only page is too short, and a layout needs at least one
  // page.
  short_pages.entry(103, {raw_int(3), raw_int(1)});
  EXPECT_FALSE(read(short_pages));
  const test::TableStore none({});
  EXPECT_FALSE(KeyboardLayout::load(none.assets(), "data/bin/keyboard_cm.bin"));
}

}  // namespace
}  // namespace lumo::party
