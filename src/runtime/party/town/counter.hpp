// What the town counters (the inn, the bank, the recruitment bar) share: the
// pages of text queued for the message box, shown at 60 characters a
// second, and the list of rows the field draws as a service menu.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "runtime/battle/data/grammar.hpp"
#include "runtime/input/input.hpp"

namespace lumo::party {

using TextMap = std::map<std::uint32_t, std::string>;

// A choice list: (text, enabled) rows and the cursor.
struct CounterMenu {
  std::vector<std::pair<std::string, bool>> rows;
  std::size_t cursor = 0;
  friend bool operator==(const CounterMenu&, const CounterMenu&) = default;
};

// The cleaned text of a line, empty when the table lacks it.
std::string menu_text(const TextMap& lines, std::uint32_t line);

// The text without Unicode white space at either end.
std::string trim_spaces(std::string_view text);

class Talk {
 public:
  // The line rendered with the context and cut into pages, appended to the queue.
  void say(const TextMap& lines, std::uint32_t line, const battle::grammar::Context& context,
           std::string_view hero_name);
  // The text cut into pages as it stands (not rendered), appended to the queue.
  void add_pages(std::string_view text, std::string_view hero_name);
  // Empties the queue.
  void clear();
  // One frame of text: reveals characters and, on Confirm or Cancel,
  // completes the page or turns to the next. True when the last page was
  // acknowledged this frame (or no page stands): the caller acts on its step.
  bool update(bool pressed, float dt);
  // The current page and the characters of it shown so far.
  std::optional<std::pair<std::string_view, std::size_t>> text() const;

 private:
  std::size_t page_length() const;

  std::vector<std::string> pages_;
  std::size_t page_ = 0;
  float shown_ = 0;
};

}  // namespace lumo::party
