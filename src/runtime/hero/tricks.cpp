/*
 * Plays the hero's tricks as a chain, where one TrickState records the trick under way, those
 * finished and those waiting. Starting a trick loads its motions into the hero's table, picks the
 * first one and tells the services to approach. Each update then advances the clock and moves from
 * motion to motion; when none follows, it takes the next waiting trick or closes the chain.
 * Updates do nothing until a trick has been started, and the story is asked once per chain, not
 * once per trick.
 */
#include "runtime/hero/tricks.hpp"

#include <algorithm>
#include <utility>

#include <fmt/format.h>

namespace lumo::hero {

// A number absent from the table gives none, and start_trick then plays no sound: 13 gives effect
// 71, 1 gives nothing.
std::optional<std::uint32_t> trick_sound(std::uint32_t n) {
  constexpr std::array<std::pair<std::uint32_t, std::uint32_t>, 18> kSounds{{{2, 90},
                                                                             {6, 72},
                                                                             {7, 73},
                                                                             {8, 74},
                                                                             {9, 75},
                                                                             {12, 71},
                                                                             {13, 71},
                                                                             {14, 71},
                                                                             {15, 6},
                                                                             {16, 28},
                                                                             {18, 76},
                                                                             {23, 77},
                                                                             {25, 78},
                                                                             {26, 79},
                                                                             {27, 80},
                                                                             {28, 81},
                                                                             {30, 70},
                                                                             {31, 82}}};
  for (const auto& [trick, effect] : kSounds)
    if (trick == n) return effect;
  return std::nullopt;
}

void trick_motions(const Assets& assets, Hero& hero, std::uint32_t n, bool male) {
  // The table is made on first use, because the erasures and the load below both dereference it.
  if (!hero.motions_) hero.motions_ = std::make_shared<event::MotionMap>();
  // start_trick and update_trick choose motions by testing whether these names are present, so a
  // leftover "loop" would be played after an "in" that has none of its own.
  for (const char* name : {"sigusa", "in", "loop", "out"}) hero.motions_->erase(std::string(name));
  // The number is padded to two digits: trick 7 for a male hero reads data/chara/sg07m.chr.
  event::load_motions(assets, fmt::format("data/chara/sg{:02}{}.chr", n, male ? 'm' : 'w'), hero.body_objects().size(),
                      *hero.motions_);
}

void start_trick(TrickState& field, Hero& hero, const Assets& assets, bool male, std::uint32_t n,
                 TrickServices& services) {
  // Numbers out of range are pulled in, not refused: 0 plays trick 1 and 40 plays trick 31. The
  // clamped number is the one recorded and later given to the story.
  n = std::clamp<std::uint32_t>(n, 1, 31);
  trick_motions(assets, hero, n, male);
  // "sigusa" is a gesture in one piece with no follower in update_trick; without it the trick runs
  // "in", "loop", "out".
  field.anim = hero.motions_->contains("sigusa") ? "sigusa" : "in";
  field.anim_time = 0.0f;
  field.anim_once = true;
  field.trick = n;
  services.approach_enter();
  if (const auto effect = trick_sound(n)) services.sound_effect(TRICK_SOUNDS_ARCHIVE, *effect);
}

void update_trick(TrickState& field, Hero& hero, const Assets& assets, bool male, float dt, TrickServices& services,
                  std::optional<std::int32_t> area, bool debug, std::ostream& err) {
  if (!field.trick) return;
  const auto motion = hero.motions_ ? event::find_motion(*hero.motions_, field.anim) : std::nullopt;
  // A motion that is not found lasts 0, so it is over at the first update instead of blocking the
  // chain.
  const float duration = motion ? motion->duration() : 0.0f;
  const float speed = motion ? motion->speed : 1.0f;
  // With dt in seconds, time counts in steps of 17 ms: 0.034 s at speed 1 adds 2.
  field.anim_time += dt * 1000.0f / 17.0f * speed;
  // A motion that does not advance (speed 0 or less) would keep the field in
  // trick mode for good: it ends at once.
  if (field.anim_time < duration && speed > 0.0f) return;
  // "loop" is followed by "out" after a single pass. A follower the folder lacks ends the trick
  // here.
  const char* follower = field.anim == "in" ? "loop" : field.anim == "loop" ? "out" : nullptr;
  if (follower != nullptr && hero.motions_ && hero.motions_->contains(follower)) {
    field.anim = follower;
    field.anim_time = 0.0f;
    return;
  }
  field.done.push_back(*field.trick);
  field.trick.reset();
  if (!field.next.empty()) {
    const std::uint32_t n = field.next.front();
    // The number leaves the queue before the start, so it is not played twice. approach_enter is
    // called again for it, with no approach_leave in between.
    field.next.erase(field.next.begin());
    start_trick(field, hero, assets, male, n, services);
    return;
  }
  field.anim = "stand";
  field.anim_time = 0.0f;
  field.anim_once = false;
  services.approach_leave();
  std::array<std::uint32_t, 4> tricks{};
  // The story gets the first four tricks of the chain, with 0 in unused slots: a chain of 5 then 9
  // gives {5, 9, 0, 0}.
  for (std::size_t i = 0; i < tricks.size() && i < field.done.size(); ++i) tricks[i] = field.done[i];
  // The list cannot be empty here, since the trick just finished was added above.
  const std::uint32_t last = field.done.back();
  field.done.clear();
  const std::int32_t where = area.value_or(-1);
  if (debug)
    err << fmt::format("tour du groupe {} (zone {})\n", last, area ? fmt::format("{}", *area) : std::string("aucune"));
  // The call comes last, when the state is already back to "stand" with an empty list, so whatever
  // the story does starts from a closed chain.
  services.trick_story(tricks, where);
}

}  // namespace lumo::hero
