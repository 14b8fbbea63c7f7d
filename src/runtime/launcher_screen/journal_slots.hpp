// The nine journal slots as the launcher screen lists them: a summary of each
// readable journal (hero, vocation, place, level, play time, gold), and the
// texts and scrolling of the slot list.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/error.hpp"
#include "runtime/app/title_texts.hpp"
#include "runtime/field/appearance.hpp"
#include "runtime/save/save_data.hpp"

namespace lumo {
class Assets;
}

namespace lumo::launcher_screen {

inline constexpr std::size_t SLOT_COUNT = 9;

struct SlotSummary {
  std::string name;
  std::string vocation;
  std::string place;
  field::Appearance look;
  double playtime = 0;
  std::uint8_t level = 1;
  std::uint32_t gold = 0;
  friend bool operator==(const SlotSummary&, const SlotSummary&) = default;
};

using Slots = std::array<std::optional<SlotSummary>, SLOT_COUNT>;
// Why the journal of each slot is damaged: a file that is there but cannot be
// read or parsed; none for an empty or a readable slot.
using Damage = std::array<std::optional<std::string>, SLOT_COUNT>;

// What the summaries are made from: the continue screen's texts, the level
// tables of the vocations, and the cleaning of game texts for display.
struct SummaryTables {
  app::TitleTexts texts;
  std::function<std::vector<std::array<std::int32_t, 11>>(std::uint32_t)> levels;
  std::function<std::string(std::string_view)> clean;
  // Whether the game files hold a map of that code; unset, every map counts.
  std::function<bool(std::string_view)> map_found;
};

SlotSummary summarize(const save::SaveData& data, const SummaryTables& tables);

// Slot n's journal (the save library's path of that slot), read whole and
// parsed: its summary, or the reader's words for a file that is there but too
// large, unreadable or broken, or whose map the game files lack (a journal
// that could not be continued).
core::Result<SlotSummary> load_slot(std::uint8_t n, const SummaryTables& tables);
// The same, with none for a slot that has no journal file.
core::Result<std::optional<SlotSummary>> read_slot(std::uint8_t n, const SummaryTables& tables);
// Slots `first` to `last`, each read on its own.
std::vector<core::Result<std::optional<SlotSummary>>> list_slots(std::uint8_t first, std::uint8_t last,
                                                                 const SummaryTables& tables);

// "3 h 07": whole minutes of a time in seconds (negative and NaN as 0).
std::string playtime_text(double seconds);
// "1 234 567": a blank before every group of three digits from the right.
std::string gold_text(std::uint32_t gold);

// The first visible row of a list of `total` rows showing `visible` of them,
// moved from `first` so that `selected` shows.
std::size_t follow(std::size_t first, std::size_t selected, std::size_t visible, std::size_t total);

}  // namespace lumo::launcher_screen
