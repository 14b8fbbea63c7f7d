// The rest house's receptionist: the register of the guests that tag mode
// brought in (their rooms, sending one away) and the start of canvassing.
// She keeps no state of her own: each choice is an effect for the field's
// tag-mode code, which feeds canvassing results back through `canvassed`.
#pragma once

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
#include "runtime/town/service.hpp"

namespace lumo::town::receptionist {

// More guests than this in the royal suites is refused.
inline constexpr std::size_t ROYAL_SUITES = 6;

struct Guest {
  std::string name;
  std::uint32_t card = 0;
  std::uint32_t vocation = 0;
  std::uint32_t level = 1;
  bool royal = false;
  bool second = false;  // names the vocation from the second set
  friend bool operator==(const Guest&, const Guest&) = default;
};

struct Effect {
  enum class Kind : std::uint8_t { Canvass, Move, SendAway, Leave };
  Kind kind = Kind::Canvass;
  std::uint32_t card = 0;
  bool royal = false;
  friend bool operator==(const Effect&, const Effect&) = default;
};

struct Flags {
  bool first = false;
  bool second = false;
  bool third = false;
};

// The reply of a question for an answer: for yes the text between "<YES>"
// and "<END>", for no between "<NO>" and "<YES>", each tag looked for after
// the one before it ("<YESNO>" first). A tag missing gives an empty reply.
std::string_view reply(std::string_view text, bool yes);
// The text before "<YESNO>" (all of it without the tag).
std::string_view question(std::string_view text);

struct Texts {
  TextMap lines;      // data/bin/tlkpcstr.gp2/tlkpcstr_<LG>.bin
  TextMap vocations;  // data/bin/menu/str_rkm.gp2/str_rkm_<LG>.nat
};
Texts load(const Assets& assets);

class Receptionist {
 public:
  static Receptionist open(Texts texts, std::string_view greeting, std::string_view hero_name, bool masculine,
                           Flags flags, std::vector<Guest> guests, std::vector<std::string> options,
                           bool automatic = false);

  std::pair<bool, std::optional<Effect>> update(const input::Input& in, float dt);
  // After canvassing: the new register, and the result said.
  void canvassed(std::uint32_t result, std::vector<Guest> guests);
  // Canvassing could not start: `why` is said, then the main menu again.
  void canvass_refused(std::string_view why);

  std::optional<std::pair<std::string_view, std::size_t>> text() const { return talk_.text(); }
  const std::vector<Guest>& guests() const { return guests_; }

  std::optional<CounterMenu> menu;
  std::optional<YesNo> yes_no;

 private:
  enum class State : std::uint8_t {
    Main,
    Options,
    Guests,
    Rooms,
    AskSend,
    AskLeave,
    AskTalk,
    AskOption,
    AskQuit,
    Waiting,
    Leave
  };

  void say(std::uint32_t n, const Guest* guest, std::int64_t value, State next);
  void add(std::uint32_t n, const Guest* guest, std::int64_t value);
  void add_text(std::string_view text, const Guest* guest, std::int64_t value);
  void ask(std::uint32_t n, const Guest* guest, State next);
  void open_menu();
  std::pair<bool, std::optional<Effect>> answer(bool yes);
  std::pair<bool, std::optional<Effect>> choose(std::size_t row);
  std::pair<bool, std::optional<Effect>> back();

  Texts texts_;
  std::string hero_name_;
  battle::Noun hero_;
  Flags flags_;
  std::vector<Guest> guests_;
  std::vector<std::string> options_;
  party::Talk talk_;
  State state_ = State::Main;
  std::uint32_t asked_ = 0;  // the text of the open question
  std::size_t chosen_ = 0;
  bool automatic_ = false;
  bool canvassed_ = false;  // an automatic visit canvasses once, then takes its leave
};

}  // namespace lumo::town::receptionist
