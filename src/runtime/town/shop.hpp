// A town shop: buy from the stock at the table's rate, sell from the bag,
// and put a piece just bought on a member. The shop returns one effect a
// frame; the field applies it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "runtime/assets.hpp"
#include "runtime/battle/data/data.hpp"
#include "runtime/input/input.hpp"
#include "runtime/party/gear/inventory.hpp"
#include "runtime/town/service.hpp"

namespace lumo::town::shop {

struct Ware {
  std::uint32_t item = 0;
  std::uint32_t price = 0;
  friend bool operator==(const Ware&, const Ware&) = default;
};

struct Effect {
  enum class Kind : std::uint8_t { Buy, Sell, Equip };
  Kind kind = Kind::Buy;
  std::uint32_t item = 0;
  std::uint32_t price = 0;  // Buy and Sell
  std::uint32_t who = 0;    // Equip
  friend bool operator==(const Effect&, const Effect&) = default;
};

// The price at a rate in percent, in 64 bits, saturated; a rate that the
// table stores negative counts 0.
std::uint32_t rated_price(std::uint32_t price, std::uint32_t raw_rate);

// The wares of a stock record: its items that have a record, at the rate.
std::vector<Ware> wares(const battle::data::ShopStock& stock, const party::PartyTables& tables);

// What a shop reads of the cartridge.
struct Data {
  std::vector<Ware> stock;
  TextMap lines;   // data/bin/menu/str_sNN.gp2/str_sNN_<LG>.nat
  TextMap labels;  // data/bin/menu/bm_shop.gp2/bm_shop_<LG>.bin
};
// None without a stock record for shop n or without a readable bm_shop table.
std::optional<Data> load(const Assets& assets, const party::PartyTables& tables, std::uint32_t n);

class Shop {
 public:
  static Shop open(Data data, std::string_view greeting, std::string_view hero_name, bool automatic = false);

  // `names`: the hero's, then the companions'; `bag` in bag order.
  std::pair<bool, std::optional<Effect>> update(const party::PartyTables& tables, const input::Input& in, float dt,
                                                std::string_view hero_name, std::span<const std::string> names,
                                                const std::vector<party::Bag::Pair>& bag, std::uint32_t gold,
                                                const MayWear& may_wear);

  std::optional<std::pair<std::string_view, std::size_t>> text() const { return talk_.text(); }
  const std::vector<Ware>& stock() const { return data_.stock; }

  std::optional<CounterMenu> menu;
  std::optional<YesNo> yes_no;

 private:
  enum class Kind : std::uint8_t { Menu, Buying, Selling, ConfirmBuy, OfferEquip, ChooseWearer, ConfirmSell, Leave };
  struct Next {
    Kind kind = Kind::Menu;
    bool second = false;
    std::uint32_t item = 0;
    std::uint32_t price = 0;
  };

  void say(const party::PartyTables& tables, std::uint32_t line, std::optional<std::uint32_t> item,
           std::optional<std::string_view> person, std::uint32_t number, std::string_view hero_name, Next next);
  void open_list(const party::PartyTables& tables, Kind kind, std::span<const std::string> names,
                 const std::vector<party::Bag::Pair>& bag, std::uint32_t gold, const MayWear& may_wear);
  std::pair<bool, std::optional<Effect>> on_answer(const party::PartyTables& tables, bool yes,
                                                   std::string_view hero_name, std::uint32_t gold);
  std::pair<bool, std::optional<Effect>> on_pick(const party::PartyTables& tables, std::string_view hero_name,
                                                 std::span<const std::string> names,
                                                 const std::vector<party::Bag::Pair>& bag, std::uint32_t gold);

  Data data_;
  party::Talk talk_;
  Next next_;
  Kind list_ = Kind::Menu;
  std::vector<std::uint32_t> list_ids_;
  bool automatic_ = false;
};

}  // namespace lumo::town::shop
