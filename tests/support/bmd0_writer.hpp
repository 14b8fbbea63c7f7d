// Writer of Nitro model files: an MDL0 section with models made of nodes,
// inverse binds, shapes with display lists, materials with their texture and
// palette bindings, and a render command stream. Values are raw file values
// (fx32 and fx16 are 4096 for 1.0).
//
//   ModelDesc m;
//   m.nodes = {{.name = "root"}};
//   m.render_commands = {0x06, 0, 0, 0, 0x01};
//   auto file = bmd0_file({m});
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace lumo::test {

struct NodeDesc {
  std::string name = "node";
  std::uint16_t flags = 0x7;                            // no translation, identity rotation, unit scale
  std::int16_t r0 = 4096;                               // rotation entry 0, stored in every node
  std::array<std::int32_t, 3> translation{};            // written unless flag 0x1
  std::array<std::int16_t, 2> pivot{};                  // written when flag 0x8
  std::array<std::int16_t, 8> rotation{};               // entries 1-8, written unless flag 0x8 or 0x2
  std::array<std::int32_t, 3> scale{4096, 4096, 4096};  // written (with its inverse) unless flag 0x4
};

struct ShapeDesc {
  std::string name = "shape";
  std::vector<std::uint8_t> display_list{};
};

struct MaterialDesc {
  std::string name = "material";
  std::uint16_t flags = 0xE;  // no texture scale, rotation or translation
  std::uint32_t diffuse_ambient = 0;
  std::uint32_t specular_emission = 0;
  std::uint32_t polygon_attr = 0;
  std::uint32_t teximage_param = 0;
  std::uint16_t width = 0;
  std::uint16_t height = 0;
  std::array<std::int32_t, 2> tex_scale{4096, 4096};  // written unless flag 0x2
  std::array<std::int16_t, 2> tex_rotation{};         // written unless flag 0x4
  std::array<std::int32_t, 2> tex_translation{};      // written unless flag 0x8
};

// A texture or palette name and the indices of the materials bound to it.
struct BindingDesc {
  std::string name;
  std::vector<std::uint8_t> materials{};
};

struct ModelDesc {
  std::string name = "model";
  std::vector<NodeDesc> nodes;
  // Twelve fx32 per node: columns x, y, z and the translation.
  std::vector<std::array<std::int32_t, 12>> inverse_binds;
  std::optional<std::uint8_t> node_count;  // the header's count; the inverse bind count by default
  std::vector<ShapeDesc> shapes;
  std::vector<MaterialDesc> materials;
  std::vector<BindingDesc> textures;
  std::vector<BindingDesc> palettes;
  std::vector<std::uint8_t> render_commands;
  std::int32_t pos_scale = 4096;
  std::int32_t inv_pos_scale = 4096;
};

// Where the parts of one written model lie, from the model's start.
struct ModelLayout {
  std::size_t at = 0;  // the model's offset in the MDL0 section
  std::size_t commands = 0;
  std::size_t material_block = 0;
  std::size_t shape_dictionary = 0;
  std::size_t inverse_binds = 0;
  std::vector<std::size_t> nodes;             // node data
  std::vector<std::size_t> material_records;  // from the model start
  std::vector<std::size_t> shape_records;
};

// The inverse bind of a translation by (x, y, z) in raw fx32: the translation by minus that.
std::array<std::int32_t, 12> inverse_translation(std::int32_t x, std::int32_t y, std::int32_t z);

// An MDL0 section from its tag; `layouts` receives where each model went.
std::vector<std::uint8_t> mdl0_section(const std::vector<ModelDesc>& models,
                                       std::vector<ModelLayout>* layouts = nullptr);

// A model file ("BMD0") with the MDL0 section followed by `more` sections.
std::vector<std::uint8_t> bmd0_file(const std::vector<ModelDesc>& models,
                                    const std::vector<std::vector<std::uint8_t>>& more = {});

// Where the MDL0 section starts in a file of bmd0_file with `sections` sections in all.
inline std::size_t mdl0_offset(std::size_t sections = 1) { return (16 + 4 * sections + 3) / 4 * 4; }

}  // namespace lumo::test
