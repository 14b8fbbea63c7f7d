/*
 * Moves the fighters' bodies through a battle and plays the shows and hits that act on them.
 * Bodies holds positions, motions and who is hidden, MotionBook how long each motion lasts, and
 * ShowStageOf gives a running show its access to both. A show starts in start_show and runs
 * through advance_show, which moves its commands on and then plays the hits they queued, one after
 * another. The view from before the show is saved at its start and given back at its end.
 */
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

// Foes are found by index and the party by key; an unknown fighter gives null. The pointer leads
// into the container, so it must not be kept across a change of the foes or the party.
Body* Bodies::find(const Who& w) {
  if (who::is_foe(w)) {
    const std::uint64_t i = who::index_of(w);
    return i < foes.size() ? &foes[i] : nullptr;
  }
  const auto it = party.find(w);
  return it != party.end() ? &it->second : nullptr;
}

// Casting const away is sound because the other overload changes nothing.
const Body* Bodies::find(const Who& w) const { return const_cast<Bodies*>(this)->find(w); }

// Each foe body is matched by index to the foe in the core's state, so there must be no more
// bodies than foes.
void Bodies::advance(float dt, const BattleCore& core, const MotionBook& motions) {
  const float frames = dt * FRAMES_PER_SECOND;
  // A motion played once turns back to "stand" at its own end.
  const auto settle = [&](const Who& who, Body& body, bool standing) {
    body.time += frames;
    // A looping motion is left alone, and so is a fighter that is down: it stays in the last
    // motion it played. The replacement carries over fade, place and facing, so only the motion
    // and its clock start afresh.
    if (body.once && body.time >= motions.ticks(who, body.motion, core.state.foes) && standing)
      body = Body{"stand", 0, false, body.fade, body.gone, body.position, body.facing};
  };
  for (std::size_t i = 0; i < foes.size(); ++i) {
    Body& body = foes[i];
    settle(who::foe(i), body, core.state.foes[i].hp > 0 && !body.gone);
    // A gone foe fades by 2 per second, so from 1 it vanishes in half a second.
    if (body.gone) body.fade = std::max(body.fade - 2.0F * dt, 0.0F);
  }
  for (auto& [w, body] : party) {
    const Fighter* f = core.member(w);
    // A party member unknown to the core counts as standing.
    settle(w, body, f == nullptr || f->hp > 0);
  }
}

void Bodies::travel(float dt) {
  for (Travel& t : travels) {
    // Time passes even for a fighter without a body, so such a travel still ends.
    t.elapsed += dt;
    Body* body = find(t.who);
    if (body == nullptr) continue;
    // The floor on the duration avoids a division by zero, and the clamp makes the last step land
    // exactly on the destination. With 0.25 of 1 second gone, a way from 0 to 4 stands at 1.
    const float k = std::clamp(t.elapsed / std::max(t.seconds, 0.001F), 0.0F, 1.0F);
    for (std::size_t i = 0; i < 3; ++i) body->position[i] = t.from[i] + (t.to[i] - t.from[i]) * k;
  }
  // Written as "not less" so that a travel whose time is not a number is dropped as well and does
  // not stay forever.
  std::erase_if(travels, [](const Travel& t) { return !(t.elapsed < t.seconds); });
}

// Hiding twice adds a single entry and showing a visible fighter does nothing, so one call to show
// undoes any number of calls to hide.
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

// Notes the effects and character folders a show names, so that they can be asked for later. The
// files of status effects 1 to 36 join the set on the first call, while it is still empty.
void MotionBook::know(const Show& show) {
  if (known_effects_.empty())
    for (std::int64_t id = 1; id <= 36; ++id)
      if (auto file = status_effect_file(id)) known_effects_.insert(std::move(*file));
  known_effects_.insert(show.effects.begin(), show.effects.end());
  for (const std::string& path : show.charas)
    if (auto name = chara_name(path)) charas_.insert(std::move(*name));
}

void MotionBook::set_party(Ticks ticks) {
  // Lengths lent by characters are carried into the new table, since replacing it would lose them.
  // Where both have the same name, the new table's own length stays.
  for (const auto& [name, length] : chara_ticks_) ticks.try_emplace(name, length);
  party_ = std::move(ticks);
}

void MotionBook::lend_cut(const Ticks& motions) {
  // The names alone are kept here; the lengths are not.
  for (const auto& [name, length] : motions) cut_motions_.insert(name);
}

// Lent motions are filed as "name/motion", so two characters may have motions of the same name.
// They go both to chara_ticks_, which survives a later set_party, and to the table in use, where
// they replace an entry of the same name.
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

// Party members share one table and foes have one for each species. A missing foe, species or
// motion gives the default length.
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
  // The result is finite and at least 1, so callers can divide by it.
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
  // Homes are recorded while a show runs; for a fighter without one, where it stands now is its
  // home.
  Vec3 home(const Who& w) const override {
    const auto it = b_.show_homes_.find(w);
    return it != b_.show_homes_.end() ? it->second : position(w);
  }
  float facing(const Who& w) const override {
    const Body* body_of = body(w);
    // Foes have no facing of their own here: they read as 0, and face leaves them unchanged.
    return body_of != nullptr && !who::is_foe(w) ? body_of->facing : 0.0F;
  }
  // One coordinate that is not finite rejects the whole place, and the body stays where it was.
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
    // A looping motion has no progress, so a show cannot wait on its end by this value.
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
    // Standing foes come from the living ones; otherwise the fallen are listed too.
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
  // The hit is queued, not played: play_step takes it up once the hits before it are done.
  void hit(const HitCue& cue) override { b_.steps_.push_back(ScriptStep{cue}); }
  bool hits_pending() const override { return !b_.steps_.empty(); }
  void set_hidden(const Who& w, bool hidden) override { b_.set_hidden(w, hidden); }
  // The count runs over all lines together: lines of 10 and 5 characters are pending until 15 are
  // revealed.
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
  std::optional<float> special_progress() const override {
    const auto& special = b_.special_;
    if (!special || special->motion.empty()) return std::nullopt;
    // A cut-in's rig knows its motion's length; another special model's motion lasts SPECIAL_MOTION_FRAMES.
    float ticks = SPECIAL_MOTION_FRAMES;
    // The rig's length counts only if it belongs to this very model and motion. Speed shortens it:
    // length 60 at speed 2 lasts 30 ticks.
    if (const auto& rig = b_.cut_rig_; rig && rig->model == special->model && rig->motion == special->motion)
      ticks = rig->length / std::max(rig->speed, 0.01F);
    return ticks > 0.0F ? std::clamp(special->time / ticks, 0.0F, 1.0F) : 1.0F;
  }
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

// Starts a motion from its beginning, even when the fighter is already in it.
void Battle::set_motion(const Who& w, std::string_view name, bool once) {
  Body* body = bodies_.find(w);
  if (body == nullptr) return;
  // A fallen foe keeps falling.
  if (who::is_foe(w) && body->gone) return;
  // If the party table has none of the three casting motions, the name stays "magic" and plays for
  // the default length.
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

// Puts the party and the foes back at their places at once, without a glide. Facing is reset for
// the party alone.
void Battle::reset_formation() {
  displaced_ = false;
  for (const Who& w : party())
    if (Body* body = bodies_.find(w)) {
      body->position = home_of(w);
      body->facing = FACING_FOES;
    }
  // Both bounds are checked because the two lists may differ in length.
  for (std::size_t i = 0; i < bodies_.foes.size() && i < core_.state.foes.size(); ++i)
    bodies_.foes[i].position = core_.state.foes[i].home;
}

std::optional<std::string> Battle::effect_path(std::int64_t id) const {
  // A path registered for this id goes before the status effect file of the same number.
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
  // With no show running, the stage lent to the shot gives current positions as homes, apart from
  // homes already recorded.
  take_shot(camera_, ShotCast{stage, shot.actor, targets}, shot.shot, 0.0F, 1.8F);
  // From there the camera follows the actor to its target.
  camera_.to_orbit();
  camera_.subject = shot.actor;
}

// Gives true while the show or one of its hits is still playing. The commands move on first, so a
// hit queued in this step can begin in the same step.
bool Battle::advance_show(float dt) {
  if (!show_) return false;
  ShowStageOf stage(*this);
  show_->advance(stage, camera_, dt);
  // Seconds become milliseconds here, the unit of the hits' moments.
  const bool stepping = play_step(dt * 1000.0F, show_->over());
  // Commands that are over do not end the show while hits wait: closing it early would drop their
  // effects, which need show_.
  if (!show_->over() || stepping) return true;
  // A cut-in's view ends the run as a free eye where it stood.
  if (camera_.fixed) {
    // The view is copied out before the camera is reset, then set again as a free eye. It is what
    // remains if end_show_camera finds no saved view.
    const CameraView at = camera_.fixed_view;
    reset_camera(camera_);
    camera_.free_eye = true;
    camera_.eye = at.eye;
    camera_.target = at.target;
    camera_.rig_offset = {};
    camera_.rig_yaw = 0;
  }
  cut_rig_.reset();
  show_.reset();
  show_homes_.clear();
  end_show_camera();
  apply_tempo(ev::Tempo{ev::tempo::BLEND, 1.0F, TEMPO_RETURN_MS, 0});
  return false;
}

void Battle::missing_show(const ShowRead& read, const std::string& what) {
  // An absent file is ordinary and is noted when debugging only, but an unreadable one is reported
  // in either case.
  if (read && !hooks_.debug) return;
  const std::string line = read ? fmt::format("combat : spectacle {} introuvable : coups ordinaires", what)
                                : fmt::format("combat : {} : coups ordinaires", read.error().to_string());
  // The set lets each message through once, however often its show is asked for.
  if (shows_missing_.insert(line).second) diag(line);
}

void Battle::load_shows(const BattleData& data, std::span<const std::uint32_t> numbers) {
  for (const std::uint32_t number : numbers) {
    // The number is marked before reading, so a show that failed is not sought again.
    if (!shows_sought_.insert(number).second) continue;
    ShowRead read = data.action_show(number);
    if (read && *read) {
      // The motion book must read the show first, because the next line moves its contents away.
      motions_.know(**read);
      core_.effects.emplace(static_cast<std::int32_t>(number), std::make_shared<const Show>(std::move(**read)));
    } else {
      missing_show(read, fmt::format("de l'action {}", number));
    }
  }
}

// Prepares the stage, the light and the camera for a show and then puts it in place; advance_show
// does the playing. With debugging on, it first notes how many of the show's effects are loaded.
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
  // Homes are taken after the formation reset, so a place left over from an earlier show does not
  // become one. A foe's home comes from the battle's state, or from its body if the state lacks
  // it.
  show_homes_.clear();
  for (const auto& [w, body] : bodies_.party) show_homes_[w] = body.position;
  for (std::size_t i = 0; i < bodies_.foes.size(); ++i)
    show_homes_[who::foe(i)] = i < core_.state.foes.size() ? core_.state.foes[i].home : bodies_.foes[i].position;
  // A view saved earlier is kept: when several shows or shots follow one another, the camera
  // returns to where it stood before the first.
  if (!camera_before_) camera_before_ = camera_;
  // Each show starts in white light; its command 116 colours it.
  light_.color = {1, 1, 1};
  // Only the first target decides whether the show counts as guarded. This is settled before the
  // targets are moved into the show below.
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
  // The glide starts from what is on screen: the smoothed view if the camera was smoothing,
  // otherwise its plain one.
  back.smoothed_view = camera_.smoothing ? camera_.smoothed_view : camera_.view();
  back.smoothing = true;
  back.chases = camera_.chases;
  back.uncut = camera_.uncut;
  back.scene_rng = camera_.scene_rng;
  camera_ = back;
}

// Plays the hit at the head of the queue: effect, sound and blow each fire once when their moment
// comes. Gives true while hits remain. A long frame can fire all three in one call, in this order.
bool Battle::play_step(float ms, bool commands_over) {
  if (steps_.empty()) return false;
  ScriptStep& step = steps_.front();
  // Time that is not a number or runs backwards counts as 0, and a long frame is cut to
  // MAX_SHOW_STEP_MS.
  step.elapsed += std::min(std::isfinite(ms) ? std::max(ms, 0.0F) : 0.0F, MAX_SHOW_STEP_MS);
  const std::array<float, 4>& at = step.cue.settings.floats;  // effect, sound, hit, tail
  // A moment that is not finite is due at once, so it cannot block the queue.
  const auto due = [&](float moment) { return step.elapsed >= (std::isfinite(moment) ? moment : 0.0F); };
  if (!step.effect_done && due(at[0])) {
    step.effect_done = true;
    step_effect(step.cue);
  }
  if (!step.sound_done && due(at[1])) {
    step.sound_done = true;
    // The show's hit bank and the cue's own sound.
    if (step.cue.bank && *step.cue.bank >= 0 && step.cue.settings.pair[1] >= 0)
      sounds_.emplace_back(static_cast<std::uint64_t>(*step.cue.bank),
                           static_cast<std::uint64_t>(step.cue.settings.pair[1]));
  }
  if (!step.hit_done && due(at[2])) {
    step.hit_done = true;
    step_hit(step.cue);
  }
  // The last hit skips its tail once the commands are over, since no other hit waits for it. With
  // moments 0, 100 and 200 and a tail of 300, a hit ends at 500, but the last one at 200.
  const bool last = commands_over && steps_.size() == 1;
  const float end = std::max({at[0], at[1], at[2], 0.0F}) + (last ? 0.0F : std::max(at[3], 0.0F));
  if (step.effect_done && step.sound_done && step.hit_done && step.elapsed >= end) steps_.pop_front();
  return !steps_.empty();
}

// Shows the hit's effect on the target, tied to it with an offset. A cue that names an effect
// number uses the show's effect of that number; otherwise the common spark plays. Nothing is shown
// if the target has no body or the show has ended.
void Battle::step_effect(const HitCue& cue) {
  const HitSettings& s = cue.settings;
  const Who& target = cue.target;
  const Body* body = bodies_.find(target);
  if (body == nullptr || !show_) return;
  const bool foe = who::is_foe(target);
  // Foes are all of one size: their records give none.
  constexpr float FOE_SIZE = 1.0F;
  const float height = foe ? stand_height(target) : PARTY_HEIGHT;
  const Body* actor = bodies_.find(show_->actor());
  // The way from the target toward the actor, on the ground.
  Vec3 toward{0.0F, 0.0F, foe ? 1.0F : -1.0F};
  // If the two stand on the same spot or the actor has no body, the default direction stays: +z
  // from a foe, -z from the party.
  if (actor != nullptr) {
    const float dx = actor->position[0] - body->position[0];
    const float dz = actor->position[2] - body->position[2];
    if (const float n = std::hypot(dx, dz); n > 0.0001F) toward = {dx / n, 0.0F, dz / n};
  }
  if (s.value && *s.value >= 0) {
    // The effect the show named with this number, as the cue places it.
    if (cue.mark == 2 || cue.mark == 4) return;
    const auto named = show_->effect_names().find(*s.value);
    if (named == show_->effect_names().end() || !motions_.effect_loaded(named->second)) return;
    Vec3 offset{};
    if (s.flag) offset[1] = foe ? height * 0.5F : PARTY_MIDDLE;
    float scale = 1.0F;
    if (foe && s.kind) {
      const auto& [mode, a, b] = *s.kind;
      if (mode == 1) {
        scale = FOE_SIZE;  // the foe's smaller, larger, mean, first and second sizes are all one
        if (b > 0.0F) scale = std::min(scale, b);
      } else if (mode == 0) {
        // The part of the size above a is scaled by b: with a 0.5 and b 0.5, size 1 gives 0.75. A
        // size not above a is kept whole.
        scale = FOE_SIZE > a ? a + (FOE_SIZE - a) * b : FOE_SIZE;
      }
    }
    if (foe && s.quad) {
      const auto& [mode, a, b, c] = *s.quad;
      Vec3 shift{};
      if (mode == 2) {
        // Beyond size 1, half the excess alone would count; at the present size the factor is 1.
        const float k = FOE_SIZE <= 1.0F ? FOE_SIZE : 1.0F + (FOE_SIZE - 1.0F) / 2.0F;
        shift = {a * k, 0.0F, b * k};
      } else if (mode == 3) {
        offset[1] += FOE_SIZE;
      } else {
        // Along the line toward the actor and across it.
        shift = {toward[0] * a - toward[2] * b, 0.0F, toward[2] * a + toward[0] * b};
        if (mode == 4) offset[1] += c;
      }
      // The shift is held within half the foe's size, keeping its direction: (0.6, 0.8) has length
      // 1 and becomes (0.3, 0.4). The height is not limited.
      if (const float n = std::hypot(shift[0], shift[2]); n > FOE_SIZE * 0.5F)
        for (const std::size_t k : {0U, 2U}) shift[k] *= FOE_SIZE * 0.5F / n;
      offset[0] += shift[0];
      offset[2] += shift[2];
    }
    effects_.start(named->second, "0", TiedPlace{target, offset}, scale);
    return;
  }
  // Without one: the hit's own spark, the critical's for a critical.
  const std::int64_t second = s.pair[0];
  // Marks above 1 get no spark, and a negative number in the cue asks for none.
  if (second < 0 || cue.mark > 1) return;
  // A critical takes effect 36 from a foe and 3 from the party. Another hit takes the cue's own
  // number, with 0 meaning effect 1.
  const std::int64_t id = cue.mark == 1 ? (who::is_foe(show_->actor()) ? 36 : 3) : (second == 0 ? 1 : second);
  auto file = effect_path(id);
  if (!file) return;
  // The spark sits off the target's middle toward the actor, by 0.5 for a foe and 0.3 for a party
  // member.
  const float before = foe ? FOE_SIZE * 0.5F : 0.3F;
  const Vec3 offset{toward[0] * before, foe ? height * 0.5F : PARTY_MIDDLE, toward[2] * before};
  effects_.start(std::move(*file), "0", TiedPlace{target, offset});
}

// Carries out the blow itself: the target's motion, the sound, the shake, then the number and hit
// points waiting in the event queue.
void Battle::step_hit(const HitCue& cue) {
  // A blow that lands makes the target flinch (or guard), one that does
  // not makes it dodge; a spell's targets (kinds 3 and 4) stand as they are.
  const bool guarding = std::any_of(core_.defenders.begin(), core_.defenders.end(),
                                    [&](const Who& w) { return same_fighter(w, cue.target); });
  if (cue.mark <= 1) set_motion(cue.target, guarding ? "guard" : "damage", true);
  if (cue.mark == 2) set_motion(cue.target, "sake", true);
  // The hit's sound by its kind, on a foe or on the party.
  const bool on_foe = who::is_foe(cue.target);
  // The sound depends on the side struck: a critical plays 38 on a foe and 39 on the party. Mark 4
  // uses the cue's own bank and stays silent if the cue has none.
  switch (cue.mark) {
    case 1: sounds_.emplace_back(SHOW_SOUND_BANK, on_foe ? 38U : 39U); break;
    case 2: sounds_.emplace_back(SHOW_SOUND_BANK, on_foe ? 55U : 54U); break;
    case 3: sounds_.emplace_back(SHOW_SOUND_BANK, 101U); break;
    case 4:
      if (cue.bank && *cue.bank >= 0 && cue.settings.pair[1] >= 0)
        sounds_.emplace_back(static_cast<std::uint64_t>(*cue.bank), static_cast<std::uint64_t>(cue.settings.pair[1]));
      break;
    default: sounds_.emplace_back(SHOW_SOUND_BANK, on_foe ? 30U : 31U); break;
  }
  // The cue's own shake, else a critical's.
  const auto [amplitude, duration] = cue.settings.pair_values;
  // The cue's shake needs both a strength and a duration; if either is missing, a critical still
  // shakes by 0.2 for 500 ms.
  if (amplitude != 0.0F && duration > 0.0F) {
    apply_tempo(ev::Tempo{ev::tempo::SHAKE, amplitude, duration, 0});
  } else if (cue.mark == 1) {
    apply_tempo(ev::Tempo{ev::tempo::SHAKE, 0.2F, 500.0F, 0});
  }
  // The target's number and hit points show on the frame of the hit, not
  // after the show: the first of each waiting for it in this action is taken.
  bool number = false;
  bool points = false;
  for (auto it = core_.events.begin(); it != core_.events.end() && !(number && points);) {
    // These events bound the search, so numbers queued behind one of them are left for what
    // follows.
    if (std::holds_alternative<ev::Effect>(*it) || std::holds_alternative<ev::Staging>(*it) ||
        std::holds_alternative<ev::Clear>(*it))
      break;
    const auto* popup = std::get_if<ev::Popup>(&*it);
    const auto* hp = std::get_if<ev::Hp>(&*it);
    // One popup and one hit point event are taken at most, so a target struck twice keeps its
    // second pair for the second hit.
    const bool take = (popup != nullptr && !number && same_fighter(popup->who, cue.target)) ||
                      (hp != nullptr && !points && same_fighter(hp->who, cue.target));
    if (!take) {
      ++it;
      continue;
    }
    (popup != nullptr ? number : points) = true;
    BattleEvent event = std::move(*it);
    // Taken out of the queue, the event is not played again when the queue's turn comes.
    it = core_.events.erase(it);
    if (played_) played_(event);
    apply(event);
  }
}

}  // namespace lumo::battle
