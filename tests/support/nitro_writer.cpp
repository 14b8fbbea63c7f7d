/*
 * Lays out the Nitro containers: name dictionaries, tagged sections, and the 3D and 2D files
 * around them. A caller writes a dictionary and its data into a ByteWriter, wraps the bytes with
 * nitro_section and passes the sections to a file function. Sizes and offsets not yet known are
 * reserved as slots and patched when the writer reaches the place they describe.
 */
#include "support/nitro_writer.hpp"

#include <algorithm>

namespace lumo::test {

namespace {

// Header, search tree (one 4-byte node per entry and the root), data block header.
std::size_t rows_start(std::size_t count) { return 8 + 4 * (count + 1) + 4; }

void write_name(ByteWriter& w, const std::string& name) {
  const std::size_t n = std::min<std::size_t>(name.size(), 16);
  w.bytes(std::span(reinterpret_cast<const std::uint8_t*>(name.data()), n));
  w.fill(16 - n);
}

}  // namespace

// Each entry costs its row and a 16-byte name: two entries with 4-byte rows take 24 + 40 = 64
// bytes.
std::size_t dictionary_size(std::size_t count, std::size_t unit) { return rows_start(count) + (unit + 16) * count; }

std::vector<std::size_t> write_dictionary_rows(ByteWriter& w, const std::vector<std::string>& names,
                                               std::uint16_t unit) {
  const std::size_t count = names.size();
  // Points at the data block's 4-byte header, so the rows begin 4 bytes later.
  const std::size_t to_data = 8 + 4 * (count + 1);
  w.u8(0).u8(static_cast<std::uint8_t>(count));
  w.u16(static_cast<std::uint16_t>(dictionary_size(count, unit)));
  w.u16(8).u16(static_cast<std::uint16_t>(to_data));
  // The search tree nodes stay zero; only their space is kept.
  w.fill(4 * (count + 1));
  // The second value counts this 4-byte header too, which makes it the distance from the data
  // block to the names.
  w.u16(unit).u16(static_cast<std::uint16_t>(4 + unit * count));
  std::vector<std::size_t> rows;
  for (std::size_t i = 0; i < count; ++i) {
    // Positions count from the start of the writer, not of the dictionary, so they can be patched
    // directly.
    rows.push_back(w.size());
    w.fill(unit);
  }
  for (const auto& name : names) write_name(w, name);
  return rows;
}

void write_dictionary(ByteWriter& w, const std::vector<std::pair<std::string, std::vector<std::uint8_t>>>& entries,
                      std::uint16_t unit) {
  std::vector<std::string> names;
  for (const auto& e : entries) names.push_back(e.first);
  const auto rows = write_dictionary_rows(w, names, unit);
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const auto& row = entries[i].second;
    std::copy_n(row.begin(), std::min<std::size_t>(row.size(), unit), w.data().begin() + static_cast<long>(rows[i]));
  }
}

std::vector<std::uint8_t> nitro_section(std::string_view tag, std::span<const std::uint8_t> body) {
  ByteWriter w;
  w.tag(tag).u32(static_cast<std::uint32_t>(8 + body.size())).bytes(body);
  return w.take();
}

std::vector<std::uint8_t> nitro_file(std::string_view magic, const std::vector<std::vector<std::uint8_t>>& sections) {
  ByteWriter w;
  w.tag(magic).u16(0xFEFF).u16(0x0002);
  const auto size = w.slot_u32();
  w.u16(static_cast<std::uint16_t>(16 + 4 * sections.size())).u16(static_cast<std::uint16_t>(sections.size()));
  std::vector<ByteWriter::Slot> offsets;
  for (std::size_t i = 0; i < sections.size(); ++i) offsets.push_back(w.slot_u32());
  for (std::size_t i = 0; i < sections.size(); ++i) {
    // Aligning first makes the patched offset land on the section's tag; with one section that is
    // 20.
    w.align(4);
    w.patch_here(offsets[i]);
    w.bytes(sections[i]);
  }
  // Patched last, so the size covers the whole file, header included.
  w.patch_here(size);
  return w.take();
}

std::vector<std::uint8_t> nitro_2d_file(std::string_view magic, const std::vector<std::vector<std::uint8_t>>& blocks) {
  ByteWriter w;
  w.tag(magic).u16(0xFEFF).u16(0x0101);
  const auto size = w.slot_u32();
  w.u16(16).u16(static_cast<std::uint16_t>(blocks.size()));
  for (const auto& b : blocks) w.bytes(b);
  w.patch_here(size);
  return w.take();
}

}  // namespace lumo::test
