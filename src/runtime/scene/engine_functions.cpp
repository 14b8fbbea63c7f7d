#include "runtime/scene/engine_functions.hpp"

#include <algorithm>
#include <cmath>

#include "runtime/map/message.hpp"
#include "runtime/scene/engine.hpp"

namespace lumo::scene::functions {

using engine::answer;
using engine::arg_f;
using engine::arg_i;
using engine::arg_v;
using engine::text;

namespace {

// The field's sound-effect archive.
constexpr std::uint32_t FIELD_ARCHIVE = 100;
constexpr std::uint8_t SE_HANDLES = 16;

void request(Engine& e, Sound s) {
  if (e.world.sounds) e.world.sounds->push_back(s);
}

// Takes the lowest free handle and plays the effect under it; answers the
// handle in argument 1 (0 when every handle is taken and nothing plays).
void held_se(Engine& e, const EngineCall& c, std::uint32_t archive) {
  const auto index = static_cast<std::uint32_t>(std::max(arg_i(c.args, 0), 0));
  for (std::uint8_t h = 0; h < SE_HANDLES; ++h) {
    if ((e.st.se_slots & (1U << h)) != 0) continue;
    e.st.se_slots = static_cast<std::uint16_t>(e.st.se_slots | (1U << h));
    request(e, sound::HeldSe{archive, index, h});
    answer(c, 1, h);
    return;
  }
  answer(c, 1, 0);
}

}  // namespace

void answer_zero(Engine&, const EngineCall& c) { answer(c, 0, 0); }
void answer_two(Engine&, const EngineCall& c) { answer(c, 0, 2); }
void nothing(Engine&, const EngineCall&) {}

void face_buttons(Engine& e, const EngineCall& c) { answer(c, 0, std::clamp(e.world.face_buttons, 0, 4)); }

void cast(Engine& e, const EngineCall& c) {
  const std::int32_t n = arg_i(c.args, 0);
  const std::int32_t slot = arg_i(c.args, 1);
  const std::int32_t type = arg_i(c.args, 2);
  Stage& st = e.st;
  const auto existing = st.actors.find(n);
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
    const auto rank = st.party.find(slot);
    if (rank != st.party.end() && rank->second != n && st.actors.contains(rank->second)) {
      st.alias[n] = rank->second;
      return;
    }
    st.party[slot] = n;
  }
  st.alias.erase(n);
  Actor a;
  glm::vec3 place{0.0F};
  float facing = 0.0F;
  bool known_place = false;
  if (slot == 0) {
    a.body = {BodyKind::Hero, 0};
    std::tie(place, facing) = e.world.hero_place;
    known_place = true;
  } else if (slot >= 1 && static_cast<std::size_t>(slot - 1) < e.world.mates.size()) {
    a.body = {BodyKind::Mate, slot - 1};
    std::tie(place, facing) = e.world.mates[static_cast<std::size_t>(slot - 1)];
    known_place = true;
  } else {
    // Story companions and scene models need the model loader.
    return;
  }
  if (existing != st.actors.end()) {
    a.pos = existing->second.pos;
    a.rot = existing->second.rot;
    a.placed = existing->second.placed;
  } else if (known_place) {
    a.pos = place;
    a.rot = {0.0F, facing, 0.0F};
  }
  st.actors[n] = std::move(a);
}

void clear_moves(Engine& e, const EngineCall& c) {
  if (Actor* a = e.st.actor(arg_i(c.args, 0))) {
    a->moves.clear();
    a->turns.clear();
  }
}

void busy(Engine& e, const EngineCall& c) {
  const Actor* a = e.st.actor(arg_i(c.args, 0));
  answer(c, 1, a && a->busy() ? 1 : 0);
}

void set_alias(Engine& e, const EngineCall& c) {
  const std::int32_t a = arg_i(c.args, 0);
  const std::int32_t d = arg_i(c.args, 1);
  if (a != d) e.st.alias[a] = d;
}

void place(Engine& e, const EngineCall& c) {
  if (Actor* a = e.st.actor(arg_i(c.args, 0))) {
    a->pos = arg_v(c.args, 1);
    a->moves.clear();
    a->placed = true;
  }
}

void move_line(Engine& e, const EngineCall& c) {
  Actor* a = e.st.actor(arg_i(c.args, 0));
  if (!a) return;
  const glm::vec3 to = arg_v(c.args, 1);
  const float frames = arg_f(c.args, 4);
  const std::optional<std::string> then = text(c, 5);
  if (!a->placed) {
    a->pos = to;
    a->placed = true;
  }
  if (frames <= 0.0F) {
    a->pos = to;
    if (then) a->set_anim(*then, 0);
    return;
  }
  a->enqueue(a->moves, Move{to, frames, 0.0F, std::nullopt, then});
}

void turn_now(Engine& e, const EngineCall& c) {
  if (Actor* a = e.st.actor(arg_i(c.args, 0)))
    a->enqueue(a->turns, Turn{arg_v(c.args, 1), 0.0F, std::nullopt, std::nullopt, 0.0F});
}

void turn(Engine& e, const EngineCall& c) {
  Actor* a = e.st.actor(arg_i(c.args, 0));
  if (!a) return;
  const std::optional<bool> decreasing = c.args.size() > 5 ? std::optional(arg_i(c.args, 5) != 0) : false;
  a->enqueue(a->turns, Turn{arg_v(c.args, 1), arg_f(c.args, 4), decreasing, std::nullopt, 0.0F});
}

void anim_command(Engine& e, const EngineCall& c) {
  Actor* a = e.st.actor(arg_i(c.args, 0));
  if (!a) return;
  AnimCmd cmd;
  switch (c.number) {
    case 210:
    case 224:
      cmd.kind = c.number == 210 ? AnimCmd::Kind::Set : AnimCmd::Kind::After;
      cmd.name = text(c, 1).value_or(std::to_string(arg_i(c.args, 1)));
      cmd.flags = static_cast<std::uint32_t>(arg_i(c.args, 2));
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
  answer(c, 1, a && a->animating() ? 1 : 0);
}

void visibility(Engine& e, const EngineCall& c) {
  if (Actor* a = e.st.actor(arg_i(c.args, 0))) a->visible = arg_f(c.args, 1) > 0.0F;
}

void open_message(Engine& e, const EngineCall& c) {
  if (c.args.empty()) return;
  std::string raw;
  if (const auto t = text(c, 0)) {
    raw = *t;
  } else {
    const auto it = e.st.text.find(static_cast<std::uint32_t>(arg_i(c.args, 0)));
    if (it == e.st.text.end()) return;
    raw = it->second;
  }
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

void message_up(Engine& e, const EngineCall& c) { answer(c, 0, e.st.message && !e.st.message->closed ? 1 : 0); }

void caption(Engine& e, const EngineCall& c) {
  if (!e.st.message) return;
  Message& m = *e.st.message;
  m.caption = std::max(arg_f(c.args, 0), 0.0F);
  m.shown = 1e9F;
}

void boxless(Engine& e, const EngineCall&) {
  if (e.st.message) e.st.message->boxless = true;
}

void last_answer(Engine& e, const EngineCall& c) { answer(c, 0, e.st.answer); }

void chain(Engine& e, const EngineCall& c) {
  const std::int32_t s = arg_i(c.args, 0);
  e.st.outcome.chain = s > 0 ? std::optional(s) : std::nullopt;
}

void movie(Engine& e, const EngineCall& c) { e.st.movie = arg_i(c.args, 0); }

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
  e.st.outcome.map =
      MapChange{arg_i(c.args, 0), arg_v(c.args, 1), arg_f(c.args, 4), scene > 0 ? std::optional(scene) : std::nullopt};
}

void field_se(Engine& e, const EngineCall& c) { held_se(e, c, FIELD_ARCHIVE); }

void scene_archive(Engine& e, const EngineCall& c) {
  e.st.archive = static_cast<std::uint32_t>(std::max(arg_i(c.args, 0), 0));
}

void drop_archive(Engine& e, const EngineCall&) { e.st.archive.reset(); }

void scene_se(Engine& e, const EngineCall& c) {
  if (e.st.archive) held_se(e, c, *e.st.archive);
}

void stop_held_se(Engine& e, const EngineCall& c) {
  const std::int32_t h = arg_i(c.args, 0);
  if (h < 0 || h >= SE_HANDLES || (e.st.se_slots & (1U << h)) == 0) return;
  e.st.se_slots = static_cast<std::uint16_t>(e.st.se_slots & ~(1U << h));
  request(e,
          sound::StopHeldSe{static_cast<std::uint8_t>(h), static_cast<std::uint32_t>(std::max(arg_i(c.args, 1), 0))});
}

void stop_se(Engine& e, const EngineCall&) { request(e, sound::StopSe{0}); }

void record_tune(Engine& e, const EngineCall& c) {
  e.st.tune = c.args.empty() ? 0U : static_cast<std::uint32_t>(arg_i(c.args, c.args.size() - 1));
}

void play_tune(Engine& e, const EngineCall&) {
  if (e.st.tune) request(e, sound::Bgm{*e.st.tune});
}

void scene_volume(Engine& e, const EngineCall& c) {
  const float v = std::clamp(arg_f(c.args, 0), 0.0F, 127.0F) / 127.0F;
  request(e, sound::SceneVolume{v, static_cast<std::uint32_t>(std::max(arg_i(c.args, 1), 0))});
}

void fanfare(Engine& e, const EngineCall& c) {
  const auto n = static_cast<std::uint32_t>(arg_i(c.args, 0));
  if (c.number == 720)
    request(e, sound::Fanfare{n});
  else
    request(e, sound::Jingle{n});
}

void fanfare_busy(Engine& e, const EngineCall& c) { answer(c, 0, e.world.fanfare_busy ? 1 : 0); }

void stop_bgm(Engine& e, const EngineCall& c) {
  const std::uint32_t frames = c.number == 738  ? 0U
                               : c.args.empty() ? 30U
                                                : static_cast<std::uint32_t>(std::max(arg_i(c.args, 0), 0));
  request(e, sound::StopBgm{frames});
}

void map_bgm(Engine& e, const EngineCall&) { request(e, sound::MapBgm{}); }

void sound_lock(Engine& e, const EngineCall& c) { request(e, sound::Lock{arg_i(c.args, 0) == 0}); }

}  // namespace lumo::scene::functions
