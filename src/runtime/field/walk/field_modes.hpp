// The one mode a field frame runs: the first open member in a fixed order of
// precedence (battle, scene, the service counters), else free exploration;
// and whether the standing hero is posed after it.
#pragma once

#include <cstdint>
#include <string_view>

namespace lumo::field {

enum class Mode : std::uint8_t {
  Battle,
  Scene,
  Recruiter,
  Church,
  Inn,
  Bank,
  Medals,
  MailOrder,
  PortalCounter,
  Receptionist,
  Express,
  Lift,
  Alchemy,
  Abbey,
  Shop,
  Free,
};

// Which of the field's members are open this frame.
struct OpenModes {
  bool battle = false;
  bool scene = false;
  bool recruiter = false;
  bool church = false;
  bool inn = false;
  bool bank = false;
  bool medals = false;
  bool mail_order = false;
  bool portal_counter = false;
  bool receptionist = false;
  bool express = false;
  bool lift = false;
  bool alchemy = false;
  bool abbey = false;
  bool shop = false;
};

Mode choose_mode(const OpenModes& open);
// The services pose the standing hero after their frame; the battle, the
// scene, the recruiting place and free exploration pose him themselves.
bool poses_hero_after(Mode mode);
std::string_view mode_name(Mode mode);

}  // namespace lumo::field
