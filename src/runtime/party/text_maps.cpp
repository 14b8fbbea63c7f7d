#include "runtime/party/text_maps.hpp"

#include <variant>

#include "runtime/battle/data.hpp"
#include "runtime/battle/grammar.hpp"
#include "runtime/text/layout.hpp"

namespace lumo::party {

std::string decoded_text(const formats::cfgbin::Value& value) {
  const auto* s = std::get_if<formats::cfgbin::Str>(&value);
  if (s == nullptr || !s->bytes) return {};
  const std::string shown = battle::data::game_text(*s->bytes);
  return text::clean(battle::grammar::resolve_article_tags(shown, battle::grammar::NOMINATIVE, true));
}

}  // namespace lumo::party
