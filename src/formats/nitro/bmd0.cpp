/*
 * Reads the MDL0 section into models that copy everything they keep. parse cuts the section at
 * each model's start and hands that view to read_model, so the offsets below count from the model
 * unless a step adds another base. read_model takes the header offsets first, then nodes, inverse
 * binds, shapes, texture and palette bindings, the command stream and finally the materials, which
 * need the bindings. A read that fails returns its error at once and ends the whole parse; only
 * the inverse binds are allowed to fail quietly.
 */
#include "formats/nitro/bmd0.hpp"

#include <algorithm>

#include "core/try.hpp"
#include "formats/nitro/frame.hpp"

namespace lumo::formats::nitro::bmd0 {

namespace {

Read<float> read_fx32(Bytes data, std::uint64_t offset) {
  LUMO_TRY_ASSIGN(const std::uint32_t raw, read_u32(data, offset));
  return fx32(raw);
}

Read<float> read_fx16(Bytes data, std::uint64_t offset) {
  LUMO_TRY_ASSIGN(const std::uint16_t raw, read_u16(data, offset));
  return fx16(raw);
}

// The u32 at the start of a dictionary row (an offset).
Read<std::uint64_t> row_offset(Bytes row) {
  if (row.size() < 4) return out_of_bounds(0, 4, row.size());
  LUMO_TRY_ASSIGN(const std::uint32_t value, read_u32(row, 0));
  return std::uint64_t{value};
}

// The defaults are the identity, so read_node can leave a field untouched when its flag says the
// data is absent.
struct Transform {
  glm::vec3 translation{0.0f};
  std::array<float, 9> rotation{1, 0, 0, 0, 1, 0, 0, 0, 1};
  glm::vec3 scale{1.0f};
};

// The fields have no fixed place: c moves past each part that is present, so the parts must be
// read in this order. With flags 0 the translation is at 4, rotation entries 1-8 at 16 and the
// scale at 32; with flags 0x9 the pivot pair is at 4 and the scale at 8.
Read<Transform> read_node(Bytes model, std::uint64_t at) {
  Transform t;
  LUMO_TRY_ASSIGN(const std::uint16_t flags, read_u16(model, at));
  // Entry 0 sits in the fixed part of the node, so it is read whatever the flags say, but only the
  // full nine-entry form uses it.
  LUMO_TRY_ASSIGN(const float r0, read_fx16(model, offset_add(at, 2)));
  std::uint64_t c = offset_add(at, 4);
  if ((flags & 0x1) == 0) {
    for (int i = 0; i < 3; ++i) {
      LUMO_TRY_ASSIGN(t.translation[i], read_fx32(model, offset_add(c, 4 * static_cast<std::uint64_t>(i))));
    }
    c = offset_add(c, 12);
  }
  auto& r = t.rotation;
  if ((flags & 0x8) != 0) {
    // Pivot form: one ±1 entry, zeros in its row and column, A and B (with
    // optional signs) in the four entries left, in index order.
    LUMO_TRY_ASSIGN(const float a, read_fx16(model, c));
    LUMO_TRY_ASSIGN(const float b, read_fx16(model, offset_add(c, 2)));
    c = offset_add(c, 4);
    // An index of 9 to 15 names no entry: the rotation stays the identity, while c has already
    // passed A and B, so the scale is still read from its proper place.
    const unsigned pivot = (flags >> 4) & 0xFu;
    if (pivot <= 8) {
      // Example: pivot 4 zeroes entries 1, 3, 5 and 7, and entries 0, 2, 6 and 8 take these values
      // in turn. With 0x200 set they are a, b, -b, a, a rotation about the middle axis.
      const float values[4] = {a, b, (flags & 0x200) != 0 ? -b : b, (flags & 0x400) != 0 ? -a : a};
      std::size_t next = 0;
      for (unsigned i = 0; i < 9; ++i) {
        if (i == pivot) {
          r[i] = (flags & 0x100) != 0 ? -1.0f : 1.0f;
        } else if (i / 3 == pivot / 3 || i % 3 == pivot % 3) {
          r[i] = 0.0f;
        } else {
          r[i] = values[next++];
        }
      }
    }
  } else if ((flags & 0x2) == 0) {
    r[0] = r0;
    for (std::size_t i = 1; i < 9; ++i) {
      LUMO_TRY_ASSIGN(r[i], read_fx16(model, offset_add(c, 2 * (i - 1))));
    }
    c = offset_add(c, 16);
  }
  // The scale comes last, so c need not advance past it.
  if ((flags & 0x4) == 0) {
    for (int i = 0; i < 3; ++i) {
      LUMO_TRY_ASSIGN(t.scale[i], read_fx32(model, offset_add(c, 4 * static_cast<std::uint64_t>(i))));
    }
  }
  return t;
}

// Stored entry 3 × col + row becomes m[col][row], and each column is multiplied by its own scale
// component. Entry 5, for example, lands in m[1][2] times scale.y.
glm::mat4 local_of(const Transform& t) {
  glm::mat4 m(1.0f);
  for (int col = 0; col < 3; ++col) {
    for (int row = 0; row < 3; ++row) {
      m[col][row] = t.rotation[static_cast<std::size_t>(3 * col + row)] * t.scale[col];
    }
  }
  m[3] = glm::vec4(t.translation, 1.0f);
  return m;
}

// All inverse binds, or none when any of them does not read.
std::vector<glm::mat4> read_inverse_binds(Bytes model, std::uint64_t at, unsigned count) {
  std::vector<glm::mat4> out;
  out.reserve(count);  // at most 255
  for (unsigned i = 0; i < count; ++i) {
    // Records are 84 bytes apart, but only the first 48 bytes of each are used.
    const std::uint64_t record = offset_add(at, 84 * std::uint64_t{i});
    float v[12];
    for (std::uint64_t k = 0; k < 12; ++k) {
      auto value = read_fx32(model, offset_add(record, 4 * k));
      // Matrices already collected are dropped too, so the list is either complete or empty and an
      // index into it can't be off by a skipped record. The model itself still loads.
      if (!value) return {};
      v[k] = *value;
    }
    glm::mat4 m(1.0f);
    for (int col = 0; col < 4; ++col) {
      // The twelve values are four columns of three; the missing bottom row is filled in as 0, 0,
      // 0, 1.
      m[col] = glm::vec4(v[3 * col], v[3 * col + 1], v[3 * col + 2], col == 3 ? 1.0f : 0.0f);
    }
    out.push_back(m);
  }
  return out;
}

// A texture or palette name and the material indices bound to it.
struct Binding {
  std::string name;
  // A view into the model's bytes, not a copy; bindings live only while read_model runs.
  Bytes materials;
};

Read<std::vector<Binding>> read_bindings(Bytes model, std::uint64_t block, std::uint64_t dict_at) {
  LUMO_TRY_ASSIGN(const auto entries, dictionary(model, dict_at));
  std::vector<Binding> out;
  out.reserve(entries.size());
  for (const auto& e : entries) {
    LUMO_TRY_ASSIGN(const std::uint64_t list, read_u16(e.data, 0));
    LUMO_TRY_ASSIGN(const std::uint64_t count, read_u8(e.data, 2));
    // The index list is counted from the material block, not from the dictionary that names it.
    LUMO_TRY_ASSIGN(const Bytes indices, read_bytes(model, offset_add(block, list), count));
    out.push_back(Binding{e.name, indices});
  }
  return out;
}

// The first binding that lists the material wins. A material in no list gets no name, which is not
// an error.
std::optional<std::string> bound_name(const std::vector<Binding>& bindings, std::size_t material) {
  const auto index = static_cast<std::uint8_t>(material);
  for (const auto& b : bindings) {
    if (std::find(b.materials.begin(), b.materials.end(), index) != b.materials.end()) return b.name;
  }
  return std::nullopt;
}

// Reads the name and the variable tail only; read_model fills in the rest. With flags 0 the scale
// is at 44, the rotation at 52 and the translation at 56; with flags 0x6 the translation moves up
// to 44. Absent parts keep the defaults of Material.
Read<Material> read_material(Bytes model, std::uint64_t record, std::string name) {
  Material m;
  m.name = std::move(name);
  LUMO_TRY_ASSIGN(const std::uint16_t flags, read_u16(model, offset_add(record, 30)));
  std::uint64_t p = offset_add(record, 44);
  if ((flags & 0x2) == 0) {
    LUMO_TRY_ASSIGN(m.tex_scale.x, read_fx32(model, p));
    LUMO_TRY_ASSIGN(m.tex_scale.y, read_fx32(model, offset_add(p, 4)));
    p = offset_add(p, 8);
  }
  if ((flags & 0x8) == 0) {
    if ((flags & 0x4) == 0) p = offset_add(p, 4);  // the rotation is not used
    LUMO_TRY_ASSIGN(m.tex_translation.x, read_fx32(model, p));
    LUMO_TRY_ASSIGN(m.tex_translation.y, read_fx32(model, offset_add(p, 4)));
  }
  return m;
}

Read<Model> read_model(Bytes model, std::string name) {
  Model out;
  out.name = std::move(name);
  LUMO_TRY_ASSIGN(const std::uint64_t commands_at, read_u32(model, 4));
  LUMO_TRY_ASSIGN(const std::uint64_t block, read_u32(model, 8));
  LUMO_TRY_ASSIGN(const std::uint64_t shapes_at, read_u32(model, 12));
  LUMO_TRY_ASSIGN(const std::uint64_t binds_at, read_u32(model, 16));
  LUMO_TRY_ASSIGN(const unsigned node_count, read_u8(model, 23));

  LUMO_TRY_ASSIGN(const auto nodes, dictionary(model, 64));
  out.objects.reserve(nodes.size());
  for (const auto& e : nodes) {
    LUMO_TRY_ASSIGN(const std::uint64_t at, row_offset(e.data));
    // Row offsets count from the node dictionary at 64, hence the added base.
    LUMO_TRY_ASSIGN(const Transform t, read_node(model, offset_add(at, 64)));
    out.objects.push_back(Object{e.name, t.translation, t.rotation, t.scale, local_of(t)});
  }

  out.inverse_binds = read_inverse_binds(model, binds_at, node_count);

  LUMO_TRY_ASSIGN(const auto shapes, dictionary(model, shapes_at));
  out.shapes.reserve(shapes.size());
  for (const auto& e : shapes) {
    LUMO_TRY_ASSIGN(const std::uint64_t row, row_offset(e.data));
    // Two bases are chained here: the row counts from the shape dictionary, the list from the
    // record. With the dictionary at 0x200, a row of 0x40 and a list offset of 0x10, the list
    // starts at 0x250.
    const std::uint64_t record = offset_add(shapes_at, row);
    LUMO_TRY_ASSIGN(const std::uint64_t list_at, read_u32(model, offset_add(record, 8)));
    LUMO_TRY_ASSIGN(const std::uint64_t list_size, read_u32(model, offset_add(record, 12)));
    LUMO_TRY_ASSIGN(const Bytes list, read_bytes(model, offset_add(record, list_at), list_size));
    out.shapes.push_back(Shape{e.name, {list.begin(), list.end()}});
  }

  LUMO_TRY_ASSIGN(const std::uint64_t textures_at, read_u16(model, block));
  LUMO_TRY_ASSIGN(const auto textures, read_bindings(model, block, offset_add(block, textures_at)));
  LUMO_TRY_ASSIGN(const std::uint64_t palettes_at, read_u16(model, offset_add(block, 2)));
  LUMO_TRY_ASSIGN(const auto palettes, read_bindings(model, block, offset_add(block, palettes_at)));
  LUMO_TRY_ASSIGN(const auto materials, dictionary(model, offset_add(block, 4)));

  // The stream runs from its offset to the material block, which lies inside the model.
  if (block > commands_at) {
    // Reached only when the block lies after the commands, so the unsigned subtraction can't wrap.
    // Otherwise the command list stays empty and the model still loads.
    LUMO_TRY_ASSIGN(const Bytes stream, read_bytes(model, commands_at, block - commands_at));
    out.render_commands.assign(stream.begin(), stream.end());
  }

  out.materials.reserve(materials.size());
  for (std::size_t k = 0; k < materials.size(); ++k) {
    LUMO_TRY_ASSIGN(const std::uint64_t row, row_offset(materials[k].data));
    const std::uint64_t record = offset_add(block, row);
    LUMO_TRY_ASSIGN(Material m, read_material(model, record, materials[k].name));
    // The bindings refer to materials by dictionary position, so k must follow the dictionary's
    // order.
    m.texture = bound_name(textures, k);
    m.palette = bound_name(palettes, k);
    LUMO_TRY_ASSIGN(m.diffuse_ambient, read_u32(model, offset_add(record, 4)));
    LUMO_TRY_ASSIGN(m.specular_emission, read_u32(model, offset_add(record, 8)));
    LUMO_TRY_ASSIGN(m.polygon_attr, read_u32(model, offset_add(record, 12)));
    LUMO_TRY_ASSIGN(m.teximage_param, read_u32(model, offset_add(record, 20)));
    LUMO_TRY_ASSIGN(m.width, read_u16(model, offset_add(record, 32)));
    LUMO_TRY_ASSIGN(m.height, read_u16(model, offset_add(record, 34)));
    out.materials.push_back(std::move(m));
  }

  LUMO_TRY_ASSIGN(out.pos_scale, read_fx32(model, 28));
  LUMO_TRY_ASSIGN(out.inv_pos_scale, read_fx32(model, 32));
  return out;
}

}  // namespace

Read<std::vector<Model>> parse(Bytes file) {
  LUMO_TRY_ASSIGN(const auto mdl0, section(file, TAG_MDL0));
  // A file without the section gives an empty list, not an error.
  if (!mdl0) return std::vector<Model>{};
  const Bytes sec = *mdl0;
  LUMO_TRY_ASSIGN(const auto entries, dictionary(sec, 8));
  std::vector<Model> out;
  out.reserve(entries.size());
  for (const auto& e : entries) {
    LUMO_TRY_ASSIGN(const std::uint64_t at, row_offset(e.data));
    // Must come before subspan, whose offset may not exceed the size. An offset equal to the size
    // passes and yields an empty view, on which the header reads then fail.
    if (at > sec.size()) return invalid("modèle {} hors section", e.name);
    LUMO_TRY_ASSIGN(Model m, read_model(sec.subspan(static_cast<std::size_t>(at)), e.name));
    out.push_back(std::move(m));
  }
  return out;
}

}  // namespace lumo::formats::nitro::bmd0
