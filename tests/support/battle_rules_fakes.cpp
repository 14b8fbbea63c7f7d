/*
 * Gives the rules' tests known inputs and readable results. BattleBuilder makes a BattleCore with
 * fixed fighters and numbered texts, ScriptDraws replaces chance with a list of fractions, and
 * FakeWording turns a message into its page number plus the fields that are set. After the rules
 * have run, take_events returns what they queued as text, while hp_of and sides_of copy the hit
 * points into the separate tables that a turn works on.
 */
#include "support/battle_rules_fakes.hpp"

#include <memory>

#include <fmt/format.h>
#include <fmt/ranges.h>
#include <gtest/gtest.h>

#include "core/checked.hpp"

namespace lumo::test {

ScriptDraws::~ScriptDraws() {
  if (!left_.empty()) ADD_FAILURE() << left_.size() << " scripted draws were not used";
}

float ScriptDraws::fraction() {
  if (left_.empty()) {
    // The failure is recorded without stopping the test, so 0 is returned to let the rules run on.
    ADD_FAILURE() << "a draw beyond the script";
    return 0.0F;
  }
  const float f = left_.front();
  left_.pop_front();
  return f;
}

// Takes the next fraction of the same script, so both kinds of draw share one order. A fraction of
// 0.5 gives 2147483648.
std::uint32_t ScriptDraws::value() {
  return core::saturating_cast<std::uint32_t>(static_cast<double>(fraction()) * 4294967296.0);
}

// Fields are added in a fixed order and left out when unset, so tests can compare whole strings. A
// value of 0 looks the same as none; `more` shows all three numbers once one of them is not 0.
std::string FakeWording::render(std::string_view page, const battle::Speech& speech, const battle::BattleCore&) const {
  std::string out(page);
  if (speech.actor) out += " a=" + battle::short_name(*speech.actor);
  if (speech.target) out += " t=" + battle::short_name(*speech.target);
  if (speech.value != 0) out += fmt::format(" v={}", speech.value);
  if (speech.extra) out += fmt::format(" x={}", *speech.extra);
  if (speech.item != nullptr) out += fmt::format(" i={}", speech.item->name);
  if (!speech.strings.empty()) out += fmt::format(" s={}", fmt::join(speech.strings, "|"));
  for (const battle::Noun& group : speech.groups) out += fmt::format(" g={}x{}", group.name, group.count);
  if (speech.more != std::array<std::int64_t, 3>{}) out += fmt::format(" w={}", fmt::join(speech.more, ","));
  return out;
}

std::shared_ptr<const battle::BattleTexts> numbered_texts() {
  auto texts = std::make_shared<battle::BattleTexts>();
  for (std::uint32_t n = 0; n < 1000; ++n) {
    texts->actions[n] = fmt::format("#{}", n);
    texts->strings[n] = fmt::format("S#{}", n);
    texts->texts[n] = fmt::format("T#{}", n);
    texts->results[n] = fmt::format("R#{}", n);
    texts->examine[n] = fmt::format("E#{}", n);
  }
  return texts;
}

BattleBuilder& BattleBuilder::mates(std::size_t n) {
  mates_ = n;
  return *this;
}
BattleBuilder& BattleBuilder::ally() {
  ally_ = true;
  return *this;
}
BattleBuilder& BattleBuilder::foes(std::size_t n) {
  foes_ = n;
  return *this;
}
BattleBuilder& BattleBuilder::foe_names(std::vector<std::string> names) {
  names_ = std::move(names);
  // A later foes(n) overrides this count: surplus names are dropped and foes without a name become
  // "Slime".
  foes_ = names_.size();
  return *this;
}

namespace {

battle::Fighter member(std::string name, std::int32_t agility) {
  battle::Fighter f;
  f.name = std::move(name);
  f.level = 30;
  f.hp = f.max_hp = 100;
  f.mp = f.max_mp = 50;
  f.attack = 60;
  f.defense = 40;
  f.agility = agility;
  f.deftness = 20;
  return f;
}

}  // namespace

battle::BattleCore BattleBuilder::build() const {
  battle::BattleCore core;
  core.texts = numbered_texts();
  core.state.rng = 1;
  core.state.hero = member("Hero", 50);
  core.state.party.push_back(battle::who::hero());
  for (std::size_t i = 0; i < mates_; ++i) {
    // Agility falls by one per companion, 40, 39, 38, below the hero's 50, so that the party has a
    // definite order.
    core.state.companions.push_back(member(fmt::format("Mate{}", i), 40 - static_cast<std::int32_t>(i)));
    core.state.party.push_back(battle::who::mate(i));
  }
  if (ally_) {
    core.ally = battle::AllyRecord{"Ally", true, 100, 30, 30, 35};
    // The ally has no Fighter record; its current hit points live here, where hp_of looks for
    // them.
    core.state.guest_hp = 100;
    core.state.party.push_back(battle::who::ally());
  }
  for (std::size_t i = 0; i < foes_; ++i) {
    battle::Foe foe;
    foe.species = 1;
    foe.plain_name = i < names_.size() ? names_[i] : "Slime";
    foe.name = foe.plain_name;
    foe.fighter = member(foe.plain_name, 30);
    // Hit points are kept in the foe as well as in its fighter; sides_of reads these.
    foe.hp = foe.max_hp = 100;
    core.state.foes.push_back(foe);
    core.foe_nouns.push_back(battle::Noun::proper(foe.plain_name, true));
  }
  return core;
}

battle::HpMap hp_of(const battle::BattleCore& core) {
  battle::HpMap hp;
  for (const battle::Who& who : core.party()) {
    if (const battle::Fighter* f = core.member(who)) {
      hp[who] = f->hp;
    } else if (core.state.guest_hp) {
      // Reached by a party member without a Fighter. If guest_hp is empty too, the map gets no
      // entry for that member.
      hp[who] = *core.state.guest_hp;
    }
  }
  return hp;
}

// A count of four bytes, then 44 bytes per record with the id at offset 40; two records make 92
// bytes.
std::vector<std::uint8_t> item_btl_prm(const std::vector<ItemBtlPrmRecord>& records) {
  std::vector<std::uint8_t> out;
  const auto put = [&](std::uint64_t value, int bytes) {
    // Low byte first. Bytes past the eighth are written as plain zeros, since shifting a 64-bit
    // value by 64 or more is undefined; the 20-byte gap relies on this.
    for (int i = 0; i < bytes; ++i)
      out.push_back(i < 8 ? static_cast<std::uint8_t>(value >> (8 * i)) : std::uint8_t{0});
  };
  put(records.size(), 4);
  for (const ItemBtlPrmRecord& r : records) {
    put(r.flags, 8);
    put(r.w8, 4);
    put(r.w12, 4);
    put(r.w16, 4);
    put(0, 20);
    put(r.id, 2);
    put(0, 2);
  }
  return out;
}

std::string take_events(battle::BattleCore& core) {
  std::string text = battle::dump(core.events);
  core.events.clear();
  return text;
}

Sides sides_of(const battle::BattleCore& core) {
  Sides s{hp_of(core), {}, {}};
  for (const battle::Foe& f : core.state.foes) s.foe_hp.push_back(f.hp);
  // One flag per foe, index for index with foe_hp, all starting as not gone.
  s.foe_gone.assign(core.state.foes.size(), 0);
  return s;
}

void add_action(battle::BattleCore& core, battle::ActionRecord record) {
  // Needs core.actions to point to a table already. The copy is changed and then swapped in; a
  // record with the same number is replaced.
  auto table = std::make_shared<battle::ActionTable>(*core.actions);
  (*table)[record.number] = std::move(record);
  core.actions = table;
}

}  // namespace lumo::test
