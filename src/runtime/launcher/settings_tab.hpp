// The settings tab and the update strip of the launcher window, as pure
// functions of the settings and the update status.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <utility>

#include "config/settings.hpp"
#include "runtime/app/platform_services.hpp"

namespace lumo::launcher {

// The window sizes offered, in order.
inline constexpr std::array<std::pair<std::uint32_t, std::uint32_t>, 6> WINDOW_SIZES{
    {{1024, 768}, {1280, 960}, {1600, 1200}, {1280, 720}, {1920, 1080}, {2560, 1440}}};

// A typed width or height brought into the sizes a window may take.
std::uint32_t clamp_width(std::int64_t typed);
std::uint32_t clamp_height(std::int64_t typed);

// "1280 × 960  (4:3, comme la DS)" for the handheld's shape, else "1280 × 720".
std::string size_label(std::uint32_t width, std::uint32_t height);

// The game folder as both launchers show it: the working folder, where the
// program settles at start and which holds saves/, mods/, config/ and build/.
std::string game_folder_text();

// Whether saving is due: any stored field changed.
bool settings_changed(const config::Settings& before, const config::Settings& after);
// Whether the language choice changed (both automatic, or the same language, counts as equal).
bool language_changed(const config::Settings& before, const config::Settings& after);

// The status line of an update status.
std::string update_status_text(const app::UpdateStatus& status);

// What the update strip of the footer shows.
struct UpdateStrip {
  enum class Button : std::uint8_t { None, Install, ViewRelease, Retry, Restart };
  enum class Tone : std::uint8_t { Weak, Gold, Green };
  Button button = Button::None;
  std::string text;
  Tone tone = Tone::Weak;
  bool spinner = false;
  bool repaint = false;  // the status changes from another thread
  friend bool operator==(const UpdateStrip&, const UpdateStrip&) = default;
};
UpdateStrip update_strip(const app::UpdateStatus& status);

// Opens a release page in the browser: only an https:// address, passed to
// xdg-open as its one argument, without a shell.
core::Result<void> open_release_page(const std::string& url);

}  // namespace lumo::launcher
