// Any reply of the release service and any version.json (the input's two
// parts, cut at its first zero byte): the check finds nothing newer, a newer
// release, or an error, and a release it finds is newer than this build and
// carries the addresses the reply gave, asked for in order.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/support/seeds.hpp"
#include "runtime/app/platform_services.hpp"
#include "runtime/launcher/update_check.hpp"

namespace {

namespace launcher = lumo::launcher;

std::vector<std::vector<std::uint8_t>> seeds() {
  const std::string package = lumo::app::release_package_name();
  const std::string reply =
      R"({"tag_name":"vv2.1.0","html_url":"https://example.org/r/2.1.0","assets":[)"
      R"({"name":"notes.txt"},{"name":"version.json","browser_download_url":"https://example.org/v"},)"
      R"({"name":")" +
      package + R"(","browser_download_url":"https://example.org/p"}]})";
  std::vector<std::vector<std::uint8_t>> out;
  for (const std::string& version :
       {R"({"build":558,"sha256":{")" + package + R"(":"00"}})",
        std::string(R"({"build":"+0559","version":"2.2","sha256":"ab"})"), std::string(R"({"build":557})")}) {
    const std::string both = reply + '\0' + version;
    out.emplace_back(both.begin(), both.end());
  }
  const std::string refused = R"({"message":"API rate limit exceeded"})";
  out.emplace_back(refused.begin(), refused.end());
  return out;
}

}  // namespace

LUMO_FUZZ_SEEDS(seeds)

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const auto cut = input.find('\0');
  const std::string reply(input.substr(0, cut));
  const std::string version(cut == std::string_view::npos ? std::string_view() : input.substr(cut + 1));
  const launcher::UpdateEndpoints endpoints;
  std::vector<std::string> asked;
  const launcher::FetchText fetch = [&](const std::string& url) -> lumo::core::Result<std::string> {
    asked.push_back(url);
    return asked.size() == 1 ? reply : version;
  };
  const auto found = launcher::check_release(fetch, endpoints, lumo::app::release_package_name());
  if (asked.empty() || asked.front() != endpoints.latest_release || asked.size() > 2) std::abort();
  if (!found || !*found) return 0;
  const auto& release = (*found)->release;
  if (asked.size() != 2 || release.build <= launcher::OWN_BUILD) std::abort();
  if (release.page.empty() && reply.find(R"("html_url")") == std::string::npos) std::abort();
  return 0;
}
