/*
 * Runs the battle's command menus: tactics, gear, formation, skill and item lists, target picking,
 * examining foes and the closing yes-or-no question. A phase handler moves a cursor, lets Cancel
 * lead back to the phase before, and on Confirm opens the next phase, changes a setting or hands a
 * finished order to choose. The handlers share menu_, whose arg and pick change meaning from phase
 * to phase, so whoever opens a phase must fill them first. Lists are rebuilt from the battle's
 * state on every call, so a remembered cursor is checked against the present size before it is
 * used. Menu lines draw from menu_rng_, while the answer to the question draws from the battle's
 * own generator and goes on into the victory.
 */
#include "runtime/battle/flow/menus.hpp"

#include <algorithm>

#include "config/tr.hpp"
#include "runtime/battle/flow/flow.hpp"
#include "runtime/battle/flow/show_names.hpp"
#include "runtime/battle/rules/conditions.hpp"
#include "runtime/battle/rules/items.hpp"
#include "runtime/battle/rules/shared_steps.hpp"
#include "runtime/battle/rules/tactics.hpp"
#include "runtime/party/listpage.hpp"
#include "runtime/text/layout.hpp"

namespace lumo::battle {

namespace {

// The tactic preselected when a companion's slot lies beyond the end of tactics_; it is also the
// highest value tactics_which stores.
constexpr std::uint8_t FOLLOW_ORDERS = 5;
// Positions in the tactics menu; whatever is neither of these two opens the formation.
constexpr std::size_t TACTICS_ENTRY = 0;
constexpr std::size_t GEAR_ENTRY = 1;

bool in_range(std::uint32_t k, std::uint32_t lo, std::uint32_t hi) { return k >= lo && k <= hi; }

// Up and Down step with wrap-around over `n` entries (at least one).
void step(std::size_t& cursor, std::size_t n, const BattleInput& in) {
  // An empty list counts as one entry, which keeps the modulo below from dividing by zero.
  n = std::max<std::size_t>(n, 1);
  // The wrapped position is written back only when a key is pressed. A cursor left beyond a
  // shortened list therefore stays there, and callers must clamp it or compare it with the size.
  const std::size_t at = cursor % n;
  // Adding n before subtracting keeps the unsigned value from wrapping below zero: at 0 of 3
  // entries, Up gives (0 + 3 - 1) % 3 = 2. With both keys held Down wins, as both start from the
  // same position.
  if (in.up) cursor = (at + n - 1) % n;
  if (in.down) cursor = (at + 1) % n;
}

// A paged list: Up and Down by one with wrap, Left and Right by a page.
void step_paged(std::size_t& cursor, std::size_t n, const BattleInput& in) {
  n = std::max<std::size_t>(n, 1);
  // Up and Down go before Left and Right, and a list that fits on one page ignores the sideways
  // keys.
  if (in.up || in.down) {
    step(cursor, n, in);
  } else if (n > party::listpage::BATTLE_PAGE && (in.left || in.right)) {
    cursor = party::listpage::turn(cursor, n, party::listpage::BATTLE_PAGE, in.right ? 1 : -1);
  }
}

// The alternative is named by its index because both kinds of order are built from the same
// ActionOrder; the type alone would not tell a spell from an ability.
Order action_order(bool ability, std::uint32_t number, Target aim) {
  if (ability) return Order{std::in_place_index<order::ABILITY>, ActionOrder{number, std::move(aim)}};
  return Order{std::in_place_index<order::SPELL>, ActionOrder{number, std::move(aim)}};
}

}  // namespace

// Decides from an action's figures whether its order needs a target picked and on which side. The
// order of the tests matters: kinds 2 to 5 are settled before the reach is looked at on its own,
// and reaches 8 and 2 before the general rules at the end.
SkillAim skill_aim(std::uint32_t kind, std::uint32_t reach, std::uint32_t side, std::int32_t amount) {
  const std::uint32_t k = kind;
  const std::uint32_t t = reach;
  const bool mixed = in_range(k, 16, 31);
  // Kinds 18 and 20 are both gentle and mixed, so the test that comes first decides. With side 1,
  // kind 18 gives PickFoe at reach 8, where mixed is asked first, but PickFriend at reach 2, where
  // gentle is.
  const bool gentle = k == 7 || k == 9 || k == 18 || k == 20;
  if (k == 2) return t == 1 ? SkillAim::Myself : t == 2 ? SkillAim::PickFriend : SkillAim::Friends;
  // For these kinds the sign of the amount chooses the side: at reach 2, an amount of 30 picks a
  // friend and -10 picks a foe. Zero counts as aimed at foes.
  if (in_range(k, 3, 5)) {
    if (t == 1) return SkillAim::Myself;
    if (t == 2) return amount > 0 ? SkillAim::PickFriend : SkillAim::PickFoe;
    if (t == 3) return amount > 0 ? SkillAim::Friends : SkillAim::AllFoes;
    if (t == 4) return amount > 0 ? SkillAim::Friends : SkillAim::PickFoe;
    return SkillAim::PickFoe;
  }
  if (t == 8) {
    if (k == 0 || mixed) return side == 2 ? SkillAim::PickFriend : SkillAim::PickFoe;
    if (gentle) return SkillAim::Friends;
    if (k == 13 || k == 14) return SkillAim::PickFriend;
    if (k == 15) return SkillAim::Myself;
    return SkillAim::PickFoe;
  }
  if (t == 2) {
    if (gentle) return SkillAim::PickFriend;
    if (k == 0 || mixed) return side == 2 ? SkillAim::PickFriend : SkillAim::PickFoe;
    if (k == 15) return SkillAim::Myself;
    return SkillAim::PickFoe;
  }
  // Gentle kinds come before the test for reach 1, so kind 7 with reach 1 still goes to all
  // friends and not to the user alone.
  if (gentle) return SkillAim::Friends;
  if (t == 1 || k == 15) return SkillAim::Myself;
  // Side 2 turns the action to friends only for mixed kinds: kind 16 at reach 3 gives Friends,
  // kind 0 with the same reach and side gives AllFoes.
  if (t == 3) return mixed && side == 2 ? SkillAim::Friends : SkillAim::AllFoes;
  if (t == 4 && mixed && side == 2) return SkillAim::Friends;
  return SkillAim::PickFoe;
}

// Whether a spell is listed in the battle menu. Reach 7 is tested first and keeps out even a
// listed kind such as 3. Abilities do not pass through here; their list comes from blows.
bool battle_spell(const ActionRecord& action) {
  const std::uint32_t k = action.kind;
  if (action.reach == 7) return false;
  return (k >= 1 && k <= 5) || k == 7 || k == 8 || k == 9 || in_range(k, 16, 23) || k == 31 || k == 39 || k == 46 ||
         k == 48 || k == 64;
}

// A side other than 0 settles the matter alone, 1 for foes and anything else for friends; the kind
// is asked only when the side is 0.
bool strikes_foes(const ActionRecord& action) {
  if (action.side != 0) return action.side == 1;
  return aims_at_foes(action.kind);
}

// Packs two answers into one number that item_list switches on: 1 for reach 3, plus 2 for striking
// foes. An item of reach 3 that strikes foes gives 3, and one without an action gives 0, a single
// friend to pick.
std::uint8_t item_aim(const ActionRecord* action) {
  if (action == nullptr) return 0;
  return static_cast<std::uint8_t>((action->reach == 3 ? 1 : 0) + (strikes_foes(*action) ? 2 : 0));
}

// Gives one message at most, the first that applies: tension hides the buffs, and buffs hide the
// ailments. Either pointer may be null, which skips its part; none is returned when nothing stands
// out.
std::optional<std::uint32_t> condition_message(std::uint8_t tension, const Buffs* buffs, const Ailments* ailments) {
  if (tension >= 1) return tension == 1 ? 59 : tension == 2 ? 58 : tension == 3 ? 57 : 56;
  if (buffs != nullptr) {
    // Per stage: +1, +2, −2, −1 in that order of messages from the stage's base.
    static constexpr std::array<std::uint32_t, 3> base{31, 35, 39};
    // The first stage with a level of 1, 2, -1 or -2 ends the search. With the first at 0 and the
    // second at -1 the message is 35 + 2 = 37, whatever the third holds.
    for (std::size_t s = 0; s < 3; ++s) {
      switch ((*buffs)[s].level) {
        case 1: return base[s] + 1;
        case 2: return base[s];
        case -2: return base[s] + 3;
        case -1: return base[s] + 2;
        default: break;
      }
    }
  }
  if (ailments != nullptr) {
    if (ailments->paralysis) return 6;
    if (ailments->sleep) return 7;
    if (ailments->confusion) return 8;
    if (ailments->venom) return 22;
    if (ailments->poison) return 23;
  }
  return std::nullopt;
}

// ---- Lists and queries ------------------------------------------------------

std::vector<Who> Battle::members() const {
  // The hero is always at index 0 and companion i at i + 1. The gear and formation menus use this
  // index as the slot, and since the list is never empty they can take size minus 1. In a shared
  // battle only the hero is in it.
  std::vector<Who> list{who::hero()};
  if (shared()) return list;
  for (std::size_t i = 0; i < core_.state.companions.size(); ++i) list.push_back(who::mate(i));
  return list;
}

std::string Battle::label(std::uint32_t number, std::string_view fallback) const {
  // A label does not change during a battle: each is rendered once.
  const auto found = labels_.find(number);
  // The fallback is compared too, so the same number asked for with another fallback is rendered
  // again and replaces the stored entry.
  if (found != labels_.end() && found->second.first == fallback) return found->second.second;
  std::string shown;
  if (const std::string_view text = text_of(core_.texts->texts, number); !text.empty())
    shown = text::clean(wording_->render(text, Speech{}, core_));
  // This catches both a missing text and one that is empty after cleaning.
  if (shown.empty()) shown = std::string(config::tr(fallback));
  labels_.insert_or_assign(number, std::pair{std::string(fallback), shown});
  return shown;
}

// Gives indices into core_.items and not positions in the menu, since orders and item_in_stock
// name an item by that index. Used-up items keep their index and are merely left out here.
std::vector<std::size_t> Battle::commander_items() const {
  std::vector<std::size_t> list;
  const std::optional<Who> who = commander();
  if (!who) return list;
  for (std::size_t i = 0; i < core_.items.size(); ++i)
    if (same_fighter(core_.items[i].owner, *who) && core_.items[i].count > 0) list.push_back(i);
  return list;
}

// An item counts as in stock while fewer orders are planned with it than there are pieces. With 2
// pieces and 1 planned it can be chosen once more; with 2 planned it cannot. An owner without a
// slot makes it unavailable.
bool Battle::item_in_stock(std::size_t i) const {
  if (i >= core_.items.size()) return false;
  const BattleItem& item = core_.items[i];
  if (!slot_of(item.owner)) return false;
  const auto planned = std::count_if(plans_.begin(), plans_.end(), [&](const auto& plan) {
    const auto* o = std::get_if<order::ITEM>(&plan.second);
    return o != nullptr && o->item == i;
  });
  return planned < item.count;
}

std::uint8_t Battle::item_target(std::size_t i) const {
  if (i >= core_.items.size()) return 0;
  const auto found = core_.item_actions->find(core_.items[i].id);
  return item_aim(found == core_.item_actions->end() ? nullptr : &found->second);
}

std::vector<const ActionRecord*> Battle::battle_spells(const Who& who) const {
  std::vector<const ActionRecord*> list;
  const Fighter* f = core_.member(who);
  if (f == nullptr) return list;
  for (const std::uint32_t number : f->spells)
    if (const ActionRecord* a = action_record(core_, number); a != nullptr && battle_spell(*a)) list.push_back(a);
  return list;
}

// The entries behind the skill menu's cursor, as copies, from blows or from the spells depending
// on menu_.abilities_list. Without a commander, or with an ally as one, the list is empty.
std::vector<ActionRecord> Battle::skill_entries() const {
  const std::optional<Who> who = commander();
  if (!who || who::is_ally(*who)) return {};
  if (menu_.abilities_list) {
    // The ability list reads the rules' own list; its draws, if any, fall on a copy.
    std::uint64_t state = core_.state.rng;
    Lcg draws(state);
    // Rules is built from a mutable core and battle, hence the cast in a const method. This stays
    // a mere query only as long as blows writes to neither of them.
    auto* self = const_cast<Battle*>(this);
    Rules r{self->core_, draws, *wording_, self};
    return blows(r, *who);
  }
  std::vector<ActionRecord> list;
  for (const ActionRecord* a : battle_spells(*who)) list.push_back(*a);
  return list;
}

// Allows by default and refuses only for a hero or companion who has learned the ability, when
// that ability has a gear need that is not met. An ability that is not among the learned ones is
// not checked.
bool Battle::ability_allowed(const Who& who, std::uint32_t action) const {
  if (!who::is_hero(who) && !who::is_mate(who)) return true;
  const auto learned = core_.abilities.find(who);
  if (learned == core_.abilities.end() ||
      std::find(learned->second.begin(), learned->second.end(), action) == learned->second.end())
    return true;
  const auto need = ability_needs_.find(action);
  if (need == ability_needs_.end()) return true;
  const Fighter* f = core_.member(who);
  if (f == nullptr) return true;
  const std::optional<std::uint32_t> kind = f->gear.weapon ? weapon_kind(f->gear.weapon->id) : std::nullopt;
  // Needs 1 to 12 are weapon kinds counted from one: a need of 4 is met by a weapon whose
  // weapon_kind is 3. An empty hand meets none of them; 13 asks for a shield and 14 for no weapon.
  if (need->second >= 1 && need->second <= 12) return kind && *kind + 1 == need->second;
  if (need->second == 13) return f->gear.shield;
  if (need->second == 14) return !f->gear.weapon;
  return true;
}

bool Battle::command_enabled(std::size_t entry) const {
  const std::optional<Who> who = commander();
  if (!who) return false;
  if (entry == SPELLS_ENTRY) return !battle_spells(*who).empty();
  if (entry == ABILITIES_ENTRY) {
    // Asks blows directly, as skill_entries follows menu_.abilities_list, which may be set for
    // spells at this moment. The draws fall on a copy, so asking does not move the battle's
    // generator.
    std::uint64_t state = core_.state.rng;
    Lcg draws(state);
    auto* self = const_cast<Battle*>(this);
    Rules r{self->core_, draws, *wording_, self};
    return !blows(r, *who).empty();
  }
  if (entry == ITEMS_ENTRY) return !commander_items().empty();
  return true;
}

// ---- Phases ---------------------------------------------------------------------

void Battle::menu_say(const std::function<void(Rules&)>& say) {
  // Speech from the menus takes its draws from menu_rng_, so reading menu lines leaves
  // core_.state.rng where the battle's turns expect it.
  Lcg draws(menu_rng_);
  Rules r{core_, draws, *wording_, this};
  say(r);
}

void Battle::tactics_menu(const BattleInput& in, bool confirm) {
  step(menu_.tactics, TACTICS_LABELS.size(), in);
  if (in.cancel) {
    phase_ = Phase::TopMenu;
    return;
  }
  if (!confirm) return;
  // The member cursor is shared by the tactics, gear and formation phases, so it starts afresh for
  // whichever is opened.
  menu_.member = 0;
  if (menu_.tactics == TACTICS_ENTRY) {
    if (!core_.state.companions.empty()) {
      phase_ = Phase::TacticsWhom;
      return;
    }
    menu_say([&](Rules& r) {
      push(r, ev::Clear{});
      say_text(r, text_of(core_.texts->texts, NO_COMPANION_TEXT), Speech{});
      push(r, ev::Pause{MENU_PAUSE});
    });
    menu_.menu_return = true;
    phase_ = Phase::Playing;
  } else if (menu_.tactics == GEAR_ENTRY) {
    // With a single member there is nobody to choose, so the gear menu opens for slot 0 at once;
    // gear_which skips the same phase on Cancel.
    if (members().size() == 1)
      open_gear(0);
    else
      phase_ = Phase::GearWhom;
  } else {
    phase_ = Phase::Formation;
  }
}

void Battle::tactics_whom(const BattleInput& in, bool confirm) {
  // Row 0 stands for all companions together, and rows 1 onwards for one companion each.
  const std::size_t n = 1 + core_.state.companions.size();
  step(menu_.member, n, in);
  if (in.cancel) {
    phase_ = Phase::TacticsMenu;
    return;
  }
  if (!confirm) return;
  const std::size_t p = std::min(menu_.member, n - 1);
  // Slot 0 of tactics_ belongs to the hero, so the row for all shows the first companion's tactic
  // as its starting point.
  const std::size_t slot = p == 0 ? 1 : p;
  menu_.pick = slot < tactics_.size() ? tactics_[slot] : FOLLOW_ORDERS;
  // The first number tells whether a single companion is meant and the second is that companion's
  // index. Row 2 gives {1, 1}, which tactics_which turns back into slot 2; row 0 gives {0, 0}, all
  // of them.
  menu_.arg = {p != 0 ? 1U : 0U, p == 0 ? 0 : p - 1};
  phase_ = Phase::TacticsWhich;
}

void Battle::tactics_which(const BattleInput& in, bool confirm) {
  step(menu_.pick, TACTIC_LABELS.size(), in);
  if (in.cancel) {
    phase_ = Phase::TacticsWhom;
    return;
  }
  if (!confirm) return;
  const auto byte = static_cast<std::uint8_t>(std::min<std::size_t>(menu_.pick, 5));
  if (tactics_.size() > 1) {
    if (menu_.arg[0] != 0) {
      // Only an existing slot is written.
      const std::size_t slot = menu_.arg[1] + 1;
      if (slot < tactics_.size()) tactics_[slot] = byte;
    } else {
      // Starts at 1 so that the hero's slot is left alone.
      for (std::size_t s = 1; s < tactics_.size(); ++s) tactics_[s] = byte;
    }
  }
  phase_ = Phase::TacticsWhom;
}

void Battle::gear_whom(const BattleInput& in, bool confirm) {
  const std::size_t n = members().size();
  step(menu_.member, n, in);
  if (in.cancel) {
    phase_ = Phase::TacticsMenu;
    return;
  }
  if (confirm) open_gear(std::min(menu_.member, n - 1));
}

void Battle::open_gear(std::size_t slot) {
  if (!gear_kinds(slot).empty()) {
    menu_.pick = 0;
    // Through the gear phases the first number stays the member's slot, while the second holds the
    // chosen kind once gear_which has set it.
    menu_.arg = {slot, 0};
    phase_ = Phase::GearWhich;
    return;
  }
  const std::vector<Who> list = members();
  const Who member = slot < list.size() ? list[slot] : who::hero();
  menu_say([&](Rules& r) {
    push(r, ev::Clear{});
    say_text(r, text_of(core_.texts->texts, NOTHING_TO_CHANGE_TEXT), Speech{member, std::nullopt, 0, std::nullopt});
    push(r, ev::Pause{MENU_PAUSE});
  });
  menu_.menu_return = true;
  phase_ = Phase::Playing;
}

void Battle::gear_which(const BattleInput& in, bool confirm) {
  const std::size_t slot = menu_.arg[0];
  const std::vector<std::uint8_t> kinds = gear_kinds(slot);
  step(menu_.pick, kinds.size(), in);
  if (in.cancel) {
    phase_ = members().size() == 1 ? Phase::TacticsMenu : Phase::GearWhom;
    return;
  }
  if (!confirm || menu_.pick >= kinds.size()) return;
  // The list of weapons borrows the command menu's cursor, which has to be reset before gear_hand
  // reads it.
  command_cursor_ = 0;
  menu_.arg = {slot, kinds[menu_.pick]};
  phase_ = Phase::GearHand;
}

void Battle::gear_hand(const BattleInput& in, bool confirm) {
  const std::size_t slot = menu_.arg[0];
  const auto kind = static_cast<std::uint8_t>(menu_.arg[1]);
  const std::vector<std::uint32_t> choices = gear_choices(slot, kind);
  step(command_cursor_, choices.size(), in);
  if (in.cancel) {
    // Back to the kinds, on the kind that was chosen.
    const std::vector<std::uint8_t> kinds = gear_kinds(slot);
    const auto at = std::find(kinds.begin(), kinds.end(), kind);
    // The kind may be gone from the list by now; the cursor then goes to the first one.
    menu_.pick = at == kinds.end() ? 0 : static_cast<std::size_t>(at - kinds.begin());
    menu_.arg = {slot, 0};
    phase_ = Phase::GearWhich;
    return;
  }
  if (!confirm || command_cursor_ >= choices.size()) return;
  equip(slot, choices[command_cursor_]);
  menu_.menu_return = true;
  phase_ = Phase::Playing;
}

void Battle::formation(const BattleInput& in, bool confirm) {
  const std::size_t n = members().size();
  step(menu_.member, n, in);
  if (in.cancel) {
    phase_ = Phase::TacticsMenu;
    return;
  }
  if (!confirm) return;
  const std::size_t p = std::min(menu_.member, n - 1);
  // The row flags may cover fewer slots than the party has. Toggling slot 2 of an empty list grows
  // it to three, the new ones false, and then sets the third. The phase stays open, so several
  // members can be moved before Cancel.
  if (core_.back_line.size() < p + 1) core_.back_line.resize(p + 1, false);
  core_.back_line[p] = !core_.back_line[p];
}

void Battle::skill_list(const BattleInput& in, bool confirm) {
  const std::vector<ActionRecord> entries = skill_entries();
  step_paged(menu_.skill, entries.size(), in);
  if (in.cancel) {
    phase_ = Phase::Command;
    return;
  }
  const std::optional<Who> who = commander();
  if (!confirm || !who || menu_.skill >= entries.size()) return;
  const ActionRecord& action = entries[menu_.skill];
  const Fighter* f = core_.member(*who);
  // A commander without a fighter record is not held back by cost. The sum is kept in 64 bits
  // because INT32_MAX plus the 999 below would overflow 32.
  std::int64_t mp = f != nullptr ? f->mp : INT32_MAX;
  if (const auto a = core_.state.status.find(*who); a != core_.state.status.end() && a->second.zero_zone != 0)
    mp += 999;
  if (mp < static_cast<std::int64_t>(action.mp)) return;
  if (menu_.abilities_list && !ability_allowed(*who, action.number)) return;
  // Tells friend_target that a skill is waiting and not an item, both for the order it builds and
  // for the list it returns to on Cancel.
  menu_.pending_skill = true;
  menu_.pending_action = action.number;
  const bool ability = menu_.abilities_list;
  switch (skill_aim(action.kind, action.reach, action.side, action.amount)) {
    case SkillAim::Myself:
      choose(action_order(ability, action.number, Target{std::in_place_index<target::MYSELF>}));
      break;
    case SkillAim::Friends:
      choose(action_order(ability, action.number, Target{std::in_place_index<target::FRIENDS>}));
      break;
    case SkillAim::AllFoes:
      choose(action_order(ability, action.number, Target{std::in_place_index<target::FOES>, std::nullopt}));
      break;
    case SkillAim::PickFriend:
      menu_.friend_at = 0;
      phase_ = Phase::FriendTarget;
      break;
    case SkillAim::PickFoe:
      foe_cursor_ = first_standing_foe();
      phase_ = Phase::FoeTarget;
      break;
  }
}

void Battle::item_list(const BattleInput& in, bool confirm) {
  const std::vector<std::size_t> items = commander_items();
  step_paged(menu_.item, items.size(), in);
  if (in.cancel) {
    phase_ = Phase::Command;
    return;
  }
  if (!confirm) return;
  // Clears the mark an earlier skill may have left; otherwise friend_target would build that
  // skill's order for this item.
  menu_.pending_skill = false;
  if (menu_.item >= items.size()) return;
  const std::size_t i = items[menu_.item];
  // Serves the two cases without a target menu. The stock is asked at the moment of ordering, and
  // a used-up item leaves the list open.
  const auto use = [&](const Who& to) {
    if (!item_in_stock(i)) return;
    choose(Order{std::in_place_index<order::ITEM>, ItemOrder{i, to}});
  };
  // Codes 0 and 2 ask for one friend or one foe. For 1 and 3, whose reach is 3, nobody is picked,
  // and the order carries the hero or the first standing foe as its target.
  switch (item_target(i)) {
    case 0:
      menu_.friend_at = 0;
      menu_.pending_item = i;
      phase_ = Phase::FriendTarget;
      break;
    case 1: use(who::hero()); break;
    case 2:
      menu_.pending_item = i;
      foe_cursor_ = first_standing_foe();
      phase_ = Phase::FoeTarget;
      break;
    default: use(who::foe(first_standing_foe())); break;
  }
}

// The fighters a member or item can be given to: the party in formation
// order without the ally, whom no order can name.
std::vector<Who> Battle::friend_choices() const {
  std::vector<Who> list;
  for (const Who& w : party())
    if (slot_of(w)) list.push_back(w);
  return list;
}

void Battle::friend_target(const BattleInput& in, bool confirm) {
  const std::vector<Who> list = friend_choices();
  step(menu_.friend_at, list.size(), in);
  if (in.cancel) {
    phase_ = menu_.pending_skill ? Phase::SkillList : Phase::ItemList;
    menu_.pending_item.reset();
    return;
  }
  if (!confirm || list.empty()) return;
  // The cursor may still point beyond a shortened list, because step corrects it only on a key
  // press.
  const Who chosen = list[std::min(menu_.friend_at, list.size() - 1)];
  if (menu_.pending_skill) {
    choose(
        action_order(menu_.abilities_list, menu_.pending_action, Target{std::in_place_index<target::FRIEND>, chosen}));
    return;
  }
  // For an item with a picked friend the stock is first asked here, since item_list passes it on
  // unchecked.
  if (!menu_.pending_item || !item_in_stock(*menu_.pending_item)) return;
  choose(Order{std::in_place_index<order::ITEM>, ItemOrder{*menu_.pending_item, chosen}});
}

// ---- Examine ------------------------------------------------------------------

std::optional<std::uint32_t> Battle::foe_condition(std::uint64_t foe) const {
  const Who w = who::foe(foe);
  const auto buffs = core_.state.buffs.find(w);
  const auto status = core_.state.status.find(w);
  return condition_message(tension_of(core_, w), buffs == core_.state.buffs.end() ? nullptr : &buffs->second,
                           status == core_.state.status.end() ? nullptr : &status->second);
}

// Says one line for each living foe that has a condition to tell. When none has, a single line
// about the foe of the highest grade takes their place, so with a foe standing there is always
// something to read.
void Battle::examine() {
  const std::vector<std::uint64_t> living = living_foes();
  std::vector<std::pair<std::uint64_t, std::uint32_t>> pairs;
  for (const std::uint64_t foe : living)
    if (const auto message = foe_condition(foe)) pairs.emplace_back(foe, *message);
  if (pairs.empty() && !living.empty()) {
    // The strongest foe by its monster's grade, the earlier on equal grades.
    const auto grade = [&](std::uint64_t foe) {
      // A species without a record counts as grade 0, so it is chosen only if no living foe has a
      // higher one.
      const auto info = species_.find(core_.state.foes[foe].species);
      return info == species_.end() ? 0U : info->second.grade;
    };
    std::uint64_t top = living.front();
    for (const std::uint64_t foe : living)
      if (grade(foe) > grade(top)) top = foe;
    const bool several = living.size() > 1;
    std::uint32_t message = 0;
    if (core_.state.foes_surprised) {
      message = several ? 62 : 60;
    } else {
      Lcg draws(menu_rng_);
      // The draw is scaled to a percentage and its lowest bit taken: a draw of half the 32-bit
      // range gives 50, hence 0. The message is then 0 or 1 for a lone foe, and 2 or 3 for
      // several.
      const std::uint64_t bit = (std::uint64_t{draws.value()} * 100 >> 32) & 1U;
      message = static_cast<std::uint32_t>(bit) + (several ? 2U : 0U);
    }
    pairs.emplace_back(top, message);
  }
  menu_say([&](Rules& r) {
    push(r, ev::Clear{});
    for (std::size_t k = 0; k < pairs.size(); ++k) {
      if (k > 0) {
        push(r, ev::Pause{EXAMINE_PAUSE});
        push(r, ev::Clear{});
      }
      const Who foe = who::foe(pairs[k].first);
      say_text(r, text_of(core_.texts->examine, pairs[k].second), Speech{foe, std::nullopt, 0, std::nullopt});
    }
    // The loop pauses only between lines, so the last one gets its pause here. With no foe
    // standing, the window is just cleared.
    if (!pairs.empty()) push(r, ev::Pause{EXAMINE_PAUSE});
  });
  phase_ = Phase::Playing;
}

// ---- Weapons ------------------------------------------------------------------

void Battle::equip(std::size_t slot, std::uint32_t item) {
  const std::vector<Who> list = members();
  if (slot >= list.size()) return;
  const Who member = list[slot];
  Fighter* f = member_of(core_, member);
  if (f == nullptr) return;
  // The armoury changes the fighter and reports what happened as texts, each with the weapon it
  // names. The first one tells the outcome, so at least one has to come back.
  const std::vector<std::pair<std::uint32_t, Noun>> texts = armoury_.equip(slot, item, *f);
  // A sticking weapon changes nothing; any other choice is a change the other players hear of.
  const bool changed = texts.front().first != STUCK_TEXT && texts.front().first != BAG_FULL_LINE;
  if (changed && shared() && who::is_hero(member)) gear_changed_ = true;
  menu_say([&](Rules& r) {
    push(r, ev::Clear{});
    for (const auto& [number, weapon] : texts) {
      // BAG_FULL_LINE marks a line that is not among the battle's texts, so it is built here from
      // its translation with the weapon's name put in.
      if (number == BAG_FULL_LINE) {
        // A translation without the place of the name is shown as it is.
        std::string line(config::tr("Le sac est plein : {} ne peut pas y retourner."));
        if (const std::size_t at = line.find("{}"); at != std::string::npos)
          line.replace(at, 2, text::clean(weapon.name));
        push(r, ev::Message{std::move(line)});
        continue;
      }
      // The weapon is the text's item, with its noun's articles.
      say_text(r, text_of(core_.texts->texts, number), Speech{member, std::nullopt, 0, std::nullopt, &weapon});
    }
    push(r, ev::Pause{MENU_PAUSE});
  });
}

// ---- The question -----------------------------------------------------------------

void Battle::yes_no(const BattleInput& in) {
  std::size_t& cursor = menu_.arg[0];
  // The automatic tick never answers: only Confirm itself does.
  if (in.confirm) {
    // A direction pressed together with Confirm only moves the cursor, so an answer is never given
    // on the entry being left.
    if (in.up || in.down) {
      cursor = cursor == 0 ? 1 : 0;
      return;
    }
    answer(cursor == 0);
    return;
  }
  if (in.up || in.down) cursor = cursor == 0 ? 1 : 0;
  // Cancel means no, wherever the cursor stands.
  if (in.cancel) answer(false);
}

// Carries out the reply to the question and then lets the waiting victory run. Without an open
// question it only returns to playing.
void Battle::answer(bool yes) {
  phase_ = Phase::Playing;
  if (!question_) return;
  legend_end_ = yes;
  // Unlike the menu lines, this belongs to the battle itself and draws from its own generator.
  Lcg draws(core_.state.rng);
  Rules r{core_, draws, *wording_, this};
  const std::optional<Who> first_foe = core_.state.foes.empty() ? std::nullopt : std::optional<Who>(who::foe(0));
  const std::shared_ptr<const BattleTexts> texts = core_.texts;
  const auto [question, yes_text, no_text] = parse_yes_no(text_of(texts->results, 30));
  (void)question;
  // Takes the experience before a yes sets it to zero further down, so the reply can still name
  // the amount.
  const Speech speech{first_foe, who::hero(), core_.state.exp, std::nullopt};
  push(r, ev::Message{r.wording.render(yes ? yes_text : no_text, speech, core_)});
  if (yes) {
    // The stored byte counts from zero and is shown one higher: 0 is read out as 1.
    say_text(r, text_of(texts->results, 31), Speech{first_foe, who::hero(), question_->byte + 1, std::nullopt});
    for (const std::string& name : question_->names)
      say_text(r, text_of(texts->results, 32), Speech{std::nullopt, std::nullopt, 0, std::string_view(name)});
    // Must come before run_victory, which then finds no experience left in the state.
    core_.state.exp = 0;
  } else if (first_foe) {
    say(r, question_->line, first_foe);
  }
  if (first_foe) push(r, ev::Fade{0, 0.5F});
  // The exchange empties pending_victory_ before the victory starts, so the same one is not left
  // behind to run again.
  run_victory(r, std::exchange(pending_victory_, {}));
}

}  // namespace lumo::battle
