// Nouns: what the message grammar needs to word a sentence about one person,
// monster or item. Free of battle types, so that the field, menus and online
// play can use it alone.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace lumo::battle {

// Bits of `Noun::word` above the four 6-bit article numbers (bits 0-23).
namespace word_bits {
inline constexpr std::uint32_t GENDER_SHIFT = 24;  // 2 bits: 0 masculine, 1 feminine, 2 neuter, 3 masculine
inline constexpr std::uint32_t PLURAL_ONLY = 1U << 26;
inline constexpr std::uint32_t PROPER = 1U << 27;
inline constexpr std::uint32_t VOWEL_SOUND = 1U << 28;
inline constexpr std::uint32_t ELIDE_BY_SPELLING = 1U << 30;
inline constexpr std::uint32_t NO_ENGLISH_SINGULAR_ARTICLE = 1U << 31;
}  // namespace word_bits

// The forms of a name as the cartridge's name table stores it.
struct Forms {
  std::string name;    // article and ending tags unresolved
  std::string plural;  // likewise
  // Indefinite singular, indefinite plural, definite singular, definite plural.
  std::array<std::string, 4> articles;

  friend bool operator==(const Forms&, const Forms&) = default;
};

struct Noun {
  std::string name;    // shown singular, tags resolved for the nominative
  std::string plural;  // shown plural
  std::uint32_t count = 0;
  std::uint32_t word = 0;
  std::optional<Forms> forms;  // present for nouns built from a name entry

  // A person's noun: the name as singular and plural, count 1, proper and
  // elided by spelling, masculine or feminine, no forms.
  static Noun proper(std::string_view name, bool masculine);

  // Whether a preceding word is elided before this noun (French "de" → "d’").
  bool elides() const;

  friend bool operator==(const Noun&, const Noun&) = default;
};

// Whether the character is one of the vowels the wording rules know:
// AEIOU and aeiou, with grave, acute, circumflex or diaeresis, Æ, æ and ñ.
bool is_vowel(char32_t c);

// Debug texts for diagnostic dumps, fields in declaration order:
// Noun { name: "Slime", plural: "Slimes", count: 1, word: 0, forms: None }.
std::string debug_text(const Forms& forms);
std::string debug_text(const Noun& noun);

}  // namespace lumo::battle
