// The ticket desk: the list and its cursor, trips and getting off, the
// question that lost its tag, missing lines, mode 1, and the scene tables.
#include "runtime/field/talk/express.hpp"

#include <gtest/gtest.h>

namespace lumo::field::express {
namespace {

// Builds the text table that a desk reads. The four spoken lines sit at base + 100 to base + 103,
// while the labels keep keys 1, 2, 4 and 6 whatever the base. With `tagged` false the question
// loses only its <YESNO>.
std::map<std::int32_t, std::string> texts(bool tagged, std::int32_t base = 0) {
  std::map<std::int32_t, std::string> t{{1, "Arrêt 1"}, {2, "Arrêt 2"}, {4, "Arrêt 4"}, {6, "Partir"}};
  t[base + 100] = "Bonjour.";
  t[base + 101] = tagged ? "Descendre ?<YESNO>" : "Descendre ?";
  t[base + 102] = "Au revoir.";
  t[base + 103] = "Bien.";
  return t;
}

const Keys confirm{.confirm = true};
const Keys none{};

// Runs frames of 0.5 s until the list shows.
void to_list(Desk& d, std::int32_t from) {
  // Ten frames at most, so a desk that never lists cannot hang the test.
  for (int k = 0; k < 10 && !d.listing(); ++k) d.update(none, 0.5F, from, std::nullopt);
  // A fatal assertion in a helper returns from the helper alone, so the calling test still runs on
  // after a failure here.
  ASSERT_TRUE(d.listing());
}

TEST(Express, CursorAndTrips) {
  Desk d = Desk::open(texts(true), 0, {1, 2, 4}, "Ayla");
  to_list(d, 2);
  // Three stops and the leaving entry, which comes last at index 3.
  EXPECT_EQ(d.entries().size(), 4U);
  EXPECT_EQ(d.entries()[3].first, "Partir");
  // Frames of 0.0 s let a key act without any time passing. The cursor wraps both ways: 0 to 3
  // here, then 3 back to 0.
  d.update({.up = true}, 0.0F, 2, std::nullopt);
  EXPECT_EQ(d.cursor(), 3U) << "Up on the first entry: the leaving entry";
  d.update({.down = true}, 0.0F, 2, std::nullopt);
  EXPECT_EQ(d.cursor(), 0U);
  EXPECT_EQ(d.update(confirm, 0.0F, 2, std::nullopt), Outcome{Trip{1}});

  Desk leave = Desk::open(texts(true), 0, {1, 2, 4}, "Ayla");
  to_list(leave, 2);
  leave.update({.up = true}, 0.0F, 2, std::nullopt);
  EXPECT_EQ(leave.update(confirm, 0.0F, 2, std::nullopt), Outcome{Closed{}});
}

TEST(Express, PickedByTheTestVariable) {
  Desk d = Desk::open(texts(true), 0, {1, 2, 4}, "Ayla");
  to_list(d, 2);
  // No key is pressed: the variable alone makes the choice. 9 is not among stops 1, 2 and 4.
  EXPECT_EQ(d.update(none, 0.0F, 2, 9), Outcome{Trip{1}}) << "an unknown stop picks the first";
  Desk c = Desk::open(texts(true), 0, {1, 2, 4}, "Ayla");
  to_list(c, 2);
  // 4 is a listed stop, so the variable alone could have picked it; Cancel in the same frame wins.
  EXPECT_EQ(c.update({.cancel = true}, 0.0F, 2, 4), Outcome{Closed{}}) << "Cancel still closes";
}

TEST(Express, GettingOffAtTheCurrentStop) {
  Desk d = Desk::open(texts(true), 0, {1, 2, 4}, "Ayla");
  to_list(d, current_stop(0));
  d.update({.down = true}, 0.0F, 2, std::nullopt);
  // Entry 1 is stop 2, where the party already is, so Confirm opens the question and gives no
  // outcome yet.
  EXPECT_EQ(d.update(confirm, 0.0F, 2, std::nullopt), std::nullopt);
  for (int k = 0; k < 5 && !d.yes_no(); ++k) d.update(none, 0.5F, 2, std::nullopt);
  ASSERT_EQ(d.yes_no(), 0U);
  d.update(confirm, 0.0F, 2, std::nullopt);  // "yes": line 102
  std::optional<Outcome> out;
  // Confirm in each frame pages through the closing line; the outcome comes only at its end.
  for (int k = 0; k < 5 && !out; ++k) out = d.update(confirm, 0.5F, 2, std::nullopt);
  EXPECT_EQ(out, Outcome{Stay{2}});
  EXPECT_EQ(arrival(2).second, 20207);
}

TEST(Express, AQuestionWithoutItsTagReturnsToTheList) {
  Desk d = Desk::open(texts(false), 0, {1, 2, 4}, "Ayla");
  to_list(d, 2);
  d.update({.down = true}, 0.0F, 2, std::nullopt);
  d.update(confirm, 0.0F, 2, std::nullopt);
  EXPECT_FALSE(d.listing());
  d.update(none, 0.5F, 2, std::nullopt);
  d.update(confirm, 0.0F, 2, std::nullopt);  // past the untagged question's last page
  d.update(none, 0.5F, 2, std::nullopt);
  EXPECT_TRUE(d.listing()) << "its end counts as no";
  EXPECT_EQ(d.text()->first, "Bien.");
}

TEST(Express, MissingLinesAndModeOne) {
  // No texts at all: the lines and labels come out as empty strings, and the entries are still
  // there.
  Desk empty = Desk::open({}, 0, {1}, "Ayla");
  ASSERT_TRUE(empty.text());
  EXPECT_EQ(empty.text()->first, "");
  EXPECT_TRUE(empty.listing()) << "one empty page, at once typed";
  EXPECT_EQ(empty.entries()[0].first, "");

  // Base 100 puts the greeting at key 200, where mode 1 looks for it.
  Desk one = Desk::open(texts(true, 100), 1, {1, 2}, "Ayla");
  EXPECT_EQ(one.text()->first, "Bonjour.") << "line 200";
  to_list(one, 2);
  EXPECT_EQ(one.entries()[0].first, "Arrêt 1") << "labels are not shifted";
}

TEST(Express, SceneTables) {
  // The order of the two stops matters: 2 to 4 and 4 to 2 have scenes of their own.
  EXPECT_EQ(departure(2, 4), 29500);
  EXPECT_EQ(departure(4, 2), 29503);
  EXPECT_EQ(departure(5, 1), 29512);
  EXPECT_EQ(departure(2, 3), 29515);
  EXPECT_EQ(arrival(3), (std::pair{29510, 4301}));
  EXPECT_EQ(arrival(-7), (std::pair{29513, 4400}));
  // Only the second argument differs between these two calls; with 0 the result is the plain scene
  // of arrival(3).
  EXPECT_EQ(arrival_scene(3, 1, {17, 1, 1}, {21}), 29210);
  EXPECT_EQ(arrival_scene(3, 0, {17, 1, 1}, {21}), 29510);
  // The two lists differ only in the last 10, and leaving it out is enough to turn 28800 into
  // 29507.
  EXPECT_EQ(arrival_scene(1, 0, {10, 8, 1}, {4, 5, 6, 7, 8, 9, 10}), 28800);
  EXPECT_EQ(arrival_scene(1, 0, {10, 8, 1}, {4, 5, 6, 7, 8, 9}), 29507);
}

}  // namespace
}  // namespace lumo::field::express
