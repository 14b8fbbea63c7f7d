/*
 * Reads the scene tables and turns their raw entries into EventInfo records. scan_lists() does the
 * work for both lookup() and all(): it goes through LISTS in order, filters entries and has
 * info_of() decode each one. Nothing is cached, so each call reads the tables again.
 */
#include "runtime/scene/event_list.hpp"

#include <cmath>

#include "core/checked.hpp"
#include "core/utf8.hpp"
#include "formats/cfgbin.hpp"
#include "runtime/assets.hpp"

namespace lumo::scene {

namespace {

namespace cfg = formats::cfgbin;

constexpr std::uint16_t SCENE_ID = 102;
// info_of() reads values up to index 21, so shorter entries must be dropped before it is called.
constexpr std::size_t SCENE_VALUES = 22;

struct List {
  const char* folder;
  const char* file;
};
// The order matters: when two lists hold the same scene number, lookup() gives the one from the
// earlier list.
constexpr std::array<List, 3> LISTS{{
    {"data/event", "eventlist6.bin"},
    {"data/evspt_crv", "eventlist_crv.bin"},
    {"data/event", "evl_quest.bin"},
}};

// A value that is neither integer nor float, such as a string, reads as 0.
std::int32_t int_of(const cfg::Value& v) {
  if (const auto* i = std::get_if<cfg::Int>(&v)) return static_cast<std::int32_t>(i->value);
  if (const auto* f = std::get_if<cfg::Float>(&v)) return core::saturating_cast<std::int32_t>(f->value);
  return 0;
}

float float_of(const cfg::Value& v) {
  if (const auto* i = std::get_if<cfg::Int>(&v)) return static_cast<float>(static_cast<std::int32_t>(i->value));
  if (const auto* f = std::get_if<cfg::Float>(&v)) return f->value;
  return 0.0F;
}

std::optional<EventInfo> info_of(const formats::Entry& e, std::string_view folder) {
  const auto* name = std::get_if<cfg::Str>(&e.values[8]);
  if (!name || !name->bytes) return std::nullopt;
  EventInfo info;
  info.map = int_of(e.values[4]);
  info.id = int_of(e.values[5]);
  const std::string n = core::utf8_lossy(*name->bytes);
  std::string_view stem = n;
  while (stem.ends_with(".stb")) stem.remove_suffix(4);
  // The name "a.stb" in "data/event" gives the script "data/event/a.gp2/a.stb" and the text
  // "data/event/a.gp2/a_<LG>.bin".
  const std::string dir = std::string(folder) + "/" + std::string(stem) + ".gp2/";
  info.script = dir + n;
  info.text = dir + std::string(stem) + "_<LG>.bin";
  for (std::size_t k = 0; k < 3; ++k) info.sections[k] = static_cast<std::uint32_t>(int_of(e.values[9 + k]));
  const glm::vec3 at(float_of(e.values[12]), float_of(e.values[13]), float_of(e.values[14]));
  const float facing = float_of(e.values[15]);
  // A place that is not finite would put the hero nowhere: no place.
  if (at != glm::vec3(0.0F) && std::isfinite(at.x) && std::isfinite(at.y) && std::isfinite(at.z) &&
      std::isfinite(facing))
    info.place = EventPlace{at, facing};
  info.flags = int_of(e.values[21]);
  return info;
}

std::vector<EventInfo> scan_lists(const Assets& assets, std::optional<std::int32_t> only) {
  std::vector<EventInfo> out;
  for (const List& list : LISTS) {
    const auto bytes = assets.read(std::string(list.folder) + "/" + list.file);
    // A list that cannot be read or parsed is skipped, and the others still count.
    if (!bytes) continue;
    const auto table = formats::CfgBin::parse(*bytes);
    if (!table) continue;
    for (const formats::Entry& e : table->entries) {
      if (e.id != SCENE_ID || e.values.size() < SCENE_VALUES) continue;
      if (only && int_of(e.values[5]) != *only) continue;
      auto info = info_of(e, list.folder);
      if (!info) continue;
      out.push_back(std::move(*info));
      // Stops only after a usable entry; one without a script name lets the search go on.
      if (only) return out;
    }
  }
  return out;
}

}  // namespace

namespace event {

std::optional<EventInfo> lookup(const Assets& assets, std::int32_t id) {
  auto found = scan_lists(assets, id);
  if (found.empty()) return std::nullopt;
  return std::move(found.back());
}

std::vector<EventInfo> all(const Assets& assets) { return scan_lists(assets, std::nullopt); }

// Goes by the script path, so the prefix must match the second folder in LISTS.
bool is_spot(const EventInfo& info) { return info.script.starts_with("data/evspt_crv/"); }

}  // namespace event

}  // namespace lumo::scene
