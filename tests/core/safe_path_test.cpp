/*
 * Passes path texts to safe_relative_path, and two to safe_path_component, to fix which are
 * accepted unchanged and which are refused. Refusals are compared as whole messages, so the reason
 * given for each text counts as well as the refusal.
 */
#include "core/safe_path.hpp"

#include <gtest/gtest.h>

namespace lumo::core {
namespace {

TEST(SafePath, AcceptsPlainRelativePaths) {
  // Dots are refused only when they make up a whole component: `..a`, `a..` and `.hidden` are
  // ordinary names.
  for (const char* ok : {"a", "fonts/x.ttf", "deep/er/still.bin", "..a", "a..", ".hidden", "pt-BR", "é"}) {
    auto r = safe_relative_path(ok);
    ASSERT_TRUE(r) << ok << " : " << r.error().to_string();
    EXPECT_EQ(r->string(), ok);
  }
  EXPECT_TRUE(safe_path_component("pt-BR"));
}

TEST(SafePath, RefusesWhatCouldLeaveTheFolder) {
  struct Case {
    std::string text;
    const char* error;
  };
  // `..\x` is refused for its backslash and not as a `..` component, since `/` alone separates. A
  // trailing slash leaves an empty last component. Control bytes are shown escaped in the message,
  // a newline as `\x0A`.
  const Case cases[] = {
      {"", "chemin refusé «  » : chemin vide"},
      {"/etc/passwd", "chemin refusé « /etc/passwd » : chemin absolu"},
      {"..", "chemin refusé « .. » : composant « .. »"},
      {"a/../../b", "chemin refusé « a/../../b » : composant « .. »"},
      {"./a", "chemin refusé « ./a » : composant « . »"},
      {"a//b", "chemin refusé « a//b » : composant vide"},
      {"a/", "chemin refusé « a/ » : composant vide"},
      {"C:/x", "chemin refusé « C:/x » : deux-points (lecteur ou flux)"},
      {"C:", "chemin refusé « C: » : deux-points (lecteur ou flux)"},
      {"a:stream", "chemin refusé « a:stream » : deux-points (lecteur ou flux)"},
      {"..\\x", "chemin refusé « ..\\x » : barre oblique inverse"},
      {std::string("a\0b", 3), "chemin refusé « a\\x00b » : caractère NUL"},
      {"a\nb", "chemin refusé « a\\x0Ab » : caractère de contrôle"},
      {"a\x7F", "chemin refusé « a\\x7F » : caractère de contrôle"},
  };
  for (const Case& c : cases) {
    auto r = safe_relative_path(c.text);
    ASSERT_FALSE(r) << c.text;
    EXPECT_EQ(r.error().to_string(), c.error);
  }
  // As a relative path `a/b` would pass, but a component must be a single name.
  auto two = safe_path_component("a/b");
  ASSERT_FALSE(two);
  EXPECT_EQ(two.error().to_string(), "chemin refusé « a/b » : un seul nom attendu");
}

}  // namespace
}  // namespace lumo::core
