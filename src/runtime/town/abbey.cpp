/*
 * Runs the abbey's conversation as a state machine in which messages and menus take turns. While
 * no menu is open, update advances the talk, then either ends the visit or lets show_menu build
 * the menu of the current state. A choice in that menu goes to choose, which says the next lines
 * and sets the next state. The lines depend on chosen_ and candidates_, so these must be right
 * before a line is said. A reconversion skips choose and is answered from its single list.
 */
#include "runtime/town/abbey.hpp"

#include <algorithm>

#include <fmt/format.h>

#include "config/tr.hpp"
#include "runtime/battle/data/data.hpp"
#include "runtime/battle/data/grammar.hpp"
#include "runtime/party/listpage.hpp"
#include "runtime/text/layout.hpp"

namespace lumo::town::abbey {

namespace {

// Said instead of a renewal whose medal the party could not carry.
constexpr std::string_view kNoRoom =
    "Votre sac est plein : faites-y de la place pour la médaille avant de renouveler votre vocation.";

std::string label(const TextMap& labels, std::uint64_t id) { return text::clean(line_at(labels, id)); }

}  // namespace

std::vector<std::uint32_t> offered_vocations(std::span<const std::uint32_t> vocations, const Flags& flags) {
  std::vector<std::uint32_t> out;
  for (const std::uint32_t v : vocations) {
    // An empty `flags` must not be called, since it would throw; it offers just the vocations
    // below 7. The subtraction keeps the sum from wrapping round to an unrelated low flag.
    // Vocation 9 asks for flag 0x1148.
    if (v < 7 || (v <= UINT32_MAX - GATE_BASE && flags && flags(v + GATE_BASE))) out.push_back(v);
  }
  return out;
}

Texts load(const Assets& assets) {
  return {battle::data::numbered_texts(assets, "data/bin/menu/str_dam.gp2/str_dam_<LG>.nat"),
          cfg_texts(assets, "data/bin/menu/bm_dama.gp2/bm_dama_<LG>.bin", Rule::RowCleaned)};
}

// hero_, female_party_ and solo_ are computed from candidates_ after the parameter was moved into
// it, which works because the class declares candidates_ before them; keep that order. An empty
// party counts as solo with a masculine hero.
Abbey::Abbey(Texts texts, std::string_view hero_name, std::vector<Candidate> candidates, const Flags& flags)
    : texts_(std::move(texts)),
      candidates_(std::move(candidates)),
      hero_(battle::Noun::proper(hero_name, candidates_.empty() || candidates_.front().masculine)),
      female_party_(
          std::none_of(candidates_.begin(), candidates_.end(), [](const Candidate& c) { return c.masculine; })),
      solo_(candidates_.size() < 2),
      vocations_(offered_vocations(VOCATION_ORDER, flags)) {}

// chosen_ is still 0 here, so these lines take the first candidate as their target. A closed abbey
// adds one line and ends once it has been read; without `revocation` the visit goes to the
// question about changing, past the main menu.
Abbey Abbey::open(Texts texts, std::string_view hero_name, std::vector<Candidate> candidates, bool open,
                  bool revocation, const Flags& flags) {
  Abbey a(std::move(texts), hero_name, std::move(candidates), flags);
  a.line(0, hero_name);
  if (!open) {
    a.line(1, hero_name);
    a.state_ = State::Close;
  } else if (!revocation) {
    a.line(2, hero_name);
    a.state_ = State::AskChange;
  } else {
    a.line(4, hero_name);
    a.state_ = State::Main;
  }
  return a;
}

// `said` stands in for the numbered greeting. `who` is not checked here: with an index past the
// party the list shows level 1 throughout and update accepts no row.
Abbey Abbey::reconversion(Texts texts, std::string_view hero_name, std::vector<Candidate> candidates, std::size_t who,
                          std::string_view said, const Flags& flags) {
  Abbey a(std::move(texts), hero_name, std::move(candidates), flags);
  a.talk_.add_pages(said, hero_name);
  a.chosen_ = who;
  a.state_ = State::List;
  a.reconversion_ = true;
  return a;
}

// The three strings are texts of the same table, found by vocation: going from 3 to 5 they are
// texts 40, 38 and 55. Without `vocation` the first equals the second, and with no valid member
// the current vocation counts as 0.
void Abbey::line(std::uint32_t id, std::string_view hero_name, std::optional<std::uint32_t> vocation) {
  const Candidate* c = chosen_ < candidates_.size() ? &candidates_[chosen_] : nullptr;
  std::optional<battle::Noun> target;
  if (c != nullptr) target = battle::Noun::proper(c->name, c->masculine);
  const std::uint64_t current = c != nullptr ? c->vocation : 0;
  const std::uint64_t given = vocation.value_or(static_cast<std::uint32_t>(current));
  battle::grammar::Context context;
  context.actor = &hero_;
  context.leader = &hero_;
  context.target = target ? &*target : nullptr;
  context.solo = solo_;
  context.female_party = female_party_;
  context.strings = {std::string(line_at(texts_.lines, given + 35)), std::string(line_at(texts_.lines, current + 35)),
                     std::string(line_at(texts_.lines, current + 52))};
  talk_.say(texts_.lines, id, context, hero_name);
}

// Row order is a contract with choose and update: row 0 of a yes/no menu means yes, member rows
// follow candidates_, and List rows follow vocations_.
void Abbey::show_menu() {
  CounterMenu m;
  const auto yes_no = [&](std::size_t cursor) {
    m.rows = {{label(texts_.labels, 12), true}, {label(texts_.labels, 13), true}};
    m.cursor = cursor;
  };
  switch (state_) {
    case State::Main: m.rows = {{label(texts_.labels, 14), true}, {label(texts_.labels, 15), true}}; break;
    // Starts on the second row, so confirming without moving the cursor declines the renewal.
    case State::Renew: yes_no(1); break;
    case State::AskChange:
    case State::Take: yes_no(0); break;
    case State::WhomRenew:
    case State::WhomChange:
      for (const Candidate& c : candidates_) m.rows.emplace_back(c.name, true);
      break;
    case State::List: {
      const Candidate* c = chosen_ < candidates_.size() ? &candidates_[chosen_] : nullptr;
      for (const std::uint32_t v : vocations_) {
        const bool current = c != nullptr && c->vocation == v;
        // Labels start at 0 where vocations start at 1: vocation 9 takes label 8. The current
        // vocation is disabled just in a reconversion; in a normal visit it can be picked, and
        // choose answers it.
        m.rows.emplace_back(fmt::format("{}  {}{}", label(texts_.labels, v - 1), label(texts_.labels, 16),
                                        c != nullptr ? c->level(v) : 1),
                            !(reconversion_ && current));
      }
      break;
    }
    case State::Close: return;
  }
  menu = std::move(m);
}

// state_ is set to Close first, so a refusal only has to say its line and the visit ends after it;
// the last branch alone opens the question. chosen_ must be set before the first line, which names
// the member through it. `c` must be a valid index.
void Abbey::renewal_check(std::size_t c, std::string_view hero_name) {
  chosen_ = c;
  const Candidate& who = candidates_[c];
  state_ = State::Close;
  if (who.level(who.vocation) < RENEW_LEVEL) {
    line(16, hero_name);
    return;
  }
  line(17, hero_name);
  if (who.dead) {
    line(65, hero_name);
  } else if (who.cursed) {
    line(18, hero_name);
  } else if (!who.medal_fits) {
    talk_.add_pages(config::tr(kNoRoom), hero_name);
  } else {
    line(19, hero_name);
    state_ = State::Renew;
  }
}

// Built like renewal_check, but with no test of level or room; passing it leads to the vocation
// list.
void Abbey::change_check(std::size_t c, std::string_view hero_name) {
  chosen_ = c;
  const Candidate& who = candidates_[c];
  state_ = State::Close;
  if (who.dead) {
    line(49, hero_name);
  } else if (who.cursed) {
    line(8, hero_name);
  } else {
    line(9, hero_name);
    state_ = State::List;
  }
}

void Abbey::change_entry(std::string_view hero_name) {
  if (solo_) {
    change_check(0, hero_name);
  } else {
    line(6, hero_name);
    state_ = State::WhomChange;
  }
}

// The returned bool stays true even when the visit is decided: the Change goes out at once, while
// the closing pages are still to be read, and update reports the end after them.
std::pair<bool, std::optional<Change>> Abbey::choose(bool confirm, std::size_t row, std::string_view hero_name) {
  const bool yes = confirm && row == 0;
  const auto close_with = [&](std::uint32_t id) {
    line(id, hero_name);
    state_ = State::Close;
  };
  switch (state_) {
    case State::Main:
      if (!confirm) {
        close_with(5);
      } else if (row == 0) {
        change_entry(hero_name);
      } else if (std::none_of(candidates_.begin(), candidates_.end(),
                              [](const Candidate& c) { return c.level(c.vocation) >= RENEW_LEVEL; })) {
        line(14, hero_name);
        close_with(66);
      } else if (solo_) {
        renewal_check(0, hero_name);
      } else {
        line(15, hero_name);
        state_ = State::WhomRenew;
      }
      break;
    case State::WhomRenew:
      if (confirm && row < candidates_.size()) {
        renewal_check(row, hero_name);
      } else if (!confirm) {
        close_with(20);
      }
      break;
    case State::Renew:
      if (!yes) {
        close_with(20);
        break;
      }
      for (const std::uint32_t id : {21U, 22U, 23U, 24U}) line(id, hero_name);
      // The renewal is given once: the abbey closes after its pages.
      state_ = State::Close;
      return {true, Change{static_cast<std::uint32_t>(chosen_), 0}};
    case State::AskChange:
      if (yes) {
        change_entry(hero_name);
      } else {
        close_with(3);
      }
      break;
    case State::WhomChange:
      if (confirm && row < candidates_.size()) {
        change_check(row, hero_name);
      } else if (!confirm) {
        close_with(7);
      }
      break;
    case State::List: {
      const Candidate* c = chosen_ < candidates_.size() ? &candidates_[chosen_] : nullptr;
      if (!confirm) {
        close_with(7);
        break;
      }
      if (row >= vocations_.size() || c == nullptr) break;
      const std::uint32_t v = vocations_[row];
      if (v == c->vocation) {
        // state_ stays List, so the same list comes back after these two lines.
        line(48, hero_name);
        line(9, hero_name);
      } else {
        vocation_ = v;
        line(10, hero_name, v);
        state_ = State::Take;
      }
      break;
    }
    case State::Take:
      if (!yes) {
        line(11, hero_name);
        state_ = State::List;
        break;
      }
      // Both lines are said before the candidate is updated: `line` takes the old vocation from
      // the candidate and the new one from its argument.
      line(12, hero_name, vocation_);
      line(13, hero_name, vocation_);
      if (chosen_ < candidates_.size()) candidates_[chosen_].vocation = vocation_;
      // One change a visit: the abbey closes after its pages.
      state_ = State::Close;
      return {true, Change{static_cast<std::uint32_t>(chosen_), vocation_}};
    case State::Close: break;
  }
  return {true, std::nullopt};
}

// Confirm and Cancel both advance the talk. A menu built in one frame is read from the next one
// on, so the press that ended the talk cannot also pick a row. With both pressed on a menu,
// Confirm wins.
std::pair<bool, std::optional<Change>> Abbey::update(const input::Input& in, float dt, std::string_view hero_name) {
  const bool confirm = automatic || in.pressed(input::Action::Confirm);
  const bool cancel = in.pressed(input::Action::Cancel);
  if (!menu) {
    if (!talk_.update(confirm || cancel, dt)) return {true, std::nullopt};
    if (state_ == State::Close) return {false, std::nullopt};
    show_menu();
    return {true, std::nullopt};
  }
  (void)party::listpage::navigate(menu->cursor, std::max<std::size_t>(menu->rows.size(), 1), party::listpage::PAGE, in);
  if (!confirm && !cancel) return {true, std::nullopt};
  const std::size_t row = menu->cursor;
  if (reconversion_ && state_ == State::List) {
    // The list of one member: a new vocation is taken at once, Cancel leaves.
    if (!confirm) {
      menu.reset();
      return {false, std::nullopt};
    }
    // An unknown row or the member's present vocation leaves the list open.
    if (row >= vocations_.size() || chosen_ >= candidates_.size()) return {true, std::nullopt};
    const std::uint32_t v = vocations_[row];
    if (v == candidates_[chosen_].vocation) return {true, std::nullopt};
    candidates_[chosen_].vocation = v;
    menu.reset();
    return {false, Change{static_cast<std::uint32_t>(chosen_), v}};
  }
  talk_.clear();
  menu.reset();
  return choose(confirm, row, hero_name);
}

}  // namespace lumo::town::abbey
