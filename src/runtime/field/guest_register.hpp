// The guests' register as the receptionist shows and changes it: the list of
// guests with their rooms, moving a guest into or out of the royal suites,
// and sending a guest away. Records are the register's 232-byte guest
// records; a shorter record is no guest and is left as it is.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "runtime/net/rencontre.hpp"
#include "runtime/town/receptionist.hpp"

namespace lumo::field {

inline constexpr std::size_t GUEST_RECORD_SIZE = 232;
// The place groups of the two royal suites.
inline constexpr std::uint32_t SUITE_A = 9;
inline constexpr std::uint32_t SUITE_B = 10;

// The guest's number, written as number × 4 + 2 at byte 16.
std::uint32_t guest_number(std::span<const std::uint8_t> record);
// The place group of the guest word (bits 4-7).
std::uint32_t place_group(std::span<const std::uint8_t> record);

// One line per guest, in place order: name, number, vocation, level, suite
// and the second set of vocation names for a guest of the other look.
std::vector<town::receptionist::Guest> guest_list(const net::Register& reg);

// Puts a record at the head of the ordinary guests and lays the places out
// again; the oldest guests whose numbers are not protected leave when the
// places run out. Suite guests keep their places.
void insert_guest(net::Register& reg, std::vector<std::uint8_t> record, std::span<const std::uint32_t> protect);

// Moves the guest into a suite (false, nothing changed, when six guests
// already stay in the suites) or out to the newest ordinary place.
bool set_suite(net::Register& reg, std::uint32_t number, bool into);

// Every place holding that guest becomes empty.
void send_away(net::Register& reg, std::uint32_t number);

}  // namespace lumo::field
