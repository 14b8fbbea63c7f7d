// The inn keeper's dialogue: a stay for the night, or by day a rest until
// the evening, at a price per head. The field applies the stay.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "runtime/input/input.hpp"
#include "runtime/party/town/counter.hpp"

namespace lumo::party::inn {

// A paid stay: the total price, and whether the party wakes in the evening.
struct Stay {
  std::uint32_t price = 0;
  bool evening = false;
  friend bool operator==(const Stay&, const Stay&) = default;
};

enum class Step { Menu, Rest, Close };

// The price per head: line 10000 cleaned and trimmed, an unsigned decimal
// number with at most one leading "+"; 1 when missing or not such a number.
std::uint32_t price_per_head(const TextMap& lines);
// The price of `heads` at `per_head`, saturating instead of wrapping.
std::uint32_t total_price(std::uint32_t heads, std::uint32_t per_head);

class Inn {
 public:
  static Inn open(TextMap lines, std::string_view hero_name, bool masculine, bool female_party, bool night,
                  std::uint32_t heads, std::uint32_t per_head);

  // One frame; false once the inn has closed. Emits at most one stay per inn.
  std::pair<bool, std::optional<Stay>> update(const input::Input& in, float dt, std::string_view hero_name,
                                              std::uint32_t gold);
  std::optional<std::pair<std::string_view, std::size_t>> text() const { return talk_.text(); }
  std::uint32_t price() const { return price_; }

  // The open choice list; none while text is shown.
  std::optional<CounterMenu> menu;
  // LUMO_AUTO as the field read it: every frame confirms.
  bool automatic = false;

 private:
  void say(std::uint32_t line, std::string_view hero_name, Step next, bool evening = false);

  TextMap lines_;
  Talk talk_;
  std::vector<std::uint32_t> choices_;
  std::uint32_t price_ = 0;
  bool solo_ = false;
  bool masculine_ = true;
  bool female_party_ = false;
  Step next_ = Step::Close;
  bool evening_ = false;
};

}  // namespace lumo::party::inn
