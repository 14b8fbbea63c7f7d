/*
 * Turns numbered text lines into pages and reveals them character by character for a message box.
 * An owner queues pages with say or add_pages, calls update once a frame until it returns true,
 * and draws what text returns. Pages already read stay in the queue, so the owner calls clear
 * before it starts a new exchange.
 */
#include "runtime/party/town/counter.hpp"

#include <algorithm>
#include <cstdlib>

#include "core/utf8.hpp"
#include "runtime/map/message.hpp"
#include "runtime/text/layout.hpp"

namespace lumo::party {

std::string menu_text(const TextMap& lines, std::uint32_t line) {
  const auto it = lines.find(line);
  return it == lines.end() ? std::string() : text::clean(it->second);
}

namespace {

bool is_space(char32_t c) {
  return c == 0x20 || (c >= 0x09 && c <= 0x0D) || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

}  // namespace

std::string trim_spaces(std::string_view text) {
  const std::u32string cps = core::code_points(text);
  const auto first = std::find_if_not(cps.begin(), cps.end(), is_space);
  // base() points one past the last character kept. For text made only of spaces, first is the end
  // and last the beginning, so the loop below copies nothing.
  const auto last = std::find_if_not(cps.rbegin(), cps.rend(), is_space).base();
  std::string out;
  for (auto it = first; it < last; ++it) core::append_utf8(out, *it);
  return out;
}

void Talk::say(const TextMap& lines, std::uint32_t line, const battle::grammar::Context& context,
               std::string_view hero_name) {
  const auto it = lines.find(line);
  const std::string rendered = battle::grammar::render(it == lines.end() ? std::string_view() : it->second, context);
  for (auto& p : map::npc::pages(rendered, hero_name)) pages_.push_back(std::move(p));
}

void Talk::add_pages(std::string_view text, std::string_view hero_name) {
  for (auto& p : map::npc::pages(text, hero_name)) pages_.push_back(std::move(p));
}

void Talk::clear() {
  pages_.clear();
  page_ = 0;
  shown_ = 0;
}

std::size_t Talk::page_length() const { return page_ < pages_.size() ? text::code_points(pages_[page_]).size() : 0; }

bool Talk::update(bool pressed, float dt) {
  const auto length = static_cast<float>(page_length());
  // A step that is not a positive number (NaN, a negative frame time) reveals nothing.
  const float step = 60.0F * dt;
  // Half a second adds 30 characters, and the cap at the page's length keeps shown_ usable as a
  // count.
  shown_ = std::min(shown_ + (step > 0 ? step : 0.0F), length);
  if (!pressed) return false;
  if (static_cast<std::size_t>(shown_) < page_length()) {
    shown_ = length;
    return false;
  }
  if (page_ + 1 < pages_.size()) {
    ++page_;
    shown_ = 0;
    return false;
  }
  // page_ stays on the last page, so text() keeps returning it until clear. With an empty queue a
  // press also arrives here.
  return true;
}

std::optional<std::pair<std::string_view, std::size_t>> Talk::text() const {
  if (page_ >= pages_.size()) return std::nullopt;
  return std::pair<std::string_view, std::size_t>{pages_[page_], static_cast<std::size_t>(shown_)};
}

}  // namespace lumo::party
