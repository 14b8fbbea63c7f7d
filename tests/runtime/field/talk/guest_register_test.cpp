// The guests' register as the receptionist changes it: the list she shows,
// the royal suites (six guests at most) and sending a guest away.
#include "runtime/field/talk/guest_register.hpp"

#include <algorithm>

#include <gtest/gtest.h>

namespace lumo::field {
namespace {

// A guest record of that number in that place group, vocation and level.
std::vector<std::uint8_t> record(std::uint32_t number, std::uint32_t group, std::uint32_t vocation = 1,
                                 std::uint32_t level = 10) {
  std::vector<std::uint8_t> r(GUEST_RECORD_SIZE, 0);
  r[0] = 0x0B;  // a handheld character, any
  // Vocation in bits 0 to 3, place group in 4 to 7, level in 8 to 14. For record(4, 2, 3, 45) the
  // word is 0x2D23, stored low byte first as 0x23, 0x2D.
  const std::uint32_t word = (vocation & 0xFU) | (group & 0xFU) << 4U | (level & 0x7FU) << 8U;
  // The number starts at bit 2; the low bits are set to 2 so that a reader which forgets to shift
  // gets a wrong number. Guest 4 is stored as 18.
  const std::uint32_t n = number * 4 + 2;
  for (std::size_t k = 0; k < 4; ++k) {
    r[12 + k] = static_cast<std::uint8_t>(word >> (8 * k));
    r[16 + k] = static_cast<std::uint8_t>(n >> (8 * k));
  }
  return r;
}

std::vector<std::uint32_t> numbers(const net::Register& reg) {
  std::vector<std::uint32_t> out;
  for (const auto& g : guest_list(reg)) out.push_back(g.card);
  return out;
}

TEST(GuestRegister, TheListReadsEveryGuestAndSkipsShortRecords) {
  net::Register reg;
  reg.places[0] = core::json::Hex{record(4, 2, 3, 45)};
  // Filled with 0xFF so that a short record read by mistake would show up as a third guest.
  reg.places[1] = core::json::Hex{std::vector<std::uint8_t>(40, 0xFF)};
  // 127 is the highest level that seven bits can hold.
  reg.places[2] = core::json::Hex{record(2, SUITE_A, 12, 127)};
  const auto list = guest_list(reg);
  ASSERT_EQ(list.size(), 2U);
  EXPECT_EQ(list[0].card, 4U);
  EXPECT_EQ(list[0].vocation, 3U);
  EXPECT_EQ(list[0].level, 45U);
  EXPECT_FALSE(list[0].royal);
  EXPECT_TRUE(list[1].royal);
  EXPECT_EQ(list[1].level, 127U);
}

TEST(GuestRegister, TheSuitesTakeSixGuestsAndGiveThemBackAsTheNewest) {
  net::Register reg;
  for (std::uint32_t n = 1; n <= 8; ++n) reg.places[n - 1] = core::json::Hex{record(n, 2)};
  for (std::uint32_t n = 1; n <= 6; ++n) EXPECT_TRUE(set_suite(reg, n, true)) << n;
  EXPECT_FALSE(set_suite(reg, 7, true)) << "a seventh guest is refused";
  std::size_t a = 0, b = 0;
  for (const auto& p : reg.places) {
    // A place may be empty and must be tested before its bytes are read.
    if (!p) continue;
    a += net::place_group(p->bytes) == SUITE_A ? 1U : 0U;
    b += net::place_group(p->bytes) == SUITE_B ? 1U : 0U;
  }
  // The six royal guests are spread evenly over the two suites.
  EXPECT_EQ(a, 3U);
  EXPECT_EQ(b, 3U);

  EXPECT_TRUE(set_suite(reg, 3, false));
  const auto list = guest_list(reg);
  ASSERT_EQ(list.size(), 8U) << "nobody lost";
  // Guest 3 has to come before 7 and 8, who never left the ordinary places.
  const auto first_ordinary = std::find_if(list.begin(), list.end(), [](const auto& g) { return !g.royal; });
  ASSERT_NE(first_ordinary, list.end());
  EXPECT_EQ(first_ordinary->card, 3U) << "the newest ordinary guest";
  // A number that is not in the register is refused.
  EXPECT_FALSE(set_suite(reg, 99, false));
}

// Guest 5 is stored twice, in places 0 and 9 and in different groups. Both go, and guest 6 between
// them stays.
TEST(GuestRegister, SendingAwayEmptiesEveryPlaceOfThatGuest) {
  net::Register reg;
  reg.places[0] = core::json::Hex{record(5, 2)};
  reg.places[3] = core::json::Hex{record(6, 2)};
  reg.places[9] = core::json::Hex{record(5, 3)};
  send_away(reg, 5);
  EXPECT_EQ(numbers(reg), (std::vector<std::uint32_t>{6}));
}

}  // namespace
}  // namespace lumo::field
