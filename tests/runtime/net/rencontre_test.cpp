#include "runtime/net/rencontre.hpp"

#include <algorithm>
#include <fstream>

#include <gtest/gtest.h>

#include "support/temp_dir.hpp"

namespace lumo::net {
namespace {

const CardDate TODAY{2026, 12, 31};
const CardId OWN{9, 9, 9, 9, 9, 9};

// A filled-in card of player `player`.
Card card_of(std::uint32_t player, std::uint8_t vocation = 1, bool face = false) {
  Card card{};
  card[0] = 'A';
  card[11] = vocation;
  card[12] = 7;
  for (std::size_t i = 0; i < 4; ++i) card[CARD_ID_OFFSET + i] = static_cast<std::uint8_t>(player >> (8 * i));
  card[23] = 0x04;  // profile word 0, bit 26
  card[164] = face ? 1 : 0;
  return card;
}

std::vector<std::uint32_t> numbers(const Register& reg) {
  std::vector<std::uint32_t> out;
  for (const auto& place : reg.places) out.push_back(place ? guest_number(place->bytes) : 0);
  return out;
}

std::vector<std::uint32_t> groups(const Register& reg) {
  std::vector<std::uint32_t> out;
  for (const auto& place : reg.places) out.push_back(place ? place_group(place->bytes) : 0);
  return out;
}

std::vector<Admission> admit_players(Register& reg, std::initializer_list<std::uint32_t> players) {
  std::vector<Card> cards;
  for (const std::uint32_t p : players) cards.push_back(card_of(p));
  return admit(reg, cards, OWN, TODAY);
}

TEST(Rencontre, AdmissionRulesInOrder) {
  Register reg;
  using A = Admission;
  EXPECT_EQ(admit_players(reg, {1, 2, 3, 4, 5}),
            (std::vector<A>{A::Admitted, A::Admitted, A::Admitted, A::ExchangeFull, A::ExchangeFull}));
  EXPECT_EQ(admit_players(reg, {4, 4, 1, 5}), (std::vector<A>{A::Admitted, A::SeenBefore, A::Registered, A::Admitted}));

  Card own = card_of(0);
  std::copy(OWN.begin(), OWN.end(), own.begin() + CARD_ID_OFFSET);
  Card blank = card_of(6);
  blank[23] = 0;
  const std::vector<Card> cards = {own, blank, card_of(7)};
  EXPECT_EQ(admit(reg, cards, OWN, TODAY), (std::vector<A>{A::Own, A::NotFilledIn, A::Admitted}));
  EXPECT_EQ(reg.total, 6U);

  // The newest stands first; the record carries the card and the meeting.
  EXPECT_EQ(numbers(reg)[0], 6U);
  const auto& r = reg.places[0]->bytes;
  ASSERT_EQ(r.size(), GUEST_RECORD_LEN);
  EXPECT_EQ(r[11], 26);  // no map offered, year 2026
  const std::uint32_t word = guest_word(r);
  EXPECT_EQ(word & 15U, 1U);
  EXPECT_EQ((word >> 4) & 15U, 2U);
  EXPECT_EQ((word >> 8) & 0x7FU, 7U);
  EXPECT_EQ((word >> 15) & 15U, 12U);
  EXPECT_EQ((word >> 19) & 31U, 31U);
  EXPECT_NE(word & (1U << 30), 0U);

  // Sent away, the same player comes back as a new guest.
  send_away(reg, 1);
  EXPECT_EQ(admit_players(reg, {1}), (std::vector<A>{A::Admitted}));
  EXPECT_EQ(numbers(reg)[0], 7U);
}

TEST(Rencontre, FullHouseDropsTheOldestButNeverThisExchangesNewcomers) {
  Register reg;
  for (std::uint32_t p = 1; p <= 30; p += 3) admit_players(reg, {p, p + 1, p + 2});
  ASSERT_EQ(numbers(reg).back(), 1U);
  admit_players(reg, {101, 102, 103});
  const auto n = numbers(reg);
  EXPECT_EQ((std::vector<std::uint32_t>(n.begin(), n.begin() + 4)), (std::vector<std::uint32_t>{33, 32, 31, 30}));
  EXPECT_EQ(n.back(), 4U);  // 1, 2 and 3 left
  EXPECT_EQ(groups(reg)[0], 2U);
  EXPECT_EQ(groups(reg)[29], 6U);

  // Six guests in the suites leave room for 24 ordinary ones; suites alternate 9, 10, 9...
  std::vector<std::uint32_t> suite_groups;
  for (std::uint32_t g = 33; g > 27; --g) {
    ASSERT_TRUE(set_suite(reg, g, true));
    suite_groups.push_back(place_group(*find_card(reg, g)));
  }
  EXPECT_EQ(suite_groups, (std::vector<std::uint32_t>{9, 10, 9, 10, 9, 10}));
  EXPECT_FALSE(set_suite(reg, 27, true));
  admit_players(reg, {201});
  std::size_t ordinary = 0;
  for (const auto g : groups(reg))
    if (g != 0 && g != 9 && g != 10) ++ordinary;
  EXPECT_EQ(ordinary, 24U);
  // Place 0 holds a suite guest: the newcomer takes the first place without one.
  EXPECT_EQ(numbers(reg)[0], 33U);
  EXPECT_EQ(numbers(reg)[6], 34U);
  EXPECT_EQ(groups(reg)[6], 3U);

  // Out of a suite: the newest ordinary guest.
  ASSERT_TRUE(set_suite(reg, 33, false));
  EXPECT_EQ(numbers(reg)[0], 33U);
  EXPECT_EQ(groups(reg)[0], 2U);
  EXPECT_FALSE(set_suite(reg, 999, false));
}

TEST(Rencontre, GuestRoomsShowTheirGroupsGuests) {
  Register reg;
  std::vector<Card> cards = {card_of(1, 14, true), card_of(2, 3, false)};
  admit(reg, cards, OWN, TODAY);
  ASSERT_NE(guest_card(reg, 2, 0), nullptr);
  EXPECT_EQ(guest_number(*guest_card(reg, 2, 0)), 2U);
  EXPECT_EQ(guest_card(reg, 2, 6), nullptr);

  std::vector<map::npc::Placement> cast;
  for (const std::int32_t id : {1, 2, 3, 7, 11, 67}) {
    map::npc::Placement p;
    p.id = id;
    p.kind = 5;
    p.name = "x";
    cast.push_back(p);
  }
  const auto ids = [](const std::vector<map::npc::Placement>& ps) {
    std::vector<std::int32_t> out;
    for (const auto& p : ps) out.push_back(p.id);
    return out;
  };
  const auto room = cast_guests(cast, reg, 50102);
  EXPECT_EQ(ids(room), (std::vector<std::int32_t>{1, 2, 7, 67}));
  EXPECT_EQ(room[0].name, "n005a");  // vocation 3, model bit clear
  EXPECT_EQ(room[1].name, "n002a");  // vocation 14 shows the last row, model bit set
  EXPECT_EQ(room[0].kind, 0);
  EXPECT_EQ(room[2].name, "x");
  EXPECT_EQ(ids(cast_guests(cast, reg, 50107)), (std::vector<std::int32_t>{7, 67}));
  EXPECT_EQ(ids(cast_guests(cast, reg, 50203)), (std::vector<std::int32_t>{7, 67}));
  EXPECT_EQ(ids(cast_guests(cast, reg, 1001)), ids(cast));

  const auto list = guest_list(reg, [](std::span<const std::uint8_t> s) { return std::string(s.begin(), s.end()); });
  ASSERT_EQ(list.size(), 2U);
  EXPECT_EQ(list[1].name, "A");
  EXPECT_EQ(list[1].vocation, 14);
  EXPECT_TRUE(list[1].model_bit);
}

TEST(Rencontre, OfferedMapIsTakenOnce) {
  Register reg;
  Card card = card_of(1);
  card[13] = 1;
  card[196] = 0x04;
  card[222] = 0x34;
  admit(reg, std::vector<Card>{card}, OWN, TODAY);
  auto& r = *find_card(reg, 1);
  const auto map = take_offered_map(r);
  ASSERT_TRUE(map);
  EXPECT_EQ((*map)[0], 0x04);
  EXPECT_EQ((*map)[26], 0x34);
  EXPECT_FALSE(take_offered_map(r));
}

TEST(Rencontre, ShortRecordsReadAsZerosAndStay) {
  Register reg;
  reg.places[3] = core::json::Hex{{1, 2, 3}};
  admit_players(reg, {1});
  EXPECT_EQ(numbers(reg)[0], 1U);
  ASSERT_TRUE(reg.places[1]);
  EXPECT_EQ(reg.places[1]->bytes.size(), 16U);  // its place group was written, nothing else changed
  EXPECT_EQ(reg.places.size(), REGISTER_PLACES);
}

TEST(Rencontre, ProfileRecords) {
  EXPECT_EQ(profile_word(new_profile(false), 0), 0x400117D0U);
  EXPECT_EQ(profile_word(new_profile(true), 0), 0x422117D0U);
  EXPECT_EQ(profile_word(new_profile(false), 1), 0x259FFU);
  EXPECT_EQ(profile_title(new_profile(false, true)), 706U);

  // A stored record keeps its words and message; only the face flag and the title change.
  Profile stored = new_profile(false);
  stored[4 + 3] |= 0x80;  // word 1, bit 31
  stored[8] = 'H';
  const Profile worn = refresh_profile(stored, true, 812, 3);
  EXPECT_EQ(profile_title(worn), 812U);
  EXPECT_NE(profile_word(worn, 0) & (1U << 25), 0U);
  EXPECT_NE(profile_word(worn, 0) & (1U << 29), 0U);
  EXPECT_EQ(profile_word(worn, 0) & (1U << 30), 0U);
  EXPECT_EQ(profile_word(worn, 1) & 0x8007FFFFU, 0x800259FFU);
  EXPECT_EQ(worn[8], 'H');
  const Profile plain = refresh_profile(worn, false, std::nullopt, 3);
  EXPECT_EQ(profile_title(plain), 703U);
  EXPECT_EQ(profile_word(plain, 0) & (1U << 25), 0U);
  EXPECT_NE(profile_word(plain, 0) & (1U << 29), 0U);  // left as it was
  EXPECT_NE(profile_word(plain, 0) & (1U << 30), 0U);
  EXPECT_EQ(profile_title(refresh_profile({}, true, std::nullopt, 4)), 754U);
}

TEST(Rencontre, CardFiles) {
  EXPECT_EQ(card_file_stem("Élo-dïe 2!"), "Élodïe2");
  test::TempDir dir;
  std::ofstream(dir / "a.lumotag") << "x";
  std::ofstream(dir / "b.txt") << "x";
  const auto files = list_card_files(dir.path());
  ASSERT_EQ(files.size(), 1U);
  EXPECT_EQ(files[0].filename(), "a.lumotag");
  EXPECT_TRUE(list_card_files(dir / "missing").empty());
}

}  // namespace
}  // namespace lumo::net
