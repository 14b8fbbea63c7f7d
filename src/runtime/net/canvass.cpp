/*
 * Runs one exchange of cards through files: it writes the own card's packet, stores what
 * `TagNet::swap` returned, then builds the result by reading the received folder back. A card that
 * cannot be written, read or accepted becomes a text line and the work goes on. `CanvassJob` wraps
 * the exchange in a future that its holder polls.
 */
#include "runtime/net/canvass.hpp"

#include <algorithm>
#include <chrono>
#include <exception>
#include <system_error>

#include <fmt/format.h>

#include "core/file.hpp"
#include "core/system_error.hpp"
#include "runtime/net/own_card.hpp"
#include "runtime/net/rencontre.hpp"

namespace lumo::net {

CanvassFiles read_received(const std::filesystem::path& folder) {
  CanvassFiles out;
  std::vector<std::filesystem::path> files = list_card_files(folder);
  std::sort(files.begin(), files.end());
  for (const std::filesystem::path& file : files) {
    auto bytes = core::read_file(file, TAG_PACKET_LEN);
    core::Result<Card> card = bytes ? check_card(*bytes) : std::unexpected(std::move(bytes).error());
    if (card)
      out.cards.push_back(*card);
    else
      out.lines.push_back(
          fmt::format("rencontre : {} ignoré ({})", file.filename().string(), card.error().to_string()));
  }
  return out;
}

CanvassFiles exchange_cards(const std::filesystem::path& folder, const Card& own, TagNet& net) {
  std::vector<std::string> lines;
  std::error_code ec;
  const std::filesystem::path sent = folder / SENT_FOLDER;
  std::string stem;
  hex_string(card_id(own), stem);
  // With `ec` a failure here does not throw; if the folder is missing, the write below fails and
  // leaves its line.
  std::filesystem::create_directories(sent, ec);
  const auto packet = tag_packet(own);
  if (auto written = core::write_file(sent / (stem + ".lumotag"), packet); !written)
    lines.push_back(fmt::format("rencontre : carte non écrite ({})", written.error().to_string()));

  const std::filesystem::path received = folder / RECEIVED_FOLDER;
  std::filesystem::create_directories(received, ec);
  for (const Card& card : net.swap(own))
    if (auto kept = keep_card(received, card); !kept)
      lines.push_back(fmt::format("rencontre : carte reçue non écrite ({})", kept.error().to_string()));

  // The whole folder is read, so files that were there before this exchange count too.
  CanvassFiles out = read_received(received);
  lines.insert(lines.end(), out.lines.begin(), out.lines.end());
  out.lines = std::move(lines);
  return out;
}

// The thread holds its own `folder` and `own` and a share of `net`, so the caller may drop its
// own. A future from `std::async` waits in its destructor: destroying a running job blocks until
// the exchange ends.
std::optional<CanvassJob> CanvassJob::start(std::filesystem::path folder, const Card& own,
                                            std::shared_ptr<TagNet> net) {
  if (!net) return std::nullopt;
  try {
    return CanvassJob(std::async(std::launch::async, [folder = std::move(folder), own, net = std::move(net)] {
      try {
        return exchange_cards(folder, own, *net);
      } catch (const std::exception& e) {
        CanvassFiles failed;
        failed.lines.push_back(fmt::format("rencontre : échange interrompu ({})", core::exception_text(e)));
        return failed;
      }
    }));
  } catch (const std::system_error&) {
    return std::nullopt;
  }
}

std::optional<CanvassFiles> CanvassJob::take() {
  // `valid` comes first, since waiting on a future without state is undefined; `get` then empties
  // it, which turns `running` false.
  if (!done_.valid() || done_.wait_for(std::chrono::seconds(0)) != std::future_status::ready) return std::nullopt;
  return done_.get();
}

}  // namespace lumo::net
