/*
 * Checks the party member record: how one is created, changes vocation, eats seeds, gets a name
 * and is stored in the journal as JSON. Most tests build a member or its seeds directly and
 * compare the fields afterwards; the names are also read from a text table made in memory. The
 * member holds the current vocation's experience apart from that of the others, so the vocation,
 * exp and exps fields have to change together.
 */
#include "runtime/party/member.hpp"

#include <gtest/gtest.h>

#include "config/language.hpp"
#include "core/json.hpp"
#include "core/json_pull.hpp"
#include "core/json_write.hpp"
#include "support/battle_tables_writer.hpp"
#include "support/table_store.hpp"

namespace lumo::party {
namespace {

namespace json = core::json;
using test::TableStore;

class Members : public ::testing::Test {
 protected:
  void SetUp() override { config::apply_language(config::Language::builtin(config::Lang::Fr)); }
};

TEST_F(Members, StartingClothesKeepTheBodyAndClearSkyborn) {
  field::Appearance look;
  look.hair = 4;
  look.face = 12;
  look.eyes = 2;
  look.build = {5000, 3000};
  look.worn = {1, 2, 3};
  // The clothes are chosen by vocation and by the female flag, so the given worn items 1, 2 and 3
  // are replaced. Hair, face, eyes and build are taken over from the look.
  const Member w = Member::make("Ana", true, 2, look);
  EXPECT_EQ(w.look.body, 5U);
  EXPECT_EQ(w.look.legs, 213U);
  EXPECT_EQ(w.look.feet, 406U);
  EXPECT_EQ(w.look.weapon, 403U);
  EXPECT_EQ(w.look.worn, (std::vector<std::uint32_t>{12498}));
  EXPECT_FALSE(w.look.skyborn);
  EXPECT_EQ(w.look.hair, 4U);
  EXPECT_EQ(w.look.face, 12U);
  EXPECT_EQ(w.look.eyes, 2U);
  EXPECT_EQ(w.look.build, (field::Build{5000, 3000}));
  const Member seven = Member::make("Bo", false, 7, look);
  EXPECT_EQ(seven.look.body, 5U);
  EXPECT_EQ(seven.look.weapon, 4U);
  EXPECT_TRUE(seven.look.worn.empty());
  // For vocation 1 the same call gives body 101 or 519, depending only on the female flag.
  EXPECT_EQ(Member::make("C", false, 1, look).look.body, 101U);
  EXPECT_EQ(Member::make("C", true, 1, look).look.body, 519U);
  EXPECT_EQ(Member::make("C", true, 4, look).look.weapon, 100U);
}

TEST_F(Members, VocationChangeKeepsEachExperience) {
  Member m = Member::make("A", false, 2, {});
  m.exp = 1200;
  m.exps = {{5, 300}};
  m.hp = 3;
  m.mp = 4;
  // The 1200 is filed under vocation 2, and the 300 moves out of the map into exp. The map thus
  // never lists the current vocation, and exp_in has to look in exp for that one.
  m.change_vocation(5);
  EXPECT_EQ(m.vocation, 5U);
  EXPECT_EQ(m.exp, 300U);
  EXPECT_EQ(m.exps, (std::map<std::uint32_t, std::uint32_t>{{2, 1200}}));
  // HP and MP are cleared, because the old amounts belong to the former vocation's maximums.
  EXPECT_FALSE(m.hp);
  EXPECT_FALSE(m.mp);
  EXPECT_EQ(m.exp_in(2), 1200U);
  EXPECT_EQ(m.exp_in(5), 300U);
  EXPECT_EQ(m.exp_in(9), 0U);
  m.change_vocation(2);
  EXPECT_EQ(m.exp, 1200U);
  // Vocation 11 has no entry yet and so starts from 0.
  m.change_vocation(11);
  EXPECT_EQ(m.exp, 0U);
}

TEST_F(Members, MedalsAndVocationNames) {
  EXPECT_EQ(revocation_medal(1), 18043U);
  // The medal numbers do not follow the vocations: counting up from 18043 would give 18050 for
  // vocation 8, but that one belongs to vocation 9.
  EXPECT_EQ(revocation_medal(8), 18051U);
  EXPECT_EQ(revocation_medal(9), 18050U);
  EXPECT_EQ(revocation_medal(12), 18052U);
  EXPECT_FALSE(revocation_medal(0));
  EXPECT_FALSE(revocation_medal(13));
  // The text number is 17 plus the vocation, so vocation 3 looks up 20.
  EXPECT_EQ(vocation_name({{20, "Mage"}}, 3), "Mage");
  EXPECT_EQ(vocation_name({}, 3), "vocation 3");
  // In 32 bits 17 + 4294967295 would wrap to 16 and find "x"; the fallback name shows that it does
  // not.
  EXPECT_EQ(vocation_name({{16, "x"}}, 4294967295U), "vocation 4294967295");
}

TEST_F(Members, SeedsSaturate) {
  Seeds s;
  EXPECT_EQ(s.of(3), (std::array<std::int32_t, 9>{}));
  // The arguments are the seed, the vocation and the stat without its seed bonus; the result is
  // the number of points added.
  EXPECT_EQ(s.eat(22047, 3, 10), 2);  // attack
  EXPECT_EQ(s.eat(22045, 3, 10), 3);  // maximum HP
  EXPECT_EQ(s.of(3)[0], 2);
  EXPECT_EQ(s.of(3)[7], 3);
  EXPECT_EQ(s.eat(22047, 3, 996), 1);  // 999 - 996 - 2 leaves 1
  EXPECT_EQ(s.eat(22047, 3, 999), 0);
  // An item that is not a seed gives no value at all, which is distinct from a seed that adds 0.
  EXPECT_FALSE(s.eat(22042, 3, 0));
  // The differences with these two values do not fit in 32 bits, so the room left below 999 must
  // be worked out in a wider type.
  s.by_vocation[4] = {INT32_MAX, INT32_MIN, 0, 0, 0, 0, 0, 0, 0};
  EXPECT_EQ(s.eat(22047, 4, INT32_MIN), 0) << "nothing is added to a bonus at the 32-bit top";
  EXPECT_EQ(s.of(4)[0], INT32_MAX);
  s.by_vocation[4][0] = INT32_MAX - 1;
  EXPECT_EQ(s.eat(22047, 4, INT32_MIN), 1) << "the one point left below the top";
  EXPECT_EQ(s.of(4)[0], INT32_MAX);
  EXPECT_EQ(s.eat(22049, 4, INT32_MAX), 2);  // 999 - max - min leaves 1000
  EXPECT_EQ(s.of(4)[1], INT32_MIN + 2);
  EXPECT_EQ(s.eat(22049, 4, 1000), 2);
  s.skill_points = 2599;
  EXPECT_EQ(s.eat(22053, 0, 0), 1);
  // Skill points stop at 2600, so only one point is added to 2599.
  EXPECT_EQ(s.skill_points, 2600U);
  EXPECT_EQ(s.eat(22053, 0, 0), 0);
  EXPECT_EQ(s.skill_points, 2600U);
  s.skill_points = 3000;
  EXPECT_EQ(s.eat(22053, 0, 0), 0);
  EXPECT_EQ(s.skill_points, 3000U) << "points above the cap from a journal stay";
}

TEST_F(Members, GivenNamesWrapAndFallBack) {
  {
    const TableStore none({});
    // With no text table the names come from a built-in list.
    EXPECT_EQ(given_name(none.assets(), false, 3), "Yves");
    EXPECT_EQ(given_name(none.assets(), true, 3), "Iris");
  }
  std::vector<std::pair<std::uint32_t, std::string>> texts;
  for (std::uint32_t n = 20000; n <= 20101; ++n) texts.emplace_back(n, "m" + std::to_string(n - 20000));
  texts.emplace_back(21000, "<c1>Eva<c0>");
  texts.emplace_back(21002, "Zoe");
  texts.emplace_back(21100, "Lia");
  const TableStore store({{"data/bin/menu/str_cm.gp2/str_cm_fr.nat", test::numbered_text_file(texts)}});
  const auto& a = store.assets();
  // Texts 20000 to 20100 make 101 names, and 999 wraps to 999 - 9 * 101 = 90.
  EXPECT_EQ(given_name(a, false, 999), "m90");
  EXPECT_EQ(given_name(a, false, 5), "m5");
  EXPECT_EQ(given_name(a, false, 100), "m100");  // 20101 is never taken
  EXPECT_EQ(given_name(a, true, 0), "Eva");
  // Numbers without a text are skipped, so the three names found are 0, 1 and 2, and 3 wraps back
  // to Eva. Her colour tags are stripped.
  EXPECT_EQ(given_name(a, true, 2), "Lia");
  EXPECT_EQ(given_name(a, true, 3), "Eva");
}

// The journal's member: five keys read, sixteen written in order.
TEST_F(Members, JournalFormReadsFiveKeysAndWritesSixteen) {
  const std::string look = json::to_text(field::Appearance{}, json::Writer::Style::Compact);
  const std::string five = R"({"name":"Ana","female":true,"look":)" + look + R"(,"vocation":2,"exp":7})";
  const auto m = json::from_text<Member>(five);
  ASSERT_TRUE(m) << m.error().message();
  EXPECT_FALSE(m->hp);
  EXPECT_EQ(m->skills, Skills{});
  EXPECT_EQ(m->pocket, Pocket{});
  const std::string written = json::to_text(*m, json::Writer::Style::Compact);
  EXPECT_EQ(written, R"({"name":"Ana","female":true,"look":)" + look +
                         R"(,"vocation":2,"exp":7,"hp":null,"mp":null,"head":null,)"
                         R"("seeds":{"by_vocation":{},"skill_points":0},"exps":{},)"
                         R"("skills":{"pool":0,"trees":[0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0]},)"
                         R"("revocations":{},"pocket":[0,0,0,0,0,0,0,0],"poisoned":false,"outfits":{},)"
                         R"("attendant":null})");
  // Reading back what was written gives an equal member, with the nulls becoming empty optionals
  // again.
  EXPECT_EQ(json::from_text<Member>(written).value(), *m);

  const std::string head = R"(["Ana",true,)" + look + R"(,2,7)";
  // A member can also be an array with its values in the order of the keys. The sixth is hp, and
  // -4 is kept as it is, since reading does not clamp.
  const auto six = json::from_text<Member>(head + ",-4]");
  ASSERT_TRUE(six) << six.error().message();
  EXPECT_EQ(six->hp, -4);
  EXPECT_FALSE(six->mp);
  const std::string sixteen = head + R"(,null,null,null,{"by_vocation":{},"skill_points":0},{},)"
                                     R"({"pool":0,"trees":[0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0]},)"
                                     R"({},[0,0,0,0,0,0,0,0],false,{},null)";
  EXPECT_EQ(json::from_text<Member>(sixteen + "]").value(), *m);
  // A seventeenth value is refused, both when reading text directly and when converting a parsed
  // value.
  EXPECT_FALSE(json::from_text<Member>(sixteen + ",1]"));
  EXPECT_FALSE(json::from_value<Member>(json::parse(sixteen + ",1]").value()));
  // The five leading keys are required: without exp the read fails. A key that is not known is
  // skipped, as the next line shows.
  EXPECT_FALSE(json::from_text<Member>(R"({"name":"Ana","female":true,"look":)" + look + R"(,"vocation":2})"));
  EXPECT_TRUE(json::from_text<Member>(five.substr(0, five.size() - 1) + R"(,"other":[1]})"));

  // Fills the fields that were empty above. JSON object keys are strings, so the numbered maps
  // must turn their keys into text and back without loss.
  Member full = *m;
  full.hp = 3;
  full.exps = {{1, 2}};
  full.revocations = {{3, 255}};
  full.outfits = {{1, {1, 2, 3, 4, 5, 6, 7, 8}}};
  full.seeds.by_vocation[2] = {1, -2, 3, 4, 5, 6, 7, 8, 9};
  full.attendant = -1;
  EXPECT_EQ(json::from_text<Member>(json::to_text(full)).value(), full);
}

}  // namespace
}  // namespace lumo::party
