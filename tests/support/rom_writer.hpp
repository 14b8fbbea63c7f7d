// Builds DS cartridge images, NARC, GPC1 and GPC2 archives in memory.
//
//   auto image = RomWriter()
//                    .game_code("ABCD")
//                    .arm9(code, /*module_params_offset=*/0x800)
//                    .file("data/a.bin", bytes)
//                    .banner(titles, palette, bitmap)
//                    .build();
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace lumo::test {

using ByteVec = std::vector<std::uint8_t>;

// A file name table for `files` (slash-separated paths with their file ids),
// as the cartridge and NARC archives store it. Files of one folder must have
// consecutive ids, in the order given. Folders are numbered breadth first,
// root 0xF000.
ByteVec build_fnt(const std::vector<std::pair<std::string, std::uint16_t>>& files);

// File ids for `paths` as a cartridge numbers them: folder by folder (breadth
// first, in order of first appearance), files in the order given, from `first`.
std::vector<std::uint16_t> fnt_ids(const std::vector<std::string>& paths, std::uint16_t first);

class RomWriter {
 public:
  struct OverlayRow {
    std::uint32_t id = 0;
    std::uint32_t ram_addr = 0;
    std::uint32_t ram_size = 0;
    std::uint32_t bss_size = 0;
    std::uint32_t sinit_start = 0;
    std::uint32_t sinit_end = 0;
    // The last word as stored: bits 0-23 compressed size, bit 24 the flag.
    std::uint32_t last_word = 0;
  };

  RomWriter& title(std::string v) {
    title_ = std::move(v);
    return *this;
  }
  RomWriter& game_code(std::string v) {
    game_code_ = std::move(v);
    return *this;
  }
  RomWriter& maker_code(std::string v) {
    maker_code_ = std::move(v);
    return *this;
  }
  RomWriter& rom_version(std::uint8_t v) {
    rom_version_ = v;
    return *this;
  }
  RomWriter& arm9_ram(std::uint32_t v) {
    arm9_ram_ = v;
    return *this;
  }
  RomWriter& arm9_entry(std::uint32_t v) {
    arm9_entry_ = v;
    return *this;
  }
  RomWriter& arm7_ram(std::uint32_t v) {
    arm7_ram_ = v;
    return *this;
  }
  RomWriter& arm7_entry(std::uint32_t v) {
    arm7_entry_ = v;
    return *this;
  }
  // The ARM9 executable as stored. With a parameter offset, the module
  // parameters' marker and that offset follow the executable in the image.
  RomWriter& arm9(ByteVec stored, std::optional<std::uint32_t> module_params_offset = std::nullopt);
  RomWriter& arm7(ByteVec code) {
    arm7_ = std::move(code);
    return *this;
  }
  // An overlay and its file; the file id is given by the writer (overlay
  // files come first, ARM9 before ARM7).
  RomWriter& overlay9(OverlayRow row, ByteVec file);
  RomWriter& overlay7(OverlayRow row, ByteVec file);
  // A NitroFS file, "dir/sub/name.bin"; folders are made as needed.
  RomWriter& file(std::string path, ByteVec data);
  // The NitroFS files added so far, in order, for a pass that rewrites some of them.
  std::vector<std::pair<std::string, ByteVec>>& added_files() { return files_; }
  // Banner: six UTF-8 titles (ja, en, fr, de, it, es), 16 colours, 512 bytes of 4-bit tiles.
  RomWriter& banner(std::array<std::string, 6> titles, std::array<std::uint16_t, 16> palette, ByteVec bitmap);
  // Keeps the header checksum wrong (it is right by default).
  RomWriter& bad_header_crc() {
    bad_crc_ = true;
    return *this;
  }

  // Lets a path be both a file and a folder ("a/b" beside "a/b/c"), which no
  // file system can extract; build() refuses such an image by default.
  RomWriter& file_and_folder_clash() {
    clash_ = true;
    return *this;
  }

  ByteVec build() const;

  // `image` with the header word at `offset` set to `value` and the header
  // checksum made right again: an image whose header points elsewhere.
  static ByteVec with_header_word(ByteVec image, std::size_t offset, std::uint32_t value);

 private:
  struct Over {
    OverlayRow row;
    ByteVec file;
  };
  std::string title_ = "LUMOTEST";
  std::string game_code_ = "TEST";
  std::string maker_code_ = "01";
  std::uint8_t rom_version_ = 0;
  std::uint32_t arm9_ram_ = 0x02000000, arm9_entry_ = 0x02000800;
  std::uint32_t arm7_ram_ = 0x02380000, arm7_entry_ = 0x02380000;
  ByteVec arm9_ = ByteVec(64, 0xA9);
  std::optional<std::uint32_t> params_offset_;
  ByteVec arm7_ = ByteVec(32, 0xA7);
  std::vector<Over> overlays9_, overlays7_;
  std::vector<std::pair<std::string, ByteVec>> files_;
  std::optional<std::array<std::string, 6>> titles_;
  std::array<std::uint16_t, 16> palette_{};
  ByteVec bitmap_;
  bool bad_crc_ = false;
  bool clash_ = false;
};

class NarcWriter {
 public:
  // A named member; names of one folder must be consecutive members.
  NarcWriter& file(std::string name, ByteVec data);
  // A member without a name.
  NarcWriter& file(ByteVec data);
  ByteVec build() const;

 private:
  std::vector<std::pair<std::optional<std::string>, ByteVec>> files_;
};

// GPC2: the entry table and the name block are stored behind the maker's
// header with method 0 (plain); members are stored as given.
class Gpc2Writer {
 public:
  Gpc2Writer& file(std::string name, ByteVec data);
  ByteVec build() const;

 private:
  std::vector<std::pair<std::string, ByteVec>> files_;
};

class Gpc1Writer {
 public:
  Gpc1Writer& file(std::string name, ByteVec data, std::uint32_t hash = 0);
  ByteVec build() const;

 private:
  struct Entry {
    std::string name;
    ByteVec data;
    std::uint32_t hash;
  };
  std::vector<Entry> files_;
};

// The maker's header in front of `payload` with `method` and a declared size.
ByteVec corvan_header(std::uint32_t method, std::uint32_t size, const ByteVec& payload);

}  // namespace lumo::test
