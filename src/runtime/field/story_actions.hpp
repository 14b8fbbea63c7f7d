// The story's actions that the running field carries out itself, wherever a
// trigger record ran (a doorway, the end of a battle): scenes and map
// changes, the doorways and doors, the talk balloons, characters leaving,
// items taken, the camera's shaking. What the field cannot carry out yet
// waits, in order, in the talk's `unapplied` list.
#pragma once

#include <vector>

#include "runtime/field/camera.hpp"
#include "runtime/field/field_talk.hpp"
#include "runtime/scene/triggers.hpp"

namespace lumo::field {

class Field;

// Carries out `actions` in order. `camera` takes the shaking; none: the
// shaking waits with the rest.
void apply_story_actions(Field& field, FieldTalk& talk, std::vector<scene::Action> actions,
                         FieldCamera* camera = nullptr);

}  // namespace lumo::field
