// Writers of the Nitro frame: 3D files with their section offset table, 2D
// files with their chained blocks, and name dictionaries.
//
//   ByteWriter w;
//   auto rows = write_dictionary_rows(w, {"body", "head"}, 4);  // rows patched later
//   w.patch_u32(rows[0], offset_of_body);
//   auto file = nitro_file("BMD0", {nitro_section("MDL0", w.data())});
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "support/byte_writer.hpp"

namespace lumo::test {

// Bytes a dictionary of `count` entries with rows of `unit` bytes takes.
std::size_t dictionary_size(std::size_t count, std::size_t unit);

// Writes a dictionary at the writer's position with zeroed rows of `unit`
// bytes and returns the position of each row in the writer, for patching.
// Names are raw bytes, padded with zeros to 16 (longer ones are cut).
std::vector<std::size_t> write_dictionary_rows(ByteWriter& w, const std::vector<std::string>& names,
                                               std::uint16_t unit);

// Writes a dictionary whose rows are given (each padded with zeros to `unit`).
void write_dictionary(ByteWriter& w, const std::vector<std::pair<std::string, std::vector<std::uint8_t>>>& entries,
                      std::uint16_t unit);

// A section or block: the tag, a u32 size counting the 8-byte header, the body.
std::vector<std::uint8_t> nitro_section(std::string_view tag, std::span<const std::uint8_t> body);

// A 3D file: the common header, one offset per section, the sections (each
// starting on a 4-byte boundary).
std::vector<std::uint8_t> nitro_file(std::string_view magic, const std::vector<std::vector<std::uint8_t>>& sections);

// A 2D file: the common header (header size 16), then the blocks end to end.
std::vector<std::uint8_t> nitro_2d_file(std::string_view magic, const std::vector<std::vector<std::uint8_t>>& blocks);

}  // namespace lumo::test
