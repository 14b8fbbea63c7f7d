// The lift's question and rides, and the realm's question table, answers and
// ways back.
#include <gtest/gtest.h>

#include "runtime/field/game/realm.hpp"
#include "runtime/field/talk/lift.hpp"

namespace lumo::field {
namespace {

// The cursor runs over the floors, or over two entries, yes and no, when the list is empty. Up
// from 0 of three floors gives 2, and Down from 2 gives 0.
TEST(Lift, CursorWrapsOverFloorsOrYesNo) {
  const lift::Lift three{{1, 2, 3}, 0};
  // The parentheses around the expected Lift keep the commas in its braces from splitting the
  // macro's arguments.
  EXPECT_EQ(lift::update(three, {.up = true}), lift::Answer{(lift::Lift{{1, 2, 3}, 2})});
  EXPECT_EQ(lift::update(lift::Lift{{1, 2, 3}, 2}, {.down = true}), lift::Answer{(lift::Lift{{1, 2, 3}, 0})});
  EXPECT_EQ(lift::update(lift::Lift{{}, 0}, {.down = true}), lift::Answer{(lift::Lift{{}, 1})});
  EXPECT_EQ(lift::update(lift::Lift{{}, 1}, {.down = true}), lift::Answer{(lift::Lift{{}, 0})});
}

TEST(Lift, Answers) {
  struct Case {
    lift::Lift lift;
    lift::Keys keys;
    lift::Answer answer;
  };
  // An automatic answer acts like Confirm, yet Cancel beats it. A floor number too large to form a
  // ride closes the lift instead of overflowing, and a cursor past the list, 9 of two floors,
  // returns to 0 even with no key pressed.
  const Case cases[] = {
      {{{0, 3}, 1}, {.confirm = true}, lift::Ride{50503, lift::FLOOR_X}},
      {{{0, 3}, 0}, {.confirm = true}, lift::Ride{50108, lift::CORRIDOR_X}},
      {{{}, 0}, {.confirm = true}, lift::Ride{50108, lift::CORRIDOR_X}},
      {{{}, 1}, {.confirm = true}, lift::Closed{}},
      {{{0, 3}, 1}, {.automatic = true}, lift::Ride{50503, lift::FLOOR_X}},
      {{{0, 3}, 1}, {.cancel = true, .automatic = true}, lift::Closed{}},
      {{{2147483647}, 0}, {.confirm = true}, lift::Closed{}},
      {{{0, 3}, 9}, {}, lift::Lift{{0, 3}, 0}},
  };
  for (const Case& c : cases) EXPECT_EQ(lift::update(c.lift, c.keys), c.answer);
}

TEST(Lift, RideScenesAndShownText) {
  // Ranks 3 and 4 share a scene, and a negative rank is treated like 0.
  const std::pair<std::int64_t, std::int32_t> ranks[] = {{0, 53351}, {3, 53352}, {4, 53352},
                                                         {5, 53353}, {7, 53354}, {-9, 53351}};
  for (const auto& [rank, scene] : ranks) EXPECT_EQ(lift::ride_scene(rank), scene) << rank;
  // The text is cut at the tag, so the choices after it are not shown; text without a tag stays
  // whole.
  EXPECT_EQ(lift::shown("Quel étage ?<YESNO>Oui"), "Quel étage ?");
  EXPECT_EQ(lift::shown("Étage 3"), "Étage 3");
}

TEST(Realm, QuestionTable) {
  // Without bit 1 the other bits ask nothing, as the row with 8 alone shows. Bit 8 comes before 4,
  // so 1 | 4 | 8 gives the same as 1 | 8, and a guest gets a question of its own.
  const std::tuple<std::uint8_t, bool, realm::Question> cases[] = {
      {0, false, {0, 0}},     {1, false, {0, 0}},     {1 | 8, false, {3, 4}}, {1 | 4 | 8, false, {3, 4}},
      {1 | 4, false, {2, 3}}, {1 | 2, false, {1, 2}}, {8, false, {0, 0}},     {1, true, {4, 5}},
  };
  for (const auto& [visit, guest, q] : cases) EXPECT_EQ(realm::question(visit, guest), q) << int(visit);
}

TEST(Realm, AnswersAndLeaving) {
  std::uint8_t v = 0x10 | 8;
  EXPECT_TRUE(realm::answer(v, 0, 0));
  EXPECT_EQ(v, realm::REALM_VISIT);
  // This answer clears the low bits 1 and 2 but must leave 0x10 as it was.
  v = 0x10 | 1 | 2;
  EXPECT_FALSE(realm::answer(v, 0, 1));
  EXPECT_EQ(v, 0x10);
  v = 1 | 8;
  EXPECT_FALSE(realm::answer(v, 3, 0));
  EXPECT_EQ(v, 0);

  // Leaving counts only while bit 1 is set; otherwise the byte stays untouched. A lost visit keeps
  // bit 1 and adds 8, which leads to the {3, 4} question of the table above.
  std::uint8_t outside = 0x10;
  EXPECT_FALSE(realm::leave(outside, realm::REALM_LEFT));
  EXPECT_EQ(outside, 0x10);
  std::uint8_t inside = 1;
  EXPECT_TRUE(realm::leave(inside, realm::REALM_LOST));
  EXPECT_EQ(inside, 1 | 8);
  EXPECT_EQ(realm::question(inside, false), (realm::Question{3, 4}));
}

}  // namespace
}  // namespace lumo::field
