// A companion made at the recruitment bar of the sample map by key presses,
// on the real creation screen that the field draws in its place; and the
// creation screen's figurine posed and drawn, in its stand and its finale.
#include "runtime/session/creation_view.hpp"

#include <fstream>
#include <functional>
#include <initializer_list>
#include <iterator>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "config/language.hpp"
#include "core/utf8.hpp"
#include "runtime/field/session/field_scene.hpp"
#include "runtime/map/treasure.hpp"
#include "runtime/save/save.hpp"
#include "support/asset_tree.hpp"
#include "support/chara_writer.hpp"
#include "support/creation_pictures.hpp"
#include "support/fake_font.hpp"
#include "support/fake_gpu.hpp"
#include "support/nitro_animation_writer.hpp"
#include "support/sample_field.hpp"
#include "support/sample_models.hpp"
#include "support/table_store.hpp"
#include "support/temp_dir.hpp"

namespace lumo::session {
namespace {

using input::Action;
using party::charamake::Phase;

constexpr float DT = 1.0F / 30.0F;

class BarCreationOnTheField : public ::testing::Test {
 protected:
  void SetUp() override {
    config::apply_language(config::Language::builtin(config::Lang::Fr));
    test::Files mods;
    test::add_line(mods, 1, "<LUIDA>");
    test::write_assets(dir_.path() / "mods", test::AssetMode::Folder, mods);
    assets_.emplace(test::open_sample(dir_.path() / "mods").value());
    auto scene =
        field::load_field_scene({gpu_, *assets_, font_, textures_, false, look_, name_, nullptr, std::nullopt, {}});
    ASSERT_TRUE(scene) << scene.error().to_string();
    scene_ = std::move(*scene);
    // In front of character 1, who keeps the bar.
    impl().field().place().position = {1.0F, 0.0F, 0.0F};
    impl().field().place().facing = 0.0F;
  }
  field::FieldSceneImpl& impl() { return dynamic_cast<field::FieldSceneImpl&>(*scene_); }
  const std::optional<party::Recruiter>& bar() { return impl().explore().talk.desk.recruiter; }
  void frame(std::initializer_list<Action> keys = {}) {
    input::Input in{input::Bindings{}};
    for (const Action a : keys) in.press(a);
    (void)scene_->update(gpu_, textures_, in, DT);
  }
  // One frame with what the platform put into the input.
  void desktop(const std::function<void(input::Input&)>& events) {
    input::Input in{input::Bindings{}};
    events(in);
    (void)scene_->update(gpu_, textures_, in, DT);
  }
  // Presses `keys` each frame until `done` holds, at most `most` frames.
  void until(const std::function<bool()>& done, std::initializer_list<Action> keys, int most = 120) {
    for (int f = 0; f < most && !done(); ++f) frame(keys);
  }

  test::TempDir dir_;
  std::optional<Assets> assets_;
  lumo::testing::FakeGpu gpu_;
  gfx::Textures textures_;
  lumo::testing::FakeFont font_;
  field::Appearance look_ = field::Appearance::initial();
  std::string name_ = "Ayla";
  std::unique_ptr<FieldScene> scene_;
};

// Each frame of the open bar draws its roll (the sex and name of a stranger
// it offers) from the field's one generator: the rolls differ from frame to
// frame, and replaying the generator gives them again.
TEST_F(BarCreationOnTheField, TheBarDrawsAFreshRollFromTheFieldsGeneratorEachFrame) {
  frame({Action::Confirm});
  frame();
  ASSERT_TRUE(bar());
  const std::uint64_t before = impl().field().rng().state;
  frame();
  ASSERT_TRUE(bar());
  map::treasure::Rng replay{before};
  (void)replay.below(1U << 20U);
  EXPECT_EQ(impl().field().rng().state, replay.state) << "one draw a frame";
}

TEST_F(BarCreationOnTheField, ACompanionMadeByKeysJoinsThePartyAndKeepsItThroughTheJournal) {
  frame({Action::Confirm});
  frame();
  ASSERT_TRUE(bar());
  EXPECT_FALSE(scene_->recruiting());
  // The main menu, then its second row: a new companion, of the second vocation.
  until([&] { return bar()->menu.has_value(); }, {Action::Confirm});
  ASSERT_TRUE(bar()->menu);
  frame({Action::Down});
  frame({Action::Confirm});
  until([&] { return bar()->menu && bar()->menu->kind == party::recruiter::After::VocationList; }, {Action::Confirm});
  ASSERT_TRUE(bar()->menu);
  frame({Action::Down});
  until([&] { return bar()->making.has_value(); }, {Action::Confirm}, 3);
  ASSERT_TRUE(bar()->making) << "the creation screen is made on the field";

  // The field shows the creation instead of the map: its menus and its figurine.
  ASSERT_TRUE(scene_->recruiting());
  CreationDrawing* shown = scene_->creation();
  ASSERT_NE(shown, nullptr);
  gfx::Frame f;
  gfx::Sprites sprites;
  shown->view(gpu_, font_, textures_, 0, sprites);
  shown->draw_3d(f, 1024, 768);
  EXPECT_FALSE(sprites.empty());
  EXPECT_NE(f.view_proj, glm::mat4(1.0F)) << "the figurine's camera is set";

  const auto flow = [&]() -> const party::charamake::CharaMake& {
    return dynamic_cast<BarCreation&>(*bar()->making->screen).run().creation().flow;
  };
  // Seven pages of choices, then the name typed on the desktop's keyboard:
  // the proposed name rubbed out, "Léa" typed, the on-screen keyboard's end
  // key (three rows down and four keys right of "a"), then "Oui".
  for (int k = 0; k < 7; ++k) frame({Action::Confirm});
  ASSERT_EQ(flow().page, party::charamake::Page::Name);
  const std::size_t proposed = core::code_points(flow().name).size();
  ASSERT_GT(proposed, 0U);
  for (std::size_t k = 0; k < proposed; ++k)
    desktop([](input::Input& in) { in.key_event(input::Key::Backspace, true); });
  EXPECT_EQ(flow().name, "");
  EXPECT_EQ(flow().page, party::charamake::Page::Name);
  desktop([](input::Input& in) { in.add_text("Léa<"); });
  EXPECT_EQ(flow().name, "Léa") << "\"<\" would open a tag in the bar's messages";
  for (int k = 0; k < 3; ++k) frame({Action::Down});
  for (int k = 0; k < 4; ++k) frame({Action::Right});
  frame({Action::Confirm});
  EXPECT_EQ(flow().phase, Phase::Question);
  frame({Action::Confirm});
  EXPECT_EQ(flow().phase, Phase::Leaving);
  until([&] { return !bar()->making; }, {}, 60);
  ASSERT_FALSE(bar()->making);
  EXPECT_EQ(scene_->creation(), nullptr);
  ASSERT_EQ(impl().field().saved().roster.size(), 1U);
  const party::Member made = impl().field().saved().roster[0];
  EXPECT_EQ(made.vocation, 2U);
  EXPECT_EQ(made.name, "Léa");

  // "Yes" to joining.
  until([&] { return !impl().field().saved().party.empty(); }, {Action::Confirm});
  ASSERT_EQ(impl().field().saved().party.size(), 1U);
  EXPECT_TRUE(impl().field().saved().roster.empty());
  EXPECT_EQ(impl().field().saved().party[0], made);

  const auto file = dir_.path() / "journal.json";
  ASSERT_TRUE(save::write_to(file, impl().field().snapshot()));
  std::ifstream in(file, std::ios::binary);
  const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  const auto back = save::parse(std::string_view(text));
  ASSERT_TRUE(back) << back.error().to_string();
  ASSERT_EQ(back->party.size(), 1U);
  EXPECT_EQ(back->party[0], made);
}

}  // namespace
}  // namespace lumo::session

namespace lumo::session {
namespace {

// A creation screen's tree: the figurine pieces of the hero's first look, the
// skeleton "d_b000" with a 20-frame `start`, the wings and the effect.
test::Files creation_tree() {
  test::Files files;
  const std::string dir = "data/pack_crv/chara_pd.gp2";
  const std::vector<std::string> bones{"root", "p_b000", "waist", "chest", "head", "arm0L", "arm0R", "leg0L", "leg0R"};
  files[dir + "/d_b007.nsbmd"] = test::upright_model(bones, 6.0F, 12.0F, {31, 31, 0});
  for (const char* piece : {"d_p215", "d_h000a", "d_f000", "d_f004"})
    files[fmt::format("{}/{}.nsbmd", dir, piece)] = test::upright_model({"root"}, 1.0F, 1.0F, {31, 0, 0});
  files[dir + "/d_b000.nsbmd"] = test::upright_model({"root", "d_b000", "waist"}, 6.0F, 14.0F, {0, 0, 31});
  files[dir + "/md0200109_start.chr/md0200109_start.nsbca"] = test::bca0_file({{.name = "start", .frames = 20}});
  files[dir + "/d_hane.nsbmd"] = test::upright_model({"root"}, 8.0F, 4.0F, {31, 31, 31});
  files[dir + "/d_hane_109.chr/start.nsbca"] = test::still_animation("start", 1);
  files["data/effect/ev999993000.chr/ev999993000.nsbmd"] = test::upright_model({"root"}, 2.0F, 2.0F, {0, 31, 0});
  files["data/effect/ev999993000.chr/0.nsbca"] = test::still_animation("0", 1);
  return files;
}

class CreationFinale : public ::testing::Test {
 protected:
  void SetUp() override {
    config::apply_language(config::Language::builtin(config::Lang::Fr));
    auto made = CreationRun::make(gpu_, store_.assets(), textures_, {});
    ASSERT_TRUE(made) << made.error().to_string();
    run_ = std::move(*made);
  }
  void frame(float dt) { (void)run_->update(input::Input{input::Bindings{}}, dt); }

  test::TableStore store_{creation_tree()};
  lumo::testing::FakeGpu gpu_;
  gfx::Textures textures_;
  std::unique_ptr<CreationRun> run_;
};

TEST_F(CreationFinale, TheFigurineStandsUntilTheFinaleThenTakesTheCarriedStartWithWingsAndEffect) {
  ASSERT_TRUE(run_->figure().model);
  frame(0.5F);
  EXPECT_FALSE(run_->finale()) << "nothing of the finale is loaded before it";

  auto& flow = run_->creation().flow;
  flow.phase = Phase::Finale;
  flow.phase_time = 0;
  frame(1.7F);
  ASSERT_TRUE(run_->finale());
  const Finale& fin = *run_->finale();
  ASSERT_TRUE(fin.start) << "the figurine has no `start` of its own";
  EXPECT_EQ(fin.start->start.frames, 20U);
  // root, p_b000 and waist find their counterparts; the rest have none.
  ASSERT_EQ(fin.start->bones.size(), 9U);
  EXPECT_EQ(fin.start->bones[0], 0U);
  EXPECT_EQ(fin.start->bones[1], 1U);
  EXPECT_EQ(fin.start->bones[2], 2U);
  EXPECT_EQ(fin.start->bones[3], std::nullopt);
  EXPECT_TRUE(fin.wings);
  EXPECT_TRUE(fin.effect);
  ASSERT_EQ(fin.parts.size(), 2U) << "the wings' mesh, then the effect's";

  // The plain backdrop (the tree has no upper-screen picture), the figurine,
  // then the wings and the effect, in the finale's grown view.
  gfx::Frame f;
  run_->draw_3d(f, 1600, 480);
  const std::size_t figurine = run_->figure().model->gpu_.size();
  ASSERT_EQ(f.meshes.size(), 1 + figurine + 2);
  EXPECT_EQ(f.meshes[0].mesh, &*run_->creation().backdrop);
  EXPECT_FALSE(f.meshes[0].blend);
  EXPECT_EQ(f.meshes[1 + figurine].mesh, fin.parts[0].mesh);
  EXPECT_EQ(f.meshes[1 + figurine + 1].mesh, fin.parts[1].mesh);

  // Later frames rewrite the same buffers.
  const std::size_t buffers = gpu_.meshes.size();
  for (int k = 0; k < 3; ++k) frame(1.0F / 60.0F);
  EXPECT_EQ(gpu_.meshes.size(), buffers);
}

TEST_F(CreationFinale, AStartShorterThanTwoFramesAndMissingPiecesStillRunTheFinale) {
  store_.replace("data/pack_crv/chara_pd.gp2/md0200109_start.chr/md0200109_start.nsbca",
                 test::bca0_file({{.name = "start", .frames = 1}}));
  store_.replace("data/pack_crv/chara_pd.gp2/d_hane.nsbmd", {0x42});
  auto& flow = run_->creation().flow;
  flow.phase = Phase::Finale;
  frame(2.0F);
  ASSERT_TRUE(run_->finale());
  EXPECT_TRUE(run_->finale()->start);
  EXPECT_FALSE(run_->finale()->wings) << "a model that does not read leaves the wings out";
  EXPECT_EQ(run_->finale()->parts.size(), 1U);
}

// A creation's pictures go back to the registry when it closes: a second
// creation reuses their handles and the registry does not grow.
TEST(CreationPictures, ASecondCreationDoesNotGrowTheRegistry) {
  config::apply_language(config::Language::builtin(config::Lang::Fr));
  test::Files files = creation_tree();
  files.merge(test::creation_picture_files(false, "fr", 1, 1));
  const test::TableStore store(files);
  lumo::testing::FakeGpu gpu;
  gfx::Textures textures;
  std::size_t first = 0;
  for (int round = 0; round < 3; ++round) {
    auto made = CreationRun::make(gpu, store.assets(), textures, {});
    ASSERT_TRUE(made) << made.error().to_string();
    const auto& screens = (*made)->creation().screens;
    ASSERT_TRUE(screens.main_back);
    ASSERT_TRUE(screens.main_cursor);
    // Every page's pictures: 2 upper, 3 sex, 2 × (7 + 3 + 3) per sex, 3 × 2 colours and 7 on the
    // name page, whose background and capital keyboard are loaded apart.
    EXPECT_EQ(party::texture_ids(screens).size(), 44U);
    if (round == 0) first = textures.size();
    EXPECT_EQ(textures.size(), first) << "round " << round;
    made->reset();
  }
  // Released pictures drop their GPU textures; the figurine's stay for the next creation.
  EXPECT_EQ(gpu.released.size(), 3 * 44U);
}

}  // namespace
}  // namespace lumo::session
