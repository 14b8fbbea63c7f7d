#include "runtime/net/relay.hpp"

#include <gtest/gtest.h>

#include "runtime/net/link.hpp"

namespace lumo::net {
namespace {

TEST(RelayAddress, SettingEnvironmentAndPorts) {
  EXPECT_EQ(relay_url(std::nullopt, "wss://relais.example/"), "wss://relais.example/");
  EXPECT_EQ(relay_url("", "wss://relais.example/"), "wss://relais.example/");
  EXPECT_EQ(relay_url("ws://127.0.0.1:9000", "wss://relais.example/"), "ws://127.0.0.1:9000");

  struct Case {
    const char* url;
    bool tls;
    const char* host;
    std::uint16_t port;
    const char* target;
  };
  const Case cases[] = {
      {"ws://127.0.0.1:9000", false, "127.0.0.1", 9000, "/"},
      {"wss://relais.example/", true, "relais.example", 443, "/"},
      {"ws://relais.example/salons", false, "relais.example", 80, "/salons"},
      {"http://relais.example", false, "relais.example", 80, "/"},
      {"wss://[::1]:8443/", true, "::1", 8443, "/"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.url);
    auto u = parse_relay_url(c.url);
    ASSERT_TRUE(u) << u.error().to_string();
    EXPECT_EQ(u->tls, c.tls);
    EXPECT_EQ(u->host, c.host);
    EXPECT_EQ(u->port, c.port);
    EXPECT_EQ(u->target, c.target);
  }
  for (const char* bad : {"", "relais.example", "ws:///", "ws://h:0/", "ws://h:99999/", "ws://h:8x/", "ws://[::1/"}) {
    SCOPED_TRACE(bad);
    EXPECT_FALSE(parse_relay_url(bad));
  }
  EXPECT_EQ(parse_relay_url("ws:///").error().message(), "adresse sans hôte");
  EXPECT_EQ(shown_relay_url("wss://ana:secret@relais.example/a@b"), "wss://relais.example/a@b");
  EXPECT_EQ(shown_relay_url("ws://relais.example:80"), "ws://relais.example:80");
}

TEST(RelayCode, NormalizedAndShown) {
  const std::pair<const char*, const char*> shown[] = {
      {"abc123", "ABC-123"}, {"ab-c", "ABC"}, {"abcd-efg", "ABCDEFG"}, {"", ""}, {"k7m 2pq", "K7M-2PQ"}};
  for (const auto& [typed, text] : shown) EXPECT_EQ(format_room_code(typed), text) << typed;
  EXPECT_EQ(normalize_code("k7m-2pq"), "K7M2PQ");
  EXPECT_EQ(normalize_code("é-z9"), "Z9");
}

TEST(RelayMessages, RefusalsAndControlMessages) {
  const std::pair<const char*, std::string_view> reasons[] = {
      {R"({"t":"refused","reason":"full"})", "Ce salon est plein."},
      {R"({"t":"refused","reason":"busy"})", "Trop d'essais : réessayez dans une minute."},
      {R"({"t":"refused","reason":"unknown"})", "Aucun salon n'a ce code."},
      {R"({"t":"refused","reason":"version"})", "Ce salon a une autre version du jeu."},
      {R"({"t":"refused","reason":"other"})", RELAY_DOWN},
      {R"({"t":"refused"})", RELAY_DOWN},
      {R"({"t":"refused","reason":3})", RELAY_DOWN},
      {R"([1,2])", RELAY_DOWN},
  };
  for (const auto& [reply, text] : reasons) {
    auto v = parse_control(reply);
    ASSERT_TRUE(v) << reply;
    EXPECT_EQ(refusal_text(*v), text) << reply;
  }
  EXPECT_EQ(open_message("Salon de \"Ana\""), R"({"name":"Salon de \"Ana\"","t":"open","version":4})");
  EXPECT_EQ(join_message("k7m-2pq"), R"({"code":"K7M2PQ","t":"join","version":4})");
  EXPECT_EQ(accept_message("ABC123", "s", core::json::Value{}),
            R"({"code":"ABC123","secret":"s","slot":null,"t":"accept"})");
  auto slot = parse_control(R"({"t":"guest","slot":{"b":1,"a":2}})");
  ASSERT_TRUE(slot);
  EXPECT_EQ(accept_message("C", "s", *slot->find("slot")),
            R"({"code":"C","secret":"s","slot":{"a":2,"b":1},"t":"accept"})");
  EXPECT_FALSE(parse_control(std::string(MAX_RELAY_CONTROL + 1, ' ')));
}

TEST(EventQueue, CapsWaitingEventsButNeverEndings) {
  EventQueue q;
  for (std::size_t i = 0; i < MAX_QUEUED_EVENTS; ++i) ASSERT_TRUE(q.push(event::Code{"x"}));
  EXPECT_FALSE(q.push(event::Code{"y"}));
  EXPECT_TRUE(q.push(event::Left{2}));
  EXPECT_TRUE(q.push(event::Closed{}));
  auto all = q.take();
  ASSERT_EQ(all.size(), MAX_QUEUED_EVENTS + 2);
  EXPECT_TRUE(std::holds_alternative<event::Closed>(all.back()));
  EXPECT_TRUE(q.take().empty());
  // The bytes behind the events count too, and taking frees them.
  EXPECT_TRUE(q.push(event::Code{"a"}, MAX_QUEUED_EVENT_BYTES));
  EXPECT_FALSE(q.push(event::Code{"b"}, 1));
  q.take();
  EXPECT_TRUE(q.push(event::Code{"c"}, 1));
}

}  // namespace
}  // namespace lumo::net
