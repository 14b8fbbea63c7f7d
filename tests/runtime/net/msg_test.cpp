#include "runtime/net/msg.hpp"

#include <cmath>
#include <limits>
#include <string>

#include <gtest/gtest.h>

namespace lumo::net {
namespace {

std::string frame_of(std::string_view body) {
  std::string f;
  const auto n = static_cast<std::uint32_t>(body.size());
  for (int shift = 0; shift < 32; shift += 8) f.push_back(static_cast<char>((n >> shift) & 0xFF));
  return f + std::string(body);
}

// Reads every whole frame of a stream; the error of the first bad one.
core::Result<std::vector<Msg>> read_stream(std::string_view bytes) {
  FrameReader r;
  r.push(bytes);
  std::vector<Msg> out;
  for (;;) {
    auto body = r.next();
    if (!body) return std::unexpected(body.error());
    if (!*body) return out;
    auto m = parse_msg(**body);
    if (!m) return std::unexpected(m.error());
    out.push_back(std::move(*m));
  }
}

Presence sample_presence() {
  return Presence{
      .map = -12, .pos = {1.0f, -2.5f, 0.1f}, .facing = 3.14159f, .anim = "walk", .teleport = 0, .trick = 2};
}

TEST(RoomProtocol, GoldenFrames) {
  auto left = encode_frame(msg::Left{2});
  ASSERT_TRUE(left);
  EXPECT_EQ(*left, std::string("\x11\x00\x00\x00", 4) + R"({"Left":{"id":2}})");
  auto closed = encode_frame(msg::Closed{});
  ASSERT_TRUE(closed);
  EXPECT_EQ(*closed, std::string("\x08\x00\x00\x00\"Closed\"", 12));

  auto read = read_stream(*left + *closed + frame_of(R"({"Closed":null})"));
  ASSERT_TRUE(read) << read.error().to_string();
  ASSERT_EQ(read->size(), 3u);
  ASSERT_TRUE(std::holds_alternative<msg::Left>((*read)[0]));
  EXPECT_EQ(std::get<msg::Left>((*read)[0]).id, 2);
  EXPECT_TRUE(std::holds_alternative<msg::Closed>((*read)[1]));
  EXPECT_TRUE(std::holds_alternative<msg::Closed>((*read)[2]));
}

// Each kind of message as a peer of this protocol writes it reads back and is
// written again byte for byte; a shared message's body travels as its text.
TEST(RoomProtocol, EveryKindAgainstFixedWireBytes) {
  const std::string_view wire[] = {
      R"({"Hello":{"version":4,"name":"Ana","look":{"hair":4}}})",
      R"({"Welcome":{"id":1,"players":[{"id":0,"name":"Ana","look":null},{"id":2,"name":"Bo","look":{"hair":4}}]}})",
      R"({"Refused":{"reason":"salon plein"}})",
      R"({"Joined":{"id":3,"name":"Cy","look":null}})",
      R"({"Left":{"id":2}})",
      R"({"Presence":{"id":1,"presence":{"map":-12,"pos":[1.0,-2.5,0.1],"facing":3.14159,"anim":"walk",)"
      R"("teleport":0.0,"trick":2}}})",
      R"({"Look":{"id":2,"look":{"a":[1,2],"b":"x"}}})",
      R"({"World":{"world":{"flags":[true,false],"name":"x","stage":3}}})",
      R"({"Share":{"from":3,"body":{"Roamers":{"map":1201,"views":[{"alpha":1.0,"facing":0.30000001192092896,)"
      R"("id":0,"monster":40,"pos":[0.0,0.0,-3.75],"scale":1.25,"state":"Walk","state_ms":412.0,"zone":2}]}}}})",
      R"({"Share":{"from":0,"body":null}})",
      R"("Closed")",
  };
  for (const std::string_view text : wire) {
    auto m = parse_msg(text);
    ASSERT_TRUE(m) << text << ": " << m.error().to_string();
    EXPECT_EQ(msg_json(*m), text);
    auto frame = encode_frame(*m);
    ASSERT_TRUE(frame);
    EXPECT_EQ(*frame, frame_of(text));
  }
  auto share = parse_msg(wire[8]);
  ASSERT_TRUE(share);
  EXPECT_EQ(std::get<msg::Share>(*share).body.substr(0, 22), R"({"Roamers":{"map":1201)");
  // A body is kept as the text it came as, white space and repeated keys included:
  // its reader takes it as its tree.
  auto spaced = parse_msg(R"({ "Share" : {"from":1,"body": {"b":[1, 2],"a":null,"b":3} }})");
  ASSERT_TRUE(spaced) << spaced.error().to_string();
  EXPECT_EQ(std::get<msg::Share>(*spaced).body, R"({"b":[1, 2],"a":null,"b":3})");
  EXPECT_EQ(msg_json(msg::Share{2, {}}), R"({"Share":{"from":2,"body":null}})");
}

TEST(RoomProtocol, WriterForms) {
  // Floats shortest with ".0" when integral; minimal escapes; raw UTF-8; value trees in key order.
  EXPECT_EQ(msg_json(msg::Presence{1, sample_presence()}),
            R"({"Presence":{"id":1,"presence":{"map":-12,"pos":[1.0,-2.5,0.1],"facing":3.14159,"anim":"walk",)"
            R"("teleport":0.0,"trick":2}}})");
  EXPECT_EQ(msg_json(msg::Refused{"a\tb\"é\x01"}), "{\"Refused\":{\"reason\":\"a\\tb\\\"é\\u0001\"}}");
  auto look = parse_msg(R"({"Look":{"id":3,"look":{"z":1,"a":[1.5,2],"m":{"y":1,"b":2,"y":3}}}})");
  ASSERT_TRUE(look) << look.error().to_string();
  EXPECT_EQ(msg_json(*look), R"({"Look":{"id":3,"look":{"a":[1.5,2],"m":{"b":2,"y":3},"z":1}}})");

  Presence bad = sample_presence();
  bad.facing = std::numeric_limits<float>::quiet_NaN();
  EXPECT_NE(msg_json(msg::Presence{0, bad}).find("\"facing\":null"), std::string::npos);

  msg::Welcome welcome{1, {Player{0, "Ana", {}}, Player{2, "Bo", json::tree(*json::parse(R"({"hair":4})"))}}};
  EXPECT_EQ(msg_json(welcome), R"({"Welcome":{"id":1,"players":[{"id":0,"name":"Ana","look":null},)"
                               R"({"id":2,"name":"Bo","look":{"hair":4}}]}})");
  EXPECT_EQ(msg_json(msg::Joined{Player{3, "Cy", {}}}), R"({"Joined":{"id":3,"name":"Cy","look":null}})");
}

TEST(RoomProtocol, EveryVariantReadsBackAsWritten) {
  const json::Value world = json::tree(*json::parse(R"({"stage":3,"flags":[true,false],"name":"x"})"));
  const std::vector<Msg> all = {msg::Hello{4, "Ana", world},
                                msg::Welcome{2, {Player{0, "H", {}}}},
                                msg::Refused{"salon plein"},
                                msg::Joined{Player{1, "G", {}}},
                                msg::Left{3},
                                msg::Presence{1, sample_presence()},
                                msg::Look{2, world},
                                msg::World{world},
                                msg::Share{3, R"({"Time":1.5})"},
                                msg::Closed{}};
  for (const Msg& m : all) {
    auto frame = encode_frame(m);
    ASSERT_TRUE(frame);
    auto back = read_stream(*frame);
    ASSERT_TRUE(back) << msg_name(m) << ": " << back.error().to_string();
    ASSERT_EQ(back->size(), 1u);
    EXPECT_EQ((*back)[0].index(), m.index());
    EXPECT_EQ(msg_json((*back)[0]), msg_json(m));
  }
}

TEST(RoomProtocol, ReaderRules) {
  struct Case {
    std::string_view body;
    std::string_view error;  // empty: reads
  };
  const Case cases[] = {
      {R"({"Hello":{"name":"x","look":null,"version":4,"map":[1,2]}})", ""},
      {"{\"Left\":{\"id\":2}}\n", ""},
      {" {\"Left\" : {\"id\" : 2}} \r\n\t", ""},
      {R"({"Left":{"id":2}}x)", "message réseau : "},
      {"", "message réseau : "},
      {R"({"Presence":{"id":1,"presence":{"map":1,"pos":[0,0,0],"facing":0,"anim":"a"}}})", ""},
      {R"({"Presence":{"id":1,"presence":{"map":1,"pos":[0,0,0],"facing":0}}})", "missing field `anim`"},
      {R"({"Presence":{"id":1,"presence":{"map":1,"pos":[0,0],"facing":0,"anim":"a"}}})", "message réseau : "},
      {R"({"Presence":{"id":1,"presence":{"map":1,"pos":[0,0,0,0],"facing":0,"anim":"a"}}})", "message réseau : "},
      {R"({"Presence":{"id":1,"presence":{"map":1,"pos":[0,0,0],"facing":null,"anim":"a"}}})", "invalid type: null"},
      {R"({"Presence":{"id":1,"presence":{"map":1,"pos":[0,0,0],"facing":1e39,"anim":"a"}}})",
       "hors des limites d'un f32"},
      {R"({"Presence":{"id":1,"presence":{"map":1,"pos":[0,-4e38,0],"facing":0,"anim":"a"}}})",
       "hors des limites d'un f32"},
      {R"({"Presence":{"id":1,"presence":{"map":2147483648,"pos":[0,0,0],"facing":0,"anim":"a"}}})",
       "message réseau : "},
      {R"({"Left":{"id":256}})", "message réseau : "},
      {R"({"Left":{"id":-1}})", "message réseau : "},
      {R"({"Left":{"id":1.0}})", "invalid type"},
      {R"({"Left":{"id":1,"id":2}})", "duplicate field `id`"},
      {R"({"left":{"id":1}})", "unknown variant `left`"},
      {R"("Left")", "invalid type"},
      {R"("Open")", "unknown variant `Open`"},
      {R"({"Closed":1})", "unit variant"},
      {R"({"Left":{"id":1},"Closed":null})", "expected enum Msg"},
      {R"({"Hello":{"version":4,"name":"x"}})", "missing field `look`"},
      {R"({"Welcome":{"id":1,"players":[{"id":0,"name":"h"}]}})", "missing field `look`"},
      {R"({"Joined":{"id":1,"name":"g","look":{"a":1}}})", ""},
      {R"({"Share":{"from":1,"body":{"Time":1.5}}})", ""},
      {R"({"Share":{"body":{"Time":1.5},"from":1,"x":[]}})", ""},
      {R"({"Share":{"from":1,"body":"anything"}})", ""},
      {R"({"Share":{"from":1}})", "missing field `body`"},
      {R"({"Share":{"from":1,"body":{"Time":1.5},"from":2}})", "duplicate field `from`"},
      {R"({"Share":{"from":1,"body":{"Time":}}})", "message réseau : "},
      {R"({"Share":{"from":1,"body":"\x"}})", "message réseau : "},
      {R"({"Share":{"from":1,"body":{"Time":1.5}})", "message réseau : "},
      {R"({"Share":{"from":1,"body":1},"Left":{"id":1}})", "expected enum Msg"},
  };
  for (const Case& c : cases) {
    auto m = parse_msg(c.body);
    if (c.error.empty()) {
      EXPECT_TRUE(m) << c.body << ": " << m.error().to_string();
    } else {
      ASSERT_FALSE(m) << c.body;
      EXPECT_NE(m.error().to_string().find(c.error), std::string::npos) << c.body << ": " << m.error().to_string();
      EXPECT_EQ(m.error().to_string().rfind("message réseau : ", 0), 0u) << m.error().to_string();
    }
  }
  auto hello = parse_msg(cases[0].body);
  ASSERT_TRUE(hello);
  const auto& h = std::get<msg::Hello>(*hello);
  EXPECT_EQ(h.version, 4u);
  EXPECT_EQ(h.name, "x");
  EXPECT_EQ(h.look.kind, json::Value::Kind::Null);
  const auto presence = parse_msg(cases[5].body);
  ASSERT_TRUE(presence);
  const Presence p = std::get<msg::Presence>(*presence).presence;
  EXPECT_EQ(p.teleport, 0.0f);
  EXPECT_EQ(p.trick, 0);
}

TEST(RoomProtocol, FrameLimitsAndTruncation) {
  // Exactly MAX_MSG_LEN is read (and then fails as JSON); one more is refused unread.
  std::string header(4, '\0');
  header[2] = 0x10;  // 0x100000
  FrameReader at_limit;
  at_limit.push(header);
  EXPECT_FALSE(*at_limit.next());
  at_limit.push(std::string(MAX_MSG_LEN, ' '));
  auto body = at_limit.next();
  ASSERT_TRUE(body);
  ASSERT_TRUE(*body);
  EXPECT_EQ((*body)->size(), MAX_MSG_LEN);

  header[0] = 1;
  FrameReader over;
  over.push(header);
  auto refused = over.next();
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().to_string(), "message de 1048577 octets refusé");
  over.push(frame_of(R"({"Left":{"id":2}})"));
  EXPECT_FALSE(over.next());  // the stream stays unusable
  EXPECT_EQ(over.pending(), 0u);

  auto empty = read_stream(std::string(4, '\0'));
  ASSERT_FALSE(empty);

  // Every prefix of a frame is incomplete, never an error nor a message; bytes fed one at a time give it whole.
  const std::string frame = *encode_frame(msg::Presence{2, sample_presence()});
  for (std::size_t n = 0; n < frame.size(); ++n) {
    FrameReader r;
    r.push(std::string_view(frame).substr(0, n));
    auto next = r.next();
    ASSERT_TRUE(next);
    EXPECT_FALSE(*next) << n;
    EXPECT_EQ(r.pending(), n);
  }
  FrameReader bytewise;
  int frames = 0;
  for (int round = 0; round < 3; ++round) {
    for (char c : frame) {
      bytewise.push(std::string_view(&c, 1));
      auto next = bytewise.next();
      ASSERT_TRUE(next);
      if (*next) {
        ++frames;
        EXPECT_TRUE(parse_msg(**next));
      }
    }
  }
  EXPECT_EQ(frames, 3);
  EXPECT_EQ(bytewise.pending(), 0u);

  // The writer refuses what every reader would.
  msg::Refused huge{std::string(MAX_MSG_LEN, 'a')};
  auto too_long = encode_frame(huge);
  ASSERT_FALSE(too_long);
  EXPECT_EQ(too_long.error().to_string(), "message de 1048601 octets refusé");
}

TEST(RoomProtocol, HostileBodies) {
  // Depth: 127 levels in all are read, a 128th is an error.
  const auto nested = [](std::size_t levels) {
    return R"({"World":{"world":)" + std::string(levels - 2, '[') + std::string(levels - 2, ']') + "}}";
  };
  EXPECT_TRUE(parse_msg(nested(127)));
  EXPECT_FALSE(parse_msg(nested(128)));

  // Too many values are refused before a tree is built.
  std::string wide = R"({"World":{"world":[0)";
  for (std::size_t i = 0; i < MAX_MSG_NODES; ++i) wide += ",0";
  wide += "]}}";
  auto refused = parse_msg(wide);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().to_string(), "message réseau : plus de 262144 valeurs JSON");
  // Separators inside strings are not values.
  EXPECT_TRUE(parse_msg(R"({"Refused":{"reason":")" + std::string(MAX_MSG_NODES + 1, ',') + "\"}}"));

  EXPECT_FALSE(parse_msg("{\"Refused\":{\"reason\":\"\xff\"}}"));
  EXPECT_FALSE(parse_msg(R"({"World":{"world":NaN}})"));
  // A number beyond a double is no infinity in the tree: written again, the body still reads.
  if (auto big = parse_msg(R"({"World":{"world":[1e999,-1e999]}})")) {
    EXPECT_TRUE(parse_msg(msg_json(*big)));
  }
}

TEST(RoomProtocol, LookBoundsAndFinitePresence) {
  auto deep = [](std::size_t levels) {
    return json::tree(*json::parse(std::string(levels, '[') + std::string(levels, ']')));
  };
  EXPECT_EQ(bounded_look(deep(8)).kind, json::Value::Kind::Array);
  EXPECT_EQ(bounded_look(deep(9)).kind, json::Value::Kind::Null);
  EXPECT_EQ(bounded_look(json::tree(*json::parse("\"" + std::string(4000, 'a') + "\""))).kind,
            json::Value::Kind::String);
  EXPECT_EQ(bounded_look(json::tree(*json::parse("\"" + std::string(4095, 'a') + "\""))).kind, json::Value::Kind::Null);

  const Presence last = sample_presence();
  Presence now = last;
  now.pos = {std::numeric_limits<float>::infinity(), 7.0f, std::numeric_limits<float>::quiet_NaN()};
  now.facing = std::numeric_limits<float>::quiet_NaN();
  now.map = 5;
  const Presence sent = finite_presence(now, last);
  EXPECT_EQ(sent.pos, (std::array<float, 3>{last.pos[0], 7.0f, last.pos[2]}));
  EXPECT_EQ(sent.facing, last.facing);
  EXPECT_EQ(sent.map, 5);
  auto back = parse_msg(msg_json(msg::Presence{0, sent}));
  ASSERT_TRUE(back) << back.error().to_string();
  EXPECT_EQ(std::get<msg::Presence>(*back).presence, sent);
}

}  // namespace
}  // namespace lumo::net
