#include "platform/launcher_update.hpp"

#include <cstdio>
#include <memory>
#include <mutex>

#include <fmt/format.h>

#include "core/file.hpp"
#include "core/utf8.hpp"
#include "platform/launcher_archive.hpp"

namespace lumo::platform {

app::UpdateJobs launcher_update_jobs(UpdateSetup setup) {
  struct Shared {
    UpdateSetup setup;
    std::mutex mutex;
    std::optional<launcher::FoundRelease> found;   // of the last check
    std::optional<launcher::Installed> installed;  // what the last install put in place
  };
  auto shared = std::make_shared<Shared>();
  shared->setup = std::move(setup);
  app::UpdateJobs jobs = app::no_update_jobs();

  jobs.check = [shared](std::string, std::shared_ptr<app::SharedUpdateStatus> status) {
    const auto& s = shared->setup;
    // Each download on a worker of its own, given up after the check's wait.
    const launcher::FetchText fetch = launcher::waiting_fetch(
        [shared](const std::string& url) { return shared->setup.client.get_text(url); }, s.fetch_wait);
    auto result = launcher::check_release(fetch, s.endpoints, s.package_name);
    if (!result) {
      // The reply comes from the release service: its bytes never reach the terminal raw.
      std::fputs(
          fmt::format("lumo : recherche de mise à jour : {}\n", core::escaped_text(result.error().to_string())).c_str(),
          stderr);
      status->set(app::UpdateStatus::failed(result.error().to_string()));
      return;
    }
    if (!*result) {
      status->set(app::UpdateStatus::in(app::UpdateStatus::State::UpToDate));
      return;
    }
    auto found = **result;
    // A program this folder does not update (a build of the source tree) is
    // offered the release's page, not an install that could only fail.
    if (s.game_dir.empty()) found.release.package_url.reset();
    std::fputs(fmt::format("lumo : version {} disponible (build {}, ici {})\n",
                           core::escaped_text(found.release.version), found.release.build, launcher::OWN_BUILD)
                   .c_str(),
               stdout);
    {
      std::lock_guard lock(shared->mutex);
      shared->found = found;
    }
    auto available = app::UpdateStatus::in(app::UpdateStatus::State::Available);
    available.release = found.release;
    status->set(std::move(available));
  };

  jobs.install = [shared](std::string, std::shared_ptr<app::SharedUpdateStatus> status) {
    std::optional<launcher::FoundRelease> found;
    {
      std::lock_guard lock(shared->mutex);
      found = shared->found;
    }
    if (!found) {
      status->set(app::UpdateStatus::failed("aucune version trouvée à installer"));
      return;
    }
    const auto& s = shared->setup;
    if (s.game_dir.empty()) {
      const std::string why = fmt::format("mise à jour impossible : {}",
                                          s.install_refused.empty() ? "dossier du jeu introuvable" : s.install_refused);
      std::fputs(fmt::format("lumo : {}\n", why).c_str(), stderr);
      status->set(app::UpdateStatus::failed(why));
      return;
    }
    if (!found->release.package_url) {
      const std::string why = launcher::no_package_text(found->release);
      std::fputs(fmt::format("lumo : mise à jour impossible : {}\n", why).c_str(), stderr);
      status->set(app::UpdateStatus::failed(why));
      return;
    }
    auto downloading = app::UpdateStatus::in(app::UpdateStatus::State::Downloading);
    downloading.release = found->release;
    status->set(downloading);
    std::fputs(fmt::format("lumo : installation de la version {} ({})\n", found->release.version,
                           found->release.package_url.value_or(""))
                   .c_str(),
               stdout);
    // The install's whole time goes to its download, the rest being local and
    // short: past it the download ends and nothing is replaced.
    HttpClient client = s.client;
    client.total_seconds = static_cast<long>(launcher::INSTALL_WAIT.count());
    const launcher::FetchFile download = [&client](const std::string& url, const std::filesystem::path& to) {
      return client.get_file(url, to);
    };
    auto installed = launcher::install_release(*found, s.game_dir, s.package_name, download, &open_package);
    if (!installed) {
      std::fputs(fmt::format("lumo : mise à jour impossible : {}\n", installed.error().to_string()).c_str(), stderr);
      status->set(app::UpdateStatus::failed(installed.error().to_string()));
      return;
    }
    std::fputs(fmt::format("lumo : {} fichier(s) remplacés dans {}\n", installed->count(), s.game_dir.string()).c_str(),
               stdout);
    {
      std::lock_guard lock(shared->mutex);
      shared->installed = std::move(*installed);
    }
    auto done = app::UpdateStatus::in(app::UpdateStatus::State::Installed);
    done.release = found->release;
    status->set(std::move(done));
  };
  jobs.restart = [shared]() -> core::Error {
    std::error_code ec;
    const auto running = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec) return core::Error("exécutable introuvable");
    auto cmdline = core::read_file("/proc/self/cmdline", 1 << 20);
    auto args = cmdline ? launcher::command_line_arguments(
                              std::string_view(reinterpret_cast<const char*>(cmdline->data()), cmdline->size()))
                        : std::vector<std::string>{};
    core::Error failed = launcher::restart_program(launcher::restart_target(running), args);
    // The new version does not start: the previous one goes back in place, so
    // that the game still starts next time.
    std::optional<launcher::Installed> installed;
    {
      std::lock_guard lock(shared->mutex);
      installed = std::exchange(shared->installed, std::nullopt);
    }
    if (!installed) return failed;
    if (auto undone = launcher::undo_install(*installed); !undone) {
      std::fputs(
          fmt::format("lumo : version précédente non remise en place : {}\n", undone.error().to_string()).c_str(),
          stderr);
      return core::Error(fmt::format("{} ; version précédente non remise en place : {}", failed.message(),
                                     undone.error().to_string()));
    }
    std::fputs("lumo : version précédente remise en place\n", stderr);
    return core::Error(fmt::format("{} ; version précédente remise en place", failed.message()));
  };
  return jobs;
}

}  // namespace lumo::platform
