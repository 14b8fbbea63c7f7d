/*
 * Carries out the engine functions that scene scripts call. A handler reads its arguments by
 * position, changes the stage or the world lent to the run, and answers by writing into the
 * arguments that are references. Related numbers share one handler, which branches on the call's
 * number. Lasting actions are only started here: moves, turns and animations go into an actor's
 * queues, camera moves into the camera, sounds into the world's request list. Scripts wait by
 * polling handlers such as busy, animating or camera_busy.
 */
#include "runtime/scene/engine_functions.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <numbers>

#include <fmt/format.h>

#include "core/checked.hpp"
#include "runtime/map/message.hpp"
#include "runtime/scene/engine.hpp"
#include "runtime/scene/puppet.hpp"
#include "runtime/scene/triggers.hpp"
#include "runtime/world/particles.hpp"

namespace lumo::scene::functions {

using engine::answer;
using engine::arg_f;
using engine::arg_i;
using engine::arg_v;
using engine::text;

namespace {

// The healing request of a message: "<ALL_RECOVER=" then three integers
// separated by commas, up to the next ">"; anything else requests nothing.
std::optional<Stage::Recover> recovery(std::string_view raw) {
  constexpr std::string_view TAG = "<ALL_RECOVER=";
  const std::size_t at = raw.find(TAG);
  if (at == std::string_view::npos) return std::nullopt;
  std::string_view body = raw.substr(at + TAG.size());
  // Without a closing ">" the body runs to the end of the text.
  body = body.substr(0, body.find('>'));
  std::vector<std::int32_t> numbers;
  while (true) {
    const std::size_t comma = body.find(',');
    std::string_view piece = body.substr(0, comma);
    while (!piece.empty() && (piece.front() == ' ' || piece.front() == '\t')) piece.remove_prefix(1);
    while (!piece.empty() && (piece.back() == ' ' || piece.back() == '\t')) piece.remove_suffix(1);
    std::int32_t v = 0;
    const auto [end, ec] = std::from_chars(piece.data(), piece.data() + piece.size(), v);
    // The whole piece must be a number: "12a" is dropped, and so is an empty piece. Dropped pieces
    // do not count towards the three.
    if (ec == std::errc() && end == piece.data() + piece.size() && !piece.empty()) numbers.push_back(v);
    if (comma == std::string_view::npos) break;
    body.remove_prefix(comma + 1);
  }
  if (numbers.size() != 3) return std::nullopt;
  // The first two numbers are switches where 0 means yes: "0,1,50" gives true, false, 50.
  return Stage::Recover{numbers[0] == 0, numbers[1] == 0, numbers[2]};
}

// The field's sound-effect archive.
constexpr std::uint32_t FIELD_ARCHIVE = 100;
// One bit of the 16-bit se_slots per handle, so this cannot grow without widening that field.
constexpr std::uint8_t SE_HANDLES = 16;

// Without a request list, the sound is dropped silently.
void request(Engine& e, Sound s) {
  if (e.world.sounds) e.world.sounds->push_back(s);
}

// A number of the sound archives: negative ones are taken as 0.
std::uint32_t sound_number(const EngineCall& c, std::size_t i) {
  return static_cast<std::uint32_t>(std::max(arg_i(c.args, i), 0));
}

// Without a handle reference, a plain effect. Otherwise takes the lowest free
// handle and plays the effect under it; answers the handle in argument 1 (0
// when every handle is taken and nothing plays).
void held_se(Engine& e, const EngineCall& c, std::uint32_t archive) {
  const std::uint32_t index = sound_number(c, 0);
  if (c.args.size() < 2) {
    request(e, sound::Se{archive, index});
    return;
  }
  // With handles 0 and 2 taken (se_slots 0b101) the effect gets handle 1. The bit stays set until
  // stop_held_se clears it, even if the effect has long ended.
  for (std::uint8_t h = 0; h < SE_HANDLES; ++h) {
    if ((e.st.se_slots & (1U << h)) != 0) continue;
    e.st.se_slots = static_cast<std::uint16_t>(e.st.se_slots | (1U << h));
    request(e, sound::HeldSe{archive, index, h});
    answer(c, 1, h);
    return;
  }
  answer(c, 1, 0);
}

// Looks a model's animation up in the scene folders (each search said with
// `trace`, LUMO_TRACE); a name still missing is warned about once per model.
void missing_motion(Puppet& p, const Assets& assets, const std::string& name, bool trace) {
  p.find_anim(assets, name, trace);
  if (p.has_motion(name)) return;
  // The name with "!" in front marks the warning as given; emplace fails the second time and the
  // function stays quiet.
  if (!p.searched.emplace("!" + name).second) return;
  fmt::print(stderr, "scène : mouvement « {} » introuvable pour {} (l'animation en cours continue)\n", name, p.name);
}

// The animation a move closes with, looked up in the scene folders of a
// model that lacks it.
void closing_motion(const Engine& e, Actor& a, const std::optional<std::string>& then) {
  // Done when the move is requested, so that the animation is already there when the move ends.
  if (then && a.puppet && e.world.assets) a.puppet->find_anim(*e.world.assets, *then, search_traced(e));
}

}  // namespace

// Follows the trace flag of the puppet store; without a store nothing is traced.
bool search_traced(const Engine& e) { return e.world.puppets != nullptr && e.world.puppets->trace; }

void answer_zero(Engine&, const EngineCall& c) { answer(c, 0, 0); }
void answer_two(Engine&, const EngineCall& c) { answer(c, 0, 2); }
// For numbers that are accepted and need no effect; their arguments are left unwritten.
void nothing(Engine&, const EngineCall&) {}

void face_buttons(Engine& e, const EngineCall& c) { answer(c, 0, std::clamp(e.world.face_buttons, 0, 4)); }

// Gives actor number n a body chosen by slot and type. The cases are tried in order: a zone
// sprite, a marker for a type 2 party slot, an alias to the actor already playing that member,
// then a new actor. Slot 0 is the hero, slots from 1 the companions, negative slots the models in
// st.slots.
void cast(Engine& e, const EngineCall& c) {
  const std::int32_t n = arg_i(c.args, 0);
  const std::int32_t slot = arg_i(c.args, 1);
  const std::int32_t type = arg_i(c.args, 2);
  Stage& st = e.st;
  const auto existing = st.actors.find(n);
  // A sprite of the zone's object places, hidden until the scene places it.
  if (const auto zone = st.zone_sprites.find(slot); type == 2 && zone != st.zone_sprites.end()) {
    // The place is kept on the actor so that drop_zone_sprite can find every actor made from it.
    Actor a = sprite_actor(zone->second);
    a.zone = slot;
    st.alias.erase(n);
    st.actors[n] = std::move(a);
    return;
  }
  if (type == 2 && slot >= 0) {
    // A double of a party member that the script moves while the member stays.
    Actor marker;
    marker.body = {BodyKind::Marker, slot};
    marker.visible = false;
    if (existing != st.actors.end()) {
      marker.pos = existing->second.pos;
      marker.rot = existing->second.rot;
    }
    st.alias.erase(n);
    st.actors[n] = std::move(marker);
    return;
  }
  if (slot >= 0) {
    // A party member has one body. If actor 1 already plays slot 0, casting actor 5 on slot 0
    // makes 5 another name for 1 and creates nothing.
    const auto rank = st.party.find(slot);
    if (rank != st.party.end() && rank->second != n && st.actors.contains(rank->second)) {
      st.alias[n] = rank->second;
      return;
    }
    st.party[slot] = n;
  }
  // From here on n stands for its own actor, so an earlier alias must go or lookups would still
  // lead elsewhere.
  st.alias.erase(n);
  Actor a;
  glm::vec3 place{0.0F};
  float facing = 0.0F;
  bool known_place = false;
  if (slot == 0) {
    a.body = {BodyKind::Hero, 0};
    a.motions = e.world.hero_motions;
    std::tie(place, facing) = e.world.hero_place;
    known_place = true;
  } else if (slot >= 1 && static_cast<std::size_t>(slot - 1) < e.world.mates.size()) {
    // Companions are stored from 0: slot 2 is mates[1].
    a.body = {BodyKind::Mate, slot - 1};
    a.motions = e.world.hero_motions;
    if (static_cast<std::size_t>(slot - 1) < e.world.mate_motions.size())
      a.own_motions = e.world.mate_motions[static_cast<std::size_t>(slot - 1)];
    std::tie(place, facing) = e.world.mates[static_cast<std::size_t>(slot - 1)];
    known_place = true;
  } else if (slot >= 1 && e.world.companion) {
    // Beyond the recruited companions: the story companion's model.
    a.body = {BodyKind::Model, slot};
    a.puppet = e.world.companion;
  } else if (const auto model = st.slots.find(slot); slot < 0 && model != st.slots.end() && model->second) {
    // A slot whose model is missing or null falls through to the last branch.
    a.body = {BodyKind::Model, slot};
    a.puppet = model->second;
  } else {
    // No body for this slot: nothing is created, and an actor already under n stays as it was.
    return;
  }
  // Casting again keeps the place, rotation and placed flag, so the new body appears where the old
  // one stood. Everything else starts afresh, queues included.
  if (existing != st.actors.end()) {
    a.pos = existing->second.pos;
    a.rot = existing->second.rot;
    a.placed = existing->second.placed;
  } else if (known_place) {
    a.pos = place;
    a.rot = {0.0F, facing, 0.0F};
  }
  // A slot's model stays hidden until the scene places it.
  if (slot < 0 && (existing == st.actors.end() || !existing->second.placed)) a.placed = false;
  // The slot's particle effect follows the actor, from its beginning; the
  // hero's and the first companion's slots have none.
  if (slot != 0 && slot != 1)
    if (const auto effect = st.emitters.find(slot); effect != st.emitters.end() && effect->second)
      a.particles = std::make_shared<world::Emitter>(effect->second->instance());
  // Must come last, since `existing` may point at the very entry that is overwritten here.
  st.actors[n] = std::move(a);
}

// The actor stops where it is; queued animations are kept.
void clear_moves(Engine& e, const EngineCall& c) {
  if (Actor* a = e.st.actor(arg_i(c.args, 0))) {
    a->moves.clear();
    a->turns.clear();
  }
}

void busy(Engine& e, const EngineCall& c) {
  const Actor* a = e.st.actor(arg_i(c.args, 0));
  // A missing actor answers 0, so a script that polls for the end of a move does not wait on it
  // for good.
  answer(c, 1, a && a->busy() ? 1 : 0);
}

void set_alias(Engine& e, const EngineCall& c) {
  const std::int32_t a = arg_i(c.args, 0);
  const std::int32_t d = arg_i(c.args, 1);
  // An actor is never made an alias of itself.
  if (a != d) e.st.alias[a] = d;
}

void place(Engine& e, const EngineCall& c) {
  if (Actor* a = e.st.actor(arg_i(c.args, 0))) {
    a->pos = arg_v(c.args, 1);
    // Otherwise a move still queued would carry the actor away from its new place. Turns are kept.
    a->moves.clear();
    a->placed = true;
  }
}

// Arguments: actor, destination (1 to 3), number of steps (4), and optionally the animation to
// close with (5).
void move_line(Engine& e, const EngineCall& c) {
  Actor* a = e.st.actor(arg_i(c.args, 0));
  if (!a) return;
  const glm::vec3 to = arg_v(c.args, 1);
  const float frames = arg_f(c.args, 4);
  const std::optional<std::string> then = text(c, 5);
  closing_motion(e, *a, then);
  // An actor not yet placed has no starting point worth moving from, so it appears at the
  // destination straight away; the move is still queued and takes its time.
  if (!a->placed) {
    a->pos = to;
    a->placed = true;
  }
  // Without a duration the actor jumps and its closing animation starts now, as no queued move
  // will start it. Moves already queued are not removed.
  if (frames <= 0.0F) {
    a->pos = to;
    if (then) a->set_anim(*then, 0);
    return;
  }
  a->enqueue(a->moves, Move{to, frames, 0.0F, std::nullopt, then, std::nullopt, false});
}

void move_ground(Engine& e, const EngineCall& c) {
  Actor* a = e.st.actor(arg_i(c.args, 0));
  if (!a) return;
  // 231 is the immediate form. It has no step count, so its closing animation sits in argument 3
  // instead of 4.
  const bool at_once = c.number == 231;
  glm::vec3 to(arg_f(c.args, 1), 0.0F, arg_f(c.args, 2));
  const float frames = at_once ? 0.0F : arg_f(c.args, 3);
  const std::optional<std::string> then = text(c, at_once ? 3 : 4);
  closing_motion(e, *a, then);
  // The height of `to` is still 0 here, so for a first placing the ground is searched up to 10.
  if (!a->placed) {
    a->pos = to;
    a->placed = true;
  }
  // The highest ground not above the actor's height + 10; its own height
  // where there is none.
  const std::optional<float> h = e.world.map ? e.world.map->ground(to.x, to.z, a->pos.y + 10.0F) : std::nullopt;
  to.y = h.value_or(a->pos.y);
  if (frames <= 0.0F) {
    a->pos = to;
    if (then) a->set_anim(*then, 0);
    return;
  }
  // The final true is what sets this apart from move_line's entry: the move is marked as one along
  // the ground.
  a->enqueue(a->moves, Move{to, frames, 0.0F, std::nullopt, then, std::nullopt, true});
}

void door(Engine& e, const EngineCall& c) {
  // The map gets the function number too and tells the requests apart by it. Argument 0 is not
  // used.
  if (e.world.map) e.world.map->door_request(c.number, arg_i(c.args, 1));
}

void node(Engine& e, const EngineCall& c) {
  // Only group 0 of the map's node graph.
  if (!e.world.map || arg_i(c.args, 0) != 0) return;
  const std::int64_t n = arg_i(c.args, 1);
  // 574 shows or hides a node, 575 moves it, 576 turns it, and the remaining number scales it.
  switch (c.number) {
    case 574: e.world.map->show_node(n, arg_i(c.args, 2) != 0); break;
    case 575: e.world.map->move_node(n, arg_v(c.args, 2)); break;
    case 576: e.world.map->turn_node(n, arg_f(c.args, 2)); break;
    default: e.world.map->scale_node(n, arg_v(c.args, 2)); break;
  }
}

// The turn goes through the actor's turn queue with a length of 0; the rotation is not written
// here.
void turn_now(Engine& e, const EngineCall& c) {
  if (Actor* a = e.st.actor(arg_i(c.args, 0)))
    a->enqueue(a->turns, Turn{arg_v(c.args, 1), 0.0F, std::nullopt, std::nullopt, 0.0F});
}

void turn(Engine& e, const EngineCall& c) {
  Actor* a = e.st.actor(arg_i(c.args, 0));
  if (!a) return;
  // Without a sixth argument the direction is fixed to false, not left open. face_other leaves it
  // empty in the same case.
  const std::optional<bool> decreasing = c.args.size() > 5 ? std::optional(arg_i(c.args, 5) != 0) : false;
  a->enqueue(a->turns, Turn{arg_v(c.args, 1), arg_f(c.args, 4), decreasing, std::nullopt, 0.0F});
}

// Builds one entry of the actor's animation queue: 210 sets an animation, 224 puts one after the
// current one, 213 waits for the end, 218 waits for a given time, and any other number stops.
// Waits are queue entries, so they hold back later animations and not the script.
void anim_command(Engine& e, const EngineCall& c) {
  Actor* a = e.st.actor(arg_i(c.args, 0));
  if (!a) return;
  AnimCmd cmd;
  switch (c.number) {
    case 210:
    case 224:
      cmd.kind = c.number == 210 ? AnimCmd::Kind::Set : AnimCmd::Kind::After;
      // Animations may be named by number: Int(7) becomes "7".
      cmd.name = text(c, 1).value_or(std::to_string(arg_i(c.args, 1)));
      cmd.flags = static_cast<std::uint32_t>(arg_i(c.args, 2));
      // Only searches and warns. The command is queued even if the animation was not found.
      if (a->puppet && e.world.assets) missing_motion(*a->puppet, *e.world.assets, cmd.name, search_traced(e));
      break;
    case 213: cmd.kind = AnimCmd::Kind::WaitEnd; break;
    case 218:
      cmd.kind = AnimCmd::Kind::Wait;
      cmd.wait = arg_i(c.args, 1);
      break;
    default: cmd.kind = AnimCmd::Kind::Stop; break;
  }
  a->enqueue(a->anims, std::move(cmd));
}

void animating(Engine& e, const EngineCall& c) {
  const Actor* a = e.st.actor(arg_i(c.args, 0));
  // As with busy, a missing actor answers 0.
  answer(c, 1, a && a->animating() ? 1 : 0);
}

void zone_visibility(Engine& e, const EngineCall& c) {
  Actor* a = e.st.actor(arg_i(c.args, 0));
  // Only actors cast from a zone place react; for others the call does nothing.
  if (a && a->zone) a->visible = arg_i(c.args, 1) != 0;
}

void zone_sprite(Engine& e, const EngineCall& c) {
  Stage& st = e.st;
  std::int32_t place = 0;
  while (place < ZONE_PLACES && st.zone_sprites.contains(place)) ++place;
  // With all places taken, argument 1 is left unwritten.
  if (place == ZONE_PLACES) return;
  answer(c, 1, place);
  // A sheet that does not load leaves the place free, already answered.
  const auto name = text(c, 0);
  if (!name || !e.world.sprites) return;
  if (auto sprite = e.world.sprites->load(*name)) st.zone_sprites[place] = std::move(sprite);
}

void drop_zone_sprite(Engine& e, const EngineCall& c) {
  Stage& st = e.st;
  // Copied out of the actor before the erasing below, which may destroy that actor.
  std::optional<std::int32_t> place;
  if (c.number == 522) {
    place = arg_i(c.args, 0);
  } else if (const Actor* a = st.actor(arg_i(c.args, 0))) {
    place = a->zone;
  }
  if (!place) return;
  st.zone_sprites.erase(*place);
  // Several actors can share one place and all of them go. Actors without a zone never match,
  // because `place` holds a value at this point.
  std::erase_if(st.actors, [&](const auto& entry) { return entry.second.zone == place; });
}

void visibility(Engine& e, const EngineCall& c) {
  // 219 and 220 take an alpha (no partial transparency); 570 a flag.
  if (Actor* a = e.st.actor(arg_i(c.args, 0)))
    a->visible = c.number == 570 ? arg_i(c.args, 1) != 0 : arg_f(c.args, 1) > 0.0F;
}

// Fades the top brightness towards a level over some steps. 100, 101, 106 and 107 are ordinary
// fades and give way to a lock; 102 and 103 ignore it. 111, 112, 115 and 116 fade and lock, so
// that ordinary fades have no effect until 117, 118, 121 or 122 unlocks.
void brightness(Engine& e, const EngineCall& c) {
  Brightness& top = e.st.top;
  const float frames = arg_f(c.args, 0);
  // Without a level the fade goes to -16.
  const float level = c.args.size() < 2 ? -16.0F : arg_f(c.args, 1);
  switch (c.number) {
    case 100:
    case 106:
      if (!top.locked) top.set(0.0F, frames);
      break;
    case 101:
    case 107:
      if (!top.locked) top.set(level, frames);
      break;
    case 102: top.set(0.0F, frames); break;
    // This number takes its step count from argument 3, not 0.
    case 103: top.set(16.0F, arg_f(c.args, 3)); break;
    case 111:
    case 115:
      top.set(0.0F, frames);
      top.locked = true;
      break;
    case 112:
    case 116:
      top.set(level, frames);
      top.locked = true;
      break;
    case 117:
    case 121:
      top.locked = false;
      top.set(0.0F, frames);
      break;
    case 118:
    case 122:
      top.locked = false;
      top.set(level, frames);
      break;
    default: break;
  }
}

void suspend(Engine& e, const EngineCall& c) {
  // Bits are only added, from any number of arguments, and cut to the low 27. Nothing in this
  // handler clears one.
  for (std::size_t k = 0; k < c.args.size(); ++k) e.st.mask |= arg_i(c.args, k) & 0x07FFFFFF;
}

void map_characters(Engine& e, const EngineCall& c) {
  // The bit means hidden, so a 0 argument sets it.
  if (arg_i(c.args, 0) == 0)
    e.st.mask |= 0x20;
  else
    e.st.mask &= ~0x20;
}

void show_all(Engine& e, const EngineCall&) {
  // Undoes map_characters and also forgets the characters hidden one by one.
  e.st.mask &= ~0x20;
  e.st.hidden.clear();
}

void field_bits(Engine& e, const EngineCall& c) {
  const std::int32_t bits = arg_i(c.args, 0);
  if (arg_i(c.args, 1) != 0)
    e.st.field_bits |= bits;
  else
    e.st.field_bits &= ~bits;
}

void treasures(Engine& e, const EngineCall& c) {
  // The two numbers control one bit each, so either group can be hidden without touching the
  // other. A set bit hides; argument 0 sets it.
  const std::uint8_t bit = c.number == 599 ? 0x1 : 0x2;
  e.st.hidden_treasures =
      static_cast<std::uint8_t>(arg_i(c.args, 0) == 0 ? e.st.hidden_treasures | bit : e.st.hidden_treasures & ~bit);
}

// 588 overrides the light's phase, clamped to 0 to 3. The other number removes the override, and
// light_phase then answers the world's clock again.
void phase(Engine& e, const EngineCall& c) {
  if (c.number == 588)
    e.st.light.phase = static_cast<std::uint32_t>(std::clamp(arg_i(c.args, 0), 0, 3));
  else
    e.st.light.phase.reset();
}

void special_light(Engine& e, const EngineCall& c) {
  // Any number but 548 goes back to 0.
  e.st.light.special = c.number == 548 ? static_cast<std::uint32_t>(std::clamp(arg_i(c.args, 0), 0, 6)) : 0U;
}

void light_phase(Engine& e, const EngineCall& c) {
  answer(c, 0, static_cast<std::int32_t>(e.st.light.phase.value_or(e.world.clock_phase)));
}

// Changes the light factor evenly over the given steps. From 1.0 to 0.5 in 10 steps, mult_step is
// -0.05. The first assignment must stay first, as the step is worked out from mult_to. A negative
// factor counts as 0.
void light_mult(Engine& e, const EngineCall& c) {
  SceneLight& l = e.st.light;
  l.mult_to = std::max(arg_f(c.args, 0), 0.0F);
  const std::int32_t frames = arg_i(c.args, 1);
  if (frames <= 0) {
    l.mult = l.mult_to;
    l.mult_step = 0.0F;
  } else {
    l.mult_step = (l.mult_to - l.mult) / static_cast<float>(frames);
  }
}

void hold_clock(Engine& e, const EngineCall& c) { e.st.clock_held = arg_i(c.args, 0) != 0; }

void battle_wipe(Engine& e, const EngineCall& c) {
  const std::int32_t entry = arg_i(c.args, 0);
  // The battle number counts only when exactly two arguments are given; otherwise -1 is stored.
  const std::int32_t battle = c.args.size() == 2 ? arg_i(c.args, 1) : -1;
  if (entry > 0) {
    if (Actor* a = e.st.actor(entry)) a->visible = true;
  }
  e.st.battle_wipe = battle;
}

void revive_hero(Engine& e, const EngineCall&) { e.st.revive_hero = true; }

void actor_position(Engine& e, const EngineCall& c) {
  const Actor* a = e.st.actor(arg_i(c.args, 0));
  // Without the actor the script's variables keep their old values. A call with fewer than three
  // targets gets only the first components.
  if (!a) return;
  for (std::size_t k = 0; k < 3; ++k)
    if (k + 1 < c.args.size())
      c.vars.set(c.args[k + 1], formats::sb2::Value::Float(a->pos[static_cast<glm::length_t>(k)]));
}

// Works like actor_position; the angles are in radians, the unit face_other turns by.
void actor_rotation(Engine& e, const EngineCall& c) {
  const Actor* a = e.st.actor(arg_i(c.args, 0));
  if (!a) return;
  for (std::size_t k = 0; k < 3; ++k)
    if (k + 1 < c.args.size())
      c.vars.set(c.args[k + 1], formats::sb2::Value::Float(a->rot[static_cast<glm::length_t>(k)]));
}

void hero_male(Engine& e, const EngineCall& c) { answer(c, 0, e.world.hero_female ? 0 : 1); }
void online(Engine& e, const EngineCall& c) { answer(c, 0, e.world.online ? 1 : 0); }

void after_story(Engine& e, const EngineCall& c) {
  // Without progress data the answer is 0.
  answer(c, 0, e.world.progress && e.world.progress->story.major >= 19 ? 1 : 0);
}

// A value set on the stage wins over the world's.
void hero_was_down(Engine& e, const EngineCall& c) { answer(c, 0, e.st.hero_down.value_or(e.world.hero_down) ? 1 : 0); }

void take_pending(Engine& e, const EngineCall&) {
  // The pending scene can be taken once per stage; from then on pending_waits answers 0.
  if (e.st.pending_taken || !e.world.pending_scene) return;
  e.st.outcome.chain = *e.world.pending_scene;
  e.st.pending_taken = true;
}

void pending_waits(Engine& e, const EngineCall& c) {
  answer(c, 0, e.world.pending_scene && !e.st.pending_taken ? 1 : 0);
}

namespace {
bool visiting_realm(const Engine& e) { return e.world.progress && (e.world.progress->realm_visit & REALM_VISIT) != 0; }
}  // namespace

void realm_return(Engine& e, const EngineCall&) {
  if (visiting_realm(e)) e.st.outcome.realm_return = 4;
}

void realm_talk(Engine& e, const EngineCall&) {
  if (visiting_realm(e)) e.st.outcome.realm_talk = true;
}

void in_realm(Engine& e, const EngineCall& c) {
  // Writes only the 1. Outside a visit the variable keeps what the script put there, so it must
  // start at 0 for the test to work.
  if (visiting_realm(e)) answer(c, 0, 1);
}

void set_clock(Engine& e, const EngineCall& c) {
  const std::int32_t p = arg_i(c.args, 0);
  // A phase out of range is ignored here, not clamped as in phase().
  if (p < 0 || p > 3) return;
  e.st.clock_phase = static_cast<std::uint32_t>(p);
  // The world's copy changes as well, so that light_phase and freeze_light see the new time within
  // the same run.
  e.world.clock_phase = static_cast<std::uint32_t>(p);
}

void camera_bob(Engine& e, const EngineCall& c) {
  if (arg_i(c.args, 0) != 0)
    e.st.bob = std::optional(std::pair{arg_f(c.args, 1), arg_f(c.args, 2)});
  else
    e.st.bob = std::optional<std::pair<float, float>>{};
}

void fog(Engine& e, const EngineCall& c) { e.st.fog = arg_i(c.args, 0) != 0; }

void gear_swap(Engine& e, const EngineCall& c) {
  // Swaps are only queued. gear_pending answers 1 until the queue has been emptied, which no
  // handler here does.
  e.st.gear_swaps.push_back({arg_i(c.args, 0), arg_i(c.args, 1), c.args.size() > 2 && arg_i(c.args, 2) != 0});
}

void gear_pending(Engine& e, const EngineCall& c) { answer(c, 0, e.st.gear_swaps.empty() ? 0 : 1); }

void save_icon(Engine& e, const EngineCall& c) { e.st.save_icon = arg_i(c.args, 0) != 0; }

namespace {

Lerp<glm::vec3> lerp(glm::vec3 from, glm::vec3 to, float frames) { return {from, to, frames, 0.0F}; }

// An orbit move from where the eye stands, turning the shorter way.
Lerp<glm::vec3> orbit_to(const Camera& cam, glm::vec3 o, float frames) {
  const glm::vec3 start = orbit_of(cam.eye, cam.target);
  // Yaw is an angle modulo 2π, so the goal is moved to the equal angle nearest the start. From 3
  // to -3 the camera then turns by about 0.28 and not by 6.
  o.x = shortest(start.x, o.x);
  return lerp(start, o, frames);
}

}  // namespace

// Ends the camera's moves, follow, bones and shake, but leaves eye, target and field of view where
// they are at that moment. drag and drag_still are kept.
void camera_reset(Engine& e, const EngineCall&) {
  Camera& cam = e.st.camera;
  cam.eye_move.reset();
  cam.target_move.reset();
  cam.orbit_move.reset();
  cam.fov_move.reset();
  cam.keep_offset = false;
  cam.follow.reset();
  cam.bones.reset();
  cam.shake.reset();
}

// Counts the eye, target, orbit and field of view moves. A shake or a follow does not make the
// camera busy, so an endless shake cannot block a script.
void camera_busy(Engine& e, const EngineCall& c) { answer(c, 0, e.st.camera.busy() ? 1 : 0); }

void camera_place(Engine& e, const EngineCall& c) {
  Camera& cam = e.st.camera;
  const glm::vec3 v = arg_v(c.args, 0);
  // Each number cancels only the move of the part it sets: 302 the eye's, 303 the target's, 310
  // the orbit. The others run on and can still change the camera.
  switch (c.number) {
    case 302:
      cam.eye = v;
      cam.eye_move.reset();
      break;
    case 303:
      cam.target = v;
      cam.target_move.reset();
      break;
    default:  // 310
      cam.eye = orbit(cam.target, v);
      cam.orbit_move.reset();
      break;
  }
  // Placing the camera by hand takes it off the bones that carried it.
  cam.bones.reset();
  e.st.cut = true;
}

void camera_move(Engine& e, const EngineCall& c) {
  Camera& cam = e.st.camera;
  switch (c.number) {
    case 304:
      cam.eye_move = lerp(cam.eye, arg_v(c.args, 0), arg_f(c.args, 6));
      cam.target_move = lerp(cam.target, arg_v(c.args, 3), arg_f(c.args, 6));
      // Camera::step() applies an orbit after the eye move, so one still running would overrule
      // this one.
      cam.orbit_move.reset();
      cam.bones.reset();
      break;
    case 305:
    case 321:
      cam.target_move = lerp(cam.target, arg_v(c.args, 0), arg_f(c.args, 3));
      // 321 carries the eye along at the same distance from the target, provided no eye or orbit
      // move is running. 305 turns that off, so the eye stays and the camera pans.
      cam.keep_offset = c.number == 321;
      break;
    default:  // 306
      cam.eye_move = lerp(cam.eye, arg_v(c.args, 0), arg_f(c.args, 3));
      break;
  }
}

void camera_orbit(Engine& e, const EngineCall& c) {
  Camera& cam = e.st.camera;
  if (c.number == 311) {
    cam.orbit_move = orbit_to(cam, arg_v(c.args, 0), arg_f(c.args, 3));
  } else {  // 322
    const float frames = arg_f(c.args, 6);
    // The starting angles are measured around the target as it stands now. Both moves share the
    // same step count, so the orbit and its centre arrive together.
    cam.orbit_move = orbit_to(cam, arg_v(c.args, 3), frames);
    cam.target_move = lerp(cam.target, arg_v(c.args, 0), frames);
    cam.keep_offset = false;
  }
  cam.bones.reset();
}

void camera_shake(Engine& e, const EngineCall& c) {
  // Without a fourth argument the length is negative, which makes a shake without end. 326 shakes
  // the target alone.
  const float length = c.args.size() > 3 ? arg_f(c.args, 3) : -1.0F;
  e.st.camera.shake = Camera::Shake{arg_v(c.args, 0), length, 0.0F, c.number == 326};
}

void camera_follow(Engine& e, const EngineCall& c) {
  Camera& cam = e.st.camera;
  if (c.number == 325) {
    cam.follow.reset();
    return;
  }
  const std::int32_t n = e.st.id(arg_i(c.args, 0));
  // Keeps the present distance between actor and target: a target at height 5 over an actor at
  // height 2 stays 3 above it. A missing actor leaves any earlier follow in place.
  if (const Actor* a = e.st.actor(n)) cam.follow = Camera::Follow{n, cam.target - a->pos};
}

// Converts degrees to radians in the range from -π up to, but not including, π. 270 degrees gives
// 450 after adding the half turn, 90 after wrapping, and -90 in the end.
void camera_roll(Engine& e, const EngineCall& c) {
  constexpr double PI = std::numbers::pi;
  const double r = static_cast<double>(arg_f(c.args, 0)) * PI / 180.0 + PI;
  const double wrapped = r - std::floor(r / (2.0 * PI)) * 2.0 * PI;
  e.st.roll = static_cast<float>(wrapped - PI);
  // Rounding to float can turn a value just below π into π itself, which is folded to the other
  // end of the range.
  if (e.st.roll >= std::numbers::pi_v<float>) e.st.roll = -std::numbers::pi_v<float>;
}

void camera_back(Engine& e, const EngineCall& c) {
  Camera& cam = e.st.camera;
  const float frames = arg_f(c.args, 0);
  cam.eye_move = lerp(cam.eye, e.world.field_camera.first, frames);
  cam.target_move = lerp(cam.target, e.world.field_camera.second, frames);
  // An orbit left running would overrule the eye's way back.
  cam.orbit_move.reset();
  cam.bones.reset();
}

// 531 lets go of the bones, 572 ties eye and target to two bones of an actor, and 552 does the
// same and also records a bone and actor for the drag. A missing name leaves the camera as it was.
void camera_bones(Engine& e, const EngineCall& c) {
  Camera& cam = e.st.camera;
  if (c.number == 531) {
    cam.bones.reset();
    return;
  }
  const auto eye = text(c, 1);
  const auto target = text(c, 2);
  if (c.number == 572) {
    if (!eye || !target) return;
    cam.bones = Camera::Bones{e.st.id(arg_i(c.args, 0)), *eye, *target};
    // A plain tie to bones must not inherit the drag of an earlier 552.
    cam.drag.reset();
    return;
  }
  const auto carrier = text(c, 3);  // 552
  if (!eye || !target || !carrier) return;
  cam.bones = Camera::Bones{e.st.id(arg_i(c.args, 0)), *eye, *target};
  cam.drag = Camera::Drag{*carrier, e.st.id(arg_i(c.args, 4)), 0};
}

void camera_fov(Engine& e, const EngineCall& c) {
  Camera& cam = e.st.camera;
  // Scripts give half of the angle: 15 becomes 30, the camera's default.
  const float fov = arg_f(c.args, 0) * 2.0F;
  if (c.number == 532) {
    cam.fov = fov;
    // Otherwise the next step of a running move would overwrite the new angle.
    cam.fov_move.reset();
  } else {  // 580
    cam.fov_move = Lerp<float>{cam.fov, fov, arg_f(c.args, 1), 0.0F};
  }
}

// 0 means still, so the flag is the reverse of the argument.
void camera_drag_still(Engine& e, const EngineCall& c) { e.st.camera.drag_still = arg_i(c.args, 0) == 0; }

void scale(Engine& e, const EngineCall& c) {
  Actor* a = e.st.actor(arg_i(c.args, 0));
  if (!a) return;
  // Script scales are absolute, while an actor starts out relative to the world's scale. The first
  // call converts: a scale of 1 in a world of 0.5 becomes 0.5, so a gradual change starts from the
  // size shown. The flag keeps this from happening twice.
  if (!a->absolute_scale) {
    a->scale *= e.world.scale;
    a->absolute_scale = true;
  }
  const glm::vec3 to = arg_v(c.args, 1);
  const float frames = arg_f(c.args, 4);
  if (frames <= 0.0F) {
    a->scale = to;
    // A change still under way would otherwise replace the scale just set.
    a->scale_move.reset();
  } else {
    a->scale_move = Lerp<glm::vec3>{a->scale, to, frames, 0.0F};
  }
}

void tint(Engine& e, const EngineCall& c) {
  Actor* a = e.st.actor(arg_i(c.args, 0));
  if (!a) return;
  // Colour channels have five bits: 31 gives 1.0, and values outside 0 to 31 are clamped.
  const auto channel = [&](std::size_t i) { return static_cast<float>(std::clamp(arg_i(c.args, i), 0, 31)) / 31.0F; };
  const glm::vec3 colour(channel(1), channel(2), channel(3));
  const auto mode = static_cast<std::uint8_t>(c.args.size() > 4 ? std::clamp(arg_i(c.args, 4), 0, 255) : 0);
  // Adding nothing gives the model's own colours: no tint.
  if (mode == 0 && colour == glm::vec3(0.0F))
    a->tint.reset();
  else
    a->tint = std::pair{mode, colour};
}

void attach(Engine& e, const EngineCall& c) {
  Actor* a = e.st.actor(arg_i(c.args, 0));
  if (!a) return;
  if (c.number == 236) {
    a->attached.reset();
    // The matrix from the last attachment goes too, so that the actor does not keep using it.
    a->attached_matrix.reset();
    return;
  }
  a->attached = std::pair{arg_i(c.args, 1), text(c, 2).value_or(std::string())};
  // An attached actor gets its place from its carrier and needs no placing of its own.
  a->placed = true;
}

void face_other(Engine& e, const EngineCall& c) {
  Actor* a = e.st.actor(arg_i(c.args, 0));
  const Actor* other = e.st.actor(arg_i(c.args, 1));
  if (!a || !other) return;
  // Only x and z count for the angle; pitch and roll are kept as they are when the call is made.
  // Another actor straight along +x gives π/2. Later movement of either one is not followed.
  const glm::vec3 d = other->pos - a->pos;
  const std::optional<bool> decreasing =
      c.args.size() > 3 ? std::optional(arg_i(c.args, 3) != 0) : std::optional<bool>{};
  a->enqueue(a->turns,
             Turn{{a->rot.x, std::atan2(d.x, d.z), a->rot.z}, arg_f(c.args, 2), decreasing, std::nullopt, 0.0F});
}

// A path is built over several calls: 214 empties the point list, 215 sets the speed, 216 adds a
// point, and 217 queues the curve as a move. Points past the sixteenth are dropped.
void path(Engine& e, const EngineCall& c) {
  Actor* a = e.st.actor(arg_i(c.args, 0));
  if (!a) return;
  constexpr std::size_t PATH_POINTS = 16;
  switch (c.number) {
    case 214: a->path_points.clear(); break;
    case 215: a->path_speed = arg_f(c.args, 1); break;
    case 216:
      if (a->path_points.size() < PATH_POINTS) a->path_points.push_back(arg_v(c.args, 1));
      break;
    default:  // 217: the curve takes as many slices as the path speed says
      // A speed that is not finite counts as 1.
      a->enqueue(a->moves,
                 Move{glm::vec3(0.0F), 0.0F, 0.0F, std::nullopt, std::nullopt,
                      Path{std::exchange(a->path_points, {}), 2.0F / std::max(a->path_speed, 1.0F), 0.0F}, false});
      // Queuing took the points out of the actor, so the next path starts from an empty list.
      // Speeds below 1 count as 1: speed 4 gives 0.5, speed 0.5 gives 2.
      break;
  }
}

// 226 sets the radius at once; the other number starts a gradual change with argument 2 as its
// length.
void radius(Engine& e, const EngineCall& c) {
  Actor* a = e.st.actor(arg_i(c.args, 0));
  if (!a) return;
  if (c.number == 226)
    a->radius = arg_f(c.args, 1);
  else
    a->radius_move = Actor::RadiusMove{arg_f(c.args, 1), arg_i(c.args, 2), 0.0F, 0};
}

// 240 removes the object that an actor carries; the other number gives it one, replacing any
// earlier one. Both actors must exist, and only sprites and map characters can carry.
void carry(Engine& e, const EngineCall& c) {
  const std::int32_t a = arg_i(c.args, 0);
  if (c.number == 240) {
    e.st.extra_objects.erase(a);
    return;
  }
  const Actor* carrier = e.st.actor(a);
  if (!carrier || !e.st.actor(arg_i(c.args, 1))) return;
  if (carrier->body.kind != BodyKind::Sprite && carrier->body.kind != BodyKind::Npc) return;
  e.st.extra_objects[a] = arg_i(c.args, 1);
}

void shadow(Engine& e, const EngineCall& c) {
  if (Actor* a = e.st.actor(arg_i(c.args, 0))) a->shadow = arg_i(c.args, 1) != 0;
}

// Finds the actor by party slot, not by actor number. The third argument means hide: mask 0x11
// with 1 hides both the body and its shadow, and with 0 shows both again.
void party_flags(Engine& e, const EngineCall& c) {
  const auto rank = e.st.party.find(arg_i(c.args, 0));
  if (rank == e.st.party.end()) return;
  Actor* a = e.st.actor(rank->second);
  if (!a) return;
  const std::int32_t mask = arg_i(c.args, 1);
  const bool on = arg_i(c.args, 2) != 0;
  if ((mask & 0x1) != 0) a->visible = !on;
  if ((mask & 0x10) != 0) a->shadow = !on;
}

void actor_kind(Engine& e, const EngineCall& c) {
  const Actor* a = e.st.actor(arg_i(c.args, 0));
  // What an actor that is neither hero nor companion answers.
  std::array<std::int32_t, 3> v{0, 0, -1};
  if (!a) {
    // A missing actor gives a distinct answer: -1 as its kind and 2 where the others have 0 or 1.
    v = {-1, 2, -1};
  } else if (a->body.kind == BodyKind::Hero) {
    v = {1, 0, 0};
  } else if (a->body.kind == BodyKind::Mate) {
    // mates_down counts the hero as entry 0, so the first companion is entry 1. The third answer
    // uses the same numbering.
    const auto k = static_cast<std::size_t>(a->body.index) + 1;
    v = {2, k < e.world.mates_down.size() && e.world.mates_down[k] ? 1 : 0, a->body.index + 1};
  }
  for (std::size_t k = 0; k < 3; ++k) answer(c, k + 1, v[k]);
}

void gear_shown(Engine& e, const EngineCall& c) {
  const std::int32_t m = arg_i(c.args, 0);
  // Stored as hidden, so the argument is reversed. Members outside 0 to 3 are ignored.
  if (m >= 0 && m < 4) e.st.gear_hidden[static_cast<std::size_t>(m)] = arg_i(c.args, 1) == 0;
}

void weapon_in_hand(Engine& e, const EngineCall& c) {
  const std::int32_t n = e.st.id(arg_i(c.args, 0));
  // The flag belongs to the party rank, so the actor has to be traced back to one. Both sides go
  // through st.id, which lets an alias match too. An actor outside the party changes nothing.
  for (const auto& [rank, actor] : e.st.party) {
    if (rank < 0 || rank > 3 || e.st.id(actor) != n) continue;
    e.st.weapon_in_hand[static_cast<std::size_t>(rank)] = arg_i(c.args, 1) != 0;
    return;
  }
}

void hold_characters(Engine& e, const EngineCall& c) {
  // Only a first argument of 0 is handled. The second then releases the characters when nonzero
  // and holds them when 0.
  if (arg_i(c.args, 0) != 0) return;
  if (arg_i(c.args, 1) != 0)
    e.st.npcs_held.reset();
  else if (!e.st.npcs_held)
    e.st.npcs_held.emplace();  // a time already taken is kept
}

// 541 makes the balloon from the actor's position and the camera as they are at the call. 561 adds
// to its offset, so repeated calls build up, and 542 removes it.
void balloon(Engine& e, const EngineCall& c) {
  switch (c.number) {
    case 541:
      if (const Actor* a = e.st.actor(arg_i(c.args, 0)))
        e.st.balloon =
            SceneBalloon::make(arg_i(c.args, 1), a->pos, e.st.camera, e.st.roll, {arg_f(c.args, 2), arg_f(c.args, 3)});
      break;
    case 561:
      if (e.st.balloon) e.st.balloon->offset += glm::vec2(arg_f(c.args, 0), arg_f(c.args, 1));
      break;
    default: e.st.balloon.reset(); break;  // 542
  }
}

// Without a mask, or with 0, only the first body is affected; 2 means only the second, and 3 both.
void celestial(Engine& e, const EngineCall& c) {
  const std::int32_t mask = c.args.size() > 1 ? arg_i(c.args, 1) : 0;
  const bool visible = arg_i(c.args, 0) != 0;
  if (mask == 0 || (mask & 0x1) != 0) e.st.celestial_shown[0] = visible;
  if ((mask & 0x2) != 0) e.st.celestial_shown[1] = visible;
}

void freeze_light(Engine& e, const EngineCall& c) {
  SceneLight& l = e.st.light;
  // 0 freezes: the light index and factor of this moment are stored, and later changes do not
  // touch that copy.
  if (arg_i(c.args, 0) == 0)
    l.frozen = std::pair{l.index(e.world.clock_phase), l.mult};
  else
    l.frozen.reset();
}

// 811 starts the clock at 0 and shows the 3D and object layers. The other number removes the clock
// but leaves the layers as they are.
void credits(Engine& e, const EngineCall& c) {
  if (c.number == 811) {
    e.st.credits_clock = 0.0;
    e.st.layers.main = static_cast<std::uint8_t>(LAYER_3D | LAYER_OBJECTS);
  } else {
    e.st.credits_clock.reset();
  }
}

void credits_time(Engine& e, const EngineCall& c) {
  // Without a running clock the answer is 0.
  answer(c, 0, e.st.credits_clock ? core::saturating_cast<std::int32_t>(*e.st.credits_clock) : 0);
}

void layer_image(Engine& e, const EngineCall& c) {
  const auto name = text(c, 0);
  if (!name) return;
  std::string path = "data/" + *name;
  const std::string lang = e.world.lang;
  // The search resumes behind the inserted language code, so the loop ends whatever that code
  // contains.
  for (std::size_t at = path.find("<LG>"); at != std::string::npos; at = path.find("<LG>", at + lang.size()))
    path.replace(at, 4, lang);
  if (c.number == 824 && arg_i(c.args, 1) != 0)
    e.st.layers.sub_image = std::move(path);
  else
    e.st.layers.image = std::move(path);
  // The main screen switches to this one layer, even when the image went to the other screen.
  e.st.layers.main = LAYER_BG3;
}

// 821 stores the main screen's layers and 822 brings them back, if any were stored; both ignore
// the other screen. 826 drops the image of whichever screen is named.
void layer_planes(Engine& e, const EngineCall& c) {
  Layers& l = e.st.layers;
  const bool main_screen = arg_i(c.args, 0) == 0;
  switch (c.number) {
    case 821:
      if (main_screen) l.saved = l.main;
      break;
    case 822:
      if (main_screen && l.saved) l.main = l.saved;
      break;
    default:  // 826
      if (main_screen)
        l.image.reset();
      else
        l.sub_image.reset();
      break;
  }
}

void game_cleared(Engine& e, const EngineCall&) {
  e.st.game_cleared = true;
  // Makes the closing save ready for end_save, which then advances it with each call.
  e.st.end_save.state = EndSave::State::Ready;
}

void end_save(Engine& e, const EngineCall& c) {
  // Every call takes the save one step further. While there is no result the variable stays
  // unwritten, so the script can poll on it.
  if (const auto v = e.st.end_save.step()) answer(c, 0, *v);
}

// Opens a message from a text given directly, or from the scene's numbered texts. The raw text is
// searched for its tags before it is cut into pages, and a text with a choice gets a page set for
// the question and one for each answer.
void open_message(Engine& e, const EngineCall& c) {
  if (c.args.empty()) return;
  std::string raw;
  if (const auto t = text(c, 0)) {
    raw = *t;
  } else {
    const auto it = e.st.text.find(static_cast<std::uint32_t>(arg_i(c.args, 0)));
    // An unknown number leaves the message that is already open.
    if (it == e.st.text.end()) return;
    raw = it->second;
  }
  // A message without the tag does not cancel an earlier request.
  if (const auto r = recovery(raw)) e.st.recover = r;
  Message m;
  if (const auto q = map::npc::split_choice(raw)) {
    m = Message::open(map::npc::pages(q->question, e.world.hero_name));
    m.choice.emplace(map::npc::pages(q->yes, e.world.hero_name), map::npc::pages(q->no, e.world.hero_name));
  } else {
    m = Message::open(map::npc::pages(raw, e.world.hero_name));
  }
  m.centered = raw.find("<CEN>") != std::string::npos;
  e.st.message = std::move(m);
}

void remove_message(Engine& e, const EngineCall&) { e.st.message.reset(); }

// A closed message counts as gone even while the stage still holds it.
void message_up(Engine& e, const EngineCall& c) { answer(c, 0, e.st.message && !e.st.message->closed ? 1 : 0); }

void caption(Engine& e, const EngineCall& c) {
  // This and the handlers below that change a message need one opened first; otherwise they do
  // nothing.
  if (!e.st.message) return;
  Message& m = *e.st.message;
  m.caption = std::max(arg_f(c.args, 0), 0.0F);
  m.shown = 1e9F;
}

void message_style(Engine& e, const EngineCall& c) {
  if (!e.st.message) return;
  Message& m = *e.st.message;
  // The styles are only switched on and add up. open_message stores a fresh message, which ends
  // them.
  switch (c.number) {
    case 410: m.boxless = true; break;
    case 411: m.centered = true; break;
    case 413: m.silent = true; break;
    default: m.outlined = true; break;  // 414
  }
}

void message_shake(Engine& e, const EngineCall& c) {
  if (!e.st.message) return;
  auto& shake = e.st.message->shake;
  // 417 shakes for 30 more and keeps an endless shake endless. The other number makes it endless
  // and keeps the count that was left.
  if (c.number == 417)
    shake = Message::Shake{30, shake && shake->endless};
  else
    shake = Message::Shake{shake ? shake->left : 30U, true};
}

void voice(Engine& e, const EngineCall& c) {
  if (e.st.message) e.st.message->voice = static_cast<std::uint8_t>(std::clamp(arg_i(c.args, 0), 0, 2));
}

void last_answer(Engine& e, const EngineCall& c) { answer(c, 0, e.st.answer); }

void chain(Engine& e, const EngineCall& c) {
  const std::int32_t s = arg_i(c.args, 0);
  // 0 or a negative number clears the next scene, including one set by take_pending.
  e.st.outcome.chain = s > 0 ? std::optional(s) : std::nullopt;
}

void movie(Engine& e, const EngineCall& c) { e.st.movie = arg_i(c.args, 0); }

// Looks a number up in one of four places: 600 in the global flags, 601 in the marks, 602 in the
// flags, any other in the story flags. Without progress data all of them answer 0.
void story_query(Engine& e, const EngineCall& c) {
  const Progress* p = e.world.progress;
  const std::int32_t f = arg_i(c.args, 0);
  bool on = false;
  if (p) {
    switch (c.number) {
      case 600: on = p->global.contains(f); break;
      case 601: on = p->marks.contains(f); break;
      case 602: on = p->flags.contains(f); break;
      default: on = story_flag(*p, f); break;
    }
  }
  answer(c, 1, on ? 1 : 0);
}

void map_change(Engine& e, const EngineCall& c) {
  const std::int32_t scene = c.args.size() > 5 ? arg_i(c.args, 5) : 0;
  // The change is only noted in the outcome; the script goes on, and a second call replaces the
  // first. A scene number of 0 or less means none.
  e.st.outcome.map =
      MapChange{arg_i(c.args, 0), arg_v(c.args, 1), arg_f(c.args, 4), scene > 0 ? std::optional(scene) : std::nullopt};
}

void field_se(Engine& e, const EngineCall& c) { held_se(e, c, FIELD_ARCHIVE); }

// Has to come before scene_se, which stays silent and writes no handle until an archive is chosen.
void scene_archive(Engine& e, const EngineCall& c) { e.st.archive = sound_number(c, 0); }

void drop_archive(Engine& e, const EngineCall&) { e.st.archive.reset(); }

void scene_se(Engine& e, const EngineCall& c) {
  if (e.st.archive) held_se(e, c, *e.st.archive);
}

void stop_held_se(Engine& e, const EngineCall& c) {
  const std::int32_t h = arg_i(c.args, 0);
  // Checked first so that a handle already released sends no second stop and cannot cut off a
  // sound it does not own.
  if (h < 0 || h >= SE_HANDLES || (e.st.se_slots & (1U << h)) == 0) return;
  e.st.se_slots = static_cast<std::uint16_t>(e.st.se_slots & ~(1U << h));
  request(e,
          sound::StopHeldSe{static_cast<std::uint8_t>(h), static_cast<std::uint32_t>(std::max(arg_i(c.args, 1), 0))});
}

void stop_se(Engine& e, const EngineCall&) { request(e, sound::StopSe{0}); }

void record_tune(Engine& e, const EngineCall& c) {
  // The tune is the last argument, however many there are. It is only remembered until play_tune
  // asks for it, and it stays for further calls.
  e.st.tune = c.args.empty() ? 0U : sound_number(c, c.args.size() - 1);
}

void play_tune(Engine& e, const EngineCall&) {
  if (e.st.tune) request(e, sound::Bgm{*e.st.tune});
}

void scene_volume(Engine& e, const EngineCall& c) {
  // Brings the range 0 to 127 down to 0 to 1; values outside are clamped first.
  const float v = std::clamp(arg_f(c.args, 0), 0.0F, 127.0F) / 127.0F;
  request(e, sound::SceneVolume{v, static_cast<std::uint32_t>(std::max(arg_i(c.args, 1), 0))});
}

void fanfare(Engine& e, const EngineCall& c) {
  const std::uint32_t n = sound_number(c, 0);
  if (c.number == 720)
    request(e, sound::Fanfare{n});
  else
    request(e, sound::Jingle{n});
}

void fanfare_busy(Engine& e, const EngineCall& c) { answer(c, 0, e.world.fanfare_busy ? 1 : 0); }

void stop_bgm(Engine& e, const EngineCall& c) {
  // 738 stops the music with a length of 0, a call without arguments uses 30, and otherwise the
  // argument counts, negative ones as 0.
  const std::uint32_t frames = c.number == 738  ? 0U
                               : c.args.empty() ? 30U
                                                : static_cast<std::uint32_t>(std::max(arg_i(c.args, 0), 0));
  request(e, sound::StopBgm{frames});
}

void map_bgm(Engine& e, const EngineCall&) { request(e, sound::MapBgm{}); }

// 0 locks and anything else unlocks.
void sound_lock(Engine& e, const EngineCall& c) { request(e, sound::Lock{arg_i(c.args, 0) == 0}); }

}  // namespace lumo::scene::functions
