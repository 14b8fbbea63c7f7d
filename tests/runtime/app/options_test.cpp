/*
 * Checks how command line text becomes run options: numbers, timed key steps, typed text, scene
 * names, window sizes and the shift of timed inputs. The parsers take a whole item or refuse it,
 * without skipping blanks or trailing characters. Settings give the defaults, which are already
 * held within the sizes a window can take; window_size then applies the display's limit. rebase
 * renumbers the inputs still to come when the frame count starts again.
 */
#include "runtime/app/options.hpp"

#include <cmath>

#include <gtest/gtest.h>

namespace lumo::app {
namespace {

TEST(Numbers, UnsignedSyntax) {
  EXPECT_EQ(parse_u32("42"), 42U);
  EXPECT_EQ(parse_u32("+7"), 7U);
  EXPECT_EQ(parse_u32("4294967295"), 4294967295U);
  // 4294967296 is one past the largest 32-bit value: it is refused, neither wrapped to 0 nor held
  // at the maximum.
  for (const char* bad : {"", "+", "-", "-1", " 1", "1 ", "4294967296", "1a", "++1", "0x10"})
    EXPECT_EQ(parse_u32(bad), std::nullopt) << bad;
  EXPECT_EQ(parse_u8("255"), 255);
  EXPECT_EQ(parse_u8("256"), std::nullopt);
}

TEST(Numbers, FloatSyntaxAndErrors) {
  const struct {
    const char* text;
    // A value too large for a double reads as infinity and one too small as 0; neither is a syntax
    // error. A digit is needed on one side of the point only.
    double value;
  } good[] = {{"1", 1},      {"-2.5", -2.5},      {"+.5", 0.5},          {"3.", 3},     {"1e3", 1000},   {"2E-2", 0.02},
              {"1e+2", 100}, {"1e400", INFINITY}, {"-1e400", -INFINITY}, {"1e-400", 0}, {"0.000e999", 0}};
  for (const auto& c : good) {
    const auto v = parse_f64(c.text);
    ASSERT_TRUE(v) << c.text;
    EXPECT_EQ(*v, c.value) << c.text;
  }
  EXPECT_EQ(parse_f64("Infinity"), INFINITY);
  EXPECT_EQ(parse_f64("-INF"), -INFINITY);
  EXPECT_TRUE(std::isnan(*parse_f64("NaN")));
  // 1e39 fits in a double but is past the largest float, about 3.4e38, so the narrower parser
  // gives infinity.
  EXPECT_EQ(parse_f32("1e39"), INFINITY);
  // Empty text has a message of its own; every other bad form shares the one below.
  EXPECT_EQ(parse_f64("").error(), "cannot parse float from empty string");
  for (const char* bad : {".", "e5", "1e", "1e+", " 1", "1 ", "0x1p3", "1,5", "--1", "nan(1)", "infinit", "+"})
    EXPECT_EQ(parse_f64(bad).error(), "invalid float literal") << bad;
}

TEST(KeySteps, FramesActionsAndRejects) {
  // No last frame means a single press; a range such as 20-25 means a hold. The third value is the
  // action's code, the same numbers RunOptions keeps in its presses and holds.
  EXPECT_EQ(parse_key_step("10:confirm"), (KeyStep{10, std::nullopt, 4}));
  EXPECT_EQ(parse_key_step("20-25:left"), (KeyStep{20, 25, 2}));
  EXPECT_EQ(parse_key_step("+3:map"), (KeyStep{3, std::nullopt, 13}));
  EXPECT_EQ(parse_key_step("1:l"), (KeyStep{1, std::nullopt, 8}));
  // Action names are in lower case, and a dash must have one number on each side.
  for (const char* bad : {"30", "30:jump", "30:Confirm", ":up", "-5:up", "5-:up", "5 :up", "5-6-7:up", "5:up "})
    EXPECT_EQ(parse_key_step(bad), std::nullopt) << bad;
}

TEST(KeySteps, KeysAndTextTakeFormsNoActionHas) {
  EXPECT_EQ(parse_key_item("10:key:Enter"), (KeyItem{10, std::nullopt, "Enter"}));
  EXPECT_EQ(parse_key_item("20-25:key:ArrowDown"), (KeyItem{20, 25, "ArrowDown"}));
  EXPECT_EQ(parse_typed("30:text:kael"), (Typed{30, "kael"}));
  EXPECT_EQ(parse_typed("30:text:a:b"), (Typed{30, "a:b"})) << "the text runs to the item's end";
  for (const char* bad : {"10:key:", "10:keys:Enter", "key:Enter", "x:key:Enter", "10:confirm", "10:text:Enter"})
    EXPECT_EQ(parse_key_item(bad), std::nullopt) << bad;
  // Typed text lands on one frame, so a range is refused, as is an empty text.
  for (const char* bad : {"30:text:", "30-40:text:kael", "30:key:kael", ":text:kael"})
    EXPECT_EQ(parse_typed(bad), std::nullopt) << bad;
  // Neither form is an action step: the actions' own rules are unchanged.
  EXPECT_EQ(parse_key_step("10:key:Enter"), std::nullopt);
  EXPECT_EQ(parse_key_step("10:text:kael"), std::nullopt);
}

TEST(Scenes, NamesGiveTheirCodes) {
  const char* names[] = {"logos", "title", "menu", "movie", "field", "charamake", "continue", "newgame", "battle"};
  // A scene's code is its place in this list, from 0 for logos to 8 for battle, so the order
  // matters.
  for (std::uint8_t i = 0; i < 9; ++i) EXPECT_EQ(parse_scene(names[i]), i);
  EXPECT_EQ(parse_scene(""), std::nullopt);
  EXPECT_EQ(parse_scene("Field"), std::nullopt);
}

TEST(RunOptions, DefaultsFromTheSettings) {
  config::Settings s;
  s.width = 100;
  s.height = 2000;
  s.fullscreen = true;
  const auto o = RunOptions::defaults(s, "build/extracted/assets");
  // 100 is raised to the least width, while 2000 stays: no display is known here to limit it.
  EXPECT_EQ(o.width, 320);
  EXPECT_EQ(o.height, 2000);
  EXPECT_TRUE(o.fullscreen);
  EXPECT_TRUE(o.launcher);
  EXPECT_EQ(o.frames, 30U);
  EXPECT_EQ(o.assets, "build/extracted/assets");
}

// Any size a settings file holds becomes one a window can take: within 320 ×
// 240 and 16384 on a side, and within the display unless the command line
// gave it.
TEST(RunOptions, WindowSizesAreHeldWithinWhatTheDisplayOffers) {
  const WindowSize display{1920, 1080};
  const struct {
    double width, height;
    std::optional<WindowSize> display;
    bool exact;
    WindowSize got;
  } cases[] = {
      {1280, 960, display, false, {1280, 960}},
      {20000, 15000, display, false, {1920, 1080}},
      {20000, 15000, std::nullopt, false, {16384, 15000}},
      {4294967295.0, 600, display, false, {1920, 600}},
      {100, 50, display, false, {320, 240}},
      {2560, 1440, display, true, {2560, 1440}},
      {1280, 960, WindowSize{200, 100}, false, {320, 240}},
      {std::nan(""), 960, display, false, {320, 960}},
  };
  // The display's limit comes before the minimum: on a 200 × 100 display the window is still 320 ×
  // 240. The exact flag lifts the display's limit, so 2560 × 1440 stays on a 1920 × 1080 display.
  // A NaN side becomes the minimum, and each side is treated on its own.
  for (const auto& c : cases) {
    EXPECT_EQ(window_size(c.width, c.height, c.display, c.exact), c.got) << c.width << " x " << c.height;
  }
  // 1280 × 960 is used when it fits; a smaller display lowers it to its own size.
  EXPECT_EQ(fallback_window_size(display), (WindowSize{1280, 960}));
  EXPECT_EQ(fallback_window_size(WindowSize{1024, 768}), (WindowSize{1024, 768}));

  config::Settings s;
  s.width = 4294967295u;
  s.height = 4294967295u;
  const auto o = RunOptions::defaults(s, "a");
  EXPECT_EQ(o.width, MAX_SIDE);
  EXPECT_EQ(o.height, MAX_SIDE);
  // The size came from the settings, so it does not count as given on the command line.
  EXPECT_FALSE(o.size_given);
}

TEST(RunOptions, RebaseShiftsEveryTimedInput) {
  RunOptions o;
  o.presses = {{150, 4}, {100, 4}, {101, 2}};
  o.holds = {{90, 120, 2}, {80, 100, 3}, {110, 130, 1}};
  o.confirm_at = {5, 100, 250};
  o.taps = {{50, 1, 2}, {100, 3, 4}, {130, 5, 6}};
  o.key_holds = {{90, 120, input::Key::Enter}, {80, 100, input::Key::Space}, {140, 140, input::Key::KeyX}};
  o.typed = {{100, "a"}, {120, "kael"}};
  // Frame 101 becomes frame 1, and what lies at or before 100 is dropped. A hold already under way
  // keeps its remaining part: {90, 120} becomes {1, 20}, while {80, 100} has ended and goes. Order
  // within each list is kept.
  o.rebase(100);
  EXPECT_EQ(o.key_holds, (std::vector<KeyHold>{{1, 20, input::Key::Enter}, {40, 40, input::Key::KeyX}}));
  EXPECT_EQ(o.typed, (std::vector<Typed>{{20, "kael"}}));
  EXPECT_EQ(o.presses, (std::vector<Press>{{50, 4}, {1, 2}}));
  EXPECT_EQ(o.holds, (std::vector<Hold>{{1, 20, 2}, {10, 30, 1}}));
  EXPECT_EQ(o.confirm_at, (std::vector<std::uint32_t>{150}));
  EXPECT_EQ(o.taps, (std::vector<Tap>{{30, 5, 6}}));
  // A second return to the game replays nothing already played.
  o.rebase(30);
  // The second shift works on the numbers the first one left: the tap now at 30 is dropped, and
  // the press at 50 moves to 20.
  EXPECT_TRUE(o.taps.empty());
  EXPECT_EQ(o.presses, (std::vector<Press>{{20, 4}}));
}

TEST(Trim, WhiteSpaceAtBothEnds) {
  EXPECT_EQ(trim("  a b \t"), "a b");
  // White space alone leaves an empty text.
  EXPECT_EQ(trim(" \n "), "");
  EXPECT_EQ(trim("x"), "x");
}

}  // namespace
}  // namespace lumo::app
