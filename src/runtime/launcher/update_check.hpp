// Looking for a newer release and installing it, over injected network calls:
// the desktop build passes libcurl's (platform/launcher_http), tests pass fakes.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "core/error.hpp"
#include "runtime/app/platform_services.hpp"
#include "runtime/launcher/update_install.hpp"

namespace lumo::launcher {

// This build's number: a release is newer when its build is above it.
inline constexpr std::uint32_t OWN_BUILD = 557;

// Where releases are looked for; a setting so that tests (and forks) point elsewhere.
struct UpdateEndpoints {
  std::string latest_release = "https://api.github.com/repos/lumoport/Lumoport-releases/releases/latest";
  std::string releases_page = "https://github.com/lumoport/Lumoport-releases/releases";
};

// The addresses the program looks at: the built-in ones, with the latest
// release's address taken from `latest_release` when it is given and not
// empty (the environment's LUMO_RELEASES: tests point it at the loopback).
UpdateEndpoints release_endpoints(const char* latest_release);

// A newer release, with the SHA-256 of this platform's package as version.json gives it.
struct FoundRelease {
  app::Release release;
  std::optional<std::string> package_sha256;
  friend bool operator==(const FoundRelease&, const FoundRelease&) = default;
};

// GETs a small JSON document over HTTPS (bounded in size).
using FetchText = std::function<core::Result<std::string>(const std::string& url)>;
// Downloads a package to a file (bounded in size).
using FetchFile = std::function<core::Result<void>(const std::string& url, const std::filesystem::path& to)>;
// Opens a downloaded package by its name's kind.
using OpenPackage = std::function<core::Result<std::unique_ptr<PackageReader>>(const std::filesystem::path& file,
                                                                               std::string_view name)>;

// How long the check waits for each download before giving it up.
inline constexpr std::chrono::milliseconds FETCH_WAIT{60'000};
// How long an install may take, its download included; past it the install
// ends with "pas de réponse du réseau" and replaces nothing.
inline constexpr std::chrono::seconds INSTALL_WAIT{1800};

// `fetch` run on a worker thread of its own for each call, waited for at most
// `limit` (polled every 50 ms): a download that never answers gives the
// error "pas de réponse du réseau" and its late answer is dropped. A worker
// that cannot start is an error too.
FetchText waiting_fetch(FetchText fetch, std::chrono::milliseconds limit = FETCH_WAIT);

// A version.json build: a non-negative integer, or its digits with an optional
// leading "+"; none for anything else or above 2³²−1 (which would wrap to an old build).
std::optional<std::uint32_t> parse_build(const std::string& json_value);

// Nothing newer, a newer release, or the error message.
core::Result<std::optional<FoundRelease>> check_release(const FetchText& fetch, const UpdateEndpoints& endpoints,
                                                        std::string_view package_name);

// Why a release without a package for this platform is not installed, with
// the page to download it from; translated.
std::string no_package_text(const app::Release& release);

// Downloads the release's package beside the game, checks its SHA-256, and
// installs it; gives the files put in place. A package without a published
// digest is not installed.
core::Result<Installed> install_release(const FoundRelease& found, const std::filesystem::path& game_dir,
                                        std::string_view package_name, const FetchFile& download,
                                        const OpenPackage& open);

}  // namespace lumo::launcher
