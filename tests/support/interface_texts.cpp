/*
 * Compares drawn texts with regular expressions built from the built-in translation keys.
 * `key_texts` splits the keys by whether their English text differs from the key, and each public
 * function searches one of the two halves.
 */
#include "support/interface_texts.hpp"

#include <algorithm>
#include <cctype>
#include <regex>

#include "config/language.hpp"
#include "config/tr.hpp"

namespace lumo::test {
namespace {

struct KeyText {
  std::string key;
  std::regex pattern;
};

// The keys that English words differently (`french`), or the same.
std::vector<KeyText> key_texts(bool french) {
  std::vector<KeyText> out;
  for (const std::string_view key : config::builtin_keys()) {
    // Keeps a key only when "English differs" equals `french`.
    if ((config::builtin_tr(config::lang_index(config::Lang::En), key) != key) != french) continue;
    std::string pattern;
    std::size_t letters = 0;
    for (std::size_t i = 0; i < key.size(); ++i) {
      if (key[i] == '{') {
        if (const auto close = key.find('}', i); close != std::string_view::npos) {
          pattern += ".*";
          // Resumes at the closing brace, which the loop then steps over. A brace never closed
          // falls through and is escaped as a literal.
          i = close;
          continue;
        }
      }
      if (std::isalpha(static_cast<unsigned char>(key[i])) != 0) ++letters;
      if (std::string_view("\\^$.|?*+()[]{}").find(key[i]) != std::string_view::npos) pattern += '\\';
      pattern += key[i];
    }
    // Only letters outside placeholders count, so "{percent} %" has none and is dropped.
    if (letters >= 2) out.push_back({std::string(key), std::regex(pattern)});
  }
  return out;
}

}  // namespace

std::vector<std::pair<std::string, std::string>> french_left(const std::vector<std::string>& drawn) {
  // Compiled on the first call and kept, as building the patterns is costly. A text matching
  // several keys is reported once for each.
  static const std::vector<KeyText> french = key_texts(true);
  std::vector<std::pair<std::string, std::string>> out;
  for (const std::string& text : drawn)
    for (const KeyText& k : french)
      if (std::regex_match(text, k.pattern)) out.emplace_back(text, k.key);
  return out;
}

bool same_in_english(const std::string& text) {
  static const std::vector<KeyText> same = key_texts(false);
  return std::any_of(same.begin(), same.end(), [&](const KeyText& k) { return std::regex_match(text, k.pattern); });
}

}  // namespace lumo::test
