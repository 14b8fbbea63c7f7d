// The running field's frame over a walled room: a recorded key script replays
// the same path, the hero never passes a wall or a pillar, a frame with a map
// change waiting leaves time and clock alone, and numbers that are no numbers
// never reach the field.
#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>
#include <map>
#include <optional>
#include <string>

#include <glm/geometric.hpp>
#include <gtest/gtest.h>

#include "core/fnv.hpp"
#include "runtime/field/game/field.hpp"
#include "runtime/field/session/field_scene.hpp"
#include "runtime/field/walk/field_frame.hpp"
#include "runtime/field/walk/free_exploration.hpp"
#include "runtime/gfx/textures.hpp"
#include "runtime/input/input.hpp"
#include "support/fake_font.hpp"
#include "support/fake_gpu.hpp"
#include "support/fake_hero.hpp"
#include "support/sample_field.hpp"
#include "support/sample_village.hpp"
#include "support/temp_dir.hpp"
#include "support/walk_room.hpp"

namespace lumo::field {
namespace {

// Every map is the walled room with 2 × 2 pillars.
class RoomMaps final : public MapLoader {
 public:
  core::Result<map::MapData> load(const Assets&, std::string_view code, float) override {
    map::MapData m = test::walk_room(2);
    m.code = std::string(code);
    return m;
  }
};

class Walk : public ::testing::Test {
 protected:
  void SetUp() override {
    auto opened = test::open_sample(mods_.path());
    ASSERT_TRUE(opened) << opened.error().to_string();
    assets_.emplace(std::move(*opened));
  }

  Field start() {
    FieldEnv env;
    env.vars.seed = 7;
    // A map of no people, chests or exits: only the room's walls and pillars
    // stand in the hero's way.
    env.vars.map = "R01";
    auto field = Field::load(*assets_, maps_, hero_, env, {.new_game = true, .look = &look_, .name = &name_});
    if (!field) throw std::runtime_error(field.error().to_string());
    return std::move(*field);
  }

  test::TempDir mods_;
  std::optional<Assets> assets_;
  RoomMaps maps_;
  test::FakeHero hero_{1.0F};
  const Appearance look_ = Appearance::initial();
  const std::string name_ = "Ayla";
};

// A key script of `frames` frames from a seed: every 20 frames a new stick
// direction among eight (or none), pushed fully or half, and a camera turn.
std::vector<FrameInput> key_script(std::uint64_t seed, int frames) {
  std::vector<FrameInput> out;
  std::uint64_t s = seed;
  FrameInput now;
  for (int f = 0; f < frames; ++f) {
    if (f % 20 == 0) {
      s = s * 0x5D588B656C078965ULL + 0x269EC3ULL;
      const auto r = static_cast<std::uint32_t>(s >> 32);
      const float angle = static_cast<float>(r % 9) * 0.785398163F;
      const float push = (r >> 4) % 3 == 0 ? 0.5F : 1.0F;
      now.movement = r % 9 == 8 ? glm::vec2{0.0F} : glm::vec2{std::sin(angle), std::cos(angle)} * push;
      const std::uint32_t turn = (r >> 8) % 4;
      now.camera_left = turn == 1 || turn == 3;
      now.camera_right = turn == 2 || turn == 3;
      now.camera_axis = static_cast<float>(now.camera_right) - static_cast<float>(now.camera_left);
    }
    out.push_back(now);
  }
  return out;
}

// The horizontal distance from p to the pillar's square.
float pillar_distance(Vec3 p, Vec3 c) {
  const float dx = std::max(std::fabs(p.x - c.x) - test::PILLAR_HALF, 0.0F);
  const float dz = std::max(std::fabs(p.z - c.z) - test::PILLAR_HALF, 0.0F);
  return std::hypot(dx, dz);
}

std::vector<Vec3> replay(Field field, const Assets& assets) {
  Explore e = start_explore(field, [](std::string_view) { return std::optional<std::string>{}; });
  arrive_explore(e, field, assets);
  std::vector<Vec3> trace;
  for (const FrameInput& in : key_script(7, 600)) {
    field_frame(field, e, in, 1.0F / 30.0F);
    trace.push_back(field.place().position);
  }
  return trace;
}

TEST_F(Walk, AKeyScriptReplaysTheSamePathAndStaysOutOfTheWalls) {
  const auto first = replay(start(), *assets_);
  const auto second = replay(start(), *assets_);
  ASSERT_EQ(first.size(), 600U);
  EXPECT_EQ(first, second);

  const auto pillars = test::room_pillars(2);
  float travelled = 0.0F, nearest = 1e9F;
  Vec3 before{0.0F};
  for (const Vec3& p : first) {
    ASSERT_LE(std::fabs(p.x), test::ROOM_HALF - HERO_RADIUS + 1e-3F) << p.x << " " << p.z;
    ASSERT_LE(std::fabs(p.z), test::ROOM_HALF - HERO_RADIUS + 1e-3F) << p.x << " " << p.z;
    for (const Vec3& c : pillars) {
      const float d = pillar_distance(p, c);
      ASSERT_GT(d, HERO_RADIUS - 0.05F) << p.x << " " << p.z;
      nearest = std::min(nearest, d);
    }
    travelled += glm::length(p - before);
    before = p;
  }
  EXPECT_GT(travelled, 50.0F) << "the script walks";
  EXPECT_LT(nearest, HERO_RADIUS + 0.05F) << "the script meets the pillars";

  // The trace's bits, the same in the sanitizer and the release builds: a
  // change here means the walk no longer replays recorded key scripts.
  std::uint64_t hash = core::FNV_OFFSET;
  for (const Vec3& p : first) {
    for (const float c : {p.x, p.y, p.z}) {
      const auto bits = std::bit_cast<std::uint32_t>(c);
      char bytes[4];
      std::memcpy(bytes, &bits, sizeof bits);
      hash = core::fnv1a(std::string_view(bytes, sizeof bytes), hash);
    }
  }
  EXPECT_EQ(hash, 0x0111bf4fa13a0fceULL) << std::hex << hash;
}

// The walking trace, the observable a replay compares: one line every 15
// frames of 1/30 s, whatever the frame rate.
// A character stops the hero where its body begins: half the hero's width
// and the radius of the body row of its placement (offset in x, offset in z,
// radius), moved by that row's offset; 0.5 at its place without a row.
TEST_F(Walk, TheHeroStopsAtTheBodyACharactersPlacementGives) {
  struct Case {
    const char* name;
    std::optional<Vec3> row;  // the placement's body row
    float ahead;              // how far ahead of the character's place the body's centre lies
    float stop;               // the hero's distance from that centre once stopped
  };
  const Case cases[] = {
      {"without a row", std::nullopt, 0.0F, 1.0F},
      {"a wide body", Vec3{0.0F, 0.0F, 1.5F}, 0.0F, 2.0F},
      {"a body set back", Vec3{0.0F, 0.0F, 0.5F}, 0.6F, 1.0F},
      {"numbers that are none", Vec3{std::numeric_limits<float>::quiet_NaN(), 0.0F, 3.0F}, 0.0F, 1.0F},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Field field = start();
    Explore e = start_explore(field, [](std::string_view) { return std::optional<std::string>{}; });
    arrive_explore(e, field, *assets_);
    // The way the stick takes the hero, from one free step.
    const Vec3 from = field.place().position;
    field_frame(field, e, {.movement = {0.0F, 1.0F}}, 1.0F / 30.0F);
    Vec3 way = field.place().position - from;
    way.y = 0.0F;
    ASSERT_GT(glm::length(way), 0.05F);
    way = glm::normalize(way);
    field.place().position = from;
    // The character 3.5 units ahead, its body pulled back towards the hero by
    // `ahead` along the walk (the row's offset is in the map's x and z).
    map::npc::Placement npc;
    npc.id = 900;
    npc.name = "vil01";
    npc.position = from + way * 3.5F;
    npc.facing = 0.0F;
    if (c.row) {
      npc.walk.point = *c.row;
      if (c.ahead != 0.0F) npc.walk.point = Vec3{-way.x * c.ahead, -way.z * c.ahead, c.row->z};
    }
    field.per_map().cast.npcs = {npc};
    for (int f = 0; f < 90; ++f) field_frame(field, e, {.movement = {0.0F, 1.0F}}, 1.0F / 30.0F);
    const Vec3 centre = npc.position - way * c.ahead;
    const Vec3 at = field.place().position;
    const float gap = std::hypot(at.x - centre.x, at.z - centre.z);
    EXPECT_GE(gap, c.stop - 1e-4F);
    EXPECT_LT(gap, c.stop + 0.2F) << "stopped by the body, within a step of it";
  }
}

// The sample's people carry their bodies in their placements: half a unit
// at their place, which the hero walks up to as before.
TEST(SampleBodies, EveryVillagerHasItsBodyRow) {
  test::SampleField sample;
  ASSERT_TRUE(sample.start());
  const auto& npcs = sample.field().per_map().cast.npcs;
  ASSERT_FALSE(npcs.empty());
  for (const map::npc::Placement& npc : npcs) {
    SCOPED_TRACE(npc.id);
    ASSERT_TRUE(npc.walk.point);
    const map::npc::Body body = map::npc::body(npc);
    EXPECT_EQ(body.center, npc.position);
    EXPECT_EQ(body.radius, test::SAMPLE_BODY_RADIUS);
  }
}

TEST_F(Walk, TheTraceCountsHandheldFrames) {
  for (const float hz : {30.0F, 144.0F}) {
    Field field = start();
    Explore e = start_explore(field, [](std::string_view name) {
      return name == "LUMO_DEBUG_WARP" ? std::optional<std::string>{"1"} : std::nullopt;
    });
    arrive_explore(e, field, *assets_);
    ::testing::internal::CaptureStderr();
    for (int f = 0; f < static_cast<int>(hz); ++f) field_frame(field, e, {.movement = {0.0F, 1.0F}}, 1.0F / hz);
    const std::string out = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 2) << hz << "\n" << out;
    EXPECT_TRUE(out.starts_with("héros (")) << out;
    EXPECT_NE(out.find(") (orientation "), std::string::npos) << out;
  }
}

TEST_F(Walk, AFrameWithAMapChangeWaitingLeavesTheFieldAlone) {
  Field field = start();
  Explore e = start_explore(field, [](std::string_view) { return std::optional<std::string>{}; });
  arrive_explore(e, field, *assets_);
  e.clock.runs = true;
  field.outbox().pending = map::Warp::to("M02", std::nullopt, std::nullopt);
  const Place place = field.place();
  const double playtime = field.saved().playtime;
  field_frame(field, e, {.movement = {0.0F, 1.0F}}, 1.0F / 30.0F);
  EXPECT_EQ(e.time, 0.0);
  EXPECT_EQ(field.saved().playtime, playtime);
  EXPECT_EQ(e.clock.value, DAYTIME);
  EXPECT_EQ(field.place(), place);

  field.outbox().pending.reset();
  field_frame(field, e, {.movement = {0.0F, 1.0F}}, 1.0F / 30.0F);
  EXPECT_NEAR(e.time, 1.0 / 30.0, 1e-7);
  EXPECT_NEAR(field.saved().clock, DAYTIME + 1.0F / 30.0F, 1e-4F);
  EXPECT_NE(field.place().position, place.position);
}

TEST_F(Walk, NumbersThatAreNoNumbersNeverReachTheField) {
  Field field = start();
  Explore e = start_explore(field, [](std::string_view) { return std::optional<std::string>{}; });
  arrive_explore(e, field, *assets_);
  const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
  const FrameInput odd[] = {{.movement = {nan, 1.0F}, .camera_axis = nan},
                            {.movement = {inf, -inf}, .camera_left = true, .camera_axis = inf},
                            {.movement = {1e30F, 1e30F}, .camera_right = true, .camera_axis = -1e30F}};
  for (const FrameInput& in : odd) {
    for (const float dt : {nan, inf, -1.0F, 1e30F, 1.0F / 30.0F}) {
      field_frame(field, e, in, dt);
      const Vec3 p = field.place().position;
      ASSERT_TRUE(std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z));
      ASSERT_TRUE(std::isfinite(field.place().facing));
      ASSERT_TRUE(std::isfinite(e.camera.yaw));
      ASSERT_TRUE(std::isfinite(e.clock.value));
      ASSERT_TRUE(std::isfinite(e.time));
      ASSERT_TRUE(std::isfinite(field.saved().playtime));
    }
  }
}

// The game session's field scene over the sample's map M01: the hero walks
// forward (away from the camera) while Up is held.
TEST_F(Walk, TheSessionsFieldSceneWalks) {
  lumo::testing::FakeGpu gpu;
  gfx::Textures textures;
  lumo::testing::FakeFont font;
  auto scene = load_field_scene({gpu, *assets_, font, textures, true, look_, name_, nullptr, std::nullopt});
  ASSERT_TRUE(scene) << scene.error().to_string();
  auto& field = dynamic_cast<FieldSceneImpl&>(**scene).field();
  const Vec3 start = field.place().position;
  input::Input input{input::Bindings{}};
  for (int f = 0; f < 5; ++f) {
    input.hold(input::Action::Up);
    EXPECT_EQ((*scene)->update(gpu, textures, input, 1.0F / 30.0F), std::nullopt);
    input.end_frame();
  }
  EXPECT_LT(field.place().position.z, start.z - 0.5F);
  EXPECT_NEAR(field.place().position.x, start.x, 1e-5F);
}

// The walk and run motions play at the hero model's own speeds; a motion the
// model does not list plays at the default speed. The time counts 1/17 ms ticks.
TEST(WalkMotion, EachMotionPlaysAtTheHerosOwnSpeed) {
  const map::MapData map;
  const std::map<std::string, float, std::less<>> speeds{{"walk", 0.5F}};
  struct Case {
    float stick;
    std::string_view name;
    float speed;
  };
  for (const Case& c : {Case{0.4F, "walk", 0.5F}, Case{1.0F, "run", DEFAULT_MOTION_SPEED}}) {
    Vec3 position{0.0F};
    float facing = 0.0F;
    Motion motion;
    walk({.map = map, .position = position, .facing = facing, .bodies = {}, .treasures = {}, .speeds = &speeds}, motion,
         0.0F, {0.0F, c.stick}, 0.1F);
    EXPECT_EQ(motion.name, c.name);
    EXPECT_NEAR(motion.time, 0.1F * 1000.0F / 17.0F * c.speed, 1e-4F) << c.name;
  }
}

}  // namespace
}  // namespace lumo::field
