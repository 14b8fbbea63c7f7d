// The guests' register as the receptionist shows it: the list of guests with
// their rooms. Moving guests into or out of the royal suites and sending them
// away are the register's own rules (net/rencontre).
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "runtime/net/rencontre.hpp"
#include "runtime/town/receptionist.hpp"

namespace lumo::field {

inline constexpr std::size_t GUEST_RECORD_SIZE = net::GUEST_RECORD_LEN;
// The place groups of the two royal suites.
inline constexpr std::uint32_t SUITE_A = 9;
inline constexpr std::uint32_t SUITE_B = 10;

// One line per guest, in place order: name, number, vocation, level, suite
// and the second set of vocation names for a guest of the other look.
std::vector<town::receptionist::Guest> guest_list(const net::Register& reg);

}  // namespace lumo::field
