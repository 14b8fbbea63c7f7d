// CRC-32/ISO-HDLC (the checksum of zlib and of the handheld's save slots):
// reflected polynomial 0xEDB88320, initial value and final XOR 0xFFFFFFFF,
// one table look-up per byte.
#pragma once

#include <cstdint>

#include "formats/bytes.hpp"

namespace lumo::formats {

std::uint32_t crc32(Bytes data);

}  // namespace lumo::formats
