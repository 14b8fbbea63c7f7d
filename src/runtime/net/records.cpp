/*
 * Turns JSON values into the records of the shared world and refuses any whose checked floats are
 * not finite. Each reader goes through `checked`, which parses first and then applies the record's
 * own `finite` test.
 */
#include "runtime/net/records.hpp"

#include <algorithm>
#include <cmath>

#include "core/try.hpp"

namespace lumo::net {

namespace {

// A parse error returns at once, so `is_finite` sees complete records only; `name` serves the
// range error alone.
template <typename R, typename F>
core::Result<R> checked(json::Value v, std::string_view name, F&& is_finite) {
  LUMO_TRY_ASSIGN(R r, json::from_value<R>(std::move(v)));
  if (!is_finite(r)) return std::unexpected(f32_out_of_range(name));
  return r;
}

}  // namespace

core::Error f32_out_of_range(std::string_view record) {
  return core::Error::format("{} : nombre hors des limites d'un f32", record);
}

bool finite(const battle::Gear& g) { return std::isfinite(g.parry); }

// Absent options pass. A float field added to WorldState or Ship needs its own test here, or an
// infinity gets through.
bool finite(const WorldState& w) {
  if (w.clock && !std::isfinite(*w.clock)) return false;
  if (w.ship) {
    if (!std::all_of(w.ship->place.begin(), w.ship->place.end(), [](float f) { return std::isfinite(f); }))
      return false;
    if (!std::isfinite(w.ship->facing) || !std::isfinite(w.ship->speed)) return false;
  }
  return std::all_of(w.gathered.begin(), w.gathered.end(), [](const auto& g) { return std::isfinite(g.second); });
}

bool finite(const Champion& c) { return finite(c.fighter.gear); }

core::Result<WorldState> world_state_from_value(json::Value v) {
  return checked<WorldState>(std::move(v), "WorldState", [](const WorldState& w) { return finite(w); });
}
core::Result<Opening> opening_from_value(json::Value v) {
  // Opening holds integers only, so there is nothing to test.
  return checked<Opening>(std::move(v), "Opening", [](const Opening&) { return true; });
}
core::Result<Champion> champion_from_value(json::Value v) {
  // The lambda picks the overload; the bare name `finite` could not be deduced as a template
  // argument.
  return checked<Champion>(std::move(v), "Champion", [](const Champion& c) { return finite(c); });
}
core::Result<battle::Gear> gear_from_value(json::Value v) {
  return checked<battle::Gear>(std::move(v), "Gear", [](const battle::Gear& g) { return finite(g); });
}

}  // namespace lumo::net
