/*
 * Runs the counter's dialogue as a small state machine in which each text is stored together with
 * the step that follows it. update first serves whatever is open, in the order code entry, menu,
 * yes/no question, and otherwise turns pages; after the last page open_step opens what the step
 * calls for. choose and answer then pick the next text and step, and step_value_ carries an entry
 * or room index across. Requests leave through update's result, and the field resumes a waiting
 * dialogue with set_rooms, show_world_code or a new text. Replacing the text closes the menu and
 * the question, but not the code entry.
 */
#include "runtime/field/talk/portal_counter.hpp"

#include <algorithm>

#include <fmt/format.h>

#include "config/tr.hpp"
#include "core/utf8.hpp"
#include "runtime/battle/data/data.hpp"
#include "runtime/battle/data/grammar.hpp"
#include "runtime/net/relay.hpp"
#include "runtime/party/listpage.hpp"

namespace lumo::field {
namespace {

// The counter's numbered texts.
enum Line : std::uint32_t {
  // The values are keys into PortalTexts::lines, so they have to agree with the numbers in the
  // text file.
  GREETING = 0,
  GREETING_GUEST = 2,
  SEARCHING = 6,
  NO_ROOM = 7,
  ROOMS_FOUND = 10,
  JOIN_THIS = 11,
  BACK = 12,
  ROOM_FULL = 14,
  ASK_LEAVE = 17,
  STAY = 18,
  LEFT = 19,
  ASK_HOST = 25,
  GUESTS_HERE = 31,
  ASK_CLOSE = 32,
  CLOSED = 33,
  KEEP_OPEN = 34,
  GOODBYE = 45,
  NO_JOIN = 52,
  ASK_JOIN = 53,
  JOINING = 56,
  NO_HOST = 59,
};
// The menu texts of the first menu's entries.
enum MenuLine : std::uint32_t { JOIN_ENTRY = 7, LEAVE_ENTRY = 8, HOST_ENTRY = 9, CLOSE_ENTRY = 10, QUIT_ENTRY = 41 };

// These three sentences are not numbered texts: the strings themselves are handed to config::tr
// when shown.
constexpr std::string_view ASK_NETWORK =
    "Par où dois-je ouvrir le Transportail ? Vers un monde proche, sur ce réseau, ou vers un monde lointain, par "
    "Internet ?";
constexpr std::string_view ASK_CODE = "Donnez-moi le code du monde lointain que vous voulez visiter.";
constexpr std::string_view CONTACTING = "Je contacte le serveur des mondes lointains…";

void replace_all(std::string& text, std::string_view what, std::string_view with) {
  // The search resumes after the inserted text, so a host whose name contains "<HOST>" does not
  // make the loop run forever. An empty `what` must not be passed, as it would match again at each
  // position.
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + with.size()))
    text.replace(at, what.size(), with);
}

// Backspace in the code entry.
void erase_symbol(CodeEntry& e) {
  // On a symbol, that symbol goes and the later ones move left: "ABC" with the cursor at 1 becomes
  // "AC", cursor still 1. Past the last symbol, the last one goes and the cursor takes its place:
  // cursor 3 becomes "AB" with cursor 2.
  const std::size_t n = e.symbols.size();
  if (n == 0) return;
  if (e.cursor >= n) {
    e.symbols.pop_back();
    e.cursor = std::min(e.symbols.size(), CODE_PLACES - 1);
  } else {
    e.symbols.erase(e.cursor, 1);
  }
}

// Characters outside CODE_SYMBOLS are dropped, so typing "abc-def" enters ABCDEF. The cursor stops
// on the sixth place, where further typing overwrites the last symbol.
void type_symbol(CodeEntry& e, char c) {
  if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  if (CODE_SYMBOLS.find(c) == std::string_view::npos || e.cursor >= CODE_PLACES) return;
  // The cursor never lies beyond the end of the symbols, so appending fills exactly the place
  // under it.
  if (e.cursor < e.symbols.size())
    e.symbols[e.cursor] = c;
  else
    e.symbols.push_back(c);
  e.cursor = std::min(e.cursor + 1, CODE_PLACES - 1);
}

// Up (+1) or Down (-1) on the cursor's symbol, wrapping round the symbols.
void step_symbol(CodeEntry& e, bool up) {
  const std::size_t count = CODE_SYMBOLS.size();
  if (e.cursor < e.symbols.size()) {
    const std::size_t at = CODE_SYMBOLS.find(e.symbols[e.cursor]);
    // A symbol from outside the list steps as if it were the first.
    const std::size_t from = at == std::string_view::npos ? 0 : at;
    // Up from the last symbol, '9', gives 'A', and Down from 'A' gives '9'; adding count first
    // keeps the unsigned index from dropping below zero.
    e.symbols[e.cursor] = CODE_SYMBOLS[up ? (from + 1) % count : (from + count - 1) % count];
  } else if (e.symbols.size() < CODE_PLACES) {
    // An empty place starts at 'A' on Up and '9' on Down. The cursor stays on the new symbol,
    // unlike after typing, so that it can be stepped further.
    e.symbols.push_back(up ? CODE_SYMBOLS.front() : CODE_SYMBOLS.back());
    e.cursor = e.symbols.size() - 1;
  }
}

}  // namespace

PortalTexts load_portal_texts(const Assets& assets) {
  PortalTexts t;
  t.lines = battle::data::numbered_texts(assets, "data/bin/menu/str_lav.gp2/str_lav_<LG>.nat");
  if (auto menu = assets.texts("data/bin/menu/bm_lui.gp2/bm_lui_<LG>.bin"))
    for (auto& [n, text] : *menu) t.menu.emplace(n, std::move(text));
  return t;
}

std::vector<net::Room> listed_rooms(const std::vector<net::Room>& found) {
  std::vector<net::Room> out;
  for (const net::Room& r : found)
    if (r.version == net::PROTOCOL_VERSION && !r.addr.empty()) out.push_back(r);
  return out;
}

// Order and number are kept, so the index in a JoinLan action also finds the room in the list
// given here.
std::vector<PortalRoom> room_lines(const std::vector<net::Room>& rooms) {
  std::vector<PortalRoom> out;
  out.reserve(rooms.size());
  for (const net::Room& r : rooms) out.push_back({r.host, r.players, r.max});
  return out;
}

// The flag only marks a full room: update passes a Confirm on without reading it, and choose
// compares the counts again to answer with ROOM_FULL.
std::vector<std::pair<std::string, bool>> room_entries(const std::vector<PortalRoom>& rooms) {
  std::vector<std::pair<std::string, bool>> out;
  out.reserve(rooms.size());
  for (const PortalRoom& r : rooms)
    out.emplace_back(fmt::format("{}  {}/{}", r.host, r.players, r.max), r.players < r.max);
  return out;
}

std::string code_display(const CodeEntry& entry) {
  std::string out;
  for (std::size_t k = 0; k < CODE_PLACES; ++k) {
    // The dash comes before the cursor's bracket: "ABC" with the cursor at 3 shows as "ABC-[_]__".
    if (k == 3) out += '-';
    const char symbol = k < entry.symbols.size() ? entry.symbols[k] : '_';
    if (k == entry.cursor)
      out += fmt::format("[{}]", symbol);
    else
      out += symbol;
  }
  return out;
}

PortalCounter::PortalCounter(PortalTexts texts, std::string_view hero_name, bool masculine, PortalKind kind_,
                             unsigned players_, bool automatic)
    : kind(kind_),
      players(players_),
      texts_(std::move(texts)),
      hero_name_(hero_name),
      hero_(battle::Noun::proper(hero_name, masculine)),
      automatic_(automatic) {
  // Rendering the greeting needs texts_ and hero_, so it waits for the body, when the members are
  // built.
  say(kind == PortalKind::Guest ? GREETING_GUEST : GREETING, std::nullopt, PortalStep::Greeting);
}

// An unknown number gives an empty text rather than an error. The host's name is put in before the
// grammar runs, and is also handed to it as a string; without a host both are empty.
std::string PortalCounter::line(std::uint32_t n, std::optional<std::string_view> host) const {
  const auto it = texts_.lines.find(n);
  std::string text = it == texts_.lines.end() ? std::string() : it->second;
  const std::string value(host.value_or(""));
  replace_all(text, "<HOST>", value);
  battle::grammar::Context context;
  context.actor = &hero_;
  context.strings = {value};
  return battle::grammar::render(text, context);
}

void PortalCounter::say(std::uint32_t n, std::optional<std::string_view> host, PortalStep step, std::size_t value) {
  set_text(line(n, host), step, value);
}

// The value falls back to 0 unless given, so a caller that still needs the old step_value_ must
// copy it first. An open code entry has to be reset by the caller, or text() goes on showing the
// prompt.
void PortalCounter::set_text(std::string_view text, PortalStep step, std::size_t value) {
  talk_.clear();
  talk_.add_pages(text, hero_name_);
  step_ = step;
  step_value_ = value;
  menu.reset();
  yes_no.reset();
}

// Adds pages behind the current ones and leaves the step alone, so what the step opens waits until
// these are read too.
void PortalCounter::append(std::uint32_t n) { talk_.add_pages(line(n), hero_name_); }

void PortalCounter::world_code_line(std::string_view code) {
  talk_.add_pages(config::format_named(config::tr("Le code de votre monde, pour les voyageurs lointains : {code}"),
                                       {{"code", net::format_room_code(code)}}),
                  hero_name_);
}

// An empty result leads back to the first menu; otherwise the room menu is built from rooms_ once
// the ROOMS_FOUND text has been read.
void PortalCounter::set_rooms(std::vector<PortalRoom> rooms) {
  rooms_ = std::move(rooms);
  if (rooms_.empty())
    say(NO_ROOM, std::nullopt, PortalStep::Greeting);
  else
    say(ROOMS_FOUND, std::nullopt, PortalStep::RoomList);
}

void PortalCounter::show_world_code(const std::optional<std::string>& code, std::string_view error) {
  if (!code) {
    set_text(error, PortalStep::Greeting);
    return;
  }
  // The role changes only now that a code has arrived; on an error it is left as it was, and the
  // first menu offers the same entries again.
  kind = PortalKind::Host;
  players = 0;
  set_text(config::format_named(
               config::tr("Votre monde est ouvert aux voyageurs lointains ! Donnez ce code à vos amis : {code}"),
               {{"code", net::format_room_code(*code)}}),
           PortalStep::Farewell);
}

std::optional<std::pair<std::string_view, std::size_t>> PortalCounter::text() const {
  // The prompt is shown whole, its length counted in code points and not bytes, since an accented
  // letter takes several bytes in UTF-8. The view points into prompt_ and lasts until the next
  // rebuild.
  if (code_entry) return std::pair<std::string_view, std::size_t>{prompt_, core::code_points(prompt_).size()};
  return talk_.text();
}

std::string PortalCounter::menu_line(std::uint32_t n) const { return party::menu_text(texts_.menu, n); }

std::string PortalCounter::cancel_entry() const { return menu_line(QUIT_ENTRY); }

// choose goes by row number, so the order here is binding: without a room 0 joins, 1 hosts and 2
// quits; for a host or guest 0 closes or leaves and 1 quits.
void PortalCounter::open_menu() {
  party::CounterMenu m;
  switch (kind) {
    case PortalKind::None: m.rows = {{menu_line(JOIN_ENTRY), true}, {menu_line(HOST_ENTRY), true}}; break;
    case PortalKind::Host: m.rows = {{menu_line(CLOSE_ENTRY), true}}; break;
    case PortalKind::Guest: m.rows = {{menu_line(LEAVE_ENTRY), true}}; break;
  }
  m.rows.emplace_back(cancel_entry(), true);
  step_ = PortalStep::Greeting;
  menu = std::move(m);
}

// Has to run after each change to the code entry, because text() reads the stored prompt and not
// the entry.
void PortalCounter::rebuild_prompt() {
  prompt_ = code_entry ? fmt::format("{}\n{}", config::tr(ASK_CODE), code_display(*code_entry)) : std::string();
}

void PortalCounter::open_step() {
  switch (step_) {
    case PortalStep::Greeting: open_menu(); break;
    case PortalStep::AskJoin:
    case PortalStep::AskHost:
    case PortalStep::AskClose:
    case PortalStep::AskLeave:
    // The five questions open alike; step_ stays as it is and tells answer which one was asked.
    case PortalStep::AskJoinRoom: yes_no = town::YesNo{0}; break;
    case PortalStep::RoomList: {
      party::CounterMenu m;
      m.rows = room_entries(rooms_);
      m.rows.emplace_back(cancel_entry(), true);
      menu = std::move(m);
      break;
    }
    case PortalStep::Network: {
      party::CounterMenu m;
      m.rows = {{std::string(config::tr("Sur ce réseau")), true},
                {std::string(config::tr("Par Internet")), true},
                {cancel_entry(), true}};
      menu = std::move(m);
      break;
    }
    case PortalStep::Code:
      code_entry = CodeEntry{};
      rebuild_prompt();
      break;
    // Nothing opens here. While waiting, the counter stays open until the field supplies the next
    // text; update deals with Search and Farewell before it gets this far.
    case PortalStep::Search:
    case PortalStep::Wait:
    case PortalStep::WaitRelay:
    case PortalStep::Farewell: break;
  }
}

// Each path only picks the next text, so no action comes back from here; they come from answer,
// code_frame and the Search step.
std::optional<PortalAction> PortalCounter::choose(std::size_t entry) {
  switch (step_) {
    case PortalStep::Greeting:
      switch (kind) {
        case PortalKind::None:
          // The entry, 0 to join or 1 to host, travels as step_value_ through the network menu,
          // where the Network step reads it back.
          if (entry <= 1)
            set_text(config::tr(ASK_NETWORK), PortalStep::Network, entry);
          else
            say(GOODBYE, std::nullopt, PortalStep::Farewell);
          break;
        case PortalKind::Host:
          // With guests inside, the room cannot be closed: the text leads back to the menu instead
          // of to the question.
          if (entry == 0 && players > 0)
            say(GUESTS_HERE, std::nullopt, PortalStep::Greeting);
          else if (entry == 0)
            say(ASK_CLOSE, std::nullopt, PortalStep::AskClose);
          else
            say(GOODBYE, std::nullopt, PortalStep::Farewell);
          break;
        case PortalKind::Guest:
          if (entry == 0)
            say(ASK_LEAVE, std::nullopt, PortalStep::AskLeave);
          else
            say(GOODBYE, std::nullopt, PortalStep::Farewell);
          break;
      }
      break;
    case PortalStep::Network:
      if (entry <= 1) {
        online = entry == 1;
        if (step_value_ != 0)
          say(ASK_HOST, std::nullopt, PortalStep::AskHost);
        else
          say(ASK_JOIN, std::nullopt, PortalStep::AskJoin);
      } else {
        say(GOODBYE, std::nullopt, PortalStep::Farewell);
      }
      break;
    case PortalStep::RoomList:
      // The quit row follows the rooms, so with 3 rooms entries 0 to 2 are rooms and 3 goes back.
      if (entry < rooms_.size()) {
        const PortalRoom& r = rooms_[entry];
        if (r.players < r.max)
          say(JOIN_THIS, r.host, PortalStep::AskJoinRoom, entry);
        else
          say(ROOM_FULL, r.host, PortalStep::Greeting);
      } else {
        say(BACK, std::nullopt, PortalStep::Greeting);
      }
      break;
    default: break;
  }
  return std::nullopt;
}

std::optional<PortalAction> PortalCounter::answer(bool yes) {
  using Kind = PortalAction::Kind;
  // Closed before anything else, because the HostLan path sets no new text and the question would
  // otherwise stay open and be answered again.
  yes_no.reset();
  switch (step_) {
    case PortalStep::AskJoin:
      if (!yes)
        say(NO_JOIN, std::nullopt, PortalStep::Greeting);
      else if (online)
        set_text(config::tr(ASK_CODE), PortalStep::Code);
      else
        say(SEARCHING, std::nullopt, PortalStep::Search);
      return std::nullopt;
    case PortalStep::AskHost:
      if (!yes) {
        say(NO_HOST, std::nullopt, PortalStep::Greeting);
        return std::nullopt;
      }
      // The step remains AskHost here until the field sets the outcome's text.
      if (!online) return PortalAction{Kind::HostLan, 0, {}};
      set_text(config::tr(CONTACTING), PortalStep::WaitRelay);
      return PortalAction{Kind::HostOnline, 0, {}};
    case PortalStep::AskClose:
      if (!yes) {
        say(KEEP_OPEN, std::nullopt, PortalStep::Greeting);
        return std::nullopt;
      }
      kind = PortalKind::None;
      say(CLOSED, std::nullopt, PortalStep::Farewell);
      return PortalAction{Kind::CloseRoom, 0, {}};
    case PortalStep::AskLeave:
      if (!yes) {
        say(STAY, std::nullopt, PortalStep::Farewell);
        return std::nullopt;
      }
      kind = PortalKind::None;
      say(LEFT, std::nullopt, PortalStep::Farewell);
      return PortalAction{Kind::LeaveRoom, 0, {}};
    case PortalStep::AskJoinRoom: {
      if (!yes) {
        say(BACK, std::nullopt, PortalStep::Greeting);
        return std::nullopt;
      }
      // Copied before say, which resets step_value_ to 0; the action needs the index afterwards.
      const std::size_t i = step_value_;
      const std::string host = i < rooms_.size() ? rooms_[i].host : std::string();
      say(JOINING, host, PortalStep::Wait);
      return PortalAction{Kind::JoinLan, i, {}};
    }
    default: return std::nullopt;
  }
}

// Requires an open code entry. `e` refers into it, so once it is reset, by leave or by a complete
// code, the function must return without touching `e`.
std::pair<bool, std::optional<PortalAction>> PortalCounter::code_frame(const input::Input& in) {
  CodeEntry& e = *code_entry;
  const auto leave = [&] {
    code_entry.reset();
    say(BACK, std::nullopt, PortalStep::Greeting);
    return std::pair<bool, std::optional<PortalAction>>{true, std::nullopt};
  };
  for (const char c : in.text()) {
    if (c == '\b' || c == '\x7F')
      erase_symbol(e);
    else if (c != '\n' && c != '\r')
      type_symbol(e, c);
  }
  if (in.backspace()) erase_symbol(e);
  if (in.pressed(input::Action::Up))
    step_symbol(e, true);
  else if (in.pressed(input::Action::Down))
    step_symbol(e, false);
  if (in.pressed(input::Action::Left) && e.cursor > 0) --e.cursor;
  // Right reaches the first empty place and no further: with "AB" the cursor stops at 2, so no gap
  // can form.
  if (in.pressed(input::Action::Right) && e.cursor < e.symbols.size())
    e.cursor = std::min(e.cursor + 1, CODE_PLACES - 1);
  if (in.pressed(input::Action::Confirm)) {
    if (e.symbols.size() == CODE_PLACES) {
      // The symbols are copied out first, since the reset destroys the entry they belong to.
      std::string code = e.symbols;
      code_entry.reset();
      set_text(config::tr(CONTACTING), PortalStep::Wait);
      return {true, PortalAction{PortalAction::Kind::JoinOnline, 0, std::move(code)}};
    }
    // Confirming an unfinished code sends nothing and moves the cursor to the first empty place.
    e.cursor = std::min(e.symbols.size(), CODE_PLACES - 1);
  }
  // Cancel erases like Backspace while there are symbols, and leaves the entry only when it is
  // empty.
  if (in.pressed(input::Action::Cancel)) {
    if (e.symbols.empty()) return leave();
    erase_symbol(e);
  }
  rebuild_prompt();
  return {true, std::nullopt};
}

std::pair<bool, std::optional<PortalAction>> PortalCounter::update(const input::Input& in, float dt) {
  const town::Keys keys = town::Keys::of(in, automatic_);
  if (code_entry) return code_frame(in);
  if (menu) {
    (void)party::listpage::navigate(menu->cursor, std::max<std::size_t>(menu->rows.size(), 1), party::listpage::PAGE,
                                    in);
    // The cursor is passed by value, as choose replaces the text and thereby destroys the menu it
    // came from.
    if (keys.confirm) return {true, choose(menu->cursor)};
    // Cancel does what the last row does: back to the first menu from the room list, goodbye from
    // the others.
    if (keys.cancel) {
      if (step_ == PortalStep::RoomList)
        say(BACK, std::nullopt, PortalStep::Greeting);
      else
        say(GOODBYE, std::nullopt, PortalStep::Farewell);
    }
    return {true, std::nullopt};
  }
  if (yes_no) {
    (void)talk_.update(false, dt);
    const auto yes = town::answer(*yes_no, keys);
    if (!yes) return {true, std::nullopt};
    return {true, answer(*yes)};
  }
  // A question's Yes/No opens on the Confirm (or Cancel) that follows its last page.
  if (!talk_.update(keys.confirm || keys.cancel, dt)) return {true, std::nullopt};
  // The one place where the counter reports itself closed, after the farewell has been read.
  if (step_ == PortalStep::Farewell) return {false, std::nullopt};
  // The step stays Search until the field hands in its result through set_rooms.
  if (step_ == PortalStep::Search) return {true, PortalAction{PortalAction::Kind::SearchLan, 0, {}}};
  open_step();
  return {true, std::nullopt};
}

}  // namespace lumo::field
