/*
 * Collects the user's interface languages as tags, best first. A replacement source, if one is
 * set, answers alone; otherwise Windows is asked for its list, and other systems go through the
 * locale variables. The replacement is shared between threads, and each access to it is made under
 * one mutex.
 */
#include "config/ui_languages.hpp"

#include <algorithm>
#include <cstdlib>
#include <mutex>
#include <string_view>

#include "core/utf8.hpp"

#ifdef _WIN32
#include <windows.h>
#endif

namespace lumo::config {
namespace {

std::mutex source_mutex;
// A local static is built at first use, so the function exists even when called while other files'
// globals are being initialised. Callers hold source_mutex.
std::function<std::vector<std::string>()>& source() {
  static std::function<std::vector<std::string>()> f;
  return f;
}

// "fr_FR.UTF-8@euro" → "fr-FR"; nothing for "C", "POSIX" or an empty text.
std::string locale_tag(std::string_view locale) {
  locale = locale.substr(0, locale.find_first_of(".@"));
  if (locale.empty() || locale == "C" || locale == "POSIX") return {};
  std::string tag(locale);
  std::replace(tag.begin(), tag.end(), '_', '-');
  return tag;
}

#ifdef _WIN32
std::vector<std::string> windows_languages() {
  ULONG count = 0;
  ULONG size = 0;
  // The first call has no buffer and only asks for the size; the second fills the buffer with
  // names that each end in a null, with one more null after the last.
  if (!GetUserPreferredUILanguages(MUI_LANGUAGE_NAME, &count, nullptr, &size)) return {};
  std::wstring buffer(size, L'\0');
  if (!GetUserPreferredUILanguages(MUI_LANGUAGE_NAME, &count, buffer.data(), &size)) return {};
  std::vector<std::string> out;
  std::size_t start = 0;
  while (start < buffer.size()) {
    const std::size_t end = std::min(buffer.find(L'\0', start), buffer.size());
    const std::wstring piece = buffer.substr(start, end - start);
    start = end + 1;
    if (piece.empty()) continue;
    const int n = WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, piece.data(), static_cast<int>(piece.size()),
                                      nullptr, 0, nullptr, nullptr);
    if (n <= 0) continue;  // not valid UTF-16
    // n comes from the measuring call above and counts no final null, since the length of the
    // piece was given explicitly.
    std::string text(static_cast<std::size_t>(n), '\0');
    WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, piece.data(), static_cast<int>(piece.size()), text.data(), n,
                        nullptr, nullptr);
    out.push_back(std::move(text));
  }
  return out;
}
#endif

}  // namespace

std::vector<std::string> ui_languages_from_locale(const std::function<const char*(const char*)>& getenv) {
  std::vector<std::string> out;
  auto add = [&](std::string_view locale) {
    std::string tag = locale_tag(locale);
    if (tag.empty() || !core::utf8_valid(tag)) return;
    // A repeated tag keeps its first place, which is the more preferred one.
    if (std::find(out.begin(), out.end(), tag) == out.end()) out.push_back(std::move(tag));
  };
  if (const char* list = getenv("LANGUAGE"); list != nullptr) {
    std::string_view rest(list);
    while (!rest.empty()) {
      const std::size_t end = std::min(rest.find(':'), rest.size());
      add(rest.substr(0, end));
      // Skips the separator too, without going past the end: "fr:de" drops 3 characters, then "de"
      // drops 2 and not 3.
      rest.remove_prefix(std::min(end + 1, rest.size()));
    }
  }
  for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    const char* value = getenv(name);
    if (value != nullptr && *value != '\0') {
      add(value);
      // The first variable that is not empty decides, even if it names no language: LC_ALL=C hides
      // LANG=fr_FR.
      break;
    }
  }
  return out;
}

std::vector<std::string> preferred_ui_languages() {
  std::function<std::vector<std::string>()> injected;
  {
    const std::lock_guard lock(source_mutex);
    // Copied under the lock and called after its release, so a source may itself call
    // set_ui_languages_source without a deadlock.
    injected = source();
  }
  if (injected) return injected();
#ifdef _WIN32
  return windows_languages();
#else
  return ui_languages_from_locale([](const char* name) -> const char* { return std::getenv(name); });
#endif
}

void set_ui_languages_source(std::function<std::vector<std::string>()> f) {
  const std::lock_guard lock(source_mutex);
  source() = std::move(f);
}

}  // namespace lumo::config
