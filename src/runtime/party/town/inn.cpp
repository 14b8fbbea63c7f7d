/*
 * Runs an inn keeper's dialogue as a small state machine that shows either text or a choice list.
 * open queues the greeting, and update plays the text, then acts on next_: it opens the list,
 * hands out the paid stay or closes. The stay is only returned, with its price; the caller's gold
 * is compared here but not changed.
 */
#include "runtime/party/town/inn.hpp"

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <cstring>

#include "core/utf8.hpp"
#include "runtime/battle/data/noun.hpp"
#include "runtime/party/listpage.hpp"
#include "runtime/text/layout.hpp"

namespace lumo::party::inn {

namespace {

constexpr std::uint32_t kPriceLine = 10000;
constexpr std::uint32_t kLeave = 2;

// LUMO_INN holding exactly "rest".
bool rest_wanted() {
  const char* v = std::getenv("LUMO_INN");
  return v != nullptr && std::strcmp(v, "rest") == 0;
}

}  // namespace

std::uint32_t price_per_head(const TextMap& lines) {
  const auto it = lines.find(kPriceLine);
  if (it == lines.end()) return 1;
  std::u32string digits = core::code_points(trim_spaces(text::clean(it->second)));
  if (!digits.empty() && digits.front() == U'+') digits.erase(0, 1);
  // Ten digits are enough for the largest 32-bit value, 4294967295. A larger ten-digit number
  // passes here and is refused by from_chars, so it also yields 1.
  if (digits.empty() || digits.size() > 10) return 1;
  std::string ascii;
  for (const char32_t c : digits) {
    if (c < U'0' || c > U'9') return 1;
    ascii.push_back(static_cast<char>(c));
  }
  std::uint32_t value = 0;
  const auto [end, ec] = std::from_chars(ascii.data(), ascii.data() + ascii.size(), value);
  if (ec != std::errc() || end != ascii.data() + ascii.size()) return 1;
  return value;
}

std::uint32_t total_price(std::uint32_t heads, std::uint32_t per_head) {
  return static_cast<std::uint32_t>(std::min<std::uint64_t>(std::uint64_t{heads} * per_head, UINT32_MAX));
}

Inn Inn::open(TextMap lines, std::string_view hero_name, bool masculine, bool female_party, bool night,
              std::uint32_t heads, std::uint32_t per_head) {
  Inn inn;
  inn.lines_ = std::move(lines);
  // Each number is both the text line of a row and the choice that update acts on. By night row 1
  // therefore means 2, leaving, and not the rest until evening.
  inn.choices_ = night ? std::vector<std::uint32_t>{0, 2} : std::vector<std::uint32_t>{0, 1, 2};
  inn.price_ = total_price(heads, per_head);
  inn.solo_ = heads < 2;
  inn.masculine_ = masculine;
  inn.female_party_ = female_party;
  inn.say(night ? 1001 : 1000, hero_name, Step::Menu);
  return inn;
}

void Inn::say(std::uint32_t line, std::string_view hero_name, Step next, bool evening) {
  const battle::Noun hero = battle::Noun::proper(hero_name, masculine_);
  battle::grammar::Context context;
  context.leader = &hero;
  context.values = {price_, price_, 0, 0};
  context.solo = solo_;
  context.female_party = female_party_;
  talk_.say(lines_, line, context, hero_name);
  next_ = next;
  evening_ = evening;
  // Dropping the list is what sends the next update back to the text.
  menu.reset();
}

std::pair<bool, std::optional<Stay>> Inn::update(const input::Input& in, float dt, std::string_view hero_name,
                                                 std::uint32_t gold) {
  const bool confirm = automatic || in.pressed(input::Action::Confirm);
  const bool cancel = in.pressed(input::Action::Cancel);
  if (!menu) {
    if (!talk_.update(confirm || cancel, dt)) return {true, std::nullopt};
    switch (next_) {
      case Step::Menu: {
        CounterMenu m;
        for (const std::uint32_t c : choices_) m.rows.emplace_back(menu_text(lines_, c), true);
        menu = std::move(m);
        return {true, std::nullopt};
      }
      case Step::Rest: {
        // The stay is copied before say, whose default argument sets evening_ back to false. The
        // move to Step::Close then keeps it from being handed out twice.
        const Stay stay{price_, evening_};
        talk_.clear();
        say(1011, hero_name, Step::Close);
        return {true, stay};
      }
      case Step::Close: return {false, std::nullopt};
    }
    return {false, std::nullopt};
  }
  (void)listpage::navigate(menu->cursor, std::max<std::size_t>(menu->rows.size(), 1), listpage::PAGE, in);
  // The cursor is forced back to row 1 each frame, after navigation, and only by day, when choice
  // 1 is on the list.
  if (rest_wanted() && std::find(choices_.begin(), choices_.end(), 1U) != choices_.end()) menu->cursor = 1;
  std::uint32_t choice = 0;
  // Cancel wins when both buttons are pressed in one frame.
  if (cancel) {
    choice = kLeave;
  } else if (confirm) {
    choice = menu->cursor < choices_.size() ? choices_[menu->cursor] : kLeave;
  } else {
    return {true, std::nullopt};
  }
  talk_.clear();
  if (choice == kLeave) {
    say(1090, hero_name, Step::Close);
  } else if (gold < price_) {
    say(1020, hero_name, Step::Close);
  } else {
    say(1010, hero_name, Step::Rest, choice == 1);
  }
  return {true, std::nullopt};
}

}  // namespace lumo::party::inn
