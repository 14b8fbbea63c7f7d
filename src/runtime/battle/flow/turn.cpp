// Committing a turn: gathering the orders, running the rules over them and
// the replay check's copies of the state.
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

void StandardRules::resolve(Rules& r, const RuleHooks& hooks, std::vector<TurnOrder> orders) {
  resolve_turn(r, hooks, std::move(orders));
}

void Battle::commit_turn() {
  const bool is_shared = shared();
  const std::uint32_t next = core_.state.turn + 1;
  if (is_shared) {
    if (phase_ != Phase::Waiting) {
      for (const auto& [w, order] : plans_) {
        if (!who::is_hero(w)) continue;
        if (auto wire = to_wire(w, order)) plans_out_.emplace_back(next, std::move(*wire));
      }
    }
    if (!plans_ready() && waited_ < PLAN_TIMEOUT) {
      if (phase_ != Phase::Waiting) {
        lines_ = {"En attente des autres joueurs…"};
        revealed_ = 0;
        phase_ = Phase::Waiting;
        waited_ = 0;
      }
      return;
    }
  }
  std::vector<std::pair<Who, Order>> plans = std::exchange(plans_, {});
  if (is_shared) {
    for (RemotePlan& plan : std::exchange(remote_plans_, {})) {
      if (plan.turn != next || !plan.order) continue;
      const auto champion = champion_of(plan.player);
      if (!champion) continue;
      if (auto order = from_wire(*plan.order)) {
        plans.emplace_back(*champion, std::move(*order));
      } else {
        diag(fmt::format("combat : commande du joueur {} intraduisible ({}) : il agit seul", plan.player,
                         debug_text(*plan.order)));
      }
    }
    const std::vector<Who> order_of = party();
    const auto place = [&](const Who& w) {
      const auto at = std::find_if(order_of.begin(), order_of.end(), [&](const Who& p) { return same_fighter(p, w); });
      return static_cast<std::size_t>(at - order_of.begin());
    };
    std::stable_sort(plans.begin(), plans.end(),
                     [&](const auto& a, const auto& b) { return place(a.first) < place(b.first); });
  }
  std::vector<TurnOrder> orders;
  for (auto& [w, order] : plans) orders.emplace_back(w, std::move(order));
  for (const Who& w : can_act(party())) {
    const bool planned =
        std::any_of(orders.begin(), orders.end(), [&](const TurnOrder& o) { return same_fighter(o.first, w); });
    if (!planned) orders.emplace_back(w, std::nullopt);
  }
  lines_.clear();
  revealed_ = 0;
  run_rules(std::move(orders));
  if (is_shared) {
    const StateText state = write_and_hash(snapshot(core_.state));
    if (hooks_.fight_dump)
      diag(fmt::format("combat commun (essai) : état au tour {} : {}", core_.state.turn, state.text));
    prints_.emplace_back(core_.state.turn, state.hash);
  }
  waited_ = 0;
  phase_ = Phase::Playing;
}

void Battle::flee() {
  if (shared()) {
    plans_ = {{who::hero(), Order{std::in_place_index<order::FLEE>}}};
    lines_.clear();
    commit_turn();
    return;
  }
  const std::vector<Who> able = can_act(party());
  const Who who = able.empty() ? who::hero() : able.front();
  plans_.clear();
  lines_.clear();
  revealed_ = 0;
  run_rules({{who, Order{std::in_place_index<order::FLEE>}}});
  phase_ = Phase::Playing;
}

void Battle::run_rules(std::vector<TurnOrder> orders, bool foes_only) {
  Lcg draws(core_.state.rng);
  Rules r{core_, draws, *wording_, this};
  RuleHooks rule_hooks;
  rule_hooks.lang = lang_;
  rule_hooks.foes_only = foes_only;
  std::vector<Order> given;
  for (const auto& [w, order] : orders)
    if (order) given.push_back(*order);
  // The orders with their fighters are the turn's; the check replays them as they are.
  // A state put back by the replay check brings its pocket stock; the item
  // records follow it before each run.
  const ResolveTurn resolve = [&](const std::vector<Order>&) {
    items_from_pockets(core_);
    rules_->resolve(r, rule_hooks, orders);
  };
  run_turn(core_.state, *this, *this, resolve, given, hooks_.check, check_report_);
}

void Battle::remember() {
  remembered_ = Aside{core_, shares_, defeats_};
  events_before_ = core_.events.size();
}

std::vector<TurnEvent> Battle::events_since() const {
  std::vector<TurnEvent> out;
  for (std::size_t i = std::min(events_before_, core_.events.size()); i < core_.events.size(); ++i) {
    TurnEvent t;
    if (const auto* m = std::get_if<ev::Message>(&core_.events[i])) {
      t.kind = TurnEvent::Kind::Message;
      t.text = m->text;
    } else if (const auto* hp = std::get_if<ev::Hp>(&core_.events[i])) {
      t.kind = TurnEvent::Kind::Hp;
      t.who = hp->who;
      t.amount = hp->hp;
    } else if (const auto* mp = std::get_if<ev::Mp>(&core_.events[i])) {
      t.kind = TurnEvent::Kind::Mp;
      t.who = mp->who;
      t.amount = mp->mp;
    }
    out.push_back(std::move(t));
  }
  return out;
}

void Battle::set_aside() {
  aside_ = Aside{core_, shares_, defeats_};
  if (remembered_) {
    core_ = remembered_->core;
    shares_ = remembered_->shares;
    defeats_ = remembered_->defeats;
  }
}

void Battle::put_back() {
  if (!aside_) return;
  core_ = std::move(aside_->core);
  shares_ = std::move(aside_->shares);
  defeats_ = std::move(aside_->defeats);
  aside_.reset();
}

}  // namespace lumo::battle
