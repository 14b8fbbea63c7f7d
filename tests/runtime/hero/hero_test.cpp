/*
 * Runs Hero through loading, posing, drawing and the switch into battle on made-up model files. A
 * test takes the fixture's path-to-bytes map, erases or adds entries, wraps it in a TableStore and
 * hands store.assets() to a loader along with the fixture's FakeGpu and texture cache. It then
 * reads the hero's own fields and the meshes the fake GPU recorded. Two numberings meet
 * throughout: parts_ counts the attached pieces from 0, while keys_, extras_ and Geometry::asset
 * count the body as 0, so part p is asset p + 1.
 */
#include "runtime/hero/hero.hpp"

#include <bit>
#include <cstdlib>
#include <sstream>

#include <fmt/format.h>
#include <glm/gtc/matrix_transform.hpp>
#include <gtest/gtest.h>

#include "config/language.hpp"
#include "formats/nitro/render.hpp"
#include "runtime/hero/file.hpp"
#include "support/battle_tables_writer.hpp"
#include "support/cfgbin_writer.hpp"
#include "support/chara_writer.hpp"
#include "support/fake_gpu.hpp"
#include "support/nitro_animation_writer.hpp"
#include "support/table_store.hpp"

namespace lumo::hero {
namespace {

using field::Appearance;
using test::GameFiles;
using test::TableStore;

// Path of a model in HERO_DIR, written as the file map has it, so that erase and operator[] hit
// the right entry.
std::string hero_file(std::string_view model) { return fmt::format("{}/{}.nsbmd", HERO_DIR, model); }

GameFiles hero_files() { return test::hero_fixture("fr"); }

// Only the headgear is set, the rest keeps Appearance's defaults. Item 15800 resolves to the model
// p_m805, which the tests below erase to lose the headgear.
Appearance fixture_look() {
  Appearance look;
  look.worn = {15800};
  return look;
}

// Googletest builds a new fixture object for each test, so the recorded meshes and textures start
// empty and the counts below are those of one test.
class HeroTest : public ::testing::Test {
 protected:
  void SetUp() override {
    config::apply_language(config::Language::builtin(config::Lang::Fr));
    // The environment belongs to the whole process. A scale left there would change every height
    // that is compared with the default 266 / 4096.
    unsetenv("LUMO_HERO_SCALE");
  }
  testing::FakeGpu gpu;
  gfx::Textures textures;
};

TEST_F(HeroTest, LoadsTheFixtureHero) {
  const TableStore store(hero_files());
  auto hero = Hero::load(gpu, store.assets(), textures, fixture_look());
  ASSERT_TRUE(hero) << hero.error().to_string();
  // legs, hair, face, headgear, wings, halo, weapon
  ASSERT_EQ(hero->parts_.size(), 7U);
  // These are asset numbers, not part numbers: the wings, part 4, are asset 5 and the halo, part
  // 5, is asset 6.
  EXPECT_EQ(hero->extras_, (std::vector<std::size_t>{5, 6}));
  EXPECT_EQ(hero->parts_[4].second.kind, Attach::Kind::Follow);
  EXPECT_EQ(hero->parts_[5].second.kind, Attach::Kind::Joint);
  EXPECT_EQ(hero->parts_[0].second.kind, Attach::Kind::Skeleton);
  EXPECT_EQ(hero->parts_[1].second.bone, 0U) << "hair on the head bone";
  ASSERT_TRUE(hero->weapon_);
  EXPECT_EQ(hero->weapon_->part, 6U);
  // Bone numbers follow the fixture's skeleton: 0 is the head, 2 the chest, 3 arm1L and 4 arm1R.
  EXPECT_EQ(hero->weapon_->back.bone, 2U) << "no weapon table: chest";
  EXPECT_EQ(hero->weapon_->hand.bone, 4U) << "and arm1R";
  // One mesh is made per asset and material: the body and 7 parts, times 2. The draw counts in
  // PosingTintsAndWings rest on these 2 meshes per asset.
  EXPECT_EQ(hero->gpu_.size(), 16U) << "8 assets of 2 materials";
  EXPECT_EQ(gpu.meshes.size(), 16U);
  EXPECT_TRUE(hero->wings_);
  EXPECT_TRUE(hero->motions_->contains("stand"));

  // The height: the body's extent at rest × 1.15 × the default scale.
  const auto posed = formats::nitro::render::pose(hero->body_.model);
  ASSERT_TRUE(posed);
  // The bounds start inverted so that the first vertex replaces both of them.
  float lo = 1e9f, hi = -1e9f;
  for (const auto& c : posed->calls)
    for (const auto& v : c.triangles) {
      lo = std::min(lo, v.position.y);
      hi = std::max(hi, v.position.y);
    }
  // Only the body is measured, so a tall headgear or the wings add nothing. An extent under 1 unit
  // counts as 1, which keeps the height from reaching zero: 1 × 1.15 × 0.0649 gives about 0.075.
  EXPECT_FLOAT_EQ(hero->height_, std::max(hi - lo, 1.0f) * 1.15f * (266.0f / 4096.0f));

  // Loading the same look again makes no new texture.
  const std::size_t made = gpu.textures.size();
  // The same texture cache is passed in again; with another one the count could not stay equal.
  auto again = Hero::load(gpu, store.assets(), textures, fixture_look());
  ASSERT_TRUE(again);
  EXPECT_EQ(gpu.textures.size(), made);
  // Without this the equality above would also hold if loading made no texture at all.
  EXPECT_GT(made, 1U);
}

// Pieces differ in how much their absence matters: a missing body is replaced by the bare body and
// fails the load only if that is missing too, while a missing headgear just leaves one part fewer.
TEST_F(HeroTest, FallbacksAndDroppedPieces) {
  GameFiles files = hero_files();
  files.erase(hero_file("p_b007"));
  files.erase(hero_file("p_m805"));
  const TableStore bare(files);
  EXPECT_FALSE(Hero::load(gpu, bare.assets(), textures, fixture_look())) << "no body, no bare body";
  // With p_b042 present the look loads although its own p_b007 is still missing.
  files[hero_file("p_b042")] = test::chara_model(test::body_bones(), 14);
  const TableStore store(files);
  auto hero = Hero::load(gpu, store.assets(), textures, fixture_look());
  ASSERT_TRUE(hero) << hero.error().to_string();
  EXPECT_EQ(hero->parts_.size(), 6U) << "the headgear is dropped";

  Appearance fallen = fixture_look();
  // Without skyborn the wings and the halo are not loaded: the 6 parts left after the lost
  // headgear become 4.
  fallen.skyborn = false;
  auto plain = Hero::load(gpu, store.assets(), textures, fallen);
  ASSERT_TRUE(plain);
  EXPECT_TRUE(plain->extras_.empty());
  EXPECT_EQ(plain->parts_.size(), 4U);
}

TEST_F(HeroTest, WeaponKinds) {
  GameFiles files = hero_files();
  const TableStore store(files);
  Appearance claws = fixture_look();
  claws.weapon = 800;
  auto c = Hero::load(gpu, store.assets(), textures, claws);
  ASSERT_TRUE(c);
  // The fixture's 7 parts gain one, as the second claw is a part of its own: the claws are parts 6
  // and 7, and weapon_ refers to 7.
  ASSERT_EQ(c->parts_.size(), 8U) << "claws come as a pair";
  EXPECT_EQ(c->weapon_->part, 7U) << "the turned copy first";
  EXPECT_EQ(c->parts_[6].second.bone, 3U) << "on arm1L";

  Appearance whip = fixture_look();
  whip.weapon = 300;
  auto w = Hero::load(gpu, store.assets(), textures, whip);
  ASSERT_TRUE(w);
  // The separate attack model is optional: without its file the load still succeeds and attack_
  // stays empty.
  EXPECT_FALSE(w->attack_) << "no p_w300a model";

  // The store that includes the attack model is built after this line, and the hero is loaded anew
  // from it.
  files[hero_file("p_w300a")] = test::chara_model(test::body_bones(), 2);
  const TableStore with_attack(files);
  auto a = Hero::load(gpu, with_attack.assets(), textures, whip);
  ASSERT_TRUE(a);
  ASSERT_TRUE(a->attack_);
  ASSERT_TRUE(a->attack_->second);
  // Both indices are part numbers; adding 1 turns them into the asset numbers that Geometry
  // carries.
  const std::size_t attack_asset = *a->attack_->second + 1;
  const std::size_t held_asset = a->weapon_->part + 1;
  // Sums the vertices of all entries of an asset, since an asset has one entry per material. A sum
  // of 0 means that the piece is not shown.
  const auto drawn = [](const std::vector<Geometry>& g, std::size_t asset) {
    std::size_t n = 0;
    for (const auto& e : g)
      if (e.asset == asset) n += e.vertices.size();
    return n;
  };
  // The two poses show one whip model each: the held one while standing, the attack one under the
  // ATTACK motion.
  const auto standing = a->build("stand", 0, true, std::nullopt, glm::mat4(1.0f));
  const auto attacking = a->build(std::string(ATTACK), 0, false, std::nullopt, glm::mat4(1.0f));
  ASSERT_TRUE(standing && attacking);
  // A piece that is not shown keeps its entries and only loses its vertices. That keeps the list
  // as long as gpu_, so switching models needs no mesh to be created or removed.
  EXPECT_EQ(standing->size(), attacking->size()) << "the geometry keeps its length";
  EXPECT_EQ(drawn(*standing, attack_asset), 0U);
  EXPECT_GT(drawn(*standing, held_asset), 0U);
  EXPECT_GT(drawn(*attacking, attack_asset), 0U);
  EXPECT_EQ(drawn(*attacking, held_asset), 0U);

  // Hiding the gear empties the held weapon even in the standing pose, where it was drawn a moment
  // ago.
  a->gear_hidden_ = true;
  const auto hidden = a->build("stand", 0, true, std::nullopt, glm::mat4(1.0f));
  EXPECT_EQ(drawn(*hidden, held_asset), 0U);
}

// Another weapon in the look hangs another model on the same place; the rest
// of the outfit stays as it was.
TEST_F(HeroTest, ChangingTheWeaponSwapsTheAttachedModel) {
  const TableStore store(hero_files());
  Appearance look = fixture_look();
  // The default weapon number is written out here because the expected file name depends on it: 4
  // gives p_w004, and 700 gives p_w700.
  look.weapon = 4;
  auto first = Hero::load(gpu, store.assets(), textures, look);
  look.weapon = 700;
  auto second = Hero::load(gpu, store.assets(), textures, look);
  ASSERT_TRUE(first && second);
  ASSERT_TRUE(first->weapon_ && second->weapon_);
  const std::size_t a = first->weapon_->part + 1, b = second->weapon_->part + 1;
  // Only the start of the key is compared, so whatever the key holds after the model's path does
  // not matter here.
  EXPECT_TRUE(first->keys_[a].starts_with(hero_file("p_w004"))) << first->keys_[a];
  EXPECT_TRUE(second->keys_[b].starts_with(hero_file("p_w700"))) << second->keys_[b];
  EXPECT_EQ(first->weapon_->back.bone, second->weapon_->back.bone);
  // Assets 0 to 3 are the body, legs, hair and face, which the weapon must not affect.
  for (std::size_t k = 0; k < 4; ++k) EXPECT_EQ(first->keys_[k], second->keys_[k]) << k;
}

// A fixed model of a folder, posed at rest where it is put; a missing one is
// an error that names it.
TEST_F(HeroTest, FixedModelsOfAFolder) {
  const TableStore store(hero_files());
  auto halo = Hero::fixed(gpu, store.assets(), textures, "data/chara_sub/s069.chr", "s069");
  ASSERT_TRUE(halo) << halo.error().to_string();
  // A fixed model has no attached pieces, so its geometry is the one model and nothing from
  // parts_.
  EXPECT_TRUE(halo->parts_.empty());
  // An empty motion name gives the rest pose. The second build differs only in the placing matrix,
  // so the vertices may differ only by its shift of 3 along x.
  const auto at_rest = halo->build("", 0, false, std::nullopt, glm::mat4(1.0f));
  const auto moved = halo->build("", 0, false, std::nullopt, glm::translate(glm::mat4(1.0f), {3, 0, 0}));
  ASSERT_TRUE(at_rest && moved);
  ASSERT_EQ(at_rest->size(), halo->gpu_.size());
  ASSERT_FALSE((*at_rest)[0].vertices.empty());
  EXPECT_NEAR((*moved)[0].vertices[0].position[0] - (*at_rest)[0].vertices[0].position[0], 3.0f, 1e-5f);
  const auto none = Hero::fixed(gpu, store.assets(), textures, "data/chara_sub/vil09.chr", "vil09");
  ASSERT_FALSE(none);
  EXPECT_EQ(none.error().message(), "vil09 : aucun modèle");
}

// Reads the places of a weapon from a table: a bone and a matrix for the back, then the same for
// the hand.
TEST_F(HeroTest, WeaponTable) {
  test::CfgBinWriter w;
  const auto i = test::raw_int;
  // Both entries have the same id, so the weapon is told apart by value 0, here 3. Value 1 selects
  // the bone on the back and value 8 the bone of the hand.
  w.entry(0x64, {i(3), i(7), i(0), i(0), i(0), i(0), i(0), i(0), i(9), i(0), i(0), i(0), i(0), i(0), i(0)});
  // Values 2 to 4 are the shift on the back: 1.5, 2 and 3. The row ends at value 8, so nothing is
  // given for the hand beyond its bone.
  w.entry(0x64, {i(5), i(0), test::raw_float(1.5f), i(2), i(3), i(0), i(0), i(0), i(3)});
  const TableStore store({{std::string(WEAPON_TABLE), w.build()}});
  const auto [back, hand] = weapon_places(store.assets(), 3);
  EXPECT_EQ(back.first, "chest");
  EXPECT_EQ(hand.first, "arm1R");
  const auto [b5, h5] = weapon_places(store.assets(), 5);
  EXPECT_EQ(b5.first, "head");
  EXPECT_EQ(h5.first, "arm1L");
  // Glm stores matrices by column, so column 3 is the translation.
  EXPECT_EQ(b5.second[3][0], 1.5f);
  // The 2 was written as an integer and arrives as 2.0: it is converted by its type, not read as
  // the bits of a float.
  EXPECT_EQ(b5.second[3][1], 2.0f);
  EXPECT_EQ(h5.second, glm::mat4(1.0f)) << "missing values count 0";
}

TEST_F(HeroTest, HeroScaleFromTheEnvironment) {
  // Each of these must fall back to the default: text, a number followed by text, values that are
  // not finite, and values that are not above zero.
  for (const char* bad : {"abc", "0", "nan", "-1", "inf", "1x"}) {
    // The last argument makes setenv overwrite; with 0 the first bad value would stay for the
    // whole loop.
    setenv("LUMO_HERO_SCALE", bad, 1);
    EXPECT_EQ(hero_scale(), 266.0f / 4096.0f) << bad;
  }
  setenv("LUMO_HERO_SCALE", "0.5", 1);
  EXPECT_EQ(hero_scale(), 0.5f);
  // The next check needs the default scale again: 22.4 × 1.15 × 266 / 4096 is about 1.6729.
  unsetenv("LUMO_HERO_SCALE");
  EXPECT_NEAR(22.4f * 1.15f * hero_scale(), 1.673f, 0.0005f);
}

TEST_F(HeroTest, PosingTintsAndWings) {
  const TableStore store(hero_files());
  auto hero = Hero::load(gpu, store.assets(), textures, fixture_look());
  ASSERT_TRUE(hero);
  hero->skyborn_tint_ = event::SKYBORN_TINT;
  const std::size_t before = gpu.meshes.size();
  // Posing writes into the meshes made at load time. An unknown motion name must not create any
  // either, so both calls are covered by one count.
  hero->pose(gpu, "stand", 3, true, glm::mat4(1.0f));
  hero->pose(gpu, "missing", 0, true, glm::mat4(1.0f));
  EXPECT_EQ(gpu.meshes.size(), before) << "posing creates no mesh";

  auto geometry = hero->build("stand", 0, true, std::nullopt, glm::mat4(1.0f));
  ASSERT_TRUE(geometry);
  ASSERT_EQ(geometry->size(), hero->gpu_.size());

  hero->enter_battle(store.assets());
  EXPECT_TRUE(hero->in_battle_);
  EXPECT_EQ(hero->parts_[hero->weapon_->part].second.bone, hero->weapon_->hand.bone);
  // Entering battle a second time changes nothing, so the weapon stays in the hand and one
  // leave_battle is enough to put it back.
  hero->enter_battle(store.assets());
  EXPECT_EQ(hero->parts_[hero->weapon_->part].second.bone, hero->weapon_->hand.bone);
  hero->leave_battle(store.assets());
  EXPECT_FALSE(hero->in_battle_);
  EXPECT_EQ(hero->parts_[hero->weapon_->part].second.bone, hero->weapon_->back.bone);

  // The wing clock wraps within its looping motion.
  hero->skyborn_tint_.reset();
  // A thousand steps of 1 go far beyond the motion's end, so a clock that only grew would fail the
  // upper bound.
  for (int k = 0; k < 1000; ++k) hero->advance_wings(1.0f);
  EXPECT_GE(hero->wing_clock_, 0.0f);
  EXPECT_LT(hero->wing_clock_, 3.0f);

  gfx::Frame frame;
  hero->draw(frame, textures, true);
  // Wings and halo have 2 meshes each, which leaves 12 of the 16.
  EXPECT_EQ(frame.meshes.size(), hero->gpu_.size() - 4) << "wings and halo hidden";
  // Drawing adds to the frame, so the list is emptied before the next count.
  frame.meshes.clear();
  // The pair has a flag for each of the two extras; with one set, 2 meshes go and 14 remain.
  hero->draw_hiding(frame, textures, {false, true});
  EXPECT_EQ(frame.meshes.size(), hero->gpu_.size() - 2);
  EXPECT_TRUE(hero->bones("stand", 0, true, std::nullopt, glm::mat4(1.0f)).contains("chest"));
}

// Every bit of the meshes a pose wrote.
std::uint64_t digest(const testing::FakeGpu& gpu, const Hero& hero) {
  // The 64-bit FNV-1a hash: each byte is xored in before the multiplication, so the order of the
  // bytes matters as well as their values.
  std::uint64_t h = 14695981039346656037ULL;
  const auto mix = [&](std::uint64_t v) {
    // Takes the lowest byte first and always 8 bytes, so a 32-bit value adds four zero bytes.
    // Changing this would change every expected digest.
    for (int i = 0; i < 8; ++i, v >>= 8) h = (h ^ (v & 0xFF)) * 1099511628211ULL;
  };
  for (const GpuPart& part : hero.gpu_) {
    // The count goes in before the vertices, so moving a vertex from one mesh to the next changes
    // the digest.
    mix(part.mesh.count);
    // Handles start at 1, the recorded meshes at 0.
    const auto& vertices = gpu.meshes.at(part.mesh.handle - 1).vertices;
    for (std::size_t i = 0; i < part.mesh.count; ++i) {
      // Works on the bits and not on the float values, so even 0.0 and -0.0 count as different.
      // The cast compiles only while the vertex size is a multiple of 4 bytes.
      const auto floats = std::bit_cast<std::array<std::uint32_t, sizeof(gfx::MeshVertex) / 4>>(vertices.at(i));
      for (const std::uint32_t f : floats) mix(f);
    }
  }
  return h;
}

// Posing the party's models frame after frame writes, bit for bit, the
// meshes that posing every piece's display lists wrote when this test was
// written: bones bent by hand, and the motions with a fade, in the field and
// with the weapon in hand.
TEST_F(HeroTest, PosesStayBitForBitWhatTheyWere) {
  const TableStore store(hero_files());
  auto hero = Hero::load(gpu, store.assets(), textures, fixture_look());
  ASSERT_TRUE(hero);
  // Applied from the inside out: a vertex is scaled, unevenly, then turned 0.7 radians about y,
  // then moved.
  const glm::mat4 placed =
      glm::scale(glm::rotate(glm::translate(glm::mat4(1.0f), {3, -1, 2}), 0.7f, {0, 1, 0}), {0.4f, 0.5f, 0.4f});
  // Gives every object of the body a local matrix that depends on its index and on t. For t = 1.5
  // and k = 1, f is 2: a turn of 0.33 radians about y and a shift of (0.03, 0, 0.02). At t = 0 the
  // turn vanishes and only the shift along z is left.
  const auto bent = [&](float t) {
    std::vector<glm::mat4> out;
    const auto objects = hero->body_objects();
    for (std::size_t k = 0; k < objects.size(); ++k) {
      const float f = static_cast<float>(k + 1);
      out.push_back(glm::translate(glm::rotate(objects[k].local, 0.11f * t * f, {k % 2 == 0 ? 1.0f : 0.0f, 1, 0}),
                                   {0.02f * t, 0, 0.01f * f}));
    }
    return out;
  };
  // With bend set, t drives the hand-made matrices; otherwise it is the time in the stand motion.
  struct Row {
    float t;
    bool bend;
    bool in_hand;
    std::uint64_t want;
  };
  // The digests cover the fixture's models, the placing matrix and the order of the float
  // operations, so a change to any of these can alter them.
  const Row rows[] = {{0.0f, true, false, 0xd4ba0763e611e321ULL},
                      {1.5f, true, false, 0x6e942c5204031e24ULL},
                      {4.0f, true, true, 0x8f588d13c268af97ULL},
                      {2.0f, false, false, 0xf9c49e47bbf0fde9ULL},
                      {6.0f, false, true, 0xf9c49e47bbf0fde9ULL}};
  // The second round starts from what the last row left behind, so anything carried over from one
  // pose to the next would show as a different digest.
  for (int round = 0; round < 2; ++round) {
    for (const Row& r : rows) {
      // Must come before the pose, which is what writes the weapon's vertices at its new place.
      hero->hold_weapon(r.in_hand);
      if (r.bend) {
        hero->pose_locals(gpu, bent(r.t), placed);
      } else {
        hero->pose_with(gpu, "stand", r.t, true, event::Fade{"stand", 1.0f, true, 0.5f}, placed);
      }
      EXPECT_EQ(digest(gpu, *hero), r.want) << fmt::format("{:#x}", digest(gpu, *hero)) << " at " << r.t;
    }
  }
}

// An unknown motion is replaced by the standing one only outside scenes. The field state is
// changed in place, so the caller sees the motion, its time and the once flag reset.
TEST_F(HeroTest, FieldPosingFallsBackOutsideScenes) {
  const TableStore store(hero_files());
  auto hero = Hero::load(gpu, store.assets(), textures, fixture_look());
  ASSERT_TRUE(hero);
  FieldPose field;
  field.anim = "gone";
  field.anim_time = 5.0f;
  field.anim_once = true;
  field.skyborn = true;
  field.map_code = "M01";
  std::ostringstream err;
  pose_field_hero(gpu, *hero, field, true, err);
  EXPECT_EQ(field.anim, "stand");
  EXPECT_EQ(field.anim_time, 0.0f);
  EXPECT_FALSE(field.anim_once);
  EXPECT_EQ(err.str(), "héros : animation « gone » introuvable, attente\n");
  EXPECT_EQ(hero->skyborn_tint_, event::SKYBORN_TINT);

  // The first call changed the name to stand, so the unknown one is set again for the scene.
  field.anim = "gone";
  field.event = true;
  field.map_code = "X01";
  std::ostringstream quiet;
  pose_field_hero(gpu, *hero, field, false, quiet);
  EXPECT_EQ(field.anim, "gone") << "inside a scene the motion stays";
  EXPECT_TRUE(quiet.str().empty());
  EXPECT_FALSE(hero->skyborn_tint_) << "not among humans on an X map";
  // The map code is still X01, which gave no tint a moment ago; the value set here wins over it.
  field.celestial = 1;
  pose_field_hero(gpu, *hero, field, false, quiet);
  EXPECT_TRUE(hero->skyborn_tint_) << "the celestial state decides when the field has one";
}

// Three walkers follow a hero in a straight line, two of them as coffins. The living one moves to
// the front, and the distances then settle to the gap that fits each pair of neighbours.
TEST_F(HeroTest, CoffinsKeepTheirGapsInTheFile) {
  const TableStore store(hero_files());
  std::vector<Walker> walkers;
  for (int k = 0; k < 3; ++k) {
    auto model = Hero::load(gpu, store.assets(), textures, fixture_look());
    ASSERT_TRUE(model);
    walkers.push_back({std::move(*model), Trail({0, 0, 0}, {0, 0, 0}, 0.0f)});
  }
  // Lists walker indices from the front of the file to its end; move_companions rearranges it.
  std::vector<std::size_t> order{0, 1, 2};
  FileFrame frame;
  frame.dt = 1.0f / 60.0f;
  // Indexed by walker, not by place in the file: 0 and 2 are down, 1 is alive.
  frame.down = {true, false, true};
  frame.coffin = true;
  int placed = 0;
  std::vector<std::size_t> coffins;
  // Called when the file has to be placed again. It starts every trail afresh at the hero and
  // counts the calls, so a restart on every frame would be noticed.
  const auto behind = [&] {
    ++placed;
    for (Walker& w : walkers) w.trail.reset(frame.hero, frame.hero - glm::vec3(0, 0, 3), 0.0f);
  };
  // 600 frames of 1/60 s at 3 units per second make 30 units, long enough for the gaps to settle.
  for (int i = 0; i < 600; ++i) {
    frame.hero.z += 3.0f * frame.dt;
    // Cleared on each frame, so after the loop it holds the coffins of the last frame only.
    coffins.clear();
    move_companions(gpu, walkers, order, frame, behind, [&](std::size_t k, const glm::mat4&) { coffins.push_back(k); });
  }
  EXPECT_EQ(placed, 1) << "the living first: the file restarts once";
  // Walkers 0 and 2 keep their order among themselves behind the living one.
  EXPECT_EQ(order, (std::vector<std::size_t>{1, 0, 2}));
  EXPECT_EQ(coffins, (std::vector<std::size_t>{0, 2}));
  EXPECT_NEAR(walkers[1].trail.distance, 2.05f, 1e-4) << "behind the walking hero";
  // A walker's leader moves in steps (its trail gains a point every 0.08
  // units), so the distance behind it dips by one frame's shrink between steps.
  EXPECT_NEAR(walkers[0].trail.distance, 2.05f, 0.04f) << "a coffin behind a living member uses the walkers' gaps";
  EXPECT_NEAR(walkers[2].trail.distance, 3.2f, 0.04f) << "a coffin behind a coffin";
  EXPECT_GT(walkers[2].trail.distance, 3.0f);
}

// The figurine uses the same look with models from another folder and another prefix.
TEST_F(HeroTest, Figurine) {
  GameFiles files = hero_files();
  const std::string field_dir = std::string(HERO_DIR) + "/p_";
  // Collected in a map of its own, so the loop does not walk over entries that it adds itself.
  // HERO_DIR/p_b007.nsbmd becomes FIGURE_DIR/d_b007.nsbmd.
  GameFiles figure;
  for (const auto& [path, bytes] : files)
    if (path.starts_with(field_dir)) figure[std::string(FIGURE_DIR) + "/d_" + path.substr(field_dir.size())] = bytes;
  files.insert(figure.begin(), figure.end());
  files.erase(std::string(FIGURE_DIR) + "/d_m805.nsbmd");
  const TableStore store(files);
  auto small = Hero::load_figure(gpu, store.assets(), textures, fixture_look());
  ASSERT_TRUE(small) << small.error().to_string();
  EXPECT_EQ(small->parts_.size(), 6U) << "the missing headgear is left out";
  EXPECT_TRUE(small->motions_->empty()) << "no menu motion folder: silent";
  EXPECT_GT(small->height_, 0.0f);
  // Without its face the figurine still stands, one piece fewer.
  GameFiles faceless = files;
  faceless.erase(fmt::format("{}/d_f{:03}.nsbmd", FIGURE_DIR, fixture_look().face));
  const TableStore no_face(faceless);
  auto blank = Hero::load_figure(gpu, no_face.assets(), textures, fixture_look());
  ASSERT_TRUE(blank) << blank.error().to_string();
  // The headgear was already erased from the copied files, so the face is the second of the 7
  // parts to go.
  EXPECT_EQ(blank->parts_.size(), 5U);

  // Other pieces may be absent, but without a body the load is an error.
  files.erase(std::string(FIGURE_DIR) + "/d_b007.nsbmd");
  const TableStore bodiless(files);
  EXPECT_FALSE(Hero::load_figure(gpu, bodiless.assets(), textures, fixture_look()));
  const MotionSet set{"mp0201", false};
  // The order is part of the result: the start folder, the set's own md0201119, then md0200119
  // with 00 in place of the set's 01.
  EXPECT_EQ(Hero::figure_dirs(set, true), (std::vector<std::string>{std::string(MOTION_DIR) + "/md0200119_start.chr",
                                                                    std::string(MOTION_DIR) + "/md0201119.chr",
                                                                    std::string(MOTION_DIR) + "/md0200119.chr"}));
}

}  // namespace
}  // namespace lumo::hero
