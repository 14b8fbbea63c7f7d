// The skill-point screen: each member's earned points placed into the five
// skill trees of its vocation. Points chosen are pending until "Valider";
// leaving the member list hands every member's skills back to the field.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "runtime/assets.hpp"
#include "runtime/input/input.hpp"
#include "runtime/party/skills.hpp"

namespace lumo::party {

// The five trees of a vocation; a vocation outside 0 to 12 offers none (five
// times tree 0, which holds nothing).
std::array<std::uint8_t, 5> vocation_trees(std::uint32_t vocation);
// Moves the pending points of each tree 1 to 26 one by one from the pool
// while the pool is not empty and the tree holds at most 99; what does not
// fit stays in the pool.
void place_points(Skills& skills, const std::array<std::uint8_t, 5>& trees,
                  const std::array<std::uint32_t, 5>& pending);
// What earning raised the pool by: never negative, never wrapped.
inline std::uint32_t pool_gain(std::uint32_t before, std::uint32_t after) {
  return after > before ? after - before : 0;
}

namespace skillmenu {
struct Member {
  std::string name;
  std::uint32_t vocation = 0;
  Skills skills;
  friend bool operator==(const Member&, const Member&) = default;
};
}  // namespace skillmenu

struct SkillLine {
  std::string text;
  bool on = true;  // an entry that can be chosen; a panel that is unlocked
  friend bool operator==(const SkillLine&, const SkillLine&) = default;
};

struct SkillView {
  std::string title;
  std::vector<SkillLine> entries;
  std::size_t cursor = 0;
  std::vector<SkillLine> details;
};

class SkillMenu {
 public:
  // The tree names of "data/prm/str_gskl.gp2/str_gskl_<LG>.bin" and the panels of the skill table.
  static SkillMenu make(const Assets& assets, std::vector<skillmenu::Member> members);
  static SkillMenu make(std::array<std::string, SKILL_TREES> tree_names, std::vector<SkillPanel> panels,
                        std::vector<skillmenu::Member> members);

  // One frame; the members with their skills when the screen closes.
  std::optional<std::vector<skillmenu::Member>> update(const input::Input& in);
  SkillView view() const;
  // The member's pool less its pending points (0 when they are more).
  std::uint32_t free_points(std::size_t member) const;
  const std::array<std::uint32_t, 5>& pending(std::size_t member) const;

 private:
  bool in_trees_ = false;
  std::size_t chosen_ = 0;
  std::size_t cursor_ = 0;
  std::vector<skillmenu::Member> members_;
  std::vector<std::array<std::uint32_t, 5>> pending_;
  std::array<std::string, SKILL_TREES> tree_names_{};
  std::vector<SkillPanel> panels_;
};

}  // namespace lumo::party
