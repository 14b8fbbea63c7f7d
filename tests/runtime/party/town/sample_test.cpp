// The sample cartridge carries the party's small tables: extracted, the
// party reads them back through the asset store.
#include <algorithm>

#include <gtest/gtest.h>

#include "config/language.hpp"
#include "runtime/battle/data/data.hpp"
#include "runtime/party/gear/stats.hpp"
#include "runtime/party/keyboard.hpp"
#include "runtime/party/member.hpp"
#include "runtime/party/menu/skill_menu.hpp"
#include "runtime/party/skills.hpp"
#include "runtime/party/town/bank.hpp"
#include "runtime/party/town/inn.hpp"
#include "runtime/party/town/recruiter.hpp"
#include "support/sample_assets.hpp"
#include "support/temp_dir.hpp"

namespace lumo::party {
namespace {

TEST(SampleCartridge, CarriesThePartyTables) {
  config::apply_language(config::Language::builtin(config::Lang::Fr));
  test::TempDir dir;
  const auto opened = test::extract_sample(dir.path(), true);
  ASSERT_TRUE(opened) << opened.error().to_string();
  const Assets& assets = *opened;

  EXPECT_EQ(given_name(assets, false, 1), "Paul");
  EXPECT_EQ(given_name(assets, true, 3), "Emma");
  const auto panels = skills::panels(assets);
  ASSERT_EQ(panels.size(), 2U);
  EXPECT_EQ(panels[1].name, "Esprit du courage");
  const auto keyboard = KeyboardLayout::load(assets, "data/bin/keyboard_cm.bin");
  ASSERT_TRUE(keyboard);
  // Small letters with their capitals, accented letters typed as such, and the end key.
  EXPECT_EQ(keyboard->keys[0].text, "a");
  EXPECT_EQ(keyboard->keys[0].alt_text, "A");
  EXPECT_TRUE(
      std::any_of(keyboard->keys.begin(), keyboard->keys.end(), [](const KeyboardKey& k) { return k.text == "é"; }));
  EXPECT_TRUE(
      std::any_of(keyboard->keys.begin(), keyboard->keys.end(), [](const KeyboardKey& k) { return k.kind == 6; }));

  const auto inn_lines = battle::data::numbered_texts(assets, "data/scenario/str_in0.gp2/str_in0_<LG>.nat");
  EXPECT_EQ(inn::price_per_head(inn_lines), 10U);
  inn::Inn inn = inn::Inn::open(inn_lines, "Eda", true, false, false, 2, inn::price_per_head(inn_lines));
  EXPECT_EQ(inn.price(), 20U);
  EXPECT_EQ(std::string(inn.text()->first), "Bienvenue !");

  const auto bank_lines = battle::data::numbered_texts(assets, "data/bin/menu/str_bank.gp2/str_bank_<LG>.nat");
  const bank::Bank bank = bank::Bank::open(bank_lines, "Eda", true, 5000);
  EXPECT_EQ(std::string(bank.text()->first), "Banque.");

  Recruiter bar = Recruiter::make(assets);
  EXPECT_EQ(bar.menu_texts.at(185), "Appeler");
  bar.open("Eda", {});
  EXPECT_EQ(std::string(bar.text()->first), "Bienvenue au bar.");

  // A new warrior of the sample: level 2 at 10 experience, and its skill
  // panel's bonus of 5 to attack at 10 points in tree 15.
  Member m = Member::make(given_name(assets, false, 0), false, 1, field::Appearance::initial());
  m.exp = 10;
  m.skills.trees[15] = 10;
  const PartyTables& t = tables(assets);
  EXPECT_EQ(level(t, m), 2U);
  EXPECT_EQ(fighter(t, m).attack, 20 + 5);

  // The skill-point screen names the warrior's own tree, the fifth row.
  SkillMenu screen = SkillMenu::make(assets, {{m.name, m.vocation, m.skills}});
  input::Input confirm{input::Bindings{}};
  confirm.press(input::Action::Confirm);
  (void)screen.update(confirm);
  const SkillView view = screen.view();
  ASSERT_EQ(view.entries.size(), 6U);
  EXPECT_EQ(view.entries[4].text, "Courage  10");
}

}  // namespace
}  // namespace lumo::party
