/*
 * Answers the questions the wording rules ask about a noun: whether a character is a vowel and
 * whether the word before the noun is elided, either from a stored flag or from the name's
 * spelling. It also builds nouns for persons and writes names and nouns as debug text, sharing one
 * escaping helper.
 */
#include "runtime/battle/data/noun.hpp"

#include <algorithm>

#include <fmt/format.h>

#include "core/utf8.hpp"

namespace lumo::battle {

namespace {

constexpr std::u32string_view kVowels =
    U"AEIOUaeiou\u00C0\u00C1\u00C2\u00C4\u00C8\u00C9\u00CA\u00CB\u00CC\u00CD\u00CE\u00CF\u00D2\u00D3\u00D4\u00D6"
    U"\u00D9\u00DA\u00DB\u00DC\u00E0\u00E1\u00E2\u00E4\u00E8\u00E9\u00EA\u00EB\u00EC\u00ED\u00EE\u00EF\u00F2\u00F3"
    U"\u00F4\u00F6\u00F9\u00FA\u00FB\u00FC\u00C6\u00E6\u00F1";
static_assert(kVowels.size() == 53);

// Rust's debug form of a string: quoted, with quotes, backslashes and control
// characters escaped.
std::string quoted(std::string_view text) {
  std::string out = "\"";
  for (const char c : text) {
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F)
          out += fmt::format("\\u{{{:x}}}", static_cast<unsigned>(static_cast<unsigned char>(c)));
        else
          out += c;
    }
  }
  out += '"';
  return out;
}

}  // namespace

bool is_vowel(char32_t c) { return kVowels.find(c) != std::u32string_view::npos; }

// Both words set PROPER (bit 27) and ELIDE_BY_SPELLING (bit 30); the feminine one adds 1 at
// GENDER_SHIFT.
Noun Noun::proper(std::string_view name, bool masculine) {
  return Noun{std::string(name), std::string(name), 1, masculine ? 0x48000000U : 0x49000000U, std::nullopt};
}

// A noun with forms follows its VOWEL_SOUND bit unless ELIDE_BY_SPELLING is set; otherwise the
// first letters decide.
bool Noun::elides() const {
  if (forms && (word & word_bits::ELIDE_BY_SPELLING) == 0) return (word & word_bits::VOWEL_SOUND) != 0;
  // A byte that starts no valid sequence reads as U+FFFD, which is no letter.
  const std::u32string first = core::code_points(name);
  if (first.empty()) return false;
  if (first[0] == U'y') return true;
  // An h counts as silent before a vowel and a non-vowel: "homme" elides, "huile" does not.
  if (first[0] == U'h') return first.size() >= 3 && is_vowel(first[1]) && !is_vowel(first[2]);
  return is_vowel(first[0]);
}

std::string debug_text(const Forms& forms) {
  return fmt::format("Forms {{ name: {}, plural: {}, articles: [{}, {}, {}, {}] }}", quoted(forms.name),
                     quoted(forms.plural), quoted(forms.articles[0]), quoted(forms.articles[1]),
                     quoted(forms.articles[2]), quoted(forms.articles[3]));
}

std::string debug_text(const Noun& noun) {
  return fmt::format("Noun {{ name: {}, plural: {}, count: {}, word: {}, forms: {} }}", quoted(noun.name),
                     quoted(noun.plural), noun.count, noun.word,
                     noun.forms ? fmt::format("Some({})", debug_text(*noun.forms)) : std::string("None"));
}

}  // namespace lumo::battle
