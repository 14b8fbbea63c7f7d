// The message grammar: fills the cartridge's message templates (battle
// messages, menus, shops, quest texts) with names, numbers and extra texts,
// choosing articles, elisions, plurals and German cases.
//
// A template is text with tags between angle brackets: conditions
// ("<IF_SING VAL_1>…<ELSE_>…<ENDIF_>"), substitutions ("<VAL_1>", "<STR_2>",
// "<CAP>") and noun phrases ("<DEF_ART_GEN_TARGET>"). Names may hold German
// article and ending tags in square brackets ("[defm]Wolf[ges]").
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/battle/data/noun.hpp"

namespace lumo {
class Assets;
}

namespace lumo::battle::grammar {

// What a template is filled with. The nouns are borrowed: build a Context for
// one call, never keep it.
struct Context {
  std::vector<const Noun*> monsters;  // the groups of an encounter ("M_NAME1" is the first)
  std::vector<std::string> strings;   // "STR_1" is the first
  const Noun* actor = nullptr;
  const Noun* target = nullptr;
  const Noun* leader = nullptr;
  const Noun* hero = nullptr;  // the leader stands in when absent
  const Noun* item = nullptr;
  std::array<std::int64_t, 4> values{};  // "VAL_1" is the first
  std::optional<std::string_view> action_name;
  bool solo = false;
  bool female_party = false;
};

// Grammatical cases of the noun tags and of resolve_article_tags.
inline constexpr std::uint8_t NOMINATIVE = 0;
inline constexpr std::uint8_t GENITIVE = 1;
inline constexpr std::uint8_t DATIVE = 2;
inline constexpr std::uint8_t ACCUSATIVE = 3;

// The filled template in the current interface language. Never fails: a tag
// it cannot fill is left as written.
std::string render(std::string_view text, const Context& context);
// The same in the language of index `lang` (0 de, 1 en, 2 es, 3 fr, 4 it).
std::string render_in(std::uint8_t lang, std::string_view text, const Context& context);

// The text with its German article and ending tags replaced for the case (0-3;
// another value reads as the nominative). `not_definite` is true when no
// definite article precedes the word. Other "[" are copied as they stand.
std::string resolve_article_tags(std::string_view text, std::uint8_t grammatical_case, bool not_definite);

// The member a tag names ("I_NAME", "HERO", "ACTOR", "M_NAME2", …; upper
// case), or null.
const Noun* member_noun(std::string_view name, const Context& context);

// The text numbered `number` of the realm menu's table
// "data/menu/str_mem2.gp2/str_mem2_<LG>.bin", or nothing.
std::optional<std::string> mem2_text(const Assets& assets, std::uint32_t number);

// The text with its first character replaced by its full upper-case mapping
// when it is a lower-case letter ("ß" gives "SS").
std::string capitalised(std::string_view text);

}  // namespace lumo::battle::grammar
