// The mail-order shop: a few articles a day, each in a limited number, drawn
// from the week's list by the computer's calendar. Its state lives in the
// field and the journal between visits; the open shop returns one effect a
// frame for the field to apply.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "runtime/assets.hpp"
#include "runtime/battle/data/noun.hpp"
#include "runtime/input/input.hpp"
#include "runtime/party/vpc.hpp"
#include "runtime/town/service.hpp"

namespace lumo::town::vpc {

using party::Offer;
using party::VpcState;

inline constexpr std::uint32_t DELIVERY_FLAG = 1943;
inline constexpr std::uint32_t ALL_ROYAL_GUESTS = 0xFFFFFE;
inline constexpr std::size_t OFFERS_MAX = 6;
inline constexpr std::uint32_t LEFT_MAX = 127;
// The most rows the quantity list shows.
inline constexpr std::uint32_t COUNT_ROWS_MAX = 99;
// 2010-07-16 08:00 UTC: days of the shop run from 08:00 to 08:00 UTC, week 0 starting here.
inline constexpr std::int64_t EPOCH = 1279267200;
inline constexpr std::int64_t DAY = 86400;

// The item ids each week of the year may offer, week 0 first.
using Weeks = std::array<std::vector<std::uint32_t>, 52>;
// The weekly lists the program ships (see the note in vpc.cpp).
const Weeks& builtin_weeks();

// The day and week (0 to 51) of a time, by floor division: a clock before
// the first day still lands on a week of the table.
std::int64_t day_of(std::int64_t now);
std::uint32_t week_of(std::int64_t day);

// Draws the day's offers when the stock is stale or empty; false when the
// state was kept.
bool restock(VpcState& state, const party::PartyTables& tables, const Weeks& weeks, std::int64_t now);
bool restock(VpcState& state, const party::PartyTables& tables, std::int64_t now);

bool mentions_online(std::string_view text);
// The line that replaces a clerk's talk line about the online service.
std::optional<std::string> talk_line(std::string_view raw);

// data/menu/<name>.gp2/<name>_<LG>.bin, by the "row" rule.
TextMap menu_texts(const Assets& assets, std::string_view name);

struct Effect {
  enum class Kind : std::uint8_t { Buy, Equip };
  Kind kind = Kind::Buy;
  std::uint32_t item = 0;
  std::uint32_t count = 0;  // Buy
  std::uint32_t total = 0;  // Buy
  std::uint32_t who = 0;    // Equip
  friend bool operator==(const Effect&, const Effect&) = default;
};

struct News {
  bool quests = false;
  bool guests = false;
};

class Vpc {
 public:
  // `lines` is str_da12, `labels` str_da10 (menu_texts); the built-in lines
  // are laid over `lines` here.
  static Vpc open(TextMap lines, TextMap labels, const party::PartyTables& tables, VpcState state, News news,
                  std::string_view hero_name, bool masculine, bool automatic = false);

  std::pair<bool, std::optional<Effect>> update(const party::PartyTables& tables, const input::Input& in, float dt,
                                                std::string_view hero_name, std::span<const std::string> names,
                                                std::uint32_t gold, const MayWear& may_wear);

  std::optional<std::pair<std::string_view, std::size_t>> text() const { return talk_.text(); }
  const VpcState& state() const { return state_; }

  std::optional<CounterMenu> menu;
  std::optional<YesNo> yes_no;

 private:
  enum class Kind : std::uint8_t { Offers, Count, Confirm, AskEquip, ChooseWearer, Close };
  struct Next {
    Kind kind = Kind::Close;
    std::size_t offer = 0;
    std::uint32_t count = 0;
    std::uint32_t item = 0;
  };

  void add(const party::PartyTables& tables, std::uint32_t line, std::optional<std::uint32_t> item, std::int64_t first,
           std::int64_t second, std::string_view hero_name);
  void say(const party::PartyTables& tables, std::uint32_t line, std::optional<std::uint32_t> item, std::int64_t first,
           std::int64_t second, std::string_view hero_name, Next next);
  void open_list(const party::PartyTables& tables, std::span<const std::string> names, std::uint32_t gold,
                 const MayWear& may_wear);
  std::pair<bool, std::optional<Effect>> on_answer(const party::PartyTables& tables, bool yes,
                                                   std::string_view hero_name, std::uint32_t gold);
  std::pair<bool, std::optional<Effect>> on_pick(const party::PartyTables& tables, std::string_view hero_name,
                                                 std::span<const std::string> names, std::uint32_t gold,
                                                 const MayWear& may_wear);

  VpcState state_;
  TextMap lines_;
  TextMap labels_;
  battle::Noun hero_;
  party::Talk talk_;
  Next next_;
  bool automatic_ = false;
};

}  // namespace lumo::town::vpc
