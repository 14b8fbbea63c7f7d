#include "runtime/field/frame_rules.hpp"

#include <algorithm>
#include <cmath>

#include "core/utf8.hpp"
#include "runtime/map/message.hpp"

namespace lumo::field {

bool stealth_refused(std::int32_t map_id) {
  return map_id == 10000 || map_id == 10100 || map_id == 5900 || map_id == 6401;
}

std::optional<std::uint32_t> tick_stealth(std::optional<Stealth>& stealth, float dt, std::int32_t map_id) {
  if (!stealth) return std::nullopt;
  if (std::isfinite(dt) && dt > 0.0F) stealth->left -= dt;
  if (stealth->left > 0.0F && !stealth_refused(map_id)) return std::nullopt;
  const bool holy = stealth->holy_water;
  stealth.reset();
  return holy ? HOLY_WATER_TEXT : INVISIBLE_TEXT;
}

std::optional<std::uint32_t> beep_text(Beep& beep, const std::optional<ShownText>& window, float dt) {
  if (std::isfinite(dt) && dt > 0.0F) beep.since += dt;
  if (!window || window->silent) {
    beep.text.clear();
    return std::nullopt;
  }
  const auto n = static_cast<std::uint32_t>(core::code_points(window->text).size());
  const std::uint32_t s = window->shown;
  const bool same = beep.text == window->text;
  const bool due = s <= n && ((!same && s > 0) || (same && s > beep.shown));
  std::optional<std::uint32_t> out;
  if (due && beep.since >= BEEP_GAP) {
    out = window->voice == 1 ? 12U : window->voice == 2 ? 11U : 10U;
    beep.since = 0.0F;
  }
  beep.text = std::string(window->text);
  beep.shown = s;
  return out;
}

std::vector<std::uint32_t> fire_cues(CuesFired& fired, const std::optional<ShownText>& window) {
  if (!window) return {};
  std::vector<std::pair<std::uint32_t, std::uint32_t>> cues;  // (index, cue)
  const std::u32string points = core::code_points(window->text);
  for (std::size_t i = 0; i < points.size(); ++i) {
    if (const auto c = map::npc::cue(points[i])) cues.emplace_back(static_cast<std::uint32_t>(i), *c);
  }
  if (cues.empty()) return {};
  if (fired.text != window->text) fired = {std::string(window->text), 0};
  std::vector<std::uint32_t> out;
  for (std::size_t k = fired.fired; k < cues.size(); ++k) {
    if (cues[k].first >= window->shown) break;
    out.push_back(cues[k].second);
    ++fired.fired;
  }
  return out;
}

std::uint32_t pay(std::uint32_t gold, std::uint32_t price) { return gold > price ? gold - price : 0; }

bool pickup_over(double time, double start) { return (time - start) * 30.0 > PICKUP_FRAMES; }

}  // namespace lumo::field
