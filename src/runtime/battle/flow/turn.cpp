/*
 * Turns the players' plans into one list of orders, runs the rules on it and leaves the battle in
 * its playing phase. commit_turn gathers the orders, waiting for the other players in a shared
 * battle, while a solo flee goes straight to run_rules. TurnCopies keeps copies of the core,
 * shares and defeats, so that a turn's starting state can be brought back and its result restored
 * afterwards.
 */
#include "runtime/battle/flow/turn.hpp"

#include <algorithm>

#include <fmt/format.h>

#include "runtime/battle/flow/flow.hpp"
#include "runtime/battle/rules/shared_steps.hpp"

namespace lumo::battle {

void StandardRules::resolve(Rules& r, const RuleHooks& hooks, std::vector<TurnOrder> orders) {
  resolve_turn(r, hooks, std::move(orders));
}

std::vector<TurnOrder> gather_orders(std::vector<std::pair<Who, Order>> plans, SharedPlay& shared,
                                     std::span<const Who> party, std::span<const Who> able, const BattleCore& core,
                                     std::uint32_t next, const std::function<void(std::string_view)>& diag) {
  if (shared.active()) {
    for (RemotePlan& plan : shared.take_received()) {
      // A plan made for another turn is ignored. A fighter whose order is skipped or cannot be
      // translated still gets an AutoOrder below if it is able to act.
      if (plan.turn != next || !plan.order) continue;
      const auto champion = shared.champion_of(plan.player);
      if (!champion) continue;
      if (auto order = shared.from_wire(*plan.order, core)) {
        plans.emplace_back(*champion, std::move(*order));
      } else {
        diag(fmt::format("combat : commande du joueur {} intraduisible ({}) : il agit seul", plan.player,
                         debug_text(*plan.order)));
      }
    }
    // A fighter not found in the party gets the place party.size() and sorts last. Sorting by
    // formation keeps the list independent of the sequence in which the players' plans were
    // received.
    const auto place = [&](const Who& w) {
      const auto at = std::find_if(party.begin(), party.end(), [&](const Who& p) { return same_fighter(p, w); });
      return static_cast<std::size_t>(at - party.begin());
    };
    std::stable_sort(plans.begin(), plans.end(),
                     [&](const auto& a, const auto& b) { return place(a.first) < place(b.first); });
  }
  std::vector<TurnOrder> orders;
  for (auto& [w, order] : plans) orders.emplace_back(w, std::move(order));
  // Unplanned fighters come after the planned ones, whatever their formation: with A, B and C able
  // and a plan for B alone, the list is B, A, C.
  for (const Who& w : able) {
    const bool planned =
        std::any_of(orders.begin(), orders.end(), [&](const TurnOrder& o) { return same_fighter(o.first, w); });
    if (!planned) orders.emplace_back(w, Order{AutoOrder{}});
  }
  return orders;
}

void TurnCopies::remember(const TurnSide& side) {
  remembered_ = Copy{side.core, side.shares, side.defeats};
  events_before_ = side.core.events.size();
}

std::vector<TurnEvent> TurnCopies::events_since(const BattleCore& core) const {
  std::vector<TurnEvent> out;
  // The min yields an empty result if the list is now shorter than when it was remembered. With 10
  // events then and 13 now, events 10 to 12 are returned.
  for (std::size_t i = std::min(events_before_, core.events.size()); i < core.events.size(); ++i) {
    TurnEvent t;
    if (const auto* m = std::get_if<ev::Message>(&core.events[i])) {
      t.kind = TurnEvent::Kind::Message;
      t.text = m->text;
    } else if (const auto* hp = std::get_if<ev::Hp>(&core.events[i])) {
      t.kind = TurnEvent::Kind::Hp;
      t.who = hp->who;
      t.amount = hp->hp;
    } else if (const auto* mp = std::get_if<ev::Mp>(&core.events[i])) {
      t.kind = TurnEvent::Kind::Mp;
      t.who = mp->who;
      t.amount = mp->mp;
    }
    // An event of another type is still added, with the default fields, so the result has one
    // entry per new event.
    out.push_back(std::move(t));
  }
  return out;
}

void TurnCopies::set_aside(const TurnSide& side) {
  aside_ = Copy{side.core, side.shares, side.defeats};
  // Copied rather than moved, so the remembered state can be brought back again.
  if (remembered_) {
    side.core = remembered_->core;
    side.shares = remembered_->shares;
    side.defeats = remembered_->defeats;
  }
}

void TurnCopies::put_back(const TurnSide& side) {
  if (!aside_) return;
  side.core = std::move(aside_->core);
  side.shares = std::move(aside_->shares);
  side.defeats = std::move(aside_->defeats);
  // Emptied so that a second call changes nothing: the copy has been moved from.
  aside_.reset();
}

// ---- The battle's side -------------------------------------------------------

void Battle::commit_turn() {
  // In a shared battle this can run several times for one turn. The first call sends the hero's
  // order and starts waiting; later calls return early until the plans are ready or the wait
  // reaches PLAN_TIMEOUT. plans_ is kept until then.
  const bool is_shared = shared();
  const std::uint32_t next = core_.state.turn + 1;
  if (is_shared) {
    if (phase_ != Phase::Waiting) {
      for (const auto& [w, order] : plans_) {
        if (!who::is_hero(w)) continue;
        if (auto wire = shared_.to_wire(order, core_)) shared_.send(next, std::move(*wire));
      }
    }
    if (!plans_ready() && shared_.waited < PLAN_TIMEOUT) {
      if (phase_ != Phase::Waiting) {
        lines_ = {"En attente des autres joueurs…"};
        revealed_ = 0;
        phase_ = Phase::Waiting;
        // Reset only on entering the wait, so repeated calls do not push the timeout back.
        shared_.waited = 0;
      }
      return;
    }
  }
  const std::vector<Who> order_of = party();
  std::vector<TurnOrder> orders = gather_orders(std::exchange(plans_, {}), shared_, order_of, can_act(order_of), core_,
                                                next, [this](std::string_view line) { diag(line); });
  lines_.clear();
  revealed_ = 0;
  run_rules(std::move(orders));
  if (is_shared) {
    const StateText state = write_and_hash(snapshot(core_.state));
    if (hooks_.fight_dump)
      diag(fmt::format("combat commun (essai) : état au tour {} : {}", core_.state.turn, state.text));
    shared_.print(core_.state.turn, state.hash);
  }
  shared_.waited = 0;
  phase_ = Phase::Playing;
}

void Battle::flee() {
  if (shared()) {
    // Fleeing replaces the plans already made and goes through commit_turn, which sends the order
    // to the other players.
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
  // The only order given: gather_orders is not used here, so the other fighters get no AutoOrder.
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
  // A foe that joined in the turn stands unseen until its arrival plays.
  while (bodies_.foes.size() < core_.state.foes.size()) {
    // The number of bodies is the index of the first foe without one: with 2 bodies and 3 foes,
    // foes[2] is added. Appending keeps both lists on the same indices.
    const Foe& foe = core_.state.foes[bodies_.foes.size()];
    bodies_.foes.push_back(Body{"stand", 0, false, 0.0F, false, foe.home});
  }
}

void Battle::remember() { copies_.remember(turn_side()); }

std::vector<TurnEvent> Battle::events_since() const { return copies_.events_since(core_); }

void Battle::set_aside() { copies_.set_aside(turn_side()); }

void Battle::put_back() { copies_.put_back(turn_side()); }

}  // namespace lumo::battle
