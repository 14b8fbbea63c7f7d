/*
 * Turns treasure maps into the strings a menu page shows. map_texts gathers the level label, the
 * menu texts and the grotto tables into one bundle, which the title, card and details functions
 * then only read. The title feeds the card, and the card feeds the detail lines and the two
 * messages, so a change to the name or level text reaches all of them. Where tables or texts are
 * missing, these functions give shorter or empty output and report no error.
 */
#include "runtime/grotto/map_pages.hpp"

#include <algorithm>

#include <fmt/format.h>

#include "config/tr.hpp"
#include "runtime/assets.hpp"
#include "runtime/battle/data/data.hpp"
#include "runtime/grotto/grotto_info.hpp"
#include "runtime/map/message.hpp"
#include "runtime/text/layout.hpp"

namespace lumo::grotto {
namespace {

constexpr std::uint32_t kLevelLabel = 1011;
constexpr std::uint32_t kNoTablesName = 69;  // and legend names from 69 + quality
constexpr std::uint32_t kMenuItemsFirst = 1000;
constexpr std::uint32_t kMenuItemsLast = 1013;
// Item 1000 gives text 69 and item 1013 text 82. The legend fallback reads 69 + quality from the
// same run of texts, so both constants must change together.
constexpr std::uint32_t kMenuItemsText = 931;  // item − 931 names items 1000 to 1013
constexpr std::string_view kMenuTexts = "data/bin/menu/tm_st.gp2/tm_st_<LG>.bin";
constexpr std::string_view kMessages = "data/bin/menu/tm_12.gp2/tm_12_<LG>.bin";

// An unknown id gives an empty string, so a missing text shows as a blank name.
std::string text_of(const std::unordered_map<std::uint32_t, std::string>& texts, std::uint32_t id) {
  const auto it = texts.find(id);
  return it == texts.end() ? std::string() : text::clean(it->second);
}

// For a legendary map, quality holds the legend's id. The pointer leads into the tables' own
// vector and is valid only while those tables live; null means that no legend has this id.
const LegendEntry* legend_of(const Tables& tables, const TreasureMap& map) {
  const auto it = std::ranges::find_if(tables.legends, [&](const LegendEntry& l) { return l.id == map.quality; });
  return it == tables.legends.end() ? nullptr : &*it;
}

// The search resumes behind the inserted text, so a replacement that contains the pattern is not
// matched again. An empty pattern would match at each position and never end, hence the early
// return.
void replace_all(std::string& text, std::string_view from, std::string_view to) {
  if (from.empty()) return;
  for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
}

// The name goes in before the text is split into pages, so it is laid out with the rest. The pages
// are then joined by single spaces into one running text.
std::string page_text(std::string text, std::string_view name, std::string_view hero) {
  replace_all(text, "<NAME>", name);
  replace_all(text, "\u201C ", "\u201C");
  std::string out;
  for (const std::string& page : map::npc::pages(text, hero)) {
    if (!out.empty()) out += ' ';
    out += page;
  }
  return out;
}

}  // namespace

MapTexts map_texts(const Assets& assets, std::shared_ptr<const Tables> tables, std::string_view lang) {
  MapTexts out;
  const auto standard = battle::data::numbered_texts(assets, "data/bin/strstd.gp2/strstd_<LG>.nat");
  const auto label = standard.find(kLevelLabel);
  out.level_label = label != standard.end() ? label->second : std::string(config::tr("Niv. "));
  if (auto texts = assets.texts(kMenuTexts)) out.texts = std::move(*texts);
  // Tables passed in by the caller are shared as they are, and lang matters only when none were
  // given. A failed load leaves the pointer null, which the functions below test for.
  if (!tables) {
    if (auto loaded = Tables::load(assets, lang)) tables = std::make_shared<const Tables>(std::move(*loaded));
  }
  out.tables = std::move(tables);
  return out;
}

MapTitle treasure_map_title(const MapTexts& texts, const TreasureMap& map) {
  MapTitle out;
  // Tested before the kind, so without tables a legendary map also gets this general name and
  // level 0.
  if (!texts.tables) {
    out.name = text_of(texts.texts, kNoTablesName);
  } else if (map.kind == 2) {
    const LegendEntry* legend = legend_of(*texts.tables, map);
    // With no legend entry, quality 5 reads text 74.
    out.name = legend != nullptr ? legend->title : text_of(texts.texts, map.quality + kNoTablesName);
    out.level = std::max<std::uint8_t>(map.legend_level, 1);
  } else {
    const GrottoInfo info = grotto_info(*texts.tables, map);
    out.name = info.name;
    out.level = info.level;
  }
  // fmt writes a std::uint8_t as a number, not as a character, so the level needs no cast.
  out.level_text = fmt::format("{}{}", texts.level_label, out.level);
  return out;
}

std::string treasure_map_name(const MapTexts& texts, const TreasureMap& map) {
  const MapTitle title = treasure_map_title(texts, map);
  return fmt::format("{} {}", title.name, title.level_text);
}

MapCard treasure_map_card(const Assets& assets, const MapTexts& texts, const TreasureMap& map,
                          const std::map<std::uint32_t, std::string>& item_names) {
  MapCard card;
  MapTitle title = treasure_map_title(texts, map);
  card.name = std::move(title.name);
  card.level_text = std::move(title.level_text);
  // Stays all zero when the tables, the legend or its level rows are not found; the loop below
  // then skips each slot as item 0.
  TreasureSlots loot{};
  if (texts.tables) {
    if (map.kind != 2) {
      loot = grotto_info(*texts.tables, map).boss_loot;
    } else if (const LegendEntry* legend = legend_of(*texts.tables, map)) {
      // The legend's own level row, that of level 99 above it, picks the treasures.
      if (const auto params = grotto_params(assets, legend->params)) {
        if (const auto info = legend_info(*texts.tables, map, *params)) loot = info->boss_loot;
      }
    }
  }
  // The card's list is of treasures recovered: a boss's slot k shows once
  // its bit 2 + k of the taken loot is set (a legendary win may set bit 0
  // for all of them), not before the grotto was even entered.
  for (std::size_t k = 0; k < loot.size(); ++k) {
    const Treasure& t = loot[k];
    // A loot_taken of 20 has bits 2 and 4 set and shows slots 0 and 2. On a legendary map a value
    // of 1 is enough to show each filled slot.
    const bool taken = (map.loot_taken >> (2U + k) & 1U) != 0 || (map.kind == 2 && (map.loot_taken & 1U) != 0);
    if (t.item == 0 || !taken) continue;
    std::string name;
    // These items are named by the menu texts, the others by item_names: item 1005 reads text 74.
    // An item found in neither is still listed, with an empty name.
    if (t.item >= kMenuItemsFirst && t.item <= kMenuItemsLast) {
      name = text_of(texts.texts, t.item - kMenuItemsText);
    } else if (const auto it = item_names.find(t.item); it != item_names.end()) {
      name = text::clean(it->second);
    }
    card.treasures.emplace_back(std::move(name), fmt::format("{}", t.chance));
  }
  // A legendary map's seed holds the fewest turns of its boss fight.
  card.shows_turns = map.kind == 2 && map.seed >= 1 && map.seed <= 999;
  // Copied for each kind of map, so it is a turn count only when shows_turns is set.
  card.turns = map.seed;
  // Locations count from 1 and spots from 0, so location 1 takes spots[0]. Location 0 or one past
  // the list leaves the card without a picture.
  if (texts.tables && map.location >= 1 && map.location <= texts.tables->spots.size()) {
    card.picture = fmt::format("data/pack_crv/minimapt.gp2/{}.pac", texts.tables->spots[map.location - 1U].code);
  }
  card.discoverer = map.discoverer;
  card.conqueror = map.conqueror;
  return card;
}

std::pair<std::string, std::string> treasure_map_text(const Assets& assets, std::int32_t id, std::string_view name,
                                                      std::string_view hero) {
  std::string text;
  // A negative id, a missing table or an unknown id leaves the text empty, and both results are
  // then empty or built from nothing.
  if (const auto table = assets.texts(kMessages); table && id >= 0) {
    if (const auto it = table->find(static_cast<std::uint32_t>(id)); it != table->end()) text = it->second;
  }
  // Renamed to the tag that page_text fills with the map's name.
  replace_all(text, "<tmap_sec1>", "<NAME>");
  for (const std::string_view tag : {"<tmap_sec2>", "<tmap_sec3>", "<str_5>", "<str_9>"}) replace_all(text, tag, "");
  constexpr std::string_view kYesNo = "<YESNO>";
  // Splits the question from its reply: "Go?<YESNO><YES>Fine.<NO>Bye." passes on "Go?" and
  // "Fine.", and the part from <NO> onwards is dropped.
  const std::size_t ask = text.find(kYesNo);
  if (ask == std::string::npos) return {page_text(std::move(text), name, hero), std::string()};
  std::string answer = text.substr(ask + kYesNo.size());
  if (const std::size_t no = answer.find("<NO>"); no != std::string::npos) answer.resize(no);
  replace_all(answer, "<YES>", "");
  return {page_text(text.substr(0, ask), name, hero), page_text(std::move(answer), name, hero)};
}

void treasure_map_details(const Assets& assets, const MapTexts& texts,
                          const std::map<std::uint32_t, std::string>& item_names, std::span<const TreasureMap> maps,
                          std::string_view hero, std::vector<MapEntry>& out) {
  for (const TreasureMap& map : maps) {
    MapEntry e;
    e.card = treasure_map_card(assets, texts, map, item_names);
    const MapCard& card = e.card;
    e.lines.push_back(card.level_text);
    // Legendary maps have no floors line, and without tables the count cannot be worked out.
    if (map.kind != 2 && texts.tables) {
      e.lines.push_back(
          config::format_named(config::tr("Étages : {floors}"), {{"floors", grotto_info(*texts.tables, map).floors}}));
    }
    e.lines.push_back(config::format_named(config::tr("Découverte : {name}"), {{"name", card.discoverer}}));
    e.lines.push_back(config::format_named(config::tr("Conquête : {name}"), {{"name", card.conqueror}}));
    if (card.shows_turns) {
      e.lines.push_back(config::format_named(config::tr("Nb mini de tours : {turns}"), {{"turns", card.turns}}));
    }
    if (!card.treasures.empty()) {
      e.lines.emplace_back(config::tr("Trésors récupérés :"));
      // The chance as the interface writes a percentage ("50 %" in French, "50%" in English).
      for (const auto& [name, percent] : card.treasures)
        e.lines.push_back(
            fmt::format("  {}  {}", name, config::format_named(config::tr("{percent} %"), {{"percent", percent}})));
    }
    // One space here, as in treasure_map_name, but two in the entry's title below.
    const std::string full = fmt::format("{} {}", card.name, card.level_text);
    e.message_14 = treasure_map_text(assets, 14, full, hero).first;
    e.message_7 = treasure_map_text(assets, 7, full, hero).first;
    e.title = fmt::format("{}  {}", card.name, card.level_text);
    e.chosen = map.chosen;
    e.state = map.state;
    out.push_back(std::move(e));
  }
}

}  // namespace lumo::grotto
