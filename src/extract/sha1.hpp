// SHA-1 (FIPS 180-4) of a whole cartridge image, as the identification shows it.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>

namespace lumo::extract {

std::array<std::uint32_t, 5> sha1(std::span<const std::uint8_t> data);

// The five state words in order, each as 8 lowercase hexadecimal digits.
std::string sha1_hex(std::span<const std::uint8_t> data);

}  // namespace lumo::extract
