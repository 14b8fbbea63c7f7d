/*
 * Checks the loaders that turn game files into interface textures, using small stores written for
 * each test and, at the end, a whole extracted sample cartridge. Each loader reads from an Assets
 * store, uploads through the fake GPU and returns ids from Textures. A picture that cannot be
 * loaded leaves its result empty and adds a line to MissingPictures, so loading goes on and the
 * caller can report everything together. That list is an optional argument, and some calls here
 * leave it out.
 */
#include "runtime/gfx/ui_pictures.hpp"

#include <gtest/gtest.h>

#include "config/game_folder.hpp"
#include "extract/extract.hpp"
#include "runtime/translation.hpp"
#include "support/fake_gpu.hpp"
#include "support/recording_reporter.hpp"
#include "support/sample_pictures.hpp"
#include "support/sample_rom.hpp"
#include "test_assets.hpp"

namespace lumo::gfx {
namespace {

using Buffer = std::vector<std::uint8_t>;
using Files = std::map<std::string, Buffer>;
using lumo::test::add_tile_picture;
using lumo::test::cell_pack;
using lumo::test::white_sheet;
using test_support::TestAssets;
using testing::FakeGpu;

// The code that "<LG>" stands for.
std::string lg() { return std::string(language_code()); }

TEST(UiPictures, PacPictureByNameOrTheLargestBlock) {
  lumo::test::PacWriter pac;
  add_tile_picture(pac, "logo");
  const TestAssets store({{"data/ani/title.pac", pac.build()}});
  FakeGpu gpu;
  Textures textures;
  MissingPictures missing;
  EXPECT_EQ(load_pac_texture(store.assets, gpu, textures, "data/ani/title.pac", "logo", &missing), 0u);
  // With no name given the largest picture is taken. It is the same one as before, yet it gets a
  // new id: this loader does not look for an earlier copy.
  EXPECT_EQ(load_pac_texture(store.assets, gpu, textures, "data/ani/title.pac", std::nullopt, &missing), 1u);
  EXPECT_EQ(textures.get(1).width, 8u);
  EXPECT_EQ(gpu.textures[0].rgba[0], 255);  // red
  EXPECT_FALSE(load_pac_texture(store.assets, gpu, textures, "data/ani/none.pac", "logo", &missing));
  EXPECT_EQ(missing.entries(), (std::vector<std::string>{"data/ani/none.pac (logo)"}));
  // The failed load above must not leave a texture behind.
  EXPECT_EQ(textures.size(), 2u);
}

TEST(UiPictures, WindowFrameIsWholeOrAbsent) {
  Files files;
  for (int n = 0; n < 8; ++n) files["data/ani/win" + std::to_string(n) + ".spr"] = white_sheet(2);
  FakeGpu gpu;
  {
    const TestAssets store(files);
    Textures textures;
    const auto frame = load_window_frames(store.assets, gpu, textures);
    ASSERT_TRUE(frame);
    EXPECT_EQ((*frame)[7], 7u);
    // Eight sheets of two images would give 16 textures if the whole sheets were uploaded.
    EXPECT_EQ(textures.size(), 8u);  // the first image of each sheet only
  }
  files.erase("data/ani/win3.spr");
  // One sheet is absent and another is unreadable. Both must be listed, so the loader has to go on
  // after the first failure, even though the frame is already lost.
  files["data/ani/win5.spr"] = Buffer{1, 2, 3};
  const TestAssets store(files);
  Textures textures;
  MissingPictures missing;
  EXPECT_FALSE(load_window_frames(store.assets, gpu, textures, &missing));
  EXPECT_EQ(missing.entries(), (std::vector<std::string>{"data/ani/win3.spr", "data/ani/win5.spr"}));
}

TEST(UiPictures, EquipmentTabsAndSortsByName) {
  lumo::test::PacWriter pac;
  add_tile_picture(pac, "eq_tab_weqpon");
  add_tile_picture(pac, "eq_sort_can");
  const TestAssets store({{"data/ani/bg_eq.gp2/bg_eq_" + lg() + ".pac", pac.build()}});
  FakeGpu gpu;
  Textures textures;
  MissingPictures missing;
  const auto tabs = equipment_tabs(store.assets, gpu, textures, &missing);
  EXPECT_TRUE(tabs[0]);
  // The pac reader stands in the largest picture for a name it lacks, so every tab loads here.
  const auto sorts = sort_buttons(store.assets, gpu, textures, &missing);
  EXPECT_TRUE(sorts[3]);

  const TestAssets empty(Files{});
  const auto none = equipment_tabs(empty.assets, gpu, textures, &missing);
  for (const auto& tab : none) EXPECT_FALSE(tab);
  // The entry keeps the <LG> placeholder instead of the language code, so the expected text is the
  // same in any language. The last entry belongs to the last tab tried.
  EXPECT_EQ(missing.entries().back(), "data/ani/bg_eq.gp2/bg_eq_<LG>.pac (eq_tab_accessory)");
}

TEST(UiPictures, EquipmentCursorNeedsAllFour) {
  // The names are "eq_curs" followed by the base plus 1 to 4. Base 10 needs 11 to 14 and 13 is
  // left out, so it yields nothing rather than three corners; base 20 has none at all.
  const SpriteSet sprites{{"eq_curs1", 1},   {"eq_curs2", 2},   {"eq_curs3", 3},  {"eq_curs4", 4},
                          {"eq_curs11", 11}, {"eq_curs12", 12}, {"eq_curs14", 14}};
  EXPECT_EQ(equipment_cursor(sprites, 0), (std::array<TexId, 4>{1, 2, 3, 4}));
  EXPECT_FALSE(equipment_cursor(sprites, 10));
  EXPECT_FALSE(equipment_cursor(sprites, 20));
}

TEST(UiPictures, SpriteSetOfLabelledCells) {
  const TestAssets store({{"data/ani/spr_eq.pac", cell_pack(3, {"eq_curs1", "eq_curs2", "eq_e_mark_fr"})}});
  FakeGpu gpu;
  Textures textures;
  const SpriteSet set = load_sprite_set(store.assets, gpu, textures, "data/ani/spr_eq.pac");
  ASSERT_EQ(set.size(), 3u);
  EXPECT_EQ(textures.get(set.at("eq_e_mark_fr")).width, 8u);
  // A file that is not there gives an empty set, so callers need no separate error path.
  EXPECT_TRUE(load_sprite_set(store.assets, gpu, textures, "data/ani/none.pac").empty());
}

TEST(UiPictures, TmuoCells) {
  FakeGpu gpu;
  {
    // The bank holds four cells and more are asked for, so the first four load and the fifth stays
    // empty without spoiling the others.
    const TestAssets store({{"data/ani/tmuo.gp2/tmuo_" + lg() + ".pac", cell_pack(4, {})}});
    Textures textures;
    const auto cells = tmuo_cells(store.assets, gpu, textures);
    for (std::size_t i = 0; i < 4; ++i) EXPECT_TRUE(cells[i]) << i;
    EXPECT_FALSE(cells[4]);  // the bank has four cells
    EXPECT_EQ(gpu.textures.back().rgba[0], 255);
  }
  const TestAssets store({{"data/ani/tmuo.gp2/tmuo_" + lg() + ".pac", cell_pack(5, {}, true, false)}});
  Textures textures;
  MissingPictures missing;
  for (const auto& cell : tmuo_cells(store.assets, gpu, textures, &missing)) EXPECT_FALSE(cell);
  // All cells come from one file, so its failure is listed once and not once per cell.
  EXPECT_EQ(missing.entries().size(), 1u);
}

TEST(UiPictures, Breakables) {
  // One model and one animation are supplied, each away from index 0, so a result stored in the
  // wrong slot is noticed.
  const TestAssets store({{"data/bin/icon.nsarc/T00GDS02.nsbmd", lumo::test::plain_model_file()},
                          {"data/bin/icon.nsarc/taru_01.spr", white_sheet(3, 16, 8)}});
  FakeGpu gpu;
  Textures textures;
  MissingPictures missing;
  const Breakables props = breakables(gpu, store.assets, textures, &missing);
  EXPECT_FALSE(props.models[0]);
  ASSERT_TRUE(props.models[1]);
  EXPECT_EQ(props.models[1]->size(), 1u);
  ASSERT_TRUE(props.animations[2]);
  // The sheet has three images of 16 x 8 pixels. They become the first three textures, in sheet
  // order, and the size is that of one image.
  EXPECT_EQ(props.animations[2]->frames, (std::vector<TexId>{0, 1, 2}));
  EXPECT_EQ(props.animations[2]->width, 16u);
  EXPECT_EQ(props.animations[2]->height, 8u);
  EXPECT_FALSE(props.animations[3]);
  // Every prop that did not load has its own entry, six beside the two that did.
  EXPECT_EQ(missing.entries().size(), 6u);
}

TEST(UiPictures, MissingReportIsOneLine) {
  MissingPictures missing;
  char buffer[256] = {};
  // fmemopen lets the report write into the array as if it were a file, so the exact text can be
  // compared.
  std::FILE* out = fmemopen(buffer, sizeof buffer, "w");
  // An empty list must print nothing, not even the heading: the expected text holds a single line
  // from the second call.
  missing.report(out);
  missing.add("a.spr");
  missing.add("b.pac (x)");
  missing.report(out);
  // Closing flushes the stream, so it has to come before the buffer is compared.
  std::fclose(out);
  EXPECT_STREQ(buffer, "images absentes : a.spr, b.pac (x)\n");
}

TEST(UiPictures, EveryPictureOfTheExtractedSampleCartridge) {
  config::test::GameFolder game;
  lumo::test::RecordingReporter report;
  ASSERT_TRUE(extract::extract_rom(lumo::test::sample_rom_with_texts(), game.path() / "build/extracted",
                                   {.unpack = true, .pack = true, .raw_fs = false}, report));
  // This relative path has to lead into the game folder, where the extraction above wrote its
  // output.
  auto assets = Assets::create("build/extracted/assets");
  ASSERT_TRUE(assets) << assets.error().to_string();
  FakeGpu gpu;
  Textures textures;
  MissingPictures missing;
  EXPECT_TRUE(load_window_frames(*assets, gpu, textures, &missing));
  for (const auto& tab : equipment_tabs(*assets, gpu, textures, &missing)) EXPECT_TRUE(tab);
  for (const auto& sort : sort_buttons(*assets, gpu, textures, &missing)) EXPECT_TRUE(sort);
  const SpriteSet sprites = load_sprite_set(*assets, gpu, textures, "data/ani/spr_eq.pac", &missing);
  // All three cursor sets must be complete here, as a single absent name would empty its set.
  for (const int base : {0, 10, 20}) EXPECT_TRUE(equipment_cursor(sprites, base)) << base;
  EXPECT_TRUE(sprites.contains("eq_e_mark_" + lg()));
  for (const auto& cell : tmuo_cells(*assets, gpu, textures, &missing)) EXPECT_TRUE(cell);
  const Breakables props = breakables(gpu, *assets, textures, &missing);
  for (const auto& model : props.models) EXPECT_TRUE(model);
  for (const auto& animation : props.animations) EXPECT_TRUE(animation && animation->frames.size() == 4);
  // The streamed part runs only when the check fails, so front() is not called on an empty list.
  EXPECT_TRUE(missing.entries().empty()) << missing.entries().front();
}

}  // namespace
}  // namespace lumo::gfx
