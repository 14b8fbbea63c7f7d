/*
 * Checks how language tags come out of locale variables and how an injected source replaces the
 * system's list. The first test passes a getenv backed by a map, so the real environment plays no
 * part.
 */
#include "config/ui_languages.hpp"

#include <map>

#include <gtest/gtest.h>

namespace lumo::config {
namespace {

TEST(UiLanguages, FromLocaleVariables) {
  struct Case {
    std::map<std::string, std::string> env;
    std::vector<std::string> tags;
  };
  const Case cases[] = {
      {{}, {}},
      {{{"LANG", "fr_FR.UTF-8"}}, {"fr-FR"}},
      {{{"LANG", "C"}}, {}},
      {{{"LANG", "POSIX"}, {"LC_MESSAGES", ""}}, {}},
      {{{"LC_ALL", "de_DE@euro"}, {"LC_MESSAGES", "it_IT"}, {"LANG", "es_ES"}}, {"de-DE"}},
      {{{"LC_ALL", ""}, {"LC_MESSAGES", "it_IT"}, {"LANG", "es_ES"}}, {"it-IT"}},
      {{{"LANGUAGE", "pt_BR:es::en"}, {"LANG", "fr_FR.UTF-8"}}, {"pt-BR", "es", "en", "fr-FR"}},
      {{{"LANGUAGE", "fr:fr_FR"}, {"LANG", "fr"}}, {"fr", "fr-FR"}},
      {{{"LANGUAGE", ":"}, {"LANG", "\xFF"}}, {}},
  };
  for (const Case& c : cases) {
    const auto getenv = [&](const char* name) -> const char* {
      const auto it = c.env.find(name);
      // Unset gives a null pointer and set-but-empty gives "". The rows need both: an empty LC_ALL
      // lets LC_MESSAGES decide.
      return it == c.env.end() ? nullptr : it->second.c_str();
    };
    EXPECT_EQ(ui_languages_from_locale(getenv), c.tags) << (c.env.empty() ? "" : c.env.begin()->second);
  }
}

TEST(UiLanguages, AnInjectedSourceReplacesTheSystem) {
  set_ui_languages_source([] { return std::vector<std::string>{"it-IT", "de"}; });
  EXPECT_EQ(preferred_ui_languages(), (std::vector<std::string>{"it-IT", "de"}));
  // The source set above would outlast this test, so an empty function takes its place.
  set_ui_languages_source({});
}

}  // namespace
}  // namespace lumo::config
