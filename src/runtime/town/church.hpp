// The church: confession (the journal is saved), a reading of the experience
// each member lacks, raising the fallen, curing poison and lifting curses.
// It changes nothing itself: it returns effects the field applies.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "runtime/input/input.hpp"
#include "runtime/town/service.hpp"

namespace lumo::town::church {

// A party member as the field describes it each frame, the hero first.
struct Soul {
  std::string name;
  bool masculine = true;
  std::uint32_t level = 1;
  std::optional<std::uint32_t> to_next;  // none at the top level
  std::uint32_t vocation = 0;
  bool dead = false;
  bool poisoned = false;
  bool cursed = false;
  // Whether the bag takes back every cursed piece the member wears: a curse
  // is only lifted when none of them would be lost.
  bool curses_fit = true;
};

struct Effect {
  enum class Kind : std::uint8_t { Save, Quit, Raise, Cure, Bless };
  Kind kind = Kind::Save;
  std::uint32_t who = 0;
  std::uint32_t price = 0;
  friend bool operator==(const Effect&, const Effect&) = default;
};

// Service ids: the menu's line numbers.
inline constexpr std::uint32_t CONFESS = 0;
inline constexpr std::uint32_t READING = 1;
inline constexpr std::uint32_t RAISE = 2;
inline constexpr std::uint32_t CURE = 3;
inline constexpr std::uint32_t BLESS = 4;
inline constexpr std::uint32_t LEAVE = 5;

// Prices by the member's level, saturating instead of wrapping.
std::uint32_t raise_price(std::uint32_t level);
std::uint32_t cure_price(std::uint32_t level);
std::uint32_t bless_price(std::uint32_t level);

// A member's status text (line 13 fallen, 14 poisoned, 15 cursed): the line
// rendered with the member as target (its "ACTOR_MALE" asks about the
// member too) and cleaned.
std::string status_line(const TextMap& lines, std::string_view name, bool masculine, std::uint32_t line);

// The text of a church's table: data/scenario/str_ch<n−1>.gp2/str_ch<n−1>_<LG>.nat for <CHURCH=n>.
std::string table_path(std::uint32_t n);

class Church {
 public:
  explicit Church(TextMap lines);

  // The greeting (line 1001 by night, 1000 by day), then the main menu.
  void open(std::string_view hero_name, bool night, bool automatic = false);
  std::pair<bool, std::optional<Effect>> update(const input::Input& in, float dt, std::string_view hero_name,
                                                std::span<const Soul> souls, std::uint32_t gold);

  std::optional<std::pair<std::string_view, std::size_t>> text() const { return talk_.text(); }
  const std::vector<std::uint32_t>& services() const { return services_; }

  std::optional<CounterMenu> menu;
  std::optional<YesNo> yes_no;

 private:
  enum class State : std::uint8_t { Main, Members, Pay, GoOn, Close, Quit };
  struct Next {
    State state = State::Main;
    std::uint32_t who = 0;
    std::uint32_t price = 0;
    std::uint32_t service = 0;
  };

  void say(std::uint32_t line, const Soul* soul, std::int64_t value, std::string_view hero_name, Next next);
  void append(std::uint32_t line, const Soul* soul, std::int64_t value, std::string_view hero_name);
  std::pair<bool, std::optional<Effect>> answer_question(bool yes, std::string_view hero_name,
                                                         std::span<const Soul> souls, std::uint32_t gold);
  std::pair<bool, std::optional<Effect>> choose(std::size_t row, std::string_view hero_name,
                                                std::span<const Soul> souls);

  TextMap lines_;
  std::vector<std::uint32_t> services_;
  party::Talk talk_;
  Next next_;
  bool in_members_ = false;
  bool automatic_ = false;
};

}  // namespace lumo::town::church
