// Fixtures of the map tables: cfgbin values and entries written in a line, and
// (MapWriter) whole map folders for an asset tree.
//
//   const CfgBin zone = table({entry(110, {f(1), f(0), f(2), f(0.5F)})});
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "formats/cfgbin.hpp"

namespace lumo::test {

// An integer value (negative numbers are stored as their 32-bit pattern).
formats::cfgbin::Value i(std::int64_t v);
formats::cfgbin::Value f(float v);
formats::cfgbin::Value s(std::string_view text);
formats::Entry entry(std::uint16_t id, std::vector<formats::cfgbin::Value> values);
formats::CfgBin table(std::vector<formats::Entry> entries);
// The table as a file.
std::vector<std::uint8_t> table_bytes(std::vector<formats::Entry> entries);

}  // namespace lumo::test

#include <array>
#include <map>
#include <string>

#include "support/bmd0_writer.hpp"
#include "support/col2_writer.hpp"

namespace lumo::test {

// Writes the files of one map into an asset tree:
//   data/map/{code}{suffix}.amdj/{base}{suffix}.bmdj   scene graph (nodes and names)
//   .../{node}.nsbmd                                   a flat square per model node
//   .../{node}.col2 and .../{base}.col2                door and map collision
//   .../{base}.bmbl                                    zone file
//
//   auto files = MapWriter("M01").node(0, 1, -1, "M01M01F0", {0, 0, 0}).model("M01M01F0")
//                    .spawn(1, 0, 2, 0).files();
class MapWriter {
 public:
  // `suffixes` {""} for one main folder, {"a", "b"} for the two halves.
  explicit MapWriter(std::string code, std::vector<std::string> suffixes = {""});

  // A node of scene graph `file` (entries 111 and 108); 14 values with a time
  // mask, else 13.
  MapWriter& node(std::size_t file, std::int64_t number, std::int64_t parent, const std::string& name,
                  std::array<float, 3> at, std::optional<float> mask = std::nullopt);
  // Any scene-graph entry as given.
  MapWriter& graph_entry(std::size_t file, formats::Entry e);
  MapWriter& model(std::size_t file, const std::string& node);
  // The node's model as given.
  MapWriter& model(std::size_t file, const std::string& node, const ModelDesc& desc);
  MapWriter& door_collision(std::size_t file, const std::string& node, const Col2Writer& col);
  MapWriter& collision(const Col2Writer& col);
  MapWriter& spawn(float x, float y, float z, float yaw);
  MapWriter& exit(std::array<float, 3> center, std::array<float, 3> size, float yaw, bool on_confirm,
                  const std::string& destination);
  MapWriter& zone_entry(formats::Entry e);

  std::string folder(std::size_t file) const;
  std::string base(std::size_t file) const;
  std::map<std::string, std::vector<std::uint8_t>> files() const;

 private:
  std::string code_;
  std::vector<std::string> suffixes_;
  std::vector<std::vector<formats::Entry>> graphs_;
  std::vector<formats::Entry> zone_;
  std::map<std::string, std::vector<std::uint8_t>> extra_;
};

// A model of one untextured, unculled material: a flat 4 × 4 square of two
// triangles at y = 0 around the node's origin.
ModelDesc flat_model();
// The same square grown to `half` units on each side of the origin (at most 16).
ModelDesc flat_model(float half);
// A model of a square 2 units each way (flat_model's size) grown to `half`
// units each way by its position scale, applied before anything else.
ModelDesc grown(ModelDesc m, float half);
// A shadow model: a square of two triangles on the ground, `half` units on
// each side of the origin, covered once by the 16 × 16 texture "kage" of its
// material "kage" (the texture lies in a file of its own: shadow_image_file).
ModelDesc shadow_model(float half = 0.5F);
inline constexpr std::size_t SHADOW_MODEL_VERTICES = 6;
// A texture file holding the shadow's image "kage": a black disc.
std::vector<std::uint8_t> shadow_image_file();

// The map list (data/map/maplist9.bin): one entry per map, value 4 its code,
// value 10 its camera kind and value 17 its variant flag.
std::vector<std::uint8_t> maplist(const std::vector<std::pair<std::string, std::array<std::int64_t, 2>>>& maps);

}  // namespace lumo::test
