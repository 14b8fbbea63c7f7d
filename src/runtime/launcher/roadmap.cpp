/*
 * Turns roadmap JSON into a Progress value, adds up how much is finished and formats the texts
 * that show it. Both loaders try a file below the working folder first and give the built-in text
 * to the same parser when that file yields no text. The sums start in domain_share; the resulting
 * share, from 0 to 1, goes through percent_text into both percent labels. The one state kept
 * between calls is the English name map.
 */
#include "runtime/launcher/roadmap.hpp"

#include <array>
#include <cmath>

#include <fmt/format.h>

#include "config/language.hpp"
#include "config/tr.hpp"
#include "core/file.hpp"
#include "core/json_pull.hpp"
#include "core/utf8.hpp"
#include "runtime/launcher/progress_json.hpp"

namespace lumo::launcher {

namespace {

// The file's text, when it can be read as UTF-8.
std::optional<std::string> read_text(std::string_view path) {
  auto bytes = core::read_file(path, std::uint64_t{16} << 20);
  if (!bytes) return std::nullopt;
  std::string text(bytes->begin(), bytes->end());
  if (!core::utf8_valid(text)) return std::nullopt;
  return text;
}

}  // namespace

std::string_view builtin_progress() { return kProgressJson; }
std::string_view builtin_names_en() { return kProgressEnJson; }

core::Result<Progress> parse_progress(std::string_view text) { return core::json::from_text<Progress>(text); }

std::optional<Progress> load_progress() {
  const auto text = read_text(PROGRESS_PATH);
  auto progress = parse_progress(text ? std::string_view(*text) : kProgressJson);
  if (!progress) return std::nullopt;
  return std::move(*progress);
}

// One item in each of the four states gives sum 1.5 over counted 3, so a value of 0.5.
Share domain_share(const Domain& domain) {
  Share s;
  for (const auto& item : domain.items) {
    switch (item.state()) {
      case ItemState::Done:
        s.sum += 1.0f;
        ++s.counted;
        ++s.done;
        break;
      case ItemState::Partial:
        s.sum += 0.5f;
        ++s.counted;
        break;
      case ItemState::Missing: ++s.counted; break;
      case ItemState::Later: break;
    }
  }
  return s;
}

float progress_percent(const Domain& domain) { return domain_share(domain).value(); }

// Adding sums and counts weighs items equally: one done item in one domain and three missing in
// another give 1 / 4, where averaging the two domains would give 0.5.
float overall_progress(const Progress& progress) {
  Share all;
  for (const auto& d : progress.domains) {
    const auto s = domain_share(d);
    all.sum += s.sum;
    all.counted += s.counted;
  }
  return all.value();
}

std::map<std::string, std::string, std::less<>> parse_names_en(std::string_view text) {
  auto names = core::json::from_text<std::map<std::string, std::string, std::less<>>>(text);
  if (!names) return {};
  return std::move(*names);
}

// The static is filled by the first call, so a later edit of the file shows only in the next run.
const std::map<std::string, std::string, std::less<>>& progress_names_en() {
  static const auto names = [] {
    const auto text = read_text(PROGRESS_EN_PATH);
    return parse_names_en(text ? std::string_view(*text) : kProgressEnJson);
  }();
  return names;
}

// The view returned points into `french` or into `names`, so both must outlive it. A label without
// an entry stays French.
std::string_view roadmap_label(std::string_view french, bool english,
                               const std::map<std::string, std::string, std::less<>>& names) {
  if (!english) return french;
  const auto it = names.find(french);
  return it == names.end() ? french : std::string_view(it->second);
}

std::string_view roadmap_label(std::string_view french) {
  const bool english = config::current_language() != config::lang_index(config::Lang::Fr);
  if (!english) return french;
  return roadmap_label(french, true, progress_names_en());
}

// The words must keep the order of ItemState, whose number is the index here.
std::string_view state_word(ItemState state) {
  static constexpr std::array<std::string_view, 4> WORDS{"fait", "partiel", "manquant", "v2"};
  return WORDS[static_cast<std::size_t>(state)];
}

std::string percent_text(float share) {
  // The nearest whole number, an exact half going to the even one.
  return fmt::format("{:.0f}", std::nearbyint(static_cast<double>(share) * 100.0));
}

std::string percent_label(float share) { return percent_text(share) + " %"; }

std::string domain_header(float share, std::string_view label) {
  return fmt::format("{:>3} %   {}", percent_text(share), label);
}

// Counts code points, not bytes, so an accented letter fills one place. Testing before subtracting
// keeps a word longer than 9 from wrapping the unsigned difference.
std::string state_tag(std::string_view word) {
  const std::size_t chars = core::code_points(word).size();
  return std::string(word) + std::string(chars < 9 ? 9 - chars : 0, ' ');
}

}  // namespace lumo::launcher
