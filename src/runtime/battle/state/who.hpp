// A fighter reference: the hero, companion i, the attendant guest or foe i.
// Free of battle types, so that the flow, the rules and online play can use it alone.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "core/json.hpp"

namespace lumo::battle {

struct HeroRef {
  friend bool operator==(const HeroRef&, const HeroRef&) = default;
  friend auto operator<=>(const HeroRef&, const HeroRef&) = default;
};
struct AllyRef {
  friend bool operator==(const AllyRef&, const AllyRef&) = default;
  friend auto operator<=>(const AllyRef&, const AllyRef&) = default;
};

// Alternatives in the order Hero, Mate(i), Ally, Foe(i). The variant's own
// ordering (alternative, then index) is a total order; every list of the state
// is sorted by `rank` first and by that order on ties.
using Who = std::variant<HeroRef, std::uint64_t, AllyRef, std::uint64_t>;

namespace who {
inline constexpr std::size_t HERO = 0;
inline constexpr std::size_t MATE = 1;
inline constexpr std::size_t ALLY = 2;
inline constexpr std::size_t FOE = 3;

inline Who hero() { return Who{std::in_place_index<HERO>}; }
inline Who mate(std::uint64_t i) { return Who{std::in_place_index<MATE>, i}; }
inline Who ally() { return Who{std::in_place_index<ALLY>}; }
inline Who foe(std::uint64_t i) { return Who{std::in_place_index<FOE>, i}; }

inline bool is_hero(const Who& w) { return w.index() == HERO; }
inline bool is_mate(const Who& w) { return w.index() == MATE; }
inline bool is_ally(const Who& w) { return w.index() == ALLY; }
inline bool is_foe(const Who& w) { return w.index() == FOE; }
// The index of a Mate or a Foe, 0 for the others.
inline std::uint64_t index_of(const Who& w) {
  if (w.index() == MATE) return std::get<MATE>(w);
  if (w.index() == FOE) return std::get<FOE>(w);
  return 0;
}
}  // namespace who

// The same fighter: Mates and Foes by kind and index, the others by kind.
inline bool same_fighter(const Who& a, const Who& b) {
  return a.index() == b.index() && who::index_of(a) == who::index_of(b);
}
// The party slot of a fighter: 0 the hero, k + 1 companion k; none for the others.
inline std::optional<std::uint8_t> slot_of(const Who& w) {
  if (who::is_hero(w)) return 0;
  if (who::is_mate(w) && who::index_of(w) < 255) return static_cast<std::uint8_t>(who::index_of(w) + 1);
  return std::nullopt;
}

// Hero 0, Mate(i) i, Ally 1000, Foe(i) 2000 + i (saturated).
std::uint64_t rank(const Who& w);
// Rank, then the variant's order: Hero before Mate(0), Mate(1000) before Ally.
bool rank_less(const Who& a, const Who& b);

// "Hero", "Mate(1)", "Ally", "Foe(0)".
std::string debug_text(const Who& w);

}  // namespace lumo::battle

template <>
struct lumo::core::json::VariantNames<lumo::battle::Who> {
  static constexpr std::array<std::string_view, 4> values{"Hero", "Mate", "Ally", "Foe"};
};
