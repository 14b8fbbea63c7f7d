// The field menu's pages on the sample cartridge, drawn as the game draws
// them, in one interface language at a time: with the interface in English no
// French text of the interface is left on any page, and each page speaks the
// language it is asked in.
#include <algorithm>
#include <cctype>
#include <set>

#include <gtest/gtest.h>

#include "config/language.hpp"
#include "config/tr.hpp"
#include "runtime/field/menu/field_menu_host.hpp"
#include "runtime/session/menu_view.hpp"
#include "support/fake_font.hpp"
#include "support/fake_gpu.hpp"
#include "support/fake_party_tables.hpp"
#include "support/interface_texts.hpp"
#include "support/menu_fixture.hpp"
#include "support/sample_field.hpp"

namespace lumo::field {
namespace {

class MenuLanguage : public ::testing::Test {
 protected:
  void SetUp() override {
    config::apply_language(config::Language::builtin(config::Lang::Fr));
    ASSERT_TRUE(s_.start());
    Saved& s = s_.field().saved();
    s.bag = {{1, 3}, {17000, 1}};  // herbs and the sword
    grotto::TreasureMap map;
    map.location = 1;
    map.quality = 60;
    map.seed = 1234;
    map.state = 3;
    map.loot_taken = 0b11100;  // conquered, its boss's treasures taken: its card lists them
    s.treasure_maps.maps.push_back(map);
  }
  void TearDown() override { config::apply_language(config::Language::builtin(config::Lang::Fr)); }

  // The texts drawn on the page that the keys reach from the closed menu
  // (test::frame's letters), in `lang`.
  std::vector<std::string> page(config::Lang lang, std::string_view keys) {
    config::apply_language(config::Language::builtin(lang));
    MenuHost host;
    for (const char key : keys) update_menu(host, s_.field(), kit_, test::frame({&key, 1}));
    if (!host.menu || !host.data) return {};
    session::FieldMenuView view{menu_view_of(host), host.data->gold, {}};
    for (const party::MenuMember& m : host.data->members)
      view.party.push_back({m.name, m.hp, m.max_hp, m.mp, m.level, m.max_mp});
    gfx::Textures textures;
    session::MenuSkin skin;
    skin.black = textures.add(gpu_, gfx::Image{1, 1, {0, 0, 0, 255}}, false);
    skin.white = textures.white(gpu_);
    skin.cursor = skin.white;
    font_.rendered.clear();
    gfx::Sprites sprites;
    session::draw_menu(sprites, textures, gpu_, font_, skin, view, 341, 192, 1.0F,
                       session::key_labels(config::Controls::default_controls(), false), false);
    return font_.rendered;
  }

  test::SampleField s_;
  test::FakePartyTables tables_;
  map::treasure::Rng rng_ = map::treasure::Rng::seeded(7);
  JournalWriter writer_ = [](const save::SaveData&) -> core::Result<void> { return {}; };
  MenuKit kit_{tables_, rng_, writer_};
  lumo::testing::FakeGpu gpu_;
  lumo::testing::FakeFont font_{0.5F};
};

// Each page: the keys that open it, and texts it must show in English (the
// interface's and the cartridge's English tables').
TEST_F(MenuLanguage, NoFrenchInterfaceTextIsLeftInEnglish) {
  const struct {
    const char* page;
    const char* keys;
    std::vector<std::string> english;
  } pages[] = {
      {"main", "M", {"Items", "Gold", "Choose", "Close"}},
      {"status", "MDDCC", {"Status", "HP 1 / 1", "Attack 0", "Deftness 0", "Magical might 0", "Exp. 0"}},
      {"equipment", "MDCC", {"Weapon", "Lv. 1", "Y: Sort"}},
      {"bag", "MCUC", {"Bag", "Common items  (2)", "Maps  (1)"}},
      {"maps", "MCUCUUC", {"Treasure maps By state", "Floors: 4", "Treasures found:", "herb  50%"}},
      {"map actions", "MCUCUUCC", {"Follow", "Discard", "Details", "Cancel"}},
      {"misc", "MUUC", {"Misc.", "Skills", "The story so far…", "Save the journal"}},
      {"system", "MUC", {"System", "Back to the launcher"}},
      {"cheats", "MUCC", {"Game speed: x1", "Encounters: Normal"}},
      {"quit", "MUCDC", {"Return to the launcher?", "Yes", "No"}},
  };
  for (const auto& p : pages) {
    const std::vector<std::string> drawn = page(config::Lang::En, p.keys);
    ASSERT_FALSE(drawn.empty()) << p.page;
    for (const auto& [text, key] : test::french_left(drawn))
      ADD_FAILURE() << p.page << ": \"" << text << "\" is \"" << key << "\"";
    for (const std::string& want : p.english)
      EXPECT_NE(std::find(drawn.begin(), drawn.end(), want), drawn.end()) << p.page << ": " << want;
  }
}

// What a page draws the same in French and in English is the cartridge's own
// (the sample's item and grotto names, its numbers), never a word of the
// interface left untranslated.
TEST_F(MenuLanguage, OnlyTheCartridgesOwnNamesReadTheSameInBothLanguages) {
  // The sample's own words that English writes the same.
  const std::set<std::string> own{"epee", "Ayla", "Attitudes"};
  for (const char* keys : {"M", "MDDCC", "MDCC", "MCUC", "MCUCUUC", "MUUC", "MUC", "MUCC"}) {
    const std::vector<std::string> fr = page(config::Lang::Fr, keys);
    const std::vector<std::string> en = page(config::Lang::En, keys);
    for (const std::string& text : en) {
      if (std::find(fr.begin(), fr.end(), text) == fr.end()) continue;
      // Numbers, signs and lone letters (the gold "G", a key's "X") are no words.
      const auto letters = std::count_if(text.begin(), text.end(),
                                         [](char c) { return std::isalpha(static_cast<unsigned char>(c)) != 0; });
      const bool words = letters >= 2;
      if (!words || own.contains(text) || test::same_in_english(text)) continue;
      ADD_FAILURE() << keys << ": \"" << text << "\" reads the same in French and in English";
    }
  }
}

}  // namespace
}  // namespace lumo::field
