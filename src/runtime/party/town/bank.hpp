// The banker's dialogue: deposits and withdrawals in whole thousands. It
// never moves gold itself; a settled transfer comes back for the field to
// apply with `apply`.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "runtime/field/game/give_take.hpp"
#include "runtime/input/input.hpp"
#include "runtime/party/town/counter.hpp"

namespace lumo::party::bank {

// The most gold the party carries: the field's own cap.
inline constexpr std::uint32_t POCKET_MAX = field::GOLD_CAP;
// The largest balance, a whole number of thousands.
inline constexpr std::uint32_t BANK_MAX = 999'999'000;

// The gold moved into the bank: positive for a deposit, negative for a
// withdrawal, a multiple of 1,000.
struct Transfer {
  std::int64_t sum = 0;
  friend bool operator==(const Transfer&, const Transfer&) = default;
};

struct Purse {
  std::uint32_t gold = 0;
  std::uint32_t balance = 0;
  friend bool operator==(const Purse&, const Purse&) = default;
};

// The purse and balance after the transfer, the same sum leaving one and
// joining the other; none, and nothing moves, when either would leave
// 0 .. its cap, so that no gold is made or lost.
std::optional<Purse> apply(std::uint32_t gold, std::uint32_t balance, Transfer t);

// Row 0 of the amount menu: the sum in plain digits between two arrows.
std::string amount_line(std::uint32_t amount);

enum class Step { Menu, Amount, Close };

class Bank {
 public:
  static Bank open(TextMap lines, std::string_view hero_name, bool masculine, std::uint32_t banked);

  // One frame; false once the bank has closed. Settles at most one transfer.
  std::pair<bool, std::optional<Transfer>> update(const input::Input& in, float dt, std::string_view hero_name,
                                                  std::uint32_t gold, std::uint32_t banked);
  std::optional<std::pair<std::string_view, std::size_t>> text() const { return talk_.text(); }

  // The open list (main menu or amount menu); none while text is shown.
  // The bank moves on pressed keys only: no test hook confirms for it, for
  // a bank confirmed every frame goes round its refusals for ever.
  std::optional<CounterMenu> menu;

 private:
  void say(std::uint32_t line, std::int64_t number, std::string_view hero_name, Step next, bool deposit = false);
  void say_balance(std::uint32_t banked, std::string_view hero_name);
  CounterMenu amount_menu(std::size_t cursor) const;

  TextMap lines_;
  Talk talk_;
  std::uint32_t amount_ = 0;  // thousands
  std::uint32_t max_ = 0;     // thousands
  bool masculine_ = true;
  Step next_ = Step::Close;
  bool deposit_ = false;
  bool amount_open_ = false;
};

}  // namespace lumo::party::bank
