/*
 * Tests the LZ10, LZ11, Huffman and RLE decoders and the two layers above them,
 * decompress_corvanco for the maker's header and unwrap for recognising a whole compressed file.
 * Each result is checked for its bytes and for how much input it consumed, or for the exact error
 * message. Hand-made streams go through run twice over, with the decoder's own memory and with a
 * caller's buffer, and must give the same answer. Encoders from the support code supply the longer
 * inputs, the round trips and the truncated streams.
 */
#include "formats/compression/compression.hpp"

#include <cstdint>
#include <string>
#include <variant>
#include <vector>

#include <gtest/gtest.h>

#include "support/compression_writer.hpp"
#include "support/prefixes.hpp"

namespace lumo::formats::compression {
namespace {

using Buf = std::vector<std::uint8_t>;

// The order is part of the contract: TruncatedStreamsFail casts a NintendoKind straight to this
// type, so both must give the same codec the same number.
enum class Codec { Lz10, Lz11, Huffman4, Huffman8, Rle };

Read<Decoded> run(Codec codec, Bytes payload, std::uint32_t size) {
  // There is no default label, so a compiler can warn about a codec added without a case. Without
  // that case, the new codec would run as RLE, because that call stands after the switch to give
  // every path a return.
  switch (codec) {
    case Codec::Lz10: return decompress_lz10(payload, size);
    case Codec::Lz11: return decompress_lz11(payload, size);
    case Codec::Huffman4: return decompress_huffman(payload, size, 4);
    case Codec::Huffman8: return decompress_huffman(payload, size, 8);
    case Codec::Rle: break;
  }
  return decompress_rle(payload, size);
}

// The same decoder writing over the memory of `storage`.
Read<Decoded> run(Codec codec, Bytes payload, std::uint32_t size, Buf& storage) {
  switch (codec) {
    case Codec::Lz10: return decompress_lz10(payload, size, storage);
    case Codec::Lz11: return decompress_lz11(payload, size, storage);
    case Codec::Huffman4: return decompress_huffman(payload, size, 4, storage);
    case Codec::Huffman8: return decompress_huffman(payload, size, 8, storage);
    case Codec::Rle: break;
  }
  return decompress_rle(payload, size, storage);
}

// Memory a caller hands to a decoder: none, less than the output, or more,
// holding bytes of an earlier file that must not show through.
std::vector<Buf> storages(std::size_t size) { return {Buf{}, Buf(size / 2 + 1, 0xEE), Buf(size + 100, 0xEE)}; }

Buf encode(Codec codec, const std::vector<std::uint8_t>& data) {
  switch (codec) {
    case Codec::Lz10: return test::encode_lz10(data);
    case Codec::Lz11: return test::encode_lz11(data);
    case Codec::Huffman4: return test::encode_huffman(data, 4);
    case Codec::Huffman8: return test::encode_huffman(data, 8);
    case Codec::Rle: break;
  }
  return test::encode_rle(data);
}

Buf text(const std::string& s) { return Buf(s.begin(), s.end()); }
Buf repeat(const std::string& s, std::size_t times) {
  std::string out;
  for (std::size_t i = 0; i < times; ++i) out += s;
  return text(out);
}
Buf cat(Buf a, const Buf& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// The expected success. The second field counts payload bytes read, which can be fewer than were
// given.
struct Good {
  Buf bytes;
  std::uint64_t consumed;
};

struct StreamCase {
  const char* name;
  Codec codec;
  Buf payload;
  std::uint32_t size;
  std::variant<Good, ReadError> want;
};

// Used only to describe the expected result when a decode succeeds where an error was due.
std::string show(const std::variant<Good, ReadError>& v) {
  if (const auto* e = std::get_if<ReadError>(&v)) return "erreur « " + e->message() + " »";
  const auto& g = std::get<Good>(v);
  return std::to_string(g.bytes.size()) + " octet(s), consumed " + std::to_string(g.consumed);
}

// The ASSERT macros leave only this function, so the caller goes on with its remaining buffers
// after a failure. Errors are compared by message.
void expect_result(const Read<Decoded>& r, const std::variant<Good, ReadError>& expected) {
  if (const auto* want = std::get_if<Good>(&expected)) {
    ASSERT_TRUE(r.has_value()) << r.error().message();
    EXPECT_EQ(r->bytes, want->bytes);
    EXPECT_EQ(r->consumed, want->consumed);
  } else {
    ASSERT_FALSE(r.has_value()) << "attendu " << show(expected);
    EXPECT_EQ(r.error().message(), std::get<ReadError>(expected).message());
  }
}

// Each case with the decoder's own memory and with a caller's: the same
// bytes or the same error; a failed decode leaves the caller its memory.
void expect_case(const StreamCase& c) {
  SCOPED_TRACE(c.name);
  expect_result(run(c.codec, c.payload, c.size), c.want);
  // A failing case has no output size to go by, so 64 stands in for it.
  const std::size_t out = std::holds_alternative<Good>(c.want) ? std::get<Good>(c.want).bytes.size() : 64;
  // The loop variable is a copy, so each decode gets fresh filler bytes and its capacity is
  // measured on that copy.
  for (Buf storage : storages(out)) {
    SCOPED_TRACE(testing::Message() << "memory of " << storage.size() << " byte(s)");
    const std::size_t had = storage.capacity();
    const auto r = run(c.codec, c.payload, c.size, storage);
    expect_result(r, c.want);
    // Nothing is checked after a success, because the result may then have taken over the buffer.
    if (!r) EXPECT_GE(storage.capacity(), had);
  }
}

ReadError oob(std::uint64_t offset, std::uint64_t len, std::uint64_t size) {
  return ReadError::out_of_bounds(offset, len, size);
}
ReadError bad(const std::string& message) { return ReadError::invalid(message); }

TEST(Compression, HandMadeLzStreams) {
  // An LZ10 reference keeps its length minus 3 in the top four bits and its distance minus 1 in
  // the other twelve: 0x30 0x01 is 6 bytes from 2 back. In the LZ11 case 2 + 4094 bytes are
  // written before the second reference, so its distance of 0x1000 reaches exactly the first byte.
  // The odd distance 257 then shifts the pattern, which is why the output ends in "bab". The
  // errors show the read sizes: LZ10 takes its two bytes singly, LZ11 takes its first two
  // together.
  const StreamCase cases[] = {
      // 'a', 'b', then 6 bytes from 2 back: the copy reads what it has just
      // written. The output completes inside the flag byte; the trailing bytes
      // are not read.
      {"LZ10 overlapping reference",
       Codec::Lz10,
       {0x20, 'a', 'b', 0x30, 0x01, 0xFF, 0xFF},
       8,
       Good{text("abababab"), 5}},
      {"LZ10 distance equal to written", Codec::Lz10, {0x10, 'a', 'b', 'c', 0x00, 0x02}, 6, Good{text("abcabc"), 6}},
      {"LZ10 distance one too far",
       Codec::Lz10,
       {0x10, 'a', 'b', 'c', 0x00, 0x03},
       6,
       bad("LZ : référence 4 octets en arrière, seulement 3 écrits")},
      {"LZ10 reference cut to the room left", Codec::Lz10, {0x40, 'x', 0xF0, 0x00}, 5, Good{text("xxxxx"), 4}},
      {"LZ10 second flag byte",
       Codec::Lz10,
       {0x00, '1', '2', '3', '4', '5', '6', '7', '8', 0x80, 0x00, 0x07},
       11,
       Good{text("12345678123"), 12}},
      {"LZ10 size 0", Codec::Lz10, {}, 0, Good{{}, 0}},
      {"LZ11 size 0", Codec::Lz11, {}, 0, Good{{}, 0}},
      // 'a' 'b', a four-byte reference of 4094 from 2 back, a three-byte one of
      // 0xFF + 0x11 = 272 from 0x1000 back, a two-byte one of 3 from 257 back.
      {"LZ11 three length forms",
       Codec::Lz11,
       {0x38, 'a', 'b', 0x10, 0xEE, 0xD0, 0x01, 0x0F, 0xFF, 0xFF, 0x21, 0x00, 0xEE},
       2184 * 2 + 3,
       Good{cat(repeat("ab", 2184), text("bab")), 12}},
      {"LZ11 distance one too far",
       Codec::Lz11,
       {0x20, 'a', 'b', 0x20, 0x02},
       5,
       bad("LZ : référence 3 octets en arrière, seulement 2 écrits")},
      {"LZ10 no flag byte", Codec::Lz10, {}, 1, oob(0, 1, 0)},
      {"LZ10 literal missing", Codec::Lz10, {0x00, 'a'}, 2, oob(2, 1, 2)},
      {"LZ10 second flag byte missing", Codec::Lz10, {0x00, '1', '2', '3', '4', '5', '6', '7', '8'}, 9, oob(9, 1, 9)},
      {"LZ10 reference missing", Codec::Lz10, {0x40, 'a'}, 4, oob(2, 1, 2)},
      {"LZ10 second reference byte missing", Codec::Lz10, {0x40, 'a', 0x00}, 4, oob(3, 1, 3)},
      {"LZ11 two first reference bytes", Codec::Lz11, {0x40, 'a', 0x20}, 4, oob(2, 2, 3)},
      {"LZ11 third byte of a three-byte reference", Codec::Lz11, {0x40, 'a', 0x00, 0x00}, 20, oob(4, 1, 4)},
      {"LZ11 0x1F starts a four-byte reference", Codec::Lz11, {0x80, 0x1F, 0x00, 0x00}, 100, oob(3, 2, 4)},
  };
  for (const auto& c : cases) expect_case(c);
}

// The first byte sets the table size, (n + 1) · 2 bytes, so 0x01 means 4 and 0x02 means 6. In a
// node, bit 7 marks the left child as a leaf and bit 6 the right one, and the low six bits say how
// many pairs further on the children lie. Bits come from 32-bit little-endian words, highest
// first: 0x60000000 starts 0, 1, 1, 0 and gives "ABBA".
TEST(Compression, HandMadeHuffmanStreams) {
  // Two leaves: 0 gives 'A', 1 gives 'B'.
  const Buf two = {0x01, 0xC0, 'A', 'B'};
  // The root's right child is a node: 'A' = 0, 'B' = 10, 'C' = 11.
  const Buf three = {0x02, 0x80, 'A', 0xC0, 'B', 'C'};
  // With 4-bit symbols the first one fills the low half of the byte, so 0x3 then 0xA make 0xA3.
  // The two cases that leave the table fail at the table's 4 bytes, although the payload goes on
  // to 8: offset 0x3F leads to 2 + 63 · 2 = 128. In the last case 0xAAAAAAAA is sixteen times the
  // code 10.
  const StreamCase cases[] = {
      {"two leaves, rest of the word ignored", Codec::Huffman8,
       cat(two, {0x00, 0x00, 0x00, 0x60, 0xFF, 0xFF, 0xFF, 0xFF}), 4, Good{text("ABBA"), 8}},
      {"4-bit symbols 0x3 then 0xA",
       Codec::Huffman4,
       {0x01, 0xC0, 0x03, 0x0A, 0x00, 0x00, 0x00, 0x40},
       1,
       Good{{0xA3}, 8}},
      {"inner node", Codec::Huffman8, cat(three, {0x00, 0x00, 0x00, 0x58}), 4, Good{text("ABCA"), 10}},
      // 31 times 'A', then 'B' whose two bits straddle two words.
      {"walk across words", Codec::Huffman8, cat(three, {0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00}), 32,
       Good{cat(repeat("A", 31), text("B")), 14}},
      {"size 0 reads only the table", Codec::Huffman8, two, 0, Good{{}, 4}},
      {"empty payload", Codec::Huffman8, {}, 0, oob(0, 1, 0)},
      {"table longer than the payload", Codec::Huffman4, {0x05, 0xC0, 'A', 'B'}, 0, oob(0, 12, 4)},
      {"node past the table", Codec::Huffman8, {0x01, 0x3F, 'A', 'B', 0, 0, 0, 0}, 1, oob(128, 1, 4)},
      {"leaf past the table", Codec::Huffman8, {0x01, 0xC1, 'A', 'B', 0, 0, 0, 0}, 1, oob(4, 1, 4)},
      // 16 times 'B' fill the first word; the 17th symbol needs a second.
      {"next word missing", Codec::Huffman8, cat(three, {0xAA, 0xAA, 0xAA, 0xAA, 0, 0, 0}), 17, oob(10, 4, 13)},
  };
  for (const auto& c : cases) expect_case(c);
}

TEST(Compression, HandMadeRleStreams) {
  // The largest literal: control byte 0x7F stands for 127 + 1 bytes. Distinct values would reveal
  // a copy that is shifted or cut short.
  Buf literal128 = {0x7F};
  for (int i = 0; i < 128; ++i) literal128.push_back(static_cast<std::uint8_t>(i));
  Buf counting;
  for (int i = 0; i < 128; ++i) counting.push_back(static_cast<std::uint8_t>(i));
  // A control byte with the top bit set is a run of its low seven bits plus 3, otherwise a literal
  // of its value plus 1. A literal longer than the room left is cut in the output, but its bytes
  // all count as consumed: 0x02 with size 2 gives "ab" and consumes 4.
  const StreamCase cases[] = {
      {"0x80 is a run of 3, 0x00 a literal of 1", Codec::Rle, {0x80, 'x', 0x00, 'y'}, 4, Good{text("xxxy"), 4}},
      {"0xFF is a run of 130", Codec::Rle, {0xFF, 'z'}, 130, Good{repeat("z", 130), 2}},
      {"0x7F is a literal of 128", Codec::Rle, literal128, 128, Good{counting, 129}},
      {"literal past the size counts whole", Codec::Rle, {0x02, 'a', 'b', 'c', 0xEE}, 2, Good{text("ab"), 4}},
      {"run cut to the size", Codec::Rle, {0x80, 'x', 0xEE}, 2, Good{text("xx"), 2}},
      {"size 0", Codec::Rle, {}, 0, Good{{}, 0}},
      {"run byte missing", Codec::Rle, {0x80}, 3, oob(1, 1, 1)},
      {"literal cut short", Codec::Rle, {0x03, 'a'}, 4, oob(1, 4, 2)},
      {"input exhausted", Codec::Rle, {0x80, 'x'}, 4, oob(2, 1, 2)},
  };
  for (const auto& c : cases) expect_case(c);
}

// A declared size beyond what the payload can produce, up to 4 GiB, reserves
// nothing from it: the decoding meets the end of the payload and says where.
TEST(Compression, SizesThePayloadCannotProduce) {
  // The two 4-bit Huffman cases stand on either side of the limit: one 32-bit word holds 32
  // one-bit codes, which make 16 bytes, so size 17 has to ask for a second word at offset 8. Only
  // the low half of the leaf counts, so 'A', 0x41, gives 0x1 and the output is filled with 0x11.
  const StreamCase cases[] = {
      {"LZ10", Codec::Lz10, {0x40, 'x', 0xF0, 0x00}, 0xFFFFFFFF, oob(4, 1, 4)},
      {"LZ11", Codec::Lz11, {0x40, 'x', 0x1F, 0xFF, 0xF0, 0x00}, 0xFFFFFFFF, oob(6, 1, 6)},
      {"Huffman 8-bit", Codec::Huffman8, {0x01, 0xC0, 'A', 'B', 0, 0, 0, 0, 0xEE}, 0xFFFFFFFF, oob(8, 4, 9)},
      {"Huffman 4-bit", Codec::Huffman4, {0x01, 0xC0, 'A', 'B', 0, 0, 0, 0}, 17, oob(8, 4, 8)},
      {"Huffman 4-bit at the ratio", Codec::Huffman4, {0x01, 0xC0, 'A', 'B', 0, 0, 0, 0}, 16, Good{Buf(16, 0x11), 8}},
      {"RLE", Codec::Rle, {0xFF, 'z'}, 0xFFFFFFFF, oob(2, 1, 2)},
  };
  for (const auto& c : cases) expect_case(c);
}

TEST(Compression, RoundTripsThroughTheEncoders) {
  // For the 70000 equal bytes the LZ11 payload stays under 16 bytes, so the first reservation is
  // below 64 · 16 + 65536 = 66560 and has to grow.
  const Buf samples[] = {
      {},
      {0x42},
      // Past LZ11's first reservation (64 per payload byte plus 64 KiB): the output grows.
      repeat("a", 70000),
      test::sample_text(20000),
      test::sample_binary(20000),
      test::sample_noise(5000),
      cat(test::sample_noise(3000, 7), test::sample_text(3000)),
  };
  for (const auto& data : samples) {
    for (const Codec codec : {Codec::Lz10, Codec::Lz11, Codec::Huffman4, Codec::Huffman8, Codec::Rle}) {
      SCOPED_TRACE(testing::Message() << "codec " << static_cast<int>(codec) << ", " << data.size() << " bytes");
      const Buf payload = encode(codec, data);
      const auto r = run(codec, payload, static_cast<std::uint32_t>(data.size()));
      ASSERT_TRUE(r.has_value()) << r.error().message();
      EXPECT_EQ(r->bytes, data);
      // The encoders add nothing that the decoder leaves unread, so the two counts must agree
      // exactly. The truncation test relies on this too: with unread bytes at the end, a shortened
      // stream could still decode.
      EXPECT_EQ(r->consumed, payload.size());
    }
  }
  // One caller's memory handed from file to file, every codec, larger and
  // smaller outputs in turn: each comes out exactly, nothing of the one
  // before, and the decoding stops at the declared size even with more
  // memory and more input (spare bytes after the stream) than it needs.
  Buf storage;
  for (const Codec codec : {Codec::Lz10, Codec::Lz11, Codec::Huffman4, Codec::Huffman8, Codec::Rle}) {
    for (const auto& data : samples) {
      SCOPED_TRACE(testing::Message() << "reused memory, codec " << static_cast<int>(codec) << ", " << data.size()
                                      << " bytes");
      const Buf payload = encode(codec, data);
      // The noise after the stream must be neither decoded nor counted; consumed is therefore
      // compared with payload and not with spare.
      const Buf spare = cat(payload, test::sample_noise(256, 9));
      auto r = run(codec, spare, static_cast<std::uint32_t>(data.size()), storage);
      ASSERT_TRUE(r.has_value()) << r.error().message();
      EXPECT_EQ(r->bytes, data);
      EXPECT_EQ(r->consumed, payload.size());
      // Hands the memory back for the next round. The result may own the buffer that was passed
      // in, so without this line later rounds would not start from used memory.
      storage = std::move(r->bytes);
    }
  }
  // The encoders find real references: repetitive data shrinks.
  const Buf text = test::sample_text(20000);
  EXPECT_LT(test::encode_lz10(text).size(), text.size() / 2);
  // One literal and two references are enough: a four-byte reference covers up to 0xFFFF + 0x111 =
  // 65808 bytes, and a second one takes the remaining 4191.
  EXPECT_LT(test::encode_lz11(repeat("a", 70000)).size(), 16u);
  EXPECT_LT(test::encode_huffman(text, 8).size(), text.size() * 3 / 4);
  // A run covers at most 130 bytes for 2 bytes of stream: 70000 bytes need 539 runs, or 1078
  // bytes, just under the limit of 1166.
  EXPECT_LT(test::encode_rle(repeat("a", 70000)).size(), 70000u / 60);
}

// Long mixed streams go through the decoders' unchecked inner loops and back
// to the careful ones (long codes, the last bytes): the same bytes come out.
TEST(Compression, LongMixedStreamsRoundTrip) {
  const Buf data =
      cat(cat(test::sample_text(300000, 3), test::sample_binary(200000, 4)), test::sample_noise(150000, 5));
  for (const Codec codec : {Codec::Lz10, Codec::Lz11, Codec::Huffman4, Codec::Huffman8, Codec::Rle}) {
    SCOPED_TRACE(testing::Message() << "codec " << static_cast<int>(codec));
    const Buf payload = encode(codec, data);
    const auto r = run(codec, payload, static_cast<std::uint32_t>(data.size()));
    ASSERT_TRUE(r.has_value()) << r.error().message();
    // Compared as a bool, so that a failure on 650000 bytes reports true or false instead of the
    // contents.
    EXPECT_TRUE(r->bytes == data);
    EXPECT_EQ(r->consumed, payload.size());
  }
}

// A reference further back than what was written, deep inside a stream with
// plenty of input and output left, fails as it does near the end.
TEST(Compression, FarReferenceInsideALongStreamFails) {
  // Eight flag bytes of zero, each followed by eight literals, write the 64 distinct bytes 0 to
  // 63.
  Buf lz10;
  for (int group = 0; group < 8; ++group) {
    lz10.push_back(0x00);
    for (int i = 0; i < 8; ++i) lz10.push_back(static_cast<std::uint8_t>(group * 8 + i));
  }
  // Copied before the reference is added, because a stream of literals alone is the same in both
  // formats; only the references differ.
  Buf lz11 = lz10;
  // Length 3, distance 100: LZ10's only form, LZ11's short one.
  lz10.insert(lz10.end(), {0x80, 0x00, 0x63});
  lz11.insert(lz11.end(), {0x80, 0x20, 0x63});
  // The padding keeps the end of the input far away, and the declared 4096 bytes leave room in the
  // output. The distance is then the only thing that can fail.
  for (Buf* stream : {&lz10, &lz11}) stream->resize(stream->size() + 64, 0);
  const auto a = decompress_lz10(lz10, 4096);
  ASSERT_FALSE(a);
  EXPECT_EQ(a.error().message(), "LZ : référence 100 octets en arrière, seulement 64 écrits");
  const auto b = decompress_lz11(lz11, 4096);
  ASSERT_FALSE(b);
  EXPECT_EQ(b.error().message(), "LZ : référence 100 octets en arrière, seulement 64 écrits");
}

TEST(Compression, MakersHeader) {
  struct Case {
    const char* name;
    Buf data;
    std::variant<Good, ReadError> want;
    CorvanMethod method = CorvanMethod::None;
  };
  // The header is one 32-bit little-endian word with the method in the low three bits and the size
  // above them: 0x24 is method 4 with size 4, and 0x18 is method 0 with size 3. Error offsets
  // count from the payload, so the missing literal is at 2 and not at 6. A header that is itself
  // cut short is reported from the start of the file.
  const Case cases[] = {
      {"shorter than the header", {0x08, 0x00, 0x00}, oob(0, 4, 3)},
      {"stored, size 0", {0x00, 0x00, 0x00, 0x00, 0xEE}, Good{{}, 0}},
      {"stored", {0x18, 0x00, 0x00, 0x00, 'a', 'b', 'c', 'd'}, Good{text("abc"), 3}},
      {"stored, cut short", {0x28, 0x00, 0x00, 0x00, 'a', 'b', 'c'}, oob(0, 5, 3)},
      {"RLE", {0x24, 0x00, 0x00, 0x00, 0x81, 'q'}, Good{text("qqqq"), 2}, CorvanMethod::Rle},
      {"decoder error counts from the payload", {0x21, 0x00, 0x00, 0x00, 0x00, 'a'}, oob(2, 1, 2)},
      {"method 5", {0x0D, 0x00, 0x00, 0x00}, bad("méthode de compression Corvan inconnue 5")},
      {"method 6", {0x0E, 0x00, 0x00, 0x00}, bad("méthode de compression Corvan inconnue 6")},
      {"method 7", {0xFF, 0xFF, 0xFF, 0xFF}, bad("méthode de compression Corvan inconnue 7")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto r = decompress_corvanco(c.data);
    if (const auto* want = std::get_if<Good>(&c.want)) {
      ASSERT_TRUE(r.has_value()) << r.error().message();
      EXPECT_EQ(r->method, c.method);
      EXPECT_EQ(r->bytes, want->bytes);
      EXPECT_EQ(r->consumed, want->consumed);
    } else {
      ASSERT_FALSE(r.has_value());
      EXPECT_EQ(r.error().message(), std::get<ReadError>(c.want).message());
    }
  }
  const Buf data = test::sample_text(3000);
  for (const CorvanMethod m :
       {CorvanMethod::None, CorvanMethod::Lz10, CorvanMethod::Huffman4, CorvanMethod::Huffman8, CorvanMethod::Rle}) {
    const Buf file = test::corvan_file(m, data);
    const auto r = decompress_corvanco(file);
    ASSERT_TRUE(r.has_value()) << variant_name(m) << " : " << r.error().message();
    EXPECT_EQ(r->method, m);
    EXPECT_EQ(r->bytes, data);
    // The four header bytes are not part of consumed.
    EXPECT_EQ(r->consumed, file.size() - 4);
  }
}

// The two headers are trusted to different degrees. A NintendoKind file may hold anything and may
// have up to three spare bytes after its stream; a fourth makes unwrap refuse it. The maker's
// header is accepted only if the decoded bytes begin with all of "GPC1", since nearly any four
// bytes could be read as a method and a size. For example, plain text can start with a known
// method number by chance.
TEST(Compression, UnwrapAcceptsOnlyWholeFiles) {
  const Buf gpc = cat(text("GPC1"), test::sample_binary(2000));
  const Buf other = test::sample_binary(2000);
  struct Case {
    const char* name;
    Buf file;
    std::optional<Compression> want;
    Buf bytes;
  };
  const Case cases[] = {
      {"Nintendo LZ10", test::nintendo_file(NintendoKind::Lz10, other), NintendoKind::Lz10, other},
      {"Nintendo RLE with 3 spare bytes", cat(test::nintendo_file(NintendoKind::Rle, other), {0, 0, 0}),
       NintendoKind::Rle, other},
      {"Nintendo with 4 spare bytes",
       cat(test::nintendo_file(NintendoKind::Rle, other), {0, 0, 0, 0}),
       std::nullopt,
       {}},
      {"Nintendo Huffman of a GPC1 archive", test::nintendo_file(NintendoKind::Huffman8, gpc), NintendoKind::Huffman8,
       gpc},
      {"maker's LZ10 of a GPC1 archive", test::corvan_file(CorvanMethod::Lz10, gpc), CorvanMethod::Lz10, gpc},
      {"maker's stored GPC1 archive", test::corvan_file(CorvanMethod::None, gpc), CorvanMethod::None, gpc},
      {"maker's header on other data", test::corvan_file(CorvanMethod::Lz10, other), std::nullopt, {}},
      {"maker's header with 4 spare bytes",
       cat(test::corvan_file(CorvanMethod::Huffman4, gpc), {0, 0, 0, 0}),
       std::nullopt,
       {}},
      {"maker's header on a short GPC1 prefix", test::corvan_file(CorvanMethod::None, text("GPC")), std::nullopt, {}},
      {"shorter than a header", {0x10, 0x01, 0x00}, std::nullopt, {}},
      {"plain data", text("NARC and more"), std::nullopt, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto r = unwrap(c.file);
    // unwrap gives no reason when it refuses a file; "not compressed" and "damaged" both come back
    // as an empty result.
    ASSERT_EQ(r.has_value(), c.want.has_value());
    if (r) {
      EXPECT_EQ(r->compression, *c.want);
      EXPECT_EQ(r->bytes, c.bytes);
    }
    // The same answer decoding into a caller's memory, which it keeps when
    // there is no answer.
    for (Buf storage : storages(other.size())) {
      SCOPED_TRACE(testing::Message() << "memory of " << storage.size() << " byte(s)");
      const std::size_t had = storage.capacity();
      const auto into = unwrap(c.file, storage);
      ASSERT_EQ(into.has_value(), c.want.has_value());
      if (!into) {
        // With four spare bytes the stream itself is valid, so the memory must still be there even
        // when the refusal comes after a complete decode.
        EXPECT_GE(storage.capacity(), had);
        continue;
      }
      EXPECT_EQ(into->compression, *c.want);
      EXPECT_EQ(into->bytes, c.bytes);
    }
  }
  // For the variant the name is that of the header family, for a single kind or method that of the
  // codec. The types therefore have to be spelled out to reach the right overload.
  EXPECT_EQ(variant_name(Compression{NintendoKind::Huffman4}), "Nintendo");
  EXPECT_EQ(variant_name(Compression{CorvanMethod::None}), "CorvanCo");
  EXPECT_EQ(variant_name(NintendoKind::Huffman4), "Huffman4");
  EXPECT_EQ(variant_name(CorvanMethod::Rle), "Rle");
}

// A stream of each codec cut anywhere fails cleanly (under AddressSanitizer).
TEST(Compression, TruncatedStreamsFail) {
  const Buf data = cat(test::sample_text(600), test::sample_noise(200));
  for (const auto kind :
       {NintendoKind::Lz10, NintendoKind::Lz11, NintendoKind::Huffman4, NintendoKind::Huffman8, NintendoKind::Rle}) {
    SCOPED_TRACE(variant_name(kind));
    const Buf file = test::nintendo_file(kind, data);
    // Works only while both enums number the codecs alike; otherwise the payload would go to the
    // wrong decoder, and the prefixes would fail for the wrong reason.
    const Codec codec = static_cast<Codec>(kind);
    // Only the payload is cut, after the 4-byte header, and the declared size stays that of the
    // full data. The view points into file, which has to outlive the call. Huffman input is read
    // in whole 32-bit words, so even a cut within the padding of the last word has to fail.
    test::expect_prefixes_fail(Bytes(file).subspan(4), [&](Bytes payload) {
      return run(codec, payload, static_cast<std::uint32_t>(data.size()));
    });
  }
}

}  // namespace
}  // namespace lumo::formats::compression
