/*
 * Cuts message templates into pages at their auto markers and writes battle events as lines of
 * text. The cutting walks the template once from marker to marker and passes each piece through a
 * filter that drops blank pages. The dumps visit the event variant with one overload per
 * alternative, and the queue form joins those lines in play order. Nothing here keeps state or
 * changes the queue.
 */
#include "runtime/battle/rules/events.hpp"

#include <fmt/format.h>

#include "core/utf8.hpp"

namespace lumo::battle {

namespace {

constexpr std::string_view MARKER = "<AUTO=";

// The 25 code points of Unicode's White_Space property.
bool is_white_space(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

// An empty page is blank too, since the loop finds nothing to refuse. The test runs on code points
// because white space such as U+3000 takes several bytes in UTF-8.
bool blank(std::string_view page) {
  for (char32_t c : core::code_points(page)) {
    if (!is_white_space(c)) return false;
  }
  return true;
}

// Copies the page into its own string, so the result does not depend on how long the template
// lives.
void keep(std::vector<std::string>& pages, std::string_view page) {
  if (!blank(page)) pages.emplace_back(page);
}

}  // namespace

// Example: "a<AUTO=1>b" has its marker at 1 and the ">" at 8, so "a" is kept, `start` moves to 9
// and "b" becomes the last page.
std::vector<std::string> auto_markup(std::string_view text) {
  std::vector<std::string> pages;
  std::size_t start = 0;
  std::size_t scan = 0;
  while (true) {
    const std::size_t at = text.find(MARKER, scan);
    if (at == std::string_view::npos) break;
    const std::size_t close = text.find('>', at + MARKER.size());
    // Leaving here keeps `start` behind the last complete marker, so the unclosed one goes into
    // the final page as plain text.
    if (close == std::string_view::npos) break;
    keep(pages, text.substr(start, at - start));
    start = close + 1;
    scan = start;
  }
  // Runs without any marker as well: a plain text gives one page, a blank one gives an empty list.
  keep(pages, text.substr(start));
  return pages;
}

std::string short_name(const Who& who) {
  switch (who.index()) {
    case who::HERO: return "Hero";
    case who::MATE: return fmt::format("Mate{}", who::index_of(who));
    case who::ALLY: return "Ally";
    default: return fmt::format("Foe{}", who::index_of(who));
  }
}

namespace {

// std::visit needs an overload for each alternative, so a new event type in the variant does not
// compile until it has one here.
struct Dumper {
  std::string operator()(const ev::Clear&) const { return "Clear"; }
  std::string operator()(const ev::Popup& e) const {
    // fmt prints a std::uint8_t as a number, not as a character, so a healing popup shows style 2.
    return fmt::format("Popup {} {} {}", short_name(e.who), e.style, e.value);
  }
  std::string operator()(const ev::Message& e) const { return fmt::format("Msg {}", e.text); }
  std::string operator()(const ev::Motion& e) const {
    return fmt::format("Motion {} {}{}{}", short_name(e.who), e.name, e.loop ? " loop" : " once",
                       e.wait ? " wait" : "");
  }
  std::string operator()(const ev::Fade& e) const { return fmt::format("Fade Foe{} {}", e.foe, e.seconds); }
  std::string operator()(const ev::Pause& e) const { return fmt::format("Pause {}", e.seconds); }
  std::string operator()(const ev::Hp& e) const { return fmt::format("Hp {} {}", short_name(e.who), e.hp); }
  std::string operator()(const ev::Mp& e) const { return fmt::format("Mp {} {}", short_name(e.who), e.mp); }
  std::string operator()(const ev::Music& e) const { return fmt::format("Music {}", e.track); }
  std::string operator()(const ev::Level& e) const { return fmt::format("Level {} {}", short_name(e.who), e.level); }
  std::string operator()(const ev::Sound& e) const { return fmt::format("Sound {} {}", e.archive, e.index); }
  std::string operator()(const ev::NewFoe& e) const { return fmt::format("NewFoe Foe{}", e.foe); }
  std::string operator()(const ev::End& e) const { return fmt::format("End {}", e.outcome); }
  std::string operator()(const ev::Mark& e) const { return fmt::format("Mark {} {}", short_name(e.who), e.effect); }
  std::string operator()(const ev::Tempo& e) const { return fmt::format("Screen {} {} {} {}", e.kind, e.a, e.b, e.c); }
  std::string operator()(const ev::Move& e) const {
    return fmt::format("Move {} {} {} {} {}", short_name(e.who), e.to[0], e.to[1], e.to[2], e.seconds);
  }
  std::string operator()(const ev::FaceFront& e) const { return fmt::format("FaceFront {}", short_name(e.who)); }
  std::string operator()(const ev::WideView&) const { return "WideView"; }
  std::string operator()(const ev::Camera& e) const {
    // A missing target is written as "-", which keeps the number of fields the same.
    return fmt::format("Camera {} {} {}", short_name(e.actor), e.shot, e.target ? short_name(*e.target) : "-");
  }
  std::string operator()(const ev::Ask&) const { return "Ask"; }
  std::string operator()(const ev::Staging& e) const {
    std::string line = fmt::format("Staging {}", short_name(e.actor));
    for (const auto& [who, code] : e.targets) line += fmt::format(" {}:{}", short_name(who), code);
    return line;
  }
  // The script handle is left out, so two effects that differ only in their script dump alike
  // although they compare unequal.
  std::string operator()(const ev::Effect& e) const {
    std::string line = fmt::format("Effect {}", short_name(e.actor));
    for (const auto& [who, code] : e.targets) line += fmt::format(" {}:{}", short_name(who), code);
    return line;
  }
};

}  // namespace

std::string dump(const BattleEvent& event) { return std::visit(Dumper{}, event); }

std::string dump(const EventQueue& events) {
  std::string out;
  for (const BattleEvent& e : events) {
    out += dump(e);
    out += '\n';
  }
  return out;
}

}  // namespace lumo::battle
