// The HTTPS client against a server of its own on 127.0.0.1, with a
// certificate made for "localhost" when the test starts (no key is committed)
// and trusted only through the client's test constructor.
#include "platform/launcher_http.hpp"

#include <atomic>
#include <chrono>
#include <csignal>
#include <functional>
#include <map>
#include <thread>

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <openssl/ec.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>
#include <sys/socket.h>
#include <unistd.h>

#include "config/language.hpp"
#include "core/file.hpp"
#include "platform/launcher_update.hpp"
#include "support/package_writer.hpp"
#include "support/temp_dir.hpp"

namespace lumo::platform {
namespace {

struct Reply {
  int status = 200;
  std::string headers;
  std::string body;
  bool stall = false;  // sends the headers and half the body, then waits
};

class HttpsServer {
 public:
  explicit HttpsServer(const std::filesystem::path& dir) : cert_path_(dir / "ca.pem") {
    // A client that gives up mid-reply (an untrusted certificate, a size cap)
    // must not end the test process when the server writes on.
    std::signal(SIGPIPE, SIG_IGN);
    make_certificate();
    ctx_ = SSL_CTX_new(TLS_server_method());
    SSL_CTX_use_certificate(ctx_, cert_);
    SSL_CTX_use_PrivateKey(ctx_, key_);
    fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    ::listen(fd_, 8);
    socklen_t len = sizeof addr;
    ::getsockname(fd_, reinterpret_cast<sockaddr*>(&addr), &len);
    port_ = ntohs(addr.sin_port);
    thread_ = std::thread([this] { serve(); });
  }
  ~HttpsServer() {
    stop_ = true;
    ::shutdown(fd_, SHUT_RDWR);
    ::close(fd_);
    thread_.join();
    SSL_CTX_free(ctx_);
    X509_free(cert_);
    EVP_PKEY_free(key_);
  }

  std::string url(std::string_view path, std::string_view host = "localhost") const {
    return fmt::format("https://{}:{}{}", host, port_, path);
  }
  const std::filesystem::path& ca() const { return cert_path_; }
  std::map<std::string, Reply> replies;

 private:
  void make_certificate() {
    key_ = EVP_EC_gen("P-256");
    cert_ = X509_new();
    X509_set_version(cert_, 2);
    ASN1_INTEGER_set(X509_get_serialNumber(cert_), 1);
    X509_gmtime_adj(X509_getm_notBefore(cert_), -60);
    X509_gmtime_adj(X509_getm_notAfter(cert_), 3600);
    X509_set_pubkey(cert_, key_);
    X509_NAME* name = X509_get_subject_name(cert_);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("localhost"), -1, -1,
                               0);
    X509_set_issuer_name(cert_, name);
    X509V3_CTX v3;
    X509V3_set_ctx_nodb(&v3);
    X509V3_set_ctx(&v3, cert_, cert_, nullptr, nullptr, 0);
    for (const auto& [nid, value] :
         {std::pair{NID_subject_alt_name, "DNS:localhost"}, std::pair{NID_basic_constraints, "critical,CA:TRUE"}}) {
      X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &v3, nid, value);
      X509_add_ext(cert_, ext, -1);
      X509_EXTENSION_free(ext);
    }
    X509_sign(cert_, key_, EVP_sha256());
    FILE* f = std::fopen(cert_path_.c_str(), "w");
    PEM_write_X509(f, cert_);
    std::fclose(f);
  }

  void serve() {
    while (!stop_) {
      const int client = ::accept(fd_, nullptr, nullptr);
      if (client < 0) return;
      SSL* ssl = SSL_new(ctx_);
      SSL_set_fd(ssl, client);
      if (SSL_accept(ssl) == 1) answer(ssl);
      SSL_shutdown(ssl);
      SSL_free(ssl);
      ::close(client);
    }
  }

  void answer(SSL* ssl) {
    std::string request;
    std::array<char, 4096> buf{};
    while (request.find("\r\n\r\n") == std::string::npos) {
      const int n = SSL_read(ssl, buf.data(), static_cast<int>(buf.size()));
      if (n <= 0) return;
      request.append(buf.data(), static_cast<std::size_t>(n));
    }
    const auto start = request.find(' ') + 1;
    const std::string path = request.substr(start, request.find(' ', start) - start);
    const auto it = replies.find(path);
    const Reply reply = it != replies.end() ? it->second : Reply{404, "", "absent"};
    const std::string head = fmt::format("HTTP/1.1 {} X\r\nContent-Length: {}\r\nConnection: close\r\n{}\r\n",
                                         reply.status, reply.body.size(), reply.headers);
    SSL_write(ssl, head.data(), static_cast<int>(head.size()));
    const std::size_t sent = reply.stall ? reply.body.size() / 2 : reply.body.size();
    if (sent > 0) SSL_write(ssl, reply.body.data(), static_cast<int>(sent));
    if (reply.stall) std::this_thread::sleep_for(std::chrono::seconds(3));
  }

  std::filesystem::path cert_path_;
  EVP_PKEY* key_ = nullptr;
  X509* cert_ = nullptr;
  SSL_CTX* ctx_ = nullptr;
  int fd_ = -1;
  std::uint16_t port_ = 0;
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

class Http : public ::testing::Test {
 protected:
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
  server.replies["/moved"] = {302, fmt::format("Location: {}\r\n", server.url("/latest")), ""};
  EXPECT_EQ(client.get_text(server.url("/latest")).value(), R"({"tag_name":"v2"})");
  EXPECT_EQ(client.get_text(server.url("/moved")).value(), R"({"tag_name":"v2"})");
  server.replies["/p.zip"] = {200, "", std::string(5000, 'z')};
  ASSERT_TRUE(client.get_file(server.url("/p.zip"), dir / "p.zip"));
  EXPECT_EQ(std::filesystem::file_size(dir / "p.zip"), 5000U);
}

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
  EXPECT_EQ(client.get_text(server.url("/big"), 1000).error().message(), "téléchargement refusé : plus de 1000 octets");
  EXPECT_FALSE(client.get_file(server.url("/big"), dir / "big", 1000));
  EXPECT_FALSE(std::filesystem::exists(dir / "big"));
  EXPECT_TRUE(client.get_text(server.url("/to-http")).error().message().starts_with("réseau : "));
  EXPECT_TRUE(client.get_text(fmt::format("http://localhost:1/x")).error().message().starts_with("réseau : "));
  // The system's authorities do not know the test's certificate; the name must match it.
  EXPECT_TRUE(HttpClient().get_text(server.url("/absent")).error().message().starts_with("réseau : "));
  EXPECT_TRUE(client.get_text(server.url("/absent", "127.0.0.1")).error().message().starts_with("réseau : "));
}

TEST_F(Http, GivesUpAStalledBody) {
  server.replies["/stall"] = {200, "", std::string(100, 's'), true};
  client.stall_seconds = 1;
  const auto r = client.get_text(server.url("/stall"));
  ASSERT_FALSE(r);
  EXPECT_TRUE(r.error().message().starts_with("téléchargement interrompu : ")) << r.error().message();
}

std::string sha256_hex(const std::filesystem::path& file) {
  auto bytes = core::read_file(file).value();
  std::array<unsigned char, EVP_MAX_MD_SIZE> digest{};
  unsigned int length = 0;
  EVP_Digest(bytes.data(), bytes.size(), digest.data(), &length, EVP_sha256(), nullptr);
  std::string hex;
  for (unsigned int i = 0; i < length; ++i) hex += fmt::format("{:02x}", digest[i]);
  return hex;
}

// The whole update over the local server: the check finds build 600, the
// install downloads the package, checks its digest and replaces the program.
TEST_F(Http, ChecksAndInstallsAVerifiedRelease) {
  const auto package = dir / "package.zip";
  test::write_package(package, true, {{"lumo-runtime", "nouveau programme"}});
  auto bytes = core::read_file(package).value();
  const std::string zip(bytes.begin(), bytes.end());
  const std::string name = "lumoport-test-x64.zip";
  server.replies["/latest"] = {
      200, "",
      fmt::format(R"({{"tag_name":"v2.1.0","assets":[{{"name":"version.json","browser_download_url":"{}"}},)"
                  R"({{"name":"{}","browser_download_url":"{}"}}]}})",
                  server.url("/version.json"), name, server.url("/p.zip"))};
  server.replies["/p.zip"] = {200, "", zip};
  const auto game = dir / "jeu";
  ASSERT_TRUE(core::write_file(game / "lumo-runtime", std::string_view("ancien programme")));

  for (const bool genuine : {false, true}) {
    server.replies["/version.json"] = {
        200, "", fmt::format(R"({{"build":600,"sha256":"{}"}})", genuine ? sha256_hex(package) : std::string(64, 'f'))};
    UpdateSetup setup;
    setup.client = client;
    setup.endpoints = {server.url("/latest"), server.url("/")};
    setup.game_dir = game;
    setup.package_name = name;
    const auto jobs = launcher_update_jobs(std::move(setup));
    auto status = std::make_shared<app::SharedUpdateStatus>(app::UpdateStatus{});
    jobs.check("", status);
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
      EXPECT_EQ(std::string(program.begin(), program.end()), "ancien programme");
    }
  }
}

}  // namespace
}  // namespace lumo::platform
