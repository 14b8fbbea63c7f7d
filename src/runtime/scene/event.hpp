// One running scene: its compiled script, the thread of the section being run,
// the sections still to run, the scene's own variables and its stage.
#pragma once

#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "core/error.hpp"
#include "formats/sb2.hpp"
#include "runtime/scene/stage.hpp"
#include "runtime/scene/triggers.hpp"

namespace lumo::scene {

// Instructions one run of a section may use before it is suspended.
inline constexpr std::uint64_t STEP_BUDGET = 200'000;
// Script passes (sections started or resumed) in one step.
inline constexpr std::uint32_t STEP_PASSES = 64;
// Steps a scene may run while no message waits for the player: 30 minutes of
// steps. A script that never ends, or waits for something that never comes,
// is stopped there and the game goes on.
inline constexpr std::uint64_t UNATTENDED_STEPS = 30ULL * 60 * 30;

class Event {
 public:
  // The scene of a list entry, its script and text read through the assets;
  // the camera starts at the field's.
  static core::Result<Event> start(const Assets& assets, const EventInfo& info,
                                   std::pair<glm::vec3, glm::vec3> field_camera);
  // The same from a script already parsed (and the scene's texts).
  static Event from_script(formats::sb2::Script script, EventInfo info,
                           std::unordered_map<std::uint32_t, std::string> text,
                           std::pair<glm::vec3, glm::vec3> field_camera);

  // Takes over from a chained scene on the same map: the cast, camera,
  // brightness, lighting and what the scene set on the party continue; the
  // message, outcome and requests start afresh.
  void inherit(Stage previous);
  // Takes over from a scene of another map: only the credits go on.
  void inherit_globals(Stage previous);
  // Ends the event and hands over its stage, for a chained scene.
  Stage into_stage() &&;

  // One 1/30-second step: the message window, the script passes, then the
  // actors. A failed step leaves the scene done; its text is the error.
  core::Result<void> update(World& world, formats::sb2::Variables& game, bool confirm, bool nav);

  Stage stage;
  bool done = false;
  std::uint64_t steps = 0;

 private:
  formats::sb2::Script script_;
  std::optional<formats::sb2::Thread> thread_;
  std::deque<std::uint32_t> queue_;
  formats::sb2::Variables vars_;
  std::uint64_t unattended_ = 0;
};

}  // namespace lumo::scene
