/*
 * Checks the path from a release service's reply to an installed package without touching the
 * network. Fetching, downloading and opening a package are functions passed in, so the tests
 * supply in-memory ones. check_release reads the latest release, follows its version.json and
 * gives an error, an empty result when nothing is newer, or a release with its package digest;
 * install_release takes that result, downloads, verifies and installs. waiting_fetch wraps a fetch
 * with a time limit and turns a late answer or an exception into an error.
 */
#include "runtime/launcher/update_check.hpp"

#include <chrono>
#include <map>
#include <stdexcept>
#include <thread>

#include <gtest/gtest.h>

#include "config/language.hpp"
#include "core/file.hpp"
#include "support/fake_package.hpp"
#include "support/temp_dir.hpp"

namespace lumo::launcher {
namespace {

const UpdateEndpoints ENDPOINTS{"https://releases.test/latest", "https://releases.test/page"};

// A release service in memory: address → body; an absent address fails like the network.
FetchText serving(std::map<std::string, std::string> bodies) {
  // The map is moved into the closure, so the returned function owns its replies and can outlive
  // this call, as it must when waiting_fetch keeps it.
  return [bodies = std::move(bodies)](const std::string& url) -> core::Result<std::string> {
    const auto it = bodies.find(url);
    if (it == bodies.end()) return std::unexpected(core::Error("réseau : introuvable"));
    return it->second;
  };
}

// The tag is a raw JSON member with its trailing comma, so a test can swap the whole member. The
// number 3 among the assets is deliberately no object: the search for version.json and the package
// has to step over it.
std::string latest(std::string_view tag = R"("tag_name":"v2.1.0",)") {
  // Doubled braces are fmt's escape for a literal brace; the lone pair near the start receives the
  // tag.
  return fmt::format(
      R"({{{}"html_url":"https://releases.test/v2.1.0","assets":[3,{{"name":"version.json","browser_download_url":"https://dl.test/version.json"}},{{"name":"lumoport-linux-x64.zip","browser_download_url":"https://dl.test/p.zip"}}]}})",
      tag);
}

// 557 gives nothing and 558 is found, so an equal build does not count as newer. The build may be
// a number or a string of digits, with leading zeros or a plus sign; a fraction, a negative, an
// empty string or trailing letters make an error rather than a guess.
TEST(CheckRelease, ComparesTheBuildOfVersionJson) {
  const struct {
    std::string version_json;
    std::string expected;  // "none", "error: …" or the build found
  } cases[] = {
      {R"({"build":557})", "none"},
      {R"({"build":558,"version":"2.1.0"})", "558"},
      {R"({"build":"0558"})", "558"},
      {R"({"build":"+558"})", "558"},
      {R"({"build":"-1"})", "error: version.json sans numéro de build"},
      {R"({"build":"55x"})", "error: version.json sans numéro de build"},
      {R"({"build":""})", "error: version.json sans numéro de build"},
      {R"({"build":5.5})", "error: version.json sans numéro de build"},
      {R"({"build":-3})", "error: version.json sans numéro de build"},
      {R"({"build":4294967896})", "error: version.json sans numéro de build"},  // 2³² + 600 does not wrap to 600
      {R"({})", "error: version.json sans numéro de build"},
      {R"({"build":)", "error: version.json illisible : JSON invalide"},
  };
  for (const auto& c : cases) {
    const auto r =
        check_release(serving({{ENDPOINTS.latest_release, latest()}, {"https://dl.test/version.json", c.version_json}}),
                      ENDPOINTS, "lumoport-linux-x64.zip");
    // Folds the nested result into one string: the outer level is failure, the inner one "nothing
    // newer". The build is printed from its parsed value, so "0558" shows as 558.
    const std::string got = !r ? "error: " + r.error().to_string() : !*r ? "none" : std::to_string((*r)->release.build);
    EXPECT_EQ(got, c.expected) << c.version_json;
  }
}

TEST(CheckRelease, ReadsTheReleaseReply) {
  // Both leading letters of "vv2.1.0" are dropped, and the package address comes from the asset
  // whose name matches the last argument.
  const auto found = check_release(
      serving({{ENDPOINTS.latest_release, latest(R"("tag_name":"vv2.1.0",)")},
               {"https://dl.test/version.json", R"({"build":600,"sha256":{"lumoport-linux-x64.zip":"ab"}})"}}),
      ENDPOINTS, "lumoport-linux-x64.zip");
  ASSERT_TRUE(found && *found);
  EXPECT_EQ((*found)->release.version, "2.1.0");
  EXPECT_EQ((*found)->release.page, "https://releases.test/v2.1.0");
  EXPECT_EQ((*found)->release.package_url, "https://dl.test/p.zip");
  EXPECT_EQ((*found)->package_sha256, "ab");

  // A reply without a release has a message of its own, unless the service sent one, which is then
  // passed on as it came.
  EXPECT_EQ(check_release(serving({{ENDPOINTS.latest_release, "{}"}}), ENDPOINTS, "").error().message(),
            "aucune version publiée");
  EXPECT_EQ(check_release(serving({{ENDPOINTS.latest_release, R"({"message":"Not Found"})"}}), ENDPOINTS, "")
                .error()
                .message(),
            "Not Found");
  // The asset's name is a number here; it must be passed over, not end the check with an error.
  const auto without =
      check_release(serving({{ENDPOINTS.latest_release, R"({"tag_name":"v3","assets":[{"name":1}]})"}}), ENDPOINTS, "");
  ASSERT_TRUE(without);
  EXPECT_FALSE(*without);  // no version.json: nothing newer
  EXPECT_EQ(check_release(serving({}), ENDPOINTS, "").error().message(), "réseau : introuvable");
}

TEST(InstallRelease, InstallsOnlyAPackageWithTheRightDigest) {
  test::TempDir dir;
  ASSERT_TRUE(core::write_file(dir / "lumo-runtime", std::string_view("ancien")));
  // The digest belongs to "abc", the bytes the fake download writes, and not to the fake package's
  // content; changing one means changing the other.
  FoundRelease found{{"2.1.0", "https://page", "https://dl.test/p.zip", 600},
                     "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"};  // of "abc"
  const FetchFile download = [](const std::string&, const std::filesystem::path& to) {
    return core::write_file(to, std::string_view("abc"));
  };
  // Ignores the downloaded file and returns a package held in memory, so the digest check and the
  // installed content are tested independently.
  const OpenPackage open = [](const std::filesystem::path&,
                              std::string_view) -> core::Result<std::unique_ptr<PackageReader>> {
    auto p = std::make_unique<test::FakePackage>();
    p->file("lumo-runtime", "nouveau", 0755);
    return p;
  };
  auto bad = found;
  bad.package_sha256 = std::string(64, '0');
  EXPECT_FALSE(install_release(bad, dir.path(), "p.zip", download, open));
  // A release without a digest is refused like one with a wrong digest: nothing to compare with
  // does not mean accepted.
  bad.package_sha256.reset();
  EXPECT_FALSE(install_release(bad, dir.path(), "p.zip", download, open));
  auto bytes = core::read_file(dir / "lumo-runtime");
  EXPECT_EQ(std::string(bytes->begin(), bytes->end()), "ancien");

  EXPECT_EQ(install_release(found, dir.path(), "p.zip", download, open).value().count(), std::size_t{1});
  bytes = core::read_file(dir / "lumo-runtime");
  EXPECT_EQ(std::string(bytes->begin(), bytes->end()), "nouveau");
  // The download's working file must not stay in the game folder after a successful install.
  EXPECT_FALSE(std::filesystem::exists(dir / "p.zip.download.new"));
}

TEST(WaitingFetch, GivesTheWorkersAnswerOrGivesUpAfterTheWait) {
  ::setenv("LUMO_LANG", "fr", 1);
  config::forget_current_language();
  // Five seconds is far more than an in-memory fetch needs, so these two calls test the passing on
  // of an answer and of an error, not the limit.
  const auto quick = waiting_fetch(serving({{"https://a.test/", "corps"}}), std::chrono::milliseconds(5000));
  EXPECT_EQ(quick("https://a.test/"), "corps");
  const auto failed = quick("https://b.test/");
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error().to_string(), "réseau : introuvable");

  // A download that never answers in time: given up, its late answer dropped.
  const FetchText stalled = [](const std::string&) -> core::Result<std::string> {
    std::this_thread::sleep_for(std::chrono::milliseconds(400));
    return std::string("trop tard");
  };
  // The wait ends about 340 ms before the worker would answer (400 − 60). The worker can still be
  // running when the call returns, so whatever its function uses must not depend on the caller's
  // stack.
  const auto given_up = waiting_fetch(stalled, std::chrono::milliseconds(60))("https://c.test/");
  ASSERT_FALSE(given_up);
  EXPECT_EQ(given_up.error().to_string(), "pas de réponse du réseau");

  const FetchText throwing = [](const std::string&) -> core::Result<std::string> {
    throw std::runtime_error("client cassé");
  };
  // An exception that left a worker thread uncaught would terminate the process; it has to come
  // back as an error carrying the exception's own text.
  const auto thrown = waiting_fetch(throwing, std::chrono::milliseconds(5000))("https://d.test/");
  ASSERT_FALSE(thrown);
  EXPECT_EQ(thrown.error().to_string(), "client cassé");
}

}  // namespace
}  // namespace lumo::launcher
