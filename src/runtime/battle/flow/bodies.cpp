#include "runtime/battle/flow/bodies.hpp"

#include <algorithm>
#include <bit>
#include <climits>
#include <cmath>
#include <cstdio>

#include <fmt/format.h>

#include "core/checked.hpp"
#include "core/utf8.hpp"
#include "runtime/battle/flow/condition.hpp"
#include "runtime/battle/flow/flow.hpp"
#include "runtime/battle/flow/flow_detail.hpp"
#include "runtime/battle/flow/menus.hpp"
#include "runtime/battle/flow/show_camera.hpp"
#include "runtime/battle/flow/show_names.hpp"
#include "runtime/battle/rules/shared_steps.hpp"
#include "runtime/text/layout.hpp"

namespace lumo::battle {

using namespace detail;

Body* Bodies::find(const Who& w) {
  if (who::is_foe(w)) {
    const std::uint64_t i = who::index_of(w);
    return i < foes.size() ? &foes[i] : nullptr;
  }
  const auto it = party.find(w);
  return it != party.end() ? &it->second : nullptr;
}

const Body* Bodies::find(const Who& w) const { return const_cast<Bodies*>(this)->find(w); }

void Bodies::advance(float dt, const BattleCore& core, const MotionBook& motions) {
  const float frames = dt * FRAMES_PER_SECOND;
  // A motion played once turns back to "stand" at its own end.
  const auto settle = [&](const Who& who, Body& body, bool standing) {
    body.time += frames;
    if (body.once && body.time >= motions.ticks(who, body.motion, core.state.foes) && standing)
      body = Body{"stand", 0, false, body.fade, body.gone, body.position, body.facing};
  };
  for (std::size_t i = 0; i < foes.size(); ++i) {
    Body& body = foes[i];
    settle(who::foe(i), body, core.state.foes[i].hp > 0 && !body.gone);
    if (body.gone) body.fade = std::max(body.fade - 2.0F * dt, 0.0F);
  }
  for (auto& [w, body] : party) {
    const Fighter* f = core.member(w);
    settle(w, body, f == nullptr || f->hp > 0);
  }
}

void Bodies::travel(float dt) {
  for (Travel& t : travels) {
    t.elapsed += dt;
    Body* body = find(t.who);
    if (body == nullptr) continue;
    const float k = std::clamp(t.elapsed / std::max(t.seconds, 0.001F), 0.0F, 1.0F);
    for (std::size_t i = 0; i < 3; ++i) body->position[i] = t.from[i] + (t.to[i] - t.from[i]) * k;
  }
  std::erase_if(travels, [](const Travel& t) { return !(t.elapsed < t.seconds); });
}

void Bodies::hide(const Who& who, bool hide) {
  const auto at = std::find_if(hidden.begin(), hidden.end(), [&](const Who& w) { return same_fighter(w, who); });
  if (hide && at == hidden.end()) hidden.push_back(who);
  if (!hide && at != hidden.end()) hidden.erase(at);
}

bool Bodies::is_hidden(const Who& who) const {
  return std::any_of(hidden.begin(), hidden.end(), [&](const Who& w) { return same_fighter(w, who); });
}

bool Bodies::hides_hero() const {
  return std::any_of(hidden.begin(), hidden.end(), [](const Who& w) { return who::is_hero(w); });
}

void MotionBook::know(const Show& show) {
  if (known_effects_.empty())
    for (std::int64_t id = 1; id <= 36; ++id)
      if (auto file = status_effect_file(id)) known_effects_.insert(std::move(*file));
  known_effects_.insert(show.effects.begin(), show.effects.end());
  for (const std::string& path : show.charas)
    if (auto name = chara_name(path)) charas_.insert(std::move(*name));
}

void MotionBook::set_party(Ticks ticks) {
  for (const auto& [name, length] : chara_ticks_) ticks.try_emplace(name, length);
  party_ = std::move(ticks);
}

void MotionBook::lend_cut(const Ticks& motions) {
  for (const auto& [name, length] : motions) cut_motions_.insert(name);
}

void MotionBook::lend_chara(std::string_view name, const Ticks& motions) {
  lent_charas_.emplace(name);
  Ticks cut;
  for (const auto& [motion, length] : motions) cut.emplace(fmt::format("{}/{}", name, motion), length);
  for (const auto& [key, length] : cut) {
    chara_ticks_.insert_or_assign(key, length);
    party_.insert_or_assign(key, length);
  }
  lend_cut(cut);
}

float MotionBook::ticks(const Who& who, std::string_view motion, std::span<const Foe> foes) const {
  const Ticks* table = &party_;
  if (who::is_foe(who)) {
    const std::uint64_t i = who::index_of(who);
    if (i >= foes.size()) return DEFAULT_MOTION_TICKS;
    const auto it = foe_.find(foes[i].species);
    if (it == foe_.end()) return DEFAULT_MOTION_TICKS;
    table = &it->second;
  }
  const auto it = table->find(motion);
  return it != table->end() && std::isfinite(it->second) ? std::max(it->second, 1.0F) : DEFAULT_MOTION_TICKS;
}

// ---- The battle's side -------------------------------------------------------

void Battle::set_hidden(const Who& who, bool hidden) { bodies_.hide(who, hidden); }

bool Battle::is_hidden(const Who& who) const { return bodies_.is_hidden(who); }

bool Battle::hides_hero() const { return bodies_.hides_hero(); }

void Battle::set_party_motions(MotionTicks ticks) { motions_.set_party(std::move(ticks)); }

void Battle::lend_cut_motions(const MotionTicks& motions) { motions_.lend_cut(motions); }

void Battle::lend_chara_motions(std::string_view name, const MotionTicks& motions) {
  motions_.lend_chara(name, motions);
}

float Battle::motion_ticks(const Who& who, std::string_view motion) const {
  return motions_.ticks(who, motion, core_.state.foes);
}

// The battle as a running show sees it. Foes are all of one size and width:
// the monster records give neither.
class Battle::ShowStageOf final : public ShowStage {
 public:
  explicit ShowStageOf(Battle& b) : b_(b) {}

  bool exists(const Who& w) const override { return body(w) != nullptr; }
  Vec3 position(const Who& w) const override {
    const Body* body_of = body(w);
    return body_of != nullptr ? body_of->position : Vec3{};
  }
  Vec3 home(const Who& w) const override {
    const auto it = b_.show_homes_.find(w);
    return it != b_.show_homes_.end() ? it->second : position(w);
  }
  float facing(const Who& w) const override {
    const Body* body_of = body(w);
    return body_of != nullptr && !who::is_foe(w) ? body_of->facing : 0.0F;
  }
  void place(const Who& w, const Vec3& at) override {
    if (Body* body_of = body(w);
        body_of != nullptr && std::isfinite(at[0]) && std::isfinite(at[1]) && std::isfinite(at[2]))
      body_of->position = at;
  }
  void face(const Who& w, float facing) override {
    if (Body* body_of = body(w); body_of != nullptr && !who::is_foe(w) && std::isfinite(facing))
      body_of->facing = facing;
  }
  void set_motion(const Who& w, std::string_view name, bool once) override { b_.set_motion(w, name, once); }
  float motion_seconds(const Who& w) const override {
    const Body* body_of = body(w);
    return body_of != nullptr ? b_.motion_ticks(w, body_of->motion) / FRAMES_PER_SECOND : MISSING_MOTION_SECONDS;
  }
  std::optional<float> motion_progress(const Who& w) const override {
    const Body* body_of = body(w);
    if (body_of == nullptr || !body_of->once) return std::nullopt;
    return std::clamp(body_of->time / b_.motion_ticks(w, body_of->motion), 0.0F, 1.0F);
  }
  std::vector<Who> party() const override {
    std::vector<Who> list;
    for (const Who& w : b_.party())
      if (b_.bodies_.party.contains(w)) list.push_back(w);
    return list;
  }
  std::vector<Who> foes(bool standing) const override {
    std::vector<Who> list;
    if (standing) {
      for (const std::uint64_t i : b_.living_foes()) list.push_back(who::foe(i));
    } else {
      for (std::size_t i = 0; i < b_.bodies_.foes.size(); ++i) list.push_back(who::foe(i));
    }
    return list;
  }
  float size(const Who& w) const override { return who::is_foe(w) ? 1.0F : 1.6F; }
  float width(const Who& w) const override { return who::is_foe(w) ? FOE_REACH : PARTY_REACH; }
  std::optional<float> ground(float, float) const override { return std::nullopt; }
  void sound(std::uint64_t archive, std::uint64_t index) override { b_.sounds_.emplace_back(archive, index); }
  void hit(const HitCue& cue) override { b_.play_hit(cue); }
  void set_hidden(const Who& w, bool hidden) override { b_.set_hidden(w, hidden); }
  bool lines_pending() const override {
    std::size_t total = 0;
    for (const std::string& line : b_.lines_) total += characters(line);
    return b_.revealed_ < static_cast<float>(total);
  }
  SceneEffects* effects() override { return &b_.effects_; }
  bool effect_loaded(std::string_view name) const override { return b_.motions_.effect_loaded(name); }
  std::optional<std::string> effect_path(std::int64_t id) const override { return b_.effect_path(id); }
  void set_displaced(bool displaced) override { b_.displaced_ = displaced; }
  std::optional<SpecialModel>* special() override { return &b_.special_; }
  SceneLight* light() override { return &b_.light_; }
  void set_menu_hold(bool hold) override { b_.menu_hold_ = hold; }
  bool motion_folder_known(std::string_view name) const override { return b_.chara_lent(name); }
  bool has_cut_motion(std::string_view name) const override { return b_.motions_.cut_motions().contains(name); }
  bool camera_debug() const override { return b_.hooks_.debug_camera; }
  void camera_note(std::string_view line) const override { b_.diag(line); }

 private:
  Body* body(const Who& w) const { return b_.bodies_.find(w); }

  Battle& b_;
};

void Battle::set_motion(const Who& w, std::string_view name, bool once) {
  Body* body = bodies_.find(w);
  if (body == nullptr) return;
  // A fallen foe keeps falling.
  if (who::is_foe(w) && body->gone) return;
  std::string motion(name);
  // The hero and the companions cast with the first casting motion their models have.
  if (motion == "magic" && (who::is_hero(w) || who::is_mate(w)))
    for (const std::string_view cast : {"magic", "magic1", "magic_in"})
      if (motions_.party_has(cast)) {
        motion = cast;
        break;
      }
  body->motion = std::move(motion);
  body->time = 0;
  body->once = once;
}

void Battle::reset_formation() {
  displaced_ = false;
  for (const Who& w : party())
    if (Body* body = bodies_.find(w)) {
      body->position = home_of(w);
      body->facing = FACING_FOES;
    }
  for (std::size_t i = 0; i < bodies_.foes.size() && i < core_.state.foes.size(); ++i)
    bodies_.foes[i].position = core_.state.foes[i].home;
}

std::optional<std::string> Battle::effect_path(std::int64_t id) const {
  if (const auto it = effect_paths_.find(id); it != effect_paths_.end()) return it->second;
  return status_effect_file(id);
}

void Battle::set_missing_effect(std::string name) { motions_.set_missing(std::move(name)); }

std::optional<hero::HeroBody> Battle::hero_body() const {
  const auto body = bodies_.party.find(who::hero());
  if (body == bodies_.party.end()) return std::nullopt;
  const Place& p = body->second.position;
  return hero::HeroBody{
      {p[0], p[1], p[2]}, body->second.facing, body->second.motion, body->second.time, body->second.once};
}

void Battle::take_event_shot(const ev::Camera& shot) {
  const ShowStageOf stage(*this);
  std::vector<Who> targets;
  if (shot.target) targets.push_back(*shot.target);
  // The shot lasts the action: the next one starts from the view before it.
  if (!camera_before_) camera_before_ = camera_;
  take_shot(camera_, ShotCast{stage, shot.actor, targets}, shot.shot, 0.0F, 1.8F);
  // From there the camera follows the actor to its target.
  camera_.to_orbit();
  camera_.subject = shot.actor;
}

bool Battle::advance_show(float dt) {
  if (!show_) return false;
  ShowStageOf stage(*this);
  show_->advance(stage, camera_, dt);
  if (!show_->over()) return true;
  show_.reset();
  show_homes_.clear();
  end_show_camera();
  apply_tempo(ev::Tempo{ev::tempo::BLEND, 1.0F, TEMPO_RETURN_MS, 0});
  return false;
}

void Battle::missing_show(const ShowRead& read, const std::string& what) {
  if (read && !hooks_.debug) return;
  const std::string line = read ? fmt::format("combat : spectacle {} introuvable : coups ordinaires", what)
                                : fmt::format("combat : {} : coups ordinaires", read.error().to_string());
  if (shows_missing_.insert(line).second) diag(line);
}

void Battle::load_shows(const BattleData& data, std::span<const std::uint32_t> numbers) {
  for (const std::uint32_t number : numbers) {
    if (!shows_sought_.insert(number).second) continue;
    ShowRead read = data.action_show(number);
    if (read && *read) {
      motions_.know(**read);
      core_.effects.emplace(static_cast<std::int32_t>(number), std::make_shared<const Show>(std::move(**read)));
    } else {
      missing_show(read, fmt::format("de l'action {}", number));
    }
  }
}

void Battle::start_show(std::shared_ptr<const Show> show, const Who& actor,
                        std::vector<std::pair<Who, std::uint8_t>> targets) {
  if (!show) {
    // A handle that holds no show: the blow plays as a plain one.
    apply(ev::Motion{actor, "magic", true, false});
    return;
  }
  if (hooks_.debug) {
    const auto loaded = std::count_if(show->effects.begin(), show->effects.end(),
                                      [&](const std::string& name) { return motions_.effect_loaded(name); });
    diag(fmt::format("combat : script ({} commandes, effets chargés {}/{})", show->commands.size(), loaded,
                     show->effects.size()));
  }
  // Fighters a show left lined up or face to face stand at their places again.
  if (displaced_) reset_formation();
  show_homes_.clear();
  for (const auto& [w, body] : bodies_.party) show_homes_[w] = body.position;
  for (std::size_t i = 0; i < bodies_.foes.size(); ++i)
    show_homes_[who::foe(i)] = i < core_.state.foes.size() ? core_.state.foes[i].home : bodies_.foes[i].position;
  if (!camera_before_) camera_before_ = camera_;
  // Each show starts in white light; its command 116 colours it.
  light_.color = {1, 1, 1};
  const bool guarded =
      !targets.empty() && std::any_of(core_.defenders.begin(), core_.defenders.end(),
                                      [&](const Who& w) { return same_fighter(w, targets.front().first); });
  show_.emplace(std::move(show), actor, std::move(targets), guarded);
}

void Battle::end_show_camera() {
  if (!camera_before_) return;
  // The camera glides back to where it stood before the show; its chase
  // counts and its generator go on.
  BattleCamera back = *std::exchange(camera_before_, std::nullopt);
  back.smoothed_view = camera_.smoothing ? camera_.smoothed_view : camera_.view();
  back.smoothing = true;
  back.chases = camera_.chases;
  back.uncut = camera_.uncut;
  back.scene_rng = camera_.scene_rng;
  camera_ = back;
}

void Battle::play_hit(const HitCue& cue) {
  // The target flinches, dodges or guards; the hit is heard with it.
  const bool missed = cue.mark == 2;
  const bool guarding = std::any_of(core_.defenders.begin(), core_.defenders.end(),
                                    [&](const Who& w) { return same_fighter(w, cue.target); });
  ShowStageOf(*this).set_motion(cue.target, missed ? "sake" : guarding ? "guard" : "damage", true);
  if (!missed) {
    const auto bank = cue.bank ? static_cast<std::uint64_t>(*cue.bank) : SHOW_SOUND_BANK;
    sounds_.emplace_back(bank, 31U + 8U * std::min<std::uint64_t>(cue.mark, 1U));
  }
  // The target's number and hit points show on the frame of the hit, not
  // after the show: the first of each waiting for it in this action is taken.
  bool number = false;
  bool points = false;
  for (auto it = core_.events.begin(); it != core_.events.end() && !(number && points);) {
    if (std::holds_alternative<ev::Effect>(*it) || std::holds_alternative<ev::Staging>(*it) ||
        std::holds_alternative<ev::Clear>(*it))
      break;
    const auto* popup = std::get_if<ev::Popup>(&*it);
    const auto* hp = std::get_if<ev::Hp>(&*it);
    const bool take = (popup != nullptr && !number && same_fighter(popup->who, cue.target)) ||
                      (hp != nullptr && !points && same_fighter(hp->who, cue.target));
    if (!take) {
      ++it;
      continue;
    }
    (popup != nullptr ? number : points) = true;
    BattleEvent event = std::move(*it);
    it = core_.events.erase(it);
    if (played_) played_(event);
    apply(event);
  }
}

}  // namespace lumo::battle
