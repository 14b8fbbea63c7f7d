// The relay of online rooms: `lumo-relay --listen ADDR:PORT [--cert F --key F]
// [--max-rooms N] [--threads N]`. It raises its soft limit of open files to the
// hard limit, says how many players that holds, and serves until it receives
// SIGINT or SIGTERM.
#include <charconv>
#include <cstdio>
#include <string>

#include <CLI/CLI.hpp>
#include <fmt/format.h>
#include <signal.h>
#include <sys/resource.h>

#include "platform/relay_server.hpp"

namespace {

using lumo::core::Error;

lumo::core::Result<lumo::platform::RelayConfig> listen_on(const std::string& listen) {
  const auto colon = listen.rfind(':');
  if (colon == std::string::npos)
    return std::unexpected(Error::format("--listen attend ADRESSE:PORT, pas « {} »", listen));
  lumo::platform::RelayConfig config;
  config.address = listen.substr(0, colon);
  if (config.address.starts_with('[') && config.address.ends_with(']'))
    config.address = config.address.substr(1, config.address.size() - 2);
  const std::string port = listen.substr(colon + 1);
  const auto [end, ec] = std::from_chars(port.data(), port.data() + port.size(), config.port);
  if (port.empty() || ec != std::errc() || end != port.data() + port.size())
    return std::unexpected(Error::format("port « {} » illisible", port));
  return config;
}

// What the relay can hold, said at start.
std::string limit_line(const lumo::platform::DescriptorLimit& d, const lumo::platform::RelayServer& server) {
  std::string how;
  if (!d.error.empty())
    how = fmt::format(" (limite non relevée : {})", d.error);
  else if (d.now != d.found)
    how = fmt::format(" (limite relevée de {})", d.found);
  const std::string most = d.now == RLIM_INFINITY ? std::string("sans limite") : fmt::format("{} au plus", d.now);
  return fmt::format(
      "relais : descripteurs {}{} : de quoi tenir {} joueurs en salons de deux, {} en salons de quatre\n", most, how,
      server.players_within(d.now, 2), server.players_within(d.now, 4));
}

}  // namespace

int main(int argc, char** argv) {
  CLI::App app("Relais des salons en ligne de lumo", "lumo-relay");
  std::string listen = "127.0.0.1:9000";
  std::string cert;
  std::string key;
  std::size_t max_rooms = lumo::platform::RelayConfig{}.max_rooms;
  std::size_t threads = 0;
  bool print_port = false;
  app.add_option("--listen", listen, "Adresse et port d'écoute (port 0 : choisi par le système)")
      ->option_text("ADRESSE:PORT");
  app.add_option("--cert", cert, "Chaîne de certificats du serveur, en PEM (wss)")->option_text("FICHIER");
  app.add_option("--key", key, "Clé privée du serveur, en PEM (wss)")->option_text("FICHIER");
  app.add_option("--max-rooms", max_rooms, "Nombre de salons ouverts au plus");
  app.add_option("--threads", threads, "Fils qui servent les liens (0 : un par cœur)");
  app.add_flag("--print-port", print_port, "Écrit le port d'écoute sur la sortie standard");
  try {
    app.parse(argc, argv);
  } catch (const CLI::CallForHelp&) {
    std::fputs(app.help().c_str(), stdout);
    return 0;
  } catch (const CLI::ParseError& e) {
    std::fputs(fmt::format("{}\n\n{}", e.what(), app.help()).c_str(), stderr);
    return 2;
  }
  auto config = listen_on(listen);
  if (!config) {
    std::fputs(lumo::core::error_report(config.error()).c_str(), stderr);
    return 2;
  }
  if (!cert.empty()) config->cert_file = cert;
  if (!key.empty()) config->key_file = key;
  config->max_rooms = max_rooms;
  config->threads = threads;

  // The signals are waited for on this thread; the relay's own thread never sees them.
  sigset_t stop;
  sigemptyset(&stop);
  sigaddset(&stop, SIGINT);
  sigaddset(&stop, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &stop, nullptr);
  signal(SIGPIPE, SIG_IGN);

  // Every link holds a descriptor: the relay takes all the system lets it have.
  const auto descriptors = lumo::platform::raise_descriptor_limit();
  auto server = lumo::platform::RelayServer::start(*config);
  if (!server) {
    std::fputs(lumo::core::error_report(server.error()).c_str(), stderr);
    return 1;
  }
  std::fputs(limit_line(descriptors, **server).c_str(), stderr);
  if (print_port) {
    std::fputs(fmt::format("{}\n", (*server)->port()).c_str(), stdout);
    std::fflush(stdout);
  }
  int signal_number = 0;
  sigwait(&stop, &signal_number);
  return 0;
}
