// A TCP proxy between one room guest and its host that spoils the room's
// frames on purpose: it drops, delays and duplicates whole frames on a fixed
// schedule, and on demand sends hostile frames or cuts a frame in half and
// closes. The first frames of each way pass untouched, so that the guest is
// admitted before the faults begin.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <mutex>
#include <thread>

namespace lumo::test {

struct Faults {
  int pass_first = 3;       // frames of each way passed whole before any fault
  int drop_every = 7;       // then every n-th frame is dropped (0: none)
  int duplicate_every = 5;  // every n-th is sent twice (0: none)
  int delay_every = 4;      // every n-th is held back `delay` (0: none)
  std::chrono::milliseconds delay{30};
};

class FaultProxy {
 public:
  // Listens on 127.0.0.1 on a port the system chooses and forwards to 127.0.0.1:`target`.
  FaultProxy(std::uint16_t target, Faults faults);
  ~FaultProxy();
  FaultProxy(const FaultProxy&) = delete;
  FaultProxy& operator=(const FaultProxy&) = delete;

  std::uint16_t port() const { return port_; }
  // Towards the host: a frame nested too deep, a presence with a NaN, a
  // message of an unknown kind, then a length beyond what a frame may hold.
  void send_hostile();
  // The next frame each way goes out half, then both connections close.
  void cut() { cut_ = true; }
  // Frames seen, dropped and duplicated so far, both ways together.
  int frames() const { return frames_; }
  int dropped() const { return dropped_; }
  int duplicated() const { return duplicated_; }

 private:
  void accept_one();
  void pump(int from, int to);
  bool write_all(int fd, const char* data, std::size_t n);

  std::uint16_t target_;
  Faults faults_;
  int listen_fd_ = -1;
  std::atomic<int> guest_fd_{-1};
  std::atomic<int> host_fd_{-1};
  std::uint16_t port_ = 0;
  std::mutex write_;  // the pumps and `send_hostile` write to the host in turn
  std::atomic<bool> stop_{false};
  std::atomic<bool> cut_{false};
  std::atomic<int> frames_{0};
  std::atomic<int> dropped_{0};
  std::atomic<int> duplicated_{0};
  std::thread acceptor_;
  std::thread up_;
  std::thread down_;
};

}  // namespace lumo::test
