// Any JSON body never crashes the shared-world reader, and every message it
// takes is turned back into a value that reads as the same message.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "fuzz/support/seeds.hpp"
#include "runtime/net/shared.hpp"

namespace {

namespace net = lumo::net;
namespace json = lumo::core::json;

// Messages are compared through this compact text, so equality covers whatever `shared_to_value`
// writes and needs no comparison of the message types themselves.
std::string text_of(const json::Value& v) {
  json::Writer w(json::Writer::Style::Compact);
  json::write_value(w, v);
  return w.take();
}

std::vector<std::vector<std::uint8_t>> seeds() {
  net::Change change;
  change.on = {{net::change_kind::FLAG, 3}};
  change.rest = net::WorldState{};
  net::View view;
  view.state = net::state::Teleport{true};
  std::vector<std::vector<std::uint8_t>> out;
  // Each message becomes a seed of its own, so a mutation starts from one whole message of a known
  // kind.
  for (const net::SharedMsg& m : std::vector<net::SharedMsg>{
           change, net::shared::Roamers{1, {view}}, net::Opening{12, 7, 0, {{101, 2}}, 5},
           net::shared::BattleRoster{12, 7, {net::Champion{}}, {}}, net::shared::RealmCall{4400, 1, true}}) {
    const std::string text = text_of(net::shared_to_value(m));
    out.emplace_back(text.begin(), text.end());
  }
  return out;
}

}  // namespace

LUMO_FUZZ_SEEDS(seeds)

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  auto v = json::parse(std::string_view(reinterpret_cast<const char*>(data), size));
  if (!v) return 0;
  auto m = net::shared_from_value(std::move(*v));
  if (!m) return 0;
  // The input's value has been moved from, and it may spell the message differently from the
  // writer. The round trip is therefore measured from this first written form: writing, reading
  // and writing again must give the same text.
  const json::Value written = net::shared_to_value(*m);
  auto again = net::shared_from_value(written);
  // `again` is tested first, since a failed read has no message to write.
  if (!again || text_of(net::shared_to_value(*again)) != text_of(written)) std::abort();
  return 0;
}
