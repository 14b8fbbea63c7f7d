/*
 * Starts a progress record at a given story stage, otherwise at its defaults.
 */
#include "runtime/field/field_state.hpp"

namespace lumo::field {

Progress Progress::make(StoryStage stage) {
  Progress p;
  p.story = stage;
  return p;
}

}  // namespace lumo::field
