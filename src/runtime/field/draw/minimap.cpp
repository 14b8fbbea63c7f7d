/*
 * Turns the folder's description tables into an index from map number to picture, loads one map's
 * minimap from it, and appends the sprites that show it. `index` reads each description once;
 * `load` looks a map up in the result and reads that one description again for its corner, scale
 * and picture name. Textures go through the `Pictures` caches, which live outside the `Minimap`
 * and outlast it. Drawing changes nothing in the `Minimap`: `draw_in` fits the picture into a
 * rectangle, then shows either world marks or, through `draw_people`, the people.
 */
#include "runtime/field/draw/minimap.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <set>
#include <utility>

#include <fmt/format.h>

#include "core/checked.hpp"
#include "core/safe_path.hpp"
#include "core/utf8.hpp"
#include "formats/cfgbin.hpp"
#include "formats/nitro/recn.hpp"
#include "formats/nitro/rgcn.hpp"
#include "formats/nitro/rlcn.hpp"
#include "formats/obg.hpp"
#include "formats/pac.hpp"

namespace lumo::field::minimap {

namespace {

namespace cfgbin = formats::cfgbin;
namespace nitro = formats::nitro;

constexpr std::uint16_t CLAIM_ID = 107;
constexpr std::uint16_t SHARED_ID = 108;
constexpr std::uint16_t CORNER_ID = 100;
constexpr std::uint16_t PICTURE_ID = 102;
constexpr std::uint16_t SCALE_ID = 105;
constexpr std::uint16_t PLACE_ID = 103;
constexpr std::string_view SUFFIX = ".bmmp";
constexpr std::size_t MARKERS = 4;

// The world map's icons: (key, cell of the icon bank).
constexpr std::array<std::pair<std::int32_t, std::size_t>, 4> ICON_CELLS{{{2, 23}, {1, 24}, {-1, 25}, {-2, 5}}};

// A value as a number: an integer through f32, a real as it is, a string 0.
float number(const cfgbin::Value& v) {
  // The detour through f32 rounds integers beyond 2^24: 16777217 becomes 16777216. Map numbers
  // such as 10100 stay exact.
  if (const auto* i = std::get_if<cfgbin::Int>(&v)) return static_cast<float>(static_cast<std::int32_t>(i->value));
  if (const auto* f = std::get_if<cfgbin::Float>(&v)) return f->value;
  return 0.0F;
}

std::int32_t map_number(const cfgbin::Value& v) { return core::saturating_cast<std::int32_t>(number(v)); }

std::optional<formats::CfgBin> read_table(const Assets& assets, std::string_view path) {
  const auto bytes = assets.read(path);
  if (!bytes) return std::nullopt;
  auto table = formats::CfgBin::parse(*bytes);
  if (!table) return std::nullopt;
  return std::move(*table);
}

// A name from a description, as one file name: it never leaves the folder.
bool plain_name(std::string_view name) { return core::safe_path_component(name).has_value(); }

std::optional<gfx::Image> picture(const Assets& assets, const std::string& path) {
  const auto bytes = assets.read(path);
  if (!bytes) return std::nullopt;
  auto image = formats::obg::decode(*bytes);
  if (!image) return std::nullopt;
  return gfx::Image{image->width, image->height, std::move(image->rgba)};
}

// The picture's texture, registered once per file.
std::optional<std::pair<gfx::TexId, glm::vec2>> picture_texture(gfx::GpuDevice& gpu, const Assets& assets,
                                                                gfx::Textures& textures, Pictures& pictures,
                                                                const std::string& path) {
  // A file that failed to load leaves no entry here, so it is tried again at the next call.
  if (const auto it = pictures.textures.find(path); it != pictures.textures.end() && it->second) {
    const gfx::GpuTexture& t = textures.get(*it->second);
    return std::pair{*it->second, glm::vec2{static_cast<float>(t.width), static_cast<float>(t.height)}};
  }
  auto image = picture(assets, path);
  if (!image) return std::nullopt;
  const glm::vec2 size{static_cast<float>(image->width), static_cast<float>(image->height)};
  const gfx::TexId id = textures.add(gpu, std::move(*image), false);
  pictures.textures[path] = id;
  return std::pair{id, size};
}

// A missing table leaves the world map without places instead of failing the load. An entry needs
// four values: map, icon key, then x and y, which `draw_in` still has to scale.
std::vector<WorldPlace> world_places(const Assets& assets) {
  std::vector<WorldPlace> places;
  const auto table = read_table(assets, PLACES_PATH);
  if (!table) return places;
  for (const formats::Entry& e : table->entries) {
    if (e.id != PLACE_ID || e.values.size() < 4) continue;
    places.push_back({map_number(e.values[0]), map_number(e.values[1]), {number(e.values[2]), number(e.values[3])}});
  }
  return places;
}

const formats::PacEntry* member(const std::vector<formats::PacEntry>& entries, std::string_view name) {
  const auto it = std::ranges::find(entries, name, &formats::PacEntry::name);
  return it == entries.end() ? nullptr : &*it;
}

// Gives the icons in the order of ICON_CELLS. A failure before the last loop leaves the cache
// untouched, so the next call reads the archive again; a cell without an image is recorded as none
// and not retried.
std::vector<WorldObject> world_icons(gfx::GpuDevice& gpu, const Assets& assets, gfx::Textures& textures,
                                     Pictures& pictures) {
  std::vector<WorldObject> icons;
  const auto known = [&](std::int32_t key) { return pictures.icons.find(fmt::format("{}#{}", ICONS_PATH, key)); };
  // The last loop stores all four keys, empty ones included, so the first key alone tells whether
  // it has run.
  if (known(ICON_CELLS[0].first) != pictures.icons.end()) {
    for (const auto& [key, cell] : ICON_CELLS) {
      if (const auto it = known(key); it != pictures.icons.end() && it->second) icons.push_back(*it->second);
    }
    return icons;
  }
  const auto bytes = assets.read(ICONS_PATH);
  if (!bytes) return icons;
  const auto entries = formats::pac::parse(*bytes);
  if (!entries) return icons;
  const auto* bank_file = member(*entries, "obj_mm_w.NCER");
  const auto* graphics_file = member(*entries, "obj_mm_w.NCGR");
  const auto* palette_file = member(*entries, "obj_mm_w.NCLR");
  if (bank_file == nullptr || graphics_file == nullptr || palette_file == nullptr) return icons;
  const auto bank = nitro::recn::parse(bank_file->data);
  const auto graphics = nitro::rgcn::parse(graphics_file->data);
  const auto palettes = nitro::rlcn::parse(palette_file->data);
  if (!bank || !graphics || !palettes) return icons;
  for (const auto& [key, cell] : ICON_CELLS) {
    std::optional<WorldObject> icon;
    if (auto image = bank->cell_image(cell, *graphics, *palettes); image && image->width > 0 && image->height > 0) {
      const auto& objects = bank->cells[cell].objects;
      // One object with the value 1 in bits 10 and 11 of attr0 makes the whole icon translucent:
      // 0x0400 counts, 0x0C00 gives 3 and does not.
      const bool translucent =
          std::ranges::any_of(objects, [](const nitro::CellObject& o) { return (o.attr0 >> 10 & 3U) == 1U; });
      const glm::vec2 size{static_cast<float>(image->width), static_cast<float>(image->height)};
      const gfx::TexId id = textures.add(gpu, gfx::Image{image->width, image->height, std::move(image->rgba)}, false);
      icon = WorldObject{id, key, size, translucent};
      icons.push_back(*icon);
    }
    pictures.icons[fmt::format("{}#{}", ICONS_PATH, key)] = icon;
  }
  return icons;
}

}  // namespace

// Claims go straight into `found`, while shared pictures wait in `candidates` until every file is
// read, because a claim in a later file must still beat them.
Index index(const Assets& assets) {
  struct Candidate {
    Entry entry;
    std::size_t count = 0;
  };
  Index found;
  std::set<std::int32_t> claimed;
  std::map<std::int32_t, Candidate> candidates;
  for (const std::string& path : assets.files_in(FOLDER)) {
    if (!path.ends_with(SUFFIX)) continue;
    const auto table = read_table(assets, path);
    if (!table) continue;
    const std::size_t slash = path.rfind('/');
    std::string name = path.substr(slash == std::string::npos ? 0 : slash + 1);
    // The suffix has no slash, so `name` still holds all of it and the subtraction cannot wrap:
    // "A01.bmmp" gives "A01".
    name.resize(name.size() - SUFFIX.size());
    for (const formats::Entry& e : table->entries) {
      if (e.id == CLAIM_ID) {
        for (const cfgbin::Value& v : e.values) {
          const std::int32_t m = map_number(v);
          // `claimed` blocks shared entries read later, and the erase drops one read earlier. If
          // two entries claim a map, the last one read wins.
          claimed.insert(m);
          candidates.erase(m);
          found[m] = Entry{name, std::nullopt};
        }
      } else if (e.id == SHARED_ID && e.values.size() >= 2) {
        const glm::vec2 point{number(e.values[0]), number(e.values[1])};
        const std::size_t count = e.values.size() - 2;
        for (std::size_t i = 2; i < e.values.size(); ++i) {
          const std::int32_t m = map_number(e.values[i]);
          if (claimed.contains(m)) continue;
          // `<=` keeps the earlier candidate on a tie: with counts 4, 2 and 2 in reading order,
          // the second replaces the first and the third is skipped.
          if (const auto it = candidates.find(m); it != candidates.end() && it->second.count <= count) continue;
          candidates[m] = Candidate{Entry{name, point}, count};
        }
      }
    }
  }
  for (auto& [m, candidate] : candidates) found.try_emplace(m, std::move(candidate.entry));
  // Runs after the merge, since the sea's own picture may be a shared one. The sky takes the fixed
  // point too. Inserting into a std::map leaves `sea` valid.
  if (const auto sea = found.find(OCEAN); sea != found.end() && !found.contains(SKY)) found[SKY] = sea->second;
  return found;
}

// Spots are relative to the picture's centre (128, 96). On the sea and in the sky, the hero's x
// and z already count in its pixels. For sort 0 the hero's position is added to the place's and
// divided by 6: place (60, -30) with the hero at the origin gives (138, 91). Any other sort
// ignores where the hero stands.
std::optional<glm::vec2> world_hero(std::int32_t map, std::int32_t sort, glm::vec2 place, glm::vec3 hero) {
  const glm::vec2 centre{WORLD_WIDTH / 2.0F, WORLD_HEIGHT / 2.0F};
  if (map == OCEAN || map == SKY) return glm::vec2{hero.x, hero.z} + centre;
  if (sort == 0) return (place + glm::vec2{hero.x, hero.z}) / 6.0F + centre;
  // A zero on either axis means no coordinates. Sort 0 has returned before this test.
  if (place.x == 0.0F || place.y == 0.0F) return std::nullopt;
  return place + centre;
}

// The margin must not exceed 96, half the height, because std::clamp needs its low bound at or
// below its high one. Margin 5 keeps x within 5 to 251 and y within 5 to 187.
glm::vec2 keep_on_screen(glm::vec2 point, float margin) {
  return {std::clamp(point.x, margin, WORLD_WIDTH - margin), std::clamp(point.y, margin, WORLD_HEIGHT - margin)};
}

float pulse_alpha(float ms) {
  const std::int64_t c = core::saturating_cast<std::int64_t>(std::floor(std::max(ms, 0.0F))) % PULSE_PERIOD_MS;
  // Whole steps of 43 ms away from the middle of the period: 16 at 0 ms, 8 at 344 ms, 0 at 688 ms.
  const std::int64_t d = std::abs((c - PULSE_PERIOD_MS / 2) / 43);
  // The cap of 11 keeps alpha from passing 1: 16 steps give 12, cut to 11, so 16/16. Eight steps
  // give 6, so 11/16.
  const std::int64_t level = std::min<std::int64_t>(3 * d / 4, 11);
  return static_cast<float>(level + 5) / 16.0F;
}

}  // namespace lumo::field::minimap

namespace lumo::field {

std::optional<Minimap> Minimap::load(gfx::GpuDevice& gpu, const Assets& assets, gfx::Textures& textures,
                                     minimap::Pictures& pictures, const minimap::Index& index, std::int32_t map,
                                     bool trace) {
  using namespace minimap;
  const auto entry = index.find(map);
  if (entry == index.end() || !plain_name(entry->second.name)) return std::nullopt;
  const auto table = read_table(assets, fmt::format("{}/{}{}", FOLDER, entry->second.name, ".bmmp"));
  if (!table) return std::nullopt;

  Minimap m;
  m.point = entry->second.point;
  std::optional<std::string> name;
  // If an id is repeated, the last usable entry wins. With none, scale stays 1 and corner (0, 0).
  for (const formats::Entry& e : table->entries) {
    if (e.id == CORNER_ID && e.values.size() >= 2) {
      m.corner = {number(e.values[0]), number(e.values[1])};
    } else if (e.id == PICTURE_ID && e.values.size() >= 2) {
      if (const auto* s = std::get_if<formats::cfgbin::Str>(&e.values[1]); s && s->bytes)
        name = core::utf8_lossy(*s->bytes);
    } else if (e.id == SCALE_ID && !e.values.empty()) {
      m.scale = number(e.values[0]);
    }
  }
  // Printed before the name is checked, so a description that names no picture still leaves its
  // line.
  if (trace) {
    const std::string point = m.point ? fmt::format("({}, {})", m.point->x, m.point->y) : "aucun";
    std::fputs(fmt::format("mini-carte {} : {} {} échelle {} coin ({}, {}) repère {}\n", map, entry->second.name,
                           name.value_or("aucune"), m.scale, m.corner.x, m.corner.y, point)
                   .c_str(),
               stderr);
  }
  if (!name || !plain_name(*name)) return std::nullopt;
  const auto shown = picture_texture(gpu, assets, textures, pictures, fmt::format("{}/{}.obg", FOLDER, *name));
  if (!shown) return std::nullopt;
  m.texture = shown->first;
  m.size = shown->second;
  // Missing markers are skipped, so the list may be shorter than four or empty; drawing tests for
  // that before taking one.
  for (std::size_t i = 0; i < MARKERS; ++i) {
    if (const auto marker = picture_texture(gpu, assets, textures, pictures, fmt::format("{}/marker{}.obg", FOLDER, i)))
      m.markers.push_back(marker->first);
  }
  // Compares the picture's name, not the map number, so every map indexed to this picture gets
  // places and icons. If no icon loads, `is_world` stays false.
  if (entry->second.name == WORLD_NAME) {
    m.places = world_places(assets);
    m.objects = world_icons(gpu, assets, textures, pictures);
  }
  return m;
}

void Minimap::draw_in(gfx::Sprites& sprites, gfx::Rect rect, const std::vector<glm::vec3>& people,
                      const std::vector<glm::vec3>& chests, const std::function<bool(std::int32_t)>& flag,
                      const std::optional<minimap::WorldMarks>& marks) const {
  if (size.x <= 0.0F || size.y <= 0.0F) return;
  // The smaller ratio keeps the proportions and the spare room is split evenly: a 256 by 192
  // picture in a 512 by 192 rectangle gets k = 1 and starts 128 to the right.
  const float k = std::min(rect[2] / size.x, rect[3] / size.y);
  const glm::vec2 origin{rect[0] + (rect[2] - k * size.x) / 2.0F, rect[1] + (rect[3] - k * size.y) / 2.0F};
  sprites.push_back({texture, {origin.x, origin.y, k * size.x, k * size.y}, {1.0F, 1.0F, 1.0F, 0.95F}, gfx::kFullUv});
  // Map coordinates become picture pixels, then output pixels. `corner` counts in steps of 8
  // picture pixels: with scale 0.5 and corner (2, 1), the point (100, 40) falls on picture pixel
  // (34, 12).
  const auto window = [&](glm::vec2 p) { return origin + k * (p * scale - 8.0F * corner); };
  const float s = std::max(8.0F * k, 6.0F);
  const auto centred = [&](gfx::TexId tex, glm::vec2 at, gfx::Color colour) {
    sprites.push_back({tex, {at.x - s / 2.0F, at.y - s / 2.0F, s, s}, colour, gfx::kFullUv});
  };

  // With a fixed point, map coordinates do not place anything on the picture, so chests are left
  // out.
  if (!markers.empty() && !point) {
    for (const glm::vec3& c : chests) centred(markers.front(), window({c.x, c.z}), {1.0F, 0.85F, 0.2F, 1.0F});
  }
  const float pulse = marks ? minimap::pulse_alpha(marks->ms) : 1.0F;
  const auto icon_of = [&](std::int32_t key) -> const minimap::WorldObject* {
    const auto it = std::ranges::find(objects, key, &minimap::WorldObject::key);
    return it == objects.end() ? nullptr : &*it;
  };
  for (const minimap::WorldPlace& place : places) {
    const auto* icon = icon_of(place.key);
    const auto seen = minimap::visit_flag(place.map);
    // Calling an empty std::function throws, so `flag` itself is tested first; without it no place
    // shows.
    if (icon == nullptr || !seen || !flag || !flag(*seen)) continue;
    const glm::vec2 at = origin + k * (place.at * scale - 8.0F * corner - glm::vec2{3.0F, 3.0F});
    sprites.push_back({icon->texture,
                       {at.x, at.y, k * icon->size.x, k * icon->size.y},
                       {1.0F, 1.0F, 1.0F, icon->translucent ? pulse : 1.0F},
                       gfx::kFullUv});
  }
  if (marks && !objects.empty()) {
    // Marks arrive in picture pixels, so `scale` and `corner` do not apply to them.
    const auto mark = [&](const std::optional<glm::vec2>& p, std::int32_t key, bool pulses) {
      const auto* icon = icon_of(key);
      if (!p || icon == nullptr) return;
      const glm::vec2 at = origin + k * (*p - glm::vec2{4.0F, 4.0F});
      sprites.push_back({icon->texture,
                         {at.x, at.y, k * icon->size.x, k * icon->size.y},
                         {1.0F, 1.0F, 1.0F, pulses && icon->translucent ? pulse : 1.0F},
                         gfx::kFullUv});
    };
    // The hero is pushed after the ship and does not pulse. The return keeps the people's dots off
    // the world map.
    mark(marks->ship, -1, true);
    mark(marks->hero, -2, false);
    return;
  }
  draw_people(sprites, rect, people);
}

void Minimap::draw_people(gfx::Sprites& sprites, gfx::Rect rect, const std::vector<glm::vec3>& people) const {
  if (size.x <= 0.0F || size.y <= 0.0F || markers.empty()) return;
  // Fit, origin and dot size must stay equal to those in `draw_in`, or the dots drift away from
  // the picture.
  const float k = std::min(rect[2] / size.x, rect[3] / size.y);
  const glm::vec2 origin{rect[0] + (rect[2] - k * size.x) / 2.0F, rect[1] + (rect[3] - k * size.y) / 2.0F};
  const float s = std::max(8.0F * k, 6.0F);
  // Runs backwards so that the hero, at index 0, is pushed last. Testing before the decrement lets
  // the unsigned index stop at 0 and copes with an empty list.
  for (std::size_t i = people.size(); i-- > 0;) {
    glm::vec2 spot = origin + k * (point.value_or(glm::vec2{people[i].x, people[i].z}) * scale - 8.0F * corner);
    // At a fixed point everybody shares one spot, so the dots fan out in two columns, 0.6 of a dot
    // apart: person 0 sits on the point, person 3 one step right and one down.
    if (point) spot += glm::vec2{static_cast<float>(i % 2) * 0.6F * s, static_cast<float>(i / 2) * 0.6F * s};
    sprites.push_back(
        {markers[i % markers.size()], {spot.x - s / 2.0F, spot.y - s / 2.0F, s, s}, gfx::kWhiteColor, gfx::kFullUv});
  }
}

}  // namespace lumo::field
