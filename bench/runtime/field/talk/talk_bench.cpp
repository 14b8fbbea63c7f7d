// The talk's share of a field frame: whom Confirm would address and which
// balloon to show, over a map of 60 characters and a few things to offer.
#include <cmath>

#include <benchmark/benchmark.h>

#include "runtime/field/talk/balloons.hpp"

namespace {

using namespace lumo;
using namespace lumo::field;

// Characters sit on ten rings from 0.5 to 5.9 units around the origin, turning 0.37 radians from
// one to the next. Index 13 gets radius 0.5 + 3 × 0.6 = 2.3 and id 14, as ids start at 1.
std::vector<Placement> crowd(std::size_t n) {
  std::vector<Placement> out;
  for (std::size_t k = 0; k < n; ++k) {
    Placement p;
    p.id = static_cast<std::int32_t>(k + 1);
    p.name = "npc";
    const float a = static_cast<float>(k) * 0.37F;
    const float r = 0.5F + static_cast<float>(k % 10) * 0.6F;
    p.position = {r * std::sin(a), 0.0F, r * std::cos(a)};
    // The box lies 3.0 to 3.4 units further along z than its character, so it never contains the
    // character's own position.
    map::npc::TalkBox box;
    box.x_min = p.position.x - 0.2F;
    box.x_max = p.position.x + 0.2F;
    box.z_min = p.position.z + 3.0F;
    box.z_max = p.position.z + 3.4F;
    box.number = 5;
    p.boxes = {box, box};
    out.push_back(std::move(p));
  }
  return out;
}

void BM_TalkTargetAndRequest(benchmark::State& state) {
  const auto npcs = crowd(60);
  const Bubbles bubbles{{7, 4}, {12, 3}};
  std::vector<balloon::Pot> pots(6);
  std::vector<balloon::Chest> chests(4);
  for (std::size_t k = 0; k < pots.size(); ++k) pots[k].position = {0.3F * static_cast<float>(k), 0.0F, 0.8F};
  for (std::size_t k = 0; k < chests.size(); ++k) chests[k].position = {-0.4F * static_cast<float>(k), 0.0F, 0.9F};
  std::vector<map::Warp> warps(8);
  for (auto& w : warps) {
    w.on_confirm = true;
    w.half = {0.5F, 1.0F, 0.5F};
  }
  float facing = 0.0F;
  for (auto _ : state) {
    // About 628 passes make a full turn, so the target is searched in every direction rather than
    // in one fixed case.
    facing += 0.01F;
    const Vec3 hero{0.0F, 0.0F, 0.0F};
    const auto target = talk_target(npcs, bubbles, hero, facing);
    balloon::World w;
    w.position = hero;
    w.facing = facing;
    w.npcs = npcs;
    w.bubbles = &bubbles;
    // The index found by talk_target is used on the same npcs vector, whose order must therefore
    // stay unchanged between both calls. Without a target the hint keeps its default, since w is
    // new in each pass.
    if (target) w.hint = TalkHint{target->index, npcs[target->index].id, target->label, true};
    w.pots = pots;
    w.chests = chests;
    w.warps = warps;
    benchmark::DoNotOptimize(balloon::talk_request(w));
  }
}
BENCHMARK(BM_TalkTargetAndRequest);

}  // namespace
