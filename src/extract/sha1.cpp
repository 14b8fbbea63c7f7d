#include "extract/sha1.hpp"

#include <new>

#include <fmt/format.h>
#include <openssl/evp.h>

namespace lumo::extract {

// The system's libcrypto picks the processor's SHA instructions where there
// are some; the digest of a whole image runs at the speed of reading it.
std::array<std::uint32_t, 5> sha1(std::span<const std::uint8_t> data) {
  unsigned char md[20];
  unsigned int len = 0;
  if (EVP_Digest(data.data(), data.size(), md, &len, EVP_sha1(), nullptr) != 1 || len != sizeof md)
    throw std::bad_alloc();  // libcrypto fails here only when it cannot allocate its context
  std::array<std::uint32_t, 5> h{};
  for (std::size_t i = 0; i < h.size(); ++i)
    h[i] = std::uint32_t{md[4 * i]} << 24 | std::uint32_t{md[4 * i + 1]} << 16 | std::uint32_t{md[4 * i + 2]} << 8 |
           std::uint32_t{md[4 * i + 3]};
  return h;
}

std::string sha1_hex(std::span<const std::uint8_t> data) {
  const auto h = sha1(data);
  return fmt::format("{:08x}{:08x}{:08x}{:08x}{:08x}", h[0], h[1], h[2], h[3], h[4]);
}

}  // namespace lumo::extract
