// The portal counter as key scripts: the flows of joining, hosting, closing
// and leaving, the room list, the code entry and the automatic test runs.
#include "runtime/field/talk/portal_counter.hpp"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "config/language.hpp"
#include "runtime/town/script.hpp"

namespace lumo::field {
namespace {

using A = PortalAction::Kind;
using input::Action;

// These two texts are missing from the numbered lines that texts() builds. They come out in the
// applied language, so the expected strings must match the French wording exactly, down to the
// ellipsis character.
constexpr const char* ASK_NETWORK =
    "Par où dois-je ouvrir le Transportail ? Vers un monde proche, sur ce réseau, ou vers un monde lointain, par "
    "Internet ?";
constexpr const char* CONTACTING = "Je contacte le serveur des mondes lointains…";

class PortalCounterTest : public ::testing::Test {
 protected:
  // Runs before each test of the fixture, so the French expectations do not depend on a language
  // applied earlier in the process.
  void SetUp() override { config::apply_language(config::Language::builtin(config::Lang::Fr)); }
};

PortalTexts texts() {
  PortalTexts t{town::test::numbered(0, 60), {}};
  for (const std::uint32_t n : {11U, 14U, 56U}) t.lines[n] = "L" + std::to_string(n) + " <HOST>";
  t.menu = {{7, "Rejoindre"}, {8, "Partir"}, {9, "Ouvrir"}, {10, "Fermer"}, {41, "Au revoir"}};
  return t;
}

PortalCounter counter(PortalKind kind, unsigned players = 0, bool automatic = false) {
  return PortalCounter(texts(), "Eda", true, kind, players, automatic);
}

// One frame holding both text and pressed actions. CodeEntry relies on the text being applied
// before the actions of the same frame.
input::Input typed(std::string_view text, std::initializer_list<Action> actions = {}) {
  input::Input in = town::test::keys(actions);
  in.add_text(text);
  return in;
}

// Each row plays a key script on a new counter and compares the pages shown, the actions asked of
// the caller and whether the counter closed. In the scripts y confirms, d moves down, c cancels
// and n refuses. A page takes one y to turn, and the menu or question behind it takes another key.
// In "not joining", yy passes L0 and picks "Rejoindre", yy passes the network question and picks
// the local network, y passes L53 and n refuses, which gives L52.
TEST_F(PortalCounterTest, Flows) {
  struct Row {
    const char* name;
    PortalKind kind;
    unsigned players;
    std::vector<PortalRoom> found;  // what the search gives
    std::string script;
    std::vector<std::string> pages;
    std::vector<PortalAction> actions;
    // False also when the script merely stops on a last page: "network menu left" and "network
    // menu cancelled" both reach L45, but the second has one more y to close it.
    bool closed;
  };
  const std::vector<PortalRoom> ana{{"Ana", 2, 4}};
  const std::vector<Row> rows{
      {"join on the network",
       PortalKind::None,
       0,
       ana,
       "yyyyyyyyyyy",
       {"L0", ASK_NETWORK, "L53", "L6", "L10", "L11 Ana", "L56 Ana"},
       {{A::SearchLan, 0, {}}, {A::JoinLan, 0, {}}},
       false},
      {"nobody answers",
       PortalKind::None,
       0,
       {},
       "yyyyyyyy",
       {"L0", ASK_NETWORK, "L53", "L6", "L7"},
       {{A::SearchLan, 0, {}}},
       false},
      {"a full room",
       PortalKind::None,
       0,
       {{"Bo", 4, 4}},
       "yyyyyyyyy",
       {"L0", ASK_NETWORK, "L53", "L6", "L10", "L14 Bo"},
       {{A::SearchLan, 0, {}}},
       false},
      {"the room list left",
       PortalKind::None,
       0,
       ana,
       "yyyyyyyyc",
       {"L0", ASK_NETWORK, "L53", "L6", "L10", "L12"},
       {{A::SearchLan, 0, {}}},
       false},
      {"not joining this room",
       PortalKind::None,
       0,
       ana,
       "yyyyyyyyyyn",
       {"L0", ASK_NETWORK, "L53", "L6", "L10", "L11 Ana", "L12"},
       {{A::SearchLan, 0, {}}},
       false},
      {"not joining", PortalKind::None, 0, {}, "yyyyyn", {"L0", ASK_NETWORK, "L53", "L52"}, {}, false},
      {"join by code",
       PortalKind::None,
       0,
       {},
       "yyydyyy",
       {"L0", ASK_NETWORK, "L53", "Donnez-moi le code du monde lointain que vous voulez visiter."},
       {},
       false},
      {"host on the network",
       PortalKind::None,
       0,
       {},
       "ydyyyyy",
       {"L0", ASK_NETWORK, "L25"},
       {{A::HostLan, 0, {}}},
       false},
      {"host online",
       PortalKind::None,
       0,
       {},
       "ydyydyyy",
       {"L0", ASK_NETWORK, "L25", CONTACTING},
       {{A::HostOnline, 0, {}}},
       false},
      {"not hosting", PortalKind::None, 0, {}, "ydyyyyn", {"L0", ASK_NETWORK, "L25", "L59"}, {}, false},
      {"network menu left", PortalKind::None, 0, {}, "yyyddy", {"L0", ASK_NETWORK, "L45"}, {}, false},
      {"network menu cancelled", PortalKind::None, 0, {}, "yyycy", {"L0", ASK_NETWORK, "L45"}, {}, true},
      {"first menu cancelled", PortalKind::None, 0, {}, "ycy", {"L0", "L45"}, {}, true},
      {"first menu left", PortalKind::None, 0, {}, "yddyy", {"L0", "L45"}, {}, true},
      {"host closes", PortalKind::Host, 0, {}, "yyyyy", {"L0", "L32", "L33"}, {{A::CloseRoom, 0, {}}}, true},
      {"host keeps the room", PortalKind::Host, 0, {}, "yyyn", {"L0", "L32", "L34"}, {}, false},
      {"host with a guest", PortalKind::Host, 1, {}, "yyy", {"L0", "L31"}, {}, false},
      {"guest leaves", PortalKind::Guest, 0, {}, "yyyyy", {"L2", "L17", "L19"}, {{A::LeaveRoom, 0, {}}}, true},
      {"guest stays", PortalKind::Guest, 0, {}, "yyyny", {"L2", "L17", "L18"}, {}, true},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    PortalCounter c = counter(r.kind, r.players);
    const auto t = town::test::drive<PortalAction>(c, r.script, [&](const input::Input& in) {
      auto out = c.update(in, 5);  // every page whole in one frame
      // The counter only asks for the search, and its caller supplies the result. Handing the
      // rooms over before the next key lets the script go straight on to L10, or to L7 when the
      // list is empty.
      if (out.second && out.second->kind == A::SearchLan) c.set_rooms(r.found);
      return out;
    });
    EXPECT_EQ(t.pages, r.pages);
    EXPECT_EQ(t.effects, r.actions);
    EXPECT_EQ(t.closed, r.closed);
  }
}

TEST_F(PortalCounterTest, MenusAndRooms) {
  PortalCounter c = counter(PortalKind::None);
  (void)c.update(town::test::ok(), 1);
  ASSERT_TRUE(c.menu);
  // Of the five labels in texts(), a player in no room gets three: "Partir" and "Fermer" are left
  // out.
  EXPECT_EQ(c.menu->rows,
            (std::vector<std::pair<std::string, bool>>{{"Rejoindre", true}, {"Ouvrir", true}, {"Au revoir", true}}));
  EXPECT_EQ(room_entries({{"Ana", 2, 4}, {"Bo", 4, 4}}),
            (std::vector<std::pair<std::string, bool>>{{"Ana  2/4", true}, {"Bo  4/4", false}}));

  net::Room ok, old, lost;
  ok.host = "Ana";
  ok.name = "Salon d'Ana";
  ok.players = 2;
  ok.addr = "10.0.0.2";
  old = ok;
  // Each of the two other rooms differs from the good one in a single field, so each shows one
  // reason for being dropped: a version other than the default one, and an empty address.
  old.version = 3;
  lost = ok;
  lost.addr.clear();
  const auto listed = listed_rooms({old, ok, lost});
  ASSERT_EQ(listed.size(), 1U);
  EXPECT_EQ(room_lines(listed), (std::vector<PortalRoom>{{"Ana", 2, 4}})) << "the host's name, not the room's";

  // The open online room's code follows the greeting.
  PortalCounter host = counter(PortalKind::Host);
  host.world_code_line("ABC234");
  (void)host.update(town::test::ok(), 1);
  ASSERT_TRUE(host.text());
  EXPECT_EQ(host.text()->first, "Le code de votre monde, pour les voyageurs lointains : ABC-234");

  PortalCounter opened = counter(PortalKind::None);
  // A code means that the room is open, so the counter changes from None to Host by itself.
  // Without a code, the message given as second argument is shown instead.
  opened.show_world_code(std::string("K7M2PQ"));
  EXPECT_EQ(opened.kind, PortalKind::Host);
  EXPECT_EQ(town::test::shown(opened.text()),
            "Votre monde est ouvert aux voyageurs lointains ! Donnez ce code à vos amis : K7M-2PQ");
  EXPECT_FALSE(opened.update(town::test::ok(), 5).first) << "the farewell follows";
  opened.show_world_code(std::nullopt, "pas de relais");
  EXPECT_EQ(town::test::shown(opened.text()), "pas de relais");
}

TEST_F(PortalCounterTest, CodeEntry) {
  PortalCounter c = counter(PortalKind::None);
  // The step passed with a text is what follows once that text has been turned, so the next
  // Confirm opens the code entry.
  c.set_text("code ?", PortalStep::Code);
  (void)c.update(town::test::ok(), 1);
  ASSERT_TRUE(c.code_entry);
  EXPECT_EQ(town::test::shown(c.text()), "Donnez-moi le code du monde lointain que vous voulez visiter.\n[_]__-___");
  // 61 characters of prompt, the line break and the 9 characters of "[_]__-___" make 71. The
  // brackets mark the current place and the dash is display only.
  EXPECT_EQ(c.text()->second, 71U) << "the prompt is shown whole";

  const auto run = [&](const input::Input& in) { return c.update(in, 1).second; };
  const auto state = [&] { return c.code_entry ? code_display(*c.code_entry) : std::string("-"); };
  // Refused characters take no place: of "o1k" only k is kept, capitalised, and the cursor moves
  // on to the second place.
  EXPECT_FALSE(run(typed("o1k")));
  EXPECT_EQ(state(), "K[_]_-___") << "O and 1 are no symbols";
  // Up on an empty place starts at A. The symbols run in a ring from A to 9, without I, O and 1.
  EXPECT_FALSE(run(town::test::key('u')));
  EXPECT_EQ(state(), "K[A]_-___");
  EXPECT_FALSE(run(town::test::key('d')));
  EXPECT_EQ(state(), "K[9]_-___") << "Down on A wraps to 9";
  EXPECT_FALSE(run(town::test::key('u')));
  EXPECT_EQ(state(), "K[A]_-___") << "Up on 9 wraps to A";
  EXPECT_FALSE(run(typed("h", {Action::Left})));
  EXPECT_EQ(state(), "K[H]_-___") << "typing moves right, Left comes back";
  EXPECT_FALSE(run(town::test::key('u')));
  EXPECT_EQ(state(), "K[J]_-___") << "Up on H skips I";
  EXPECT_FALSE(run(town::test::key('r')));
  EXPECT_EQ(state(), "KJ[_]-___");
  EXPECT_FALSE(run(typed("m2p", {Action::Confirm})));
  EXPECT_EQ(state(), "KJM-2P[_]") << "Confirm with five symbols moves to place 5 and sends nothing";
  // The cursor stays on the last place once that is filled, so z lands there and k then overwrites
  // it.
  EXPECT_FALSE(run(typed("zk")));
  EXPECT_EQ(state(), "KJM-2P[K]") << "the sixth symbol replaced";
  input::Input erase = typed("");
  erase.key_event(input::Key::Backspace, true);
  EXPECT_FALSE(run(erase));
  EXPECT_EQ(state(), "KJM-2P[_]");
  EXPECT_FALSE(run(typed("q")));
  const auto sent = run(town::test::ok());
  ASSERT_TRUE(sent);
  // The code is sent as its six symbols without the dash. The entry closes in the same frame and
  // the counter waits.
  EXPECT_EQ(*sent, (PortalAction{A::JoinOnline, 0, "KJM2PQ"}));
  EXPECT_FALSE(c.code_entry);
  EXPECT_EQ(town::test::shown(c.text()), CONTACTING);
  EXPECT_EQ(c.step(), PortalStep::Wait);

  // Cancel deletes, then leaves on an empty entry; the greeting's step reopens the menu.
  c.set_text("code ?", PortalStep::Code);
  (void)c.update(town::test::ok(), 1);
  // After "ab" the cursor stands on the empty third place. The first Cancel removes B, the second
  // removes A, and the third finds nothing left and leaves with L12.
  EXPECT_FALSE(run(typed("ab")));
  EXPECT_FALSE(run(town::test::back()));
  EXPECT_FALSE(run(town::test::back()));
  EXPECT_EQ(state(), "[_]__-___");
  EXPECT_FALSE(run(town::test::back()));
  EXPECT_FALSE(c.code_entry);
  EXPECT_EQ(town::test::shown(c.text()), "L12");
  (void)c.update(town::test::ok(), 1);
  EXPECT_TRUE(c.menu);
}

TEST_F(PortalCounterTest, AutomaticRunsAndReveal) {
  // An automatic counter confirms for itself, one step a frame, so empty input is enough to get
  // from the greeting to the leave request in six frames.
  PortalCounter c = counter(PortalKind::Guest, 0, true);
  const input::Input none = town::test::keys();
  (void)c.update(none, 0.01F);
  EXPECT_EQ(c.text()->second, 2U) << "the first page whole in the first frame";
  (void)c.update(none, 0.01F);  // the menu
  (void)c.update(none, 0.01F);  // its first entry: the leave question's text
  (void)c.update(none, 0.01F);  // shown whole
  EXPECT_FALSE(c.yes_no) << "the question waits for the Confirm after its last page";
  (void)c.update(none, 0.01F);  // that Confirm: the question opens
  ASSERT_TRUE(c.yes_no);
  const auto answered = c.update(none, 0.01F);
  EXPECT_EQ(answered.second, (PortalAction{A::LeaveRoom, 0, {}})) << "answered yes on the next frame";

  // Without input, a 120-character page shows whole after two seconds.
  PortalCounter slow = counter(PortalKind::None);
  slow.set_text(std::string(120, 'x'), PortalStep::Greeting);
  // 120 frames of 1/60 s make the two seconds, so the text has to appear at 60 characters a second
  // or faster.
  for (int k = 0; k < 120; ++k) (void)slow.update(none, 1.0F / 60.0F);
  EXPECT_EQ(slow.text()->second, 120U);
  // Cancel turns pages too, but never answers yes.
  slow.set_text("q", PortalStep::AskLeave);
  (void)slow.update(town::test::back(), 1);
  // One Cancel with a full second of time both completes the one-character page and turns it. The
  // question then takes a second Cancel as a no, giving L18 and no LeaveRoom.
  ASSERT_TRUE(slow.yes_no);
  EXPECT_FALSE(slow.update(town::test::keys({Action::Cancel}), 1).second);
  EXPECT_EQ(town::test::shown(slow.text()), "L18");
}

}  // namespace
}  // namespace lumo::field
