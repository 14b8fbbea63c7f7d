// The top screen: the handheld's upper screen shown in a corner of the window
// (the area's minimap or the world map, the place tab and one panel per party
// member), the world map's marks, the marked chests, the story page's map and
// the save feather that turns over a scene's end-of-game save.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include "runtime/field/draw/minimap.hpp"
#include "runtime/gfx/sprite.hpp"
#include "runtime/gfx/textures.hpp"

namespace lumo::field::topscreen {

inline constexpr float WIDTH = 256.0F;
inline constexpr float HEIGHT = 192.0F;
// A panel at this height is slid down out of sight.
inline constexpr float PANEL_DOWN = 176.0F;
// The pixel height at which the top screen's texts are rendered.
inline constexpr float TOP_TEXT_PX = 22.0F;
inline constexpr std::size_t PANELS = 4;
// The story flag of the ship.
inline constexpr std::int32_t HAS_SHIP = 0x2B;

using Rgba8 = std::array<std::uint8_t, 4>;

enum class Mode : std::uint8_t { Area, World };

struct Member {
  std::string name;
  std::int32_t hp = 0;
  std::int32_t max_hp = 0;
  std::int32_t mp = 0;
  std::int32_t max_mp = 0;
  float y = PANEL_DOWN;
};

struct Fill {
  gfx::Rect rect{};
  Rgba8 colour{};
  friend bool operator==(const Fill&, const Fill&) = default;
};
struct Text {
  glm::vec2 at{0.0F};
  float size = 0.0F;
  std::string text;
  Rgba8 colour{};
  friend bool operator==(const Text&, const Text&) = default;
};
struct Map {
  gfx::Rect rect{};
  bool world = false;
  friend bool operator==(const Map&, const Map&) = default;
};
using Element = std::variant<Fill, Text, Map>;

struct TopScreen {
  Mode mode = Mode::Area;
  std::string place;
  std::vector<Member> party;

  // What to draw, in drawing order, in handheld pixels from the top-left corner.
  std::vector<Element> layout() const;
};

// The corner the player chose and the on-screen pad's room.
struct Placement {
  bool left = false;
  bool top = false;
  bool pad_shown = false;
  float pad_corner_x = 0.0F;  // the pad's inset from the side, in window pixels
  float face_top = 0.0F;      // the top of the pad's face buttons
};

// The screen's scale (window pixels per handheld pixel) and top-left corner.
struct Frame {
  float k = 0.0F;
  glm::vec2 origin{0.0F};
};
Frame place(float w, float h, const Placement& placement);

// One member's panel values, when known.
struct Values {
  std::int32_t hp = 0;
  std::int32_t max_hp = 0;
  std::int32_t mp = 0;
  std::int32_t max_mp = 0;
  friend bool operator==(const Values&, const Values&) = default;
};

// A raised panel shows its whole 56 pixels, HP and MP rows included.
inline constexpr float PANEL_UP = HEIGHT - 56.0F;
// How fast a panel slides, in handheld pixels per second (40 pixels in 1/6 s).
inline constexpr float PANEL_SPEED = 240.0F;
// How long a change of a member's HP or MP keeps his panel raised, in seconds.
inline constexpr float PANEL_HOLD = 2.0F;

// A party panel's slide: its top edge this frame, and the seconds it stays
// raised after its values changed.
struct Slide {
  float y = PANEL_DOWN;
  float hold = 0.0F;
  void step(bool raised, float dt);
};

// The party's panels: raised while the field menu is open, and for
// PANEL_HOLD seconds when a member's HP or MP change; the values each shows,
// kept to see when they change (the first reading raises nothing).
struct Panels {
  std::array<Slide, PANELS> slides{};
  std::vector<std::optional<Values>> values;

  // Each frame: the values of the panels shown (the hero's first).
  void update(const std::vector<Values>& now, bool menu_open, float dt);
  std::vector<float> panel_y() const;
};

// What the field gives the top screen each frame.
struct Input {
  const Minimap* map = nullptr;
  float w = 0.0F;
  float h = 0.0F;
  Placement placement;
  std::vector<std::string> names;  // the hero's, then the members' shown
  std::vector<std::optional<Values>> values;
  std::vector<float> panel_y;  // per panel its slide
  std::string place_name;
  const std::map<std::string, gfx::TexId, std::less<>>* texts = nullptr;  // rendered at TOP_TEXT_PX
  gfx::TexId black = 0;
  gfx::TexId white = 0;
  std::optional<gfx::TexId> treasure_view;  // a treasure map shown instead of the area's
  std::vector<glm::vec3> people;            // the hero first
  std::vector<glm::vec3> chests;
  std::function<bool(std::int32_t)> flag;
  minimap::WorldMarks marks;
};

// The backing, then the layout's elements mapped into the window.
void draw_top_screen(const Input& input, const gfx::Textures& textures, gfx::Sprites& sprites);

// What the world-map marks are computed from.
struct WorldInput {
  std::int32_t map_id = 0;
  std::int32_t place_sort = 0;
  glm::vec2 world_place{0.0F};
  glm::vec3 position{0.0F};
  std::optional<glm::vec2> ship;  // the ship's place (x, z)
  bool has_ship = false;
  double time = 0.0;
};
minimap::WorldMarks world_marks(const WorldInput& input);

// A treasure as the chest marking sees it.
struct ChestView {
  glm::vec3 at{0.0F};
  bool chest = false;
  bool opened = false;
  bool random = false;  // its content drawn from the random treasure table
};
std::vector<glm::vec3> marked_chests(bool treasure_marks, const std::vector<ChestView>& treasures);

// The story page's world map: no people, no chests.
void draw_story_map(const Minimap* world_map, gfx::Sprites& sprites, gfx::Rect rect,
                    const std::function<bool(std::int32_t)>& flag, const minimap::WorldMarks& marks);

// The save feather: the cell that the animation shows at this tick, placed at
// pixel (216, 152) of a 256k × 192k main screen centred in the window.
struct SaveIconCell {
  gfx::TexId texture = 0;
  glm::vec2 anchor{0.0F};
  glm::vec2 size{0.0F};
};
struct SaveIconFrame {
  std::size_t cell = 0;
  std::int16_t ox = 0;
  std::int16_t oy = 0;
};
gfx::Sprites overlay_sprites(float w, float h, bool scene_shows_icon,
                             const std::vector<std::optional<SaveIconCell>>& cells,
                             const std::optional<SaveIconFrame>& frame);

}  // namespace lumo::field::topscreen
