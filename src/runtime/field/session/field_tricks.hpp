// The party's group tricks on the field: Cancel held gathers the group, a
// direction pressed meanwhile plays the attitudes set for it one after the
// other, and at the end of the chain the story is asked what the tricks
// played mean here. The game session runs them, since they play on the
// hero's model; free exploration gives them its frame while one plays.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>

#include "runtime/assets.hpp"
#include "runtime/field/game/field.hpp"
#include "runtime/field/walk/field_frame.hpp"
#include "runtime/hero/hero.hpp"
#include "runtime/hero/tricks.hpp"

namespace lumo::field {

// The directions Up, Left, Right and Down are 0 to 3, in that order of testing.
inline constexpr std::array<input::Action, 4> TRICK_DIRECTIONS{input::Action::Up, input::Action::Left,
                                                               input::Action::Right, input::Action::Down};

class FieldTricks final : public hero::TrickServices {
 public:
  // `hero` gives the hero's model, which may be absent (no trick then plays).
  FieldTricks(const Assets& assets, std::function<std::optional<hero::Hero>&()> hero, bool debug_story);

  // One frame of free exploration; true while a trick takes the frame.
  bool frame(Field& field, Explore& explore, const FrameInput& in, float dt);

  const hero::TrickState& state() const { return state_; }

  void approach_enter() override;
  void approach_leave() override;
  void sound_effect(std::uint32_t archive, std::uint32_t index) override;
  void trick_story(const std::array<std::uint32_t, 4>& tricks, std::int32_t area) override;

 private:
  const Assets* assets_;
  std::function<std::optional<hero::Hero>&()> hero_;
  bool debug_story_ = false;
  hero::TrickState state_;
  Field* field_ = nullptr;
  Explore* explore_ = nullptr;
};

// The name of a trick's motion as a view that outlives the trick's state:
// "sigusa", "in", "loop", "out", else "stand".
std::string_view trick_motion_name(std::string_view anim);

}  // namespace lumo::field
