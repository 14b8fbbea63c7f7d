// lumo-tables run as a process on the extracted sample cartridge.
#include <cstdlib>
#include <filesystem>

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <sys/wait.h>

#include "core/file.hpp"
#include "extract/extract.hpp"
#include "support/recording_reporter.hpp"
#include "support/sample_rom.hpp"
#include "support/temp_dir.hpp"

namespace {

// A status of -1 means that the program did not exit by itself, for example because a signal ended
// it.
struct Outcome {
  int status = -1;
  std::string out;
};

class LumoTables : public ::testing::Test {
 protected:
  // gtest calls this before each test, so every test gets a fresh extraction; a fatal failure here
  // skips the test's body.
  void SetUp() override {
    lumo::test::RecordingReporter report;
    ASSERT_TRUE(lumo::extract::extract_rom(lumo::test::sample_rom_with_tables(), dir_ / "out",
                                           {.unpack = true, .pack = true, .raw_fs = false}, report));
  }

  // The arguments go to the shell as they are, so a caller must quote special characters such as
  // the < and > of "<LG>". The language is fixed to French because the expected names are French.
  Outcome run(const std::string& args) {
    const auto cmd = fmt::format("cd '{}' && LUMO_LANG=fr '{}' --assets out/assets {} >stdout.txt 2>/dev/null",
                                 dir_.path().string(), LUMO_TABLES_PROGRAM, args);
    const int raw = std::system(cmd.c_str());
    Outcome r;
    r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    const auto bytes = lumo::core::read_file(dir_ / "stdout.txt");
    // If the output can't be read, `out` stays empty, and parsing it as JSON then throws and fails
    // the test.
    if (bytes) r.out.assign(bytes->begin(), bytes->end());
    return r;
  }

  lumo::test::TempDir dir_;
};

TEST_F(LumoTables, PrintsRecordsAsJson) {
  const auto item = run("item 1");
  ASSERT_EQ(item.status, 0);
  const auto json = nlohmann::json::parse(item.out);
  EXPECT_EQ(json["noun"]["name"], "herbe");
  EXPECT_EQ(json["record"]["price"], 8);
  EXPECT_EQ(json["heal"]["max"], 40);
  EXPECT_EQ(nlohmann::json::parse(run("monster 1").out)["extra_text"], "Un gluant bleu.");
  EXPECT_EQ(nlohmann::json::parse(run("action 12").out)["name"], "Soin");
  EXPECT_EQ(nlohmann::json::parse(run("level 1").out)["spells"], nlohmann::json::parse("[[3, 12]]"));
  EXPECT_EQ(nlohmann::json::parse(run("shop 1").out)["items"], nlohmann::json::parse("[1, 17000]"));
  EXPECT_EQ(nlohmann::json::parse(run("'text' 'data/bin/strstd.gp2/strstd_<LG>.nat'").out)["3"], "Café");
  // A record that doesn't exist prints null.
  EXPECT_EQ(nlohmann::json::parse(run("monster 77").out), nullptr);
  const auto check = run("check");
  EXPECT_EQ(check.status, 0);
  EXPECT_EQ(nlohmann::json::parse(check.out), nlohmann::json::array());
  // Status 2 answers a malformed number as well as an unknown command.
  EXPECT_EQ(run("item x").status, 2);
  EXPECT_EQ(run("nothing 1").status, 2);
}

}  // namespace
