/*
 * Shared helpers for the town counters: they turn a frame's input into presses, look up numbered
 * texts and item names, and saturate sums and products. Failed lookups come back as empty values,
 * so a counter goes on with blank text instead of stopping.
 */
#include "runtime/town/service.hpp"

#include <algorithm>
#include <limits>
#include <variant>

#include "runtime/battle/data/data.hpp"
#include "runtime/text/layout.hpp"

namespace lumo::town {

Keys Keys::of(const input::Input& in, bool automatic) {
  Keys k;
  k.confirm = automatic || in.pressed(input::Action::Confirm);
  k.cancel = in.pressed(input::Action::Cancel);
  k.flip = in.pressed(input::Action::Up) || in.pressed(input::Action::Down);
  return k;
}

namespace {

std::optional<formats::CfgBin> read_table(const Assets& assets, std::string_view path) {
  const auto bytes = assets.read(path);
  if (!bytes) return std::nullopt;
  auto table = formats::CfgBin::parse(*bytes);
  if (!table) return std::nullopt;
  return std::move(*table);
}

}  // namespace

TextMap cfg_texts(const Assets& assets, std::string_view path, Rule rule) {
  const auto table = read_table(assets, path);
  return table ? cfg_texts(*table, rule) : TextMap{};
}

bool cfg_readable(const Assets& assets, std::string_view path) { return read_table(assets, path).has_value(); }

std::string item_name(const party::PartyTables& tables, std::uint32_t id) {
  const auto noun = tables.item(id);
  return noun ? text::clean(noun->name) : std::string();
}

std::string_view line_at(const TextMap& lines, std::uint64_t number) {
  if (number > std::numeric_limits<std::uint32_t>::max()) return {};
  const auto it = lines.find(static_cast<std::uint32_t>(number));
  return it == lines.end() ? std::string_view() : std::string_view(it->second);
}

std::uint32_t mul_sat(std::uint64_t a, std::uint64_t b) {
  constexpr std::uint64_t top = std::numeric_limits<std::uint32_t>::max();
  // Dividing first keeps the 64-bit product from wrapping. For 65536 × 65536, top / a is 65535, so
  // the result is 4294967295.
  if (a != 0 && b > top / a) return static_cast<std::uint32_t>(top);
  return static_cast<std::uint32_t>(std::min(a * b, top));
}

std::uint32_t add_sat(std::uint64_t a, std::uint64_t b) {
  constexpr std::uint64_t top = std::numeric_limits<std::uint32_t>::max();
  return static_cast<std::uint32_t>(std::min(std::min(a, top) + std::min(b, top), top));
}

std::optional<bool> answer(YesNo& question, const Keys& keys) {
  // The flip comes before Confirm, so both in one frame answer with the turned cursor. Confirm
  // wins over Cancel, which means no on either row.
  if (keys.flip) question.cursor = question.cursor == 0 ? 1 : 0;
  if (keys.confirm) return question.cursor == 0;
  if (keys.cancel) return false;
  return std::nullopt;
}

}  // namespace lumo::town
