// The HTTPS client against a server of its own on 127.0.0.1 (tests/support),
// whose certificate is trusted only through the client's test constructor.
#include "platform/launcher_http.hpp"

#include <chrono>
#include <functional>
#include <thread>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "config/language.hpp"
#include "core/file.hpp"
#include "platform/launcher_update.hpp"
#include "support/https_server.hpp"
#include "support/package_writer.hpp"
#include "support/temp_dir.hpp"

namespace lumo::platform {
namespace {

using test::HttpsServer;
using test::Reply;

// Gives each test its own folder, server and client. The members must stay in this order: the
// server is built from the folder's path, and the client from the server's certificate authority.
class Http : public ::testing::Test {
 protected:
  // The tests compare French messages, so the language is forced through the environment,
  // replacing any value already there. The remembered language is then dropped, or one read by an
  // earlier test in the same process could remain in use.
  Http() {
    ::setenv("LUMO_LANG", "fr", 1);
    config::forget_current_language();
  }
  test::TempDir dir;
  HttpsServer server{dir.path()};
  HttpClient client = HttpClient::trusting_only(server.ca());
};

TEST_F(Http, GetsBodiesAndFollowsHttpsRedirects) {
  server.replies["/latest"] = {200, "", R"({"tag_name":"v2"})"};
  // The second field of a reply holds raw header lines, so each one needs its own CRLF ending.
  server.replies["/moved"] = {302, fmt::format("Location: {}\r\n", server.url("/latest")), ""};
  EXPECT_EQ(client.get_text(server.url("/latest")).value(), R"({"tag_name":"v2"})");
  EXPECT_EQ(client.get_text(server.url("/moved")).value(), R"({"tag_name":"v2"})");
  server.replies["/p.zip"] = {200, "", std::string(5000, 'z')};
  ASSERT_TRUE(client.get_file(server.url("/p.zip"), dir / "p.zip"));
  EXPECT_EQ(std::filesystem::file_size(dir / "p.zip"), 5000U);
}

// Each refusal is told apart by its message: 403 and 429 share the one about request limits, a
// path with no reply registered reads as no published version, and connection or protocol troubles
// start with the network prefix.
TEST_F(Http, RefusesWhatItShouldNotTake) {
  server.replies["/limited"] = {403, "", ""};
  server.replies["/busy"] = {429, "", ""};
  server.replies["/big"] = {200, "", std::string(3000, 'x')};
  server.replies["/to-http"] = {302, "Location: http://localhost:1/x\r\n", ""};
  EXPECT_EQ(client.get_text(server.url("/limited")).error().message(),
            "GitHub limite les requêtes : réessayez dans une heure");
  EXPECT_EQ(client.get_text(server.url("/busy")).error().message(),
            "GitHub limite les requêtes : réessayez dans une heure");
  EXPECT_EQ(client.get_text(server.url("/absent")).error().message(), "aucune version publiée");
  // The optional last argument is a limit in bytes: a body of 3000 against 1000 is refused, and
  // the message quotes the limit, not the size.
  EXPECT_EQ(client.get_text(server.url("/big"), 1000).error().message(), "téléchargement refusé : plus de 1000 octets");
  EXPECT_FALSE(client.get_file(server.url("/big"), dir / "big", 1000));
  // A refused download must not leave a partial file that could pass for a complete one.
  EXPECT_FALSE(std::filesystem::exists(dir / "big"));
  // Starting from https is not enough: a redirect down to plain http fails just as a direct http
  // address does below.
  EXPECT_TRUE(client.get_text(server.url("/to-http")).error().message().starts_with("réseau : "));
  EXPECT_TRUE(client.get_text(fmt::format("http://localhost:1/x")).error().message().starts_with("réseau : "));
  // The system's authorities do not know the test's certificate; the name must match it.
  EXPECT_TRUE(HttpClient().get_text(server.url("/absent")).error().message().starts_with("réseau : "));
  EXPECT_TRUE(client.get_text(server.url("/absent", "127.0.0.1")).error().message().starts_with("réseau : "));
}

// Covers the two time limits of the client, one on a body that stops coming and one on the whole
// transfer. Each part sets the limit under test to one second, to keep the test short, and expects
// its own message.
TEST_F(Http, GivesUpAStalledBody) {
  server.replies["/stall"] = {200, "", std::string(100, 's'), true};
  client.stall_seconds = 1;
  const auto r = client.get_text(server.url("/stall"));
  ASSERT_FALSE(r);
  EXPECT_TRUE(r.error().message().starts_with("téléchargement interrompu : ")) << r.error().message();

  // A transfer that outlasts the whole time it is given (an install's) ends
  // with no answer from the network, whatever its pace.
  client.stall_seconds = 60;
  client.total_seconds = 1;
  const auto late = client.get_file(server.url("/stall"), dir / "p.zip");
  ASSERT_FALSE(late);
  EXPECT_EQ(late.error().message(), "pas de réponse du réseau");
  EXPECT_FALSE(std::filesystem::exists(dir / "p.zip"));
}

// Gives the digest of a file as it is on disk, for the version.json served below. The inner call
// needs its test:: prefix: a string_view converts to a path, so a plain sha256_hex would call this
// function again.
std::string sha256_hex(const std::filesystem::path& file) {
  const auto bytes = core::read_file(file).value();
  return test::sha256_hex(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

// The whole update over the local server: the check finds build 600, the
// install downloads the package, checks its digest and replaces the program.
TEST_F(Http, ChecksAndInstallsAVerifiedRelease) {
  const auto package = dir / "package.zip";
  test::write_package(package, true, {{"lumo-runtime", "nouveau programme"}});
  auto bytes = core::read_file(package).value();
  const std::string zip(bytes.begin(), bytes.end());
  const std::string name = "lumoport-test-x64.zip";
  // The doubled braces are literal ones for fmt. The release lists two assets: version.json, which
  // carries the build and the digest, and the package, listed under the same name as
  // setup.package_name.
  server.replies["/latest"] = {
      200, "",
      fmt::format(R"({{"tag_name":"v2.1.0","assets":[{{"name":"version.json","browser_download_url":"{}"}},)"
                  R"({{"name":"{}","browser_download_url":"{}"}}]}})",
                  server.url("/version.json"), name, server.url("/p.zip"))};
  server.replies["/p.zip"] = {200, "", zip};
  const auto game = dir / "jeu";
  // Nothing has created the jeu folder yet, so this write has to create it along with the old
  // program.
  ASSERT_TRUE(core::write_file(game / "lumo-runtime", std::string_view("ancien programme")));

  // The false digest must come first: its run expects the old program to be still in place, and
  // the genuine run replaces it.
  for (const bool genuine : {false, true}) {
    // The zip served is the same both times and only the announced digest changes, 64 times the
    // letter f in the first run.
    server.replies["/version.json"] = {
        200, "", fmt::format(R"({{"build":600,"sha256":"{}"}})", genuine ? sha256_hex(package) : std::string(64, 'f'))};
    // Built anew on each turn, since it is moved into the jobs.
    UpdateSetup setup;
    setup.client = client;
    setup.endpoints = {server.url("/latest"), server.url("/")};
    setup.game_dir = game;
    setup.package_name = name;
    const auto jobs = launcher_update_jobs(std::move(setup));
    // Both jobs report through this one status, and check has to run before install. The test
    // reads it right after each call, so a job must be finished when it returns.
    auto status = std::make_shared<app::SharedUpdateStatus>(app::UpdateStatus{});
    jobs.check("", status);
    // A false digest does not show at this stage: the release is offered in both runs, and the
    // mismatch appears only once install has the package.
    ASSERT_EQ(status->get().state, app::UpdateStatus::State::Available) << status->get().error;
    EXPECT_EQ(status->get().release.build, 600U);
    jobs.install("", status);
    auto program = core::read_file(game / "lumo-runtime").value();
    if (genuine) {
      EXPECT_EQ(status->get().state, app::UpdateStatus::State::Installed) << status->get().error;
      EXPECT_EQ(std::string(program.begin(), program.end()), "nouveau programme");
    } else {
      EXPECT_EQ(status->get().state, app::UpdateStatus::State::Failed);
      EXPECT_TRUE(status->get().error.starts_with("paquet altéré")) << status->get().error;
      // The digest has to be checked before anything is replaced, so a failed install leaves the
      // old program as it was.
      EXPECT_EQ(std::string(program.begin(), program.end()), "ancien programme");
    }
  }
}

// A program that this folder does not update (a build of the source tree)
// is offered the release's page, never an install that could only fail.
TEST_F(Http, AProgramThatCannotBeUpdatedHereIsOfferedThePageOnly) {
  const std::string name = "lumoport-test-x64.zip";
  server.replies["/latest"] = {
      200, "",
      fmt::format(R"({{"tag_name":"v2.1.0","html_url":"https://exemple.test/v2.1.0","assets":[)"
                  R"({{"name":"version.json","browser_download_url":"{}"}},)"
                  R"({{"name":"{}","browser_download_url":"{}"}}]}})",
                  server.url("/version.json"), name, server.url("/p.zip"))};
  // No digest is given here, and the release must still be announced as available.
  server.replies["/version.json"] = {200, "", R"({"build":600})"};
  UpdateSetup setup;
  setup.client = client;
  setup.endpoints = {server.url("/latest"), server.url("/")};
  setup.package_name = name;
  // This reason is what sets the case apart: the release still lists a package under the expected
  // name.
  setup.install_refused = "version compilée depuis les sources : mettez-la à jour avec git";
  const auto jobs = launcher_update_jobs(std::move(setup));
  auto status = std::make_shared<app::SharedUpdateStatus>(app::UpdateStatus{});
  jobs.check("", status);
  ASSERT_EQ(status->get().state, app::UpdateStatus::State::Available) << status->get().error;
  EXPECT_EQ(status->get().release.page, "https://exemple.test/v2.1.0");
  // The package address is left out of the release although the asset matches, so there is nothing
  // to install and only the page, taken from html_url, remains.
  EXPECT_FALSE(status->get().release.package_url);
}

}  // namespace
}  // namespace lumo::platform
