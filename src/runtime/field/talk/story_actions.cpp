#include "runtime/field/talk/story_actions.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <map>
#include <string>

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "runtime/battle/data/data.hpp"
#include "runtime/battle/data/grammar.hpp"
#include "runtime/field/game/arrival_rules.hpp"
#include "runtime/field/game/field.hpp"
#include "runtime/field/game/give_take.hpp"
#include "runtime/field/game/map_list.hpp"
#include "runtime/field/game/realm.hpp"
#include "runtime/field/talk/story_context.hpp"
#include "runtime/field/talk/story_party.hpp"

namespace lumo::field {
namespace {

// The scenes' door operations that the doorway actions ask for.
constexpr std::int32_t OPEN_DOOR = 540;
constexpr std::int32_t HIDE_DOOR = 585;
// Balloon kinds run from 0 to 7.
constexpr std::uint32_t LAST_BUBBLE = 7;
// The story's facility numbers of the medal exchange and the mail-order shop.
constexpr std::int32_t MEDAL_FACILITY = 7;
constexpr std::array<std::int32_t, 2> VPC_FACILITIES{5, 6};
// The online host desk, which waits with the rest.
constexpr std::int32_t PORTAL_FACILITY = 2;
// The realm's guide stands among the map's characters with this kind.
constexpr std::int32_t GUIDE_KIND = 6;
// A character that the story makes speak without placing it: a person of
// the map who has no model, so that a door or someone absent can speak.
constexpr std::int32_t BARE_KIND = 1;

// The scene that a shared world's host or guest never plays from the story:
// its record stays, and it plays on a later visit alone.
constexpr std::int32_t SOLO_SCENE = 28900;

// The first carriage of the express and where the party boards it.
constexpr std::int32_t EXPRESS_CARRIAGE = 6401;
constexpr map::Vec3 EXPRESS_BOARDING{0x14CC / 4096.0F, 0x199 / 4096.0F, -1.0F};

// A change to map `id` at a place, replacing any change pending; an unknown
// map changes nothing. False then.
bool warp_to(Field& f, std::int32_t id, map::Vec3 at, float facing) {
  auto code = map_code(f.assets(), id);
  if (!code) return false;
  f.outbox().pending = map::Warp::to(std::move(*code), std::pair{at, facing}, std::nullopt);
  return true;
}

map::Vec3 vec(const std::array<float, 3>& a) { return {a[0], a[1], a[2]}; }

// Every placed character numbered `character` leaves, the others keep their order.
void remove_characters(Field& f, Talk& talk, std::int32_t character) {
  Cast& cast = f.per_map().cast;
  for (std::size_t k = cast.npcs.size(); k-- > 0;)
    if (cast.npcs[k].id == character) remove_from_cast(cast, k);
  // Whoever Confirm would have talked to may be gone: the hint is asked again.
  talk.hint.reset();
}

// The first placed character numbered `character`; a bare one is added at
// the hero's place when the map places none.
std::size_t speaker(Field& f, std::int32_t character) {
  auto& npcs = f.per_map().cast.npcs;
  const auto it = std::ranges::find(npcs, character, &map::npc::Placement::id);
  if (it != npcs.end()) return static_cast<std::size_t>(it - npcs.begin());
  map::npc::Placement bare;
  bare.id = character;
  bare.kind = BARE_KIND;
  bare.position = f.place().position;
  npcs.push_back(std::move(bare));
  return npcs.size() - 1;
}

// The express desk opens on the conductor's greeting, with the menu's sound.
void open_express(Field& f, const FieldTalk& t, const scene::action::Express& ex) {
  constexpr scene::sound::Se MENU_SE{100, 1};
  if (t.trace_story) {
    fmt::print(stderr, "Express : mode {}, arrêts {}, arrêt courant {}\n", ex.mode, ex.stops,
               f.progress().express_stop);
  }
  f.outbox().sounds.emplace_back(MENU_SE);
  std::map<std::int32_t, std::string> texts;
  for (auto& [n, text] : battle::data::numbered_texts(f.assets(), express::TEXTS))
    if (n <= static_cast<std::uint32_t>(std::numeric_limits<std::int32_t>::max()))
      texts.emplace(static_cast<std::int32_t>(n), std::move(text));
  f.express = express::Desk::open(std::move(texts), ex.mode, ex.stops, f.saved().hero_name);
}

// The hero's look follows the celestial state the story set.
void set_celestial(Field& f, std::uint8_t state) {
  f.celestial = state;
  const bool skyborn = state != 0;
  if (f.saved().look.skyborn == skyborn) return;
  f.saved().look.skyborn = skyborn;
  f.outbox().hero_reload = true;
}

// The actions that reach the party's tables or the field's other parts
// through the host. False when `a` is none of them; `stop` is set when a
// failed guest drops the rest of the list.
bool apply_hosted(Field& f, FieldTalk& t, StoryHost& host, const scene::Action& a, bool& stop) {
  namespace act = scene::action;
  Saved& s = f.saved();
  if (const auto* revive = std::get_if<act::Revive>(&a)) {
    revive_party(f, host, revive->mode);
  } else if (const auto* r = std::get_if<act::Restore>(&a)) {
    restore_party(f, host, r->revive, r->cure, r->amount, r->all);
  } else if (const auto* give = std::get_if<act::Give>(&a)) {
    // What finds no place is lost, as with any gift past 99 of a kind.
    host.give(s, give->item, give->count);
  } else if (const auto* strip = std::get_if<act::Strip>(&a)) {
    if (strip_member(s, host, strip->member)) f.outbox().hero_reload = true;
  } else if (const auto* m = std::get_if<act::TreasureMap>(&a)) {
    const std::uint64_t draw = f.rng().next();
    f.map_gifts.push_back(story_map(m->kind, m->a, m->b, m->location, draw, host.best_level(f), s));
  } else if (std::holds_alternative<act::GiveItem>(a)) {
    host.open_giving(f);
  } else if (std::holds_alternative<act::NoRoamers>(a)) {
    if (scene::roamers_gone(f.progress(), f.per_map().map_id)) host.clear_roamers();
  } else if (std::holds_alternative<act::FirstClear>(a)) {
    if (!s.accolades.first_clear)
      party::set_first_clear(s.accolades, party::first_clear_of(clear_figures(s, host.facts(f))));
  } else if (const auto* d = std::get_if<act::DefeatMap>(&a)) {
    f.progress().defeat_map = host.last_battle() == d->battle ? d->map : 0;
  } else if (const auto* g = std::get_if<act::Guest>(&a)) {
    stop = !receive_guest(f, host, g->guest, t.trace_story);
  } else {
    return false;
  }
  // Healing and gear may change the best level a story condition reads.
  if (std::holds_alternative<act::Revive>(a) || std::holds_alternative<act::Restore>(a) ||
      std::holds_alternative<act::Strip>(a)) {
    t.best_level = host.best_level(f);
  }
  return true;
}

}  // namespace

const scene::Triggers& area_triggers(FieldTalk& t, const Field& f) {
  if (t.triggers_for != f.trigger_loads()) {
    t.triggers = scene::Triggers::load(f.assets(), f.triggers_area());
    t.triggers_for = f.trigger_loads();
  }
  return t.triggers;
}

scene::Context field_context(const Field& f, const FieldTalk& talk) {
  scene::Context c = story_context(f, talk.tables, talk.now ? talk.now() : 0);
  if (!talk.tables) c.best_level = talk.best_level.value_or(0);
  return c;
}

std::optional<std::vector<scene::Action>> run_kind(Field& f, FieldTalk& t, std::int32_t kind, scene::Context ctx) {
  ctx.in_box = in_talk_box(f, ctx.character);
  constexpr std::int64_t DAY = 86400;
  ctx.date = scene::month_day(std::max<std::int64_t>(t.now(), 0) / DAY);
  const scene::Record* r = area_triggers(t, f).find(kind, ctx, f.progress(), scene::Ask::Run);
  if (r == nullptr) return std::nullopt;
  return scene::Triggers::run(*r, f.progress());
}

bool run_story(Field& f, FieldTalk& t, std::int32_t kind, const scene::Context& ctx, FieldCamera* camera) {
  auto actions = run_kind(f, t, kind, ctx);
  if (!actions) return false;
  apply_story_actions(f, t, std::move(*actions), camera);
  return true;
}

void apply_nodes(Field& f) {
  map::MapData& m = f.map();
  if (!m.cells) return;
  const std::int32_t id = f.per_map().map_id;
  for (const auto& [key, shown] : f.progress().nodes) {
    if (key.first != id) continue;
    // The story's 32-bit node numbers meet the map's 64-bit ones sign-extended.
    const auto node = static_cast<std::int64_t>(key.second);
    if (shown)
      m.cells->hidden.erase(node);
    else
      m.cells->hidden.insert(node);
  }
}

void apply_story_actions(Field& f, FieldTalk& t, std::vector<scene::Action> actions, FieldCamera* camera) {
  // The story's node states come first, whether or not anything follows.
  apply_nodes(f);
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
      if (e->scene == SOLO_SCENE && f.progress().session != scene::SessionRole::Solo) continue;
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
    } else if (const auto* talk = std::get_if<scene::action::Talk>(&a)) {
      field_say(t, f, speaker(f, talk->character), talk->label);
    } else if (const auto* battle = std::get_if<scene::action::Battle>(&a)) {
      f.ask_battle(battle->battle);
    } else if (const auto* area = std::get_if<scene::action::Area>(&a)) {
      f.per_map().areas.push_back(*area);
    } else if (std::holds_alternative<scene::action::Recast>(a)) {
      f.per_map().recast = Recasting{};
    } else if (const auto* fac = std::get_if<scene::action::Facility>(&a); fac && fac->service == MEDAL_FACILITY) {
      t.desk.medals_asked = true;
    } else if (fac && std::ranges::find(VPC_FACILITIES, fac->service) != VPC_FACILITIES.end()) {
      t.desk.vpc_asked = true;
    } else if (fac && fac->service == PORTAL_FACILITY) {
      t.desk.portal_asked = true;
    } else if (fac) {
      // No desk has that number.
    } else if (const auto* bubble = std::get_if<scene::action::Bubble>(&a)) {
      if (bubble->kind <= LAST_BUBBLE) {
        t.talk.bubbles[bubble->character] = bubble->kind;
        t.talk.hint.reset();
      }
    } else if (const auto* r = std::get_if<scene::action::Remove>(&a)) {
      remove_characters(f, t.talk, r->character);
    } else if (const auto* reset = std::get_if<scene::action::ResetTalks>(&a)) {
      if (const auto it = t.talk.counts.find(reset->character); it != t.talk.counts.end()) it->second = {};
      t.talk.hint.reset();
    } else if (const auto* take_it = std::get_if<scene::action::Take>(&a)) {
      take(f.saved(), take_it->item, take_it->count);
    } else if (const auto* gold = std::get_if<scene::action::Gold>(&a)) {
      f.saved().gold = add_gold(f.saved().gold, gold->amount);
    } else if (std::holds_alternative<scene::action::ToShip>(a)) {
      const Ship& ship = f.saved().ship;
      warp_to(f, OCEAN, vec(ship.place), ship.facing);
    } else if (std::holds_alternative<scene::action::ToSky>(a)) {
      const auto& [place, facing] = f.saved().sky_place;
      warp_to(f, SKY_MAP, vec(place), facing);
    } else if (std::holds_alternative<scene::action::BoardExpress>(a)) {
      // The beam of light plays first; its end takes the party aboard.
      if (auto code = map_code(f.assets(), EXPRESS_CARRIAGE)) {
        f.travel.boarding =
            zoom::Boarding{map::Warp::to(std::move(*code), std::pair{EXPRESS_BOARDING, 0.0F}, std::nullopt)};
        f.travel.close_menu = true;
      }
    } else if (std::holds_alternative<scene::action::Realm>(a)) {
      ask_realm(f, t);
    } else if (std::holds_alternative<scene::action::LeaveRealm>(a)) {
      leave_realm(f, realm::REALM_LEFT);
    } else if (const auto* shake = std::get_if<scene::action::Shake>(&a)) {
      // Without the camera at hand (a talk's records), the next frame shakes it.
      if (camera != nullptr)
        camera->shaking = shake->on;
      else
        t.shake_asked = shake->on;
    } else if (const auto* cel = std::get_if<scene::action::Celestial>(&a)) {
      set_celestial(f, cel->state);
    } else if (const auto* ex = std::get_if<scene::action::Express>(&a)) {
      open_express(f, t, *ex);
    } else if (std::holds_alternative<scene::action::RoyalLift>(a)) {
      f.lift =
          lift::open(lift_floors(f.progress().royal_guests), battle::data::numbered_texts(f.assets(), lift::TEXTS));
    } else if (std::holds_alternative<scene::action::TakeGiven>(a)) {
      if (const std::int32_t given = f.progress().given_item; given >= 1)
        take(f.saved(), static_cast<std::uint32_t>(given), 1);
    } else if (bool stop = false; t.story_host && apply_hosted(f, t, *t.story_host, a, stop)) {
      if (stop) break;
    } else {
      t.unapplied.push_back(std::move(a));
    }
  }
}

bool ask_realm(Field& f, FieldTalk& t) {
  const realm::Question q =
      realm::question(f.progress().realm_visit, f.progress().session == scene::SessionRole::Guest);
  if (t.trace_story)
    fmt::print(stderr, "memory2.stb : état {} (visite {:#x}), texte {}\n", q.state, f.progress().realm_visit, q.text);
  const auto text = battle::grammar::mem2_text(f.assets(), q.text);
  if (!text) return false;
  Place& p = f.place();
  const auto& npcs = f.per_map().cast.npcs;
  if (const auto guide = std::ranges::find(npcs, GUIDE_KIND, &map::npc::Placement::kind); guide != npcs.end()) {
    const float dx = guide->position.x - p.position.x;
    const float dz = guide->position.z - p.position.z;
    if (dx != 0.0F || dz != 0.0F) p.facing = std::atan2(dx, dz);
  }
  open_line(t.talk, *text, f.saved().hero_name);
  if (!t.talk.dialogue) return false;
  t.realm_asked = q.state;
  return true;
}

void answer_realm(Field& f, std::uint32_t state, std::int32_t answer, bool trace) {
  if (realm::answer(f.progress().realm_visit, state, answer == 0 ? 0U : 1U)) {
    // The other players on this map are called in with the party.
    f.realm_call_from = f.per_map().map_id;
    warp_to(f, realm::REALM_MAP, realm::REALM_ARRIVAL, realm::ARRIVAL_YAW);
  } else {
    f.progress().global.erase(realm::VISIT_FLAG);
    if (trace) fmt::print(stderr, "memory2.stb : fin 2 (visite {:#x})\n", f.progress().realm_visit);
  }
}

bool leave_realm(Field& f, std::uint8_t how) {
  if (!realm::leave(f.progress().realm_visit, how)) return false;
  if ((how & realm::REALM_LOST) != 0) {
    Saved& s = f.saved();
    if (s.hp == 0) s.hp.reset();
    for (auto& m : s.party)
      if (m.hp == 0) m.hp.reset();
  }
  warp_to(f, realm::TEMPLE_MAP, realm::TEMPLE_ARRIVAL, realm::ARRIVAL_YAW);
  return true;
}

std::int32_t added_area_number(std::int32_t id) {
  constexpr std::int64_t BASE = -1000;
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(BASE - id, std::numeric_limits<std::int32_t>::min(),
                                                            std::numeric_limits<std::int32_t>::max()));
}

std::optional<std::int32_t> trigger_area_at(std::span<const scene::action::Area> areas, glm::vec3 hero, float h) {
  for (const auto& a : areas) {
    const glm::vec3 d = hero - a.center;
    const float c = std::cos(-a.angle);
    const float s = std::sin(-a.angle);
    // Turned by -angle about y.
    const float x = c * d.x + s * d.z;
    const float z = -s * d.x + c * d.z;
    if (std::abs(x) <= a.half.x && std::abs(z) <= a.half.z && std::abs(d.y) <= a.half.y + h)
      return added_area_number(a.id);
  }
  return std::nullopt;
}

}  // namespace lumo::field
