/*
 * Loads the tables that lead from a map code to a number and from a number to a place name; each
 * load stands alone, so one failure does not stop the others.
 */
#include "runtime/app/title_texts.hpp"

#include "core/utf8.hpp"
#include "runtime/battle/data/data.hpp"

namespace lumo::app {

std::map<std::string, std::uint32_t, std::less<>> index_map_codes(const formats::CfgBin& maplist) {
  std::map<std::string, std::uint32_t, std::less<>> codes;
  for (const formats::Entry& row : maplist.entries) {
    if (row.values.size() < 5) continue;
    const auto* number = std::get_if<formats::cfgbin::Int>(&row.values[0]);
    const auto* code = std::get_if<formats::cfgbin::Str>(&row.values[4]);
    if (number == nullptr || code == nullptr || !code->bytes) continue;
    // The fifth value is the key and the first the number: a row with 7 and code "a", then one
    // with 9 and "a", leave "a" naming 9.
    codes.insert_or_assign(core::utf8_lossy(*code->bytes), number->value);
  }
  return codes;
}

TitleTexts title_texts(const Assets& assets) {
  TitleTexts texts;
  texts.str_tm = battle::data::numbered_texts(assets, STR_TM_PATH);
  if (auto names = assets.texts(MAPNAME_PATH)) texts.mapname = std::move(*names);
  if (const auto bytes = assets.read(MAPLIST_PATH))
    if (const auto table = formats::CfgBin::parse(*bytes)) texts.map_codes = index_map_codes(*table);
  return texts;
}

}  // namespace lumo::app
