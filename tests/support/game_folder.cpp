/*
 * Builds a game folder in the constructor, then runs the linked program inside it. A failed
 * extraction or settings write is kept in `ready_` instead of thrown, so a test checks `ready()`
 * before anything else. `screenshot` goes through `run`, and both work relative to the folder.
 */
#include "support/game_folder.hpp"

#include <system_error>

#include "core/file.hpp"
#include "extract/extract.hpp"
#include "runtime/gfx/capture.hpp"
#include "support/recording_reporter.hpp"
#include "support/sample_rom.hpp"

namespace lumo::test {

namespace fs = std::filesystem;

GameFolder::GameFolder(const fs::path& program, config::Settings settings) : ready_(::testing::AssertionSuccess()) {
  std::error_code ec;
  fs::create_hard_link(program, this->program(), ec);
  // A hard link cannot cross file systems, hence the copy; without an error_code it throws on
  // failure, bypassing `ready_`.
  if (ec) fs::copy_file(program, this->program());
  RecordingReporter report;
  auto done = extract::extract_rom(sample_rom_with_tables(), dir() / "build/extracted",
                                   {.unpack = true, .pack = true, .raw_fs = false}, report);
  if (!done) {
    ready_ = ::testing::AssertionFailure() << done.error().to_string();
    return;
  }
  settings.auto_update = false;
  fs::create_directories(dir() / "saves");
  if (auto written = core::write_file(dir() / config::SETTINGS_PATH, settings.to_text()); !written)
    ready_ = ::testing::AssertionFailure() << written.error().to_string();
}

::testing::AssertionResult GameFolder::lay_over(const std::map<std::string, std::vector<std::uint8_t>>& files) const {
  for (const auto& [path, bytes] : files) {
    // `path` must be relative: an absolute one would replace everything to its left.
    const fs::path file = dir() / "mods" / path;
    std::error_code ec;
    fs::create_directories(file.parent_path(), ec);
    if (auto written = core::write_file(file, bytes); !written)
      return ::testing::AssertionFailure() << written.error().to_string();
  }
  return ::testing::AssertionSuccess();
}

ProgramOutcome GameFolder::run(const std::vector<std::string>& args, const std::string& env) const {
  // `env` follows the fixed assignments, so a variable it sets again takes the later value.
  return run_in(
      dir(), "SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy " + env + " " + shell_command(program().string(), args));
}

gfx::Image GameFolder::screenshot(std::vector<std::string> args, const std::string& name,
                                  const std::string& env) const {
  args.insert(args.end(), {"--screenshot", name});
  const auto r = run(args, env);
  // EXPECT rather than ASSERT, which needs a void function; the picture is therefore read even
  // after a failed run.
  EXPECT_EQ(r.status, 0) << r.err;
  auto png = gfx::read_png(dir() / name);
  EXPECT_TRUE(png) << name;
  return png ? *png : gfx::Image{};
}

}  // namespace lumo::test
