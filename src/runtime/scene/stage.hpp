// One running scene's state besides its script: the cast, the camera, the
// message window, the sound handles, and the requests the script leaves for
// the field (chained scene, map change, movie). The World is what the field
// lends a scene for one step.
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <map>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include <glm/vec3.hpp>

#include "runtime/scene/event_list.hpp"
#include "runtime/scene/progress.hpp"
#include "runtime/scene/sound.hpp"

namespace lumo {
class Assets;
}

namespace lumo::scene {

// What a scene character is.
enum class BodyKind : std::uint8_t { Hero, Mate, Npc, Model, Sprite, Marker };

struct Body {
  BodyKind kind = BodyKind::Marker;
  // The companion's place, the NPC's index or the model's slot.
  std::int32_t index = 0;
  friend bool operator==(const Body&, const Body&) = default;
};

// A straight move queued behind the others.
struct Move {
  glm::vec3 to{0.0F};
  float frames = 0.0F;
  float done = 0.0F;
  std::optional<glm::vec3> from;
  std::optional<std::string> then;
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

// The most entries an actor's move, turn or animation queue holds: a script
// that queues without end is cut off there (with one warning).
inline constexpr std::size_t ACTOR_QUEUE_MAX = 256;

struct Actor {
  Body body;
  glm::vec3 pos{0.0F};
  glm::vec3 rot{0.0F};
  bool visible = true;
  bool placed = true;
  std::string anim = "stand";
  // Kept in double: a looping animation counts for hours.
  double frame = 0.0;
  bool once = false;
  bool reverse = false;
  bool stopped = false;
  std::deque<AnimCmd> anims;
  std::int32_t waited = 0;
  std::deque<Move> moves;
  std::deque<Turn> turns;
  glm::vec3 prev_pos{0.0F};
  glm::vec3 prev_rot{0.0F};
  bool warned = false;

  // Sets an animation now (flags as above); an empty name does nothing.
  void set_anim(const std::string& name, std::uint32_t flags);
  // One scene step: animation queue, animation, turns, moves.
  void step();
  // A move, turn or animation command is pending.
  bool busy() const;
  // A play-once animation has not reached its end, or one waits in the queue.
  bool animating() const;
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

  // An empty text still opens one empty page, which one Confirm closes.
  static Message open(std::vector<std::string> pages);
  // One step of the window with the player's input; a question answered
  // writes `answer`.
  void advance(bool confirm, bool nav, std::int32_t& answer);
  // Caption alpha: one second in, held, one second out.
  float alpha() const;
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
  std::unordered_map<std::uint32_t, std::string> text;
  std::map<std::int32_t, Actor> actors;
  std::optional<Message> message;
  Outcome outcome;
  std::int32_t answer = 0;
  std::optional<std::uint32_t> tune;
  std::optional<std::uint32_t> archive;
  std::uint16_t se_slots = 0;
  std::map<std::int32_t, std::int32_t> alias;
  std::map<std::int32_t, std::int32_t> party;
  std::optional<std::int32_t> movie;
  // The camera: eye, target, field of view in degrees.
  glm::vec3 eye{0.0F};
  glm::vec3 target{0.0F};
  float fov = 30.0F;

  // The number that n stands for in `alias` (one level), else n.
  std::int32_t id(std::int32_t n) const;
  Actor* actor(std::int32_t n);
};

// What the field lends the scene for one step.
struct World {
  const Assets* assets = nullptr;
  std::string hero_name;
  std::pair<glm::vec3, glm::vec3> field_camera{};
  std::pair<glm::vec3, float> hero_place{};
  std::vector<std::pair<glm::vec3, float>> mates;
  const Progress* progress = nullptr;
  std::vector<Sound>* sounds = nullptr;
  std::uint32_t clock_phase = 2;
  bool hero_female = false;
  bool hero_down = false;
  std::int32_t face_buttons = 0;
  bool online = false;
  bool fanfare_busy = false;
};

}  // namespace lumo::scene
