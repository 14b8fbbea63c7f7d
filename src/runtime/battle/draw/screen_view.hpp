// What the battle screen shows this frame, as the drawing reads it: the
// party's status lines, up to two menu panels, the yes/no box, the floating
// numbers at their points on the stage, the message lines and the camera.
// It copies what it shows, so it outlives the frame's battle.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "runtime/battle/flow/camera.hpp"
#include "runtime/battle/flow/flow.hpp"

namespace lumo::battle {

// Entries a panel shows per page.
inline constexpr std::size_t PANEL_PAGE = 6;

struct PartyLine {
  std::string name;
  std::optional<std::int32_t> mp;      // none: the fighter shows no magic
  std::optional<std::uint32_t> level;  // none: the fighter shows no level
  std::int32_t hp = 0;
  std::int32_t max_hp = 0;
  friend bool operator==(const PartyLine&, const PartyLine&) = default;
};

struct PanelEntry {
  std::string text;
  std::string detail;  // a cost or a count; empty for none
  bool enabled = true;
  friend bool operator==(const PanelEntry&, const PanelEntry&) = default;
};

struct Panel {
  std::vector<PanelEntry> entries;
  std::size_t cursor = 0;
  std::size_t page = PANEL_PAGE;
  bool active = true;  // the panel that takes the presses
  std::optional<std::string> title;
  std::optional<std::string> note;
  friend bool operator==(const Panel&, const Panel&) = default;
};

struct Question {
  std::vector<std::string> choices;  // "Oui", "Non"
  std::size_t answer = 0;
};

// A floating number: where it floats, its digits, its age in frames of 1/60 s
// and its style (an index into the battle's number styles).
struct NumberPopup {
  Vec3 point{};
  std::uint32_t value = 0;
  float age = 0;
  std::size_t style = 0;
};

struct ScreenView {
  Phase phase = Phase::Playing;
  std::optional<std::size_t> acting;  // the position in `party` of the fighter being commanded
  std::vector<PartyLine> party;
  std::optional<Panel> menu;
  std::optional<Panel> list;  // opened from `menu`
  std::optional<Question> question;
  std::vector<NumberPopup> popups;
  std::vector<std::string> lines;
  std::size_t shown = 0;  // characters of `lines` revealed
  EyeView eye;
  // The foes still on the stage, with their places and opacity.
  struct Foe {
    std::string name;
    Vec3 place{};
    float fade = 1;
  };
  std::vector<Foe> foes;
  // The party's places on the stage, in the order of `party`.
  std::vector<Vec3> party_places;
};

ScreenView screen_view(const Battle& battle);

}  // namespace lumo::battle
