// The mini-medal exchange: medals handed in earn a reward at each of ten
// thresholds; from the last on, medals buy articles of a fixed list. Each
// frame returns the ordered effects the field applies.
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
#include "runtime/town/service.hpp"

namespace lumo::town::medals {

inline constexpr std::uint32_t MINI_MEDAL = 22039;
inline constexpr std::uint32_t GIVEN_MAX = 500;

struct Prize {
  std::uint32_t medals = 0;  // the threshold, or the cost
  std::uint32_t item = 0;
};

inline constexpr std::array<Prize, 10> REWARDS{{{4, 22042},
                                                {8, 12415},
                                                {13, 13606},
                                                {18, 13040},
                                                {25, 16222},
                                                {32, 20017},
                                                {40, 13189},
                                                {50, 18014},
                                                {62, 12187},
                                                {80, 13310}}};
inline constexpr std::array<Prize, 6> EXCHANGE{
    {{3, 18023}, {5, 22017}, {8, 22080}, {10, 22107}, {15, 22076}, {20, 17170}}};

// The first reward whose threshold lies above `given`; none from 80 on.
std::optional<Prize> next_reward(std::uint32_t given);

struct Effect {
  enum class Kind : std::uint8_t { HandIn, Give };
  Kind kind = Kind::HandIn;
  std::uint32_t value = 0;  // medals handed in, or the item given
  friend bool operator==(const Effect&, const Effect&) = default;
};

// data/bin/menu/str_mdl.gp2/str_mdl_<LG>.bin
TextMap load(const Assets& assets);

class Medals {
 public:
  static Medals open(TextMap lines, const party::PartyTables& tables, std::string_view hero_name, bool masculine,
                     std::uint32_t given, std::uint32_t held);

  // `room` answers how many more of an item the party carries now: a reward
  // is only given into room, and no medal is taken for one that is not.
  std::pair<bool, std::vector<Effect>> update(const input::Input& in, float dt, std::string_view hero_name,
                                              const Room& room);

  std::optional<std::pair<std::string_view, std::size_t>> text() const { return talk_.text(); }
  std::uint32_t given() const { return given_; }
  std::uint32_t held() const { return held_; }

  std::optional<CounterMenu> menu;
  // LUMO_AUTO as the field read it: every frame confirms.
  bool automatic = false;

 private:
  enum class Next : std::uint8_t { HandInPass, MainMenu, ConfirmExchange, Another, Close };

  void add_line(std::uint32_t number, std::optional<std::uint32_t> item, std::int64_t value, std::string_view hero_name,
                Next next);
  void add_next_reward(std::string_view hero_name);
  void refuse_no_room(std::string_view hero_name);
  void hand_in(std::string_view hero_name, const Room& room, std::vector<Effect>& effects);
  void open_menu();

  TextMap lines_;
  std::vector<std::pair<std::uint32_t, battle::Noun>> nouns_;
  battle::Noun hero_;
  party::Talk talk_;
  std::uint32_t given_ = 0;
  std::uint32_t held_ = 0;
  bool first_ = false;
  Next next_ = Next::Close;
  std::size_t exchange_ = 0;
};

}  // namespace lumo::town::medals
