// Gather points: the sparkles of the open fields where the hero picks up an
// item, their table, where they appear, when they come back and how many
// items they give.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <glm/vec3.hpp>

#include "formats/cfgbin.hpp"
#include "runtime/assets.hpp"
#include "runtime/map/treasure.hpp"

namespace lumo::field {

inline constexpr std::string_view GATHER_FOLDER = "data/scenario/flditem.pac";

struct GatherPoint {
  std::int32_t id = 0;
  std::uint32_t item = 0;
  std::pair<std::uint32_t, std::uint32_t> count{1, 1};  // least at least 1, most at least the least
  std::uint32_t minutes = 1;                            // at least 1
  std::vector<glm::vec3> places;                        // none is the origin
  friend bool operator==(const GatherPoint&, const GatherPoint&) = default;
};

struct Sparkle {
  glm::vec3 pos{0.0F};
  GatherPoint point;
  float phase = 0.0F;
};

// A draw of the field's generator below n (n > 0).
std::uint32_t draw_below(map::treasure::Rng& rng, std::uint32_t n);

// The points of a parsed table, in file order.
std::vector<GatherPoint> points_of(const formats::CfgBin& table);
// The gather points of a map: only open fields (three characters, "F"
// first) have them. The table is the map's file in the extracted
// "flditem.pac" folder, or its entry when the pac was kept whole.
std::vector<GatherPoint> field_items(const Assets& assets, std::string_view code);

// The key under which a point's gathering is kept: "code:id".
std::string gather_key(std::string_view code, std::int32_t id);
// Whether a point gathered at `gathered_at` is back at `playtime`; the delay
// is computed in double so that no count of minutes wraps.
bool is_back(std::optional<double> gathered_at, std::uint32_t minutes, double playtime);
// Whether point `p` of map `code` is back, by the gatherings kept.
bool point_back(const GatherPoint& p, std::string_view code, const std::map<std::string, double>& gathered,
                double playtime);
// How many items a gathering gives.
std::uint32_t gather_count(const GatherPoint& point, map::treasure::Rng& rng);

// The ground height under a place, looked for from y + 1 downwards.
using GroundAt = std::function<std::optional<float>(float x, float z, float max_y)>;
// The trace of the sparkles placed: where each line goes, and whether the
// sparkles' model is there to draw them.
struct GatherTrace {
  std::function<void(const std::string&)> line;
  bool model = false;
};
// The sparkles of a map's cast: every point that is back, at a drawn place on
// the ground; with `trace`, one line for each.
std::vector<Sparkle> place_sparkles(const std::vector<GatherPoint>& points, std::string_view code,
                                    const std::map<std::string, double>& gathered, double playtime,
                                    const GroundAt& ground, map::treasure::Rng& rng,
                                    const GatherTrace* trace = nullptr);

}  // namespace lumo::field
