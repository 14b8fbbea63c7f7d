/*
 * Turns deaths and the won battle into events and winnings. While the fight runs, `record_death`
 * stages a foe's fall and builds up experience, gold, the defeated lists and the defeat records in
 * the shared battle state. `run_victory` then scales those totals, shares them out, levels members
 * up, adds loot and theft and plays the quest pages, queueing events in the order they are to be
 * shown. The `Battle` methods supply its inputs, or hold the victory back while a question is
 * pending. `take_result` and `take_spoils` hand the outcome to the field, the latter giving just
 * what is new since its last call.
 */
#include "runtime/battle/flow/victory.hpp"

#include <algorithm>
#include <bit>
#include <climits>
#include <cmath>
#include <cstdio>

#include <fmt/format.h>

#include "core/checked.hpp"
#include "core/utf8.hpp"
#include "runtime/battle/data/data.hpp"
#include "runtime/battle/flow/condition.hpp"
#include "runtime/battle/flow/flow.hpp"
#include "runtime/battle/flow/flow_detail.hpp"
#include "runtime/battle/flow/menus.hpp"
#include "runtime/battle/flow/show_camera.hpp"
#include "runtime/battle/flow/show_names.hpp"
#include "runtime/battle/rules/shared_steps.hpp"
#include "runtime/battle/rules/targets.hpp"
#include "runtime/text/layout.hpp"

namespace lumo::battle {

using namespace detail;

namespace {

// The level a member reaches with its share, the spells it learns on the way and its skill points.
void level_up(Rules& r, const VictoryBook& book, Winnings& won, std::size_t m, std::uint32_t share) {
  // Slots past 255 are clamped before narrowing, so a large index cannot wrap round to a real
  // member.
  const Who member = friend_of(static_cast<std::uint8_t>(std::min<std::size_t>(m, 255)));
  const Fighter* f = r.core.member(member);
  if (f == nullptr) return;
  const Progression& p = book.progression[m];
  // Summed in 64 bits: experience near the 32-bit top plus a share would otherwise wrap to a low
  // level.
  const std::uint64_t reached = std::uint64_t{f->exp} + share;
  std::optional<std::size_t> top;  // the record index of the new level
  // Searched from the highest record down, so several levels can be gained at once. With
  // thresholds 0, 10 and 30, 12 experience plus a share of 20 reaches 32, stops at k = 2 and gives
  // level 3.
  for (std::size_t k = p.levels.size(); k-- > 0;) {
    if (p.levels[k].first <= reached) {
      top = k;
      break;
    }
  }
  if (!top) return;
  const std::uint32_t old_level = f->level;
  const auto new_level = static_cast<std::uint32_t>(std::min<std::size_t>(*top + 1, UINT32_MAX));
  // The level never goes down: a table that places the member at or below its present level
  // changes nothing and says nothing.
  if (new_level <= old_level) return;
  const std::shared_ptr<const BattleTexts> texts = r.core.texts;
  push(r, ev::Music{53});
  // The member's box shows the new level with the page that announces it.
  push(r, ev::Level{member, new_level});
  say_text(r, text_of(texts->results, 10), Speech{member, std::nullopt, new_level, std::nullopt});
  // Spells of the levels passed over are told as well: going from 3 to 6 names those of levels 4,
  // 5 and 6.
  for (const auto& [level, spell] : p.spells) {
    if (level <= old_level || level > new_level) continue;
    std::string name;
    // The battle's own action table is asked first, then the data. A spell that neither can name
    // is passed over in silence.
    if (const ActionRecord* a = action_record(r.core, spell)) name = a->name;
    if (name.empty() && book.data != nullptr)
      if (const auto a = book.data->action(spell)) name = a->name;
    if (name.empty()) continue;
    // The spell is the message's second string.
    const std::array<std::string, 2> strings{std::string(), text::clean(name)};
    say_text(r, text_of(texts->results, 12), Speech{member, std::nullopt, 0, std::nullopt, nullptr, strings});
  }
  // Cumulative points: a level beyond the table, or level 0, counts none.
  const auto points = [&](std::uint32_t level) -> std::int64_t {
    if (level == 0 || level > p.levels.size()) return 0;
    return p.levels[level - 1].second;
  };
  // The table is cumulative, so one subtraction covers all the levels passed: 5 points at the old
  // level and 12 at the new one give 7.
  const std::int64_t gained = points(new_level) - points(old_level);
  if (gained <= 0) return;
  // The list grows on demand and may stay shorter than the party; members before `m` get 0 so that
  // indices remain party slots.
  if (won.skill_gains.size() <= m) won.skill_gains.resize(m + 1, 0);
  won.skill_gains[m] =
      static_cast<std::int32_t>(std::min<std::int64_t>(std::int64_t{won.skill_gains[m]} + gained, INT32_MAX));
  say_text(r, text_of(texts->results, 13), Speech{std::nullopt, std::nullopt, gained, std::nullopt});
}

void drop_loot(Rules& r, const std::function<void(std::string_view)>& diag) {
  auto& state = r.core.state;
  // A species is marked as handled before its draws, so it gets one try a battle: three foes of a
  // kind do not give three chances, even when the first try fails.
  std::vector<std::uint32_t> handled;
  const auto listed = [](const std::vector<std::uint32_t>& list, std::uint32_t species) {
    return std::find(list.begin(), list.end(), species) != list.end();
  };
  for (const std::uint64_t foe : state.defeated) {
    if (foe >= state.foes.size()) {
      diag(fmt::format("combat : monstre vaincu {} absent de la liste des monstres", foe));
      continue;
    }
    const std::uint32_t species = state.foes[foe].species;
    // No drop is tried once eight items are listed. The theft added later in `run_victory` does
    // not pass through this limit.
    if (listed(handled, species) || state.loot.size() > 7) continue;
    handled.push_back(species);
    const FoeBehaviour& b = behaviour_of(r.core, foe);
    // An item drops when odds × fraction stays below 1: with odds of 8, a fraction of 0.1 gives
    // 0.8 and drops, 0.2 gives 1.6 and does not. A marked species uses the odds of class 0, but
    // still spends a draw.
    const auto drops = [&](std::uint8_t c, bool certain) {
      if (certain) c = 0;
      return static_cast<float>(battle::data::DROP_ODDS[c]) * r.draws.fraction() < 1.0F;
    };
    std::optional<std::uint32_t> item;
    const std::uint32_t rare = b.drops[1].first;
    // The rare item goes first and the common one is tried when it fails, so a species yields at
    // most one item. Classes above 6 and item 0 stop the test before `drops`, and so use up no
    // draw.
    if (b.rare_class <= 6 && rare != 0 && drops(b.rare_class, listed(state.rare_marked, species))) item = rare;
    if (!item && b.drop_class <= 6 && b.drop_item != 0 && drops(b.drop_class, listed(state.itemised, species)))
      item = b.drop_item;
    if (!item) continue;
    state.loot.push_back(*item);
    const std::shared_ptr<const BattleTexts> texts = r.core.texts;
    const std::shared_ptr<const ItemNouns> nouns = r.core.item_nouns;
    say_text(r, text_of(texts->results, 17), Speech{who::hero(), who::foe(foe), 0, std::nullopt});
    say_text(r, text_of(texts->results, 19),
             Speech{who::hero(), std::nullopt, 0, std::nullopt, item_noun(r.core, *item)});
  }
}

void quest_pages(Rules& r, std::span<const Defeat> defeats, std::FILE* report, Winnings& won) {
  const QuestBook* book = r.core.quests.get();
  // Quest draws come from the battle's own generator, so this step's place in the victory affects
  // the random sequence. The turn count is clamped to fit 16 bits, and verdicts go to stderr when
  // there is no report file.
  std::optional<QuestResults> results =
      victory_quests(book, defeats, battle_tallies(r.core),
                     static_cast<std::uint16_t>(std::min<std::uint32_t>(r.core.state.turn, UINT16_MAX)),
                     r.core.state.rng, report != nullptr ? report : stderr);
  if (!results) return;
  // Events are collected here and queued together once all the pages are rendered.
  std::vector<BattleEvent> gathered;
  for (const QuestMessage& m : results->messages) {
    const auto text = book->messages.find(m.message);
    if (text == book->messages.end()) continue;
    std::optional<std::uint64_t> shown;
    if (m.subject) {
      // The first foe of the subject's species is shown beside the text. When none matches, the
      // pages play without a foe.
      for (std::size_t i = 0; i < r.core.state.foes.size() && !shown; ++i)
        if (std::int64_t{r.core.state.foes[i].species} == std::int64_t{*m.subject}) shown = i;
    }
    if (shown) gathered.emplace_back(ev::NewFoe{*shown});
    std::string_view rest = text->second;
    // Cuts the text at each "<PAGE>" mark: "A<PAGE>B" gives page "A", then 1 + 6 characters are
    // removed and "B" is left. A text without a mark is a single page.
    while (true) {
      const std::size_t cut = rest.find("<PAGE>");
      const auto [page, jingles] = quest_message(rest.substr(0, cut));
      gathered.emplace_back(ev::Clear{});
      // The hero leads; the page's numbers are the script's four values.
      Speech speech;
      speech.value = m.values[0];
      speech.more = {m.values[1], m.values[2], m.values[3]};
      gathered.emplace_back(ev::Message{r.wording.render(page, speech, r.core)});
      for (const std::uint32_t j : jingles) gathered.emplace_back(ev::Music{j});
      // Must leave before the prefix is removed: npos + 6 would wrap to a small number and the
      // loop would go on with the wrong text.
      if (cut == std::string_view::npos) break;
      rest.remove_prefix(cut + 6);
    }
    if (shown) gathered.emplace_back(ev::Fade{*shown, 0.5F});
  }
  for (BattleEvent& e : gathered) push(r, std::move(e));
  won.quest_news = std::move(results->news);
}

}  // namespace

namespace {

// The defeat record of foe `foe`, its ailments and wards still on it.
Defeat defeat_of(const BattleCore& core, const DeathBook& book, std::uint64_t foe) {
  // `foe` must be a valid index; `record_death` checks it before calling.
  const Foe& f = core.state.foes[foe];
  const Who w = who::foe(foe);
  Defeat d;
  d.victim_status = condition_of(core, w).summary();
  // The killer is whoever struck last, so `last_hit` has to be up to date before a death is
  // recorded.
  const std::optional<Who>& killer = core.last_hit.striker;
  const QuestBook* quests = core.quests.get();
  if (killer) {
    d.killer_status = condition_of(core, *killer).summary();
    const std::uint64_t index = who::index_of(*killer);
    // Killer codes: 0 for the hero, 1 to 3 for companions, 4 for the ally, and index + 7 for a
    // foe, so foe 2 is written as 9. Companions past the third share code 3.
    d.killer = who::is_hero(*killer)   ? 0
               : who::is_mate(*killer) ? static_cast<std::uint16_t>(std::min<std::uint64_t>(index + 1, 3))
               : who::is_ally(*killer) ? 4
                                       : static_cast<std::uint16_t>(std::min<std::uint64_t>(index + 7, UINT16_MAX));
    // What the hero or a companion fought with, as the quest book lists it.
    const std::optional<std::uint8_t> slot = slot_of(*killer);
    if (slot && quests != nullptr) {
      if (*slot < quests->gear.size()) {
        const std::array<std::uint32_t, 8>& gear = quests->gear[*slot];
        // Place 5 is left out because it takes the weapon held now, written just below, and not
        // the one in the quest book's list.
        for (const std::size_t place : {0U, 1U, 2U, 3U, 4U, 6U, 7U})
          d.gear[place] = static_cast<std::uint16_t>(gear[place]);
      }
      if (*slot < book.held.size() && book.held[*slot]) {
        const std::uint32_t weapon = *book.held[*slot];
        d.gear[5] = static_cast<std::uint16_t>(std::min<std::uint32_t>(weapon, UINT16_MAX));
        if (const auto kind = quests->weapon_kinds.find(weapon); kind != quests->weapon_kinds.end())
          d.weapon_kind = kind->second;
      }
    }
  }
  const std::int32_t base = std::get<0>(f.stats);
  const std::int32_t last = core.last_hit.value;
  // The last blow as a part of the foe's first stat: 30 against 120 gives 0.25. A stat below 2
  // counts as 1, which rules out a division by zero, and a blow below 1 gives 0.
  d.ratio = last < 1 ? 0.0F : static_cast<float>(last) / static_cast<float>(base < 2 ? 1 : base);
  d.species = static_cast<std::uint16_t>(f.species);
  d.action = static_cast<std::uint16_t>(core.last_hit.action & 0xFFFU);
  // Turns are recorded from 0: turn 5 is written as 4. Turn 0 stays 0, as subtracting from it
  // would wrap the unsigned value.
  d.turn =
      static_cast<std::uint16_t>(std::min<std::uint32_t>(core.state.turn == 0 ? 0 : core.state.turn - 1, UINT16_MAX));
  // Setting 2 is recorded as 0, and so is a battle without a quest book; other settings pass
  // through unchanged.
  d.boss = quests == nullptr || book.setting == 2 ? 0 : book.setting;
  // The blow's flag: its critical. A blow keeps no second flag.
  d.blow_mark = core.last_hit.kind;
  return d;
}

// A foe of the special species felled under the party's charm while it
// had its eyes on a member of the party.
bool special_kill(const BattleCore& core, std::uint64_t foe) {
  // Both the killer's wards and the foe's ailments are read here, so this has to run before
  // `record_death` erases the foe's entry.
  constexpr std::uint32_t SPECIAL_SPECIES = 245;
  const std::optional<Who>& killer = core.last_hit.striker;
  if (!killer || !slot_of(*killer) || core.state.foes[foe].species != SPECIAL_SPECIES) return false;
  const auto wards = core.state.wards.find(*killer);
  if (wards == core.state.wards.end() || !wards->second.charm.on || wards->second.charm_level != 2) return false;
  const auto status = core.state.status.find(who::foe(foe));
  if (status == core.state.status.end()) return false;
  const Ailments& a = status->second;
  return a.spotlit && !a.riled && a.watched && slot_of(a.watched->second).has_value();
}

}  // namespace

void record_death(Rules& r, std::vector<Defeat>& defeats, const DeathBook& book, std::uint64_t foe, GoneFlags& foe_gone,
                  std::uint32_t message, bool motion) {
  if (foe >= r.core.state.foes.size()) return;
  // A foe can fall more than once in a battle. `counted` tells a repeated fall, which is staged
  // again but brings no record and no winnings.
  const bool counted =
      std::find(r.core.state.defeated.begin(), r.core.state.defeated.end(), foe) != r.core.state.defeated.end();
  const Who w = who::foe(foe);
  // The record keeps the foe's ailments and wards: it is made before they go.
  if (!counted && defeats.size() < MAX_DEFEATS) {
    defeats.push_back(defeat_of(r.core, book, foe));
    if (special_kill(r.core, foe))
      r.core.special_kills = static_cast<std::uint8_t>(std::min<int>(r.core.special_kills + 1, MAX_TALLY));
  }
  // The flag list may be shorter than the foe list, hence its own bound check.
  if (foe < foe_gone.size()) foe_gone[foe] = 1;
  r.core.state.status.erase(w);
  r.core.state.wards.erase(w);
  say(r, message, w, w);
  if (motion) push(r, ev::Motion{w, "death", false, false});
  push(r, ev::Sound{101, 50});
  push(r, ev::Mark{w, 2});
  push(r, ev::Fade{foe, 0.5F});
  // Everything above is shown at each fall; everything below is paid once for each foe index.
  if (counted) return;
  const Foe& f = r.core.state.foes[foe];
  r.core.state.exp = add_saturated(r.core.state.exp, std::get<5>(f.stats));
  r.core.state.gold = add_saturated(r.core.state.gold, std::get<6>(f.stats));
  r.core.state.defeated.push_back(foe);
  auto& species = r.core.state.defeated_species;
  // Falls are tallied by species in order of first defeat. `take_spoils` later compares these
  // counts with what it has already handed over.
  const auto at = std::find_if(species.begin(), species.end(), [&](const auto& e) { return e.first == f.species; });
  if (at == species.end())
    species.emplace_back(f.species, 1);
  else
    at->second = add_saturated(at->second, 1);
}

void say_turns(Rules& r, std::uint16_t limit, const Noun& noun) {
  const std::uint32_t turn = r.core.state.turn;
  if (turn >= 1000 || (limit != 0 && turn >= limit)) return;
  const std::shared_ptr<const BattleTexts> texts = r.core.texts;
  Speech speech;
  speech.value = turn;
  // The span borrows the caller's noun without copying it.
  speech.groups = std::span<const Noun>(&noun, 1);
  push(r, ev::Message{r.wording.render(text_of(texts->results, 35), speech, r.core)});
}

std::array<std::uint8_t, 10> battle_tallies(const BattleCore& core) {
  // Positions matter here, since the array carries no names: a new tally must not shift the
  // others. The rage flag becomes 0 or 1, and the last place is always 0.
  return {core.covers,
          core.parries,
          core.defended_hits,
          core.ailments_landed,
          core.calms,
          core.rescues,
          core.rage_record ? std::uint8_t{1} : std::uint8_t{0},
          core.close_heals,
          core.tension_records,
          0};
}

void run_victory(Rules& r, const VictoryBook& book, std::span<const Defeat> defeats, std::FILE* report,
                 const std::function<void(std::string_view)>& diag, Winnings& won,
                 const std::vector<std::pair<bool, std::uint32_t>>& earners) {
  auto& state = r.core.state;
  // Without a rate the value is returned untouched, which spares large totals the rounding of a
  // trip through float.
  const auto scaled = [](std::uint32_t value, std::optional<float> rate) {
    if (!rate) return value;
    return core::saturating_cast<std::uint32_t>(static_cast<float>(value) * *rate);
  };
  const auto times = [](std::uint32_t value, std::uint32_t factor) {
    return static_cast<std::uint32_t>(std::min<std::uint64_t>(std::uint64_t{value} * factor, UINT32_MAX));
  };
  state.exp = scaled(state.exp, state.exp_rate);
  // The byte holds the factor less one, so 0 leaves the value alone. With cheats 0x02010000, byte
  // 2 is 1 and doubles experience, while byte 3 is 2 and triples gold. Gold takes its own rate
  // further down, after the level-ups.
  state.exp = times(state.exp, ((book.cheats >> 16) & 0xFFU) + 1);
  state.gold = times(state.gold, ((book.cheats >> 24) & 0xFFU) + 1);
  // Added to each earner's level before sharing, which narrows the gap between low and high
  // levels. The addition shrinks as the total grows.
  const float a = state.exp < 10001 ? 4.0F : state.exp < 20001 ? 3.0F : 2.0F;
  float w = 0;
  for (const auto& [earns, level] : earners)
    if (earns) w += static_cast<float>(level) + a;
  // Keeps the divisor at 1 or more, even when nobody earns.
  w = std::max(w, 1.0F);
  won.shares.clear();
  for (std::size_t m = 0; m < earners.size(); ++m) {
    const auto& [earns, level] = earners[m];
    // A member who earns nothing still takes a place with 0, so that `shares` stays indexed by
    // party slot.
    if (!earns) {
      won.shares.push_back(0);
      continue;
    }
    const float factor = m < book.exp_factors.size() ? book.exp_factors[m] : 1.0F;
    // Shares go by level + a and are rounded up. For 100 experience and levels 10 and 6, w is 14 +
    // 10 = 24 and the shares are 59 and 42, so their sum can pass the total. A factor of 1.05
    // turns the first into 62.
    const float share = std::ceil((static_cast<float>(level) + a) * static_cast<float>(state.exp) / w * factor);
    won.shares.push_back(core::saturating_cast<std::uint32_t>(share));
  }
  const std::shared_ptr<const BattleTexts> texts = r.core.texts;
  if (state.exp > 0) {
    // Nonzero shares choose the wording: one text for several earners, another that names the
    // single one. Both tell the whole total and not a share.
    const auto earning = std::count_if(won.shares.begin(), won.shares.end(), [](std::uint32_t s) { return s != 0; });
    if (earning > 1) {
      say_text(r, text_of(texts->results, 26), Speech{std::nullopt, std::nullopt, state.exp, std::nullopt});
    } else if (earning == 1) {
      const auto slot = static_cast<std::uint8_t>(
          std::find_if(won.shares.begin(), won.shares.end(), [](std::uint32_t s) { return s != 0; }) -
          won.shares.begin());
      say_text(r, text_of(texts->results, 25), Speech{friend_of(slot), std::nullopt, state.exp, std::nullopt});
    }
    // `level_up` indexes `progression` unchecked, so the loop stops at the shorter of the two
    // lists.
    for (std::size_t m = 0; m < won.shares.size() && m < book.progression.size(); ++m)
      level_up(r, book, won, m, won.shares[m]);
  }
  state.gold = scaled(state.gold, state.gold_rate);
  if (state.gold > 0)
    say_text(r, text_of(texts->results, 16), Speech{std::nullopt, std::nullopt, state.gold, std::nullopt});
  drop_loot(r, diag);
  // The theft is taken out of the state as it is read, so it cannot be told or added to the loot
  // twice.
  if (const std::optional<QuestLoot> theft = std::exchange(state.theft, std::nullopt)) {
    std::optional<Who> target;
    // Names the first foe of the stolen item's species; the speech goes without a target when none
    // is in the list.
    for (std::size_t i = 0; i < state.foes.size() && !target; ++i)
      if (state.foes[i].species == theft->species) target = who::foe(i);
    const std::shared_ptr<const ItemNouns> nouns = r.core.item_nouns;
    say_text(r, text_of(texts->results, theft->quest == 18 ? 42 : 41),
             Speech{std::nullopt, target, 0, std::nullopt, item_noun(r.core, theft->item)});
    state.loot.push_back(theft->item);
  }
  quest_pages(r, defeats, report, won);
  // Queued last, after the quest pages, so that all the victory's messages come before the end.
  push(r, ev::End{0});
}

// ---- The battle's side -------------------------------------------------------

void Battle::record_death(Rules& r, std::uint64_t foe, GoneFlags& foe_gone, std::uint32_t message, bool motion) {
  // The `DeathBook` is built for this one call and views the armoury's held weapons, so the record
  // shows what is held at the moment of the fall.
  battle::record_death(r, defeats_, DeathBook{armoury_.held(), quest_setting_}, foe, foe_gone, message, motion);
}

void Battle::stage_action(Rules& r, const Who& actor, std::uint64_t foe, std::int32_t power, HpMap& hp, FoeHp& foe_hp,
                          GoneFlags& foe_gone) {
  // Staging a blow on a foe that is not there would index past the lists.
  if (foe >= foe_hp.size() || foe >= core_.state.foes.size()) return;
  BattleHost::stage_action(r, actor, foe, power, hp, foe_hp, foe_gone);
}

void Battle::victory(Rules& r, const std::vector<std::pair<bool, std::uint32_t>>& earners) {
  // A battle that asks its question first keeps its winnings until the answer.
  if (question_ && !legend_end_) {
    // The earners are copied and nothing is scaled or shared yet: the state's experience and gold
    // stay as gathered until `run_victory` is called.
    pending_victory_ = earners;
    push(r, ev::Ask{});
    return;
  }
  run_victory(r, earners);
}

void Battle::run_victory(Rules& r, const std::vector<std::pair<bool, std::uint32_t>>& earners) {
  // The camera turns to frame the party around its centre.
  push(r, ev::WideView{});
  // Each member's factor from its worn pieces, by their battle flags.
  const auto raises = [&](const Fighter& f) {
    // Without item parameters, or for a piece that has no record, the gear raises nothing. One
    // matching piece is enough, and more of them do not add up.
    return item_params_ && std::any_of(f.gear.pieces.begin(), f.gear.pieces.end(), [&](const Piece& p) {
             const ItemBattleParams* params = item_params_->get(p.id);
             return params != nullptr && params->raises_exp;
           });
  };
  // Rebuilt from the start at each victory, the hero first and then the companions in order, to
  // match the party slots that the shares use.
  book_.exp_factors = {raises(core_.state.hero) ? EXP_GEAR_FACTOR : 1.0F};
  for (const Fighter& mate : core_.state.companions) book_.exp_factors.push_back(raises(mate) ? EXP_GEAR_FACTOR : 1.0F);
  battle::run_victory(
      r, book_, defeats_, check_report_, [this](std::string_view line) { diag(line); }, won_, earners);
}

hero::BattleResult Battle::take_result() {
  // This reads the state and clears nothing. Experience and gold are the scaled totals once the
  // victory has run, and the raw gathered ones before that.
  hero::BattleResult result;
  result.exp = core_.state.exp;
  result.gold = core_.state.gold;
  result.hero_hp = core_.state.hero.hp;
  result.hero_mp = core_.state.hero.mp;
  result.shares = won_.shares;
  for (std::size_t i = 0; i < core_.state.companions.size(); ++i) {
    hero::MateResult mate;
    mate.hp = core_.state.companions[i].hp;
    mate.mp = core_.state.companions[i].mp;
    // Tells which player a companion belongs to in a shared battle.
    mate.owner = shared_.owner_of(who::mate(i));
    result.mates.push_back(mate);
  }
  result.turns = core_.state.turn;
  result.poisoned = poisoned();
  result.tactics = tactics_;
  result.back_line = core_.back_line;
  result.legend_end = legend_end_;
  return result;
}

hero::BattleSpoils Battle::take_spoils() {
  hero::BattleSpoils s;
  // A fighter's party place for the field (0 the hero, k companion k); none
  // for another player's champion.
  const auto own = [&](const Who& w) -> std::optional<std::size_t> {
    const std::optional<std::uint8_t> slot = slot_of(w);
    if (!slot || shared_.owner_of(w)) return std::nullopt;
    return *slot;
  };
  const auto& used = core_.used;
  // `used_taken_` remembers how much of the list was handed over: with 3 taken and 5 listed,
  // entries 3 and 4 go out now. This relies on entries being appended at the end. Items used by
  // another player's champion are left out, but still count as taken.
  for (std::size_t i = std::min(used_taken_, used.size()); i < used.size(); ++i)
    if (const auto owner = own(used[i].first)) s.used.emplace_back(*owner, used[i].second);
  used_taken_ = used.size();
  const auto& loot = core_.state.loot;
  s.loot.assign(loot.begin() + static_cast<std::ptrdiff_t>(std::min(loot_taken_, loot.size())), loot.end());
  loot_taken_ = loot.size();
  const auto& stolen = core_.stolen;
  // Unlike used items, a theft by a fighter without a place here is kept, with no owner.
  for (std::size_t i = std::min(stolen_taken_, stolen.size()); i < stolen.size(); ++i)
    s.stolen.emplace_back(own(friend_of(stolen[i].first)), stolen[i].second);
  stolen_taken_ = stolen.size();
  // Skill points and quest news are handed once.
  for (std::size_t k = 0; k < won_.skill_gains.size(); ++k)
    s.skill_gains.push_back(static_cast<std::uint32_t>(std::max(std::exchange(won_.skill_gains[k], 0), 0)));
  // When nobody gained a point the list is emptied, so the field sees no gains instead of a row of
  // zeros.
  if (std::all_of(s.skill_gains.begin(), s.skill_gains.end(), [](std::uint32_t g) { return g == 0; }))
    s.skill_gains.clear();
  // Exchanged for nullopt and not just moved from, since a moved-from optional still holds a value
  // and the news would go out again.
  s.quest_news = std::exchange(won_.quest_news, std::nullopt);
  // The menus' weapon changes stay listed (the shared battle counts the hero's); each is handed once.
  for (std::size_t i = std::min(weapon_changes_taken_, armoury_.changes().size()); i < armoury_.changes().size(); ++i)
    s.weapon_changes.emplace_back(armoury_.changes()[i].first, armoury_.changes()[i].second);
  weapon_changes_taken_ = armoury_.changes().size();
  for (const auto& [species, count] : core_.state.defeated_species) {
    // A species starts at 0 taken. If 2 were handed over earlier and the count is now 5, 3 go out
    // and 5 is remembered.
    std::uint32_t& taken = defeated_taken_[species];
    if (count > taken) s.defeated.emplace_back(species, count - taken);
    taken = std::max(taken, count);
  }
  return s;
}

}  // namespace lumo::battle
