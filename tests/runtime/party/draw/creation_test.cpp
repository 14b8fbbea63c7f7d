/*
 * Checks how the character creation scene is built and how its backdrop is drawn, without a real
 * graphics device. A figurine source that succeeds or fails on request shows the order in which
 * loading falls back and which error comes out. The second test writes straight into the flow held
 * by the Creation, then reads the quad computed from it. The last step goes through the fake GPU,
 * where the stored vertices can be compared.
 */
#include "runtime/party/draw/creation.hpp"

#include <cmath>

#include <gtest/gtest.h>

#include "config/language.hpp"
#include "support/fake_gpu.hpp"
#include "support/table_store.hpp"

namespace lumo::party {
namespace {

// Each loader counts the call before it decides the outcome, so failed attempts show in the
// counters too.
class Figure final : public charamake::FigureSource {
 public:
  explicit Figure(bool own, bool body) : own_(own), body_(body) {}
  core::Result<void> rebuild(const field::Appearance&) override {
    ++loads;
    if (own_) return {};
    return std::unexpected(core::Error("pas de figurine"));
  }
  core::Result<void> load_body(const field::Appearance&) override {
    ++bodies;
    if (body_) return {};
    return std::unexpected(core::Error("pas de corps"));
  }
  int loads = 0;
  int bodies = 0;

 private:
  bool own_;
  bool body_;
};

TEST(Creation, BuildsTheStartStateWithWhatTheFilesGive) {
  config::apply_language(config::Language::builtin(config::Lang::Fr));
  const test::TableStore store({});
  testing::FakeGpu gpu;
  gfx::Textures textures;
  Figure figure(true, true);
  auto made = make_creation(gpu, store.assets(), textures, figure, true, 3, true, "Ines", "fr");
  ASSERT_TRUE(made) << made.error().to_string();
  EXPECT_EQ(figure.loads, 2);
  // Without the upper screen's picture the backdrop is plain, behind the figurine.
  ASSERT_TRUE(made->backdrop);
  EXPECT_EQ(backdrop_now(*made)[0].color, (std::array<float, 4>{0.0F, 0.0039F, 0.0072F, 1.0F}));
  EXPECT_FALSE(made->flow.keyboard);
  EXPECT_EQ(made->flow.name, "Ines");
  EXPECT_EQ(made->flow.cursor, 1U);
  EXPECT_EQ(made->flow.look.body, 305U);  // the recruit's preview outfit
  EXPECT_EQ(made->flow.page, charamake::Page::Sex);

  // A failing rebuild is not fatal: load_body is tried in its place, and the two calls counted
  // show that this holds for both loads of a build.
  Figure body_only(false, true);
  EXPECT_TRUE(make_creation(gpu, store.assets(), textures, body_only, false, 0, false, "", "fr"));
  EXPECT_EQ(body_only.bodies, 2);
  Figure none(false, false);
  const auto failed = make_creation(gpu, store.assets(), textures, none, false, 0, false, "", "fr");
  ASSERT_FALSE(failed);
  // When both loaders fail, the error handed back is the one from load_body, not the earlier one
  // from rebuild. A single rebuild shows that the build stops at the first figure it can't load.
  EXPECT_EQ(failed.error().to_string(), "pas de corps");
  EXPECT_EQ(none.loads, 1);
}

// The backdrop darkens with the fade after "Oui" and over the finale's first
// 0.6 s, and follows the camera; a NaN time leaves it lit.
TEST(Creation, TheBackdropFollowsTheCameraAndDarkens) {
  const test::TableStore store({});
  testing::FakeGpu gpu;
  gfx::Textures textures;
  Figure figure(true, true);
  auto made = make_creation(gpu, store.assets(), textures, figure, false, 0, false, "", "fr");
  ASSERT_TRUE(made);
  Creation& c = *made;
  struct Row {
    charamake::Phase phase;
    float phase_time;
    bool fade;
    float fade_time;
    float lit;
  };
  // The factor is one minus the elapsed share: 0.3 s of 0.6 s leaves 0.5, and 2.0 s is held at 0
  // instead of going negative.
  const Row rows[] = {
      {charamake::Phase::Choosing, 0.0F, false, 0.0F, 1.0F},
      {charamake::Phase::Choosing, 0.0F, true, 0.75F, 0.5F},  // 45 frames of 90
      {charamake::Phase::Finale, 0.3F, false, 0.0F, 0.5F},
      {charamake::Phase::Finale, 2.0F, false, 0.0F, 0.0F},
      {charamake::Phase::Finale, std::nanf(""), false, 0.0F, 1.0F},
  };
  // One Creation serves all rows, so each row sets all four fields; otherwise a fade from the row
  // before would carry over.
  for (const Row& r : rows) {
    c.flow.phase = r.phase;
    c.flow.phase_time = r.phase_time;
    c.flow.fade_running = r.fade;
    c.flow.fade_time = r.fade_time;
    const auto quad = backdrop_now(c);
    // Blue is compared because the plain colour's red is 0 and would match under any factor. Alpha
    // stays at 1: the quad darkens and does not become transparent.
    EXPECT_FLOAT_EQ(quad[0].color[2], BACKDROP_PLAIN[2] * r.lit) << r.phase_time;
    EXPECT_FLOAT_EQ(quad[0].color[3], 1.0F);
  }
  // The camera moves and the quad's buffer is rewritten in place.
  const auto before = backdrop_now(c)[0].position;
  c.flow.camera[2] = {9.0F, 18.5F, 47.0F};
  c.flow.camera[3] = {9.0F, 18.5F, 0.0F};
  // Counted before the refresh, so that a newly created mesh would be noticed.
  const std::size_t meshes = gpu.meshes.size();
  refresh_backdrop(c, gpu);
  EXPECT_EQ(gpu.meshes.size(), meshes);
  // Handles of the fake GPU count from 1, hence the minus one to index its list.
  const auto& stored = gpu.meshes.at(c.backdrop->handle - 1).vertices;
  EXPECT_NE(stored[0].position, before);
}

}  // namespace
}  // namespace lumo::party
