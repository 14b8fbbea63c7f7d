/*
 * Turns battle message templates into finished text by filling in the tags they hold between angle
 * brackets. A Renderer is built for one text: it walks from left to right, offers each tag first
 * to the conditions, which show or hide what follows, then to the substitutions, which insert
 * names, numbers and strings from the caller's Context. Names go through a further step that picks
 * article, number and case and resolves the German endings written in square brackets. The output,
 * a pending capital and the stack of open conditions are the state these steps share.
 */
#include "runtime/battle/data/grammar.hpp"

#include <algorithm>
#include <span>
#include <utility>

#include <fmt/format.h>
#include <utf8proc.h>

#include "config/language.hpp"
#include "core/utf8.hpp"
#include "formats/cfgbin.hpp"
#include "runtime/assets.hpp"
#include "runtime/battle/data/data.hpp"

namespace lumo::battle::grammar {

namespace {

// These language codes are the ones with rules of their own here: German for the last-letter
// condition, English for nouns that drop their singular article, French for the contractions at
// the end of run. Other codes get none of the three.
constexpr std::uint8_t kGerman = 0;
constexpr std::uint8_t kEnglish = 1;
constexpr std::uint8_t kFrench = 3;

bool starts_with(std::string_view s, std::string_view prefix) { return s.starts_with(prefix); }

// The gender letter of a noun's word; a missing noun counts as masculine.
char gender_letter(const Noun* noun) {
  if (noun == nullptr) return 'M';
  // The two gender bits can hold 0 to 3; both 0 and 3 read as masculine.
  switch ((noun->word >> word_bits::GENDER_SHIFT) & 3U) {
    case 1: return 'F';
    case 2: return 'N';
    default: return 'M';
  }
}

// True for a null noun as well, and false for a neuter one. Conditions asking for a feminine noun
// therefore test for null first, and they also hold for neuter nouns.
bool masculine(const Noun* noun) { return gender_letter(noun) == 'M'; }

// A member number: an optional "+" and decimal digits whose value lies in
// 1..limit, with nothing after them. Long digit runs are checked for overflow
// rather than wrapped into range.
std::optional<std::size_t> member_number(std::string_view digits, std::size_t limit) {
  if (starts_with(digits, "+")) digits.remove_prefix(1);
  if (digits.empty()) return std::nullopt;
  std::uint64_t n = 0;
  for (const char c : digits) {
    if (c < '0' || c > '9') return std::nullopt;
    n = n * 10 + static_cast<std::uint64_t>(c - '0');
    // Checking inside the loop keeps n at or below the limit before the next multiplication, so it
    // cannot wrap. With limit 4, "12" passes as 1, then becomes 12 and is refused; "003" gives 3.
    if (n > limit) return std::nullopt;
  }
  if (n < 1) return std::nullopt;
  return static_cast<std::size_t>(n);
}

// The first code point of a text and its length in bytes.
std::optional<core::Utf8Sequence> first_character(std::string_view text) {
  return core::utf8_sequence_at(std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}

std::size_t character_count(std::string_view text) {
  std::size_t n = 0;
  for (const char c : text) n += (static_cast<unsigned char>(c) & 0xC0) != 0x80 ? 1 : 0;
  return n;
}

// Lower-case letters whose upper case is more than one character, with that
// upper case (the unconditional multi-character mappings of the Unicode
// special casing; the simple mappings come from utf8proc).
struct Special {
  char32_t lower;
  std::u32string_view upper;
};
constexpr Special kSpecialUpper[] = {
    {U'\u00DF', U"SS"},
    {U'\u0149', U"\u02BCN"},
    {U'\u01F0', U"J\u030C"},
    {U'\u0390', U"\u0399\u0308\u0301"},
    {U'\u03B0', U"\u03A5\u0308\u0301"},
    {U'\u0587', U"\u0535\u0552"},
    {U'\u1E96', U"H\u0331"},
    {U'\u1E97', U"T\u0308"},
    {U'\u1E98', U"W\u030A"},
    {U'\u1E99', U"Y\u030A"},
    {U'\u1E9A', U"A\u02BE"},
    {U'\u1F50', U"\u03A5\u0313"},
    {U'\u1F52', U"\u03A5\u0313\u0300"},
    {U'\u1F54', U"\u03A5\u0313\u0301"},
    {U'\u1F56', U"\u03A5\u0313\u0342"},
    {U'\u1F80', U"\u1F08\u0399"},
    {U'\u1F81', U"\u1F09\u0399"},
    {U'\u1F82', U"\u1F0A\u0399"},
    {U'\u1F83', U"\u1F0B\u0399"},
    {U'\u1F84', U"\u1F0C\u0399"},
    {U'\u1F85', U"\u1F0D\u0399"},
    {U'\u1F86', U"\u1F0E\u0399"},
    {U'\u1F87', U"\u1F0F\u0399"},
    {U'\u1F90', U"\u1F28\u0399"},
    {U'\u1F91', U"\u1F29\u0399"},
    {U'\u1F92', U"\u1F2A\u0399"},
    {U'\u1F93', U"\u1F2B\u0399"},
    {U'\u1F94', U"\u1F2C\u0399"},
    {U'\u1F95', U"\u1F2D\u0399"},
    {U'\u1F96', U"\u1F2E\u0399"},
    {U'\u1F97', U"\u1F2F\u0399"},
    {U'\u1FA0', U"\u1F68\u0399"},
    {U'\u1FA1', U"\u1F69\u0399"},
    {U'\u1FA2', U"\u1F6A\u0399"},
    {U'\u1FA3', U"\u1F6B\u0399"},
    {U'\u1FA4', U"\u1F6C\u0399"},
    {U'\u1FA5', U"\u1F6D\u0399"},
    {U'\u1FA6', U"\u1F6E\u0399"},
    {U'\u1FA7', U"\u1F6F\u0399"},
    {U'\u1FB2', U"\u1FBA\u0399"},
    {U'\u1FB3', U"\u0391\u0399"},
    {U'\u1FB4', U"\u0386\u0399"},
    {U'\u1FB6', U"\u0391\u0342"},
    {U'\u1FB7', U"\u0391\u0342\u0399"},
    {U'\u1FC2', U"\u1FCA\u0399"},
    {U'\u1FC3', U"\u0397\u0399"},
    {U'\u1FC4', U"\u0389\u0399"},
    {U'\u1FC6', U"\u0397\u0342"},
    {U'\u1FC7', U"\u0397\u0342\u0399"},
    {U'\u1FD2', U"\u0399\u0308\u0300"},
    {U'\u1FD3', U"\u0399\u0308\u0301"},
    {U'\u1FD6', U"\u0399\u0342"},
    {U'\u1FD7', U"\u0399\u0308\u0342"},
    {U'\u1FE2', U"\u03A5\u0308\u0300"},
    {U'\u1FE3', U"\u03A5\u0308\u0301"},
    {U'\u1FE4', U"\u03A1\u0313"},
    {U'\u1FE6', U"\u03A5\u0342"},
    {U'\u1FE7', U"\u03A5\u0308\u0342"},
    {U'\u1FF2', U"\u1FFA\u0399"},
    {U'\u1FF3', U"\u03A9\u0399"},
    {U'\u1FF4', U"\u038F\u0399"},
    {U'\u1FF6', U"\u03A9\u0342"},
    {U'\u1FF7', U"\u03A9\u0342\u0399"},
    {U'\uFB00', U"FF"},
    {U'\uFB01', U"FI"},
    {U'\uFB02', U"FL"},
    {U'\uFB03', U"FFI"},
    {U'\uFB04', U"FFL"},
    {U'\uFB05', U"ST"},
    {U'\uFB06', U"ST"},
    {U'\uFB13', U"\u0544\u0546"},
    {U'\uFB14', U"\u0544\u0535"},
    {U'\uFB15', U"\u0544\u053B"},
    {U'\uFB16', U"\u054E\u0546"},
    {U'\uFB17', U"\u0544\u053D"},
};

// The table has to be asked first, because utf8proc_toupper maps one code point to exactly one.
// U+00DF is found there and appends "SS", so the result can have more characters than the input.
void append_upper(std::string& out, char32_t c) {
  const auto special = std::ranges::find(kSpecialUpper, c, &Special::lower);
  if (special != std::end(kSpecialUpper)) {
    for (const char32_t u : special->upper) core::append_utf8(out, u);
    return;
  }
  core::append_utf8(out, static_cast<char32_t>(utf8proc_toupper(static_cast<utf8proc_int32_t>(c))));
}

bool is_lower(char32_t c) {
  if (c >= U'a' && c <= U'z') return true;
  // Letters of the special table count as lower case whatever utf8proc says of them, so that
  // capitalised always passes them on to append_upper.
  if (std::ranges::find(kSpecialUpper, c, &Special::lower) != std::end(kSpecialUpper)) return true;
  return utf8proc_islower(static_cast<utf8proc_int32_t>(c)) != 0;
}

// Article tags: one word per case, then a space unless one follows.
struct ArticleTag {
  std::string_view tag;
  std::array<std::string_view, 4> words;
};
// The words stand in the order nominative, genitive, dative, accusative, the index
// resolve_article_tags uses. Each tag includes its closing bracket, so none is a prefix of another
// and the order of the rows does not matter.
constexpr ArticleTag kArticleTags[] = {
    {"[defm]", {"der", "des", "dem", "den"}},         {"[deff]", {"die", "der", "der", "die"}},
    {"[defn]", {"das", "des", "dem", "das"}},         {"[defplr]", {"die", "der", "den", "die"}},
    {"[indefm]", {"ein", "eines", "einem", "einen"}}, {"[indeff]", {"eine", "einer", "einer", "eine"}},
    {"[indefn]", {"ein", "eines", "einem", "ein"}},
};

// Ending tags: per case, the ending after a definite article and otherwise.
struct EndingTag {
  std::string_view tag;
  std::array<std::array<std::string_view, 2>, 4> endings;
};
// Same case order as the articles; in each pair the first ending follows a definite article.
// "alte[adjm]" in the first case stays "alte" after a definite article and becomes "alter"
// otherwise.
constexpr EndingTag kEndingTags[] = {
    {"[g']", {{{"", ""}, {"\u2019", "\u2019"}, {"", ""}, {"", ""}}}},
    {"[gen]", {{{"", ""}, {"en", "en"}, {"", ""}, {"", ""}}}},
    {"[ges]", {{{"", ""}, {"es", "es"}, {"", ""}, {"", ""}}}},
    {"[gs]", {{{"", ""}, {"s", "s"}, {"", ""}, {"", ""}}}},
    {"[sgl_inf_1]", {{{"", ""}, {"n", "n"}, {"n", "n"}, {"n", "n"}}}},
    {"[sgl_inf_2]", {{{"", ""}, {"en", "en"}, {"en", "en"}, {"en", "en"}}}},
    {"[sgl_inf_3]", {{{"", ""}, {"s", "s"}, {"en", "en"}, {"en", "en"}}}},
    {"[adjm]", {{{"", "r"}, {"n", "n"}, {"n", "n"}, {"n", "n"}}}},
    {"[adjn]", {{{"", "s"}, {"n", "n"}, {"n", "n"}, {"", "s"}}}},
    {"[adjf]", {{{"", ""}, {"n", "n"}, {"n", "n"}, {"", ""}}}},
    {"[adjp]", {{{"n", ""}, {"n", "r"}, {"n", "n"}, {"n", ""}}}},
    {"[plr_inf_1]", {{{"", ""}, {"", "n"}, {"n", "n"}, {"", ""}}}},
    {"[dn]", {{{"", ""}, {"", ""}, {"n", "n"}, {"", ""}}}},
};

// Good for one text only: run moves the output away and leaves the condition stack as the text
// left it. The Context is held by reference and must outlive the object.
class Renderer {
 public:
  Renderer(std::uint8_t lang, const Context& context) : lang_(lang), context_(context) {}

  std::string run(std::string_view text);

 private:
  // One open condition. active says whether the branch being read is shown; taken says that some
  // branch has already matched, which keeps the later ones hidden.
  struct Group {
    bool active;
    bool taken;
  };

  bool emitting() const {
    // A nested condition shows its text only when every group around it is active too; with no
    // open group the text is shown.
    return std::ranges::all_of(stack_, [](const Group& g) { return g.active; });
  }
  void emit(std::string_view text);
  bool condition_tag(std::string_view word, std::string_view argument);
  bool condition(std::string_view word, std::string_view argument) const;
  std::optional<std::string> substitution(std::string_view word);
  std::optional<std::string> noun_phrase(std::string_view word) const;
  // The leader stands in when no hero is given. member_noun applies the same rule for "HERO", and
  // the two must agree.
  const Noun* hero() const { return context_.hero != nullptr ? context_.hero : context_.leader; }
  std::int64_t value_of(std::string_view argument) const;

  std::uint8_t lang_;
  const Context& context_;
  std::string out_;
  // Set by the CAP tag and kept until the next piece of text that is not empty, which may come
  // from a later tag.
  bool capitalise_ = false;
  std::vector<Group> stack_;
};

void Renderer::emit(std::string_view text) {
  // Returning before the flag is touched lets a pending capital survive an empty insertion and
  // reach the text after it.
  if (text.empty()) return;
  if (!capitalise_) {
    out_ += text;
    return;
  }
  capitalise_ = false;
  out_ += capitalised(text);
}

std::int64_t Renderer::value_of(std::string_view argument) const {
  // An argument that is not "VAL_" with a valid number counts as 0. IF_SING is then false, but
  // IF_SING_FR is true.
  if (!starts_with(argument, "VAL_")) return 0;
  const auto n = member_number(argument.substr(4), context_.values.size());
  return n ? context_.values[*n - 1] : 0;
}

// The gender conditions and the group tags; false when the word is none of them.
bool Renderer::condition_tag(std::string_view word, std::string_view argument) {
  // The size test keeps size - 5 from wrapping. "IF_ACTOR_F" has 10 characters, so the name is the
  // 5 characters from position 3, "ACTOR".
  if (starts_with(word, "IF_") && word.size() >= 5 && word[word.size() - 2] == '_') {
    const char letter = word.back();
    const std::string_view name = word.substr(3, word.size() - 5);
    const bool gender_name = name == "ACTOR" || name == "ACTION" || name.ends_with("TARGET") || name.ends_with("NAME");
    if ((letter == 'M' || letter == 'F' || letter == 'N') && gender_name) {
      const bool g = gender_letter(member_noun(name, context_)) == letter;
      // The M tag opens a group; F and N only move an open group on to its next branch. With a
      // feminine actor, M pushes {false, false}, F turns it into {true, true}, and a following
      // ELSE_ gives {false, true}, so just the F branch is shown.
      if (letter == 'M') {
        stack_.push_back({g, g});
      } else if (!stack_.empty()) {
        Group& top = stack_.back();
        // active has to be worked out before taken is updated, or a matching branch would hide
        // itself.
        top.active = g && !top.taken;
        top.taken = top.taken || g;
      }
      return true;
    }
  }
  if (starts_with(word, "ENDIF_")) {
    // A closing tag without an open group is swallowed and has no effect.
    if (!stack_.empty()) stack_.pop_back();
    return true;
  }
  if (starts_with(word, "ELSE_")) {
    // Shown only if no earlier branch matched. Setting taken also keeps any later branch of the
    // group hidden.
    if (!stack_.empty()) stack_.back() = {!stack_.back().taken, true};
    return true;
  }
  // Has to come after the gender tags, which also begin with "IF_" and, for F and N, must not open
  // a new group.
  if (starts_with(word, "IF_")) {
    const bool c = condition(word, argument);
    stack_.push_back({c, c});
    return true;
  }
  return false;
}

bool Renderer::condition(std::string_view word, std::string_view argument) const {
  if (word == "IF_SING") return value_of(argument) == 1;
  // The unsigned cast makes 0 and 1 singular and turns a negative value into a huge one, so -1 is
  // not singular.
  if (word == "IF_SING_FR") return static_cast<std::uint64_t>(value_of(argument)) < 2;
  if (word == "IF_SOLO" || word == "IF_ALONE") return context_.solo;
  if (word == "IF_FEMALE_PARTY") return context_.female_party;
  if (word == "IF_MALE") return masculine(context_.leader);
  if (word == "IF_FEMALE") return context_.leader != nullptr && !masculine(context_.leader);
  if (word == "IF_ACTOR_MALE") return masculine(context_.actor);
  if (word == "IF_HERO_MALE") return masculine(hero());
  if (word == "IF_HERO_FEMALE") return hero() != nullptr && !masculine(hero());
  if (word == "IF_ACTOR_PR") return context_.actor != nullptr && (context_.actor->word & word_bits::PROPER) != 0;
  if (word == "IF_TARGET_PR") return context_.target != nullptr && (context_.target->word & word_bits::PROPER) != 0;
  // No target counts as singular, and so does a count of 0.
  if (word == "IF_TARGET_SING") return context_.target == nullptr || context_.target->count < 2;
  // Tested before "IF_VOWEL_", which is a prefix of this one and would otherwise take these tags
  // with "FR_" left in the name.
  if (starts_with(word, "IF_VOWEL_FR_")) {
    const Noun* noun = member_noun(word.substr(12), context_);
    return noun != nullptr && noun->elides();
  }
  if (starts_with(word, "IF_VOWEL_")) {
    const Noun* noun = member_noun(word.substr(9), context_);
    if (noun == nullptr) return false;
    // The noun's own flag wins over its spelling, so a name can count as starting with a vowel
    // sound whatever its first letter is.
    if ((noun->word & word_bits::VOWEL_SOUND) != 0) return true;
    const auto first = first_character(noun->name);
    return first && is_vowel(first->code_point);
  }
  if (starts_with(word, "IF_LAST_LETTER_S_")) {
    if (lang_ != kGerman) return false;
    // Any run of "DE_" in front of the member is dropped: "IF_LAST_LETTER_S_DE_TARGET" asks about
    // "TARGET".
    std::string_view name = word.substr(17);
    while (starts_with(name, "DE_")) name.remove_prefix(3);
    const Noun* noun = member_noun(name, context_);
    if (noun == nullptr) return false;
    const std::string_view shown = noun->name;
    // This letter takes two bytes in UTF-8, so the single-byte search below could not find it.
    if (shown.ends_with("\u00DF")) return true;
    return !shown.empty() && std::string_view("sSxXzZ").find(shown.back()) != std::string_view::npos;
  }
  // The size test keeps size - 11 from wrapping: "IF_PLRNOUN" ends the right way but has only 10
  // characters, and falls through to the last line.
  if (word.size() >= 11 && word.ends_with("_PLRNOUN")) {
    const Noun* noun = member_noun(word.substr(3, word.size() - 11), context_);
    return noun != nullptr && (noun->word & word_bits::PLURAL_ONLY) != 0;
  }
  // A condition not known here counts as true: its text is shown and its ELSE_ branch hidden.
  return true;
}

// No value means that run writes the tag back as it stood; an empty string replaces the tag with
// nothing.
std::optional<std::string> Renderer::substitution(std::string_view word) {
  auto name_of = [](const Noun* noun) -> std::optional<std::string> {
    if (noun == nullptr) return std::nullopt;
    return noun->name;
  };
  if (word == "HERO") return name_of(hero());
  if (word == "LEADER") return name_of(context_.leader);
  // The three spellings insert the same text: the action name is used as given, without an
  // article.
  if (word == "ACTION" || word == "DEF_ART_ACTION" || word == "INDEF_ART_ACTION") {
    if (!context_.action_name) return std::nullopt;
    return std::string(*context_.action_name);
  }
  if (starts_with(word, "VAL_")) {
    // Numbers in tags start at 1, so VAL_1 reads values[0]; 0 or a number past the end gives no
    // value.
    const auto n = member_number(word.substr(4), context_.values.size());
    if (!n) return std::nullopt;
    return fmt::format("{}", context_.values[*n - 1]);
  }
  if (starts_with(word, "STR_")) {
    const auto n = member_number(word.substr(4), context_.strings.size());
    if (!n) return std::nullopt;
    return context_.strings[*n - 1];
  }
  return noun_phrase(word);
}

std::optional<std::string> Renderer::noun_phrase(std::string_view word) const {
  // Prefixes are peeled off in a fixed order: article, number, case, then the noun. DEF_ART_
  // counts 2 marks and asks for the definite article, INDEF_ART_ or ART_ alone counts 1 and asks
  // for the indefinite one. "INDEF_ART_PLR_DAT_M_NAME2" gives 1 mark, plural, dative and
  // monsters[1].
  int article_marks = 0;
  if (starts_with(word, "DEF_")) {
    word.remove_prefix(4);
    ++article_marks;
  } else if (starts_with(word, "INDEF_")) {
    word.remove_prefix(6);
  }
  if (starts_with(word, "ART_")) {
    word.remove_prefix(4);
    ++article_marks;
  }
  // Left empty when the tag names no number; the noun's count then decides, plural from 2 up.
  std::optional<bool> plural;
  if (starts_with(word, "SGL_")) {
    word.remove_prefix(4);
    plural = false;
  } else if (starts_with(word, "PLR_")) {
    word.remove_prefix(4);
    plural = true;
  }
  std::uint8_t grammatical_case = NOMINATIVE;
  constexpr std::pair<std::string_view, std::uint8_t> kCases[] = {
      {"NOM_", NOMINATIVE}, {"GEN_", GENITIVE}, {"DAT_", DATIVE}, {"ACC_", ACCUSATIVE}};
  for (const auto& [prefix, c] : kCases) {
    if (starts_with(word, prefix)) {
      word.remove_prefix(prefix.size());
      grammatical_case = c;
      break;
    }
  }
  const Noun* noun = nullptr;
  if (starts_with(word, "I_NAME")) {
    noun = context_.item;
  } else if (starts_with(word, "M_NAME")) {
    std::size_t index = 0;
    // Without a digit from 1 to 9 right after "M_NAME" the first monster is meant.
    if (word.size() > 6 && word[6] >= '1' && word[6] <= '9') index = static_cast<std::size_t>(word[6] - '1');
    if (index < context_.monsters.size()) noun = context_.monsters[index];
  } else if (starts_with(word, "ACTOR")) {
    noun = context_.actor;
  } else if (starts_with(word, "TARGET")) {
    noun = context_.target;
  } else {
    return std::nullopt;
  }
  if (noun == nullptr) return std::nullopt;

  const bool definite = article_marks == 2;
  const bool is_plural = plural.value_or(noun->count > 1);
  // A noun without forms has neither article nor endings to work out, so its display text is used
  // even if the tag asks for an article.
  if (!noun->forms) return is_plural ? noun->plural : noun->name;
  const Forms& forms = *noun->forms;
  const std::string& stem = is_plural ? forms.plural : forms.name;
  std::string_view article;
  if (article_marks > 0) {
    // The four articles are indexed 0 indefinite singular, 1 indefinite plural, 2 definite
    // singular, 3 definite plural.
    article = forms.articles[(definite ? 2U : 0U) + (is_plural ? 1U : 0U)];
    // The flag removes the definite and the indefinite article alike, but leaves the plural ones.
    if (!is_plural && lang_ == kEnglish && (noun->word & word_bits::NO_ENGLISH_SINGULAR_ARTICLE) != 0) article = {};
  }
  std::string joined;
  if (article.empty()) {
    joined = stem;
  } else if (character_count(article) >= 2 && (article.ends_with("'") || article.ends_with("\u2019"))) {
    joined = fmt::format("{}{}", article, stem);
  } else {
    joined = fmt::format("{} {}", article, stem);
  }
  // Done after joining because article and stem can both carry square-bracket tags, and the
  // endings depend on which article was asked for.
  return resolve_article_tags(joined, grammatical_case, !definite);
}

std::string Renderer::run(std::string_view text) {
  for (;;) {
    const auto open = text.find('<');
    if (open == std::string_view::npos) {
      if (emitting()) emit(text);
      break;
    }
    if (emitting()) emit(text.substr(0, open));
    const auto close = text.find('>', open + 1);
    if (close == std::string_view::npos) {
      // An opening bracket that is never closed is ordinary text. It is added directly, so a
      // pending capital is not spent on it.
      if (emitting()) out_ += text.substr(open);
      break;
    }
    const std::string_view raw = text.substr(open + 1, close - open - 1);
    text.remove_prefix(close + 1);
    // Such a tag holds another one, as in "<ST=<VAL_1>>". The first closing bracket found belongs
    // to the inner tag, so the text is skipped through the next one as well and nothing is
    // inserted.
    if (raw.size() >= 3 && starts_with(raw, "ST=") && raw.find('<') != std::string_view::npos) {
      const auto end = text.find('>');
      if (end != std::string_view::npos) text.remove_prefix(end + 1);
      continue;
    }
    std::string tag(raw);
    // Tags match in either case, but only the copy is changed; raw keeps the original spelling for
    // tags that are written back.
    for (char& c : tag)
      if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    const auto space = tag.find(' ');
    const std::string_view word = std::string_view(tag).substr(0, space);
    const std::string_view argument =
        space == std::string::npos ? std::string_view() : std::string_view(tag).substr(space + 1);
    // Conditions are followed even inside hidden text; otherwise a nested ENDIF_ would close the
    // wrong group.
    if (condition_tag(word, argument)) continue;
    if (!emitting()) continue;
    if (word == "CAP") {
      capitalise_ = true;
      continue;
    }
    if (auto filled = substitution(word)) {
      emit(*filled);
    } else {
      // Written past emit, so a pending capital waits for the next real text: "<CAP><FOO>abc"
      // becomes "<FOO>Abc".
      out_ += '<';
      out_ += raw;
      out_ += '>';
    }
  }
  if (lang_ == kFrench) {
    constexpr std::pair<std::string_view, std::string_view> kContractions[] = {
        {"d\u2019de l\u2019", "d\u2019"},
        {"d\u2019du ", "de "},
        {"d\u2019de la ", "de "},
        {"d\u2019des ", "de "},
    };
    for (const auto& [from, to] : kContractions) {
      std::string replaced;
      std::size_t at = 0;
      for (auto hit = out_.find(from); hit != std::string::npos; hit = out_.find(from, at)) {
        replaced.append(out_, at, hit - at);
        replaced += to;
        at = hit + from.size();
      }
      // A hit moves at past a pattern that is not empty, so 0 means there was none and the text
      // stays as it is.
      if (at == 0) continue;
      replaced.append(out_, at);
      out_ = std::move(replaced);
    }
  }
  return std::move(out_);
}

}  // namespace

std::string capitalised(std::string_view text) {
  std::string out;
  const auto first = first_character(text);
  // Only the very first character is looked at. A text that opens with a digit, a bracket or a
  // capital comes back unchanged.
  if (first && is_lower(first->code_point)) {
    append_upper(out, first->code_point);
    out += text.substr(first->length);
  } else {
    out = text;
  }
  return out;
}

std::string render(std::string_view text, const Context& context) {
  return render_in(config::current_language(), text, context);
}

std::string render_in(std::uint8_t lang, std::string_view text, const Context& context) {
  // A fresh Renderer for each call keeps open conditions and a pending capital from leaking into
  // the next text.
  return Renderer(lang, context).run(text);
}

std::string resolve_article_tags(std::string_view text, std::uint8_t grammatical_case, bool not_definite) {
  if (text.find('[') == std::string_view::npos) return std::string(text);
  // A case number out of range is read as nominative, which keeps the table lookups below within
  // their four columns.
  const std::size_t c = grammatical_case < 4 ? grammatical_case : NOMINATIVE;
  std::string out;
  out.reserve(text.size() + 8);
  std::size_t at = 0;
  while (at < text.size()) {
    const auto open = text.find('[', at);
    if (open == std::string_view::npos) break;
    out.append(text, at, open - at);
    const std::string_view rest = text.substr(open);
    bool matched = false;
    for (const ArticleTag& a : kArticleTags) {
      if (!rest.starts_with(a.tag)) continue;
      out += a.words[c];
      const std::size_t after = open + a.tag.size();
      // Adds the space unless the text already has one, also when the tag ends the text. With case
      // 1, "[defm]Held[gen]" becomes "des Helden".
      if (after >= text.size() || text[after] != ' ') out += ' ';
      at = after;
      matched = true;
      break;
    }
    if (!matched) {
      for (const EndingTag& e : kEndingTags) {
        if (!rest.starts_with(e.tag)) continue;
        out += e.endings[c][not_definite ? 1 : 0];
        at = open + e.tag.size();
        matched = true;
        break;
      }
    }
    if (!matched) {
      // An unknown tag is kept as plain text. Stepping over just its bracket guarantees progress
      // and still finds a known tag right behind it.
      out += '[';
      at = open + 1;
    }
  }
  out.append(text, at);
  return out;
}

const Noun* member_noun(std::string_view name, const Context& context) {
  if (name == "I" || name == "I1" || name == "I_NAME" || name == "I_NAME1") return context.item;
  if (name == "HERO") return context.hero != nullptr ? context.hero : context.leader;
  if (name == "ACTOR") return context.actor;
  if (name == "TARGET") return context.target;
  if (name == "LEADER") return context.leader;
  // An empty name does not get in here, so back() has a character to read. The last digit picks
  // the monster: "M2" and "M_NAME2" both give monsters[1], and "M_NAME" gives the first.
  if (starts_with(name, "M")) {
    const char last = name.back();
    const std::size_t index = last >= '1' && last <= '9' ? static_cast<std::size_t>(last - '1') : 0;
    return index < context.monsters.size() ? context.monsters[index] : nullptr;
  }
  return nullptr;
}

std::optional<std::string> mem2_text(const Assets& assets, std::uint32_t number) {
  // The table is read and parsed again on each call, so a caller that needs many texts pays for it
  // each time.
  const auto bytes = assets.read("data/menu/str_mem2.gp2/str_mem2_<LG>.bin");
  if (!bytes) return std::nullopt;
  const auto table = formats::CfgBin::parse(*bytes);
  if (!table) return std::nullopt;
  for (const formats::Entry& entry : table->entries) {
    if (entry.id != 103 || entry.values.size() < 2) continue;
    const auto* n = std::get_if<formats::cfgbin::Int>(&entry.values[0]);
    const auto* s = std::get_if<formats::cfgbin::Str>(&entry.values[1]);
    // An entry of the wrong type or without text is passed over and the search goes on; the first
    // complete entry with the number wins.
    if (n == nullptr || n->value != number || s == nullptr || !s->bytes) continue;
    return data::game_text(*s->bytes);
  }
  return std::nullopt;
}

}  // namespace lumo::battle::grammar
