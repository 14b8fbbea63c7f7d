/*
 * Turns a map's table of gather points into the sparkles standing on it. Table entries are checked
 * and clamped as they are read, so later steps can count on a wait of at least one minute, a count
 * range in order and at least one place. Points whose wait since the last gathering has not run
 * out are passed over; the others get one of their places at random, set on the ground found
 * there. The caller's generator is shared by all draws, so the order of calls decides the results.
 */
#include "runtime/field/game/gather.hpp"

#include <algorithm>

#include <fmt/format.h>

#include "formats/pac.hpp"
#include "runtime/field/game/trace_text.hpp"
#include "runtime/map/cfg_value.hpp"

namespace lumo::field {

namespace {

// The last place ends at value 10 + 3 * 7 = 31, so an entry needs 32 values; this must grow with
// PLACES.
constexpr std::size_t POINT_VALUES = 32;
constexpr std::size_t PLACES = 8;

std::optional<formats::CfgBin> parse_table(formats::Bytes bytes) {
  auto table = formats::CfgBin::parse(bytes);
  if (!table) return std::nullopt;
  return std::move(*table);
}

}  // namespace

// An `n` of 0 gives 0 without advancing the generator.
std::uint32_t draw_below(map::treasure::Rng& rng, std::uint32_t n) {
  return n == 0 ? 0 : static_cast<std::uint32_t>((rng.next() >> 16) % n);
}

std::vector<GatherPoint> points_of(const formats::CfgBin& table) {
  std::vector<GatherPoint> out;
  for (const formats::Entry& e : table.entries) {
    if (e.id != 0x66 || e.values.size() < POINT_VALUES) continue;
    const auto at = [&](std::size_t k) { return map::cfg::at(e, k); };
    GatherPoint p;
    p.id = map::cfg::as_i32(at(0));
    p.item = map::cfg::as_bits(at(1));
    p.minutes = std::max<std::uint32_t>(map::cfg::as_bits(at(5)), 1);
    const std::uint32_t least = std::max<std::uint32_t>(map::cfg::as_bits(at(6)), 1);
    p.count = {least, std::max(map::cfg::as_bits(at(7)), least)};
    for (std::size_t k = 0; k < PLACES; ++k) {
      // Integers as the table stores them, read as signed.
      const glm::vec3 v{static_cast<float>(map::cfg::as_i32(at(8 + 3 * k))),
                        static_cast<float>(map::cfg::as_i32(at(9 + 3 * k))),
                        static_cast<float>(map::cfg::as_i32(at(10 + 3 * k)))};
      // An all-zero triple counts as an empty slot, so a place at the exact origin cannot be
      // given.
      if (v != glm::vec3(0.0F)) p.places.push_back(v);
    }
    if (!p.places.empty()) out.push_back(std::move(p));
  }
  return out;
}

std::vector<GatherPoint> field_items(const Assets& assets, std::string_view code) {
  if (code.size() != 3 || code.front() != 'F') return {};
  const std::string name = fmt::format("{}flditem.bin", code);
  // A file that is absent or does not parse falls through to the pac; if that fails too, the map
  // simply has no points.
  if (auto bytes = assets.read(fmt::format("{}/{}", GATHER_FOLDER, name)))
    if (auto table = parse_table(*bytes)) return points_of(*table);
  // The pac left whole by the extraction: its entry of that name.
  if (auto pac = assets.read(GATHER_FOLDER))
    if (auto entries = formats::pac::parse(*pac))
      for (const formats::PacEntry& entry : *entries)
        if (entry.name == name)
          if (auto table = parse_table(entry.data)) return points_of(*table);
  return {};
}

std::string gather_key(std::string_view code, std::int32_t id) { return fmt::format("{}:{}", code, id); }

// The wait ends on the exact second: with 5 minutes, a point gathered at 100 s is back from 400 s
// on.
bool is_back(std::optional<double> gathered_at, std::uint32_t minutes, double playtime) {
  if (!gathered_at) return true;
  return !(playtime - *gathered_at < static_cast<double>(minutes) * 60.0);
}

// Both ends can be drawn: a range of 2 to 5 draws 0 to 3 and adds 2.
std::uint32_t gather_count(const GatherPoint& point, map::treasure::Rng& rng) {
  const std::uint32_t least = std::max<std::uint32_t>(point.count.first, 1);
  const std::uint32_t most = std::max(point.count.second, least);
  // least is at least 1, so the span fits.
  return least + draw_below(rng, most - least + 1);
}

bool point_back(const GatherPoint& p, std::string_view code, const std::map<std::string, double>& gathered,
                double playtime) {
  const auto found = gathered.find(gather_key(code, p.id));
  return is_back(found == gathered.end() ? std::nullopt : std::optional(found->second), p.minutes, playtime);
}

std::vector<Sparkle> place_sparkles(const std::vector<GatherPoint>& points, std::string_view code,
                                    const std::map<std::string, double>& gathered, double playtime,
                                    const GroundAt& ground, map::treasure::Rng& rng, const GatherTrace* trace) {
  std::vector<Sparkle> out;
  for (std::size_t i = 0; i < points.size(); ++i) {
    const GatherPoint& p = points[i];
    if (p.places.empty()) continue;
    if (!point_back(p, code, gathered, playtime)) continue;
    const glm::vec3 at = p.places[draw_below(rng, static_cast<std::uint32_t>(p.places.size()))];
    // The search starts one unit above the place's own height, which also serves when no ground is
    // found.
    const std::optional<float> found = ground(at.x, at.z, at.y + 1.0F);
    const float y = found.value_or(at.y);
    if (trace && trace->line)
      trace->line(fmt::format("récolte {} : objet {} en {} sol {} haut {} modèle {}\n", p.id, p.item,
                              trace::point(at, 1), trace::maybe(found), trace::maybe(ground(at.x, at.z, 200.0F)),
                              trace->model));
    // The phase comes from the index in `points`, passed-over points included: 0, 5, 10, 2 and so
    // on, so neighbours differ.
    out.push_back({.pos = {at.x, y + 0.1F, at.z}, .point = p, .phase = static_cast<float>((i * 5) % 13)});
  }
  return out;
}

}  // namespace lumo::field
