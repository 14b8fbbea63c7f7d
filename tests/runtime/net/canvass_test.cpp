// One tag-mode exchange over the folders: the own card for sending, every
// received card kept, the received folder read back with its checks, and the
// exchange on a thread of its own.
#include "runtime/net/canvass.hpp"

#include <gtest/gtest.h>

#include "core/file.hpp"
#include "support/fake_tag_net.hpp"
#include "support/temp_dir.hpp"

namespace lumo::net {
namespace {

using test::tag_card;

// Comparing two of these lists checks the identities and their order, but not the rest of the
// cards.
std::vector<CardId> ids(const std::vector<Card>& cards) {
  std::vector<CardId> out;
  for (const Card& c : cards) out.push_back(card_id(c));
  return out;
}

TEST(Canvass, TheExchangeWritesTheOwnCardKeepsTheAnswersAndReadsThemBack) {
  test::TempDir dir;
  test::FakeTagNet tag;
  tag.answers = {tag_card(7, "Mia"), tag_card(8, "Leo")};
  const Card own = tag_card(0x0102'0304, "Moi");
  const CanvassFiles got = exchange_cards(dir.path(), own, tag);

  // The streamed text is evaluated only when the check fails, so front() is never called on an
  // empty list.
  EXPECT_TRUE(got.lines.empty()) << got.lines.front();
  EXPECT_EQ(ids(got.cards), ids(tag.answers));
  ASSERT_EQ(tag.sent().size(), 1U);
  EXPECT_EQ(tag.sent().front(), own);
  // The identity is written as six bytes, lowest first: 0x01020304 gives 04 03 02 01 00 00.
  const auto sent = core::read_file(dir / "envoi" / "040302010000.lumotag");
  ASSERT_TRUE(sent) << sent.error().to_string();
  EXPECT_EQ(check_card(*sent), own) << "named by the identity, in lower-case hexadecimal";
  EXPECT_EQ(list_card_files(dir / "recus").size(), 2U);
}

TEST(Canvass, TheReceivedFolderSkipsBrokenCardsAndOtherFiles) {
  test::TempDir dir;
  ASSERT_TRUE(keep_card(dir.path(), tag_card(1, "Ana")));
  ASSERT_TRUE(keep_card(dir.path(), tag_card(3, "Eva")));
  // A card whose checksum fails, one too long, and files of other kinds.
  auto broken = tag_packet(tag_card(2, "Bob"));
  // Flipping one byte keeps the length right, so that the checksum alone can refuse the card.
  broken[20] ^= 0xFF;
  ASSERT_TRUE(core::write_file(dir / "020000000000.lumotag", broken));
  std::vector<std::uint8_t> longer(broken.begin(), broken.end());
  longer.push_back(0);
  ASSERT_TRUE(core::write_file(dir / "050000000000.lumotag", longer));
  // These two hold a valid packet, so only their names can keep them out. They leave no line
  // either: the two lines expected below are for the broken card and the long one.
  const auto good = tag_packet(tag_card(4, "Ugo"));
  ASSERT_TRUE(core::write_file(dir / "040000000000.lumotag.bak", good));
  ASSERT_TRUE(core::write_file(dir / "notes.txt", good));

  const CanvassFiles got = read_received(dir.path());
  EXPECT_EQ(ids(got.cards), ids({tag_card(1, "Ana"), tag_card(3, "Eva")}));
  ASSERT_EQ(got.lines.size(), 2U);
  EXPECT_EQ(got.lines[0], "rencontre : 020000000000.lumotag ignoré (fichier de carte abîmé (somme de contrôle))");
  EXPECT_TRUE(got.lines[1].starts_with("rencontre : 050000000000.lumotag ignoré (")) << got.lines[1];
  EXPECT_TRUE(read_received(dir / "absent").cards.empty());
}

TEST(Canvass, TheJobRunsOnItsOwnThread) {
  test::TempDir dir;
  auto tag = std::make_shared<test::FakeTagNet>();
  tag->answers = {tag_card(7, "Mia")};
  // Holding before the start is what makes the first take() certain to find nothing; otherwise the
  // exchange could finish first.
  tag->hold();
  auto job = CanvassJob::start(dir.path(), tag_card(1, "Moi"), tag);
  ASSERT_TRUE(job);
  EXPECT_FALSE(job->take()) << "nothing while the exchange waits";
  EXPECT_TRUE(job->running());
  tag->release();
  std::optional<CanvassFiles> got;
  while (!(got = job->take())) std::this_thread::yield();
  // The loop above ends only once the thread has handed over its result, and take() moves that
  // result out, so a second call finds nothing.
  EXPECT_EQ(got->cards.size(), 1U);
  EXPECT_FALSE(job->take()) << "taken once";
  EXPECT_FALSE(CanvassJob::start(dir.path(), tag_card(1, "Moi"), nullptr)) << "no sockets, no job";
}

}  // namespace
}  // namespace lumo::net
