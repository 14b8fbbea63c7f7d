// A plain SHA-1 (FIPS 180-4), one block at a time with no tricks: the
// reference that the program's digest is checked against, independent of the
// library the program uses.
#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace lumo::test {

// 40 lowercase hexadecimal digits, as sha1sum prints them.
std::string plain_sha1_hex(std::span<const std::uint8_t> data);

}  // namespace lumo::test
