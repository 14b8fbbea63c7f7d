/*
 * Cuts a Nitro file into its tagged parts and reads name dictionaries, handing out views into the
 * caller's bytes, so the file must outlive them. 3D files go through an offset table, 2D files
 * through blocks laid end to end. Either way the whole list is built and bounds-checked before a
 * tag is looked up, so damage after the wanted part still fails the lookup, and the first match
 * wins.
 */
#include "formats/nitro/frame.hpp"

#include <algorithm>

#include "core/try.hpp"
#include "core/utf8.hpp"

namespace lumo::formats::nitro {

std::string FourCC::text() const { return core::utf8_lossy(std::span<const std::uint8_t>(bytes)); }

Read<std::vector<Section>> sections(Bytes data) {
  // Reports the count field at 14 as the read that failed, and keeps `data.size() - 16` below from
  // wrapping around.
  if (data.size() < 16) return out_of_bounds(14, 2, data.size());
  LUMO_TRY_ASSIGN(const std::uint16_t count, read_u16(data, 14));
  std::vector<Section> out;
  // Each section costs at least its 4-byte entry in the offset table.
  out.reserve(std::min<std::size_t>(count, (data.size() - 16) / 4));
  for (std::uint64_t i = 0; i < count; ++i) {
    LUMO_TRY_ASSIGN(const std::uint64_t offset, read_u32(data, 16 + 4 * i));
    LUMO_TRY_ASSIGN(const std::uint32_t tag, read_u32(data, offset));
    LUMO_TRY_ASSIGN(const std::uint64_t size, read_u32(data, offset + 4));
    LUMO_TRY_ASSIGN(const Bytes bytes, read_bytes(data, offset, size));
    out.push_back(Section{tag, bytes});
  }
  return out;
}

Read<std::optional<Bytes>> section(Bytes data, std::uint32_t tag) {
  LUMO_TRY_ASSIGN(const auto list, sections(data));
  for (const auto& s : list) {
    if (s.tag == tag) return s.bytes;
  }
  // A missing tag is a success that holds nothing, not an error.
  return std::optional<Bytes>{};
}

namespace {

// A 16-byte name field: the bytes before the first zero, lossy UTF-8.
std::string name_of(Bytes field) {
  const auto end = std::find(field.begin(), field.end(), std::uint8_t{0});
  return core::utf8_lossy(field.first(static_cast<std::size_t>(end - field.begin())));
}

}  // namespace

Read<std::vector<DictEntry>> dictionary(Bytes data, std::uint64_t pos) {
  LUMO_TRY_ASSIGN(const std::uint64_t count, read_u8(data, offset_add(pos, 1)));
  LUMO_TRY_ASSIGN(const std::uint64_t to_data, read_u16(data, offset_add(pos, 6)));
  const std::uint64_t block = offset_add(pos, to_data);
  LUMO_TRY_ASSIGN(const std::uint64_t unit, read_u16(data, block));
  LUMO_TRY_ASSIGN(const std::uint64_t to_names, read_u16(data, offset_add(block, 2)));
  // The rows, after the 4-byte header of the data block, must end before the names begin: 3 rows
  // of 8 bytes need `to_names` to be at least 28. The 64-bit operands keep the product from
  // overflowing.
  if (unit * count + 4 > to_names) return invalid("dictionnaire Nitro incohérent à {:#x}", pos);
  std::vector<DictEntry> out;
  out.reserve(count);  // at most 255
  for (std::uint64_t i = 0; i < count; ++i) {
    LUMO_TRY_ASSIGN(const Bytes field, read_bytes(data, offset_add(block, to_names + 16 * i), 16));
    LUMO_TRY_ASSIGN(const Bytes row, read_bytes(data, offset_add(block, 4 + i * unit), unit));
    out.push_back(DictEntry{name_of(field), row});
  }
  return out;
}

namespace {

struct Block {
  std::uint32_t tag;
  Bytes bytes;
};

// Walks every block from the header size on; the first damaged one is the error.
Read<std::vector<Block>> blocks(Bytes data) {
  LUMO_TRY_ASSIGN(std::uint64_t cursor, read_u16(data, 12));
  LUMO_TRY_ASSIGN(const std::uint16_t count, read_u16(data, 14));
  std::vector<Block> out;
  out.reserve(std::min<std::size_t>(count, data.size() / 8));  // a block holds at least 8 bytes
  for (std::uint32_t i = 0; i < count; ++i) {
    LUMO_TRY_ASSIGN(const std::uint32_t tag, read_u32(data, cursor));
    LUMO_TRY_ASSIGN(const std::uint64_t size, read_u32(data, offset_add(cursor, 4)));
    // The tag and size fields alone take 8 bytes. A size of 0 would also leave the cursor in place
    // and yield the same block up to `count` times.
    if (size < 8) return invalid("bloc Nitro de {} octets à {:#x}", size, cursor);
    LUMO_TRY_ASSIGN(const Bytes bytes, read_bytes(data, cursor, size));
    out.push_back(Block{tag, bytes});
    cursor += size;
  }
  return out;
}

}  // namespace

Read<Bytes> find_block(Bytes data, FourCC magic, FourCC tag) {
  // The length test must come first, since `std::equal` reads as many bytes of `data` as the magic
  // has.
  if (data.size() < 4 || !std::equal(magic.bytes.begin(), magic.bytes.end(), data.begin())) {
    return invalid("signature {} absente", magic.text());
  }
  LUMO_TRY_ASSIGN(const auto found, optional_block(data, tag));
  if (!found) return invalid("{} : bloc {} absent", magic.text(), tag.text());
  return *found;
}

Read<std::optional<Bytes>> optional_block(Bytes data, FourCC tag) {
  LUMO_TRY_ASSIGN(const auto list, blocks(data));
  for (const auto& b : list) {
    if (b.tag == tag.value()) return b.bytes;
  }
  return std::optional<Bytes>{};
}

}  // namespace lumo::formats::nitro
