// A story host whose answers a test sets: the members' health by index, a
// bag-only gift, pieces kept per category, fixed title facts, guests by number.
#pragma once

#include <map>
#include <optional>
#include <utility>
#include <vector>

#include "runtime/field/game/field.hpp"
#include "runtime/field/talk/story_party.hpp"
#include "runtime/party/gear/inventory.hpp"

namespace lumo::test {

class FakeStoryHost final : public field::StoryHost {
 public:
  // Member k's health; a member without an entry is at 0 of 0.
  std::vector<field::Vitals> vitals_of;
  std::int32_t level = 1;
  // Worn pieces by (the look's hair, category): the hair tells whose look it
  // is. Taking a piece off also changes the look's hair colour.
  std::map<std::pair<std::uint32_t, std::uint32_t>, std::uint32_t> worn;
  party::TitleFacts title_facts;
  std::map<std::int32_t, party::Member> guests;
  std::optional<std::int32_t> battle;
  int roamers_cleared = 0;
  int giving_opened = 0;

  field::Vitals vitals(const field::Field&, std::size_t who) override {
    return who < vitals_of.size() ? vitals_of[who] : field::Vitals{};
  }
  std::int32_t best_level(const field::Field&) override { return level; }
  std::uint32_t give(field::Saved& s, std::uint32_t item, std::uint32_t n) override {
    auto bag = party::Bag::from_pairs(s.bag);
    const std::uint32_t left = bag.put(item, n);
    s.bag = bag.pairs();
    return left;
  }
  std::optional<std::uint32_t> unequip(field::Appearance& look, std::uint32_t category) override {
    const auto it = worn.find({look.hair, category});
    if (it == worn.end()) return std::nullopt;
    const std::uint32_t id = it->second;
    worn.erase(it);
    ++look.hair_colour;
    return id;
  }
  party::TitleFacts facts(field::Field&) override { return title_facts; }
  std::optional<party::Member> guest(const field::Field&, std::int32_t n) override {
    const auto it = guests.find(n);
    return it == guests.end() ? std::nullopt : std::optional(it->second);
  }
  std::optional<std::int32_t> last_battle() const override { return battle; }
  void clear_roamers() override { ++roamers_cleared; }
  void open_giving(field::Field&) override { ++giving_opened; }
};

}  // namespace lumo::test
