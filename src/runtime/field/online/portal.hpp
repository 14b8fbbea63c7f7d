// The portal counter on the field: opened by the story's desk or the field
// menu's Online command, run once a frame, and what the player chose there
// carried out on the field's online session: rooms searched, opened, joined,
// closed and left, the journal saved before the world is shared, and the
// outcome fed back to the counter's dialogue.
#pragma once

#include <cstddef>
#include <iosfwd>
#include <optional>
#include <vector>

#include "runtime/assets.hpp"
#include "runtime/field/talk/portal_counter.hpp"
#include "runtime/input/input.hpp"
#include "runtime/net/msg.hpp"

namespace lumo::field {

class Field;
struct FieldTalk;
struct Online;

// A join whose answer has not come after this long is given up.
inline constexpr float JOIN_ANSWER_SECONDS = 25.0F;

// The open counter and what the field keeps for it.
struct PortalDesk {
  PortalCounter counter;
  // The rooms of the last search the counter listed, in its order.
  std::vector<net::Room> rooms;
  // A search for the counter is under way.
  bool searching = false;
  // How long the open join or online room has waited for its answer.
  float waited = 0.0F;
};

// Opens the counter on the session's role; the portal counts as opened once (saved).
void open_portal_counter(FieldTalk& t, Field& f, const Assets& assets, const Online* online);

// One frame of the open counter and of the session's answers to it; errors
// go to `err` as "réseau : …" lines. Without a session (none given) every
// room operation fails as without a network.
void update_portal_counter(FieldTalk& t, Field& f, Online* online, const input::Input& in, float dt, std::ostream& err);

}  // namespace lumo::field
