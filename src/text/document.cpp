/*
 * Converts game text tables to JSON documents for translation and back to bytes. Writing picks the
 * nat or cfgbin form from the file name and gives nothing for files that are not text tables;
 * reading picks it from the document's `format` field. The cell functions of the two directions
 * mirror each other, so a change to how a cell is written needs the matching change in how it is
 * read. A nat document is rebuilt against its source table, fetched through the loader, while a
 * cfgbin document holds all it needs.
 */
#include "text/document.hpp"

#include <algorithm>
#include <bit>
#include <charconv>
#include <limits>
#include <system_error>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "core/json.hpp"
#include "core/safe_path.hpp"
#include "core/try.hpp"
#include "formats/cfgbin.hpp"
#include "formats/text.hpp"

namespace lumo::text {
namespace {

namespace json = core::json;
using formats::CfgBin;
using formats::Entry;
using formats::Nat;
using json::Value;
using Kind = Value::Kind;

constexpr std::string_view kContext = "document de traduction";

// What the file name tells: the part before the language code, and whether the table is a nat one.
struct TableName {
  std::string_view stem;
  bool nat = false;
};

// stem_LL.bin or stem_LL.nat, LL a game language.
std::optional<TableName> table_name(std::string_view path) {
  const auto slash = path.rfind('/');
  const std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
  // Seven characters is the shortest match, such as "_fr.bin" with an empty stem; it also keeps
  // the subtractions below from wrapping. "data/item_fr.nat" gives the stem "item" and nat set.
  if (name.size() < 7) return std::nullopt;
  const std::size_t n = name.size();
  const std::string_view ext = name.substr(n - 3);
  if (name[n - 4] != '.' || (ext != "bin" && ext != "nat")) return std::nullopt;
  const std::string_view code = name.substr(n - 6, 2);
  if (name[n - 7] != '_') return std::nullopt;
  if (code != "de" && code != "en" && code != "es" && code != "fr" && code != "it") return std::nullopt;
  return TableName{name.substr(0, n - 7), ext == "nat"};
}

// dump adds the quotes and escapes; by default it throws on text that is not valid UTF-8.
std::string json_string(std::string_view text) { return nlohmann::json(std::string(text)).dump(); }

// The shortest digits that read back to `f`, laid out with a fraction, or in
// exponent form for very large and very small magnitudes.
std::string float_text(float f) {
  char buf[64];
  // Without a precision, to_chars gives the shortest digits that read back exactly, here as in
  // 1.25e+01. The code below takes that apart into sign, digits and exponent and lays them out
  // again.
  const auto done = std::to_chars(buf, buf + sizeof buf, f, std::chars_format::scientific);
  const std::string_view sci(buf, static_cast<std::size_t>(done.ptr - buf));
  const auto e = sci.find('e');
  std::string_view mantissa = sci.substr(0, e);
  int exponent = 0;
  // from_chars does not accept a leading plus sign, so it is stepped over; a minus sign is left
  // for it to read.
  std::from_chars(sci.data() + e + 1 + (sci[e + 1] == '+' ? 1 : 0), sci.data() + sci.size(), exponent);
  std::string sign;
  if (mantissa.front() == '-') {
    sign = "-";
    mantissa.remove_prefix(1);
  }
  std::string digits;
  for (const char c : mantissa)
    if (c != '.') digits += c;
  const bool zero = f == 0.0F;
  // 1e16 and 0.00001 take the exponent form, the latter as 1e-5, while 0.0001 is still written out
  // in full.
  if (!zero && (exponent >= 16 || exponent < -4)) {
    std::string out = sign + digits.substr(0, 1);
    if (digits.size() > 1) out += "." + digits.substr(1);
    return out + fmt::format("e{}", exponent);
  }
  // The sign is kept, so negative zero is written as -0.0 and keeps its bits.
  if (zero) return sign + "0.0";
  std::string whole, fraction;
  if (exponent < 0) {
    whole = "0";
    // 0.05 has the digit 5 and exponent -2: one zero is put in front, giving the fraction 05.
    fraction = std::string(static_cast<std::size_t>(-exponent - 1), '0') + digits;
  } else {
    // The number of digits before the point. 12.5 has digits 125 and exponent 1, so it splits
    // after two; 1500 has digits 15 and exponent 3, so it is padded to four.
    const auto point = static_cast<std::size_t>(exponent) + 1;
    if (digits.size() <= point) {
      whole = digits + std::string(point - digits.size(), '0');
    } else {
      whole = digits.substr(0, point);
      fraction = digits.substr(point);
    }
  }
  // A whole float keeps a fraction: 3 is written as 3.0, since a bare 3 would be an integer cell.
  if (fraction.empty()) fraction = "0";
  return sign + whole + "." + fraction;
}

// Writes one cfgbin value so that its JSON kind alone tells cfgbin_cell which type to restore.
std::string value_cell(const formats::cfgbin::Value& value) {
  // Words are shown as signed: 0xFFFFFFFF is written as -1, which int_cell turns back into the
  // same bits.
  if (const auto* i = std::get_if<formats::cfgbin::Int>(&value))
    return fmt::format("{}", static_cast<std::int32_t>(i->value));
  if (const auto* f = std::get_if<formats::cfgbin::Float>(&value)) {
    if (std::isfinite(f->value)) return float_text(f->value);
    // JSON has no NaN or infinity, so the raw bits are written instead; positive infinity becomes
    // 0x7f800000.
    return fmt::format(R"({{"f32": "0x{:08x}"}})", std::bit_cast<std::uint32_t>(f->value));
  }
  const auto& s = std::get<formats::cfgbin::Str>(value);
  // A string that is absent is null, which keeps it distinct from an empty one, written as "".
  if (!s.bytes) return "null";
  return json_string(formats::text::decode(*s.bytes));
}

void open_document(std::string& out, std::string_view path, std::string_view format) {
  out += "{\n  \"source\": ";
  out += json_string(path);
  out += fmt::format(",\n  \"format\": \"{}\",\n", format);
}

// An empty result means the table is not one to translate, because it does not parse or has no
// known text columns. Only a text cell whose string cannot be fetched is an error.
core::Result<std::optional<std::string>> write_nat(std::string_view path, std::string_view stem,
                                                   std::span<const std::uint8_t> bytes) {
  auto table = formats::nat::parse(bytes);
  if (!table) return std::nullopt;
  const auto columns = formats::text_columns(stem, table->record_size());
  if (!columns) return std::nullopt;
  std::string out;
  open_document(out, path, "nat");
  out += "  \"text_columns\": [";
  // The column numbers go into the document because read_nat relies on them to tell texts from
  // plain integers.
  for (std::size_t i = 0; i < columns->size(); ++i) out += fmt::format("{}{}", i == 0 ? "" : ", ", (*columns)[i]);
  out += "],\n  \"records\": [";
  for (std::size_t r = 0; r < table->records.size(); ++r) {
    out += r == 0 ? "\n    [" : ",\n    [";
    const auto& record = table->records[r];
    for (std::size_t c = 0; c < record.size(); ++c) {
      if (c != 0) out += ", ";
      if (std::find(columns->begin(), columns->end(), c) != columns->end()) {
        // A text cell of a record holds an offset into the table's text block, not the text
        // itself.
        auto text = table->string(record[c]);
        if (!text) return std::unexpected(core::Error(text.error()).context(fmt::format("enregistrement {}", r)));
        out += json_string(formats::text::decode(*text));
      } else {
        out += fmt::format("{}", static_cast<std::int32_t>(record[c]));
      }
    }
    out += "]";
  }
  out += "\n  ]\n}\n";
  return out;
}

// Returns nothing for a table that does not parse or that has no string to translate.
std::optional<std::string> write_cfgbin(std::string_view path, std::span<const std::uint8_t> bytes) {
  auto table = CfgBin::parse(bytes);
  if (!table) return std::nullopt;
  const bool has_text = std::any_of(table->entries.begin(), table->entries.end(), [](const Entry& e) {
    return std::any_of(e.values.begin(), e.values.end(), [](const formats::cfgbin::Value& v) {
      const auto* s = std::get_if<formats::cfgbin::Str>(&v);
      // A table whose string values are all absent counts as having no text.
      return s != nullptr && s->bytes.has_value();
    });
  });
  if (!has_text) return std::nullopt;
  std::string out;
  open_document(out, path, "cfgbin");
  out += "  \"entries\": [";
  for (std::size_t r = 0; r < table->entries.size(); ++r) {
    const Entry& entry = table->entries[r];
    out += r == 0 ? "\n    [" : ",\n    [";
    // The id comes first in the row, and read_cfgbin expects it there.
    out += fmt::format("{}", entry.id);
    for (const auto& value : entry.values) out += ", " + value_cell(value);
    out += "]";
  }
  out += "\n  ]\n}\n";
  return out;
}

// The value as JSON text, for error messages.
nlohmann::ordered_json to_json(const Value& v) {
  switch (v.kind) {
    case Kind::Null: return nullptr;
    case Kind::Bool: return v.boolean;
    case Kind::Unsigned: return v.unsigned_value;
    case Kind::Signed: return v.signed_value;
    case Kind::Float: return v.float_value;
    case Kind::String: return v.text;
    case Kind::Array: {
      auto out = nlohmann::ordered_json::array();
      for (const Value& item : v.items) out.push_back(to_json(item));
      return out;
    }
    case Kind::Object: {
      auto out = nlohmann::ordered_json::object();
      for (const json::Member& m : v.members) out[m.key] = to_json(m.value);
      return out;
    }
  }
  return nullptr;
}

std::string shown(const Value& v) { return to_json(v).dump(); }

core::Error fail(std::string message) { return core::Error(std::move(message)); }

// The lower bound is that of a signed word and the upper one that of an unsigned word, so a cell
// may be given in either notation.
constexpr std::int64_t kLowest = std::numeric_limits<std::int32_t>::min();
constexpr std::uint64_t kHighest = std::numeric_limits<std::uint32_t>::max();

// An integer cell from -2^31 to 2^32 - 1, kept as its low 32 bits.
core::Result<std::uint32_t> int_cell(const Value& v) {
  if (v.kind == Kind::Unsigned) {
    if (v.unsigned_value > kHighest)
      return std::unexpected(fail(fmt::format("entier hors limites : {}", v.unsigned_value)));
    return static_cast<std::uint32_t>(v.unsigned_value);
  }
  if (v.kind == Kind::Signed) {
    if (v.signed_value < kLowest) return std::unexpected(fail(fmt::format("entier hors limites : {}", v.signed_value)));
    // Negative values keep their two's complement bits: -1 becomes 0xFFFFFFFF.
    return static_cast<std::uint32_t>(static_cast<std::int32_t>(v.signed_value));
  }
  return std::unexpected(fail(fmt::format("entier attendu, trouvé {}", shown(v))));
}

// The bits of {"f32": "0x7fc00000"}: hexadecimal, an optional "0x" then an optional "+".
core::Result<std::uint32_t> float_bits(std::string_view text) {
  if (text.starts_with("0x")) text.remove_prefix(2);
  if (text.starts_with("+")) text.remove_prefix(1);
  // Also reached by "0x" alone, once the prefix is gone.
  if (text.empty()) return std::unexpected(fail("cannot parse integer from empty string"));
  std::uint64_t bits = 0;
  for (const char c : text) {
    int digit = 0;
    if (c >= '0' && c <= '9')
      digit = c - '0';
    else if (c >= 'a' && c <= 'f')
      digit = c - 'a' + 10;
    else if (c >= 'A' && c <= 'F')
      digit = c - 'A' + 10;
    else
      return std::unexpected(fail("invalid digit found in string"));
    bits = bits * 16 + static_cast<std::uint64_t>(digit);
    // Testing after each digit keeps `bits` below 2^36 at its largest, so the 64-bit value cannot
    // wrap however long the text is. Leading zeros do no harm.
    if (bits > kHighest) return std::unexpected(fail("number too large to fit in target type"));
  }
  return static_cast<std::uint32_t>(bits);
}

// Chooses the value's type from the JSON kind, the inverse of value_cell: 3 becomes an integer,
// 3.0 a float, null an absent string.
core::Result<formats::cfgbin::Value> cfgbin_cell(const Value& v) {
  using formats::cfgbin::Float;
  using formats::cfgbin::Int;
  using formats::cfgbin::Str;
  switch (v.kind) {
    case Kind::Null: return Str{};
    case Kind::String: {
      auto bytes = formats::text::encode(v.text);
      if (!bytes) return std::unexpected(core::Error(bytes.error()));
      return Str{std::move(*bytes)};
    }
    case Kind::Float: return Float{static_cast<float>(v.float_value)};
    case Kind::Unsigned:
      // Numbers above 2^63 - 1 are reported as not being integers; those from 2^32 up to there
      // fall through and get the out-of-range message of int_cell.
      if (v.unsigned_value > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
        return std::unexpected(fail(fmt::format("entier attendu, trouvé {}", shown(v))));
      [[fallthrough]];
    case Kind::Signed: {
      LUMO_TRY_ASSIGN(const std::uint32_t word, int_cell(v));
      return Int{word};
    }
    case Kind::Object: {
      // The only object form accepted is the one value_cell writes for non-finite floats; other
      // members beside `f32` are ignored.
      const Value* bits = v.find("f32");
      if (bits == nullptr || bits->kind != Kind::String)
        return std::unexpected(fail(fmt::format("objet inattendu {}", shown(v))));
      LUMO_TRY_ASSIGN(const std::uint32_t word, float_bits(bits->text));
      return Float{std::bit_cast<float>(word)};
    }
    case Kind::Bool:
    case Kind::Array: break;
  }
  return std::unexpected(fail(fmt::format("valeur inattendue {}", shown(v))));
}

// Builds the table from the rows alone. The caller has already checked that each row is an array,
// so the cells are taken without a test.
core::Result<std::vector<std::uint8_t>> read_cfgbin(const std::vector<Value>& rows) {
  CfgBin table;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    // Adds the row number to an error, so that a translator can find the faulty line.
    const auto where = [i](core::Error e) {
      return std::unexpected(std::move(e).context(fmt::format("entrée {}", i)));
    };
    const auto& cells = rows[i].items;
    if (cells.empty()) return where(fail("entrée vide"));
    // The id is stored in 16 bits; a larger one would lose its high bits in the cast below.
    if (cells[0].kind != Kind::Unsigned || cells[0].unsigned_value > 0xFFFF) return where(fail("id invalide"));
    Entry entry{static_cast<std::uint16_t>(cells[0].unsigned_value), {}};
    for (std::size_t c = 1; c < cells.size(); ++c) {
      auto value = cfgbin_cell(cells[c]);
      if (!value) return where(std::move(value).error());
      entry.values.push_back(std::move(*value));
    }
    table.entries.push_back(std::move(entry));
  }
  auto bytes = table.to_bytes();
  if (!bytes) return std::unexpected(core::Error(bytes.error()));
  return std::move(*bytes);
}

// Rebuilds the table around the text block of the original, so that texts left untouched keep
// their offsets and only changed ones are appended.
core::Result<std::vector<std::uint8_t>> read_nat(const Value& doc, const std::vector<Value>& rows,
                                                 std::string_view source, const Loader& load) {
  LUMO_TRY_ASSIGN(const auto original, load(source));
  auto parsed = formats::nat::parse(original);
  if (!parsed) return std::unexpected(core::Error(parsed.error()));
  const Nat& from = *parsed;
  std::vector<std::uint64_t> columns;
  // Stands in for a missing column list as a null value at the document's position, so both cases
  // go through the same reader.
  Value absent;
  absent.pos = doc.pos;
  const Value* listed = doc.find("text_columns");
  LUMO_TRY(json::read(listed != nullptr ? *listed : absent, columns));

  Nat out;
  // The old block must come first and unchanged, because the offsets kept below point into it.
  // Texts that have been replaced stay in it.
  out.texts = from.texts;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const auto where = [i](core::Error e) {
      return std::unexpected(std::move(e).context(fmt::format("enregistrement {}", i)));
    };
    const auto& cells = rows[i].items;
    std::vector<std::uint32_t> record;
    for (std::size_t j = 0; j < cells.size(); ++j) {
      const Value& cell = cells[j];
      // Columns not listed as text are plain words and are copied by value.
      if (std::find(columns.begin(), columns.end(), j) == columns.end()) {
        auto word = int_cell(cell);
        if (!word) return where(std::move(word).error());
        record.push_back(*word);
        continue;
      }
      if (cell.kind != Kind::String) return where(fail(fmt::format("colonne {} : texte attendu", j)));
      auto encoded = formats::text::encode(cell.text);
      if (!encoded) return where(core::Error(encoded.error()));
      // Rows or cells beyond those of the original have no old text to compare with, so their text
      // is appended.
      if (i < from.records.size() && j < from.records[i].size()) {
        const std::uint32_t offset = from.records[i][j];
        auto old = from.string(offset);
        // The comparison is made on encoded bytes, the form in which the block stores its texts.
        if (old && std::equal(old->begin(), old->end(), encoded->begin(), encoded->end())) {
          record.push_back(offset);
          continue;
        }
      }
      // The offset is taken before the text is added: with a block of 100 bytes, a text of three
      // bytes gets offset 100, and the block grows to 104 with its terminating zero.
      record.push_back(static_cast<std::uint32_t>(out.texts.size()));
      out.texts.insert(out.texts.end(), encoded->begin(), encoded->end());
      out.texts.push_back(0);
    }
    out.records.push_back(std::move(record));
  }
  auto bytes = formats::nat::build(out);
  if (!bytes) return std::unexpected(core::Error(bytes.error()));
  return std::move(*bytes);
}

// Checks the document's frame before any row is converted: the source path, then the format, then
// the shape of the rows.
core::Result<TextDocument> read_document(std::string_view text, std::string_view path, const Loader& load) {
  LUMO_TRY_ASSIGN(const Value doc, json::parse(text));
  const Value* source = doc.find("source");
  if (source == nullptr || source->kind != Kind::String) return std::unexpected(fail("champ \"source\" manquant"));
  LUMO_TRY(core::safe_relative_path(source->text));
  // The document must name the very file it is read for, so a document saved under the wrong name
  // is refused before read_nat hands the source to the loader.
  if (source->text != path)
    return std::unexpected(
        core::Error::format("source {} au lieu de {}", json_string(source->text), json_string(path)));
  const Value* format = doc.find("format");
  const bool nat = format != nullptr && format->kind == Kind::String && format->text == "nat";
  const bool cfgbin = format != nullptr && format->kind == Kind::String && format->text == "cfgbin";
  if (!nat && !cfgbin) {
    // Error text only: an unknown name is shown as Some("xyz"), while a missing or non-string
    // format is shown as None.
    const std::string named = format != nullptr && format->kind == Kind::String
                                  ? fmt::format("Some({})", json_string(format->text))
                                  : std::string("None");
    return std::unexpected(core::Error::format("format inconnu {}", named));
  }
  const Value* rows = doc.find(nat ? "records" : "entries");
  // Reports the position of the offending value, or the document's own when the list is missing.
  const auto not_rows = [&doc](const Value* v) {
    Value null_here;
    null_here.pos = doc.pos;
    return std::unexpected(
        json::invalid_type(v != nullptr ? *v : null_here, "a sequence").context("tableau de lignes attendu"));
  };
  if (rows == nullptr || rows->kind != Kind::Array) return not_rows(rows);
  // All rows are checked before conversion starts, because both readers use their items directly.
  for (const Value& row : rows->items)
    if (row.kind != Kind::Array) return not_rows(&row);
  TextDocument out{source->text, {}};
  if (nat) {
    LUMO_TRY_ASSIGN(out.bytes, read_nat(doc, rows->items, source->text, load));
  } else {
    LUMO_TRY_ASSIGN(out.bytes, read_cfgbin(rows->items));
  }
  return out;
}

}  // namespace

// The name is tested before the bytes are looked at, so other files cost no parsing.
core::Result<std::optional<std::string>> write_text_document(std::string_view path,
                                                             std::span<const std::uint8_t> bytes) {
  const auto name = table_name(path);
  if (!name) return std::nullopt;
  if (name->nat) return write_nat(path, name->stem, bytes);
  return write_cfgbin(path, bytes);
}

// Errors from every step below leave through here and receive the same outer context.
core::Result<TextDocument> read_text_document(std::string_view json, std::string_view path, const Loader& load) {
  auto read = read_document(json, path, load);
  if (!read) return std::unexpected(std::move(read).error().context(std::string(kContext)));
  return read;
}

}  // namespace lumo::text
