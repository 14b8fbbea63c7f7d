#include "runtime/battle/flow/commands.hpp"

#include <algorithm>
#include <bit>
#include <climits>
#include <cmath>
#include <cstdio>

#include <fmt/format.h>

#include "core/checked.hpp"
#include "core/utf8.hpp"
#include "runtime/battle/flow/condition.hpp"
#include "runtime/battle/flow/flow.hpp"
#include "runtime/battle/flow/flow_detail.hpp"
#include "runtime/battle/flow/menus.hpp"
#include "runtime/battle/flow/show_camera.hpp"
#include "runtime/battle/flow/show_names.hpp"
#include "runtime/battle/rules/shared_steps.hpp"
#include "runtime/text/layout.hpp"

namespace lumo::battle {

using namespace detail;

void Battle::top_menu(const BattleInput& in, bool confirm) {
  const std::size_t n = TOP_LABELS.size();
  if (in.up) top_cursor_ = (top_cursor_ + n - 1) % n;
  if (in.down) top_cursor_ = (top_cursor_ + 1) % n;
  if (!confirm) return;
  if (top_cursor_ == 0) fight();
  if (top_cursor_ == FLEE_ENTRY) flee();
  if (top_cursor_ == EXAMINE_ENTRY) examine();
  if (top_cursor_ == TACTICS_MENU_ENTRY) {
    menu_.tactics = 0;
    phase_ = Phase::TacticsMenu;
  }
}

bool Battle::test_gear_change() {
  if (!hooks_.fight_gear || !shared_.active() || gear_changed_ || test_gear_done_) return false;
  test_gear_done_ = true;
  const auto& held = armoury_.held();
  if (held.empty() || !held.front()) return false;
  equip(0, *held.front());
  phase_ = Phase::Playing;
  return true;
}

void Battle::fight() {
  top_cursor_ = 0;
  plans_.clear();
  commander_ = 0;
  command_cursor_ = 0;
  if (commanders().empty())
    commit_turn();
  else
    phase_ = Phase::Command;
}

void Battle::command(const BattleInput& in, bool confirm) {
  const std::size_t n = COMMAND_LABELS.size();
  if (in.up) command_cursor_ = (command_cursor_ + n - 1) % n;
  if (in.down) command_cursor_ = (command_cursor_ + 1) % n;
  if (in.cancel) {
    if (commander_ > 0) {
      --commander_;
      if (!plans_.empty()) plans_.pop_back();
      command_cursor_ = 0;
    } else {
      phase_ = Phase::TopMenu;
    }
    return;
  }
  if (!confirm || !command_enabled(command_cursor_)) return;
  menu_.pending_skill = false;
  menu_.pending_item.reset();
  if (command_cursor_ == ATTACK_ENTRY) {
    foe_cursor_ = first_standing_foe();
    phase_ = Phase::FoeTarget;
  } else if (command_cursor_ == SPELLS_ENTRY || command_cursor_ == ABILITIES_ENTRY) {
    menu_.skill = 0;
    menu_.abilities_list = command_cursor_ == ABILITIES_ENTRY;
    phase_ = Phase::SkillList;
  } else if (command_cursor_ == DEFEND_ENTRY) {
    choose(Order{std::in_place_index<order::DEFEND>});
  } else if (command_cursor_ == ITEMS_ENTRY) {
    const std::size_t n_items = commander_items().size();
    menu_.item = n_items == 0 ? 0 : std::min(menu_.item, n_items - 1);
    phase_ = Phase::ItemList;
  }
}

void Battle::foe_target(const BattleInput& in, bool confirm) {
  const std::vector<std::uint64_t> living = living_foes();
  if (in.cancel) {
    phase_ = menu_.pending_item ? Phase::ItemList : menu_.pending_skill ? Phase::SkillList : Phase::Command;
    menu_.pending_item.reset();
    return;
  }
  // With no living foe there is nothing to aim at.
  if (living.empty()) return;
  const std::size_t n = living.size();
  const auto at = std::find(living.begin(), living.end(), foe_cursor_);
  std::size_t p = at == living.end() ? 0 : static_cast<std::size_t>(at - living.begin());
  if (in.up || in.left) p = (p + n - 1) % n;
  if (in.down || in.right) p = (p + 1) % n;
  foe_cursor_ = living[p];
  if (!confirm) return;
  if (menu_.pending_item) {
    const std::size_t i = *menu_.pending_item;
    if (!item_in_stock(i)) return;
    choose(Order{std::in_place_index<order::ITEM>, ItemOrder{i, who::foe(foe_cursor_)}});
  } else if (menu_.pending_skill) {
    const std::uint32_t number = menu_.pending_action;
    const ActionRecord* record = action_record(core_, number);
    Target aim{std::in_place_index<target::FOE>, foe_cursor_};
    if (record != nullptr && record->reach == 4)
      aim = Target{std::in_place_index<target::FOES>, core_.state.foes[foe_cursor_].species};
    if (menu_.abilities_list)
      choose(Order{std::in_place_index<order::ABILITY>, ActionOrder{number, std::move(aim)}});
    else
      choose(Order{std::in_place_index<order::SPELL>, ActionOrder{number, std::move(aim)}});
  } else {
    choose(attack(foe_cursor_));
  }
}

SkillInfo skill_info(const ActionRecord& action) {
  SkillInfo info;
  info.number = action.number;
  info.mp = action.mp;
  info.effect = action.kind == 1 ? 1 : action.kind == 2 || action.kind == 26 ? 2 : 0;
  info.scope = action.reach;
  info.side = aims_at_foes(action.kind) ? 1 : 0;
  info.max_damage = static_cast<std::uint32_t>(std::max(action.amount_high, 0));
  return info;
}

std::uint32_t ready_action(std::uint32_t vocation) {
  static constexpr std::array<std::uint32_t, 13> actions{505, 505, 506, 507, 508, 509, 510,
                                                         511, 512, 513, 514, 527, 516};
  return actions[std::min<std::uint32_t>(vocation, 12)];
}

std::optional<Target> skill_aim_of(const SkillInfo& skill, bool strict, const Core& state,
                                   std::span<const std::uint64_t> standing) {
  const auto& living = standing;
  if (skill.side == 1) {
    if (skill.scope == 2) return Target{std::in_place_index<target::FOE>, standing.empty() ? 0 : standing.front()};
    if (skill.scope == 4) {
      if (living.empty()) {
        if (strict) return std::nullopt;
        return Target{std::in_place_index<target::FOES>, std::nullopt};
      }
      return Target{std::in_place_index<target::FOES>, state.foes[living.front()].species};
    }
    return Target{std::in_place_index<target::FOES>, std::nullopt};
  }
  if (skill.scope == 1) return Target{std::in_place_index<target::MYSELF>};
  return Target{std::in_place_index<target::FRIENDS>};
}

Order automatic_order(const BattleCore& core, const BattleHooks& hooks, const SkillBook& skills,
                      std::span<const std::pair<Who, Order>> plans, std::optional<Who> who, std::span<const Who> party,
                      std::span<const std::uint64_t> standing) {
  const std::uint64_t first = standing.empty() ? 0 : standing.front();
  if (!who) return attack(first);
  const std::optional<std::uint8_t> slot = slot_of(*who);
  const auto ability = [](std::uint32_t number, Target aim) {
    return Order{std::in_place_index<order::ABILITY>, ActionOrder{number, std::move(aim)}};
  };
  // A forced action, for the fighter it names.
  if (hooks.forced && slot && hooks.forced->second == *slot) {
    if (const auto found = skills.abilities.find(hooks.forced->first); found != skills.abilities.end()) {
      if (auto aim = skill_aim_of(found->second, true, core.state, standing))
        return ability(found->first, std::move(*aim));
    }
  }
  const Fighter* fighter = core.member(*who);
  // A ready fighter uses its vocation's special action.
  if (fighter != nullptr && core.state.ready.contains(*who)) {
    if (const auto found = skills.abilities.find(ready_action(fighter->vocation)); found != skills.abilities.end())
      return ability(found->first, *skill_aim_of(found->second, false, core.state, standing));
  }
  // Items, each as often as it is in stock beyond what this round already plans.
  if (hooks.auto_items && slot) {
    for (std::size_t i = 0; i < core.items.size(); ++i) {
      const BattleItem& item = core.items[i];
      if (!same_fighter(item.owner, *who) || item.count <= 0) continue;
      const auto planned = std::count_if(plans.begin(), plans.end(), [&](const auto& plan) {
        const auto* o = std::get_if<order::ITEM>(&plan.second);
        return o != nullptr && o->item == i;
      });
      if (item.count <= planned) continue;
      const auto action = skills.item_actions.find(item.id);
      Who to = *who;
      if (action != skills.item_actions.end() && action->second.side == 1) {
        to = who::foe(first);
      } else {
        for (const Who& w : party) {
          const Fighter* f = core.member(w);
          if (f != nullptr && f->hp <= 0 && slot_of(w)) {
            to = w;
            break;
          }
        }
      }
      return Order{std::in_place_index<order::ITEM>, ItemOrder{i, to}};
    }
  }
  if (fighter != nullptr) {
    std::vector<const SkillInfo*> affordable;
    for (const std::uint32_t number : fighter->spells) {
      const auto found = skills.spells.find(number);
      if (found != skills.spells.end() && static_cast<std::int64_t>(found->second.mp) <= fighter->mp)
        affordable.push_back(&found->second);
    }
    // The most hurt fighter below half its hit points: fewest hit points, the earliest among equals.
    std::optional<Who> hurt;
    std::int32_t fewest = 0;
    for (const Who& w : party) {
      std::int32_t hp = 0;
      std::int32_t max = 0;
      if (const Fighter* f = core.member(w)) {
        hp = f->hp;
        max = f->max_hp;
      } else if (who::is_ally(w) && core.state.guest_hp && core.ally) {
        hp = *core.state.guest_hp;
        max = core.ally->max_hp;
      }
      if (hp <= 0 || 2 * static_cast<std::int64_t>(hp) >= max) continue;
      if (!hurt || hp < fewest) {
        hurt = w;
        fewest = hp;
      }
    }
    const auto spell = [](std::uint32_t number, Target aim) {
      return Order{std::in_place_index<order::SPELL>, ActionOrder{number, std::move(aim)}};
    };
    if (hurt) {
      for (const SkillInfo* s : affordable) {
        if (s->effect != 2) continue;
        if (s->scope == 2 && slot_of(*hurt))
          return spell(s->number, Target{std::in_place_index<target::FRIEND>, *hurt});
        return spell(s->number, Target{std::in_place_index<target::FRIENDS>});
      }
    }
    const SkillInfo* best = nullptr;
    for (const SkillInfo* s : affordable)
      if (s->effect == 1 && (best == nullptr || s->max_damage >= best->max_damage)) best = s;
    if (best != nullptr) {
      if (best->scope == 2) return spell(best->number, Target{std::in_place_index<target::FOE>, first});
      return spell(best->number, Target{std::in_place_index<target::FOES>, std::nullopt});
    }
  }
  return attack(first);
}

// ---- The battle's side -------------------------------------------------------

Order Battle::automatic_order() const {
  return battle::automatic_order(core_, hooks_, skills_, plans_, commander(), party(), living_foes());
}

void Battle::set_skills(std::vector<SkillInfo> spells, std::vector<SkillInfo> abilities,
                        std::map<std::uint32_t, SkillInfo> item_actions) {
  skills_.spells.clear();
  skills_.abilities.clear();
  for (SkillInfo& s : spells) skills_.spells[s.number] = s;
  for (SkillInfo& s : abilities) skills_.abilities[s.number] = s;
  skills_.item_actions = std::move(item_actions);
}

void Battle::stock_pockets(const std::vector<hero::CarriedItem>& entries) {
  std::vector<PocketItem> added;
  std::vector<BattleItem> items;
  std::shared_ptr<ActionTable> actions;
  // Each item's data is read once per call, however many carry it.
  std::map<std::uint32_t, std::optional<StockedItem>> read;
  for (const hero::CarriedItem& e : entries) {
    if (e.count == 0 || e.fighter > 255) continue;
    const auto owner = static_cast<std::uint8_t>(e.fighter);
    const bool stocked = std::any_of(core_.state.pockets.begin(), core_.state.pockets.end(),
                                     [&](const PocketItem& p) { return p.owner == owner && p.id == e.id; });
    if (stocked) continue;
    auto found = read.find(e.id);
    if (found == read.end())
      found = read.emplace(e.id, data_ != nullptr ? data_->battle_item(e.id) : std::nullopt).first;
    const std::optional<StockedItem>& info = found->second;
    if (!info && !skills_.item_actions.contains(e.id)) continue;
    BattleItem item;
    item.owner = friend_of(owner);
    item.id = e.id;
    item.count = static_cast<std::int32_t>(std::min<std::uint32_t>(e.count, INT32_MAX));
    if (info) {
      item.noun = info->noun;
      item.heal = info->heal;
      item.kept = info->kept;
      if (!actions) actions = std::make_shared<ActionTable>(*core_.item_actions);
      actions->insert_or_assign(e.id, info->action);
      skills_.item_actions.try_emplace(e.id, skill_info(info->action));
      if (!item_kinds_.contains(e.id))
        if (const std::uint32_t kind = data_->item_kind(e.id); kind != 0) item_kinds_.emplace(e.id, kind);
    }
    items.push_back(std::move(item));
    added.push_back(PocketItem{owner, e.id, e.count});
  }
  if (actions) core_.item_actions = std::move(actions);
  core_.items.insert(core_.items.end(), items.begin(), items.end());
  core_.state.pockets.insert(core_.state.pockets.end(), added.begin(), added.end());
}

void Battle::auto_command() { choose(automatic_order()); }

void Battle::choose(Order order) {
  const std::optional<Who> who = commander();
  if (!who) return;
  plans_.emplace_back(*who, std::move(order));
  menu_.pending_skill = false;
  menu_.pending_item.reset();
  ++commander_;
  command_cursor_ = 0;
  if (commander_ < commanders().size())
    phase_ = Phase::Command;
  else
    commit_turn();
}

void Battle::load_weapon_show(const Gear& gear) {
  const std::uint32_t number = gear.weapon ? gear.weapon->motion : 0;
  if (data_ == nullptr || weapon_shows_.contains(number)) return;
  // A show that does not load is tried again when the next fighter joins.
  ShowRead read = data_->weapon_show(number);
  if (!read || !*read) {
    if (!read) missing_show(read, weapon_show_path(number));
    return;
  }
  motions_.know(**read);
  weapon_shows_.emplace(number, std::make_shared<const Show>(std::move(**read)));
}

void Battle::add_weapon_params(const Gear& gear) {
  load_weapon_show(gear);
  if (!item_params_ || !gear.weapon || weapon_params_.contains(gear.weapon->id)) return;
  if (const ItemBattleParams* p = item_battle_params(*item_params_, gear.weapon->id))
    weapon_params_.emplace(gear.weapon->id, *p);
}

void Battle::set_abilities(const std::vector<std::vector<std::uint32_t>>& lists) {
  if (data_ != nullptr) set_abilities(*data_, lists);
}

void Battle::set_abilities(const BattleData& data, std::vector<std::vector<std::uint32_t>> lists) {
  core_.abilities.clear();
  if (!abilities_set_ && hooks_.forced) {
    // The test hook's action joins its fighter's list once; its magic points are raised once.
    const ActionHook hook{hooks_.forced->first, hooks_.forced->second};
    if (const std::optional<std::string> refused = apply_action_hook(core_, hook)) {
      diag(*refused);
    } else {
      const auto slot = static_cast<std::size_t>(hook.fighter);
      if (lists.size() <= slot) lists.resize(slot + 1);
      lists[slot].push_back(hook.action);
    }
    core_.abilities.clear();
  }
  abilities_set_ = true;
  ability_lists_ = lists;
  const std::vector<AbilityPanel> panels = data.ability_panels();
  const std::optional<formats::CfgBin> names = data.skill_names();
  const ActionReader reader = [&data](std::uint32_t number) { return data.action(number); };
  const CfgTextReader text = [&data](const formats::cfgbin::Value& v) { return data.skill_text(v); };
  ability_setup_ = battle::set_abilities(core_, lists, panels, reader, names ? &*names : nullptr, text);
  item_kinds_.clear();
  for (const PocketItem& p : core_.state.pockets) {
    if (item_kinds_.contains(p.id)) continue;
    if (const std::uint32_t kind = data.item_kind(p.id); kind != 0) item_kinds_.emplace(p.id, kind);
  }
  load_spells(data);
  std::vector<std::uint32_t> actions;
  for (const auto& list : lists) actions.insert(actions.end(), list.begin(), list.end());
  for (const auto& [number, info] : skills_.spells) actions.push_back(number);
  load_shows(data, actions);
}

// The records of the party's spells join the action table (as spells, which
// a fizzle ward seals) and the automatic battle's list; a spell given by
// `set_skills` keeps its entry.
void Battle::load_spells(const BattleData& data) {
  std::shared_ptr<ActionTable> table;
  const auto load = [&](const Fighter& f) {
    for (const std::uint32_t number : f.spells) {
      const ActionTable& now = table ? *table : *core_.actions;
      if (const auto kept = now.find(number); kept != now.end()) {
        skills_.spells.try_emplace(number, skill_info(kept->second));
        continue;
      }
      std::optional<ActionRecord> record = data.action(number);
      if (!record) continue;
      record->spell = true;
      skills_.spells.try_emplace(number, skill_info(*record));
      if (!table) table = std::make_shared<ActionTable>(*core_.actions);
      table->emplace(number, std::move(*record));
    }
  };
  load(core_.state.hero);
  for (const Fighter& f : core_.state.companions) load(f);
  if (table) core_.actions = std::move(table);
}

}  // namespace lumo::battle
