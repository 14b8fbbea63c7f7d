#include "runtime/field/appearance.hpp"

#include <charconv>
#include <cstdlib>
#include <string_view>

namespace lumo::field {
namespace {

std::uint32_t env_u32(const char* name, std::uint32_t fallback) {
  const char* text = std::getenv(name);
  if (text == nullptr) return fallback;
  const std::string_view s(text);
  std::uint32_t value = 0;
  const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value);
  return ec == std::errc() && end == s.data() + s.size() && !s.empty() ? value : fallback;
}

}  // namespace

Appearance Appearance::initial() {
  Appearance look;
  look.skin = env_u32("LUMO_SKIN", 3);
  look.eyes = env_u32("LUMO_EYES", 0);
  return look;
}

}  // namespace lumo::field
