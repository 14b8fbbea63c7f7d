// What the field lends the field menu each frame: a plain snapshot of the
// party, the bag and every label the menu shows, rebuilt by the field after
// each command. The menu keeps no copy of it.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace lumo::party {

// The look of a piece: a letter and a model number.
struct ItemIcon {
  std::string letter;
  std::uint32_t model = 0;
  friend bool operator==(const ItemIcon&, const ItemIcon&) = default;
};

struct MenuItem {
  std::uint32_t id = 0;
  std::string name;
  std::uint32_t count = 1;
  std::uint32_t category = 8;  // 0-7 equipment by slot, 8 common item, 9 important item
  std::uint32_t wear = 0;      // bit n: member n may wear it now
  std::int32_t attack = 0;
  std::int32_t defense = 0;
  std::vector<std::string> about;
  std::optional<ItemIcon> icon;
  friend bool operator==(const MenuItem&, const MenuItem&) = default;

  // Whether member `who` may wear the piece (members past 31 may not).
  bool wearable_by(std::size_t who) const { return who < 32 && ((wear >> who) & 1U) != 0; }
};

struct MenuSpell {
  std::uint32_t number = 0;
  std::string name;
  std::int32_t mp = 0;
  std::uint32_t reach = 0;  // 2: one member
  friend bool operator==(const MenuSpell&, const MenuSpell&) = default;
};

struct MenuMember {
  std::string name;
  std::int32_t hp = 0;
  std::int32_t max_hp = 0;
  std::int32_t mp = 0;
  std::int32_t max_mp = 0;
  std::uint32_t level = 0;
  std::vector<std::string> stats;
  std::vector<std::string> details;
  std::vector<MenuSpell> spells;
  std::vector<std::vector<std::string>> spell_about;  // per spell
  std::array<std::optional<MenuItem>, 8> worn;        // by category
  std::int32_t attack = 0;
  std::int32_t defense = 0;
  std::vector<MenuItem> pocket;
};

struct MenuLabels {
  std::string bag;
  std::array<std::string, 3> groups;
  std::string maps, organise, by_type, by_name, to_whom, items, equip, move_to, discard, remove, cancel, transfer,
      nothing, attack, defense;
};

struct AttitudeData {
  std::string title;
  std::vector<std::string> directions;  // the slots 0, 2, 1, 3 that have one, in that order
  std::string confirm;
  std::array<std::string, 32> names;
  std::string unknown;
  std::uint32_t known = 0;  // bit e - 1: attitude e is known
  std::array<std::uint8_t, 7> slots{};
};

struct Quest {
  std::string name;
  std::string progress;
};

// One line of a book entry, with the help shown while the cursor is on it.
struct BookLine {
  std::string text;
  bool enabled = true;
  std::vector<std::string> help;
};

struct BookEntryRow {
  std::string text;
  std::optional<std::string> second;
  std::vector<BookLine> lines;
};

// A catalogue shown by the books page (the bestiary, the titles, the almanac).
struct MenuBook {
  std::string title;
  std::vector<std::string> lead;
  std::vector<BookEntryRow> entries;
};

// The full-screen card of a treasure map: its location picture, its name and
// level, the fewest turns of a legendary boss, up to three treasures (name,
// percent) and who discovered and conquered it.
struct MapCardFace {
  std::optional<std::string> picture;  // the picture's file
  std::string name;
  std::string second;
  std::optional<std::int32_t> number;
  std::vector<std::pair<std::string, std::string>> rows;
  std::array<std::string, 2> texts;
  friend bool operator==(const MapCardFace&, const MapCardFace&) = default;
};

struct TreasureMapRow {
  std::string mark;
  std::string name;
  bool followed = false;
  std::vector<std::string> details;
  MapCardFace card;
  // The questions asked before stopping to follow it and before throwing it away.
  std::string stop_question, discard_question;
};

struct MapTexts {
  std::string title;
  std::optional<std::string> count;  // shown after the title
  std::string follow, stop, discard, details, cancel;
  std::string stop_question, discard_question;
  std::optional<std::string> refusal;  // a received map waits for a free place
};

struct StoryPage {
  std::string summary;
  std::string place;
};

struct MenuData {
  std::vector<MenuMember> members;  // the hero first
  std::vector<MenuItem> bag;
  std::uint32_t gold = 0;
  std::vector<std::string> entries;  // the six rubrics of the main page
  std::array<std::string, 8> slots;  // slot labels by category
  std::vector<std::string> zoom;     // known zoom places
  std::string zoom_title;
  std::array<std::string, 5> item_actions;  // use, transfer, discard, details, cancel
  std::array<std::string, 8> misc;
  std::vector<std::string> misc_help;
  std::vector<std::string> titles;        // the vocation's title, then the earned ones
  std::optional<std::size_t> worn_title;  // index into `titles`
  std::vector<Quest> quests;
  MenuLabels labels;
  AttitudeData attitudes;
  std::vector<TreasureMapRow> maps;
  MapTexts map_texts;
  StoryPage story;
  std::array<std::uint32_t, 4> cheats{1, 1, 1, 0};  // speed, experience, gold (1-4), encounters (0-2)
  bool online = false;

  // The item `id` of member `source`'s pocket, else of the bag; none when absent.
  const MenuItem* item(std::optional<std::size_t> source, std::uint32_t id) const;
};

}  // namespace lumo::party
