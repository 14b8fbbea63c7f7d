// The user's preferred interface languages as the system gives them. Each
// platform puts its own query behind `preferred_ui_languages`; tests replace
// the query with a list of their own.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace lumo::config {

// The languages in order of preference, as tags such as "fr-FR"; empty when the
// system does not answer.
std::vector<std::string> preferred_ui_languages();

// The list from locale variables: the ':'-separated LANGUAGE first, then the
// first set of LC_ALL, LC_MESSAGES and LANG; "C" and "POSIX" name no language;
// "fr_FR.UTF-8@euro" gives "fr-FR"; repeated tags are given once.
std::vector<std::string> ui_languages_from_locale(const std::function<const char*(const char*)>& getenv);

// Replaces the system query (an empty function gives it back).
void set_ui_languages_source(std::function<std::vector<std::string>()> source);

}  // namespace lumo::config
