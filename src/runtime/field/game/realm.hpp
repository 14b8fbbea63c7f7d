// Visits to the realm: the guide's question by how the last visit ended, the
// answer that starts a visit, and the ways back to the guide's temple.
#pragma once

#include <cstdint>
#include <optional>
#include <utility>

#include <glm/vec3.hpp>

namespace lumo::field::realm {

inline constexpr std::uint8_t REALM_VISIT = 1;
inline constexpr std::uint8_t REALM_LEFT = 2;
inline constexpr std::uint8_t REALM_SCENE = 4;
inline constexpr std::uint8_t REALM_LOST = 8;
inline constexpr std::uint8_t REALM_KEPT = 0x10;
inline constexpr std::int32_t REALM_MAP = 4400;
inline constexpr std::int32_t TEMPLE_MAP = 4304;
inline constexpr glm::vec3 REALM_ARRIVAL{-5.7998046875F, 0.0F, 1.0F};
inline constexpr glm::vec3 TEMPLE_ARRIVAL{1.099853515625F, -0.059814453125F, -3.039794921875F};
inline constexpr float ARRIVAL_YAW = 1.233033F;
// The game flag that the end of a visit clears.
inline constexpr std::int32_t VISIT_FLAG = 3;

struct Question {
  std::uint32_t state = 0;
  std::uint32_t text = 0;
  friend bool operator==(const Question&, const Question&) = default;
};

// The question state and text for `realm_visit`; a guest of another world
// gets state 4 and text 5.
Question question(std::uint8_t visit, bool guest);

// The answer to the question: a "yes" to state 0 starts a visit (true: go to
// the realm); anything else ends the visit bits, keeping bit 4.
bool answer(std::uint8_t& visit, std::uint32_t state, std::uint32_t reply);

// Leaving the realm by `how`: false outside a visit (nothing changes); else
// the bit is added and the party goes to the temple. A wipe-out (REALM_LOST)
// also revives the fallen: the caller sets their HP back to full.
bool leave(std::uint8_t& visit, std::uint8_t how);

}  // namespace lumo::field::realm
