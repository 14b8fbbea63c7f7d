// The sample cartridge's village as the field plays it: everyone in it says
// something, opens a counter or tells a tale, the pot holds a herb, its exits lead to maps
// that load and lead back, and the field beyond it has its gathering point
// and its roaming bats and wolves, and beyond it the far field and its boar.
#include "support/sample_village.hpp"

#include <optional>
#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "config/language.hpp"
#include "runtime/field/online/online_fight.hpp"
#include "runtime/field/talk/party_goods.hpp"
#include "runtime/map/encounter.hpp"
#include "runtime/map/roaming.hpp"
#include "runtime/party/gear/item_data.hpp"
#include "support/sample_battle_data.hpp"
#include "support/sample_field.hpp"
#include "support/sample_online.hpp"
#include "support/sample_services.hpp"
#include "support/sample_tale_scene.hpp"

namespace lumo::field {
namespace {

constexpr std::uint32_t HERB = 1;
constexpr std::uint32_t SEED = 5;

TEST(SampleVillage, EveryoneSaysSomethingOrOpensACounter) {
  config::apply_language(config::Language::builtin(config::Lang::Fr));
  test::SampleField s;
  ASSERT_TRUE(s.start());
  const struct {
    std::int32_t id;
    const char* opens;
  } rows[] = {{test::SAMPLE_BANKER, "bank"},
              {2, "window"},
              {test::SAMPLE_MERCHANT, "shop"},
              {test::SAMPLE_INNKEEPER, "inn"},
              {test::SAMPLE_PRIEST, "church"},
              {test::SAMPLE_MAP_GIVER, "window"},
              {test::SAMPLE_STORYTELLER, "tale"},
              {test::SAMPLE_PORTAL_KEEPER, "window"},
              {test::SAMPLE_REST_KEEPER, "rest"},
              {test::SAMPLE_ALCHEMIST, "pot"},
              {test::SAMPLE_ABBOT, "abbey"},
              {test::SAMPLE_BARKEEPER, "bar"},
              // Their counters open once their lines close.
              {test::SAMPLE_COLLECTOR, "window"},
              {test::SAMPLE_CLERK, "window"}};
  const auto& npcs = s.field().per_map().cast.npcs;
  ASSERT_EQ(npcs.size(), std::size(rows));
  for (const auto& r : rows) {
    FieldTalk& talk = s.explore().talk;
    talk.desk = Desk{};
    talk.talk.dialogue.reset();
    s.field().outbox().pending.reset();
    std::optional<std::size_t> index;
    for (std::size_t k = 0; k < npcs.size(); ++k)
      if (npcs[k].id == r.id) index = k;
    ASSERT_TRUE(index) << r.id;
    field_talk_to(talk, s.field(), *index, 0);
    const Desk& d = talk.desk;
    const auto& pending = s.field().outbox().pending;
    const bool tale = pending && pending->event == test::SAMPLE_TALE_SCENE;
    const std::string opened = tale                                                       ? "tale"
                               : d.receptionist                                           ? "rest"
                               : d.bank                                                   ? "bank"
                               : d.inn                                                    ? "inn"
                               : d.church                                                 ? "church"
                               : d.shop || (d.asked && d.asked->service == Service::Shop) ? "shop"
                               : d.asked && d.asked->service == Service::Alchemy          ? "pot"
                               : d.asked && d.asked->service == Service::Abbey            ? "abbey"
                               : d.recruiter                                              ? "bar"
                               : talk.talk.dialogue                                       ? "window"
                                                                                          : "nothing";
    EXPECT_EQ(opened, r.opens) << "character " << r.id;
  }
}

TEST(SampleVillage, ThePotBreaksIntoAHerb) {
  test::SampleField s;
  ASSERT_TRUE(s.start({}, {}, s.new_game()));
  s.field().place().position = {-2.0F, 0.0F, 4.0F};
  s.field().place().facing = 0.0F;
  const auto found = s.field().examine(1.0);
  ASSERT_TRUE(found) << "the pot in front";
  EXPECT_EQ(found->found, map::treasure::Content{map::treasure::Item{HERB}});
  EXPECT_EQ(holding(s.field().saved(), HERB), 1U);
}

// The exit of the loaded map that leads to `code`, if any.
std::optional<map::Warp> way_to(const Field& field, std::string_view code) {
  for (const map::Warp& w : field.map().warps)
    if (w.destination == code) return w;
  return std::nullopt;
}

// Every exit of the village lands on a map that loads and has a way back to
// the village; the field beyond is open land with its sparkle and its foes,
// and beyond it the far field, where the boar roams alone.
TEST(SampleVillage, ItsExitsLeadToTheHouseAndTheFieldsAndBack) {
  test::SampleField s;
  ASSERT_TRUE(s.start());
  const std::vector<map::Warp> exits = s.field().map().warps;
  ASSERT_EQ(exits.size(), 3U);
  for (const map::Warp& w : exits) {
    ASSERT_TRUE(s.start());
    ASSERT_TRUE(s.field().enter(s.maps, w)) << w.destination;
    EXPECT_EQ(s.field().map().code, w.destination);
    const auto back = way_to(s.field(), "M01");
    ASSERT_TRUE(back) << w.destination;
    EXPECT_TRUE(s.field().map().ground.height(back->center.x, back->center.z, 1.0F)) << w.destination;
    EXPECT_EQ(s.field().map().warps.size(), w.destination == "F02" ? 2U : 1U) << "only the field leads on";
  }
  // The field: its zone's bats and wolves and their ring of paths.
  const auto zones = map::encounter::zones(s.assets(), test::SAMPLE_FIELD_MAP);
  ASSERT_EQ(zones.size(), 1U);
  ASSERT_EQ(zones[0].slots.size(), 2U);
  EXPECT_EQ(zones[0].slots[0].id, test::SAMPLE_BAT);
  EXPECT_EQ(zones[0].slots[1].id, test::SAMPLE_WOLF);
  EXPECT_EQ(map::load_graph(s.assets(), "F02").size(), 4U);

  // South of the field the far field, whose only way leads back north.
  const auto on = way_to(s.field(), "F03");
  ASSERT_TRUE(on);
  ASSERT_TRUE(s.field().enter(s.maps, *on));
  EXPECT_EQ(s.field().map().code, "F03");
  const auto back = way_to(s.field(), "F02");
  ASSERT_TRUE(back);
  EXPECT_EQ(s.field().map().warps.size(), 1U);
  EXPECT_TRUE(s.field().map().ground.height(back->center.x, back->center.z, 1.0F));
  const auto far = map::encounter::zones(s.assets(), test::SAMPLE_FAR_FIELD_MAP);
  ASSERT_EQ(far.size(), 1U);
  ASSERT_EQ(far[0].slots.size(), 1U);
  EXPECT_EQ(far[0].slots[0].id, test::SAMPLE_BOAR);
  EXPECT_EQ(map::load_graph(s.assets(), "F03").size(), 2U);
  const auto battles = map::encounter::battles(s.assets(), far);
  ASSERT_TRUE(battles.contains(far[0].value)) << "the boar's battle table";
  EXPECT_EQ(battles.at(far[0].value).members, (std::vector<std::uint32_t>{test::SAMPLE_BOAR}));
}

TEST(SampleVillage, TheFieldsSparkleGivesSeeds) {
  test::SampleField s;
  ASSERT_TRUE(s.start());
  const map::Warp south = s.field().map().warps[2];  // a copy: entering replaces the map that holds it
  ASSERT_TRUE(s.field().enter(s.maps, south));
  ASSERT_EQ(s.field().map().code, "F02");
  ASSERT_EQ(s.field().per_map().sparkles.size(), 1U);
  const party::AssetTables tables(s.assets());
  gather_sparkle(s.field(), s.explore(), tables, 0);
  EXPECT_TRUE(s.field().per_map().sparkles.empty());
  const std::uint32_t seeds = holding(s.field().saved(), SEED);
  EXPECT_GE(seeds, 1U);
  EXPECT_LE(seeds, 2U);
  EXPECT_TRUE(s.field().saved().gathered.contains("F02:1"));
}

}  // namespace
}  // namespace lumo::field
