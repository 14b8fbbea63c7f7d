/*
 * Drives the accolade functions directly, then sends their results through JSON. Counters and
 * first-clear figures must saturate instead of wrapping, a stored first clear must not be
 * replaced, and a worn title wins over the vocation's. The last test gives random accolades to
 * both JSON readers and compares the results with the original.
 */
#include "runtime/party/menu/accolade_rules.hpp"

#include <limits>
#include <random>

#include <gtest/gtest.h>

#include "core/json.hpp"
#include "core/json_pull.hpp"
#include "core/json_write.hpp"
#include "runtime/party/member.hpp"

namespace lumo::party {
namespace {

namespace json = core::json;

TEST(AccoladeBumps, CountersStopAtTheirLimits) {
  struct Case {
    void (*bump)(Records&);
    std::uint32_t Records::*field;
    std::uint32_t cap;
  };
  for (const Case& c : std::vector<Case>{{record_victory, &Records::victories, VICTORIES_MAX},
                                         {record_wipeout, &Records::wipeouts, WIPEOUTS_MAX},
                                         {record_herb, &Records::herbs, HERBS_MAX}}) {
    // Below the cap the count grows by one; from the cap upward the result is the cap itself. A
    // plain increment of 4294967295 would wrap to 0.
    for (const std::uint32_t start : {0U, c.cap - 1, c.cap, 4294967295U}) {
      Records r;
      r.*c.field = start;
      c.bump(r);
      EXPECT_EQ(r.*c.field, start >= c.cap ? c.cap : start + 1) << start;
    }
  }
  Records r;
  r.grottos = 4294967295U;
  record_grotto(r, 12, false);
  EXPECT_EQ(r.grottos, GROTTOS_MAX);
  EXPECT_EQ(r.grotto_level, 12U);
  record_grotto(r, 5, false);
  EXPECT_EQ(r.grotto_level, 12U);
  // The flag picks which best level is raised: true sends 40 to legend_level. The 5 before it
  // could not lower the 12 already held in grotto_level.
  record_grotto(r, 40, true);
  EXPECT_EQ(r.legend_level, 40U);
  EXPECT_EQ(r.grottos, GROTTOS_MAX);
  record_discovered(r, 9);
  record_discovered(r, 9);
  EXPECT_EQ(r.discovered, (std::set<std::uint32_t>{9}));
}

TEST(AccoladeBumps, FirstClearTitlesAndRevocations) {
  ClearFigures f;
  // Hours are capped at 9999, but minutes come from the remainder: 61.9 seconds past 12000 full
  // hours make 1 minute.
  f.play_seconds = 3600.0 * 12000 + 61.9;
  f.monsters = 153;
  f.recipes = 448;
  f.items_pct = 300;
  f.titles = 100000;
  // 9999999000 does not fit in 32 bits, so it has to be clamped before narrowing; a bare cast
  // would keep only the low bits.
  f.gold = 9'999'999ULL * 1000;
  f.hero_max_hp = 5000;
  const FirstClear c = first_clear_of(f);
  EXPECT_EQ(c.hours, 9999U);
  EXPECT_EQ(c.minutes, 1U);
  EXPECT_EQ(c.monsters_pct, 49U);
  EXPECT_EQ(c.almanac_pct, 100U);
  EXPECT_EQ(c.items_pct, 100U);
  EXPECT_EQ(c.titles, 511U);
  EXPECT_EQ(c.hero_max_hp, 1023U);
  EXPECT_EQ(c.gold, 4294967295U);
  ClearFigures odd;
  // NaN fails every ordered comparison, so a clamp can let it through, and converting it to an
  // integer is undefined behaviour.
  odd.play_seconds = std::numeric_limits<double>::quiet_NaN();
  EXPECT_EQ(first_clear_of(odd).hours, 0U);
  odd.play_seconds = -5;
  EXPECT_EQ(first_clear_of(odd).minutes, 0U);
  odd.play_seconds = 1e300;
  EXPECT_EQ(first_clear_of(odd).hours, 9999U);

  Accolades a;
  EXPECT_TRUE(set_first_clear(a, c));
  EXPECT_FALSE(set_first_clear(a, FirstClear{}));
  EXPECT_EQ(a.first_clear, c);

  EXPECT_EQ(vocation_title(1, false), 701);
  EXPECT_EQ(vocation_title(12, true), 762);
  EXPECT_EQ(vocation_title(0, false), std::nullopt);
  EXPECT_EQ(vocation_title(13, false), std::nullopt);
  // The accepted samples fit 700 plus the vocation, or 750 plus it when the flag is set. Adding
  // before the range check would wrap here: 750 + 4294967295 is 749 in 32 bits.
  EXPECT_EQ(vocation_title(4294967295U, true), std::nullopt);
  EXPECT_EQ(worn_title(a, 3, false), 703);
  a.worn = 5;
  EXPECT_EQ(worn_title(a, 3, false), 5);

  // A renewal at 255 stays 255, and the member reads back.
  Member m = Member::make("Mia", true, 2, {});
  m.revocations[2] = 254;
  add_revocation(m.revocations, 2);
  add_revocation(m.revocations, 2);
  EXPECT_EQ(m.revocations[2], 255U);
  add_revocation(m.revocations, 10);
  auto back = json::from_text<Member>(json::to_text(m));
  ASSERT_TRUE(back) << back.error().message();
  EXPECT_EQ(*back, m);
  const std::string text = json::to_text(m, json::Writer::Style::Compact);
  // The keys are strings in the text but keep their numeric order, 2 before 10. Compact style
  // matters because the search allows no spaces.
  EXPECT_NE(text.find(R"("revocations":{"2":255,"10":1})"), std::string::npos) << text;
}

// Random records written and read back, in text and as a value tree, equal themselves.
TEST(AccoladeRecords, RandomRecordsRoundTrip) {
  std::mt19937 rng(11);
  const auto next = [&] { return static_cast<std::uint32_t>(rng()); };
  for (int k = 0; k < 200; ++k) {
    Accolades a;
    for (std::uint32_t n = next() % 6; n > 0; --n) a.earned.insert(static_cast<std::uint16_t>(next()));
    if (next() % 2 == 0) a.worn = static_cast<std::uint16_t>(next());
    // Counters are drawn from the whole 32-bit range, above their caps too, so reading must return
    // the written value without clamping it.
    a.records.victories = next();
    a.records.wipeouts = next();
    a.records.grottos = next();
    a.records.grotto_level = next();
    a.records.legend_level = next();
    a.records.herbs = next();
    for (std::uint32_t n = next() % 6; n > 0; --n) a.records.discovered.insert(next());
    if (next() % 2 == 0) {
      ClearFigures f;
      f.play_seconds = static_cast<double>(next()) * 3.5;
      f.victories = next();
      f.gold = std::uint64_t{next()} * next();
      a.first_clear = first_clear_of(f);
    }
    if (next() % 2 == 0) a.end_title = static_cast<std::uint16_t>(next());
    const std::string text = json::to_text(a);
    auto back = json::from_text<Accolades>(text);
    ASSERT_TRUE(back) << back.error().message();
    EXPECT_EQ(*back, a);
    auto tree = json::from_value<Accolades>(json::parse(text).value());
    ASSERT_TRUE(tree) << tree.error().message();
    EXPECT_EQ(*tree, a);
  }
  EXPECT_EQ(json::to_text(Accolades{}, json::Writer::Style::Compact),
            R"({"earned":[],"worn":null,"records":{"victories":0,"wipeouts":0,"grottos":0,"grotto_level":0,)"
            R"("legend_level":0,"herbs":0,"discovered":[]},"first_clear":null,"end_title":null})");
}

}  // namespace
}  // namespace lumo::party
