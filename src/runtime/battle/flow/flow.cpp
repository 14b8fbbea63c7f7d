#include "runtime/battle/flow/flow.hpp"

#include <algorithm>
#include <bit>
#include <climits>
#include <cmath>
#include <cstdio>

#include <fmt/format.h>

#include "core/checked.hpp"
#include "core/utf8.hpp"
#include "runtime/battle/flow/condition.hpp"
#include "runtime/battle/flow/flow_detail.hpp"
#include "runtime/battle/flow/menu_presets.hpp"
#include "runtime/battle/flow/menus.hpp"
#include "runtime/battle/flow/show_camera.hpp"
#include "runtime/battle/flow/show_names.hpp"
#include "runtime/battle/rules/shared_steps.hpp"
#include "runtime/text/layout.hpp"

namespace lumo::battle {

using namespace detail;

void Battle::diag(std::string_view line) const {
  if (diagnostics_) {
    diagnostics_(line);
  } else {
    std::fwrite(line.data(), 1, line.size(), stderr);
    std::fputc('\n', stderr);
  }
}

std::optional<hero::Outcome> Battle::update(float dt) { return update(std::exchange(input_, {}), dt); }

std::optional<hero::Outcome> Battle::update(const BattleInput& in, float dt) {
  if (!std::isfinite(dt) || dt < 0) dt = 0;
  load_pending();
  auto_clock_ += dt;
  for (FloatingNumber& p : popups_) p.age += 60.0F * dt;
  std::erase_if(popups_, [](const FloatingNumber& p) { return p.age >= POPUP_LIFE; });
  bool tick = false;
  if (hooks_.auto_battle && auto_clock_ > AUTO_TICK) {
    auto_clock_ = 0;
    tick = true;
  }
  const bool confirm = in.confirm || tick;
  // The pace: the blend runs on; a slow-motion window, once its delay is
  // over, slows everything below for its span.
  const float ms = dt * 1000.0F;
  tempo_.elapsed_ms = std::min(tempo_.elapsed_ms + ms, std::max(tempo_.span_ms, 0.0F));
  if (slow_.delay_ms > 0) {
    slow_.delay_ms = std::max(slow_.delay_ms - ms, 0.0F);
  } else if (slow_.span_ms > 0) {
    slow_.span_ms = std::max(slow_.span_ms - ms, 0.0F);
    dt *= slow_.factor;
  }
  follow_subject(dt);
  cut_in(dt);
  camera_.step(dt);
  bodies_.advance(dt, core_, motions_);
  bodies_.travel(dt);
  effects_.advance(dt);
  light_.advance(dt);
  clock_ += dt;
  std::size_t total = 0;
  for (const std::string& line : lines_) total += characters(line);
  revealed_ = std::min(revealed_ + REVEAL_RATE * dt, static_cast<float>(total));

  switch (phase_) {
    case Phase::Playing: play(confirm, dt); break;
    case Phase::TopMenu:
      if (tick && test_gear_change()) break;
      if (tick)
        fight();
      else
        top_menu(in, confirm);
      break;
    case Phase::Command:
      if (tick)
        auto_command();
      else
        command(in, confirm);
      break;
    case Phase::FoeTarget: foe_target(in, confirm); break;
    case Phase::TacticsMenu: tactics_menu(in, confirm); break;
    case Phase::TacticsWhom: tactics_whom(in, confirm); break;
    case Phase::TacticsWhich: tactics_which(in, confirm); break;
    case Phase::GearWhom: gear_whom(in, confirm); break;
    case Phase::GearWhich: gear_which(in, confirm); break;
    case Phase::GearHand: gear_hand(in, confirm); break;
    case Phase::Formation: formation(in, confirm); break;
    case Phase::SkillList: skill_list(in, confirm); break;
    case Phase::ItemList: item_list(in, confirm); break;
    case Phase::FriendTarget: friend_target(in, confirm); break;
    case Phase::Over:
      if (confirm) {
        outcome_ = outcome_code_ == outcome::DEFEAT   ? hero::Outcome::Lost
                   : outcome_code_ == outcome::FLIGHT ? hero::Outcome::Fled
                                                      : hero::Outcome::Won;
        return outcome_;
      }
      break;
    case Phase::Waiting:
      shared_.waited += dt;
      if (plans_ready() || shared_.waited >= PLAN_TIMEOUT) commit_turn();
      break;
    case Phase::YesNo: yes_no(in); break;
  }
  frame_menus();
  return std::nullopt;
}

void Battle::frame_menus() {
  if (phase_ == Phase::Playing || phase_ == Phase::Over) {
    menus_framed_ = false;
    return;
  }
  // The camera is placed once when the menus open, and stays while orders are given.
  if (std::exchange(menus_framed_, true)) return;
  const std::vector<std::uint64_t> standing = living_foes();
  std::vector<Vec3> party_places;
  for (const Who& w : party())
    if (bodies_.find(w) != nullptr) party_places.push_back(home_of(w));
  std::vector<Vec3> foe_places;
  float tallest = 0.0F;
  for (const std::uint64_t i : standing) {
    if (i < core_.state.foes.size()) foe_places.push_back(core_.state.foes[i].home);
    tallest = std::max(tallest, stand_height(who::foe(i)));
  }
  menu_view(camera_, MenuFraming{party_places, foe_places, tallest > 0.0F ? tallest * 0.5F : FOE_HEIGHT * 0.5F});
  // A foe with a view of its own: the camera stands where its preset puts it.
  std::vector<std::uint32_t> species;
  for (const Foe& foe : core_.state.foes) species.push_back(foe.species);
  Lcg draws(camera_.scene_rng);
  if (const auto preset = menu_preset(menu_presets(), species, [&] { return draws.fraction(); })) {
    camera_.free_eye = true;
    camera_.eye = preset->eye;
    camera_.target = preset->target;
  }
}

Battle::Framing Battle::framing(const Who& who) const {
  // The look point at the fighter's middle, the view's angle and reach kept.
  Framing f{camera_.target, camera_.orbit_angle, camera_.orbit_height, camera_.orbit_distance};
  if (const Body* body = bodies_.find(who)) {
    f.target = body->position;
    f.target[1] += who::is_foe(who) ? stand_height(who) * 0.5F : PARTY_MIDDLE;
  }
  return f;
}

void Battle::follow_subject(float dt) {
  const float k = dt * 30.0F;
  if (camera_.subject) {
    const Framing want = framing(*camera_.subject);
    const float near = 1.0F - std::pow(0.95F, k);
    const float far = 1.0F - std::pow(0.98F, k);
    for (std::size_t i = 0; i < 3; ++i) camera_.target[i] += (want.target[i] - camera_.target[i]) * near;
    camera_.orbit_angle = wrap_angle(camera_.orbit_angle + wrap_angle(want.angle - camera_.orbit_angle) * near);
    camera_.orbit_height += (want.height - camera_.orbit_height) * far;
    camera_.orbit_distance += (want.distance - camera_.orbit_distance) * far;
  }
  // The camera's rig stands where its fighter stands, turned as it faces.
  if (camera_.aim)
    if (const Body* body = bodies_.find(*camera_.aim)) {
      camera_.rig_offset = body->position;
      camera_.rig_yaw = who::is_foe(*camera_.aim) ? 0.0F : body->facing;
    }
}

void Battle::cut_in(float dt) {
  if (!special_ || special_->motion.empty()) return;
  special_->time += dt * FRAMES_PER_SECOND;
  const bool rigged = cut_rig_ && cut_rig_->model == special_->model && cut_rig_->motion == special_->motion;
  if (!rigged) return;
  // The rig's motion holds its last frame.
  const float speed = std::isfinite(cut_rig_->speed) && cut_rig_->speed > 0.0F ? cut_rig_->speed : 1.0F;
  const float length = std::isfinite(cut_rig_->length) ? std::max(cut_rig_->length, 0.0F) : 0.0F;
  special_->time = std::clamp(special_->time, 0.0F, length / speed);
  // Carried to where its fighter stands (the show's actor without one), turned as it faces.
  const std::optional<Who> at = special_->anchor ? special_->anchor
                                : show_          ? std::optional(show_->actor())
                                                 : std::nullopt;
  const Body* body = at ? bodies_.find(*at) : nullptr;
  const Vec3 base = body != nullptr ? body->position : Vec3{};
  const float facing = body != nullptr && !who::is_foe(*at) ? body->facing : 0.0F;
  const float c = std::cos(facing);
  const float s = std::sin(facing);
  const auto carried = [&](const Vec3& p) {
    return Vec3{c * p[0] + s * p[2] + base[0], p[1] + base[1], c * p[2] - s * p[0] + base[2]};
  };
  const CameraView view{carried(cut_rig_->eye), carried(cut_rig_->target)};
  const auto finite = [](const Vec3& p) { return std::isfinite(p[0]) && std::isfinite(p[1]) && std::isfinite(p[2]); };
  if (!finite(view.eye) || !finite(view.target)) return;
  camera_.fixed = true;
  camera_.fixed_view = view;
}

float Battle::TempoBlend::current() const {
  if (span_ms > 0 && elapsed_ms < span_ms) return from + (to - from) * elapsed_ms / span_ms;
  return to;
}

void Battle::apply_tempo(const ev::Tempo& change) {
  // Values that are not finite change nothing: they would reach the clock.
  if (!std::isfinite(change.a) || !std::isfinite(change.b) || !std::isfinite(change.c)) return;
  switch (change.kind) {
    case ev::tempo::SLOW: slow_ = SlowMotion{std::max(change.a, 0.0F), change.b, change.c}; break;
    case ev::tempo::BLEND: {
      if (change.b <= 0) {
        tempo_ = TempoBlend{change.a, change.a, 0, 0};
        break;
      }
      const float now = tempo_.current();
      if (std::fabs(now - change.a) > 0.0001F) tempo_ = TempoBlend{now, change.a, change.b, 0};
      break;
    }
    case ev::tempo::SHAKE:
      if (change.b > 0) {
        camera_.shake_amplitude = change.a;
        camera_.shake_left = change.b;
      }
      break;
    default: break;
  }
}

Place Battle::home_of(const Who& who) const {
  if (who::is_foe(who)) {
    const std::uint64_t i = who::index_of(who);
    return i < core_.state.foes.size() ? core_.state.foes[i].home : Place{};
  }
  std::map<Who, Body> row;
  battle::line_up(party(), core_.state.guest_hp.has_value(), row);
  const auto it = row.find(who);
  return it != row.end() ? it->second.position : Place{};
}

std::optional<Place> Battle::home_of(Rules&, const Who& who) const {
  if (!core_.exists(who)) return std::nullopt;
  return home_of(who);
}

EffectHandle Battle::weapon_show(std::uint32_t motion) const {
  const auto it = weapon_shows_.find(motion);
  return it == weapon_shows_.end() ? nullptr : it->second;
}

void Battle::set_foe_height(std::uint32_t species, float height) {
  if (std::isfinite(height) && height > 0) foe_heights_.insert_or_assign(species, height);
}

float Battle::stand_height(const Who& who) const {
  if (!who::is_foe(who)) return PARTY_HEIGHT;
  const std::uint64_t i = who::index_of(who);
  if (i >= core_.state.foes.size()) return FOE_HEIGHT;
  const auto it = foe_heights_.find(core_.state.foes[i].species);
  return it == foe_heights_.end() ? FOE_HEIGHT : it->second;
}

void Battle::status_effect(const Who& who, std::uint32_t id) {
  auto file = effect_path(id);
  if (!file) return;
  // A foe's mark stands halfway up its model and in front of it by half its
  // size (foes are all of size 1: their records give none); the party's at
  // the chest, slightly in front.
  constexpr float FOE_SIZE = 1.0F;
  Vec3 offset{};
  if (id != 2)
    offset = who::is_foe(who) ? Vec3{0.0F, stand_height(who) * 0.5F, FOE_SIZE * 0.5F} : Vec3{0.0F, 0.8F, -0.3F};
  effects_.start(std::move(*file), "0", TiedPlace{who, offset});
}

bool Battle::play(bool confirm, float dt) {
  // A show holds the queue while it plays.
  if (advance_show(dt)) return false;
  // The wait runs down; the frame in which it runs out goes on playing, so
  // that a message holds the queue for its own time and not a frame more.
  if (wait_ > 0) {
    wait_ -= dt;
    std::size_t total = 0;
    for (const std::string& line : lines_) total += characters(line);
    if (confirm) {
      if (revealed_ < static_cast<float>(total))
        revealed_ = static_cast<float>(total);
      else
        wait_ = 0;
      return false;
    }
    if (wait_ > 0) return false;
  }
  // A fighter under way holds the queue until it arrives.
  if (!bodies_.travels.empty()) return false;
  if (core_.events.empty()) {
    std::erase_if(core_.state.pockets, [](const PocketItem& p) { return p.count == 0; });
    std::erase_if(core_.items, [](const BattleItem& i) { return i.count <= 0; });
    phase_ = std::exchange(menu_.menu_return, false) ? Phase::TacticsMenu : Phase::TopMenu;
    camera_before_.reset();
    commander_ = 0;
    command_cursor_ = 0;
    plans_.clear();
    return true;
  }
  BattleEvent event = std::move(core_.events.front());
  core_.events.pop_front();
  if (played_) played_(event);
  apply(event);
  // A level shown takes no time: the page that announces it comes in the same frame.
  if (std::holds_alternative<ev::Level>(event)) return play(false, 0.0F);
  return false;
}

void Battle::post_line(const std::string& text) {
  std::string line = text::clean(text);
  std::replace(line.begin(), line.end(), '\n', ' ');
  if (hooks_.debug) diag(fmt::format("\tcombat : {}", line));
  wait_ = static_cast<float>(characters(line)) / REVEAL_RATE + 0.45F;
  lines_.push_back(std::move(line));
  if (lines_.size() > MAX_LINES) {
    revealed_ = std::max(revealed_ - static_cast<float>(characters(lines_.front())), 0.0F);
    lines_.erase(lines_.begin());
  }
}

void Battle::apply(const BattleEvent& event) {
  std::visit(
      [&]<typename E>(const E& e) {
        if constexpr (std::is_same_v<E, ev::Clear>) {
          lines_.clear();
          revealed_ = 0;
          // A new action: fighters a show left away from their places are back there,
          if (displaced_) reset_formation();
          // and the camera glides back from the last one's shot.
          end_show_camera();
          // Each action starts at the ordinary pace.
          apply_tempo(ev::Tempo{ev::tempo::BLEND, 1.0F, TEMPO_RETURN_MS, 0});
        } else if constexpr (std::is_same_v<E, ev::Popup>) {
          popups_.push_back(FloatingNumber{e.who, e.style, e.value, 0});
          if (popups_.size() > MAX_POPUPS) popups_.erase(popups_.begin());
        } else if constexpr (std::is_same_v<E, ev::Message>) {
          post_line(e.text);
        } else if constexpr (std::is_same_v<E, ev::Motion>) {
          Body* body = nullptr;
          if (who::is_foe(e.who)) {
            if (who::index_of(e.who) < bodies_.foes.size()) body = &bodies_.foes[who::index_of(e.who)];
          } else {
            body = &bodies_.party[e.who];
          }
          if (body == nullptr) return;
          set_motion(e.who, e.name, !e.loop);
          // A waited motion holds the queue for its own length, 1.5 s at most.
          if (e.wait) wait_ = std::min(motion_ticks(e.who, e.name) / FRAMES_PER_SECOND, MAX_MOTION_WAIT);
        } else if constexpr (std::is_same_v<E, ev::Fade>) {
          if (e.foe < bodies_.foes.size()) bodies_.foes[e.foe].gone = true;
          wait_ = std::isfinite(e.seconds) ? std::max(e.seconds, 0.0F) : 0.0F;
        } else if constexpr (std::is_same_v<E, ev::Pause>) {
          wait_ = std::isfinite(e.seconds) ? std::max(e.seconds, 0.0F) : 0.0F;
        } else if constexpr (std::is_same_v<E, ev::Hp>) {
          shown_hp_[e.who] = e.hp;
          if (who::is_foe(e.who) && e.hp < 1 && who::index_of(e.who) < bodies_.foes.size())
            bodies_.foes[who::index_of(e.who)].gone = true;
        } else if constexpr (std::is_same_v<E, ev::Mp>) {
          shown_mp_[e.who] = e.mp;
        } else if constexpr (std::is_same_v<E, ev::Music>) {
          requests_.emplace_back(hero::Music{e.track});
        } else if constexpr (std::is_same_v<E, ev::Sound>) {
          sounds_.emplace_back(e.archive, e.index);
        } else if constexpr (std::is_same_v<E, ev::NewFoe>) {
          if (e.foe < bodies_.foes.size()) {
            const Place at =
                e.foe < core_.state.foes.size() ? core_.state.foes[e.foe].home : bodies_.foes[e.foe].position;
            bodies_.foes[e.foe] = Body{"appear", 0, true, 1, false, at};
          }
        } else if constexpr (std::is_same_v<E, ev::End>) {
          outcome_code_ = e.outcome;
          if (e.outcome == outcome::FLIGHT)
            for (Body& body : bodies_.foes) body.gone = true;
          phase_ = Phase::Over;
        } else if constexpr (std::is_same_v<E, ev::Effect>) {
          start_show(std::static_pointer_cast<const Show>(e.script), e.actor, e.targets);
        } else if constexpr (std::is_same_v<E, ev::Staging>) {
          // A foe's blow staged by its own show; without one it strikes where it stands.
          std::shared_ptr<const Show> show;
          if (who::is_foe(e.actor) && who::index_of(e.actor) < core_.state.foes.size())
            if (const auto it = foe_shows_.find(core_.state.foes[who::index_of(e.actor)].species);
                it != foe_shows_.end())
              show = it->second;
          if (show)
            start_show(std::move(show), e.actor, e.targets);
          else
            apply(ev::Motion{e.actor, "attack1a", false, false});
        } else if constexpr (std::is_same_v<E, ev::Mark>) {
          status_effect(e.who, e.effect);
        } else if constexpr (std::is_same_v<E, ev::Tempo>) {
          apply_tempo(e);
        } else if constexpr (std::is_same_v<E, ev::Move>) {
          Body* body = bodies_.find(e.who);
          const bool finite = std::isfinite(e.to[0]) && std::isfinite(e.to[1]) && std::isfinite(e.to[2]);
          if (body == nullptr || !finite) return;
          const float seconds = std::isfinite(e.seconds) ? std::max(e.seconds, 0.0F) : 0.0F;
          bodies_.travels.push_back(Travel{e.who, body->position, e.to, seconds, 0});
          if (who::is_foe(e.who)) return;
          // The party turns and runs there; back home it stands and faces the foes.
          const float dx = e.to[0] - body->position[0];
          const float dz = e.to[2] - body->position[2];
          if (std::hypot(dx, dz) > 0.1F) {
            body->facing = std::atan2(dx, dz);
            *body = Body{"run", 0, false, body->fade, body->gone, body->position, body->facing};
          }
          if (e.to == home_of(e.who)) {
            // The camera no longer follows a fighter on its way home: the blow's view holds.
            if (camera_.subject == e.who) camera_.subject.reset();
            core_.events.push_front(ev::FaceFront{e.who});
            core_.events.push_front(ev::Motion{e.who, "stand", false, true});
          }
        } else if constexpr (std::is_same_v<E, ev::FaceFront>) {
          if (Body* body = bodies_.find(e.who); body != nullptr && !who::is_foe(e.who)) body->facing = FACING_FOES;
        } else if constexpr (std::is_same_v<E, ev::WideView>) {
          std::vector<Vec3> places;
          for (const Who& w : party())
            if (const Body* body = bodies_.find(w)) places.push_back(body->position);
          camera_before_.reset();
          idle_view(camera_, places);
        } else if constexpr (std::is_same_v<E, ev::Camera>) {
          take_event_shot(e);
        } else if constexpr (std::is_same_v<E, ev::Ask>) {
          menu_.arg = {0, 0};
          phase_ = Phase::YesNo;
        } else if constexpr (std::is_same_v<E, ev::Level>) {
          shown_level_[e.who] = e.level;
        }
      },
      event);
}

std::uint32_t Battle::shown_level(const Who& who) const {
  if (const auto it = shown_level_.find(who); it != shown_level_.end()) return it->second;
  const Fighter* f = core_.member(who);
  return f != nullptr ? f->level : 0;
}

std::vector<hero::BattleRequest> Battle::take_requests() { return std::exchange(requests_, {}); }

std::vector<hero::BattleEffect> Battle::take_sounds() {
  std::vector<hero::BattleEffect> out;
  for (; sounds_taken_ < sounds_.size(); ++sounds_taken_) {
    const auto& [archive, index] = sounds_[sounds_taken_];
    out.push_back({core::saturating_cast<std::uint32_t>(archive), core::saturating_cast<std::uint32_t>(index)});
  }
  return out;
}

const std::vector<std::string>& Battle::menu_labels(MenuList list) const {
  auto& shown = menu_lists_[static_cast<std::size_t>(list)];
  if (!shown) {
    shown.emplace();
    const auto add = [&](std::span<const MenuLabel> labels) {
      for (const MenuLabel& l : labels) shown->push_back(label(l.number, l.fallback));
    };
    switch (list) {
      case MenuList::Top: add(TOP_LABELS); break;
      case MenuList::Tactics: add(TACTICS_LABELS); break;
      case MenuList::Command: add(COMMAND_LABELS); break;
    }
  }
  return *shown;
}

View Battle::view() const {
  View v;
  v.phase = phase_;
  v.lines = lines_;
  v.revealed = static_cast<std::size_t>(revealed_);
  v.popups = popups_;
  // Only the commanding phases name the fighter being commanded.
  const bool commanding = phase_ >= Phase::Command && phase_ <= Phase::FriendTarget;
  if (commanding) v.acting = commander();
  // The entries of the list that takes the presses.
  switch (phase_) {
    case Phase::TopMenu:
      v.entries = menu_labels(MenuList::Top);
      v.cursor = top_cursor_;
      break;
    case Phase::TacticsMenu:
      v.entries = menu_labels(MenuList::Tactics);
      v.cursor = menu_.tactics;
      break;
    case Phase::Command:
      if (v.acting) {
        if (const Fighter* f = core_.member(*v.acting)) v.title = f->name;
      }
      v.entries = menu_labels(MenuList::Command);
      v.cursor = command_cursor_;
      break;
    case Phase::FoeTarget: {
      const auto living = living_foes();
      for (std::size_t i = 0; i < living.size(); ++i) {
        v.entries.push_back(core_.state.foes[living[i]].name);
        if (living[i] == foe_cursor_) v.cursor = i;
      }
      break;
    }
    case Phase::SkillList:
      for (const ActionRecord& a : skill_entries()) v.entries.push_back(text::clean(a.name));
      v.cursor = menu_.skill;
      break;
    case Phase::ItemList:
      for (const std::size_t i : commander_items()) v.entries.push_back(text::clean(core_.items[i].noun.name));
      v.cursor = menu_.item;
      break;
    case Phase::FriendTarget:
      for (const Who& w : friend_choices())
        if (const Fighter* f = core_.member(w)) v.entries.push_back(f->name);
      v.cursor = menu_.friend_at;
      break;
    default: break;
  }
  for (std::size_t i = 0; i < core_.state.foes.size(); ++i)
    if (i < bodies_.foes.size() && bodies_.foes[i].fade > 0)
      v.foes.emplace_back(core_.state.foes[i].name, bodies_.foes[i].fade);
  std::vector<Vec3> bodies;
  for (const Who& w : core_.state.party) {
    if (who::is_ally(w)) continue;
    const auto body = bodies_.party.find(w);
    bodies.push_back(body != bodies_.party.end() ? body->second.position : Place{});
  }
  v.eye = battle_eye(camera_, eye_env_, bodies);
  for (const Who& w : party()) {
    if (const Fighter* f = core_.member(w)) {
      const auto hp = shown_hp_.find(w);
      const auto mp = shown_mp_.find(w);
      v.party.emplace_back(f->name, hp != shown_hp_.end() ? hp->second : f->hp,
                           mp != shown_mp_.end() ? mp->second : f->mp);
    }
  }
  return v;
}

}  // namespace lumo::battle
