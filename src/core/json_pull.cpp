/*
 * Reads JSON directly from a text through one cursor, p_, which moves forward towards end_.
 * Readers answer with a plain false on failure, giving no message or place, and may leave the
 * cursor partway through the token, so a failed read cannot be resumed from there. value and
 * skip_value choose a reader by the next character and recurse through arrays and objects, the
 * first filling a Value tree, the second checking and keeping nothing. raw uses skip_value to find
 * how far a value reaches.
 */
#include "core/json_pull.hpp"

#include <charconv>
#include <cmath>

#include "core/utf8.hpp"

namespace lumo::core::json::detail {

bool Pull::literal(std::string_view word) {
  skip_blanks();
  // The length is compared first so that the view never reaches past end_. What follows the word
  // is not looked at: "nullx" matches and leaves the cursor at the x.
  if (static_cast<std::size_t>(end_ - p_) < word.size() || std::string_view(p_, word.size()) != word) return false;
  p_ += word.size();
  return true;
}

bool Pull::null() { return literal("null"); }

bool Pull::boolean(bool& out) {
  if (peek() == 't' && literal("true")) {
    out = true;
    return true;
  }
  if (peek() == 'f' && literal("false")) {
    out = false;
    return true;
  }
  return false;
}

bool Pull::number(Value::Kind& kind, std::uint64_t& u, std::int64_t& s, double& d) {
  skip_blanks();
  auto digit = [&] { return p_ < end_ && *p_ >= '0' && *p_ <= '9'; };
  const char* start = p_;
  const bool negative = p_ < end_ && *p_ == '-';
  if (negative) ++p_;
  const char* digits = p_;
  // A leading zero stands alone: "012" reads as 0 and leaves "12" for whatever is read next.
  if (p_ < end_ && *p_ == '0') {
    ++p_;
  } else {
    if (!digit()) return false;
    while (digit()) ++p_;
  }
  const char* digits_end = p_;
  bool integral = true;
  if (p_ < end_ && *p_ == '.') {
    ++p_;
    if (!digit()) return false;
    while (digit()) ++p_;
    integral = false;
  }
  if (p_ < end_ && (*p_ == 'e' || *p_ == 'E')) {
    ++p_;
    if (p_ < end_ && (*p_ == '+' || *p_ == '-')) ++p_;
    if (!digit()) return false;
    while (digit()) ++p_;
    integral = false;
  }
  if (integral) {
    // Integers beyond 64 bits become floats in the tree: left to it.
    std::uint64_t n = 0;
    // Parsed without the sign, so the magnitude gets the full unsigned 64-bit range and the sign
    // is applied below.
    const auto [end, ec] = std::from_chars(digits, digits_end, n);
    if (ec != std::errc() || end != digits_end) return false;
    if (!negative || n == 0) {  // "-0" is zero
      kind = Value::Kind::Unsigned;
      u = n;
      return true;
    }
    // The negative side reaches one further than the positive: a magnitude of 2^63 is still
    // accepted, 2^63 + 1 is not.
    if (n > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()) + 1) return false;
    kind = Value::Kind::Signed;
    // Negated while unsigned, since negating 2^63 as a signed number would overflow. For n = 5 the
    // subtraction wraps to 2^64 - 5, which converts to -5.
    s = static_cast<std::int64_t>(0 - n);
    return true;
  }
  const auto [end, ec] = std::from_chars(start, p_, d);
  if (ec != std::errc() || end != p_ || !std::isfinite(d)) return false;
  kind = Value::Kind::Float;
  return true;
}

// Decodes one escape, appends it to out as UTF-8 and leaves the cursor after it. What was appended
// earlier stays in out on failure.
bool Pull::escape(std::string& out) {
  // At the backslash.
  if (end_ - p_ < 2) return false;
  const char c = p_[1];
  p_ += 2;
  switch (c) {
    case '"': out += '"'; return true;
    case '\\': out += '\\'; return true;
    case '/': out += '/'; return true;
    case 'b': out += '\b'; return true;
    case 'f': out += '\f'; return true;
    case 'n': out += '\n'; return true;
    case 'r': out += '\r'; return true;
    case 't': out += '\t'; return true;
    case 'u': break;
    default: return false;
  }
  auto hex4 = [&](char32_t& v) {
    if (end_ - p_ < 4) return false;
    v = 0;
    for (int i = 0; i < 4; ++i) {
      const char h = *p_++;
      int x = 0;
      if (h >= '0' && h <= '9')
        x = h - '0';
      else if (h >= 'a' && h <= 'f')
        x = h - 'a' + 10;
      else if (h >= 'A' && h <= 'F')
        x = h - 'A' + 10;
      else
        return false;
      v = v * 16 + static_cast<char32_t>(x);
    }
    return true;
  };
  char32_t cp = 0;
  if (!hex4(cp)) return false;
  // A low surrogate is valid only as the second half of a pair, which is consumed below, so one
  // met here is refused.
  if (cp >= 0xDC00 && cp <= 0xDFFF) return false;
  if (cp >= 0xD800 && cp <= 0xDBFF) {
    char32_t low = 0;
    if (end_ - p_ < 2 || p_[0] != '\\' || p_[1] != 'u') return false;
    p_ += 2;
    if (!hex4(low) || low < 0xDC00 || low > 0xDFFF) return false;
    cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
  }
  append_utf8(out, cp);
  return true;
}

// Without escapes the result is a view into the text itself and scratch is untouched; with one it
// is a view of scratch, good only until scratch changes.
bool Pull::string_view(std::string_view& out, std::string& scratch) {
  skip_blanks();
  if (p_ == end_ || *p_ != '"') return false;
  const char* start = ++p_;
  bool high = false;
  bool escaped = false;
  for (;;) {
    if (p_ == end_) return false;
    const auto c = static_cast<unsigned char>(*p_);
    if (c == '"') break;
    if (c < 0x20) return false;
    if (c == '\\') {
      // The first escape copies the plain characters before it, replacing old contents of scratch;
      // from then on every character is appended. "ab\ncd" copies "ab", then adds the newline, c
      // and d.
      if (!escaped) scratch.assign(start, p_);
      escaped = true;
      if (!escape(scratch)) return false;
      continue;
    }
    if (c >= 0x80) high = true;
    if (escaped) scratch += static_cast<char>(c);
    ++p_;
  }
  const std::string_view raw(start, static_cast<std::size_t>(p_ - start));
  ++p_;
  // Checking the written bytes is enough: escapes are ASCII in the text, and escape refuses lone
  // surrogates.
  if (high && !utf8_valid(raw)) return false;
  out = escaped ? std::string_view(scratch) : raw;
  return true;
}

bool Pull::string(std::string& out) {
  std::string_view view;
  if (!string_view(view, out)) return false;
  // out served as the scratch buffer, so after an escape the view already is out and needs no
  // copy.
  if (view.data() != out.data()) out.assign(view);
  return true;
}

namespace {

// Arrays this shallow count their elements before they are read: an array
// inside one of them scans its own bytes again, so the bound keeps the
// counting within a few passes over the text.
constexpr std::size_t COUNTED_DEPTH = 4;

// The elements of the array whose '[' is at `p`, counted without reading
// them; 0 when its ']' is not found. The count is backed by the text (two
// bytes at least an element).
std::size_t count_items(const char* p, const char* end) {
  std::size_t depth = 0;
  std::size_t commas = 0;
  bool any = false;
  for (const char* q = p; q < end; ++q) {
    const char c = *q;
    if (c == '"') {
      // Strings are stepped over whole, along with escaped quotes, so brackets and commas inside
      // them do not count.
      for (++q; q < end && *q != '"'; ++q)
        if (*q == '\\' && q + 1 < end) ++q;
      if (q >= end) return 0;
      any = true;
    } else if (c == '[' || c == '{') {
      if (depth > 0) any = true;
      ++depth;
    } else if (c == ']' || c == '}') {
      // Only commas at depth 1 separate this array's elements: [1,[2,3],4] has two, giving 3. any
      // tells [] (0) from [1] (1), as neither has a comma.
      if (--depth == 0) return any ? commas + 1 : 0;
    } else if (c == ',') {
      if (depth == 1) ++commas;
    } else if (c != ' ' && c != '\n' && c != '\r' && c != '\t') {
      any = true;
    }
  }
  return 0;
}

}  // namespace

bool Pull::open(char bracket) {
  // Nesting is refused once depth_ reaches MAX_DEPTH, before the bracket is consumed.
  if (peek() != bracket || depth_ >= MAX_DEPTH) return false;
  ++p_;
  ++depth_;
  return true;
}

bool Pull::value(Value& out) {
  switch (peek()) {
    case 'n': return null();
    case 't':
    case 'f': out.kind = Value::Kind::Bool; return boolean(out.boolean);
    case '"': out.kind = Value::Kind::String; return string(out.text);
    case '[': {
      out.kind = Value::Kind::Array;
      // Sized once: grown an element at a time, a long list would be moved
      // and reallocated over and over.
      if (depth_ < COUNTED_DEPTH) out.items.reserve(count_items(p_, end_));
      return pull_array(*this, [&] {
        out.items.emplace_back();
        return value(out.items.back());
      });
    }
    case '{':
      out.kind = Value::Kind::Object;
      return pull_object(*this, [&](std::string_view key) {
        // Appended without looking for an equal key, so duplicates stay in written order.
        out.members.push_back(Member{std::string(key), {}, {}});
        return value(out.members.back().value);
      });
    default: return number(out.kind, out.unsigned_value, out.signed_value, out.float_value);
  }
}

namespace {

// The end of a number at `p` that `number` is sure to read, without reading
// its value: an integer of at most 18 digits, or a float of at most 200
// digits and a two-digit exponent, which is neither infinite nor lost below
// the smallest double. Null for anything else, which `number` then decides.
const char* plain_number_end(const char* p, const char* end) {
  auto digits = [&] {
    const char* from = p;
    while (p < end && *p >= '0' && *p <= '9') ++p;
    return static_cast<std::size_t>(p - from);
  };
  if (p < end && *p == '-') ++p;
  if (p == end) return nullptr;
  std::size_t whole = 0;
  if (*p == '0') {
    ++p;
    whole = 1;
  } else {
    whole = digits();
    if (whole == 0) return nullptr;
  }
  std::size_t fraction = 0;
  bool integral = true;
  if (p < end && *p == '.') {
    ++p;
    fraction = digits();
    if (fraction == 0) return nullptr;
    integral = false;
  }
  std::size_t exponent = 0;
  if (p < end && (*p == 'e' || *p == 'E')) {
    ++p;
    if (p < end && (*p == '+' || *p == '-')) ++p;
    exponent = digits();
    if (exponent == 0) return nullptr;
    integral = false;
  }
  // Eighteen digits stay below 10^18, well inside 64 bits of either sign.
  if (integral) return whole <= 18 ? p : nullptr;
  // The extremes are about 10^299 and 10^-298, both within a double's range.
  return whole + fraction <= 200 && exponent <= 2 ? p : nullptr;
}

}  // namespace

// Strings are still fully checked, escapes and UTF-8 included. One scratch buffer serves all
// nested levels, as no decoded string is needed after its check.
bool Pull::skip_value(std::string& scratch) {
  switch (peek()) {
    case 'n': return null();
    case 't':
    case 'f': {
      bool b = false;
      return boolean(b);
    }
    case '"': {
      std::string_view s;
      return string_view(s, scratch);
    }
    case '[': return pull_array(*this, [&] { return skip_value(scratch); });
    case '{': return pull_object(*this, [&](std::string_view) { return skip_value(scratch); });
    default: {
      if (const char* after = plain_number_end(p_, end_)) {
        p_ = after;
        return true;
      }
      Value::Kind kind{};
      std::uint64_t u = 0;
      std::int64_t s = 0;
      double d = 0;
      return number(kind, u, s, d);
    }
  }
}

bool Pull::raw(std::string_view& out) {
  skip_blanks();
  // Taken after the blanks, so the view starts at the value's first character. It points into the
  // text and lives no longer than that.
  const char* start = p_;
  std::string scratch;
  if (!skip_value(scratch)) return false;
  out = std::string_view(start, static_cast<std::size_t>(p_ - start));
  return true;
}

}  // namespace lumo::core::json::detail
