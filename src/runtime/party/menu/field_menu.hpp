// The menu the field opens with Menu or Start: a stack of pages over the
// party's snapshot (`MenuData`), moved through one frame of input at a time.
// The menu changes nothing itself: at most once a frame it hands a `Command`
// to the field, which carries it out, rebuilds the snapshot and may leave a
// line (`note`) shown until it is dismissed.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "runtime/input/input.hpp"
#include "runtime/party/menu/menu_data.hpp"

namespace lumo::party {

// The Zoom spell and the chimaera wing, which both ask for a place.
inline constexpr std::uint32_t ZOOM = 202;
inline constexpr std::uint32_t CHIMAERA_WING = 22019;
// The items used at once, without a target.
inline constexpr std::uint32_t HOLY_WATER = 22018;
inline constexpr std::uint32_t EVAC_BELL = 22256;
inline constexpr std::uint32_t ASTER_WHISTLE = 22257;
// The spell that opens the abbey's vocation change.
inline constexpr std::uint32_t VOCATION_SPELL = 215;
// Where the field inserts the story and profile rows into the Misc list.
inline constexpr std::size_t MISC_STORY = 5;
inline constexpr std::size_t MISC_PROFILE = 6;
// Rows of the Cheats page.
inline constexpr std::size_t CHEAT_SPEED = 0;
inline constexpr std::size_t CHEAT_EXP = 1;
inline constexpr std::size_t CHEAT_GOLD = 2;
inline constexpr std::size_t CHEAT_ENCOUNTERS = 3;
// The categories of the equipment slot row: weapon, shield, head, body, arms,
// legs, feet, accessory.
inline constexpr std::array<std::uint32_t, 8> SLOT_ORDER{0, 1, 4, 2, 5, 3, 6, 7};
// Row r of the attitude choice stands for attitude ATTITUDE_ORDER[(r + 1) mod 32].
inline constexpr std::array<std::uint8_t, 32> ATTITUDE_ORDER{0,  3,  2,  4,  5,  6,  7,  8,  9,  10, 11,
                                                             18, 12, 13, 14, 15, 16, 17, 19, 1,  20, 21,
                                                             22, 23, 24, 25, 26, 27, 28, 29, 30, 31};
// Equipment candidates shown on one grid page (four columns of four).
inline constexpr std::size_t GRID_PAGE = 16;

enum class PageKind : std::uint8_t {
  Main,
  ItemOwners,
  MemberPocket,  // a member's pocket (`Pocket` is the pocket type)
  BagGroups,
  BagGroup,
  Organise,
  ItemActions,
  UseTarget,
  TransferTarget,
  EquipMembers,
  Equipment,
  PieceActions,
  EquipTarget,
  StatusMembers,
  Status,
  SpellMembers,
  Spells,
  SpellTarget,
  ZoomPlaces,
  Misc,
  Story,
  Quests,
  Books,
  BookEntries,
  BookEntry,
  GiveItem,
  Titles,
  Attitudes,
  AttitudeChoice,
  Maps,
  MapActions,
  MapConfirm,
  System,
  QuitConfirm,
  Cheats,
};

// One page of the stack. The parameters a kind does not use stay at their
// defaults, so that two pages are equal when their kind and used parameters
// are; the cursor is not compared.
struct MenuPage {
  PageKind kind = PageKind::Main;
  std::uint32_t item = 0;            // item, spell or book entry
  std::optional<std::size_t> who{};  // member, source or caster
  std::uint32_t extra = 0;           // group, category, book, attitude slot or map index
  bool flag = false;                 // worn piece, or stopping a map
  std::size_t cursor = 0;

  friend bool operator==(const MenuPage& a, const MenuPage& b) {
    return a.kind == b.kind && a.item == b.item && a.who == b.who && a.extra == b.extra && a.flag == b.flag;
  }
};

namespace command {
struct Use {
  std::uint32_t item = 0;
  std::size_t target = 0;
  friend bool operator==(const Use&, const Use&) = default;
};
struct Cast {
  std::size_t caster = 0;
  std::uint32_t spell = 0;
  std::optional<std::size_t> target;
  friend bool operator==(const Cast&, const Cast&) = default;
};
struct Equip {
  std::size_t who = 0;
  std::uint32_t item = 0;
  friend bool operator==(const Equip&, const Equip&) = default;
};
struct Unequip {
  std::size_t who = 0;
  std::uint32_t category = 0;
  friend bool operator==(const Unequip&, const Unequip&) = default;
};
struct Save {
  friend bool operator==(const Save&, const Save&) = default;
};
struct Profile {
  friend bool operator==(const Profile&, const Profile&) = default;
};
struct Zoom {
  std::optional<std::size_t> caster;  // none: the chimaera wing
  std::optional<std::size_t> place;   // none: no place known
  friend bool operator==(const Zoom&, const Zoom&) = default;
};
struct UseNow {
  std::uint32_t item = 0;
  friend bool operator==(const UseNow&, const UseNow&) = default;
};
struct Discard {
  std::uint32_t item = 0;
  friend bool operator==(const Discard&, const Discard&) = default;
};
struct Transfer {
  std::uint32_t item = 0;
  std::optional<std::size_t> to;  // none: the bag
  friend bool operator==(const Transfer&, const Transfer&) = default;
};
struct Sort {
  bool by_name = false;
  friend bool operator==(const Sort&, const Sort&) = default;
};
struct Swap {
  std::uint32_t a = 0;
  std::uint32_t b = 0;
  friend bool operator==(const Swap&, const Swap&) = default;
};
struct HealAll {
  friend bool operator==(const HealAll&, const HealAll&) = default;
};
struct Online {
  friend bool operator==(const Online&, const Online&) = default;
};
struct Skills {
  friend bool operator==(const Skills&, const Skills&) = default;
};
struct Give {
  std::optional<std::uint32_t> item;  // none: nothing given
  friend bool operator==(const Give&, const Give&) = default;
};
struct WearTitle {
  std::size_t index = 0;  // 0: the vocation's title
  friend bool operator==(const WearTitle&, const WearTitle&) = default;
};
struct Attitudes {
  std::array<std::uint8_t, 7> slots{};
  friend bool operator==(const Attitudes&, const Attitudes&) = default;
};
struct ChooseMap {
  std::size_t index = 0;
  friend bool operator==(const ChooseMap&, const ChooseMap&) = default;
};
struct StopMap {
  friend bool operator==(const StopMap&, const StopMap&) = default;
};
struct Quit {
  friend bool operator==(const Quit&, const Quit&) = default;
};
struct Cheat {
  std::size_t row = 0;
  std::int32_t dir = 1;
  friend bool operator==(const Cheat&, const Cheat&) = default;
};
struct DiscardMap {
  std::size_t index = 0;
  friend bool operator==(const DiscardMap&, const DiscardMap&) = default;
};
struct SortMaps {
  friend bool operator==(const SortMaps&, const SortMaps&) = default;
};
}  // namespace command

using Command = std::variant<command::Use, command::Cast, command::Equip, command::Unequip, command::Save,
                             command::Profile, command::Zoom, command::UseNow, command::Discard, command::Transfer,
                             command::Sort, command::Swap, command::HealAll, command::Online, command::Skills,
                             command::Give, command::WearTitle, command::Attitudes, command::ChooseMap,
                             command::StopMap, command::Quit, command::Cheat, command::DiscardMap, command::SortMaps>;

struct MenuRow {
  std::string text;
  bool enabled = true;
  friend bool operator==(const MenuRow&, const MenuRow&) = default;
};

// One row of a member's card: a worn piece's name ("—" for an empty slot)
// and its icon.
struct DetailRow {
  std::string label;
  std::optional<ItemIcon> icon;
  friend bool operator==(const DetailRow&, const DetailRow&) = default;
};

// The card Map (or the Details action) opens on a row. A card with rows is
// a member's, in two panes: its lines on the left, its eight worn pieces on
// the right, and under the lines a footer, a text and a number.
struct Details {
  std::string title;
  std::vector<std::string> lines;
  std::vector<DetailRow> rows;  // by category
  std::string footer;
  std::uint32_t footer_number = 0;
  std::optional<ItemIcon> icon;
  std::optional<std::uint32_t> count;
  std::optional<std::pair<std::int32_t, std::int32_t>> power;  // attack, defense
  std::optional<MapCardFace> map;                              // a treasure map's card
  friend bool operator==(const Details&, const Details&) = default;
};

// One entry of the equipment screen's candidate list.
struct Candidate {
  std::uint32_t item = 0;
  bool worn = false;
  const MenuItem* piece = nullptr;
};

// The worn piece of member `m` in category `c`, then the bag's pieces of that
// category in order `order` (0 bag order, 1 by id, 2 by lower-cased name, 3
// those `m` may wear first; stable).
std::vector<Candidate> equipment_candidates(const MenuData& data, std::size_t m, std::uint32_t c, std::uint32_t order);

// One item of the equipment screen's grid.
struct GridItem {
  std::optional<ItemIcon> icon;
  bool equipped = false;  // the worn piece
  bool usable = true;     // worn, or the member may wear it
  friend bool operator==(const GridItem&, const GridItem&) = default;
};

struct EquipView {
  std::string member;
  std::uint32_t level = 0;
  std::string slot_label;
  std::size_t slot = 0;
  std::uint32_t order = 0;
  bool on_slots = true;
  std::vector<std::string> candidates;
  std::size_t page = 0;
  std::size_t place = 0;
  std::size_t pages = 1;
  std::optional<std::string> piece;
  std::optional<ItemIcon> icon;
  std::vector<std::string> comparison;   // two lines for a bag piece
  std::optional<std::size_t> move_mark;  // place on the shown page of the piece being moved
  std::vector<GridItem> grid;            // the candidates of the shown page
  std::size_t total = 0;                 // candidates in all
  std::vector<std::string> about;        // the comparison lines, else the piece's own lines
  bool actions_open = false;             // the piece's action list is the view's entries
};

struct AttitudeView {
  std::string title;
  std::array<std::pair<std::string, std::string>, 7> slots;
  std::string confirm;
  std::size_t cursor = 0;
  std::vector<MenuRow> choices;  // while the choice is open
  std::optional<std::size_t> choice_cursor;
};

// What the screen shows; it owns its texts.
struct MenuView {
  std::vector<MenuRow> entries;
  std::size_t cursor = 0;
  std::optional<std::vector<std::string>> panel;
  std::optional<std::string> title;
  std::vector<MenuRow> rubrics;
  std::optional<std::size_t> rubric;
  std::optional<Details> details;
  bool can_detail = false;
  std::optional<EquipView> equip;
  std::optional<AttitudeView> attitudes;
  std::optional<StoryPage> story;
};

struct MenuUpdate {
  bool open = true;
  std::optional<Command> command;
};

// The rectangle where the field draws the member's figure while the
// equipment screen is open.
struct Rect {
  std::int32_t x = 0;
  std::int32_t y = 0;
  std::int32_t w = 0;
  std::int32_t h = 0;
  friend bool operator==(const Rect&, const Rect&) = default;
};
// The right third of the window, below the title band and above the bottom
// tenth; never negative.
Rect equip_preview_rect(std::int32_t width, std::int32_t height);

class FieldMenu {
 public:
  static FieldMenu make();
  static FieldMenu giving();
  static FieldMenu story();

  // One frame. `open` false: the field closes the menu (and still carries out
  // a returned `Give`, `Quit` or `Online`).
  MenuUpdate update(const input::Input& in, const MenuData& data);
  MenuView view(const MenuData& data) const;
  // The member of the nearest equipment page and the bag piece under the grid cursor.
  std::optional<std::pair<std::size_t, std::optional<std::uint32_t>>> equip_preview(const MenuData& data) const;
  // The rows of the top page and whether each can be chosen.
  std::vector<MenuRow> rows(const MenuData& data) const;

  std::optional<std::size_t> source;  // the member whose pocket holds the command's item
  std::vector<MenuPage> pages;
  std::vector<MenuBook> books;
  std::optional<std::string> note;
  std::optional<Details> details;
  std::size_t slot = 0;
  std::uint32_t order = 0;
  bool on_slots = true;
  bool moving = false;
  std::uint32_t moving_item = 0;
  std::array<std::uint8_t, 7> edited_slots{};

 private:
  const MenuPage& top() const;
  MenuPage& top();
  std::vector<MenuRow> rows_of(const MenuPage& page, const MenuData& data) const;
  std::optional<Details> card(const MenuPage& page, const MenuData& data) const;
  MenuUpdate confirm(const MenuData& data);
  const MenuPage* nearest_equipment() const;
  // The candidates of member `m` for the current slot and order, computed
  // once within one call of `update` or `view` (the rows are asked for
  // several times a frame).
  const std::vector<Candidate>& candidates(const MenuData& data, std::size_t m) const;

  struct Memo {
    const MenuData* data = nullptr;
    std::size_t member = 0;
    std::uint32_t category = 0;
    std::uint32_t order = 0;
    std::vector<Candidate> list;
  };
  mutable std::optional<Memo> memo_;
  mutable bool memo_on_ = false;
  friend struct MemoScope;
};

}  // namespace lumo::party
