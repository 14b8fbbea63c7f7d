/*
 * Runs the banker's conversation as a small state machine that alternates between text and an open
 * list. say hands over a line, closes the list and records the step to take once the text ends;
 * update then opens the main menu, opens the amount menu or reports the bank closed. The amount is
 * counted in thousands, with its ceiling fixed when a deposit or withdrawal is chosen. A confirmed
 * amount leaves update as a signed Transfer, since nothing in the dialogue changes gold or
 * balance.
 */
#include "runtime/party/town/bank.hpp"

#include <algorithm>

#include <fmt/format.h>

#include "runtime/battle/data/noun.hpp"
#include "runtime/party/listpage.hpp"

namespace lumo::party::bank {

namespace {
constexpr std::uint32_t kThousand = 1000;
}  // namespace

// Both sides are worked out in signed 64 bits so that an overdraw shows as a negative number
// instead of wrapping. With 500 gold and a deposit of 1,000, g is -500 and the result is none.
std::optional<Purse> apply(std::uint32_t gold, std::uint32_t balance, Transfer t) {
  const std::int64_t g = std::int64_t{gold} - t.sum;
  const std::int64_t b = std::int64_t{balance} + t.sum;
  if (g < 0 || g > POCKET_MAX || b < 0 || b > BANK_MAX) return std::nullopt;
  return Purse{static_cast<std::uint32_t>(g), static_cast<std::uint32_t>(b)};
}

// Widened before the multiplication, since a large count of thousands would overflow 32 bits.
std::string amount_line(std::uint32_t amount) { return fmt::format("◀ {} ▶", std::uint64_t{amount} * kThousand); }

Bank Bank::open(TextMap lines, std::string_view hero_name, bool masculine, std::uint32_t banked) {
  Bank bank;
  bank.lines_ = std::move(lines);
  bank.masculine_ = masculine;
  bank.say(1000, 0, hero_name, Step::Menu);
  bank.say_balance(banked, hero_name);
  return bank;
}

// When several lines are said in a row, the last call decides next_ and deposit_, so an amount
// prompt must be the final one.
void Bank::say(std::uint32_t line, std::int64_t number, std::string_view hero_name, Step next, bool deposit) {
  const battle::Noun hero = battle::Noun::proper(hero_name, masculine_);
  battle::grammar::Context context;
  context.leader = &hero;
  context.values = {number, 0, 0, 0};
  talk_.say(lines_, line, context, hero_name);
  next_ = next;
  deposit_ = deposit;
  menu.reset();
}

void Bank::say_balance(std::uint32_t banked, std::string_view hero_name) {
  if (banked != 0) {
    say(1002, banked, hero_name, Step::Menu);
  } else {
    say(1001, 0, hero_name, Step::Menu);
  }
}

CounterMenu Bank::amount_menu(std::size_t cursor) const {
  CounterMenu m;
  // Settling is disabled at an amount of 0, while leaving stays enabled.
  m.rows = {{amount_line(amount_), true},
            {menu_text(lines_, 10), amount_ >= 1 && amount_ <= max_},
            {menu_text(lines_, 11), true}};
  m.cursor = cursor;
  return m;
}

std::pair<bool, std::optional<Transfer>> Bank::update(const input::Input& in, float dt, std::string_view hero_name,
                                                      std::uint32_t gold, std::uint32_t banked) {
  using input::Action;
  const bool confirm = in.pressed(Action::Confirm);
  const bool cancel = in.pressed(Action::Cancel);
  if (!menu) {
    if (!talk_.update(confirm || cancel, dt)) return {true, std::nullopt};
    switch (next_) {
      case Step::Menu:
        menu =
            CounterMenu{{{menu_text(lines_, 0), true}, {menu_text(lines_, 1), true}, {menu_text(lines_, 2), true}}, 0};
        amount_open_ = false;
        return {true, std::nullopt};
      case Step::Amount:
        menu = amount_menu(0);
        amount_open_ = true;
        return {true, std::nullopt};
      case Step::Close: return {false, std::nullopt};
    }
    return {false, std::nullopt};
  }

  (void)listpage::navigate(menu->cursor, std::max<std::size_t>(menu->rows.size(), 1), listpage::PAGE, in);
  if (!amount_open_) {
    if (!confirm && !cancel) return {true, std::nullopt};
    // Cancel acts as the third row, the farewell, wherever the cursor is.
    const std::size_t row = cancel ? 2 : menu->cursor;
    talk_.clear();
    if (row == 0) {
      const std::uint32_t room = banked >= BANK_MAX ? 0 : BANK_MAX - banked;
      if (gold < kThousand) {
        say(1013, 0, hero_name, Step::Menu);
        say_balance(banked, hero_name);
      } else if (room < kThousand) {
        say(1015, 0, hero_name, Step::Menu);
        say_balance(banked, hero_name);
      } else {
        // Both limits are rounded down to thousands: 12,345 gold with room for 9,000 gives min(12,
        // 9), so max_ is 9.
        max_ = std::min(gold / kThousand, room / kThousand);
        amount_ = std::min<std::uint32_t>(1, max_);
        say(1010, 0, hero_name, Step::Amount, true);
      }
    } else if (row == 1) {
      const std::uint32_t room = gold >= POCKET_MAX ? 0 : POCKET_MAX - gold;
      if (banked == 0) {
        say(1023, 0, hero_name, Step::Menu);
        say(1001, 0, hero_name, Step::Menu);
      } else if (room < kThousand) {
        say(1024, 0, hero_name, Step::Menu);
        say_balance(banked, hero_name);
      } else {
        // A balance below 1,000 (a hand-edited save) allows nothing: the
        // amount starts at 0 and cannot be settled.
        max_ = std::min(banked / kThousand, room / kThousand);
        amount_ = std::min<std::uint32_t>(1, max_);
        say(1020, banked, hero_name, Step::Amount, false);
      }
    } else if (banked != 0) {
      say(1091, banked, hero_name, Step::Close);
    } else {
      say(1090, 0, hero_name, Step::Close);
    }
    return {true, std::nullopt};
  }

  if (menu->cursor == 0) {
    if (in.pressed(Action::Right)) amount_ = std::min(amount_ + 1, max_);
    if (in.pressed(Action::Left)) amount_ = amount_ == 0 ? 0 : amount_ - 1;
  }
  // Rebuilt after the amount changes, so the shown sum and the enabled state of row 1 follow it
  // within the same frame.
  menu = amount_menu(menu->cursor);
  if (confirm && !cancel && menu->cursor == 1 && amount_ >= 1 && amount_ <= max_) {
    talk_.clear();
    const std::int64_t g = std::int64_t{amount_} * kThousand;
    // Taken before say is called, because say sets deposit_ back to false.
    const std::int64_t sum = deposit_ ? g : -g;
    say(deposit_ ? 1011 : 1021, g, hero_name, Step::Close);
    // banked is still the balance before the transfer, so sum is added to announce the new one.
    say(1091, std::int64_t{banked} + sum, hero_name, Step::Close);
    return {true, Transfer{sum}};
  }
  if (cancel || (confirm && menu->cursor == 2)) {
    talk_.clear();
    say(1030, 0, hero_name, Step::Menu);
    say_balance(banked, hero_name);
  }
  return {true, std::nullopt};
}

}  // namespace lumo::party::bank
