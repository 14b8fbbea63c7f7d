/*
 * Builds cartridge images and the NARC, GPC1 and GPC2 archives in memory from parts gathered by
 * chained calls. Each build() lays out its sections in order and patches positions and sizes into
 * space reserved earlier, once they are known. The cartridge and NARC writers share build_fnt()
 * for the name table; fnt_ids() numbers the cartridge's files so that this table can express them.
 * The build() methods are const, so a writer can be extended and built again.
 */
#include "support/rom_writer.hpp"

#include <algorithm>
#include <map>
#include <set>
#include <stdexcept>

#include "formats/crc32.hpp"
#include "formats/gpc.hpp"
#include "formats/nds.hpp"
#include "support/byte_writer.hpp"

namespace lumo::test {
namespace {

// A folder while the name table is being built. The folders live in one list and refer to each
// other by index, which stays valid when the list grows.
struct Dir {
  std::string name;
  std::vector<std::size_t> subdirs;  // indices into the folder list
  // Each file's own name, without its folders, and its id.
  std::vector<std::pair<std::string, std::uint16_t>> files;
  // Entries in the order they first appear: (is_dir, index into subdirs/files).
  std::vector<std::pair<bool, std::size_t>> order;
};

// Splits "a/b/c" into its components, keeping empty ones.
std::vector<std::string> split(const std::string& path) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  for (;;) {
    const auto slash = path.find('/', start);
    if (slash == std::string::npos) {
      // The last part is added even when empty, so the result has at least one element and
      // build_fnt() can take back() of it.
      parts.push_back(path.substr(start));
      return parts;
    }
    parts.push_back(path.substr(start, slash - start));
    start = slash + 1;
  }
}

// Decodes UTF-8 and writes UTF-16 units into a field of exactly 0x100 bytes, padded with zeros.
// The field holds 128 units; a title of that full length has no zero after it.
void utf16_title(ByteWriter& w, const std::string& utf8) {
  ByteWriter t;
  for (std::size_t i = 0; i < utf8.size();) {
    const auto c = static_cast<std::uint8_t>(utf8[i]);
    std::uint32_t cp = c;
    std::size_t n = 1;
    if (c >= 0xF0) {
      cp = c & 0x07u;
      n = 4;
    } else if (c >= 0xE0) {
      cp = c & 0x0Fu;
      n = 3;
    } else if (c >= 0xC0) {
      cp = c & 0x1Fu;
      n = 2;
    }
    // The second condition stops at the end of the string when a sequence is cut short.
    for (std::size_t k = 1; k < n && i + k < utf8.size(); ++k)
      cp = (cp << 6) | (static_cast<std::uint8_t>(utf8[i + k]) & 0x3Fu);
    i += n;
    // Code points past 0xFFFF become a surrogate pair: U+1F600 leaves 0xF600, which gives 0xD83D
    // and 0xDE00.
    if (cp >= 0x10000) {
      t.u16(static_cast<std::uint16_t>(0xD800 + ((cp - 0x10000) >> 10)));
      t.u16(static_cast<std::uint16_t>(0xDC00 + ((cp - 0x10000) & 0x3FF)));
    } else {
      t.u16(static_cast<std::uint16_t>(cp));
    }
  }
  auto bytes = t.take();
  if (bytes.size() > 0x100) throw std::invalid_argument("banner title too long");
  bytes.resize(0x100, 0);
  w.bytes(bytes);
}

}  // namespace

// Gathers the folders from the paths, numbers them, then writes a main table of 8-byte rows
// followed by one list of names per folder. For "a.bin" with id 0 and "d/b.bin" with id 1 the main
// table is 16 bytes, the root's list 6 + 4 + 1 = 11, and the list of "d" starts at 27.
ByteVec build_fnt(const std::vector<std::pair<std::string, std::uint16_t>>& files) {
  // The root is there from the start at index 0, so an empty file list still yields a valid table
  // with one row.
  std::vector<Dir> dirs(1);
  // Keyed by parent and name, so that "a/x" and "b/x" are two folders.
  std::map<std::pair<std::size_t, std::string>, std::size_t> by_name;
  for (const auto& [path, id] : files) {
    auto parts = split(path);
    std::size_t at = 0;
    for (std::size_t k = 0; k + 1 < parts.size(); ++k) {
      const auto key = std::pair{at, parts[k]};
      auto it = by_name.find(key);
      if (it == by_name.end()) {
        dirs.push_back(Dir{parts[k], {}, {}, {}});
        const std::size_t made = dirs.size() - 1;
        // Records the index that the next line's entry will get, so it has to come before that
        // push.
        dirs[at].order.emplace_back(true, dirs[at].subdirs.size());
        dirs[at].subdirs.push_back(made);
        it = by_name.emplace(key, made).first;
      }
      at = it->second;
    }
    auto& dir = dirs[at];
    // The table stores only the first id of a folder, and a reader counts up from it. Ids 5 and 6
    // can be expressed, 5 and 7 cannot.
    if (!dir.files.empty() && dir.files.back().second + 1 != id) {
      throw std::invalid_argument("build_fnt: files of one folder need consecutive ids: " + path);
    }
    dir.order.emplace_back(false, dir.files.size());
    dir.files.emplace_back(parts.back(), id);
  }
  // Number the folders breadth first so that ids follow the table's order.
  std::vector<std::size_t> bfs{0};
  // The list grows while it is walked, so the loop goes by index and checks the size anew each
  // time.
  for (std::size_t i = 0; i < bfs.size(); ++i) {
    for (const auto s : dirs[bfs[i]].subdirs) bfs.push_back(s);
  }
  std::vector<std::uint16_t> number(dirs.size());
  // Maps a folder's index in dirs to its number in the table. The two differ when a nested folder
  // is met before a later one nearer the root.
  for (std::size_t i = 0; i < bfs.size(); ++i) number[bfs[i]] = static_cast<std::uint16_t>(i);

  ByteWriter main;
  ByteWriter subs;
  const std::size_t main_size = 8 * dirs.size();
  std::vector<std::size_t> parent(dirs.size(), 0);
  for (std::size_t d = 0; d < dirs.size(); ++d) {
    for (const auto s : dirs[d].subdirs) parent[s] = d;
  }
  for (const auto d : bfs) {
    const auto& dir = dirs[d];
    const std::uint16_t first = dir.files.empty() ? 0 : dir.files.front().second;
    // Positions count from the start of the whole table, so the lists begin after the main rows. A
    // folder without files gets 0 as its first id.
    main.u32(static_cast<std::uint32_t>(main_size + subs.size())).u16(first);
    // The root has no parent and carries the number of folders there instead.
    main.u16(d == 0 ? static_cast<std::uint16_t>(dirs.size()) : static_cast<std::uint16_t>(0xF000 + number[parent[d]]));
    for (const auto& [is_dir, index] : dir.order) {
      if (is_dir) {
        const auto& sub = dirs[dir.subdirs[index]];
        // The high bit tells a folder from a file, which leaves seven bits for the name's length.
        // A folder's name is followed by its number; a file's id is implied by its place among the
        // files.
        subs.u8(static_cast<std::uint8_t>(0x80 | sub.name.size())).tag(sub.name);
        subs.u16(static_cast<std::uint16_t>(0xF000 + number[dir.subdirs[index]]));
      } else {
        const auto& name = dir.files[index].first;
        subs.u8(static_cast<std::uint8_t>(name.size())).tag(name);
      }
    }
    // A zero length ends the folder's list.
    subs.u8(0);
  }
  ByteVec out = main.take();
  const auto tail = subs.take();
  out.insert(out.end(), tail.begin(), tail.end());
  return out;
}

// Hands out ids folder by folder in the order build_fnt() numbers them, so each folder's files get
// consecutive ids wherever they stand in the input. With first = 3, the paths "d/x", "a", "d/y"
// get 4, 3, 5: the root's file comes first, then those of "d".
std::vector<std::uint16_t> fnt_ids(const std::vector<std::string>& paths, std::uint16_t first) {
  // Folder of each path, and the folders in breadth-first order of appearance.
  std::map<std::string, std::vector<std::string>> children;
  std::map<std::string, std::vector<std::size_t>> files_in;
  std::map<std::string, bool> known{{"", true}};
  for (std::size_t i = 0; i < paths.size(); ++i) {
    const auto parts = split(paths[i]);
    std::string folder;
    for (std::size_t k = 0; k + 1 < parts.size(); ++k) {
      std::string next = folder + parts[k] + "/";
      // Looking up a new folder inserts it as false, so each one joins its parent's children once,
      // at its first appearance.
      if (!known[next]) {
        known[next] = true;
        children[folder].push_back(next);
      }
      folder = next;
    }
    files_in[folder].push_back(i);
  }
  std::vector<std::string> bfs{""};
  for (std::size_t i = 0; i < bfs.size(); ++i) {
    for (const auto& c : children[bfs[i]]) bfs.push_back(c);
  }
  std::vector<std::uint16_t> ids(paths.size());
  auto next = first;
  for (const auto& folder : bfs) {
    for (const auto i : files_in[folder]) ids[i] = next++;
  }
  return ids;
}

// The optional offset makes build() write a trailer behind the code.
RomWriter& RomWriter::arm9(ByteVec stored, std::optional<std::uint32_t> module_params_offset) {
  arm9_ = std::move(stored);
  params_offset_ = module_params_offset;
  return *this;
}

RomWriter& RomWriter::overlay9(OverlayRow row, ByteVec file) {
  overlays9_.push_back({row, std::move(file)});
  return *this;
}

RomWriter& RomWriter::overlay7(OverlayRow row, ByteVec file) {
  overlays7_.push_back({row, std::move(file)});
  return *this;
}

RomWriter& RomWriter::file(std::string path, ByteVec data) {
  files_.emplace_back(std::move(path), std::move(data));
  return *this;
}

// Setting the titles is what makes build() include a banner at all.
RomWriter& RomWriter::banner(std::array<std::string, 6> titles, std::array<std::uint16_t, 16> palette, ByteVec bitmap) {
  if (bitmap.size() != 512) throw std::invalid_argument("banner bitmap must be 512 bytes");
  titles_ = std::move(titles);
  palette_ = palette;
  bitmap_ = std::move(bitmap);
  return *this;
}

// Writes the header space first and fills in its fields as the sections find their places. File
// contents come last, after the table that points at them.
ByteVec RomWriter::build() const {
  if (!clash_) {
    std::set<std::string> folders;
    for (const auto& [path, data] : files_) {
      // Collects each leading folder of a path: "a/b/c" gives "a" and "a/b", so a file named "a"
      // is then refused. With clash_ set the check is skipped and such an image can be built.
      for (auto slash = path.find('/'); slash != std::string::npos; slash = path.find('/', slash + 1))
        folders.insert(path.substr(0, slash));
    }
    for (const auto& [path, data] : files_) {
      if (folders.contains(path)) throw std::invalid_argument("RomWriter: " + path + " is both a file and a folder");
    }
  }
  ByteWriter w;
  w.fill(0x200);
  auto text = [&](std::size_t at, const std::string& s, std::size_t len) {
    // Longer text is cut to the field; shorter text leaves the rest of it untouched.
    for (std::size_t i = 0; i < len && i < s.size(); ++i) w.data()[at + i] = static_cast<std::uint8_t>(s[i]);
  };
  text(0x000, title_, 12);
  text(0x00C, game_code_, 4);
  text(0x010, maker_code_, 2);
  w.patch_u8(0x01E, rom_version_);

  // File ids: ARM9 overlays, ARM7 overlays, then the named files.
  std::vector<const ByteVec*> fat_files;
  for (const auto& o : overlays9_) fat_files.push_back(&o.file);
  for (const auto& o : overlays7_) fat_files.push_back(&o.file);
  const auto first_named = static_cast<std::uint16_t>(fat_files.size());
  std::vector<std::string> paths;
  for (const auto& f : files_) paths.push_back(f.first);
  const auto ids = fnt_ids(paths, first_named);
  std::vector<std::pair<std::string, std::uint16_t>> names;
  // The new slots start as null pointers. The ids run from first_named without gaps or repeats, so
  // the loop fills each one.
  fat_files.resize(first_named + files_.size());
  for (std::size_t i = 0; i < files_.size(); ++i) {
    names.emplace_back(files_[i].first, ids[i]);
    fat_files[ids[i]] = &files_[i].second;
  }

  w.align(4);
  w.patch_u32(0x020, static_cast<std::uint32_t>(w.size()));
  w.patch_u32(0x024, arm9_entry_);
  w.patch_u32(0x028, arm9_ram_);
  w.patch_u32(0x02C, static_cast<std::uint32_t>(arm9_.size()));
  w.bytes(arm9_);
  // These 12 bytes come after the size field was set from arm9_ alone, so the header's size does
  // not count them.
  if (params_offset_) w.u32(0xDEC00621).u32(*params_offset_).u32(0);

  // Writes 32 bytes for each overlay and puts the table's position and length into two
  // neighbouring header words. The file id is first_id plus the row's place, which has to match
  // the order in which fat_files was filled above.
  auto overlay_table = [&](const std::vector<Over>& list, std::uint16_t first_id, std::size_t at_offset) {
    w.align(4);
    w.patch_u32(at_offset, static_cast<std::uint32_t>(w.size()));
    w.patch_u32(at_offset + 4, static_cast<std::uint32_t>(32 * list.size()));
    for (std::size_t i = 0; i < list.size(); ++i) {
      const auto& r = list[i].row;
      w.u32(r.id).u32(r.ram_addr).u32(r.ram_size).u32(r.bss_size).u32(r.sinit_start).u32(r.sinit_end);
      w.u32(static_cast<std::uint32_t>(first_id + i)).u32(r.last_word);
    }
  };
  overlay_table(overlays9_, 0, 0x050);

  w.align(4);
  w.patch_u32(0x030, static_cast<std::uint32_t>(w.size()));
  w.patch_u32(0x034, arm7_entry_);
  w.patch_u32(0x038, arm7_ram_);
  w.patch_u32(0x03C, static_cast<std::uint32_t>(arm7_.size()));
  w.bytes(arm7_);
  // The ARM7 overlays' file ids follow those of the ARM9 overlays.
  overlay_table(overlays7_, static_cast<std::uint16_t>(overlays9_.size()), 0x058);

  const auto fnt = names.empty() ? build_fnt({}) : build_fnt(names);
  w.align(4);
  w.patch_u32(0x040, static_cast<std::uint32_t>(w.size()));
  w.patch_u32(0x044, static_cast<std::uint32_t>(fnt.size()));
  w.bytes(fnt);
  // An empty root still needs its first file id to be the first named id.
  if (names.empty()) w.patch_u16(w.size() - fnt.size() + 4, first_named);

  w.align(4);
  const std::size_t fat_at = w.size();
  w.patch_u32(0x048, static_cast<std::uint32_t>(fat_at));
  w.patch_u32(0x04C, static_cast<std::uint32_t>(8 * fat_files.size()));
  // Reserves a start and an end word for each file; they are patched once the contents are placed
  // below.
  w.fill(8 * fat_files.size());

  if (titles_) {
    w.align(4);
    w.patch_u32(0x068, static_cast<std::uint32_t>(w.size()));
    const std::size_t start = w.size();
    // The banner's parts are 0x20 bytes of head, 0x200 of bitmap, 0x20 of palette and six titles
    // of 0x100, which add up to 0x840.
    w.u16(1).fill(0x1E);
    w.bytes(bitmap_);
    for (const auto c : palette_) w.u16(c);
    for (const auto& t : *titles_) utf16_title(w, t);
    w.pad_to(start + 0x840);
  }

  for (std::size_t id = 0; id < fat_files.size(); ++id) {
    w.align(4);
    const auto start = static_cast<std::uint32_t>(w.size());
    w.bytes(*fat_files[id]);
    w.patch_u32(fat_at + 8 * id, start);
    // The end is exclusive and taken before the next alignment, so padding is not part of a file.
    // Five bytes at 0x1000 end at 0x1005, and the next file starts at 0x1008.
    w.patch_u32(fat_at + 8 * id + 4, static_cast<std::uint32_t>(w.size()));
  }
  w.align(4);
  w.patch_u32(0x080, static_cast<std::uint32_t>(w.size()));
  // Covers the header up to the checksum field itself, so it has to follow the last header patch.
  // The XOR below changes the value whatever it is, so bad_crc_ gives a mismatch for certain.
  const auto crc = formats::crc16_modbus(std::span(w.data()).first(0x15E));
  w.patch_u16(0x15E, bad_crc_ ? static_cast<std::uint16_t>(crc ^ 0x5A5A) : crc);
  return w.take();
}

// Works on its own copy of the image: stores the value low byte first and recomputes the checksum,
// so the changed word is not masked by a checksum mismatch. The last offset accepted is 0x15A, as
// the word must end before the checksum.
ByteVec RomWriter::with_header_word(ByteVec image, std::size_t offset, std::uint32_t value) {
  if (image.size() < 0x200 || offset + 4 > 0x15E) throw std::invalid_argument("with_header_word: not a header word");
  for (std::size_t i = 0; i < 4; ++i) image[offset + i] = static_cast<std::uint8_t>(value >> (8 * i));
  const auto crc = formats::crc16_modbus(std::span(image).first(0x15E));
  image[0x15E] = static_cast<std::uint8_t>(crc);
  image[0x15F] = static_cast<std::uint8_t>(crc >> 8);
  return image;
}

NarcWriter& NarcWriter::file(std::string name, ByteVec data) {
  files_.emplace_back(std::move(name), std::move(data));
  return *this;
}

NarcWriter& NarcWriter::file(ByteVec data) {
  files_.emplace_back(std::nullopt, std::move(data));
  return *this;
}

// A file's id is its place in the list, named or not. Named files of one folder must therefore
// stand together: a nameless file between two named ones in the root gives ids 0 and 2, and
// build_fnt() throws.
ByteVec NarcWriter::build() const {
  std::vector<std::pair<std::string, std::uint16_t>> names;
  for (std::size_t i = 0; i < files_.size(); ++i) {
    if (files_[i].first) names.emplace_back(*files_[i].first, static_cast<std::uint16_t>(i));
  }
  const auto fnt = build_fnt(names);

  ByteWriter w;
  w.tag("NARC").u16(0xFFFE).u16(0x0100);
  const auto file_size = w.slot_u32();
  w.u16(16).u16(3);
  // BTAF
  ByteWriter gmif;
  // The section's size counts its own tag and size word: 8 bytes, 4 for the count, and 8 for each
  // file.
  w.tag("BTAF").u32(static_cast<std::uint32_t>(12 + 8 * files_.size()));
  w.u16(static_cast<std::uint16_t>(files_.size())).u16(0);
  for (const auto& [name, data] : files_) {
    gmif.align(4);
    // Start and end are relative to the beginning of the file data, not to the archive.
    w.u32(static_cast<std::uint32_t>(gmif.size()));
    gmif.bytes(data);
    w.u32(static_cast<std::uint32_t>(gmif.size()));
  }
  // BTNF
  ByteWriter btnf;
  // Padded before its size is taken, so the size includes the padding.
  btnf.bytes(fnt).align(4);
  w.tag("BTNF").u32(static_cast<std::uint32_t>(8 + btnf.size())).bytes(btnf.data());
  // GMIF
  w.tag("GMIF").u32(static_cast<std::uint32_t>(8 + gmif.size())).bytes(gmif.data());
  w.patch(file_size, w.size());
  return w.take();
}

// Packs the method into the low three bits and the size into the 29 above: method 0 with size 24
// gives 192. The payload is written as given; nothing is compressed here.
ByteVec corvan_header(std::uint32_t method, std::uint32_t size, const ByteVec& payload) {
  ByteWriter w;
  w.u32((size << 3) | (method & 7)).bytes(payload);
  return w.take();
}

Gpc2Writer& Gpc2Writer::file(std::string name, ByteVec data) {
  files_.emplace_back(std::move(name), std::move(data));
  return *this;
}

ByteVec Gpc2Writer::build() const {
  ByteWriter names;
  ByteWriter data;
  ByteWriter rows;
  for (const auto& [name, bytes] : files_) {
    data.align(4);
    // Places are kept in units of four bytes, hence the alignment before each file. They count
    // from the start of the data block.
    const std::size_t units = data.size() / 4;
    const std::size_t name_at = names.size();
    names.cstr(name);
    const auto hash = formats::crc32(std::span(reinterpret_cast<const std::uint8_t*>(name.data()), name.size()));
    // A row takes 12 bytes, with the wider numbers split around others. Data at 0x48000 is unit
    // 0x12000, stored as 0x2000 here and 0x01 in the byte after it; the name's position and the
    // size are split likewise.
    rows.u32(hash).u16(static_cast<std::uint16_t>(units)).u8(static_cast<std::uint8_t>(units >> 16));
    rows.u8(static_cast<std::uint8_t>(name_at)).u16(static_cast<std::uint16_t>(bytes.size()));
    rows.u8(static_cast<std::uint8_t>(bytes.size() >> 16)).u8(static_cast<std::uint8_t>(name_at >> 8));
    data.bytes(bytes);
  }
  // Method 0 goes with the bytes as they are, both for the rows and for the names.
  const auto table = corvan_header(0, static_cast<std::uint32_t>(rows.size()), rows.data());
  const auto block = corvan_header(0, static_cast<std::uint32_t>(names.size()), names.data());

  ByteWriter w;
  w.tag("GPC2").u16(static_cast<std::uint16_t>(files_.size()));
  const auto table_slot = w.slot_u16();
  const auto names_slot = w.slot_u16();
  const auto data_slot = w.slot_u16();
  w.align(4);
  // The header is 12 bytes, so the table is at unit 3. With one file it takes 4 + 12 bytes and the
  // names follow at unit 7.
  w.patch(table_slot, w.size() / 4);
  w.bytes(table).align(4);
  w.patch(names_slot, w.size() / 4);
  w.bytes(block).align(4);
  w.patch(data_slot, w.size() / 4);
  w.bytes(data.data());
  return w.take();
}

// The hash is the caller's and is stored unchecked, so it need not match the name.
Gpc1Writer& Gpc1Writer::file(std::string name, ByteVec data, std::uint32_t hash) {
  files_.push_back({std::move(name), std::move(data), hash});
  return *this;
}

ByteVec Gpc1Writer::build() const {
  ByteWriter names;
  ByteWriter data;
  ByteWriter rows;
  for (const auto& f : files_) {
    data.align(4);
    // The name's position has a single byte in the row. The check looks at where this name starts,
    // so one that starts at 255 may still run past it.
    if (names.size() > 0xFF) throw std::invalid_argument("Gpc1Writer: names past 255 bytes");
    const auto name_at = static_cast<std::uint32_t>(names.size());
    names.cstr(f.name);
    // The name's position fills the top byte and the data's unit the lower 24 bits: position 6
    // with data at byte 32 gives 0x06000008.
    rows.u32(f.hash).u32((name_at << 24) | static_cast<std::uint32_t>(data.size() / 4));
    rows.u32(static_cast<std::uint32_t>(f.data.size()));
    data.bytes(f.data);
  }
  ByteWriter w;
  w.tag("GPC1").u16(static_cast<std::uint16_t>(files_.size())).u16(0);
  const auto names_slot = w.slot_u16();
  const auto data_slot = w.slot_u16();
  w.fill(8);
  // The rows start right after the 20-byte header, with no header word of their own. One file's
  // row ends at 32, so its names are at unit 8.
  w.bytes(rows.data()).align(4);
  w.patch(names_slot, w.size() / 4);
  w.bytes(names.data()).align(4);
  w.patch(data_slot, w.size() / 4);
  w.bytes(data.data());
  return w.take();
}

}  // namespace lumo::test
