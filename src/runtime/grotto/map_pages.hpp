// The words of the field menu's treasure-map page: each map's title and level,
// its full name, the card of the details panel (floors, discoverer,
// conqueror, fewest turns, treasures), the location picture's path, and the
// page's two game messages with the map's name in them.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "runtime/grotto/grotto_tables.hpp"
#include "runtime/grotto/treasure_map.hpp"

namespace lumo {
class Assets;
}

namespace lumo::grotto {

// The menu texts of the page, read once and kept by the caller while the page
// is shown: every name and card is built from them.
struct MapTexts {
  std::string level_label;  // put before a level
  std::unordered_map<std::uint32_t, std::string> texts;
  std::shared_ptr<const Tables> tables;  // none without grotto tables
};

// The text ids of the labels of sort orders 0, 1 and 2.
inline constexpr std::array<std::uint32_t, 3> SORT_LABELS{5, 6, 17};

struct MapTitle {
  std::string name;
  std::string level_text;  // the label and the level, nothing between
  std::uint8_t level = 0;
  friend bool operator==(const MapTitle&, const MapTitle&) = default;
};

struct MapCard {
  std::string name;
  std::string level_text;
  std::string discoverer;
  std::string conqueror;
  std::vector<std::pair<std::string, std::string>> treasures;  // (name, percent), at most three
  std::optional<std::string> picture;
  bool shows_turns = false;
  std::int32_t turns = 0;
};

struct MapEntry {
  std::string title;  // name and level text, two spaces between
  std::vector<std::string> lines;
  MapCard card;
  std::string message_14;
  std::string message_7;
  bool chosen = false;
  std::uint8_t state = 0;
};

// The menu texts in the interface language, with `tables` (the field's when it
// holds them) or, when none is given, tables read now and not kept.
MapTexts map_texts(const Assets& assets, std::shared_ptr<const Tables> tables, std::string_view lang);

MapTitle treasure_map_title(const MapTexts& texts, const TreasureMap& map);
// "{name} {level text}": the name the field's messages and the guests' register use.
std::string treasure_map_name(const MapTexts& texts, const TreasureMap& map);
MapCard treasure_map_card(const Assets& assets, const MapTexts& texts, const TreasureMap& map,
                          const std::map<std::uint32_t, std::string>& item_names);
// Message `id` of the page's message table with the map's name: the text and,
// when it asks yes or no, the answer's text.
std::pair<std::string, std::string> treasure_map_text(const Assets& assets, std::int32_t id, std::string_view name,
                                                      std::string_view hero);
// Appends one entry per map, in list order.
void treasure_map_details(const Assets& assets, const MapTexts& texts,
                          const std::map<std::uint32_t, std::string>& item_names, std::span<const TreasureMap> maps,
                          std::string_view hero, std::vector<MapEntry>& out);

}  // namespace lumo::grotto
