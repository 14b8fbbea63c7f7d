/*
 * Runs a conversation at the reception desk: canvassing for guests, talking or leaving, and
 * managing the rooms of the guests already there. state_ names the menu or question that opens
 * once the queued text has been read; update then passes a chosen row to choose, a Cancel to back
 * and a Yes/No to answer. Canvassing is the one step that waits on the caller, which must report
 * through canvassed or canvass_refused. The guest list is a local copy, changed in step with the
 * effects returned.
 */
#include "runtime/town/receptionist.hpp"

#include <algorithm>

#include "config/tr.hpp"
#include "runtime/battle/data/data.hpp"
#include "runtime/battle/data/grammar.hpp"
#include "runtime/party/listpage.hpp"
#include "runtime/text/layout.hpp"

namespace lumo::town::receptionist {

namespace {

constexpr std::uint32_t kBackToMenu = 42;
constexpr std::uint32_t kGoodbye = 28;

// The tag `tag` at or after `from`, or npos.
std::size_t find_from(std::string_view text, std::string_view tag, std::size_t from) {
  // Letting npos pass through allows reply to chain its searches: once one tag is missing, those
  // after it count as missing too.
  return from == std::string_view::npos || from > text.size() ? std::string_view::npos : text.find(tag, from);
}

}  // namespace

std::string_view question(std::string_view text) {
  const auto at = text.find("<YESNO>");
  return at == std::string_view::npos ? text : text.substr(0, at);
}

std::string_view reply(std::string_view text, bool yes) {
  constexpr std::string_view kYesNo = "<YESNO>", kNo = "<NO>", kYes = "<YES>", kEnd = "<END>";
  // Each tag is sought after the previous one, so they must come in the order YESNO, NO, YES, END.
  // With "Bye." between NO and YES and "Fine." between YES and END, a No gives "Bye." and a Yes
  // gives "Fine.".
  const std::size_t ask = text.find(kYesNo);
  const std::size_t no = find_from(text, kNo, ask == std::string_view::npos ? ask : ask + kYesNo.size());
  const std::size_t yes_at = find_from(text, kYes, no == std::string_view::npos ? no : no + kNo.size());
  const std::size_t end = find_from(text, kEnd, yes_at == std::string_view::npos ? yes_at : yes_at + kYes.size());
  if (yes) {
    if (yes_at == std::string_view::npos || end == std::string_view::npos) return {};
    const std::size_t from = yes_at + kYes.size();
    return text.substr(from, end - from);
  }
  // The No reply ends where YES begins, so it can be read without END, which the Yes reply needs.
  // A line lacking a needed tag gives an empty reply.
  if (no == std::string_view::npos || yes_at == std::string_view::npos) return {};
  const std::size_t from = no + kNo.size();
  return text.substr(from, yes_at - from);
}

Texts load(const Assets& assets) {
  return {cfg_texts(assets, "data/bin/tlkpcstr.gp2/tlkpcstr_<LG>.bin", Rule::Pair),
          battle::data::numbered_texts(assets, "data/bin/menu/str_rkm.gp2/str_rkm_<LG>.nat")};
}

Receptionist Receptionist::open(Texts texts, std::string_view greeting, std::string_view hero_name, bool masculine,
                                Flags flags, std::vector<Guest> guests, std::vector<std::string> options,
                                bool automatic) {
  Receptionist r;
  r.texts_ = std::move(texts);
  // Kept because update is not handed the name, yet later lines need it.
  r.hero_name_ = std::string(hero_name);
  r.hero_ = battle::Noun::proper(hero_name, masculine);
  r.flags_ = flags;
  r.guests_ = std::move(guests);
  r.options_ = std::move(options);
  r.automatic_ = automatic;
  r.state_ = State::Main;
  if (greeting.empty()) {
    r.open_menu();
    return r;
  }
  r.talk_.add_pages(greeting, hero_name);
  r.add(41, nullptr, 0);
  return r;
}

void Receptionist::add_text(std::string_view text, const Guest* guest, std::int64_t value) {
  std::optional<battle::Noun> target;
  // The guest is always rendered as masculine. The noun must outlive the render call, because the
  // context only points to it.
  if (guest != nullptr) target = battle::Noun::proper(guest->name, true);
  battle::grammar::Context context;
  context.leader = &hero_;
  context.target = target ? &*target : nullptr;
  context.values = {value, 0, 0, 0};
  talk_.add_pages(battle::grammar::render(text, context), hero_name_);
}

void Receptionist::add(std::uint32_t n, const Guest* guest, std::int64_t value) {
  add_text(line_at(texts_.lines, n), guest, value);
}

// Drops whatever was showing and starts over with line n; lines added afterwards queue behind it.
// Closing menu and yes_no makes update run the text again before it acts on next.
void Receptionist::say(std::uint32_t n, const Guest* guest, std::int64_t value, State next) {
  talk_.clear();
  menu.reset();
  yes_no.reset();
  state_ = next;
  add(n, guest, value);
}

void Receptionist::ask(std::uint32_t n, const Guest* guest, State next) {
  talk_.clear();
  menu.reset();
  yes_no.reset();
  state_ = next;
  // Remembered because the same line also holds both replies, which answer looks up once the
  // player has chosen.
  asked_ = n;
  add_text(question(line_at(texts_.lines, n)), guest, 0);
}

void Receptionist::open_menu() {
  CounterMenu m;
  switch (state_) {
    case State::Main: {
      // One line holds every entry, split at a four-character separator. The piece after the last
      // separator becomes a row too, so n separators give n + 1 rows, and choose acts on their
      // positions.
      std::string_view entries = line_at(texts_.lines, 92);
      for (;;) {
        const auto cut = entries.find("</N>");
        m.rows.emplace_back(text::clean(entries.substr(0, cut)), true);
        if (cut == std::string_view::npos) break;
        entries.remove_prefix(cut + 4);
      }
      break;
    }
    case State::Options:
      for (const std::string& o : options_) m.rows.emplace_back(o, true);
      break;
    case State::Guests:
      for (const Guest& g : guests_) {
        const std::uint64_t vocation = std::uint64_t{g.vocation} + (g.second ? 50 : 0);
        m.rows.emplace_back(config::format_named(config::tr("{star}{name}  {vocation}  Niv. {level}"),
                                                 {{"star", g.royal ? "★ " : ""},
                                                  {"name", g.name},
                                                  {"vocation", text::clean(line_at(texts_.vocations, vocation))},
                                                  {"level", g.level}}),
                            true);
      }
      // Follows the last guest, so its row equals guests_.size(), which choose takes as going
      // back.
      m.rows.emplace_back(std::string(config::tr("Annuler")), true);
      break;
    case State::Rooms: {
      // The first row offers the opposite of the guest's present room, so its label depends on
      // royal while its position stays 0.
      const bool royal = chosen_ < guests_.size() && guests_[chosen_].royal;
      m.rows = {{std::string(config::tr(royal ? "Chambre ordinaire" : "Suite royale")), true},
                {std::string(config::tr("Faire partir")), true},
                {std::string(config::tr("Annuler")), true}};
      break;
    }
    default: return;
  }
  menu = std::move(m);
}

std::pair<bool, std::optional<Effect>> Receptionist::answer(bool yes) {
  yes_no.reset();
  // Copied out, since reply returns a view into the text it is given.
  const std::string said(reply(line_at(texts_.lines, asked_), yes));
  const Guest* guest = chosen_ < guests_.size() ? &guests_[chosen_] : nullptr;
  switch (state_) {
    case State::AskLeave:
      if (yes) return {false, Effect{Effect::Kind::Leave}};
      say(kBackToMenu, nullptr, 0, State::Main);
      return {true, std::nullopt};
    case State::AskSend: {
      talk_.clear();
      // The reply is rendered before the guest is erased, because guest points into guests_ and is
      // no longer valid afterwards. The card is copied below for the same reason.
      add_text(said, guest, 0);
      state_ = State::Guests;
      if (!yes || guest == nullptr) return {true, std::nullopt};
      const std::uint32_t card = guest->card;
      guests_.erase(guests_.begin() + static_cast<std::ptrdiff_t>(chosen_));
      return {true, Effect{Effect::Kind::SendAway, card}};
    }
    default:
      // The talk question leads to the option list when there are options;
      // every other answer goes back to the main menu.
      talk_.clear();
      add_text(said, nullptr, 0);
      state_ = state_ == State::AskTalk && yes && !options_.empty() ? State::Options : State::Main;
      return {true, std::nullopt};
  }
}

std::pair<bool, std::optional<Effect>> Receptionist::choose(std::size_t row) {
  switch (state_) {
    case State::Main:
      switch (row) {
        case 0:
          talk_.clear();
          menu.reset();
          // Nothing is shown from here until the caller reports a result; update meanwhile reacts
          // only to Cancel.
          state_ = State::Waiting;
          return {true, Effect{Effect::Kind::Canvass}};
        case 1:
          // The order of these tests matters: second outranks the others, then a missing third
          // offers to leave, and first is looked at last.
          if (flags_.second) {
            say(63, nullptr, 0, State::Main);
          } else if (!flags_.third) {
            ask(44, nullptr, State::AskLeave);
          } else if (flags_.first) {
            say(43, nullptr, 0, State::AskTalk);
            asked_ = options_.empty() ? 94 : 76;
            add_text(question(line_at(texts_.lines, asked_)), nullptr, 0);
          } else {
            say(71, nullptr, 0, State::Main);
          }
          return {true, std::nullopt};
        case 2: say(31, nullptr, 0, State::Guests); return {true, std::nullopt};
        default: say(kGoodbye, nullptr, 0, State::Leave); return {true, std::nullopt};
      }
    case State::Options:
      // Whichever option is picked, question 74 follows. A row past the end does nothing.
      if (row < options_.size()) ask(74, nullptr, State::AskOption);
      return {true, std::nullopt};
    case State::Guests:
      if (row < guests_.size()) {
        chosen_ = row;
        // Goes from one menu straight to the next with no line between, so the state is set and
        // the menu opened here instead of by update.
        menu.reset();
        state_ = State::Rooms;
        open_menu();
      } else {
        say(kBackToMenu, nullptr, 0, State::Main);
      }
      return {true, std::nullopt};
    case State::Rooms: {
      if (chosen_ >= guests_.size()) {
        say(kBackToMenu, nullptr, 0, State::Main);
        return {true, std::nullopt};
      }
      Guest& g = guests_[chosen_];
      if (row == 0) {
        if (g.royal) {
          g.royal = false;
          say(37, &g, 0, State::Guests);
          return {true, Effect{Effect::Kind::Move, g.card, false}};
        }
        const auto in_suites = static_cast<std::size_t>(
            std::count_if(guests_.begin(), guests_.end(), [](const Guest& x) { return x.royal; }));
        if (in_suites >= ROYAL_SUITES) {
          say(33, &g, 0, State::Guests);
          return {true, std::nullopt};
        }
        // The local copy changes along with the effect, so the reopened list already shows the
        // star.
        g.royal = true;
        say(35, &g, 0, State::Guests);
        return {true, Effect{Effect::Kind::Move, g.card, true}};
      }
      if (row == 1) {
        ask(38, &g, State::AskSend);
        return {true, std::nullopt};
      }
      // The remaining row cancels and reopens the guest list without a line.
      menu.reset();
      state_ = State::Guests;
      open_menu();
      return {true, std::nullopt};
    }
    default: return {true, std::nullopt};
  }
}

std::pair<bool, std::optional<Effect>> Receptionist::back() {
  // Cancel goes one level up: rooms to guests, guests to the main menu, and the main menu to the
  // goodbye. The option list asks first, and either answer to that question returns to the main
  // menu.
  switch (state_) {
    case State::Main: say(kGoodbye, nullptr, 0, State::Leave); break;
    case State::Options: ask(67, nullptr, State::AskQuit); break;
    case State::Rooms:
      menu.reset();
      state_ = State::Guests;
      open_menu();
      break;
    default:
      menu.reset();
      state_ = State::Main;
      open_menu();
      break;
  }
  return {true, std::nullopt};
}

void Receptionist::canvassed(std::uint32_t result, std::vector<Guest> guests) {
  canvassed_ = true;
  guests_ = std::move(guests);
  say(51, nullptr, 0, State::Main);
  // Any result but 0 clears first, so from then on the second menu entry can no longer reach the
  // talk question.
  if (result != 0) flags_.first = false;
  // 0 and 3 have lines of their own; any other result uses 53. The number is passed as the line's
  // value.
  add(result == 0 ? 54 : result == 3 ? 56 : 53, nullptr, result);
  add(kBackToMenu, nullptr, 0);
}

void Receptionist::canvass_refused(std::string_view why) {
  // A refusal also counts as done, so that an automatic visit leaves instead of trying again.
  // Flags and guests stay as they were.
  canvassed_ = true;
  talk_.clear();
  menu.reset();
  yes_no.reset();
  state_ = State::Main;
  talk_.add_pages(why, hero_name_);
  add(kBackToMenu, nullptr, 0);
}

std::pair<bool, std::optional<Effect>> Receptionist::update(const input::Input& in, float dt) {
  const Keys keys = Keys::of(in, automatic_);
  if (state_ == State::Waiting) {
    // Waiting for the canvassing's result; Cancel gives up on it.
    if (keys.cancel && !keys.confirm) return {false, std::nullopt};
    return {true, std::nullopt};
  }
  if (!menu) {
    if (yes_no) {
      (void)talk_.update(false, dt);
      // Qualified because the member function answer hides the free one here.
      const auto yes = town::answer(*yes_no, keys);
      if (!yes) return {true, std::nullopt};
      return answer(*yes);
    }
    // A question's Yes/No opens on the Confirm (or Cancel) that follows its last page.
    if (!talk_.update(keys.confirm || keys.cancel, dt)) return {true, std::nullopt};
    switch (state_) {
      // The visit ends only here, after the goodbye has been read.
      case State::Leave: return {false, std::nullopt};
      case State::AskSend:
      case State::AskLeave:
      case State::AskTalk:
      case State::AskOption:
      case State::AskQuit: yes_no = YesNo{0}; break;
      default: open_menu(); break;
    }
    return {true, std::nullopt};
  }
  // An automatic visit would otherwise canvass again and again: once done, it leaves.
  if (automatic_ && canvassed_ && state_ == State::Main) return back();
  (void)party::listpage::navigate(menu->cursor, std::max<std::size_t>(menu->rows.size(), 1), party::listpage::PAGE, in);
  // Confirm is tested first, so it wins over a Cancel in the same frame, as it does while waiting.
  if (keys.confirm) {
    const std::size_t row = menu->cursor;
    if (row < menu->rows.size() && !menu->rows[row].second) return {true, std::nullopt};
    return choose(row);
  }
  if (keys.cancel) return back();
  return {true, std::nullopt};
}

}  // namespace lumo::town::receptionist
