// Stand-ins for the battle rules' tests: scripted draws, a wording that shows
// who a message is about instead of French, and a builder of small battles.
//
//   ScriptDraws draws{0.6F, 0.4F};   // fails on a third draw, or if one is left
//   FakeWording wording;              // "#126 a=Mate0 t=Hero v=12"
//   battle::BattleCore core = BattleBuilder{}.mates(2).foes(3).build();
#pragma once

#include <cstdint>
#include <deque>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/battle/rules/host.hpp"
#include "runtime/battle/rules/rage.hpp"
#include "runtime/battle/rules/rules.hpp"

namespace lumo::test {

class ScriptDraws final : public battle::Draws {
 public:
  ScriptDraws(std::initializer_list<float> fractions) : left_(fractions) {}
  explicit ScriptDraws(const std::vector<float>& fractions) : left_(fractions.begin(), fractions.end()) {}
  ~ScriptDraws() override;
  std::uint32_t value() override;
  float fraction() override;
  std::size_t left() const { return left_.size(); }

 private:
  std::deque<float> left_;
};

// Renders a page as itself followed by " a=<actor>", " t=<target>" and " v=<value>" (when not 0).
class FakeWording final : public battle::Wording {
 public:
  std::string render(std::string_view page, const battle::Speech& speech,
                     const battle::BattleCore& core) const override;
};

// Text tables where every number n from 0 to 999 reads "#n" (result texts "R#n").
std::shared_ptr<const battle::BattleTexts> numbered_texts();

// A battle of the hero, companions, an optional ally and foes: every fighter
// at level 30 with 100 of 100 hit points, foes named "Slime" by default.
class BattleBuilder {
 public:
  BattleBuilder& mates(std::size_t n);
  BattleBuilder& ally();
  BattleBuilder& foes(std::size_t n);
  BattleBuilder& foe_names(std::vector<std::string> names);
  battle::BattleCore build() const;

 private:
  std::size_t mates_ = 0;
  bool ally_ = false;
  std::size_t foes_ = 1;
  std::vector<std::string> names_;
};

// The turn's hit points of every fighter of the party and of the foes, from their records.
battle::HpMap hp_of(const battle::BattleCore& core);

// The hit points and flight flags a turn's steps work on, taken from the records.
struct Sides {
  battle::HpMap hp;
  battle::FoeHp foe_hp;
  battle::GoneFlags foe_gone;
};
Sides sides_of(const battle::BattleCore& core);

// Puts `record` into the battle's action table (a copy, so other battles keep theirs).
void add_action(battle::BattleCore& core, battle::ActionRecord record);

// An item battle table ("itembtlprm.nat"): per record (id, flags, words at 8, 12 and 16).
struct ItemBtlPrmRecord {
  std::uint16_t id = 0;
  std::uint64_t flags = 0;
  std::uint32_t w8 = 0;
  std::uint32_t w12 = 0;
  std::uint32_t w16 = 0;
};
std::vector<std::uint8_t> item_btl_prm(const std::vector<ItemBtlPrmRecord>& records);

// The queued events, one line each, and the queue emptied.
std::string take_events(battle::BattleCore& core);

}  // namespace lumo::test
