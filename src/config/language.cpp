/*
 * Settles which interface language is in force and publishes its index to all threads through one
 * atomic. The first call of current_language takes the choice from the environment or the
 * settings; apply_language takes it from its caller. Both end in apply_locked, which switches the
 * active pack first and stores the index last, under one mutex. The other functions turn codes,
 * system tags and JSON strings into languages and list the choices for a menu.
 */
#include "config/language.hpp"

#include <atomic>
#include <cstdlib>
#include <mutex>

#include "config/language_mod.hpp"
#include "config/settings.hpp"
#include "config/ui_languages.hpp"
#include "core/safe_path.hpp"
#include "core/utf8.hpp"

namespace lumo::config {
namespace {

// Lies outside the indices 0 to 4, so a single comparison with the number of languages tells a
// resolved value from this one.
constexpr std::uint8_t UNRESOLVED = 255;

// The resolved index, read from any thread without a lock.
std::atomic<std::uint8_t> cache{UNRESOLVED};
// Serialises resolutions and changes, so that one choice is applied at a time.
// Nothing called under it asks for the current language.
std::mutex resolve_mutex;

// The caller must hold resolve_mutex. An automatic or built-in choice clears the active pack; a
// pack's choice gives its base language's index.
std::uint8_t apply_locked(const std::optional<Language>& choice) {
  std::optional<std::uint8_t> index;
  if (!choice) {
    set_language_mod(std::nullopt);
  } else if (const Lang* lang = choice->lang()) {
    set_language_mod(std::nullopt);
    index = lang_index(*lang);
  } else {
    index = set_language_mod(*choice->pack_name());
  }
  // Reached with no index for an automatic choice, and also for a pack that could not be made
  // active: both fall back to the system's language.
  if (!index) index = system_language();
  // Stored after the pack is switched; the release pairs with the acquire in current_language, so
  // a thread that reads this index also sees that switch.
  cache.store(*index, std::memory_order_release);
  return *index;
}

}  // namespace

std::string_view lang_code(Lang lang) { return core::json::name_of(lang); }

std::string_view lang_name(Lang lang) {
  static constexpr std::array<std::string_view, 5> names{"Deutsch", "English", "Español", "Français", "Italiano"};
  return names[lang_index(lang)];
}

std::string_view Language::text() const {
  if (const Lang* l = lang()) return lang_code(*l);
  return *pack_name();
}

// For a pack this reads the manifest from disk on each call. The folder name is checked before it
// is joined to the path, and it is shown as it stands when the check or the read fails.
std::string Language::display_name() const {
  if (const Lang* l = lang()) return std::string(lang_name(*l));
  const std::string& folder = *pack_name();
  if (auto rel = core::safe_path_component(folder)) {
    if (auto mod = read_language_mod(std::filesystem::path(LANG_MODS_DIR) / *rel)) return mod->name;
  }
  return folder;
}

// The match is exact: "fr" gives French, while "FR" is taken as a pack's folder name. Whether such
// a pack exists is not tested here, so no string is an error.
core::Result<void> read_json(const core::json::Value& v, Language& out) {
  if (v.kind != core::json::Value::Kind::String)
    return std::unexpected(core::json::error_at("data did not match any variant of untagged enum Language", v.pos));
  for (const Lang lang : ALL_LANGS) {
    if (v.text == lang_code(lang)) {
      out = Language::builtin(lang);
      return {};
    }
  }
  out = Language::pack(v.text);
  return {};
}

std::optional<Lang> parse_language_code(std::string_view text) {
  // Without a separator find_first_of gives npos and the whole text is kept; "fr_FR.UTF-8" is cut
  // at index 2 to "fr", and "-x" gives an empty part.
  const std::string_view part = text.substr(0, text.find_first_of("-.@_"));
  if (part.empty()) return std::nullopt;
  std::string lower(part);
  for (char& c : lower)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  for (const Lang lang : ALL_LANGS)
    if (lower == lang_code(lang)) return lang;
  return std::nullopt;
}

std::vector<std::string> system_ui_languages() { return preferred_ui_languages(); }

std::uint8_t system_language() {
  for (const std::string& tag : system_ui_languages())
    if (auto lang = parse_language_code(tag)) return lang_index(*lang);
  return ENGLISH;
}

std::uint8_t current_language() {
  const std::uint8_t known = cache.load(std::memory_order_acquire);
  if (known < ALL_LANGS.size()) return known;
  const std::lock_guard lock(resolve_mutex);
  // Looked up again under the lock, since the first look was made without it.
  const std::uint8_t again = cache.load(std::memory_order_acquire);
  if (again < ALL_LANGS.size()) return again;  // another thread resolved it meanwhile
  std::optional<Language> wanted;
  const char* env = std::getenv("LUMO_LANG");
  // A value that is not valid UTF-8 counts as unset, and the settings decide.
  if (env != nullptr && core::utf8_valid(env)) {
    if (auto lang = parse_language_code(env))
      wanted = Language::builtin(*lang);
    else
      wanted = Language::pack(env);
  } else {
    wanted = Settings::load().language;
  }
  return apply_locked(wanted);
}

std::uint8_t apply_language(const std::optional<Language>& choice) {
  const std::lock_guard lock(resolve_mutex);
  return apply_locked(choice);
}

// Only the index is dropped; the active pack stays in place until the next resolution.
void forget_current_language() {
  const std::lock_guard lock(resolve_mutex);
  cache.store(UNRESOLVED, std::memory_order_release);
}

std::vector<Language> all_languages() {
  std::vector<Language> out;
  for (const Lang lang : ALL_LANGS) out.push_back(Language::builtin(lang));
  for (LanguageMod& mod : scan_language_mods()) out.push_back(Language::pack(std::move(mod.id)));
  return out;
}

std::optional<Language> language_choices(const std::optional<Language>& current, std::int64_t step) {
  std::vector<std::optional<Language>> cycle{std::nullopt};
  for (Language& l : all_languages()) cycle.emplace_back(std::move(l));
  std::int64_t position = 0;
  if (current) {
    for (std::size_t i = 1; i < cycle.size(); ++i) {
      if (*cycle[i] == *current) {
        position = static_cast<std::int64_t>(i);
        break;
      }
    }
  }
  const auto n = static_cast<std::int64_t>(cycle.size());
  // Taking step % n first keeps the sum small for huge steps, and adding n makes negative results
  // positive. With no packs n is 6, so one step back from automatic gives (0 - 1 + 6) % 6 = 5,
  // Italian.
  const std::int64_t at = ((position + step % n) % n + n) % n;
  return cycle[static_cast<std::size_t>(at)];
}

}  // namespace lumo::config
