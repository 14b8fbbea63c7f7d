#include "formats/mods.hpp"

#include <algorithm>
#include <array>

#include "core/try.hpp"

namespace lumo::formats {

namespace {

constexpr std::array<std::uint8_t, 8> MAGIC = {0x4D, 0x4F, 0x44, 0x53, 0x4E, 0x33, 0x0A, 0x00};

}  // namespace

Read<Mods> Mods::parse(Bytes data) {
  if (data.size() < MAGIC.size() || !std::equal(MAGIC.begin(), MAGIC.end(), data.begin()))
    return invalid("MODS : signature absente");

  Mods mods;
  LUMO_TRY_ASSIGN(mods.frame_count, read_u32(data, 8));
  LUMO_TRY_ASSIGN(mods.width, read_u32(data, 12));
  LUMO_TRY_ASSIGN(mods.height, read_u32(data, 16));
  LUMO_TRY_ASSIGN(mods.rate, read_u32(data, 20));
  if (mods.width == 0 || mods.height == 0 || (mods.width & 0xF) != 0 || (mods.height & 0xF) != 0 || mods.rate == 0)
    return invalid("MODS : dimensions {}×{} ou cadence {:#x} invalides", mods.width, mods.height, mods.rate);

  LUMO_TRY_ASSIGN(const std::uint64_t table, read_u32(data, 40));
  LUMO_TRY_ASSIGN(const std::uint64_t rows, read_u32(data, 44));
  // Rows are appended as they are read, so a wrong count cannot reserve more
  // than the file holds.
  for (std::uint64_t i = 0; i < rows; ++i) {
    KeyFrame row;
    LUMO_TRY_ASSIGN(row.first, read_u32(data, table + 8 * i));
    LUMO_TRY_ASSIGN(row.offset, read_u32(data, table + 8 * i + 4));
    mods.key_frames.push_back(row);
  }
  if (mods.key_frames.empty()) return invalid("MODS : aucune image clé");

  // Only equality with the table offset ends the run; a truncated tail ends it
  // without error.
  std::uint64_t p = mods.key_frames.front().offset;
  while (p != table && core::fits(p, 4, data.size())) {
    LUMO_TRY_ASSIGN(const std::uint32_t header, read_u32(data, p));
    LUMO_TRY_ASSIGN(const Bytes payload, read_bytes(data, p + 4, header >> 14));
    mods.packets.push_back(payload);
    p += 4 + payload.size();
  }
  return mods;
}

}  // namespace lumo::formats
