// A scripted battle and a recording field for the hand-over between the
// field and a battle.
#pragma once

#include <algorithm>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "runtime/hero/hand_over.hpp"

namespace lumo::test {

class FakeBattle : public hero::BattleApi {
 public:
  // Outcomes by frame: none until the script runs out, then `outcome`.
  std::deque<std::optional<hero::Outcome>> frames;
  std::vector<hero::BattleRequest> requests;
  hero::BattleResult result;
  bool is_shared = false;
  std::int32_t own_hp = 1;
  std::optional<std::size_t> mates_added;
  std::optional<std::uint8_t> surprised;

  std::optional<hero::Outcome> update(float) override {
    if (frames.empty()) return std::nullopt;
    auto f = frames.front();
    frames.pop_front();
    return f;
  }
  std::vector<hero::BattleRequest> take_requests() override { return std::exchange(requests, {}); }
  bool shared() const override { return is_shared; }
  std::int32_t hero_hp() const override { return own_hp; }
  hero::BattleResult take_result() override { return result; }
  void add_mates(std::size_t count) override { mates_added = count; }
  void surprise(std::uint8_t meeting) override { surprised = meeting; }
};

class FakeField : public hero::FieldServices {
 public:
  std::vector<std::string> calls;  // in order
  std::vector<hero::Sound> sounds;
  std::map<std::uint32_t, std::uint32_t> bag;
  std::map<std::size_t, std::optional<std::uint32_t>> weapons;  // by fighter
  std::map<std::int32_t, std::function<core::Result<std::unique_ptr<hero::BattleApi>>()>> battles;
  std::optional<std::string> warp_on_loss;  // a BATTLE_LOST trigger that sets a warp
  std::map<std::uint32_t, std::string> codes;

  core::Result<std::unique_ptr<hero::BattleApi>> scripted(std::int32_t n) override {
    const auto hit = battles.find(n);
    if (hit == battles.end()) return std::unexpected(core::Error::format("combat {} absent de la table", n));
    return hit->second();
  }
  void story(hero::Trigger kind, std::int32_t battle, hero::HandOver& field) override {
    calls.push_back(fmt::format("{} {}", kind == hero::Trigger::BattleWon ? "BATTLE_WON" : "BATTLE_LOST", battle));
    if (kind == hero::Trigger::BattleLost && warp_on_loss) field.pending = warp_on_loss;
  }
  void judge_titles(std::string_view table) override { calls.push_back(std::string(table)); }
  void grotto_boss_won() override { calls.push_back("grotto"); }
  void leave_realm_lost() override { calls.push_back("leave_realm"); }
  std::optional<std::string> map_code(std::uint32_t map) const override {
    const auto hit = codes.find(map);
    return hit == codes.end() ? std::nullopt : std::optional(hit->second);
  }
  std::string last_town() const override { return "T00"; }
  void roaming_battle_over(bool fled) override { calls.push_back(fled ? "roam fled" : "roam over"); }
  void sound(const hero::Sound& s) override { sounds.push_back(s); }
  std::uint32_t bag_take(std::uint32_t id, std::uint32_t n) override {
    const std::uint32_t taken = std::min(bag[id], n);
    bag[id] -= taken;
    return taken;
  }
  void bag_put(std::uint32_t id, std::uint32_t n) override { bag[id] += n; }
  std::optional<std::uint32_t> unequip_weapon(std::size_t fighter) override {
    return std::exchange(weapons[fighter], {});
  }
  void equip_weapon(std::size_t fighter, std::uint32_t id) override { weapons[fighter] = id; }
  void rebuild_hero() override { calls.push_back("rebuild"); }
};

}  // namespace lumo::test
