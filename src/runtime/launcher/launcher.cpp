#include "runtime/launcher/launcher.hpp"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <mutex>

#include <fmt/format.h>

#include "config/language.hpp"
#include "config/tr.hpp"
#include "core/file.hpp"
#include "runtime/launcher/settings_tab.hpp"
#include "runtime/launcher/update_check.hpp"

namespace lumo::launcher {

std::string version_line(std::string_view platform_name) {
  return config::format_named(
      config::tr("Les Gardiens de la Voûte · portage {platform} · version {version}"),
      {{"platform", platform_name}, {"version", fmt::format("{} ({})", VERSION, SOURCE_REVISION)}});
}

Launcher::Launcher(LauncherContext context, config::Settings settings, config::Controls controls)
    : context_(std::move(context)), settings_(std::move(settings)), controls_(std::move(controls)) {}

std::unique_ptr<Launcher> Launcher::open(LauncherContext context) {
  auto launcher = std::make_unique<Launcher>(std::move(context), config::Settings::load(), config::Controls::load());
  launcher->set_roadmap(load_progress());
  launcher->start_automatic_check();
  return launcher;
}

bool Launcher::extracted() const {
  return context_.game_files ? context_.game_files(context_.assets_dir)
                             : config::has_extracted_data(context_.assets_dir);
}

namespace {
// Set by the first automatic check of the process, whichever launcher makes it.
std::atomic<bool> automatic_check_started{false};

// The status of the process's last update job, and whether that job is the
// automatic check whose release the launcher screen offers once.
std::mutex update_mutex;
std::shared_ptr<app::SharedUpdateStatus> update_job;
bool announce_release = false;

std::shared_ptr<app::SharedUpdateStatus> current_update() {
  std::lock_guard lock(update_mutex);
  return update_job;
}
void set_current_update(std::shared_ptr<app::SharedUpdateStatus> job, bool announce) {
  std::lock_guard lock(update_mutex);
  update_job = std::move(job);
  announce_release = announce;
}
}  // namespace

std::optional<app::Release> take_update_announcement() {
  std::lock_guard lock(update_mutex);
  if (!announce_release || update_job == nullptr) return std::nullopt;
  const app::UpdateStatus status = update_job->get();
  // Still checking: the announcement waits for the check's end.
  if (status.state == app::UpdateStatus::State::Checking) return std::nullopt;
  announce_release = false;
  if (status.state != app::UpdateStatus::State::Available) return std::nullopt;
  return status.release;
}

void Launcher::commit_settings(const config::Settings& before) {
  if (language_changed(before, settings_)) {
    config::apply_language(settings_.language);
    fonts_reset_ = true;  // a translation pack may bring its own font
    error_.reset();       // said in the language the player has left
  }
  if (!settings_changed(before, settings_)) return;
  error_.reset();
  if (auto saved = settings_.save(); !saved) {
    error_ = config::format_named(config::tr("Réglages non enregistrés : {e}"), {{"e", saved.error().to_string()}});
  }
}

void Launcher::reset_settings() {
  settings_ = config::Settings::default_settings();
  config::apply_language(std::nullopt);
  fonts_reset_ = true;
  error_.reset();
  if (auto saved = settings_.save(); !saved) {
    // Reported as well: a reset that did not reach the disk would come back at the next start.
    error_ = config::format_named(config::tr("Réglages non enregistrés : {e}"), {{"e", saved.error().to_string()}});
  }
}

void Launcher::start_automatic_check() {
  if (settings_.auto_update && !automatic_check_started.exchange(true)) start_update_check(true);
}

app::UpdateStatus Launcher::update_status() const {
  const auto job = current_update();
  return job != nullptr ? job->get() : app::UpdateStatus{};
}

void Launcher::start_update_check(bool announce) {
  using State = app::UpdateStatus::State;
  const auto state = update_status().state;
  if (state == State::Checking || state == State::Downloading || state == State::Installed) return;
  if (context_.platform != nullptr) set_current_update(context_.platform->start_update_check({}), announce);
}

void Launcher::start_install() {
  using State = app::UpdateStatus::State;
  const auto status = update_status();
  if (!(status.state == State::Available || (status.state == State::Installed && status.confirm))) return;
  error_.reset();
  update_asked_ = true;
  // Nothing to download: refused at once, with the page to get the version from.
  if (!status.release.package_url) {
    set_current_update(
        std::make_shared<app::SharedUpdateStatus>(app::UpdateStatus::failed(no_package_text(status.release))), false);
    return;
  }
  if (context_.platform != nullptr) set_current_update(context_.platform->start_install(status.release.version), false);
}

void Launcher::restart() {
  if (context_.platform == nullptr) return;
  error_.reset();
  update_asked_ = true;
  // Back here only when the new program did not start (the previous one is then back in place).
  const core::Error failed = context_.platform->restart();
  set_current_update(std::make_shared<app::SharedUpdateStatus>(app::UpdateStatus::failed(failed.to_string())), false);
}

void Launcher::view_release() {
  error_.reset();
  const auto status = update_status();
  if (auto opened = open_release_page(status.release.page); !opened) error_ = opened.error().to_string();
}

void Launcher::poll_update() {
  if (!update_asked_) return;
  using State = app::UpdateStatus::State;
  const auto status = update_status();
  if (status.state == State::Checking || status.state == State::Downloading) return;
  update_asked_ = false;
  if (status.state == State::Failed) {
    error_ = config::format_named(config::tr("Mise à jour : {e}"), {{"e", status.error}});
  }
}

void Launcher::select_tab(Tab tab) {
  tab_ = tab;
  capture_.reset();
}

void Launcher::save_controls() {
  error_.reset();
  auto saved = context_.save_controls ? context_.save_controls(controls_) : controls_.save();
  if (!saved) {
    error_ = config::format_named(config::tr("Touches non enregistrées : {e}"), {{"e", saved.error().to_string()}});
  }
}

void Launcher::start_capture(Capture capture, Modifiers now) {
  if (capture.row >= config::DEFAULT_BINDINGS.size()) return;
  capture_ = capture;
  held_ = now;  // a modifier already down when "+" is clicked is not the key asked for
}

void Launcher::remove_binding(Device device, std::size_t row, const std::string& name) {
  if (row >= config::DEFAULT_BINDINGS.size()) return;
  if (launcher::remove_binding(controls_, device, config::DEFAULT_BINDINGS[row].action, name)) save_controls();
}

void Launcher::reset_bindings() {
  controls_ = config::Controls::default_controls();
  capture_.reset();
  save_controls();
}

void Launcher::capture_frame(const LauncherInput& input) {
  if (!capture_) return;  // pad presses seen outside a capture are dropped with the frame's input
  if (context_.repaint) context_.repaint();
  std::optional<std::string> name;
  if (capture_->device == Device::Gamepad) {
    if (!input.buttons_down.empty()) name = input.buttons_down.front();
  } else {
    name = capture_step(input.keys_down, input.modifiers, held_);
  }
  if (!name) return;
  add_binding(controls_, capture_->device, config::DEFAULT_BINDINGS[capture_->row].action, *name);
  capture_.reset();
  save_controls();  // also when the name was bound already
}

void Launcher::request_pick() {
  if (pick_ != nullptr || context_.platform == nullptr) return;
  error_.reset();
  pick_ = context_.platform->pick_file(app::PickKind::CartridgeImage);
}

void Launcher::import_file(const std::filesystem::path& path) {
  if (import_ != nullptr && import_->is_running()) return;
  error_.reset();
  // A folder is said to be one; a FIFO or a device is not read, nor waited on.
  std::error_code ec;
  if (std::filesystem::is_directory(path, ec)) {
    error_ = unreadable(path, A_FOLDER);
    return;
  }
  auto f = core::open_regular_stream(path);
  if (!f) {
    error_ = unreadable(path, f.error().to_string());
    return;
  }
  start_import(RomFile{path, std::unique_ptr<std::FILE, app::PickedFile::Closer>(*f)});
}

std::filesystem::path typed_path_of(std::string_view typed, const char* home) {
  const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
  while (!typed.empty() && blank(typed.front())) typed.remove_prefix(1);
  while (!typed.empty() && blank(typed.back())) typed.remove_suffix(1);
  // A path copied from a file manager or a shell often comes quoted.
  if (typed.size() >= 2 && (typed.front() == '"' || typed.front() == '\'') && typed.back() == typed.front()) {
    typed = typed.substr(1, typed.size() - 2);
  }
  if (typed.empty()) return {};
  if (home != nullptr && *home != '\0' && (typed == "~" || typed.starts_with("~/"))) {
    return std::filesystem::path(home) / std::string(typed.substr(std::min<std::size_t>(typed.size(), 2)));
  }
  return std::filesystem::path(std::string(typed));
}

void Launcher::import_typed() {
  const std::filesystem::path path = typed_path_of(typed_path_, std::getenv("HOME"));
  if (path.empty()) return;
  import_file(path);
}

void Launcher::start_import(RomFile rom) {
  rom_ = rom.path;
  auto state = start_import_job(std::move(rom), context_.assets_dir, context_.converter, context_.repaint);
  if (state == nullptr) {
    // Another job of this process (the launcher screen's movie conversion)
    // still writes the same folders: the file is not imported, and the player
    // is told so rather than left on a page that looks as if nothing happened.
    error_ = config::tr("Les cinématiques sont en conversion : réimportez une fois qu'elle est finie.");
    return;
  }
  import_ = std::move(state);
}

void Launcher::update(const LauncherInput& input) {
  window_height_ = input.window_height;
  hovering_ = input.hovering;
  gamepads_ = input.gamepads;
  capture_frame(input);
  if (pick_ != nullptr) {
    if (auto answer = pick_->take()) {
      pick_.reset();
      if (auto* picked = std::get_if<app::PickedFile>(&*answer)) {
        if (import_ == nullptr || !import_->is_running()) {
          start_import(RomFile{picked->path, std::move(picked->file)});
        }
      } else if (const auto* failure = std::get_if<core::Error>(&*answer)) {
        error_ = failure->to_string();
        focus_typed_ = true;  // no dialog here: the path can still be typed
      }
    } else if (context_.repaint) {
      context_.repaint();  // keep polling while the dialog is open
    }
  }
  if (!input.dropped.empty() && (import_ == nullptr || !import_->is_running())) import_file(input.dropped.front());
  poll_update();
  snapshot_.reset();
  if (import_ != nullptr) snapshot_ = import_->snapshot();
}

LauncherResult Launcher::take_result() {
  if (import_ != nullptr && import_->succeeded()) {
    import_.reset();
    snapshot_.reset();
    play_ = false;
    return LauncherResult::Imported;
  }
  if (std::exchange(play_, false)) return LauncherResult::Play;
  return LauncherResult::Stay;
}

}  // namespace lumo::launcher
