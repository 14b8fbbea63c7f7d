// The battle data readers on outside bytes. The first byte chooses the table
// the rest is written as; every reader of that table, and the check of the
// tables, then runs on it and must come back without reading outside the file.
#include <array>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <unistd.h>

#include "config/language.hpp"
#include "core/file.hpp"
#include "fuzz/support/seeds.hpp"
#include "runtime/assets.hpp"
#include "runtime/battle/data/data.hpp"
#include "runtime/battle/data/grammar.hpp"
#include "support/battle_tables_writer.hpp"
#include "support/cfgbin_writer.hpp"

namespace {

namespace fs = std::filesystem;
namespace data = lumo::battle::data;

// Game paths as the store finds them for English, the language the store is
// given below.
constexpr std::array<const char*, 14> kTables = {
    "data/prm/itemdt.gp2/itemdt_en.nat",
    "data/prm/itemname.gp2/itemname_en.nat",
    "data/prm/itemdt_w.gp2/itemdt_w_en.nat",
    "data/prm/itembtlprm.nat",
    "data/prm/actdt_a.gp2/actdt_a_en.nat",
    "data/prm/actdt_a.gp2/actdamage_a.nat",
    "data/prm/mon_data.gp2/mon_data_en.nat",
    "data/prm/mon_btldata.nat",
    "data/prm/level1.bin",
    "data/prm/spelltable.bin",
    "data/event/eventbattle.bin",
    "data/bin/menu/shopdata1.bin",
    "data/map/maplist9.bin",
    "data/bin/str_bres.gp2/str_bres_en.bin",
};

// Puts the table's index in front of its contents, the layout the entry point takes apart again:
// byte 0 picks the path and the rest becomes the file.
std::vector<std::uint8_t> with_table(std::uint8_t table, const std::vector<std::uint8_t>& body) {
  std::vector<std::uint8_t> out{table};
  out.insert(out.end(), body.begin(), body.end());
  return out;
}

std::vector<std::vector<std::uint8_t>> seeds() {
  lumo::test::ItemTablesWriter items;
  items.item({.id = 1, .extra_row = 0, .equipment = 5, .battle_action = 12, .sell = 5, .price_code = 0xFFFD});
  items.extra_row(1U << 15);
  items.name({.id = 1, .name = "a", .plural = "b"});
  items.look('w', 1, {1}, "x").look('w', 2, {2}, "y");
  items.battle_params(1, {5});
  lumo::test::ActionTablesWriter actions;
  actions.action('a', "Soin", {0, 12, 3U << 14, 0, 0, 0, 2U << 5, 0, 0, 0, 0, 0, 0});
  actions.damage('a', 3, 5);
  lumo::test::MonsterTablesWriter monsters;
  monsters.name({.id = 1, .name = "m"}).battle(1);
  lumo::test::CfgBinWriter cfg;
  // The arguments are evaluated before entry runs, so cfg.string("m01") has already been called on
  // the writer when the entry is added.
  cfg.entry(100, {lumo::test::raw_int(1), lumo::test::raw_int(1), lumo::test::raw_int(2), lumo::test::raw_int(0),
                  lumo::test::raw_int(0), lumo::test::raw_int(0), lumo::test::raw_int(0), lumo::test::raw_int(0),
                  lumo::test::raw_int(0), lumo::test::raw_str(cfg.string("m01"))});
  // The numbers are indexes into kTables and must follow any change of its order. Indexes 8 and 10
  // share one body, while 9, 11, 12 and 13 have no seed of their own.
  return {with_table(0, items.item_data()),    with_table(1, items.names()),
          with_table(2, items.looks('w')),     with_table(3, items.battle_param_table()),
          with_table(4, actions.actions('a')), with_table(5, actions.damages('a')),
          with_table(6, monsters.names()),     with_table(7, monsters.battles()),
          with_table(8, cfg.build()),          with_table(10, cfg.build())};
}

// The store's folder, removed at exit.
struct Store {
  // The process id keeps fuzzers running side by side out of each other's folder.
  fs::path root = fs::temp_directory_path() / ("lumo-battle-fuzz-" + std::to_string(::getpid()));
  // Optional so that the store can be opened in the constructor's body, after the language is set
  // and the data folder exists.
  std::optional<lumo::Assets> assets;
  Store() {
    lumo::config::apply_language(lumo::config::Language::builtin(lumo::config::Lang::En));
    fs::create_directories(root / "data");
    assets.emplace(lumo::Assets::open_root(root, root / "mods").value());
  }
  ~Store() {
    // With an error code, a failed removal does not throw filesystem_error, which would end the
    // process if it left a destructor.
    std::error_code ec;
    fs::remove_all(root, ec);
  }
};

Store& store() {
  // Made on the first call and kept for all later inputs, so the language and the store are set up
  // once per process.
  static Store s;
  return s;
}

}  // namespace

LUMO_FUZZ_SEEDS(seeds)

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
  // An empty input has no table byte, and size - 1 below would wrap around to a huge length.
  if (size == 0) return 0;
  Store& s = store();
  // The remainder makes every byte value a valid choice: with 14 tables, byte 20 gives index 6,
  // the mon_data table.
  const std::string path = kTables[bytes[0] % kTables.size()];
  // A failed write aborts, since the readers would otherwise run without the table and test
  // nothing. An input of one byte writes an empty file.
  if (!lumo::core::write_file(s.root / path, std::span(bytes + 1, size - 1))) std::abort();
  const lumo::Assets& assets = *s.assets;
  // 1, 2 and 12 occur in the seeds. 0xFFFF is the largest 16-bit value, and 0x10001 would turn
  // into 1 if a reader cut it to 16 bits.
  const std::uint32_t ids[] = {0, 1, 2, 12, 0xFFFF, 0x10001};
  for (const std::uint32_t id : ids) {
    (void)data::item(assets, id);
    (void)data::item_record(assets, id);
    (void)data::battle_item(assets, id);
    (void)data::equipment(assets, id);
    (void)data::item_look(assets, id);
    (void)data::item_heal(assets, id);
    (void)data::action(assets, id);
    (void)data::monster(assets, id);
    (void)data::levels(assets, id);
    (void)data::spell_table(assets, static_cast<std::int32_t>(id));
    (void)data::event_battle(assets, static_cast<std::int32_t>(id));
    (void)data::grotto_battle(assets, static_cast<std::int32_t>(id));
    (void)data::shop_data(assets, id);
    (void)data::map_code(assets, id);
  }
  (void)data::resistances(assets, ids);
  (void)data::cursed_count(assets, ids);
  (void)data::result_texts(assets);
  (void)data::cartridge_tables(assets);
  (void)data::table_faults(assets);
  // Without this, tables from earlier inputs would pile up, and a crash could depend on inputs
  // other than the one reported.
  fs::remove(s.root / path);
  return 0;
}
