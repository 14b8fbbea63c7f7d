/*
 * Turns the player's settings into JSON text and back, and finds the game folder and its data.
 * Loading reads the file and falls back to the defaults; saving hands the text to the player-file
 * writer together with the same strict parser, so what counts as damaged is the same on both
 * paths. The folder functions are independent of the settings.
 */
#include "config/settings.hpp"

#include <system_error>

#include <nlohmann/json.hpp>

#ifdef _WIN32
#include <windows.h>
#endif

#include "config/saved_file.hpp"
#include "core/file.hpp"
#include "core/json_write.hpp"

namespace lumo::config {

namespace json = core::json;

core::Result<void> read_json(const json::Value& v, Cheats& out) {
  return json::Record(v, "Cheats")
      .field("speed", out.speed)
      .field("exp", out.exp)
      .field("gold", out.gold)
      .field("encounters", out.encounters)
      .finish();
}

core::Result<void> read_json(const json::Value& v, Settings& out) {
  return json::Record(v, "Settings")
      .field("volume", out.volume)
      .field("width", out.width)
      .field("height", out.height)
      .field("fullscreen", out.fullscreen)
      .field("touch", out.touch)
      .field("auto_update", out.auto_update)
      .field("language", out.language)
      .field("font", out.font)
      .field("text_size", out.text_size)
      .field("minimap", out.minimap)
      .field("cheats", out.cheats)
      .field("relay", out.relay)
      .finish();
}

core::Result<Settings> Settings::parse(std::string_view text) {
  // Starts from the defaults, so a member the reader leaves untouched keeps its default value.
  Settings s;
  if (auto r = json::read_text(text, s); !r) return std::unexpected(std::move(r).error());
  return s;
}

std::string Settings::to_text() const {
  // The ordered type keeps members in the order they are assigned; the plain JSON type of the
  // library would sort them by name.
  nlohmann::ordered_json cheats_json;
  cheats_json["speed"] = json::name_of(cheats.speed);
  cheats_json["exp"] = json::name_of(cheats.exp);
  cheats_json["gold"] = json::name_of(cheats.gold);
  cheats_json["encounters"] = json::name_of(cheats.encounters);
  nlohmann::ordered_json j;
  j["volume"] = volume;
  j["width"] = width;
  j["height"] = height;
  j["fullscreen"] = fullscreen;
  j["touch"] = json::name_of(touch);
  j["auto_update"] = auto_update;
  j["language"] = language ? nlohmann::ordered_json(language->text()) : nlohmann::ordered_json(nullptr);
  j["font"] = json::name_of(font);
  j["text_size"] = json::name_of(text_size);
  j["minimap"] = json::name_of(minimap);
  j["cheats"] = std::move(cheats_json);
  // Left out when it is the default, so that such a file follows the default of whichever build
  // reads it.
  if (relay != DEFAULT_RELAY_URL) j["relay"] = relay;
  return json::pretty(j);
}

Settings Settings::load() {
  auto bytes = core::read_file(SETTINGS_PATH, PLAYER_FILE_LIMIT);
  if (!bytes) return Settings{};
  auto s = parse(std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size()));
  return s ? *s : Settings{};
}

core::Result<void> Settings::save() const {
  // Captures nothing, which lets the lambda convert to the plain function pointer that is
  // expected; only the outcome of the parse is passed on.
  return save_player_file(SETTINGS_PATH, to_text(), [](std::string_view text) -> core::Result<void> {
    auto s = parse(text);
    if (!s) return std::unexpected(std::move(s).error());
    return {};
  });
}

TouchMode cycle_option(TouchMode current, std::int64_t step) {
  const std::int64_t n = 3;
  // The first remainder keeps the sum small for a huge step, and adding n lifts a negative result:
  // from Auto (0), step -1 gives -1, then 2, which is Never.
  const std::int64_t at = ((static_cast<std::int64_t>(current) + step % n) % n + n) % n;
  return static_cast<TouchMode>(at);
}

std::filesystem::path game_dir_of(const std::filesystem::path& program) {
  const auto d = program.parent_path();
  const auto p = d.parent_path();
  // For /src/target/release/game, d is /src/target/release and p is /src/target, so the result is
  // /src.
  if (p != d && p.filename() == "target") {
    const auto r = p.parent_path();
    if (r != p) return r;
  }
  return d;
}

std::filesystem::path game_dir() {
#ifdef _WIN32
  std::wstring buffer(MAX_PATH, L'\0');
  for (;;) {
    const DWORD n = GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
    if (n == 0) return {};
    // A full buffer means the path was cut, so it is doubled and asked for again; a smaller count
    // is the length without the final null.
    if (n < buffer.size()) {
      buffer.resize(n);
      break;
    }
    if (buffer.size() >= 32768) return {};  // longer than any path the system allows
    buffer.resize(buffer.size() * 2);
  }
  const std::filesystem::path program(buffer);
#else
  std::error_code ec;
  const auto program = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec || program.empty()) return {};
#endif
  return game_dir_of(program);
}

bool has_extracted_data(const std::filesystem::path& dir) {
  std::error_code ec;
  if (std::filesystem::is_directory(dir / "data", ec)) return true;
  auto pack = dir;
  // The pack lies beside the folder, not inside it: games/lumo gives games/lumo.pak.
  pack.replace_extension("pak");
  return std::filesystem::is_regular_file(pack, ec);
}

}  // namespace lumo::config
