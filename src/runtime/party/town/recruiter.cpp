/*
 * Runs a recruitment bar where members are created, moved between the party and the roster, or
 * erased. Each update serves one mode: a creation screen waiting to be built, a running creation
 * screen, text, a Yes/No question or a list. say queues text and stores in after_ what follows it;
 * once the text is acknowledged, show_menu opens that list or question, and serve or answer
 * applies the choice and calls say again. The party and roster belong to the caller and are edited
 * in place.
 */
#include "runtime/party/town/recruiter.hpp"

#include <algorithm>

#include <fmt/format.h>

#include "formats/cfgbin.hpp"
#include "runtime/battle/data/data.hpp"
#include "runtime/battle/data/noun.hpp"
#include "runtime/party/gear/stats.hpp"
#include "runtime/party/listpage.hpp"
#include "runtime/party/text_maps.hpp"
#include "runtime/text/layout.hpp"

namespace lumo::party {

namespace {

using recruiter::After;
using recruiter::Next;

constexpr std::string_view kMessages = "data/bin/menu/str_lui.gp2/str_lui_<LG>.nat";
constexpr std::string_view kLabels = "data/bin/menu/bm_lui.gp2/bm_lui_<LG>.bin";
// Counts companions without the leader. It is checked when the join list is asked for and again
// just before a member moves, in serve and in answer.
constexpr std::size_t kMostCompanions = 3;

std::string label(const TextMap& texts, std::uint32_t id) { return menu_text(texts, id); }

}  // namespace

std::string recruiter::member_line(const PartyTables& tables, const TextMap& menu_texts, const Member& m) {
  return fmt::format("{}  {} {}  {}", m.name, trim_spaces(label(menu_texts, 201)), level(tables, m),
                     vocation_name(menu_texts, m.vocation));
}

Recruiter Recruiter::make(const Assets& assets) {
  Recruiter r;
  r.texts = battle::data::numbered_texts(assets, kMessages);
  // Labels that can't be read or parsed don't stop the bar: menu_texts stays empty and the rows
  // made by label come out blank.
  if (const auto bytes = assets.read(kLabels)) {
    if (const auto table = formats::CfgBin::parse(*bytes)) collect_cfg_texts(r.menu_texts, *table);
  }
  return r;
}

void Recruiter::open(std::string_view hero_name, const std::vector<Member>& party) {
  start();
  say(0, nullptr, hero_name, {After::MainMenu}, party.size());
}

// Several calls in a row append their pages in order, but each overwrites after_, so only the last
// call's Next takes effect. Both the list and the question are dropped so that update goes back to
// the text.
void Recruiter::say(std::uint32_t id, const Member* target, std::string_view hero_name, Next next,
                    std::size_t party_len) {
  const battle::Noun leader = battle::Noun::proper(hero_name, true);
  std::optional<battle::Noun> who;
  if (target != nullptr) who = battle::Noun::proper(target->name, !target->female);
  // The context holds pointers to leader and who, so both must live until talk_.say has rendered
  // the line.
  battle::grammar::Context context;
  context.leader = &leader;
  context.target = who ? &*who : nullptr;
  context.solo = party_len == 0;
  talk_.say(texts, id, context, hero_name);
  after_ = next;
  menu.reset();
  yes_no.reset();
}

core::Result<bool> Recruiter::update(const PartyTables& tables, const Assets& assets, const CreationFactory& create,
                                     const input::Input& in, float dt, std::string_view hero_name,
                                     std::vector<Member>& party, std::vector<Member>& roster, std::uint32_t roll) {
  const bool confirm = automatic || in.pressed(input::Action::Confirm);
  const bool cancel = in.pressed(input::Action::Cancel);
  // serve only leaves the request here; the screen is built on the following update. The request
  // is taken out first, so a failed creation is reported once and not tried again every frame.
  if (pending) {
    Pending p = std::move(*pending);
    pending.reset();
    auto screen = create(p.vocation, p.female, p.name);
    if (screen) {
      making = Making{p.vocation, std::move(*screen)};
    } else {
      fmt::print(stderr, "recrue : {}\n", screen.error().to_string());
      start();
      say(1, nullptr, hero_name, {After::MainMenu}, party.size());
    }
    return true;
  }
  if (making) {
    LUMO_TRY_ASSIGN(const CreationScreen::Outcome outcome, making->screen->update(in, dt));
    // Sounds are collected before the outcome is handled, because both endings below destroy the
    // screen.
    for (auto& s : making->screen->take_sounds()) sounds.push_back(std::move(s));
    if (outcome == CreationScreen::Outcome::Done) {
      // Name and sex are copied before the screen goes.
      Member m = Member::make(trim_spaces(making->screen->name()), making->screen->female(),
                              static_cast<std::uint32_t>(std::max(making->vocation, 0)), making->screen->look());
      making.reset();
      sounds.emplace_back(scene::sound::MapBgm{});
      roster.push_back(std::move(m));
      // The index is taken after the push and travels through Next to answer. With two members
      // already registered, the new one is 2.
      const std::size_t i = roster.size() - 1;
      start();
      say(22, nullptr, hero_name, {After::MainMenu}, party.size());
      // This call must come last: its ConfirmJoin replaces the MainMenu set by the line before, so
      // both texts are read and then the question opens.
      say(21, &roster[i], hero_name, {After::ConfirmJoin, i}, party.size());
    } else if (outcome == CreationScreen::Outcome::Back) {
      making.reset();
      start();
      say(1, nullptr, hero_name, {After::MainMenu}, party.size());
    }
    return true;
  }
  if (!menu) {
    if (yes_no) {
      (void)talk_.update(false, dt);
      // With two options, Up and Down do the same thing, and the cursor wraps by itself. 0 is Yes.
      if (in.pressed(input::Action::Up) || in.pressed(input::Action::Down)) *yes_no = *yes_no == 0 ? 1 : 0;
      if (confirm || cancel) {
        // Read before the reset below empties yes_no. Cancel alone counts as No wherever the
        // cursor stands.
        const bool yes = confirm && *yes_no == 0;
        yes_no.reset();
        answer(yes, hero_name, party, roster);
      }
      return true;
    }
    // A question's Yes/No opens on the Confirm (or Cancel) that follows its last page.
    if (!talk_.update(confirm || cancel, dt)) return true;
    return show_menu(tables, party, roster);
  }
  return serve(tables, assets, in, confirm, cancel, hero_name, party, roster, roll);
}

// Turns after_ into what the player sees next. The result is passed on by update: false, for
// After::Close alone, ends the visit.
bool Recruiter::show_menu(const PartyTables& tables, const std::vector<Member>& party,
                          const std::vector<Member>& roster) {
  Menu m;
  m.kind = after_.after;
  switch (after_.after) {
    case After::MainMenu: {
      const std::pair<std::uint32_t, After> rows[] = {{185, After::JoinList},
                                                      {190, After::VocationList},
                                                      {186, After::LeaveList},
                                                      {187, After::EraseList},
                                                      {188, After::Close}};
      for (const auto& [id, choice] : rows) {
        // Skipping a row shifts those below it, which is why choices is filled alongside the rows.
        // With an empty party, row 2 is EraseList instead of LeaveList.
        if (choice == After::LeaveList && party.empty()) continue;
        m.list.rows.emplace_back(label(menu_texts, id), true);
        m.choices.push_back(choice);
      }
      break;
    }
    case After::JoinList:
    case After::EraseList:
      // Rows follow the roster's order without gaps, so serve can use the cursor directly as a
      // roster index.
      for (const Member& r : roster) m.list.rows.emplace_back(recruiter::member_line(tables, menu_texts, r), true);
      break;
    case After::LeaveList:
      for (const Member& p : party) m.list.rows.emplace_back(recruiter::member_line(tables, menu_texts, p), true);
      break;
    case After::VocationList:
      for (std::uint32_t v = 1; v <= 6; ++v) m.list.rows.emplace_back(vocation_name(menu_texts, v), true);
      break;
    case After::ConfirmErase:
    // No list is set here; yes_no alone makes the next update take the question branch.
    case After::ConfirmJoin: yes_no = 0; return true;
    case After::Close: return false;
  }
  menu = std::move(m);
  return true;
}

// Handles one frame of an open list. It returns true on every path, even on leaving: the farewell
// is queued with After::Close, and show_menu ends the visit once it has been read.
bool Recruiter::serve(const PartyTables& tables, const Assets& assets, const input::Input& in, bool confirm,
                      bool cancel, std::string_view hero_name, std::vector<Member>& party, std::vector<Member>& roster,
                      std::uint32_t roll) {
  (void)tables;
  (void)listpage::navigate(menu->list.cursor, std::max<std::size_t>(menu->list.rows.size(), 1), listpage::PAGE, in);
  // Kind and cursor are copied because say resets menu, after which menu must not be read.
  const After kind = menu->kind;
  const std::size_t cursor = menu->list.cursor;
  if (cancel) {
    start();
    // Cancel leaves the bar from the main list, but only goes back to the main list from the
    // others.
    if (kind == After::MainMenu) {
      say(28, nullptr, hero_name, {After::Close}, party.size());
    } else {
      say(1, nullptr, hero_name, {After::MainMenu}, party.size());
    }
    return true;
  }
  if (!confirm) return true;
  const auto back_to_menu = [&] { say(1, nullptr, hero_name, {After::MainMenu}, party.size()); };
  switch (kind) {
    case After::MainMenu: {
      const After choice = cursor < menu->choices.size() ? menu->choices[cursor] : After::Close;
      start();
      if (choice == After::JoinList) {
        if (party.size() >= kMostCompanions) {
          say(5, nullptr, hero_name, {After::MainMenu}, party.size());
        } else if (roster.empty()) {
          say(72, nullptr, hero_name, {After::MainMenu}, party.size());
        } else {
          say(76, nullptr, hero_name, {After::JoinList}, party.size());
        }
      } else if (choice == After::LeaveList) {
        say(7, nullptr, hero_name, {After::LeaveList}, party.size());
      } else if (choice == After::EraseList) {
        if (roster.empty()) {
          say(27, nullptr, hero_name, {After::MainMenu}, party.size());
        } else {
          say(24, nullptr, hero_name, {After::EraseList}, party.size());
        }
      } else if (choice == After::VocationList) {
        // A new member is stored in the roster first, even if they join at once, so a free place
        // is required before creation starts.
        if (roster.size() < places) {
          say(19, nullptr, hero_name, {After::VocationList}, party.size());
        } else {
          say(23, nullptr, hero_name, {After::MainMenu}, party.size());
        }
      } else {
        say(28, nullptr, hero_name, {After::Close}, party.size());
      }
      return true;
    }
    case After::JoinList: {
      if (cursor >= roster.size()) return true;
      // The bar's own rule keeps the party at three companions, whatever the list held when it opened.
      if (party.size() >= kMostCompanions) {
        start();
        say(5, nullptr, hero_name, {After::MainMenu}, party.size());
        return true;
      }
      // The member is moved out before the emptied slot is erased. From then on roster[cursor] is
      // the next member, if there is one, so the texts take the name from party.back().
      party.push_back(std::move(roster[cursor]));
      roster.erase(roster.begin() + static_cast<std::ptrdiff_t>(cursor));
      const Member& m = party.back();
      start();
      say(8, &m, hero_name, {After::MainMenu}, party.size());
      say(80, &m, hero_name, {After::MainMenu}, party.size());
      back_to_menu();
      return true;
    }
    case After::LeaveList: {
      if (cursor >= party.size()) return true;
      const Member& chosen = party[cursor];
      // An attendant can't be left behind: the list stays open and no text is queued.
      if (chosen.attendant) return true;
      start();
      // A member with no hp is refused before the roster's space is looked at, and stays in the
      // party.
      if (chosen.hp == 0) {
        say(12, &chosen, hero_name, {After::MainMenu}, party.size());
      } else if (roster.size() >= places) {
        say(69, nullptr, hero_name, {After::MainMenu}, party.size());
      } else {
        roster.push_back(std::move(party[cursor]));
        party.erase(party.begin() + static_cast<std::ptrdiff_t>(cursor));
        // After the erase, chosen no longer refers to the member who left, so the texts read the
        // name from the roster's new last entry.
        const Member& m = roster.back();
        say(11, &m, hero_name, {After::MainMenu}, party.size());
        say(81, &m, hero_name, {After::MainMenu}, party.size());
        back_to_menu();
      }
      return true;
    }
    case After::EraseList:
      if (cursor >= roster.size()) return true;
      start();
      // Nothing is erased yet. The cursor goes along as the index that answer uses if the player
      // says Yes.
      say(25, &roster[cursor], hero_name, {After::ConfirmErase, cursor}, party.size());
      return true;
    case After::VocationList: {
      // Rows count from 0 and vocations from 1, so row 2 gives vocation 3. The cap keeps the
      // result within 1 to 6.
      const auto vocation = static_cast<std::int32_t>(std::min<std::size_t>(cursor, 5) + 1);
      menu.reset();
      start();
      // The lowest bit picks the sex and the remaining bits pick the name, so one roll serves
      // both. A roll of 7 gives a female member and passes 3 to given_name.
      const bool female = (roll & 1U) != 0;
      pending = Pending{vocation, female, given_name(assets, female, roll >> 1)};
      return true;
    }
    default: return true;
  }
}

// Applies a Yes/No to the member whose index the question carried. The index is checked against
// the roster before each use.
void Recruiter::answer(bool yes, std::string_view hero_name, std::vector<Member>& party, std::vector<Member>& roster) {
  const std::size_t i = after_.index;
  start();
  if (yes && after_.after == After::ConfirmErase && i < roster.size()) {
    // Erasing discards the registration with its pocket and gear: the one
    // action of the bar that lets items go. The name is kept for the message.
    const Member gone = std::move(roster[i]);
    roster.erase(roster.begin() + static_cast<std::ptrdiff_t>(i));
    say(30, &gone, hero_name, {After::MainMenu}, party.size());
    say(1, nullptr, hero_name, {After::MainMenu}, party.size());
    return;
  }
  if (yes && after_.after == After::ConfirmJoin && i < roster.size()) {
    // With the party full, the member stays in the roster, where creation already put them, so
    // nothing is lost.
    if (party.size() >= kMostCompanions) {
      say(5, nullptr, hero_name, {After::MainMenu}, party.size());
      return;
    }
    party.push_back(std::move(roster[i]));
    roster.erase(roster.begin() + static_cast<std::ptrdiff_t>(i));
    say(80, &party.back(), hero_name, {After::MainMenu}, party.size());
    say(1, nullptr, hero_name, {After::MainMenu}, party.size());
    return;
  }
  // A No, or an index beyond the roster, changes neither list and leads back to the main menu.
  say(1, nullptr, hero_name, {After::MainMenu}, party.size());
}

}  // namespace lumo::party
