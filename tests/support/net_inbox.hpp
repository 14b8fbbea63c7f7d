// The events of a room link, gathered and handed out by kind, waiting for them.
#pragma once

#include <algorithm>
#include <chrono>
#include <deque>
#include <optional>
#include <thread>

#include "runtime/net/link.hpp"

namespace lumo::test {

// Gathers a link's events and hands them out by kind, waiting for them.
class Inbox {
 public:
  explicit Inbox(net::RoomLink& link) : link_(link) {}

  template <typename T>
  std::optional<T> wait(std::chrono::milliseconds limit = std::chrono::milliseconds(5000)) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (true) {
      for (auto& e : link_.take_events()) seen_.push_back(std::move(e));
      for (auto it = seen_.begin(); it != seen_.end(); ++it) {
        if (auto* t = std::get_if<T>(&*it)) {
          T out = std::move(*t);
          seen_.erase(it);
          return out;
        }
      }
      if (std::chrono::steady_clock::now() >= deadline) return std::nullopt;
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
  }
  // How many events of that kind arrived within `limit`, taking them all.
  template <typename T>
  std::size_t count(std::chrono::milliseconds limit) {
    std::this_thread::sleep_for(limit);
    for (auto& e : link_.take_events()) seen_.push_back(std::move(e));
    const auto n = static_cast<std::size_t>(
        std::count_if(seen_.begin(), seen_.end(), [](const net::NetEvent& e) { return std::holds_alternative<T>(e); }));
    std::erase_if(seen_, [](const net::NetEvent& e) { return std::holds_alternative<T>(e); });
    return n;
  }

 private:
  net::RoomLink& link_;
  std::deque<net::NetEvent> seen_;
};

}  // namespace lumo::test
