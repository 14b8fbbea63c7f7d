// The story's keepers of the field's doors and doorways: the doorway records
// (kind 17) of the area, asked once per doorway number with the hero's
// situation, and the doorways they block and free.
#pragma once

#include <cstddef>
#include <cstdint>

#include "runtime/field/game/doors.hpp"
#include "runtime/field/talk/field_talk.hpp"

namespace lumo::field {

class Field;

// The trigger records of the field's area, loaded once per area into the talk's records.
const scene::Triggers& area_triggers(FieldTalk& talk, const Field& field);
// The story question of the field's situation (`story_context`) with the
// party's tables the talk last had; the asker adds the rest.
scene::Context field_context(const Field& field, const FieldTalk& talk);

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
