/*
 * Builds the small lists a turn works on, and speaks the line for a won battle. The builders read
 * the battle core, the HP map or the leave flags and return fresh containers, so a caller can
 * change the state while walking a result. standing_flags and pair_targets fit together: the first
 * gives one flag per target in the same order, the second joins targets and flags by position.
 * Only say_victory_line has an effect outside, by pushing a message event.
 */
#include "runtime/battle/rules/lists.hpp"

#include <algorithm>
#include <limits>

#include "config/tr.hpp"
#include "runtime/battle/data/grammar.hpp"
#include "runtime/battle/rules/foe_steps.hpp"

namespace lumo::battle {

bool ability_order_less(const BattleCore& core, std::uint32_t a, std::uint32_t b) {
  if (core.ability_order.empty()) return false;
  const auto key = [&](std::uint32_t x) {
    const auto it = core.ability_order.find(x);
    // Two abilities without a key compare equal, so neither sorts before the other; only a stable
    // sort keeps their order.
    return it == core.ability_order.end() ? std::numeric_limits<std::uint32_t>::max() : it->second;
  };
  return key(a) < key(b);
}

Noun common_noun(std::string_view name, std::string_view plural, std::uint8_t flags,
                 const std::array<std::string_view, 4>& articles) {
  Noun noun;
  noun.name = grammar::resolve_article_tags(name, 0, true);
  noun.plural = grammar::resolve_article_tags(plural, 0, true);
  Forms forms;
  forms.name = std::string(name);
  forms.plural = std::string(plural);
  for (std::size_t i = 0; i < articles.size(); ++i) forms.articles[i] = std::string(articles[i]);
  noun.forms = std::move(forms);
  noun.count = 1;
  noun.word = flags;
  return noun;
}

std::vector<Who> buff_holders(const BattleCore& core) {
  std::vector<Who> list;
  for (const auto& entry : core.state.buffs) list.push_back(entry.first);
  return list;
}

std::vector<std::uint64_t> standing_foes(const GoneFlags& foe_gone) {
  std::vector<std::uint64_t> list;
  for (std::size_t i = 0; i < foe_gone.size(); ++i) {
    if (foe_gone[i] == 0) list.push_back(i);
  }
  return list;
}

std::vector<std::pair<bool, std::uint32_t>> earners(const BattleCore& core, std::size_t slots, const HpMap& hp) {
  std::vector<std::pair<bool, std::uint32_t>> list;
  for (std::size_t slot = 0; slot < slots; ++slot) {
    const Who who = slot == 0 ? who::hero() : who::mate(slot - 1);
    const auto it = hp.find(who);
    // A slot missing from the HP map counts as fallen. With the hero at 0 HP, a standing companion
    // of level 12 and a standing fixed one, three slots give (false, 0), (true, 12), (false, 0).
    if (it == hp.end() || it->second < 1) {
      list.emplace_back(false, 0);
    } else if (const Fighter* f = core.member(who)) {
      list.emplace_back(!f->fixed, f->fixed ? 0 : f->level);
    } else {
      // Standing in the HP map but without a fighter record: the slot still earns, at level 1.
      list.emplace_back(true, 1);
    }
  }
  return list;
}

std::vector<Who> single_target_list(const std::optional<Who>& target) {
  return target ? std::vector<Who>{*target} : std::vector<Who>{};
}

std::vector<bool> standing_flags(const std::vector<Who>& targets, const HpMap& hp) {
  std::vector<bool> flags;
  for (const Who& who : targets) {
    const auto it = hp.find(who);
    flags.push_back(it != hp.end() && it->second > 0);
  }
  return flags;
}

std::vector<std::pair<Who, bool>> pair_targets(std::vector<Who> targets, std::vector<bool> flags) {
  std::vector<std::pair<Who, bool>> pairs;
  // The shorter list sets the length: three targets with two flags give two pairs.
  const std::size_t n = std::min(targets.size(), flags.size());
  for (std::size_t i = 0; i < n; ++i) pairs.emplace_back(targets[i], flags[i]);
  return pairs;
}

void say_victory_line(Rules& r, const std::vector<std::int32_t>& foe_hp, std::uint8_t lang) {
  const BattleCore& core = r.core;
  const std::size_t n = core.state.foes.size();
  // none_of is true for an empty list, so a call without HP values also ends here.
  if (n < 2 || std::none_of(foe_hp.begin(), foe_hp.end(), [](std::int32_t hp) { return hp <= 0; })) return;
  // The foes are compared by their species' names, without the letters that
  // tell apart the foes of one species.
  const auto& foes = core.state.foes;
  bool same = true;
  for (std::size_t i = 1; i < n; ++i) same = same && foes[i].plain_name == foes[0].plain_name;
  Noun noun;
  if (same && !core.foe_nouns.empty()) {
    noun = core.foe_nouns[0];
    // The species' noun: a lettered foe's letter goes.
    if (foes[0].name != foes[0].plain_name) noun.name = bare_name(noun.name);
  } else {
    const auto t = [&](std::string_view key) { return config::tr_in(lang, key); };
    noun = common_noun(t("monstre"), t("monstres"), lang == 0 ? 2 : 0, {t("un"), t("des"), t("le"), t("les")});
  }
  grammar::Context context;
  context.target = &noun;
  // This shared pointer holds the texts alive while the line is rendered.
  const std::shared_ptr<const BattleTexts> texts = core.texts;
  push(r, ev::Message{grammar::render_in(lang, text_of(texts->results, 1), context)});
}

}  // namespace lumo::battle
