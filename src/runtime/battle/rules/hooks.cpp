/*
 * Turns a text such as "12:2" into an action id and a fighter number, then gives that fighter the
 * action and the magic points to use it.
 */
#include "runtime/battle/rules/hooks.hpp"

#include <algorithm>
#include <charconv>

#include <fmt/format.h>

namespace lumo::battle {

namespace {

std::string_view trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

template <typename T>
std::optional<T> number(std::string_view s) {
  s = trim(s);
  if (!s.empty() && s.front() == '+') s.remove_prefix(1);
  // A digit must come first, so "+-5", "+ 5" and an empty text are refused.
  if (s.empty() || s.front() < '0' || s.front() > '9') return std::nullopt;
  T value{};
  const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value);
  // The whole text must be used up and fit the type: "12x" fails, and so does 4294967296 as an
  // action id.
  if (ec != std::errc{} || end != s.data() + s.size()) return std::nullopt;
  return value;
}

}  // namespace

std::optional<ActionHook> parse_action_hook(std::string_view text) {
  const std::size_t colon = text.find(':');
  // Without a colon the count is npos, and substr takes the whole text.
  const std::optional<std::uint32_t> action = number<std::uint32_t>(text.substr(0, colon));
  if (!action) return std::nullopt;
  if (colon == std::string_view::npos) return ActionHook{*action, 0};
  const std::optional<std::uint64_t> fighter = number<std::uint64_t>(text.substr(colon + 1));
  if (!fighter) return std::nullopt;
  return ActionHook{*action, *fighter};
}

std::optional<std::string> apply_action_hook(BattleCore& core, const ActionHook& hook) {
  // With two companions, 0 to 2 are accepted. The check comes before any change, so a refusal
  // leaves the party as it was.
  if (hook.fighter > core.state.companions.size()) {
    return fmt::format("combat : LUMO_ACTION nomme le combattant {}, le groupe n’en a que {}", hook.fighter,
                       core.state.companions.size() + 1);
  }
  const Who who = hook.fighter == 0 ? who::hero() : who::mate(hook.fighter - 1);
  core.abilities[who].push_back(hook.action);
  Fighter* f = member_of(core, who);
  // Only raises the maximum: 1500 stays 1500.
  f->max_mp = std::max(f->max_mp, 1000);
  f->mp = f->max_mp;
  return std::nullopt;
}

}  // namespace lumo::battle
