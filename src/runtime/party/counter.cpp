/*
 * Looks up menu lines and runs a paged talk that types itself out. say appends pages, update
 * reveals the current one and turns it on a press, text gives what to draw, and clear starts over.
 */
#include "runtime/party/counter.hpp"

#include <algorithm>
#include <cstdlib>

#include "runtime/map/message.hpp"
#include "runtime/text/layout.hpp"

namespace lumo::party {

std::string menu_text(const TextMap& lines, std::uint32_t line) {
  const auto it = lines.find(line);
  return it == lines.end() ? std::string() : text::clean(it->second);
}

// A variable set to an empty value still counts as set.
bool env_set(const char* name) { return std::getenv(name) != nullptr; }

// Pages are added after those already queued, without moving the current page. A missing line is
// rendered as empty text.
void Talk::say(const TextMap& lines, std::uint32_t line, const battle::grammar::Context& context,
               std::string_view hero_name) {
  const auto it = lines.find(line);
  const std::string rendered = battle::grammar::render(it == lines.end() ? std::string_view() : it->second, context);
  for (auto& p : map::npc::pages(rendered, hero_name)) pages_.push_back(std::move(p));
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
  // Reveals 60 code points a second, stopping at the page's end: 0.5 s adds 30.
  shown_ = std::min(shown_ + (step > 0 ? step : 0.0F), length);
  if (!pressed) return false;
  // The first press completes a page still being typed; the next one turns it.
  if (static_cast<std::size_t>(shown_) < page_length()) {
    shown_ = length;
    return false;
  }
  if (page_ + 1 < pages_.size()) {
    ++page_;
    shown_ = 0;
    return false;
  }
  // Reached on a press at the end of the last page, or with no pages at all.
  return true;
}

std::optional<std::pair<std::string_view, std::size_t>> Talk::text() const {
  if (page_ >= pages_.size()) return std::nullopt;
  // The view points into pages_, so it must not outlive a later say or clear. The count is in code
  // points, not bytes.
  return std::pair<std::string_view, std::size_t>{pages_[page_], static_cast<std::size_t>(shown_)};
}

}  // namespace lumo::party
