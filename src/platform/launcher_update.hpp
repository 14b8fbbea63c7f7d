// The self-update jobs of the desktop program: the release check and the
// verified install over HTTPS, for `app::Desktop`.
#pragma once

#include <chrono>
#include <filesystem>
#include <string>

#include "platform/launcher_http.hpp"
#include "runtime/app/platform_services.hpp"
#include "runtime/launcher/update_check.hpp"

namespace lumo::platform {

struct UpdateSetup {
  HttpClient client;
  launcher::UpdateEndpoints endpoints;
  std::filesystem::path game_dir;  // where the program's files are replaced; empty: installs are refused
  std::string package_name = app::release_package_name();
  std::string install_refused;  // why there is no game_dir, for the status line
  std::chrono::milliseconds fetch_wait = launcher::FETCH_WAIT;
};

// The check job finds a newer release; the install job installs the release
// that the last check found, once its package matches the published SHA-256.
// The restart starts the installed program (the running one without its
// ".old" suffix) with this run's arguments, then ends this process.
app::UpdateJobs launcher_update_jobs(UpdateSetup setup);

}  // namespace lumo::platform
