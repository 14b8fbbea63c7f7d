/*
 * Reads the test walk's text into steps and packs each target into one signed number. Plain
 * numbers stay as they are, while a leading letter moves the number into a band of negative codes,
 * which decode_target later tells apart by range. parse_walk drops a piece it cannot read, whereas
 * talk_step gives back a step for every text.
 */
#include "runtime/field/walk/test_walk.hpp"

#include <charconv>
#include <limits>

namespace lumo::field {
namespace {

std::string_view trim(std::string_view s) {
  const auto first = s.find_first_not_of(" \t\r\n");
  if (first == std::string_view::npos) return {};
  const auto last = s.find_last_not_of(" \t\r\n");
  return s.substr(first, last - first + 1);
}

// A whole decimal number, read wide.
std::optional<std::int64_t> integer(std::string_view s) {
  std::int64_t v = 0;
  const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  // from_chars stops at the first character it cannot use, so the end check is what refuses "12x"
  // or "1 2".
  if (ec != std::errc{} || end != s.data() + s.size() || s.empty()) return std::nullopt;
  return v;
}

std::optional<std::int32_t> narrow(std::int64_t v) {
  if (v < std::numeric_limits<std::int32_t>::min() || v > std::numeric_limits<std::int32_t>::max()) {
    return std::nullopt;
  }
  return static_cast<std::int32_t>(v);
}

}  // namespace

std::optional<std::int32_t> walk_target(std::string_view text) {
  text = trim(text);
  if (text.empty()) return std::nullopt;
  std::int64_t base = 0;
  switch (text.front()) {
    case 'A': base = -1000; break;
    case 'D': base = -2000; break;
    case 'T': base = -3000; break;
    default: break;
  }
  // A base of 0 marks a text without a letter. A minus sign is allowed here, so "-1005" gives the
  // same code as "A5".
  if (base == 0) {
    const auto n = integer(text);
    return n ? narrow(*n) : std::nullopt;
  }
  // The number after the letter, computed in 64 bits so that a large one is
  // refused rather than wrapped.
  const auto n = integer(text.substr(1));
  // A negative number would climb out of its band: "A-5" would become -995, a character code.
  if (!n || *n < 0 || *n > std::numeric_limits<std::int32_t>::max()) return std::nullopt;
  return narrow(base - *n);
}

std::deque<WalkStep> parse_walk(std::string_view text) {
  std::deque<WalkStep> out;
  while (!text.empty()) {
    const auto comma = text.find(',');
    const std::string_view piece = text.substr(0, comma);
    // The last piece must empty the text: npos + 1 wraps to 0, and substr(0) would start the same
    // text over without end.
    text = comma == std::string_view::npos ? std::string_view{} : text.substr(comma + 1);
    const auto c1 = piece.find(':');
    if (c1 == std::string_view::npos) continue;
    const std::string_view map = trim(piece.substr(0, c1));
    std::string_view rest = piece.substr(c1 + 1);
    std::optional<std::int32_t> label;
    // In "town:A2:7" the label is 7 and the target A2, coded -1002. An unreadable label drops the
    // whole step, not just the label.
    if (const auto c2 = rest.find(':'); c2 != std::string_view::npos) {
      const auto l = integer(trim(rest.substr(c2 + 1)));
      if (!l || !narrow(*l)) continue;
      label = narrow(*l);
      rest = rest.substr(0, c2);
    }
    const auto target = walk_target(rest);
    if (map.empty() || !target) continue;
    out.push_back({std::string(map), *target, label});
  }
  return out;
}

WalkStep talk_step(std::string_view map, std::string_view text) {
  const auto n = integer(trim(text));
  const auto v = n ? narrow(*n) : std::nullopt;
  return {std::string(map), v.value_or(-1), std::nullopt};
}

Target decode_target(std::int32_t code) {
  // The bands are tested from the top down, so each line relies on the ones before it: -1005 fails
  // the first test, passes the second and gives area 5.
  if (code > -1000) return {TargetKind::Character, code};
  if (code > -2000) return {TargetKind::Area, -1000 - code};
  if (code > -3000) return {TargetKind::Doorway, -2000 - code};
  // Computed wide: the lowest code is far below −3000 − i32 max.
  return {TargetKind::Trick, static_cast<std::int32_t>(-3000 - static_cast<std::int64_t>(code))};
}

}  // namespace lumo::field
