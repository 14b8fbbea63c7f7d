// A platform for launcher tests: file dialogs answered by the test, every
// other service inert.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "runtime/app/platform_services.hpp"

namespace lumo::test {

// Answers the launcher from public members and notes pick, folder, check, install and restart
// requests in vectors or counters. A pick or an update check makes a new shared object, returns it
// and keeps the same pointer in `last_pick` or `last_check`, so the test finishes the request by
// filling that object after the call. A second request replaces the pointer, so a test that needs
// the earlier one must copy it first.
class FakePlatform final : public app::PlatformServices {
 public:
  std::shared_ptr<app::PendingSlot<app::PickAnswer>> pick_file(app::PickKind kind) override {
    picks.push_back(kind);
    last_pick = std::make_shared<app::PendingSlot<app::PickAnswer>>();
    return last_pick;
  }
  core::Result<void> open_folder(const std::filesystem::path& path) override {
    opened.push_back(path);
    return {};
  }
  bool is_desktop() const override { return desktop; }
  std::string platform_name() const override { return "PC"; }
  // Null means no slot at all, so there is nothing for a test to fill in.
  std::shared_ptr<app::PendingSlot<std::string>> text_entry(std::string_view, std::string_view, std::size_t) override {
    return nullptr;
  }
  std::shared_ptr<app::SharedUpdateStatus> start_update_check(std::string) override {
    ++checks;
    last_check = std::make_shared<app::SharedUpdateStatus>(app::UpdateStatus::in(app::UpdateStatus::State::Checking));
    return last_check;
  }
  std::string package_name() const override { return "lumoport-linux-x64.zip"; }
  // Unlike a check, installs share the one `install` object: a state left in it by a first install
  // is still there for the second unless the test replaces it.
  std::shared_ptr<app::SharedUpdateStatus> start_install(std::string) override {
    ++installs;
    return install;
  }
  core::Error restart() override {
    ++restarts;
    return core::Error(restart_error);
  }

  bool desktop = true;
  int restarts = 0;
  std::string restart_error = "redémarrage impossible";
  // What `start_install` gives; the test may set it later.
  std::shared_ptr<app::SharedUpdateStatus> install =
      std::make_shared<app::SharedUpdateStatus>(app::UpdateStatus::failed("pas de mise à jour ici"));
  int installs = 0;
  int checks = 0;
  std::shared_ptr<app::SharedUpdateStatus> last_check;  // the test ends the check by setting it
  std::vector<app::PickKind> picks;
  std::vector<std::filesystem::path> opened;
  std::shared_ptr<app::PendingSlot<app::PickAnswer>> last_pick;
};

}  // namespace lumo::test
