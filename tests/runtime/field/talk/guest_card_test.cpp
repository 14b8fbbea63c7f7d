/*
 * Checks how a guest's card becomes speech: a floor and placement give a seat, the seat finds a
 * card in the register, and the card's fields with today's date fill a greeting. CardWriter packs
 * the card bytes and FakeGuests supplies texts, date, register and map list from memory.
 * guest_text also writes: it clears flags in the card bytes and may move a treasure map into the
 * host's list. A second call in the same test therefore sees what the first one left, and the
 * order of calls matters.
 */
#include "runtime/field/talk/guest_card.hpp"

#include <map>

#include <gtest/gtest.h>

#include "support/card_writer.hpp"
#include "support/fake_talk_host.hpp"

namespace lumo::field {
namespace {

using test::CardWriter;

// Serves the guest code from plain members that a test fills in. cards() and maps() return
// references to those members, so changes made during a talk can be read back from register_ and
// list.
class FakeGuests : public GuestHost {
 public:
  std::vector<CardBytes> register_;
  Date date{2024, 6, 1};
  GreetingRows rows;
  std::map<std::uint32_t, std::string> profile;
  std::map<std::uint32_t, std::string> talks;
  std::map<std::uint32_t, std::string> titles;
  grotto::MapList list;

  std::vector<CardBytes>& cards() override { return register_; }
  Date today() const override { return date; }
  GreetingRows greeting_rows() override { return rows; }
  std::optional<std::string> profile_text(std::uint32_t id) override { return find(profile, id); }
  std::optional<std::string> talk_text(std::uint32_t id) override { return find(talks, id); }
  std::optional<std::string> title_name(std::uint32_t t, bool female) override {
    // Women's titles are kept 10000 higher: title 3 is looked up as 10003 for a woman.
    return find(titles, female ? t + 10000 : t);
  }
  // Bytes pass through as characters, so the tests can write names and messages as ordinary text.
  std::string name_of(std::span<const std::uint8_t> b) override { return {b.begin(), b.end()}; }
  std::string decode(std::span<const std::uint8_t> b) override { return {b.begin(), b.end()}; }
  // Puts the seed in the name, which shows in the spoken text which map was handed over.
  std::string map_name(const grotto::TreasureMap& m) override { return "Carte " + std::to_string(m.seed); }
  grotto::MapList& maps() override { return list; }
  bool hero_masculine() const override { return true; }

 private:
  // An id without a text gives nullopt rather than an empty string, so the fallbacks for missing
  // texts can be reached.
  static std::optional<std::string> find(const std::map<std::uint32_t, std::string>& m, std::uint32_t id) {
    const auto it = m.find(id);
    return it == m.end() ? std::nullopt : std::optional{it->second};
  }
};

// Room 4's first guest is placement 21, on guest floor 50104.
constexpr std::int32_t FLOOR = 50104;
constexpr std::int32_t GUEST = 21;

struct GuestFixture : ::testing::Test {
  FakeGuests host;
  void SetUp() override {
    // A greeting's position is its kind: 3 and 4 for ordinary days, 5 new year, 6 Valentine, 7
    // Christmas, 8 the birthday. The three empty strings keep these positions right.
    host.rows = {{"", "", "", "Salut <STR_1> de <STR_2>, <STR_3>, <VAL_1> ans.", "Bonjour.", "Bonne annee !",
                  "Saint-Valentin !", "Joyeux Noel !", "Bon anniversaire !"}};
    // Home 5 reads text 10005, and home 400 ends at 10300. Title 850 reads 20850 here, while title
    // 750 reads talk text 50.
    host.profile = {{10005, "Port"}, {10300, "Nulle part"}, {20850, "Pirate"}};
    host.talks = {{50, "Aventurier"}, {202, "Voici <tmap_sec1><str_6>."}};
    host.titles = {{3, "Sage"}, {10003, "Sagesse"}};
  }
  // The usual guest: room 4 matches FLOOR and GUEST, and the birth date makes him 34 on the host's
  // 1 June 2024. Tests chain further setters to change one detail.
  static CardWriter card() { return CardWriter().name("Tom").room(4).player(77).born(1990, 3, 10).home(5).title(3); }
};

// Room 4 owns placements 21 to 26, seats 0 to 5. A placement belonging to another room is refused,
// as 21 is on floor 50102, and so are floors outside the guest range.
TEST(Guests, Seats) {
  struct Case {
    std::int32_t map, id;
    std::optional<GuestSeat> want;
  };
  for (const Case& c : std::vector<Case>{{50104, 21, GuestSeat{4, 0}},
                                         {50104, 26, GuestSeat{4, 5}},
                                         {50104, 27, std::nullopt},
                                         {50102, 21, std::nullopt},
                                         {50102, 1, GuestSeat{2, 0}},
                                         {50510, 66, GuestSeat{10, 5}},
                                         {50107, 41, std::nullopt},
                                         {50104, 0, std::nullopt},
                                         {50104, 67, std::nullopt},
                                         {50004, 21, std::nullopt},
                                         {50604, 21, std::nullopt}}) {
    // Joins both numbers in one trace, as in 5010421 for floor 50104 and placement 21; no
    // placement here reaches 100.
    SCOPED_TRACE(c.map * 100 + c.id);
    EXPECT_EQ(guest_seat(c.map, c.id), c.want);
  }
}

TEST(Guests, Today) {
  // Midnight UTC on the leap day of a century year that does have one.
  EXPECT_EQ(date_of(951782400), (Date{2000, 2, 29}));
  EXPECT_EQ(date_of(0), (Date{1970, 1, 1}));
  // A time before 1970 is held at the first day instead of giving a date in 1969.
  EXPECT_EQ(date_of(-86400 * 365), (Date{1970, 1, 1}));
  // This count of seconds is above 2147483647, so it would not fit a signed 32-bit integer.
  EXPECT_EQ(date_of(4102444800), (Date{2100, 1, 1}));
  const Date now = today();
  // Reads the real clock, so only a lower bound can be expected.
  EXPECT_GE(now.year, 2024);
}

TEST(Guests, GreetingDatesAndAges) {
  struct Case {
    const char* name;
    Date today;
    std::uint32_t year, month, day;
    bool flag31;
    std::uint32_t kind, age;
  };
  // The age goes up on the birthday itself: born 10 March 1990, a guest is 33 on 9 March 2024 and
  // 34 a day later. Someone born on 29 February turns a year older on 1 March in a common year and
  // gets no birthday greeting then. A birth year still to come gives age 0, not a wrapped number.
  const std::vector<Case> cases{
      {"ordinary day", {2024, 6, 1}, 1990, 3, 10, false, 3, 34},
      {"ordinary day, other form", {2024, 6, 1}, 1990, 3, 10, true, 4, 34},
      {"before the birthday", {2024, 3, 9}, 1990, 3, 10, false, 3, 33},
      {"the birthday", {2024, 3, 10}, 1990, 3, 10, false, 8, 34},
      {"christmas beats the birthday", {2024, 12, 25}, 1990, 12, 25, false, 7, 34},
      {"valentine", {2024, 2, 14}, 1990, 3, 10, false, 6, 33},
      {"new year", {2024, 1, 1}, 1990, 3, 10, false, 5, 33},
      {"29 February in a leap year", {2024, 2, 29}, 2000, 2, 29, false, 8, 24},
      {"28 February otherwise", {2023, 2, 28}, 2000, 2, 29, false, 3, 22},
      {"1 March otherwise", {2023, 3, 1}, 2000, 2, 29, false, 3, 23},
      {"born in a future year", {2024, 6, 1}, 2030, 1, 5, false, 3, 0},
      {"born in year 0", {2024, 6, 1}, 0, 1, 5, false, 3, 510},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case goes through the packed bytes and back, so the reading of the bit fields is tested
    // along with the dates.
    const auto bytes = CardWriter().born(c.year, c.month, c.day).flag31(c.flag31).build();
    const auto face = read_card(bytes);
    ASSERT_TRUE(face);
    EXPECT_EQ(greeting_kind(c.today, face->a, face->b), c.kind);
    EXPECT_EQ(guest_age(c.today, face->a), c.age);
  }
  // The all-ones low bits choose the other ordinary form.
  const auto other = read_card(CardWriter().born(1990, 3, 10).low9(0x1FF).build());
  EXPECT_EQ(greeting_kind({2024, 6, 1}, other->a, other->b), 4U);
  // A row of five greetings uses the fifth for the feast days.
  const GreetingRows five{{"a", "b", "c", "d", "e"}};
  // Kinds 4, 5 and 8 all fall back to "e"; kind 3 still has its own entry, "d".
  for (const std::uint32_t kind : {3U, 4U, 5U, 8U}) EXPECT_EQ(greeting_of(five, 0, kind), kind == 3 ? "d" : "e");
  // A row too short for the fallback, or a row number past the end, gives an empty greeting.
  EXPECT_EQ(greeting_of(GreetingRows{{"a"}}, 0, 7), "");
  EXPECT_EQ(greeting_of(five, 1, 3), "");
  // The home is a signed field, so a negative value must survive the packing.
  EXPECT_EQ(guest_home(read_card(CardWriter().home(-3).build())->b), -3);
}

TEST_F(GuestFixture, TheGuestSpeaksFromTheCard) {
  // The card for room 2 comes first to show that the guest is found by room, not by position in
  // the register.
  host.register_ = {CardWriter().room(2).player(5).build(), card().message("  Bon voyage !  ").talked().build()};
  const auto text = guest_text(host, FLOOR, GUEST, "Ellie");
  ASSERT_TRUE(text);
  // The card's message gets a page of its own under the name, with its outer spaces trimmed.
  EXPECT_EQ(*text, "Salut Tom de Port, Sage, 34 ans.<PAGE>//Tom// Bon voyage !");
  // The talk clears bit 0x40 of byte 15 in the stored card itself.
  EXPECT_EQ(host.register_[1][15] & 0x40U, 0U);

  // A woman's title and the fallbacks.
  struct Case {
    std::uint32_t title;
    bool woman;
    std::string shown;
  };
  // Titles 1000 and 4 have no text anywhere: the title stays empty and the rest of the sentence is
  // kept.
  for (const Case& c : std::vector<Case>{{3, true, "Sagesse"},
                                         {750, false, "Aventurier"},
                                         {850, false, "Pirate"},
                                         {1000, false, ""},
                                         {4, false, ""}}) {
    SCOPED_TRACE(c.title);
    host.register_ = {card().title(c.title).woman(c.woman).home(400).build()};
    EXPECT_EQ(*guest_text(host, FLOOR, GUEST, "Ellie"), "Salut Tom de Nulle part, " + c.shown + ", 34 ans.");
  }
}

TEST_F(GuestFixture, NoGuestWithoutAFullCard) {
  host.register_ = {card().size(231).build()};
  EXPECT_FALSE(guest_text(host, FLOOR, GUEST, "Ellie"));
  host.register_ = {card().build()};
  // Placement 22 is the room's second seat, but only one card is registered for the room.
  EXPECT_FALSE(guest_text(host, FLOOR, 22, "Ellie"));
  EXPECT_FALSE(guest_text(host, 50102, GUEST, "Ellie"));
  EXPECT_TRUE(guest_text(host, FLOOR, GUEST, "Ellie"));
  host.register_ = {CardWriter().build()};
  EXPECT_FALSE(guest_text(host, FLOOR, GUEST, "Ellie"));
}

TEST_F(GuestFixture, TheMapIsHandedOverOnce) {
  host.register_ = {card().map(0x09, 0x1234, 7).build()};
  const auto text = guest_text(host, FLOOR, GUEST, "Ellie");
  // 0x1234 is 4660, the seed in the map's name. The map line follows on a second page.
  EXPECT_EQ(*text, "Salut Tom de Port, Sage, 34 ans.<PAGE>Voici Carte 4660.");
  ASSERT_EQ(host.list.maps.size(), 1U);
  const grotto::TreasureMap& m = host.list.maps[0];
  EXPECT_EQ(m.state, 1);
  // Bit 3 of the 0x09 on the card does not reach the kind.
  EXPECT_EQ(m.kind, 1);
  EXPECT_EQ(m.location, 7);
  EXPECT_EQ(m.seed, 0x1234);
  // Bit 0x80 of byte 11 says that the card still carries a map. Clearing it keeps the second talk
  // below from adding the map again.
  EXPECT_EQ(host.register_[0][11] & 0x80U, 0U);
  guest_text(host, FLOOR, GUEST, "Ellie");
  EXPECT_EQ(host.list.maps.size(), 1U);
}

TEST_F(GuestFixture, AFullMapListLeavesTheMapOnTheCard) {
  host.list.maps.resize(grotto::MAX_MAPS);
  host.register_ = {card().map(0x01, 9, 1).build()};
  EXPECT_EQ(*guest_text(host, FLOOR, GUEST, "Ellie"), "Salut Tom de Port, Sage, 34 ans.");
  // The flag must stay set when the list has no room, or the map would be lost.
  EXPECT_NE(host.register_[0][11] & 0x80U, 0U);
  EXPECT_EQ(host.list.maps.size(), grotto::MAX_MAPS);
  // Once there is room, the map comes.
  host.list.maps.pop_back();
  guest_text(host, FLOOR, GUEST, "Ellie");
  EXPECT_EQ(host.list.maps.size(), grotto::MAX_MAPS);
  EXPECT_EQ(host.register_[0][11] & 0x80U, 0U);
}

TEST_F(GuestFixture, TalkingToAGuestOpensTheWindow) {
  host.register_ = {card().build()};
  lumo::testing::FakeTalkHost field;
  field.cast = {lumo::testing::character(GUEST, 0.0F, 1.0F), lumo::testing::character(27, 1.0F, 1.0F)};
  Talk talk;
  // Index 1 is character 27, who has no seat on this floor, and index 5 is past the end of the
  // cast.
  EXPECT_FALSE(guest_talk(talk, field, host, FLOOR, 1));
  EXPECT_FALSE(guest_talk(talk, field, host, FLOOR, 5));
  ASSERT_TRUE(guest_talk(talk, field, host, FLOOR, 0));
  ASSERT_TRUE(talk.dialogue);
  EXPECT_EQ(talk.dialogue->pages, PageList{"Salut Tom de Port, Sage, 34 ans."});
  EXPECT_EQ(talk.dialogue->after->character, GUEST);
  EXPECT_EQ(talk.dialogue->after->label, 0);
  EXPECT_EQ(talk.talking->id, GUEST);
  EXPECT_TRUE(talk.turned.contains(GUEST));
  // Talking to a guest leaves the talk counts untouched.
  EXPECT_TRUE(talk.counts.empty());
}

}  // namespace
}  // namespace lumo::field
