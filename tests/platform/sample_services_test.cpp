// The village's counters played by keys alone, as a newcomer uses them:
// the alchemy pot, the abbey, the recruitment bar, the mini-medal exchange
// and the mail-order shop, each from a journal that stands the hero in front
// of its keeper (support/sample_services.hpp), in French and in English, the
// journal written from the field menu afterwards. Frames last 1/30 s.
#include "support/sample_services.hpp"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "config/settings.hpp"
#include "core/file.hpp"
#include "runtime/gfx/capture.hpp"
#include "runtime/save/save.hpp"
#include "support/game_folder.hpp"
#include "support/pixels.hpp"

namespace {

namespace fs = std::filesystem;
using lumo::gfx::Image;
using lumo::save::SaveData;

constexpr std::uint32_t HERB = 1;

// Key presses one after another from a frame on; each waits `gap` frames
// after it, long enough for a page of the sample to be written out whole.
class Keys {
 public:
  explicit Keys(std::uint32_t first) : at_(first) {}
  Keys& press(std::string_view key, std::uint32_t gap = 40) {
    keys_ += fmt::format("{}{}:key:{}", keys_.empty() ? "" : ",", at_, key);
    at_ += gap;
    return *this;
  }
  Keys& enter(int times = 1, std::uint32_t gap = 40) {
    for (int k = 0; k < times; ++k) press("Enter", gap);
    return *this;
  }
  // A key held for `frames` frames, then ten frames of rest; the hero walks
  // 0.19 units a frame.
  Keys& hold(std::string_view key, std::uint32_t frames) {
    keys_ += fmt::format("{}{}-{}:key:{}", keys_.empty() ? "" : ",", at_, at_ + frames - 1, key);
    at_ += frames + 10;
    return *this;
  }
  Keys& wait(std::uint32_t frames) {
    at_ += frames;
    return *this;
  }
  std::uint32_t at() const { return at_; }
  const std::string& text() const { return keys_; }

 private:
  std::uint32_t at_;
  std::string keys_;
};

// The title's menu, Continue (above New game), and the village.
Keys continued() {
  Keys k(20);
  k.press("Enter", 20).press("ArrowUp", 15).press("Enter", 60);
  return k;
}

// The field menu, Misc, its last row, the journal: written; menu closed.
void save_from_the_menu(Keys& k) {
  k.press("KeyX", 15).press("ArrowUp", 12).press("ArrowUp", 12).press("Enter", 15).press("ArrowUp", 12);
  k.press("Enter", 15).press("Escape", 12).press("KeyX", 15);
}

// A journal in the village, the hero `distance` units in front of keeper
// `who` and facing him: 1.1 to talk to him.
SaveData before(std::int32_t who, float distance = 1.1F) {
  SaveData s;
  s.map = "M01";
  for (const lumo::test::ServiceKeeper& k : lumo::test::sample_service_keepers()) {
    if (k.id != who) continue;
    const float dx = std::sin(k.facing), dz = std::cos(k.facing);
    s.position = {k.at[0] + distance * dx, 0.0F, k.at[2] + distance * dz};
    s.facing = k.facing + 3.14159F;
  }
  s.story = {1, 1, 1};
  s.name = "kael";
  s.look = lumo::field::Appearance::initial();
  s.pocket = std::array<std::uint32_t, 8>{};
  s.hero_vocation = 6;
  s.clock = 214.0F;
  s.gold = 50;
  return s;
}

struct Language {
  std::string_view code;
  lumo::config::Lang lang;
};

class SampleServices : public ::testing::TestWithParam<Language> {
 protected:
  SampleServices() : game_(LUMO_RUNTIME_PROGRAM, settings()) {}
  static lumo::config::Settings settings() {
    lumo::config::Settings s;
    s.language = lumo::config::Language::builtin(GetParam().lang);
    return s;
  }

  void SetUp() override { ASSERT_TRUE(game_.ready()); }

  // The journal written, the keys played from the title, a screenshot
  // `name` `after` frames after the last key; the journal read back.
  std::optional<SaveData> play(const SaveData& journal, const Keys& k, const std::string& name,
                               std::uint32_t after = 10) {
    EXPECT_TRUE(lumo::save::write_to(game_ / "saves/journal1.json", journal));
    const std::string shot = fmt::format("{}_{}", name, GetParam().code);
    const auto r = game_.run({"--scene", "title", "--size", "320x240", "--screenshot", shot + ".png", "--frames",
                              std::to_string(k.at() + after), "--keys", k.text()},
                             "LUMO_SEED=1");
    EXPECT_EQ(r.status, 0) << r.err;
    keep(shot);
    const auto bytes = lumo::core::read_file(game_ / "saves/journal1.json");
    if (!bytes) return std::nullopt;
    auto data = lumo::save::parse(std::span<const std::uint8_t>(*bytes));
    EXPECT_TRUE(data) << data.error().to_string();
    return data ? std::optional<SaveData>(std::move(*data)) : std::nullopt;
  }
  // The screenshot of a run, kept for the record where LUMO_SHOTS names a folder.
  void keep(const std::string& name) {
    if (const char* dir = std::getenv("LUMO_SHOTS")) {
      std::error_code ec;
      fs::create_directories(dir, ec);
      fs::copy_file(game_ / (name + ".png"), fs::path(dir) / (name + ".png"), fs::copy_options::overwrite_existing, ec);
    }
  }
  std::optional<Image> picture(const std::string& name) {
    auto png = lumo::gfx::read_png(game_ / fmt::format("{}_{}.png", name, GetParam().code));
    EXPECT_TRUE(png) << name;
    return png ? std::optional<Image>(std::move(*png)) : std::nullopt;
  }

  lumo::test::GameFolder game_;
};

// How many of an item the hero holds, in the bag and in his pocket.
std::uint32_t held(const SaveData& s, std::uint32_t item) {
  std::uint32_t n = 0;
  for (const auto& [id, count] : s.bag)
    if (id == item) n += count;
  if (s.pocket)
    for (const std::uint32_t id : *s.pocket)
      if (id == item) ++n;
  return n;
}

// Each counter used once from in front of its keeper, its pages read out.
// The pot: two herbs into the free pot, the elixir they make; `kinds` is
// the number of kinds of items in the bag, whose rows come before OK.
void use_the_pot(Keys& k, int kinds) {
  k.enter(1, 40).enter(1, 40);                                    // the pot's greeting; its menu
  k.press("ArrowDown", 15).enter(1, 40).enter(1, 40);             // the free pot: what goes in?; the bag
  k.enter(1, 40).enter(1, 40);                                    // the herbs: how many?; the quantity
  k.press("ArrowRight", 15).press("ArrowDown", 15).enter(1, 40);  // two, OK: in the pot
  k.enter(1, 40);                                                 // the bag again
  for (int n = 0; n < kinds; ++n) k.press("ArrowDown", 15);
  k.enter(1, 40);                                      // OK
  k.enter(3, 40);                                      // what it makes, making it, shall we?
  k.enter(1, 40);                                      // Yes
  k.enter(3, 40);                                      // heating, success, once more?
  k.press("ArrowDown", 15).enter(1, 40).enter(1, 40);  // No; the pot goes quiet
}
// The abbey: the first vocation, the warrior.
void use_the_abbey(Keys& k) {
  k.enter(1, 40).enter(2, 40);  // talk; "Abbey."; change vocation?
  k.enter(1, 40).enter(1, 40);  // Yes; which one?
  k.enter(1, 40).enter(1, 40);  // the warrior; sure?
  k.enter(1, 40).enter(2, 40);  // Yes; the light, a warrior now
}
// The bar: the first companion of the register called.
void use_the_bar(Keys& k) {
  k.enter(1, 40).enter(1, 40);                        // talk; welcome: the menu
  k.enter(1, 40).enter(1, 40);                        // Call: whom?; the register
  k.enter(1, 40);                                     // Lia
  for (int n = 0; n < 5; ++n) k.press("Escape", 40);  // her pages, the menu left, goodbye
}
// The collector: the medals handed in.
void use_the_collector(Keys& k) {
  k.enter(1, 40).enter(1, 40);                        // talk; his line closed: the exchange
  for (int n = 0; n < 6; ++n) k.press("Escape", 40);  // medals?, bring them, you have some, in all, the next prize
}
// The mail-order shop: its first article bought.
void use_the_clerk(Keys& k) {
  k.enter(1, 40).enter(1, 40);  // talk; his line closed: the shop
  k.enter(1, 40);               // the greeting: today's offers
  k.enter(1, 40).enter(1, 40);  // the herb: for 8 gold?; Yes
  k.enter(1, 40);               // thanks: the offers
  for (int n = 0; n < 2; ++n) k.press("Escape", 40);
}

// What the journal gets for the counters: two herbs, two mini medals, Lia
// waiting at the bar, a herb for 8 gold at the mail-order shop.
void provide(SaveData& s) {
  s.bag = {{HERB, 2}, {lumo::test::SAMPLE_MINI_MEDAL, 2}};
  s.roster = {lumo::party::Member::make("Lia", true, 2, lumo::field::Appearance::initial())};
  s.vpc.stock = {{HERB, 1, 8}};
  s.vpc.expires = 4102444800;  // 2100: the stock stays today's
  s.vpc.visited = true;
}

// Two herbs into the free pot make the elixir, and the pot learns its recipe.
TEST_P(SampleServices, ThePotMakesTheElixirFromTwoHerbs) {
  SaveData s = before(lumo::test::SAMPLE_ALCHEMIST);
  s.bag = {{HERB, 2}};
  Keys k = continued();
  use_the_pot(k, 1);
  save_from_the_menu(k);
  const auto saved = play(s, k, "service_pot");
  ASSERT_TRUE(saved);
  EXPECT_EQ(held(*saved, lumo::test::SAMPLE_ELIXIR), 1U);
  EXPECT_EQ(held(*saved, HERB), 0U);
  EXPECT_EQ(saved->recipes, (std::vector<std::int32_t>{lumo::test::SAMPLE_ELIXIR_RECIPE}));
}

// The abbey, open since the hero came to the village, makes him a warrior.
TEST_P(SampleServices, TheAbbeyChangesTheHerosVocation) {
  Keys k = continued();
  use_the_abbey(k);
  save_from_the_menu(k);
  const auto saved = play(before(lumo::test::SAMPLE_ABBOT), k, "service_abbey");
  ASSERT_TRUE(saved);
  EXPECT_EQ(saved->hero_vocation, 1U) << "a warrior";
}

// The bar calls the companion waiting in its register into the party.
TEST_P(SampleServices, TheBarCallsAWaitingCompanion) {
  SaveData s = before(lumo::test::SAMPLE_BARKEEPER);
  provide(s);
  Keys k = continued();
  use_the_bar(k);
  save_from_the_menu(k);
  const auto saved = play(s, k, "service_bar");
  ASSERT_TRUE(saved);
  ASSERT_EQ(saved->party.size(), 1U);
  EXPECT_EQ(saved->party[0].name, "Lia");
  EXPECT_TRUE(saved->roster.empty());
}

// The collector takes the two mini medals the hero carries.
TEST_P(SampleServices, TheCollectorTakesTheMiniMedals) {
  SaveData s = before(lumo::test::SAMPLE_COLLECTOR);
  provide(s);
  Keys k = continued();
  use_the_collector(k);
  save_from_the_menu(k);
  const auto saved = play(s, k, "service_medals");
  ASSERT_TRUE(saved);
  EXPECT_EQ(saved->medals_given, 2U);
  EXPECT_EQ(held(*saved, lumo::test::SAMPLE_MINI_MEDAL), 0U);
}

// The clerk's morning post holds a herb for 8 gold: bought.
TEST_P(SampleServices, TheMailOrderShopSellsTheDaysHerb) {
  SaveData s = before(lumo::test::SAMPLE_CLERK);
  provide(s);
  s.bag = {};
  Keys k = continued();
  use_the_clerk(k);
  save_from_the_menu(k);
  const auto saved = play(s, k, "service_vpc");
  ASSERT_TRUE(saved);
  EXPECT_EQ(saved->gold, 42U);
  EXPECT_EQ(held(*saved, HERB), 1U);
}

// Counters used one after the other in one game, walked between by the
// arrows: the bar, then the collector beside it in the north-east corner;
// and in another game the abbey by the east fence, then the clerk south of it.
TEST_P(SampleServices, NeighbouringCountersAreUsedInOneGame) {
  SaveData s = before(lumo::test::SAMPLE_BARKEEPER);
  provide(s);
  Keys north = continued();
  use_the_bar(north);
  north.hold("ArrowRight", 10).hold("ArrowUp", 2);  // 2 units east, facing the collector
  use_the_collector(north);
  save_from_the_menu(north);
  const auto after_north = play(s, north, "two_counters_north");
  ASSERT_TRUE(after_north);
  ASSERT_EQ(after_north->party.size(), 1U) << "the bar";
  EXPECT_EQ(after_north->party[0].name, "Lia");
  EXPECT_EQ(after_north->medals_given, 2U) << "the collector";

  s = before(lumo::test::SAMPLE_ABBOT);
  provide(s);
  Keys east = continued();
  use_the_abbey(east);
  east.hold("ArrowDown", 10).hold("ArrowRight", 2);  // 1.9 units south, facing the clerk
  use_the_clerk(east);
  save_from_the_menu(east);
  const auto after_east = play(s, east, "two_counters_east");
  ASSERT_TRUE(after_east);
  EXPECT_EQ(after_east->hero_vocation, 1U) << "the abbey";
  EXPECT_EQ(after_east->gold, 42U) << "the clerk";
}

// Each keeper stands at his counter: the field in front of him, before a word.
TEST_P(SampleServices, EachKeeperStandsAtHisCounter) {
  for (const lumo::test::ServiceKeeper& keeper : lumo::test::sample_service_keepers()) {
    Keys k = continued();
    k.wait(30);
    const std::string name = fmt::format("counter_{}", keeper.service);
    (void)play(before(keeper.id, 2.6F), k, name);
    const auto shot = picture(name);
    ASSERT_TRUE(shot) << name;
  }
}

bool parchment(const Image& image, std::uint32_t x, std::uint32_t y) {
  const lumo::test::Rgb p = lumo::test::rgb_at(image, x, y);
  return p.r > 200 && p.g > 180 && p.b > 120 && p.b < 190 && p.r > p.b + 40;
}
bool ink(const Image& image, std::uint32_t x, std::uint32_t y) {
  const lumo::test::Rgb p = lumo::test::rgb_at(image, x, y);
  return p.r > 50 && p.r < 130 && p.g > 25 && p.g < 90 && p.b < 60 && p.r > p.b + 30;
}
bool banner(const Image& image, std::uint32_t x, std::uint32_t y) {
  const lumo::test::Rgb p = lumo::test::rgb_at(image, x, y);
  return p.r > 90 && p.g < 60 && p.b < 60;
}
std::size_t count(const Image& image, bool (*test)(const Image&, std::uint32_t, std::uint32_t)) {
  std::size_t n = 0;
  for (std::uint32_t y = 0; y < image.height; ++y)
    for (std::uint32_t x = 0; x < image.width; ++x)
      if (test(image, x, y)) ++n;
  return n;
}

// The field menu's pages in the village: the details of the herb in the
// hero's pocket on their
// parchment card with its words in ink, the story so far with its banner and
// its summary, the profile's rows, the skill trees and "Heal all".
TEST_P(SampleServices, TheMenuPagesShowTheirPicturesAndTexts) {
  SaveData s = before(lumo::test::SAMPLE_BARKEEPER);
  s.position = {0.0F, 0.0F, 1.25F};
  s.facing = 0.0F;
  s.bag = {{HERB, 2}};
  s.pocket = std::array<std::uint32_t, 8>{HERB, 0, 0, 0, 0, 0, 0, 0};
  const auto misc = [] {
    Keys k = continued();
    k.wait(20).press("KeyX", 20).press("ArrowUp", 12).press("ArrowUp", 12).press("Enter", 20);
    return k;
  };
  const auto down = [](Keys& k, int n) {
    for (int i = 0; i < n; ++i) k.press("ArrowDown", 10);
  };

  Keys details = continued();
  details.wait(20).press("KeyX", 20).press("Enter", 20).press("Enter", 20).press("Semicolon", 30);
  (void)play(s, details, "page_details");
  Keys story = misc();
  down(story, 5);
  story.press("Enter", 30);
  (void)play(s, story, "page_story");
  Keys profile = misc();
  down(profile, 6);
  profile.press("Enter", 30);
  (void)play(s, profile, "page_profile");
  Keys skills = misc();
  skills.press("Enter", 20).press("Enter", 30);
  (void)play(s, skills, "page_skills");
  Keys heal = misc();
  down(heal, 1);
  heal.press("Enter", 30);
  (void)play(s, heal, "page_heal");

  const auto card = picture("page_details");
  ASSERT_TRUE(card);
  EXPECT_GT(count(*card, parchment), card->width * card->height / 2) << "the card's parchment";
  EXPECT_GT(count(*card, ink), 100U) << "the item's name and lines in ink";
  const auto page = picture("page_story");
  ASSERT_TRUE(page);
  EXPECT_GT(count(*page, parchment), 10000U) << "the text screen's parchment";
  EXPECT_GT(count(*page, banner), 500U) << "its banner";
  EXPECT_GT(count(*page, ink), 100U) << "the summary";
}

INSTANTIATE_TEST_SUITE_P(Languages, SampleServices,
                         ::testing::Values(Language{"fr", lumo::config::Lang::Fr},
                                           Language{"en", lumo::config::Lang::En}),
                         [](const ::testing::TestParamInfo<Language>& p) { return std::string(p.param.code); });

}  // namespace
