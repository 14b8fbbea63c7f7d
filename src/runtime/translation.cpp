/*
 * Resolves the language marker in game paths: the current language picks a code, the code replaces
 * each marker, and the finished path goes to an untranslated read.
 */
#include "runtime/translation.hpp"

#include "config/language.hpp"
#include "runtime/assets.hpp"

namespace lumo {

std::string_view language_code() {
  const std::uint8_t index = config::current_language();
  // An index past the end of ALL_LANGS falls back to the ENGLISH entry, so the lookup stays in
  // bounds.
  return config::lang_code(config::ALL_LANGS[index < config::ALL_LANGS.size() ? index : config::ENGLISH]);
}

std::string replace_lg(std::string_view path, std::string_view code) {
  std::string out;
  out.reserve(path.size());
  for (;;) {
    const auto at = path.find(LANGUAGE_MARKER);
    if (at == std::string_view::npos) break;
    out += path.substr(0, at);
    out += code;
    path.remove_prefix(at + LANGUAGE_MARKER.size());
  }
  out += path;
  return out;
}

core::Result<std::vector<std::uint8_t>> read_original(const Assets& assets, std::string_view path) {
  if (path.find(LANGUAGE_MARKER) == std::string_view::npos) return assets.read_untranslated(path);
  return assets.read_untranslated(replace_lg(path, language_code()));
}

}  // namespace lumo
