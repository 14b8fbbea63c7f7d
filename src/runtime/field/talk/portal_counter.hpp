// The portal counter: the dialogue through which the player opens or joins a
// room, on the local network or through the online relay, and through which
// a host closes its room or a guest leaves it. The counter does no
// networking: it shows the game's numbered texts page by page, asks yes/no
// questions, offers menus, takes a six-symbol room code and hands back an
// action for the field to carry out; the field feeds the outcome back.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "runtime/assets.hpp"
#include "runtime/battle/data/noun.hpp"
#include "runtime/input/input.hpp"
#include "runtime/net/msg.hpp"
#include "runtime/party/town/counter.hpp"
#include "runtime/town/service.hpp"

namespace lumo::field {

// The counter's numbered texts and the menu texts of its entries.
struct PortalTexts {
  party::TextMap lines;  // data/bin/menu/str_lav.gp2/str_lav_<LG>.nat
  party::TextMap menu;   // data/bin/menu/bm_lui.gp2/bm_lui_<LG>.bin; empty when unreadable
};
PortalTexts load_portal_texts(const Assets& assets);

// The player's room role when the counter opened.
enum class PortalKind : std::uint8_t { None, Host, Guest };

// What happens once the last page has been read or the question answered.
enum class PortalStep : std::uint8_t {
  Greeting,  // open the first menu
  AskJoin,   // the yes/no questions
  AskHost,
  AskClose,
  AskLeave,
  AskJoinRoom,  // with the room's index
  RoomList,     // open the room menu
  Search,       // hand back SearchLan
  Wait,         // the field acts
  Network,      // open the network menu, with the hosting flag
  Code,         // open the code entry
  WaitRelay,    // the field feeds the room code
  Farewell,     // close the counter
};

struct PortalAction {
  enum class Kind : std::uint8_t { SearchLan, JoinLan, HostLan, HostOnline, JoinOnline, CloseRoom, LeaveRoom };
  Kind kind = Kind::SearchLan;
  std::size_t room = 0;  // JoinLan: the listed room
  std::string code;      // JoinOnline: the six symbols
  friend bool operator==(const PortalAction&, const PortalAction&) = default;
};

// A listed room as the counter shows it.
struct PortalRoom {
  std::string host;  // the host's hero name
  std::uint64_t players = 0;
  std::uint64_t max = 0;
  friend bool operator==(const PortalRoom&, const PortalRoom&) = default;
};

// The rooms a search found that this program can join: protocol version 4,
// with a known address, in the order they answered.
std::vector<net::Room> listed_rooms(const std::vector<net::Room>& found);
std::vector<PortalRoom> room_lines(const std::vector<net::Room>& rooms);
// One entry a room, "{host}  {players}/{max}", enabled while there is room.
std::vector<std::pair<std::string, bool>> room_entries(const std::vector<PortalRoom>& rooms);

// The symbols of a room code in the order Up and Down step through them.
inline constexpr std::string_view CODE_SYMBOLS = "ABCDEFGHJKLMNPQRSTUVWXYZ23456789";
inline constexpr std::size_t CODE_PLACES = 6;

struct CodeEntry {
  std::string symbols;  // at most six
  std::size_t cursor = 0;
  friend bool operator==(const CodeEntry&, const CodeEntry&) = default;
};
// Six places with a "-" after the third, "_" for an empty one, the cursor's in brackets: "[_]__-___".
std::string code_display(const CodeEntry& entry);

class PortalCounter {
 public:
  // Says text 0 (text 2 for a guest) with the greeting step.
  PortalCounter(PortalTexts texts, std::string_view hero_name, bool masculine, PortalKind kind, unsigned players,
                bool automatic = false);

  // Appends the line that gives the open online room's code.
  void world_code_line(std::string_view code);
  // One frame: whether the counter stays open, and what the field is to do.
  std::pair<bool, std::optional<PortalAction>> update(const input::Input& in, float dt);

  // The rooms the field's search found.
  void set_rooms(std::vector<PortalRoom> rooms);
  // The outcome of HostOnline: the room's code, or the error text.
  void show_world_code(const std::optional<std::string>& code, std::string_view error = {});

  // Counter text n with "<HOST>" replaced, rendered with the hero as actor.
  std::string line(std::uint32_t n, std::optional<std::string_view> host = std::nullopt) const;
  void say(std::uint32_t n, std::optional<std::string_view> host, PortalStep step, std::size_t value = 0);
  void set_text(std::string_view text, PortalStep step, std::size_t value = 0);
  void append(std::uint32_t n);

  // What the field draws: the code prompt while the code entry is open, else the page and its revealed characters.
  std::optional<std::pair<std::string_view, std::size_t>> text() const;

  PortalKind kind = PortalKind::None;
  unsigned players = 0;
  std::optional<party::CounterMenu> menu;
  std::optional<town::YesNo> yes_no;
  std::optional<CodeEntry> code_entry;
  bool online = false;

  PortalStep step() const { return step_; }
  std::size_t step_value() const { return step_value_; }
  const std::vector<PortalRoom>& rooms() const { return rooms_; }

 private:
  void open_menu();
  void open_step();
  std::optional<PortalAction> choose(std::size_t entry);
  std::optional<PortalAction> answer(bool yes);
  std::pair<bool, std::optional<PortalAction>> code_frame(const input::Input& in);
  void rebuild_prompt();
  std::string cancel_entry() const;
  std::string menu_line(std::uint32_t n) const;

  PortalTexts texts_;
  std::string hero_name_;
  battle::Noun hero_;
  party::Talk talk_;
  std::vector<PortalRoom> rooms_;
  std::string prompt_;
  PortalStep step_ = PortalStep::Greeting;
  std::size_t step_value_ = 0;
  bool automatic_ = false;
};

}  // namespace lumo::field
