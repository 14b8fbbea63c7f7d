/*
 * Holds the text side of the relay link: it chooses and splits the relay address, cleans up room
 * codes, and builds and reads the control messages. Builders go through object_text, which writes
 * one compact object with the kind under `t`. On the way in, parse_control yields a value,
 * message_kind names it, and refusal_text turns an unexpected reply into words for the player.
 */
#include "runtime/net/relay.hpp"

#include <algorithm>
#include <charconv>
#include <utility>
#include <vector>

#include "core/json_write.hpp"

namespace lumo::net {

namespace json = core::json;

std::string relay_url(std::optional<std::string_view> env, std::string_view setting) {
  if (env && !env->empty()) return std::string(*env);
  return std::string(setting);
}

std::string shown_relay_url(std::string_view url) {
  std::string shown(url);
  const auto scheme = shown.find("://");
  if (scheme == std::string::npos) return shown;
  const auto start = scheme + 3;
  const auto end = std::min(shown.find('/', start), shown.size());
  const auto at = shown.find_last_of('@', end);
  // Both bounds matter: an '@' in the path belongs to the path and has to stay.
  if (at != std::string::npos && at >= start && at < end) shown.erase(start, at + 1 - start);
  return shown;
}

// Cuts the address from left to right: scheme, then path, then user part, and last host and port.
// Each step relies on the earlier ones having removed their piece, and the first unreadable piece
// ends the parse with an error.
core::Result<RelayUrl> parse_relay_url(std::string_view url) {
  RelayUrl out;
  const auto sep = url.find("://");
  if (sep == std::string_view::npos || sep == 0)
    return std::unexpected(core::Error::format("adresse de relais sans schéma : « {} »", url));
  out.scheme = std::string(url.substr(0, sep));
  // The comparison is exact, so "WSS" does not turn TLS on.
  out.tls = out.scheme == "wss";
  std::string_view rest = url.substr(sep + 3);
  const auto slash = rest.find('/');
  std::string_view authority = rest.substr(0, slash);
  out.target = slash == std::string_view::npos ? "/" : std::string(rest.substr(slash));
  // The last '@' ends the user part, which is dropped and not kept in the result.
  if (const auto at = authority.rfind('@'); at != std::string_view::npos) authority.remove_prefix(at + 1);
  std::string_view host = authority;
  std::string_view port;
  // An IPv6 literal has colons of its own, so the port is looked for only after the closing
  // bracket: "[::1]:8080" gives host "::1" and port 8080. Anything but a colon after the bracket
  // is refused.
  if (authority.starts_with('[')) {
    const auto close = authority.find(']');
    if (close == std::string_view::npos)
      return std::unexpected(core::Error::format("adresse de relais illisible : « {} »", url));
    host = authority.substr(0, close + 1);
    if (close + 1 < authority.size()) {
      if (authority[close + 1] != ':')
        return std::unexpected(core::Error::format("adresse de relais illisible : « {} »", url));
      port = authority.substr(close + 2);
    }
  } else if (const auto colon = authority.rfind(':'); colon != std::string_view::npos) {
    host = authority.substr(0, colon);
    port = authority.substr(colon + 1);
  }
  while (host.starts_with('[')) host.remove_prefix(1);
  while (host.ends_with(']')) host.remove_suffix(1);
  if (host.empty()) return std::unexpected(core::Error("adresse sans hôte"));
  out.host = std::string(host);
  // "host" and "host:" both end up here with an empty port and take the default.
  if (port.empty()) {
    out.port = out.tls ? 443 : 80;
  } else {
    // The whole text must be a number that fits 16 bits: "80a", "70000" and "0" are all refused.
    const auto [end, ec] = std::from_chars(port.data(), port.data() + port.size(), out.port);
    if (ec != std::errc() || end != port.data() + port.size() || out.port == 0)
      return std::unexpected(core::Error::format("port de relais illisible : « {} »", port));
  }
  return out;
}

// Drops everything that is not an ASCII letter or digit, so "ab-2 3" becomes "AB23". Neither the
// length nor CODE_ALPHABET is checked here.
std::string normalize_code(std::string_view code) {
  std::string out;
  for (const char c : code) {
    if (c >= 'a' && c <= 'z')
      out += static_cast<char>(c - 'a' + 'A');
    else if ((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))
      out += c;
  }
  return out;
}

std::string format_room_code(std::string_view code) {
  // Normalizing first lets a code that already has its dash pass through unchanged.
  std::string n = normalize_code(code);
  if (n.size() == CODE_LENGTH) return n.substr(0, 3) + "-" + n.substr(3);
  return n;
}

std::string_view message_kind(const json::Value& v) { return string_member(v, "t"); }

// The view points into `v`, so it must not outlive that value. A value that is no object gives an
// empty view too, so callers need no check of their own.
std::string_view string_member(const json::Value& v, std::string_view key) {
  if (v.kind != json::Value::Kind::Object) return {};
  const json::Value* m = v.find(key);
  if (!m || m->kind != json::Value::Kind::String) return {};
  return m->text;
}

// A missing, non-string or unfamiliar reason falls through to RELAY_DOWN. The words compared here
// are the ones the other side must pass to refusal_message.
std::string_view refusal_text(const json::Value& reply) {
  const std::string_view reason = string_member(reply, "reason");
  if (reason == "full") return "Ce salon est plein.";
  if (reason == "busy") return "Trop d'essais : réessayez dans une minute.";
  if (reason == "unknown") return "Aucun salon n'a ce code.";
  if (reason == "version") return "Ce salon a une autre version du jeu.";
  return RELAY_DOWN;
}

namespace {

// Kind and text are set together, since string_member looks at the kind before it reads the text.
json::Value text_value(std::string_view s) {
  json::Value v;
  v.kind = json::Value::Kind::String;
  v.text = std::string(s);
  return v;
}

json::Value number_value(std::uint64_t n) {
  json::Value v;
  v.kind = json::Value::Kind::Unsigned;
  v.unsigned_value = n;
  return v;
}

// A compact object; `members` are given in alphabetical order.
std::string object_text(std::vector<std::pair<std::string_view, json::Value>> members) {
  json::Value o;
  o.kind = json::Value::Kind::Object;
  for (auto& [k, v] : members) o.members.push_back(json::Member{std::string(k), {}, std::move(v)});
  return json::to_text(o, json::Writer::Style::Compact);
}

}  // namespace

std::string open_message(std::string_view room_name) {
  // join_message writes the same version number; the two literals have to change together.
  return object_text({{"name", text_value(room_name)}, {"t", text_value("open")}, {"version", number_value(4)}});
}

// `slot` can be any JSON value; json::tree puts its keys in byte order, in keeping with the sorted
// keys around it.
std::string accept_message(std::string_view code, std::string_view secret, const json::Value& slot) {
  return object_text({{"code", text_value(code)},
                      {"secret", text_value(secret)},
                      {"slot", json::tree(slot)},
                      {"t", text_value("accept")}});
}

// The code goes out normalized, so "abc-234" as typed is sent as "ABC234".
std::string join_message(std::string_view typed_code) {
  return object_text(
      {{"code", text_value(normalize_code(typed_code))}, {"t", text_value("join")}, {"version", number_value(4)}});
}

std::string opened_message(std::string_view code, std::string_view secret) {
  return object_text({{"code", text_value(code)}, {"secret", text_value(secret)}, {"t", text_value("opened")}});
}

std::string guest_message(std::uint64_t slot) {
  return object_text({{"slot", number_value(slot)}, {"t", text_value("guest")}});
}

std::string linked_message() { return object_text({{"t", text_value("linked")}}); }

std::string refusal_message(std::string_view reason) {
  return object_text({{"reason", text_value(reason)}, {"t", text_value("refused")}});
}

core::Result<json::Value> parse_control(std::string_view text) {
  // The size is tested before parsing, so an oversized text never reaches the parser. Exactly
  // MAX_RELAY_CONTROL bytes still pass.
  if (text.size() > MAX_RELAY_CONTROL)
    return std::unexpected(core::Error::format("relais : message de contrôle de {} octets refusé", text.size()));
  auto v = json::parse(text);
  if (!v) return std::unexpected(std::move(v).error().context("relais : message de contrôle illisible"));
  // Any valid JSON is accepted, even a bare number; message_kind then returns an empty kind for
  // it.
  return v;
}

}  // namespace lumo::net
