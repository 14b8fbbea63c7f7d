/*
 * Resolves a battle turn, and when the check is on, resolves it a second time from the same start
 * and compares the two runs. The start state goes to text and back before anything is resolved.
 * After the first run the records are set aside and the state that was read back is restored into
 * `core`, so the second run starts from what the text carried. The runs are then compared by end
 * state and by event lines.
 */
#include "runtime/battle/state/replay.hpp"

#include <algorithm>
#include <cstdlib>

#include <fmt/format.h>

namespace lumo::battle {

namespace {

void say(std::FILE* report, const std::string& line) {
  // One write per message.
  std::fwrite(line.data(), 1, line.size(), report);
  std::fflush(report);
}

}  // namespace

std::vector<std::string> turn_lines(const Core& core, const std::vector<TurnEvent>& events) {
  const std::vector<Who> positions = party_positions(core);
  std::vector<std::string> lines;
  for (const TurnEvent& e : events) {
    switch (e.kind) {
      case TurnEvent::Kind::Message: lines.push_back(e.text); break;
      case TurnEvent::Kind::Hp:
        lines.push_back(fmt::format("PV {} {}", debug_text(to_position(positions, e.who)), e.amount));
        break;
      case TurnEvent::Kind::Mp:
        lines.push_back(fmt::format("PM {} {}", debug_text(to_position(positions, e.who)), e.amount));
        break;
      case TurnEvent::Kind::Other: break;
    }
  }
  return lines;
}

bool battle_check_enabled() { return std::getenv("LUMO_BATTLE_CHECK") != nullptr; }

void run_turn(Core& core, const FoeMaker& maker, TurnRecords& records, const ResolveTurn& resolve,
              const std::vector<Order>& orders, bool check, std::FILE* report) {
  if (!check) {
    resolve(orders);
    return;
  }
  // A state that does not write whole (a number that is not finite), or
  // that does not read back, skips the check instead of stopping the game.
  const core::Result<std::string> t0 = battle_state_text(snapshot(core));
  if (!t0) {
    say(report, fmt::format("combat (essai) : état du combat : {}\n", t0.error().message()));
    resolve(orders);
    return;
  }
  auto s0 = read_battle_state(*t0);
  if (!s0) {
    say(report, fmt::format("combat (essai) : état relu : {}\n", s0.error().message()));
    resolve(orders);
    return;
  }
  // The mark must be set before the first run: `events_since` counts from it and `set_aside`
  // returns to it.
  records.remember();
  const std::vector<Order> copied = orders;
  resolve(copied);
  // The first run's state and lines must be taken here, before `set_aside` and `restore` replace
  // what they are read from.
  const BattleState s1 = snapshot(core);
  const std::vector<std::string> lines1 = turn_lines(core, records.events_since());

  // The first run's numbers stay in `core` until the restore succeeds, and its
  // records are set aside, so that a failed restore leaves the first run standing.
  records.set_aside();
  if (const auto failed = restore(core, maker, *s0)) {
    say(report, fmt::format("combat (essai) : état non reposé : {}\n", debug_text(*failed)));
    records.put_back();
    return;
  }
  // From here the second run's results stay in the battle, whatever the comparison says.
  resolve(orders);
  const BattleState s2 = snapshot(core);
  const std::vector<std::string> lines2 = turn_lines(core, records.events_since());

  // The lines catch what the end state can miss: a loss of 5 followed by a gain of 5 ends on the
  // same numbers as no change at all.
  if (s1 == s2 && lines1 == lines2) {
    say(report, fmt::format("combat (essai) : tour {} rejoué à l'identique ({} lignes, empreinte {:016x})\n", core.turn,
                            lines2.size(), state_hash(s2)));
    return;
  }
  std::string text = fmt::format("combat (essai) : tour {} DIFFÉRENT\n", core.turn);
  say(report, text);
  say(report, fmt::format("  1 : {}\n", write_battle_state(s1)));
  say(report, fmt::format("  2 : {}\n", write_battle_state(s2)));
  // Lines are paired by index up to the shorter list: with 5 and 7 lines, i runs from 0 to 4.
  const std::size_t shorter = std::min(lines1.size(), lines2.size());
  for (std::size_t i = 0; i < shorter; ++i)
    if (lines1[i] != lines2[i]) say(report, fmt::format("  « {} » / « {} »\n", lines1[i], lines2[i]));
}

void run_turn(Core& core, const FoeMaker& maker, TurnRecords& records, const ResolveTurn& resolve,
              const std::vector<Order>& orders) {
  run_turn(core, maker, records, resolve, orders, battle_check_enabled(), stderr);
}

}  // namespace lumo::battle
