#include "core/json.hpp"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <iterator>

#include <nlohmann/json.hpp>

#include "core/utf8.hpp"

namespace lumo::core::json {
namespace {

// An input iterator over the text that publishes how far the parser has read,
// so that each SAX event can be given its place.
//
// The parser takes a NUL byte for the end of the text, which would let
// anything after one pass unread. A NUL is never valid JSON, so it is handed
// over as another control character: the parser then refuses it where it
// stands (in a string, in place of a value, or after the value).
class CountingIterator {
 public:
  using iterator_category = std::input_iterator_tag;
  using value_type = char;
  using difference_type = std::ptrdiff_t;
  using pointer = const char*;
  using reference = char;

  CountingIterator(const char* p, const char** mark) : p_(p), mark_(mark) {}
  reference operator*() const { return *p_ == '\0' ? '\x01' : *p_; }
  CountingIterator& operator++() {
    ++p_;
    *mark_ = p_;
    return *this;
  }
  CountingIterator operator++(int) {
    auto old = *this;
    ++*this;
    return old;
  }
  friend bool operator==(const CountingIterator& a, const CountingIterator& b) { return a.p_ == b.p_; }

 private:
  const char* p_;
  const char** mark_;
};

using Json = nlohmann::json;

class Builder final : public nlohmann::json_sax<Json> {
 public:
  explicit Builder(std::string_view text) : text_(text), mark_(text.data()) {}

  const char** mark() { return &mark_; }
  std::optional<Error>& error() { return error_; }
  Value& root() { return root_; }

  bool null() override {
    slot(false);
    return true;
  }
  bool boolean(bool b) override {
    Value& v = slot(false);
    v.kind = Value::Kind::Bool;
    v.boolean = b;
    return true;
  }
  bool number_integer(number_integer_t n) override {
    Value& v = slot(true);
    if (n >= 0) {
      // "-0" is the only non-negative value reported here.
      v.kind = Value::Kind::Unsigned;
      v.unsigned_value = static_cast<std::uint64_t>(n);
    } else {
      v.kind = Value::Kind::Signed;
      v.signed_value = n;
    }
    return true;
  }
  bool number_unsigned(number_unsigned_t n) override {
    Value& v = slot(true);
    v.kind = Value::Kind::Unsigned;
    v.unsigned_value = n;
    return true;
  }
  bool number_float(number_float_t f, const string_t&) override {
    if (!std::isfinite(f)) return fail("number out of range", here(true));
    Value& v = slot(true);
    v.kind = Value::Kind::Float;
    v.float_value = f;
    return true;
  }
  bool string(string_t& s) override {
    Value& v = slot(false);
    v.kind = Value::Kind::String;
    v.text = std::move(s);
    return true;
  }
  bool binary(binary_t&) override { return fail("expected value", here(false)); }
  bool start_object(std::size_t) override { return open(Value::Kind::Object); }
  bool key(string_t& k) override {
    pending_key_ = std::move(k);
    pending_key_pos_ = here(false);
    return true;
  }
  bool end_object() override { return close(); }
  bool start_array(std::size_t) override { return open(Value::Kind::Array); }
  bool end_array() override { return close(); }

  bool parse_error(std::size_t position, const std::string& last_token,
                   const nlohmann::detail::exception& ex) override {
    if (error_) return false;
    const std::size_t offset = std::min(position, text_.size());
    if (trailing_comma(offset, last_token)) {
      error_ = error_at("trailing comma", place(offset));
      return false;
    }
    error_ = error_at(syntax_message(ex.what(), last_token), place(offset));
    return false;
  }

 private:
  // The place of the last character read; a number is followed by one character read ahead.
  Pos here(bool number) {
    auto offset = static_cast<std::size_t>(mark_ - text_.data());
    if (number && offset > 0 && std::isdigit(static_cast<unsigned char>(text_[offset - 1])) == 0) --offset;
    return place(offset);
  }

  // Line and column of the character before `offset`, counted incrementally:
  // events come in text order, so the text is scanned once in all.
  Pos place(std::size_t offset) {
    if (offset < counted_) {
      line_ = 1;
      line_start_ = 0;
      counted_ = 0;
    }
    for (; counted_ < offset; ++counted_) {
      if (text_[counted_] == '\n') {
        ++line_;
        line_start_ = counted_ + 1;
      }
    }
    return Pos{static_cast<std::uint32_t>(line_), static_cast<std::uint32_t>(offset - line_start_)};
  }

  bool fail(std::string_view message, Pos pos) {
    if (!error_) error_ = error_at(message, pos);
    return false;
  }

  // The place of a new scalar: the next element or member of the open
  // container, or the root. It is made there, never moved.
  Value& slot(bool number) {
    Value* v = &root_;
    if (!stack_.empty()) {
      Value& parent = stack_.back();
      if (parent.kind == Value::Kind::Array)
        v = &parent.items.emplace_back();
      else
        v = &parent.members.emplace_back(Member{std::move(pending_key_), pending_key_pos_, Value{}}).value;
    }
    v->pos = here(number);
    return *v;
  }

  void attach(Value v, std::string key, Pos key_pos) {
    if (stack_.empty()) {
      root_ = std::move(v);
      return;
    }
    Value& parent = stack_.back();
    if (parent.kind == Value::Kind::Array)
      parent.items.push_back(std::move(v));
    else
      parent.members.push_back(Member{std::move(key), key_pos, std::move(v)});
  }

  // Open containers are kept on their own stack; the key of a member that is
  // itself a container waits beside it until it closes.
  bool open(Value::Kind kind) {
    const Pos pos = here(false);
    if (stack_.size() >= MAX_DEPTH) return fail("recursion limit exceeded", pos);
    keys_.push_back(std::move(pending_key_));
    key_positions_.push_back(pending_key_pos_);
    Value v;
    v.kind = kind;
    stack_.push_back(std::move(v));
    return true;
  }

  bool close() {
    Value v = std::move(stack_.back());
    stack_.pop_back();
    v.pos = here(false);
    std::string key = std::move(keys_.back());
    const Pos key_pos = key_positions_.back();
    keys_.pop_back();
    key_positions_.pop_back();
    attach(std::move(v), std::move(key), key_pos);
    return true;
  }

  // A closing bracket where a value or a key should be, right after a comma.
  bool trailing_comma(std::size_t offset, std::string_view last_token) const {
    if (offset == 0 || last_token.empty()) return false;
    std::size_t i = offset - 1;  // the bracket
    if (text_[i] != ']' && text_[i] != '}') return false;
    while (i > 0) {
      const char c = text_[--i];
      if (c == ' ' || c == '\t' || c == '\n' || c == '\r') continue;
      return c == ',';
    }
    return false;
  }

  // The parser's own words become the usual short texts.
  std::string syntax_message(std::string_view what, std::string_view last_token) const {
    auto has = [&](std::string_view s) { return what.find(s) != std::string_view::npos; };
    if (has("missing closing quote")) return "EOF while parsing a string";
    if (has("unexpected end of input")) {
      if (stack_.empty()) return "EOF while parsing a value";
      return stack_.back().kind == Value::Kind::Object ? "EOF while parsing an object" : "EOF while parsing a list";
    }
    if (has("control character")) return "control character (\\u0000-\\u001F) found while parsing a string";
    if (has("forbidden character after backslash") || has("must be followed by 4 hex digits")) return "invalid escape";
    if (has("surrogate") || has("ill-formed UTF-8")) return "invalid unicode code point";
    if (has("number overflow")) return "number out of range";
    if (has("invalid number")) return "invalid number";
    if (has("expected end of input")) return "trailing characters";
    if (has("object key")) return "key must be a string";
    if (has("invalid literal")) {
      // The letters just read tell a misspelt true, false or null from a stray character.
      std::string_view t = last_token;
      while (!t.empty() && std::isalpha(static_cast<unsigned char>(t.back())) == 0) t.remove_suffix(1);
      std::size_t start = t.size();
      while (start > 0 && std::isalpha(static_cast<unsigned char>(t[start - 1])) != 0) --start;
      const char c = start < t.size() ? t[start] : '\0';
      return (c == 't' || c == 'f' || c == 'n') ? "expected ident" : "expected value";
    }
    if (has("; expected ':'")) return "expected `:`";
    if (has("; expected '}'")) return "expected `,` or `}`";
    if (has("; expected ']'")) return "expected `,` or `]`";
    return "expected value";
  }

  std::string_view text_;
  const char* mark_;
  std::size_t counted_ = 0;
  std::size_t line_ = 1;
  std::size_t line_start_ = 0;
  std::vector<Value> stack_;
  std::vector<std::string> keys_;
  std::vector<Pos> key_positions_;
  std::string pending_key_;
  Pos pending_key_pos_;
  Value root_;
  std::optional<Error> error_;
};

// The characters of a found string that an error text quotes: a message is
// shown on screens and in logs, however long the string in the file.
constexpr std::size_t QUOTED_CHARS = 64;

// The string, or its first QUOTED_CHARS characters and "…".
std::string quoted_part(std::string_view s) {
  std::size_t chars = 0;
  for (std::size_t i = 0; i < s.size(); ++i) {
    if ((static_cast<unsigned char>(s[i]) & 0xC0) == 0x80) continue;
    if (chars++ == QUOTED_CHARS) return std::string(s.substr(0, i)) + "…";
  }
  return std::string(s);
}

// A string as an error text quotes it: in double quotes, with escapes, as the debug text does.
std::string quote_text(std::string_view s) {
  std::string out;
  detail::debug_string(out, quoted_part(s));
  return out;
}

// The place of the first byte that is not part of valid UTF-8: where the
// lossy decoding first departs from the text.
Pos first_invalid_utf8(std::string_view text) {
  const std::string repaired = utf8_lossy(text);
  std::size_t at = 0;
  while (at < text.size() && at < repaired.size() && text[at] == repaired[at]) ++at;
  Pos pos{1, 0};
  std::size_t line_start = 0;
  for (std::size_t i = 0; i < at; ++i) {
    if (text[i] == '\n') {
      ++pos.line;
      line_start = i + 1;
    }
  }
  pos.column = static_cast<std::uint32_t>(at - line_start + 1);
  return pos;
}

std::string float_text(double f) {
  std::string s = fmt::format("{}", f);
  if (s.find_first_of(".eEn") == std::string::npos) s += ".0";
  return s;
}

}  // namespace

const Value* Value::find(std::string_view key) const {
  for (const Member& m : members)
    if (m.key == key) return &m.value;
  return nullptr;
}

Result<Value> parse(std::string_view text) {
  // A byte-order mark is no white space.
  if (text.starts_with("\xEF\xBB\xBF")) return std::unexpected(error_at("expected value", Pos{1, 1}));
  if (!utf8_valid(text)) return std::unexpected(error_at("texte non UTF-8", first_invalid_utf8(text)));
  Builder builder(text);
  const CountingIterator first(text.data(), builder.mark());
  const CountingIterator last(text.data() + text.size(), builder.mark());
  const bool ok = Json::sax_parse(first, last, &builder, nlohmann::json::input_format_t::json, true, false);
  if (builder.error()) return std::unexpected(std::move(*builder.error()));
  if (!ok) return std::unexpected(error_at("expected value", Pos{1, 1}));
  return std::move(builder.root());
}

Error error_at(std::string_view message, Pos pos) {
  if (pos.line == 0) return Error(std::string(message));
  return Error::format("{} at line {} column {}", message, pos.line, pos.column);
}

namespace {
// The tree form made in place, each value where it lies.
void make_tree(Value& v) {
  v.pos = Pos{};
  for (Value& item : v.items) make_tree(item);
  if (!v.members.empty()) {
    std::vector<Member> members = std::move(v.members);
    for (Member& m : members) make_tree(m.value);
    v = detail::make_object(std::move(members));
  }
}
}  // namespace

Value tree(Value v) {
  make_tree(v);
  return v;
}

std::string describe(const Value& v) {
  switch (v.kind) {
    case Value::Kind::Null: return "null";
    case Value::Kind::Bool: return fmt::format("boolean `{}`", v.boolean);
    case Value::Kind::Unsigned: return fmt::format("integer `{}`", v.unsigned_value);
    case Value::Kind::Signed: return fmt::format("integer `{}`", v.signed_value);
    case Value::Kind::Float: return fmt::format("floating point `{}`", float_text(v.float_value));
    case Value::Kind::String: return "string " + quote_text(v.text);
    case Value::Kind::Array: return "sequence";
    case Value::Kind::Object: return "map";
  }
  return "value";
}

Error invalid_type(const Value& v, std::string_view expected) {
  return error_at(fmt::format("invalid type: {}, expected {}", describe(v), expected), v.pos);
}

std::string one_of(std::span<const std::string_view> names) {
  switch (names.size()) {
    case 0: return "nothing";
    case 1: return fmt::format("`{}`", names[0]);
    case 2: return fmt::format("`{}` or `{}`", names[0], names[1]);
    default: {
      std::string out = "one of ";
      for (std::size_t i = 0; i < names.size(); ++i) out += fmt::format("{}`{}`", i == 0 ? "" : ", ", names[i]);
      return out;
    }
  }
}

namespace detail {

Error out_of_range(const Value& v, std::string_view type) {
  return error_at(fmt::format("invalid value: {}, expected {}", describe(v), type), v.pos);
}

Error unknown_variant(const Value& v, std::span<const std::string_view> names) {
  return error_at(fmt::format("unknown variant `{}`, expected {}", quoted_part(v.text), one_of(names)), v.pos);
}

Error bad_key(const Member& m) { return error_at("invalid value: expected key to be a number in quotes", m.key_pos); }

Error short_array(const Value& v, std::size_t n, std::string_view expected) {
  return error_at(fmt::format("invalid length {}, expected {}", n, expected), v.pos);
}

Error long_array(const Value& v, std::size_t n) {
  if (v.pos.line == 0) return Error::format("invalid length {}, expected fewer elements in array", v.items.size());
  return error_at("trailing characters", v.items[n].pos);
}

float narrow(double d) noexcept {
  constexpr double max = std::numeric_limits<float>::max();
  if (d > max) {
    // Values within half a step of the largest float round to it; the rest to infinity.
    return d < max + 0x1p103 ? std::numeric_limits<float>::max() : std::numeric_limits<float>::infinity();
  }
  if (d < -max) return -narrow(-d);
  return static_cast<float>(d);
}

Result<void> read_hex(const Value& v, Hex& out) {
  if (v.kind != Value::Kind::String) return std::unexpected(invalid_type(v, "hexadecimal bytes"));
  auto digit = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  };
  Hex hex;
  hex.bytes.reserve(v.text.size() / 2);
  for (std::size_t i = 0; i + 1 < v.text.size(); i += 2) {
    const int hi = digit(v.text[i]);
    const int lo = digit(v.text[i + 1]);
    if (hi < 0 || lo < 0)
      return std::unexpected(
          error_at(fmt::format("invalid value: {}, expected hexadecimal bytes", describe(v)), v.pos));
    hex.bytes.push_back(static_cast<std::uint8_t>(hi * 16 + lo));
  }
  out = std::move(hex);
  return {};
}

std::string length_text(std::string_view name, std::size_t n) {
  return fmt::format("struct {} with {} element{}", name, n, n == 1 ? "" : "s");
}

Error missing_field(std::string_view key, const Value& object) {
  return error_at(fmt::format("missing field `{}`", key), object.pos);
}

Error duplicate_field(const Member& m) { return error_at(fmt::format("duplicate field `{}`", m.key), m.key_pos); }

Value make_object(std::vector<Member> members) {
  // Most objects come with their keys already in byte order, each once (our
  // own writers and peers speaking the compact form): they are kept as they are.
  bool ordered = true;
  for (std::size_t i = 1; i < members.size() && ordered; ++i) ordered = members[i - 1].key < members[i].key;
  if (ordered) {
    Value v;
    v.kind = Value::Kind::Object;
    for (Member& m : members) m.key_pos = Pos{};
    v.members = std::move(members);
    return v;
  }
  // Sorted by key, and among equal keys in written order, so that the last one wins.
  std::vector<std::size_t> order(members.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
  std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
    const int c = members[a].key.compare(members[b].key);
    return c < 0 || (c == 0 && a < b);
  });
  Value v;
  v.kind = Value::Kind::Object;
  v.members.reserve(members.size());
  for (const std::size_t i : order) {
    Member& m = members[i];
    m.key_pos = Pos{};
    if (!v.members.empty() && v.members.back().key == m.key)
      v.members.back() = std::move(m);
    else
      v.members.push_back(std::move(m));
  }
  return v;
}

Value make_array(std::vector<Value> items) {
  Value v;
  v.kind = Value::Kind::Array;
  v.items = std::move(items);
  return v;
}

Value make_string(std::string s) {
  Value v;
  v.kind = Value::Kind::String;
  v.text = std::move(s);
  return v;
}

void debug_string(std::string& out, std::string_view s) {
  out += '"';
  for (const char c : s) {
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\t': out += "\\t"; break;
      case '\r': out += "\\r"; break;
      default:
        if (static_cast<unsigned char>(c) < 0x20)
          out += fmt::format("\\u{{{:x}}}", static_cast<unsigned>(c));
        else
          out += c;
    }
  }
  out += '"';
}

Value make_number(double d) {
  Value v;
  if (!std::isfinite(d)) return v;
  v.kind = Value::Kind::Float;
  v.float_value = d;
  return v;
}

}  // namespace detail

Result<void> Record::finish() {
  if (value_.kind != Value::Kind::Object)
    return std::unexpected(invalid_type(value_, fmt::format("struct {}", type_name_)));
  std::vector<bool> seen(bindings_.size(), false);
  for (const Member& m : value_.members) {
    std::size_t i = 0;
    while (i < bindings_.size() && bindings_[i].name != m.key) ++i;
    if (i == bindings_.size()) {
      if (!deny_unknown_) continue;
      std::vector<std::string_view> names;
      for (const Binding& b : bindings_) names.push_back(b.name);
      return std::unexpected(error_at(fmt::format("unknown field `{}`, expected {}", m.key, one_of(names)), m.key_pos));
    }
    if (seen[i]) return std::unexpected(error_at(fmt::format("duplicate field `{}`", m.key), m.key_pos));
    seen[i] = true;
    if (auto r = bindings_[i].read(m.value, bindings_[i].out); !r) return r;
  }
  for (std::size_t i = 0; i < bindings_.size(); ++i) {
    if (bindings_[i].required && !seen[i])
      return std::unexpected(error_at(fmt::format("missing field `{}`", bindings_[i].name), value_.pos));
  }
  return {};
}

}  // namespace lumo::core::json
