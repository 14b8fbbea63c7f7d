/*
 * Lays out a small screen in its own units and scales it into a corner of the window.
 * `draw_top_screen` gathers its input into a `TopScreen`, whose `layout` lists fills, texts and a
 * slot for the map in drawing order; `place` gives the scale and origin that turn them into
 * sprites. Panel heights arrive as plain numbers: `Panels::update` moves the slides and `panel_y`
 * reads them out. The other functions prepare marks and chests for the minimap, or draw the story
 * map and the save icon on their own.
 */
#include "runtime/field/draw/top_screen.hpp"

#include <algorithm>
#include <cmath>

namespace lumo::field::topscreen {

namespace {

constexpr Rgba8 WHITE{255, 255, 255, 255};
constexpr Rgba8 LIGHT{231, 231, 231, 255};
constexpr Rgba8 DARK{49, 49, 49, 255};
constexpr std::array<Rgba8, PANELS> PANEL_COLOURS{
    {{115, 189, 230, 255}, {123, 214, 99, 255}, {239, 140, 189, 255}, {247, 165, 66, 255}}};
// Multiplied by the 32 units in `panel`, these make a full bar 49 units wide and the narrowest
// 0.3125.
constexpr float BAR_SCALE = 1.53125F;
constexpr float BAR_MIN = 0.009765625F;

struct Row {
  const char* label;
  std::int32_t value;
  std::int32_t maximum;
  Rgba8 top;
  Rgba8 body;
};

// Skips UTF-8 continuation bytes (10xxxxxx), so "Café" counts 4 from 5 bytes and accents do not
// widen the name plate.
std::size_t characters(std::string_view text) {
  return static_cast<std::size_t>(
      std::ranges::count_if(text, [](char c) { return (static_cast<unsigned char>(c) & 0xC0U) != 0x80U; }));
}

// Both numbers of a panel take the colour of its HP.
Rgba8 number_colour(const Member& m) {
  // Without a usable maximum there is no ratio, so the numbers stay white. Otherwise 0 HP is red,
  // 8 of 100 orange, 25 of 100 yellow and 26 of 100 white.
  if (m.hp < 0 || m.max_hp < 1) return WHITE;
  const double q = static_cast<double>(m.hp) / m.max_hp;
  if (q <= 0.0) return {248, 0, 0, 255};
  if (q <= 0.08) return {248, 120, 24, 255};
  if (q <= 0.25) return {248, 192, 0, 255};
  return WHITE;
}

// `i` picks both the colour and the 64-unit column, so it must be below PANELS; `layout` sees to
// that.
void panel(std::vector<Element>& out, const Member& member, std::size_t i) {
  const float x = 64.0F * static_cast<float>(i);
  const float y = std::min(member.y, PANEL_DOWN);
  // The frame is cut at the screen's bottom edge when fewer than 56 units are left under `y`.
  const float m = std::min(HEIGHT - y, 56.0F);
  const Rgba8 p = PANEL_COLOURS[i];
  out.emplace_back(Fill{{x, y, 64, m}, {0, 0, 0, 255}});
  out.emplace_back(Fill{{x + 1, y + 1, 62, m - 2}, LIGHT});
  out.emplace_back(Fill{{x + 2, y + 2, 60, m - 4}, DARK});
  out.emplace_back(Fill{{x + 2, y + 2, 5, 13}, p});
  out.emplace_back(Fill{{x + 57, y + 2, 5, 13}, p});
  out.emplace_back(Fill{{x + 1, y + 15, 62, 1}, LIGHT});
  out.emplace_back(Text{{x + 9, y + 2}, 11, member.name, WHITE});
  // A fully lowered panel ends with its name strip; the HP and MP rows are added as soon as it
  // leaves that position.
  if (y >= PANEL_DOWN) return;
  const Rgba8 digits = number_colour(member);
  const std::array<Row, 2> rows{{{"HP", member.hp, member.max_hp, {156, 198, 247, 255}, {16, 107, 255, 255}},
                                 {"MP", member.mp, member.max_mp, {255, 189, 99, 255}, {255, 123, 24, 255}}}};
  for (std::size_t r = 0; r < rows.size(); ++r) {
    const Row& row = rows[r];
    const float l = y + 12.0F * static_cast<float>(r);
    out.emplace_back(Text{{x + 7, l + 16}, 8, row.label, WHITE});
    out.emplace_back(Fill{{x + 6, l + 24, 52, 1}, {198, 198, 198, 255}});
    for (const gfx::Rect rect :
         {gfx::Rect{x + 6, l + 25, 1, 2}, gfx::Rect{x + 57, l + 25, 1, 2}, gfx::Rect{x + 6, l + 27, 52, 1}})
      out.emplace_back(Fill{rect, {140, 140, 140, 255}});
    const std::string number = std::to_string(std::max(row.value, 0));
    // Digits are separate texts set from the right, 8 units apart: 125 puts 5 at x + 49, 2 at x +
    // 41 and 1 at x + 33.
    for (std::size_t j = 0; j < number.size(); ++j)
      out.emplace_back(Text{
          {x + 49 - 8.0F * static_cast<float>(j), l + 16}, 8, std::string(1, number[number.size() - 1 - j]), digits});
    if (row.value >= 1 && row.maximum >= 1) {
      // A value above its maximum fills the bar, and no more.
      const float ratio = std::min(static_cast<float>(row.value) / static_cast<float>(row.maximum), 1.0F);
      const float w = 32.0F * std::max(BAR_SCALE * ratio, BAR_MIN);
      out.emplace_back(Fill{{x + 7, l + 24, w, 1}, row.top});
      out.emplace_back(Fill{{x + 7, l + 25, w, 2}, row.body});
      // Fills the first column at a full unit again, so 1 out of 999 stays visible although its
      // bar is only 0.3125 wide.
      out.emplace_back(Fill{{x + 7, l + 24, 1, 1}, row.top});
      out.emplace_back(Fill{{x + 7, l + 25, 1, 2}, row.body});
    }
  }
}

gfx::Color colour_of(const Rgba8& c) {
  return {static_cast<float>(c[0]) / 255.0F, static_cast<float>(c[1]) / 255.0F, static_cast<float>(c[2]) / 255.0F,
          static_cast<float>(c[3]) / 255.0F};
}

}  // namespace

// The order matters: the map comes first, then the name plate, then the panels, which cover the
// map's lower part as they rise.
std::vector<Element> TopScreen::layout() const {
  std::vector<Element> out;
  out.emplace_back(Map{{0, 0, WIDTH, PANEL_DOWN}, mode == Mode::World});
  if (!place.empty()) {
    // Six units per character plus 6 of margin at each end, up to the screen's width: 10
    // characters give 72. The plate sits against the right edge.
    const float f = std::min(6.0F * static_cast<float>(characters(place)) + 12.0F, WIDTH);
    const float g = WIDTH - f;
    out.emplace_back(Fill{{g - 1, 0, f + 1, 17}, {200, 200, 210, 255}});
    out.emplace_back(Fill{{g, 0, f, 16}, DARK});
    out.emplace_back(Text{{g + 6, 2}, 11, place, WHITE});
  }
  for (std::size_t i = 0; i < std::min(party.size(), PANELS); ++i) panel(out, party[i], i);
  return out;
}

Frame place(float w, float h, const Placement& placement) {
  float k = std::min(0.32F * w / WIDTH, 0.42F * h / HEIGHT);
  glm::vec2 origin;
  if (placement.pad_shown) {
    const float top = 0.02F * h;
    // Shrinks to fit above `face_top`, but never below half the normal scale: with k = 2, room for
    // 1.5 gives 1.5 and room for 0.6 gives 1. The origin is worked out afterwards because the
    // right-hand position depends on the final width.
    k = std::max(std::min(k, (placement.face_top - top - 0.02F * h) / HEIGHT), k / 2.0F);
    origin = {placement.left ? placement.pad_corner_x : w - placement.pad_corner_x - WIDTH * k, top};
  } else {
    origin = {placement.left ? 0.02F * w : w - WIDTH * k - 0.02F * w,
              placement.top ? 0.02F * h : h - HEIGHT * k - 0.02F * h};
  }
  return {k, origin};
}

void Slide::step(bool raised, float dt) {
  if (!std::isfinite(dt) || dt < 0.0F) dt = 0.0F;
  // Read before `hold` is reduced, so a hold shorter than `dt` still raises the panel for this
  // step.
  raised = raised || hold > 0.0F;
  hold = std::max(hold - dt, 0.0F);
  const float target = raised ? PANEL_UP : PANEL_DOWN;
  const float move = PANEL_SPEED * dt;
  // Stops exactly at the target from either side, so a large `dt` cannot overshoot.
  y = y < target ? std::min(y + move, target) : std::max(y - move, target);
}

// Must run once per time step with the values in panel order, since old and new are compared by
// index. Holds are set before the slides move, so a change shows in the same step.
void Panels::update(const std::vector<Values>& now, bool menu_open, float dt) {
  values.resize(now.size());
  for (std::size_t i = 0; i < now.size(); ++i) {
    // A slot without earlier values raises nothing, so the first update does not pop every panel
    // up.
    if (values[i] && *values[i] != now[i] && i < slides.size()) slides[i].hold = PANEL_HOLD;
    values[i] = now[i];
  }
  // A panel nobody holds any more goes down with the others.
  for (std::size_t i = now.size(); i < slides.size(); ++i) slides[i].hold = 0.0F;
  for (std::size_t i = 0; i < slides.size(); ++i) slides[i].step(menu_open && i < now.size(), dt);
}

std::vector<float> Panels::panel_y() const {
  std::vector<float> y;
  for (const Slide& slide : slides) y.push_back(slide.y);
  return y;
}

void draw_top_screen(const Input& input, const gfx::Textures& textures, gfx::Sprites& sprites) {
  TopScreen screen;
  // Without a map, or with one whose icons are missing, the screen counts as an area.
  screen.mode = input.map != nullptr && input.map->is_world() ? Mode::World : Mode::Area;
  screen.place = input.place_name;
  for (std::size_t n = 0; n < input.names.size(); ++n) {
    Member m;
    m.name = input.names[n];
    if (n < input.values.size() && input.values[n]) {
      const Values& v = *input.values[n];
      m.hp = v.hp;
      m.max_hp = v.max_hp;
      m.mp = v.mp;
      m.max_mp = v.max_mp;
    }
    m.y = n < input.panel_y.size() ? input.panel_y[n] : PANEL_DOWN;
    screen.party.push_back(std::move(m));
  }

  const Frame f = place(input.w, input.h, input.placement);
  const auto mapped = [&](const gfx::Rect& r) {
    return gfx::Rect{f.origin.x + r[0] * f.k, f.origin.y + r[1] * f.k, r[2] * f.k, r[3] * f.k};
  };
  sprites.push_back({input.black, mapped({-2, -2, 260, 196}), {1.0F, 1.0F, 1.0F, 0.45F}, gfx::kFullUv});
  for (const Element& element : screen.layout()) {
    if (const auto* fill = std::get_if<Fill>(&element)) {
      sprites.push_back({input.white, mapped(fill->rect), colour_of(fill->colour), gfx::kFullUv});
    } else if (const auto* text = std::get_if<Text>(&element)) {
      // Texts are looked up by their exact string, single digits included; one without a texture
      // is left out and the rest is still drawn.
      if (input.texts == nullptr) continue;
      const auto it = input.texts->find(text->text);
      if (it == input.texts->end()) continue;
      const gfx::GpuTexture& t = textures.get(it->second);
      const float s = text->size * f.k / TOP_TEXT_PX;
      sprites.push_back({it->second,
                         {f.origin.x + text->at.x * f.k, f.origin.y + text->at.y * f.k, static_cast<float>(t.width) * s,
                          static_cast<float>(t.height) * s},
                         colour_of(text->colour),
                         gfx::kFullUv});
    } else if (const auto* map = std::get_if<Map>(&element)) {
      if (!map->world && input.treasure_view) {
        // The followed map's picture stands for the area's map over the
        // whole screen, and the hero's dot stays on it, where the area's
        // own map fitted to the screen would put it.
        const gfx::Rect screen_rect = mapped({0, 0, WIDTH, HEIGHT});
        sprites.push_back({*input.treasure_view, screen_rect, gfx::kWhiteColor, gfx::kFullUv});
        if (input.map != nullptr && !input.map->is_world()) input.map->draw_people(sprites, screen_rect, input.people);
      } else if (input.map != nullptr) {
        // Marks are passed for the world map alone; for an area their absence makes `draw_in` show
        // the people.
        input.map->draw_in(sprites, mapped(map->rect), input.people, input.chests, input.flag,
                           map->world ? std::optional{input.marks} : std::nullopt);
      }
    }
  }
}

minimap::WorldMarks world_marks(const WorldInput& input) {
  minimap::WorldMarks marks;
  if (const auto hero = minimap::world_hero(input.map_id, input.place_sort, input.world_place, input.position))
    marks.hero = minimap::keep_on_screen(*hero, 5.0F);
  // The ship's position is relative to the screen's centre, hence the shift before clamping. It is
  // not marked while the hero is on the OCEAN map.
  if (input.map_id != minimap::OCEAN && input.has_ship && input.ship)
    marks.ship = minimap::keep_on_screen(*input.ship + glm::vec2{WIDTH / 2.0F, HEIGHT / 2.0F}, 7.0F);
  const double ms = input.time * 1000.0;
  // A time that is not finite becomes 0, which starts the pulse at full alpha.
  marks.ms = std::isfinite(ms) ? static_cast<float>(ms) : 0.0F;
  return marks;
}

std::vector<glm::vec3> marked_chests(bool treasure_marks, const std::vector<ChestView>& treasures) {
  std::vector<glm::vec3> out;
  if (!treasure_marks) return out;
  for (const ChestView& t : treasures) {
    if (t.chest && !t.opened && !t.random) out.push_back(t.at);
  }
  return out;
}

// People and chests are empty, so only the picture, the places seen and the marks can appear.
void draw_story_map(const Minimap* world_map, gfx::Sprites& sprites, gfx::Rect rect,
                    const std::function<bool(std::int32_t)>& flag, const minimap::WorldMarks& marks) {
  if (world_map == nullptr) return;
  world_map->draw_in(sprites, rect, {}, {}, flag, marks);
}

gfx::Sprites overlay_sprites(float w, float h, bool scene_shows_icon,
                             const std::vector<std::optional<SaveIconCell>>& cells,
                             const std::optional<SaveIconFrame>& frame) {
  // The order protects the reads: `frame` is tested before its cell number is used, and the number
  // is checked against the list before indexing.
  if (!scene_shows_icon || !frame || frame->cell >= cells.size() || !cells[frame->cell]) return {};
  const SaveIconCell& cell = *cells[frame->cell];
  // The scale follows the height alone; on a wider window the horizontal term centres the screen,
  // and on a narrower one it turns negative.
  const float k = h / HEIGHT;
  return {{cell.texture,
           {(216.0F + frame->ox - cell.anchor.x) * k + (w - WIDTH * k) / 2.0F,
            (152.0F + frame->oy - cell.anchor.y) * k + (h - HEIGHT * k) / 2.0F, cell.size.x * k, cell.size.y * k},
           gfx::kWhiteColor,
           gfx::kFullUv}};
}

}  // namespace lumo::field::topscreen
