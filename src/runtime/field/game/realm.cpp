/*
 * Keeps the course of a visit in the bits of one byte, which answer starts or clears, leave adds
 * to and question reads.
 */
#include "runtime/field/game/realm.hpp"

namespace lumo::field::realm {

Question question(std::uint8_t visit, bool guest) {
  if (guest) return {4, 5};
  if ((visit & REALM_VISIT) == 0) return {0, 0};
  // Several endings can be set together, so the order ranks them: 1 | 2 | 8 gives {3, 4}, not {1,
  // 2}.
  if ((visit & REALM_LOST) != 0) return {3, 4};
  if ((visit & REALM_SCENE) != 0) return {2, 3};
  if ((visit & REALM_LEFT) != 0) return {1, 2};
  return {0, 0};
}

bool answer(std::uint8_t& visit, std::uint32_t state, std::uint32_t reply) {
  if (state == 0 && reply == 0) {
    visit = REALM_VISIT;
    return true;
  }
  visit &= REALM_KEPT;
  return false;
}

bool leave(std::uint8_t& visit, std::uint8_t how) {
  if ((visit & REALM_VISIT) == 0) return false;
  visit |= how;
  return true;
}

}  // namespace lumo::field::realm
