/*
 * Expands a message's tags in one pass over its code points, writing form feeds for page breaks
 * and private-use characters for cues, then rewrites line breaks and "//" pairs and cuts the
 * result into trimmed pages. Conditions read the party stored for the calling thread, so set_party
 * must run on the same thread before pages. split_choice is independent of this: it cuts the raw
 * UTF-8 text at its markers and leaves other tags in the question unexpanded.
 */
#include "runtime/map/message.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <limits>

#include <utf8proc.h>

#include "config/language.hpp"
#include "core/utf8.hpp"
#include "runtime/battle/data/noun.hpp"

namespace lumo::map::npc {
namespace {

// A thread that has not called set_party tests the default party, in which every flag is false.
thread_local Party current_party;

constexpr std::uint8_t kGerman = 0;

std::u32string decode(std::string_view text) {
  std::u32string out;
  out.reserve(text.size());
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
  std::size_t at = 0;
  while (at < text.size()) {
    const auto seq = core::utf8_sequence_at(std::span(bytes + at, text.size() - at));
    if (seq) {
      out.push_back(seq->code_point);
      at += seq->length;
    } else {
      // A malformed byte becomes one replacement character and is stepped over alone, so the loop
      // always advances and valid text after it survives.
      out.push_back(0xFFFD);
      ++at;
    }
  }
  return out;
}

std::string encode(std::u32string_view text) {
  std::string out;
  out.reserve(text.size());
  for (const char32_t c : text) core::append_utf8(out, c);
  return out;
}

char32_t ascii_upper(char32_t c) { return c >= 'a' && c <= 'z' ? c - 32 : c; }

std::u32string upper(std::u32string_view s) {
  std::u32string out(s);
  for (char32_t& c : out) c = ascii_upper(c);
  return out;
}

// Only `s` is folded to upper case, so `prefix` must be given in capitals.
bool starts_with_ci(std::u32string_view s, std::u32string_view prefix) {
  if (s.size() < prefix.size()) return false;
  for (std::size_t k = 0; k < prefix.size(); ++k) {
    if (ascii_upper(s[k]) != prefix[k]) return false;
  }
  return true;
}

bool is_letter(char32_t c) {
  if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')) return true;
  // Beyond ASCII, the first letter in Unicode is U+00AA, so lower code points need no category
  // lookup.
  if (c < 0xAA) return false;
  const auto category = utf8proc_category(static_cast<utf8proc_int32_t>(c));
  return category == UTF8PROC_CATEGORY_LU || category == UTF8PROC_CATEGORY_LL || category == UTF8PROC_CATEGORY_LT ||
         category == UTF8PROC_CATEGORY_LM || category == UTF8PROC_CATEGORY_LO;
}

char32_t to_upper(char32_t c) { return static_cast<char32_t>(utf8proc_toupper(static_cast<utf8proc_int32_t>(c))); }

// The value an IF_ tag pushes; `name` is upper-cased.
bool condition(std::u32string_view name, std::u32string_view hero) {
  const Party& p = current_party;
  const auto is = [&](std::initializer_list<std::u32string_view> names) {
    return std::find(names.begin(), names.end(), name) != names.end();
  };
  if (is({U"IF_MALE", U"IF_OTOKO", U"IF_HERO_MALE", U"IF_ADDRESSEE_MALE"})) return p.masculine;
  if (is({U"IF_FEMALE", U"IF_HERO_FEMALE"})) return !p.masculine;
  if (is({U"IF_SOLO", U"IF_ALONE"})) return p.solo;
  if (is({U"IF_FEMALE_PARTY"})) return p.female_party;
  const std::string hero8 = encode(hero);
  if (is({U"IF_VOWEL_HERO", U"IF_VOWEL_LEADER", U"IF_VOWEL_ADDRESSEE"})) {
    // The proper noun's elision mark is its vowel-sound bit.
    const auto noun = battle::Noun::proper(hero8, p.masculine);
    // The emptiness test guards hero[0]; a plain leading vowel is enough even when the noun lacks
    // the bit.
    return (noun.word & battle::word_bits::VOWEL_SOUND) != 0 || (!hero.empty() && battle::is_vowel(hero[0]));
  }
  if (is({U"IF_VOWEL_FR_HERO", U"IF_VOWEL_FR_LEADER", U"IF_VOWEL_FR_ADDRESSEE"})) {
    return battle::Noun::proper(hero8, p.masculine).elides();
  }
  if (is({U"IF_LAST_LETTER_S_DE_HERO", U"IF_LAST_LETTER_S_DE_LEADER"})) {
    // Only German tests the last letter: there "Max" gives true, and in other languages the tag is
    // false.
    if (config::current_language() != kGerman || hero.empty()) return false;
    return std::u32string_view(U"sSxXzZ\u00DF").find(hero.back()) != std::u32string_view::npos;
  }
  // An unknown condition counts as true, so its text is shown, except for unknown IF_VOWEL names,
  // which are false.
  return !name.starts_with(U"IF_VOWEL");
}

// The cue of an <ME_n> tag's number part, or none when it is to be removed.
std::optional<char32_t> me_cue(std::u32string_view digits) {
  if (!digits.empty() && digits[0] == U'+') digits.remove_prefix(1);
  if (digits.empty()) return std::nullopt;
  std::uint64_t n = 0;
  for (const char32_t c : digits) {
    if (c < U'0' || c > U'9') return std::nullopt;
    n = n * 10 + (c - U'0');
    // Testing after each digit keeps the 64-bit n from overflowing; a number too large for 32 bits
    // removes the tag.
    if (n > std::numeric_limits<std::uint32_t>::max()) return std::nullopt;
  }
  // Number 5 gives 0xF136 and 199 gives 0xF1F8, just below the character shared by 200 and above.
  return n < 200 ? ME_CUE + static_cast<char32_t>(n) : ME_CUE_LAST;
}

bool is_space(char32_t c) { return c == U' ' || c == U'\t' || c == U'\n' || c == U'\r' || c == U'\v' || c == U'\f'; }

// Backslash + n becomes a line break; then of each pair of "//" the first is
// removed and the second becomes " :".
std::u32string finish(std::u32string_view in) {
  std::u32string lines;
  for (std::size_t k = 0; k < in.size(); ++k) {
    if (in[k] == U'\\' && k + 1 < in.size() && in[k + 1] == U'n') {
      lines.push_back(U'\n');
      ++k;
    } else {
      lines.push_back(in[k]);
    }
  }
  std::u32string out;
  // The toggle runs over the whole text, across lines and pages: "//Bob// hi" becomes "Bob : hi".
  // In a run of three slashes, the first two form the pair and the third stays.
  bool second = false;
  for (std::size_t k = 0; k < lines.size(); ++k) {
    if (lines[k] == U'/' && k + 1 < lines.size() && lines[k + 1] == U'/') {
      if (second) out += U" :";
      second = !second;
      ++k;
    } else {
      out.push_back(lines[k]);
    }
  }
  return out;
}

}  // namespace

void set_party(const Party& p) { current_party = p; }
const Party& party() { return current_party; }

std::optional<std::uint32_t> cue(char32_t c) {
  // Subtracting the base gives 49 for <ME_0>; characters between the two cue ranges are not cues.
  if ((c >= ME_CUE && c <= ME_CUE_LAST) || c == SHAKE_CUE) return static_cast<std::uint32_t>(c - CUE_BASE);
  return std::nullopt;
}

std::vector<std::string> pages(std::string_view text8, std::string_view hero8) {
  const std::u32string text = decode(text8);
  const std::u32string hero = decode(hero8);
  // Where the next ">" lies from each position, found in one backward pass.
  std::vector<std::size_t> next_close(text.size() + 1, std::u32string::npos);
  // The extra last element holds npos, so a "<" at the very end can look one past itself. Looking
  // positions up here avoids a fresh search for every unclosed "<".
  for (std::size_t k = text.size(); k-- > 0;) next_close[k] = text[k] == U'>' ? k : next_close[k + 1];

  std::u32string out;
  // One entry per open IF_ tag; text is shown only when all of them are true.
  std::vector<bool> stack;
  // A pending capital waits through spaces and punctuation for the next letter or hero name.
  bool cap = false;
  const auto active = [&] { return std::find(stack.begin(), stack.end(), false) == stack.end(); };
  const auto put = [&](char32_t c) {
    if (cap && is_letter(c)) {
      c = to_upper(c);
      cap = false;
    }
    out.push_back(c);
  };

  for (std::size_t k = 0; k < text.size(); ++k) {
    const char32_t c = text[k];
    const std::size_t close = c == U'<' && k + 1 <= text.size() ? next_close[k + 1] : std::u32string::npos;
    // A "<" that is never closed is ordinary text.
    if (close == std::u32string::npos) {
      if (active()) put(c);
      continue;
    }
    const std::u32string_view name(text.data() + k + 1, close - k - 1);
    // Moves to the ">", which the loop's own increment then passes.
    k = close;
    if (starts_with_ci(name, U"IF_")) {
      // Conditions are pushed even inside hidden text, so that each ENDIF_ removes the entry of
      // its own IF_.
      stack.push_back(condition(upper(name), hero));
      continue;
    }
    if (starts_with_ci(name, U"ELSE_")) {
      // Flips the innermost condition only. What follows ELSE_ or ENDIF_ is not compared with the
      // IF_ name, and a stray one is ignored.
      if (!stack.empty()) stack.back() = !stack.back();
      continue;
    }
    if (starts_with_ci(name, U"ENDIF_")) {
      if (!stack.empty()) stack.pop_back();
      continue;
    }
    // The tags below act only in shown text; a <CLOSE> in a hidden branch does not end the
    // message.
    if (!active()) continue;
    if (upper(name) == U"CAP") {
      cap = true;
    } else if (name == U"HERO" || name == U"LEADER") {
      // The name bypasses `put`, so a capital is tried on its first character only, and the
      // request is spent even if that is no letter.
      for (std::size_t h = 0; h < hero.size(); ++h) out.push_back(h == 0 && cap ? to_upper(hero[h]) : hero[h]);
      cap = false;
    } else if (name == U"PAGE" || name == U"ADD" || name == U"YESNO") {
      out.push_back(U'\f');
    } else if (name == U"!" || name == U":" || name == U";" || name == U"?") {
      out.push_back(U' ');
      out.push_back(name[0]);
    } else if (name == U",") {
      out.push_back(U',');
    } else if (name == U"CLOSE" || name == U"END" || name == U"NO") {
      // Leaves the loop: everything after this tag is dropped, while the text so far still becomes
      // pages.
      break;
    } else if (name == U"SHAKE") {
      out.push_back(SHAKE_CUE);
    } else if (name == U"QUEST_SE") {
      // The three quest characters lie in the <ME_n> range and equal the cues of n = 1, 2 and 19.
      out.push_back(0xF132);
    } else if (name == U"QUEST_HAN") {
      out.push_back(0xF133);
    } else if (name == U"QUEST_FAILED") {
      out.push_back(0xF144);
    } else if (name.starts_with(U"ME_")) {
      if (const auto m = me_cue(name.substr(3))) out.push_back(*m);
    }
    // Any other tag (YES included) is removed with its brackets.
  }

  const std::u32string done = finish(out);
  std::vector<std::string> result;
  std::size_t start = 0;
  while (start <= done.size()) {
    std::size_t end = done.find(U'\f', start);
    if (end == std::u32string::npos) end = done.size();
    std::size_t a = start, b = end;
    while (a < b && is_space(done[a])) ++a;
    while (b > a && is_space(done[b - 1])) --b;
    // A page of white space alone is dropped, so two breaks in a row leave no empty page.
    if (a < b) result.push_back(encode(std::u32string_view(done).substr(a, b - a)));
    start = end + 1;
  }
  return result;
}

std::optional<Choice> split_choice(std::string_view text) {
  std::size_t at = std::string_view::npos;
  std::string_view marker;
  // Markers are tried in list order, so the first one listed that occurs wins, wherever it stands.
  // The closing bracket keeps "<YESNO>" from matching the longer names.
  for (const std::string_view m : {"<YESNO>", "<NOYES>", "<YESNO_NOTSE>", "<YESNO_NOTSE_IIE>"}) {
    at = text.find(m);
    if (at != std::string_view::npos) {
      marker = m;
      break;
    }
  }
  if (at == std::string_view::npos) return std::nullopt;
  Choice c;
  c.question = std::string(text.substr(0, at));
  std::string_view rest = text.substr(at + marker.size());
  std::string_view tail;
  if (const auto lb = rest.find("<LB_A>"); lb != std::string_view::npos) {
    // The text after <LB_A> is a shared ending for the answers; 6 is the length of that tag.
    tail = rest.substr(lb + 6);
    rest = rest.substr(0, lb);
  }
  const auto answer = [&](std::string_view start, std::string_view stop) {
    const auto from = rest.find(start);
    if (from == std::string_view::npos) return std::string();
    std::string_view a = rest.substr(from + start.size());
    if (const auto to = a.find(stop); to != std::string_view::npos) a = a.substr(0, to);
    // Only an answer containing <JP_A> takes the shared ending, in place of what follows that tag.
    // "<YES>Oui<JP_A>x<NO>Non<JP_A>y<LB_A>!" gives "Oui!" and "Non!".
    if (const auto jp = a.find("<JP_A>"); jp != std::string_view::npos) {
      return std::string(a.substr(0, jp)) + std::string(tail);
    }
    return std::string(a);
  };
  // Each answer stops at the other's tag, so they may come in either order; a missing tag gives an
  // empty answer.
  c.yes = answer("<YES>", "<NO>");
  c.no = answer("<NO>", "<YES>");
  return c;
}

}  // namespace lumo::map::npc
