/*
 * Checks the nat table format and the game's text encoding. nat::parse turns bytes into records of
 * 32-bit cells and a text area, nat::build does the reverse, and both must refuse the same shapes
 * of table. text::decode turns game bytes into UTF-8, with tags for special characters and <#XX>
 * escapes for bytes it cannot show; text::encode goes back. The property that matters most is the
 * round trip: game bytes that are decoded and encoded again must come out unchanged.
 */
#include "formats/text.hpp"

#include <cstdint>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "support/nat_writer.hpp"

namespace lumo::formats {
namespace {

using test::nat_file;
using test::nat_header;

std::vector<std::uint8_t> bytes_of(std::string_view s) { return {s.begin(), s.end()}; }

// Three records of two cells and a text area of ten bytes.
std::vector<std::uint8_t> three_records() {
  using namespace std::string_view_literals;
  // The sv suffix keeps the zero bytes; a plain literal would end at the first one. "Slime" and
  // its zero take offsets 0 to 5, so "Bat" starts at 6.
  return nat_file(nat_header(3, 10), {0, 10, 1, 11, 2, 12}, "Slime\0Bat\0"sv);
}

TEST(Nat, ReadsRecordsAndTexts) {
  const auto table = nat::parse(three_records());
  ASSERT_TRUE(table) << table.error().message();
  EXPECT_EQ(table->records, (std::vector<std::vector<std::uint32_t>>{{0, 10}, {1, 11}, {2, 12}}));
  EXPECT_EQ(table->texts.size(), 10u);
  EXPECT_EQ(table->record_size(), 8u);
  const auto bat = table->string(6);
  ASSERT_TRUE(bat);
  EXPECT_EQ(std::string(bat->begin(), bat->end()), "Bat");
  // Offset 10 equals the size of the text area: it is still accepted as a position but has no
  // terminator after it. Offset 11 is outside, and gets another message.
  EXPECT_EQ(table->string(10).error().message(), "chaîne non terminée (0xa)");
  EXPECT_EQ(table->string(11).error().message(), "chaîne hors table (0xb)");
}

// What remains between the header and the text area must split evenly into records of whole,
// non-empty 4-byte cells. 24 bytes do not divide by 5; 12 bytes for 2 records do, but give 6 bytes
// each, which is not a whole number of cells. In the text area case 13 bytes are declared and only
// 4 + 8 = 12 follow the header.
TEST(Nat, BrokenFilesNameTheirFault) {
  const struct {
    const char* name;
    std::vector<std::uint8_t> file;
    ReadError error;
  } cases[] = {
      {"no header", {1, 0, 0}, OutOfBounds{0, 4, 3}},
      {"header variant", nat_file(0x80000001, {0}, ""), Invalid{"nat : variante d'en-tête non gérée (0x80000001)"}},
      {"text area past the end", nat_file(nat_header(1, 13), {0}, "12345678"),
       Invalid{"nat : zone de texte plus grande que le fichier"}},
      {"records that do not divide", nat_file(nat_header(5, 10), {0, 1, 2, 3, 4, 5}, "0123456789"),
       Invalid{"nat : 24 octets pour 5 enregistrements"}},
      {"records of six bytes", nat_file(nat_header(2, 0), {0, 1, 2}, ""),
       Invalid{"nat : 12 octets pour 2 enregistrements"}},
      {"no records", nat_file(nat_header(0, 0), {0, 1}, ""), Invalid{"nat : 8 octets pour 0 enregistrements"}},
      {"records without cells", nat_file(nat_header(1, 2), {}, "ab"), Invalid{"nat : 0 octets pour 1 enregistrements"}},
      {"header alone", nat_file(nat_header(1, 0), {}, ""), Invalid{"nat : 0 octets pour 1 enregistrements"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto table = nat::parse(c.file);
    ASSERT_FALSE(table) << "accepted";
    EXPECT_EQ(table.error(), c.error) << table.error().message();
  }
}

TEST(Nat, BuildWritesTheLayoutAndReadsBack) {
  const Nat table{{{0x11223344, 5}, {6, 7}}, bytes_of(std::string("ab\0", 3))};
  const auto bytes = nat::build(table);
  ASSERT_TRUE(bytes) << bytes.error().message();
  // The first four bytes are the header 0x3002, little-endian: the record count 2 in the low 12
  // bits and the text size 3 above them.
  const std::vector<std::uint8_t> expected = {0x02, 0x30, 0x00, 0x00, 0x44, 0x33, 0x22, 0x11, 5,   0,   0, 0,
                                              6,    0,    0,    0,    7,    0,    0,    0,    'a', 'b', 0};
  EXPECT_EQ(*bytes, expected);
  EXPECT_EQ(nat::parse(*bytes).value(), table);

  // The largest table the header can describe.
  const Nat largest{std::vector<std::vector<std::uint32_t>>(4095, {9}), std::vector<std::uint8_t>(0x7FFFF, 'x')};
  // 4095 fills the 12 bits of the count and 0x7FFFF the 19 bits of the text size. One more byte of
  // text would reach bit 31, which the reader takes as a header variant and refuses.
  const auto big = nat::build(largest);
  ASSERT_TRUE(big) << big.error().message();
  EXPECT_EQ(nat::parse(*big).value(), largest);
}

// Were build to accept one of these tables, it would write a file that parse rejects or reads
// differently. 4096 records and 524288 bytes of text are each one above what their header field
// can hold.
TEST(Nat, BuildRefusesWhatTheReaderRefuses) {
  const struct {
    const char* name;
    Nat table;
    const char* message;
  } cases[] = {
      {"no records", Nat{{}, {}}, "nat : 0 enregistrements / 0 octets de texte hors limites"},
      {"4096 records", Nat{std::vector<std::vector<std::uint32_t>>(4096, {1}), {}},
       "nat : 4096 enregistrements / 0 octets de texte hors limites"},
      {"text area too long", Nat{{{1}}, std::vector<std::uint8_t>(0x80000, 0)},
       "nat : 1 enregistrements / 524288 octets de texte hors limites"},
      {"records of 2 and 3 cells", Nat{{{1, 2}, {1, 2, 3}}, {}}, "nat : enregistrements de tailles différentes"},
      {"records without cells", Nat{{{}, {}}, {'a', 0}}, "nat : enregistrements sans cellule"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto bytes = nat::build(c.table);
    ASSERT_FALSE(bytes);
    // The message alone does not tell the kind of error, so this also requires it to be an
    // invalid-data error and not a failed read.
    ASSERT_NE(bytes.error().invalid(), nullptr);
    EXPECT_EQ(bytes.error().message(), c.message);
  }
}

TEST(Nat, TextColumns) {
  const Nat actions{std::vector<std::vector<std::uint32_t>>(2, std::vector<std::uint32_t>(15, 0)), {}};
  EXPECT_EQ(actions.record_size(), 60u);
  // Without a first record to measure, the size is 0 and there must be no access to one.
  EXPECT_EQ(Nat{}.record_size(), 0u);

  // The table's name and its record size decide together. A size of 8 gives cell 1 under every
  // name tried, even an empty one, while the other sizes need their own name: mon_data is known at
  // 28 bytes and mon_list at 32, not the other way round. Names are case-sensitive, and cells are
  // counted from 0 in units of 4 bytes.
  const struct {
    const char* stem;
    std::uint64_t size;
    std::vector<std::size_t> cells;  // empty: not a known table
  } cases[] = {
      {"actdt_b", 60, {0, 13}}, {"actdt_a", 60, {0, 13}}, {"anything", 8, {1}},  {"", 8, {1}},
      {"skl_art", 16, {0, 1}},  {"itemname", 16, {0, 1}}, {"item_tmn", 16, {0}}, {"mon_data", 28, {0, 1, 5}},
      {"mon_list", 32, {1, 2}}, {"Itemname", 16, {}},     {"mon_data", 32, {}},  {"mon_list", 28, {}},
      {"actdt_c", 60, {}},      {"itemname", 8, {1}},     {"itemname", 12, {}},  {"actdt_a", 0, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.stem) + " " + std::to_string(c.size));
    const auto cells = text_columns(c.stem, c.size);
    if (c.cells.empty()) {
      EXPECT_FALSE(cells.has_value());
    } else {
      ASSERT_TRUE(cells.has_value());
      EXPECT_EQ(std::vector<std::size_t>(cells->begin(), cells->end()), c.cells);
    }
  }
}

TEST(Text, DecodesTagsEscapesAndUtf8) {
  // Raw characters that encode would not give back as the same bytes must be escaped: é would
  // return as its tag, and a C1 control would be refused. Validity is judged on the whole text, so
  // a single bad byte also turns a correct euro sign into three escapes. Unknown or unfinished
  // tags stay as they are, and after an unmatched "<" the search goes on with the next character,
  // which is how "<<'e>>" still gives "<é>".
  const struct {
    std::string_view bytes;
    std::string_view text;
  } cases[] = {
      {"Caf<'e>", "Café"},
      {"<...><--><1><66><99><deg>", "…—’“”°"},
      {"<^!>Hola<^?> <~N>o<~n>o <,C>a<,c>a <ss> <oe><OE>", "¡Hola¿ Ñoño Çaça ß œŒ"},
      {"<`a><^E><:U><'I>", "àÊÜÍ"},
      {"\xE9", "<#E9>"},
      {"\xC3\xA9", "<#C3><#A9>"},                                // a tag character written raw
      {"\xC2\x85", "<#C2><#85>"},                                // a C1 control written raw
      {"\xC2\xA0 \xE2\x82\xAC \xF0\x9F\x98\x80", "\u00A0 € 😀"},  // valid UTF-8 without tags passes
      {"\xE2\x82\xAC\xFF", "<#E2><#82><#AC><#FF>"},              // one bad byte makes every sequence an escape
      {"\xC3", "<#C3>"},
      {"<x>", "<x>"},
      {"a<", "a<"},
      {"<'e", "<'e"},
      {"<'x>", "<'x>"},
      {"<<'e>>", "<é>"},
      {"<#41>", "<#41>"},
      {std::string_view("\0\x01\n\x7F", 4), std::string_view("\0\x01\n\x7F", 4)},
      {"", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.bytes));
    EXPECT_EQ(text::decode(bytes_of(c.bytes)), c.text);
  }
}

TEST(Text, EncodesTagsEscapesAndUtf8) {
  // An escape needs two hex digits, in either case, a closing ">" and a value of at least 0x80;
  // otherwise it stays plain text, as <#41> and <#7F> do. "<#+9>" guards against number parsing
  // that accepts a sign.
  const struct {
    std::string_view text;
    std::string_view bytes;
  } cases[] = {
      {"Café", "Caf<'e>"},
      {"…—’“”°", "<...><--><1><66><99><deg>"},
      {"<#E9>", "\xE9"},
      {"<#e9><#Ff>", "\xE9\xFF"},
      {"<#C3><#A9>", "\xC3\xA9"},
      {"<#80>", "\x80"},
      {"<#41>", "<#41>"},
      {"<#7F>", "<#7F>"},
      {"<#+9>", "<#+9>"},
      {"<#E9", "<#E9"},
      {"<#E9]", "<#E9]"},
      {"<<#E9>>", "<\xE9>"},
      {"\u00A0€😀", "\xC2\xA0\xE2\x82\xAC\xF0\x9F\x98\x80"},
      {"<x>", "<x>"},
      {"", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.text));
    const auto bytes = text::encode(c.text);
    ASSERT_TRUE(bytes) << bytes.error().message();
    EXPECT_EQ(*bytes, bytes_of(c.bytes));
  }
}

TEST(Text, EveryTagBothWays) {
  std::set<char32_t> characters;
  for (const auto& tag : text::TAGS) {
    SCOPED_TRACE(std::string(tag.text));
    EXPECT_TRUE(characters.insert(tag.character).second) << "each character has one tag";
    EXPECT_GE(tag.text.size(), 3u);
    EXPECT_LE(tag.text.size(), 5u);
    // As no tag begins another, at most one can match at a given position and the order of the
    // table does not matter.
    for (const auto& other : text::TAGS)
      if (&other != &tag) {
        EXPECT_FALSE(other.text.starts_with(tag.text)) << "prefix of " << other.text;
      }
    // One tag is decoded to its character, and encoding that character must choose the same tag
    // again.
    const std::string decoded = text::decode(bytes_of(tag.text));
    const auto encoded = text::encode(decoded);
    ASSERT_TRUE(encoded);
    EXPECT_EQ(*encoded, bytes_of(tag.text));
    // The character written raw is escaped, so that it comes back as the same raw bytes.
    EXPECT_EQ(text::encode(text::decode(bytes_of(decoded))).value(), bytes_of(decoded));
  }
  // The loop compares the table only with itself and would pass with two characters swapped, so
  // these lines pin a few accents to known letters.
  EXPECT_EQ(text::decode(bytes_of("<'e>")), "é");
  EXPECT_EQ(text::decode(bytes_of("<`a>")), "à");
  EXPECT_EQ(text::decode(bytes_of("<^o>")), "ô");
  EXPECT_EQ(text::decode(bytes_of("<:i>")), "ï");
}

TEST(Text, EncodeRefusesWhatTheGameCannotShow) {
  // C1 controls are refused because decode does not output them: it writes them as byte escapes.
  // For broken UTF-8 the message gives the first byte of the bad sequence and its position counted
  // from 0, so "ab\xE9" reports 2.
  const struct {
    std::string_view text;
    const char* message;
  } cases[] = {
      {"a\u0085b", "caractère '\\u{85}' (U+0085) non représentable dans le jeu"},
      {"\u0080", "caractère '\\u{80}' (U+0080) non représentable dans le jeu"},
      {"<'e>\u009F", "caractère '\\u{9f}' (U+009F) non représentable dans le jeu"},
      {"ab\xE9", "texte : octet 0xe9 non UTF-8 à la position 2"},
      {"\xC3(", "texte : octet 0xc3 non UTF-8 à la position 0"},
      {"\xED\xA0\x80", "texte : octet 0xed non UTF-8 à la position 0"},  // a surrogate
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    const auto bytes = text::encode(c.text);
    ASSERT_FALSE(bytes);
    ASSERT_NE(bytes.error().invalid(), nullptr);
    EXPECT_EQ(bytes.error().message(), c.message);
  }
}

TEST(Text, GameBytesSurviveDecodeAndEncode) {
  // The samples mix what could be lost on the way: complete and unfinished tags, stray bytes, raw
  // UTF-8 é that must not come back as a tag, a C1 control and zero bytes. The last one needs its
  // explicit length, as the literal starts with a zero.
  const std::string_view samples[] = {
      "Le h<'e>ros entre dans l<1>auberge<...>",
      "\x01\x02<x>\x80\xFF<<'e",
      "\xC3\xA9t\xC3\xA9",
      "\xE2\x82\xAC<'e>\xC2\x85",
      std::string_view("\0<\0>", 4),
  };
  for (const auto sample : samples) {
    SCOPED_TRACE(std::string(sample));
    const auto bytes = bytes_of(sample);
    const auto back = text::encode(text::decode(bytes));
    ASSERT_TRUE(back) << back.error().message();
    EXPECT_EQ(*back, bytes);
  }
}

}  // namespace
}  // namespace lumo::formats
