/*
 * Checks how the import page turns a snapshot into what it shows: the bar of five entries, the
 * rows of the steps and the card. No job runs here; the snapshots are made by hand and passed
 * straight to the functions under test.
 */
#include "runtime/launcher/import_page.hpp"

#include <gtest/gtest.h>

namespace lumo::launcher {
namespace {

// The fraction is always 0.25, which tells a row showing the job's progress from the fixed 0 and 1
// of the others.
ImportSnapshot at(std::uint8_t step, bool running, std::optional<ImportResult> result = std::nullopt) {
  ImportSnapshot s;
  s.step = step;
  s.running = running;
  s.result = std::move(result);
  s.fraction = 0.25f;
  return s;
}

std::string tones(const std::array<StepEntry, 5>& bar) {
  std::string out;
  for (const auto& e : bar) {
    // The tone's number picks the letter, so these letters must stay in the order of the Tone
    // enum. "DDA*PP" reads as two done, an emphasised third and two pending.
    out += "ADFP"[static_cast<int>(e.tone)];
    if (e.emphasised) out += '*';
  }
  return out;
}

TEST(StepBar, FollowsTheJob) {
  const ImportFailure failed{"non"};
  // Entry 0 stands for the ROM, entries 1 to 3 for steps 0 to 2, and the last is lit only by
  // success. A failure in step 2 therefore marks entry 3: "DDDFP".
  const struct {
    bool rom;
    std::optional<ImportSnapshot> snapshot;
    std::string_view expected;
  } cases[] = {
      {false, std::nullopt, "A*PPPP"},
      {true, at(NO_STEP, true), "DPPPP"},
      {true, at(0, true), "DA*PPP"},
      {true, at(1, true), "DDA*PP"},
      {true, at(2, false, failed), "DDDFP"},
      {true, at(0, false, failed), "DFPPP"},
      {true, at(2, false, ImportSuccess{}), "DDDDD*"},
  };
  for (const auto& c : cases) EXPECT_EQ(tones(step_bar(c.rom, c.snapshot)), c.expected) << c.expected;
}

TEST(StepBar, ConnectorsTakeTheColourOfTheEntryBeforeALitOne) {
  // The bar is "DDA*PP" and connector i joins entries i - 1 and i. Connector 2 leads to the active
  // entry and is done; connector 3 leads to a pending one and stays pending.
  const auto bar = step_bar(true, at(1, true));
  EXPECT_EQ(connector_tone(bar, 1), Tone::Done);
  EXPECT_EQ(connector_tone(bar, 2), Tone::Done);
  EXPECT_EQ(connector_tone(bar, 3), Tone::Pending);
  EXPECT_EQ(connector_tone(bar, 4), Tone::Pending);
}

TEST(StepRows, ShowDoneCurrentAndComingSteps) {
  const auto rows = step_rows(at(1, true));
  EXPECT_EQ(rows[0].status, "fait");
  EXPECT_EQ(rows[0].progress, 1.0f);
  EXPECT_EQ(rows[1].status, "en cours");
  EXPECT_EQ(rows[1].progress, 0.25f);
  EXPECT_EQ(rows[2].status, "à venir");
  EXPECT_EQ(rows[2].progress, 0.0f);
  // Before the job has set a step, the first row already counts as current.
  EXPECT_EQ(step_rows(at(NO_STEP, true))[0].status, "en cours");
}

TEST(ImportCard, ByState) {
  EXPECT_EQ(import_card(std::nullopt), ImportCard::Idle);
  EXPECT_EQ(import_card(at(0, true)), ImportCard::Running);
  EXPECT_EQ(import_card(at(2, false, ImportSuccess{})), ImportCard::Succeeded);
  EXPECT_EQ(import_card(at(2, false, ImportFailure{"x"})), ImportCard::Failed);
}

}  // namespace
}  // namespace lumo::launcher
