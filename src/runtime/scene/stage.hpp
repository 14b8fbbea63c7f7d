// One running scene's state besides its script: the cast, the camera, the
// message window, the sound handles, and the requests the script leaves for
// the field (chained scene, map change, movie). The World is what the field
// lends a scene for one step.
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include <glm/mat4x4.hpp>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include "runtime/event/motion.hpp"
#include "runtime/gfx/sprite.hpp"
#include "runtime/map/placement.hpp"
#include "runtime/scene/camera.hpp"
#include "runtime/scene/event_list.hpp"
#include "runtime/scene/progress.hpp"
#include "runtime/scene/sound.hpp"

namespace lumo::world {
class Emitter;
}

namespace lumo {
class Assets;
}

namespace lumo::scene {

class SceneMap;
class Puppet;
struct PuppetLoader;

// What a scene character is.
enum class BodyKind : std::uint8_t { Hero, Mate, Npc, Model, Sprite, Marker };

struct Body {
  BodyKind kind = BodyKind::Marker;
  // The companion's place, the NPC's index or the model's slot.
  std::int32_t index = 0;
  friend bool operator==(const Body&, const Body&) = default;
};

// A sprite a scene character shows: its frames in the villagers' direction
// order (else in sheet order) and its size in world units.
struct SpriteBody {
  std::vector<gfx::TexId> frames;
  glm::vec2 size{0.0F};
};

// The places of the zone's object sprites that scenes load (521).
inline constexpr std::int32_t ZONE_PLACES = 32;

// The fade from the previous animation: its pose frozen where it was, shown
// with less weight each step until `remaining` runs out.
struct Blend {
  std::string anim;
  float at = 0.0F;
  bool looping = false;
  float remaining = 0.0F;
};

// Length of an animation fade and the milliseconds a scene step takes from it.
inline constexpr float BLEND_MS = 200.0F;
inline constexpr float STEP_MS = 33.0F;

// A move along a spline through points; t is the fraction done.
struct Path {
  std::vector<glm::vec3> points;
  float speed = 0.0F;
  float t = 0.0F;
};

// A move queued behind the others: a straight line, or a path when `path` is set.
struct Move {
  glm::vec3 to{0.0F};
  float frames = 0.0F;
  float done = 0.0F;
  std::optional<glm::vec3> from;
  std::optional<std::string> then;
  std::optional<Path> path;
  // The height follows the ground under the move.
  bool ground = false;
};

struct Turn {
  glm::vec3 to{0.0F};
  float frames = 0.0F;
  // false: increasing angle, true: decreasing, none: the shorter way.
  std::optional<bool> decreasing;
  std::optional<glm::vec3> from;
  float done = 0.0F;
};

struct AnimCmd {
  enum class Kind : std::uint8_t { Set, After, WaitEnd, Wait, Stop };
  Kind kind = Kind::Set;
  std::string name;
  std::uint32_t flags = 0;
  std::int32_t wait = 0;
  bool started = false;
};

// Animation flags of 210 and 224.
inline constexpr std::uint32_t ANIM_ONCE = 1;
inline constexpr std::uint32_t ANIM_REVERSE = 4;
inline constexpr std::uint32_t ANIM_RESTART = 8;
inline constexpr std::uint32_t ANIM_FADE = 0x10;

// The most entries an actor's move, turn or animation queue holds: a script
// that queues without end is cut off there (with one warning).
inline constexpr std::size_t ACTOR_QUEUE_MAX = 256;

struct Actor {
  Body body;
  // The model a Model body shows (shared with its slot and other actors).
  std::shared_ptr<Puppet> puppet;
  // The hero's motion table, for the hero and the companions.
  lumo::event::Motions motions;
  // A companion's own motion table, searched before the hero's.
  lumo::event::Motions own_motions;
  // The walking speed of a map character or sprite walking on the spot.
  std::optional<float> gait;
  glm::vec3 pos{0.0F};
  glm::vec3 rot{0.0F};
  bool visible = true;
  bool placed = true;
  std::string anim = "stand";
  // The fade from the previous animation, while it runs.
  std::optional<Blend> blend;
  // The frames and size of a Sprite body; the zone place it shows (521).
  std::shared_ptr<const SpriteBody> sprite;
  std::optional<std::int32_t> zone;
  // Kept in double: a looping animation counts for hours.
  double frame = 0.0;
  bool once = false;
  bool reverse = false;
  bool stopped = false;
  std::deque<AnimCmd> anims;
  std::int32_t waited = 0;
  std::deque<Move> moves;
  // Points gathered by 216 and the path speed of 215.
  std::vector<glm::vec3> path_points;
  float path_speed = 0.0F;
  bool shadow = true;
  float radius = 1.0F;
  glm::vec3 scale{1.0F};
  // The scale is the model's final one (the scene set it), not relative to
  // the characters' scale.
  bool absolute_scale = false;
  std::optional<Lerp<glm::vec3>> scale_move;
  // Palette tint: mode (0 add, 1 fill, 2 multiply) and colour.
  std::optional<std::pair<std::uint8_t, glm::vec3>> tint;
  // Carried by a bone of another actor: carrier number and bone name.
  std::optional<std::pair<std::int32_t, std::string>> attached;
  // The world matrix that bone imposes, computed every step (none: the
  // carrier or its bone is missing, and the actor keeps its own placement),
  // and the one of the previous step.
  std::optional<glm::mat4> attached_matrix;
  std::optional<glm::mat4> prev_attached;
  // The particle effect that follows the actor: born where it is shown, the
  // particles then live on their own.
  std::shared_ptr<world::Emitter> particles;
  struct RadiusMove {
    float target = 0.0F;
    std::int32_t frames = 0;
    float step = 0.0F;
    std::int32_t count = 0;
  };
  std::optional<RadiusMove> radius_move;
  std::deque<Turn> turns;
  glm::vec3 prev_pos{0.0F};
  glm::vec3 prev_rot{0.0F};
  glm::vec3 prev_scale{1.0F};
  std::string prev_anim;
  double prev_frame = 0.0;
  // The previous animation's weight at the previous step, while a fade ran.
  std::optional<float> prev_blend;
  // A previous step was recorded (prev_pos and prev_rot hold it).
  bool has_prev = false;
  bool warned = false;

  // Who the actor is, for the traces: the model's name, "héros",
  // "compagnon {}", "PNJ {}", else "?".
  std::string who() const;
  // Sets an animation now (flags as above); an empty name does nothing.
  void set_anim(const std::string& name, std::uint32_t flags);
  // One scene step: animation queue, animation, turns, moves over the map's
  // ground (none: the height as moved).
  void step(const SceneMap* map = nullptr);
  // A move, turn or animation command is pending.
  bool busy() const;
  // A play-once animation has not reached its end, or one waits in the queue.
  bool animating() const;
  // The animation removed: the rest pose, no fade.
  void stop_anim();
  // The motion table searched for `name`: a model's own; the hero's for the
  // hero; for a companion its own table when that holds the name, else the
  // hero's; none for other bodies.
  const lumo::event::MotionMap* table(std::string_view name) const;
  // The current motion (with the table's fallbacks); none without one.
  std::optional<lumo::event::Motion> motion() const;
  // The current motion's length in animation frames, 30 without one.
  double anim_frames() const;
  // The place in the current motion `elapsed` frames after it started:
  // reversed motions count back from their end.
  float at(double elapsed) const;
  // The previous animation's weight shown at `alpha` of the step; none
  // without a fade.
  std::optional<float> blend_weight(float alpha) const;
  // The running fade as posing takes it, with the given weight.
  std::optional<lumo::event::Fade> fade(float weight) const;
  // Appends to a queue unless it is full; false (and one warning) when full.
  template <class Q, class T>
  bool enqueue(Q& queue, T&& item) {
    if (queue.size() >= ACTOR_QUEUE_MAX) {
      warn_full();
      return false;
    }
    queue.push_back(std::forward<T>(item));
    return true;
  }

 private:
  void warn_full();
};

// The message window of a scene.
struct Message {
  std::vector<std::string> pages;
  std::size_t page = 0;
  float shown = 0.0F;
  std::optional<float> caption;
  float time = 0.0F;
  bool centered = false;
  bool boxless = false;
  bool closed = false;
  std::optional<std::pair<std::vector<std::string>, std::vector<std::string>>> choice;
  std::optional<std::int32_t> cursor;
  bool silent = false;
  bool outlined = false;
  // Pitch of the letter beep: 0 normal, 1 low, 2 high.
  std::uint8_t voice = 0;
  struct Shake {
    std::uint32_t left = 0;
    bool endless = false;
  };
  std::optional<Shake> shake;

  // An empty text still opens one empty page, which one Confirm closes.
  static Message open(std::vector<std::string> pages);
  // One step of the window with the player's input; a question answered
  // writes `answer`.
  void advance(bool confirm, bool nav, std::int32_t& answer);
  // Caption alpha: one second in, held, one second out.
  float alpha() const;
};

// The scene screen's brightness: -16 black, 0 normal, 16 white, with a
// linear fade and a lock that the plain fades respect.
struct Brightness {
  struct Fade {
    float from = 0.0F;
    float to = 0.0F;
    float frames = 0.0F;
    float done = 0.0F;
  };
  float level = 0.0F;
  std::optional<Fade> fade;
  bool locked = false;

  // At once for frames ≤ 0, else a fade from the current level.
  void set(float to, float frames);
  void step();
};

// The zone's lighting as the scene sets it.
struct SceneLight {
  std::optional<std::uint32_t> phase;
  std::uint32_t special = 0;
  float mult = 1.0F;
  float mult_to = 1.0F;
  float mult_step = 0.0F;
  // Lighting frozen by the script: index and multiplier.
  std::optional<std::pair<std::uint32_t, float>> frozen;

  // The special lighting, else the imposed phase, else the clock's.
  std::uint32_t index(std::uint32_t clock_phase) const;
  // (lighting index, multiplier) the field lights the zone with.
  std::pair<std::uint32_t, float> shown(std::uint32_t clock_phase) const;
  void step();
};

inline constexpr std::uint8_t LAYER_3D = 0x01;
inline constexpr std::uint8_t LAYER_BG3 = 0x08;
inline constexpr std::uint8_t LAYER_OBJECTS = 0x10;

// The 2D layers of the scene screen, as the credits set them.
struct Layers {
  // Visible planes of the main screen; none: the field's own.
  std::optional<std::uint8_t> main;
  std::optional<std::string> image;
  std::optional<std::string> sub_image;
  std::optional<std::uint8_t> saved;

  bool shows_3d() const { return !main || (*main & LAYER_3D) != 0; }
  std::optional<std::string> shown_image() const { return main && (*main & LAYER_BG3) != 0 ? image : std::nullopt; }
};

// The end-of-game save that the script drives and waits for.
struct EndSave {
  enum class State : std::uint8_t { Idle, Ready, Requested, Written, Done };
  State state = State::Idle;
  std::uint8_t written = 0;

  // One poll of the script: none before the save was prepared.
  std::optional<std::int32_t> step();
};

// A balloon over a scene character, projected with the camera of the moment
// it was made.
struct SceneBalloon {
  glm::vec3 eye{0.0F};
  glm::vec3 target{0.0F};
  float fov = 30.0F;
  float roll = 0.0F;
  std::uint32_t icon = 0;
  // In pixels of the handheld's screen.
  glm::vec2 offset{0.0F};
  glm::vec3 anchor{0.0F};

  static SceneBalloon make(std::int32_t sort, glm::vec3 anchor, const Camera& camera, float roll, glm::vec2 offset);
};

struct MapChange {
  std::int32_t map = 0;
  glm::vec3 position{0.0F};
  float facing = 0.0F;
  std::optional<std::int32_t> scene;
  friend bool operator==(const MapChange&, const MapChange&) = default;
};

struct Outcome {
  std::optional<std::int32_t> chain;
  std::optional<MapChange> map;
  std::optional<std::uint8_t> realm_return;
  bool realm_talk = false;
  friend bool operator==(const Outcome&, const Outcome&) = default;
  // "Outcome { chain: Some(5), map: None, realm_return: None, realm_talk: false }"
  std::string debug() const;
};

struct Stage {
  EventInfo info;
  // Models loaded into numbered slots.
  std::map<std::int32_t, std::shared_ptr<Puppet>> slots;
  // The particle effects of the slots whose folders hold one; actors cast
  // from a slot get their own running instance.
  std::map<std::int32_t, std::shared_ptr<const world::Emitter>> emitters;
  // Motion tables saved before the scene added motions to them (0: the
  // hero's), given back by 230.
  std::map<std::int32_t, lumo::event::MotionMap> motion_base;
  std::unordered_map<std::uint32_t, std::string> text;
  std::map<std::int32_t, Actor> actors;
  // The zone's object sprites the scene loaded, by place 0 to 31.
  std::map<std::int32_t, std::shared_ptr<const SpriteBody>> zone_sprites;
  std::optional<Message> message;
  Outcome outcome;
  std::int32_t answer = 0;
  std::optional<std::uint32_t> tune;
  std::optional<std::uint32_t> archive;
  std::uint16_t se_slots = 0;
  std::map<std::int32_t, std::int32_t> alias;
  std::map<std::int32_t, std::int32_t> party;
  std::optional<std::int32_t> movie;
  Brightness top;
  SceneLight light;
  // Suspended field features: 0x04 party hidden, 0x20 map characters hidden.
  std::int32_t mask = 0;
  // Bits of the field's state word: 0x40 no field icons, 0x2 no zone objects.
  std::int32_t field_bits = 0;
  // Placement ids of map characters the scene hides.
  std::vector<std::int32_t> hidden;
  // Bit 1: the zone's chests hidden; bit 2: its pots and barrels.
  std::uint8_t hidden_treasures = 0;
  // Requests for the field.
  std::optional<std::uint32_t> clock_phase;
  std::optional<bool> clock_held;
  std::optional<std::optional<std::pair<float, float>>> bob;
  std::optional<bool> fog;
  std::optional<std::int32_t> battle_wipe;
  bool revive_hero = false;
  std::optional<bool> hero_down;
  bool pending_taken = false;
  bool save_icon = false;
  struct GearSwap {
    std::int32_t member = 0;
    std::int32_t slot = 0;
    bool restore = false;
    friend bool operator==(const GearSwap&, const GearSwap&) = default;
  };
  std::vector<GearSwap> gear_swaps;
  // A message's request to heal the party: revive, clear statuses, points added.
  struct Recover {
    bool revive = false;
    bool clear = false;
    std::int32_t points = 0;
    friend bool operator==(const Recover&, const Recover&) = default;
  };
  std::optional<Recover> recover;
  // Carried objects: character a (key) carries character b.
  std::map<std::int32_t, std::int32_t> extra_objects;
  // Per party member: weapon and shield hidden; weapon in hand or stowed.
  std::array<bool, 4> gear_hidden{};
  std::array<std::optional<bool>, 4> weapon_in_hand{};
  // The celestial hero's wings (0) and halo (1) shown.
  std::array<bool, 2> celestial_shown{true, true};
  bool game_cleared = false;
  EndSave end_save;
  // The credits' chronometer in milliseconds.
  std::optional<double> credits_clock;
  Layers layers;
  // The map characters' animations frozen: held, with the time taken by the
  // first display after the hold.
  std::optional<std::optional<float>> npcs_held;
  std::optional<SceneBalloon> balloon;
  Camera camera;
  // The camera's roll in radians, within [-π, π).
  float roll = 0.0F;
  // The camera was placed at once during this step.
  bool cut = false;
  // The camera at the start of the current step, and the step counter of
  // the debug traces.
  std::optional<std::pair<glm::vec3, glm::vec3>> camera_prev;
  float camera_prev_fov = 30.0F;
  std::uint32_t debug_frame = 0;

  // Field queries.
  // The party is hidden and no actor plays the hero.
  bool hides_party() const;
  // (weapon and shield hidden, weapon in hand) of member k, 0 the hero.
  std::pair<bool, std::optional<bool>> party_gear(std::int64_t k) const;
  bool hides_treasure(bool chest) const { return (hidden_treasures & (chest ? 0x1 : 0x2)) != 0; }
  // Positions of the visible actors that doors open for.
  std::vector<glm::vec3> people() const;
  // Whether the map character at `index` of the field's list (placement
  // `placement`) is hidden: as the actor that plays it, else by the mask or
  // the hidden list.
  bool hides_npc(std::int32_t index, std::int32_t placement) const;
  // (position, radius) of the round shadows the scene draws itself (models
  // and sprites; the field draws the others').
  std::vector<std::pair<glm::vec3, float>> shadow_spots() const;
  // The time at which the map characters' animations are shown.
  float npc_time(float now);
  // Wings and halo of the celestial hero hidden.
  std::array<bool, 2> hides_celestial() const { return {!celestial_shown[0], !celestial_shown[1]}; }
  // The tint of the actor playing the hero (no index) or recruited companion k.
  std::optional<std::pair<std::uint8_t, glm::vec3>> party_tint(std::optional<std::int32_t> mate) const;

  // The number that n stands for in `alias` (one level), else n.
  std::int32_t id(std::int32_t n) const;
  Actor* actor(std::int32_t n);
  const Actor* actor(std::int32_t n) const;
};

// What scenes ask of the current map: door requests, nodes of the node graph
// (group 0), and the ground's height.
class SceneMap {
 public:
  virtual ~SceneMap() = default;
  // A door request (the engine function's number and the node), applied by
  // the field at its next frame.
  virtual void door_request(std::int32_t function, std::int64_t node) = 0;
  virtual void show_node(std::int64_t node, bool visible) = 0;
  virtual void move_node(std::int64_t node, glm::vec3 position) = 0;
  virtual void turn_node(std::int64_t node, float yaw) = 0;
  virtual void scale_node(std::int64_t node, glm::vec3 scale) = 0;
  // The highest ground at (x, z) not above `top`; none without ground.
  virtual std::optional<float> ground(float x, float z, float top) const = 0;
};

// Reads the sprite sheet "data/ani/<name>" (".spr" added when missing) as a
// sprite body; none when it is missing or unreadable.
class SpriteLoader {
 public:
  virtual ~SpriteLoader() = default;
  virtual std::shared_ptr<const SpriteBody> load(std::string_view name) = 0;
};

// What the field lends the scene for one step.
struct World {
  SceneMap* map = nullptr;
  const Assets* assets = nullptr;
  std::string hero_name;
  // The game language's code, for "<LG>" in paths.
  std::string lang = "fr";
  std::pair<glm::vec3, glm::vec3> field_camera{};
  std::pair<glm::vec3, float> hero_place{};
  // The characters' model scale.
  float scale = 1.0F;
  std::vector<std::pair<glm::vec3, float>> mates;
  const Progress* progress = nullptr;
  std::vector<Sound>* sounds = nullptr;
  std::uint32_t clock_phase = 2;
  bool hero_female = false;
  bool hero_down = false;
  std::int32_t face_buttons = 0;
  bool online = false;
  bool fanfare_busy = false;
  // One per party member, the hero first: hit points at 0.
  std::vector<bool> mates_down;
  // A scene waiting behind this one.
  std::optional<std::int32_t> pending_scene;
  // Loads the scene's models; none: no model loads (headless runs).
  PuppetLoader* puppets = nullptr;
  // Loads the scene's sprites; none: no sprite loads.
  SpriteLoader* sprites = nullptr;
  // The hero's motion table, shared with the field and the companions, and
  // his model's bone count.
  lumo::event::Motions hero_motions;
  // Each recruited companion's own motion table, in party order (none: the
  // companion has only the hero's).
  std::vector<lumo::event::Motions> mate_motions;
  std::size_t hero_bones = 0;
  // The map's characters, which scenes cast and move.
  std::vector<map::npc::Placement>* npcs = nullptr;
  // Per character of `npcs`: its look is a model (none: no character's is).
  const std::vector<bool>* npc_models = nullptr;
  // The world matrix of the hero's bone of that name, the hero posed as the
  // actor that plays him is at this step; none without his model.
  std::function<std::optional<glm::mat4>(const Actor&, std::string_view)> hero_bone;
  // The story companion's model, when one follows the hero.
  std::shared_ptr<Puppet> companion;
};

}  // namespace lumo::scene
