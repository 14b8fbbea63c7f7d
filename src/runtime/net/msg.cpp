/*
 * Turns room messages into length-prefixed JSON frames and back. Sending goes from `encode_frame`
 * through `msg_json` to `write_msg`, which picks the layout by variant. Receiving goes from
 * `FrameReader`, which cuts whole bodies out of the stream, to `parse_msg`, which tries a fast
 * reading and, if that fails, a second one whose errors name the place. Writer and readers must
 * agree on keys and nesting. The functions at the end bound looks, names and floats.
 */
#include "runtime/net/msg.hpp"

#include <algorithm>
#include <cmath>
#include <functional>
#include <initializer_list>
#include <limits>
#include <utility>

#include "core/json_pull.hpp"
#include "core/json_write.hpp"
#include "core/try.hpp"

namespace lumo::net {

namespace {

// Indexed by `Msg::index()` in `msg_name`, so the order must be that of the `Msg` alternatives:
// `msg::Left` is alternative 4 and gives "Left".
constexpr std::array<std::string_view, 10> NAMES = {"Hello",    "Welcome", "Refused", "Joined", "Left",
                                                    "Presence", "Look",    "World",   "Share",  "Closed"};

core::Error refused_length(std::size_t n) { return core::Error::format("message de {} octets refusé", n); }

core::Error wire_error(const core::Error& e) { return core::Error::format("message réseau : {}", e.to_string()); }

// An upper bound of the values a JSON text holds: every value but the first
// follows one of "[{,:" outside a string. Counted before any tree is built.
bool within_node_limit(std::string_view text) {
  // Starts at 1 for the first value. `[0,0]` counts 3, which is exact; `{"a":1}` also counts 3
  // though it holds 2 values, so a text somewhat below the limit may be refused, but none above it
  // passes.
  std::size_t nodes = 1;
  bool in_string = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (in_string) {
      // The character after a backslash is passed over, so an escaped quote does not end the
      // string.
      if (c == '\\')
        ++i;
      else if (c == '"')
        in_string = false;
    } else if (c == '"') {
      in_string = true;
    } else if (c == '[' || c == '{' || c == ',' || c == ':') {
      if (++nodes > MAX_MSG_NODES) return false;
    }
  }
  return true;
}

// A number that an f32 field can hold: the reader would otherwise turn it into an infinity.
core::Result<void> check_f32(const json::Value& v) {
  using K = json::Value::Kind;
  double d = 0;
  if (v.kind == K::Float)
    d = v.float_value;
  else if (v.kind == K::Unsigned)
    d = static_cast<double>(v.unsigned_value);
  else if (v.kind == K::Signed)
    d = static_cast<double>(v.signed_value);
  else
    return {};  // the record's reader names the wrong type
  // 1e39 is finite as a double but infinite as a float, so it is refused here with its position;
  // 1e38 passes.
  if (!std::isfinite(json::detail::narrow(d)))
    return std::unexpected(json::error_at(fmt::format("nombre {} hors des limites d'un f32", d), v.pos));
  return {};
}

// Checks the members that end in f32 fields before `json::read` fills the record. A value of the
// wrong kind passes the checks and is left to `json::read`. A new float field in `Presence` must
// be added here by its key.
core::Result<Presence> read_presence(const json::Value& v) {
  if (v.kind == json::Value::Kind::Object) {
    for (const json::Member& m : v.members) {
      if (m.key == "facing" || m.key == "teleport") LUMO_TRY(check_f32(m.value));
      if (m.key == "pos" && m.value.kind == json::Value::Kind::Array)
        for (const json::Value& x : m.value.items) LUMO_TRY(check_f32(x));
    }
  }
  Presence p;
  LUMO_TRY(json::read(v, p));
  return p;
}

// One member of a hand-read record: its key, whether it must be present, and how it is taken.
struct Slot {
  std::string_view key;
  bool required;
  std::function<core::Result<void>(json::Value&)> take;
};

// Binds an object's members to slots with the record rules: unknown keys
// skipped, a repeated key an error, a missing required key an error.
core::Result<void> bind(json::Value& v, std::string_view type, std::initializer_list<Slot> slots) {
  if (v.kind != json::Value::Kind::Object)
    return std::unexpected(json::invalid_type(v, fmt::format("struct {}", type)));
  // One flag for each slot, by position. The records in this file bind three slots at most; one
  // with more than four needs a larger array.
  std::array<bool, 4> seen{};
  for (json::Member& m : v.members) {
    std::size_t i = 0;
    for (const Slot& s : slots) {
      if (s.key == m.key) break;
      ++i;
    }
    if (i == slots.size()) continue;
    if (seen[i]) return std::unexpected(json::detail::duplicate_field(m));
    seen[i] = true;
    // `take` may move the value out, so the object must not be read again after binding.
    LUMO_TRY(std::data(slots)[i].take(m.value));
  }
  std::size_t i = 0;
  for (const Slot& s : slots) {
    if (s.required && !seen[i]) return std::unexpected(json::detail::missing_field(s.key, v));
    ++i;
  }
  return {};
}

template <typename T>
Slot typed(std::string_view key, T& out) {
  // The slot refers to `out` and must not outlive it; the slots made here last as long as their
  // `bind` call.
  return Slot{key, true, [&out](const json::Value& v) { return json::read(v, out); }};
}

Slot tree(std::string_view key, json::Value& out) {
  // The value is taken over: a world or a share body is not copied.
  return Slot{key, true, [&out](json::Value& v) -> core::Result<void> {
                out = json::tree(std::move(v));
                return {};
              }};
}

// A value carried as its text: the compact text its tree writes.
Slot text(std::string_view key, std::string& out) {
  // Going through the tree gives one fixed form: `{"b":1, "a":2}` becomes `{"a":2,"b":1}`. A body
  // taken by `quick_share` keeps its own spelling instead.
  return Slot{key, true, [&out](const json::Value& v) -> core::Result<void> {
                json::Writer w(json::Writer::Style::Compact);
                json::write_value(w, json::tree(v));
                out = w.take();
                return {};
              }};
}

core::Result<Player> read_player(json::Value& v) {
  Player p;
  LUMO_TRY(bind(v, "Player", {typed("id", p.id), typed("name", p.name), tree("look", p.look)}));
  return p;
}

// Chooses the record by `name` and fills it from `data`, which is used up where a slot takes a
// tree. `at` is the place of the name, for the unknown-variant error.
core::Result<Msg> read_body(std::string_view name, json::Value& data, const json::Value& whole, json::Pos at) {
  if (name == "Hello") {
    msg::Hello m;
    LUMO_TRY(bind(data, "Hello", {typed("version", m.version), typed("name", m.name), tree("look", m.look)}));
    return m;
  }
  if (name == "Welcome") {
    msg::Welcome m;
    LUMO_TRY(bind(data, "Welcome",
                  {typed("id", m.id), Slot{"players", true, [&m](json::Value& list) -> core::Result<void> {
                                             if (list.kind != json::Value::Kind::Array)
                                               return std::unexpected(json::invalid_type(list, "a sequence"));
                                             m.players.reserve(list.items.size());  // backed by parsed values
                                             for (json::Value& p : list.items) {
                                               // The first player that cannot be read fails the
                                               // whole `Welcome`; no partial list is returned.
                                               LUMO_TRY_ASSIGN(Player player, read_player(p));
                                               m.players.push_back(std::move(player));
                                             }
                                             return {};
                                           }}}));
    return m;
  }
  if (name == "Refused") {
    msg::Refused m;
    LUMO_TRY(bind(data, "Refused", {typed("reason", m.reason)}));
    return m;
  }
  if (name == "Joined") {
    // The player is the payload itself, with no inner `player` key:
    // `{"Joined":{"id":2,"name":"A","look":null}}`.
    LUMO_TRY_ASSIGN(Player p, read_player(data));
    return msg::Joined{std::move(p)};
  }
  if (name == "Left") {
    msg::Left m;
    LUMO_TRY(bind(data, "Left", {typed("id", m.id)}));
    return m;
  }
  if (name == "Presence") {
    msg::Presence m;
    LUMO_TRY(bind(data, "Presence",
                  {typed("id", m.id), Slot{"presence", true, [&m](const json::Value& p) -> core::Result<void> {
                                             LUMO_TRY_ASSIGN(m.presence, read_presence(p));
                                             return {};
                                           }}}));
    return m;
  }
  if (name == "Look") {
    msg::Look m;
    LUMO_TRY(bind(data, "Look", {typed("id", m.id), tree("look", m.look)}));
    return m;
  }
  if (name == "World") {
    msg::World m;
    LUMO_TRY(bind(data, "World", {tree("world", m.world)}));
    return m;
  }
  if (name == "Share") {
    msg::Share m;
    LUMO_TRY(bind(data, "Share", {typed("from", m.from), text("body", m.body)}));
    return m;
  }
  if (name == "Closed") {
    // `{"Closed":null}` is accepted beside the bare string that `write_msg` writes.
    if (data.kind != json::Value::Kind::Null) return std::unexpected(json::invalid_type(data, "unit variant"));
    return msg::Closed{};
  }
  (void)whole;
  return std::unexpected(json::error_at(
      fmt::format("unknown variant `{}`, expected {}", name, json::one_of(std::span<const std::string_view>(NAMES))),
      at));
}

// A message is either the bare string "Closed" or an object with exactly one member, whose key
// names the variant. Another variant's name as a bare string, such as "Left", is a type error, not
// an unknown name.
core::Result<Msg> read_msg_value(json::Value& v) {
  if (v.kind == json::Value::Kind::String) {
    if (v.text == "Closed") return msg::Closed{};
    if (std::find(NAMES.begin(), NAMES.end(), v.text) != NAMES.end())
      return std::unexpected(json::invalid_type(v, fmt::format("{} variant", v.text)));
    return std::unexpected(json::error_at(fmt::format("unknown variant `{}`, expected {}", v.text,
                                                      json::one_of(std::span<const std::string_view>(NAMES))),
                                          v.pos));
  }
  if (v.kind != json::Value::Kind::Object || v.members.size() != 1)
    return std::unexpected(json::invalid_type(v, "enum Msg"));
  json::Member& m = v.members[0];
  return read_body(m.key, m.value, v, m.key_pos);
}

void write_player(json::Writer& w, const Player& p) {
  w.begin_object();
  w.plain_key("id");
  w.integer(std::uint64_t{p.id});
  w.plain_key("name");
  w.string(p.name);
  w.plain_key("look");
  json::write_value(w, p.look);
  w.end_object();
}

// {"Name":{ ... }} around the fields written by `body`.
template <typename F>
void variant(json::Writer& w, std::string_view name, F&& body) {
  w.begin_object();
  w.plain_key(name);
  w.begin_object();
  body();
  w.end_object();
  w.end_object();
}

void write_msg(json::Writer& w, const Msg& m) {
  std::visit(
      [&](const auto& alt) {
        using A = std::decay_t<decltype(alt)>;
        if constexpr (std::is_same_v<A, msg::Hello>) {
          variant(w, "Hello", [&] {
            w.plain_key("version");
            w.integer(std::uint64_t{alt.version});
            w.plain_key("name");
            w.string(alt.name);
            w.plain_key("look");
            json::write_value(w, alt.look);
          });
        } else if constexpr (std::is_same_v<A, msg::Welcome>) {
          variant(w, "Welcome", [&] {
            w.plain_key("id");
            w.integer(std::uint64_t{alt.id});
            w.plain_key("players");
            w.begin_array();
            for (const Player& p : alt.players) write_player(w, p);
            w.end_array();
          });
        } else if constexpr (std::is_same_v<A, msg::Refused>) {
          variant(w, "Refused", [&] {
            w.plain_key("reason");
            w.string(alt.reason);
          });
        } else if constexpr (std::is_same_v<A, msg::Joined>) {
          // `variant` would add a second pair of braces, which `read_player` does not expect here.
          w.begin_object();
          w.plain_key("Joined");
          write_player(w, alt.player);
          w.end_object();
        } else if constexpr (std::is_same_v<A, msg::Left>) {
          variant(w, "Left", [&] {
            w.plain_key("id");
            w.integer(std::uint64_t{alt.id});
          });
        } else if constexpr (std::is_same_v<A, msg::Presence>) {
          variant(w, "Presence", [&] {
            w.plain_key("id");
            w.integer(std::uint64_t{alt.id});
            w.plain_key("presence");
            json::write(w, alt.presence);
          });
        } else if constexpr (std::is_same_v<A, msg::Look>) {
          variant(w, "Look", [&] {
            w.plain_key("id");
            w.integer(std::uint64_t{alt.id});
            w.plain_key("look");
            json::write_value(w, alt.look);
          });
        } else if constexpr (std::is_same_v<A, msg::World>) {
          variant(w, "World", [&] {
            w.plain_key("world");
            json::write_value(w, alt.world);
          });
        } else if constexpr (std::is_same_v<A, msg::Share>) {
          variant(w, "Share", [&] {
            w.plain_key("from");
            w.integer(std::uint64_t{alt.from});
            w.plain_key("body");
            // The body is already JSON and goes in as it stands; an empty one would leave the key
            // without a value, so `null` is written.
            w.json_text(alt.body.empty() ? std::string_view("null") : std::string_view(alt.body));
          });
        } else {
          // This branch takes whatever no branch above names. A new alternative needs its own
          // branch, or it would be sent as "Closed".
          w.string("Closed");
        }
      },
      m);
}

// Counts nested arrays and objects: a number is 0, `[1]` is 1, `[[1]]` is 2. `limit` bounds the
// recursion: at 0 the value counts as 1 without a look inside, so for a very deep tree the result
// is a number past the limit, not the true depth.
std::size_t depth_of(const json::Value& v, std::size_t limit) {
  if (limit == 0) return 1;
  std::size_t deepest = 0;
  for (const json::Value& item : v.items) deepest = std::max(deepest, depth_of(item, limit - 1));
  for (const json::Member& m : v.members) deepest = std::max(deepest, depth_of(m.value, limit - 1));
  const bool container = v.kind == json::Value::Kind::Array || v.kind == json::Value::Kind::Object;
  return deepest + (container ? 1 : 0);
}

// Falls back to 0 when the last value is not finite either, so the result is finite in every case.
float finite_or(float now, float last) { return std::isfinite(now) ? now : (std::isfinite(last) ? last : 0.0f); }

// {"Share":{"from":…,"body":…}} read with its body kept as text; nothing
// when the text is another message or does not read that way.
std::optional<msg::Share> quick_share(std::string_view text) {
  // A failure here returns nothing instead of an error, since `parse_msg` reads the same text
  // again and reports what is wrong. `from` and `body` may come in either order.
  json::detail::Pull in(text);
  std::string scratch;
  std::string_view name;
  if (!in.open('{') || !in.string_view(name, scratch) || name != "Share" || in.peek() != ':') return std::nullopt;
  in.skip();
  msg::Share m;
  bool from = false;
  bool body = false;
  const bool ok = json::detail::pull_object(in, [&](std::string_view key) {
    if (key == "from") {
      if (from) return false;  // a repeated key: the tree reader names it
      from = true;
      return json::detail::pull(in, m.from);
    }
    if (key == "body") {
      if (body) return false;
      body = true;
      std::string_view raw;
      if (!in.raw(raw)) return false;
      m.body.assign(raw);
      return true;
    }
    // An unknown member must still be read, to get past it; its tree is thrown away.
    json::Value skipped;
    return in.value(skipped);
  });
  // The outer object must end right after the record. A second key leads back to the tree reader,
  // which refuses an object with more than one member.
  if (!ok || !from || !body || in.peek() != '}') return std::nullopt;
  in.skip();
  in.close();
  if (!in.at_end()) return std::nullopt;
  return m;
}

}  // namespace

std::string_view msg_name(const Msg& m) { return NAMES[m.index()]; }

std::string msg_json(const Msg& m) {
  json::Writer w(json::Writer::Style::Compact);
  write_msg(w, m);
  return w.take();
}

core::Result<std::string> encode_frame(const Msg& m) {
  const std::string body = msg_json(m);
  // Checked before the size is narrowed to the header's 32 bits.
  if (body.size() > MAX_MSG_LEN) return std::unexpected(refused_length(body.size()));
  std::string frame;
  frame.reserve(body.size() + 4);
  const auto n = static_cast<std::uint32_t>(body.size());
  // Lowest byte first: a body of 300 bytes (0x012C) gets the header 2C 01 00 00, which
  // `frame_length` puts together again.
  for (int shift = 0; shift < 32; shift += 8) frame.push_back(static_cast<char>((n >> shift) & 0xFF));
  frame += body;
  return frame;
}

core::Result<Msg> parse_msg(std::string_view body) {
  if (!within_node_limit(body))
    return std::unexpected(core::Error::format("message réseau : plus de {} valeurs JSON", MAX_MSG_NODES));
  // The quick way first: a shared message's body checked and kept as the
  // text it is, or a tree read straight from the text, without the places
  // that only an error needs. A text that does not read that way is read
  // again through `parse`, whose errors name the place.
  if (auto share = quick_share(body)) return *share;
  {
    // `read_msg_value` may have moved parts out of `quick` before it fails, so this tree is
    // dropped and the second reading starts from the text.
    json::Value quick;
    json::detail::Pull in(body);
    if (in.value(quick) && in.at_end())
      if (auto m = read_msg_value(quick)) return m;
  }
  auto v = json::parse(body);
  if (!v) return std::unexpected(wire_error(v.error()));
  auto m = read_msg_value(*v);
  if (!m) return std::unexpected(wire_error(m.error()));
  return m;
}

core::Result<std::size_t> frame_length(std::span<const std::uint8_t, 4> header) {
  // Each byte is widened before its shift, so the top byte is not shifted into the sign bit of an
  // int.
  const std::size_t n = std::size_t{header[0]} | std::size_t{header[1]} << 8 | std::size_t{header[2]} << 16 |
                        std::size_t{header[3]} << 24;
  if (n > MAX_MSG_LEN) return std::unexpected(refused_length(n));
  return n;
}

void FrameReader::push(std::string_view bytes) {
  if (failed_) return;
  if (start_ > 0 && start_ == buffer_.size()) {
    buffer_.clear();
    start_ = 0;
  }
  buffer_.append(bytes);
}

core::Result<std::optional<std::string>> FrameReader::next() {
  if (failed_) return std::unexpected(*failed_);
  if (pending() < 4) return std::nullopt;
  std::array<std::uint8_t, 4> header{};
  for (std::size_t i = 0; i < 4; ++i) header[i] = static_cast<std::uint8_t>(buffer_[start_ + i]);
  auto n = frame_length(header);
  if (!n) {
    // The error is kept because a refused length leaves the start of the next frame unknown: later
    // calls return it again and `push` ignores new bytes.
    failed_ = n.error();
    buffer_.clear();
    start_ = 0;
    return std::unexpected(*failed_);
  }
  // The header stays in the buffer and is decoded again on the next call. The subtraction cannot
  // wrap, since fewer than 4 bytes returned above.
  if (pending() - 4 < *n) return std::nullopt;
  std::string body = buffer_.substr(start_ + 4, *n);
  // With 100 bytes held, a 20-byte body moves `start_` to 24 and nothing is erased; a 30-byte body
  // after it moves `start_` to 58, past half, so 58 bytes are dropped and 42 stay.
  start_ += 4 + *n;
  // The consumed prefix is dropped once it outweighs what is left, so the buffer stays within two frames.
  if (start_ > buffer_.size() / 2) {
    buffer_.erase(0, start_);
    start_ = 0;
  }
  return body;
}

json::Value bounded_look(json::Value look) {
  // The limit is one above the allowed depth, so that 9 levels can be told from 8. Depth is tested
  // first, so a tree that is too deep does not reach the writer.
  if (depth_of(look, MAX_LOOK_DEPTH + 1) > MAX_LOOK_DEPTH) return {};
  json::Writer w(json::Writer::Style::Compact);
  json::write_value(w, look);
  if (w.text().size() > MAX_LOOK_BYTES) return {};
  return look;
}

std::string bounded_name(std::string name) {
  // Names come from JSON, so they are well-formed UTF-8: a character ends where
  // the next byte that is not a continuation byte starts.
  std::size_t chars = 0;
  for (std::size_t i = 0; i < name.size(); ++i) {
    if ((static_cast<unsigned char>(name[i]) & 0xC0) == 0x80) continue;
    // `chars` is the number of characters begun before this one. At the eleventh start the name is
    // cut to the bytes before it: ten two-byte letters stay as 20 bytes, and no character is
    // split.
    if (chars++ == MAX_NAME_CHARS) {
      name.resize(i);
      break;
    }
  }
  return name;
}

// Each float is judged alone: if just `pos[1]` is NaN, it takes `last.pos[1]` and the rest stays
// as in `now`. The floats of the result are finite, so it can serve as `last` in the next call.
Presence finite_presence(const Presence& now, const Presence& last) {
  Presence out = now;
  for (std::size_t i = 0; i < 3; ++i) out.pos[i] = finite_or(now.pos[i], last.pos[i]);
  out.facing = finite_or(now.facing, last.facing);
  out.teleport = finite_or(now.teleport, last.teleport);
  return out;
}

}  // namespace lumo::net
