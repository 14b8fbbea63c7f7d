// The monster book: defeats counted by species, the book's entries built
// once from the cartridge's monster tables, and the catalogue the field
// menu shows.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "runtime/assets.hpp"
#include "runtime/party/accolades.hpp"
#include "runtime/town/book.hpp"
#include "runtime/town/service.hpp"

namespace lumo::town::bestiary {

// Adds a battle's defeats of a species, saturating at the 32-bit maximum.
void record(party::Book& book, std::uint32_t species, std::uint32_t count);

struct Loot {
  std::string item;
  bool show_chance = false;
  std::uint32_t denominator = 0;
  friend bool operator==(const Loot&, const Loot&) = default;
};

struct Entry {
  std::string name;
  std::vector<std::string> description;
  std::optional<Loot> loot;
  std::optional<Loot> rare_loot;
  std::uint32_t number = 0;  // the book number
  std::uint32_t hp = 0, mp = 0, attack = 0, defense = 0, agility = 0, exp = 0, gold = 0;
  std::vector<std::uint32_t> species;  // every species of this book number, ascending
  std::uint32_t family = 0;
  friend bool operator==(const Entry&, const Entry&) = default;
};

// The entries by ascending book number; empty when a monster table is
// missing or malformed.
std::vector<Entry> entries(const Assets& assets);

// The lines of an entry's page.
std::vector<std::string> entry_page(const Entry& entry, std::uint32_t defeated);

using Row = BookRow;
using Page = BookPage;
using Catalogue = BookCatalogue;

// labels: bm_sml (row rule, cleaned); texts: str_sml (numbered).
Catalogue catalogue(const TextMap& labels, const TextMap& texts, const std::vector<Entry>& entries,
                    const party::Book& book);
Catalogue catalogue(const Assets& assets, const std::vector<Entry>& entries, const party::Book& book);

}  // namespace lumo::town::bestiary
