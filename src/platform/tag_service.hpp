// Tag mode on the local network: one broadcast query that gathers the cards
// of the players who answer, and the background service that answers other
// players' queries and keeps their cards. UDP only; nothing goes through the relay.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include "runtime/net/canvass.hpp"
#include "runtime/net/tag.hpp"

namespace lumo::platform {

struct TagExchangeOptions {
  std::uint16_t port = 0;  // the tag port (one above the room port)
  // Where the query goes: every machine of the local network, or one address for tests.
  std::string address = "255.255.255.255";
};

// Sends the own card once and gathers the answers for `wait`, plus at most one
// 50 ms read: the cards received, in arrival order. No socket gives an empty list.
// It blocks its caller for the whole wait; `start_tag_exchange` runs it on its own thread.
std::vector<net::Card> tag_exchange(const net::Card& own, std::chrono::milliseconds wait,
                                    const TagExchangeOptions& options);
std::future<std::vector<net::Card>> start_tag_exchange(const net::Card& own, std::chrono::milliseconds wait,
                                                       TagExchangeOptions options);

// The answer service: while it lives, queries are answered with the own card
// (once one is set) and the cards they carry are kept in `folder`.
class TagAnswer {
 public:
  ~TagAnswer();
  TagAnswer(const TagAnswer&) = delete;
  TagAnswer& operator=(const TagAnswer&) = delete;

  // Nothing answers until a card is set; setting nothing silences the service again.
  void set_card(const std::optional<net::Card>& card);
  std::uint16_t port() const { return port_; }

 private:
  struct Shared;
  friend std::unique_ptr<TagAnswer> start_tag_answer(std::uint16_t port, const std::filesystem::path& folder);
  TagAnswer(std::shared_ptr<Shared> shared, std::uint16_t port, std::jthread thread);

  std::shared_ptr<Shared> shared_;
  std::uint16_t port_;
  std::jthread thread_;  // stopped within one 200 ms read when the service is dropped
};

// What the answer service does with one datagram it receives: the answer to
// send back, once the card the query carries is kept in `folder` (a card that
// cannot be kept is said on the error output); none for what it does not answer.
std::optional<std::vector<std::uint8_t>> answer_query(std::span<const std::uint8_t> datagram,
                                                      const std::optional<net::Card>& own,
                                                      const std::filesystem::path& folder);

// Binds the port (0 for any) shared with the other programs of the machine,
// so that two games on one machine swap cards as two machines do; none when
// the port cannot be bound at all.
std::unique_ptr<TagAnswer> start_tag_answer(std::uint16_t port, const std::filesystem::path& folder);

// Tag mode on the local network for the field: the answer service on `port` keeping
// other players' cards in `received`, and a one-second exchange a canvass, its query
// broadcast to `address` (net::broadcast_address). None when the
// port is 0 (the room port 65535 leaves no tag port): tag mode is then off, with a
// "rencontre : …" line.
std::shared_ptr<net::TagNet> lan_tag(std::uint16_t port, const std::filesystem::path& received,
                                     std::string address = "255.255.255.255");

}  // namespace lumo::platform
