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

// The battle's side of the hand-over, with no rules of its own. A test fills the queues and fields
// that the battle reports from, and reads back what was lent through the setters, each of which
// keeps the arguments of its latest call.
class FakeBattle : public hero::BattleApi {
 public:
  // Outcomes by frame: none until the script runs out, then `outcome`.
  std::deque<std::optional<hero::Outcome>> frames;
  // Handed over whole by the next `take_requests`.
  std::vector<hero::BattleRequest> requests;
  hero::BattleResult result;
  bool is_shared = false;
  std::int32_t own_hp = 1;
  // None means `add_mates` was never called, which differs from a call with a count of 0.
  std::optional<std::size_t> mates_added;
  std::optional<std::uint8_t> surprised;

  // Takes one entry per call, whatever the time step. With {none, X} queued, the first call
  // returns none and the second X; an empty queue returns none, so the battle goes on until the
  // test queues an outcome.
  std::optional<hero::Outcome> update(float) override {
    if (frames.empty()) return std::nullopt;
    auto f = frames.front();
    frames.pop_front();
    return f;
  }
  // The exchange leaves the list empty, so a request is delivered once even if the caller asks
  // every frame.
  std::vector<hero::BattleRequest> take_requests() override { return std::exchange(requests, {}); }
  bool shared() const override { return is_shared; }
  std::int32_t hero_hp() const override { return own_hp; }
  // Returns a copy and keeps the original, so asking again gives the same result, unlike requests
  // and spoils.
  hero::BattleResult take_result() override { return result; }
  // Where the companions lent are also noted, for battles the field drops when over.
  std::vector<std::size_t>* mates_log = nullptr;
  void add_mates(std::size_t count) override {
    mates_added = count;
    // The log gains an entry per call, while `mates_added` holds only the latest count. It belongs
    // to whoever set the pointer and must outlive this battle.
    if (mates_log != nullptr) mates_log->push_back(count);
  }
  void surprise(std::uint8_t meeting) override { surprised = meeting; }

  // What the field lent, and what the battle hands back each frame.
  std::optional<std::vector<bool>> poison_lent;
  // The outer optional tells whether `set_tactics` was called at all; the inner ones tell whether
  // that entry has a tactic.
  std::optional<std::vector<std::optional<std::uint8_t>>> tactics_lent;
  std::vector<bool> back_lent;
  std::optional<std::vector<hero::CarriedItem>> pockets_lent;
  std::optional<hero::HeroBody> body;
  bool hiding = false;
  std::deque<hero::BattleSpoils> spoils;

  void set_poisoned(const std::vector<bool>& flags) override { poison_lent = flags; }
  // Both lists come from one call, so `tactics_lent` also tells whether `back_lent` was set: an
  // empty `back_lent` alone could mean either.
  void set_tactics(const std::vector<std::optional<std::uint8_t>>& t, const std::vector<bool>& back) override {
    tactics_lent = t;
    back_lent = back;
  }
  void stock_pockets(const std::vector<hero::CarriedItem>& entries) override { pockets_lent = entries; }
  std::optional<std::vector<std::vector<std::uint32_t>>> abilities_lent;
  void set_abilities(const std::vector<std::vector<std::uint32_t>>& lists) override { abilities_lent = lists; }
  std::optional<hero::HeroBody> hero_body() const override { return body; }
  bool hides_hero() const override { return hiding; }
  // Gives one queued batch per call, in order, then empty spoils once the queue runs out.
  hero::BattleSpoils take_spoils() override {
    if (spoils.empty()) return {};
    auto s = std::move(spoils.front());
    spoils.pop_front();
    return s;
  }
};

// The field's side of the hand-over. Story and scene events are logged as text in `calls`, so a
// test can compare their order across methods; items, flags and points change maps that the test
// can fill beforehand. Sounds go to their own list, so their place among the calls is not
// recorded.
class FakeField : public hero::FieldServices {
 public:
  std::vector<std::string> calls;  // in order
  std::vector<hero::Sound> sounds;
  std::map<std::uint32_t, std::uint32_t> bag;
  std::map<std::size_t, std::optional<std::uint32_t>> weapons;  // by fighter
  // Factories by battle number, run at each request, so one may build a fresh battle every time or
  // return an error.
  std::map<std::int32_t, std::function<core::Result<std::unique_ptr<hero::BattleApi>>()>> battles;
  std::optional<std::string> warp_on_loss;  // a BATTLE_LOST trigger that sets a warp
  std::map<std::uint32_t, std::string> codes;

  core::Result<std::unique_ptr<hero::BattleApi>> scripted(std::int32_t n) override {
    const auto hit = battles.find(n);
    // An unlisted number is reported as an error, not as a null battle.
    if (hit == battles.end()) return std::unexpected(core::Error::format("combat {} absent de la table", n));
    return hit->second();
  }
  void story(hero::Trigger kind, std::int32_t battle, hero::HandOver& field) override {
    calls.push_back(fmt::format("{} {}", kind == hero::Trigger::BattleWon ? "BATTLE_WON" : "BATTLE_LOST", battle));
    // The warp is set during the call, so the hand-over finds it pending as soon as the story
    // returns.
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
  void give_back_model(std::uint32_t owner) override { calls.push_back(fmt::format("model back {}", owner)); }
  void sound(const hero::Sound& s) override { sounds.push_back(s); }
  std::uint32_t bag_take(std::uint32_t id, std::uint32_t n) override {
    // Never takes more than the bag holds, which keeps the unsigned count from wrapping: asked for
    // 5 with 3 left, it returns 3 and leaves 0. An unknown id counts as 0.
    const std::uint32_t taken = std::min(bag[id], n);
    bag[id] -= taken;
    return taken;
  }
  void bag_put(std::uint32_t id, std::uint32_t n) override { bag[id] += n; }
  std::optional<std::uint32_t> unequip_weapon(std::size_t fighter) override {
    // Returns the weapon held and leaves the fighter's entry empty, so a second call returns none.
    return std::exchange(weapons[fighter], {});
  }
  void equip_weapon(std::size_t fighter, std::uint32_t id) override { weapons[fighter] = id; }
  void rebuild_hero() override { calls.push_back("rebuild"); }

  // Items per fighter's pocket, (fighter, id) -> count; the accessory worn by fighter.
  std::map<std::pair<std::size_t, std::uint32_t>, std::uint32_t> pockets;
  std::map<std::size_t, std::uint32_t> accessories;
  std::map<std::uint32_t, std::uint32_t> bestiary;
  std::map<std::size_t, std::uint32_t> skill_points;
  std::vector<battle::QuestEntry> quests;
  std::map<std::int32_t, bool> flags;

  // The fighter's own pocket pays first and the shared bag only when the pocket has none. With one
  // item in each, two calls succeed and the third returns false.
  bool take_used(std::size_t owner, std::uint32_t id) override {
    auto& own = pockets[{owner, id}];
    if (own > 0) {
      --own;
      return true;
    }
    return bag_take(id, 1) == 1;
  }
  bool break_worn(std::size_t owner, std::uint32_t id) override {
    const auto hit = accessories.find(owner);
    // Only the accessory actually worn can break: with another id, or nothing worn, the call
    // changes nothing and returns false.
    if (hit == accessories.end() || hit->second != id) return false;
    accessories.erase(hit);
    return true;
  }
  // Goes to the pocket of fighter 0, not to the bag.
  void give(std::uint32_t id, std::uint32_t n) override { pockets[{0, id}] += n; }
  void give_to(std::size_t fighter, std::uint32_t id) override { pockets[{fighter, id}] += 1; }
  void record_defeated(std::uint32_t species, std::uint32_t count) override { bestiary[species] += count; }
  void earn_skill_points(std::size_t fighter, std::uint32_t points) override { skill_points[fighter] += points; }
  // Appends instead of overwriting, so a test sees each replacement in order, including repeated
  // ones for the same quest.
  void replace_quest(const battle::QuestEntry& entry) override { quests.push_back(entry); }
  void set_global_flag(std::int32_t flag, bool on) override { flags[flag] = on; }
  void play_scene(std::int32_t scene) override { calls.push_back(fmt::format("scene {}", scene)); }
};

}  // namespace lumo::test
