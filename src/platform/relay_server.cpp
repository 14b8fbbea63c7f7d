/*
 * Runs the relay: one thread accepts connections and deals them out in turn to worker threads,
 * each with its own event loop, links and rooms. After the HTTP upgrade, a link's first text
 * message opens a room, joins one or accepts a waiting guest. A join or accept moves the link to
 * the thread that holds the room, so paired links share a thread and hand each other binary
 * messages without a lock. The tables the threads share, rooms by code and counts by address,
 * stand under two mutexes. Each worker's sweep enforces the deadlines.
 */
#include "platform/relay_server.hpp"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <deque>
#include <map>
#include <mutex>
#include <string_view>
#include <thread>
#include <type_traits>
#include <unordered_map>
#include <variant>
#include <vector>

#include <fmt/format.h>
#include <openssl/bio.h>
#include <openssl/crypto.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/rand.h>
#include <openssl/ssl.h>
#include <sys/resource.h>
#include <unistd.h>

#include "core/system_error.hpp"
#include "core/utf8.hpp"
#include "platform/net_asio.hpp"
#include "runtime/net/relay.hpp"

namespace lumo::platform {

namespace {

using tcp = asio::ip::tcp;
using Clock = std::chrono::steady_clock;
namespace json = core::json;

// Bytes queued to one link beyond which it is cut: its reader has stopped.
constexpr std::size_t MAX_LINK_QUEUE = 1 << 20;
// One read, and the bytes one link may read in a row before the others of its thread get a turn.
constexpr std::size_t READ_CHUNK = 64 * 1024;
constexpr std::size_t READ_TURN = 256 * 1024;
// A link's buffer larger than this is let go once empty.
constexpr std::size_t LARGE_BUFFER = 4 * READ_CHUNK;
// A link told to close has this long to take its last bytes and answer.
constexpr auto CLOSE_WAIT = std::chrono::seconds(2);
// Fixed by the WebSocket protocol: with any other value clients refuse the answer to their
// handshake.
constexpr std::string_view WS_GUID = "258EAFA5-E914-47DA-95CA-C5AB0DC85B11";

// WebSocket opcodes.
constexpr std::uint8_t CONTINUATION = 0;
constexpr std::uint8_t TEXT = 1;
constexpr std::uint8_t BINARY = 2;
constexpr std::uint8_t CLOSE = 8;
constexpr std::uint8_t PING = 9;
constexpr std::uint8_t PONG = 10;
// Close codes.
constexpr std::uint16_t PROTOCOL_ERROR = 1002;
constexpr std::uint16_t BAD_DATA = 1007;
constexpr std::uint16_t TOO_BIG = 1009;

// Draws n symbols from the library's random generator. The alphabet must hold between 1 and 256
// symbols: none would divide by zero, and more would leave no byte acceptable.
std::string random_symbols(std::string_view alphabet, std::size_t n) {
  std::string out;
  while (out.size() < n) {
    unsigned char b = 0;
    if (RAND_bytes(&b, 1) != 1) continue;
    // Rejection keeps every symbol equally likely.
    const unsigned limit = 256 - 256 % static_cast<unsigned>(alphabet.size());
    // With 10 symbols the limit is 250, so bytes 250 to 255 are drawn again; with 16 symbols it is
    // 256 and every byte counts.
    if (b < limit) out += alphabet[b % alphabet.size()];
  }
  return out;
}

void log_line(std::string_view text) { std::fputs(fmt::format("relais : {}\n", text).c_str(), stderr); }

// ---------------------------------------------------------------- the upgrade request

char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// Compares without regard to ASCII case, whatever the locale. The sizes are compared first because
// the second text is read over the length of the first.
bool same_letters(std::string_view a, std::string_view b) {
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return lower(x) == lower(y); });
}

std::string_view trimmed(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

// Whether a comma-separated header value holds `token`, in any case.
bool has_token(std::string_view list, std::string_view token) {
  while (!list.empty()) {
    const auto comma = list.find(',');
    // For "keep-alive, Upgrade" the first round tests "keep-alive", the second "Upgrade" without
    // its space. With no comma left, the whole rest is tested.
    if (same_letters(trimmed(list.substr(0, comma)), token)) return true;
    if (comma == std::string_view::npos) break;
    list.remove_prefix(comma + 1);
  }
  return false;
}

// The proof the client checks: SHA-1 over its key and the fixed text, in base64.
std::string accept_key(std::string_view key) {
  const std::string joined = fmt::format("{}{}", key, WS_GUID);
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int size = 0;
  EVP_Digest(joined.data(), joined.size(), digest, &size, EVP_sha1(), nullptr);
  // The 20 bytes of the digest become 28 characters and a closing zero, so 64 bytes are ample.
  unsigned char text[64] = {};
  const int n = EVP_EncodeBlock(text, digest, static_cast<int>(size));
  return std::string(reinterpret_cast<const char*>(text), static_cast<std::size_t>(std::max(n, 0)));
}

}  // namespace

// Judges a request given without its final blank line and builds the full answer. It touches no
// link state, and an empty request gets the 400 answer.
UpgradeAnswer answer_upgrade(std::string_view request) {
  const auto refuse = [](std::string_view status, std::string_view extra = {}) {
    return UpgradeAnswer{false,
                         fmt::format("HTTP/1.1 {}\r\n{}Connection: close\r\nContent-Length: 0\r\n\r\n", status, extra)};
  };
  auto end = request.find("\r\n");
  const std::string_view first = request.substr(0, end);
  // Only the method and the protocol version are tested; whatever path stands between them is
  // accepted.
  if (!first.starts_with("GET ") || !first.ends_with(" HTTP/1.1")) return refuse("400 Bad Request");
  bool upgrade = false;
  bool connection = false;
  std::string_view key;
  std::string_view version;
  while (end != std::string_view::npos) {
    // Steps past the line just read. The name, key and version views all point into the caller's
    // text, which has to stay in place until the answer is built.
    request.remove_prefix(end + 2);
    end = request.find("\r\n");
    const std::string_view line = request.substr(0, end);
    const auto colon = line.find(':');
    if (colon == std::string_view::npos) return refuse("400 Bad Request");
    const std::string_view name = line.substr(0, colon);
    // A header that appears twice counts with its last value, as each one overwrites what was
    // noted before.
    const std::string_view value = trimmed(line.substr(colon + 1));
    if (same_letters(name, "upgrade"))
      upgrade = has_token(value, "websocket");
    else if (same_letters(name, "connection"))
      connection = has_token(value, "upgrade");
    else if (same_letters(name, "sec-websocket-key"))
      key = value;
    else if (same_letters(name, "sec-websocket-version"))
      version = value;
  }
  // Tested before the version, so that the 426 answer, which names the supported version, goes
  // only to a request that is otherwise complete.
  if (!upgrade || !connection || key.empty() || key.size() > 64) return refuse("400 Bad Request");
  if (version != "13") return refuse("426 Upgrade Required", "Sec-WebSocket-Version: 13\r\n");
  return UpgradeAnswer{true, fmt::format("HTTP/1.1 101 Switching Protocols\r\nUpgrade: websocket\r\nConnection: "
                                         "Upgrade\r\nSec-WebSocket-Accept: {}\r\n\r\n",
                                         accept_key(key))};
}

// Returns nothing while the header is incomplete and still within MAX_REQUEST; the caller tries
// again when more bytes have come.
std::optional<UpgradeAnswer> LinkReader::upgrade() {
  const auto blank = in_.find("\r\n\r\n");
  if (blank == std::string::npos && in_.size() <= MAX_REQUEST) return std::nullopt;
  // Too long, ended or not: the empty request makes answer_upgrade produce its 400.
  if (blank == std::string::npos || blank + 4 > MAX_REQUEST) return answer_upgrade({});
  // The blank line is left out on purpose: answer_upgrade would take it for a header without a
  // colon and refuse the request.
  UpgradeAnswer answer = answer_upgrade(std::string_view(in_).substr(0, blank));
  // Bytes behind the header stay in the buffer, since a client's first frames may arrive together
  // with its request.
  in_.erase(0, blank + 4);
  return answer;
}

// Decodes one frame at at_, which moves only once a frame is whole; until then each call starts
// over from the same header. The data returned is a view into in_ or whole_, so it has to be used
// before the reader takes more bytes, compacts or decodes again.
LinkReader::Frame LinkReader::next() {
  using Kind = Frame::Kind;
  Frame f;
  const auto fault = [&](std::uint16_t code) {
    f.kind = Kind::Fault;
    f.fault = code;
    return f;
  };
  const std::size_t avail = in_.size() - at_;
  if (avail < 2) return f;
  const auto* p = reinterpret_cast<const unsigned char*>(in_.data() + at_);
  // The bytes 0x81 0x85, for instance, say: last piece, opcode 1 (text), masked, 5 bytes of
  // payload.
  const bool fin = (p[0] & 0x80) != 0;
  const unsigned rsv = p[0] & 0x70U;
  const auto opcode = static_cast<std::uint8_t>(p[0] & 0x0F);
  const bool masked = (p[1] & 0x80) != 0;
  std::uint64_t len = p[1] & 0x7FU;
  std::size_t head = 2;
  // 126 announces a length in the next two bytes, 127 one in the next eight, high byte first: 126,
  // 0x01, 0x00 means 256.
  if (len == 126) {
    if (avail < 4) return f;
    len = std::uint64_t{p[2]} << 8 | p[3];
    head = 4;
  } else if (len == 127) {
    if (avail < 10) return f;
    len = 0;
    for (std::size_t i = 0; i < 8; ++i) len = len << 8 | p[2 + i];
    head = 10;
  }
  // Only a client's masked frames, no extension bits, known opcodes.
  if (rsv != 0 || !masked) return fault(PROTOCOL_ERROR);
  // Control frames may come between the pieces of a message, so they are checked apart and leave
  // the message's state alone. The protocol allows them no fragments and at most 125 bytes.
  const bool control = opcode >= 8;
  if (control) {
    if (!fin || len > 125 || (opcode != CLOSE && opcode != PING && opcode != PONG)) return fault(PROTOCOL_ERROR);
  } else {
    // One comparison catches both errors: a continuation with no message open, and a new message
    // while one is still open.
    if (opcode > BINARY || (opcode == CONTINUATION) != in_message_) return fault(PROTOCOL_ERROR);
    const std::size_t so_far = in_message_ ? message_.size() : 0;
    // Written as a subtraction because a length of 64 bits could overflow a sum. The pieces so far
    // never exceed the limit, each having passed this test. The header alone is enough to refuse,
    // before the payload arrives.
    if (len > net::MAX_RELAY_MESSAGE - so_far) return fault(TOO_BIG);
  }
  head += 4;  // the masking key, which may not have come yet either
  // Nothing has been changed or consumed up to here, so returning early is harmless.
  if (avail < head || avail - head < len) return f;
  char* payload = in_.data() + at_ + head;
  const unsigned char* key = p + head - 4;
  const auto n = static_cast<std::size_t>(len);
  // Unmasked in place. That must happen once per frame, which holds because incomplete frames
  // returned above and at_ now moves past this one.
  for (std::size_t i = 0; i < n; ++i) payload[i] = static_cast<char>(payload[i] ^ static_cast<char>(key[i & 3]));
  const std::string_view data(payload, n);
  at_ += head + n;

  const auto message = [&](std::uint8_t op, std::string_view text) {
    f.binary = op == BINARY;
    f.data = text;
    // Text is checked when the message is complete, because a character of several bytes may be
    // split between two pieces.
    f.kind = !f.binary && !core::utf8_valid(text) ? Kind::BadText : Kind::Message;
    return f;
  };
  if (opcode == PING) {
    f.kind = Kind::Ping;
    f.data = data;
    return f;
  }
  if (opcode == CLOSE) {
    f.kind = Kind::Close;
    return f;
  }
  if (opcode == PONG) {
    f.kind = Kind::Pong;
    return f;
  }
  // The usual case, a message in one frame, is handed out as a view without being copied.
  if (!in_message_ && fin) return message(opcode, data);
  if (!in_message_) {
    in_message_ = true;
    // The first piece decides whether the message is text or binary; the later ones only carry the
    // continuation opcode.
    message_op_ = opcode;
    message_.assign(data);
  } else {
    message_.append(data);
  }
  if (!fin) {
    f.kind = Kind::Fragment;
    return f;
  }
  in_message_ = false;
  // The finished message moves to a string of its own, so the view returned stays valid while
  // message_ is free for the next one.
  whole_ = std::move(message_);
  message_.clear();
  return message(message_op_, whole_);
}

// Drops consumed bytes and oversized buffers. It invalidates the views that next gave out, so it
// must wait until the frames have been handled.
void LinkReader::compact() {
  if (at_ == in_.size()) {
    in_.clear();
    at_ = 0;
    // Swapping with an empty string gives the memory back; clear alone would keep the capacity.
    if (in_.capacity() > LARGE_BUFFER) std::string().swap(in_);
  } else if (at_ >= READ_CHUNK) {
    // The remainder is moved only after at least READ_CHUNK consumed bytes, so a run of small
    // frames does not shift the buffer each time.
    in_.erase(0, at_);
    at_ = 0;
  }
  if (whole_.capacity() > LARGE_BUFFER) std::string().swap(whole_);
}

// Sorts a control message into one of the request types; text that does not parse or has another
// kind becomes Bad. Whether a room or slot exists is decided later, by the link.
RelayRequest read_request(std::string_view text) {
  auto v = net::parse_control(text);
  if (!v) return relay_request::Bad{};
  const auto kind = net::message_kind(*v);
  if (kind == "open") return relay_request::Open{};
  if (kind == "join") {
    const json::Value* version = v->find("version");
    // A missing version, or one that is not an unsigned number, counts as a wrong one.
    return relay_request::Join{
        net::normalize_code(net::string_member(*v, "code")),
        version && version->kind == json::Value::Kind::Unsigned && version->unsigned_value == net::PROTOCOL_VERSION};
  }
  if (kind == "accept") {
    const json::Value* s = v->find("slot");
    // A missing slot, or one of another type, stays empty, and the link later answers it with
    // "unknown".
    return relay_request::Accept{
        std::string(net::string_member(*v, "code")), std::string(net::string_member(*v, "secret")),
        s && s->kind == json::Value::Kind::Unsigned ? std::optional(s->unsigned_value) : std::nullopt};
  }
  return relay_request::Bad{};
}

namespace {

// ---------------------------------------------------------------- links, rooms and threads

struct Shared;
class Link;

// A room as its thread holds it.
struct Room {
  std::string code;
  std::string secret;
  // The host's link, not owned; leave_room sets it to null when that link starts closing.
  Link* control = nullptr;
  // Raised in join_here and lowered in leave_room, once per joiner; the link that accepts a guest
  // takes no place.
  std::size_t guests = 0;  // pending and paired
  // Joiners by slot number, not owned. Each one takes itself out in leave_room, unless it is
  // accepted or the host leaves first.
  std::unordered_map<std::uint64_t, Link*> pending;
};

// One thread of links: everything of its links and rooms is touched on it only.
struct Worker {
  Worker(Shared& s, std::size_t i) : shared(s), index(i) {}

  Shared& shared;
  std::size_t index;
  asio::io_context io{1};
  // Keeps the loop running while the thread has no link at all.
  asio::executor_work_guard<asio::io_context::executor_type> work = asio::make_work_guard(io);
  asio::steady_timer sweep_timer{io};
  std::vector<std::shared_ptr<Link>> links;
  std::unordered_map<std::string, std::shared_ptr<Room>> rooms;
  // Scratch space for all links of the thread. The raw buffer serves socket reads as well as
  // drain_tls, so bytes read have to be handed to the TLS layer before anything is drained.
  std::unique_ptr<char[]> raw = std::make_unique<char[]>(READ_CHUNK);
  std::unique_ptr<char[]> plain = std::make_unique<char[]>(READ_CHUNK);
  // Counts up for all rooms of the thread and is not reset, so a slot number is not reused; the
  // first one given is 1.
  std::uint64_t next_slot = 0;
  std::thread thread;

  void start_link(tcp::socket socket, asio::ip::address ip);
  void adopt(const std::shared_ptr<Link>& link);
  void forget(Link& link);
  void sweep();
};

// What every thread shares: the settings, which thread holds each open room,
// and the counts per address. Each is touched when a link arrives, names a room
// or ends, never for a forwarded message.
struct Shared {
  explicit Shared(RelayConfig c) : config(std::move(c)) {}

  RelayConfig config;
  SSL_CTX* tls = nullptr;
  std::vector<std::unique_ptr<Worker>> workers;

  std::mutex rooms_mutex;
  // Maps a code to the index of its worker. An entry is made in open_room and leaves when the
  // host's link does.
  std::unordered_map<std::string, std::size_t> room_threads;

  std::mutex addresses_mutex;
  std::map<asio::ip::address, std::size_t> links;
  std::map<asio::ip::address, std::deque<Clock::time_point>> joins;
  std::map<asio::ip::address, std::deque<Clock::time_point>> strikes;

  ~Shared() {
    // The workers go first, since their links still refer to the settings and tables of this
    // object.
    workers.clear();
    if (tls) SSL_CTX_free(tls);
  }

  // A new link from `ip`: false when the address holds its links already or is refused for its strikes.
  bool admit_link(const asio::ip::address& ip) {
    std::lock_guard lock(addresses_mutex);
    if (struck_out(ip, Clock::now())) return false;
    // The count taken here must be given back by exactly one release_link: from the link's end, or
    // from start_link when no link could be made.
    auto& n = links[ip];
    if (n >= config.links_per_ip) return false;
    ++n;
    return true;
  }
  void release_link(const asio::ip::address& ip) {
    std::lock_guard lock(addresses_mutex);
    const auto it = links.find(ip);
    // Entries that fall to zero are removed, so the table does not keep addresses without links.
    if (it != links.end() && --it->second == 0) links.erase(it);
  }
  // Counts a join from `ip`; false when it is one too many this minute.
  bool join_allowed(const asio::ip::address& ip) {
    std::lock_guard lock(addresses_mutex);
    // A sliding window: with a limit of 10, an eleventh join is refused until the oldest is more
    // than a minute old. A refused join is not recorded and so does not extend the wait.
    auto& times = joins[ip];
    const auto now = Clock::now();
    while (!times.empty() && now - times.front() > std::chrono::minutes(1)) times.pop_front();
    if (times.size() >= config.joins_per_minute) return false;
    times.push_back(now);
    return true;
  }
  void strike(const asio::ip::address& ip, std::string_view what) {
    std::lock_guard lock(addresses_mutex);
    const auto now = Clock::now();
    auto& times = strikes[ip];
    times.push_back(now);
    log_line(fmt::format("{} dépasse son débit ({}) : lien coupé", ip.to_string(), what));
    // The equality keeps this to the strike that reaches the limit; further strikes do not repeat
    // the line.
    if (struck_out(ip, now) && times.size() == config.strikes_to_refuse)
      log_line(fmt::format("{} refusé pendant {} s après {} dépassements", ip.to_string(), config.strike_memory.count(),
                           times.size()));
  }
  // Forgets what has aged: joins older than a minute, strikes past their memory.
  void prune() {
    std::lock_guard lock(addresses_mutex);
    const auto now = Clock::now();
    // Times are stored in order, so dropping from the front is enough. Without this pass, an
    // address that does not come back would keep its entry.
    const auto forget_old = [&](auto& by_address, auto age) {
      for (auto it = by_address.begin(); it != by_address.end();) {
        auto& times = it->second;
        while (!times.empty() && now - times.front() > age) times.pop_front();
        it = times.empty() ? by_address.erase(it) : std::next(it);
      }
    };
    forget_old(joins, std::chrono::minutes(1));
    forget_old(strikes, config.strike_memory);
  }

  std::optional<std::size_t> room_thread(const std::string& code) {
    std::lock_guard lock(rooms_mutex);
    const auto it = room_threads.find(code);
    // The answer can be out of date by the time the link reaches that thread, which is why
    // join_here and accept_here look the room up again.
    if (it == room_threads.end()) return std::nullopt;
    return it->second;
  }
  void forget_room(const std::string& code) {
    std::lock_guard lock(rooms_mutex);
    room_threads.erase(code);
  }

 private:
  // Under `addresses_mutex`.
  bool struck_out(const asio::ip::address& ip, Clock::time_point now) {
    // Looked up with find, so that asking about an address does not create an entry for it.
    const auto it = strikes.find(ip);
    if (it == strikes.end()) return false;
    while (!it->second.empty() && now - it->second.front() > config.strike_memory) it->second.pop_front();
    // A limit of 0 turns the refusal off.
    return config.strikes_to_refuse > 0 && it->second.size() >= config.strikes_to_refuse;
  }
};

// One WebSocket link, server side, plain or over TLS (through memory BIOs, so
// that all its state moves with it when it changes threads).
class Link : public std::enable_shared_from_this<Link> {
 public:
  // A link moves only forward through these stages. A refused upgrade goes from Request straight
  // to Closing, and a failure can lead to Ended from anywhere.
  enum class Stage { Request, Open, Closing, Ended };
  // The first control message settles the role: Control for a host, Pending and then Paired for a
  // joiner, Paired at once for a link that accepts a guest.
  enum class Role { New, Control, Pending, Paired };

  Link(Worker& w, tcp::socket s, asio::ip::address counted, SSL* tls)
      : worker(&w), socket(std::move(s)), ip(std::move(counted)), ssl(tls) {
    const auto now = Clock::now();
    const auto& c = w.shared.config;
    // The budgets start full, so a new link may use its whole burst at once.
    byte_tokens = static_cast<double>(c.read_bytes_burst);
    frame_tokens = static_cast<double>(c.read_frames_burst);
    refilled = now;
    heard = now;
    // One limit for the TLS handshake, the upgrade and the first message together: it is replaced
    // only when the link gets a role or starts closing.
    deadline = now + c.first_message_timeout;
  }
  ~Link() {
    // Frees the two memory BIOs as well, as SSL_set_bio gave them to this object.
    if (ssl) SSL_free(ssl);
  }
  Link(const Link&) = delete;
  Link& operator=(const Link&) = delete;

  Worker* worker;
  // Lets forget find the link without a search; SIZE_MAX means that it stands in no list.
  std::size_t listed_at = SIZE_MAX;  // place in the worker's list

  void start() { wait_readable(); }

  // A binary message from the paired peer, read at `read_at`.
  void forward(std::string_view payload, Clock::time_point read_at) {
    // The stamp is taken after queueing, when queued_total marks the message's end, and before the
    // kick, whose accounting may already consume it.
    if (!queue_frame(BINARY, payload)) return;
    if (worker->shared.config.on_forward) stamps.emplace_back(queued_total, read_at);
    kick();
  }
  void send_text(std::string_view text) { send_frame(TEXT, text); }

  // Sends `last` (a text message, when not empty) and a close message, then
  // ends once the other side has taken them.
  void close_after(std::string_view last) {
    if (stage == Stage::Ended || stage == Stage::Closing) return;
    // The frames have to be queued while the stage is still Open, as queue_frame refuses them
    // afterwards. Before the upgrade there is no WebSocket to send them on.
    if (stage == Stage::Open) {
      if (!last.empty()) send_frame(TEXT, last);
      send_frame(CLOSE, {});
    }
    begin_closing();
  }

  // Ends at once.
  void cut() { end(); }

  // Deadlines, from the thread's sweep.
  void check(Clock::time_point now) {
    if (stage == Stage::Ended) return;
    // A link that waits for its last write before changing threads is held to its deadline only;
    // it gets no ping.
    if (moving) {
      if (now >= deadline) cut();
      return;
    }
    const auto idle = worker->shared.config.idle_timeout;
    if (now >= deadline) {
      // A joiner whom the host did not accept in time is told so. Other links past their deadline
      // are cut without a message, closing ones included.
      if (stage == Stage::Open && role == Role::Pending)
        close_after(net::refusal_message("timeout"));
      else
        cut();
    } else if (stage == Stage::Open && now - heard >= idle) {
      cut();
    } else if (stage == Stage::Open && !pinged && now - heard >= idle / 2) {
      // With an idle time of 60 s, the ping goes out after 30 s of silence and the cut follows at
      // 60 s. The mark stops later sweeps from pinging again; any frame received clears it.
      pinged = true;
      send_frame(PING, {});
    }
  }

 private:
  // ---- reading

  void wait_readable() {
    // Waits for readiness only, so an idle link ties up no read buffer. The captured pointer keeps
    // the link alive until the handler has run.
    socket->async_wait(tcp::socket::wait_read, [self = shared_from_this()](const boost::system::error_code& ec) {
      if (self->stage == Stage::Ended) return;
      if (ec) return self->end();
      self->read_now();
    });
  }

  void read_now() {
    const auto now = Clock::now();
    refill(now);
    std::size_t turn = 0;
    // Reads until the system has nothing more, the link ends or moves, or its turn is over.
    while (stage != Stage::Ended && !moving) {
      boost::system::error_code ec;
      const std::size_t n = socket->read_some(asio::buffer(worker->raw.get(), READ_CHUNK), ec);
      if (ec == asio::error::would_block || ec == asio::error::try_again) return wait_readable();
      if (ec) return end();
      byte_tokens -= static_cast<double>(n);
      // Bytes are charged before they are looked at; a chunk that overdraws the budget is dropped
      // and ends the link.
      if (byte_tokens < 0) return over_budget("octets");
      take(worker->raw.get(), n, now);
      turn += n;
      if (turn >= READ_TURN && stage != Stage::Ended && !moving) {
        // Goes to the back of the thread's queue, so other links run in between. The state is
        // tested again because the link may have ended meanwhile.
        asio::post(worker->io, [self = shared_from_this()] {
          if (self->stage != Stage::Ended && !self->moving) self->read_now();
        });
        return;
      }
    }
    // The first message named a room of another thread: nothing here touches the link after this.
    if (stage != Stage::Ended && moving && !writing) finish_move();
  }

  // Adds what the elapsed time has earned, capped at the burst: at 1000 bytes per second, half a
  // second gives 500.
  void refill(Clock::time_point now) {
    const auto& c = worker->shared.config;
    const double dt = std::chrono::duration<double>(now - refilled).count();
    refilled = now;
    byte_tokens =
        std::min(static_cast<double>(c.read_bytes_burst), byte_tokens + dt * static_cast<double>(c.read_bytes_per_s));
    frame_tokens = std::min(static_cast<double>(c.read_frames_burst),
                            frame_tokens + dt * static_cast<double>(c.read_frames_per_s));
  }

  void over_budget(std::string_view what) {
    // The strike outlives the link, so an address that reconnects and overdraws again approaches
    // its refusal.
    worker->shared.strike(ip, what);
    cut();
  }

  // Raw bytes from the socket.
  void take(const char* data, std::size_t n, Clock::time_point now) {
    if (!ssl) {
      if (stage == Stage::Closing) return;  // what comes after a close is not read
      reader.append(std::string_view(data, n));
      return parse(now);
    }
    // The encrypted bytes go into the memory BIO, from which the TLS calls below read; the library
    // does not touch the socket itself.
    BIO_write(SSL_get_rbio(ssl), data, static_cast<int>(n));
    if (!SSL_is_init_finished(ssl)) {
      const int r = SSL_do_handshake(ssl);
      // The handshake's output has to be sent on, because the client waits for it before its next
      // step.
      drain_tls();
      if (r <= 0) {
        const int e = SSL_get_error(ssl, r);
        if (e == SSL_ERROR_WANT_READ || e == SSL_ERROR_WANT_WRITE) return kick();
        return end();
      }
    }
    // Empties the TLS layer completely: the next wait watches the socket and would not report data
    // already held inside.
    while (true) {
      const int r = SSL_read(ssl, worker->plain.get(), static_cast<int>(READ_CHUNK));
      if (r > 0) {
        // While closing, records are still decrypted so that the peer's end is noticed, but their
        // content is dropped.
        if (stage != Stage::Closing) reader.append(std::string_view(worker->plain.get(), static_cast<std::size_t>(r)));
        continue;
      }
      const int e = SSL_get_error(ssl, r);
      if (e == SSL_ERROR_WANT_READ) break;
      drain_tls();
      return end();  // the peer's close_notify, or a broken stream
    }
    drain_tls();
    kick();
    parse(now);
  }

  void parse(Clock::time_point now) {
    // After the upgrade control falls through to the loop below, since frames may have come with
    // the request.
    if (stage == Stage::Request) {
      const auto answer = reader.upgrade();
      if (!answer) return;
      // Goes out as plain HTTP text, not as a frame, and is queued before the stage becomes Open.
      queue_plain(answer->text);
      if (!answer->upgraded) return begin_closing();
      stage = Stage::Open;
      kick();
    }
    // Stops as soon as the link is to move. Frames left over stay in the reader, travel with the
    // link and are parsed on the new thread.
    while (stage == Stage::Open && !moving && frame(now)) {
    }
    reader.compact();
  }

  // Takes one whole frame; false when none is whole yet, or the link failed.
  bool frame(Clock::time_point now) {
    using Kind = LinkReader::Frame::Kind;
    const LinkReader::Frame f = reader.next();
    if (f.kind == Kind::None) return false;
    if (f.kind == Kind::Fault) return fail(f.fault);
    // Every decoded frame costs one token, pings and pieces of messages included, so many tiny
    // frames are limited even when their bytes are few.
    frame_tokens -= 1;
    if (frame_tokens < 0) {
      over_budget("trames");
      return false;
    }
    heard = now;
    pinged = false;
    switch (f.kind) {
      // The pong returns the ping's payload, as the protocol asks.
      case Kind::Ping: send_frame(PONG, f.data); break;
      case Kind::Close:
        send_frame(CLOSE, {});
        begin_closing();
        return false;
      case Kind::BadText: return fail(BAD_DATA);
      case Kind::Message:
        if (f.binary) {
          // An unpaired link's bytes go nowhere.
          if (role == Role::Paired && peer) peer->forward(f.data, now);
        } else if (role == Role::New) {
          // Only the first text message is a request. Once the link has a role, further text is
          // read and ignored.
          control(f.data);
        }
        break;
      default: break;  // a pong, a piece of a message
    }
    // The handling above may have closed or ended the link, in which case the loop must stop.
    return stage == Stage::Open;
  }

  // Ends the link with a close message that names the fault.
  bool fail(std::uint16_t code) {
    // The close code goes high byte first: 1009 is 0x03F1 and becomes the bytes 0x03 and 0xF1.
    const char status[2] = {static_cast<char>(code >> 8), static_cast<char>(code & 0xFF)};
    send_frame(CLOSE, std::string_view(status, 2));
    begin_closing();
    return false;
  }

  // ---- rooms

  void control(std::string_view text) {
    std::visit(
        [this](auto&& request) {
          using R = std::decay_t<decltype(request)>;
          if constexpr (std::is_same_v<R, relay_request::Open>)
            open_room();
          else if constexpr (std::is_same_v<R, relay_request::Join>)
            join(std::move(request));
          else if constexpr (std::is_same_v<R, relay_request::Accept>)
            accept(std::move(request));
          else
            close_after(net::refusal_message("bad"));
        },
        read_request(text));
  }

  void open_room() {
    Shared& sh = worker->shared;
    std::string code;
    {
      // The lock spans both the test for a free code and its insertion, so two threads cannot take
      // the same one.
      std::lock_guard lock(sh.rooms_mutex);
      if (sh.room_threads.size() < sh.config.max_rooms) {
        do code = random_symbols(net::CODE_ALPHABET, net::CODE_LENGTH);
        while (sh.room_threads.contains(code));
        sh.room_threads.emplace(code, worker->index);
      }
    }
    // No code was drawn because max_rooms rooms are already open.
    if (code.empty()) return close_after(net::refusal_message("busy"));
    auto r = std::make_shared<Room>();
    r->code = code;
    r->secret = random_symbols("0123456789abcdef", 32);
    // The room belongs to the thread the host's link is on already, so opening one needs no move.
    r->control = this;
    role = Role::Control;
    room = r;
    // From here on only the idle time can end the host's link from the sweep.
    deadline = Clock::time_point::max();
    worker->rooms.emplace(code, r);
    send_text(net::opened_message(code, r->secret));
  }

  void join(relay_request::Join request) {
    Shared& sh = worker->shared;
    // Counted before the code is looked up, so joins with unknown codes use up the allowance too.
    if (!sh.join_allowed(ip)) return close_after(net::refusal_message("busy"));
    const auto thread = sh.room_thread(request.code);
    if (!thread) return close_after(net::refusal_message("unknown"));
    if (!request.version_ok) return close_after(net::refusal_message("version"));
    move_to(*thread, [code = std::move(request.code)](Link& l) { l.join_here(code); });
  }

  void join_here(const std::string& code) {
    // Runs on the room's own thread. The room may have closed since its thread was looked up,
    // hence the second test.
    const auto it = worker->rooms.find(code);
    if (it == worker->rooms.end() || !it->second->control) return close_after(net::refusal_message("unknown"));
    Room& r = *it->second;
    if (r.guests >= worker->shared.config.guests_per_room) return close_after(net::refusal_message("full"));
    slot = ++worker->next_slot;
    ++r.guests;
    r.pending[slot] = this;
    role = Role::Pending;
    room = it->second;
    // Marks the link that holds the place counted in guests, so that leave_room frees it once per
    // pair.
    joiner = true;
    deadline = Clock::now() + worker->shared.config.pair_timeout;
    // The host answers with an "accept" for this slot on a new link; until then the joiner waits
    // under pair_timeout.
    r.control->send_text(net::guest_message(slot));
  }

  void accept(relay_request::Accept request) {
    const auto thread = worker->shared.room_thread(request.code);
    if (!thread || !request.slot) return close_after(net::refusal_message("unknown"));
    move_to(*thread, [code = std::move(request.code), secret = std::move(request.secret), n = *request.slot](Link& l) {
      l.accept_here(code, secret, n);
    });
  }

  void accept_here(const std::string& code, std::string_view secret, std::uint64_t n) {
    const auto it = worker->rooms.find(code);
    if (it == worker->rooms.end()) return close_after(net::refusal_message("unknown"));
    Room& r = *it->second;
    // The lengths are compared first because the comparison needs equal ones; its time does not
    // depend on where the secrets differ. A wrong secret gets the same reply as a missing room.
    if (secret.size() != r.secret.size() || CRYPTO_memcmp(secret.data(), r.secret.data(), secret.size()) != 0)
      return close_after(net::refusal_message("unknown"));
    const auto p = r.pending.find(n);
    if (p == r.pending.end()) return close_after(net::refusal_message("unknown"));
    Link* j = p->second;
    // Taken out of the waiting joiners first, so a second accept for the same slot finds nothing.
    r.pending.erase(p);
    j->role = Role::Paired;
    j->deadline = Clock::time_point::max();
    role = Role::Paired;
    room = it->second;
    deadline = Clock::time_point::max();
    // The two links point at each other without owning; leave_room clears both sides when either
    // one leaves. Both are told "linked" only after the pointers are set.
    j->peer = this;
    peer = j;
    j->send_text(net::linked_message());
    send_text(net::linked_message());
  }

  // Moves the link to the thread of its room (when it is on another), then goes
  // on with `then` there. The move itself waits until this thread is done with
  // the link: the end of the read that named the room, or of a write in flight.
  void move_to(std::size_t thread, std::function<void(Link&)> then) {
    // On the same thread the request is carried out at once, within the current parse.
    if (thread == worker->index) return then(*this);
    // Stops reading, parsing and writing for this link until it has arrived on the other thread.
    moving = true;
    move_target = thread;
    move_then = std::move(then);
  }

  void finish_move() {
    Worker& to = *worker->shared.workers[move_target];
    // Leaves this thread's list before the move is posted, so that the sweep here no longer
    // reaches the link.
    worker->forget(*this);
    boost::system::error_code ec;
    const auto protocol = socket->local_endpoint(ec).protocol();
    // Release detaches the descriptor from this thread's event loop without closing it. It is
    // bound to the other loop below.
    const int fd = ec ? -1 : socket->release(ec);
    socket.reset();
    if (ec || fd < 0) {
      // Cleared so the link is in a regular state again; it is still this thread's link and ends
      // here.
      moving = false;
      return end();
    }
    // From this post on, the handler's pointer keeps the link alive, and only the target thread
    // touches it.
    asio::post(to.io, [self = shared_from_this(), &to, protocol, fd] {
      self->worker = &to;
      boost::system::error_code e;
      self->socket.emplace(to.io);
      self->socket->assign(protocol, fd, e);
      // Set again because the mode is also tracked in the socket object, which is new here; the
      // reads and writes depend on it.
      if (!e) self->socket->non_blocking(true, e);
      self->moving = false;
      to.adopt(self);
      if (e) {
        // If the assignment failed, no socket owns the descriptor, so it has to be closed by hand.
        if (!self->socket->is_open()) ::close(fd);
        return self->end();
      }
      auto then = std::move(self->move_then);
      then(*self);
      if (self->stage == Stage::Ended || self->moving) return;
      // What came after the first message was read on the other thread.
      self->parse(Clock::now());
      if (self->stage == Stage::Ended || self->moving) return;
      // Sends what was queued while writing was held back, then takes up reading again.
      self->kick();
      self->wait_readable();
    });
  }

  // ---- writing

  // Queues one frame and starts writing it; false when the link takes no more
  // (closing, ended, or its reader has stopped).
  bool send_frame(std::uint8_t opcode, std::string_view payload) {
    if (!queue_frame(opcode, payload)) return false;
    kick();
    return true;
  }

  // Builds an unmasked frame and adds it to the output without sending it; it can also end the
  // link, when too much is already waiting.
  bool queue_frame(std::uint8_t opcode, std::string_view payload) {
    if (stage != Stage::Open) return false;
    // Counts the waiting bytes and the unsent part of the write in flight. The new frame is not
    // included, so the queue can pass the limit by one message.
    if (out.size() + (flight.size() - flight_at) > MAX_LINK_QUEUE) {
      end();
      return false;
    }
    // Ten bytes suffice for the longest header: two, and eight of length. A payload of 300 bytes
    // gives 126, 0x01, 0x2C after the first byte.
    char head[10];
    std::size_t h = 0;
    head[h++] = static_cast<char>(0x80 | opcode);
    const std::size_t n = payload.size();
    if (n < 126) {
      head[h++] = static_cast<char>(n);
    } else if (n <= 0xFFFF) {
      head[h++] = static_cast<char>(126);
      head[h++] = static_cast<char>(n >> 8);
      head[h++] = static_cast<char>(n & 0xFF);
    } else {
      head[h++] = static_cast<char>(127);
      for (int shift = 56; shift >= 0; shift -= 8) head[h++] = static_cast<char>((n >> shift) & 0xFF);
    }
    // Header and payload are joined first, so that a single TLS write carries both.
    if (ssl) {
      std::string frame(head, h);
      frame.append(payload);
      queue_plain(frame);
    } else {
      out.append(head, h);
      out.append(payload);
      // Counts bytes as the socket will see them; with TLS, drain_tls counts the encrypted ones
      // instead. It can therefore be compared with written_total either way.
      queued_total += h + n;
    }
    return true;
  }

  void queue_plain(std::string_view bytes) {
    if (!ssl) {
      out.append(bytes);
      queued_total += bytes.size();
      return;
    }
    // The TLS library must not be asked to write zero bytes, so an empty text is skipped.
    if (!bytes.empty()) SSL_write(ssl, bytes.data(), static_cast<int>(bytes.size()));
    drain_tls();
  }

  void drain_tls() {
    // Moves everything the TLS layer wants to send into the output. It has to follow each TLS call
    // that may produce bytes, which otherwise stay in the BIO.
    BIO* w = SSL_get_wbio(ssl);
    while (BIO_ctrl_pending(w) > 0) {
      const int r = BIO_read(w, worker->raw.get(), static_cast<int>(READ_CHUNK));
      if (r <= 0) break;
      out.append(worker->raw.get(), static_cast<std::size_t>(r));
      queued_total += static_cast<std::size_t>(r);
    }
  }

  void kick() {
    // At most one write is in flight. Bytes queued meanwhile gather in the output, and the end of
    // that write calls this again.
    if (writing || moving || !socket || stage == Stage::Ended) return;
    if (!out.empty()) {
      // Straight to the system: a message usually leaves whole, with no completion to wait for.
      boost::system::error_code ec;
      const std::size_t n = socket->write_some(asio::buffer(out), ec);
      if (ec && ec != asio::error::would_block && ec != asio::error::try_again) return end();
      // A full system buffer counts as nothing sent, and the whole output then becomes the write
      // in flight.
      const std::size_t done = ec ? 0 : n;
      account(done);
      if (done < out.size()) {
        // The rest moves to a string of its own, since an asynchronous write needs memory that
        // stays put while new output is appended. If 600 of 1000 bytes went out, 400 go here.
        flight.assign(out, done);
        out.clear();
        flight_at = 0;
        return write_rest();
      }
      out.clear();
      if (out.capacity() > LARGE_BUFFER) std::string().swap(out);
    }
    // Reached only when the output is empty, so the last message and the close frame are sent
    // before the socket's sending side ends. Reading goes on until the peer closes or CLOSE_WAIT
    // runs out.
    if (stage == Stage::Closing && !shut) {
      shut = true;
      boost::system::error_code ignored;
      socket->shutdown(tcp::socket::shutdown_send, ignored);
    }
  }

  // The rest of what the system did not take at once, when it has room.
  void write_rest() {
    writing = true;
    socket->async_write_some(
        asio::buffer(flight.data() + flight_at, flight.size() - flight_at),
        [self = shared_from_this()](const boost::system::error_code& ec, std::size_t n) { self->written(ec, n); });
  }

  void written(const boost::system::error_code& ec, std::size_t n) {
    writing = false;
    // After end has closed the socket this handler still runs, with an error; there is nothing
    // left to do.
    if (stage == Stage::Ended) return;
    if (ec) return end();
    flight_at += n;
    account(n);
    if (flight_at < flight.size()) return write_rest();
    flight.clear();
    flight_at = 0;
    // A burst leaves no large buffer behind on a link that goes back to small messages.
    if (flight.capacity() > LARGE_BUFFER) std::string().swap(flight);
    // The move was waiting for this write. Output queued since travels along and is sent on the
    // new thread.
    if (moving) return finish_move();
    kick();
  }

  // `n` more bytes went to the system: the forwarded messages they end have left the relay.
  void account(std::size_t n) {
    written_total += n;
    // Stamps exist only when on_forward is set, so the call below has a target.
    if (stamps.empty()) return;
    const auto now = Clock::now();
    // A message that ended at byte 500 is done as soon as 500 bytes in total have been written.
    while (!stamps.empty() && stamps.front().first <= written_total) {
      worker->shared.config.on_forward(worker->index, now - stamps.front().second);
      stamps.pop_front();
    }
  }

  void begin_closing() {
    if (stage == Stage::Ended || stage == Stage::Closing) return;
    // The place in the room is freed now, not after the peer's answer, so a slow close does not
    // keep it occupied.
    leave_room();
    // Queues the TLS end notice behind the close frame already in the output.
    if (ssl) {
      SSL_shutdown(ssl);
      drain_tls();
    }
    stage = Stage::Closing;
    deadline = Clock::now() + CLOSE_WAIT;
    kick();
  }

  // ---- ending

  void end() {
    if (stage == Stage::Ended) return;
    // Set before anything else, because the calls below can lead back here and must then return at
    // once.
    stage = Stage::Ended;
    if (socket) {
      boost::system::error_code ignored;
      socket->close(ignored);
    }
    worker->forget(*this);
    leave_room();
    stamps.clear();
    // Gives back the address's count; the test at the top makes sure it happens once.
    worker->shared.release_link(ip);
  }

  // Unties the link from its peer and its room, as soon as it starts closing:
  // a closing host ends its room, a closing joiner frees its place.
  void leave_room() {
    if (peer) {
      Link* p = peer;
      // Both pointers are cleared before the peer is closed, so its own leave_room does not come
      // back to this link.
      peer = nullptr;
      p->peer = nullptr;
      p->close_after({});
    }
    if (!room) return;
    Room& r = *room;
    // The host leaves: waiting joiners are refused and the code is given up. Paired links stay
    // connected and keep the room object alive through their own pointers.
    if (role == Role::Control && r.control == this) {
      r.control = nullptr;
      // Moved out first, because closing the joiners must not change the map being walked.
      const auto waiting = std::move(r.pending);
      r.pending.clear();
      for (const auto& [n, j] : waiting) {
        j->room.reset();  // the room is gone: its place counts no more
        j->close_after(net::refusal_message("unknown"));
      }
      const auto it = worker->rooms.find(r.code);
      // The room object outlives this erase, as this link's own pointer still holds it; the code
      // below is read from it.
      if (it != worker->rooms.end() && it->second == room) worker->rooms.erase(it);
      worker->shared.forget_room(r.code);
    } else if (role == Role::Pending) {
      r.pending.erase(slot);
      if (r.guests > 0) --r.guests;
    } else if (role == Role::Paired && joiner && r.guests > 0) {
      --r.guests;
    }
    room.reset();
  }

  // Empty while the link is between two threads and after a failed release.
  std::optional<tcp::socket> socket;
  asio::ip::address ip;
  SSL* ssl = nullptr;
  Stage stage = Stage::Request;
  Role role = Role::New;
  std::shared_ptr<Room> room;
  std::uint64_t slot = 0;
  bool joiner = false;
  Link* peer = nullptr;  // on the same thread

  LinkReader reader;

  std::string out;     // bytes waiting for the write in flight
  // Must not change until its write has completed, not even when the link ends.
  std::string flight;  // the bytes of the write in flight
  std::size_t flight_at = 0;
  bool writing = false;
  bool shut = false;
  std::uint64_t queued_total = 0;
  std::uint64_t written_total = 0;
  std::deque<std::pair<std::uint64_t, Clock::time_point>> stamps;  // forwarded messages: their end and read time

  // Fractions are kept, so short intervals between reads still add up.
  double byte_tokens = 0;
  double frame_tokens = 0;
  Clock::time_point refilled;
  Clock::time_point heard;
  Clock::time_point deadline;
  bool pinged = false;

  bool moving = false;
  std::size_t move_target = 0;
  std::function<void(Link&)> move_then;
};

void Worker::start_link(tcp::socket socket, asio::ip::address ip) {
  boost::system::error_code ec;
  socket.set_option(tcp::no_delay(true), ec);
  // The direct reads and writes rely on this: they must report that they would block, not hold up
  // the thread.
  socket.non_blocking(true, ec);
  SSL* ssl = nullptr;
  if (shared.tls) {
    ssl = SSL_new(shared.tls);
    if (!ssl) {
      // No link exists yet whose end would give the address's count back.
      shared.release_link(ip);
      return;
    }
    // The TLS object takes ownership of both BIOs: the first receives what the client sent, the
    // second collects what goes out.
    SSL_set_bio(ssl, BIO_new(BIO_s_mem()), BIO_new(BIO_s_mem()));
    SSL_set_accept_state(ssl);
  }
  auto link = std::make_shared<Link>(*this, std::move(socket), std::move(ip), ssl);
  adopt(link);
  link->start();
}

void Worker::adopt(const std::shared_ptr<Link>& link) {
  link->listed_at = links.size();
  links.push_back(link);
}

void Worker::forget(Link& link) {
  // Fills the gap with the last link: taking A out of A, B, C leaves C, B. The list's reference is
  // dropped before listed_at is written, so the caller has to hold another one. A link not in this
  // list is left alone.
  const std::size_t at = link.listed_at;
  if (at >= links.size() || links[at].get() != &link) return;
  links[at] = std::move(links.back());
  links[at]->listed_at = at;
  links.pop_back();
  link.listed_at = SIZE_MAX;
}

void Worker::sweep() {
  const auto now = Clock::now();
  // A copy, because a check may end links and change the list, and because it keeps them alive
  // during the walk.
  const std::vector<std::shared_ptr<Link>> all = links;
  for (const auto& l : all) l->check(now);
  const auto& c = shared.config;
  const auto shortest = std::min({c.first_message_timeout, c.pair_timeout, c.idle_timeout / 2});
  // A quarter of the shortest limit, between 5 and 250 ms: 400 ms gives a sweep every 100 ms, 10 s
  // one every 250 ms. A deadline is noticed about one interval late at most, unless the thread is
  // busy.
  sweep_timer.expires_after(std::clamp(shortest / 4, std::chrono::milliseconds(5), std::chrono::milliseconds(250)));
  sweep_timer.async_wait([this](const boost::system::error_code& ec) {
    if (!ec) sweep();
  });
}

}  // namespace

// The acceptor's side, on a thread and event loop of its own. The shared state is declared first
// and so goes last, after the acceptor and its timers.
struct RelayServer::Impl {
  explicit Impl(const RelayConfig& config) : shared(config) {}

  Shared shared;
  asio::io_context io{1};  // the acceptor's
  tcp::acceptor acceptor{io};
  asio::steady_timer retry{io};
  asio::steady_timer prune{io};
  AcceptBackoff backoff{io.get_executor(), "relais", shared.config.accept_settle};
  std::size_t next_worker = 0;
  std::thread thread;

  void accept() {
    // Takes the workers in turn: with three of them, 0, 1, 2, 0. The new socket is bound to that
    // worker's loop from the start.
    Worker& w = *shared.workers[next_worker++ % shared.workers.size()];
    acceptor.async_accept(w.io, [this, &w](const boost::system::error_code& ec, tcp::socket s) {
      if (ec == asio::error::operation_aborted || !acceptor.is_open()) return;
      if (ec) {
        // Some failures call for a pause before the next attempt; for the others accepting goes on
        // at once.
        if (const auto wait = backoff.after_failure(ec)) {
          retry.expires_after(*wait);
          retry.async_wait([this](const boost::system::error_code& e) {
            if (!e) accept();
          });
          return;
        }
        return accept();
      }
      backoff.after_success();
      boost::system::error_code e;
      // The client may already be gone, so the address can fail to be read; the error is tested
      // before the count is taken.
      const auto ip = counted_address(s.remote_endpoint(e).address());
      if (e || !shared.admit_link(ip)) {
        s.close(e);
        return accept();
      }
      // The link is built on its worker's thread, because the list it enters is touched only
      // there.
      asio::post(w.io, [&w, s = std::move(s), ip]() mutable { w.start_link(std::move(s), ip); });
      accept();
    });
  }

  void prune_now() {
    shared.prune();
    prune.expires_after(std::chrono::minutes(1));
    prune.async_wait([this](const boost::system::error_code& ec) {
      if (!ec) prune_now();
    });
  }
};

namespace {

// Takes the oldest error from the library's queue, the first one the failed call recorded.
std::string tls_error() {
  char text[256] = {};
  ERR_error_string_n(ERR_get_error(), text, sizeof text);
  return text;
}

}  // namespace

core::Result<std::unique_ptr<RelayServer>> RelayServer::start(const RelayConfig& config) {
  // Every error return comes before the first thread starts, so dropping the half-built object is
  // enough: nothing has to be stopped or joined.
  auto impl = std::make_unique<Impl>(config);
  Shared& sh = impl->shared;
  if (config.cert_file || config.key_file) {
    if (!config.cert_file || !config.key_file)
      return std::unexpected(core::Error("relais : il faut le certificat et la clé ensemble"));
    sh.tls = SSL_CTX_new(TLS_server_method());
    if (!sh.tls) return std::unexpected(core::Error(tls_error()).context("relais : TLS"));
    SSL_CTX_set_min_proto_version(sh.tls, TLS1_2_VERSION);
    // Idle links give their TLS buffers back, which matters with many open at once.
    SSL_CTX_set_mode(sh.tls, SSL_MODE_RELEASE_BUFFERS);
    SSL_CTX_set_num_tickets(sh.tls, 0);
    if (SSL_CTX_use_certificate_chain_file(sh.tls, config.cert_file->c_str()) != 1)
      return std::unexpected(core::Error(tls_error()).context(fmt::format("certificat {}", *config.cert_file)));
    // Loaded after the certificate, because the check compares the key with it.
    if (SSL_CTX_use_PrivateKey_file(sh.tls, config.key_file->c_str(), SSL_FILETYPE_PEM) != 1 ||
        SSL_CTX_check_private_key(sh.tls) != 1)
      return std::unexpected(core::Error(tls_error()).context(fmt::format("clé {}", *config.key_file)));
  }
  boost::system::error_code ec;
  const auto address = asio::ip::make_address(config.address, ec);
  if (ec)
    return std::unexpected(core::Error::format("adresse {} illisible : {}", config.address, core::system_text(ec)));
  const tcp::endpoint at(address, config.port);
  // Each step runs only if the earlier ones succeeded, so the error reported is that of the first
  // failure.
  impl->acceptor.open(at.protocol(), ec);
  if (!ec) impl->acceptor.set_option(tcp::acceptor::reuse_address(true), ec);
  if (!ec) impl->acceptor.bind(at, ec);
  if (!ec) impl->acceptor.listen(asio::socket_base::max_listen_connections, ec);
  if (ec) return std::unexpected(core::Error(core::system_text(ec)).context(fmt::format("port {} pris", config.port)));

  // The system may report 0 processors when it does not know; one thread is the least.
  const std::size_t threads =
      config.threads > 0 ? config.threads : std::max<std::size_t>(1, std::thread::hardware_concurrency());
  // All workers exist before any of them runs. The threads index this list without a lock, so it
  // must not change while they run.
  for (std::size_t i = 0; i < threads; ++i) sh.workers.push_back(std::make_unique<Worker>(sh, i));
  for (auto& w : sh.workers) {
    // The first sweep runs here, before the thread starts; the timer carries on from the worker's
    // own loop.
    w->sweep();
    w->thread = std::thread([worker = w.get()] { worker->io.run(); });
  }
  impl->accept();
  impl->prune_now();
  impl->thread = std::thread([i = impl.get()] { i->io.run(); });
  return std::unique_ptr<RelayServer>(new RelayServer(std::move(impl)));
}

RelayServer::RelayServer(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

RelayServer::~RelayServer() {
  // The acceptor stops first, so that no new link is posted. All workers are then stopped and
  // joined before their links are touched from this thread.
  impl_->io.stop();
  impl_->thread.join();
  for (auto& w : impl_->shared.workers) w->io.stop();
  for (auto& w : impl_->shared.workers) w->thread.join();
  // The links go before their threads' contexts: each worker's own members end in that order.
  for (auto& w : impl_->shared.workers) {
    w->rooms.clear();
    w->links.clear();
  }
}

std::uint16_t RelayServer::port() const {
  boost::system::error_code ec;
  // Asks the socket itself, which gives the real port when the settings asked for port 0.
  return impl_->acceptor.local_endpoint(ec).port();
}

std::size_t RelayServer::threads() const { return impl_->shared.workers.size(); }

std::size_t RelayServer::players_within(std::uint64_t descriptors, std::size_t room_size) const {
  // Besides its links the process holds its standard streams, its listening
  // socket and, for the acceptor and each thread of links, the system's event
  // queue, wake-up and timer descriptors.
  const std::uint64_t own = 16 + 3 * (threads() + 1);
  // Both tests guard the unsigned subtractions below, which would otherwise wrap around.
  if (room_size == 0 || descriptors <= own) return 0;
  // A room of n players takes one control link and two links for each of its n - 1 guests, 2n - 1
  // in all. With 1024 descriptors and 4 threads, 31 are set aside; rooms of 4 take 7 each, so 993
  // / 7 gives 141 rooms or 564 players, if max_rooms allows.
  const std::uint64_t rooms =
      std::min<std::uint64_t>((descriptors - own) / (2 * room_size - 1), impl_->shared.config.max_rooms);
  return static_cast<std::size_t>(rooms * room_size);
}

// Raises the soft limit to the hard one, which needs no special rights. The limit in force is
// reported even when raising it fails, with the reason in error.
DescriptorLimit raise_descriptor_limit() {
  DescriptorLimit out;
  rlimit limit{};
  if (::getrlimit(RLIMIT_NOFILE, &limit) != 0) {
    out.error = core::system_text(errno);
    return out;
  }
  out.found = limit.rlim_cur;
  out.now = limit.rlim_cur;
  if (limit.rlim_cur == limit.rlim_max) return out;
  rlimit raised = limit;
  raised.rlim_cur = limit.rlim_max;
  if (::setrlimit(RLIMIT_NOFILE, &raised) != 0) {
    out.error = core::system_text(errno);
    return out;
  }
  out.now = raised.rlim_cur;
  return out;
}

}  // namespace lumo::platform
