// A battle without drawing: a `Core`, the records a turn leaves beside it and
// a table of loadable species, standing in for the battle flow and the battle
// rules in the tests of the battle state.
//
//   FakeBattle b = FakeBattle::make(2, {12, 12, 40});
//   b.loaded.insert(55);
//   run_turn(b.core, b, b, [&](const auto& o) { b.deterministic_turn(o); }, orders, true, sink);
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <set>
#include <utility>
#include <vector>

#include "runtime/battle/state/quests.hpp"
#include "runtime/battle/state/replay.hpp"
#include "runtime/battle/state/snapshot.hpp"

namespace lumo::test {

class FakeBattle : public battle::FoeMaker, public battle::TurnRecords {
 public:
  // The hero, `companions` companions and one foe per species (all loaded).
  static FakeBattle make(std::size_t companions, const std::vector<std::uint32_t>& species);
  // A fighter with every field set from `seed`, so that two seeds differ everywhere.
  static battle::Fighter fighter(std::uint32_t seed);

  battle::Core core;
  std::set<std::uint32_t> loaded;  // species whose monster data are loaded

  // Records beside the core.
  std::vector<battle::TurnEvent> events;
  std::vector<std::uint32_t> music;
  std::vector<std::uint32_t> sounds;
  std::vector<std::uint32_t> marks;
  std::vector<std::pair<std::uint8_t, std::uint32_t>> used;
  std::vector<battle::Defeat> defeats;
  std::array<std::uint8_t, 10> tallies{};
  std::size_t resolves = 0;

  std::optional<battle::Fighter> foe_fighter(std::uint32_t species) const override;
  battle::Foe make_foe(std::uint32_t species, battle::Fighter fighter, const battle::Place& home) const override;

  void remember() override;
  std::vector<battle::TurnEvent> events_since() const override;
  void set_aside() override;
  void put_back() override;

  // A turn that depends only on the core: draws from its generator, strikes
  // foes, queues message, HP and MP events, changes maps, counts tallies.
  void deterministic_turn(const std::vector<battle::Order>& orders);
  // The same, but each call's damage also depends on a counter kept outside the battle.
  void drifting_turn(const std::vector<battle::Order>& orders);

 private:
  void turn(const std::vector<battle::Order>& orders, std::int32_t extra);
  std::uint32_t draw();

  struct Saved {
    std::size_t events = 0, music = 0, sounds = 0, marks = 0;
    std::vector<std::pair<std::uint8_t, std::uint32_t>> used;
    std::vector<battle::Defeat> defeats;
    std::array<std::uint8_t, 10> tallies{};
  };
  Saved saved_;
  // What set_aside took away: the records as the first run left them.
  std::optional<Saved> aside_;
  std::vector<battle::TurnEvent> aside_events_;
  std::vector<std::uint32_t> aside_music_, aside_sounds_, aside_marks_;
  std::int32_t drift_ = 0;
};

}  // namespace lumo::test
