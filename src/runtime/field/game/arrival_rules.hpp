// The rules of arriving on a map that need no map: the day clock's wrap,
// the rest house's hall, the trigger area of a code, the last town, and the
// game flags an arrival raises.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace lumo::field {

inline constexpr float DAY_LENGTH = 420.0F;
inline constexpr float DAY_START = 210.0F;
inline constexpr std::int32_t OCEAN = 10000;
inline constexpr std::int32_t SKY_MAP = 10100;
inline constexpr std::int32_t HAS_SHIP = 0x2B;
inline constexpr std::int32_t NO_ROAMERS = 0x79A;
inline constexpr std::int32_t LINER_SCENE = 9713;

// A clock value brought into [0, 420): a negative value wraps from 420, and a
// remainder that rounds to 420 itself is 0.
float wrap_clock(float clock);
// The clock of a saved game: the saved value when finite, else 0 at night
// and 210 by day; then wrapped.
float saved_clock(std::optional<float> clock, bool night);
// The day phase: 0 below 180, 1 below 210, 2 below 390, else 3.
std::uint8_t day_phase(float clock);

inline constexpr std::int32_t REST_HALLS[] = {50101, 50201, 50301, 50401};
bool is_rest_hall(std::int32_t id);
bool is_rest(std::int32_t id);
// The hall that replaces a requested hall when entered from outside: the
// rank rises by one towards the guests' rank first.
std::optional<std::int32_t> rest_hall(std::int32_t id, std::int32_t current, std::uint32_t guests, std::uint32_t& rank);

// The trigger area of a map code: its first three code points (all of it
// when shorter).
std::string area(std::string_view code);
// Whether an arrival on the code makes it the last town: three code points,
// the first "M" or "C".
bool is_town(std::string_view code);

// The game flags an arrival on `id` (with its parent map) raises: the zoom
// places it or its parent is, and the visit flag of maps 100 to 9999.
std::vector<std::int32_t> arrival_flags(std::int32_t id, std::int32_t mother);

}  // namespace lumo::field
