// The field menu's sprite lists of one frame: the menu's view of four
// members and a bag of 99 pairs, drawn on a 1280 × 960 window (texts cached
// by the texture registry, as from the second frame of the game on).
#include <benchmark/benchmark.h>

#include "config/language.hpp"
#include "runtime/party/menu/field_menu.hpp"
#include "runtime/session/menu_view.hpp"
#include "support/fake_font.hpp"
#include "support/fake_gpu.hpp"
#include "support/menu_fixture.hpp"

namespace {

namespace party = lumo::party;
namespace session = lumo::session;
namespace gfx = lumo::gfx;

void draw_frame(benchmark::State& state, std::string_view keys) {
  lumo::config::apply_language(lumo::config::Language::builtin(lumo::config::Lang::Fr));
  const party::MenuData data = lumo::test::menu_fixture_sized(4, 99, 20);
  party::FieldMenu menu = party::FieldMenu::make();
  lumo::test::drive(menu, data, keys);
  lumo::testing::FakeGpu gpu;
  lumo::testing::FakeFont font;
  gfx::Textures textures;
  session::MenuSkin skin;
  skin.black = textures.add(gpu, gfx::Image{1, 1, {0, 0, 0, 255}}, false);
  skin.white = textures.white(gpu);
  skin.cursor = skin.white;
  for (auto _ : state) {
    session::FieldMenuView view{menu.view(data), data.gold, {}};
    for (const party::MenuMember& m : data.members)
      view.party.push_back({m.name, m.hp, m.max_hp, m.mp, m.level, m.max_mp});
    gfx::Sprites sprites;
    session::draw_menu(sprites, textures, gpu, font, skin, view, 1280, 960, 1.0F, {"Entrée", "Échap", "M", "Tab"},
                       false);
    textures.end_frame(gpu);
    benchmark::DoNotOptimize(sprites);
  }
}

void BM_FieldMenuMainPage(benchmark::State& state) { draw_frame(state, ""); }
BENCHMARK(BM_FieldMenuMainPage)->Unit(benchmark::kMicrosecond);

// The bag's common items: a paged list with its panel.
void BM_FieldMenuBagPage(benchmark::State& state) { draw_frame(state, "CUCC"); }
BENCHMARK(BM_FieldMenuBagPage)->Unit(benchmark::kMicrosecond);

// The equipment screen of the first member, the cursor in the item grid.
void BM_FieldMenuEquipmentScreen(benchmark::State& state) { draw_frame(state, "DCCD"); }
BENCHMARK(BM_FieldMenuEquipmentScreen)->Unit(benchmark::kMicrosecond);

}  // namespace
