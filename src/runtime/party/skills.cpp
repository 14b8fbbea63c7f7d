/*
 * Joins three asset tables into one list of skill panels and works out which of them a character's
 * placed points unlock. Learned panels are passed around as indices, so they are valid only for
 * the list they were computed from, in the same order. `Skills::panels` applies `tree_panels` to
 * each tree, and `Skills::abilities` builds on that result.
 */
#include "runtime/party/skills.hpp"

#include <algorithm>
#include <map>
#include <optional>
#include <utility>

#include "runtime/map/cfg_value.hpp"
#include "runtime/party/text_maps.hpp"

namespace lumo::party {

namespace {

constexpr std::string_view kTreeNames = "data/prm/str_gskl.gp2/str_gskl_<LG>.bin";
constexpr std::string_view kPanelNames = "data/prm/sklname.gp2/sklname_<LG>.bin";
constexpr std::string_view kPanels = "data/prm/skilltable.bin";
constexpr std::uint16_t kPanelEntry = 102;

std::optional<formats::CfgBin> table(const Assets& assets, std::string_view path) {
  const auto bytes = assets.read(path);
  if (!bytes) return std::nullopt;
  auto parsed = formats::CfgBin::parse(*bytes);
  if (!parsed) return std::nullopt;
  return std::move(*parsed);
}

// An integer unchanged, a float truncated with saturation (NaN 0), a text 0.
std::int32_t integer(const formats::Entry& e, std::size_t k) { return map::cfg::as_i32(map::cfg::at(e, k)); }
std::uint32_t unsigned_integer(const formats::Entry& e, std::size_t k) {
  return static_cast<std::uint32_t>(integer(e, k));
}

}  // namespace

std::vector<SkillPanel> skills::panels(const Assets& assets) {
  std::map<std::int64_t, std::string> trees;
  if (const auto t = table(assets, kTreeNames)) {
    for (const auto& e : t->entries)
      if (e.values.size() >= 2) trees[integer(e, 0)] = decoded_text(e.values[1]);
  }
  std::map<std::int32_t, std::pair<std::string, bool>> names;
  if (const auto t = table(assets, kPanelNames)) {
    // Value 5 is the last one read here, hence the minimum of six. When it is 1, the tree's name
    // is appended to the panel's name below.
    for (const auto& e : t->entries)
      if (e.id == kPanelEntry && e.values.size() >= 6)
        names[integer(e, 0)] = {decoded_text(e.values[1]), integer(e, 5) == 1};
  }
  std::vector<SkillPanel> out;
  const auto t = table(assets, kPanels);
  if (!t) return out;
  for (const auto& e : t->entries) {
    // Nine values are needed because index 8 is read; shorter rows are dropped.
    if (e.id != kPanelEntry || e.values.size() < 9) continue;
    SkillPanel p;
    p.id = integer(e, 0);
    p.tree = static_cast<std::uint8_t>(unsigned_integer(e, 1) & 0xFF);
    p.points = unsigned_integer(e, 2);
    p.ability = unsigned_integer(e, 3);
    p.kind_stored = unsigned_integer(e, 4);
    p.bonus_kind = std::min<std::uint32_t>(p.kind_stored, 18);
    p.bonus = integer(e, 5);
    p.field_action = unsigned_integer(e, 6);
    p.value_7 = unsigned_integer(e, 7);
    p.value_8 = unsigned_integer(e, 8);
    // A panel without a name entry is kept with an empty name, so its points and bonuses still
    // count.
    if (const auto it = names.find(p.id); it != names.end()) {
      p.name = it->second.first;
      if (it->second.second) {
        // Tree names are keyed 100 above the tree number: tree 3 looks up 103. The sum is taken on
        // 64 bits so that no stored value can overflow it.
        const auto tree = trees.find(std::int64_t{integer(e, 1)} + 100);
        if (tree != trees.end()) p.name += tree->second;
      }
    }
    out.push_back(std::move(p));
  }
  return out;
}

// The scan stops at the tree's first panel needing `p` or more, so the list must hold each tree in
// ascending points. With needs of 3, 7 and 13, 7 points give the first two panels, and so do 8.
std::vector<std::size_t> tree_panels(const std::vector<SkillPanel>& panels, std::uint8_t t, std::uint32_t p) {
  std::vector<std::size_t> out;
  for (std::size_t k = 0; k < panels.size(); ++k) {
    if (panels[k].tree != t) continue;
    if (panels[k].points < p) {
      out.push_back(k);
      continue;
    }
    if (panels[k].points == p) out.push_back(k);
    break;
  }
  return out;
}

std::vector<std::size_t> Skills::panels(const std::vector<SkillPanel>& list) const {
  std::vector<std::size_t> out;
  for (std::uint8_t t = 1; t < SKILL_TREES; ++t) {
    const auto some = tree_panels(list, t, trees[t]);
    out.insert(out.end(), some.begin(), some.end());
  }
  return out;
}

std::vector<std::uint32_t> Skills::abilities(const std::vector<SkillPanel>& list) const {
  std::vector<std::uint32_t> out;
  for (const std::size_t k : panels(list))
    if (list[k].ability != 0) out.push_back(list[k].ability);
  // Removes only neighbouring repeats: 5, 5, 7, 5 becomes 5, 7, 5. Callers must allow for a number
  // that comes back later.
  out.erase(std::unique(out.begin(), out.end()), out.end());
  return out;
}

std::uint32_t Skills::earn(std::uint32_t n) {
  const std::uint32_t before = pool;
  // Added on 64 bits so that a huge `n` meets the cap instead of wrapping. From 2595, earning 10
  // leaves 2600 and returns 5.
  pool = static_cast<std::uint32_t>(std::min<std::uint64_t>(std::uint64_t{pool} + n, SKILL_POINTS_MAX));
  // The difference is signed because the pool can shrink: 2700 comes down to 2600, and -100 is
  // returned as 0.
  return static_cast<std::uint32_t>(std::max<std::int64_t>(std::int64_t{pool} - before, 0));
}

}  // namespace lumo::party
