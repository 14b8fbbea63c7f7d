// Decoding accepts any bytes and gives UTF-8 that encodes without fault. Bytes
// that hold no escape text of a value of 0x80 or above come back unchanged, and
// encoding what was decoded decodes to the same text.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "core/utf8.hpp"
#include "formats/text.hpp"
#include "fuzz/support/seeds.hpp"

namespace {

namespace text = lumo::formats::text;

std::vector<std::vector<std::uint8_t>> seeds() {
  const std::string_view samples[] = {"Caf<'e> <...> <66>oui<99>", "\xC3\xA9t\xC3\xA9 \xE2\x82\xAC", "<#E9>\xE9<x"};
  std::vector<std::vector<std::uint8_t>> out;
  for (const auto s : samples) out.emplace_back(s.begin(), s.end());
  return out;
}

bool hex(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

// True when the text holds "<#XY>" with XY a hexadecimal value of 0x80 or above.
bool has_high_escape(std::string_view s) {
  for (std::size_t i = 0; i + 5 <= s.size(); ++i) {
    if (s[i] != '<' || s[i + 1] != '#' || s[i + 4] != '>' || !hex(s[i + 2]) || !hex(s[i + 3])) continue;
    if (s[i + 2] >= '8') return true;  // '8', '9' and the letters
  }
  return false;
}

bool has_tag_text(std::string_view s) {
  for (const auto& tag : text::TAGS)
    if (s.find(tag.text) != std::string_view::npos) return true;
  return false;
}

bool has_c1(std::string_view s) {
  for (std::size_t i = 0; i + 1 < s.size(); ++i)
    if (static_cast<unsigned char>(s[i]) == 0xC2 && static_cast<unsigned char>(s[i + 1]) < 0xA0) return true;
  return false;
}

}  // namespace

LUMO_FUZZ_SEEDS(seeds)

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const lumo::formats::Bytes bytes(data, size);
  const std::string_view raw(reinterpret_cast<const char*>(data), size);
  const std::string decoded = text::decode(bytes);
  if (!lumo::core::utf8_valid(decoded)) std::abort();
  const auto encoded = text::encode(decoded);
  if (!encoded) std::abort();
  if (!has_high_escape(raw)) {
    if (!std::equal(encoded->begin(), encoded->end(), bytes.begin(), bytes.end())) std::abort();
    if (text::decode(*encoded) != decoded) std::abort();
  }
  // The other way round: a string without C1 controls, escape or tag texts.
  if (lumo::core::utf8_valid(raw) && !has_c1(raw) && !has_high_escape(raw) && !has_tag_text(raw)) {
    const auto game = text::encode(raw);
    if (!game || text::decode(*game) != raw) std::abort();
  }
  return 0;
}
