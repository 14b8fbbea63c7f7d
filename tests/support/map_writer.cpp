/*
 * Builds map fixtures in memory: table values and entries, small models, and the files of a map
 * folder. `MapWriter` gathers scene-graph entries per folder and zone entries for the whole map,
 * while models and collisions are turned into bytes as soon as they are added. `files` then
 * serialises the tables and returns everything keyed by path, writing nothing to disk. Calls may
 * come in any order, but a `file` index must be below the number of suffixes, or `at` throws.
 */
#include "support/map_writer.hpp"

#include <stdexcept>

namespace lumo::test {

// Only the low 32 bits are kept: -1 is stored as 0xFFFFFFFF.
formats::cfgbin::Value i(std::int64_t v) { return formats::cfgbin::Int{static_cast<std::uint32_t>(v)}; }
formats::cfgbin::Value f(float v) { return formats::cfgbin::Float{v}; }
formats::cfgbin::Value s(std::string_view text) {
  return formats::cfgbin::Str{std::vector<std::uint8_t>(text.begin(), text.end())};
}
formats::Entry entry(std::uint16_t id, std::vector<formats::cfgbin::Value> values) { return {id, std::move(values)}; }
formats::CfgBin table(std::vector<formats::Entry> entries) { return {std::move(entries)}; }

std::vector<std::uint8_t> table_bytes(std::vector<formats::Entry> entries) {
  auto bytes = table(std::move(entries)).to_bytes();
  // Throws rather than returning an error, so a fixture that cannot be written stops the test at
  // its source.
  if (!bytes) throw std::runtime_error("table de test impossible à écrire");
  return std::move(*bytes);
}

}  // namespace lumo::test

#include <fmt/format.h>

#include "support/bmd0_writer.hpp"
#include "support/gx_writer.hpp"
#include "support/nitro_writer.hpp"
#include "support/tex0_writer.hpp"

namespace lumo::test {

// `graphs_` takes its size from the member `suffixes_`, as the parameter has been moved from by
// then. This relies on `suffixes_` being declared before `graphs_`.
MapWriter::MapWriter(std::string code, std::vector<std::string> suffixes)
    : code_(std::move(code)), suffixes_(std::move(suffixes)), graphs_(suffixes_.size()) {}

std::string MapWriter::folder(std::size_t file) const {
  return fmt::format("data/map/{}{}.amdj", code_, suffixes_.at(file));
}

std::string MapWriter::base(std::size_t file) const {
  // A three-character code repeats its map part: "M01" with suffix "a" gives "M01M0000a". Any
  // other length just gets "00".
  const std::string b = code_.size() == 3 ? code_ + "M0000" : code_ + "00";
  return b + suffixes_.at(file);
}

MapWriter& MapWriter::node(std::size_t file, std::int64_t number, std::int64_t parent, const std::string& name,
                           std::array<float, 3> at, std::optional<float> mask) {
  // Thirteen values, of which the caller chooses the first five; a mask becomes the fourteenth.
  std::vector<formats::cfgbin::Value> v{i(number), i(parent), f(at[0]), f(at[1]), f(at[2]), i(-1), i(0),
                                        f(1),      f(1),      f(1),     f(0),     f(0),     f(0)};
  if (mask) v.push_back(f(*mask));
  // The name goes in an entry of its own, tied to the node by `number`.
  graphs_.at(file).push_back(entry(108, {i(number), s(name)}));
  graphs_.at(file).push_back(entry(111, std::move(v)));
  return *this;
}

MapWriter& MapWriter::graph_entry(std::size_t file, formats::Entry e) {
  graphs_.at(file).push_back(std::move(e));
  return *this;
}

ModelDesc flat_model() {
  ModelDesc m;
  m.name = "flat";
  m.nodes = {NodeDesc{.name = "root"}};
  m.inverse_binds = {inverse_translation(0, 0, 0)};
  // Describe node 0, take material 0, draw shape 0.
  m.render_commands = {0x06, 0, 0, 0, 0x04, 0, 0x05, 0, 0x01};
  GxWriter list;
  list.begin(0).normal(0, 511, 0).color(31, 31, 31);
  constexpr std::int16_t H = 8192;  // two units
  // Six vertices for two separate triangles, which repeat the corners of the diagonal they share.
  list.vtx16(-H, 0, -H).vtx16(-H, 0, H).vtx16(H, 0, H).vtx16(-H, 0, -H).vtx16(H, 0, H).vtx16(H, 0, -H).end();
  m.shapes = {ShapeDesc{.name = "quad", .display_list = list.build()}};
  m.materials = {MaterialDesc{.name = "floor", .diffuse_ambient = 0x7FFF, .polygon_attr = (31U << 16) | 0xC0U}};
  return m;
}

ModelDesc grown(ModelDesc m, float half) {
  // The square already reaches 2 units, so the factor is `half` / 2 in 4096ths: 16 units give 8 ×
  // 4096 = 32768 and an inverse of 1024 / 2 = 512. `half` must be above zero, as the inverse
  // divides by it. Scaling is needed for large squares because a 16-bit coordinate stops just
  // short of 8 units.
  m.pos_scale = static_cast<std::int32_t>(half / 2.0F * 4096.0F);
  m.inv_pos_scale = static_cast<std::int32_t>(2.0F / half * 4096.0F);
  m.render_commands.insert(m.render_commands.begin(), 0x0B);
  return m;
}

ModelDesc flat_model(float half) { return grown(flat_model(), half); }

ModelDesc shadow_model(float half) {
  ModelDesc m;
  m.nodes = {{.name = "root"}};
  m.materials = {{.name = "kage", .polygon_attr = (31U << 16) | 0xC0U, .width = 16, .height = 16}};
  m.textures = {{"kage", {0}}};
  // No position scale is used here, so `half` must stay below 8 to fit 16 bits; the default 0.5
  // gives 2048.
  const auto h = static_cast<std::int16_t>(half * 4096.0F);
  const auto l = static_cast<std::int16_t>(-h);
  constexpr std::int16_t S = 16 * 16;  // sixteen texels, times 16
  GxWriter list;
  list.begin(0).normal(0, 511, 0).color(31, 31, 31);
  // Each texcoord comes before the vertex it applies to. s grows with x and t with z, so the image
  // covers the square exactly once.
  list.texcoord(0, 0).vtx16(l, 0, l).texcoord(0, S).vtx16(l, 0, h).texcoord(S, S).vtx16(h, 0, h);
  list.texcoord(0, 0).vtx16(l, 0, l).texcoord(S, S).vtx16(h, 0, h).texcoord(S, 0).vtx16(h, 0, l);
  list.end();
  m.shapes = {ShapeDesc{.name = "kage", .display_list = list.build()}};
  m.render_commands = {0x04, 0, 0x05, 0, 0x01};
  return m;
}

std::vector<std::uint8_t> shadow_image_file() {
  return nitro_file("BTX0", {tex0_section({disc_texture("kage", 1, 0)}, {})});
}

MapWriter& MapWriter::model(std::size_t file, const std::string& node) { return model(file, node, flat_model()); }

MapWriter& MapWriter::model(std::size_t file, const std::string& node, const ModelDesc& desc) {
  // Keyed by path, so a second model for the same node in the same folder replaces the first.
  extra_[fmt::format("{}/{}.nsbmd", folder(file), node)] = bmd0_file({desc});
  return *this;
}

MapWriter& MapWriter::door_collision(std::size_t file, const std::string& node, const Col2Writer& col) {
  extra_[fmt::format("{}/{}.col2", folder(file), node)] = col.build();
  return *this;
}

MapWriter& MapWriter::collision(const Col2Writer& col) {
  // Map collision goes into the first folder, even for a map in two halves.
  extra_[fmt::format("{}/{}.col2", folder(0), base(0))] = col.build();
  return *this;
}

MapWriter& MapWriter::spawn(float x, float y, float z, float yaw) {
  return zone_entry(entry(110, {f(x), f(y), f(z), f(yaw)}));
}

MapWriter& MapWriter::exit(std::array<float, 3> center, std::array<float, 3> size, float yaw, bool on_confirm,
                           const std::string& destination) {
  // Fifteen values: centre, size, yaw, the confirm flag as 1 or 0, the destination, then six zeros
  // whose integer or float type is part of the entry.
  return zone_entry(entry(114, {f(center[0]), f(center[1]), f(center[2]), f(size[0]), f(size[1]), f(size[2]), f(yaw),
                                i(on_confirm ? 1 : 0), s(destination), i(0), i(0), f(0), f(0), i(0), i(0)}));
}

MapWriter& MapWriter::zone_entry(formats::Entry e) {
  zone_.push_back(std::move(e));
  return *this;
}

std::map<std::string, std::vector<std::uint8_t>> MapWriter::files() const {
  // Starts from a copy, so `files` can be called again after more additions.
  auto out = extra_;
  for (std::size_t k = 0; k < suffixes_.size(); ++k) {
    // Written for every suffix, even when its graph has no entries, whereas the zone file appears
    // only once an entry was added.
    out[fmt::format("{}/{}.bmdj", folder(k), base(k))] = table_bytes(graphs_[k]);
  }
  if (!zone_.empty()) out[fmt::format("{}/{}.bmbl", folder(0), base(0))] = table_bytes(zone_);
  return out;
}

std::vector<std::uint8_t> maplist(const std::vector<std::pair<std::string, std::array<std::int64_t, 2>>>& maps) {
  std::vector<formats::Entry> entries;
  std::int64_t number = 1;
  for (const auto& [code, values] : maps) {
    // Eighteen values, so index 17 is the last. Those not set below stay integer 0.
    std::vector<formats::cfgbin::Value> v(18, i(0));
    // Numbers follow the order of `maps` from 1; a repeated code still gets its own entry.
    v[0] = i(number++);
    v[4] = s(code);
    v[10] = i(values[0]);
    v[17] = i(values[1]);
    entries.push_back(entry(100, std::move(v)));
  }
  return table_bytes(entries);
}

}  // namespace lumo::test
