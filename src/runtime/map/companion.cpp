/*
 * Picks one attendant sheet out of a table by its ordinal and decodes it into plain fields.
 * attendant() loads and parses the file, attendant_of() does the decoding, and model_folder()
 * later relies on the value count and the character number stored there. walk_order() stands apart
 * and works on the party's flags alone.
 */
#include "runtime/map/companion.hpp"

#include <fmt/format.h>

#include "runtime/map/cfg_value.hpp"

namespace lumo::map::companion {
namespace {

// An integer value's bits, 0 for a float, a text or a missing value.
std::uint32_t int_bits(const formats::Entry& e, std::size_t k) {
  // Unlike cfg::as_bits alone, this does not truncate a float: 3.0 reads as 0 here.
  const cfg::Value* v = cfg::at(e, k);
  return cfg::is_int(v) ? cfg::as_bits(v) : 0U;
}
std::int32_t int_signed(const formats::Entry& e, std::size_t k) { return static_cast<std::int32_t>(int_bits(e, k)); }

}  // namespace

std::optional<Attendant> attendant_of(const formats::CfgBin& table, std::int64_t place) {
  if (place < 0 || place > INT32_MAX) return std::nullopt;
  std::int64_t count = 0;
  for (const formats::Entry& e : table.entries) {
    if (e.id != SHEET_ENTRY) continue;
    // The count moves on for each sheet entry passed, so entries with other ids never shift a
    // place.
    if (count++ != place) continue;
    Attendant a;
    const std::size_t n = e.values.size();
    a.value_count = n;
    if (n >= 3) a.model = cfg::as_text(cfg::at(e, 2)).value_or("");
    // The number keeps the whole word while value_0 keeps three bits: 70 gives character 70 and
    // value_0 6.
    if (cfg::is_int(cfg::at(e, 0))) a.character = int_bits(e, 0);
    a.value_0 = static_cast<std::uint8_t>(int_bits(e, 0) & 7U);
    a.value_1 = static_cast<std::uint8_t>(int_bits(e, 1) & 0xFFU);
    if (n >= 4) a.flag_3 = (int_bits(e, 3) & 1U) != 0;
    if (n >= 5) a.value_4 = static_cast<std::uint8_t>(int_bits(e, 4) & 7U);
    if (n >= 6) a.value_5 = static_cast<std::uint8_t>(int_bits(e, 5) & 0xFFU);
    // Values 8 and 9 swap places: numbers[1] is value 9 and numbers[2] is value 8. No length check
    // is needed, since a missing value reads as 0.
    constexpr std::array<std::size_t, 9> order{7, 9, 8, 10, 11, 12, 13, 14, 15};
    for (std::size_t k = 0; k < order.size(); ++k) a.numbers[k] = int_signed(e, order[k]);
    if (n >= 18) {
      a.value_17 = int_signed(e, 17);
      a.fights = a.value_17 > 0;
    }
    if (n >= 19) {
      a.value_18 = int_signed(e, 18);
      a.flag_18 = a.value_18 > 0;
    }
    return a;
  }
  return std::nullopt;
}

std::optional<Attendant> attendant(const Assets& assets, std::int64_t place) {
  const auto bytes = assets.read("data/bin/attnpc.gp2/attnpc_<LG>.bin");
  if (!bytes) return std::nullopt;
  const auto table = formats::CfgBin::parse(*bytes);
  if (!table) return std::nullopt;
  return attendant_of(*table, place);
}

std::optional<std::string> model_folder(const Attendant& sheet) {
  if (sheet.value_count < 2 || !sheet.character) return std::nullopt;
  // Three digits is a minimum width: 7 gives s007 and 1234 gives s1234.
  return fmt::format("chara_sub/s{:03}.chr", *sheet.character);
}

std::vector<std::size_t> walk_order(const std::vector<bool>& down) {
  std::vector<std::size_t> order;
  order.reserve(down.size());
  for (std::size_t k = 0; k < down.size(); ++k) {
    if (!down[k]) order.push_back(k);
  }
  // A second pass keeps place order within each group: flags up, down, up give 0, 2, 1.
  for (std::size_t k = 0; k < down.size(); ++k) {
    if (down[k]) order.push_back(k);
  }
  return order;
}

}  // namespace lumo::map::companion
