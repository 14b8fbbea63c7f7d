/*
 * Turns parsed cfgbin values into display strings, either one value at a time or a whole table
 * gathered into a map keyed by integer, with cfg_texts a wrapper that starts from an empty map.
 */
#include "runtime/party/text_maps.hpp"

#include <variant>

#include "runtime/battle/data/data.hpp"
#include "runtime/battle/data/grammar.hpp"
#include "runtime/text/layout.hpp"

namespace lumo::party {

std::string decoded_text(const formats::cfgbin::Value& value) {
  const auto* s = std::get_if<formats::cfgbin::Str>(&value);
  if (s == nullptr || !s->bytes) return {};
  const std::string shown = battle::data::game_text(*s->bytes);
  return text::clean(battle::grammar::resolve_article_tags(shown, battle::grammar::NOMINATIVE, true));
}

void collect_cfg_texts(std::map<std::uint32_t, std::string>& out, const formats::CfgBin& table, TextRule rule) {
  for (const auto& e : table.entries) {
    if (e.id != 103 || e.values.size() < 2) continue;
    // An entry of three values passes Row and RowCleaned but not Pair.
    if (rule == TextRule::Pair && e.values.size() != 2) continue;
    const auto* key = std::get_if<formats::cfgbin::Int>(&e.values[0]);
    const auto* text = std::get_if<formats::cfgbin::Str>(&e.values[1]);
    if (key == nullptr || text == nullptr || !text->bytes) continue;
    std::string shown = battle::data::game_text(*text->bytes);
    // Pair and Row store the result of game_text as it is; article tags are not resolved here as
    // decoded_text does.
    out[key->value] = rule == TextRule::RowCleaned ? text::clean(shown) : std::move(shown);
  }
}

std::map<std::uint32_t, std::string> cfg_texts(const formats::CfgBin& table, TextRule rule) {
  std::map<std::uint32_t, std::string> out;
  collect_cfg_texts(out, table, rule);
  return out;
}

}  // namespace lumo::party
