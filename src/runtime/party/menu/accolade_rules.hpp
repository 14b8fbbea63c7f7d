// The rules by which the field raises the running records: counters that
// stop at their limits, the first clear taken once, the vocation's title and
// the revocations a renewal counts.
#pragma once

#include <cstdint>
#include <map>
#include <optional>

#include "runtime/party/accolades.hpp"

namespace lumo::party {

// The limits of the running records.
inline constexpr std::uint32_t VICTORIES_MAX = 99'999;
inline constexpr std::uint32_t WIPEOUTS_MAX = 9'999'999;
inline constexpr std::uint32_t GROTTOS_MAX = 9'999;
inline constexpr std::uint32_t HERBS_MAX = 100;

// One more of a counter, never past `cap` and never wrapped.
std::uint32_t bump(std::uint32_t value, std::uint32_t cap);

void record_victory(Records& r);
void record_wipeout(Records& r);
// A grotto boss defeated: a legend grotto keeps only its highest level, an
// ordinary one counts and keeps its highest level.
void record_grotto(Records& r, std::uint32_t level, bool legend);
void record_herb(Records& r);
void record_discovered(Records& r, std::uint32_t item);

// What the first clear is measured from, before its limits.
struct ClearFigures {
  double play_seconds = 0;
  std::uint32_t victories = 0;
  std::uint32_t monsters = 0;  // of 307
  std::uint32_t recipes = 0;   // of 448
  std::uint32_t alchemies = 0;
  std::uint32_t items_pct = 0;
  std::uint32_t wardrobe_pct = 0;
  std::size_t titles = 0;
  std::uint32_t grottos = 0;
  std::uint32_t quests = 0;
  std::uint32_t hero_max_hp = 0;
  std::uint32_t wipeouts = 0;
  std::uint64_t gold = 0;  // carried plus banked
};
// The first-clear record of the figures, each within its limit.
FirstClear first_clear_of(const ClearFigures& f);
// Sets the first clear once; false (nothing changed) when it is already set.
bool set_first_clear(Accolades& a, const FirstClear& clear);

// The title of vocation 1 to 12 (700 + vocation, 750 + vocation for a
// woman); none for any other vocation.
std::optional<std::uint16_t> vocation_title(std::uint32_t vocation, bool female);
// The title the hero wears: the one chosen, else the vocation's.
std::optional<std::uint16_t> worn_title(const Accolades& a, std::uint32_t vocation, bool female);

// One more revocation of a vocation, kept at most 255 so that the journal reads back.
void add_revocation(std::map<std::uint32_t, std::uint8_t>& revocations, std::uint32_t vocation);

}  // namespace lumo::party
