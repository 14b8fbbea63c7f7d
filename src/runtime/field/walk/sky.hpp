// The flying express over the sky map: the engine and its two cars cruise in
// a world that wraps at its edges, descend to the land below or climb away,
// and four questions choose between them.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>

#include <glm/vec3.hpp>

#include "runtime/scene/quest_entry.hpp"

namespace lumo::field::sky {

inline constexpr float CRUISE_HEIGHT = 10.0F;
inline constexpr float CRUISE_SPEED = 0x1EB / 4096.0F;  // per 1/60 s
inline constexpr float TURN_RATE = 0x33 / 1024.0F;      // per 1/30 s
inline constexpr float DESCENT = 0x199 / 4096.0F;       // per 1/30 s
inline constexpr std::uint32_t DESCENT_FRAMES = 16;
inline constexpr float CLIMB = 0.005F;
inline constexpr float HITCH = 0xE66 / 4096.0F;
inline constexpr float HALF_X = 144.0F;
inline constexpr float HALF_Z = 112.0F;
inline constexpr std::int32_t CLIMB_SCENE = 29510;
inline constexpr std::int32_t LANDING_QUEST = 188;

// The questions, by their number in the express texts.
inline constexpr std::int32_t ASK_CARRIAGE = 35;
inline constexpr std::int32_t ASK_DESCEND = 36;
inline constexpr std::int32_t ASK_CLIMB = 37;
inline constexpr std::int32_t ASK_NO_LANDING = 38;

enum class State : std::uint32_t { Cruising = 0, Descending = 1, Climbing = 2 };

struct Question {
  std::uint32_t cursor = 0;  // 0 "Oui", 1 "Non"
  std::int32_t text = 0;
  friend bool operator==(const Question&, const Question&) = default;
};

struct Body {
  glm::vec3 place{0.0F};
  float heading = 0.0F;
  friend bool operator==(const Body&, const Body&) = default;
};

struct Flight {
  std::optional<Question> question;
  State state = State::Cruising;
  std::uint32_t count = 0;  // whole 1/30 s of the current descent or climb
  std::array<Body, 2> cars{};
  glm::vec3 pos{0.0F};
  float heading = 0.0F;
  float bob_phase = 0.0F;
  float bob = 0.0F;
  float touch_time = 0.0F;
  // The part of a 1/30 s not yet counted, so that a descent takes the same
  // time at every display rate.
  float frame_part = 0.0F;
  // The last step was the climb's first frame: the climb scene starts now, once.
  bool climb_began = false;

  static Flight make(glm::vec3 p, float yaw);

  // One movement step: steering towards `target` when `steer`.
  void step(bool steer, float target, float dt);
};

// What closing a question does.
enum class Outcome : std::uint8_t { None, Carriage, Descend, Climb };

// A question answered: Up or Down toggles, Confirm or Cancel closes ("yes" is
// Confirm on "Oui"). `landing` says whether the ground below lets the express
// land. Returns what the answer starts; a further question goes back into
// `flight.question`.
Outcome answer(Flight& flight, Question question, bool up, bool down, bool confirm, bool cancel, bool landing);

// The first climbing frame plays the climb scene; when it started nothing
// the express cruises on instead of climbing for good.
void climb_scene_started(Flight& flight, bool started);

// The landing counters: the landings (at most 255) and the first counter of
// quest 188's entry (at most 10).
void count_landing(std::int32_t& landings, std::span<scene::QuestEntry> quest_log);

}  // namespace lumo::field::sky
