// The flying train's ticket desk: the conductor's lines, the list of stops,
// the question asked when the current stop is chosen, and the scenes and map
// of each stop.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace lumo::field::express {

inline constexpr std::string_view TEXTS = "data/bin/menu/str_ark.gp2/str_ark_<LG>.nat";
inline constexpr std::int32_t LEAVE_LABEL = 6;
// An express stop of 0 is not set yet: the train stands at stop 2.
inline constexpr std::int32_t FIRST_STOP = 2;
inline std::int32_t current_stop(std::int32_t express_stop) { return express_stop == 0 ? FIRST_STOP : express_stop; }

struct Keys {
  bool up = false;
  bool down = false;
  bool confirm = false;
  bool cancel = false;
};

struct Closed {
  friend bool operator==(const Closed&, const Closed&) = default;
};
struct Trip {
  std::int32_t stop = 0;
  friend bool operator==(const Trip&, const Trip&) = default;
};
struct Stay {
  std::int32_t stop = 0;
  friend bool operator==(const Stay&, const Stay&) = default;
};
using Outcome = std::variant<Closed, Trip, Stay>;

class Desk {
 public:
  // Opens on line 100 (200 in mode 1).
  static Desk open(std::map<std::int32_t, std::string> texts, std::int32_t mode, std::vector<std::int32_t> stops,
                   std::string hero);

  // One frame; `from` the current stop, `pick` a stop chosen by LUMO_EXPRESS.
  std::optional<Outcome> update(const Keys& keys, float dt, std::int32_t from, std::optional<std::int32_t> pick);

  // The stop list is shown: the greeting's last page is fully typed.
  bool listing() const;
  // The labels of the stops, then the leaving entry; all enabled.
  std::vector<std::pair<std::string, bool>> entries() const;
  // The current page and how many of its characters are shown.
  std::optional<std::pair<std::string_view, std::uint32_t>> text() const;
  std::optional<std::size_t> yes_no() const { return yes_no_; }
  std::size_t cursor() const { return cursor_; }
  std::int32_t mode() const { return mode_; }

 private:
  void speak(std::int32_t line);
  bool last_page_typed() const;
  std::uint32_t page_length() const;

  std::int32_t mode_ = 0;
  std::vector<std::int32_t> stops_;
  std::string hero_;
  std::map<std::int32_t, std::string> texts_;
  std::vector<std::string> pages_;
  std::size_t page_ = 0;
  float shown_ = 0.0F;
  std::optional<std::pair<std::vector<std::string>, std::vector<std::string>>> answers_;
  std::optional<std::size_t> yes_no_;
  std::size_t cursor_ = 0;
  std::uint8_t step_ = 0;
};

// The departure scene from one stop to another.
std::int32_t departure(std::int32_t from, std::int32_t to);
// The arrival scene and the map of a stop.
std::pair<std::int32_t, std::int32_t> arrival(std::int32_t to);
// The arrival scene, with the two story moments that replace it.
std::int32_t arrival_scene(std::int32_t to, std::int32_t mode, std::array<std::int32_t, 3> story,
                           const std::set<std::int32_t>& global);

}  // namespace lumo::field::express
