/*
 * Runs a shop visit as a chain of messages, yes/no questions and lists. `say` starts a message and
 * stores in `next_` what follows it; once the text is done, `update` opens that question or list,
 * or ends the visit. `on_pick` and `on_answer` then choose the next message from the player's
 * choice. `list_` and `list_ids_` describe the list on screen, while `next_` keeps the piece and
 * price that the current step is about.
 */
#include "runtime/town/shop.hpp"

#include <algorithm>
#include <limits>

#include <fmt/format.h>

#include "config/tr.hpp"
#include "runtime/battle/data/grammar.hpp"
#include "runtime/battle/data/noun.hpp"
#include "runtime/party/listpage.hpp"
#include "runtime/text/layout.hpp"

namespace lumo::town::shop {

namespace {

std::string list_name(const party::PartyTables& tables, std::uint32_t id) {
  // The record is tested rather than the cleaned name, so an id the tables don't know shows a
  // label with its number instead of a blank row.
  if (tables.item(id)) return item_name(tables, id);
  return config::format_named(config::tr("objet {id}"), {{"id", id}});
}

}  // namespace

std::uint32_t rated_price(std::uint32_t price, std::uint32_t raw_rate) {
  // A raw rate above 2147483647 is a negative 32-bit number read as unsigned; taken as it stands
  // it would give a huge price.
  const std::uint64_t rate =
      raw_rate > static_cast<std::uint32_t>(std::numeric_limits<std::int32_t>::max()) ? 0 : raw_rate;
  // The product of a 32-bit price and a 31-bit rate fits in 64 bits. The division rounds down: 15
  // at 50 percent is 750 / 100 = 7.
  return static_cast<std::uint32_t>(
      std::min<std::uint64_t>(std::uint64_t{price} * rate / 100, std::numeric_limits<std::uint32_t>::max()));
}

std::vector<Ware> wares(const battle::data::ShopStock& stock, const party::PartyTables& tables) {
  std::vector<Ware> out;
  for (const std::uint32_t id : stock.items) {
    if (const auto record = tables.item_record(id)) out.push_back({id, rated_price(record->price, stock.extra)});
  }
  return out;
}

std::optional<Data> load(const Assets& assets, const party::PartyTables& tables, std::uint32_t n) {
  const auto stock = battle::data::shop_data(assets, n);
  if (!stock) return std::nullopt;
  constexpr std::string_view labels = "data/bin/menu/bm_shop.gp2/bm_shop_<LG>.bin";
  // `cfg_texts` gives an empty map for a file it can't read, which would look like a table without
  // texts, so the file is tested here first.
  if (!cfg_readable(assets, labels)) return std::nullopt;
  Data d;
  d.stock = wares(*stock, tables);
  // The text file is chosen by the stock record, not by `n`; texts 3 reads str_s03.
  d.lines = battle::data::numbered_texts(
      assets, fmt::format("data/bin/menu/str_s{0:02}.gp2/str_s{0:02}_<LG>.nat", stock->texts));
  d.labels = cfg_texts(assets, labels, Rule::Pair);
  return d;
}

Shop Shop::open(Data data, std::string_view greeting, std::string_view hero_name, bool automatic) {
  Shop s;
  s.data_ = std::move(data);
  s.automatic_ = automatic;
  s.talk_.add_pages(greeting, hero_name);
  // With no greeting to page through, the main menu opens at once. Its rows must match those of
  // Kind::Menu in `open_list`, because `list_` starts as Menu and `on_pick` reads the rows by
  // position. With a greeting, the default `next_` brings the same menu after the last page.
  if (!s.talk_.text()) {
    CounterMenu m;
    for (const std::uint32_t l : {5U, 6U, 7U}) m.rows.emplace_back(party::menu_text(s.data_.labels, l), true);
    s.menu = std::move(m);
  }
  return s;
}

// Replaces whatever is on screen with one line. Dropping the menu and the question sends the next
// `update` down its message path, where `next` is acted on when the text is done.
void Shop::say(const party::PartyTables& tables, std::uint32_t line, std::optional<std::uint32_t> item,
               std::optional<std::string_view> person, std::uint32_t number, std::string_view hero_name, Next next) {
  // The context holds only pointers to these nouns, so they are declared here to outlive the
  // `talk_.say` call.
  std::optional<battle::Noun> item_noun;
  if (item) item_noun = tables.item(*item);
  std::optional<battle::Noun> person_noun;
  if (person) person_noun = battle::Noun::proper(*person, true);
  battle::grammar::Context context;
  context.target = person_noun ? &*person_noun : nullptr;
  context.item = item_noun ? &*item_noun : nullptr;
  context.values = {number, 1, 0, 0};
  talk_.clear();
  talk_.say(data_.lines, line, context, hero_name);
  next_ = next;
  menu.reset();
  yes_no.reset();
}

void Shop::open_list(const party::PartyTables& tables, Kind kind, std::span<const std::string> names,
                     const std::vector<party::Bag::Pair>& bag, std::uint32_t gold, const MayWear& may_wear) {
  CounterMenu m;
  // Emptied for each kind of list; Buying and Selling fill it in step with their rows, so an index
  // into one is an index into the other.
  list_ids_.clear();
  switch (kind) {
    case Kind::Menu:
      for (const std::uint32_t l : {5U, 6U, 7U}) m.rows.emplace_back(party::menu_text(data_.labels, l), true);
      break;
    case Kind::Buying:
      for (const Ware& w : data_.stock) {
        list_ids_.push_back(w.item);
        // A ware the player can't afford stays listed with its flag off. `on_pick` doesn't read
        // that flag for wares but compares the price with the gold again, to answer with a line of
        // its own.
        m.rows.emplace_back(fmt::format("{}  {} G", list_name(tables, w.item), w.price), w.price <= gold);
      }
      break;
    case Kind::Selling:
      // What the shop gives for a piece stands beside it, as the buy list's
      // prices do; a piece it will not buy shows none.
      for (const auto& [id, count] : bag) {
        list_ids_.push_back(id);
        const auto record = tables.item_record(id);
        std::string row = fmt::format("{} ×{}", list_name(tables, id), count);
        if (record && record->resale != 0) row += fmt::format("  {} G", record->sell);
        m.rows.emplace_back(std::move(row), true);
      }
      break;
    default:
      // Only a member who may put the piece on now is offered.
      for (std::size_t who = 0; who < names.size(); ++who) {
        // The item is the one `next_` carried over from the offer to equip. An empty `may_wear`
        // lets everyone put it on.
        m.rows.emplace_back(names[who], may_wear ? may_wear(who, next_.item) : true);
      }
      break;
  }
  list_ = kind;
  menu = std::move(m);
}

std::pair<bool, std::optional<Effect>> Shop::on_answer(const party::PartyTables& tables, bool yes,
                                                       std::string_view hero_name, std::uint32_t gold) {
  // Copied because `say` overwrites `next_`, while the item and price are still needed for the
  // effect.
  const Next n = next_;
  switch (n.kind) {
    case Kind::ConfirmBuy: {
      if (!yes) {
        say(tables, 5, std::nullopt, std::nullopt, 0, hero_name, {Kind::Buying});
        return {true, std::nullopt};
      }
      const auto record = tables.item_record(n.item);
      // Categories 0 to 7 lead to the offer to put the piece on; other pieces, and ids without a
      // record, go straight back to the buy list.
      if (record && record->category <= 7) {
        say(tables, 3, n.item, std::nullopt, 0, hero_name, {Kind::OfferEquip, false, n.item, n.price});
      } else {
        say(tables, 24, n.item, std::nullopt, 0, hero_name, {Kind::Buying});
      }
      return {true, Effect{Effect::Kind::Buy, n.item, n.price, 0}};
    }
    case Kind::OfferEquip:
      if (yes) {
        say(tables, 21, n.item, std::nullopt, 0, hero_name, {Kind::ChooseWearer, false, n.item, 0});
      } else {
        say(tables, 9, n.item, std::nullopt, 0, hero_name, {Kind::Buying});
      }
      return {true, std::nullopt};
    case Kind::ConfirmSell:
      if (!yes) {
        say(tables, 15, std::nullopt, std::nullopt, 0, hero_name, {Kind::Menu});
      } else if (!n.second) {
        // First yes of a piece that is asked about twice: the price is now named, and `second`
        // marks the next yes as the final one.
        say(tables, 13, n.item, std::nullopt, n.price, hero_name, {Kind::ConfirmSell, true, n.item, n.price});
      } else if (std::uint64_t{gold} + n.price <= GOLD_MAX) {
        say(tables, 14, std::nullopt, std::nullopt, 0, hero_name, {Kind::Selling});
        return {true, Effect{Effect::Kind::Sell, n.item, n.price, 0}};
      } else {
        say(tables, 28, std::nullopt, std::nullopt, 0, hero_name, {Kind::Menu});
      }
      return {true, std::nullopt};
    default: return {true, std::nullopt};
  }
}

std::pair<bool, std::optional<Effect>> Shop::on_pick(const party::PartyTables& tables, std::string_view hero_name,
                                                     std::span<const std::string> names,
                                                     const std::vector<party::Bag::Pair>& bag, std::uint32_t gold) {
  const std::size_t row = menu->cursor;
  switch (list_) {
    case Kind::Menu:
      if (row == 0) {
        say(tables, 1, std::nullopt, std::nullopt, 0, hero_name, {Kind::Buying});
      } else if (row == 1) {
        if (bag.empty()) {
          say(tables, 20, std::nullopt, std::nullopt, 0, hero_name, {Kind::Menu});
        } else {
          say(tables, 12, std::nullopt, std::nullopt, 0, hero_name, {Kind::Selling});
        }
      } else {
        say(tables, 6, std::nullopt, std::nullopt, 0, hero_name, {Kind::Leave});
      }
      return {true, std::nullopt};
    case Kind::Buying: {
      // An empty list still has its cursor on row 0, so Confirm can arrive with nothing to pick.
      if (row >= data_.stock.size() || row >= list_ids_.size()) return {true, std::nullopt};
      const Ware w = data_.stock[row];
      if (w.price > gold) {
        say(tables, 7, std::nullopt, std::nullopt, 0, hero_name, {Kind::Buying});
      } else {
        say(tables, 2, w.item, std::nullopt, w.price, hero_name, {Kind::ConfirmBuy, false, w.item, w.price});
      }
      return {true, std::nullopt};
    }
    case Kind::Selling: {
      if (row >= list_ids_.size()) return {true, std::nullopt};
      // Taken from the ids stored when the list was built, not from `bag`, so the row means the
      // piece that was shown.
      const std::uint32_t id = list_ids_[row];
      const auto record = tables.item_record(id);
      if (!record) return {true, std::nullopt};
      if (record->resale == 0) {
        say(tables, 18, id, std::nullopt, 0, hero_name, {Kind::Selling});
      } else if (record->resale == 2) {
        say(tables, 17, id, std::nullopt, 0, hero_name, {Kind::ConfirmSell, false, id, record->sell});
      } else {
        say(tables, 13, id, std::nullopt, record->sell, hero_name, {Kind::ConfirmSell, true, id, record->sell});
      }
      return {true, std::nullopt};
    }
    case Kind::ChooseWearer: {
      if (row >= names.size() || !menu->rows[row].second) return {true, std::nullopt};
      // Saved before `say` resets `next_`, since the effect below needs it.
      const std::uint32_t item = next_.item;
      say(tables, 8, item, names[row], 0, hero_name, {Kind::Buying});
      // Appended after `say`, which clears the talk; in the other order this page would be lost.
      talk_.add_pages(line_at(data_.lines, 10), hero_name);
      return {true, Effect{Effect::Kind::Equip, item, 0, static_cast<std::uint32_t>(row)}};
    }
    default: return {true, std::nullopt};
  }
}

std::pair<bool, std::optional<Effect>> Shop::update(const party::PartyTables& tables, const input::Input& in, float dt,
                                                    std::string_view hero_name, std::span<const std::string> names,
                                                    const std::vector<party::Bag::Pair>& bag, std::uint32_t gold,
                                                    const MayWear& may_wear) {
  const Keys keys = Keys::of(in, automatic_);
  if (!menu) {
    // An open question takes the keys itself; the talk is passed false so that the same press
    // doesn't also turn a page.
    if (yes_no) {
      (void)talk_.update(false, dt);
      const auto yes = town::answer(*yes_no, keys);
      if (!yes) return {true, std::nullopt};
      yes_no.reset();
      return on_answer(tables, *yes, hero_name, gold);
    }
    // A question's Yes/No opens on the Confirm (or Cancel) that follows its last page.
    if (!talk_.update(keys.confirm || keys.cancel, dt)) return {true, std::nullopt};
    switch (next_.kind) {
      case Kind::Leave: return {false, std::nullopt};
      case Kind::ConfirmBuy:
      case Kind::OfferEquip:
      case Kind::ConfirmSell: yes_no = YesNo{0}; break;
      // A sale that emptied the bag leaves no list to pick from: the main
      // menu comes back, as when the bag was empty from the start.
      default:
        open_list(tables, next_.kind == Kind::Selling && bag.empty() ? Kind::Menu : next_.kind, names, bag, gold,
                  may_wear);
        break;
    }
    return {true, std::nullopt};
  }
  (void)party::listpage::navigate(menu->cursor, std::max<std::size_t>(menu->rows.size(), 1), party::listpage::PAGE, in);
  // Cancel is tested before Confirm, so it also works on an automatic visit, where every frame
  // confirms. From any list but the main menu it goes back there without a message; leaving the
  // wearer list this way keeps the piece bought but not put on.
  if (keys.cancel) {
    if (list_ == Kind::Menu) {
      say(tables, 6, std::nullopt, std::nullopt, 0, hero_name, {Kind::Leave});
    } else {
      open_list(tables, Kind::Menu, names, bag, gold, may_wear);
    }
    return {true, std::nullopt};
  }
  if (!keys.confirm) return {true, std::nullopt};
  return on_pick(tables, hero_name, names, bag, gold);
}

}  // namespace lumo::town::shop
