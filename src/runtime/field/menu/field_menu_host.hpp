// The field menu in the running field: Menu or Start opens it from free
// exploration, the field pauses while it is open and lends it a snapshot of
// the party (`MenuData`), rebuilt after every command; the commands it hands
// back are carried out here on the field's own records. Nothing a command
// moves is created or lost: a piece taken off goes to the bag or a pocket,
// and a command that would find no room for it is refused first.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/field/game/field.hpp"
#include "runtime/field/menu/field_menu_maps.hpp"
#include "runtime/field/menu/profile.hpp"
#include "runtime/field/talk/field_talk.hpp"
#include "runtime/input/input.hpp"
#include "runtime/map/treasure.hpp"
#include "runtime/party/gear/item_data.hpp"
#include "runtime/party/menu/field_menu.hpp"
#include "runtime/party/menu/menu_data.hpp"
#include "runtime/party/menu/skill_menu.hpp"
#include "runtime/party/menu/titles.hpp"
#include "runtime/scene/quest_entry.hpp"
#include "runtime/town/bestiary.hpp"
#include "runtime/town/book.hpp"

namespace lumo::field {

// The open menu and what it shows.
struct MenuHost {
  std::optional<party::FieldMenu> menu;
  std::optional<party::MenuData> data;
  // The titles table, read at the first opening that needs it, and the news
  // of titles earned, waiting for the field to be free.
  std::optional<party::TitleTable> titles;
  std::vector<std::string> title_news;
  // The skill-point screen opened from the menu, over it until it is done.
  std::optional<party::SkillMenu> skills;
  // The map list's order, a map waiting for room, the grotto code and the
  // card editor's request.
  MenuRecords records;
  // The monster book's entries, read at the first opening.
  std::optional<std::vector<town::bestiary::Entry>> bestiary;
  // The visiting-card editor the Profile command opened, over the menu until it is done.
  std::optional<Profile> profile;
  // The Online command asked for the portal counter, which the field opens once the menu has closed.
  bool portal_asked = false;
  // The editor was opened by the guest-room keeper, not by a command: the menu closes with it.
  bool editor_only = false;
  bool open() const { return menu.has_value(); }
};

// What the screen shows of the open menu: the skill-point screen as a page
// of the menu while it is open, else the menu's own view. Needs an open menu
// with its data.
party::MenuView menu_view_of(const MenuHost& host);

// What the commands reach besides the field: the party's tables, the
// field's one generator and where a save writes the journal.
struct MenuKit {
  const party::PartyTables& tables;
  map::treasure::Rng& rng;
  const JournalWriter& write_journal;
  // The titles table, when read: the titles a member may wear.
  const std::optional<party::TitleTable>* titles = nullptr;
  // The map commands' and the Profile command's records; none: the map list
  // is taken as it is and nothing else is kept.
  MenuRecords* records = nullptr;
  // The field's talk, through which the story's records of a closed giving
  // window run and are carried out; none: they do not run.
  FieldTalk* talk = nullptr;
};

// The snapshot of the party, the bag, the gold and the menu's texts; the
// wearable titles come from `titles` when it is given and read.
party::MenuData menu_data(const Field& field, const party::PartyTables& tables,
                          const std::optional<party::TitleTable>* titles = nullptr,
                          const MenuRecords* records = nullptr);

// One frame of the menu loop. Closed: Menu or Start opens it (the menu
// sound plays) and the frame is taken; with `start_waits` Start does not,
// the field first asks Confirm (Enter presses both, see open_main_menu).
// Open: the frame's input moves the menu, its command is carried out and
// the snapshot rebuilt; closing gives the field back at the next frame.
// False when nothing is open and nothing opened: free exploration goes on.
bool update_menu(MenuHost& host, Field& field, const MenuKit& kit, const input::Input& in, bool start_waits = false);
// Opens the menu on its main page, as Menu or Start does; nothing when the
// menu is open. The field opens it so after a frame in which Enter, bound to
// both Confirm and Start, found nothing for Confirm to do.
void open_main_menu(MenuHost& host, Field& field, const MenuKit& kit);
// Opens the menu on its story page ("the story so far"), as a tap of Run
// does; nothing when the menu is open.
void open_story_page(MenuHost& host, Field& field, const MenuKit& kit);
// Opens the menu on the treasure-map list, where a received map waits for
// room; nothing when the menu is open.
void open_maps_page(MenuHost& host, Field& field, const MenuKit& kit);

// The visiting-card editor on the player's own card (or the default card of
// the hero's sex), opened over a menu that closes with it.
void open_card_editor(MenuHost& host, Field& field, const MenuKit& kit);

// Carries out one command for the member whose pocket holds the command's
// item (`source`; none: the bag). Gives the line the menu shows.
std::optional<std::string> menu_command(Field& field, const MenuKit& kit, std::optional<std::size_t> source,
                                        const party::Command& command);

// The hero (0) or companion k (k) as a fighter; past the party, the hero.
battle::Fighter member_fighter(const Field& field, const party::PartyTables& tables, std::size_t who);

// What the title scripts read of the party. It also counts every item the
// party holds or wears as discovered.
party::TitleFacts title_facts(Field& field, const party::PartyTables& tables);

// Judges the titles of a kind of occasion ("title_btl", "title_skl",
// "title_gyalel") and awards them; the news lines to show, in order. The
// titles table is read into `titles` when it is not yet.
std::vector<std::string> judge_field_titles(Field& field, const party::PartyTables& tables,
                                            std::optional<party::TitleTable>& titles, std::string_view kind);

// Judges the titles of each kind a battle asked for, in order, with the
// host's titles table; their news joins the host's.
void judge_due_titles(MenuHost& host, Field& field, const party::PartyTables& tables,
                      const std::vector<std::string>& kinds);

// A book of the town's catalogues as the menu's books page shows it: one
// entry a page, one line a row, a row not yet seen shown disabled.
party::MenuBook menu_book(const town::BookCatalogue& catalogue);

// The quest journal: one (name, text) per logged quest that has texts, the
// text of its progress (else its offer) worded with its counters.
std::vector<party::Quest> quest_journal(const Assets& assets, std::span<const scene::QuestEntry> log);

// The attitudes known from the story's global flags: bit e - 1 for attitude e.
std::uint32_t known_attitudes(const std::set<std::int32_t>& global);

// Opens a message window with the waiting title news, one page a line,
// when nothing else is shown; true when it did.
bool show_title_news(MenuHost& host, Talk& talk, std::string_view hero);

// The spells a member may cast from the menu: those usable outside battle.
bool menu_spell(const battle::data::Action& action);
// The actions member `who` knows, as its sheet lists them: its fighter's
// spells, then (the hero alone) those the story taught, every Zoom brought to
// the front, then the field actions of the skill panels it has learned.
std::vector<std::uint32_t> known_actions(const Field& field, const party::PartyTables& tables, std::size_t who,
                                         const battle::Fighter& f);

}  // namespace lumo::field
