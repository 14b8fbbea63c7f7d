/*
 * Swaps player cards over UDP in two roles that share one timed receive. The asking side opens a
 * short-lived socket, sends one query and gathers replies until its deadline. The answering side
 * runs a thread that waits on a shared port, takes the current card under a mutex, stores the card
 * each accepted query carries and sends the reply. The field's tag mode joins both: it asks on
 * demand and passes its own card to the answering thread.
 */
#include "platform/tag_service.hpp"

// <utility> must come before Asio with this standard library and -std=c++23.
#include <array>
#include <iostream>
#include <utility>

#include <boost/asio.hpp>
#include <fmt/format.h>

namespace lumo::platform {

namespace asio = boost::asio;
using udp = asio::ip::udp;

namespace {

constexpr auto EXCHANGE_READ = std::chrono::milliseconds(50);
constexpr auto ANSWER_READ = std::chrono::milliseconds(200);

// One receive that gives up after `limit`: the number of bytes and the sender, or nothing.
std::optional<std::size_t> receive_for(asio::io_context& io, udp::socket& socket, std::span<std::uint8_t> buffer,
                                       udp::endpoint& from, std::chrono::milliseconds limit) {
  // The handler writes here and the read fills the caller's buffer and endpoint, so this function
  // must not return while the receive is pending.
  std::optional<std::size_t> got;
  socket.async_receive_from(asio::buffer(buffer.data(), buffer.size()), from,
                            [&](const boost::system::error_code& ec, std::size_t n) {
                              if (!ec) got = n;
                            });
  // A context that ran out of work stays stopped; without the restart, the next call's run would
  // return at once and read nothing.
  io.restart();
  io.run_for(limit);
  // Stopped means the handler has already run. Otherwise the limit passed with the receive still
  // queued.
  if (!io.stopped()) {
    // The wait ran out: cancel the read and let its handler run before the buffer goes.
    boost::system::error_code ignored;
    socket.cancel(ignored);
    io.restart();
    // Returns once the cancelled handler has run, as the receive is the only work on this context.
    // A cancelled read reports an error, so the result stays empty.
    io.run();
  }
  return got;
}

}  // namespace

std::vector<net::Card> tag_exchange(const net::Card& own, std::chrono::milliseconds wait,
                                    const TagExchangeOptions& options) {
  asio::io_context io;
  udp::socket socket(io);
  boost::system::error_code ec;
  socket.open(udp::v4(), ec);
  // Port 0 lets the system choose a free one; replies come back to it as the query's source.
  if (!ec) socket.bind(udp::endpoint(udp::v4(), 0), ec);
  if (ec) return {};
  // The system refuses a send to a broadcast address on a socket without this option.
  socket.set_option(asio::socket_base::broadcast(true), ec);

  const auto target = asio::ip::make_address_v4(options.address, ec);
  if (!ec) {
    const auto query = net::tag_query(own);
    socket.send_to(asio::buffer(query), udp::endpoint(target, options.port), 0,
                   ec);  // a failed send just gathers nothing
  }

  net::TagGather gather(own);
  std::array<std::uint8_t, net::TAG_RECEIVE_LEN> buffer{};
  // A steady clock keeps the wait right when the system time changes. The deadline is checked
  // between reads: with a wait of 1000 ms, a read begun at 990 may last until 1040.
  const auto deadline = std::chrono::steady_clock::now() + wait;
  while (std::chrono::steady_clock::now() < deadline) {
    udp::endpoint from;
    if (const auto n = receive_for(io, socket, buffer, from, EXCHANGE_READ))
      gather.take(std::span<const std::uint8_t>(buffer.data(), *n));
  }
  return gather.release();
}

std::future<std::vector<net::Card>> start_tag_exchange(const net::Card& own, std::chrono::milliseconds wait,
                                                       TagExchangeOptions options) {
  // The card and options are captured by value because the task may outlive the caller's own.
  // Destroying the returned future blocks until the exchange ends.
  return std::async(std::launch::async,
                    [own, wait, options = std::move(options)] { return tag_exchange(own, wait, options); });
}

// The card passed from the service's owner to its thread; both hold a reference, and both lock the
// mutex to touch it.
struct TagAnswer::Shared {
  std::mutex mutex;
  std::optional<net::Card> own;
};

TagAnswer::TagAnswer(std::shared_ptr<Shared> shared, std::uint16_t port, std::jthread thread)
    : shared_(std::move(shared)), port_(port), thread_(std::move(thread)) {}

TagAnswer::~TagAnswer() {
  thread_.request_stop();
  if (thread_.joinable()) thread_.join();
}

void TagAnswer::set_card(const std::optional<net::Card>& card) {
  const std::lock_guard lock(shared_->mutex);
  shared_->own = card;
}

std::optional<std::vector<std::uint8_t>> answer_query(std::span<const std::uint8_t> datagram,
                                                      const std::optional<net::Card>& own,
                                                      const std::filesystem::path& folder) {
  auto reply = net::reply_to(datagram, own);
  if (!reply) return std::nullopt;
  // A failed write is only reported: the asker still gets its answer.
  if (auto kept = net::keep_card(folder, reply->received); !kept)
    std::cerr << fmt::format("rencontre : carte reçue non écrite ({})\n", kept.error().message());
  return std::move(reply->answer);
}

std::unique_ptr<TagAnswer> start_tag_answer(std::uint16_t port, const std::filesystem::path& folder) {
  // Both live on the heap so that moving them into the thread leaves their addresses alone; the
  // socket refers to this context.
  auto io = std::make_unique<asio::io_context>();
  auto socket = std::make_unique<udp::socket>(*io);
  boost::system::error_code ec;
  socket->open(udp::v4(), ec);
  // Shared: every game of the machine binds the port, and each hears every
  // query broadcast to it (its own included, which it does not answer).
  if (!ec) socket->set_option(asio::socket_base::reuse_address(true), ec);
#if defined(SO_REUSEPORT) && !defined(__linux__)
  // Where the address alone does not let two sockets share one port.
  if (!ec) socket->set_option(asio::detail::socket_option::boolean<SOL_SOCKET, SO_REUSEPORT>(true), ec);
#endif
  // The sharing options have to be set before the bind to count for it.
  if (!ec) socket->bind(udp::endpoint(udp::v4(), port), ec);
  if (ec) return nullptr;
  // Reads back the real port, which differs from the requested one when that was 0.
  const udp::endpoint bound = socket->local_endpoint(ec);
  if (ec) return nullptr;

  auto shared = std::make_shared<TagAnswer::Shared>();
  std::jthread thread([io = std::move(io), socket = std::move(socket), shared, folder](std::stop_token stop) {
    std::array<std::uint8_t, net::TAG_RECEIVE_LEN> buffer{};
    while (!stop.stop_requested()) {
      udp::endpoint from;
      const auto n = receive_for(*io, *socket, buffer, from, ANSWER_READ);
      if (!n) continue;
      std::optional<net::Card> own;
      {
        const std::lock_guard lock(shared->mutex);
        // Copied under the lock, then used outside it, so set_card never waits for the disk write
        // or the send below.
        own = shared->own;
      }
      const auto answer = answer_query(std::span<const std::uint8_t>(buffer.data(), *n), own, folder);
      if (!answer) continue;
      boost::system::error_code ignored;
      socket->send_to(asio::buffer(*answer), from, 0, ignored);
    }
  });
  // The constructor is private and open to this function as a friend, which make_unique is not.
  return std::unique_ptr<TagAnswer>(new TagAnswer(std::move(shared), bound.port(), std::move(thread)));
}

namespace {

constexpr auto EXCHANGE_WAIT = std::chrono::milliseconds(1000);

class LanTag final : public net::TagNet {
 public:
  LanTag(std::unique_ptr<TagAnswer> answer, TagExchangeOptions options)
      : answer_(std::move(answer)), options_(std::move(options)) {}
  std::vector<net::Card> swap(const net::Card& own) override { return tag_exchange(own, EXCHANGE_WAIT, options_); }
  void offer(const net::Card& own) override {
    // Without the answer service there is nobody to tell, but swap still works, since it opens a
    // socket of its own.
    if (answer_) answer_->set_card(own);
  }

 private:
  std::unique_ptr<TagAnswer> answer_;  // none when another program holds the port
  TagExchangeOptions options_;
};

}  // namespace

std::shared_ptr<net::TagNet> lan_tag(std::uint16_t port, const std::filesystem::path& received, std::string address) {
  if (port == 0) {
    std::cerr << "rencontre : pas de port pour le mode rencontre (LUMO_NET_PORT vaut 65535), mode coupé\n";
    return nullptr;
  }
  // The same port serves both roles: queries go out to the port on which other players' services
  // listen.
  TagExchangeOptions options{port, std::move(address)};
  return std::make_shared<LanTag>(start_tag_answer(port, received), std::move(options));
}

}  // namespace lumo::platform
