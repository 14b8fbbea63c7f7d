// The launcher screen's small rules: texts of the slot list, scrolling,
// dialogs and their codes, window sizes, title pictures, key hints.
#include <gtest/gtest.h>

#include "config/controls.hpp"
#include "config/language.hpp"
#include "runtime/launcher_screen/journal_slots.hpp"
#include "runtime/launcher_screen/launcher_screen.hpp"
#include "runtime/launcher_screen/pages.hpp"

namespace lumo::launcher_screen {
namespace {

TEST(SlotTexts, PlayTimeAndGold) {
  // Minutes are cut, not rounded, so 3599.9 s stays at 59. Negative and NaN times count as 0, and
  // 1e300 stops at the largest unsigned 64-bit minute count: 18446744073709551615 / 60 gives
  // 307445734561825860 h with 15 left.
  const struct {
    double seconds;
    std::string text;
  } times[] = {{3599.9, "0 h 59"},       {3600, "1 h 00"},         {-5, "0 h 00"},
               {187 * 60 + 3, "3 h 07"}, {std::nan(""), "0 h 00"}, {1e300, "307445734561825860 h 15"}};
  for (const auto& t : times) EXPECT_EQ(playtime_text(t.seconds), t.text) << t.seconds;
  const struct {
    std::uint32_t gold;
    std::string text;
  } golds[] = {{0, "0"}, {999, "999"}, {1000, "1 000"}, {1234567, "1 234 567"}, {4294967295u, "4 294 967 295"}};
  for (const auto& g : golds) EXPECT_EQ(gold_text(g.gold), g.text);
}

TEST(SlotList, ScrollsToKeepTheSelectionShown) {
  // A selection below the window becomes its last row: 8 - 4 + 1 = 5 and 15 - 5 + 1 = 11. The
  // first row is also held to total - visible, so 7 comes back to 9 - 4 = 5.
  const struct {
    std::size_t first, selected, visible, total, expected;
  } cases[] = {
      {0, 8, 4, 9, 5},   // room for 4, slot 9 selected: rows 6 to 9
      {5, 4, 4, 9, 4},   // moving up to slot 5 scrolls by one
      {3, 8, 12, 9, 0},  // room for 12: everything from the top
      {7, 8, 4, 9, 5},   // a first row past the end comes back
      {0, 15, 5, 16, 11},
  };
  for (const auto& c : cases)
    EXPECT_EQ(follow(c.first, c.selected, c.visible, c.total), c.expected) << c.selected << " in " << c.visible;
}

TEST(Dialogs, CodesCarryTheirSlotWithinOneToNine) {
  // Slot numbers outside the range are clamped, so 0 reads back as 1 and 200 as 9.
  EXPECT_EQ(slot_of(with_slot(NEW_GAME, 0)), 1);
  EXPECT_EQ(slot_of(with_slot(NEW_GAME, 4)), 4);
  EXPECT_EQ(slot_of(with_slot(NEW_GAME, 200)), 9);

  const LauncherDialog yes_no = yes_no_dialog("Quitter", "Quitter Lumora ?", QUIT_GAME);
  ASSERT_EQ(yes_no.buttons.size(), 2u);
  EXPECT_EQ(yes_no.cursor, 1u);  // on "Non"
  EXPECT_EQ(yes_no.buttons[1].code, CANCEL);

  Slots slots;
  const LauncherDialog empty = slot_dialog(slots, 2);
  EXPECT_EQ(empty.title, "Journal 2");
  ASSERT_EQ(empty.buttons.size(), 3u);
  EXPECT_EQ(empty.buttons[0].code, with_slot(NEW_GAME, 2));
  EXPECT_EQ(empty.buttons[1].code, with_slot(PICK_SAVE, 2));
  // Slot 2 sits at index 1. A default summary is enough to make it count as filled, which takes
  // the dialog from three buttons to five.
  slots[1] = SlotSummary{};
  const LauncherDialog filled = slot_dialog(slots, 2);
  ASSERT_EQ(filled.buttons.size(), 5u);
  EXPECT_EQ(filled.buttons[0].code, with_slot(CONTINUE, 2));
  EXPECT_EQ(filled.buttons[3].code, with_slot(ASK_ERASE, 2));
}

TEST(Settings, WindowSizesCycleThroughThePresets) {
  using Size = std::pair<std::uint32_t, std::uint32_t>;
  // Stepping back from 1024 × 768 wraps round to 2560 × 1440. A size outside the presets, such as
  // 800 × 600, goes to 1024 × 768 in both directions.
  EXPECT_EQ(next_window_size(1280, 960, 1), (Size{1600, 1200}));
  EXPECT_EQ(next_window_size(1024, 768, -1), (Size{2560, 1440}));
  EXPECT_EQ(next_window_size(800, 600, 1), (Size{1024, 768}));
  EXPECT_EQ(next_window_size(800, 600, -1), (Size{1024, 768}));
}

TEST(TitlePictures, TheSuffixFollowsTheHourAtUtcPlusOne) {
  const struct {
    std::int64_t seconds;
    std::string_view suffix;
  } cases[] = {
      {16 * 3600 + 1800, "1"},  // 17:30 at UTC+1
      {11 * 3600, ""},          // 12:00
      {21 * 3600, "2"},         // 22:00
      {2 * 3600, "2"},          // 03:00
      {-10, "2"},               // before 1970: hour 1
  };
  // The one rule of the game session's title and of this screen.
  for (const auto& c : cases) EXPECT_EQ(session::title_suffix(session::title_hour(c.seconds)), c.suffix) << c.seconds;
}

TEST(Hints, BindingHintNamesTheFirstKeyAndTheFirstButton) {
  // binding_hint is not handed a language: it reads the one applied last, which is shared state,
  // so one is applied before the first hint.
  config::apply_language(config::Language::builtin(config::Lang::Fr));
  config::Controls c = config::Controls::default_controls();
  c.keys["Confirm"] = {"Enter", "Space"};
  c.buttons["Confirm"] = {"South", "East"};
  EXPECT_EQ(binding_hint(c, "Confirm", false), "Entrée/A");
  c.buttons["Confirm"] = {"DPadUp"};
  EXPECT_EQ(binding_hint(c, "Confirm", false), "Entrée/Croix haut");
  config::apply_language(config::Language::builtin(config::Lang::En));
  EXPECT_EQ(binding_hint(c, "Confirm", false), "Enter/Croix haut") << "a key's words translated, a button's not";
  c.buttons["Confirm"] = {"Select"};
  EXPECT_EQ(binding_hint(c, "Confirm", false), "Enter/Select / Back");
  config::apply_language(config::Language::builtin(config::Lang::Fr));
  c.buttons["Confirm"].clear();
  EXPECT_EQ(binding_hint(c, "Confirm", false), "Entrée") << "no button: the key alone";
  c.keys["Confirm"].clear();
  c.buttons["Confirm"] = {"RightTrigger"};
  EXPECT_EQ(binding_hint(c, "Confirm", false), "RB") << "no key: the button alone";
  c.buttons["Confirm"].clear();
  EXPECT_EQ(binding_hint(c, "Confirm", false), "—");
  // With true as the last argument KeyQ reads "A", the letter an AZERTY keyboard has at that
  // position.
  c.keys["CameraLeft"] = {"KeyQ"};
  c.buttons["CameraLeft"] = {"LeftTrigger"};
  EXPECT_EQ(binding_hint(c, "CameraLeft", true), "A/LB");
}

TEST(Dialogs, HeightFollowsLinesAndButtons) {
  // Without text lines the gap of 6 that follows them goes too: 0 lines and 2 buttons add up to
  // 66, not 72.
  EXPECT_FLOAT_EQ(dialog_height(0, 2, 10), 10 + 10 + 6 + 2 * 16 + 8);
  EXPECT_FLOAT_EQ(dialog_height(1, 1, 10), 10 + 10 + 6 + 10 + 6 + 16 + 8);
  EXPECT_FLOAT_EQ(dialog_height(3, 2, 10), 10 + 10 + 6 + 30 + 6 + 32 + 8);
}

TEST(ImportDone, MessageTypesAtFortyCharactersASecond) {
  EXPECT_EQ(intro_characters(0.0f), 0u);
  // At the forty a second of the test's name, 10 characters take 0.25 s, so typing starts about
  // 1.75 s in and not at 0.
  EXPECT_EQ(intro_characters(2.0f), 10u);
  EXPECT_GE(intro_characters(4.6f), 60u);
}

TEST(Layout, ScaleFollowsTheWindow) {
  // The side that allows less decides: the same height of 480 gives 1.25 at width 640 but 1.0 at
  // width 320. The tiny window shows the lower bound of 0.5.
  EXPECT_FLOAT_EQ(screen_scale(640, 480), 1.25f);
  EXPECT_FLOAT_EQ(screen_scale(320, 480), 1.0f);  // taller than wide: by width
  EXPECT_FLOAT_EQ(screen_scale(100, 50), 0.5f);
}

}  // namespace
}  // namespace lumo::launcher_screen
