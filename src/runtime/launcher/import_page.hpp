// What the import page shows, as pure functions of the import's snapshot: the
// five entries of the step bar and the rows of the running job's steps.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

#include "runtime/launcher/import_job.hpp"

namespace lumo::launcher {

// The colours that the page gives a state; the view maps them to its palette.
enum class Tone : std::uint8_t { Accent, Done, Failed, Pending };

struct StepEntry {
  std::string_view label;  // French, shown through tr
  Tone tone = Tone::Pending;
  bool emphasised = false;
};

// The job's three steps, by index.
inline constexpr std::array<std::string_view, 3> IMPORT_STEPS{"Vérification", "Extraction des assets", "Cinématiques"};

// "ROM", the three steps and "Prêt à jouer", from left to right.
std::array<StepEntry, 5> step_bar(bool rom_chosen, const std::optional<ImportSnapshot>& snapshot);

// The line between entry i − 1 and entry i takes entry i − 1's tone when entry
// i is lit (accent, done or failed), else the pending tone.
Tone connector_tone(const std::array<StepEntry, 5>& bar, std::size_t i);

// One row of the running job's step list.
struct StepRow {
  std::string_view label;
  float progress = 0.0f;    // 1 done, 0 to come, the job's fraction for the current step
  std::string_view status;  // "fait", "en cours", "à venir"
  Tone tone = Tone::Pending;
};
std::array<StepRow, 3> step_rows(const ImportSnapshot& snapshot);

// What the page's card shows.
enum class ImportCard : std::uint8_t { Idle, Running, Succeeded, Failed };
ImportCard import_card(const std::optional<ImportSnapshot>& snapshot);

}  // namespace lumo::launcher
