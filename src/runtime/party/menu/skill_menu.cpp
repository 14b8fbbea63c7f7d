/*
 * Runs a two-level screen on which a player spends a member's skill points on the five trees of
 * their vocation. Choosing a member opens the tree rows, where points are first held as pending
 * amounts beside the member's real skills. Confirming on the last row moves them into the skills
 * through `place_points`; cancelling there drops them. Cancelling on the member list hands back
 * the whole member list, which is how the caller gets the result. `view` builds its rows from the
 * same cursor and level state that `update` changes, so the row order of the two must match.
 */
#include "runtime/party/menu/skill_menu.hpp"

#include <algorithm>
#include <numeric>

#include <fmt/format.h>

#include "config/tr.hpp"
#include "formats/cfgbin.hpp"
#include "runtime/map/cfg_value.hpp"
#include "runtime/party/gear/equipment.hpp"
#include "runtime/party/text_maps.hpp"

namespace lumo::party {
namespace {

using input::Action;

constexpr std::size_t kTreeRows = 5;
// The row right after the trees, so it has to follow `kTreeRows` if that changes.
constexpr std::size_t kConfirmRow = 5;
constexpr std::uint32_t kTreeMax = 100;
constexpr std::size_t kDetailPanels = 10;
constexpr std::string_view kTreeNames = "data/prm/str_gskl.gp2/str_gskl_<LG>.bin";

// Summed in 64 bits because five 32-bit amounts can exceed 32 bits.
std::uint64_t pending_sum(const std::array<std::uint32_t, 5>& p) {
  return std::accumulate(p.begin(), p.end(), std::uint64_t{0});
}

}  // namespace

std::array<std::uint8_t, 5> vocation_trees(std::uint32_t vocation) {
  if (vocation >= VOCATION_TREES.size()) return {};
  return VOCATION_TREES[vocation];
}

// Trees are served in row order, so the earlier ones take from the pool first when it runs short.
void place_points(Skills& skills, const std::array<std::uint8_t, 5>& trees,
                  const std::array<std::uint32_t, 5>& pending) {
  for (std::size_t k = 0; k < trees.size(); ++k) {
    const std::uint8_t t = trees[k];
    if (t < 1 || t > 26) continue;
    std::uint32_t left = pending[k];
    // Points that no longer fit stay in the pool: with 5 in the pool, a tree at 98 and 4 pending,
    // 2 are placed and 3 remain.
    while (left > 0 && skills.pool > 0 && skills.trees[t] < kTreeMax) {
      --left;
      --skills.pool;
      ++skills.trees[t];
    }
  }
}

SkillMenu SkillMenu::make(const Assets& assets, std::vector<skillmenu::Member> members) {
  // The trees' names: the entries of the tree-name table numbered 0 to 26
  // (a later entry of a number replaces an earlier one).
  std::array<std::string, SKILL_TREES> names{};
  if (const auto bytes = assets.read(kTreeNames)) {
    if (const auto table = formats::CfgBin::parse(*bytes)) {
      for (const auto& e : table->entries) {
        if (e.values.size() < 2) continue;
        const std::int32_t t = map::cfg::as_i32(map::cfg::at(e, 0));
        // The sign is tested before the cast, since a negative number would become a huge index.
        if (t >= 0 && static_cast<std::size_t>(t) < names.size())
          names[static_cast<std::size_t>(t)] = decoded_text(e.values[1]);
      }
    }
  }
  return make(std::move(names), skills::panels(assets), std::move(members));
}

SkillMenu SkillMenu::make(std::array<std::string, SKILL_TREES> tree_names, std::vector<SkillPanel> panels,
                          std::vector<skillmenu::Member> members) {
  SkillMenu m;
  m.tree_names_ = std::move(tree_names);
  m.panels_ = std::move(panels);
  m.members_ = std::move(members);
  // `pending_` runs parallel to `members_`: the same index serves both.
  m.pending_.assign(m.members_.size(), {});
  return m;
}

std::uint32_t SkillMenu::free_points(std::size_t member) const {
  if (member >= members_.size()) return 0;
  const std::uint64_t pool = members_[member].skills.pool;
  const std::uint64_t sum = pending_sum(pending_[member]);
  // Clamped to 0, as the unsigned subtraction would otherwise wrap.
  return sum > pool ? 0 : static_cast<std::uint32_t>(pool - sum);
}

const std::array<std::uint32_t, 5>& SkillMenu::pending(std::size_t member) const {
  // Static, so the returned reference outlives the call.
  static const std::array<std::uint32_t, 5> none{};
  return member < pending_.size() ? pending_[member] : none;
}

// Returns a value only when the member list is cancelled; in every other frame it returns none.
std::optional<std::vector<skillmenu::Member>> SkillMenu::update(const input::Input& in) {
  // At least one row, so that moving up in an empty list does not compute 0 - 1.
  const std::size_t rows = in_trees_ ? kTreeRows + 1 : std::max<std::size_t>(members_.size(), 1);
  if (in.pressed(Action::Up)) cursor_ = cursor_ == 0 ? rows - 1 : cursor_ - 1;
  if (in.pressed(Action::Down)) cursor_ = cursor_ + 1 >= rows ? 0 : cursor_ + 1;
  if (in_trees_ && chosen_ < members_.size()) {
    skillmenu::Member& m = members_[chosen_];
    auto& pending = pending_[chosen_];
    const auto trees = vocation_trees(m.vocation);
    if (cursor_ < kTreeRows) {
      std::uint32_t& p = pending[cursor_];
      // The pool itself is untouched until confirmation, so the pending sum is compared with it. A
      // tree at 97 takes 3 pending points, then 97 + 3 < 100 fails.
      if (in.pressed(Action::Right) && pending_sum(pending) < m.skills.pool &&
          std::uint64_t{m.skills.trees[trees[cursor_]]} + p < kTreeMax)
        ++p;
      if (in.pressed(Action::Left) && p > 0) --p;
    }
    // Tested before Confirm, so Cancel wins when both arrive in one frame.
    if (in.pressed(Action::Cancel)) {
      pending = {};
      in_trees_ = false;
      cursor_ = chosen_;
      return std::nullopt;
    }
    if (in.pressed(Action::Confirm) && cursor_ == kConfirmRow) {
      // Must run before `pending` is cleared, which would leave nothing to place.
      place_points(m.skills, trees, pending);
      pending = {};
      in_trees_ = false;
      cursor_ = chosen_;
    }
    return std::nullopt;
  }
  if (in.pressed(Action::Cancel)) return members_;
  if (in.pressed(Action::Confirm) && cursor_ < members_.size()) {
    in_trees_ = true;
    chosen_ = cursor_;
    cursor_ = 0;
  }
  return std::nullopt;
}

SkillView SkillMenu::view() const {
  SkillView v;
  v.cursor = cursor_;
  if (!in_trees_ || chosen_ >= members_.size()) {
    v.title = std::string(config::tr("Points de compétence"));
    for (std::size_t i = 0; i < members_.size(); ++i)
      v.entries.push_back({config::format_named(config::tr("{name}  ({points} pts)"),
                                                {{"name", members_[i].name}, {"points", free_points(i)}}),
                           true});
    return v;
  }
  const skillmenu::Member& m = members_[chosen_];
  const auto& pending = pending_[chosen_];
  const auto trees = vocation_trees(m.vocation);
  v.title = config::format_named(config::tr("{name} : {points} pts à placer"),
                                 {{"name", m.name}, {"points", free_points(chosen_)}});
  for (std::size_t k = 0; k < kTreeRows; ++k) {
    const std::uint8_t t = trees[k];
    const std::uint64_t shown = std::uint64_t{m.skills.trees[t]} + pending[k];
    std::string line = fmt::format("{}  {}", tree_names_[t], shown);
    // A tree at 12 with 3 pending reads "15 (+3)".
    if (pending[k] != 0) line += fmt::format(" (+{})", pending[k]);
    v.entries.push_back({std::move(line), true});
  }
  v.entries.push_back({std::string(config::tr("Valider")), true});
  if (cursor_ < kTreeRows) {
    const std::uint8_t t = trees[cursor_];
    const auto points = static_cast<std::uint32_t>(
        std::min<std::uint64_t>(std::uint64_t{m.skills.trees[t]} + pending[cursor_], kTreeMax));
    // The marks follow the rule the statistics use, so that both agree.
    const auto unlocked = tree_panels(panels_, t, points);
    std::size_t shown = 0;
    // `k` stays an index into the full panel list because `unlocked` is searched for it; `shown`
    // counts this tree's panels alone, and the list stops after ten.
    for (std::size_t k = 0; k < panels_.size() && shown < kDetailPanels; ++k) {
      if (panels_[k].tree != t) continue;
      ++shown;
      const bool on = std::find(unlocked.begin(), unlocked.end(), k) != unlocked.end();
      v.details.push_back({fmt::format("{:>3}  {}", panels_[k].points, panels_[k].name), on});
    }
  }
  return v;
}

}  // namespace lumo::party
