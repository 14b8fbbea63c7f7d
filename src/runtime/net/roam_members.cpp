/*
 * Keeps the remote participants that the roaming monsters can meet on one map, copying where each
 * is drawn rather than its last reported position.
 */
#include "runtime/net/roam_members.hpp"

namespace lumo::net {

std::vector<map::encounter::Member> roam_members(std::span<const RemoteSight> remotes, std::int32_t map, float power) {
  std::vector<map::encounter::Member> out;
  for (const RemoteSight& r : remotes) {
    // Only an absent id is skipped; id 0 would pass.
    if (!r.id || r.presence.map != map) continue;
    if (!(r.presence.teleport <= 0)) continue;  // false for NaN too
    const bool moving = r.presence.anim == "run" || r.presence.anim == "walk";
    out.push_back(
        map::encounter::Member{.pos = r.drawn_pos, .facing = r.drawn_facing, .moving = moving, .power = power});
  }
  return out;
}

}  // namespace lumo::net
