/*
 * Builds joint, texture, material and pattern animation files in memory for tests. The file
 * functions run the matching animation function on each description and pass the named blocks to
 * animation_file, which lists them in a dictionary inside a single section. Offsets stored inside
 * an animation count from its own first byte, so each animation is written into a fresh
 * ByteWriter. The sample arrays come last but the rows and records before them hold their offsets,
 * so positions are worked out first and the write order has to match them exactly.
 */
#include "support/nitro_animation_writer.hpp"

#include <algorithm>
#include <cmath>
#include <map>
#include <stdexcept>

#include "support/byte_writer.hpp"
#include "support/nitro_writer.hpp"

namespace lumo::test {

namespace {

// The offset of each named array when they are written end to end from `start`.
std::map<std::string, std::uint32_t> place(const NamedArrays& arrays, std::size_t start) {
  std::map<std::string, std::uint32_t> out;
  for (const auto& [name, bytes] : arrays) {
    // Arrays of 4 and 6 bytes placed from 84 land at 84 and 88. A repeated name keeps the offset
    // of its last array, and no padding is added between arrays.
    out[name] = static_cast<std::uint32_t>(start);
    start += bytes.size();
  }
  return out;
}

std::uint32_t offset_of(const std::map<std::string, std::uint32_t>& placed, const std::string& name) {
  const auto it = placed.find(name);
  // An unknown name stops the build here, so a misspelt array never turns into an offset.
  if (it == placed.end()) throw std::invalid_argument("no sample array named " + name);
  return it->second;
}

void write_arrays(ByteWriter& w, const NamedArrays& arrays) {
  // Same order and no gaps, as place() assumed; padding added here would shift each later array
  // away from its stored offset.
  for (const auto& a : arrays) w.bytes(a.second);
}

// A dictionary whose rows are given, each cut or padded to `unit` bytes.
void write_rows(ByteWriter& w, const std::vector<std::string>& names,
                const std::vector<std::vector<std::uint8_t>>& rows, std::uint16_t unit) {
  const auto at = write_dictionary_rows(w, names, unit);
  // Expects as many rows as names, since at holds one position per name.
  for (std::size_t i = 0; i < rows.size(); ++i) {
    // A short row leaves the rest of its slot at the zeros already written; a long one is cut so
    // that it can't run into the next row.
    const auto n = std::min<std::size_t>(rows[i].size(), unit);
    std::copy_n(rows[i].begin(), n, w.data().begin() + static_cast<std::ptrdiff_t>(at[i]));
  }
}

// A material animation: `magic`, the frames, a row per material written by
// `row_of(row, material, placed arrays)`, then the arrays.
template <typename Desc, typename RowOf>
std::vector<std::uint8_t> material_animation(const Desc& desc, std::initializer_list<std::uint8_t> magic,
                                             RowOf row_of) {
  std::vector<std::string> names;
  for (const auto& m : desc.materials) names.push_back(m.name);
  // 8 is the four magic bytes, the frame count and a zero u16. With one material and 40-byte rows
  // the dictionary takes 76 bytes, so the first array starts at 84.
  const auto placed = place(desc.arrays, 8 + dictionary_size(names.size(), desc.row_size));
  std::vector<std::vector<std::uint8_t>> rows;
  for (const auto& m : desc.materials) {
    ByteWriter row;
    // The row is built at its natural length and fitted to row_size later. The array offsets
    // already allow for row_size, so they hold even when the row is cut.
    row_of(row, m, placed);
    rows.push_back(row.take());
  }
  ByteWriter w;
  w.bytes(magic).u16(desc.frames).u16(0);
  write_rows(w, names, rows, desc.row_size);
  write_arrays(w, desc.arrays);
  return w.take();
}

// The file `magic` whose section `tag` holds each animation as `make` writes it, under its name.
template <typename Desc, typename Make>
std::vector<std::uint8_t> file_of(std::string_view magic, std::string_view tag, const std::vector<Desc>& animations,
                                  Make make) {
  std::vector<std::pair<std::string, std::vector<std::uint8_t>>> blocks;
  for (const auto& a : animations) blocks.emplace_back(a.name, make(a));
  return animation_file(magic, tag, blocks);
}

}  // namespace

std::vector<std::uint8_t> animation_file(std::string_view magic, std::string_view tag,
                                         const std::vector<std::pair<std::string, std::vector<std::uint8_t>>>& blocks) {
  ByteWriter body;
  std::vector<std::string> names;
  for (const auto& b : blocks) names.push_back(b.first);
  const auto rows = write_dictionary_rows(body, names, 4);
  for (std::size_t i = 0; i < blocks.size(); ++i) {
    // Align before taking the size below, or the row would point at the padding instead of the
    // block.
    body.align(4);
    // The 8 is the header that nitro_section puts before this body. A single animation follows a
    // 40-byte dictionary, so its row holds 48.
    body.patch_u32(rows[i], static_cast<std::uint32_t>(8 + body.size()));  // from the section's tag
    body.bytes(blocks[i].second);
  }
  return nitro_file(magic, {nitro_section(tag, body.data())});
}

std::vector<std::uint8_t> i16_array(std::initializer_list<std::int32_t> values) {
  ByteWriter w;
  // Values outside the 16-bit range keep their low 16 bits: 40000 is stored as -25536.
  for (const auto v : values) w.i16(static_cast<std::int16_t>(v));
  return w.take();
}

std::vector<std::uint8_t> i32_array(std::initializer_list<std::int32_t> values) {
  ByteWriter w;
  for (const auto v : values) w.i32(v);
  return w.take();
}

std::vector<std::uint8_t> u16_array(std::initializer_list<std::uint16_t> values) {
  ByteWriter w;
  for (const auto v : values) w.u16(v);
  return w.take();
}

// ---------------------------------------------------------------- BCA0

std::uint32_t track_info(std::uint32_t step_code, std::uint32_t full_from, bool narrow) {
  // The step code sits in bits 30 and 31, the narrow flag in bit 29, the frame in bits 16 to 28,
  // and the low half stays zero. track_info(1, 8, true) gives 0x60080000. A frame above 0x1FFF
  // loses its upper bits.
  return step_code << 30 | (narrow ? 0x20000000u : 0u) | (full_from & 0x1FFF) << 16;
}

std::array<std::uint16_t, 5> basis_entry(std::array<float, 5> values, float c) {
  // The magnitude becomes a 15-bit fraction, enough for three bits in each of the five entries.
  const auto raw = static_cast<std::uint32_t>(std::lround(c * 32768.0f)) & 0x7FFF;
  std::array<std::uint16_t, 5> out{};
  for (std::size_t k = 0; k < 5; ++k) {
    const auto v = static_cast<std::int32_t>(std::lround(values[k] * 4096.0f));
    // Entry 0 takes the top three bits and entry 4 the lowest. For c = 0.5, raw is 0x4000, so
    // entry 0 gets 4 and the others 0.
    const std::uint32_t low = (raw >> (12 - 3 * k)) & 7;
    // The value moves up to make room for the three bits: 0.5 is 2048, which becomes 0x4000, or
    // 0x4004 with low bits of 4. The unsigned cast lets a negative value keep its two's complement
    // low bits.
    out[k] = static_cast<std::uint16_t>((static_cast<std::uint32_t>(v) << 3 | low) & 0xFFFF);
  }
  return out;
}

std::vector<std::uint8_t> bca0_animation(const Bca0Desc& desc) {
  std::vector<std::size_t> table = desc.table;
  if (table.empty()) {
    // A table given by the caller may instead reorder records, leave some out or let several nodes
    // share one.
    for (std::size_t i = 0; i < desc.records.size(); ++i) table.push_back(i);
  }
  ByteWriter w;
  // The node count is the table's length, not the number of records. The two slots after these 12
  // bytes bring the header to 20.
  w.bytes({0x4A, 0x00, 0x41, 0x43}).u16(desc.frames).u16(static_cast<std::uint16_t>(table.size())).u32(0);
  const auto pivots = w.slot_u32();
  const auto bases = w.slot_u32();
  std::vector<ByteWriter::Slot> slots;
  for (std::size_t i = 0; i < table.size(); ++i) slots.push_back(w.slot_u16());
  // An odd node count ends off a 4-byte boundary: three nodes end at 26, and the pivots then start
  // at 28.
  w.align(4);
  w.patch_here(pivots);
  for (const auto& p : desc.pivots) w.u16(p[0]).u16(p[1]).u16(p[2]);
  w.patch_here(bases);
  for (const auto& b : desc.bases) {
    for (const auto d : b) w.u16(d);
  }
  std::size_t records_size = 0;
  // Measures the records before writing them, because they hold offsets of arrays that follow
  // them. A record with one array item and two plain words takes 4 + 8 + 4 + 4 = 20 bytes. This
  // sum must change together with the writing loop below.
  for (const auto& r : desc.records) {
    records_size += 4;
    for (const auto& d : r.data) records_size += d.array.empty() ? 4u : 8u;
  }
  const auto placed = place(desc.arrays, w.size() + records_size);
  std::vector<std::size_t> at;
  for (const auto& r : desc.records) {
    // The writer began with this animation, so its size is already the record's offset from the
    // animation's start.
    at.push_back(w.size());
    w.u32(r.flags);
    for (const auto& d : r.data) {
      w.u32(d.word);
      if (!d.array.empty()) w.u32(offset_of(placed, d.array));
    }
  }
  // at() throws std::out_of_range when a table entry names a record that doesn't exist.
  for (std::size_t i = 0; i < table.size(); ++i) w.patch(slots[i], at.at(table[i]));
  write_arrays(w, desc.arrays);
  return w.take();
}

std::vector<std::uint8_t> bca0_file(const std::vector<Bca0Desc>& animations) {
  return file_of("BCA0", "JNT0", animations, bca0_animation);
}

// ---------------------------------------------------------------- BTA0

std::vector<std::uint8_t> bta0_animation(const Bta0Desc& desc) {
  return material_animation(desc, {0x4D, 0x00, 0x41, 0x54}, [](ByteWriter& row, const auto& m, const auto& placed) {
    // Each track takes 8 bytes, so the five fill the default 40-byte row. A named array takes
    // precedence over value, but the flags are written as given.
    for (const auto& t : m.tracks) row.u16(0).u16(t.flags).u32(t.array.empty() ? t.value : offset_of(placed, t.array));
  });
}

std::vector<std::uint8_t> bta0_file(const std::vector<Bta0Desc>& animations) {
  return file_of("BTA0", "SRT0", animations, bta0_animation);
}

// ---------------------------------------------------------------- BMA0

std::vector<std::uint8_t> bma0_animation(const Bma0Desc& desc) {
  return material_animation(desc, {0x4D, 0x00, 0x41, 0x4D}, [](ByteWriter& row, const auto& m, const auto& placed) {
    for (std::size_t k = 0; k < 5; ++k) {
      // The offset adds cleanly only while it fits 16 bits and the word's low half is clear:
      // 0x00100000 with an array at 64 gives 0x00100040.
      row.u32(m.arrays[k].empty() ? m.words[k] : m.words[k] | offset_of(placed, m.arrays[k]));
    }
  });
}

std::vector<std::uint8_t> bma0_file(const std::vector<Bma0Desc>& animations) {
  return file_of("BMA0", "MAT0", animations, bma0_animation);
}

// ---------------------------------------------------------------- BTP0

std::vector<std::uint8_t> btp0_animation(const Btp0Desc& desc) {
  std::vector<std::string> names;
  for (const auto& m : desc.materials) names.push_back(m.name);
  // The header takes 12 bytes: magic, frames, two u8 counts and two u16 offsets. One material with
  // an 8-byte row adds a 44-byte dictionary, so the texture names start at 56.
  const std::size_t textures = 12 + dictionary_size(names.size(), desc.row_size);
  const std::size_t palettes = textures + 16 * desc.textures.size();
  std::size_t keys = palettes + 16 * desc.palettes.size();
  std::vector<std::vector<std::uint8_t>> rows;
  for (const auto& m : desc.materials) {
    ByteWriter row;
    // Key count, four zero bytes, then the offset of this material's first key: 8 bytes, the
    // default row size.
    row.u16(static_cast<std::uint16_t>(m.keys.size())).u32(0).u16(static_cast<std::uint16_t>(keys));
    rows.push_back(row.take());
    // A key takes 4 bytes, so a material with three keys starting at 88 puts the next one's at
    // 100. The last loop must write keys in this same material order.
    keys += 4 * m.keys.size();
  }
  ByteWriter w;
  w.bytes({0x4D, 0x00, 0x50, 0x54}).u16(desc.frames);
  w.u8(static_cast<std::uint8_t>(desc.textures.size())).u8(static_cast<std::uint8_t>(desc.palettes.size()));
  w.u16(static_cast<std::uint16_t>(textures)).u16(static_cast<std::uint16_t>(palettes));
  write_rows(w, names, rows, desc.row_size);
  // Textures go before palettes, as the two header offsets were computed.
  for (const auto* table : {&desc.textures, &desc.palettes}) {
    for (const auto& name : *table) {
      // A name of 16 bytes or more fills its field and has no terminating zero.
      const std::size_t n = std::min<std::size_t>(name.size(), 16);
      w.bytes(std::span(reinterpret_cast<const std::uint8_t*>(name.data()), n)).fill(16 - n);
    }
  }
  for (const auto& m : desc.materials) {
    for (const auto& k : m.keys) w.u16(k.frame).u8(k.texture).u8(k.palette);
  }
  return w.take();
}

std::vector<std::uint8_t> btp0_file(const std::vector<Btp0Desc>& animations) {
  return file_of("BTP0", "PAT0", animations, btp0_animation);
}

}  // namespace lumo::test
