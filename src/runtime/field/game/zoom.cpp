/*
 * Runs the party's zoom as a small state machine kept in `Travel::zooming`. `start_zoom` or
 * `start_zoom_arrival` installs a `Zoom`, then each `update_zoom` call advances its clock and
 * fires the moments it crossed. Visibility and fall height are written straight into `Travel`,
 * while sounds, the warp, the line and the quake go back in the `Step`. A finished Leave sets
 * `zoom_arrival`, the cue for `start_zoom_arrival` once the map has changed.
 */
#include "runtime/field/game/zoom.hpp"

#include <cmath>

namespace lumo::field::zoom {
namespace {

// The moments, in 1/60-second units.
constexpr double LEAVE_HIDE = 40.0;
constexpr double LEAVE_END = 100.0;
constexpr double EVAC_SOUND = 8.0;
constexpr double EVAC_HIDE = 50.0;
constexpr double EVAC_END = 110.0;
constexpr double CEILING_HIDE = 40.0;
constexpr double CEILING_BUMP = 55.0;
constexpr double CEILING_REST = 10.0;  // after the landing
constexpr double ARRIVAL_LAND = 30.0;
constexpr double ARRIVAL_SHOW = ARRIVAL_LAND + 14.0;
constexpr double ARRIVAL_END = ARRIVAL_LAND + 64.0;
// The fall counts 30 steps a second, two time units a step.
constexpr double UNITS_PER_FALL_STEP = 2.0;

constexpr std::uint32_t ZOOM_ARCHIVE = 178;
constexpr std::uint32_t EVAC_ARCHIVE = 177;

std::atomic<bool> hook_tried{false};

bool crossed(double t0, double t1, double moment) { return t0 < moment && moment <= t1; }

}  // namespace

void start_zoom(Travel& travel, Start start, std::vector<scene::Sound>& sounds) {
  Zoom z;
  if (auto* leave = std::get_if<Leave>(&start)) {
    z.kind = Kind::Leave;
    z.warp = std::move(leave->warp);
  } else if (auto* evac = std::get_if<Evac>(&start)) {
    z.kind = Kind::Evac;
    z.warp = std::move(evac->warp);
  } else {
    z.kind = Kind::Ceiling;
    z.line = std::move(std::get<Ceiling>(start).line);
  }
  // Evac stays silent here because `update_zoom` plays its sound at unit 8.
  if (z.kind != Kind::Evac) sounds.emplace_back(scene::sound::Se{ZOOM_ARCHIVE, 0});
  travel.zooming = std::move(z);
}

void start_zoom_arrival(Travel& travel) {
  Zoom arrival;
  arrival.kind = Kind::Arrival;
  travel.zooming = std::move(arrival);
  travel.hero_visible = false;
  travel.mates_shown = true;
}

// After k whole steps the drop is FALL_STEP * k(k+1)/2. At k = 30 that is about 9.20, leaving
// 0.60; at k = 31 it is about 9.81, more than CEILING_HEIGHT, so the fall ends 62 units after the
// bump.
std::optional<float> fall_height(double since_bump) {
  // The negated test also sends NaN to the starting height.
  if (!(since_bump >= 0.0)) return CEILING_HEIGHT;
  const double k = std::floor(since_bump / UNITS_PER_FALL_STEP);
  const double h = static_cast<double>(CEILING_HEIGHT) - static_cast<double>(FALL_STEP) * k * (k + 1.0) / 2.0;
  if (h < 0.0) return std::nullopt;
  return static_cast<float>(h);
}

Step update_zoom(Travel& travel, float dt) {
  Step out;
  if (!travel.zooming) return out;
  Zoom& z = *travel.zooming;
  // A zero step crosses no moment, yet the frame still counts as taken.
  const double step = std::isfinite(dt) && dt > 0.0F ? 60.0 * static_cast<double>(dt) : 0.0;
  const double t0 = z.time;
  const double t1 = t0 + step;
  z.time = t1;
  out.took_frame = true;
  switch (z.kind) {
    case Kind::Leave:
    case Kind::Evac: {
      const bool evac = z.kind == Kind::Evac;
      if (evac && crossed(t0, t1, EVAC_SOUND)) out.sounds.emplace_back(scene::sound::Se{EVAC_ARCHIVE, 0});
      if (crossed(t0, t1, evac ? EVAC_HIDE : LEAVE_HIDE)) travel.hero_visible = false;
      if (crossed(t0, t1, evac ? EVAC_END : LEAVE_END)) {
        // The warp must be moved out before the reset, which destroys the zoom that `z` refers to.
        out.pending = std::move(z.warp);
        travel.zoom_arrival = !evac;
        travel.zooming.reset();
      }
      return out;
    }
    case Kind::Ceiling: {
      if (crossed(t0, t1, CEILING_HIDE)) travel.hero_visible = false;
      if (crossed(t0, t1, CEILING_BUMP)) {
        travel.hero_visible = true;
        z.height = CEILING_HEIGHT;
        out.quake = true;
        out.sounds.emplace_back(scene::sound::Se{ZOOM_ARCHIVE, 1});
        out.line = z.line;
      }
      // Not an else of the bump: a long frame can bump and begin falling at once.
      if (t1 > CEILING_BUMP && !z.landed) {
        if (const auto h = fall_height(t1 - CEILING_BUMP)) {
          z.height = *h;
        } else {
          z.height = 0.0F;
          z.landed = t1;
        }
      }
      travel.zoom_height = z.height;
      // `landed` holds the end time of the landing frame, so the rest always needs at least one
      // later frame.
      if (z.landed && t1 > *z.landed + CEILING_REST) {
        travel.zoom_height = 0.0F;
        travel.zooming.reset();
        out.took_frame = false;
      }
      return out;
    }
    case Kind::Arrival: {
      if (crossed(t0, t1, ARRIVAL_LAND)) out.sounds.emplace_back(scene::sound::Se{ZOOM_ARCHIVE, 2});
      if (crossed(t0, t1, ARRIVAL_SHOW)) {
        travel.hero_visible = true;
        travel.mates_shown = false;
      }
      if (crossed(t0, t1, ARRIVAL_END)) {
        travel.zooming.reset();
        out.took_frame = false;
      }
      return out;
    }
  }
  return out;
}

Start hook_start(std::string_view value) {
  if (value == "plafond") return Ceiling{std::string(CEILING_LINE)};
  constexpr std::string_view EVAC = "evac:";
  if (value.starts_with(EVAC)) return Evac{map::Warp::to(std::string(value.substr(EVAC.size())), std::nullopt, {})};
  return Leave{map::Warp::to(std::string(value), std::nullopt, {})};
}

// The exchange reads and sets the flag in one atomic step, so two simultaneous callers cannot both
// get true.
bool claim_hook() { return !hook_tried.exchange(true); }

void reset_hook() { hook_tried.store(false); }

}  // namespace lumo::field::zoom
