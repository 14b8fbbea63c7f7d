/*
 * Asks the release service for its latest release, decides whether that is newer than this build,
 * and installs its package. check_release makes up to two fetches, the release description and
 * then its version.json, and gathers the address, build number and digest in a FoundRelease.
 * install_release takes that value, downloads the package into the game folder, checks it against
 * the digest, and only then opens and installs it. Network access comes in as function arguments,
 * and waiting_fetch wraps such a function with a time limit.
 */
#include "runtime/launcher/update_check.hpp"

#include <charconv>
#include <exception>
#include <system_error>
#include <thread>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "config/tr.hpp"
#include "core/system_error.hpp"

namespace lumo::launcher {

namespace {

using Json = nlohmann::json;

// The false argument turns off parse exceptions; malformed text comes back as a discarded value,
// which becomes none here.
std::optional<Json> read_json_text(const std::string& text) {
  Json j = Json::parse(text, nullptr, false);
  if (j.is_discarded()) return std::nullopt;
  return j;
}

// The download address of the first asset object of that name, when it is a string.
std::optional<std::string> asset_url(const Json& reply, std::string_view name) {
  const auto assets = reply.find("assets");
  if (assets == reply.end() || !assets->is_array()) return std::nullopt;
  for (const auto& a : *assets) {
    if (!a.is_object()) continue;
    const auto n = a.find("name");
    if (n == a.end() || !n->is_string() || n->get_ref<const std::string&>() != name) continue;
    const auto url = a.find("browser_download_url");
    // The first asset with the right name settles the answer: if its address is unusable, later
    // assets of the same name are not tried.
    if (url == a.end() || !url->is_string()) return std::nullopt;
    return url->get<std::string>();
  }
  return std::nullopt;
}

std::optional<std::uint32_t> build_of(const Json& v) {
  // Unsigned numbers must be tested first, because is_number_integer is true for them too and a
  // value above the signed 64-bit range would be misread there. Numbers with a fraction match no
  // branch and give none.
  if (v.is_number_unsigned()) {
    const auto n = v.get<std::uint64_t>();
    if (n > UINT32_MAX) return std::nullopt;
    return static_cast<std::uint32_t>(n);
  }
  if (v.is_number_integer()) {
    const auto n = v.get<std::int64_t>();
    if (n < 0 || n > static_cast<std::int64_t>(UINT32_MAX)) return std::nullopt;
    return static_cast<std::uint32_t>(n);
  }
  if (v.is_string()) return parse_build(v.get<std::string>());
  return std::nullopt;
}

}  // namespace

// The returned function blocks its caller until an answer or the limit, so it belongs on a thread
// that may wait. The worker holds its own copies of fetch and url, since it can still be running
// after a timeout; its late answer then goes into the shared cell and is dropped with it.
FetchText waiting_fetch(FetchText fetch, std::chrono::milliseconds limit) {
  return [fetch = std::move(fetch), limit](const std::string& url) -> core::Result<std::string> {
    // Shared with the worker, which may outlive this wait.
    auto cell = std::make_shared<app::PendingSlot<core::Result<std::string>>>();
    try {
      std::thread([fetch, url, cell] {
        try {
          cell->put(fetch(url));
        } catch (const std::exception& e) {
          // An exception leaving a thread's function would end the program, so it is handed over
          // as an error result.
          cell->put(std::unexpected(core::Error(core::exception_text(e))));
        }
      }).detach();
    } catch (const std::system_error&) {
      return std::unexpected(core::Error("le fil du téléchargement n'a pas pu démarrer"));
    }
    const auto start = std::chrono::steady_clock::now();
    while (true) {
      // The cell is looked at before the clock, so an answer that arrived during the last sleep
      // still counts even if the limit has just passed.
      if (auto answer = cell->take()) return std::move(*answer);
      if (std::chrono::steady_clock::now() - start > limit) {
        return std::unexpected(core::Error(std::string(config::tr("pas de réponse du réseau"))));
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
  };
}

// One leading plus is removed by hand because from_chars does not accept it. The whole text must
// be digits within 32 bits: "+557" gives 557, while "++1", "-1", "12a", " 12" and "4294967296"
// give none.
std::optional<std::uint32_t> parse_build(const std::string& text) {
  std::string_view s = text;
  if (!s.empty() && s.front() == '+') s.remove_prefix(1);
  if (s.empty()) return std::nullopt;
  std::uint32_t value = 0;
  const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value);
  if (ec != std::errc{} || end != s.data() + s.size()) return std::nullopt;
  return value;
}

UpdateEndpoints release_endpoints(const char* latest_release) {
  UpdateEndpoints endpoints;
  if (latest_release != nullptr && *latest_release != '\0') endpoints.latest_release = latest_release;
  return endpoints;
}

// Has three outcomes: an error when a reply cannot be fetched or used, an empty optional when
// there is nothing newer to offer, and a filled one for a newer release.
core::Result<std::optional<FoundRelease>> check_release(const FetchText& fetch, const UpdateEndpoints& endpoints,
                                                        std::string_view package_name) {
  auto body = fetch(endpoints.latest_release);
  if (!body) return std::unexpected(body.error());
  const auto reply = read_json_text(*body);
  if (!reply) return std::unexpected(core::Error("réponse de GitHub illisible : JSON invalide"));
  const auto tag = reply->is_object() ? reply->find("tag_name") : reply->end();
  if (!reply->is_object() || tag == reply->end() || !tag->is_string()) {
    if (reply->is_object()) {
      // A reply without a tag may carry its own explanation under "message", which is then passed
      // on as the error.
      if (const auto m = reply->find("message"); m != reply->end() && m->is_string()) {
        return std::unexpected(core::Error(m->get<std::string>()));
      }
    }
    return std::unexpected(core::Error("aucune version publiée"));
  }
  FoundRelease found;
  const auto html = reply->find("html_url");
  found.release.page = html != reply->end() && html->is_string() ? html->get<std::string>() : endpoints.releases_page;
  // A release without this package is still reported; its address stays empty, which
  // install_release refuses.
  if (!package_name.empty()) found.release.package_url = asset_url(*reply, package_name);
  const auto version_url = asset_url(*reply, "version.json");
  // Without version.json there is no build number to compare, so the release counts as nothing new
  // rather than as a failure.
  if (!version_url) return std::nullopt;

  auto version_body = fetch(*version_url);
  if (!version_body) return std::unexpected(version_body.error());
  const auto version = read_json_text(*version_body);
  if (!version || !version->is_object()) return std::unexpected(core::Error("version.json illisible : JSON invalide"));
  const auto b = version->find("build");
  const auto build = b == version->end() ? std::nullopt : build_of(*b);
  if (!build) return std::unexpected(core::Error("version.json sans numéro de build"));
  // An equal build is not newer, so the running version is never offered to itself.
  if (*build <= OWN_BUILD) return std::nullopt;
  found.release.build = *build;
  if (const auto v = version->find("version"); v != version->end() && v->is_string()) {
    found.release.version = v->get<std::string>();
  } else {
    // Falls back to the release tag without its leading "v": "v2.1.0" becomes "2.1.0".
    std::string_view t = tag->get_ref<const std::string&>();
    while (!t.empty() && t.front() == 'v') t.remove_prefix(1);
    found.release.version = std::string(t);
  }
  // The package's digest, under "sha256" (one value) or "sha256" by package name.
  if (const auto d = version->find("sha256"); d != version->end()) {
    // A single string is taken for whatever package was asked for; in an object the key must equal
    // the package name exactly. Otherwise the digest stays empty and the release is still
    // reported.
    if (d->is_string()) {
      found.package_sha256 = d->get<std::string>();
    } else if (d->is_object()) {
      if (const auto e = d->find(std::string(package_name)); e != d->end() && e->is_string()) {
        found.package_sha256 = e->get<std::string>();
      }
    }
  }
  return found;
}

std::string no_package_text(const app::Release& release) {
  return config::format_named(
      config::tr(
          "Pas de paquet à installer seul sur cette plateforme : téléchargez la version {version} depuis {page}."),
      {{"version", release.version}, {"page", release.page}});
}

core::Result<Installed> install_release(const FoundRelease& found, const std::filesystem::path& game_dir,
                                        std::string_view package_name, const FetchFile& download,
                                        const OpenPackage& open) {
  if (!found.release.package_url) return std::unexpected(core::Error(no_package_text(found.release)));
  // Downloaded code is never installed without the digest the release publishes.
  if (!found.package_sha256) {
    return std::unexpected(
        core::Error("version.json ne donne pas l'empreinte SHA-256 du paquet : rien n'est installé"));
  }
  const auto file = game_dir / fmt::format("{}.download.new", package_name);
  // Deletes the download on every return, including after a partial transfer or a wrong digest. It
  // is declared before `package`, so the opened package is destroyed first and the file removed
  // afterwards. The error code keeps a failed delete from throwing out of the destructor.
  struct Remove {
    std::filesystem::path p;
    ~Remove() {
      std::error_code ec;
      std::filesystem::remove(p, ec);
    }
  } remove{file};
  if (auto done = download(*found.release.package_url, file); !done) return std::unexpected(done.error());
  // The digest check must come before open, so that no part of a file that does not match is read
  // as a package.
  if (auto ok = verify_sha256(file, *found.package_sha256); !ok) return std::unexpected(ok.error());
  auto package = open(file, package_name);
  if (!package) return std::unexpected(package.error());
  return install_package(**package, game_dir);
}

}  // namespace lumo::launcher
