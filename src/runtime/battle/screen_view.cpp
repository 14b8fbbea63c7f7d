/*
 * Builds a snapshot of the battle for drawing: texts, party lines, menus, floating numbers and
 * foes. It reads the battle through a const reference and changes nothing in it. The party loop
 * comes first and notes which place is acting; the phase then picks the panels and decides whether
 * that note is kept. Popups and foes are added last, placed by the bodies on the stage.
 */
#include "runtime/battle/screen_view.hpp"

#include <cstdlib>

#include "config/tr.hpp"

namespace lumo::battle {

namespace {

Panel panel_of(std::span<const std::string_view> labels, std::size_t cursor) {
  Panel p;
  for (const std::string_view label : labels) p.entries.push_back({std::string(label), {}, true});
  p.cursor = cursor;
  return p;
}

Panel command_panel(const Battle& battle, const View& v) {
  Panel p = panel_of(Battle::command_labels(), battle.command_cursor());
  if (!v.title.empty()) p.title = v.title;
  return p;
}

// Where a fighter stands on the stage; the origin for one without a body.
Vec3 place_of(const Battle& battle, const Who& who) {
  if (who::is_foe(who)) {
    const std::uint64_t i = who::index_of(who);
    return i < battle.foe_body_count() ? battle.foe_body(static_cast<std::size_t>(i)).position : Vec3{};
  }
  const Body* body = battle.find_party_body(who);
  return body != nullptr ? body->position : Vec3{};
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
  // Index into v.party, which has no entry for a fighter without a record. If the second of three
  // has none, the third has i = 2 but reads entry 1.
  std::size_t shown = 0;
  for (std::size_t i = 0; i < party.size(); ++i) {
    const Who& who = party[i];
    PartyLine line;
    if (const Fighter* f = battle.core().member(who)) {
      line.name = f->name;
      line.hp = f->hp;
      line.max_hp = f->max_hp;
      // An ally's magic points and level stay unset, and the test of line.mp below then keeps the
      // shown number out as well.
      if (!who::is_ally(who)) {
        line.mp = f->mp;
        line.level = f->level;
      }
      if (shown < v.party.size()) {
        line.hp = std::get<1>(v.party[shown]);
        if (line.mp) line.mp = std::get<2>(v.party[shown]);
      }
      ++shown;
    }
    // A fighter without a record still gets an empty line and a place, so both lists keep the
    // party's indices and s.acting fits either.
    s.party.push_back(std::move(line));
    s.party_places.push_back(place_of(battle, who));
    if (v.acting && *v.acting == who) s.acting = i;
  }

  switch (v.phase) {
    case Phase::TopMenu: {
      Panel p = panel_of(Battle::top_labels(), battle.top_cursor());
      p.title = std::string(config::tr("Équipe"));
      s.menu = std::move(p);
      break;
    }
    case Phase::Command: s.menu = command_panel(battle, v); break;
    case Phase::FoeTarget: {
      Panel menu = command_panel(battle, v);
      // The command menu stays in view behind the list of targets, but the cursor in use is the
      // list's.
      menu.active = false;
      s.menu = std::move(menu);
      Panel list;
      list.title = std::string(config::tr("Cible"));
      for (const std::string& name : v.entries) list.entries.push_back({name, {}, true});
      list.cursor = v.cursor;
      s.list = std::move(list);
      break;
    }
    case Phase::YesNo:
      s.question = Question{{std::string(config::tr("Oui")), std::string(config::tr("Non"))}, 0};
      break;
    default: break;
  }
  // Only the commanding phases name the fighter being commanded.
  if (v.phase != Phase::Command && v.phase != Phase::FoeTarget) s.acting.reset();

  for (const FloatingNumber& p : v.popups) {
    Vec3 at = place_of(battle, p.who);
    at[1] += POPUP_HEIGHT;
    // The digits carry no sign: a loss and a gain differ by their style.
    const auto value = static_cast<std::uint32_t>(std::llabs(static_cast<long long>(p.amount)));
    s.popups.push_back({at, value, p.age, p.style});
  }
  for (std::size_t i = 0; i < battle.foe_body_count(); ++i) {
    const Body& body = battle.foe_body(i);
    // The index must hold for the bodies and the state's foes alike, since the name comes from one
    // and the place from the other.
    if (body.fade <= 0 || body.gone || i >= battle.core().state.foes.size()) continue;
    s.foes.push_back({battle.core().state.foes[i].name, body.position, body.fade});
  }
  return s;
}

}  // namespace lumo::battle
