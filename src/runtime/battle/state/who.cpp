/*
 * Orders fighter references by a number per kind, with the variant's own order for ties.
 */
#include "runtime/battle/state/who.hpp"

#include "core/json_write.hpp"

namespace lumo::battle {

std::uint64_t rank(const Who& w) {
  switch (w.index()) {
    case who::HERO: return 0;
    case who::MATE: return std::get<who::MATE>(w);
    case who::ALLY: return 1000;
    default: {
      const std::uint64_t i = std::get<who::FOE>(w);
      // Saturates instead of wrapping, which would sort a huge foe index among the mates; such
      // foes tie and `rank_less` separates them by index.
      return i > UINT64_MAX - 2000 ? UINT64_MAX : 2000 + i;
    }
  }
}

bool rank_less(const Who& a, const Who& b) {
  const std::uint64_t ra = rank(a);
  const std::uint64_t rb = rank(b);
  if (ra != rb) return ra < rb;
  return a < b;
}

std::string debug_text(const Who& w) { return core::json::debug_form(w); }

}  // namespace lumo::battle
