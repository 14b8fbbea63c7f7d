// Group tricks: gestures of the hero played once from their own motion
// folder, chained, with the camera moving closer meanwhile, and the story
// asked at the end of a chain what the tricks played mean here.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "runtime/assets.hpp"
#include "runtime/hero/hero.hpp"

namespace lumo::hero {

inline constexpr std::uint32_t TRICK_SOUNDS_ARCHIVE = 100;

// The field members a trick reads and writes.
struct TrickState {
  std::optional<std::uint32_t> trick;  // being played
  std::vector<std::uint32_t> done;     // finished in the current chain
  std::vector<std::uint32_t> next;     // waiting to follow
  std::string anim = "stand";
  float anim_time = 0.0f;
  bool anim_once = false;
};

// What a trick asks of the field.
class TrickServices {
 public:
  virtual ~TrickServices() = default;
  virtual void approach_enter() = 0;
  virtual void approach_leave() = 0;
  virtual void sound_effect(std::uint32_t archive, std::uint32_t index) = 0;
  // Runs the story triggers of kind TRICK for the tricks played at the area and applies their actions.
  virtual void trick_story(const std::array<std::uint32_t, 4>& tricks, std::int32_t area) = 0;
};

// The sound effect of a trick, when it has one.
std::optional<std::uint32_t> trick_sound(std::uint32_t n);

// Adds the motions of trick n's folder to the hero's table. The trick
// motions of an earlier trick are removed first, so that a trick never plays
// another trick's gesture.
void trick_motions(const Assets& assets, Hero& hero, std::uint32_t n, bool male);

void start_trick(TrickState& field, Hero& hero, const Assets& assets, bool male, std::uint32_t n,
                 TrickServices& services);

// One frame of a trick (the caller poses the hero). `area` is the current
// area; with `debug`, the story line goes to `err`.
void update_trick(TrickState& field, Hero& hero, const Assets& assets, bool male, float dt, TrickServices& services,
                  std::optional<std::int32_t> area, bool debug, std::ostream& err);

}  // namespace lumo::hero
