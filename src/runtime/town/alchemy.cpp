/*
 * Runs the alchemy counter: the player brews a known recipe or mixes up to three items freely, and
 * update hands the caller the effects to apply. Both ways end in propose, which draws the outcome
 * of a bonus recipe and asks for consent. brew then lists the effects and updates the visit's own
 * copies of bag, room and known recipes, so that a further brew counts right. Between these steps
 * say sets a text and the next state and drops the menu; update plays the talk out and then builds
 * the menu of that state.
 */
#include "runtime/town/alchemy.hpp"

#include <algorithm>
#include <cassert>
#include <limits>
#include <variant>

#include <fmt/format.h>

#include "config/tr.hpp"
#include "core/checked.hpp"
#include "runtime/battle/data/data.hpp"
#include "runtime/battle/data/grammar.hpp"
#include "runtime/party/listpage.hpp"
#include "runtime/text/layout.hpp"

namespace lumo::town::alchemy {

namespace {

constexpr std::size_t kRecipeValues = 17;
// Said when the party has no room for what a free pot would make.
constexpr std::string_view kNoRoom = "Votre sac est plein : la marmite ne peut rien vous donner de plus.";

// Items are signed in the recipe table and unsigned in the bag; the cast is modular, so -1 becomes
// 4294967295.
std::uint32_t as_item(std::int32_t v) { return static_cast<std::uint32_t>(v); }

std::uint32_t saturated(std::uint64_t v) {
  return static_cast<std::uint32_t>(std::min<std::uint64_t>(v, std::numeric_limits<std::uint32_t>::max()));
}

}  // namespace

// Anything but a number reads as -1, which read_recipes takes as absent wherever it tests for a
// positive value. An out-of-range float is saturated, because a plain cast of it would be
// undefined.
std::int32_t value_of(const formats::cfgbin::Value& v) {
  if (const auto* i = std::get_if<formats::cfgbin::Int>(&v)) return static_cast<std::int32_t>(i->value);
  if (const auto* f = std::get_if<formats::cfgbin::Float>(&v)) return core::saturating_cast<std::int32_t>(f->value);
  return -1;
}

std::vector<Recipe> read_recipes(const formats::CfgBin& table) {
  std::vector<Recipe> out;
  for (const formats::Entry& e : table.entries) {
    if (e.id != 103 || e.values.size() < kRecipeValues) continue;
    std::array<std::int32_t, kRecipeValues> v{};
    for (std::size_t i = 0; i < v.size(); ++i) v[i] = value_of(e.values[i]);
    Recipe r;
    r.number = v[0];
    r.product = v[1];
    for (std::size_t k = 2; k <= 6; k += 2) {
      // A pair needs both parts above 0. This is what lets match_pot, possible and panel divide by
      // the count.
      if (v[k] > 0 && v[k + 1] > 0) r.ingredients.emplace_back(v[k], v[k + 1]);
    }
    r.chance_stat = std::max(v[8], 0);
    r.chance_low = v[9];
    r.chance_high = v[10];
    r.stat_low = v[11];
    r.stat_high = v[12];
    if (v[16] > 0) r.bonus = v[16];
    out.push_back(std::move(r));
  }
  return out;
}

// A table that cannot be read or parsed gives no recipes; the list of known recipes is then empty
// and no mixture matches.
std::vector<Recipe> read_recipes(const Assets& assets) {
  const auto bytes = assets.read("data/bin/recipe.gp2/recipe_<LG>.bin");
  if (!bytes) return {};
  const auto table = formats::CfgBin::parse(*bytes);
  return table ? read_recipes(*table) : std::vector<Recipe>{};
}

Texts load(const Assets& assets) {
  return {battle::data::numbered_texts(assets, "data/bin/menu/str_ren.gp2/str_ren_<LG>.nat"),
          cfg_texts(assets, "data/bin/menu/bm_rrb.gp2/bm_rrb_<LG>.bin", Rule::RowCleaned)};
}

// Finds the first recipe, in table order, whose ingredients are the pot's items with all counts
// multiplied by one factor, and returns its index and that factor. For a recipe of 2 A and 1 B, a
// pot of 4 A and 2 B gives 2, while 4 A and 1 B gives the factors 2 and 1 and fails.
std::optional<std::pair<std::size_t, std::uint32_t>> match_pot(const std::vector<Recipe>& recipes, const Pot& pot) {
  if (pot.empty()) return std::nullopt;
  // An item put in twice never matches, even when its total would fit. This also lets the size
  // test below stand for a full match: distinct pot items, all found among equally many needs,
  // leave none over.
  for (std::size_t i = 0; i + 1 < pot.size(); ++i) {
    for (std::size_t j = i + 1; j < pot.size(); ++j) {
      if (pot[i].first == pot[j].first) return std::nullopt;
    }
  }
  for (std::size_t r = 0; r < recipes.size(); ++r) {
    const auto& needs = recipes[r].ingredients;
    if (needs.size() != pot.size()) continue;
    std::optional<std::uint32_t> k;
    bool fits = true;
    for (const auto& [item, count] : pot) {
      const auto it = std::find_if(needs.begin(), needs.end(), [&](const auto& n) { return as_item(n.first) == item; });
      if (it == needs.end() || count % static_cast<std::uint32_t>(it->second) != 0) {
        fits = false;
        break;
      }
      const std::uint32_t times = count / static_cast<std::uint32_t>(it->second);
      // A count of 0 passes the remainder test above, so it is refused here.
      if (times == 0 || (k && *k != times)) {
        fits = false;
        break;
      }
      k = times;
    }
    if (fits && k) return std::pair{r, *k};
  }
  return std::nullopt;
}

// Interpolates between the two chances, cuts the result to 0 to 100, then to the span of the
// chances. With chances 10 to 50 over stats 100 to 200, stat 150 gives 40 * 50 / 100 + 10 = 30,
// and stat 300 gives 90, cut to 50. An empty or reversed stat range uses chance_high alone, which
// avoids a division by zero.
std::int64_t chance(const Recipe& b, std::int32_t stat) {
  if (b.chance_stat == 0) return 100;
  float u = static_cast<float>(b.chance_high);
  if (b.stat_high > b.stat_low) {
    // The differences in 64 bits: table values may lie at the 32-bit ends.
    const auto chances = static_cast<float>(std::int64_t{b.chance_high} - b.chance_low);
    const auto stats = static_cast<float>(std::int64_t{b.stat_high} - b.stat_low);
    u = chances * (static_cast<float>(stat) - static_cast<float>(b.stat_low)) / stats +
        static_cast<float>(b.chance_low);
  }
  const std::int64_t v = std::clamp<std::int64_t>(core::saturating_cast<std::int64_t>(u), 0, 100);
  // The chances may fall as the stat rises, and std::clamp needs its lower bound first.
  const std::int64_t lo = std::min(b.chance_low, b.chance_high);
  const std::int64_t hi = std::max(b.chance_low, b.chance_high);
  return std::clamp(v, lo, hi);
}

// Nouns are looked up now for the products, the ingredients and the bag, since say and item_name
// later see only nouns_. What a brew adds to the bag is a product and so already covered. An empty
// `room` means MAKE_MAX for each product. `seed` must be odd: from a zero state the generator in
// propose would give nothing but zeros.
Alchemy Alchemy::open(std::vector<Recipe> recipes, Texts texts, const party::PartyTables& tables,
                      std::string_view hero_name, bool masculine, std::set<std::int32_t> known,
                      std::map<std::uint32_t, std::uint32_t> bag, std::array<std::int32_t, 9> stats, std::uint64_t seed,
                      const Room& room) {
  assert(seed % 2 == 1);
  Alchemy a;
  a.recipes_ = std::move(recipes);
  a.texts_ = std::move(texts);
  const auto note = [&](std::uint32_t id) {
    if (a.nouns_.contains(id)) return;
    if (auto noun = tables.item(id)) a.nouns_.emplace(id, std::move(*noun));
  };
  for (const Recipe& r : a.recipes_) {
    note(as_item(r.product));
    for (const auto& [item, count] : r.ingredients) note(as_item(item));
    // The room for every product, asked once: the pot tracks what it gives.
    if (!a.room_.contains(as_item(r.product))) a.room_[as_item(r.product)] = room ? room(as_item(r.product)) : MAKE_MAX;
  }
  for (const auto& [id, count] : bag) note(id);
  a.hero_ = battle::Noun::proper(hero_name, masculine);
  a.hero_name_ = std::string(hero_name);
  a.masculine_ = masculine;
  a.known_ = std::move(known);
  a.bag_ = std::move(bag);
  a.stats_ = stats;
  a.rng_ = seed | 1;
  a.say(0, std::nullopt, 0, 0, State::Main);
  return a;
}

// state_ changes at once, but update acts on it only when the talk has been read to its end. In a
// run of calls the last one therefore decides what follows, and the Closing passed by the earlier
// ones has no effect. An item without a noun leaves context.item null.
void Alchemy::say(std::uint32_t n, std::optional<std::uint32_t> item, std::int64_t first, std::int64_t second,
                  State next) {
  const battle::Noun* noun = nullptr;
  if (item) {
    if (const auto it = nouns_.find(*item); it != nouns_.end()) noun = &it->second;
  }
  battle::grammar::Context context;
  context.actor = &hero_;
  context.target = &hero_;
  context.item = noun;
  context.values = {first, second, 0, 0};
  talk_.say(texts_.lines, n, context, hero_name_);
  state_ = next;
  menu.reset();
}

std::string Alchemy::item_name(std::uint32_t id) const {
  if (const auto it = nouns_.find(id); it != nouns_.end()) return text::clean(it->second.name);
  return config::format_named(config::tr("objet {id}"), {{"id", id}});
}

std::uint32_t Alchemy::held(std::uint32_t item) const {
  const auto it = bag_.find(item);
  return it == bag_.end() ? 0 : it->second;
}

// The same item may have been added more than once, so its entries are summed, in 64 bits to keep
// the sum from wrapping.
std::uint32_t Alchemy::in_pot(std::uint32_t item) const {
  std::uint64_t n = 0;
  for (const auto& [id, count] : pot_) {
    if (id == item) n += count;
  }
  return saturated(n);
}

std::uint32_t Alchemy::room_for(std::uint32_t item) const {
  const auto it = room_.find(item);
  return it == room_.end() ? MAKE_MAX : it->second;
}

// `bonus` is a recipe number, not an index. A number that no recipe has counts as no bonus, for
// propose and brew alike.
std::optional<std::size_t> Alchemy::bonus_of(std::size_t r) const {
  if (!recipes_[r].bonus) return std::nullopt;
  for (std::size_t i = 0; i < recipes_.size(); ++i) {
    if (recipes_[i].number == *recipes_[r].bonus) return i;
  }
  return std::nullopt;
}

// The scarcest ingredient decides: with 7 A and 4 B, a recipe of 2 A and 1 B gives min(3, 4) = 3.
// The room then limits it, for the bonus product as well, because which of the two comes out is
// not settled yet.
std::uint32_t Alchemy::possible(std::size_t r) const {
  const Recipe& recipe = recipes_[r];
  if (recipe.ingredients.empty()) return 0;
  std::uint32_t n = MAKE_MAX;
  for (const auto& [item, count] : recipe.ingredients) {
    n = std::min(n, held(as_item(item)) / static_cast<std::uint32_t>(count));
  }
  n = std::min(n, room_for(as_item(recipe.product)));
  if (const auto b = bonus_of(r)) n = std::min(n, room_for(as_item(recipes_[*b].product)));
  return n;
}

// build_menu, update and panel each call this. known_ grows only in brew, when no menu is open, so
// a cursor row means the same recipe to all three.
std::vector<std::size_t> Alchemy::known_rows() const {
  std::vector<std::size_t> rows;
  for (std::size_t r = 0; r < recipes_.size(); ++r) {
    if (known_.contains(recipes_[r].number)) rows.push_back(r);
  }
  return rows;
}

// update goes by row positions, so a change of rows here needs the same change there: OK is row 1
// of a quantity menu and follows the items in the free pot, and the way back comes last.
void Alchemy::build_menu() {
  CounterMenu m;
  const auto label = [&](std::uint32_t n) { return std::string(line_at(texts_.labels, n)); };
  const auto quantity_rows = [&] {
    m.rows = {
        {fmt::format("◀ {} ▶", quantity_), true}, {std::string(config::tr("OK")), quantity_ != 0}, {label(3), true}};
  };
  switch (state_) {
    case State::Main: m.rows = {{label(1), true}, {label(2), true}, {label(3), true}}; break;
    case State::RecipeList:
      for (const std::size_t r : known_rows()) {
        m.rows.emplace_back(item_name(as_item(recipes_[r].product)), possible(r) >= 1);
      }
      m.rows.emplace_back(label(3), true);
      break;
    case State::RecipeQuantity:
    case State::ItemQuantity: quantity_rows(); break;
    case State::FreePot:
      for (const auto& [id, count] : bag_) {
        // brew can leave items at 0 in the bag; they get no row. An item wholly in the pot keeps a
        // disabled row, so the row numbers do not shift while the pot fills.
        if (count == 0) continue;
        const std::uint32_t left = count > in_pot(id) ? count - in_pot(id) : 0;
        m.rows.emplace_back(fmt::format("{}  ×{}", item_name(id), left), left > 0);
      }
      m.rows.emplace_back(std::string(config::tr("OK")), !pot_.empty());
      m.rows.emplace_back(label(3), true);
      break;
    case State::Proposal:
    case State::Again: m.rows = {{std::string(config::tr("Oui")), true}, {std::string(config::tr("Non")), true}}; break;
    case State::Closing: return;
  }
  menu = std::move(m);
}

// success_ is drawn here, before the player agrees, and brew merely receives it; the texts depend
// on the chance, not on the draw. The stat is numbered from 1, so 3 reads stats_[2], and a number
// outside the array counts as a stat of 0.
void Alchemy::propose(std::size_t r, std::uint32_t q, std::string_view) {
  const std::uint32_t product = as_item(recipes_[r].product);
  if (q == 1) {
    say(8, product, 1, 0, State::Closing);
  } else {
    say(7, product, q, 0, State::Closing);
  }
  recipe_ = r;
  proposed_ = q;
  success_ = false;
  const auto b = bonus_of(r);
  if (!b) {
    say(10, std::nullopt, 0, 0, State::Proposal);
    return;
  }
  const Recipe& bonus = recipes_[*b];
  const auto k = static_cast<std::size_t>(bonus.chance_stat);
  const std::int32_t stat = k >= 1 && k <= stats_.size() ? stats_[k - 1] : 0;
  const std::int64_t g = chance(bonus, stat);
  rng_ ^= rng_ << 13;
  rng_ ^= rng_ >> 7;
  rng_ ^= rng_ << 17;
  // Gives 0 to 99: a remainder of 3799 becomes 37, so a chance of 38 succeeds and 37 fails. A
  // chance of 100 always succeeds and 0 never does.
  const auto roll = static_cast<std::int64_t>(((rng_ >> 16) % 10000) / 100);
  success_ = g > roll;
  say(13, std::nullopt, 0, 0, State::Closing);
  say(masculine_ ? 14 : 15, std::nullopt, 0, 0, State::Closing);
  if (g <= 2) {
    say(16, std::nullopt, 0, 0, State::Closing);
  } else if (g <= 9) {
    say(17, std::nullopt, 0, 0, State::Closing);
  } else if (g <= 99) {
    say(18, std::nullopt, 0, g, State::Closing);
  } else {
    say(masculine_ ? 22 : 23, std::nullopt, 0, 0, State::Closing);
  }
  say(19, std::nullopt, 0, 0, State::Closing);
  if (g < 100) {
    say(20, std::nullopt, 0, 0, State::Closing);
    say(21, std::nullopt, 0, 0, State::Proposal);
  } else {
    say(24, std::nullopt, 0, 0, State::Proposal);
  }
}

// Each change goes both into `effects` and into bag_, room_ or known_, because the caller's data
// is not read again during the visit. The counts saturate instead of wrapping, and a bag entry
// stops at 0.
void Alchemy::brew(std::size_t r, std::uint32_t q, bool success, std::vector<Effect>& effects) {
  const Recipe recipe = recipes_[r];
  effects.push_back({Effect::Kind::Save});
  for (const auto& [item, count] : recipe.ingredients) {
    const std::uint32_t n = mul_sat(static_cast<std::uint32_t>(count), q);
    effects.push_back({Effect::Kind::Take, as_item(item), n});
    std::uint32_t& held = bag_[as_item(item)];
    held = held > n ? held - n : 0;
  }
  const auto b = bonus_of(r);
  const Recipe& made = b && success ? recipes_[*b] : recipe;
  const std::uint32_t product = as_item(made.product);
  effects.push_back({Effect::Kind::Give, product, q});
  bag_[product] = add_sat(bag_[product], q);
  // open gave each product an entry, so this finds the real room rather than a new 0.
  std::uint32_t& room = room_[product];
  room = room > q ? room - q : 0;
  for (const std::int32_t number : {recipe.number, made.number}) {
    effects.push_back({Effect::Kind::Learn, 0, 0, number});
    effects.push_back({Effect::Kind::Made, 0, 0, number});
    known_.insert(number);
  }
  if (b && success) {
    say(masculine_ ? 27 : 28, std::nullopt, 0, 0, State::Closing);
    say(masculine_ ? 29 : 30, std::nullopt, 0, 0, State::Closing);
  } else if (b) {
    say(31, std::nullopt, 0, 0, State::Closing);
    say(32, std::nullopt, 0, 0, State::Closing);
  }
  say(56, product, q, 0, State::Closing);
  say(33, std::nullopt, 0, 0, State::Again);
}

// Nothing empties pot_ here; update clears it when the free pot is next chosen from the main menu.
// The room of a bonus product counts too, since the draw comes only in propose.
void Alchemy::from_pot(std::string_view hero_name) {
  const auto match = match_pot(recipes_, pot_);
  if (!match) {
    say(11, std::nullopt, 0, 0, State::Main);
    return;
  }
  const auto [r, k] = *match;
  std::uint32_t room = room_for(as_item(recipes_[r].product));
  if (const auto b = bonus_of(r)) room = std::min(room, room_for(as_item(recipes_[*b].product)));
  if (k > room || k > MAKE_MAX) {
    // Nothing is taken for a making whose product could not be carried.
    talk_.add_pages(config::tr(kNoRoom), hero_name);
    // This text is not in the numbered table, so state and menu are set by hand instead of through
    // say.
    state_ = State::Main;
    menu.reset();
    return;
  }
  say(12, as_item(recipes_[r].product), k, 0, State::Closing);
  propose(r, k, hero_name);
}

// The bool tells whether the counter stays open. Without a menu the frame only advances the talk,
// ends the visit or builds the next menu, which takes input from the following frame on; one press
// cannot both end the talk and pick a row. Effects come only from an accepted proposal.
std::pair<bool, std::vector<Effect>> Alchemy::update(const input::Input& in, float dt, std::string_view hero_name) {
  std::vector<Effect> effects;
  const bool confirm = automatic || in.pressed(input::Action::Confirm);
  const bool cancel = in.pressed(input::Action::Cancel);
  if (!menu) {
    if (!talk_.update(confirm || cancel, dt)) return {true, effects};
    if (state_ == State::Closing) return {false, effects};
    build_menu();
    return {true, effects};
  }
  (void)party::listpage::navigate(menu->cursor, std::max<std::size_t>(menu->rows.size(), 1), party::listpage::PAGE, in);
  const bool quantities = state_ == State::RecipeQuantity || state_ == State::ItemQuantity;
  if (quantities && menu->cursor == 0 && (in.pressed(input::Action::Right) || in.pressed(input::Action::Left))) {
    // Both are asked, Right first: the two together go up, then down.
    if (in.pressed(input::Action::Right)) quantity_ = std::min(quantity_ + 1, quantity_max_);
    // The inner test keeps 0 - 1 from wrapping, and the floor is 1. At a maximum of 5, both keys
    // together leave 4, since Right has no effect there.
    if (in.pressed(input::Action::Left)) quantity_ = std::max<std::uint32_t>(quantity_ > 0 ? quantity_ - 1 : 0, 1);
    build_menu();
  }
  const std::size_t row = menu->cursor;
  const bool enabled = row < menu->rows.size() && menu->rows[row].second;
  // Goes on for Confirm on an enabled row or for Cancel alone. With both pressed Confirm counts,
  // and on a disabled row nothing happens.
  if (!(confirm && enabled) && !(!confirm && cancel)) return {true, effects};
  const bool back = cancel && !confirm ? true : row + 1 == menu->rows.size();
  const bool pick = confirm;
  talk_.clear();
  switch (state_) {
    case State::Main:
      if (!pick || row >= 2) {
        say(34, std::nullopt, 0, 0, State::Closing);
      } else if (row == 0) {
        if (known_rows().empty()) {
          say(53, std::nullopt, 0, 0, State::Main);
        } else {
          say(1, std::nullopt, 0, 0, State::RecipeList);
        }
      } else {
        pot_.clear();
        const bool any = std::any_of(bag_.begin(), bag_.end(), [](const auto& p) { return p.second > 0; });
        say(any ? 36 : 53, std::nullopt, 0, 0, any ? State::FreePot : State::Main);
      }
      break;
    case State::RecipeList: {
      const auto rows = known_rows();
      if (back || row >= rows.size()) {
        say(0, std::nullopt, 0, 0, State::Main);
        break;
      }
      const std::size_t r = rows[row];
      const std::uint32_t n = possible(r);
      if (n == 1) {
        propose(r, 1, hero_name);
      } else if (n > 1) {
        recipe_ = r;
        quantity_ = 1;
        quantity_max_ = n;
        say(6, std::nullopt, 0, 0, State::RecipeQuantity);
      }
      break;
    }
    case State::RecipeQuantity:
      if (pick && row == 1) {
        propose(recipe_, quantity_, hero_name);
      } else {
        say(1, std::nullopt, 0, 0, State::RecipeList);
      }
      break;
    case State::FreePot: {
      std::vector<std::uint32_t> items;
      // Same order and same filter as the FreePot rows of build_menu, so that `row` picks the item
      // shown; OK comes right after them.
      for (const auto& [id, count] : bag_) {
        if (count != 0) items.push_back(id);
      }
      if (back) {
        say(0, std::nullopt, 0, 0, State::Main);
      } else if (row == items.size()) {
        from_pot(hero_name);
      } else if (row < items.size()) {
        item_ = items[row];
        const std::uint32_t have = held(item_);
        const std::uint32_t used = in_pot(item_);
        // The row was enabled, so at least one is left and the quantity of 1 set below is within
        // the limit.
        quantity_max_ = std::min(have > used ? have - used : 0, MAKE_MAX);
        quantity_ = 1;
        say(9, std::nullopt, 0, 0, State::ItemQuantity);
      }
      break;
    }
    case State::ItemQuantity:
      if (pick && row == 1) {
        // The size before the addition: the first two entries get texts 57 and 58 and return to
        // the pot. The third gets 59 and the pot is tried at once, without waiting for OK, which
        // limits it to three entries.
        const std::size_t m = pot_.size();
        pot_.emplace_back(item_, quantity_);
        if (m < 2) {
          say(57 + static_cast<std::uint32_t>(m), item_, quantity_, 0, State::FreePot);
        } else {
          say(59, item_, quantity_, 0, State::Closing);
          from_pot(hero_name);
        }
      } else {
        say(36, std::nullopt, 0, 0, State::FreePot);
      }
      break;
    case State::Proposal:
      if (pick && row == 0) {
        say(26, std::nullopt, 0, 0, State::Closing);
        brew(recipe_, proposed_, success_, effects);
      } else {
        say(25, std::nullopt, 0, 0, State::Main);
      }
      break;
    case State::Again:
      if (pick && row == 0) {
        say(0, std::nullopt, 0, 0, State::Main);
      } else {
        say(34, std::nullopt, 0, 0, State::Closing);
      }
      break;
    case State::Closing: break;
  }
  return {true, effects};
}

// The recipe follows the cursor; on the row that leads back there is none, and no panel. The
// number of makings comes from the ingredients alone, whereas possible also looks at the room, so
// a row can be disabled while this still gives a number.
std::optional<std::vector<std::string>> Alchemy::panel() const {
  if (!menu) return std::nullopt;
  std::optional<std::size_t> r;
  switch (state_) {
    case State::FreePot:
    case State::ItemQuantity: {
      std::vector<std::string> lines{std::string(config::tr("Dans la marmite :"))};
      if (pot_.empty()) lines.emplace_back(config::tr("  (rien)"));
      for (const auto& [id, count] : pot_) lines.push_back(fmt::format("  {} ×{}", item_name(id), count));
      return lines;
    }
    case State::RecipeList: {
      const auto rows = known_rows();
      if (menu->cursor < rows.size()) r = rows[menu->cursor];
      break;
    }
    case State::RecipeQuantity: r = recipe_; break;
    default: break;
  }
  if (!r || *r >= recipes_.size()) return std::nullopt;
  const Recipe& recipe = recipes_[*r];
  std::vector<std::string> lines{item_name(as_item(recipe.product)), std::string(config::tr("Ingrédients :"))};
  // Starts at the top for the minimum taken below; a recipe without ingredients starts at 0 and is
  // shown as lacking them.
  std::uint32_t p = recipe.ingredients.empty() ? 0 : std::numeric_limits<std::uint32_t>::max();
  for (const auto& [item, count] : recipe.ingredients) {
    lines.push_back(fmt::format("  {}  {}/{}", item_name(as_item(item)), held(as_item(item)), count));
    p = std::min(p, held(as_item(item)) / static_cast<std::uint32_t>(count));
  }
  if (p > 0) {
    lines.push_back(config::format_named(config::tr("Possible : {count} fois"), {{"count", std::min(p, MAKE_MAX)}}));
  } else {
    lines.emplace_back(config::tr("Ingrédients manquants"));
  }
  return lines;
}

}  // namespace lumo::town::alchemy
