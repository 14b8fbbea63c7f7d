/*
 * Resolves a fighter's attempt to steal from a foe. `steal` makes two draws, tries the foe's two
 * drop slots in turn until one yields, then reports the outcome. `theft_chance` turns a slot's
 * index and the thief's deftness into a percentage, and `quest_item` can put a quest item in place
 * of the ordinary drop. Success leaves marks in the core: `pilfered` bars a second ordinary theft
 * from that foe, and `state.theft` bars another quest theft while it is set.
 */
#include "runtime/battle/rules/theft.hpp"

#include <algorithm>

#include "runtime/battle/rules/conditions.hpp"
#include "runtime/battle/rules/foe_steps.hpp"

namespace lumo::battle {

namespace {

bool places_match(const QuestLoot& row, std::int32_t map) {
  const std::int64_t m = std::max(map, 0);
  if (row.map_hundreds != 0) {
    // Below 40000 the hundreds must agree, so a row of 1200 fits maps 1200 to 1299; from 40000 up,
    // any map above 39999 fits.
    if (row.map_hundreds < 40000 ? row.map_hundreds / 100 != m / 100 : map <= 39999) return false;
  }
  return row.map == 0 || row.map == m;
}

std::optional<QuestLoot> quest_item(const BattleCore& core, std::uint64_t foe, std::size_t slot, std::int32_t foe_hp) {
  if (core.state.theft || !core.quests || foe >= core.state.foes.size()) return std::nullopt;
  const QuestBook& book = *core.quests;
  const Ailments a = ailments(core, who::foe(foe));
  for (const QuestLoot& row : QUEST_THEFTS) {
    const bool open = std::any_of(book.entries.begin(), book.entries.end(),
                                  [&](const QuestEntry& e) { return e.quest == row.quest && (e.bits & 0xC000U) == 0; });
    if (!open || row.species != core.state.foes[foe].species || (row.rare ? 1U : 0U) != slot) continue;
    bool condition = true;
    switch (row.state) {
      case 1: condition = a.sleep.has_value(); break;
      case 2: condition = foe_hp < 701; break;
      case 3: condition = a.lost == std::optional<std::uint8_t>{3}; break;
      default: break;
    }
    if (const auto it = book.owned.find(row.item); it != book.owned.end() && it->second != 0) condition = false;
    if (condition && places_match(row, book.map)) return row;
  }
  return std::nullopt;
}

}  // namespace

float theft_chance(std::uint8_t index, std::int32_t c, float e) {
  const float o = (index < DROP_CHANCES.size() ? DROP_CHANCES[index] : 0.0F) * 100.0F;
  const float lo = std::min(2.0F * o * e, 50.0F);
  const float hi = std::min(6.0F * o * e, 50.0F);
  // Deftness 52 still steals as 51 does: the rise starts above it.
  if (c <= 52) return lo;
  if (c >= 999) return hi;
  // With a table entry of 0.03125 and `e` of 1, `lo` is 6.25 and `hi` 18.75; deftness 526 is
  // halfway, giving 12.5.
  return lo + (hi - lo) / 950.0F * static_cast<float>(c - 51);
}

void steal(Rules& r, const Who& thief, std::uint64_t foe, std::int32_t foe_hp) {
  BattleCore& core = r.core;
  // Both draws are made before any slot is looked at, so an attempt uses two whatever the foe
  // carries.
  const float p1 = r.draws.percent();
  const float p2 = r.draws.percent();
  const Fighter* f = core.member(thief);
  const std::int32_t c = f != nullptr ? f->deftness : 0;
  float e = 1.0F;
  std::optional<std::size_t> member;
  if (who::is_hero(thief)) member = 0;
  if (who::is_mate(thief) && f != nullptr) member = who::index_of(thief) + 1;
  if (member && core.quests && *member < core.quests->gear.size()) {
    const std::array<std::uint32_t, 8>& gear = core.quests->gear[*member];
    if (std::find(gear.begin(), gear.end(), HANDY_GLOVES) != gear.end()) e = 2.0F;
  }
  const FoeBehaviour& b = behaviour_of(core, foe);
  const Who victim = who::foe(foe);
  bool stolen = false;
  bool stealable = false;
  std::uint32_t item = 0;
  for (std::size_t slot = 0; slot < 2 && !stolen; ++slot) {
    const auto [drop, index] = b.drops[slot];
    if (index == 0) continue;
    const std::optional<QuestLoot> quest = quest_item(core, foe, slot, foe_hp);
    // Stands before `stealable` is set, so a foe already robbed counts as having nothing to take,
    // yet can still yield a quest item.
    if (!quest && ailments(core, victim).pilfered) continue;
    if (index < 7) stealable = true;
    if (!((slot == 0 ? p1 : p2) < theft_chance(index, c, e))) continue;
    core.state.status[victim].pilfered = true;
    stolen = true;
    if (quest) {
      core.state.theft = *quest;
      item = quest->item;
    } else if (drop != 0 && member) {
      core.stolen.emplace_back(static_cast<std::uint8_t>(std::min<std::size_t>(*member, 255)), drop);
      item = drop;
    } else {
      // Reached for a drop of 0 or a thief without a `member`: the theft counts, but nothing is
      // added to `core.stolen`.
      item = drop;
    }
  }
  const ActionRecord* record = action_record(core, THEFT_ACTION);
  std::uint32_t text = 0;
  if (record != nullptr) {
    text = stolen ? record->party_message & 0x3FFU : (stealable ? record->party_miss_message : 602);
  } else if (!stolen && !stealable) {
    text = 602;
  }
  // Without an action record a success has no text, so it passes in silence.
  if (text == 0) return;
  // The item is named when the battle knows its noun.
  const std::shared_ptr<const BattleTexts> texts = core.texts;
  const std::shared_ptr<const ItemNouns> nouns = core.item_nouns;
  say_text(r, text_of(texts->actions, text), Speech{thief, victim, 0, std::nullopt, item_noun(core, item)});
}

}  // namespace lumo::battle
