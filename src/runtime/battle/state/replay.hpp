// One battle turn, and with LUMO_BATTLE_CHECK the check that the turn depends
// on nothing but the battle state: the turn is resolved, the battle rewound
// through the state's JSON text, the turn resolved again and both compared.
#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "runtime/battle/state/fighter.hpp"
#include "runtime/battle/state/snapshot.hpp"

namespace lumo::battle {

// One queued battle event as the check sees it.
struct TurnEvent {
  enum class Kind : std::uint8_t { Message, Hp, Mp, Other };
  Kind kind = Kind::Other;
  std::string text;  // Message
  Who who;           // Hp, Mp: the fighter as the battle names it
  std::int32_t amount = 0;
};

// What the battle holds beside `Core` that a turn changes: the event queue,
// the music, sound and mark lists, the broken worn items, the defeat records
// and the tallies. The battle flow implements it.
class TurnRecords {
 public:
  virtual ~TurnRecords() = default;
  // Remembers the queue length, the list lengths and copies of the rest.
  virtual void remember() = 0;
  // The events queued since `remember`, in queue order.
  virtual std::vector<TurnEvent> events_since() const = 0;
  // Takes what was added since `remember` aside and puts back what was remembered.
  virtual void set_aside() = 0;
  // Undoes `set_aside`: the records are again those of the first run.
  virtual void put_back() = 0;
};

using ResolveTurn = std::function<void(const std::vector<Order>&)>;

// "PV {who} {n}", "PM {who} {n}", a message's text; other events give no line.
// Party fighters are named by their party position.
std::vector<std::string> turn_lines(const Core& core, const std::vector<TurnEvent>& events);

// Whether LUMO_BATTLE_CHECK is set (any value).
bool battle_check_enabled();

// Resolves one turn; with `check`, resolves it twice and writes the verdict
// to `report`. The check never harms the battle: a state that does not read
// back skips the check, and a failed restore keeps the first run's results.
void run_turn(Core& core, const FoeMaker& maker, TurnRecords& records, const ResolveTurn& resolve,
              const std::vector<Order>& orders, bool check, std::FILE* report);
// The same with the check read from the environment and the report on stderr.
void run_turn(Core& core, const FoeMaker& maker, TurnRecords& records, const ResolveTurn& resolve,
              const std::vector<Order>& orders);

}  // namespace lumo::battle
