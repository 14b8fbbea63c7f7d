/*
 * Feeds argument lists to parse_command_line and checks the fields it fills, how repeated or
 * conflicting options settle, and the exact text of its errors. Each list goes through parse(),
 * which supplies fixed defaults and records the journal numbers handed to the callback; ok() adds
 * the expectation that the reading succeeds. Error messages are compared whole, so a reworded
 * message must be changed here too.
 */
#include "runtime/app/command_line.hpp"

#include <gtest/gtest.h>

namespace lumo::app {
namespace {

// Journal numbers arrive through the callback and not in the CommandLine, so they are kept beside
// it and stay readable even when the line is an error.
struct Parsed {
  core::Result<CommandLine> line;
  std::vector<std::uint8_t> slots;
};

// The defaults stand in for the player's settings. A test that finds 1280 or fullscreen knows that
// no option touched them.
Parsed parse(std::vector<std::string> args) {
  RunOptions defaults;
  defaults.width = 1280;
  defaults.height = 960;
  defaults.fullscreen = true;
  defaults.assets = "build/extracted/assets";
  // Set to an error only to have a value. The object must exist before the call, because the
  // callback appends to its slots while the arguments are still being read.
  Parsed p{std::unexpected(core::Error("")), {}};
  p.line = parse_command_line(args, defaults, [&](std::uint8_t n) { p.slots.push_back(n); });
  return p;
}

// On a failure the test is marked failed but goes on with an empty CommandLine, so the
// expectations after it may fail as well; the first message is the one to read. The streamed
// error() is evaluated only when the expectation fails.
CommandLine ok(std::vector<std::string> args) {
  auto p = parse(args);
  EXPECT_TRUE(p.line) << p.line.error().to_string();
  return p.line ? *p.line : CommandLine{};
}

TEST(CommandLine, NoArgumentsOpenTheLauncherWithTheSettings) {
  const auto c = ok({});
  EXPECT_TRUE(c.options.launcher);
  EXPECT_EQ(c.options.width, 1280);
  EXPECT_TRUE(c.options.fullscreen);
  EXPECT_EQ(c.audit_out, "build/audit.md");
  EXPECT_FALSE(c.audit || c.convert_movies || c.import_sav || c.help);
}

// One line holds both subcommands and options, which shows that they may be mixed in any order:
// convert-movies still counts after --wiki and its value.
TEST(CommandLine, EveryOptionSetsItsField) {
  const auto c = ok({"audit",
                     "-o",
                     "a.md",
                     "--wiki",
                     "w",
                     "convert-movies",
                     "import-sav",
                     "s.sav",
                     "--assets",
                     "dir",
                     "--welcome",
                     "--scene",
                     "field",
                     "--size",
                     "800x600",
                     "--move",
                     "0.5,-1",
                     "--frames",
                     "12",
                     "--keys",
                     "10:confirm,20-25:left",
                     "--taps",
                     " 5 : 1.5 , 2 ;6:3,4",
                     "--confirm-at",
                     "5,9",
                     "--screenshot",
                     "t.png"});
  EXPECT_TRUE(c.audit);
  EXPECT_EQ(c.audit_out, "a.md");
  EXPECT_EQ(c.wiki, "w");
  EXPECT_TRUE(c.convert_movies);
  EXPECT_EQ(c.import_sav, "s.sav");
  const RunOptions& o = c.options;
  EXPECT_EQ(o.assets, "dir");
  EXPECT_TRUE(o.welcome);
  EXPECT_TRUE(o.launcher);  // --welcome forces the launcher over --scene and --screenshot
  // Scenes are held by number: "field" gives 4.
  EXPECT_EQ(o.scene, 4);
  EXPECT_EQ(o.width, 800);
  EXPECT_EQ(o.height, 600);
  // parse() starts with fullscreen on, so the options given here must have turned it off.
  EXPECT_FALSE(o.fullscreen);
  EXPECT_EQ(o.move_dir, (std::pair{0.5F, -1.0F}));
  EXPECT_EQ(o.frames, 12U);
  // Actions are numbers too: confirm is 4, left is 2. The range 20-25:left leaves two traces, a
  // press at its first frame, {20, 2}, and a hold over the whole of it, {20, 25, 2}.
  EXPECT_EQ(o.presses, (std::vector<Press>{{10, 4}, {20, 2}}));
  EXPECT_EQ(o.holds, (std::vector<Hold>{{20, 25, 2}}));
  // Taps are separated by semicolons because the comma already separates x from y. The spaces
  // around the numbers of the first tap are ignored.
  EXPECT_EQ(o.taps, (std::vector<Tap>{{5, 1.5F, 2}, {6, 3, 4}}));
  EXPECT_EQ(o.confirm_at, (std::vector<std::uint32_t>{5, 9}));
  EXPECT_EQ(o.screenshot, "t.png");
}

TEST(CommandLine, LauncherFlagWinsInEitherOrder) {
  EXPECT_TRUE(ok({"--scene", "field", "--launcher"}).options.launcher);
  EXPECT_TRUE(ok({"--launcher", "--scene", "field"}).options.launcher);
  // With no scene named, --screenshot alone leaves the launcher for scene 0 and gives a run of 30
  // frames.
  const auto shot = ok({"--screenshot", "a.png"});
  EXPECT_FALSE(shot.options.launcher);
  EXPECT_EQ(shot.options.scene, 0);
  EXPECT_EQ(shot.options.frames, 30U);
}

// Only --keys adds to what came before. The second --confirm-at drops 1 and 2 and leaves {3}, as
// the second --frames and --assets replace the first.
TEST(CommandLine, LaterOptionsOverrideAndKeysAccumulate) {
  const auto c = ok({"--frames", "5", "--frames", "7", "--keys", "1:up", "--keys", "2:down", "--confirm-at", "1,2",
                     "--confirm-at", "3", "--assets", "a", "--assets", "b"});
  EXPECT_EQ(c.options.frames, 7U);
  EXPECT_EQ(c.options.presses, (std::vector<Press>{{1, 0}, {2, 1}}));
  EXPECT_EQ(c.options.confirm_at, (std::vector<std::uint32_t>{3}));
  EXPECT_EQ(c.options.assets, "b");
}

TEST(CommandLine, KeysTakeKeyboardKeysAndTypedTextBesideActions) {
  const auto c = ok({"--keys", "5:key:Enter,6:confirm,8-12:key:ArrowDown,20:text:kael"});
  EXPECT_EQ(c.options.presses, (std::vector<Press>{{6, 4}}));
  // A keyboard key on a single frame is a hold that starts and ends there, {5, 5}. Unlike an
  // action range, 8-12 adds nothing to presses, which keeps only the confirm of frame 6.
  EXPECT_EQ(c.options.key_holds, (std::vector<KeyHold>{{5, 5, input::Key::Enter}, {8, 12, input::Key::ArrowDown}}));
  EXPECT_EQ(c.options.typed, (std::vector<Typed>{{20, "kael"}}));
}

TEST(CommandLine, SlotIsHandedOnAtOnce) {
  // The callback runs for each --slot in turn, so all three numbers arrive, not just the last. A
  // leading plus sign is accepted.
  const auto p = parse({"--slot", "1", "--slot", "9", "--slot", "+4"});
  ASSERT_TRUE(p.line);
  EXPECT_EQ(p.slots, (std::vector<std::uint8_t>{1, 9, 4}));
}

TEST(CommandLine, AValueIsTakenWhateverItLooksLike) {
  EXPECT_EQ(ok({"--assets", "--launcher"}).options.assets, "--launcher");
  // True does not mean that the word was read twice: the launcher is also what opens when there
  // are no arguments.
  EXPECT_TRUE(ok({"--assets", "--launcher"}).options.launcher);
}

TEST(CommandLine, HelpStopsTheReading) {
  // --bogus would be an error if it were reached.
  EXPECT_TRUE(ok({"--help", "--bogus"}).help);
  EXPECT_TRUE(ok({"-h"}).help);
  EXPECT_NE(usage().find("--confirm-at LISTE"), std::string::npos);
}

// --scene, --size, --move and --taps without a value fail as they do on an empty text, with their
// own message. Sizes are read as floats before the bounds are checked, so "inf" and "nan" get as
// far as the bounds and must be refused there; NaN compares false with everything, which a
// rewritten check has to allow for. 1e39 is beyond the largest float, about 3.4e38, hence not
// finite. Slot 300 does not fit the callback's 8 bits and must be refused before it is narrowed,
// or it would become 44.
TEST(CommandLine, ErrorsNameTheirArgument) {
  const struct {
    std::vector<std::string> args;
    const char* error;
  } cases[] = {
      {{"--bogus"}, "argument inconnu --bogus"},
      {{"Audit"}, "argument inconnu Audit"},
      {{"--scene", "nowhere"}, "scène inconnue nowhere"},
      {{"--scene"}, "scène inconnue "},
      {{"--size", "800X600"}, "--size attend LxH"},
      {{"--size"}, "--size attend LxH"},
      {{"--size", "x600"}, "cannot parse float from empty string"},
      {{"--size", "80ax600"}, "invalid float literal"},
      {{"--size", "100x50"}, "--size : 100x50 hors limites (de 320x240 à 16384x16384)"},
      {{"--size", "0x0"}, "--size : 0x0 hors limites (de 320x240 à 16384x16384)"},
      {{"--size", "-800x600"}, "--size : -800x600 hors limites (de 320x240 à 16384x16384)"},
      {{"--size", "infxinf"}, "--size : infxinf hors limites (de 320x240 à 16384x16384)"},
      {{"--size", "nanx600"}, "--size : nanx600 hors limites (de 320x240 à 16384x16384)"},
      {{"--size", "1e300x600"}, "--size : 1e300x600 hors limites (de 320x240 à 16384x16384)"},
      {{"--move", "1"}, "--move attend x,y"},
      {{"--move"}, "--move attend x,y"},
      {{"--move", "1,"}, "cannot parse float from empty string"},
      {{"--move", "nan,0"}, "--move : nan,0 n'est pas une direction finie"},
      {{"--move", "0,1e39"}, "--move : 0,1e39 n'est pas une direction finie"},
      {{"--taps", "5:1"}, "toucher 5:1 : image:x,y attendu"},
      {{"--taps", "5:1,2;"}, "toucher  : image:x,y attendu"},
      {{"--taps"}, "toucher  : image:x,y attendu"},
      {{"--taps", "5:inf,2"}, "toucher 5:inf,2 : image:x,y attendu"},
      {{"--taps", "-1:1,2"}, "toucher -1:1,2 : image:x,y attendu"},
      {{"--frames", "soon"}, "--frames attend un nombre d'images, pas « soon »"},
      // A journal outside the nine is never another one.
      {{"--slot", "0"}, "--slot attend un numéro de journal de 1 à 9, pas « 0 »"},
      {{"--slot", "12"}, "--slot attend un numéro de journal de 1 à 9, pas « 12 »"},
      {{"--slot", "300"}, "--slot attend un numéro de journal de 1 à 9, pas « 300 »"},
      {{"--slot", "abc"}, "--slot attend un numéro de journal de 1 à 9, pas « abc »"},
      {{"--slot", "-1"}, "--slot attend un numéro de journal de 1 à 9, pas « -1 »"},
      {{"--slot", ""}, "--slot attend un numéro de journal de 1 à 9, pas «  »"},
      {{"--keys", "10:confirm,oops"}, "--keys : étape « oops » invalide (image:action ou début-fin:action)"},
      {{"--keys", "30:jump"}, "--keys : étape « 30:jump » invalide (image:action ou début-fin:action)"},
      {{"--keys", "3:Up"}, "--keys : étape « 3:Up » invalide (image:action ou début-fin:action)"},
      {{"--keys", "25-20:left"}, "--keys : l'étape « 25-20:left » finit avant de commencer"},
      {{"--keys", "5:key:Return"}, "--keys : touche « Return » inconnue dans « 5:key:Return »"},
      {{"--keys", "5:key:enter"}, "--keys : touche « enter » inconnue dans « 5:key:enter »"},
      {{"--keys", "9-5:key:Enter"}, "--keys : l'étape « 9-5:key:Enter » finit avant de commencer"},
      {{"--keys", "5-9:text:kael"}, "--keys : étape « 5-9:text:kael » invalide (image:action ou début-fin:action)"},
      {{"--confirm-at", "5,a,9"}, "--confirm-at : image « a » invalide"},
      {{"--confirm-at", "5,"}, "--confirm-at : image «  » invalide"},
  };
  for (const auto& c : cases) {
    const auto p = parse(c.args);
    // Stops the whole test at the first row that parses, since error() may not be read on a
    // success.
    ASSERT_FALSE(p.line) << c.args.front();
    EXPECT_EQ(p.line.error().to_string(), c.error) << c.args.front();
  }
}

// The option comes last, so no word is left to take as its value. The message repeats the spelling
// used: -o and --out each name themselves.
TEST(CommandLine, AMissingValueIsAnError) {
  for (const char* option : {"-o", "--out", "--wiki", "import-sav", "--assets", "--slot", "--frames", "--keys",
                             "--confirm-at", "--screenshot"}) {
    const auto p = parse({"--launcher", option});
    ASSERT_FALSE(p.line) << option;
    EXPECT_EQ(p.line.error().to_string(), fmt::format("{} attend une valeur", option));
  }
}

}  // namespace
}  // namespace lumo::app
