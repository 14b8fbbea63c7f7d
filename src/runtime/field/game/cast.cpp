#include "runtime/field/game/cast.hpp"

namespace lumo::field {

void refresh_cast(Cast& cast, std::vector<map::npc::Placement> fresh) {
  std::vector<bool> taken(cast.npcs.size(), false);
  std::optional<std::size_t> talking;
  for (std::size_t k = 0; k < fresh.size(); ++k) {
    map::npc::Placement& p = fresh[k];
    for (std::size_t o = 0; o < cast.npcs.size(); ++o) {
      const map::npc::Placement& old = cast.npcs[o];
      if (taken[o] || old.id != p.id || old.kind != p.kind || old.name != p.name) continue;
      taken[o] = true;
      p.position = old.position;
      p.facing = old.facing;
      if (cast.talking == o) talking = k;
      break;
    }
  }
  cast.npcs = std::move(fresh);
  cast.talk_hint.reset();
  cast.talking = talking;
}

void remove_from_cast(Cast& cast, std::size_t index) {
  if (index >= cast.npcs.size()) return;
  cast.npcs.erase(cast.npcs.begin() + static_cast<std::ptrdiff_t>(index));
  cast.talk_hint.reset();
  if (cast.talking == index)
    cast.talking.reset();
  else if (cast.talking && *cast.talking > index)
    --*cast.talking;
}

}  // namespace lumo::field
