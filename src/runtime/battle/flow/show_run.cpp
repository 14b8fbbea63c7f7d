/*
 * Plays a show's command list on the stage over many calls of ShowRun::advance. A call moves the
 * fighters under way, counts down the current wait, then runs commands in order until one asks to
 * wait, yield or be tried again. At the end of the list the scene's light and effects are reset
 * and the fighters walk home. Commands affect later ones through the run's members, such as effect
 * numbers and slots, hit settings and sound banks. Moves go on after the show is done, so advance
 * must still be called until the walk home ends.
 */
#include "runtime/battle/flow/show_run.hpp"

#include <algorithm>
#include <climits>
#include <cmath>
#include <numbers>

#include "core/checked.hpp"
#include "runtime/battle/flow/show_camera.hpp"
#include "runtime/battle/flow/show_names.hpp"

namespace lumo::battle {

namespace {

using formats::cfgbin::Float;
using formats::cfgbin::Int;
using Args = std::span<const formats::cfgbin::Value>;

constexpr float PI = std::numbers::pi_v<float>;
// The middle of a party fighter, for what flies to it or from it.
constexpr float PARTY_MIDDLE = 0.8F;

float finite_or(float v, float fallback) { return std::isfinite(v) ? v : fallback; }

bool same_place(const Vec3& a, const Vec3& b) { return a[0] == b[0] && a[1] == b[1] && a[2] == b[2]; }

float height_at(const ShowStage& stage, float x, float z) {
  const auto h = stage.ground(x, z);
  return h && std::isfinite(*h) ? *h : 0.0F;
}

}  // namespace

// Reads a whole number from either numeric type: an Int is cut to 32 bits, a Float goes through a
// saturating cast, and a missing or non-numeric argument gives the fallback.
std::int32_t int_arg(Args args, std::size_t i, std::int32_t fallback) {
  if (i >= args.size()) return fallback;
  if (const auto* n = std::get_if<Int>(&args[i])) return static_cast<std::int32_t>(n->value);
  if (const auto* f = std::get_if<Float>(&args[i])) return core::saturating_cast<std::int32_t>(f->value);
  return fallback;
}

float number_arg(Args args, std::size_t i, float fallback) {
  if (i >= args.size()) return fallback;
  if (const auto* n = std::get_if<Int>(&args[i])) return static_cast<float>(static_cast<std::int32_t>(n->value));
  // A stored NaN or infinity never reaches the stage.
  if (const auto* f = std::get_if<Float>(&args[i])) return std::isfinite(f->value) ? f->value : fallback;
  return fallback;
}

// An Int counts thousandths and a Float is taken as it is, so 250 and 0.25 both read as 0.25;
// number_arg would read that Int as 250.
float fraction_arg(Args args, std::size_t i, float fallback) {
  if (i < args.size())
    if (const auto* n = std::get_if<Int>(&args[i]))
      return static_cast<float>(static_cast<std::int32_t>(n->value)) / 1000.0F;
  return number_arg(args, i, fallback);
}

bool has_int(Args args, std::size_t i) { return i < args.size() && std::holds_alternative<Int>(args[i]); }

// A null show starts out done, so advance never reads its commands and finish doesn't run for it.
// A guarded blow changes only the first half of the pair that queue_hits copies into the hits.
ShowRun::ShowRun(std::shared_ptr<const Show> show, Who actor, std::vector<std::pair<Who, std::uint8_t>> targets,
                 bool guarded)
    : show_(std::move(show)), actor_(std::move(actor)), targets_(std::move(targets)) {
  if (!show_) done_ = true;
  if (guarded) hit_pair_[0] = GUARDED_HIT;
}

// Resolves a command's selector into fighters: 0 and 1 are the actor's own and opposing side, 2
// and 3 the same for the first target, or for the actor when there are no targets. The result may
// be empty, so a caller that takes its front must check first.
std::vector<Who> ShowRun::selected(const ShowStage& stage, std::int32_t selector) const {
  const auto side_of = [&](const Who& w, bool same) {
    const bool foes = who::is_foe(w) == same;
    return foes ? stage.foes(false) : stage.party();
  };
  const Who first = targets_.empty() ? actor_ : targets_.front().first;
  switch (selector) {
    case 0: return side_of(actor_, true);
    case 1: return side_of(actor_, false);
    case 2: return side_of(first, true);
    case 3: return side_of(first, false);
    case 4: {
      std::vector<Who> all = stage.party();
      for (const Who& f : stage.foes(true)) all.push_back(f);
      return all;
    }
    case 7:
    case 23: return {actor_};
    case 15:
      if (targets_.empty()) return {};
      return {targets_.front().first};
    case 24: {
      std::vector<Who> all;
      for (const auto& t : targets_) all.push_back(t.first);
      return all;
    }
    case 38: return stage.party();
    case 39: return stage.foes(true);
    default: break;
  }
  // Selectors 16 to 22 name the second to eighth target, as 16 gives index 1; past the end of the
  // list nobody is selected.
  if (selector >= 16 && selector <= 22) {
    const auto i = static_cast<std::size_t>(selector - 15);
    if (i < targets_.size()) return {targets_[i].first};
  }
  return {};
}

void ShowRun::advance(ShowStage& stage, BattleCamera& camera, float dt) {
  if (!std::isfinite(dt) || dt < 0) dt = 0;
  std::vector<Who> target_list;
  for (const auto& t : targets_) target_list.push_back(t.first);
  const ShotCast cast{stage, actor_, target_list};
  if (!planned_ && show_) {
    planned_ = true;
    const auto plan = plan_chase(camera, cast, show_->commands);
    if (plan && stage.camera_debug()) {
      const Who to = target_list.empty() ? actor_ : target_list.front();
      stage.camera_note(chase_line(ChaseLine{actor_, to, *plan, camera.view()}));
    }
  }
  // Runs ahead of the done_ test because finish queues the walk home, which still has to be played
  // afterwards. Moves take the whole dt, while the commands get the capped dt_ms.
  advance_moves(moves_, dt, [&](const Who& w, const Vec3& at) { stage.place(w, at); });
  if (done_) return;
  motion_started_ = false;
  const float dt_ms = std::min(dt * 1000.0F, MAX_SHOW_STEP_MS);
  // What a step overshoots the wait by is dropped: with 10 ms left, a step of 16 ms resumes the
  // commands now without crediting the other 6.
  if (wait_ms_ > 0) {
    wait_ms_ -= dt_ms;
    if (wait_ms_ > 0) return;
  }
  const std::vector<formats::Entry>& commands = show_->commands;
  while (pos_ < commands.size()) {
    const formats::Entry& entry = commands[pos_];
    // A jump only goes forward: entries are passed over until a command 10 with the wanted number.
    // If none follows, the list runs out and the show finishes.
    if (skip_to_) {
      if (entry.id == 10 && int_arg(entry.values, 0, 0) == *skip_to_) skip_to_.reset();
      ++pos_;
      continue;
    }
    float wait = 0;
    const ShowStep step = [&] {
      if (entry.id == 8) {
        wait = number_arg(entry.values, 0, 0.0F);
        return ShowStep::Wait;
      }
      if (entry.id == 25 && !targets_.empty()) {
        // A flight from the actor's middle to the target's takes its time.
        const auto middle = [&](const Who& w) {
          Vec3 p = stage.position(w);
          p[1] += who::is_foe(w) ? (stage.exists(w) ? stage.size(w) : 1.0F) * 0.5F : PARTY_MIDDLE;
          return p;
        };
        const Vec3 a = middle(actor_);
        const Vec3 b = middle(targets_.front().first);
        const float speed = number_arg(entry.values, 1, 0.2F);
        const float distance = std::hypot(b[0] - a[0], b[1] - a[1], b[2] - a[2]);
        // Distance over speed, times 0.017 s: 4 units at 0.2 take 20 x 0.017 = 0.34 s, a wait of
        // 340 ms. A speed of zero or below is replaced by 0.2, which keeps the division defined.
        const float seconds = finite_or(distance / (speed > 0 ? speed : 0.2F) * 0.017F, 0.0F);
        wait = seconds * 1000.0F;
        // The projectile flies the same time; one not loaded still takes it.
        const std::int64_t number = std::int64_t{int_arg(entry.values, 0, 0)} + FIRST_EFFECT_NUMBER;
        const auto named =
            number <= INT32_MAX ? effect_names_.find(static_cast<std::int32_t>(number)) : effect_names_.end();
        if (SceneEffects* effects = stage.effects();
            effects != nullptr && named != effect_names_.end() && stage.effect_loaded(named->second))
          effects->start(named->second, "0", FlightPlace{a, b, 0.0F, seconds});
        return ShowStep::Wait;
      }
      return command(stage, camera, entry, dt_ms);
    }();
    // Retry keeps pos_, so the same command runs again on the next call and must bear being
    // repeated; Yield moves past it first. Next and a wait of zero carry on within this call.
    switch (step) {
      case ShowStep::Next: ++pos_; continue;
      case ShowStep::Retry: return;
      case ShowStep::Yield: ++pos_; return;
      case ShowStep::Wait:
        ++pos_;
        wait_ms_ = finite_or(std::max(wait, 0.0F), 0.0F);
        if (wait_ms_ > 0) return;
        continue;
      case ShowStep::End: pos_ = commands.size(); break;
    }
  }
  finish(stage);
}

// Carries out one command and tells advance how to go on. An id without a case gives Next and is
// passed over. Command 8 never gets here, and 25 only without targets, since advance works out
// their wait times itself.
ShowStep ShowRun::command(ShowStage& stage, BattleCamera& camera, const formats::Entry& entry, float dt_ms) {
  const Args args = entry.values;
  std::vector<Who> target_list;
  for (const auto& t : targets_) target_list.push_back(t.first);
  const ShotCast cast{stage, actor_, target_list};
  switch (entry.id) {
    case 3: motion_command(stage, args); break;
    case 5: {
      if (targets_.empty()) break;
      const Who& target = targets_.front().first;
      const auto reach = [&](const Who& w) {
        if (!who::is_foe(w)) return PARTY_REACH;
        return stage.exists(w) ? stage.width(w) : FOE_REACH;
      };
      replace_move(moves_, approach(actor_, stage.position(actor_), stage.position(target), reach(actor_),
                                    reach(target), number_arg(args, 2, 0.0F), stage.motion_seconds(actor_),
                                    fraction_arg(args, 0, 0.0F), fraction_arg(args, 1, 0.0F)));
      break;
    }
    case 7:
      // Clearing first gives these hits the default settings. Only the pair from command 55 or
      // from a guarded blow carries over, since clear_hits leaves hit_pair_ alone.
      clear_hits();
      queue_hits(stage);
      break;
    case 9:
      // Condition 0 or from 24 up jumps outright, 1 to 4 compare a distance with the third
      // argument, 5 asks whether the actor is its own sole target, and 6 to 23 don't jump.
      if (const std::int32_t condition = int_arg(args, 1, 0); condition == 0 || condition >= 24) {
        skip_to_ = int_arg(args, 0, 0);
      } else if (condition <= 4) {
        Vec3 mean{};
        for (const auto& t : targets_) {
          const Vec3 p = stage.position(t.first);
          for (std::size_t k = 0; k < 3; ++k) mean[k] += p[k] / static_cast<float>(targets_.size());
        }
        const Vec3 a = stage.position(actor_);
        // Distance to the targets' mean place less one unit: with the mean 4 away d is 3, so a
        // limit of 3.5 makes conditions 1 and 3 jump but not 2 and 4.
        const float d = std::hypot(mean[0] - a[0], mean[1] - a[1], mean[2] - a[2]) - 1.0F;
        const float limit = number_arg(args, 2, 0.0F);
        const bool holds = condition == 1   ? d < limit
                           : condition == 2 ? d > limit
                           : condition == 3 ? d <= limit
                                            : d >= limit;
        if (holds) skip_to_ = int_arg(args, 0, 0);
      } else if (condition == 5) {
        if (targets_.size() == 1 && targets_.front().first == actor_) skip_to_ = int_arg(args, 0, 0);
      }
      break;
    case 11: return ShowStep::End;
    case 12:
      // While the flag stands, a shot first unhides both sides and drops it. Command 22 drops it
      // too, so its own choice of who is seen holds.
      if (unhide_pending_) {
        unhide_pending_ = false;
        for (const Who& w : selected(stage, 4)) stage.set_hidden(w, false);
      }
      camera_command(camera, cast, entry.id, args);
      break;
    case 18:
      if (auto name = text_at(args, 0)) skill_motion_ = std::move(*name);
      break;
    case 20: name_effect(stage, int_arg(args, 0, -1), text_at(args, 1)); break;
    case 21: start_effect(stage, args); break;
    case 30:
      if (has_int(args, 1) || (args.size() > 1 && std::holds_alternative<Float>(args[1])))
        name_effect(stage, int_arg(args, 0, -1), effect_model(int_arg(args, 1, 0)));
      break;
    case 33: dress(stage, args); break;
    case 34:
      if (auto* special = stage.special())
        if (auto model = text_at(args, 0)) *special = SpecialModel{std::move(*model), {}, 0.0F, std::nullopt};
      break;
    case 35:
      // The camera keeps no saved view apart from the show's own return.
      if (auto* special = stage.special()) special->reset();
      break;
    case 40:
      if (const std::int32_t slot = int_arg(args, 0, 0); slot < 34) {
        // Slots up to 26 share entry 0 and 27 to 33 take entries 1 to 7; the bound of 34 above
        // keeps the index in range.
        const auto& held = slots_[slot < 27 ? 0 : static_cast<std::size_t>(slot - 26)];
        if (SceneEffects* effects = stage.effects(); effects != nullptr && held && held->first == 1)
          effects->cut(held->second);
      }
      break;
    case 41:
      if (SceneEffect* e = slot_effect(stage, int_arg(args, 0, 0))) {
        const FighterPosition at = [&](const Who& w) { return stage.position(w); };
        // Position and angle are worked out from the old place before it is overwritten, which
        // pins the effect where it is now and ends its tie to a fighter.
        e->place = FixedPlace{effect_position(e->place, at), effect_angle(e->place)};
      }
      break;
    case 42: place_effect(stage, int_arg(args, 0, 0), int_arg(args, 1, 0)); break;
    case 55: hit_pair_ = {int_arg(args, 0, 0), int_arg(args, 1, -2)}; break;
    case 66:
      hit_.value = has_int(args, 0) || (!args.empty() && std::holds_alternative<Float>(args[0]))
                       ? std::optional<std::int32_t>(int_arg(args, 0, 0))
                       : std::nullopt;
      break;
    case 67: {
      const SceneEffects* effects = stage.effects();
      effect_clock_ += dt_ms;
      // Holds the show while effects play or hits are pending, but no longer than EFFECT_WAIT_MS,
      // so an endless effect can't block it. The clock adds up over the retries and is cleared for
      // the next 67.
      if (((effects != nullptr && effects->playing()) || stage.hits_pending()) && effect_clock_ <= EFFECT_WAIT_MS)
        return ShowStep::Retry;
      effect_clock_ = 0;
      break;
    }
    case 68: hit_.flag = int_arg(args, 0, 0) == 1; break;
    case 80: hit_.pair_values = {number_arg(args, 0, 0.0F), number_arg(args, 1, 0.0F)}; break;
    case 96:
      // Set even without a light; it keeps the next motion_command from fading to SHOW_DIM over
      // the level asked for here.
      dimmed_ = true;
      if (SceneLight* light = stage.light()) light->fade(number_arg(args, 0, 1.0F), number_arg(args, 1, 0.0F));
      break;
    case 116:
      if (SceneLight* light = stage.light())
        light->color = {number_arg(args, 0, 1.0F), number_arg(args, 1, 0.0F), number_arg(args, 2, 0.0F)};
      break;
    case 117: hit_.kind = std::tuple{int_arg(args, 0, 0), number_arg(args, 1, 1.0F), number_arg(args, 2, 0.0F)}; break;
    case 118:
      hit_.quad = std::tuple{int_arg(args, 0, 0), number_arg(args, 1, 0.0F), number_arg(args, 2, 0.0F),
                             number_arg(args, 3, 0.0F)};
      break;
    case 119: stage.set_menu_hold(!args.empty() && int_arg(args, 0, 1) == 0); break;
    case 19:
      wait_clock_ += dt_ms;
      if (stage.lines_pending() && wait_clock_ <= MESSAGE_WAIT_MS) return ShowStep::Retry;
      break;
    case 22: {
      const std::int32_t selector = int_arg(args, 0, 4);
      const bool show = args.size() < 2 || int_arg(args, 1, 1) != 0;
      if (selector == 5 || selector == 6) {
        // Selectors 5 and 6 single out the actor's side or the other one. Everyone is set first
        // and the chosen side second, since the first pass covers that side too and would undo its
        // setting in the other order.
        for (const Who& w : selected(stage, 4)) stage.set_hidden(w, show);
        for (const Who& w : selected(stage, selector == 5 ? 0 : 1)) stage.set_hidden(w, !show);
      } else {
        for (const Who& w : selected(stage, selector)) stage.set_hidden(w, !show);
      }
      unhide_pending_ = false;
      break;
    }
    case 24:
      if (!targets_.empty() && !who::is_foe(actor_)) {
        const Vec3 a = stage.position(actor_);
        const Vec3 t = stage.position(targets_.front().first);
        // With x as the first argument, angle 0 looks along +z and PI along -z, so a target
        // straight along +x gives PI / 2.
        stage.face(actor_, std::atan2(t[0] - a[0], t[2] - a[2]));
      }
      break;
    case 26: {
      // Progress is not read in the call that started a motion; the question is put again on the
      // next one.
      if (motion_started_) return ShowStep::Retry;
      if (int_arg(args, 0, 7) == 25) {
        if (const auto progress = stage.special_progress(); progress && *progress < fraction_arg(args, 1, 1.0F))
          return ShowStep::Retry;
        break;
      }
      const std::vector<Who> set = selected(stage, int_arg(args, 0, 7));
      const Who& w = set.empty() ? actor_ : set.front();
      const auto progress = stage.motion_progress(w);
      // Only the first fighter selected is watched, and one without a progress doesn't hold the
      // show. An Int threshold of 800 means 0.8.
      if (progress && *progress < fraction_arg(args, 1, 1.0F)) return ShowStep::Retry;
      break;
    }
    case 27:
      if (const std::int32_t sound = int_arg(args, 0, -1); sound >= 0)
        stage.sound(SHOW_SOUND_BANK, static_cast<std::uint64_t>(sound));
      break;
    case 31: return ShowStep::Yield;
    case 39:
      if (auto* special = stage.special(); special != nullptr && *special) {
        const std::vector<Who> set = selected(stage, int_arg(args, 0, 7));
        (*special)->anchor = set.empty() ? std::nullopt : std::optional<Who>(set.front());
        break;
      }
      camera_command(camera, cast, entry.id, args);
      break;
    case 48:
    case 49:
    case 50:
    case 86:
    case 87:
    case 88:
    case 89:
    case 113:
    case 123:
    case 127: camera_command(camera, cast, entry.id, args); break;
    case 61: clear_hits(); break;
    case 62: queue_hits(stage); break;
    // These four commands fill the floats out of numeric order: 64, 72, 65 and 63 go to 0, 1, 2
    // and 3.
    case 63: hit_.floats[3] = number_arg(args, 0, 0.0F); break;
    case 64: hit_.floats[0] = number_arg(args, 0, 0.0F); break;
    case 65: hit_.floats[2] = number_arg(args, 0, 0.0F); break;
    case 72: hit_.floats[1] = number_arg(args, 0, 0.0F); break;
    case 69: {
      const std::int32_t bank = int_arg(args, 0, -1);
      sound_bank_ = bank >= 0 ? std::optional<std::int64_t>(bank) : std::nullopt;
      break;
    }
    case 70:
      if (const std::int32_t sound = int_arg(args, 0, -1); sound_bank_ && sound >= 0)
        stage.sound(static_cast<std::uint64_t>(*sound_bank_), static_cast<std::uint64_t>(sound));
      break;
    case 71: {
      const std::int32_t bank = int_arg(args, 0, -1);
      hit_bank_ = bank >= 0 ? std::optional<std::int64_t>(bank) : std::nullopt;
      break;
    }
    case 79: {
      const std::int32_t mode = int_arg(args, 0, 0);
      // The low seven bits choose and 0x80 adds the turn: 130 is 0x82, so it means 2 with the
      // fighters turned to each other. Other modes, such as 1, put everyone straight home.
      if (args.empty() || mode == 0)
        line_up(stage);
      else if ((mode & 0x7F) == 2)
        meet(stage, (mode & 0x80) != 0 || int_arg(args, 2, 0) != 0);
      else
        go_home(stage, false);
      break;
    }
    case 85: {
      if (motion_started_) return ShowStep::Retry;
      const auto progress = stage.motion_progress(actor_);
      if (progress && *progress < (who::is_foe(actor_) ? 1.0F : 0.7F)) return ShowStep::Retry;
      break;
    }
    case 93: hit_.flags = int_arg(args, 0, 0); break;
    case 129: stage.sound(SHOW_SOUND_BANK, who::is_foe(actor_) ? 8 : 7); break;
    default: break;
  }
  return ShowStep::Next;
}

void ShowRun::motion_command(ShowStage& stage, Args args) {
  const std::optional<std::string> name = text_at(args, 1);
  if (!name) return;
  // A missing or non-Int argument means once, and so does an odd Int; 2 does not.
  const bool once = !has_int(args, 2) || (int_arg(args, 2, 1) & 1) != 0;
  const std::int32_t options = int_arg(args, 3, 0);
  const std::int32_t selector = int_arg(args, 0, 7);
  // Returns before motion_started_ is set, so this motion alone doesn't make a following 26 wait
  // for the next call.
  if (selector == 25) {
    // The special model's own motion; nothing else happens.
    if (auto* special = stage.special(); special != nullptr && *special) {
      (*special)->motion = *name;
      (*special)->time = 0;
    }
    return;
  }
  for (const Who& w : selected(stage, selector)) {
    const bool skill = skill_motion_ && *name == "skill" && !who::is_foe(w) && !who::is_ally(w);
    stage.set_motion(w, dressed(stage, w, skill ? *skill_motion_ : *name), once);
  }
  if (name->size() >= 5 && name->starts_with("magic") && (options & 1) == 0) stage.sound(SHOW_SOUND_BANK, 100);
  // The value 2 in the options leaves the light alone. The general dimming is skipped once dimmed_
  // is set, while a name starting with "magic" fades to CAST_DIM each time, after the general fade
  // and so in its place.
  if ((options & 2) == 0) {
    if (SceneLight* light = stage.light()) {
      if (!dimmed_) light->fade(SHOW_DIM, SHOW_DIM_MS);
      if (name->starts_with("magic")) light->fade(CAST_DIM, CAST_DIM_MS);
    }
    dimmed_ = true;
  }
  motion_started_ = true;
}

void ShowRun::clear_hits() {
  hit_bank_.reset();
  hit_ = HitSettings{};
}

// Hands the stage one hit for each target, with that target's own mark. The value 2 in the flags
// suppresses them all. The pair is filled in here because clear_hits wipes hit_ as a whole.
void ShowRun::queue_hits(ShowStage& stage) {
  if ((hit_.flags & 2) != 0) return;
  hit_.pair = hit_pair_;
  for (const auto& [target, mark] : targets_) stage.hit(HitCue{target, mark, hit_bank_, hit_});
}

void ShowRun::name_effect(const ShowStage& stage, std::int32_t number, std::optional<std::string> name) {
  if (!name || !stage.effect_loaded(*name)) return;
  // A negative number takes the run's counter, which stops at INT32_MAX rather than overflow; from
  // there names replace each other. An effect that isn't loaded uses up no number.
  if (number < 0) number = next_number_ < INT32_MAX ? next_number_++ : next_number_;
  effect_names_[number] = std::move(*name);
}

void ShowRun::start_effect(ShowStage& stage, Args args) {
  const std::int32_t number = int_arg(args, 0, -1);
  const std::int32_t slot = int_arg(args, 1, 0);
  SceneEffects* effects = stage.effects();
  if (effects == nullptr || slot >= 34) return;
  std::optional<std::string> name;
  if (const auto it = effect_names_.find(number); it != effect_names_.end())
    name = it->second;
  else
    name = stage.effect_path(number);
  if (!name || !stage.effect_loaded(*name)) return;
  const std::string part = text_at(args, 2).value_or("");
  const std::uint64_t serial = effects->start(*name, part, TiedPlace{actor_, {}}, 1.0F, true);
  // The serial replaces the one held there, so later slot commands reach only the new effect; the
  // old one isn't cut here.
  slots_[slot < 27 ? 0 : static_cast<std::size_t>(slot - 26)] = std::pair<std::uint64_t, std::uint64_t>{1, serial};
}

SceneEffect* ShowRun::slot_effect(ShowStage& stage, std::int32_t slot) {
  SceneEffects* effects = stage.effects();
  if (effects == nullptr || slot >= 34) return nullptr;
  const auto& held = slots_[slot < 27 ? 0 : static_cast<std::size_t>(slot - 26)];
  return held ? effects->find(held->second) : nullptr;
}

void ShowRun::place_effect(ShowStage& stage, std::int32_t slot, std::int32_t mode) {
  SceneEffect* e = slot_effect(stage, slot);
  if (e == nullptr) return;
  const Who& first = targets_.empty() ? actor_ : targets_.front().first;
  const auto raised = [&](const Who& w) {
    Vec3 p = stage.position(w);
    p[1] += who::is_foe(w) ? (stage.exists(w) ? stage.size(w) : 1.0F) * 0.5F : PARTY_MIDDLE;
    return p;
  };
  // Before or behind a fighter's side of the stage, keeping the angle.
  const auto side_point = [&](const Who& w, bool before) {
    // The point depends on the side alone, not on where the fighter stands. With before set, a
    // party member gets z 2.5 at angle PI and a foe z -2.5 at angle 0; without it the two are
    // swapped.
    const bool foe = who::is_foe(w);
    const float z = (before != foe) ? 2.5F : -2.5F;
    const float angle = before ? (foe ? 0.0F : PI) : (foe ? PI : 0.0F);
    return FixedPlace{{0.0F, 0.0F, z}, angle};
  };
  switch (mode) {
    case 0: e->place = FixedPlace{}; break;
    case 1: e->place = side_point(actor_, true); break;
    case 2: e->place = side_point(first, true); break;
    case 4:
    case 7: e->place = FixedPlace{stage.position(first), 0.0F}; break;
    case 5: e->place = side_point(actor_, false); break;
    case 6: e->place = side_point(first, false); break;
    case 10: e->place = FixedPlace{raised(actor_), 0.0F}; break;
    case 11: e->place = FixedPlace{raised(first), 0.0F}; break;
    default: e->place = FixedPlace{stage.position(actor_), 0.0F}; break;
  }
}

void ShowRun::dress(ShowStage& stage, Args args) {
  auto folder = text_at(args, 1);
  if (!folder) return;
  // "chara/<name>.chr" names the character whose motions are lent.
  const std::string name = chara_name(*folder).value_or(*folder);
  if (!stage.motion_folder_known(name)) return;
  for (const Who& w : selected(stage, int_arg(args, 0, 7))) {
    // Drops the old entry first, so each fighter has one folder at a time and the latest wins.
    std::erase_if(dressing_, [&](const auto& d) { return d.first == w; });
    dressing_.emplace_back(w, name);
  }
}

std::string ShowRun::dressed(const ShowStage& stage, const Who& w, const std::string& name) const {
  for (const auto& [who, folder] : dressing_) {
    if (!(who == w)) continue;
    std::string cut = folder + "/" + name;
    // A lent motion is used only when the stage has it; otherwise the plain name is played.
    if (stage.has_cut_motion(cut)) return cut;
  }
  return name;
}

// Brings both sides back to their home places, at once or by queued moves. At once, it also drops
// a move under way, which would otherwise carry the fighter off again on the next call.
void ShowRun::go_home(ShowStage& stage, bool walk) {
  // Walking home, the fighters are on their way back to their places.
  if (!walk) stage.set_displaced(false);
  std::vector<Who> all = stage.party();
  for (const Who& f : stage.foes(false)) all.push_back(f);
  for (const Who& w : all) {
    const Vec3 home = stage.home(w);
    if (!who::is_foe(w)) stage.face(w, PI);
    const Vec3 at = stage.position(w);
    const auto under_way = std::find_if(moves_.begin(), moves_.end(), [&](const Move& m) { return m.who == w; });
    if (!walk) {
      if (under_way != moves_.end()) moves_.erase(under_way);
      stage.place(w, home);
      continue;
    }
    if (under_way != moves_.end()) {
      // The walk home waits for the move under way.
      const float left = std::max(under_way->duration - under_way->clock, 0.0F);
      // A clock below zero delays the walk: a move of 0.5 s that is 0.2 s in has 0.3 s left, so
      // the walk starts at -0.3, from where that move ends. A move that already ends at home needs
      // no walk.
      if (!same_place(under_way->to, home)) moves_.push_back(Move{w, under_way->to, home, BLOW_RETURN_SECONDS, -left});
    } else if (!same_place(at, home)) {
      moves_.push_back(Move{w, at, home, BLOW_RETURN_SECONDS, 0.0F});
    }
  }
}

void ShowRun::line_up(ShowStage& stage) {
  const std::vector<Who> party = stage.party();
  const GroundAt ground = [&](float x, float z) { return stage.ground(x, z); };
  // places, and xs further down, are indexed alongside the fighters, so each must hold one entry
  // per fighter.
  const std::vector<Vec3> places = party_line_up(party.size(), ground);
  for (std::size_t i = 0; i < party.size(); ++i) {
    stage.place(party[i], places[i]);
    stage.face(party[i], PI);
  }
  const std::vector<Who> foes = stage.foes(true);
  std::vector<float> widths;
  for (const Who& f : foes) widths.push_back(stage.width(f));
  const std::vector<float> xs = foe_row(widths);
  for (std::size_t i = 0; i < foes.size(); ++i)
    stage.place(foes[i], {xs[i], height_at(stage, xs[i], FOE_ROW_Z), FOE_ROW_Z});
  stage.set_displaced(true);
}

void ShowRun::meet(ShowStage& stage, bool turn) {
  // Everyone goes home first, so from and to below are home places and no other fighter keeps a
  // spot from an earlier command 79.
  go_home(stage, false);
  if (targets_.empty()) return;
  const Who& target = targets_.front().first;
  if (target == actor_) return;
  const auto half_width = [&](const Who& w, float missing) {
    return stage.exists(w) ? stage.width(w) * 0.5F : missing;
  };
  // The gap asked for is a + b: a party actor counts 6.3 and a foe target of width 2 counts 1,
  // which makes 7.3. A foe actor of that width against a party target gives 7 + 0.3, the same.
  const float a = who::is_foe(actor_) ? half_width(actor_, 0.5F) + 6.0F : 6.3F;
  const float b = who::is_foe(target) ? half_width(target, 0.5F) : 0.3F;
  const Vec3 from = stage.position(actor_);
  const Vec3 to = stage.position(target);
  const GroundAt ground = [&](float x, float z) { return stage.ground(x, z); };
  const auto places = meeting_places(from, to, a + b, ground);
  if (!places) return;
  stage.place(actor_, places->first);
  stage.place(target, places->second);
  stage.set_displaced(true);
  if (turn) {
    // Uses the places from before the meeting. The target gets the negated direction and so faces
    // the actor; foes aren't turned.
    const float ux = to[0] - from[0];
    const float uz = to[2] - from[2];
    if (!who::is_foe(actor_)) stage.face(actor_, std::atan2(ux, uz));
    if (!who::is_foe(target)) stage.face(target, std::atan2(-ux, -uz));
  }
}

// done_ stops the commands, but the walk queued here is played by later calls of advance.
void ShowRun::finish(ShowStage& stage) {
  done_ = true;
  go_home(stage, true);
  // The show's effects stop, the scene's light comes back and its special model goes.
  if (SceneEffects* effects = stage.effects()) effects->cut_all();
  if (SceneLight* light = stage.light()) light->fade(1.0F, 0.0F);
  if (auto* special = stage.special()) special->reset();
}

}  // namespace lumo::battle
