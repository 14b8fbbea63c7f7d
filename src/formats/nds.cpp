/*
 * Reads a cartridge image: header, executables, overlays, file table, names and banner. Rom::parse
 * needs a readable header first, and the Rom methods then find their data through the offsets
 * stored in it, checking them when used rather than at parse time. Lookups by file id share
 * fat_entry. arm9 and overlay_file return bytes of their own, while arm7 and file return views.
 * The fnt functions know nothing of the image: they work on a table handed to them, with offsets
 * counted from that table's start.
 */
#include "formats/nds.hpp"

#include "core/try.hpp"
#include "core/utf8.hpp"
#include "formats/compression/blz.hpp"

namespace lumo::formats {
namespace {

constexpr std::uint32_t MODULE_PARAMS_MARKER = 0xDEC00621;
// RomHeader::parse checks this size once, which covers its fixed-offset reads; the highest is the
// byte at 0x15F.
constexpr std::uint64_t HEADER_SIZE = 512;
constexpr std::uint64_t BANNER_SIZE = 0x840;
constexpr std::uint32_t FNT_MAX_DEPTH = 32;

// Bytes decoded as UTF-8, trailing NULs removed (NULs inside stay).
std::string text_field(Bytes image, std::size_t offset, std::size_t len) {
  std::string s = core::utf8_lossy(image.subspan(offset, len));
  while (!s.empty() && s.back() == '\0') s.pop_back();
  return s;
}

// Little-endian read without a bounds check: the caller must already know that offset + 4 fits in
// d. Code that takes an offset from the image uses read_u32 instead, which can fail.
std::uint32_t u32_at(Bytes d, std::size_t offset) {
  return static_cast<std::uint32_t>(d[offset]) | (static_cast<std::uint32_t>(d[offset + 1]) << 8) |
         (static_cast<std::uint32_t>(d[offset + 2]) << 16) | (static_cast<std::uint32_t>(d[offset + 3]) << 24);
}

// UTF-16LE code units up to the first U+0000; an unpaired surrogate is U+FFFD.
std::string utf16le_until_nul(Bytes d) {
  std::string out;
  const std::size_t units = d.size() / 2;
  for (std::size_t i = 0; i < units; ++i) {
    const std::uint32_t u = d[2 * i] | (static_cast<std::uint32_t>(d[2 * i + 1]) << 8);
    if (u == 0) break;
    if (u >= 0xD800 && u <= 0xDBFF && i + 1 < units) {
      const std::uint32_t lo = d[2 * i + 2] | (static_cast<std::uint32_t>(d[2 * i + 3]) << 8);
      if (lo >= 0xDC00 && lo <= 0xDFFF) {
        // Each half of the pair carries 10 bits. For D83D DE00 this gives 0x10000 + 0xF400 + 0x200
        // = 0x1F600. The extra ++i steps over the low half, which would otherwise come out as
        // U+FFFD.
        core::append_utf8(out, 0x10000 + ((u - 0xD800) << 10) + (lo - 0xDC00));
        ++i;
        continue;
      }
    }
    core::append_utf8(out, (u >= 0xD800 && u <= 0xDFFF) ? 0xFFFD : u);
  }
  return out;
}

// Repeats the top three bits in the low ones so that the full range is reached: 0 stays 0, 16
// gives 132 and 31 gives 255. A plain shift would stop at 248.
std::uint8_t widen5(std::uint32_t v) { return static_cast<std::uint8_t>((v << 3) | (v >> 2)); }

}  // namespace

std::uint16_t crc16_modbus(Bytes data) {
  std::uint16_t crc = 0xFFFF;
  for (const std::uint8_t b : data) {
    crc ^= b;
    // Bits go through from the least significant end, so 0xA001 is the polynomial 0x8005 with its
    // bits reversed. Empty data returns the start value 0xFFFF.
    for (int i = 0; i < 8; ++i) crc = (crc & 1) != 0 ? static_cast<std::uint16_t>((crc >> 1) ^ 0xA001) : crc >> 1;
  }
  return crc;
}

Read<RomHeader> RomHeader::parse(Bytes image) {
  if (image.size() < HEADER_SIZE) return out_of_bounds(0, HEADER_SIZE, image.size());
  RomHeader h;
  h.title = text_field(image, 0x000, 12);
  h.game_code = text_field(image, 0x00C, 4);
  h.maker_code = text_field(image, 0x010, 2);
  h.rom_version = image[0x01E];
  h.arm9_offset = u32_at(image, 0x020);
  h.arm9_entry = u32_at(image, 0x024);
  h.arm9_ram = u32_at(image, 0x028);
  h.arm9_size = u32_at(image, 0x02C);
  h.arm7_offset = u32_at(image, 0x030);
  h.arm7_entry = u32_at(image, 0x034);
  h.arm7_ram = u32_at(image, 0x038);
  h.arm7_size = u32_at(image, 0x03C);
  h.fnt_offset = u32_at(image, 0x040);
  h.fnt_size = u32_at(image, 0x044);
  h.fat_offset = u32_at(image, 0x048);
  h.fat_size = u32_at(image, 0x04C);
  h.ovt9_offset = u32_at(image, 0x050);
  h.ovt9_size = u32_at(image, 0x054);
  h.ovt7_offset = u32_at(image, 0x058);
  h.ovt7_size = u32_at(image, 0x05C);
  h.banner_offset = u32_at(image, 0x068);
  h.arm9_autoload_cb = u32_at(image, 0x070);
  h.arm7_autoload_cb = u32_at(image, 0x074);
  h.used_rom_size = u32_at(image, 0x080);
  h.header_crc = static_cast<std::uint16_t>(image[0x15E] | (image[0x15F] << 8));
  // The sum covers the bytes before the stored value itself. A mismatch is recorded in the flag
  // and does not fail the parse.
  h.header_crc_ok = crc16_modbus(image.first(0x15E)) == h.header_crc;
  return h;
}

Read<Rom> Rom::parse(Bytes image) {
  LUMO_TRY_ASSIGN(auto header, RomHeader::parse(image));
  return Rom(std::move(header), image);
}

// The parameter block's offset inside the executable when the marker follows
// it. The marker position is computed in 64 bits, so no header wraps it.
Read<std::optional<std::uint32_t>> Rom::module_params_offset() const {
  const std::uint64_t marker = std::uint64_t{header_.arm9_offset} + header_.arm9_size;
  LUMO_TRY_ASSIGN(const auto word, read_u32(image_, marker));
  // A missing marker is a normal result, given as an empty optional; an error means that the words
  // could not be read from the image.
  if (word != MODULE_PARAMS_MARKER) return std::optional<std::uint32_t>{};
  LUMO_TRY_ASSIGN(const auto offset, read_u32(image_, marker + 4));
  return std::optional<std::uint32_t>{offset};
}

namespace {

// The seven parameter words at `p` inside `exe`.
Read<ModuleParams> read_params(Bytes exe, std::uint32_t p) {
  std::uint32_t w[7];
  // The block must lie inside the executable, not just inside the image, because p is relative to
  // exe.
  for (std::uint32_t k = 0; k < 7; ++k) {
    LUMO_TRY_ASSIGN(w[k], read_u32(exe, std::uint64_t{p} + 4 * k));
  }
  return ModuleParams{p, w[0], w[1], w[2], w[3], w[4], w[5], w[6]};
}

}  // namespace

Read<std::optional<ModuleParams>> Rom::module_params() const {
  LUMO_TRY_ASSIGN(const auto p, module_params_offset());
  if (!p) return std::optional<ModuleParams>{};
  LUMO_TRY_ASSIGN(const auto exe, read_bytes(image_, header_.arm9_offset, header_.arm9_size));
  LUMO_TRY_ASSIGN(auto params, read_params(exe, *p));
  return std::optional<ModuleParams>{params};
}

Read<std::vector<std::uint8_t>> Rom::arm9() const {
  LUMO_TRY_ASSIGN(const auto exe, read_bytes(image_, header_.arm9_offset, header_.arm9_size));
  LUMO_TRY_ASSIGN(const auto p, module_params_offset());
  if (!p) return std::vector<std::uint8_t>(exe.begin(), exe.end());
  LUMO_TRY_ASSIGN(const auto params, read_params(exe, *p));
  // A zero end address marks an executable stored uncompressed, so it is copied as it is.
  if (params.compressed_static_end == 0) return std::vector<std::uint8_t>(exe.begin(), exe.end());
  // A compressed end below the load address wraps to a huge zone and is refused.
  const std::uint32_t zone = params.compressed_static_end - header_.arm9_ram;
  // zone turns a RAM address into a length from the start of the executable: an end of 0x02050000
  // with a load address of 0x02000000 gives 0x50000. This check must precede first(zone) and the
  // tail copy below, which both rely on zone staying within exe.
  if (zone > header_.arm9_size) return invalid("ARM9 : fin de zone compressée {:#x} au-delà du binaire", zone);
  LUMO_TRY_ASSIGN(auto out, blz::decompress(exe.first(zone)));
  // Bytes after the compressed zone are stored plain and follow the decompressed part unchanged.
  out.insert(out.end(), exe.begin() + zone, exe.end());
  // The result no longer claims to be compressed.
  const std::size_t at = std::size_t{*p} + 0x14;
  // read_params bounded this offset against the packed executable; the output has another size, so
  // it is tested again before writing.
  if (at + 4 <= out.size()) {
    for (std::size_t i = 0; i < 4; ++i) out[at + i] = 0;
  }
  return out;
}

Read<Bytes> Rom::arm7() const { return read_bytes(image_, header_.arm7_offset, header_.arm7_size); }

Read<std::vector<Overlay>> Rom::overlays(std::uint32_t offset, std::uint32_t size) const {
  LUMO_TRY_ASSIGN(const auto table, read_bytes(image_, offset, size));
  std::vector<Overlay> out;
  out.reserve(table.size() / 32);
  // Rows are 32 bytes, and a shorter tail is ignored: a table of 70 bytes gives two overlays.
  for (std::size_t row = 0; row + 32 <= table.size(); row += 32) {
    Overlay o;
    o.id = u32_at(table, row + 0);
    o.ram_addr = u32_at(table, row + 4);
    o.ram_size = u32_at(table, row + 8);
    o.bss_size = u32_at(table, row + 12);
    o.sinit_start = u32_at(table, row + 16);
    o.sinit_end = u32_at(table, row + 20);
    o.file_id = u32_at(table, row + 24);
    const std::uint32_t last = u32_at(table, row + 28);
    // The last word holds two values, the size in the low 24 bits and the compression flag in bit
    // 24: 0x01001234 is a compressed overlay of 0x1234 bytes.
    o.compressed_size = last & 0x00FFFFFF;
    o.compressed = (last & 0x01000000) != 0;
    out.push_back(o);
  }
  return out;
}

Read<std::vector<Overlay>> Rom::overlays9() const { return overlays(header_.ovt9_offset, header_.ovt9_size); }
Read<std::vector<Overlay>> Rom::overlays7() const { return overlays(header_.ovt7_offset, header_.ovt7_size); }

Read<std::vector<std::uint8_t>> Rom::overlay_file(const Overlay& overlay) const {
  LUMO_TRY_ASSIGN(const auto data, file(overlay.file_id));
  if (!overlay.compressed) return std::vector<std::uint8_t>(data.begin(), data.end());
  if (data.size() < overlay.compressed_size) return out_of_bounds(0, overlay.compressed_size, data.size());
  // File bytes past compressed_size are left out of the result, unlike in arm9, which keeps its
  // tail.
  return blz::decompress(data.first(overlay.compressed_size));
}

Read<std::pair<std::uint32_t, std::uint32_t>> Rom::fat_entry(std::uint32_t id) const {
  const std::uint64_t row = std::uint64_t{id} * 8;
  // Refuses ids beyond the table even where the image has bytes to read there: a table of 16 bytes
  // holds ids 0 and 1, and id 2 gives row 16.
  if (row >= header_.fat_size) return invalid("fichier {} absent de la FAT", id);
  const std::uint64_t at = std::uint64_t{header_.fat_offset} + row;
  LUMO_TRY_ASSIGN(const auto start, read_u32(image_, at));
  LUMO_TRY_ASSIGN(const auto end, read_u32(image_, at + 4));
  return std::pair{start, end};
}

Read<Bytes> Rom::file(std::uint32_t id) const {
  LUMO_TRY_ASSIGN(const auto entry, fat_entry(id));
  const auto [start, end] = entry;
  // Both tests come before subspan, which does no checking of its own: start <= end <= image size
  // makes the range valid and keeps end - start from wrapping. Equal bounds give an empty file.
  if (end < start) return invalid("fichier {} de taille négative", id);
  if (end > image_.size()) return out_of_bounds(start, end - start, image_.size());
  return image_.subspan(start, end - start);
}

Read<std::vector<RomFile>> Rom::file_names() const {
  LUMO_TRY_ASSIGN(const auto table, read_bytes(image_, header_.fnt_offset, header_.fnt_size));
  LUMO_TRY_ASSIGN(const auto names, fnt::parse(table));
  std::vector<RomFile> out;
  out.reserve(names.size());
  // The result keeps the order in which the name table is walked, not id order. One bad entry
  // fails the whole call.
  for (const auto& [path, id] : names) {
    LUMO_TRY_ASSIGN(const auto entry, fat_entry(id));
    const auto [start, end] = entry;
    // Every listed file must be a readable range of the image, so that the
    // callers can take its bytes without a second check.
    if (end < start) return invalid("fichier {} de taille négative", id);
    if (end > image_.size()) {
      return invalid("NDS : fichier {} ({}) hors de l'image : {:#x} à {:#x}, taille {:#x}", id,
                     core::escaped_text(path), start, end, image_.size());
    }
    out.push_back(RomFile{path, id, start, end});
  }
  return out;
}

Read<std::optional<Banner>> Rom::banner() const {
  // Offset zero means that the cartridge has no banner, which is not an error.
  if (header_.banner_offset == 0) return std::optional<Banner>{};
  LUMO_TRY_ASSIGN(const auto b, read_bytes(image_, header_.banner_offset, BANNER_SIZE));
  Banner banner;
  static constexpr const char* CODES[6] = {"ja", "en", "fr", "de", "it", "es"};
  for (std::size_t i = 0; i < 6; ++i) {
    // Each title has a slot of 0x100 bytes, or 128 code units, and the sixth ends at 0x840,
    // exactly BANNER_SIZE. A title that fills its slot needs no terminator.
    banner.titles.emplace_back(CODES[i], utf16le_until_nul(b.subspan(0x240 + 0x100 * i, 0x100)));
  }
  std::array<std::array<std::uint8_t, 4>, 16> palette{};
  for (std::size_t c = 0; c < 16; ++c) {
    const std::uint32_t v = b[0x220 + 2 * c] | (static_cast<std::uint32_t>(b[0x221 + 2 * c]) << 8);
    // Three 5-bit fields, lowest first, become three bytes, then alpha. Colour 0 is transparent
    // whatever its value.
    palette[c] = {widen5(v & 0x1F), widen5((v >> 5) & 0x1F), widen5((v >> 10) & 0x1F),
                  static_cast<std::uint8_t>(c == 0 ? 0 : 0xFF)};
  }
  for (std::size_t tile = 0; tile < 16; ++tile) {
    for (std::size_t j = 0; j < 64; ++j) {
      const std::uint8_t byte = b[0x20 + 32 * tile + j / 2];
      // Two pixels share a byte, with the left one in the low four bits.
      const std::size_t index = (j % 2 == 0) ? (byte & 0x0F) : (byte >> 4);
      // The icon is 4 by 4 tiles of 8 by 8 pixels, stored tile after tile. Tile 5 with j = 10
      // lands at x = 8 + 2 = 10 and y = 8 + 1 = 9, so its four bytes start at (9 * 32 + 10) * 4 =
      // 1192.
      const std::size_t x = 8 * (tile % 4) + j % 8;
      const std::size_t y = 8 * (tile / 4) + j / 8;
      for (std::size_t k = 0; k < 4; ++k) banner.icon[(y * 32 + x) * 4 + k] = palette[index][k];
    }
  }
  return std::optional<Banner>{std::move(banner)};
}

namespace fnt {

Read<std::vector<std::pair<std::string, std::uint16_t>>> parse(Bytes table) {
  std::vector<std::pair<std::string, std::uint16_t>> out;
  std::vector<bool> visited(0x1000, false);
  // 0xF000 is the root directory. Directory ids keep their number in the low 12 bits, hence the
  // 0x1000 flags.
  LUMO_TRY(walk(table, 0xF000, "", out, 0, visited));
  return out;
}

Read<void> walk(Bytes table, std::uint16_t id, const std::string& prefix,
                std::vector<std::pair<std::string, std::uint16_t>>& out, std::uint32_t depth,
                std::vector<bool>& visited) {
  // The root is at depth 0, so 32 nested levels pass and the next is refused, which bounds the
  // recursion.
  if (depth > FNT_MAX_DEPTH) return invalid("FNT : arborescence trop profonde (boucle ?)");
  const std::size_t number = id & 0x0FFF;
  // A directory reached twice would be listed twice, and a table whose entries
  // lead back to one directory many times over grows exponentially.
  if (visited.size() <= number) visited.resize(0x1000, false);
  if (visited[number]) return invalid("FNT : répertoire {:#x} atteint deux fois (boucle ?)", id);
  // Marked before the entries are read, so that a directory listing itself is caught on the first
  // recursive call. The flags are shared by the whole walk and never cleared, so two parents
  // cannot list the same directory either.
  visited[number] = true;

  const std::uint64_t entry = std::uint64_t{number} * 8;
  LUMO_TRY_ASSIGN(std::uint64_t d, read_u32(table, entry));
  // The directory's row gives where its entries start and the id of its first file; later files
  // carry no id and are numbered in sequence.
  LUMO_TRY_ASSIGN(std::uint16_t file_id, read_u16(table, entry + 4));
  for (;;) {
    LUMO_TRY_ASSIGN(const auto type, read_u8(table, d));
    if (type == 0) return {};
    // Bit 7 tells a directory from a file and the low seven bits give the name length. 0x83 is a
    // directory with a 3-byte name followed by its u16 id, 6 bytes in total.
    const std::uint64_t n = type & 0x7F;
    LUMO_TRY_ASSIGN(const auto name_bytes, read_bytes(table, d + 1, n));
    const std::string name = core::utf8_lossy(name_bytes);
    if ((type & 0x80) != 0) {
      LUMO_TRY_ASSIGN(const auto sub, read_u16(table, d + 1 + n));
      // The subdirectory is listed in full before the next entry here. Its files number themselves
      // from their own row, so file_id is untouched.
      LUMO_TRY(walk(table, sub, prefix + name + "/", out, depth + 1, visited));
      d += 1 + n + 2;
    } else {
      out.emplace_back(prefix + name, file_id);
      file_id = static_cast<std::uint16_t>(file_id + 1);
      d += 1 + n;
    }
  }
}

}  // namespace fnt

}  // namespace lumo::formats
