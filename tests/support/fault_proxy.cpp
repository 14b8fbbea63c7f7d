/*
 * Relays one loopback connection between a guest and the host at `target`, frame by frame, so that
 * faults hit whole messages and not arbitrary chunks of bytes. The acceptor thread takes the
 * guest, connects to the host and starts two pumps, one per direction. The pumps share the fault
 * settings, the cut flag, the totals and the write lock, but each counts its own frames to decide
 * which ones suffer.
 */
#include "support/fault_proxy.hpp"

#include <cstring>
#include <string>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include "runtime/net/msg.hpp"

namespace lumo::test {

namespace {

// Puts back the length prefix that the reader strips: four bytes, lowest first, so a body of 300
// bytes starts with 2C 01 00 00.
std::string frame(std::string_view body) {
  const auto n = static_cast<std::uint32_t>(body.size());
  std::string out(4, '\0');
  for (int k = 0; k < 4; ++k) out[static_cast<std::size_t>(k)] = static_cast<char>((n >> (8 * k)) & 0xFF);
  out.append(body);
  return out;
}

}  // namespace

FaultProxy::FaultProxy(std::uint16_t target, Faults faults) : target_(target), faults_(faults) {
  listen_fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (listen_fd_ < 0 || ::bind(listen_fd_, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) != 0 ||
      ::listen(listen_fd_, 1) != 0)
    return;
  // The port was left at zero, so the system chose a free one; it has to be read back for the
  // guest to connect.
  socklen_t len = sizeof addr;
  ::getsockname(listen_fd_, reinterpret_cast<sockaddr*>(&addr), &len);
  port_ = ntohs(addr.sin_port);
  acceptor_ = std::thread([this] { accept_one(); });
}

// The order matters. Shutdown wakes blocked calls, the acceptor is joined first because it assigns
// `up_` and `down_`, and descriptors are closed last so that their numbers cannot be reused while
// a pump still holds them.
FaultProxy::~FaultProxy() {
  stop_ = true;
  for (const int fd : {listen_fd_, guest_fd_.load(), host_fd_.load()})
    if (fd >= 0) ::shutdown(fd, SHUT_RDWR);
  if (acceptor_.joinable()) acceptor_.join();
  if (up_.joinable()) up_.join();
  if (down_.joinable()) down_.join();
  for (const int fd : {listen_fd_, guest_fd_.load(), host_fd_.load()})
    if (fd >= 0) ::close(fd);
}

void FaultProxy::accept_one() {
  pollfd p{listen_fd_, POLLIN, 0};
  // Waits in slices of 50 ms so that `stop_` is noticed even if no guest comes.
  while (!stop_ && ::poll(&p, 1, 50) == 0) {
  }
  if (stop_) return;
  guest_fd_ = ::accept(listen_fd_, nullptr, nullptr);
  if (guest_fd_ < 0) return;
  host_fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(target_);
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::connect(host_fd_, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) != 0) {
    ::shutdown(guest_fd_, SHUT_RDWR);
    return;
  }
  up_ = std::thread([this] { pump(guest_fd_, host_fd_); });
  down_ = std::thread([this] { pump(host_fd_, guest_fd_); });
}

bool FaultProxy::write_all(int fd, const char* data, std::size_t n) {
  // Held until the last byte, since `send` may take only part of the data and `send_hostile` may
  // write to the same socket as a pump; otherwise frames could interleave.
  std::lock_guard lock(write_);
  while (n > 0) {
    const auto sent = ::send(fd, data, n, MSG_NOSIGNAL);
    if (sent <= 0) return false;
    data += sent;
    n -= static_cast<std::size_t>(sent);
  }
  return true;
}

void FaultProxy::pump(int from, int to) {
  net::FrameReader reader;
  int k = 0;
  char buf[65536];
  while (!stop_) {
    pollfd p{from, POLLIN, 0};
    if (::poll(&p, 1, 50) == 0) continue;
    const auto n = ::recv(from, buf, sizeof buf, 0);
    if (n <= 0) break;
    reader.push(std::string_view(buf, static_cast<std::size_t>(n)));
    // One read may hold several frames or only a piece of one: whole ones go out now, and a
    // remainder waits in the reader.
    for (;;) {
      auto body = reader.next();
      if (!body || !*body) break;
      const std::string bytes = frame(**body);
      ++frames_;
      ++k;
      // For a body of 96 bytes, 50 of the 100 framed bytes go out: the prefix promises 96 and only
      // 46 follow.
      if (cut_) {
        write_all(to, bytes.data(), bytes.size() / 2);
        ::shutdown(from, SHUT_RDWR);
        ::shutdown(to, SHUT_RDWR);
        return;
      }
      // With `pass_first` 2 and `drop_every` 3, frames 5, 8 and 11 are dropped. The test on `j >
      // 0` spares the first frames, as 0 and negative multiples would also match; an interval of 0
      // turns a fault off.
      const int j = k - faults_.pass_first;
      const auto every = [j](int each) { return j > 0 && each > 0 && j % each == 0; };
      if (every(faults_.drop_every)) {
        ++dropped_;
        // Dropping wins: such a frame is neither delayed nor duplicated.
        continue;
      }
      // Sleeps in the pump itself, so later frames in this direction wait too and the order is
      // kept.
      if (every(faults_.delay_every)) std::this_thread::sleep_for(faults_.delay);
      if (!write_all(to, bytes.data(), bytes.size())) return;
      if (every(faults_.duplicate_every)) {
        ++duplicated_;
        if (!write_all(to, bytes.data(), bytes.size())) return;
      }
    }
  }
  ::shutdown(to, SHUT_WR);
}

void FaultProxy::send_hostile() {
  std::string deep = R"({"Presence":{"id":1,"presence":)";
  deep += std::string(200, '[') + std::string(200, ']') + "}}";
  const std::string nan = R"({"Presence":{"id":1,"presence":{"map":1,"pos":[NaN,0,0]}}})";
  const std::string unknown = R"({"Nope":{"x":1}})";
  std::string out = frame(deep) + frame(nan) + frame(unknown);
  // Built by hand because `frame` would write the true length: the prefix claims 2147483647 bytes
  // and 7 follow. It goes last, since anything after it would count as part of that body.
  out += std::string("\xFF\xFF\xFF\x7F", 4) + "garbage";
  write_all(host_fd_, out.data(), out.size());
}

}  // namespace lumo::test
