/*
 * Checks the lookups that an import of a handheld save needs from the game files: map codes,
 * arrival points, chest keys and item looks. The files come from an in-memory table, which a test
 * can alter or leave nearly empty to see that answers turn into nullopt instead of errors. The
 * last test runs a whole import over the same files and finds those answers again in the resulting
 * journal.
 */
#include "runtime/save/save_world.hpp"

#include <gtest/gtest.h>

#include "config/language.hpp"
#include "runtime/save/dssave.hpp"
#include "runtime/save/save.hpp"
#include "support/ds_save_writer.hpp"
#include "support/save_world_files.hpp"
#include "support/table_store.hpp"

namespace lumo::save {
namespace {

// The item data table is the French one.
class GameSaveWorld : public ::testing::Test {
 protected:
  void SetUp() override { config::apply_language(config::Language::builtin(config::Lang::Fr)); }
};

TEST_F(GameSaveWorld, AnswersFromTheGameFiles) {
  const test::TableStore store(test::save_world_files());
  const save::GameSaveWorld world = item_names(store.assets());
  EXPECT_EQ(world.map_code_of(1900), "M01");
  EXPECT_EQ(world.map_code_of(50), "M50");
  EXPECT_EQ(world.map_code_of(7), std::nullopt);

  const auto arrival = world.arrival("M01");
  ASSERT_TRUE(arrival);
  EXPECT_EQ(arrival->first, (std::array<float, 3>{10, 2.5F, -3}));
  EXPECT_EQ(arrival->second, 0.25F);
  EXPECT_EQ(world.arrival("M50"), std::nullopt);  // no map folder

  // Chests only, the first table listing a spot number deciding.
  const std::pair<std::uint32_t, std::optional<std::uint32_t>> chests[] = {
      {3, 0x80003}, {4, std::nullopt}, {9, 0x90009}, {5, std::nullopt}};
  // The keys found carry the asked number in their low 16 bits: 0x80003 for 3, 0x90009 for 9.
  for (const auto& [n, key] : chests) EXPECT_EQ(world.chest_of(n), key) << n;

  // One item has two looks, chosen by the flag; the import below, with `female` set, must end up
  // with 7.
  EXPECT_EQ(world.look_of(9021, false), 5U);
  EXPECT_EQ(world.look_of(9021, true), 7U);
  EXPECT_EQ(world.look_of(9003 + 0x10000, true), 120U);  // matched by its low 16 bits
  EXPECT_EQ(world.look_of(1, false), std::nullopt);
}

TEST_F(GameSaveWorld, MissingOrBrokenFilesGiveNoAnswers) {
  auto files = test::save_world_files();
  files["data/map/M01.amdj/M01M0000.bmbl"] = {1, 2, 3};
  files["data/prm/itemdt.gp2/itemdt_fr.nat"] = {40, 0, 0};  // 40 records announced, none there
  files["data/map/maplist9.bin"] = {};
  const test::TableStore store(files);
  const save::GameSaveWorld world = item_names(store.assets());
  EXPECT_EQ(world.map_code_of(1900), std::nullopt);
  EXPECT_EQ(world.arrival("M01"), std::nullopt);
  EXPECT_EQ(world.look_of(9021, false), std::nullopt);
  // A store without any of the expected files still yields a world that can be asked.
  const test::TableStore empty({{"data/a.bin", {1}}});
  const save::GameSaveWorld none = item_names(empty.assets());
  EXPECT_EQ(none.chest_of(3), std::nullopt);
  EXPECT_EQ(none.look_of(9021, false), std::nullopt);
}

TEST_F(GameSaveWorld, AHandheldSaveImportsOverTheGameFiles) {
  const test::TableStore store(test::save_world_files());
  auto w = test::one_hero_save();
  // 530 + 3 is 533, so byte 66 after 11724 and bit 5, a value of 32.
  w.u8(0, 11724 + (530 + 3) / 8, static_cast<std::uint8_t>(1 << ((530 + 3) % 8)));  // chest 3 opened
  test::DsCharacter hero;
  hero.name = {0x12, 0x39, 0x2C};
  hero.equipment[2] = 9021;  // a face piece
  hero.female = true;
  w.character(0, 0, hero).seal(0);
  auto data = dssave::import(w.build(), 0, store.assets());
  ASSERT_TRUE(data) << data.error().to_string();
  // The place is the arrival point of M01, and the opened key is what chest_of gives for 3.
  EXPECT_EQ(data->map, "M01");
  EXPECT_EQ(data->position, (std::array<float, 3>{10, 2.5F, -3}));
  EXPECT_EQ(data->facing, 0.25F);
  EXPECT_EQ(data->opened, (std::vector<std::uint32_t>{0x80003}));
  EXPECT_EQ(data->look.face, 7U);
  auto back = parse(serialize(*data));
  ASSERT_TRUE(back) << back.error().to_string();
  EXPECT_EQ(*back, *data);
}

}  // namespace
}  // namespace lumo::save
