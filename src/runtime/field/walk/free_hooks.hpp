// Free exploration's hooks besides walking: a tap of Run opens the story
// page, the test autosave writes the journal once the hero has control after
// an arrival, and the test walk (LUMO_WALK, LUMO_TALK, LUMO_TAKE_WARP) is
// carried out one step a frame.
#pragma once

#include <cstdint>
#include <optional>

#include <glm/vec2.hpp>

namespace lumo::field {

class Field;
struct Explore;
class DoorKeepers;

// A tap of Run shorter than this, without moving, opens the story page.
inline constexpr float STORY_TAP = 0.35F;
// A stick pushed farther than this while Run is held counts as moving.
inline constexpr float STORY_TAP_MOVE = 0.2F;

// Run's hold: how long it has been held, and whether the stick moved meanwhile.
struct StoryTap {
  std::optional<float> held;
  bool moved = false;
};

// One free frame of Run: true on the release that ends a tap.
bool story_tap_step(StoryTap& tap, bool run_held, glm::vec2 movement, float dt);

// The test autosave, when an arrival left it pending: the snapshot is written
// with the talk's journal writer; a failure prints "journal : {}".
void autosave_step(Field& field, Explore& explore);

// The test hooks of a free frame: LUMO_TAKE_WARP on the first one, then the
// test walk's next step. True when the frame ends here.
bool test_walk_step(Field& field, Explore& explore, DoorKeepers& keepers);

// On the ocean with the ship at sea the stick sails it: true then, and free
// exploration goes no further (the hero is not drawn on board). Pushing long
// enough against a shore where it may land asks whether to land.
bool sea_frame(Field& field, Explore& explore, glm::vec2 movement, float dt);

// Enters trigger area `area`: it becomes the current one and its AREA records
// run with it and are applied.
void run_area(Field& field, Explore& explore, std::int32_t area);

}  // namespace lumo::field
