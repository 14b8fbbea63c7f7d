/*
 * Maps keys and buttons to their stored names and back. Both directions read the same two tables,
 * indexed by enum value. A key name is found by binary search over a sorted list of keys, a button
 * name by a plain scan.
 */
#include "runtime/input/keys.hpp"

#include <algorithm>

namespace lumo::input {
namespace {

#define LUMO_INPUT_NAME_ENTRY(name) #name,
constexpr std::array<std::string_view, KEY_COUNT> KEY_NAMES{LUMO_INPUT_KEYS(LUMO_INPUT_NAME_ENTRY)};
#undef LUMO_INPUT_NAME_ENTRY

// The position is the button number, so "DPadUp" must stay at index 16.
constexpr std::array<std::string_view, BUTTON_COUNT> BUTTON_NAMES{
    "Unknown",      "South",        "East",          "C",         "North", "West", "Z",         "LeftTrigger",
    "RightTrigger", "LeftTrigger2", "RightTrigger2", "Select",    "Start", "Mode", "LeftThumb", "RightThumb",
    "DPadUp",       "DPadDown",     "DPadLeft",      "DPadRight",
};

// The key names in byte order with their keys, built once for the lookups.
struct SortedKeys {
  std::array<Key, KEY_COUNT> keys{};
  SortedKeys() {
    for (std::size_t i = 0; i < KEY_COUNT; ++i) keys[i] = static_cast<Key>(i);
    std::ranges::sort(keys, {}, [](Key k) { return KEY_NAMES[key_index(k)]; });
  }
};

}  // namespace

std::string_view key_name(Key key) { return key_index(key) < KEY_COUNT ? KEY_NAMES[key_index(key)] : ""; }

std::optional<Key> key_from_name(std::string_view name) {
  // Built on the first call. The enum is not in byte order ("Backquote" comes before "AltLeft"),
  // so the search needs its own order.
  static const SortedKeys sorted;
  const auto it = std::ranges::lower_bound(sorted.keys, name, {}, [](Key k) { return KEY_NAMES[key_index(k)]; });
  if (it == sorted.keys.end() || KEY_NAMES[key_index(*it)] != name) return std::nullopt;
  return *it;
}

std::string_view button_name(Button b) { return BUTTON_NAMES[button_index(b) < BUTTON_COUNT ? button_index(b) : 0]; }

std::optional<Button> button_from_name(std::string_view name) {
  // Starts at 1 so that "Unknown" gives none.
  for (std::size_t i = 1; i < BUTTON_COUNT; ++i)
    if (BUTTON_NAMES[i] == name) return static_cast<Button>(i);
  return std::nullopt;
}

}  // namespace lumo::input
