/*
 * Checks the JSON documents that carry a table's texts to translators and back.
 * write_text_document turns table bytes into a document, or into nothing when the table has no
 * place there; read_text_document rebuilds the bytes from a document. A cfgbin document is
 * complete in itself, so those tests pass a loader that fails when called, while a nat document
 * needs its source table, which NatSource serves. Errors are mostly compared as whole strings, so
 * a change of wording in the parser shows up here.
 */
#include "text/document.hpp"

#include <bit>
#include <cmath>
#include <limits>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "formats/cfgbin.hpp"
#include "formats/text.hpp"
#include "support/asset_tree.hpp"
#include "support/nat_writer.hpp"

namespace lumo::text {
namespace {

using formats::CfgBin;
using formats::Entry;
using formats::Nat;
using namespace formats::cfgbin;
using test::bytes_of;
using ByteVec = std::vector<std::uint8_t>;

// Encodes the text as the table's bytes. Str{} is something else: a string cell without a value,
// written as null, where str("") is written as "".
Str str(std::string_view s) { return Str{bytes_of(s)}; }

// value() throws when the table cannot be written, which fails the running test.
ByteVec bytes(const CfgBin& table) { return table.to_bytes().value(); }

// A loader that must not be called.
const Loader kNoLoad = [](std::string_view path) -> core::Result<ByteVec> {
  // ADD_FAILURE records the failure and goes on, as the lambda still has to return a Result; the
  // fatal assertions of gtest need a void function.
  ADD_FAILURE() << "loader called for " << path;
  return std::unexpected(core::Error("pas de fichier"));
};

// Two layers are unwrapped: the Result, which may hold an error, and the optional inside it, which
// is empty when the table gets no document. Either one fails the test and yields an empty string,
// so the caller's own comparison still runs.
std::string document(std::string_view path, std::span<const std::uint8_t> table) {
  auto doc = write_text_document(path, table);
  EXPECT_TRUE(doc && *doc) << path;
  return doc && *doc ? **doc : std::string();
}

TEST(TextDocument, OnlyTranslatableTablesGetADocument) {
  const ByteVec texts = bytes(CfgBin{{{1, {Int{1}, str("a")}}}});
  // Its only string cell is null, which does not count as a text to translate.
  const ByteVec numbers = bytes(CfgBin{{{1, {Int{1}, Float{2.0F}, Str{}}}}});
  // The length is given because a string_view made from a plain literal would stop at the first
  // NUL. The record holds a number, 7, then the offset 0 of "a".
  const ByteVec nat = test::nat_file(test::nat_header(1, 2), {7, 0}, std::string_view("a\0", 2));
  // Same text area, but a record of three values instead of two, a layout for which no document is
  // expected.
  const ByteVec unknown_nat = test::nat_file(test::nat_header(1, 2), {7, 0, 0}, std::string_view("a\0", 2));
  struct Case {
    const char* path;
    const ByteVec* table;
    bool written;
  };
  // The file name, its extension and the content must all agree. The language code has to follow
  // an underscore right before the extension: "bar.nat", "bar-fr.nat" and "bar_xx.nat" get
  // nothing, nor does a code that stands only in a directory name, as in the last case. Content of
  // the other format under a fitting name is turned down too.
  const Case cases[] = {
      {"data/msg/foo_fr.bin", &texts, true},      {"foo_en.bin", &texts, true},
      {"data/msg/foo_fr.bin", &numbers, false},   {"data/msg/foo_fr.nat", &nat, true},
      {"data/msg/bar.nat", &nat, false},          {"data/msg/bar_fr.nat.bak", &nat, false},
      {"data/msg/bar_xx.nat", &nat, false},       {"data/msg/bar-fr.nat", &nat, false},
      {"data/msg/bar_fr.txt", &texts, false},     {"data/msg/foo_fr.nat", &texts, false},
      {"data/msg/foo_fr.bin", &nat, false},       {"data/msg/foo_de.nat", &unknown_nat, false},
      {"data/msg_fr.nat/foo.bin", &texts, false},
  };
  for (const Case& c : cases) {
    const auto doc = write_text_document(c.path, *c.table);
    // A table that is passed over is a success holding no document, not an error.
    ASSERT_TRUE(doc) << c.path;
    EXPECT_EQ(doc->has_value(), c.written) << c.path;
  }
}

TEST(TextDocument, CfgbinDocumentIsWrittenExactly) {
  // One cell for each way of writing a value. Integers come out signed, so 0xFFFFFFFF is -1;
  // floats keep a fraction or an exponent, which is what tells 1.0 from the integer 1. JSON has no
  // NaN or infinity, so these are written as an object holding their 32 bits.
  const CfgBin table{{
      {100, {Int{0xFFFFFFFF}, Float{1.0F}, Float{-0.0F}, Float{1e16F}, Float{1.5e-5F}, Float{0.0001F}}},
      {7,
       {Float{std::numeric_limits<float>::quiet_NaN()}, Float{-std::numeric_limits<float>::infinity()},
        str("caf<'e> \"x\"\n"), Str{}, str("")}},
  }};
  EXPECT_EQ(document("data/msg/foo_fr.bin", bytes(table)),
            "{\n"
            "  \"source\": \"data/msg/foo_fr.bin\",\n"
            "  \"format\": \"cfgbin\",\n"
            "  \"entries\": [\n"
            "    [100, -1, 1.0, -0.0, 1e16, 1.5e-5, 0.0001],\n"
            "    [7, {\"f32\": \"0x7fc00000\"}, {\"f32\": \"0xff800000\"}, \"café \\\"x\\\"\\n\", null, \"\"]\n"
            "  ]\n"
            "}\n");
}

TEST(TextDocument, NatDocumentIsWrittenExactly) {
  // itemname: 16-byte records, texts in columns 0 and 1.
  const ByteVec nat = test::nat_file(test::nat_header(2, 12), {0, 5, 0xFFFFFFFE, 9, 5, 5, 1, 2},
                                     std::string_view("<`a>\0Ab\0Cd\0\0", 12));
  // Offset 0 is "à" and offset 5 is "Ab", which three cells share and which is written out in
  // each. "Cd" at offset 8 has no cell pointing to it and so does not appear. The other columns
  // are signed numbers: 0xFFFFFFFE becomes -2.
  EXPECT_EQ(document("data/item/itemname_it.nat", nat),
            "{\n"
            "  \"source\": \"data/item/itemname_it.nat\",\n"
            "  \"format\": \"nat\",\n"
            "  \"text_columns\": [0, 1],\n"
            "  \"records\": [\n"
            "    [\"à\", \"Ab\", -2, 9],\n"
            "    [\"Ab\", \"Ab\", 1, 2]\n"
            "  ]\n"
            "}\n");
}

TEST(TextDocument, ANatTextOutsideTheAreaFailsTheDocument) {
  // The text area has 2 bytes, and the last value of record 1 points to 40 (0x28), beyond its end.
  // The whole document fails instead of leaving that text out.
  const ByteVec nat = test::nat_file(test::nat_header(2, 2), {0, 0, 1, 40}, std::string_view("a\0", 2));
  const auto doc = write_text_document("data/x_fr.nat", nat);
  ASSERT_FALSE(doc);
  EXPECT_EQ(doc.error().to_string(), "enregistrement 1 : chaîne hors table (0x28)");
}

TEST(TextDocument, FloatsUseTheShortestFormThatReadsBack) {
  struct Case {
    float value;
    const char* text;
  };
  // The pairs around 1e15 and 1e16, and around 0.0001 and 9.99e-5, pin where plain notation gives
  // way to an exponent. 1e-45 stands for the smallest positive float, about 1.4e-45: one digit is
  // enough to read the same bits back.
  const Case cases[] = {
      {1.0F, "1.0"},
      {-0.5F, "-0.5"},
      {0.1F, "0.1"},
      {123456.7F, "123456.7"},
      {1e15F, "1000000000000000.0"},
      {1e16F, "1e16"},
      {3.4028235e38F, "3.4028235e38"},
      {1.5e-5F, "1.5e-5"},
      {0.0001F, "0.0001"},
      {9.99e-5F, "9.99e-5"},
      {1e-45F, "1e-45"},
      {16777216.0F, "16777216.0"},
  };
  for (const Case& c : cases) {
    // The text "t" is needed: a table of numbers alone gets no document.
    const ByteVec table = bytes(CfgBin{{{1, {Float{c.value}, str("t")}}}});
    const std::string doc = document("a_fr.bin", table);
    EXPECT_NE(doc.find(fmt::format("[1, {}, \"t\"]", c.text)), std::string::npos) << c.text << "\n" << doc;
    const auto back = read_text_document(doc, "a_fr.bin", kNoLoad);
    ASSERT_TRUE(back) << back.error().to_string();
    EXPECT_EQ(back->bytes, table) << c.text;
  }
}

TEST(TextDocument, CfgbinCellsReadBack) {
  // Built from its bits, since the cells below name this exact pattern. Comparing the parsed table
  // with the expected one can succeed for a NaN only if Float compares bits, as a NaN float is not
  // equal even to itself.
  const float nan = std::bit_cast<float>(0x7fc00000U);
  struct Case {
    const char* cell;
    std::optional<Value> value;  // nothing: the error below
    const char* error;
  };
  // Integers run from -2147483648 to 4294967295, the signed and unsigned 32-bit ranges together,
  // so -1 and 4294967295 give the same cell. One step outside is out of range; 9223372036854775808
  // no longer fits a signed 64-bit integer and gets another message. The digits of "f32" may come
  // without "0x" or with a plus sign, but not with a minus. A character the table's character set
  // lacks is an error and is not replaced.
  const Case cases[] = {
      {"4294967295", Int{0xFFFFFFFF}, nullptr},
      {"-1", Int{0xFFFFFFFF}, nullptr},
      {"-2147483648", Int{0x80000000}, nullptr},
      {"1", Int{1}, nullptr},
      {"-0", Int{0}, nullptr},
      {"1.0", Float{1.0F}, nullptr},
      {"1e2", Float{100.0F}, nullptr},
      {"0.1", Float{0.1F}, nullptr},
      {"null", Str{}, nullptr},
      {"\"caf\\u00e9\"", str("caf<'e>"), nullptr},
      {R"({"f32": "0x7fc00000"})", Float{nan}, nullptr},
      {R"({"f32": "7fc00000"})", Float{nan}, nullptr},
      {R"({"f32": "0x+3F800000"})", Float{1.0F}, nullptr},
      {R"({"f32": "0x"})", std::nullopt, "cannot parse integer from empty string"},
      {R"({"f32": "0x1ffffffff"})", std::nullopt, "number too large to fit in target type"},
      {R"({"f32": "-1"})", std::nullopt, "invalid digit found in string"},
      {R"({"f32": 1})", std::nullopt, R"(objet inattendu {"f32":1})"},
      {R"({"g": 1})", std::nullopt, R"(objet inattendu {"g":1})"},
      {"true", std::nullopt, "valeur inattendue true"},
      {"[1]", std::nullopt, "valeur inattendue [1]"},
      {"4294967296", std::nullopt, "entier hors limites : 4294967296"},
      {"-2147483649", std::nullopt, "entier hors limites : -2147483649"},
      {"9223372036854775808", std::nullopt, "entier attendu, trouvé 9223372036854775808"},
      {"\"\\u0085\"", std::nullopt, "caractère '\\u{85}' (U+0085) non représentable dans le jeu"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.cell);
    // Doubled braces are literal ones for fmt; only the last {} takes the cell.
    const std::string doc =
        fmt::format(R"({{"source": "a_fr.bin", "format": "cfgbin", "entries": [[3, {}]]}})", c.cell);
    const auto read = read_text_document(doc, "a_fr.bin", kNoLoad);
    if (c.value) {
      ASSERT_TRUE(read) << read.error().to_string();
      EXPECT_EQ(read->source, "a_fr.bin");
      EXPECT_EQ(CfgBin::parse(read->bytes).value(), (CfgBin{{{3, {*c.value}}}}));
    } else {
      ASSERT_FALSE(read);
      // The error gives the entry's position, 0, not its id, 3.
      EXPECT_EQ(read.error().to_string(), fmt::format("document de traduction : entrée 0 : {}", c.error));
    }
  }
}

TEST(TextDocument, DocumentErrorsNameTheirPlace) {
  struct Case {
    const char* doc;
    const char* error;  // after "document de traduction : "
  };
  // The "xml" case has no entries either, yet the format is what gets reported. Missing entries
  // read as null, and the error points at the closing brace, column 42. Columns count from 1: in
  // "[[1], 2]" the 2 stands at column 61. Ids must be JSON integers from 0 to 65535, so 1.0 and
  // "1" fail like 65536 does.
  const Case cases[] = {
      {R"({"format": "cfgbin", "entries": []})", "champ \"source\" manquant"},
      {R"({"source": 1, "format": "cfgbin", "entries": []})", "champ \"source\" manquant"},
      {R"({"source": "a_fr.bin", "format": 3, "entries": []})", "format inconnu None"},
      {R"({"source": "a_fr.bin", "entries": []})", "format inconnu None"},
      {R"({"source": "a_fr.bin", "format": "xml"})", "format inconnu Some(\"xml\")"},
      {R"({"source": "b_fr.bin", "format": "cfgbin", "entries": []})", "source \"b_fr.bin\" au lieu de \"a_fr.bin\""},
      {R"({"source": "../a_fr.bin", "format": "cfgbin", "entries": []})",
       "chemin refusé « ../a_fr.bin » : composant « .. »"},
      {R"({"source": "a_fr.bin", "format": "cfgbin", "entries": {}})",
       "tableau de lignes attendu : invalid type: map, expected a sequence at line 1 column 56"},
      {R"({"source": "a_fr.bin", "format": "cfgbin"})",
       "tableau de lignes attendu : invalid type: null, expected a sequence at line 1 column 42"},
      {R"({"source": "a_fr.bin", "format": "cfgbin", "entries": [[1], 2]})",
       "tableau de lignes attendu : invalid type: integer `2`, expected a sequence at line 1 column 61"},
      {R"({"source": "a_fr.bin", "format": "cfgbin", "entries": [[1], []]})", "entrée 1 : entrée vide"},
      {R"({"source": "a_fr.bin", "format": "cfgbin", "entries": [[65536]]})", "entrée 0 : id invalide"},
      {R"({"source": "a_fr.bin", "format": "cfgbin", "entries": [[1.0]]})", "entrée 0 : id invalide"},
      {R"({"source": "a_fr.bin", "format": "cfgbin", "entries": [[-1]]})", "entrée 0 : id invalide"},
      {R"({"source": "a_fr.bin", "format": "cfgbin", "entries": [["1"]]})", "entrée 0 : id invalide"},
  };
  for (const Case& c : cases) {
    const auto read = read_text_document(c.doc, "a_fr.bin", kNoLoad);
    ASSERT_FALSE(read) << c.doc;
    EXPECT_EQ(read.error().to_string(), fmt::format("document de traduction : {}", c.error)) << c.doc;
  }
  // For broken JSON only the prefix and the presence of a position are checked, leaving the
  // parser's wording free.
  const auto syntax = read_text_document("{\"source\": ", "a_fr.bin", kNoLoad);
  ASSERT_FALSE(syntax);
  EXPECT_TRUE(syntax.error().to_string().starts_with("document de traduction : ")) << syntax.error().to_string();
  EXPECT_NE(syntax.error().to_string().find(" at line 1 column "), std::string::npos) << syntax.error().to_string();
}

TEST(TextDocument, CfgbinTablesRoundTrip) {
  // Picks cells that are easy to lose on the way: a text used twice, an entry with no values, the
  // highest id, a null string, and a NaN whose bits differ from the usual quiet one.
  const CfgBin table{{
      {1, {Int{1}, str("Bonjour <'e>t<'e>"), Float{2.5F}, Str{}}},
      {2, {Int{0x80000000}, str("<...>"), str("Bonjour <'e>t<'e>")}},
      {65535, {}},
      {3, {Float{std::bit_cast<float>(0x7f800001U)}, str("\xE9")}},
  }};
  const ByteVec original = bytes(table);
  const std::string doc = document("data/msg/m_de.bin", original);
  const auto back = read_text_document(doc, "data/msg/m_de.bin", kNoLoad);
  ASSERT_TRUE(back) << back.error().to_string();
  // Stricter than comparing parsed tables: the layout of the file has to come back as well.
  EXPECT_EQ(back->bytes, original);
  EXPECT_EQ(CfgBin::parse(back->bytes).value(), table);
}

// A nat table (16-byte records of itemname, texts in columns 0 and 1) and a
// loader that serves it once under its path.
struct NatSource {
  std::string path = "data/item/itemname_fr.nat";
  // Record 0 reads "é", "", 5, 6: offset 4 is the NUL that ends "<'e>", hence an empty text.
  // Record 1 reads "Cd", "é", -1, 7. The 14th byte of the area is the literal's own terminator.
  ByteVec table = test::nat_file(test::nat_header(2, 14), {0, 4, 5, 6, 8, 0, 0xFFFFFFFF, 7},
                                 std::string_view("<'e>\0Ab\0Cd\0\0\0", 14));
  // Mutable because loader() is const and its lambda counts through `this`.
  mutable int loads = 0;
  Loader loader() const {
    // Captures `this`, so the NatSource must outlive the loader it hands out.
    return [this](std::string_view asked) -> core::Result<ByteVec> {
      ++loads;
      if (asked != path) return std::unexpected(core::Error::format("{} : introuvable", asked));
      return table;
    };
  }
  std::string doc(std::string_view records) const {
    return fmt::format(R"({{"source": "{}", "format": "nat", "text_columns": [0, 1], "records": {}}})", path, records);
  }
};

TEST(TextDocument, NatTablesKeepTheirLayoutAndAppendChangedTexts) {
  const NatSource source;
  const std::string doc = document(source.path, source.table);
  const auto same = read_text_document(doc, source.path, source.loader());
  ASSERT_TRUE(same) << same.error().to_string();
  EXPECT_EQ(same->bytes, source.table) << "unchanged texts keep their offsets and the text area";
  // Reading fetches the source table exactly once; writing the document did not need the loader.
  EXPECT_EQ(source.loads, 1);

  // Each text is compared with the one its cell had. "é" and "Cd" are unchanged and keep offsets 0
  // and 8. "Neu" is appended after the 14 old bytes, at 14, and takes 4 with its NUL, so "Ab"
  // lands at 18, even though an "Ab" already exists at offset 5.
  const auto changed =
      read_text_document(source.doc(R"([["é", "Neu", 5, 6], ["Cd", "Ab", -1, 7]])"), source.path, source.loader());
  ASSERT_TRUE(changed) << changed.error().to_string();
  const Nat table = formats::nat::parse(changed->bytes).value();
  const std::string area(table.texts.begin(), table.texts.end());
  EXPECT_EQ(area, std::string("<'e>\0Ab\0Cd\0\0\0\0Neu\0Ab\0", 21)) << "old texts stay, new ones follow the area";
  EXPECT_EQ(table.records, (std::vector<std::vector<std::uint32_t>>{{0, 14, 5, 6}, {8, 18, 0xFFFFFFFF, 7}}));

  // Rows may be shorter than the source's records, even without a listed text column, provided
  // they all have the same length.
  const auto shorter = read_text_document(source.doc(R"([["é"], ["Cd"]])"), source.path, source.loader());
  ASSERT_TRUE(shorter) << shorter.error().to_string();
  EXPECT_EQ(formats::nat::parse(shorter->bytes).value().records, (std::vector<std::vector<std::uint32_t>>{{0}, {8}}));
}

TEST(TextDocument, NatErrorsNameTheRecord) {
  const NatSource source;
  struct Case {
    std::string doc;
    const char* error;  // after "document de traduction : "
  };
  // A bad cell is reported with its record's index. Faults of the whole table carry the "nat"
  // prefix instead: rows of unequal length, or no rows at all, where the 14 bytes in the message
  // are the source's text area.
  const Case cases[] = {
      {source.doc(R"([["é", "Ab", 5, 6], ["Cd", 3, 0, 7]])"), "enregistrement 1 : colonne 1 : texte attendu"},
      {source.doc(R"([["é", "Ab", "5", 6]])"), "enregistrement 0 : entier attendu, trouvé \"5\""},
      {source.doc(R"([["é", "Ab", 5.0, 6]])"), "enregistrement 0 : entier attendu, trouvé 5.0"},
      {source.doc(R"([["é", "Ab", 4294967296, 6]])"), "enregistrement 0 : entier hors limites : 4294967296"},
      {source.doc(R"([["é", "Ab", 5, 6], ["Cd"]])"), "nat : enregistrements de tailles différentes"},
      {source.doc("[]"), "nat : 0 enregistrements / 14 octets de texte hors limites"},
      {fmt::format(R"({{"source": "{}", "format": "nat", "text_columns": [-1], "records": []}})", source.path),
       "invalid value: integer `-1`, expected u64 at line 1 column 76"},
      {fmt::format(R"({{"source": "{}", "format": "nat", "records": [[1]]}})", source.path),
       "invalid type: null, expected a sequence at line 1 column 74"},
  };
  for (const Case& c : cases) {
    const auto read = read_text_document(c.doc, source.path, source.loader());
    ASSERT_FALSE(read) << c.doc;
    EXPECT_EQ(read.error().to_string(), fmt::format("document de traduction : {}", c.error)) << c.doc;
  }
  NatSource missing;
  missing.path = "data/item/other_fr.nat";
  // A loader's error comes through unchanged behind the usual prefix.
  const auto failed =
      read_text_document(missing.doc("[]"), missing.path, [](std::string_view p) -> core::Result<ByteVec> {
        return std::unexpected(core::Error::format("{} : absent du paquet", p));
      });
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error().to_string(), "document de traduction : data/item/other_fr.nat : absent du paquet");
}

}  // namespace
}  // namespace lumo::text
