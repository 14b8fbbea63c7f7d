// The alchemy almanac: the recipes the hero knows or has made, in the
// almanac's order, on an all-recipes page and four category pages.
#pragma once

#include <cstdint>
#include <set>
#include <vector>

#include "formats/cfgbin.hpp"
#include "runtime/assets.hpp"
#include "runtime/party/gear/item_data.hpp"
#include "runtime/town/book.hpp"
#include "runtime/town/service.hpp"

namespace lumo::town::almanac {

struct Record {
  std::int32_t number = 0;
  std::int32_t product = 0;
  std::vector<std::pair<std::int32_t, std::int32_t>> ingredients;
  std::uint32_t category = 3;  // 0 weapons, 1 armour, 2 accessories, 3 items
  std::int32_t order = 0;
  friend bool operator==(const Record&, const Record&) = default;
};

// The entries of id 103 with at least 19 values, sorted stably by (order, number).
std::vector<Record> records(const formats::CfgBin& table);

struct Texts {
  TextMap labels;    // bm_rrb
  TextMap headings;  // bm_rri
  TextMap pot;       // str_ren
  TextMap journal;   // str_jr
};
Texts load(const Assets& assets);

BookCatalogue catalogue(const std::vector<Record>& records, const Texts& texts, const party::PartyTables& tables,
                        const std::set<std::int32_t>& known, const std::set<std::int32_t>& made,
                        std::uint32_t alchemies);
BookCatalogue catalogue(const Assets& assets, const std::set<std::int32_t>& known, const std::set<std::int32_t>& made,
                        std::uint32_t alchemies);

}  // namespace lumo::town::almanac
