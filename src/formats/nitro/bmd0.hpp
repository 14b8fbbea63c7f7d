// Nitro model files: the MDL0 section, read into owned models.
//
// MDL0 section (from its tag): 0 tag, 4 u32 size, 8 model dictionary (rows:
// u32 offset of the model from the section start; a model runs to the end).
//
// Model header (offsets from the model):
//   4   u32   offset of the render command stream (it ends at the material block)
//   8   u32   offset of the material block
//   12  u32   offset of the shape dictionary
//   16  u32   offset of the inverse bind records (84 bytes each, 12 fx32 read)
//   23  u8    number of nodes (of inverse bind records)
//   28  fx32  position scale          32  fx32  its inverse
//   64        node dictionary (rows: u32 offset of the node from offset 64)
// Node: u16 flags, fx16 rotation entry 0, then translation (3 fx32, unless
//   flag 0x1), pivot A, B (2 fx16, flag 0x8) or rotation entries 1-8 (8 fx16,
//   unless 0x8 or 0x2), scale (3 fx32, unless flag 0x4). Bits 4-7 are the pivot
//   index, 0x100 negates the pivot, 0x200 and 0x400 negate derived values.
// Shape dictionary rows: u32 offset of the shape record from the dictionary;
//   record: 8 u32 display list offset from the record, 12 u32 its size.
// Material block M: 0 u16 texture bindings dictionary offset, 2 u16 palette
//   bindings dictionary offset (both from M; rows u16 list offset from M, u8
//   count of one-byte material indices), 4 material dictionary (rows: u32
//   record offset from M).
// Material record: 4 u32 diffuse/ambient, 8 u32 specular/emission, 12 u32
//   polygon attributes, 20 u32 texture image parameters, 30 u16 flags, 32 u16
//   width, 34 u16 height, 44 texture scale (2 fx32, unless flag 0x2), texture
//   rotation (2 fx16, unless 0x4, skipped), translation (2 fx32, unless 0x8).
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <glm/mat4x4.hpp>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include "formats/bytes.hpp"

namespace lumo::formats::nitro::bmd0 {

// A node of the model's skeleton with its rest transform.
struct Object {
  std::string name;
  glm::vec3 translation{0.0f};
  std::array<float, 9> rotation{1, 0, 0, 0, 1, 0, 0, 0, 1};  // file order
  glm::vec3 scale{1.0f};
  // translation × rotation × scale (columns: the rotation triples times the scale).
  glm::mat4 local{1.0f};
};

struct Shape {
  std::string name;
  std::vector<std::uint8_t> display_list;
};

struct Material {
  std::string name;
  std::optional<std::string> texture;
  std::optional<std::string> palette;
  glm::vec2 tex_scale{1.0f, 1.0f};
  glm::vec2 tex_translation{0.0f, 0.0f};
  std::uint32_t diffuse_ambient = 0;
  std::uint32_t specular_emission = 0;
  std::uint32_t polygon_attr = 0;
  std::uint32_t teximage_param = 0;  // its format field may be 0: the texture's own format holds
  std::uint16_t width = 0;
  std::uint16_t height = 0;
};

// A model owns all it holds; nothing refers back into the file.
struct Model {
  std::string name;
  std::vector<Object> objects;  // index = node index of the render commands
  std::vector<Material> materials;
  std::vector<Shape> shapes;
  std::vector<std::uint8_t> render_commands;
  std::vector<glm::mat4> inverse_binds;  // one per node, or empty when they do not read
  float pos_scale = 1.0f;
  float inv_pos_scale = 1.0f;
};

// The models of the file's MDL0 section in dictionary order; none without one.
Read<std::vector<Model>> parse(Bytes file);

}  // namespace lumo::formats::nitro::bmd0
