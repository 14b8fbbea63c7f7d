// A temporary game folder for one test: the working folder while it lives,
// with a clean language state, no LUMO_LANG and an injected list of system
// languages.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "config/language.hpp"
#include "config/language_mod.hpp"
#include "config/ui_languages.hpp"
#include "core/file.hpp"
#include "support/temp_dir.hpp"

namespace lumo::config::test {

class GameFolder {
 public:
  GameFolder() : previous_(std::filesystem::current_path()) {
    std::filesystem::current_path(dir_.path());
    ::unsetenv("LUMO_LANG");
    system_languages({});
    set_language_mod(std::nullopt);
    forget_current_language();
  }
  ~GameFolder() {
    set_language_mod(std::nullopt);
    forget_current_language();
    set_ui_languages_source({});
    ::unsetenv("LUMO_LANG");
    std::filesystem::current_path(previous_);
  }
  GameFolder(const GameFolder&) = delete;
  GameFolder& operator=(const GameFolder&) = delete;

  const std::filesystem::path& path() const { return dir_.path(); }

  // Writes a file below the game folder.
  void write(const std::filesystem::path& rel, std::string_view text) const {
    ASSERT_TRUE(core::write_file(dir_ / rel, text));
  }
  std::string read(const std::filesystem::path& rel) const {
    auto bytes = core::read_file(dir_ / rel);
    return bytes ? std::string(bytes->begin(), bytes->end()) : std::string("<absent>");
  }
  bool exists(const std::filesystem::path& rel) const { return std::filesystem::exists(dir_ / rel); }

  // A pack mods/lang/<id> with that manifest text and, when given, launcher table text.
  void pack(std::string_view id, std::string_view manifest, std::optional<std::string_view> launcher = {}) const {
    const auto dir = std::filesystem::path("mods/lang") / std::string(id);
    write(dir / "language.json", manifest);
    if (launcher) write(dir / "launcher.json", *launcher);
  }

  static void system_languages(std::vector<std::string> tags) {
    set_ui_languages_source([tags = std::move(tags)] { return tags; });
  }
  static void lumo_lang(const char* value) { ::setenv("LUMO_LANG", value, 1); }

 private:
  std::filesystem::path previous_;
  lumo::test::TempDir dir_;
};

}  // namespace lumo::config::test
