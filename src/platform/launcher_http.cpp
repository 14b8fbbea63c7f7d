#include "platform/launcher_http.hpp"

#include <chrono>

#include <curl/curl.h>
#include <fmt/format.h>

#include "config/tr.hpp"
#include "core/file.hpp"

namespace lumo::platform {
namespace {

constexpr std::string_view API_BASE = "https://api.github.com/";

struct Sink {
  std::uint64_t max_bytes = 0;
  std::uint64_t received = 0;
  bool too_big = false;
  std::string* text = nullptr;
  core::AtomicFile* file = nullptr;
  std::optional<core::Error> write_error;
};

std::size_t on_data(char* data, std::size_t size, std::size_t count, void* user) {
  auto* sink = static_cast<Sink*>(user);
  const std::size_t n = size * count;
  if (sink->received + n > sink->max_bytes) {
    sink->too_big = true;
    return 0;  // stops the transfer
  }
  sink->received += n;
  if (sink->text != nullptr) sink->text->append(data, n);
  if (sink->file != nullptr) {
    if (auto w = sink->file->write(std::span(reinterpret_cast<const std::uint8_t*>(data), n)); !w) {
      sink->write_error = w.error();
      return 0;
    }
  }
  return n;
}

core::Result<void> transfer(const std::string& url, const std::optional<std::filesystem::path>& ca_file,
                            long stall_seconds, long total_seconds, Sink& sink) {
  std::unique_ptr<CURL, void (*)(CURL*)> curl(curl_easy_init(), &curl_easy_cleanup);
  if (curl == nullptr) return std::unexpected(core::Error("réseau : libcurl indisponible"));
  CURL* c = curl.get();
  curl_easy_setopt(c, CURLOPT_URL, url.c_str());
  curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "https");
  curl_easy_setopt(c, CURLOPT_REDIR_PROTOCOLS_STR, "https");
  curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(c, CURLOPT_MAXREDIRS, 5L);
  curl_easy_setopt(c, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(c, CURLOPT_SSL_VERIFYHOST, 2L);
  if (ca_file) curl_easy_setopt(c, CURLOPT_CAINFO, ca_file->c_str());
  curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT, 15L);
  curl_easy_setopt(c, CURLOPT_LOW_SPEED_LIMIT, 1L);
  curl_easy_setopt(c, CURLOPT_LOW_SPEED_TIME, stall_seconds);
  if (total_seconds > 0) curl_easy_setopt(c, CURLOPT_TIMEOUT, total_seconds);
  curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(c, CURLOPT_USERAGENT, "lumoport/2.0.0");
  curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, &on_data);
  curl_easy_setopt(c, CURLOPT_WRITEDATA, &sink);
  std::unique_ptr<curl_slist, void (*)(curl_slist*)> headers(nullptr, &curl_slist_free_all);
  if (url.starts_with(API_BASE)) {
    headers.reset(curl_slist_append(nullptr, "Accept: application/vnd.github+json"));
    curl_easy_setopt(c, CURLOPT_HTTPHEADER, headers.get());
  }
  std::array<char, CURL_ERROR_SIZE> error{};
  curl_easy_setopt(c, CURLOPT_ERRORBUFFER, error.data());

  const auto start = std::chrono::steady_clock::now();
  const CURLcode code = curl_easy_perform(c);
  const auto took = std::chrono::steady_clock::now() - start;
  long status = 0;
  curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &status);
  if (sink.too_big) {
    return std::unexpected(core::Error(fmt::format("téléchargement refusé : plus de {} octets", sink.max_bytes)));
  }
  if (sink.write_error) return std::unexpected(*sink.write_error);
  if (code == CURLE_OK && (status == 403 || status == 429)) {
    return std::unexpected(
        core::Error(std::string(config::tr("GitHub limite les requêtes : réessayez dans une heure"))));
  }
  if (code == CURLE_OK && status == 404) {
    return std::unexpected(core::Error(std::string(config::tr("aucune version publiée"))));
  }
  if (code == CURLE_OK && (status < 200 || status >= 300)) {
    return std::unexpected(core::Error(
        config::format_named(config::tr("réseau : {error}"), {{"error", fmt::format("statut HTTP {}", status)}})));
  }
  if (code != CURLE_OK) {
    // The whole time given was spent. curl times it on a clock of its own
    // (the raw monotonic one), which may end it a hair before ours reads it.
    if (code == CURLE_OPERATION_TIMEDOUT && total_seconds > 0 &&
        took + std::chrono::milliseconds(100) >= std::chrono::seconds(total_seconds)) {
      return std::unexpected(core::Error(std::string(config::tr("pas de réponse du réseau"))));
    }
    const std::string text = error[0] != '\0' ? std::string(error.data()) : curl_easy_strerror(code);
    if (code == CURLE_RECV_ERROR || code == CURLE_PARTIAL_FILE || code == CURLE_OPERATION_TIMEDOUT) {
      return std::unexpected(
          core::Error(config::format_named(config::tr("téléchargement interrompu : {error}"), {{"error", text}})));
    }
    return std::unexpected(core::Error(config::format_named(config::tr("réseau : {error}"), {{"error", text}})));
  }
  return {};
}

}  // namespace

core::Result<std::string> HttpClient::get_text(const std::string& url, std::uint64_t max_bytes) const {
  std::string body;
  Sink sink;
  sink.max_bytes = max_bytes;
  sink.text = &body;
  if (auto r = transfer(url, ca_file_, stall_seconds, total_seconds, sink); !r) return std::unexpected(r.error());
  return body;
}

core::Result<void> HttpClient::get_file(const std::string& url, const std::filesystem::path& to,
                                        std::uint64_t max_bytes) const {
  auto file = core::AtomicFile::create(to);
  if (!file) return std::unexpected(file.error());
  Sink sink;
  sink.max_bytes = max_bytes;
  sink.file = &*file;
  if (auto r = transfer(url, ca_file_, stall_seconds, total_seconds, sink); !r)
    return r;  // the temporary file goes with `file`
  return file->commit();
}

}  // namespace lumo::platform
