// The abbey: a member changes vocation, or at level 99 renews the one it has
// (its experience starts again, a revocation is counted, a medal given). It
// changes nothing itself: `update` returns the change the field applies.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "runtime/assets.hpp"
#include "runtime/battle/data/noun.hpp"
#include "runtime/input/input.hpp"
#include "runtime/town/service.hpp"

namespace lumo::town::abbey {

inline constexpr std::uint32_t RENEW_LEVEL = 99;
// The story flag that offers vocation v (7 and above) is GATE_BASE + v.
inline constexpr std::uint32_t GATE_BASE = 0x113F;

// A party member as the field describes it when the abbey opens, the hero first.
struct Candidate {
  std::string name;
  bool masculine = true;
  bool dead = false;
  bool cursed = false;
  std::uint32_t vocation = 0;
  // The level in each vocation 1 to 12; index 0 (no vocation) holds 1.
  std::array<std::uint32_t, 13> levels{1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1};
  // Whether the party can carry the renewal medal of the current vocation
  // (true when that vocation gives none).
  bool medal_fits = true;

  // The level in vocation v; 1 for a vocation past the table.
  std::uint32_t level(std::uint32_t v) const { return v < levels.size() ? levels[v] : 1; }
};

// What the abbey asks of the field: renew (vocation 0) or take vocation v.
struct Change {
  std::uint32_t who = 0;
  std::uint32_t vocation = 0;
  friend bool operator==(const Change&, const Change&) = default;
};

// Whether story flag n is set.
using Flags = std::function<bool(std::uint32_t flag)>;

// The vocations in the list's order, 9 before 8 and 12 before 10 and 11.
inline constexpr std::array<std::uint32_t, 12> VOCATION_ORDER{1, 2, 3, 4, 5, 6, 7, 9, 8, 12, 10, 11};

// The numbers below 7, and those of 7 or more whose flag (number + 0x113F) is set, in order.
std::vector<std::uint32_t> offered_vocations(std::span<const std::uint32_t> vocations, const Flags& flags);

// The abbey's texts: str_dam (numbered) and bm_dama (menu labels).
struct Texts {
  TextMap lines;
  TextMap labels;
};
Texts load(const Assets& assets);

class Abbey {
 public:
  // `open` is flag 0x799, `revocation` flag 0x796.
  static Abbey open(Texts texts, std::string_view hero_name, std::vector<Candidate> candidates, bool open,
                    bool revocation, const Flags& flags);
  // Straight at the vocation list of member `who`, with `said` as the message.
  static Abbey reconversion(Texts texts, std::string_view hero_name, std::vector<Candidate> candidates, std::size_t who,
                            std::string_view said, const Flags& flags);

  std::pair<bool, std::optional<Change>> update(const input::Input& in, float dt, std::string_view hero_name);

  std::optional<std::pair<std::string_view, std::size_t>> text() const { return talk_.text(); }
  const std::vector<std::uint32_t>& vocations() const { return vocations_; }

  std::optional<CounterMenu> menu;
  // LUMO_AUTO as the field read it: every frame confirms.
  bool automatic = false;

 private:
  enum class State : std::uint8_t { Main, WhomRenew, Renew, AskChange, WhomChange, List, Take, Close };

  Abbey(Texts texts, std::string_view hero_name, std::vector<Candidate> candidates, const Flags& flags);
  void line(std::uint32_t id, std::string_view hero_name, std::optional<std::uint32_t> vocation = std::nullopt);
  void show_menu();
  void renewal_check(std::size_t c, std::string_view hero_name);
  void change_check(std::size_t c, std::string_view hero_name);
  void change_entry(std::string_view hero_name);
  std::pair<bool, std::optional<Change>> choose(bool confirm, std::size_t row, std::string_view hero_name);

  Texts texts_;
  std::vector<Candidate> candidates_;
  battle::Noun hero_;
  bool female_party_ = false;
  bool solo_ = false;
  std::vector<std::uint32_t> vocations_;
  party::Talk talk_;
  State state_ = State::Close;
  std::size_t chosen_ = 0;
  std::uint32_t vocation_ = 0;
  bool reconversion_ = false;
};

}  // namespace lumo::town::abbey
