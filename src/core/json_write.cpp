/*
 * Holds the out-of-line half of the JSON writer, which appends text to one growing buffer, plus
 * the number form for debug text. Strings, keys and floats first go through `before_value`, which
 * adds the comma and line break due at that place, and then put their bytes. `write_value` walks a
 * value tree and drives these same calls, so nesting and separators are tracked by the writer
 * alone.
 */
#include "core/json_write.hpp"

#include <charconv>
#include <cmath>

#include <nlohmann/json.hpp>

#include "core/utf8.hpp"

namespace lumo::core::json {

namespace detail {

void debug_number(std::string& out, double d, bool single) {
  if (std::isnan(d)) {
    out += "NaN";
    return;
  }
  if (std::isinf(d)) {
    out += d < 0 ? "-inf" : "inf";
    return;
  }
  char buffer[64];
  // A float arrives widened to double; narrowing it back gives its own shortest digits, so 0.1f
  // shows as 0.1 and not 0.10000000149011612.
  const auto [end, ec] = single ? std::to_chars(buffer, buffer + sizeof buffer, static_cast<float>(d))
                                : std::to_chars(buffer, buffer + sizeof buffer, d);
  const std::string_view text(buffer, ec == std::errc() ? static_cast<std::size_t>(end - buffer) : 0);
  out += text;
  if (text.find_first_of(".e") == std::string_view::npos) out += ".0";
}

}  // namespace detail

std::string pretty(const nlohmann::ordered_json& value) {
  // Non-ASCII text stays as it is, and invalid UTF-8 is replaced where the library's default
  // handler would throw.
  return value.dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

namespace {

// Needs an escape in a JSON string.
bool special(char c) { return c == '"' || c == '\\' || static_cast<unsigned char>(c) < 0x20; }

}  // namespace

// Doubling keeps repeated small writes cheap, while one large piece gets what it needs: with 250
// of 256 bytes used, asking for 300 gives 550. The old buffer is freed, so a pointer from an
// earlier `room` no longer holds.
void Writer::grow(std::size_t n) {
  // The room past the text is written before it is read: no need to clear it.
  const std::size_t cap = std::max({cap_ * 2, used_ + n, std::size_t{256}});
  auto bigger = std::make_unique_for_overwrite<char8_t[]>(cap);
  if (used_ > 0) std::memcpy(bigger.get(), buf_.get(), used_);
  buf_ = std::move(bigger);
  cap_ = cap;
}

void Writer::newline(std::size_t depth) {
  char8_t* at = room(depth * 2 + 1);
  *at = u8'\n';
  for (std::size_t i = 1; i <= depth * 2; ++i) at[i] = u8' ';
  used_ += depth * 2 + 1;
}

void Writer::put_escaped(std::string_view s) {
  static constexpr char digits[] = "0123456789abcdef";
  put('"');
  // Runs that need no escape (keys, most texts) are copied whole.
  std::size_t run = 0;
  for (std::size_t i = 0; i < s.size(); ++i) {
    const char c = s[i];
    // Bytes of multi-byte UTF-8 characters are not special, so they stay inside the run.
    if (!special(c)) continue;
    put(s.substr(run, i - run));
    run = i + 1;
    switch (c) {
      case '"': put("\\\""); break;
      case '\\': put("\\\\"); break;
      case '\b': put("\\b"); break;
      case '\f': put("\\f"); break;
      case '\n': put("\\n"); break;
      case '\r': put("\\r"); break;
      case '\t': put("\\t"); break;
      default:
        put("\\u00");
        put(digits[static_cast<unsigned char>(c) >> 4]);
        put(digits[static_cast<unsigned char>(c) & 15]);
    }
  }
  put(s.substr(run));
  put('"');
}

namespace {

template <typename F>
std::string_view float_chars(char (&buf)[64], F f) {
  const auto [end, ec] = std::to_chars(buf, buf + sizeof buf, f);
  return std::string_view(buf, ec == std::errc() ? static_cast<std::size_t>(end - buf) : 0);
}

}  // namespace

void Writer::number(float f) {
  if (!std::isfinite(f)) {
    ++non_finite_;
    // `null` calls `before_value` itself; calling it here too would count the value twice and
    // could add a second comma.
    return null();
  }
  before_value();
  char buf[64];
  const std::string_view text = float_chars(buf, f);
  put(text);
  // Keeps a whole number looking like a float: 3 becomes 3.0, while 1e+20 stays.
  if (text.find_first_of(".e") == std::string_view::npos) put(".0");
}

void Writer::number(double d) {
  if (!std::isfinite(d)) {
    ++non_finite_;
    return null();
  }
  before_value();
  char buf[64];
  const std::string_view text = float_chars(buf, d);
  put(text);
  if (text.find_first_of(".e") == std::string_view::npos) put(".0");
}

void Writer::string(std::string_view s) {
  before_value();
  // The repaired text may still hold quotes or control characters, so it takes the escaping path.
  if (!utf8_valid(s)) return put_escaped(utf8_lossy(s));
  if (std::none_of(s.begin(), s.end(), special)) {
    char8_t* at = room(s.size() + 2);
    *at = u8'"';
    std::memcpy(at + 1, s.data(), s.size());
    at[s.size() + 1] = u8'"';
    used_ += s.size() + 2;
    return;
  }
  put_escaped(s);
}

void Writer::key(std::string_view k) {
  before_value();
  // Tells the next `before_value` that a key's value follows, so it adds no comma or line break.
  after_key_ = true;
  // Keys are short names: copied a byte at a time while looking for a byte to escape.
  char8_t* const start = room(k.size() + 4);
  char8_t* at = start;
  *at++ = u8'"';
  for (const char c : k) {
    // `used_` has not moved yet, so `put_escaped` starts again from the opening quote and
    // overwrites the partial copy.
    if (special(c)) {
      put_escaped(k);
      put(pretty_ ? ": " : ":");
      return;
    }
    *at++ = static_cast<char8_t>(c);
  }
  *at++ = u8'"';
  *at++ = u8':';
  if (pretty_) *at++ = u8' ';
  used_ += static_cast<std::size_t>(at - start);
}

void write_value(Writer& w, const Value& v) {
  switch (v.kind) {
    case Value::Kind::Null: w.null(); break;
    case Value::Kind::Bool: w.boolean(v.boolean); break;
    case Value::Kind::Unsigned: w.integer(v.unsigned_value); break;
    case Value::Kind::Signed: w.integer(v.signed_value); break;
    case Value::Kind::Float: w.number(v.float_value); break;
    case Value::Kind::String: w.string(v.text); break;
    case Value::Kind::Array:
      w.begin_array();
      for (const Value& item : v.items) write_value(w, item);
      w.end_array();
      break;
    case Value::Kind::Object:
      w.begin_object();
      for (const Member& m : v.members) {
        w.key(m.key);
        write_value(w, m.value);
      }
      w.end_object();
      break;
  }
}

}  // namespace lumo::core::json
