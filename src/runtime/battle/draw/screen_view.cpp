/*
 * Turns one reading of the battle into plain copied data for the drawing. screen_view takes a
 * single View, copies the camera and message lines, walks the party for its status lines and
 * places, has panels fill the menu, list or question that the phase calls for, and ends with the
 * floating numbers and the foes. The small helpers build rows from numbered labels with fallbacks
 * or from finished names. The battle is read through const references and nothing is kept between
 * calls, so each result is built afresh.
 */
#include "runtime/battle/draw/screen_view.hpp"

#include <cstdlib>

#include <fmt/format.h>

#include "config/language.hpp"
#include "config/tr.hpp"
#include "runtime/battle/flow/menus.hpp"
#include "runtime/battle/rules/tactics.hpp"
#include "runtime/text/layout.hpp"

namespace lumo::battle {

namespace {

// Each row gives the battle the label's number along with its fallback wording. Rows start out
// enabled, and a caller that must grey some out does so afterwards, as command_panel does. The
// cursor is stored as given, without a check against the row count.
template <std::size_t N>
Panel labels_panel(const Battle& battle, const std::array<MenuLabel, N>& labels, std::size_t cursor) {
  Panel p;
  for (const MenuLabel& l : labels) p.entries.push_back({battle.label(l.number, l.fallback), {}, true});
  p.cursor = cursor;
  return p;
}

// Takes the names by value so that their strings can be moved into the rows instead of copied
// again.
Panel names_panel(std::vector<std::string> names, std::size_t cursor) {
  Panel p;
  for (std::string& n : names) p.entries.push_back({std::move(n), {}, true});
  p.cursor = cursor;
  return p;
}

std::string team_title() { return std::string(config::tr("Équipe")); }

// The commander's menu; a commander without a name gives no title.
Panel command_panel(const Battle& battle, const View& v) {
  Panel p = labels_panel(battle, COMMAND_LABELS, battle.command_cursor());
  // Row i is checked as command i, so COMMAND_LABELS must keep the order of the indices
  // command_enabled takes. A disabled command keeps its row, so the cursor still matches the rows.
  for (std::size_t i = 0; i < p.entries.size(); ++i) p.entries[i].enabled = battle.command_enabled(i);
  if (!v.title.empty()) p.title = v.title;
  return p;
}

std::string fighter_name(const Battle& battle, const Who& who) {
  // A fighter without a record gives an empty name, so callers still get one row per member and
  // their cursors stay aligned.
  const Fighter* f = battle.core().member(who);
  return f != nullptr ? text::clean(f->name) : std::string();
}

// "Toute l'équipe", then each companion, with its tactic when asked.
std::vector<std::string> member_labels(const Battle& battle, bool with_tactics) {
  // The whole party takes row 0, so companion i is on row i + 1; a cursor over these rows counts
  // the same way.
  std::vector<std::string> out{battle.label(WHOLE_PARTY_LABEL.number, WHOLE_PARTY_LABEL.fallback)};
  // French sets a space before the colon, the other languages do not.
  const std::string separator =
      config::current_language() == static_cast<std::uint8_t>(config::Lang::Fr) ? " : " : ": ";
  const auto& companions = battle.core().state.companions;
  for (std::size_t i = 0; i < companions.size(); ++i) {
    std::string line = text::clean(companions[i].name);
    if (with_tactics) {
      // The tactics bytes are offset by one from the companions: companion 0 reads byte 1.
      const std::size_t slot = i + 1;
      // The byte is capped at 5 because it indexes TACTIC_LABELS below, and a companion without a
      // byte also gets 5. With bytes {0, 9} and two companions, the first reads 9 and is capped to
      // 5, the second finds no byte 2 and gets 5.
      const std::uint8_t byte =
          slot < battle.tactics_bytes().size() ? std::min<std::uint8_t>(battle.tactics_bytes()[slot], 5) : 5;
      line += separator + battle.label(FIRST_TACTIC_LABEL + byte, TACTIC_LABELS[byte]);
    }
    out.push_back(std::move(line));
  }
  return out;
}

std::vector<std::string> member_names(const Battle& battle) {
  std::vector<std::string> out;
  for (const Who& w : battle.members()) out.push_back(fighter_name(battle, w));
  return out;
}

std::string weapon_name(const Battle& battle, std::uint32_t id) {
  // A weapon that is unknown or has an empty name is shown by its number, so weapon 42 reads "42"
  // and its row is never blank.
  if (const Battle::WeaponInfo* w = battle.weapon_info(id); w != nullptr && !w->noun.name.empty())
    return text::clean(w->noun.name);
  return std::to_string(id);
}

std::string held_name(const Battle& battle, std::size_t slot) {
  const auto& held = battle.held_weapons();
  // The bound is tested before the slot is read; a slot past the end and an empty hand both give
  // an empty string.
  return slot < held.size() && held[slot] ? weapon_name(battle, *held[slot]) : std::string();
}

std::vector<std::string> kind_labels(const Battle& battle, std::size_t slot) {
  std::vector<std::string> out;
  for (const std::uint8_t kind : battle.gear_kinds(slot)) {
    // A kind's name is the text numbered kind + 7, so kind 2 reads text 9.
    const std::string_view text = text_of(battle.core().texts->texts, kind + 7U);
    out.push_back(text::clean(std::string(text)));
  }
  return out;
}

// A weapon of the hand list: marked when held, with its count when the bag holds several.
std::string weapon_label(const Battle& battle, std::size_t slot, std::uint32_t id) {
  const std::string name = weapon_name(battle, id);
  const auto& held = battle.held_weapons();
  // An empty hand compares unequal to every id, so it marks nothing. The held mark is tested first
  // and wins over the count: a held weapon shows no "×2" even when the bag has two.
  if (slot < held.size() && held[slot] == id) return config::format_named(config::tr("{name}  (É)"), {{"name", name}});
  for (const auto& [bag_id, count] : battle.bag_weapons())
    if (bag_id == id && count >= 2) return fmt::format("{} ×{}", name, count);
  return name;
}

// Where a fighter stands on the stage; the origin for one without a body.
Vec3 place_of(const Battle& battle, const Who& who) {
  if (who::is_foe(who)) {
    // The index is compared at its full 64 bits before it is narrowed for the lookup.
    const std::uint64_t i = who::index_of(who);
    return i < battle.foe_body_count() ? battle.foe_body(static_cast<std::size_t>(i)).position : Vec3{};
  }
  const Body* body = battle.find_party_body(who);
  return body != nullptr ? body->position : Vec3{};
}

// The menu and list panels of a phase.
void panels(const Battle& battle, const View& v, ScreenView& s) {
  const Battle::MenuState& m = battle.menu_state();
  // Puts the earlier menu beside the list opened from it. Only the menu is made inactive; the list
  // keeps the default active = true and so takes the presses.
  const auto with_list = [&](Panel menu, Panel list, std::optional<std::string> title) {
    menu.active = false;
    list.title = std::move(title);
    s.menu = std::move(menu);
    s.list = std::move(list);
  };
  const auto team = [&](Panel p) {
    p.title = team_title();
    return p;
  };
  switch (v.phase) {
    case Phase::TopMenu: s.menu = team(labels_panel(battle, TOP_LABELS, battle.top_cursor())); break;
    case Phase::TacticsMenu:
      // The cursor is fixed at 3, the entry this menu was opened from; the same entry's label
      // titles the list.
      with_list(team(labels_panel(battle, TOP_LABELS, 3)), labels_panel(battle, TACTICS_LABELS, m.tactics),
                battle.label(TOP_LABELS[3].number, TOP_LABELS[3].fallback));
      break;
    case Phase::TacticsWhom:
      with_list(team(labels_panel(battle, TACTICS_LABELS, m.tactics)),
                names_panel(member_labels(battle, true), m.member),
                battle.label(TACTICS_LABELS[0].number, TACTICS_LABELS[0].fallback));
      break;
    case Phase::TacticsWhich: {
      std::vector<std::string> tactics;
      // Numbered from FIRST_TACTIC_LABEL as in member_labels, so a tactic reads the same here and
      // beside a companion's name.
      for (std::uint32_t t = 0; t < TACTIC_LABELS.size(); ++t)
        tactics.push_back(battle.label(FIRST_TACTIC_LABEL + t, TACTIC_LABELS[t]));
      with_list(team(names_panel(member_labels(battle, false), m.member)), names_panel(std::move(tactics), m.pick),
                battle.label(TACTICS_LABELS[0].number, TACTICS_LABELS[0].fallback));
      break;
    }
    case Phase::GearWhom: {
      std::vector<std::string> lines;
      // Position k serves both as the member's place and as its weapon slot, so the two lists must
      // stay in the same order.
      for (std::size_t k = 0; k < battle.members().size(); ++k)
        lines.push_back(fmt::format("{}  {}", fighter_name(battle, battle.members()[k]), held_name(battle, k)));
      with_list(team(labels_panel(battle, TACTICS_LABELS, m.tactics)), names_panel(std::move(lines), m.member),
                battle.label(TACTICS_LABELS[1].number, TACTICS_LABELS[1].fallback));
      break;
    }
    case Phase::GearWhich:
      // In the gear phases arg[0] is the member's position, and pick is the row of the kind chosen
      // for that member.
      with_list(team(names_panel(member_names(battle), m.arg[0])), names_panel(kind_labels(battle, m.arg[0]), m.pick),
                battle.label(TACTICS_LABELS[1].number, TACTICS_LABELS[1].fallback));
      break;
    case Phase::GearHand: {
      std::vector<std::string> weapons;
      for (const std::uint32_t id : battle.gear_choices(m.arg[0], static_cast<std::uint8_t>(m.arg[1])))
        weapons.push_back(weapon_label(battle, m.arg[0], id));
      with_list(team(names_panel(kind_labels(battle, m.arg[0]), m.pick)),
                names_panel(std::move(weapons), battle.command_cursor()),
                battle.label(TACTICS_LABELS[1].number, TACTICS_LABELS[1].fallback));
      break;
    }
    case Phase::Formation: {
      std::vector<std::string> lines;
      const auto& back = battle.core().back_line;
      for (std::size_t k = 0; k < battle.members().size(); ++k) {
        // A member beyond the end of the back-line flags counts as standing in front.
        const MenuLabel& row = k < back.size() && back[k] ? BACK_LABEL : FRONT_LABEL;
        lines.push_back(
            fmt::format("{}  {}", fighter_name(battle, battle.members()[k]), battle.label(row.number, row.fallback)));
      }
      with_list(team(labels_panel(battle, TACTICS_LABELS, m.tactics)), names_panel(std::move(lines), m.member),
                battle.label(TACTICS_LABELS[2].number, TACTICS_LABELS[2].fallback));
      break;
    }
    case Phase::Command: s.menu = command_panel(battle, v); break;
    case Phase::FoeTarget:
      with_list(command_panel(battle, v), names_panel(v.entries, v.cursor), std::string(config::tr("Cible")));
      break;
    case Phase::SkillList: {
      Panel list;
      const std::optional<Who> who = battle.commander();
      const Fighter* f = who ? battle.core().member(*who) : nullptr;
      for (const ActionRecord& a : battle.skill_entries()) {
        PanelEntry e{text::clean(a.name), {}, true};
        if (a.mp > 0) e.detail = config::format_named(config::tr("{mp} PM"), {{"mp", std::to_string(a.mp)}});
        // The view shows the cost against the magic points alone.
        const std::int64_t mp = f != nullptr ? f->mp : INT32_MAX;
        // The commander is tested first because ability_allowed reads through it. A skill costing
        // 4 with 3 points left stays listed but disabled; at exactly 4 it is enabled. The
        // comparison is made in 64 bits, so the cost cannot wrap to a negative number. Spells skip
        // the ability test.
        e.enabled = who.has_value() && mp >= static_cast<std::int64_t>(a.mp) &&
                    (!m.abilities_list || battle.ability_allowed(*who, a.number));
        list.entries.push_back(std::move(e));
      }
      list.cursor = m.skill;
      const MenuLabel& title = m.abilities_list ? COMMAND_LABELS[ABILITIES_ENTRY] : COMMAND_LABELS[SPELLS_ENTRY];
      with_list(command_panel(battle, v), std::move(list), battle.label(title.number, title.fallback));
      break;
    }
    case Phase::ItemList: {
      Panel list;
      // The commander's items are indices into the battle's items, so the rows can skip some; the
      // cursor counts rows, not item indices.
      for (const std::size_t i : battle.commander_items()) {
        const BattleItem& item = battle.core().items[i];
        list.entries.push_back(
            {text::clean(item.noun.name), item.count > 1 ? fmt::format("×{}", item.count) : "", true});
      }
      list.cursor = m.item;
      const MenuLabel& title = COMMAND_LABELS[ITEMS_ENTRY];
      with_list(command_panel(battle, v), std::move(list), battle.label(title.number, title.fallback));
      break;
    }
    case Phase::FriendTarget:
      with_list(command_panel(battle, v), names_panel(v.entries, v.cursor), std::string(config::tr("Sur qui ?")));
      break;
    case Phase::YesNo:
      // Here arg[0] holds the answer instead of a member: 0 is "Oui", 1 is "Non".
      s.question = Question{{std::string(config::tr("Oui")), std::string(config::tr("Non"))}, m.arg[0]};
      break;
    // The other phases leave menu, list and question empty.
    default: break;
  }
}

}  // namespace

ScreenView screen_view(const Battle& battle) {
  const View v = battle.view();
  ScreenView s;
  s.phase = v.phase;
  s.eye = v.eye;
  s.lines.assign(v.lines.begin(), v.lines.end());
  s.shown = v.revealed;

  // The view lists the shown numbers (they roll toward the fighter's own) of
  // the party's fighters that have a record, in the party's order.
  const std::vector<Who> party = battle.party();
  // Counts only the fighters with a record, because v.party has no entry for the rest. In a party
  // of three whose second has no record, the third has i = 2 but reads v.party[1].
  std::size_t shown = 0;
  for (std::size_t i = 0; i < party.size(); ++i) {
    const Who& who = party[i];
    PartyLine line;
    if (const Fighter* f = battle.core().member(who)) {
      line.name = f->name;
      line.hp = f->hp;
      line.max_hp = f->max_hp;
      // An ally's magic and level stay unset, which the drawing takes as not to be shown.
      if (!who::is_ally(who)) {
        line.mp = f->mp;
        line.level = battle.shown_level(who);
      }
      if (shown < v.party.size()) {
        line.hp = std::get<1>(v.party[shown]);
        // Tests whether magic is shown at all, not its amount: a fighter at 0 points is still
        // updated, an ally stays without.
        if (line.mp) line.mp = std::get<2>(v.party[shown]);
      }
      ++shown;
    } else if (const auto& ally = battle.core().ally; who::is_ally(who) && ally) {
      // The attendant guest: its own record's name and its hit points, no magic nor level.
      line.name = ally->name;
      line.hp = battle.core().state.guest_hp.value_or(0);
      line.max_hp = ally->max_hp;
    }
    // A line and a place are added even for a member without any record, so party, party_places
    // and acting share the same index.
    s.party.push_back(std::move(line));
    s.party_places.push_back(place_of(battle, who));
    if (v.acting && *v.acting == who) s.acting = i;
  }

  panels(battle, v, s);

  for (const FloatingNumber& p : v.popups) {
    // A number floats over its fighter's head.
    Vec3 at = place_of(battle, p.who);
    at[1] += battle.stand_height(p.who);
    // The digits carry no sign: a loss and a gain differ by their style.
    const auto value = static_cast<std::uint32_t>(std::llabs(static_cast<long long>(p.amount)));
    s.popups.push_back({at, value, p.age, p.style});
  }
  for (std::size_t i = 0; i < battle.foe_body_count(); ++i) {
    const Body& body = battle.foe_body(i);
    // Bodies and foe records are paired by index, so a body without a record is skipped before the
    // name is read.
    if (body.fade <= 0 || body.gone || i >= battle.core().state.foes.size()) continue;
    s.foes.push_back({battle.core().state.foes[i].name, body.position, body.fade});
  }
  return s;
}

}  // namespace lumo::battle
