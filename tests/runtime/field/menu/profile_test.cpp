// The visiting-card editor as key scripts on texts made here: its pages and
// value lists, the record's bits each choice sets, and the message typed on
// the computer keyboard and stored as game text.
#include "runtime/field/menu/profile.hpp"

#include <string>

#include <gtest/gtest.h>

#include "config/language.hpp"
#include "formats/text.hpp"
#include "runtime/town/script.hpp"

namespace lumo::field {
namespace {

using input::Action;
using town::test::keys;

class ProfileTest : public ::testing::Test {
 protected:
  void SetUp() override { config::apply_language(config::Language::builtin(config::Lang::Fr)); }
};

party::TextMap texts() {
  party::TextMap t = town::test::numbered(1, 42);
  t[15] = "Aimez-vous les slimes ? <YESNO>";
  for (std::uint32_t m = 1; m <= 12; ++m) t[19 + m] = "M" + std::to_string(m);
  for (const std::uint32_t h : {0U, 5U, 300U, 310U, 311U}) t[10000 + h] = "H" + std::to_string(h);
  t[10300] = "H300";
  for (std::uint32_t s = 0; s < 16; ++s) t[30000 + s] = "S" + std::to_string(s);
  return t;
}

net::Profile card() { return net::new_profile(false, true); }

Profile editor(const net::Profile& record = card(), bool face = false) {
  return Profile::make(texts(), std::nullopt, record, face, 2026);
}

// Runs a script ('y' Confirm, 'c' Cancel, 'd' Down, 'u' Up); the end, if it came.
std::optional<ProfileDone> run(Profile& p, std::string_view script) {
  for (const char k : script)
    if (auto done = p.update(town::test::key(k))) return done;
  return std::nullopt;
}

std::vector<std::string> rows(const Profile& p) {
  std::vector<std::string> out;
  for (const auto& [text, on] : p.menu().rows) out.push_back(text);
  return out;
}

std::uint32_t word(const net::Profile& p, std::size_t n) { return net::profile_word(p, n); }

TEST_F(ProfileTest, TopPage) {
  Profile p = editor();
  EXPECT_EQ(p.title(), "L1");
  EXPECT_EQ(rows(p), (std::vector<std::string>{"L2 : H300", "L3 : 1 M1 2000", "L5 : S0", "Aimez-vous les slimes : L17",
                                               "L6 : L18", "L12", "L13"}));
  struct Case {
    const char* name;
    std::string script;
    bool confirmed;
  };
  for (const Case& c :
       {Case{"cancel", "c", false}, Case{"leave line", "ddddddy", false}, Case{"confirm line", "dddddy", true}}) {
    Profile e = editor();
    const auto done = run(e, c.script);
    ASSERT_TRUE(done) << c.name;
    EXPECT_EQ(done->confirmed, c.confirmed) << c.name;
    if (c.confirmed) {
      EXPECT_EQ(word(done->record, 0), word(card(), 0) | (1U << 26)) << "only the confirmed bit is added";
    }
  }
  // The answer flips and the cursor stays on its line.
  EXPECT_FALSE(run(p, "dddy"));
  EXPECT_EQ(rows(p)[3], "Aimez-vous les slimes : L16");
  EXPECT_EQ(p.menu().cursor, 3U);
  const auto done = run(p, "ddy");
  ASSERT_TRUE(done);
  EXPECT_NE(word(done->record, 0) & (1U << 31), 0U);
}

TEST_F(ProfileTest, ValueLists) {
  // Speech styles by the face flag; a style outside the list opens it on line 0.
  Profile plain = editor();
  run(plain, "ddy");
  EXPECT_EQ(rows(plain), (std::vector<std::string>{"S0", "S2", "S4", "S6", "S8", "S10", "S12", "S14"}));
  Profile face = editor(net::new_profile(true, true), true);
  run(face, "ddy");
  EXPECT_EQ(rows(face).front(), "S1");
  EXPECT_EQ(face.menu().cursor, 0U) << "style 1 is the first line";
  EXPECT_FALSE(run(face, "dy"));
  EXPECT_EQ(face.page(), ProfilePage::Top);
  EXPECT_EQ(face.menu().cursor, 2U);
  EXPECT_EQ(rows(face)[2], "L5 : S3");
  EXPECT_NE(word(face.record(), 0) & (1U << 27), 0U);

  // The years from this one down to 1900; the birth year preselected.
  Profile years = editor();
  run(years, "dyddy");
  EXPECT_EQ(years.page(), ProfilePage::Year);
  EXPECT_EQ(rows(years).front(), "2026");
  EXPECT_EQ(rows(years).back(), "1900");
  EXPECT_EQ(years.menu().cursor, 26U);

  // Day 31 keeps month and year.
  Profile day = editor();
  run(day, "dyy");
  ASSERT_EQ(day.page(), ProfilePage::Day);
  for (int k = 0; k < 30; ++k) run(day, "d");
  run(day, "y");
  EXPECT_EQ(day.page(), ProfilePage::Birthday);
  EXPECT_EQ(rows(day)[0], "L40 : 31");
  EXPECT_EQ(rows(day)[1], "L41 : M1");
  run(day, "dddy");
  EXPECT_EQ(day.menu().cursor, 1U);
  EXPECT_EQ(rows(day)[1], "L3 : 31 M1 2000");
  EXPECT_NE(word(day.record(), 0) & (1U << 28), 0U);

  // Homes without a name are left out of their region; the home is set in word 1.
  Profile home = editor();
  run(home, "yddy");
  EXPECT_EQ(rows(home), (std::vector<std::string>{"H0", "H5"}));
  run(home, "dy");
  EXPECT_EQ(rows(home)[0], "L2 : H5");
  EXPECT_EQ((word(home.record(), 1) >> 9) & 0x3FFU, 5U);
  run(home, "ydy");
  EXPECT_EQ(rows(home), (std::vector<std::string>{"H300"})) << "region 1 keeps its named homes";
  run(home, "c");
  EXPECT_EQ(home.page(), ProfilePage::Regions);

  // A home with no text of its own shows the stand-in.
  net::Profile unnamed = card();
  unnamed[5] = static_cast<std::uint8_t>((unnamed[5] & 0x01U) | (7U << 1));  // home 7 in bits 9-18
  unnamed[6] &= 0xF8U;
  EXPECT_EQ(rows(editor(unnamed))[0], "L2 : H300");
}

TEST_F(ProfileTest, Message) {
  Profile p = editor();
  run(p, "ddddy");
  ASSERT_TRUE(p.keyboard_view());
  EXPECT_EQ(p.keyboard_view()->title, "L14");
  input::Input in = keys();
  in.add_text("  Bonjour à tous, amis\x01 !  ");
  EXPECT_FALSE(p.update(in));
  EXPECT_EQ(p.keyboard_view()->typed, "  Bonjour à tous, amis !  ") << "control characters dropped";
  EXPECT_EQ(rows(p)[4], "L6 :   Bonjour à tous…");
  // Cancel deletes one character; without a keyboard Confirm stores at once.
  EXPECT_FALSE(p.update(town::test::back()));
  EXPECT_FALSE(p.update(town::test::ok()));
  EXPECT_FALSE(p.keyboard_view());
  EXPECT_EQ(p.menu().cursor, 4U);
  const auto stored = formats::text::encode("Bonjour à tous, amis !");
  ASSERT_TRUE(stored);
  EXPECT_TRUE(std::equal(stored->begin(), stored->end(), p.record().begin() + 8));
  EXPECT_EQ(p.record()[8 + stored->size()], 0);
  EXPECT_NE(word(p.record(), 1) & (1U << 30), 0U);
  EXPECT_EQ(rows(p)[4], "L6 : Bonjour à tous, …");

  // Cancel on an empty buffer closes the editor and keeps the old message.
  run(p, "y");
  int presses = 0;
  for (; p.keyboard_view() && presses < 50; ++presses) EXPECT_FALSE(p.update(town::test::back()));
  EXPECT_EQ(presses, 23) << "one a character, then one to close";
  EXPECT_EQ(rows(p)[4], "L6 : Bonjour à tous, …");
}

TEST_F(ProfileTest, MessageLimits) {
  Profile p = editor();
  run(p, "ddddy");
  input::Input fill = keys();
  fill.add_text(std::string(114, 'a'));
  p.update(fill);
  input::Input more = keys();
  more.add_text("ééz");
  p.update(more);
  EXPECT_EQ(p.keyboard_view()->typed.size(), 116U) << "a character of two bytes still goes in at 114";
  // Stored as game text, where é takes several bytes: cut before the 115th byte.
  p.update(town::test::ok());
  std::size_t length = 0;
  while (8 + length < net::PROFILE_LEN && p.record()[8 + length] != 0) ++length;
  EXPECT_LE(length, MESSAGE_MAX);
  EXPECT_EQ(length, 114U);
}

}  // namespace
}  // namespace lumo::field
