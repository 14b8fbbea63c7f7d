// The village's services as a player meets them: each counter keeper with a
// look of his own, standing at his counter and its furniture, marked in the
// colour of his service on the village's minimap; what each one says; and
// the texts and small tables the services read, in each of the sample's five
// languages.
//
//   who            at (M01)        faces   opens
//   3 merchant     (-4, 0, 3)      east    the shop: counter and shelves
//   4 innkeeper    (4, 0, 3)       west    the inn: counter and a bed
//   5 priest       (-4, 0, -3)     east    the church: an altar with its cross
//   10 alchemist   (-7, 0, -5)     south   "<RENKIN>": the pot beside her counter
//   11 abbot       (7, 0, 2.6)     west    "<DAMA>": his counter and a banner
//   12 barkeeper   (5, 0, -5)      south   "<LUIDA>": the bar with its bottles
//   13 collector   (7, 0, -5)      south   the mini-medal exchange (facility 7)
//   14 clerk       (7, 0, 4.5)     west    the mail-order shop (facility 5)
//
// A hero talks to a keeper standing 1.1 units in front of him, facing him.
// The keepers stand a unit inside the ring of paths the village's roaming
// foes walk (x and z of ±6), so that the foes pass them by.
// The abbey opens once the hero has arrived in the village (global flag
// 0x799); the pot knows one recipe: two herbs make an elixir.
//
//   add_sample_services(rom)   the tables, texts and furniture pieces' files
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "support/battle_tables_writer.hpp"
#include "support/cfgbin_writer.hpp"
#include "support/map_writer.hpp"
#include "support/rom_writer.hpp"

namespace lumo::test {

inline constexpr std::int32_t SAMPLE_ALCHEMIST = 10;
inline constexpr std::int32_t SAMPLE_ABBOT = 11;
inline constexpr std::int32_t SAMPLE_BARKEEPER = 12;
inline constexpr std::int32_t SAMPLE_COLLECTOR = 13;
inline constexpr std::int32_t SAMPLE_CLERK = 14;

// The alchemy pot's one recipe: two herbs (item 1) make an elixir.
inline constexpr std::uint32_t SAMPLE_ELIXIR = 2;
inline constexpr std::int32_t SAMPLE_ELIXIR_RECIPE = 1;
inline constexpr std::uint32_t SAMPLE_MINI_MEDAL = 22039;

struct ServiceKeeper {
  std::int32_t id;
  std::string model;  // data/chara_sub/{model}.chr
  std::int32_t voice;
  std::array<float, 3> at;
  float facing;
  std::string_view service;  // "shop", "inn", "church", "pot", "abbey", "bar", "medals", "mailorder"
};

// The keepers of the village's services (the banker apart), in placement order.
const std::vector<ServiceKeeper>& sample_service_keepers();

// What a keeper says in a language ("de", "en", "es", "fr", "it"); none for
// anyone else.
std::optional<std::string> sample_keeper_line(std::int32_t id, std::string_view lang);

// The records (kind, operations) that open the medal exchange and the
// mail-order shop when their keepers' lines close, and the one that opens
// the abbey on arrival in the village, for the village's trigger file.
struct ServiceRecord {
  std::int32_t kind;
  std::vector<std::uint32_t> words;
};
std::vector<ServiceRecord> sample_service_records();

// The alchemy pot's lines (data/bin/menu/str_ren), which share their table
// with the gathering's line.
std::vector<std::pair<std::uint32_t, std::string>> sample_alchemy_lines(std::string_view lang);

// The elixir and the mini medal, with their names.
void add_service_items(ItemTablesWriter& items);

// The counters and their furniture as pieces of the village map (nodes 100 on).
void add_service_furniture(MapWriter& village);

// The village's minimap picture (64 × 64, 4 pixels a unit, from -8 to 8):
// grass, the stone square, and each counter in its service's colour.
std::vector<std::uint8_t> sample_village_minimap();

// The keepers' models, each with its "stand" motion.
std::map<std::string, std::vector<std::uint8_t>> sample_keeper_model_files();

// The services' texts and tables: the shop's, the inn's, the church's, the
// bank's, the bar's, the abbey's, the medal exchange's, the mail-order
// shop's and the pot's labels and recipes.
void add_sample_services(RomWriter& rom);

}  // namespace lumo::test
