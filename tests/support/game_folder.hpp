// A game folder of its own, laid out as a player's: lumo-runtime beside the
// sample cartridge extracted with its tables into build/extracted (where the
// program looks by default), its own saves/ and its settings; removed with
// everything in it at the end.
//
//   GameFolder game(LUMO_RUNTIME_PROGRAM);
//   ASSERT_TRUE(game.ready());
//   const Image title = game.screenshot({"--scene", "title", "--frames", "30"}, "title.png");
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "config/settings.hpp"
#include "runtime/gfx/image.hpp"
#include "support/program_run.hpp"
#include "support/temp_dir.hpp"

namespace lumo::test {

class GameFolder {
 public:
  // `program` is linked into the folder (copied where a link is refused).
  // The settings are written as given but for the release check, always off:
  // no test reaches beyond the loopback.
  explicit GameFolder(const std::filesystem::path& program, config::Settings settings = {});

  // Whether the folder was laid out whole; else what failed.
  const ::testing::AssertionResult& ready() const { return ready_; }

  const std::filesystem::path& dir() const { return dir_.path(); }
  std::filesystem::path program() const { return dir() / "lumo-runtime"; }
  std::filesystem::path operator/(const std::filesystem::path& rel) const { return dir() / rel; }

  // `files` (paths under the cartridge's root) written into the folder's mods,
  // which the game lays over the cartridge: for a test whose game differs
  // from the sample.
  ::testing::AssertionResult lay_over(const std::map<std::string, std::vector<std::uint8_t>>& files) const;

  // The program run in the folder with `args`, offscreen and silent, after
  // the shell assignments `env`.
  ProgramOutcome run(const std::vector<std::string>& args, const std::string& env = "") const;
  // A run of `args` that writes the screenshot `name` into the folder; the
  // picture, or an empty one after a failure (which fails the test).
  gfx::Image screenshot(std::vector<std::string> args, const std::string& name, const std::string& env = "") const;

 private:
  TempDir dir_;
  ::testing::AssertionResult ready_;
};

}  // namespace lumo::test
