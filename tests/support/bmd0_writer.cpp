/*
 * Builds a model file from the inside out: write_model lays out one model in a writer of its own,
 * mdl0_section joins the models behind a name dictionary, and bmd0_file puts that section ahead of
 * any others. Offsets count from different bases (the model, its node dictionary, the material
 * block, a shape record) and are patched in once the target's place is known. Dictionary rows and
 * descriptions are walked with one index, so their order must agree.
 */
#include "support/bmd0_writer.hpp"

#include "support/byte_writer.hpp"
#include "support/nitro_writer.hpp"

namespace lumo::test {

namespace {

std::vector<std::string> names_of(const auto& list) {
  std::vector<std::string> out;
  for (const auto& e : list) out.push_back(e.name);
  return out;
}

// The flags decide which parts are present, so a node's length varies. Flag 0x8 wins over 0x2:
// with both set the pivot pair is still written.
void write_node(ByteWriter& w, const NodeDesc& n) {
  w.u16(n.flags).i16(n.r0);
  if ((n.flags & 0x1) == 0) {
    for (auto v : n.translation) w.i32(v);
  }
  if ((n.flags & 0x8) != 0) {
    for (auto v : n.pivot) w.i16(v);
  } else if ((n.flags & 0x2) == 0) {
    for (auto v : n.rotation) w.i16(v);
  }
  if ((n.flags & 0x4) == 0) {
    for (auto v : n.scale) w.i32(v);
    // The reciprocal in the same fixed point: 8192 (2.0) gives 2048 (0.5). A zero scale gets 0,
    // which avoids the division by zero.
    for (auto v : n.scale) w.i32(v == 0 ? 0 : static_cast<std::int32_t>((std::int64_t{4096} * 4096) / v));
  }
}

// A set flag means the part is left out, so the optional parts close up and a record's length
// depends on its flags.
void write_material(ByteWriter& w, const MaterialDesc& m) {
  w.u32(0).u32(m.diffuse_ambient).u32(m.specular_emission).u32(m.polygon_attr).u32(0x3F1F8000);
  w.u32(m.teximage_param).fill(6).u16(m.flags).u16(m.width).u16(m.height).fill(8);
  if ((m.flags & 0x2) == 0) {
    for (auto v : m.tex_scale) w.i32(v);
  }
  if ((m.flags & 0x4) == 0) {
    for (auto v : m.tex_rotation) w.i16(v);
  }
  if ((m.flags & 0x8) == 0) {
    for (auto v : m.tex_translation) w.i32(v);
  }
}

// A texture or palette binding dictionary and its index lists, offsets from `block`.
void write_bindings(ByteWriter& w, std::size_t block, const std::vector<BindingDesc>& bindings) {
  const auto rows = write_dictionary_rows(w, names_of(bindings), 4);
  for (std::size_t i = 0; i < bindings.size(); ++i) {
    // The offset has 16 bits, so each index list must start within 64 KiB of the material block.
    // The count beside it is a single byte.
    w.patch_u16(rows[i], static_cast<std::uint16_t>(w.size() - block));
    w.patch_u8(rows[i] + 2, static_cast<std::uint8_t>(bindings[i].materials.size()));
    w.bytes(bindings[i].materials);
  }
  w.align(4);
}

std::vector<std::uint8_t> write_model(const ModelDesc& m, ModelLayout& layout) {
  ByteWriter w;
  // Room for the header, whose fields are patched at the end, when the offsets are known.
  w.fill(64);
  const auto node_rows = write_dictionary_rows(w, names_of(m.nodes), 4);
  for (std::size_t i = 0; i < m.nodes.size(); ++i) {
    // The node dictionary starts right after the 64-byte header, and its offsets count from there;
    // the layout keeps the position from the model's start instead.
    w.patch_u32(node_rows[i], static_cast<std::uint32_t>(w.size() - 64));
    layout.nodes.push_back(w.size());
    write_node(w, m.nodes[i]);
  }

  // The stream ends where the material block begins.
  w.align(4);
  layout.commands = w.size();
  w.bytes(m.render_commands);

  // No alignment here, since padding would be taken as part of the command stream. The block may
  // thus start at an odd offset.
  const std::size_t block = layout.material_block = w.size();
  const auto to_textures = w.slot_u16();
  const auto to_palettes = w.slot_u16();
  const auto material_rows = write_dictionary_rows(w, names_of(m.materials), 4);
  w.patch(to_textures, w.size() - block);
  write_bindings(w, block, m.textures);
  w.patch(to_palettes, w.size() - block);
  write_bindings(w, block, m.palettes);
  for (std::size_t i = 0; i < m.materials.size(); ++i) {
    w.patch_u32(material_rows[i], static_cast<std::uint32_t>(w.size() - block));
    layout.material_records.push_back(w.size());
    write_material(w, m.materials[i]);
    w.align(4);
  }

  const std::size_t shapes = layout.shape_dictionary = w.size();
  const auto shape_rows = write_dictionary_rows(w, names_of(m.shapes), 4);
  std::vector<ByteWriter::Slot> list_offsets;
  for (std::size_t i = 0; i < m.shapes.size(); ++i) {
    w.patch_u32(shape_rows[i], static_cast<std::uint32_t>(w.size() - shapes));
    layout.shape_records.push_back(w.size());
    w.u32(0).u32(0);
    // The display lists come after all the 16-byte records, so their offsets have to wait. With
    // two shapes the first list lies 32 bytes from the first record.
    list_offsets.push_back(w.slot_u32());
    w.u32(static_cast<std::uint32_t>(m.shapes[i].display_list.size()));
  }
  for (std::size_t i = 0; i < m.shapes.size(); ++i) {
    // Counted from the shape's own record, not from the dictionary. The size stored in the record
    // leaves out the padding added below.
    w.patch(list_offsets[i], w.size() - layout.shape_records[i]);
    w.bytes(m.shapes[i].display_list);
    w.align(4);
  }

  layout.inverse_binds = w.size();
  for (const auto& ib : m.inverse_binds) {
    for (auto v : ib) w.i32(v);
    w.fill(36);  // the 3×3 inverse-transpose that follows is not read
  }

  w.patch_u32(0, static_cast<std::uint32_t>(w.size()));
  w.patch_u32(4, static_cast<std::uint32_t>(layout.commands));
  w.patch_u32(8, static_cast<std::uint32_t>(block));
  w.patch_u32(12, static_cast<std::uint32_t>(shapes));
  w.patch_u32(16, static_cast<std::uint32_t>(layout.inverse_binds));
  // A given node_count may differ from the number of matrices written, which lets a test build a
  // header that disagrees with its data.
  w.patch_u8(23, m.node_count.value_or(static_cast<std::uint8_t>(m.inverse_binds.size())));
  w.patch_u32(28, static_cast<std::uint32_t>(m.pos_scale));
  w.patch_u32(32, static_cast<std::uint32_t>(m.inv_pos_scale));
  return w.take();
}

}  // namespace

std::array<std::int32_t, 12> inverse_translation(std::int32_t x, std::int32_t y, std::int32_t z) {
  return {4096, 0, 0, 0, 4096, 0, 0, 0, 4096, -x, -y, -z};
}

std::vector<std::uint8_t> mdl0_section(const std::vector<ModelDesc>& models, std::vector<ModelLayout>* layouts) {
  ByteWriter w;
  w.tag("MDL0");
  const auto size = w.slot_u32();
  const auto rows = write_dictionary_rows(w, names_of(models), 4);
  for (std::size_t i = 0; i < models.size(); ++i) {
    w.align(4);
    ModelLayout layout;
    layout.at = w.size();
    w.patch_u32(rows[i], static_cast<std::uint32_t>(w.size()));
    w.bytes(write_model(models[i], layout));
    if (layouts != nullptr) layouts->push_back(std::move(layout));
  }
  w.patch_here(size);
  return w.take();
}

std::vector<std::uint8_t> bmd0_file(const std::vector<ModelDesc>& models,
                                    const std::vector<std::vector<std::uint8_t>>& more) {
  std::vector<std::vector<std::uint8_t>> sections{mdl0_section(models)};
  sections.insert(sections.end(), more.begin(), more.end());
  return nitro_file("BMD0", sections);
}

}  // namespace lumo::test
