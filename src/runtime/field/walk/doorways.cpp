/*
 * Lets the story's doorway records decide whether a door or an exit turns the hero away. Both
 * checks run the matching record first and then look at what its actions left behind: a blocked
 * number and, for exits, an open dialogue or a pending warp.
 */
#include "runtime/field/walk/doorways.hpp"

#include <algorithm>

#include "runtime/field/game/field.hpp"
#include "runtime/field/talk/story_actions.hpp"

namespace lumo::field {

bool FieldDoorKeepers::run_doorway(std::int32_t n) {
  scene::Context c = field_context(field_, talk_);
  c.doorway = n;
  // One search, on the whole context: the record found is the one that runs.
  const scene::Record* r =
      area_triggers(talk_, field_).find(scene::kind::DOORWAY, c, field_.progress(), scene::Ask::Run);
  if (!r) return false;
  apply_story_actions(field_, talk_, scene::Triggers::run(*r, field_.progress()));
  return true;
}

void FieldDoorKeepers::wait_for(std::size_t exit) {
  field_.per_map().ignore_warp = exit;
  field_.per_map().doors.doorway_wait = exit;
}

bool FieldDoorKeepers::doorway_refuses(std::size_t exit) {
  const auto& warps = field_.map().warps;
  if (exit >= warps.size()) return false;
  // Copied, so the loop does not depend on the warp list while story actions run.
  const std::vector<std::int32_t> numbers = warps[exit].numbers;
  for (const std::int32_t n : numbers) {
    // The first number with a record that holds settles the answer; later numbers are not asked.
    if (!run_doorway(n)) continue;
    const bool refused = field_.per_map().blocked_doorways.contains(n) || talk_.talk.dialogue.has_value() ||
                         field_.outbox().pending.has_value();
    if (refused) wait_for(exit);
    return refused;
  }
  return false;
}

bool FieldDoorKeepers::door_refuses(std::int64_t node) {
  const auto& warps = field_.map().warps;
  const auto& blocked = field_.per_map().blocked_doorways;
  const auto names = [node](const map::Warp& w) {
    return std::ranges::any_of(w.numbers, [node](std::int32_t n) { return node_is(node, n); });
  };
  const auto it = std::ranges::find_if(warps, names);
  // The doorway number of a node: its low 32 bits, as exits compare them.
  const auto number = static_cast<std::int32_t>(static_cast<std::uint32_t>(static_cast<std::uint64_t>(node)));
  // No exit carries this node, so there is nothing to wait for, and the block alone decides.
  if (it == warps.end()) {
    run_doorway(number);
    // blocked is a reference, so it shows what the record just changed.
    return blocked.contains(number);
  }
  // An earlier block refuses at once, without running a record again.
  if (blocked.contains(number)) return true;
  return doorway_refuses(static_cast<std::size_t>(it - warps.begin()));
}

}  // namespace lumo::field
