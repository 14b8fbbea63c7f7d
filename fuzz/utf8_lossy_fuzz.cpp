// Lossy UTF-8 decoding accepts any bytes and always yields valid UTF-8, and
// leaves valid input unchanged.
#include <cstdint>
#include <cstdlib>
#include <span>

#include "core/utf8.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::span<const std::uint8_t> in(data, size);
  const std::string out = lumo::core::utf8_lossy(in);
  if (!lumo::core::utf8_valid(out)) std::abort();
  const std::string_view raw(reinterpret_cast<const char*>(data), size);
  if (lumo::core::utf8_valid(raw) && out != raw) std::abort();
  if (lumo::core::utf8_lossy(out) != out) std::abort();
  return 0;
}
