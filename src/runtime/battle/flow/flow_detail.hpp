// What the battle's own files share and nobody outside them reads: the pace
// of the presentation, the menus' fixed entries and small order helpers.
#pragma once

#include <algorithm>
#include <climits>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <utility>

#include "core/utf8.hpp"
#include "runtime/battle/flow/flow.hpp"

namespace lumo::battle::detail {

inline constexpr std::uint64_t GOLDEN = 0x9E3779B97F4A7C15ULL;
inline constexpr std::size_t MAX_LINES = 3;
inline constexpr std::size_t MAX_POPUPS = 16;
inline constexpr float POPUP_LIFE = 37.0F;
// A motion's frames run at 1000 / 17 a second; a waited motion holds the queue 1.5 s at most.
inline constexpr float FRAMES_PER_SECOND = 1000.0F / 17.0F;
inline constexpr float MAX_MOTION_WAIT = 1.5F;
// The party faces the foes at this angle; after an action or a show the pace
// comes back to 1 over TEMPO_RETURN_MS.
inline constexpr float FACING_FOES = 3.14159274F;
inline constexpr float TEMPO_RETURN_MS = 1000.0F;
// The middle of a party fighter, where the camera looks when it follows one.
inline constexpr float PARTY_MIDDLE = 0.8F;

inline constexpr std::uint8_t FOLLOW_ORDERS = 5;
inline constexpr std::size_t FLEE_ENTRY = 1;
inline constexpr std::size_t EXAMINE_ENTRY = 2;
inline constexpr std::size_t TACTICS_MENU_ENTRY = 3;

inline std::size_t characters(std::string_view text) { return core::code_point_count(text); }

inline Order attack(std::uint64_t foe) { return Order{std::in_place_index<order::ATTACK>, foe}; }

inline std::uint32_t add_saturated(std::uint32_t a, std::uint64_t b) {
  return static_cast<std::uint32_t>(std::min<std::uint64_t>(std::uint64_t{a} + b, UINT32_MAX));
}

}  // namespace lumo::battle::detail
