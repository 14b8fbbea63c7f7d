/*
 * Collects rows in call order and lays them out as header, index and data in build(). The index
 * pass hands each stored entry the next free place, and the last pass appends the bytes in that
 * same order, so the places hold.
 */
#include "support/pak_writer.hpp"

#include "support/byte_writer.hpp"

namespace lumo::test {

PakWriter& PakWriter::file(std::string name, std::vector<std::uint8_t> bytes) {
  rows_.push_back({std::move(name), std::move(bytes), true, 0, 0});
  return *this;
}

PakWriter& PakWriter::row(std::string name, std::uint64_t offset, std::uint64_t size) {
  rows_.push_back({std::move(name), {}, false, offset, size});
  return *this;
}

PakWriter& PakWriter::version(std::uint32_t v) {
  version_ = v;
  return *this;
}

std::vector<std::uint8_t> PakWriter::build() const {
  std::uint64_t index_length = 0;
  for (const auto& row : rows_) index_length += 2 + row.name.size() + 16;
  ByteWriter w;
  w.tag("LMOP").u32(version_).u32(static_cast<std::uint32_t>(rows_.size())).u64(index_length);
  // The header takes 4 + 4 + 4 + 8 = 20 bytes. One entry "data/a.bin" has a 28-byte index row, so
  // its bytes start at 48.
  std::uint64_t data_at = 20 + index_length;
  for (const auto& row : rows_) {
    w.u16(static_cast<std::uint16_t>(row.name.size())).tag(row.name);
    if (row.stored) {
      w.u64(data_at).u64(row.bytes.size());
      data_at += row.bytes.size();
    } else {
      w.u64(row.offset).u64(row.size);
    }
  }
  for (const auto& row : rows_)
    if (row.stored) w.bytes(row.bytes);
  return w.take();
}

}  // namespace lumo::test
