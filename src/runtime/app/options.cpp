/*
 * Turns command-line words and saved settings into the checked values of one run. The item parsers
 * split a text at its first colon, hand the part before it to the frame parser and that in turn to
 * the unsigned number parser; a failure at any level makes the whole item empty. Float parsing
 * gives an error text instead, for the caller to show. Window sizes are bounded as floating-point
 * numbers before they become pixels, and timed inputs can be moved to a later start without their
 * unsigned frame numbers wrapping.
 */
#include "runtime/app/options.hpp"

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>
#include <limits>

#include "runtime/assets.hpp"

namespace lumo::app {
namespace {

// The codes are not the positions in the table: they jump from 9 to 12, so each name carries its
// own.
constexpr std::array<std::pair<std::string_view, std::uint8_t>, 12> ACTION_NAMES{{
    {"up", 0},
    {"down", 1},
    {"left", 2},
    {"right", 3},
    {"confirm", 4},
    {"cancel", 5},
    {"start", 6},
    {"run", 7},
    {"l", 8},
    {"r", 9},
    {"menu", 12},
    {"map", 13},
}};

// The position is the scene code, from "logos" 0 to "battle" 8, so inserting or reordering names
// changes what the codes mean.
constexpr std::array<std::string_view, 9> SCENE_NAMES{"logos",     "title",    "menu",    "movie", "field",
                                                      "charamake", "continue", "newgame", "battle"};

bool is_digit(char c) { return c >= '0' && c <= '9'; }

template <typename T>
std::optional<T> parse_unsigned(std::string_view text) {
  // from_chars accepts no plus sign, so one is removed here. A second one, as in "++5", fails the
  // digit test below.
  if (text.starts_with('+')) text.remove_prefix(1);
  // The empty test is needed because all_of is true for an empty text. A minus sign is refused
  // here too.
  if (text.empty() || !std::ranges::all_of(text, is_digit)) return std::nullopt;
  T value{};
  // A value beyond the type is an error, not a wrap: "256" gives nothing for 8 bits.
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc{} || end != text.data() + text.size()) return std::nullopt;
  return value;
}

// Only `text` is folded, so `lower` must already be in lower case. The cast is needed because
// tolower is undefined for negative char values.
bool equals_folded(std::string_view text, std::string_view lower) {
  return text.size() == lower.size() && std::ranges::equal(text, lower, [](char a, char b) {
           return std::tolower(static_cast<unsigned char>(a)) == b;
         });
}

// Works in two passes: a scan by hand checks the grammar and keeps the digit groups, then
// from_chars computes the value from the same text. The groups are needed again when the value is
// out of range, because from_chars then leaves no number to tell overflow from underflow.
template <typename F>
std::expected<F, std::string> parse_float(std::string_view text) {
  if (text.empty()) return std::unexpected("cannot parse float from empty string");
  const std::string invalid = "invalid float literal";
  bool negative = false;
  // The sign is taken off first, since from_chars refuses a plus, and is multiplied back in on
  // return. A second sign, as in "+-5", fails the scan.
  if (text.front() == '+' || text.front() == '-') {
    negative = text.front() == '-';
    text.remove_prefix(1);
  }
  const F sign = negative ? F{-1} : F{1};
  if (equals_folded(text, "inf") || equals_folded(text, "infinity")) return sign * std::numeric_limits<F>::infinity();
  if (equals_folded(text, "nan")) return std::numeric_limits<F>::quiet_NaN();

  // digits [. digits] [e [sign] digits], with at least one mantissa digit.
  std::size_t i = 0;
  const std::size_t int_start = i;
  while (i < text.size() && is_digit(text[i])) ++i;
  const std::string_view int_digits = text.substr(int_start, i - int_start);
  std::string_view frac_digits;
  if (i < text.size() && text[i] == '.') {
    const std::size_t frac_start = ++i;
    while (i < text.size() && is_digit(text[i])) ++i;
    frac_digits = text.substr(frac_start, i - frac_start);
  }
  // One side of the point may be empty, so "5." and ".5" pass while "." alone does not.
  if (int_digits.empty() && frac_digits.empty()) return std::unexpected(invalid);
  std::int64_t exponent = 0;
  if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
    ++i;
    bool exp_negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) exp_negative = text[i++] == '-';
    const std::size_t exp_start = i;
    // The cap keeps a very long exponent from overflowing the 64-bit count, while staying far
    // beyond the range of either float type.
    for (; i < text.size() && is_digit(text[i]); ++i)
      exponent = std::min<std::int64_t>(exponent * 10 + (text[i] - '0'), 1'000'000'000);
    if (i == exp_start) return std::unexpected(invalid);
    if (exp_negative) exponent = -exponent;
  }
  if (i != text.size()) return std::unexpected(invalid);

  F value{};
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value, std::chars_format::general);
  if (ec == std::errc::result_out_of_range) {
    // Too large or too small for the type: the decimal magnitude of the first
    // significant digit tells which.
    std::int64_t magnitude = exponent;
    const auto first_int = int_digits.find_first_not_of('0');
    if (first_int != std::string_view::npos) {
      // For "1e400" the magnitude is 400 + 1 = 401, which is positive and gives infinity.
      magnitude += static_cast<std::int64_t>(int_digits.size() - first_int);
    } else {
      const auto first_frac = frac_digits.find_first_not_of('0');
      if (first_frac == std::string_view::npos) return sign * F{0};
      // For "0.001e-400" two zeros precede the first significant digit, so the magnitude is -400 -
      // 2 = -402 and the result is zero.
      magnitude -= static_cast<std::int64_t>(first_frac);
    }
    return magnitude > 0 ? sign * std::numeric_limits<F>::infinity() : sign * F{0};
  }
  if (ec != std::errc{} || end != text.data() + text.size()) return std::unexpected(invalid);
  return sign * value;
}

// Keeps the entries that `keep` accepts, in their order, after `shift` has changed them.
template <typename T, typename Keep, typename Shift>
void keep_shifted(std::vector<T>& items, Keep keep, Shift shift) {
  // Dropping must come before shifting: subtracting from a frame that `keep` would refuse would
  // wrap around to a huge unsigned number.
  std::erase_if(items, [&](const T& item) { return !keep(item); });
  for (T& item : items) shift(item);
}

}  // namespace

// Only the folder, the size and the full-screen flag are set here; the other fields keep the
// initial values of the struct.
RunOptions RunOptions::defaults(const config::Settings& settings, std::filesystem::path assets) {
  RunOptions options;
  options.assets = std::move(assets);
  options.width = std::clamp(static_cast<double>(settings.width), MIN_WIDTH, MAX_SIDE);
  options.height = std::clamp(static_cast<double>(settings.height), MIN_HEIGHT, MAX_SIDE);
  options.fullscreen = settings.fullscreen;
  return options;
}

RunOptions RunOptions::from_settings() { return defaults(config::Settings::load(), default_assets_dir()); }

void RunOptions::rebase(std::uint32_t f) {
  // With `f` = 40, a press at 40 is dropped and one at 100 moves to 60, so the earliest frame left
  // is 1.
  keep_shifted(
      presses, [f](const Press& p) { return p.frame > f; }, [f](Press& p) { p.frame -= f; });
  keep_shifted(
      confirm_at, [f](std::uint32_t n) { return n > f; }, [f](std::uint32_t& n) { n -= f; });
  // A hold is judged by its last frame, so one already running survives: 30 to 90 with `f` = 40
  // becomes 1 to 50. As `last` is above `f`, the shifted end is at least 1 and does not fall
  // before the shifted start.
  keep_shifted(
      holds, [f](const Hold& h) { return h.last > f; },
      [f](Hold& h) {
        h.last -= f;
        h.first = h.first > f ? h.first - f : 1;
      });
  keep_shifted(
      key_holds, [f](const KeyHold& h) { return h.last > f; },
      [f](KeyHold& h) {
        h.last -= f;
        h.first = h.first > f ? h.first - f : 1;
      });
  keep_shifted(
      typed, [f](const Typed& t) { return t.frame > f; }, [f](Typed& t) { t.frame -= f; });
  // Taps count from the game's start like presses, so that a return to the
  // game does not replay them.
  keep_shifted(
      taps, [f](const Tap& t) { return t.frame > f; }, [f](Tap& t) { t.frame -= f; });
}

WindowSize window_size(double width, double height, std::optional<WindowSize> display, bool exact) {
  // NaN takes the smallest size.
  const auto side = [](double v, double lo) {
    // Every comparison with NaN is false, which selects `lo`. The bounds must be applied before
    // the cast, as converting NaN or an out-of-range double to an integer is undefined.
    return static_cast<std::uint32_t>(v >= lo ? std::min(v, MAX_SIDE) : lo);
  };
  WindowSize size{side(width, MIN_WIDTH), side(height, MIN_HEIGHT)};
  if (!exact && display) {
    // The minimum is applied last and so wins over the display: on a display 300 wide the result
    // is still 320.
    size.width = std::max(std::min(size.width, display->width), static_cast<std::uint32_t>(MIN_WIDTH));
    size.height = std::max(std::min(size.height, display->height), static_cast<std::uint32_t>(MIN_HEIGHT));
  }
  return size;
}

WindowSize fallback_window_size(std::optional<WindowSize> display) {
  const config::Settings defaults = config::Settings::default_settings();
  return window_size(defaults.width, defaults.height, display, false);
}

std::optional<std::uint8_t> action_code(std::string_view name) {
  for (const auto& [n, code] : ACTION_NAMES)
    if (n == name) return code;
  return std::nullopt;
}

namespace {

// "FRAME" or "FRAME-LAST" of a "--keys" item.
struct Frames {
  std::uint32_t first = 0;
  std::optional<std::uint32_t> last;
};
std::optional<Frames> parse_frames(std::string_view frames) {
  const auto dash = frames.find('-');
  Frames out;
  // Without a dash the position is npos and substr takes the whole text, so "12" and "12-20" share
  // this line.
  if (const auto first = parse_u32(frames.substr(0, dash))) {
    out.first = *first;
  } else {
    return std::nullopt;
  }
  if (dash == std::string_view::npos) return out;
  // "12-" is refused rather than read as a single frame, because the number parser rejects the
  // empty text after the dash.
  out.last = parse_u32(frames.substr(dash + 1));
  if (!out.last) return std::nullopt;
  return out;
}

// The frames of an item and what follows `form` after them ("key:", "text:").
struct FormItem {
  Frames frames;
  // A view into the item's text, which must outlive it.
  std::string_view rest;
};
std::optional<FormItem> split_item(std::string_view text, std::string_view form) {
  // Only the first colon splits, so the rest may contain more: "5:text:a:b" gives frame 5 and the
  // text "a:b".
  const auto colon = text.find(':');
  if (colon == std::string_view::npos) return std::nullopt;
  const std::string_view rest = text.substr(colon + 1);
  if (!rest.starts_with(form)) return std::nullopt;
  const auto frames = parse_frames(text.substr(0, colon));
  if (!frames) return std::nullopt;
  return FormItem{*frames, rest.substr(form.size())};
}

}  // namespace

std::optional<KeyStep> parse_key_step(std::string_view text) {
  const auto colon = text.find(':');
  if (colon == std::string_view::npos) return std::nullopt;
  // All that follows the first colon must be an action name. None contains a colon, so
  // "12:key:Enter" fails here and is left to parse_key_item.
  const auto action = action_code(text.substr(colon + 1));
  if (!action) return std::nullopt;
  const auto frames = parse_frames(text.substr(0, colon));
  if (!frames) return std::nullopt;
  return KeyStep{frames->first, frames->last, *action};
}

std::optional<KeyItem> parse_key_item(std::string_view text) {
  const auto item = split_item(text, "key:");
  if (!item || item->rest.empty()) return std::nullopt;
  // The key name still points into `text`, so the caller must keep that text alive while using the
  // item.
  return KeyItem{item->frames.first, item->frames.last, item->rest};
}

std::optional<Typed> parse_typed(std::string_view text) {
  const auto item = split_item(text, "text:");
  // Typing happens at a single frame, so a range such as "5-8:text:kael" is refused. Unlike a key
  // name, the text is copied into the result.
  if (!item || item->frames.last || item->rest.empty()) return std::nullopt;
  return Typed{item->frames.first, std::string(item->rest)};
}

std::optional<std::uint8_t> parse_scene(std::string_view name) {
  for (std::size_t i = 0; i < SCENE_NAMES.size(); ++i)
    if (SCENE_NAMES[i] == name) return static_cast<std::uint8_t>(i);
  return std::nullopt;
}

std::optional<std::uint8_t> parse_u8(std::string_view text) { return parse_unsigned<std::uint8_t>(text); }
std::optional<std::uint32_t> parse_u32(std::string_view text) { return parse_unsigned<std::uint32_t>(text); }
std::expected<double, std::string> parse_f64(std::string_view text) { return parse_float<double>(text); }
std::expected<float, std::string> parse_f32(std::string_view text) { return parse_float<float>(text); }

std::string_view trim(std::string_view text) {
  constexpr std::string_view space = " \t\n\v\f\r";
  const auto first = text.find_first_not_of(space);
  if (first == std::string_view::npos) return {};
  // The second search cannot fail, since a character other than white space was just found. For "
  // a b " the positions are 1 and 3, giving 3 - 1 + 1 = 3 characters.
  return text.substr(first, text.find_last_not_of(space) - first + 1);
}

}  // namespace lumo::app
