/*
 * Turns saved journals into the entries a slot list shows. list_slots calls read_slot for each
 * number; read_slot tells an absent file from one that must be read and passes the latter to
 * load_slot, which parses it, checks its map and has summarize fill the fields. A failure stays in
 * the result of its own slot, so one bad journal leaves the others listed. The last functions
 * format texts and scroll the list without touching a file.
 */
#include "runtime/launcher_screen/journal_slots.hpp"

#include <algorithm>
#include <cmath>
#include <filesystem>

#include <fmt/format.h>

#include "core/checked.hpp"
#include "core/file.hpp"
#include "core/try.hpp"
#include "runtime/save/save.hpp"

namespace lumo::launcher_screen {
namespace {

// The vocation text of the continue screen's string table.
constexpr std::uint32_t VOCATION_TEXTS = 2100;
// The vocation a journal without one was saved with.
constexpr std::uint32_t DEFAULT_VOCATION = 6;

std::string cleaned(const SummaryTables& tables, std::string_view text) {
  return tables.clean ? tables.clean(text) : std::string(text);
}

}  // namespace

SlotSummary summarize(const save::SaveData& data, const SummaryTables& tables) {
  SlotSummary s;
  s.name = data.name;
  s.look = data.look;
  s.playtime = data.playtime;
  s.gold = data.gold;
  // The look comes first: a skyborn hero counts as vocation 0 even when hero_vocation holds
  // another.
  const std::uint32_t v = data.look.skyborn ? 0 : data.hero_vocation.value_or(DEFAULT_VOCATION);
  if (const auto it = tables.texts.str_tm.find(VOCATION_TEXTS + v); it != tables.texts.str_tm.end())
    s.vocation = cleaned(tables, it->second);
  if (const auto code = tables.texts.map_codes.find(data.map); code != tables.texts.map_codes.end()) {
    if (const auto name = tables.texts.mapname.find(code->second); name != tables.texts.mapname.end())
      s.place = cleaned(tables, name->second);
  }
  if (tables.levels) {
    const auto rows = tables.levels(v);
    std::size_t level = 0;
    // The last row whose first number is within exp gives the level: with first numbers 0, 10, 30
    // and exp 12, r = 1 is the last to pass, so the level is 2.
    for (std::size_t r = 0; r < rows.size(); ++r) {
      if (static_cast<std::uint32_t>(rows[r][0]) <= data.exp) level = r + 1;
    }
    // An empty table leaves level at 0, which is raised to 1.
    s.level = static_cast<std::uint8_t>(std::clamp<std::size_t>(level, 1, 255));
  }
  return s;
}

core::Result<SlotSummary> load_slot(std::uint8_t n, const SummaryTables& tables) {
  const std::filesystem::path file = save::path_of(n);
  LUMO_TRY_ASSIGN(const auto bytes, core::read_file(file, save::MAX_JOURNAL_BYTES));
  const auto data = save::parse(std::span<const std::uint8_t>(bytes));
  // The reader's words alone would not say which journal is damaged.
  if (!data) return std::unexpected(core::Error::format("{} : {}", file.string(), data.error().to_string()));
  if (tables.map_found && !tables.map_found(data->map))
    return std::unexpected(core::Error::format("{} : {} : aucune archive de carte", file.string(), data->map));
  return summarize(*data, tables);
}

core::Result<std::optional<SlotSummary>> read_slot(std::uint8_t n, const SummaryTables& tables) {
  std::error_code ec;
  // A link to nowhere is a damaged journal too: it is there, and unreadable.
  if (!std::filesystem::exists(std::filesystem::symlink_status(save::path_of(n), ec))) return std::nullopt;
  LUMO_TRY_ASSIGN(SlotSummary summary, load_slot(n, tables));
  return summary;
}

std::vector<core::Result<std::optional<SlotSummary>>> list_slots(std::uint8_t first, std::uint8_t last,
                                                                 const SummaryTables& tables) {
  std::vector<core::Result<std::optional<SlotSummary>>> out;
  // n is wider than its bounds: a one-byte counter would wrap to 0 after 255, and the loop could
  // not end for last = 255.
  for (unsigned n = first; n <= last; ++n) out.push_back(read_slot(static_cast<std::uint8_t>(n), tables));
  return out;
}

std::string playtime_text(double seconds) {
  const double clamped = std::isfinite(seconds) ? std::max(seconds, 0.0) : 0.0;
  // 11265 s is 187.75 minutes, floored to 187, hence "3 h 07".
  const auto minutes = core::saturating_cast<std::uint64_t>(std::floor(clamped / 60.0));
  return fmt::format("{} h {:02}", minutes / 60, minutes % 60);
}

std::string gold_text(std::uint32_t gold) {
  const std::string digits = std::to_string(gold);
  std::string out;
  for (std::size_t i = 0; i < digits.size(); ++i) {
    // For 1234567, blanks go in at i = 1 and i = 4, where 6 and 3 digits remain; i > 0 keeps one
    // off the front of 123.
    if (i > 0 && (digits.size() - i) % 3 == 0) out += ' ';
    out += digits[i];
  }
  return out;
}

std::size_t follow(std::size_t first, std::size_t selected, std::size_t visible, std::size_t total) {
  visible = std::max<std::size_t>(visible, 1);
  // first is held back so that no empty rows follow the end, then moved just far enough: first 0,
  // selected 5, 4 visible of 9 gives 2, showing rows 2 to 5.
  first = std::min(first, visible > total ? 0 : total - visible);
  if (selected < first) first = selected;
  if (selected >= first + visible) first = selected - visible + 1;
  return first;
}

}  // namespace lumo::launcher_screen
