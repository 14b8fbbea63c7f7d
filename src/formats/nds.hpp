// The DS cartridge image: header, ARM9 and ARM7 executables, overlay tables,
// the NitroFS file system (file name and allocation tables) and the banner.
//
// Header (first 512 bytes; absolute image offsets):
//   0x000 12  title            0x030 u32 arm7_offset      0x050 u32 ovt9_offset
//   0x00C 4   game_code        0x034 u32 arm7_entry       0x054 u32 ovt9_size
//   0x010 2   maker_code       0x038 u32 arm7_ram         0x058 u32 ovt7_offset
//   0x01E u8  rom_version      0x03C u32 arm7_size        0x05C u32 ovt7_size
//   0x020 u32 arm9_offset      0x040 u32 fnt_offset       0x068 u32 banner_offset (0: none)
//   0x024 u32 arm9_entry       0x044 u32 fnt_size         0x070 u32 arm9_autoload_cb
//   0x028 u32 arm9_ram         0x048 u32 fat_offset       0x074 u32 arm7_autoload_cb
//   0x02C u32 arm9_size        0x04C u32 fat_size         0x080 u32 used_rom_size
//   0x15E u16 header_crc (CRC-16/MODBUS of bytes 0x000-0x15D)
//
// After the stored ARM9 executable, the word 0xDEC00621 marks module parameters;
// the next word is their offset inside the executable.
//
// Overlay table row (32 bytes): id, ram_addr, ram_size, bss_size, sinit_start,
// sinit_end, file_id, then a word whose bits 0-23 are the compressed size and bit
// 24 the compressed flag. FAT: 8 bytes per file id, {start, end} image offsets.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "formats/bytes.hpp"

namespace lumo::formats {

struct RomHeader {
  std::string title;
  std::string game_code;
  std::string maker_code;
  std::uint8_t rom_version = 0;
  std::uint32_t arm9_offset = 0;
  std::uint32_t arm9_entry = 0;
  std::uint32_t arm9_ram = 0;
  std::uint32_t arm9_size = 0;
  std::uint32_t arm7_offset = 0;
  std::uint32_t arm7_entry = 0;
  std::uint32_t arm7_ram = 0;
  std::uint32_t arm7_size = 0;
  std::uint32_t fnt_offset = 0;
  std::uint32_t fnt_size = 0;
  std::uint32_t fat_offset = 0;
  std::uint32_t fat_size = 0;
  std::uint32_t ovt9_offset = 0;
  std::uint32_t ovt9_size = 0;
  std::uint32_t ovt7_offset = 0;
  std::uint32_t ovt7_size = 0;
  std::uint32_t banner_offset = 0;
  std::uint32_t arm9_autoload_cb = 0;
  std::uint32_t arm7_autoload_cb = 0;
  std::uint32_t used_rom_size = 0;
  std::uint16_t header_crc = 0;
  bool header_crc_ok = false;

  // Reads the first 512 bytes; a wrong checksum is recorded, not refused.
  static Read<RomHeader> parse(Bytes image);
};

struct ModuleParams {
  std::uint32_t offset = 0;  // of the parameter block inside the ARM9 executable
  std::uint32_t autoload_list_start = 0;
  std::uint32_t autoload_list_end = 0;
  std::uint32_t autoload_start = 0;
  std::uint32_t static_bss_start = 0;
  std::uint32_t static_bss_end = 0;
  std::uint32_t compressed_static_end = 0;
  std::uint32_t sdk_version = 0;
  friend bool operator==(const ModuleParams&, const ModuleParams&) = default;
};

struct Overlay {
  std::uint32_t id = 0;
  std::uint32_t ram_addr = 0;
  std::uint32_t ram_size = 0;
  std::uint32_t bss_size = 0;
  std::uint32_t sinit_start = 0;
  std::uint32_t sinit_end = 0;
  std::uint32_t file_id = 0;
  std::uint32_t compressed_size = 0;  // bits 0-23 of the last word
  bool compressed = false;            // bit 24 of the last word
  friend bool operator==(const Overlay&, const Overlay&) = default;
};

struct RomFile {
  std::string path;  // "/"-separated, no leading "/"
  std::uint16_t file_id = 0;
  std::uint32_t start = 0;
  std::uint32_t end = 0;
  friend bool operator==(const RomFile&, const RomFile&) = default;
};

struct Banner {
  // ("ja", …), ("en", …), ("fr", …), ("de", …), ("it", …), ("es", …).
  std::vector<std::pair<std::string, std::string>> titles;
  // 32 × 32 pixels, rows top to bottom, R G B A each.
  std::array<std::uint8_t, 32 * 32 * 4> icon{};
};

// A cartridge image and its header. The image is borrowed: a Rom must not
// outlive the bytes it was parsed from.
class Rom {
 public:
  static Read<Rom> parse(Bytes image);

  const RomHeader& header() const { return header_; }
  Bytes image() const { return image_; }

  // The ARM9 executable, with its BLZ-compressed part decompressed (and the
  // module parameters' compressed end cleared) when the parameters say so.
  Read<std::vector<std::uint8_t>> arm9() const;
  Read<Bytes> arm7() const;
  Read<std::optional<ModuleParams>> module_params() const;
  Read<std::vector<Overlay>> overlays9() const;
  Read<std::vector<Overlay>> overlays7() const;
  // The overlay's file, decompressed when it is flagged compressed.
  Read<std::vector<std::uint8_t>> overlay_file(const Overlay& overlay) const;
  Read<Bytes> file(std::uint32_t id) const;
  // Every named file in file-name-table order; each row is checked to lie
  // inside the image.
  Read<std::vector<RomFile>> file_names() const;
  Read<std::optional<Banner>> banner() const;

 private:
  Rom(RomHeader header, Bytes image) : header_(std::move(header)), image_(image) {}
  Read<std::vector<Overlay>> overlays(std::uint32_t offset, std::uint32_t size) const;
  Read<std::pair<std::uint32_t, std::uint32_t>> fat_entry(std::uint32_t id) const;
  Read<std::optional<std::uint32_t>> module_params_offset() const;

  RomHeader header_;
  Bytes image_;
};

// CRC-16 with the reflected polynomial 0xA001, initial value 0xFFFF, no final
// inversion (the header checksum).
std::uint16_t crc16_modbus(Bytes data);

namespace fnt {

// The (path, file id) pairs of a file name table, depth first in table order.
Read<std::vector<std::pair<std::string, std::uint16_t>>> parse(Bytes table);

// Appends the files of directory `id` (and of its subdirectories) to `out`.
// `visited` holds the directories already read, so that no directory is
// walked twice.
Read<void> walk(Bytes table, std::uint16_t id, const std::string& prefix,
                std::vector<std::pair<std::string, std::uint16_t>>& out, std::uint32_t depth,
                std::vector<bool>& visited);

}  // namespace fnt

}  // namespace lumo::formats
