/*
 * Checks the cards that players exchange, from the bytes of one packet up to the folder where
 * received cards are kept, and then which remote players the roamers take into account. Cards are
 * made from a fixed byte pattern with a player number written into the id, so the tests can tell
 * senders apart. A packet built from a card is read back through check_card, and the folder test
 * reads its stored file back the same way.
 */
#include "runtime/net/tag.hpp"

#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/file.hpp"
#include "runtime/net/roam_members.hpp"
#include "support/temp_dir.hpp"

namespace lumo::net {
namespace {

Card sample_card() {
  Card card{};
  // The cast keeps the low byte: index 36 gives 253, index 37 gives 260, stored as 4. Since 7 is
  // odd, values repeat only after 256 bytes, so a shifted or partly copied card would not compare
  // equal.
  for (std::size_t i = 0; i < card.size(); ++i) card[i] = static_cast<std::uint8_t>(i * 7 + 1);
  return card;
}

TEST(TagPacket, ChecksInOrder) {
  const Card card = sample_card();
  const auto packet = tag_packet(card);
  auto ok = check_card(packet);
  ASSERT_TRUE(ok) << ok.error().to_string();
  EXPECT_EQ(*ok, card);

  const std::string not_card = "pas un fichier de carte de visite LUMO";
  const std::string version2 = "version 2 du fichier de carte inconnue";
  const std::string damaged = "fichier de carte abîmé (somme de contrôle)";
  struct Case {
    std::size_t size;  // bytes kept (a longer packet is padded with zeros)
    std::size_t at;    // byte changed, or the size for none
    std::uint8_t value;
    std::string_view error;
  };
  // Each error shows which check stopped the packet. A size other than 236 or a changed byte in
  // the opening word gives the first, and the word is case sensitive. Byte 7 holds the version and
  // has its own error; changes further on are left to the checksum. A written value must differ
  // from the byte already there, or the packet would still pass.
  const Case cases[] = {
      {235, 235, 0, not_card}, {237, 237, 0, not_card}, {236, 6, 'x', not_card}, {236, 0, 'l', not_card},
      {236, 7, 2, version2},   {236, 8, 0xFF, damaged}, {236, 231, 0, damaged},  {236, 233, 0, damaged},
  };
  for (const Case& c : cases) {
    std::vector<std::uint8_t> bytes(packet.begin(), packet.end());
    bytes.resize(c.size);
    // For sizes 235 and 237 the position equals the size, so no byte changes and the length alone
    // is tested.
    if (c.at < bytes.size()) bytes[c.at] = c.value;
    auto r = check_card(bytes);
    ASSERT_FALSE(r) << c.size << " " << c.at;
    EXPECT_EQ(r.error().to_string(), c.error) << c.size << " " << c.at;
  }
}

TEST(TagPacket, FileNamesAndPort) {
  Card card = sample_card();
  const CardId id{0x00, 0x1a, 0xff, 0x42, 0x09, 0xb0};
  std::copy(id.begin(), id.end(), card.begin() + CARD_ID_OFFSET);
  EXPECT_EQ(card_id(card), id);
  // Each id byte becomes two lower-case hex digits with leading zeros kept, so 0x09 gives "09" and
  // names keep the same length.
  EXPECT_EQ(card_file_name(card_id(card)), "001aff4209b0.lumotag");
  EXPECT_EQ(tag_port(47909), 47910);
  // The tag port is the one after the given port; the last 16-bit port has none after it and gives
  // 0.
  EXPECT_EQ(tag_port(65535), 0);
}

Card card_of(std::uint32_t player) {
  Card card = sample_card();
  // Writes the number low byte first: 1000, or 0x3E8, becomes E8 03 00 00. The rest of the card
  // stays the sample's, so different numbers give different ids and equal numbers give equal
  // cards.
  for (std::size_t i = 0; i < 4; ++i) card[CARD_ID_OFFSET + i] = static_cast<std::uint8_t>(player >> (8 * i));
  return card;
}

TEST(TagExchange, GatherTakesEachOtherPlayerOnce) {
  const Card own = card_of(1);
  TagGather gather(own);
  auto answer = [](const Card& c) { return tag_answer(c); };
  std::vector<std::uint8_t> longer = answer(card_of(4));
  longer.push_back(0);
  std::vector<std::uint8_t> broken = answer(card_of(5));
  // Flipping one bit changes the byte whatever it held.
  broken[20] ^= 1;
  struct Case {
    std::vector<std::uint8_t> datagram;
    bool taken;
  };
  const Case cases[] = {
      {answer(card_of(2)), true},
      {answer(card_of(2)), false},     // the same player again
      {answer(own), false},            // the own card come back
      {tag_query(card_of(3)), false},  // a query is no answer
      {longer, false},                 // bytes after the packet
      {broken, false},                 // CRC no longer matches
      {{'L', 'M', 'O'}, false},        // shorter than the word
      {answer(card_of(3)), true},
  };
  // The cases share one gather and must run in this order: the second is refused only because the
  // first was taken.
  for (std::size_t i = 0; i < std::size(cases); ++i) EXPECT_EQ(gather.take(cases[i].datagram), cases[i].taken) << i;
  ASSERT_EQ(gather.cards().size(), 2U);
  // Cards are kept in order of arrival, and the refused datagrams between them leave no gap.
  EXPECT_EQ(card_id(gather.cards()[0]), card_id(card_of(2)));
  EXPECT_EQ(card_id(gather.cards()[1]), card_id(card_of(3)));
}

TEST(TagExchange, AnswersOnlyOthersQueriesOnceACardIsSet) {
  const Card own = card_of(1);
  // Nothing is sent back while no card is set, for one's own query heard again, or for an answer.
  // The last rule keeps two players from answering each other's answers without end.
  EXPECT_FALSE(reply_to(tag_query(card_of(2)), std::nullopt));
  EXPECT_FALSE(reply_to(tag_query(own), own));
  EXPECT_FALSE(reply_to(tag_answer(card_of(2)), own));
  const auto reply = reply_to(tag_query(card_of(2)), own);
  ASSERT_TRUE(reply);
  EXPECT_EQ(reply->received, card_of(2));
  EXPECT_EQ(reply->answer, tag_answer(own));
  EXPECT_EQ(reply->answer.size(), TAG_DATAGRAM_LEN);
}

TEST(TagExchange, ForgedFloodLeavesABoundedFolder) {
  test::TempDir dir;
  const auto folder = dir / "rencontre" / "recus";
  for (std::uint32_t player = 0; player < TAG_FOLDER_CAP + 40; ++player) {
    const auto kept = keep_card(folder, card_of(1000 + player));
    // Each number is a new player, so the first TAG_FOLDER_CAP cards are kept and the 40 after
    // them are refused without adding a file.
    EXPECT_EQ(kept.has_value(), player < TAG_FOLDER_CAP) << player;
  }
  std::size_t files = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(folder)) ++files;
  EXPECT_EQ(files, TAG_FOLDER_CAP);

  // A player already kept still replaces its card, rebuilt with a fresh header.
  Card changed = card_of(1000);
  // This byte must lie outside the id: otherwise the card would count as a new player, and the
  // full folder would refuse it.
  changed[0] = 0x55;
  ASSERT_TRUE(keep_card(folder, changed));
  const auto bytes = core::read_file(folder / card_file_name(card_id(changed)));
  ASSERT_TRUE(bytes);
  const auto back = check_card(*bytes);
  ASSERT_TRUE(back);
  EXPECT_EQ(*back, changed);
}

TEST(RoamMembers, WhoTheRoamersSee) {
  auto remote = [](std::optional<std::uint8_t> id, std::int32_t map, float teleport, std::string anim, float x) {
    RemoteSight r;
    r.id = id;
    r.presence.map = map;
    r.presence.teleport = teleport;
    r.presence.anim = std::move(anim);
    r.presence.pos = {999, 999, 999};  // the drawn place counts, not the raw one
    r.drawn_pos = {x, 0, 0};
    r.drawn_facing = x / 10;
    return r;
  };
  const std::vector<RemoteSight> remotes = {
      remote(1, 5, 0, "walk", 1),
      remote(2, 6, 0, "walk", 2),                                       // another map
      remote(std::nullopt, 5, 0, "walk", 3),                            // id not known yet
      remote(3, 5, 1, "run", 4),                                        // teleporting
      remote(3, 5, std::numeric_limits<float>::quiet_NaN(), "run", 5),  // NaN counts as teleporting
      remote(2, 5, -1, "run", 6),
      remote(1, 5, 0, "Run", 7),
      remote(1, 5, 0, "wait", 8),
      remote(1, 5, 0, "", 9),
  };
  // Five of the nine remain, in input order: the id is known, the map is 5 and teleport is not
  // above 0, so -1 passes. NaN compares false with everything, so a test for values above 0 would
  // let it through. Remotes sharing an id are not merged.
  const auto members = roam_members(remotes, 5, 42.0f);
  ASSERT_EQ(members.size(), 5u);
  const float xs[] = {1, 6, 7, 8, 9};
  // Only the exact names "walk" and "run" count as moving; "Run", "wait" and an empty name do not.
  const bool moving[] = {true, true, false, false, false};
  for (std::size_t i = 0; i < members.size(); ++i) {
    EXPECT_EQ(members[i].pos.x, xs[i]);
    EXPECT_EQ(members[i].facing, xs[i] / 10);
    EXPECT_EQ(members[i].moving, moving[i]) << i;
    EXPECT_EQ(members[i].power, 42.0f);
  }
  EXPECT_TRUE(roam_members({}, 5, 1.0f).empty());
}

}  // namespace
}  // namespace lumo::net
