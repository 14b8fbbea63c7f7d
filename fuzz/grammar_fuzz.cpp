// The message grammar on outside templates: render in every language with a
// context holding every kind of member, and the article tags alone. Nothing
// may crash, and every result must be valid UTF-8 when the input is.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "core/utf8.hpp"
#include "fuzz/support/seeds.hpp"
#include "runtime/battle/data/grammar.hpp"

namespace {

namespace grammar = lumo::battle::grammar;
using lumo::battle::Forms;
using lumo::battle::Noun;

std::vector<std::vector<std::uint8_t>> seeds() {
  const std::string_view texts[] = {
      "<IF_SING VAL_1>objet<ELSE_>objets<ENDIF_>",
      "<CAP><DEF_ART_GEN_TARGET> et <ART_PLR_M_NAME2>",
      "<IF_ACTOR_M>il<IF_ACTOR_F>elle<ENDIF_> d’<DEF_ART_I_NAME>",
      "<ST=a<b>c>rest <VAL_99999999999999999999> <STR_2>",
      "[defm]Wolf[ges] [indefn][adjp]",
  };
  std::vector<std::vector<std::uint8_t>> out;
  for (const auto t : texts) out.emplace_back(t.begin(), t.end());
  return out;
}

}  // namespace

LUMO_FUZZ_SEEDS(seeds)

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(bytes), size);
  static const Noun wolf{"Wolf", "Wölfe", 2, 0x01000000, Forms{"Wolf[ges]", "Wölfe", {"[indefm]", "", "[defm]", "ß"}}};
  static const Noun hero = Noun::proper("ßhéros", false);
  grammar::Context context;
  context.monsters = {&wolf, &hero};
  context.strings = {"ß", ""};
  context.actor = &hero;
  context.target = &wolf;
  context.leader = &hero;
  context.item = &wolf;
  context.values = {1, -1, INT64_MIN, INT64_MAX};
  context.action_name = "Frizz";
  const bool valid = lumo::core::utf8_valid(text);
  for (std::uint8_t lang = 0; lang < 5; ++lang) {
    const std::string out = grammar::render_in(lang, text, context);
    if (valid && !lumo::core::utf8_valid(out)) std::abort();
  }
  for (std::uint8_t c = 0; c < 4; ++c) {
    const std::string out = grammar::resolve_article_tags(text, c, c % 2 == 0);
    if (valid && !lumo::core::utf8_valid(out)) std::abort();
  }
  return 0;
}
