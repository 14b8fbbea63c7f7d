#include "runtime/field/story_actions.hpp"

#include "runtime/field/field.hpp"
#include "runtime/field/give_take.hpp"
#include "runtime/field/map_list.hpp"

namespace lumo::field {
namespace {

// The scenes' door operations that the doorway actions ask for.
constexpr std::int32_t OPEN_DOOR = 540;
constexpr std::int32_t HIDE_DOOR = 585;
// Balloon kinds run from 0 to 7.
constexpr std::uint32_t LAST_BUBBLE = 7;

// Every placed character numbered `character` leaves, the others keep their order.
void remove_characters(Field& f, Talk& talk, std::int32_t character) {
  Cast& cast = f.per_map().cast;
  for (std::size_t k = cast.npcs.size(); k-- > 0;)
    if (cast.npcs[k].id == character) remove_from_cast(cast, k);
  // Whoever Confirm would have talked to may be gone: the hint is asked again.
  talk.hint.reset();
}

}  // namespace

void apply_story_actions(Field& f, FieldTalk& t, std::vector<scene::Action> actions, FieldCamera* camera) {
  auto& blocked = f.per_map().blocked_doorways;
  auto* cells = f.map().cells ? &*f.map().cells : nullptr;
  for (auto& a : actions) {
    if (const auto* b = std::get_if<scene::action::Block>(&a)) {
      blocked.insert(b->doorway);
    } else if (const auto* u = std::get_if<scene::action::Unblock>(&a)) {
      blocked.erase(u->doorway);
      if (cells != nullptr) cells->door_requests.emplace_back(OPEN_DOOR, u->doorway);
    } else if (const auto* l = std::get_if<scene::action::Unlock>(&a)) {
      blocked.erase(l->doorway);
    } else if (const auto* h = std::get_if<scene::action::DoorHidden>(&a)) {
      if (cells != nullptr) cells->door_requests.emplace_back(HIDE_DOOR, h->door);
    } else if (const auto* e = std::get_if<scene::action::Event>(&a)) {
      // A scene on this map starts through a change to the same place, as from a talk.
      const Place& p = f.place();
      f.outbox().pending = map::Warp::to(p.map, std::pair{p.position, p.facing}, e->scene);
    } else if (const auto* m = std::get_if<scene::action::Map>(&a)) {
      // An unknown map changes nothing.
      if (auto code = map_code(f.assets(), m->map)) {
        std::optional<std::pair<map::Vec3, float>> at;
        if (m->at) at = std::pair{m->at->position, m->at->yaw};
        f.outbox().pending = map::Warp::to(std::move(*code), at, m->event);
      }
    } else if (const auto* bubble = std::get_if<scene::action::Bubble>(&a)) {
      if (bubble->kind <= LAST_BUBBLE) {
        t.talk.bubbles[bubble->character] = bubble->kind;
        t.talk.hint.reset();
      }
    } else if (const auto* r = std::get_if<scene::action::Remove>(&a)) {
      remove_characters(f, t.talk, r->character);
    } else if (const auto* take_it = std::get_if<scene::action::Take>(&a)) {
      take(f.saved(), take_it->item, take_it->count);
    } else if (const auto* shake = std::get_if<scene::action::Shake>(&a); shake && camera != nullptr) {
      camera->shaking = shake->on;
    } else {
      t.unapplied.push_back(std::move(a));
    }
  }
}

}  // namespace lumo::field
