/*
 * Checks that load_camera_rig reads a model from a named folder, finds its eye and target nodes,
 * and gives no rig when that cannot be done.
 */
#include "runtime/party/draw/camera_rig.hpp"

#include <gtest/gtest.h>

#include "support/bmd0_writer.hpp"
#include "support/table_store.hpp"

namespace lumo::party {
namespace {

std::vector<std::uint8_t> rig_model(std::vector<std::string> names) {
  test::ModelDesc m;
  for (auto& n : names) m.nodes.push_back({.name = std::move(n)});
  // One default entry for each node, so both lists keep the same length.
  m.inverse_binds.resize(m.nodes.size());
  m.render_commands = {0x06, 0, 0, 0, 0x01};
  return test::bmd0_file({m});
}

TEST(CameraRig, FindsTheEyeAndTheTarget) {
  const test::TableStore store({
      {"data/rig1/rig1.nsbmd", rig_model({"lookat", "eye", "base"})},
      {"data/rig1/z.nsbmd", rig_model({"eye", "lookat"})},
      {"data/upper/rig.NSBMD", rig_model({"eye", "lookat"})},
      {"data/blind/rig.nsbmd", rig_model({"eye", "base"})},
      {"data/broken/rig.nsbmd", {1, 2, 3}},
  });
  const auto rig = load_camera_rig(store.assets(), "rig1");
  ASSERT_TRUE(rig);
  // The folder's two models list these nodes in opposite order, so the indices show that
  // rig1.nsbmd was read, not z.nsbmd, and that nodes are found by name.
  EXPECT_EQ(rig->eye, 1U);
  EXPECT_EQ(rig->lookat, 0U);
  EXPECT_EQ(rig->objects.size(), 3U);
  EXPECT_EQ(rig->rest_world.size(), rig->rest_parents.size());
  // In turn: an upper-case extension, no lookat node, bytes that are no model, and an absent
  // folder.
  EXPECT_FALSE(load_camera_rig(store.assets(), "upper"));
  EXPECT_FALSE(load_camera_rig(store.assets(), "blind"));
  EXPECT_FALSE(load_camera_rig(store.assets(), "broken"));
  EXPECT_FALSE(load_camera_rig(store.assets(), "missing"));
}

}  // namespace
}  // namespace lumo::party
