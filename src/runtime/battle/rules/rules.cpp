/*
 * Gives the battle rules their shared lookups and their one way of speaking. The lookups answer an
 * unknown fighter, action, item or text with null, a default or an empty value, so callers test
 * the result instead of checking bounds. A message goes from `say`, which finds the template by
 * number, to `say_text`, which splits it into pages, and then to the wording, which fills in nouns
 * and numbers. The finished text joins the core's event queue through `push`, as effects, sounds
 * and motions do.
 */
#include "runtime/battle/rules/rules.hpp"

#include <algorithm>

#include <fmt/format.h>

#include "runtime/battle/data/grammar.hpp"

namespace lumo::battle {

const Fighter* BattleCore::member(const Who& who) const {
  if (who::is_hero(who)) return &state.hero;
  if (who::is_mate(who) && who::index_of(who) < state.companions.size()) {
    return &state.companions[who::index_of(who)];
  }
  return nullptr;
}

bool BattleCore::exists(const Who& who) const {
  switch (who.index()) {
    case who::HERO: return true;
    case who::MATE: return who::index_of(who) < state.companions.size();
    case who::ALLY: return ally.has_value();
    default: return who::index_of(who) < state.foes.size();
  }
}

std::vector<Who> BattleCore::party() const { return state.party; }

// Follows the same selection as `BattleCore::member`, but returns a writable record; the two must
// change together.
Fighter* member_of(BattleCore& core, const Who& who) {
  if (who::is_hero(who)) return &core.state.hero;
  if (who::is_mate(who) && who::index_of(who) < core.state.companions.size()) {
    return &core.state.companions[who::index_of(who)];
  }
  return nullptr;
}

// The fallback is static, so the returned reference stays valid after the call. One into
// `behaviours` lasts only until that vector is resized or replaced.
const FoeBehaviour& behaviour_of(const BattleCore& core, std::uint64_t foe) {
  static const FoeBehaviour fallback{};
  return foe < core.behaviours.size() ? core.behaviours[foe] : fallback;
}

// The pointer leads into the shared table and is good only while that table lives. `actions` must
// not be null; by default it is an empty table.
const ActionRecord* action_record(const BattleCore& core, std::uint32_t number) {
  const auto it = core.actions->find(number);
  return it == core.actions->end() ? nullptr : &it->second;
}

namespace {

// The noun of a fighter, or none when it does not exist.
std::optional<Noun> noun_of(const BattleCore& core, const std::optional<Who>& who) {
  // The existence test comes first because the ally branch below dereferences `core.ally`, which
  // is set exactly when an ally exists.
  if (!who || !core.exists(*who)) return std::nullopt;
  if (const Fighter* f = core.member(*who)) return Noun::proper(f->name, f->masculine);
  if (who::is_ally(*who)) return Noun::proper(core.ally->name, core.ally->masculine);
  const std::size_t i = who::index_of(*who);
  // The noun list may be shorter than the foe list; such a foe gets no noun.
  if (i < core.foe_nouns.size()) return core.foe_nouns[i];
  return std::nullopt;
}

}  // namespace

std::string GrammarWording::render(std::string_view page, const Speech& speech, const BattleCore& core) const {
  const std::optional<Noun> actor = noun_of(core, speech.actor);
  const std::optional<Noun> target = noun_of(core, speech.target);
  const Noun leader = Noun::proper(core.state.hero.name, core.state.hero.masculine);
  // The context holds pointers to the local nouns and to the groups in `speech`, so these must
  // outlive the `render_in` call.
  grammar::Context context;
  context.actor = actor ? &*actor : nullptr;
  context.target = target ? &*target : nullptr;
  context.leader = &leader;
  context.values[0] = speech.value;
  // Shifted by one, since `value` takes the first place: `more[0]` becomes the second number.
  for (std::size_t k = 0; k < speech.more.size(); ++k) context.values[k + 1] = speech.more[k];
  for (const Noun& group : speech.groups) context.monsters.push_back(&group);
  context.action_name = speech.extra;
  context.item = speech.item;
  context.strings.assign(speech.strings.begin(), speech.strings.end());
  context.solo = core.state.companions.empty();
  const bool hero_gendered = ((leader.word >> word_bits::GENDER_SHIFT) & 3U) != 0;
  // With no companions `none_of` is true, so the leader's gender bits decide alone. One masculine
  // companion is enough to make this false.
  context.female_party = hero_gendered && std::none_of(core.state.companions.begin(), core.state.companions.end(),
                                                       [](const Fighter& f) { return f.masculine; });
  return grammar::render_in(lang_, page, context);
}

const Noun* item_noun(const BattleCore& core, std::uint32_t id) {
  if (id == 0 || !core.item_nouns) return nullptr;
  const auto it = core.item_nouns->find(id);
  return it == core.item_nouns->end() ? nullptr : &it->second;
}

// The view borrows the table's string, so the table must outlive it.
std::string_view text_of(const TextTable& table, std::uint32_t number) {
  const auto it = table.find(number);
  return it == table.end() ? std::string_view{} : std::string_view{it->second};
}

std::string missing_message(std::uint32_t number) { return fmt::format("(message {} absent)", number); }

void push(Rules& r, BattleEvent event) { r.core.events.push_back(std::move(event)); }

// Pages are rendered when queued, so names and values are those of this moment and later changes
// to the core don't alter a waiting message.
void say_text(Rules& r, std::string_view text, const Speech& speech) {
  for (const std::string& page : auto_markup(text)) {
    push(r, ev::Message{r.wording.render(page, speech, r.core)});
  }
}

void say(Rules& r, std::uint32_t number, std::optional<Who> actor, std::optional<Who> target, std::int64_t value) {
  // Keep the table alive while its text is borrowed.
  const std::shared_ptr<const BattleTexts> texts = r.core.texts;
  // Records use 0 for having no message, so it must be caught before the lookup, which would
  // otherwise announce it as absent.
  if (number == 0) return;
  const auto it = texts->actions.find(number);
  if (it == texts->actions.end()) {
    // A table that lacks the text still tells the player something happened.
    push(r, ev::Message{missing_message(number)});
    return;
  }
  say_text(r, it->second, Speech{actor, target, value, std::nullopt});
}

// The targets and their codes travel only with a loaded script; the fallback drops them and shows
// the actor alone.
void queue_effect(Rules& r, std::int32_t effect, const Who& actor, std::vector<std::pair<Who, std::uint8_t>> targets) {
  const auto it = r.core.effects.find(effect);
  if (it != r.core.effects.end()) {
    push(r, ev::Effect{actor, std::move(targets), it->second});
    return;
  }
  push(r, ev::Sound{101, 100});
  push(r, ev::Motion{actor, "magic", true, false});
}

}  // namespace lumo::battle
