/*
 * Brings typed window sizes into range, compares settings and words the update status for the
 * settings tab and the footer strip. The functions keep no state, so the view can call them again
 * each frame with the current values. update_strip picks button, tone and repaint flag from the
 * status and borrows its longer texts from update_status_text.
 */
#include "runtime/launcher/settings_tab.hpp"

#include <algorithm>
#include <filesystem>

#include <fmt/format.h>

#include "config/tr.hpp"
#include "core/utf8.hpp"
#include "runtime/app/process.hpp"
#include "runtime/launcher/launcher.hpp"

namespace lumo::launcher {

// The signed 64-bit parameter lets a negative or huge entry reach the clamp before the cast: -5
// gives 320 and 10000 gives 7680.
std::uint32_t clamp_width(std::int64_t typed) {
  return static_cast<std::uint32_t>(std::clamp<std::int64_t>(typed, 320, 7680));
}
std::uint32_t clamp_height(std::int64_t typed) {
  return static_cast<std::uint32_t>(std::clamp<std::int64_t>(typed, 240, 4320));
}

std::string size_label(std::uint32_t width, std::uint32_t height) {
  // Cross-multiplying avoids a rounded ratio, and 64 bits keep the products from overflowing: 1280
  // × 960 gives 3840 on both sides, while 1280 × 720 gives 3840 against 2880.
  if (std::uint64_t{width} * 3 == std::uint64_t{height} * 4) {
    return config::format_named(config::tr("{w} × {h}  (4:3, comme la DS)"), {{"w", width}, {"h", height}});
  }
  return fmt::format("{} × {}", width, height);
}

std::string game_folder_text() {
  std::error_code ec;
  // With the error code, a working folder that cannot be read gives an empty text instead of an
  // exception.
  const std::filesystem::path here = std::filesystem::current_path(ec);
  return ec ? std::string() : core::utf8_lossy(here.string());
}

bool language_changed(const config::Settings& before, const config::Settings& after) {
  return before.language != after.language;
}

bool settings_changed(const config::Settings& before, const config::Settings& after) { return before != after; }

std::string update_status_text(const app::UpdateStatus& status) {
  using State = app::UpdateStatus::State;
  const auto with_version = [&](std::string_view key) {
    return config::format_named(config::tr(key), {{"version", status.release.version}});
  };
  switch (status.state) {
    case State::NotChecked: return std::string(config::tr("pas encore recherchée"));
    case State::Checking: return std::string(config::tr("recherche en cours…"));
    case State::UpToDate: return std::string(config::tr("le jeu est à jour"));
    case State::Available: return with_version("version {version} disponible");
    case State::Downloading: return with_version("téléchargement de la version {version}…");
    case State::Installed:
      return with_version(status.confirm ? "version {version} : confirmez l'installation dans la fenêtre d'Android"
                                         : "version {version} installée : redémarrez le jeu");
    case State::Failed: break;
  }
  return config::format_named(config::tr("échec : {error}"), {{"error", status.error}});
}

UpdateStrip update_strip(const app::UpdateStatus& status) {
  using State = app::UpdateStatus::State;
  UpdateStrip strip;
  switch (status.state) {
    case State::Available:
      // Without a package address there is nothing to download, so the button leads to the release
      // page instead.
      strip.button = status.release.package_url ? UpdateStrip::Button::Install : UpdateStrip::Button::ViewRelease;
      strip.text = config::format_named(config::tr("Nouvelle version {version} disponible"),
                                        {{"version", status.release.version}});
      strip.tone = UpdateStrip::Tone::Gold;
      return strip;
    case State::Downloading:
      strip.spinner = true;
      strip.repaint = true;
      strip.text = update_status_text(status);
      return strip;
    case State::Installed:
      strip.button = status.confirm ? UpdateStrip::Button::Retry : UpdateStrip::Button::Restart;
      strip.text = update_status_text(status);
      strip.tone = UpdateStrip::Tone::Green;
      return strip;
    // A running check still shows the program's own version, but asks for repaints so that its
    // result appears without any input from the player. A failed check also ends at the version
    // line; its error text comes from update_status_text.
    case State::Checking: strip.repaint = true; break;
    default: break;
  }
  strip.text = fmt::format("v{}", VERSION);
  return strip;
}

core::Result<void> open_release_page(const std::string& url) {
  // The prefix test is case-sensitive, and it also means the argument cannot begin with a dash and
  // be read as an option.
  if (!url.starts_with("https://") || url.find_first_of(" \t\r\n") != std::string::npos) {
    return std::unexpected(core::Error(fmt::format("adresse refusée : {}", url)));
  }
  return app::start_detached({"xdg-open", url});
}

}  // namespace lumo::launcher
