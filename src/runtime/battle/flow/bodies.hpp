// The fighters' bodies on the battle's stage: what each shows (its motion,
// place, facing and opacity), the lengths of the motions as the models play
// them, and the fighters a running show hides.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/battle/flow/show.hpp"
#include "runtime/battle/rules/rules.hpp"

namespace lumo::battle {

// What a fighter shows: its motion and its opacity.
struct Body {
  std::string motion = "stand";
  float time = 0;  // in frames of 1/60 s
  bool once = false;
  float fade = 1;
  bool gone = false;
  Place position{};
  float facing = 3.14159274F;  // the party's; foes never turn
};

// A motion whose length the battle was not given lasts this many ticks of 17 ms.
inline constexpr float DEFAULT_MOTION_TICKS = 20.0F;

// The lengths of the fighters' motions in ticks of 17 ms: the party's by
// motion name, the foes' by species; the characters lent to the party and
// the cut-in motions a show may play; the effect models the shows name.
class MotionBook {
 public:
  using Ticks = std::map<std::string, float, std::less<>>;

  // The party's motions; those of the characters lent so far stay.
  void set_party(Ticks ticks);
  void set_foe(std::uint32_t species, Ticks ticks) { foe_[species] = std::move(ticks); }
  // The motions given join the cut-in set.
  void lend_cut(const Ticks& motions);
  // Character `name`'s motions join the party's and the cut-in set as "<name>/<motion>".
  void lend_chara(std::string_view name, const Ticks& motions);
  // A show's effect models (with the built-in status effects) and the characters it dresses fighters in.
  void know(const Show& show);

  // The length of `motion` for `who` (foes by the species in `foes`); DEFAULT_MOTION_TICKS when not given.
  float ticks(const Who& who, std::string_view motion, std::span<const Foe> foes) const;

  const std::set<std::string, std::less<>>& known_effects() const { return known_effects_; }
  // Whether the party's motions hold `motion`.
  bool party_has(std::string_view motion) const { return party_.contains(motion); }
  // Effect models the stage found no file for: a show starts none of them.
  void set_missing(std::string name) { missing_effects_.insert(std::move(name)); }
  bool effect_loaded(std::string_view name) const {
    return known_effects_.contains(name) && !missing_effects_.contains(name);
  }
  const std::set<std::string, std::less<>>& charas() const { return charas_; }
  bool chara_lent(std::string_view name) const { return lent_charas_.contains(name); }
  const std::set<std::string, std::less<>>& cut_motions() const { return cut_motions_; }

 private:
  std::set<std::string, std::less<>> known_effects_;
  std::set<std::string, std::less<>> missing_effects_;
  Ticks party_;
  std::map<std::uint32_t, Ticks> foe_;
  std::set<std::string, std::less<>> charas_;
  std::set<std::string, std::less<>> lent_charas_;
  std::set<std::string, std::less<>> cut_motions_;
  Ticks chara_ticks_;  // the lent characters' motions, "<name>/<motion>"
};

// A fighter gliding in a straight line from `from` to `to` in `seconds`.
struct Travel {
  Who who;
  Place from{};
  Place to{};
  float seconds = 0;
  float elapsed = 0;
};

// The bodies of the foes (by foe index) and of the party, the hidden
// fighters and those under way.
struct Bodies {
  std::vector<Body> foes;
  std::map<Who, Body> party;
  std::vector<Who> hidden;
  std::vector<Travel> travels;

  // Moves the travellers on by `dt` seconds; those arrived stand at their end and stop.
  void travel(float dt);

  // The body of `who`; none for a fighter without one.
  Body* find(const Who& who);
  const Body* find(const Who& who) const;
  // The frame's time on every body: a motion played once turns back to
  // "stand" at its end while its fighter stands; a fallen foe fades out.
  void advance(float dt, const BattleCore& core, const MotionBook& motions);

  void hide(const Who& who, bool hidden);
  bool is_hidden(const Who& who) const;
  bool hides_hero() const;
};

}  // namespace lumo::battle
