/*
 * Checks how make_creation builds the start state of character creation, using a fake GPU and a
 * store with no files. The figure source is a test class whose two flags decide whether rebuilding
 * the figure and loading a plain body succeed, and whose counters show which of them was called.
 */
#include "runtime/party/creation.hpp"

#include <gtest/gtest.h>

#include "config/language.hpp"
#include "support/fake_gpu.hpp"
#include "support/table_store.hpp"

namespace lumo::party {
namespace {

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
  // The store is empty, so there is no backdrop; that leaves the state without one and is not an
  // error.
  EXPECT_FALSE(made->backdrop);
  EXPECT_FALSE(made->flow.keyboard);
  EXPECT_EQ(made->flow.name, "Ines");
  EXPECT_EQ(made->flow.cursor, 1U);
  EXPECT_EQ(made->flow.look.body, 305U);  // the recruit's preview outfit
  EXPECT_EQ(made->flow.page, charamake::Page::Sex);

  // When rebuild fails, load_body takes its place, so a source that has only the body is still
  // enough.
  Figure body_only(false, true);
  EXPECT_TRUE(make_creation(gpu, store.assets(), textures, body_only, false, 0, false, "", "fr"));
  EXPECT_EQ(body_only.bodies, 2);
  Figure none(false, false);
  const auto failed = make_creation(gpu, store.assets(), textures, none, false, 0, false, "", "fr");
  ASSERT_FALSE(failed);
  // With both ways failing, the error that comes out is the one from load_body, the last tried.
  EXPECT_EQ(failed.error().to_string(), "pas de corps");
  // A single attempt, against two on success: creation stops at the first figure it cannot load.
  EXPECT_EQ(none.loads, 1);
}

}  // namespace
}  // namespace lumo::party
