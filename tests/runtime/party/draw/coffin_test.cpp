/*
 * Checks that a coffin model is loaded once and then posed into several slots, each with meshes of
 * its own that are reused from frame to frame and handed to the frame for drawing. A missing or
 * unreadable model gives no coffin.
 */
#include "runtime/party/draw/coffin.hpp"

#include <glm/gtc/matrix_transform.hpp>
#include <gtest/gtest.h>

#include "support/bmd0_writer.hpp"
#include "support/fake_gpu.hpp"
#include "support/map_writer.hpp"
#include "support/table_store.hpp"

namespace lumo::party {
namespace {

TEST(Coffin, ThreeSlotsMakeTheirMeshesOnce) {
  const test::TableStore store({{"data/bin/icon.nsarc/kanoke.nsbmd", test::bmd0_file({test::flat_model()})}});
  testing::FakeGpu gpu;
  gfx::Textures textures;
  auto coffin = Coffin::load(gpu, store.assets(), textures);
  ASSERT_TRUE(coffin);
  ASSERT_EQ(coffin->groups().size(), 1U);
  EXPECT_EQ(coffin->groups()[0].vertices.size(), 6U);
  EXPECT_EQ(coffin->groups()[0].texture, textures.white(gpu));
  std::array<CoffinMeshes, 3> slots;
  for (int frame = 0; frame < 5; ++frame) {
    for (std::size_t s = 0; s < slots.size(); ++s)
      coffin->pose(gpu, glm::translate(glm::mat4(1.0F), glm::vec3(static_cast<float>(s) * 10.0F, 0, frame)), slots[s]);
  }
  // Fifteen poses leave three meshes: a slot's first pose creates its mesh, and later ones update
  // it without releasing anything.
  EXPECT_EQ(gpu.meshes.size(), 3U);
  EXPECT_TRUE(gpu.released_meshes.empty());
  // The fake's handles count from 1, hence the minus one. Slot 2 was last moved by 2 * 10 = 20 in
  // x and 4 in z; poses that added up would give 0+1+2+3+4 = 10 in z.
  const auto& placed = gpu.meshes.at(slots[2][0].mesh.handle - 1).vertices;
  EXPECT_FLOAT_EQ(placed[0].position[0], coffin->groups()[0].vertices[0].position[0] + 20.0F);
  EXPECT_FLOAT_EQ(placed[0].position[2], coffin->groups()[0].vertices[0].position[2] + 4.0F);
  gfx::Frame f;
  for (const auto& slot : slots) Coffin::draw(slot, f, textures);
  ASSERT_EQ(f.meshes.size(), 3U);
  // The frame holds a pointer to the slot's own mesh, so the slots must outlive it.
  EXPECT_EQ(f.meshes[1].mesh, &slots[1][0].mesh);
  EXPECT_FALSE(f.meshes[1].blend);

  const test::TableStore none({});
  EXPECT_FALSE(Coffin::load(gpu, none.assets(), textures));
  const test::TableStore broken({{"data/bin/icon.nsarc/kanoke.nsbmd", {1, 2, 3, 4}}});
  EXPECT_FALSE(Coffin::load(gpu, broken.assets(), textures));
}

}  // namespace
}  // namespace lumo::party
