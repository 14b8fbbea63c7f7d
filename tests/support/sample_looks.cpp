#include "support/sample_looks.hpp"

#include <array>
#include <cmath>

#include <fmt/format.h>

#include "support/bmd0_writer.hpp"
#include "support/gx_writer.hpp"
#include "support/nitro_writer.hpp"
#include "support/sample_art.hpp"
#include "support/sample_creation.hpp"
#include "support/tex0_writer.hpp"

namespace lumo::test {
namespace {

using Bytes = std::vector<std::uint8_t>;

constexpr std::string_view kHeroDir = "data/pack_crv/chara_pc.gp2";
constexpr std::string_view kFigureDir = "data/pack_crv/chara_pd.gp2";

// Positions are stored at half size and scaled back by the render command
// 0x0B, as the sample's bodies are, so that 16 units fit the fx16 range.
constexpr std::int32_t kPosScale = 2 * 4096;
std::int16_t half(float units) { return static_cast<std::int16_t>(std::lround(units * 4096.0F / 2.0F)); }

struct Box {
  float x0, x1, y0, y1, z0, z1;
};

// One textured side of a box: its material, and which of the box's sides.
enum class Side { Front, Back, Left, Right, Top };

// The sides of the boxes drawn with one material, as one display list of
// triangles; each side shows the whole texture of `texels` × `texels`.
Bytes sides(const std::vector<std::pair<Box, Side>>& faces, int texels) {
  GxWriter list;
  list.begin(0).color(31, 31, 31);
  const auto s = static_cast<std::int16_t>(16 * texels);
  for (const auto& [b, side] : faces) {
    struct Corner {
      float x, y, z;
    };
    // Bottom left, bottom right, top right, top left, seen from outside.
    std::array<Corner, 4> c{};
    switch (side) {
      case Side::Front:
        list.normal(0, 0, 511);
        c = {{{b.x0, b.y0, b.z1}, {b.x1, b.y0, b.z1}, {b.x1, b.y1, b.z1}, {b.x0, b.y1, b.z1}}};
        break;
      case Side::Back:
        list.normal(0, 0, -511);
        c = {{{b.x1, b.y0, b.z0}, {b.x0, b.y0, b.z0}, {b.x0, b.y1, b.z0}, {b.x1, b.y1, b.z0}}};
        break;
      case Side::Left:
        list.normal(-511, 0, 0);
        c = {{{b.x0, b.y0, b.z0}, {b.x0, b.y0, b.z1}, {b.x0, b.y1, b.z1}, {b.x0, b.y1, b.z0}}};
        break;
      case Side::Right:
        list.normal(511, 0, 0);
        c = {{{b.x1, b.y0, b.z1}, {b.x1, b.y0, b.z0}, {b.x1, b.y1, b.z0}, {b.x1, b.y1, b.z1}}};
        break;
      case Side::Top:
        list.normal(0, 511, 0);
        c = {{{b.x0, b.y1, b.z1}, {b.x1, b.y1, b.z1}, {b.x1, b.y1, b.z0}, {b.x0, b.y1, b.z0}}};
        break;
    }
    const std::array<std::array<std::int16_t, 2>, 4> uv{{{0, s}, {s, s}, {s, 0}, {0, 0}}};
    for (const int k : {0, 1, 2, 0, 2, 3}) {
      const auto i = static_cast<std::size_t>(k);
      list.texcoord(uv[i][0], uv[i][1]).vtx16(half(c[i].x), half(c[i].y), half(c[i].z));
    }
  }
  return list.end().build();
}

MaterialDesc textured(std::string name, int texels) {
  return MaterialDesc{.name = std::move(name),
                      .diffuse_ambient = 0x7FFF,
                      .polygon_attr = (31U << 16) | 0xC0U,
                      .teximage_param = 0x3U << 16,
                      .width = static_cast<std::uint16_t>(texels),
                      .height = static_cast<std::uint16_t>(texels)};
}

// A one-node piece: each part draws its faces with its own material, bound to
// the named texture and palette.
struct PartDesc {
  std::string texture;
  std::string palette;
  int texels;
  std::vector<std::pair<Box, Side>> faces;
};

// The nodes, when given, are the skeleton's (the first its root), all at the
// model's feet.
Bytes piece(const std::string& name, const std::vector<PartDesc>& parts, const std::vector<TextureDesc>& textures,
            const std::vector<PaletteDesc>& palettes, const std::vector<std::string>& nodes = {"root"}) {
  ModelDesc m;
  m.name = name;
  for (std::size_t i = 0; i < nodes.size(); ++i) {
    m.nodes.push_back(NodeDesc{.name = nodes[i]});
    m.inverse_binds.push_back(inverse_translation(0, 0, 0));
    m.render_commands.insert(m.render_commands.end(), {0x06, static_cast<std::uint8_t>(i), 0, 0});
  }
  m.render_commands.push_back(0x0B);
  m.pos_scale = kPosScale;
  m.inv_pos_scale = 4096 * 4096 / kPosScale;
  for (std::size_t k = 0; k < parts.size(); ++k) {
    const auto i = static_cast<std::uint8_t>(k);
    m.render_commands.insert(m.render_commands.end(), {0x04, i, 0x05, i});
    m.shapes.push_back(ShapeDesc{.name = parts[k].texture, .display_list = sides(parts[k].faces, parts[k].texels)});
    m.materials.push_back(textured(parts[k].texture, parts[k].texels));
    m.textures.push_back({parts[k].texture, {i}});
    m.palettes.push_back({parts[k].palette, {i}});
  }
  m.render_commands.push_back(0x01);
  return bmd0_file({m}, {tex0_section(textures, palettes)});
}

// 16-colour texels from indices, two a byte, the first in the low bits.
TextureDesc texture16(std::string name, int side, const std::vector<std::uint8_t>& indices) {
  TextureDesc t{.name = std::move(name),
                .format = 3,
                .width_code = static_cast<std::uint8_t>(side == 32 ? 2 : 1),
                .height_code = static_cast<std::uint8_t>(side == 32 ? 2 : 1)};
  for (std::size_t i = 0; i < indices.size(); i += 2)
    t.texels.push_back(static_cast<std::uint8_t>((indices[i] & 0x0F) | (indices[i + 1] & 0x0F) << 4));
  return t;
}

std::uint16_t darker(std::uint16_t c, int step, int steps) {
  const auto part = [&](int shift) { return ((c >> shift) & 0x1F) * (2 * steps - step) / (2 * steps); };
  return static_cast<std::uint16_t>(part(0) | part(5) << 5 | part(10) << 10);
}

// ---- Hair ---------------------------------------------------------------------------

// Strands of four shades, slanting.
TextureDesc hair_texture() {
  std::vector<std::uint8_t> idx(16 * 16);
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x)
      idx[static_cast<std::size_t>(y * 16 + x)] = static_cast<std::uint8_t>(1 + (x + y / 4) % 4);
  return texture16("hair", 16, idx);
}

PaletteDesc hair_palette(std::uint16_t colour) {
  PaletteDesc p{.name = "hair_pl", .colors = std::vector<std::uint16_t>(16, 0)};
  for (int k = 0; k < 4; ++k) p.colors[static_cast<std::size_t>(1 + k)] = darker(colour, k, 5);
  return p;
}

Bytes hair_model(int style) {
  const bool female = style >= 10;
  const int s = style % 10;
  const float w = 3.3F + 0.12F * static_cast<float>(s % 4);
  const float top = 13.6F + 0.35F * static_cast<float>(s % 3);
  std::vector<std::pair<Box, Side>> faces;
  const Box crown{-w, w, 11.6F, top, -w, w};
  for (const Side side : {Side::Front, Side::Back, Side::Left, Side::Right, Side::Top}) faces.emplace_back(crown, side);
  // Long hair down the back, and a tail for some styles.
  if (female || s == 5 || s == 8) {
    const Box back{-w, w, female ? 7.4F : 8.8F, 11.6F, -w - 0.3F, -w + 0.6F};
    for (const Side side : {Side::Front, Side::Back, Side::Left, Side::Right}) faces.emplace_back(back, side);
  }
  if (s == 6 || s == 9) {
    const Box tail{-0.8F, 0.8F, 8.4F, 12.0F, -w - 1.6F, -w};
    for (const Side side : {Side::Back, Side::Left, Side::Right, Side::Top}) faces.emplace_back(tail, side);
  }
  return piece(fmt::format("h{:02}", style), {{"hair", "hair_pl", 16, faces}}, {hair_texture()},
               {hair_palette(SAMPLE_HAIR_COLOURS[0])});
}

// ---- Faces --------------------------------------------------------------------------

// Palette slots of a face: 1 mouth, 2-3 brows, 4-5 eyes, 6 the whites, 7 the
// outline, 8-15 the skin from light to dark.
PaletteDesc face_palette() {
  PaletteDesc p{.name = "face_pl", .colors = std::vector<std::uint16_t>(16, 0)};
  p.colors[1] = rgb(176, 64, 64) & 0x7FFF;  // a red mouth
  p.colors[2] = darker(SAMPLE_HAIR_COLOURS[0], 0, 2);
  p.colors[3] = darker(SAMPLE_HAIR_COLOURS[0], 1, 2);
  p.colors[4] = darker(SAMPLE_EYE_COLOURS[0], 0, 2);
  p.colors[5] = darker(SAMPLE_EYE_COLOURS[0], 1, 2);
  p.colors[6] = 0x7FFF;
  p.colors[7] = 0x0842;
  for (int k = 0; k < 8; ++k) p.colors[static_cast<std::size_t>(8 + k)] = darker(SAMPLE_SKIN_TONES[3], k, 8);
  return p;
}

TextureDesc face_texture(int face) {
  std::vector<std::uint8_t> idx(32 * 32);
  const auto put = [&](int x, int y, int w, int h, std::uint8_t v) {
    for (int j = y; j < y + h; ++j)
      for (int i = x; i < x + w; ++i)
        if (i >= 0 && i < 32 && j >= 0 && j < 32) idx[static_cast<std::size_t>(j * 32 + i)] = v;
  };
  for (int y = 0; y < 32; ++y) put(0, y, 32, 1, static_cast<std::uint8_t>(8 + y / 8));
  const int f = face % 10;
  const int eye = 4 + f % 3;
  for (const int x : {7, 25 - eye}) {
    put(x - 1, 12, eye + 2, eye, 6);
    put(x + eye / 2 - 1, 12, 2 + f % 2, eye, 4);
    put(x + eye / 2 - 1, 12, 1, 1, 5);
    put(x - 1, 10 - f % 2 - (x < 16 ? f / 5 : 0), eye + 2, 2, 2);
    put(x - 1, 10 - f % 2 - (x < 16 ? f / 5 : 0), 1, 2, 3);
  }
  const int mouth = 6 + 2 * (f % 4);
  put(16 - mouth / 2, 23 + f / 5, mouth, 2, 1);
  if (face >= 10) {  // blush
    put(5, 18, 3, 2, 1);
    put(24, 18, 3, 2, 1);
  }
  put(0, 31, 32, 1, 7);
  return texture16("face", 32, idx);
}

TextureDesc skin_texture() {
  std::vector<std::uint8_t> idx(16 * 16);
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x) idx[static_cast<std::size_t>(y * 16 + x)] = static_cast<std::uint8_t>(9 + y / 6);
  return texture16("skin", 16, idx);
}

Bytes face_model(int face) {
  const float w = 3.15F;
  const Box head{-w, w, 8.6F, 11.6F, -w, w};
  return piece(fmt::format("f{:03}", face),
               {{"face", "face_pl", 32, {{head, Side::Front}}},
                {"skin", "face_pl", 16, {{head, Side::Back}, {head, Side::Left}, {head, Side::Right}}}},
               {face_texture(face), skin_texture()}, {face_palette()});
}

// ---- Bodies -------------------------------------------------------------------------

// Cloth of four shades in vertical folds, a darker hem at the foot.
TextureDesc cloth_texture(std::string name) {
  std::vector<std::uint8_t> idx(16 * 16);
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x)
      idx[static_cast<std::size_t>(y * 16 + x)] = static_cast<std::uint8_t>(y >= 14 ? 4 : 1 + (x / 2) % 3);
  return texture16(std::move(name), 16, idx);
}

PaletteDesc cloth_palette(std::string name, std::uint16_t colour) {
  PaletteDesc p{.name = std::move(name), .colors = std::vector<std::uint16_t>(16, 0)};
  for (int k = 0; k < 4; ++k) p.colors[static_cast<std::size_t>(1 + k)] = darker(colour, k, 5);
  return p;
}

PaletteDesc arm_palette() {
  PaletteDesc p{.name = "arm_pl", .colors = std::vector<std::uint16_t>(16, 0)};
  for (int k = 0; k < 8; ++k) p.colors[static_cast<std::size_t>(8 + k)] = darker(SAMPLE_SKIN_TONES[3], k, 8);
  return p;
}

constexpr std::uint16_t TROUSERS = rgb(88, 64, 40);

// The body of the skeleton `bones`, from the feet to the top of the head
// (13.39 units, the hero's height): trousers, a shirt of `shirt`'s colour,
// bare arms, and under the face and the hair the head they cover.
Bytes body_model(const std::string& name, const std::vector<std::string>& bones, std::uint16_t shirt) {
  const std::vector<Side> around{Side::Front, Side::Back, Side::Left, Side::Right};
  const auto boxed = [&](const Box& b, bool top) {
    std::vector<std::pair<Box, Side>> faces;
    for (const Side side : around) faces.emplace_back(b, side);
    if (top) faces.emplace_back(b, Side::Top);
    return faces;
  };
  const Box legs{-2.2F, 2.2F, 0.0F, 4.4F, -1.4F, 1.4F};
  const Box torso{-2.6F, 2.6F, 4.4F, 8.6F, -1.7F, 1.7F};
  std::vector<std::pair<Box, Side>> arms = boxed({-3.6F, -2.6F, 4.8F, 8.4F, -0.8F, 0.8F}, true);
  for (const auto& face : boxed({2.6F, 3.6F, 4.8F, 8.4F, -0.8F, 0.8F}, true)) arms.push_back(face);
  for (const auto& face : boxed({-3.0F, 3.0F, 8.6F, 13.39F, -3.0F, 3.0F}, true)) arms.push_back(face);
  return piece(name,
               {{"trousers", "trousers_pl", 16, boxed(legs, false)},
                {"shirt", "shirt_pl", 16, boxed(torso, true)},
                {"skin", "arm_pl", 16, arms}},
               {cloth_texture("trousers"), cloth_texture("shirt"), skin_texture()},
               {cloth_palette("trousers_pl", TROUSERS), cloth_palette("shirt_pl", shirt), arm_palette()}, bones);
}

// A belt round the waist, where the legs piece hangs.
Bytes belt_model(const std::string& name, std::uint16_t colour) {
  const Box belt{-2.7F, 2.7F, 4.2F, 4.9F, -1.8F, 1.8F};
  std::vector<std::pair<Box, Side>> faces;
  for (const Side side : {Side::Front, Side::Back, Side::Left, Side::Right}) faces.emplace_back(belt, side);
  return piece(name, {{"belt", "belt_pl", 16, faces}}, {cloth_texture("belt")}, {cloth_palette("belt_pl", colour)});
}

}  // namespace

std::map<std::string, std::vector<std::uint8_t>> sample_look_files() {
  std::map<std::string, Bytes> files;
  const auto both = [&](const std::string& stem, const std::string& ext, const Bytes& bytes) {
    files[fmt::format("{}/p_{}.{}", kHeroDir, stem, ext)] = bytes;
    files[fmt::format("{}/d_{}.{}", kFigureDir, stem, ext)] = bytes;
  };
  // The hero's clothes (a red shirt, a gold belt) and a recruit's bare body
  // (a linen shirt, a brown belt), on the field and as the figurine.
  both("b007", "nsbmd", body_model("b007", SAMPLE_BODY_BONES, SAMPLE_HERO_SHIRT));
  both("p215", "nsbmd", belt_model("p215", rgb(216, 168, 48)));
  both("b042", "nsbmd", body_model("b042", SAMPLE_BODY_BONES, rgb(216, 208, 176)));
  both("p090", "nsbmd", belt_model("p090", rgb(104, 72, 40)));
  for (int style = 0; style < 20; ++style) {
    both(fmt::format("h{:02}0a", style), "nsbmd", hair_model(style));
    for (std::size_t colour = 0; colour < SAMPLE_HAIR_COLOURS.size(); ++colour)
      both(fmt::format("h{:02}{}a", style, colour), "nsbtx",
           nitro_file("BTX0", {tex0_section({hair_texture()}, {hair_palette(SAMPLE_HAIR_COLOURS[colour])})}));
  }
  for (int face = 0; face < 20; ++face) both(fmt::format("f{:03}", face), "nsbmd", face_model(face));
  return files;
}

}  // namespace lumo::test
