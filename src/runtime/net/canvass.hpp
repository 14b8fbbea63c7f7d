// One tag-mode exchange as the keeper of the guest rooms runs it: the own
// card written for sending, the exchange with the players nearby, every card
// received kept as a file, and the received folder read back with its checks.
// The sockets stand behind `TagNet`; the exchange runs on a thread of its own
// so that no frame waits on the network.
#pragma once

#include <filesystem>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "runtime/net/tag.hpp"

namespace lumo::net {

// The folders beside the journals: the own card, and the cards received.
inline constexpr std::string_view SENT_FOLDER = "envoi";
inline constexpr std::string_view RECEIVED_FOLDER = "recus";

class TagNet {
 public:
  virtual ~TagNet() = default;
  // Sends the own card to the players nearby and gives the cards that
  // answered; blocks its caller for the exchange's wait (about a second).
  virtual std::vector<Card> swap(const Card& own) = 0;
  // The card the answer service gives to other players' queries from now on.
  virtual void offer(const Card& own) = 0;
};

// What an exchange leaves: the cards of the received folder that passed their
// checks, in file-name order, and the lines for the error output.
struct CanvassFiles {
  std::vector<Card> cards;
  std::vector<std::string> lines;
};

// Every readable card of `folder`'s card files; a file that fails is left
// out with "rencontre : {} ignoré ({})".
CanvassFiles read_received(const std::filesystem::path& folder);

// The exchange in the tag-mode folder `folder`, on the caller's thread.
CanvassFiles exchange_cards(const std::filesystem::path& folder, const Card& own, TagNet& net);

// The same exchange on a thread of its own.
class CanvassJob {
 public:
  // None when no thread can be started.
  static std::optional<CanvassJob> start(std::filesystem::path folder, const Card& own, std::shared_ptr<TagNet> net);
  // The exchange's result once it ended; none while it runs, and after it was taken.
  std::optional<CanvassFiles> take();
  bool running() const { return done_.valid(); }

 private:
  explicit CanvassJob(std::future<CanvassFiles> done) : done_(std::move(done)) {}
  std::future<CanvassFiles> done_;
};

}  // namespace lumo::net
