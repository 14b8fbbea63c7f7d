/*
 * Checks, repairs, decodes and encodes UTF-8, with two helpers holding the rules for lead and
 * second bytes. utf8_lossy and utf8_valid go through walk(), which reports a broken sequence once;
 * the code point functions and escaped_text use utf8_sequence_at and move one byte past a failure.
 * The results can therefore differ: the cut sequence E2 82 gives one replacement character in
 * utf8_lossy but two in code_points.
 */
#include "core/utf8.hpp"

#include <fmt/format.h>

namespace lumo::core {
namespace {

// U+FFFD in UTF-8, three bytes long.
constexpr std::string_view REPLACEMENT = "\xEF\xBF\xBD";

// Length of the sequence that `lead` starts, or 0 when it can start none.
constexpr int sequence_length(std::uint8_t lead) noexcept {
  if (lead < 0x80) return 1;
  // C0 and C1 are left out because they could only start overlong forms of ASCII. Above F4 the
  // code point would pass U+10FFFF, and 80..BF are continuation bytes.
  if (lead >= 0xC2 && lead <= 0xDF) return 2;
  if (lead >= 0xE0 && lead <= 0xEF) return 3;
  if (lead >= 0xF0 && lead <= 0xF4) return 4;
  return 0;
}

// The allowed range of the byte after `lead`; the later ones are always 80..BF.
constexpr bool second_ok(std::uint8_t lead, std::uint8_t b) noexcept {
  switch (lead) {
    // Below A0 this would be an overlong form of a code point under U+0800.
    case 0xE0: return b >= 0xA0 && b <= 0xBF;
    // From A0 up this would encode the surrogates U+D800..U+DFFF.
    case 0xED: return b >= 0x80 && b <= 0x9F;
    // Below 90 the code point would be under U+10000 and fit in three bytes.
    case 0xF0: return b >= 0x90 && b <= 0xBF;
    // From 90 up the code point would be past U+10FFFF.
    case 0xF4: return b >= 0x80 && b <= 0x8F;
    default: return b >= 0x80 && b <= 0xBF;
  }
}

// Walks the input; calls `valid(begin, len)` for each well-formed sequence and
// `invalid()` for each maximal invalid subsequence.
template <typename Valid, typename Invalid>
void walk(const std::uint8_t* p, std::size_t n, Valid&& valid, Invalid&& invalid) {
  std::size_t i = 0;
  while (i < n) {
    const std::uint8_t lead = p[i];
    if (lead < 0x80) {
      std::size_t j = i + 1;
      while (j < n && p[j] < 0x80) ++j;  // ASCII runs are the common case
      valid(i, j - i);
      i = j;
      continue;
    }
    const int len = sequence_length(lead);
    if (len == 0) {
      invalid();
      ++i;
      continue;
    }
    std::size_t k = 1;
    // The byte that breaks the sequence is not consumed and gets its own turn as a lead. For E2 82
    // 41, k stops at 2, invalid() is called once, and 41 is then reported as valid.
    while (k < static_cast<std::size_t>(len) && i + k < n) {
      const std::uint8_t b = p[i + k];
      const bool ok = k == 1 ? second_ok(lead, b) : (b >= 0x80 && b <= 0xBF);
      if (!ok) break;
      ++k;
    }
    if (k == static_cast<std::size_t>(len)) {
      valid(i, k);
    } else {
      invalid();
    }
    // k starts at 1, so the walk advances even when the second byte is wrong.
    i += k;
  }
}

}  // namespace

std::string utf8_lossy(std::span<const std::uint8_t> bytes) {
  std::string out;
  // Only a first estimate: a single invalid byte becomes three in the output.
  out.reserve(bytes.size());
  const auto* p = bytes.data();
  walk(
      p, bytes.size(), [&](std::size_t at, std::size_t len) { out.append(reinterpret_cast<const char*>(p + at), len); },
      [&] { out += REPLACEMENT; });
  return out;
}

std::string utf8_lossy(std::string_view bytes) {
  return utf8_lossy(std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
}

bool utf8_valid(std::string_view bytes) noexcept {
  bool ok = true;
  walk(
      reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size(), [](std::size_t, std::size_t) {},
      [&] { ok = false; });
  return ok;
}

// Expects a Unicode scalar value: surrogates and values above U+10FFFF are not refused here. For
// U+20AC the three-byte branch takes 2, 02 and 2C from the bits and appends E2 82 AC.
void append_utf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

std::optional<Utf8Sequence> utf8_sequence_at(std::span<const std::uint8_t> bytes) noexcept {
  if (bytes.empty()) return std::nullopt;
  const std::uint8_t lead = bytes[0];
  const int len = sequence_length(lead);
  // Refusing a sequence cut off by the end of the span also keeps the reads of bytes[1] and later
  // within bounds.
  if (len == 0 || static_cast<std::size_t>(len) > bytes.size()) return std::nullopt;
  if (len == 1) return Utf8Sequence{lead, 1};
  if (!second_ok(lead, bytes[1])) return std::nullopt;
  // Keeps the payload bits of the lead: the mask is 1F for two bytes, 0F for three and 07 for
  // four.
  char32_t c = lead & (0x7FU >> len);
  for (int k = 1; k < len; ++k) {
    const std::uint8_t b = bytes[static_cast<std::size_t>(k)];
    if ((b & 0xC0) != 0x80) return std::nullopt;
    c = (c << 6) | (b & 0x3FU);
  }
  return Utf8Sequence{c, static_cast<std::size_t>(len)};
}

std::size_t code_point_count(std::string_view text) noexcept {
  const auto bytes = std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
  // Steps like code_points, one per undecodable byte, so the count equals the length of that
  // function's result.
  std::size_t count = 0;
  std::size_t i = 0;
  while (i < bytes.size()) {
    // An ASCII byte is a code point of its own; anything else is decoded.
    if (bytes[i] < 0x80) {
      ++i;
    } else {
      const auto seq = utf8_sequence_at(bytes.subspan(i));
      i += seq ? seq->length : 1;
    }
    ++count;
  }
  return count;
}

std::u32string code_points(std::string_view text) {
  std::u32string out;
  const auto bytes = std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
  std::size_t i = 0;
  while (i < bytes.size()) {
    if (const auto seq = utf8_sequence_at(bytes.subspan(i))) {
      out.push_back(seq->code_point);
      i += seq->length;
    } else {
      out.push_back(U'\uFFFD');
      ++i;
    }
  }
  return out;
}

std::string escaped_text(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  const auto escape = [&](std::string_view bytes) {
    for (const char c : bytes) out += fmt::format("\\x{:02X}", static_cast<unsigned>(static_cast<unsigned char>(c)));
  };
  const auto bytes = std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
  std::size_t i = 0;
  while (i < bytes.size()) {
    const auto seq = utf8_sequence_at(bytes.subspan(i));
    const std::size_t length = seq ? seq->length : 1;
    const std::string_view piece = text.substr(i, length);
    // The second range is DEL and the C1 controls, which are valid UTF-8 but not printable. U+0085
    // is escaped byte by byte, as \xC2\x85.
    const bool control = seq && (seq->code_point < 0x20 || (seq->code_point >= 0x7F && seq->code_point <= 0x9F));
    if (!seq || control)
      escape(piece);
    else
      out += piece;
    i += length;
  }
  return out;
}

}  // namespace lumo::core
