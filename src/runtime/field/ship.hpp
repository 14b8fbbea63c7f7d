// The ship's place, saved with the game.
#pragma once

#include <array>
#include <cstdint>
#include <type_traits>

#include "core/json.hpp"

namespace lumo::field {

// Holds the ship's state as plain values that json_fields below maps to JSON keys, so a new member
// reaches the save only once it is listed there too.
struct Ship {
  std::array<float, 3> place{25.0F, 0.1F, 56.8F};
  float facing = 0;
  std::int32_t mooring = 0;
  std::int32_t map = 1900;
  bool at_sea = false;
  float speed = 0;
  bool turning = false;  // this frame only; never saved
  // Compares turning as well, so a ship saved in mid-turn differs from its reloaded copy.
  friend bool operator==(const Ship&, const Ship&) = default;
};

constexpr auto json_fields(std::type_identity<Ship>) {
  namespace json = core::json;
  return json::fields<Ship>("Ship", json::field<&Ship::place>("place"), json::field<&Ship::facing>("facing"),
                            json::field<&Ship::mooring>("mooring"), json::field<&Ship::map>("map"),
                            json::field<&Ship::at_sea>("at_sea"),
                            json::field<&Ship::speed>("speed", json::Absent::Defaulted));
}

}  // namespace lumo::field
