// Key scripts for the town services: one frame's presses, line tables that
// say their own numbers, and the page a service shows.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "runtime/input/input.hpp"
#include "runtime/party/town/counter.hpp"

namespace lumo::town::test {

using input::Action;

inline input::Input keys(std::initializer_list<Action> actions = {}) {
  input::Input in{input::Bindings{}};
  for (const Action a : actions) in.press(a);
  return in;
}

inline input::Input ok() { return keys({Action::Confirm}); }
inline input::Input back() { return keys({Action::Cancel}); }
inline input::Input down() { return keys({Action::Down}); }

// One frame of a script: 'y' Confirm, 'n' Down then Confirm, 'c' Cancel,
// 'd' Down, 'u' Up, 'r' Right, 'l' Left, anything else no key.
inline input::Input key(char k) {
  switch (k) {
    case 'y': return keys({Action::Confirm});
    case 'n': return keys({Action::Down, Action::Confirm});
    case 'c': return keys({Action::Cancel});
    case 'd': return keys({Action::Down});
    case 'u': return keys({Action::Up});
    case 'r': return keys({Action::Right});
    case 'l': return keys({Action::Left});
    default: return keys();
  }
}

// Every number says "L<number>".
inline party::TextMap numbered(std::uint32_t first, std::uint32_t last) {
  party::TextMap m;
  for (std::uint32_t n = first; n <= last; ++n) m[n] = "L" + std::to_string(n);
  return m;
}

inline std::string shown(const std::optional<std::pair<std::string_view, std::size_t>>& t) {
  return t ? std::string(t->first) : std::string("-");
}

// What a script saw: the pages shown outside lists (repeats folded), the
// effects in order, and whether the service closed.
template <typename E>
struct Trace {
  std::vector<std::string> pages;
  std::vector<E> effects;
  bool closed = false;
};

template <typename E>
void add_effects(std::vector<E>& to, const std::optional<E>& e) {
  if (e) to.push_back(*e);
}
template <typename E>
void add_effects(std::vector<E>& to, const std::vector<E>& es) {
  to.insert(to.end(), es.begin(), es.end());
}

template <typename S, typename E>
void record(Trace<E>& t, const S& service) {
  const std::string page = shown(service.text());
  if (page != "-" && !service.menu && (t.pages.empty() || t.pages.back() != page)) t.pages.push_back(page);
}

// Runs the script through `step` (one frame: Input → (open, effects)).
template <typename E, typename S, typename Step>
Trace<E> drive(const S& service, std::string_view script, Step&& step) {
  Trace<E> t;
  record(t, service);
  for (const char k : script) {
    auto [open, out] = step(key(k));
    add_effects(t.effects, out);
    record(t, service);
    if (!open) {
      t.closed = true;
      break;
    }
  }
  return t;
}

}  // namespace lumo::town::test
