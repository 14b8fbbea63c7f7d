/*
 * Runs a visit to the medal counter in one of two modes: below the last threshold, hand_in moves
 * held medals over one reward at a time; from that threshold on, a menu sells articles for them.
 * Text is queued first, and next_ says what happens once it has been read, so the last line added
 * decides the next step. update runs once per frame, adjusts its own copies of both totals and
 * returns the matching effects in order.
 */
#include "runtime/town/medals.hpp"

#include <algorithm>

#include <fmt/format.h>

#include "config/tr.hpp"
#include "runtime/battle/data/grammar.hpp"
#include "runtime/party/listpage.hpp"
#include "runtime/text/layout.hpp"

namespace lumo::town::medals {

namespace {

// Said instead of a reward or an article the party has no room for.
constexpr std::string_view kNoRoom =
    "Votre sac est plein : revenez quand vous aurez de la place pour votre récompense.";

// An unset callback counts as having room.
bool fits(const Room& room, std::uint32_t item) { return !room || room(item) >= 1; }

}  // namespace

std::optional<Prize> next_reward(std::uint32_t given) {
  // Relies on REWARDS rising by threshold. The comparison is strict because a threshold already
  // met has had its reward: 4 given leads to the prize at 8.
  for (const Prize& p : REWARDS) {
    if (p.medals > given) return p;
  }
  return std::nullopt;
}

TextMap load(const Assets& assets) {
  return cfg_texts(assets, "data/bin/menu/str_mdl.gp2/str_mdl_<LG>.bin", Rule::Row);
}

Medals Medals::open(TextMap lines, const party::PartyTables& tables, std::string_view hero_name, bool masculine,
                    std::uint32_t given, std::uint32_t held) {
  Medals m;
  m.lines_ = std::move(lines);
  // The arrays differ in type, so the loop takes a pointer to each first element and finds the
  // length by comparing it. An item without a noun in the tables is skipped, and add_line then
  // passes a null item.
  for (const auto* list : {&REWARDS[0], &EXCHANGE[0]}) {
    const std::size_t n = list == &REWARDS[0] ? REWARDS.size() : EXCHANGE.size();
    for (std::size_t i = 0; i < n; ++i) {
      if (auto noun = tables.item(list[i].item)) m.nouns_.emplace_back(list[i].item, std::move(*noun));
    }
  }
  m.hero_ = battle::Noun::proper(hero_name, masculine);
  m.given_ = std::min(given, GIVEN_MAX);
  m.held_ = held;
  m.first_ = given == 0;
  const std::uint32_t last = REWARDS.back().medals;
  // Every add_line overwrites next_, so the last one in the branch counts: with 80 given, held
  // medals lead to MainMenu and none to Close.
  if (m.given_ >= last) {
    m.add_line(110, std::nullopt, 0, hero_name, Next::Close);
    if (held > 0) {
      m.add_line(120, std::nullopt, 0, hero_name, Next::MainMenu);
    } else {
      m.add_line(151, std::nullopt, 0, hero_name, Next::Close);
    }
  } else if (m.given_ > 0) {
    m.add_line(30, std::nullopt, 0, hero_name, Next::Close);
    if (held > 0) {
      m.add_line(31, std::nullopt, 0, hero_name, Next::HandInPass);
    } else {
      m.add_line(50, std::nullopt, 0, hero_name, Next::Close);
      m.add_next_reward(hero_name);
    }
  } else {
    m.add_line(10, std::nullopt, 0, hero_name, Next::Close);
    m.add_line(11, std::nullopt, 0, hero_name, Next::Close);
    if (held > 0) m.add_line(20, std::nullopt, 0, hero_name, Next::HandInPass);
  }
  return m;
}

void Medals::add_line(std::uint32_t number, std::optional<std::uint32_t> item, std::int64_t value,
                      std::string_view hero_name, Next next) {
  std::string_view raw = line_at(lines_, number);
  // The choices come from the rows of open_menu, so the text stops at the tag.
  if (const auto cut = raw.find("<YESNO>"); cut != std::string_view::npos) raw = raw.substr(0, cut);
  const battle::Noun* noun = nullptr;
  if (item) {
    const auto it = std::find_if(nouns_.begin(), nouns_.end(), [&](const auto& p) { return p.first == *item; });
    if (it != nouns_.end()) noun = &it->second;
  }
  battle::grammar::Context context;
  context.leader = &hero_;
  context.item = noun;
  // The totals are read at the time of the call, so given_ and held_ must be updated before a line
  // that quotes them. The fourth value stops at the last threshold, 80.
  context.values = {given_, held_, value, std::min<std::uint32_t>(given_, REWARDS.back().medals)};
  // The shortened text no longer matches its entry in lines_, so it goes to talk_.say in a map of
  // its own.
  const TextMap one{{0, std::string(raw)}};
  talk_.say(one, 0, context, hero_name);
  next_ = next;
  menu.reset();
}

void Medals::add_next_reward(std::string_view hero_name) {
  const auto p = next_reward(given_);
  add_line(51, p ? std::optional(p->item) : std::nullopt, p ? p->medals : 0, hero_name, Next::Close);
}

void Medals::refuse_no_room(std::string_view hero_name) {
  talk_.add_pages(config::tr(kNoRoom), hero_name);
  next_ = Next::Close;
  menu.reset();
}

// One pass earns at most one reward. With 6 given and 5 held the target is 8: 2 medals go over,
// the prize is given, and a second pass takes the other 3, reaching 11 of 13.
void Medals::hand_in(std::string_view hero_name, const Room& room, std::vector<Effect>& effects) {
  const auto target = next_reward(given_);
  if (!target) {
    next_ = Next::Close;
    return;
  }
  const std::uint64_t reach = std::uint64_t{given_} + held_;
  const bool reached = reach >= target->medals;
  const bool carried = fits(room, target->item);
  std::uint32_t n = reached ? target->medals - given_ : held_;
  // Without room for the reward, the medals stop one short of its threshold.
  if (reached && !carried) n = target->medals - given_ - 1;
  // No subtraction here wraps: the target lies above given_, and given_ never exceeds GIVEN_MAX.
  // Stopping at 7 of 8 keeps the reward due, since next_reward(7) still finds it.
  n = std::min(n, GIVEN_MAX - given_);
  // n is 0 when the total already stands one short and there is still no room; only the refusal is
  // said then.
  if (n > 0) {
    effects.push_back({Effect::Kind::HandIn, n});
    given_ += n;
    held_ -= n;
    add_line(first_ ? 21 : 32, std::nullopt, 0, hero_name, Next::Close);
    first_ = false;
  }
  if (!reached) {
    add_next_reward(hero_name);
    return;
  }
  if (!carried) {
    refuse_no_room(hero_name);
    return;
  }
  add_line(40, target->item, target->medals, hero_name, Next::Close);
  add_line(41, target->item, target->medals, hero_name, Next::Close);
  effects.push_back({Effect::Kind::Give, target->item});
  if (given_ >= REWARDS.back().medals) {
    for (const std::uint32_t l : {60U, 61U, 62U, 63U}) add_line(l, std::nullopt, 0, hero_name, Next::Close);
  } else if (held_ > 0) {
    // Replaces the Close set by the lines above, so another pass starts once they have been read.
    next_ = Next::HandInPass;
  } else {
    add_next_reward(hero_name);
  }
}

void Medals::open_menu() {
  CounterMenu m;
  if (next_ == Next::MainMenu) {
    // Rows keep the order of EXCHANGE because update indexes it by row. The extra last row falls
    // past its end and means goodbye.
    for (const Prize& p : EXCHANGE) {
      const auto it = std::find_if(nouns_.begin(), nouns_.end(), [&](const auto& n) { return n.first == p.item; });
      m.rows.emplace_back(
          fmt::format("{}  {}", it == nouns_.end() ? std::string() : text::clean(it->second.name), p.medals), true);
    }
    m.rows.emplace_back(party::menu_text(lines_, 100), false);
  } else {
    m.rows = {{std::string(config::tr("Oui")), true}, {std::string(config::tr("Non")), true}};
  }
  menu = std::move(m);
}

std::pair<bool, std::vector<Effect>> Medals::update(const input::Input& in, float dt, std::string_view hero_name,
                                                    const Room& room) {
  const bool confirm = automatic || in.pressed(input::Action::Confirm);
  const bool key = confirm || in.pressed(input::Action::Cancel);
  std::vector<Effect> effects;
  if (!menu) {
    if (!talk_.update(key, dt)) return {true, effects};
    switch (next_) {
      case Next::HandInPass:
        talk_.clear();
        hand_in(hero_name, room, effects);
        break;
      case Next::Close: return {false, effects};
      default: open_menu(); break;
    }
    return {true, effects};
  }
  (void)party::listpage::navigate(menu->cursor, std::max<std::size_t>(menu->rows.size(), 1), party::listpage::PAGE, in);
  if (!key) return {true, effects};
  const std::size_t row = menu->cursor;
  // The menu closes before the switch because the branches queue new text; next_ still tells which
  // menu was showing.
  talk_.clear();
  menu.reset();
  const auto goodbye = [&] {
    add_line(150, std::nullopt, 0, hero_name, Next::Close);
    add_line(151, std::nullopt, 0, hero_name, Next::Close);
  };
  switch (next_) {
    case Next::MainMenu:
      if (confirm && row < EXCHANGE.size()) {
        const Prize p = EXCHANGE[row];
        if (held_ < p.medals) {
          add_line(132, p.item, p.medals, hero_name, Next::MainMenu);
        } else {
          exchange_ = row;
          add_line(130, p.item, p.medals, hero_name, Next::ConfirmExchange);
        }
      } else {
        goodbye();
      }
      break;
    case Next::ConfirmExchange: {
      // The row was saved in exchange_ because the Yes/No menu has a cursor of its own.
      const Prize p = EXCHANGE[std::min(exchange_, EXCHANGE.size() - 1)];
      if (!confirm || row != 0) {
        add_line(131, std::nullopt, 0, hero_name, Next::MainMenu);
      } else if (!fits(room, p.item)) {
        talk_.add_pages(config::tr(kNoRoom), hero_name);
        next_ = Next::MainMenu;
      } else if (held_ < p.medals) {
        add_line(132, p.item, p.medals, hero_name, Next::MainMenu);
      } else {
        // The full cost is paid even when given_ meets its cap: at 495 given, an article of 8
        // takes 8 from held_ and leaves given_ at 500.
        effects.push_back({Effect::Kind::HandIn, p.medals});
        effects.push_back({Effect::Kind::Give, p.item});
        given_ = std::min(given_ + p.medals, GIVEN_MAX);
        held_ -= p.medals;
        add_line(140, p.item, p.medals, hero_name, Next::Another);
      }
      break;
    }
    case Next::Another:
      if (confirm && row == 0 && held_ > 0) {
        add_line(141, std::nullopt, 0, hero_name, Next::MainMenu);
      } else {
        goodbye();
      }
      break;
    default: break;
  }
  return {true, effects};
}

}  // namespace lumo::town::medals
