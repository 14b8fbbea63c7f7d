// Tag mode's sockets stood in for: each exchange answers with the cards set
// here, and can be held until the test lets it go, so that a frame can be
// seen not to wait for it.
//
//   auto net = std::make_shared<FakeTagNet>();
//   net->answers = {tag_card(7, "Mia"), tag_card(8, "Léo")};
#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string_view>
#include <vector>

#include "runtime/net/canvass.hpp"
#include "runtime/net/own_card.hpp"
#include "runtime/save/dssave.hpp"

namespace lumo::test {

// A filled-in card of player `player` named `name` (handheld codes), of vocation 1 at level 7.
inline net::Card tag_card(std::uint32_t player, std::string_view name) {
  net::CardFacts f;
  f.name = save::dssave::utf8_to_ds_text(name, net::CARD_NAME_LEN);
  f.vocation = 1;
  f.level = 7;
  for (std::size_t i = 0; i < 4; ++i) f.identity[i] = static_cast<std::uint8_t>(player >> (8 * i));
  f.profile = net::new_profile(false);
  f.profile[3] = static_cast<std::uint8_t>(f.profile[3] | 0x04U);  // filled in
  return net::own_card(f);
}

class FakeTagNet final : public net::TagNet {
 public:
  std::vector<net::Card> swap(const net::Card& own) override {
    std::unique_lock lock(mutex_);
    sent_.push_back(own);
    open_.wait(lock, [this] { return !held_; });
    return answers;
  }
  void offer(const net::Card& own) override {
    const std::lock_guard lock(mutex_);
    offered_ = own;
  }
  // Exchanges wait until `release`.
  void hold() {
    const std::lock_guard lock(mutex_);
    held_ = true;
  }
  void release() {
    {
      const std::lock_guard lock(mutex_);
      held_ = false;
    }
    open_.notify_all();
  }
  std::vector<net::Card> sent() {
    const std::lock_guard lock(mutex_);
    return sent_;
  }
  std::optional<net::Card> offered() {
    const std::lock_guard lock(mutex_);
    return offered_;
  }

  std::vector<net::Card> answers;  // set before the exchange starts

 private:
  std::mutex mutex_;
  std::condition_variable open_;
  bool held_ = false;
  std::vector<net::Card> sent_;
  std::optional<net::Card> offered_;
};

}  // namespace lumo::test
