// Checks that a reader refuses every truncated copy of a valid file.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include <gtest/gtest.h>

namespace lumo::test {

// Calls `parse` on each strict prefix of `file` (each in its own buffer, so
// that AddressSanitizer sees any read past its end) and expects a failure.
template <typename Parse>
void expect_prefixes_fail(std::span<const std::uint8_t> file, Parse&& parse) {
  for (std::size_t n = 0; n < file.size(); ++n) {
    const std::vector<std::uint8_t> cut(file.begin(), file.begin() + static_cast<std::ptrdiff_t>(n));
    const auto result = parse(std::span<const std::uint8_t>(cut));
    EXPECT_FALSE(result.has_value()) << "a prefix of " << n << " of " << file.size() << " bytes was accepted";
  }
}

}  // namespace lumo::test
