// Tag mode with any datagrams and card files from the players nearby: the
// exchange gathers each player's card once and never the own one, the answer
// service answers a query with the own card only and keeps the card it
// brought, and the keeper of the guest rooms admits the cards of the received
// folder into a register that stays 30 places, lists its guests, seats them in
// the rest house and is written into the journal and read back the same.
//
// The input starts with the own card's facts, then a script: a byte tells what
// comes (low two bits) — an answer to the exchange, a query to the answer
// service, an exchange run by the keeper, or a card file — and how. A datagram
// is a whole one (243 bytes) unless bit 6 gives its length in the next byte;
// its card's checksum is made right, as a sender's would be, unless bit 7 is set.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <set>
#include <vector>

#include <fmt/format.h>

#include "core/json_write.hpp"
#include "formats/crc32.hpp"
#include "fuzz/support/byte_reader.hpp"
#include "fuzz/support/scratch.hpp"
#include "fuzz/support/seeds.hpp"
#include "platform/tag_service.hpp"
#include "runtime/net/canvass.hpp"
#include "runtime/net/own_card.hpp"
#include "runtime/net/rencontre.hpp"
#include "runtime/save/dssave.hpp"
#include "support/fake_tag_net.hpp"

namespace {

namespace net = lumo::net;
namespace json = lumo::core::json;
using lumo::fuzz::ByteReader;

lumo::fuzz::Scratch scratch("tag");

net::CardFacts facts_from(ByteReader& in) {
  net::CardFacts f;
  f.name.resize(in.byte() % 14);
  for (auto& c : f.name) c = in.byte();
  f.vocation = in.byte();
  f.level = in.byte();
  for (auto& b : f.identity) b = in.byte();
  if ((f.identity[0] & 0x80) != 0) {
    f.identity = net::draw_identity(in.u64());  // drawn once, as the field does for a new player
    if (f.identity == net::CardId{}) std::abort();
  }
  for (auto& b : f.profile) b = in.byte();
  f.face = (in.byte() & 1) != 0;
  f.skin = in.byte();
  f.eyes = in.byte();
  const std::uint64_t bits = in.u64();
  std::memcpy(&f.playtime, &bits, sizeof f.playtime);  // any double, infinities and NaN included
  f.victories = in.u32();
  f.grottos = in.u32();
  f.canvassed = in.u32();
  if ((in.byte() & 1) != 0) {
    net::MapShare m{};
    for (auto& b : m) b = in.byte();
    f.offered = m;
  }
  return f;
}

std::vector<std::uint8_t> datagram_from(ByteReader& in, std::uint8_t op) {
  std::vector<std::uint8_t> d((op & 0x40) != 0 ? in.byte() * 4U : net::TAG_DATAGRAM_LEN);
  for (auto& b : d) b = in.byte();
  if ((op & 0x80) == 0 && d.size() == net::TAG_DATAGRAM_LEN) {
    const auto card = std::span(d).subspan(net::TAG_WORD_LEN + 8, net::CARD_LEN);
    const std::uint32_t crc = lumo::formats::crc32(card);
    for (std::size_t i = 0; i < 4; ++i) d[net::TAG_WORD_LEN + 232 + i] = static_cast<std::uint8_t>(crc >> (8 * i));
  }
  return d;
}

std::string journal_text(const net::RencontreSave& r) { return json::to_text(r, json::Writer::Style::Compact); }

void check_register(const net::Register& reg) {
  if (reg.places.size() != net::REGISTER_PLACES) std::abort();
  std::set<std::uint32_t> numbers;
  for (const auto& place : reg.places)
    if (place && place->bytes.size() >= net::GUEST_RECORD_LEN &&
        !numbers.insert(net::guest_number(place->bytes)).second)
      std::abort();  // one place a guest
}

// The keeper's exchange: the own card sent, the cards that answered kept, the
// received folder read back and admitted.
void canvass(net::RencontreSave& save, const net::Card& own, std::vector<net::Card> answers, ByteReader& in) {
  auto tag = std::make_shared<lumo::test::FakeTagNet>();
  tag->answers = std::move(answers);
  const net::CanvassFiles files = net::exchange_cards(scratch.path(), own, *tag);
  const net::CardDate today{2000 + in.byte(), in.byte() % 13U, in.byte() % 32U};
  const auto results = net::admit(save.register_, files.cards, net::card_id(own), today);
  if (results.size() != files.cards.size()) std::abort();
  const auto admitted = std::count(results.begin(), results.end(), net::Admission::Admitted);
  if (static_cast<std::size_t>(admitted) > net::NEW_PER_EXCHANGE) std::abort();
  check_register(save.register_);

  const auto guests = net::guest_list(
      save.register_, [](std::span<const std::uint8_t> codes) { return lumo::save::dssave::ds_text_to_utf8(codes); });
  std::vector<lumo::map::npc::Placement> placements(70);
  for (std::size_t i = 0; i < placements.size(); ++i) placements[i].id = static_cast<std::int32_t>(i);
  const std::int32_t map = net::REST_FIRST + in.byte() % 5 * 100 + in.byte() % 24;
  if (net::cast_guests(placements, save.register_, map).size() > placements.size()) std::abort();
  if (guests.empty()) return;
  const auto& chosen = guests[in.byte() % guests.size()];
  if (auto* record = net::find_card(save.register_, chosen.number)) (void)net::take_offered_map(*record);
  switch (in.byte() % 3) {
    case 0: (void)net::set_suite(save.register_, chosen.number, (in.byte() & 1) != 0); break;
    case 1: net::send_away(save.register_, chosen.number); break;
    default: break;
  }
  check_register(save.register_);
}

std::vector<std::vector<std::uint8_t>> seeds() {
  // A name of three codes, vocation 1, level 9, an identity, the rest zero.
  std::vector<std::uint8_t> out(1 + 3 + 2 + 6 + net::PROFILE_LEN + 3 + 8 + 12 + 1, 0);
  out[0] = 3;
  out[4] = 1;
  out[5] = 9;
  out[6] = 0x51;
  const auto answer = [](const net::Card& c) { return net::tag_answer(c); };
  const auto query = [](const net::Card& c) { return net::tag_query(c); };
  const auto add = [&](std::uint8_t op, const std::vector<std::uint8_t>& d) {
    out.push_back(op);
    out.insert(out.end(), d.begin(), d.end());
  };
  const net::Card mia = lumo::test::tag_card(7, "Mia");
  const net::Card leo = lumo::test::tag_card(8, "Léo");
  add(0, answer(mia));
  add(0, answer(mia));
  add(1, query(leo));
  add(0, answer(lumo::test::tag_card(9, "Zoé")));
  out.insert(out.end(), {2, 24, 3, 14, 1, 0, 0, 0});
  add(0, answer(lumo::test::tag_card(10, "Ugo")));
  out.insert(out.end(), {2, 24, 3, 15, 2, 1, 0, 0, 1});
  return {out};
}

}  // namespace

LUMO_FUZZ_SEEDS(seeds)

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  ByteReader in(data, size);
  scratch.fresh();
  const net::Card own = net::own_card(facts_from(in));
  if (net::check_card(net::tag_packet(own)) != own) std::abort();
  net::RencontreSave save;
  net::TagGather gather(own);
  while (in.more()) {
    const std::uint8_t op = in.byte();
    switch (op & 3) {
      case 0: {
        const auto d = datagram_from(in, op);
        const std::size_t before = gather.cards().size();
        if (gather.take(d)) {
          const auto& cards = gather.cards();
          if (cards.size() != before + 1 || net::card_id(cards.back()) == net::card_id(own)) std::abort();
          if (std::any_of(cards.begin(), cards.end() - 1,
                          [&](const net::Card& c) { return net::card_id(c) == net::card_id(cards.back()); }))
            std::abort();
        }
        break;
      }
      case 1: {
        const auto d = datagram_from(in, op);
        const auto answered = lumo::platform::answer_query(d, (op & 0x20) != 0 ? std::nullopt : std::optional(own),
                                                           scratch.path() / net::RECEIVED_FOLDER);
        if (answered && *answered != net::tag_answer(own)) std::abort();
        break;
      }
      case 2: canvass(save, own, gather.release(), in); break;
      default: {
        // A card file of any content, as a player may copy one into the folder.
        std::vector<char> bytes(in.byte() * 2U);
        for (auto& b : bytes) b = static_cast<char>(in.byte());
        const auto folder = scratch.path() / net::RECEIVED_FOLDER;
        std::filesystem::create_directories(folder);
        std::ofstream(folder / fmt::format("f{}.lumotag", op >> 2), std::ios::binary)
            .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        break;
      }
    }
  }
  // The register as the journal holds it reads back the same.
  const std::string text = journal_text(save);
  net::RencontreSave back;
  auto v = json::parse(text);
  if (!v || !json::read(*v, back) || !(back == save) || journal_text(back) != text) std::abort();
  return 0;
}
