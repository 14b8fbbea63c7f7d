/*
 * Turns an import snapshot into plain values to draw: bar entries, connector tones, step rows and
 * the card. Nothing is kept between calls, so each answer depends on the arguments alone.
 * `connector_tone` reads tones that `step_bar` has already set.
 */
#include "runtime/launcher/import_page.hpp"

#include <algorithm>

namespace lumo::launcher {

std::array<StepEntry, 5> step_bar(bool rom_chosen, const std::optional<ImportSnapshot>& snapshot) {
  std::array<StepEntry, 5> bar{
      StepEntry{"ROM", rom_chosen ? Tone::Done : Tone::Accent, !rom_chosen},
      StepEntry{IMPORT_STEPS[0]},
      StepEntry{IMPORT_STEPS[1]},
      StepEntry{IMPORT_STEPS[2]},
      StepEntry{"Prêt à jouer"},
  };
  const bool success = snapshot && snapshot->succeeded();
  // Success marks all three steps done whatever step was last reported, so a job that skipped some
  // still ends with a full bar.
  if (!snapshot || success || snapshot->step == NO_STEP) {
    for (std::size_t t = 0; t < 3; ++t) bar[t + 1].tone = success ? Tone::Done : Tone::Pending;
  } else {
    const bool failed = snapshot->failed();
    for (std::uint8_t t = 0; t < 3; ++t) {
      StepEntry& e = bar[t + 1U];
      if (t < snapshot->step) {
        e.tone = Tone::Done;
      } else if (t == snapshot->step) {
        // A failure at step 1 gives entry 1 Done, entry 2 Failed and entry 3 its default Pending.
        e.tone = failed ? Tone::Failed : Tone::Accent;
        e.emphasised = snapshot->running;
      }
    }
  }
  bar[4].tone = success ? Tone::Done : Tone::Pending;
  bar[4].emphasised = success;
  return bar;
}

Tone connector_tone(const std::array<StepEntry, 5>& bar, std::size_t i) {
  // Entry 0 has no line before it, and `i - 1` would wrap there.
  if (i == 0 || i >= bar.size()) return Tone::Pending;
  return bar[i].tone == Tone::Pending ? Tone::Pending : bar[i - 1].tone;
}

std::array<StepRow, 3> step_rows(const ImportSnapshot& snapshot) {
  // `NO_STEP` is 255: used as it is, it would show every row as done.
  const std::uint8_t current = snapshot.step == NO_STEP ? 0 : snapshot.step;
  std::array<StepRow, 3> rows{};
  for (std::uint8_t t = 0; t < 3; ++t) {
    StepRow& row = rows[t];
    row.label = IMPORT_STEPS[t];
    if (t < current) {
      row = {IMPORT_STEPS[t], 1.0f, "fait", Tone::Done};
    } else if (t == current) {
      row = {IMPORT_STEPS[t], std::clamp(snapshot.fraction, 0.0f, 1.0f), "en cours", Tone::Accent};
    } else {
      row = {IMPORT_STEPS[t], 0.0f, "à venir", Tone::Pending};
    }
  }
  return rows;
}

ImportCard import_card(const std::optional<ImportSnapshot>& snapshot) {
  if (!snapshot) return ImportCard::Idle;
  if (snapshot->running) return ImportCard::Running;
  // A stopped job without a result counts as failed too.
  return snapshot->succeeded() ? ImportCard::Succeeded : ImportCard::Failed;
}

}  // namespace lumo::launcher
