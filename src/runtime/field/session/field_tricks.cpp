/*
 * Drives a group trick on the hero's model, from the key press to the story's answer. While none
 * runs, frame looks for a requested trick, or a direction pressed with Cancel held, and starts
 * one; while one runs, frame advances it and copies its motion into the exploration's state. The
 * trick code calls back through the TrickServices methods, which reach the field and the
 * exploration by pointers that frame stores before anything else.
 */
#include "runtime/field/session/field_tricks.hpp"

#include <iostream>

#include "runtime/field/talk/story_actions.hpp"
#include "runtime/field/walk/doorways.hpp"
#include "runtime/map/attitudes.hpp"

namespace lumo::field {

std::string_view trick_motion_name(std::string_view anim) {
  // The literal from the list is returned, not the argument, so the view stays valid when the
  // trick's own string changes; "walk" gives "stand".
  for (const std::string_view name : {"sigusa", "in", "loop", "out"})
    if (anim == name) return name;
  return "stand";
}

FieldTricks::FieldTricks(const Assets& assets, std::function<std::optional<hero::Hero>&()> hero, bool debug_story)
    : assets_(&assets), hero_(std::move(hero)), debug_story_(debug_story) {}

bool FieldTricks::frame(Field& field, Explore& explore, const FrameInput& in, float dt) {
  field_ = &field;
  explore_ = &explore;
  std::optional<hero::Hero>* model = hero_ ? &hero_() : nullptr;
  const bool male = !field.saved().look.female();
  if (!state_.trick) {
    const input::Input* keys = in.input;
    explore.band = keys != nullptr && keys->held(input::Action::Cancel);
    // The request is taken out even when no model can play it, so it is dropped rather than kept
    // for a later frame.
    const auto asked = std::exchange(explore.trick_request, std::nullopt);
    const bool posable = model != nullptr && model->has_value();
    // The test walk's trick plays alone, whatever is held.
    if (asked && posable) {
      state_.next.clear();
      state_.done.clear();
      hero::start_trick(state_, **model, *assets_, male, *asked, *this);
    }
    // Past this point without a trick, band is true, which means keys is not null; the loop below
    // relies on that.
    if (!state_.trick && (!explore.band || !posable)) return false;
    const map::attitudes::Slots slots = field.saved().attitudes.value_or(map::attitudes::Slots{});
    std::array<std::int32_t, 7> row{};
    for (std::size_t k = 0; k < row.size(); ++k) row[k] = slots[k];
    for (std::uint32_t d = 0; d < TRICK_DIRECTIONS.size() && !state_.trick; ++d) {
      if (!keys->pressed(TRICK_DIRECTIONS[d])) continue;
      const std::vector<std::int32_t> tricks = map::attitudes::for_direction(row, d);
      if (tricks.empty()) continue;
      state_.next.clear();
      // For tricks 4, 9 and 2, number 4 starts at once and 9 then 2 wait in next.
      for (std::size_t k = 1; k < tricks.size(); ++k) state_.next.push_back(static_cast<std::uint32_t>(tricks[k]));
      state_.done.clear();
      hero::start_trick(state_, **model, *assets_, male, static_cast<std::uint32_t>(tricks[0]), *this);
    }
    if (!state_.trick) return false;
    explore.band = false;
  } else if (model == nullptr || !model->has_value()) {
    // The model went away under the trick: the chain ends where it stands.
    state_ = hero::TrickState{};
    // Without this reset the exploration would keep the motion that the trick gave it last.
    explore.motion = Motion{};
    return false;
  } else {
    hero::update_trick(state_, **model, *assets_, male, dt, *this, field.per_map().current_area, debug_story_,
                       std::cerr);
  }
  explore.motion.name = trick_motion_name(state_.anim);
  explore.motion.time = state_.anim_time;
  explore.motion.once = state_.anim_once;
  return true;
}

void FieldTricks::approach_enter() {
  if (explore_ != nullptr) explore_->camera.approach.enter();
}

void FieldTricks::approach_leave() {
  if (explore_ != nullptr) explore_->camera.approach.leave();
}

void FieldTricks::sound_effect(std::uint32_t archive, std::uint32_t index) {
  if (field_ != nullptr) field_->outbox().sounds.emplace_back(scene::sound::Se{archive, index});
}

void FieldTricks::trick_story(const std::array<std::uint32_t, 4>& tricks, std::int32_t area) {
  if (field_ == nullptr || explore_ == nullptr) return;
  scene::Context c = field_context(*field_, explore_->talk);
  c.area = area;
  // Clamped before narrowing: 300 becomes 255, where a bare cast would give 44.
  for (std::size_t k = 0; k < tricks.size(); ++k) c.tricks[k] = static_cast<std::uint8_t>(std::min(tricks[k], 255U));
  const scene::Record* r =
      area_triggers(explore_->talk, *field_).find(scene::kind::TRICK, c, field_->progress(), scene::Ask::Run);
  if (r == nullptr) return;
  apply_story_actions(*field_, explore_->talk, scene::Triggers::run(*r, field_->progress()), &explore_->camera);
}

}  // namespace lumo::field
