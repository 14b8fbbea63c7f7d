// A battle stage for shows, made in code: fighters at places the test
// gives, motions of one length that play while the test ticks, and a log of
// what the show asked for (motions, sounds, hits, hidden fighters).
#pragma once

#include <algorithm>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "runtime/battle/flow/show_run.hpp"

namespace lumo::test {

// Keeps fighters in a map that the show reads and changes through the stage calls, while motions,
// sounds, hits and hiding requests are added to logs in call order. A test first adds its
// fighters, then alternates between running the show and calling `tick`, since motion time moves
// only there. Queries about an unknown fighter get default values, and changes to one are ignored
// without creating it. Effects, special model and light are lent by pointer, so the show edits the
// very members that the test inspects.
class FakeShowStage final : public battle::ShowStage {
 public:
  // The defaults are also what an unknown fighter reports, through `get`.
  struct Fighter {
    battle::Vec3 place{};
    battle::Vec3 home{};
    float facing = 0;
    std::string motion = "stand";
    bool once = false;
    float time = 0;  // seconds into the motion
    // Read for foes only; `size` answers 1.6 for a party member whatever is set here.
    float size = 1;
    float width = 1;
    bool standing = true;
  };

  // The party's members and the foes, by the test.
  std::vector<battle::Who> party_order;
  // Sorted by key, so `foes` lists in key order whatever the order of adding; the party keeps its
  // order in `party_order`.
  std::map<battle::Who, Fighter> fighters;
  float motion_length = 1.0F;  // every motion's length in seconds
  bool lines = false;
  std::vector<std::pair<std::uint64_t, std::uint64_t>> sounds;
  std::vector<battle::HitCue> hits;
  std::vector<std::pair<battle::Who, std::string>> motions;
  std::vector<std::pair<battle::Who, bool>> hidden;
  // The show's effects, special model and light; the effect models and the
  // lent characters (and their cut-in motions) the stage knows.
  battle::SceneEffects scene_effects;
  std::optional<battle::SpecialModel> special_model;
  battle::SceneLight scene_light;
  // Empty until the show first asks, which tells "never asked" from a hold that was released.
  std::optional<bool> menu_hold;
  std::set<std::string, std::less<>> loaded;
  std::set<std::string, std::less<>> folders;
  std::set<std::string, std::less<>> cut_motions;

  // Party members face half a turn away from foes. Add a party member once only: a second call
  // would list it twice in `party_order`. To move a fighter, use `place`, which also leaves `home`
  // alone.
  void add(const battle::Who& w, battle::Vec3 at) {
    fighters[w].place = at;
    fighters[w].home = at;
    fighters[w].facing = battle::who::is_foe(w) ? 0.0F : 3.14159274F;
    if (!battle::who::is_foe(w)) party_order.push_back(w);
  }
  // Motions play on for `dt` seconds.
  void tick(float dt) {
    // Time runs on past the motion's end and `motion_progress` does the capping. The special
    // model's time is not advanced here.
    for (auto& [w, f] : fighters) f.time += dt;
  }

  bool exists(const battle::Who& w) const override { return fighters.contains(w); }
  battle::Vec3 position(const battle::Who& w) const override { return get(w).place; }
  battle::Vec3 home(const battle::Who& w) const override { return get(w).home; }
  float facing(const battle::Who& w) const override { return get(w).facing; }
  void place(const battle::Who& w, const battle::Vec3& at) override {
    // A lookup with `find`, because `operator[]` would create the fighter and make `exists` true.
    if (auto it = fighters.find(w); it != fighters.end()) it->second.place = at;
  }
  void face(const battle::Who& w, float facing) override {
    if (auto it = fighters.find(w); it != fighters.end()) it->second.facing = facing;
  }
  void set_motion(const battle::Who& w, std::string_view name, bool once) override {
    auto it = fighters.find(w);
    if (it == fighters.end()) return;
    it->second.motion = std::string(name);
    it->second.once = once;
    // Setting a motion restarts it, even when the name is the one already playing.
    it->second.time = 0;
    motions.emplace_back(w, std::string(name));
  }
  float motion_seconds(const battle::Who& w) const override {
    return exists(w) ? motion_length : battle::MISSING_MOTION_SECONDS;
  }
  // Only a motion played once has progress; a looping one gives nothing. With a length of 2, 0.5
  // seconds in gives 0.25, and 3 seconds in gives 1. `motion_length` is the divisor, so it must
  // stay above zero.
  std::optional<float> motion_progress(const battle::Who& w) const override {
    const auto it = fighters.find(w);
    if (it == fighters.end() || !it->second.once) return std::nullopt;
    return std::min(it->second.time / motion_length, 1.0F);
  }
  std::vector<battle::Who> party() const override { return party_order; }
  // With `standing` true, fallen foes are left out; with false, they are listed too.
  std::vector<battle::Who> foes(bool standing) const override {
    std::vector<battle::Who> out;
    for (const auto& [w, f] : fighters)
      if (battle::who::is_foe(w) && (!standing || f.standing)) out.push_back(w);
    return out;
  }
  float size(const battle::Who& w) const override { return battle::who::is_foe(w) ? get(w).size : 1.6F; }
  float width(const battle::Who& w) const override { return get(w).width; }
  std::optional<float> ground(float, float) const override { return std::nullopt; }
  void sound(std::uint64_t archive, std::uint64_t index) override { sounds.emplace_back(archive, index); }
  void hit(const battle::HitCue& cue) override { hits.push_back(cue); }
  // Only logged: a hidden fighter still exists and is still listed by `foes` or `party`.
  void set_hidden(const battle::Who& w, bool hide) override { hidden.emplace_back(w, hide); }
  bool lines_pending() const override { return lines; }
  battle::SceneEffects* effects() override { return &scene_effects; }
  bool effect_loaded(std::string_view name) const override { return loaded.contains(name); }
  // Points to the optional itself, so the show can both set the model and clear it.
  std::optional<battle::SpecialModel>* special() override { return &special_model; }
  // Not capped, unlike `motion_progress`: it goes above 1 once the time passes
  // SPECIAL_MOTION_FRAMES.
  std::optional<float> special_progress() const override {
    if (!special_model || special_model->motion.empty()) return std::nullopt;
    return special_model->time / battle::SPECIAL_MOTION_FRAMES;
  }
  battle::SceneLight* light() override { return &scene_light; }
  void set_menu_hold(bool hold) override { menu_hold = hold; }
  bool motion_folder_known(std::string_view name) const override { return folders.contains(name); }
  bool has_cut_motion(std::string_view name) const override { return cut_motions.contains(name); }

 private:
  // Returns a copy, because the default for an unknown fighter is a temporary that a reference
  // would outlive.
  Fighter get(const battle::Who& w) const {
    const auto it = fighters.find(w);
    return it != fighters.end() ? it->second : Fighter{};
  }
};

}  // namespace lumo::test
