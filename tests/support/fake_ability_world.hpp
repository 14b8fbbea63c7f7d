// A field for the field abilities: a party, a map, its treasures and the
// pit, with every call the abilities make recorded.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "runtime/party/menu/field_ability.hpp"

namespace lumo::test {

// Test double whose answers come from public fields. A test fills party, map, chests and the slot
// maps, runs an ability, then reads back what was recorded. Sounds accumulate, while ward,
// whistle, dug, asked, closed_with and abbey keep only the latest call and stay empty if none
// came. Member indices go through at(), so a bad one throws std::out_of_range.
struct FakeAbilityWorld final : party::AbilityWorld {
  struct Mate {
    party::AbilityFighter fighter;
    bool poisoned = false;
  };
  std::vector<Mate> party;
  std::uint32_t map = 1;
  std::optional<std::uint32_t> ward;
  std::vector<party::AbilitySound> sounds;
  std::optional<float> whistle;
  std::vector<party::AbilityTreasure> chests;
  bool marks = false;
  std::map<std::uint32_t, std::int64_t> map_slots;
  std::map<std::uint32_t, std::int64_t> stage_slots;  // of stage 5
  std::optional<std::uint32_t> stage;
  bool pit = false;
  std::optional<std::pair<std::size_t, std::uint32_t>> dug, asked;
  std::optional<std::string> closed_with;
  std::optional<std::pair<std::size_t, std::string>> abbey;
  std::vector<std::uint32_t> draws;  // answered in turn, then 1000

  std::size_t party_size() const override { return party.size(); }
  party::AbilityFighter fighter(std::size_t who) const override { return party.at(who).fighter; }
  // Stores the values as given, without clamping them to any maximum, so a test sees exactly what
  // the ability computed.
  void set_hp_mp(std::size_t who, std::int32_t hp, std::int32_t mp) override {
    party.at(who).fighter.hp = hp;
    party.at(who).fighter.mp = mp;
  }
  bool poisoned(std::size_t who) const override { return party.at(who).poisoned; }
  void cure_poison(std::size_t who) override { party.at(who).poisoned = false; }
  std::uint32_t map_id() const override { return map; }
  void set_ward(std::uint32_t m) override { ward = m; }
  void play(party::AbilitySound s) override { sounds.push_back(s); }
  void start_whistle(float seconds) override { whistle = seconds; }
  std::vector<party::AbilityTreasure> treasures() const override { return chests; }
  bool treasure_marks() const override { return marks; }
  void mark_treasures() override { marks = true; }
  // An absent slot gives nullopt, which is distinct from a slot holding 0.
  std::optional<std::int64_t> map_value(std::uint32_t slot) const override {
    const auto it = map_slots.find(slot);
    return it == map_slots.end() ? std::nullopt : std::optional(it->second);
  }
  // Any stage other than 5 has no values, even when the slot exists in stage_slots.
  std::optional<std::int64_t> stage_value(std::uint32_t s, std::uint32_t slot) const override {
    const auto it = stage_slots.find(slot);
    return s != 5 || it == stage_slots.end() ? std::nullopt : std::optional(it->second);
  }
  std::optional<std::uint32_t> battle_stage() const override { return stage; }
  bool has_pit() const override { return pit; }
  // Also sets pit, so has_pit answers true from then on; ask_pit merely records the request.
  void dig_pit(std::size_t caster, std::uint32_t mp) override {
    dug = {caster, mp};
    pit = true;
  }
  void ask_pit(std::size_t caster, std::uint32_t mp) override { asked = {caster, mp}; }
  void close_menu_saying(std::string line) override { closed_with = std::move(line); }
  void open_abbey(std::size_t caster, std::string line) override { abbey = {caster, std::move(line)}; }
  // Takes the next scripted draw and reduces it modulo n. With draws holding 7, below(5) gives 2,
  // and the next call falls back to 1000 and gives 0. The fallback is not 0 for every n: below(7)
  // then gives 6. An n of 0 returns 0 but still consumes a draw.
  std::uint32_t below(std::uint32_t n) override {
    std::uint32_t v = 1000;
    if (!draws.empty()) {
      v = draws.front();
      draws.erase(draws.begin());
    }
    return n == 0 ? 0 : v % n;
  }
};

}  // namespace lumo::test
