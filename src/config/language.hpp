// The interface language: the five built-in languages, a player's choice that
// may name a translation pack, and the language in force, resolved once and
// cached for every thread to read.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "core/json.hpp"

namespace lumo::config {

// The built-in languages; the value is the language's index.
enum class Lang : std::uint8_t { De = 0, En = 1, Es = 2, Fr = 3, It = 4 };

inline constexpr std::array<Lang, 5> ALL_LANGS{Lang::De, Lang::En, Lang::Es, Lang::Fr, Lang::It};
inline constexpr std::uint8_t ENGLISH = 1;

// "de", "en", "es", "fr", "it".
std::string_view lang_code(Lang lang);
// "Deutsch", "English", "Español", "Français", "Italiano".
std::string_view lang_name(Lang lang);
inline std::uint8_t lang_index(Lang lang) { return static_cast<std::uint8_t>(lang); }

// A built-in language or the folder name of a translation pack under mods/lang.
struct Language {
  std::variant<Lang, std::string> value;

  static Language builtin(Lang lang) { return Language{lang}; }
  static Language pack(std::string folder) { return Language{std::move(folder)}; }

  const Lang* lang() const { return std::get_if<Lang>(&value); }
  const std::string* pack_name() const { return std::get_if<std::string>(&value); }
  // The code of a built-in language or the pack's folder name, as files store it.
  std::string_view text() const;
  // The shown name of a built-in language; for a pack the `name` of its
  // manifest when the folder is a pack, else the folder name.
  std::string display_name() const;

  friend bool operator==(const Language&, const Language&) = default;
};

// As JSON a Language is a bare string: one of the five codes in lower case is
// that language, any other string a pack's folder name.
core::Result<void> read_json(const core::json::Value& v, Language& out);

// The index 0 to 4 of the interface language, resolved on the first call:
// LUMO_LANG (a language code, else a pack's folder name), else the settings'
// `language`, then `apply_language`.
std::uint8_t current_language();

// Resolves a choice (absent: automatic), makes its pack active or none, caches
// the index and returns it.
std::uint8_t apply_language(const std::optional<Language>& choice);

// The language whose code the text starts with, before any '-', '.', '@' or
// '_', in any case of ASCII letters: "fr_FR.UTF-8" is French, "pt-BR" none.
std::optional<Lang> parse_language_code(std::string_view text);

// The user's preferred interface languages in order ("fr-FR", ...); empty when
// the system does not answer.
std::vector<std::string> system_ui_languages();

// The index of the first system language that is known, else English.
std::uint8_t system_language();

// The five built-in languages, then one Language per pack found, in the scan's order.
std::vector<Language> all_languages();

// The choice `step` places away from `current` in the cycle: automatic, the
// five built-in languages, then the packs. A value not in the cycle counts as automatic.
std::optional<Language> language_choices(const std::optional<Language>& current, std::int64_t step);

// Forgets the resolved language, so that the next `current_language` resolves
// it again (the launcher's reset of the choice goes through `apply_language`).
void forget_current_language();

}  // namespace lumo::config

template <>
struct lumo::core::json::EnumNames<lumo::config::Lang> {
  static constexpr std::string_view name = "Lang";
  static constexpr std::array<std::string_view, 5> values{"de", "en", "es", "fr", "it"};
};
