/*
 * Checks two small list helpers: the cursor of a paged list, which moves by row or by page, and
 * the lookup from an attitude back to its row in the choice list.
 */
#include "runtime/party/listpage.hpp"

#include <initializer_list>

#include <gtest/gtest.h>

#include "runtime/party/attitude_row.hpp"

namespace lumo::party {
namespace {

using input::Action;

// The keys go down together before one navigate call; after and moved are what that call must
// give.
struct Case {
  std::size_t len;
  std::size_t size;
  std::size_t cursor;
  std::initializer_list<Action> keys;
  std::size_t after;
  bool moved;
};

TEST(ListPages, CursorRows) {
  constexpr auto U = Action::Up, D = Action::Down, L = Action::Left, R = Action::Right;
  // Up wins over Down, both win over paging, and Right wins over Left. With 20 entries the pages
  // start at 0, 8 and 16: Right from 13 aims at 21 and is held at 19, and Right from 19, row 3 of
  // the last page, wraps to 3.
  const Case cases[] = {
      {0, 8, 3, {U, D}, 3, false},
      {1, 8, 0, {U}, 0, false},
      {1, 8, 0, {D}, 0, false},
      {5, 8, 0, {U}, 4, true},
      {5, 8, 4, {D}, 0, true},
      {8, 8, 2, {L}, 2, false},
      {8, 8, 2, {R}, 2, false},
      {9, 8, 3, {R}, 8, true},
      {9, 8, 8, {R}, 0, true},
      {9, 8, 0, {L}, 8, true},
      {20, 8, 5, {R}, 13, true},
      {20, 8, 13, {R}, 19, true},
      {20, 8, 19, {R}, 3, true},
      {20, 8, 3, {L}, 19, true},
      {5, 8, 2, {U, D}, 1, true},
      {20, 8, 2, {U, R}, 1, true},
      {20, 8, 2, {R, L}, 10, true},
      {20, 8, 2, {}, 2, false},
      // A cursor left past the end of a shrunk list.
      {5, 8, 12, {U}, 1, true},
      {20, 8, 45, {R}, 5, true},
      {5, 8, SIZE_MAX, {D}, 1, true},
      {20, 8, SIZE_MAX, {L}, 7, true},
      {9, 8, 12, {L}, 4, true},
      // A page of 0 rows counts as one row.
      {3, 0, 0, {R}, 1, true},
      {3, 0, 2, {L}, 1, true},
  };
  for (const Case& c : cases) {
    input::Input in{input::Bindings{}};
    for (const Action a : c.keys) in.press(a);
    std::size_t cursor = c.cursor;
    EXPECT_EQ(listpage::navigate(cursor, c.len, c.size, in), c.moved) << c.len << " " << c.cursor;
    EXPECT_EQ(cursor, c.after) << c.len << " " << c.cursor;
  }
}

TEST(AttitudeRows, InvertTheChoiceList) {
  // Would fail if the list held an attitude twice, as a value can give back only one row.
  for (std::uint8_t r = 0; r < ATTITUDE_LIST.size(); ++r) EXPECT_EQ(attitude_row(ATTITUDE_LIST[r]), r);
  EXPECT_EQ(attitude_row(1), 18);
  EXPECT_EQ(attitude_row(18), 10);
  EXPECT_EQ(attitude_row(0), 0);
  for (unsigned n = 32; n < 256; ++n) EXPECT_EQ(attitude_row(static_cast<std::uint8_t>(n)), 0);
}

}  // namespace
}  // namespace lumo::party
