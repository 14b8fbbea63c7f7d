/*
 * Checks the room layer through tables and short scripted exchanges: reading the port and
 * broadcast address from settings text, writing and reading a discovery answer, keeping the host's
 * guest list, and turning received messages into client events. The first HostState test is one
 * long sequence on a single room, so the ids, counts and positions it expects depend on who joined
 * or left in the steps before. Names are bounded on the host's side and again on the client's, and
 * one table drives both.
 */
#include "runtime/net/room.hpp"

#include <string>

#include <gtest/gtest.h>

#include "config/language.hpp"

namespace lumo::net {
namespace {

// The whole text must be a decimal number that fits 16 bits; anything else, absent text included,
// gives 47909. One leading plus is accepted, so "+12" gives 12 while "++1" falls back. "0" is kept
// as a value and not taken for an unset port.
TEST(RoomPort, Setting) {
  struct Case {
    std::optional<std::string_view> text;
    std::uint16_t port;
  };
  const Case cases[] = {{std::nullopt, 47909}, {"47990", 47990}, {"+12", 12},   {"0", 0},      {"65535", 65535},
                        {"65536", 47909},      {"-1", 47909},    {" 1", 47909}, {"1 ", 47909}, {"", 47909},
                        {"+", 47909},          {"0x10", 47909},  {"++1", 47909}};
  for (const Case& c : cases) EXPECT_EQ(net_port(c.text), c.port) << (c.text ? *c.text : "(none)");
}

// Broadcasts go to the whole network unless a loopback address keeps them on this machine.
TEST(RoomBroadcast, OnlyALoopbackAddressKeepsThemOnThisMachine) {
  struct Case {
    std::optional<std::string_view> text;
    std::string_view address;
  };
  const Case cases[] = {
      {std::nullopt, "255.255.255.255"}, {"127.255.255.255", "127.255.255.255"}, {"127.0.0.1", "127.0.0.1"},
      {"10.0.0.255", "255.255.255.255"}, {"127.0.0.256", "255.255.255.255"},     {"127.0.0", "255.255.255.255"},
      {"127.0.0.1.", "255.255.255.255"}, {"127..0.1", "255.255.255.255"},        {"127.0.0.1 ", "255.255.255.255"},
      {"+127.0.0.1", "255.255.255.255"}, {"0127.0.0.1", "255.255.255.255"},      {"", "255.255.255.255"},
      {"localhost", "255.255.255.255"}};
  for (const Case& c : cases) EXPECT_EQ(broadcast_address(c.text), c.address) << (c.text ? *c.text : "(none)");
}

TEST(RoomDiscovery, AnswerRoundTripAndSkips) {
  const Room room{
      .name = "Salon de Ana", .host = "Ana", .players = 2, .max = 4, .version = 4, .port = 47909, .addr = "10.0.0.2"};
  const std::string answer = discovery_answer(room);
  EXPECT_EQ(answer, R"(LMOLAN!{"name":"Salon de Ana","host":"Ana","players":2,"max":4,"version":4,"port":47909})");
  auto back = read_discovery_answer(answer);
  ASSERT_TRUE(back) << back.error().to_string();
  Room expected = room;
  // The answer's text carries no address, so the room read back has an empty one.
  expected.addr.clear();
  EXPECT_EQ(*back, expected);
  // In turn: another character closing the prefix, nothing after the prefix, missing members, a
  // prefix cut short, and a port one above the 16-bit limit.
  for (const std::string_view bad : {std::string_view("LMOLAN?"), std::string_view("LMOLAN!"),
                                     std::string_view("LMOLAN!{\"name\":\"x\"}"), std::string_view("LMOLA"),
                                     std::string_view("LMOLAN!{\"name\":\"a\",\"host\":\"b\",\"players\":1,\"max\":4,"
                                                      "\"version\":4,\"port\":65536}")}) {
    auto r = read_discovery_answer(bad);
    ASSERT_FALSE(r) << bad;
    // Searching backwards from position 0 can match only at the very start, so this tests for a
    // prefix.
    EXPECT_EQ(r.error().to_string().rfind("salon : ", 0), 0u);
  }
}

TEST(HostState, AdmissionIdsAndRefusals) {
  HostState room("Salon de Ana", Player{0, "Ana", {}}, 47909);
  auto admit = [&](std::string name, std::uint32_t version = PROTOCOL_VERSION) {
    return room.admit(msg::Hello{version, std::move(name), {}});
  };
  // A refusal gives 0, the host's own id, so matching a guest id also shows that the guest was
  // admitted.
  auto id_of = [](const std::variant<std::string, HostState::Admitted>& r) {
    return std::holds_alternative<HostState::Admitted>(r) ? std::get<HostState::Admitted>(r).player.id : 0;
  };
  // The language is shared state that admit reads when it writes a refusal, so each change here
  // affects the next call without touching the room.
  config::apply_language(config::Language::builtin(config::Lang::Fr));
  EXPECT_EQ(std::get<std::string>(admit("Old", 3)), "version 3 (l'hôte a la 4)");
  // The refusal is an interface text, in the host's language.
  config::apply_language(config::Language::builtin(config::Lang::En));
  EXPECT_EQ(std::get<std::string>(admit("Old", 3)), "version 3 (the host has 4)");
  config::apply_language(config::Language::builtin(config::Lang::Fr));
  // Refused guests leave no trace: only the host is counted, and the next guest still gets id 1.
  EXPECT_EQ(room.room().players, 1u);

  EXPECT_EQ(id_of(admit("Bo")), 1);
  EXPECT_EQ(id_of(admit("Cy")), 2);
  const auto third = admit("Di");
  ASSERT_EQ(id_of(third), 3);
  // The Welcome lists the host first, then those present before, never the newcomer.
  const auto& present = std::get<HostState::Admitted>(third).present;
  ASSERT_EQ(present.size(), 3u);
  EXPECT_EQ(present[0].name, "Ana");
  EXPECT_EQ(present[1].name, "Bo");
  EXPECT_EQ(present[2].name, "Cy");

  // The host and three guests fill the four places, so this one gets the refusal text instead of
  // an id.
  EXPECT_EQ(std::get<std::string>(admit("Ed")), ROOM_FULL);
  EXPECT_EQ(room.room().players, 4u);
  EXPECT_EQ(room.guests().size(), 3u);

  // Guests 1 and 3 present: the next one takes 2.
  EXPECT_TRUE(room.leave(2));
  // The result says whether the id was present, so a repeated leave is false and lowers the count
  // only once.
  EXPECT_FALSE(room.leave(2));
  EXPECT_EQ(room.room().players, 3u);
  EXPECT_EQ(id_of(admit("Fa")), 2);
  // A reused id does not restore the old position: the list is in order of arrival, now Bo (1), Di
  // (3), Fa (2).
  EXPECT_EQ(room.guests().back().name, "Fa");

  // A look past the room's bounds is kept as no look, so that later Welcomes stay within a frame.
  const json::Value deep = json::tree(*json::parse(std::string(20, '[') + std::string(20, ']')));
  EXPECT_TRUE(room.set_look(3, deep));
  // The result tells whether the guest exists, not whether the look was kept: id 3 gave true
  // although its look was dropped.
  EXPECT_FALSE(room.set_look(7, deep));
  // Index 1 is Di, the guest with id 3, because Bo comes first and Fa joined last.
  EXPECT_EQ(room.guests()[1].look.kind, json::Value::Kind::Null);

  room.close();
  EXPECT_TRUE(room.guests().empty());
  EXPECT_EQ(room.room().players, 1u);
}

TEST(HostState, NamesKeepWhatACardHolds) {
  struct Case {
    std::string name;
    std::string kept;
  };
  // Ten characters are kept, counted from the start; a shorter name, even an empty one, is left as
  // it is.
  const Case cases[] = {
      {"Ana", "Ana"},
      {"Abcdefghij", "Abcdefghij"},
      {"Abcdefghijk", "Abcdefghij"},
      // Characters, not bytes: "é" is two bytes, "語" three, "😀" four.
      {"éééééééééééé", "éééééééééé"},
      {"語😀語😀語😀語😀語😀語", "語😀語😀語😀語😀語😀"},
      {std::string(600'000, 'x'), std::string(10, 'x')},
      {"", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kept);
    HostState room("Salon", Player{0, c.name, {}}, 0);
    EXPECT_EQ(room.me().name, c.kept);
    EXPECT_EQ(room.room().host, c.kept);
    const auto a = room.admit(msg::Hello{PROTOCOL_VERSION, c.name, {}});
    ASSERT_TRUE(std::holds_alternative<HostState::Admitted>(a));
    EXPECT_EQ(std::get<HostState::Admitted>(a).player.name, c.kept);
    EXPECT_EQ(room.guests().back().name, c.kept);
    // A guest bounds what its host sends the same way.
    const auto joined = client_event(msg::Joined{Player{2, c.name, {}}});
    EXPECT_EQ(std::get<event::Joined>(*joined).player.name, c.kept);
    const auto welcome = client_event(msg::Welcome{1, {Player{0, c.name, {}}}});
    EXPECT_EQ(std::get<event::Welcome>(*welcome).players[0].name, c.kept);
  }
}

TEST(RoomClient, EventsFromMessages) {
  // A Hello is what a guest sends to its host, so on the client's side it yields no event.
  EXPECT_FALSE(client_event(msg::Hello{}));
  EXPECT_TRUE(std::holds_alternative<event::Closed>(*client_event(msg::Closed{})));
  const auto left = client_event(msg::Left{3});
  ASSERT_TRUE(left && std::holds_alternative<event::Left>(*left));
  EXPECT_EQ(std::get<event::Left>(*left).id, 3);
  const auto welcome = client_event(msg::Welcome{2, {Player{0, "H", {}}}});
  ASSERT_TRUE(welcome && std::holds_alternative<event::Welcome>(*welcome));
  EXPECT_EQ(std::get<event::Welcome>(*welcome).players.size(), 1u);
}

}  // namespace
}  // namespace lumo::net
