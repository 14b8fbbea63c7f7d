// One frame of the field: the camera, the lighting by the day's phase, the
// meshes of the map and everyone on it, and the window sprites over them
// (flashes, fades, the scene's layers, the top screen, the place name), in
// every mode of the field: a recruit being made, the equipment preview, a
// battle, a scene and free exploration.
//
// The field's records reach the drawing through `FieldDrawInput`, a view of
// borrowed meshes and drawing callbacks, so that the order and the numbers
// are tested with tagged fake meshes and no field.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include <glm/mat4x4.hpp>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include "runtime/field/draw/top_screen.hpp"
#include "runtime/field/game/cast.hpp"
#include "runtime/field/talk/field_talk.hpp"
#include "runtime/field/walk/camera.hpp"
#include "runtime/field/walk/frame_rules.hpp"
#include "runtime/gfx/frame.hpp"
#include "runtime/gfx/sprite.hpp"
#include "runtime/gfx/textures.hpp"
#include "runtime/world/lighting.hpp"

namespace lumo::field::draw {

// The tint of an outdoor area at night.
inline constexpr std::array<float, 3> NIGHT_TINT = world::NIGHT_TINT;
using field::RECAST_FADE;
using field::SLEEP;
inline constexpr float HAZARD_FLASH = 0.3F;
// The wipe's widening: 0.4333 a frame for 18 frames, over a base of 15.
inline constexpr std::int32_t WIPE_ZOOM_FRAMES = 18;

// A mesh the field keeps, with its texture and its blend flag.
struct MeshItem {
  const gfx::Mesh* mesh = nullptr;
  gfx::TexId tex = 0;
  bool blend = false;
};
using MeshList = std::vector<MeshItem>;

// Something drawn by its owner into the frame (the hero, a walker's model,
// the scene's actors, the other players).
using DrawInto = std::function<void(gfx::Frame&, const gfx::Textures&)>;

enum class TreasureKind : std::uint8_t { Chest, Pot, Furniture };
struct Treasure {
  TreasureKind kind = TreasureKind::Chest;
  MeshList meshes;
};

struct Walker {
  glm::vec3 position{0.0F};
  bool down = false;               // the member has 0 HP
  std::optional<MeshList> coffin;  // the coffin drawn for him while down
  DrawInto draw;
};

struct MapPart {
  MeshItem item;
  std::int64_t node = 0;
};

// A running scene, as the drawing sees it.
struct SceneView {
  // The lighting the stage shows: a slot (phase 0 to 3 or special 4 to 6)
  // and the light multiplier.
  std::uint8_t slot = 0;
  float multiplier = 1.0F;
  bool hides_chests = false;
  bool hides_pots = false;
  std::array<bool, 2> hides_celestial{};  // wings, halo
  std::function<bool(std::size_t)> hides_npc;
  std::vector<bool> walkers_shown;
  // The stage's brightness level, -16 black to 16 white: a veil over the
  // scene screen and its image layer, beneath every window.
  float brightness = 0.0F;
  DrawInto actors;
  std::function<void(float, float, gfx::Sprites&)> balloon;
  // The main screen's visible planes (bit 0 the 3D plane, bit 3 the image plane).
  std::optional<std::uint32_t> planes;
  std::optional<gfx::TexId> main_image;  // the layer loaded for the scene's main-screen image
  std::optional<gfx::TexId> top_image;   // the layer loaded for the other screen's image
};

struct BattleView {
  DrawInto draw;
};

using field::PickupStyle;
struct Pickup {
  gfx::TexId icon = 0;
  glm::vec2 icon_size{0.0F};
  glm::vec3 from{0.0F};
  double start = 0.0;
  PickupStyle style = PickupStyle::Chest;
};

struct Hazard {
  std::array<float, 3> colour{};
  float time = 0.0F;
};

struct PlaceTitle {
  gfx::TexId texture = 0;
  glm::vec2 size{0.0F};
  float shown_for = 0.0F;  // seconds since it appeared
};

// A line of online play (a notice, the room's code), rendered as a text texture.
struct OnlineLine {
  gfx::TexId texture = 0;
  glm::vec2 size{0.0F};  // the texture's size in pixels
  float alpha = 1.0F;
};
// Online lines sit centred below the place name, from this share of the window's height down.
inline constexpr float ONLINE_TOP = 0.22F;

struct EquipPreview {
  float hero_scale = 1.0F;
  DrawInto draw;
};

struct FieldDrawInput {
  // A recruit being created: only its figurine is drawn.
  std::function<void(gfx::Frame&, float, float)> recruit;
  bool menu_open = false;
  std::optional<EquipPreview> equip_preview;

  View view;
  float roll = 0.0F;
  // The battle wipe: its frame count past the zoom mark (below 0 before).
  std::optional<std::int32_t> wipe_frames;
  MeshList wipe_meshes;

  const std::optional<world::Lighting>* lighting = nullptr;
  const world::Slots<gfx::Fog>* fogs = nullptr;
  bool fog_off = false;
  float clock = 0.0F;
  bool story_night = false;
  bool outdoor = false;
  double time = 0.0;

  std::optional<SceneView> scene;
  std::optional<BattleView> battle;

  std::vector<MapPart> parts;
  std::function<bool(std::int64_t)> node_hidden;
  std::vector<Treasure> treasures;
  MeshList sparkles;
  MeshList roaming;
  DrawInto shadows;  // the round shadows, blended, with the shadow texture
  bool hero_visible = true;
  std::function<void(gfx::Frame&, const gfx::Textures&, std::array<bool, 2>)> hero;
  MeshList ship;
  MeshList wake;
  MeshList grotto_markers;
  MeshList transitions;  // flight, boarding, teleport and zoom, in that order
  MeshList sky_fx;
  std::vector<Walker> walkers;
  bool mates_shown = false;
  DrawInto remotes;
  MeshList companion;
  std::vector<MeshList> npcs;

  std::function<void(const gfx::Frame&, float, float, gfx::Sprites&)> talk_hint;
  std::optional<Pickup> pickup;
  MeshList mapfx;
  std::optional<Hazard> hazard;
  // The top screen, when the field shows it this frame (a minimap loaded and
  // shown); `something_open` holds it back.
  std::optional<topscreen::Input> top_screen;
  bool something_open = false;  // a dialogue, a service or a counter is open
  std::optional<float> recast;
  std::optional<float> grotto_dig;
  std::optional<float> sleep;
  std::optional<PlaceTitle> title;
  // Online play's lines, top first, each on a dark band; hidden by the menu.
  std::vector<OnlineLine> online;

  gfx::TexId black = 0;
  gfx::TexId white = 0;
};

// The wipe's zoom factor for its frame count past the zoom mark.
float wipe_zoom(std::optional<std::int32_t> frames);

// Fills the frame and adds the field's sprites: those of the main screen
// (balloons, pickup, flashes, a scene's screen and brightness) at the front
// of `sprites`, beneath the windows already listed, the others (top screen,
// fades, place name) at its end. A window of width 0 or less, or an
// equipment preview of no height, draws nothing.
void draw_field(const FieldDrawInput& input, gfx::Frame& frame, float w, float h, const gfx::Textures& textures,
                gfx::Sprites& sprites);

// The equipment preview's rectangle for a window of w × h.
gfx::Rect equip_preview_rect(float w, float h);

// What the clear colour depends on.
struct ClearInput {
  bool recruiting = false;
  bool equip_preview = false;  // the menu is open with a preview model
  bool grotto = false;         // a grotto run is active
  bool open_sky = false;
  bool battle = false;
};
std::array<double, 3> clear_color(const ClearInput& input);

// The attitudes band's four text numbers (top, left, right, bottom), while
// the band is held and the field is idle.
std::optional<std::array<std::uint32_t, 4>> attitude_band(bool band_held, bool idle,
                                                          const std::array<std::uint32_t, 4>& slots);

}  // namespace lumo::field::draw
