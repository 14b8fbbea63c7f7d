#include "support/sample_landmarks.hpp"

#include <string>

#include <fmt/format.h>

#include "support/solid_writer.hpp"

namespace lumo::test {
namespace {

constexpr std::array<unsigned, 3> kWood{15, 12, 9};  // weathered, greyer than the chests
constexpr std::array<unsigned, 3> kPost{12, 9, 6};
constexpr std::int64_t kFirstNode = 60;
constexpr float kInset = 0.15F;  // how far inside the floor's edge a fence stands

// A solid given along x, turned to run along z instead; its upright faces
// only, so that the landmarks add no ground to the map's.
Solid turned(Solid s, bool along_x) {
  s.sides_only = true;
  if (along_x) return s;
  std::swap(s.lo[0], s.lo[2]);
  std::swap(s.hi[0], s.hi[2]);
  return s;
}

// A fence 4 units long: three posts and two rails.
ModelDesc fence_model(bool along_x) {
  std::vector<Solid> solids;
  for (const float x : {-1.9F, 0.0F, 1.9F})
    solids.push_back(turned({{x - 0.12F, 0, -0.12F}, {x + 0.12F, 0.9F, 0.12F}, kPost}, along_x));
  for (const float y : {0.35F, 0.7F})
    solids.push_back(turned({{-2.0F, y, -0.06F}, {2.0F, y + 0.12F, 0.06F}, kWood}, along_x));
  return solid_model("fence", {{.solids = std::move(solids)}});
}

// A gate 2.4 units wide and 2.2 high.
ModelDesc gate_model(bool along_x) {
  std::vector<Solid> solids;
  for (const float x : {-1.2F, 1.2F})
    solids.push_back(turned({{x - 0.15F, 0, -0.15F}, {x + 0.15F, 2.2F, 0.15F}, kPost}, along_x));
  solids.push_back(turned({{-1.5F, 2.2F, -0.2F}, {1.5F, 2.5F, 0.2F}, kWood}, along_x));
  return solid_model("gate", {{.solids = std::move(solids)}});
}

}  // namespace

void add_landmarks(MapWriter& map, const Landmarks& marks) {
  std::int64_t node = kFirstNode;
  const std::string code = map.base(0).substr(0, 3);  // the map code of a three-letter map
  const auto place = [&](const ModelDesc& model, std::array<float, 3> at) {
    const std::string name = fmt::format("{}M{:02}F1", code, node - kFirstNode + 10);
    map.node(0, node++, -1, name, at);
    map.model(0, name, model);
  };
  const float edge = marks.half - kInset;
  for (const auto& [side, centres] : marks.fences) {
    const bool along_x = side == Side::North || side == Side::South;
    const ModelDesc model = fence_model(along_x);
    for (const float c : centres) {
      switch (side) {
        case Side::North: place(model, {c, 0, -edge}); break;
        case Side::South: place(model, {c, 0, edge}); break;
        case Side::West: place(model, {-edge, 0, c}); break;
        case Side::East: place(model, {edge, 0, c}); break;
      }
    }
  }
  for (const auto& [at, along_x] : marks.gates) place(gate_model(along_x), at);
}

}  // namespace lumo::test
