// The story's keepers of the field's doors and doorways: the doorway records
// (kind 17) of the area, asked once per doorway number with the hero's
// situation, and the doorways they block and free.
#pragma once

#include <cstddef>
#include <cstdint>

#include "runtime/field/game/doors.hpp"
#include "runtime/field/talk/field_talk.hpp"
#include "runtime/field/talk/story_actions.hpp"

namespace lumo::field {

class Field;

class FieldDoorKeepers final : public DoorKeepers {
 public:
  FieldDoorKeepers(Field& field, FieldTalk& talk) : field_(field), talk_(talk) {}

  bool door_refuses(std::int64_t node) override;
  bool doorway_refuses(std::size_t exit) override;

 private:
  // Runs the doorway record of number n, when one holds; false without one.
  bool run_doorway(std::int32_t n);
  // A refused exit is waited for, and ignored while the hero stands in it.
  void wait_for(std::size_t exit);

  Field& field_;
  FieldTalk& talk_;
};

}  // namespace lumo::field
