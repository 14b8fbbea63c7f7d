// HTTPS downloads for the self-update, with libcurl: https only (redirects
// too), peer and host name always checked, bounded bodies, stalled transfers
// given up. The update check fetches small JSON documents; the install
// streams the package to a file.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "core/error.hpp"

namespace lumo::platform {

class HttpClient {
 public:
  // The system's trusted certificates.
  HttpClient() = default;
  // Trusting only the authorities of that file: for tests against a local server.
  static HttpClient trusting_only(std::filesystem::path ca_file) {
    HttpClient c;
    c.ca_file_ = std::move(ca_file);
    return c;
  }

  // The body, at most `max_bytes` (more is an error, never a silent cut).
  core::Result<std::string> get_text(const std::string& url, std::uint64_t max_bytes = std::uint64_t{1} << 20) const;
  // The body written whole to `to` (temporary file, then rename), at most `max_bytes`.
  core::Result<void> get_file(const std::string& url, const std::filesystem::path& to,
                              std::uint64_t max_bytes = std::uint64_t{512} << 20) const;

  // Seconds under one byte a second before a transfer counts as stalled.
  long stall_seconds = 60;
  // Seconds a whole transfer may take, 0 for no limit; past them the error is
  // "pas de réponse du réseau".
  long total_seconds = 0;

 private:
  std::optional<std::filesystem::path> ca_file_;
};

}  // namespace lumo::platform
