// A battle maker for the field's encounters: each battle it builds is a
// scripted `FakeBattle` made by `make`, or a refusal.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "runtime/field/encounter/encounters.hpp"
#include "support/fake_hand_over.hpp"

namespace lumo::test {

class FakeBattleMaker final : public field::BattleMaker {
 public:
  // Called for each battle built; none: the battle cannot be built.
  std::function<void(FakeBattle&)> make = [](FakeBattle&) {};
  bool refuse = false;
  std::vector<field::FoeGroups> met;  // the groups of every encounter asked for
  std::vector<std::int32_t> scenes;
  std::vector<std::int32_t> scripted_asked;
  // The last battle built, owned by the field until it is over.
  FakeBattle* last = nullptr;
  std::vector<std::size_t> mates_lent;  // per battle entered

  core::Result<std::unique_ptr<hero::BattleApi>> encounter(const field::Field&, const field::FoeGroups& groups,
                                                           std::int32_t scene) override {
    met.push_back(groups);
    scenes.push_back(scene);
    return build();
  }
  core::Result<std::unique_ptr<hero::BattleApi>> scripted(const field::Field&, std::int32_t n) override {
    scripted_asked.push_back(n);
    return build();
  }
  std::optional<field::FoeGroups> prepared(std::uint32_t) override { return std::nullopt; }
  std::uint32_t power_reads = 0;
  std::int32_t hero_power(const field::Field&) override {
    ++power_reads;
    return 10;
  }

 private:
  core::Result<std::unique_ptr<hero::BattleApi>> build() {
    if (refuse) return std::unexpected(core::Error::format("monstre 5 inconnu"));
    auto battle = std::make_unique<FakeBattle>();
    battle->mates_log = &mates_lent;
    make(*battle);
    last = battle.get();
    return std::unique_ptr<hero::BattleApi>(std::move(battle));
  }
};

}  // namespace lumo::test
