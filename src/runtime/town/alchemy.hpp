// The alchemy pot: items of the party made into others by recipe, either a
// known recipe chosen from the list or up to three kinds put into the pot
// freely. The pot works on its own copies and reports every change as an
// effect, which the field applies in order.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "formats/cfgbin.hpp"
#include "runtime/assets.hpp"
#include "runtime/battle/data/noun.hpp"
#include "runtime/input/input.hpp"
#include "runtime/town/service.hpp"

namespace lumo::town::alchemy {

inline constexpr std::uint32_t MAKE_MAX = 99;

struct Recipe {
  std::int32_t number = 0;
  std::int32_t product = 0;
  std::vector<std::pair<std::int32_t, std::int32_t>> ingredients;  // (item, count), both above 0
  std::int32_t chance_stat = 0;
  std::int32_t chance_low = 0, chance_high = 0;
  std::int32_t stat_low = 0, stat_high = 0;
  std::optional<std::int32_t> bonus;
  friend bool operator==(const Recipe&, const Recipe&) = default;
};

// A cfgbin value as a signed number: an integer as stored, a float truncated
// and saturated (NaN 0), a text −1.
std::int32_t value_of(const formats::cfgbin::Value& v);
// The entries of id 103 with at least `least` values, in table order.
std::vector<Recipe> read_recipes(const formats::CfgBin& table);
std::vector<Recipe> read_recipes(const Assets& assets);

using Pot = std::vector<std::pair<std::uint32_t, std::uint32_t>>;
// The first recipe the pot's contents make, and how many times.
std::optional<std::pair<std::size_t, std::uint32_t>> match_pot(const std::vector<Recipe>& recipes, const Pot& pot);

// The success chance in percent of a bonus recipe for a statistic value.
std::int64_t chance(const Recipe& bonus, std::int32_t stat);

struct Effect {
  enum class Kind : std::uint8_t { Save, Take, Give, Learn, Made };
  Kind kind = Kind::Save;
  std::uint32_t item = 0;
  std::uint32_t count = 0;
  std::int32_t recipe = 0;
  friend bool operator==(const Effect&, const Effect&) = default;
};

struct Texts {
  TextMap lines;   // data/bin/menu/str_ren.gp2/str_ren_<LG>.nat
  TextMap labels;  // data/bin/menu/bm_rrb.gp2/bm_rrb_<LG>.bin
};
Texts load(const Assets& assets);

class Alchemy {
 public:
  enum class State : std::uint8_t { Main, RecipeList, RecipeQuantity, FreePot, ItemQuantity, Proposal, Again, Closing };

  // `room` tells how many more of an item the party can carry; nothing is
  // made beyond it. The seed must be odd (zero would freeze the generator).
  static Alchemy open(std::vector<Recipe> recipes, Texts texts, const party::PartyTables& tables,
                      std::string_view hero_name, bool masculine, std::set<std::int32_t> known,
                      std::map<std::uint32_t, std::uint32_t> bag, std::array<std::int32_t, 9> stats, std::uint64_t seed,
                      const Room& room);

  std::pair<bool, std::vector<Effect>> update(const input::Input& in, float dt, std::string_view hero_name);

  std::optional<std::pair<std::string_view, std::size_t>> text() const { return talk_.text(); }
  std::optional<std::vector<std::string>> panel() const;
  // How many times the recipe can be made: by the ingredients, the room for
  // its products, and 99.
  std::uint32_t possible(std::size_t recipe) const;
  State state() const { return state_; }
  std::uint32_t quantity() const { return quantity_; }
  const Pot& pot() const { return pot_; }

  std::optional<CounterMenu> menu;
  // LUMO_AUTO as the field read it: every frame confirms.
  bool automatic = false;

 private:
  void say(std::uint32_t n, std::optional<std::uint32_t> item, std::int64_t first, std::int64_t second, State next);
  void propose(std::size_t r, std::uint32_t q, std::string_view hero_name);
  void brew(std::size_t r, std::uint32_t q, bool success, std::vector<Effect>& effects);
  void from_pot(std::string_view hero_name);
  void build_menu();
  std::string item_name(std::uint32_t id) const;
  std::optional<std::size_t> bonus_of(std::size_t r) const;
  std::uint32_t room_for(std::uint32_t item) const;
  std::vector<std::size_t> known_rows() const;
  std::uint32_t held(std::uint32_t item) const;
  std::uint32_t in_pot(std::uint32_t item) const;

  std::vector<Recipe> recipes_;
  Texts texts_;
  std::map<std::uint32_t, battle::Noun> nouns_;
  battle::Noun hero_;
  std::string hero_name_;
  bool masculine_ = true;
  std::set<std::int32_t> known_;
  std::map<std::uint32_t, std::uint32_t> bag_;
  std::map<std::uint32_t, std::uint32_t> room_;
  std::array<std::int32_t, 9> stats_{};
  std::uint64_t rng_ = 1;
  Pot pot_;
  party::Talk talk_;
  State state_ = State::Main;
  std::size_t recipe_ = 0;
  std::uint32_t item_ = 0;
  std::uint32_t proposed_ = 0;
  bool success_ = false;
  std::uint32_t quantity_ = 0;
  std::uint32_t quantity_max_ = 0;
};

}  // namespace lumo::town::alchemy
