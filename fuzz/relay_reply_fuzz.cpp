// Any relay address and any replies of a relay, as the game's side reads
// them (the input's parts, cut at zero bytes: the address, the reply to the
// host's "open", then the messages that follow on its control link): the
// address splits or is refused, and never shows a password; a refusal reads
// as one of the player's texts; every "accept" the host answers a "guest"
// with is a control message the relay reads back with the code, the secret
// and the slot it was given.
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "fuzz/support/seeds.hpp"
#include "platform/relay_server.hpp"
#include "runtime/net/relay.hpp"

namespace {

namespace net = lumo::net;
namespace json = lumo::core::json;

constexpr std::array<std::string_view, 5> TEXTS = {"Ce salon est plein.", "Trop d'essais : réessayez dans une minute.",
                                                   "Aucun salon n'a ce code.", "Ce salon a une autre version du jeu.",
                                                   net::RELAY_DOWN};

std::vector<std::vector<std::uint8_t>> seeds() {
  const auto join = [](std::vector<std::string> parts) {
    std::string s;
    for (const auto& p : parts) s += p + '\0';
    return std::vector<std::uint8_t>(s.begin(), s.end());
  };
  return {join({"wss://user:secret@relay.example.org:8443/salons", net::opened_message("k7m2pq", "0123456789abcdef"),
                net::guest_message(3), R"({"t":"guest","slot":{"a":[1,2]}})", R"({"t":"guest"})"}),
          join({"ws://[::1]/", net::refusal_message("full")}),
          join({"ws://127.0.0.1:9000", R"({"t":"refused","reason":7})"})};
}

void check_url(std::string_view text) {
  const std::string shown = net::shown_relay_url(text);
  const auto url = net::parse_relay_url(text);
  if (!url) return;
  if (url->host.empty() || url->port == 0 || !url->target.starts_with('/')) std::abort();
  // What is shown is the same address, without what stands before an "@".
  const auto again = net::parse_relay_url(shown);
  if (!again || again->host != url->host || again->port != url->port || again->target != url->target) std::abort();
  const auto authority = shown.substr(0, shown.find('/', shown.find("://") + 3));
  if (authority.find('@', authority.find("://")) != std::string::npos) std::abort();
}

}  // namespace

LUMO_FUZZ_SEEDS(seeds)

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::vector<std::string_view> parts;
  for (std::string_view rest(reinterpret_cast<const char*>(data), size); !rest.empty();) {
    const auto cut = rest.find('\0');
    parts.push_back(rest.substr(0, cut));
    rest.remove_prefix(cut == std::string_view::npos ? rest.size() : cut + 1);
  }
  if (parts.empty()) return 0;
  check_url(parts[0]);
  if (parts.size() < 2) return 0;

  const auto reply = net::parse_control(parts[1]);
  if (!reply) return 0;  // the player sees that the relay does not answer
  if (std::find(TEXTS.begin(), TEXTS.end(), net::refusal_text(*reply)) == TEXTS.end()) std::abort();
  if (net::message_kind(*reply) != "opened") return 0;
  const std::string code(net::string_member(*reply, "code"));
  const std::string secret(net::string_member(*reply, "secret"));
  const std::string shown = net::format_room_code(code);
  if (shown.size() > code.size() + 1) std::abort();
  for (std::size_t i = 2; i < parts.size(); ++i) {
    const auto v = net::parse_control(parts[i]);
    if (!v || net::message_kind(*v) != "guest") continue;
    const json::Value* slot = v->find("slot");
    const std::string accept = net::accept_message(code, secret, slot ? *slot : json::Value{});
    if (accept.size() > net::MAX_RELAY_CONTROL) continue;  // the relay refuses it as too long
    const auto read = lumo::platform::read_request(accept);
    const auto* a = std::get_if<lumo::platform::relay_request::Accept>(&read);
    if (!a || a->code != code || a->secret != secret) std::abort();
    if (slot && slot->kind == json::Value::Kind::Unsigned && a->slot != slot->unsigned_value) std::abort();
  }
  return 0;
}
