/*
 * Builds sound files in memory, byte by byte, along with a ready set of instruments and a sequence
 * to play on them. The file builders share one scheme: write the common header, reserve slots for
 * offsets and sizes not yet known, append the contents, then patch the slots, with the total file
 * size last. SdatWriter packs finished files into an archive with name, info and allocation
 * tables. SeqAssembler does the same kind of late patching for jumps, through named labels.
 * player_kit and busy_sequence belong together, since the sequence selects the kit's instruments
 * by position.
 */
#include "support/sound_writers.hpp"

#include <cmath>
#include <memory>
#include <numbers>
#include <stdexcept>
#include <string>

#include "support/byte_writer.hpp"

namespace lumo::test {
namespace {

// Writes ten bytes and leaves out the note's kind, because callers store it differently: single as
// the record type, drums and split as a 16-bit value before each note.
void write_note(ByteWriter& w, const formats::sbnk::NoteDef& n) {
  w.u16(n.wave).u16(n.archive).u8(n.key).u8(n.attack).u8(n.decay).u8(n.sustain).u8(n.release).u8(n.pan);
}

// The common 16-byte header of the handheld's sound files.
void file_header(ByteWriter& w, std::string_view magic, std::uint16_t blocks) {
  // The zero 32-bit field at byte 8 holds the place of the file size until patch_file_size fills
  // it.
  w.tag(magic).u16(0xFEFF).u16(0x0100).u32(0).u16(0x10).u16(blocks);
}

// Call it once everything is written, since it records the writer's size at that moment.
void patch_file_size(ByteWriter& w) { w.patch_u32(8, static_cast<std::uint32_t>(w.size())); }

// Names of one SYMB table, with the strings placed after every table.
struct NameTable {
  ByteWriter::Slot slot;
  std::vector<std::pair<ByteWriter::Slot, OptName>> names;
};

}  // namespace

// The returned index is what the info records store as their file number, and it also selects the
// row in the FAT block, so files must keep their order once added.
std::uint16_t SdatWriter::add_file(Blob bytes) {
  files.push_back(std::move(bytes));
  return static_cast<std::uint16_t>(files.size() - 1);
}

// Offsets at the top of the archive and in the FAT block count from the start of the archive,
// while those inside SYMB and INFO count from the start of their own block. That is why the latter
// subtract s or info before patching.
Blob SdatWriter::build() const {
  ByteWriter w;
  file_header(w, "SDAT", symb ? 4 : 3);
  // The four offset and size pairs are reserved in block order. Without symb the first pair is
  // never patched.
  const auto symb_offset = w.slot_u32();
  const auto symb_size = w.slot_u32();
  const auto info_offset = w.slot_u32();
  const auto info_size = w.slot_u32();
  const auto fat_offset = w.slot_u32();
  const auto fat_size = w.slot_u32();
  const auto file_offset = w.slot_u32();
  const auto file_size = w.slot_u32();
  w.pad_to(0x40);

  if (symb) {
    const std::size_t s = w.size();
    w.patch_here(symb_offset);
    w.tag("SYMB");
    const auto size = w.slot_u32();
    std::array<ByteWriter::Slot, 8> kinds{};
    for (auto& k : kinds) k = w.slot_u32();
    w.fill(24);
    // Collects each name's slot while the tables are written. The text itself can only be placed
    // once all tables are done, or it would split them.
    std::vector<std::pair<ByteWriter::Slot, OptName>> strings;
    const auto plain = [&](ByteWriter::Slot at, const std::vector<OptName>& names) {
      w.patch(at, w.size() - s);
      w.u32(static_cast<std::uint32_t>(names.size()));
      for (const auto& n : names) strings.emplace_back(w.slot_u32(), n);
    };
    const auto names_of = [](const auto& entries) {
      std::vector<OptName> out;
      for (const auto& e : entries) out.push_back(e.name);
      return out;
    };
    plain(kinds[0], names_of(sequences));
    {
      w.patch(kinds[1], w.size() - s);
      w.u32(static_cast<std::uint32_t>(sequence_archives.size()));
      // Each row here has two slots, one for the archive's name and one for its own table of
      // sequence names. The inner tables wait until all rows are out, so that the rows stay
      // contiguous.
      std::vector<ByteWriter::Slot> inner;
      for (const auto& a : sequence_archives) {
        strings.emplace_back(w.slot_u32(), a.name);
        inner.push_back(w.slot_u32());
      }
      for (std::size_t i = 0; i < sequence_archives.size(); ++i) {
        if (sequence_archives[i].sequence_names.empty()) continue;
        plain(inner[i], sequence_archives[i].sequence_names);
      }
    }
    plain(kinds[2], names_of(banks));
    plain(kinds[3], names_of(wave_archives));
    for (int k = 4; k < 7; ++k) plain(kinds[static_cast<std::size_t>(k)], {});
    plain(kinds[7], names_of(streams));
    for (const auto& [slot, name] : strings) {
      // An entry without a name keeps its row, so later entries keep their numbers; its slot is
      // just not patched.
      if (!name) continue;
      w.patch(slot, w.size() - s);
      w.cstr(*name);
    }
    // Aligning before the size is taken makes the padding count as part of the block.
    w.align(4);
    w.patch(size, w.size() - s);
    w.patch(symb_size, w.size() - s);
  }

  const std::size_t info = w.size();
  w.patch_here(info_offset);
  w.tag("INFO");
  const auto info_block_size = w.slot_u32();
  std::array<ByteWriter::Slot, 8> tables{};
  for (auto& t : tables) t = w.slot_u32();
  w.fill(24);
  // Writes one INFO table: the count, one slot per entry, then the records. An absent entry still
  // takes a slot, so an index means the same entry here as in the SYMB table. The slot is patched
  // right before record(i) writes, as the offset must point at the record's first byte.
  const auto table = [&](std::size_t kind, std::size_t count, auto&& present, auto&& record) {
    w.patch(tables[kind], w.size() - info);
    w.u32(static_cast<std::uint32_t>(count));
    std::vector<ByteWriter::Slot> slots;
    for (std::size_t i = 0; i < count; ++i) slots.push_back(w.slot_u32());
    for (std::size_t i = 0; i < count; ++i) {
      if (!present(i)) continue;
      w.patch(slots[i], w.size() - info);
      record(i);
    }
  };
  table(
      0, sequences.size(), [&](std::size_t i) { return sequences[i].record.has_value(); },
      [&](std::size_t i) {
        const auto& r = *sequences[i].record;
        w.u16(r.file).u16(0).u16(r.bank).u8(r.volume).u8(r.channel_priority).u8(r.player_priority).fill(3);
      });
  table(
      1, sequence_archives.size(), [&](std::size_t i) { return sequence_archives[i].file.has_value(); },
      [&](std::size_t i) { w.u16(*sequence_archives[i].file).u16(0); });
  table(
      2, banks.size(), [&](std::size_t i) { return banks[i].record.has_value(); },
      [&](std::size_t i) {
        const auto& r = *banks[i].record;
        w.u16(r.file).u16(0);
        for (const auto a : r.wave_archives) w.u16(a);
      });
  table(
      3, wave_archives.size(), [&](std::size_t i) { return wave_archives[i].record.has_value(); },
      [&](std::size_t i) { w.u16(*wave_archives[i].record).u16(0); });
  const auto none = [](std::size_t) { return false; };
  const auto nothing = [](std::size_t) {};
  // Kinds 4 to 6 still get a table with a count of zero, so their offsets in the block header lead
  // to something readable.
  for (std::size_t k = 4; k < 7; ++k) table(k, 0, none, nothing);
  table(
      7, streams.size(), [&](std::size_t i) { return streams[i].record.has_value(); },
      [&](std::size_t i) {
        const auto& r = *streams[i].record;
        w.u16(r.file).u16(0).u8(r.volume).u8(r.priority).u8(r.player).u8(0);
      });
  w.align(4);
  w.patch(info_block_size, w.size() - info);
  w.patch(info_size, w.size() - info);

  const std::size_t fat = w.size();
  w.patch_here(fat_offset);
  w.tag("FAT ");
  const auto fat_block_size = w.slot_u32();
  w.u32(static_cast<std::uint32_t>(files.size()));
  // Each row takes 16 bytes. Its offset and size are known only when the FILE block below places
  // the data, so both slots are kept by file index.
  std::vector<std::pair<ByteWriter::Slot, ByteWriter::Slot>> rows;
  for (std::size_t i = 0; i < files.size(); ++i) {
    const auto offset = w.slot_u32();
    const auto size = w.slot_u32();
    rows.emplace_back(offset, size);
    w.fill(8);
  }
  w.patch(fat_block_size, w.size() - fat);
  w.patch(fat_size, w.size() - fat);

  const std::size_t file_block = w.size();
  w.patch_here(file_offset);
  w.tag("FILE");
  const auto file_block_size = w.slot_u32();
  w.u32(static_cast<std::uint32_t>(files.size())).u32(0);
  for (std::size_t i = 0; i < files.size(); ++i) {
    // Alignment has to come before the offset is patched, or the row would point at the padding.
    // The size stored is the file's own, without padding.
    w.align(32);
    w.patch_here(rows[i].first);
    w.patch(rows[i].second, files[i].size());
    w.bytes(files[i]);
  }
  w.align(4);
  w.patch(file_block_size, w.size() - file_block);
  w.patch(file_size, w.size() - file_block);
  patch_file_size(w);
  return w.take();
}

Blob sseq_file(const Blob& code) {
  ByteWriter w;
  file_header(w, "SSEQ", 1);
  // The block is 12 bytes of tag, size and offset plus the code, and 28 is where the code begins:
  // 16 of file header and those 12. Five bytes of code give a block size of 17.
  w.tag("DATA").u32(static_cast<std::uint32_t>(12 + code.size())).u32(28).bytes(code);
  patch_file_size(w);
  return w.take();
}

Blob ssar_file(const std::vector<SsarRecord>& records, const Blob& code) {
  ByteWriter w;
  file_header(w, "SSAR", 1);
  // base counts from the start of the file, hence the 16 taken off for the block size. It has to
  // match what is written before the code: 32 bytes plus 12 per record, so 56 for two records.
  const std::uint32_t base = ssar_base(records.size());
  w.tag("DATA").u32(static_cast<std::uint32_t>(base - 16 + code.size())).u32(base);
  w.u32(static_cast<std::uint32_t>(records.size()));
  for (const auto& r : records) {
    w.u32(r.offset).u16(r.bank).u8(r.volume).u8(r.channel_priority).u8(r.player_priority).u8(r.player).u16(0);
  }
  w.bytes(code);
  patch_file_size(w);
  return w.take();
}

// The record takes its place in the instrument numbering but has no data, so build leaves its
// offset unpatched.
SbnkWriter& SbnkWriter::empty(std::uint8_t type) {
  records_.push_back({type, {}});
  return *this;
}

SbnkWriter& SbnkWriter::single(const formats::sbnk::NoteDef& note) {
  ByteWriter w;
  write_note(w, note);
  records_.push_back({note.kind, w.take()});
  return *this;
}

// The number of notes is neither stored nor checked against low and high, so the caller must keep
// them in agreement.
SbnkWriter& SbnkWriter::drums(std::uint8_t low, std::uint8_t high, const std::vector<formats::sbnk::NoteDef>& notes) {
  ByteWriter w;
  w.u8(low).u8(high);
  for (const auto& n : notes) {
    w.u16(n.kind);
    write_note(w, n);
  }
  records_.push_back({16, w.take()});
  return *this;
}

// All eight region bytes are written even when fewer are in use; as with drums, the note count is
// not stored.
SbnkWriter& SbnkWriter::split(std::array<std::uint8_t, 8> regions, const std::vector<formats::sbnk::NoteDef>& notes) {
  ByteWriter w;
  w.bytes(regions);
  for (const auto& n : notes) {
    w.u16(n.kind);
    write_note(w, n);
  }
  records_.push_back({17, w.take()});
  return *this;
}

Blob SbnkWriter::build() const {
  ByteWriter w;
  file_header(w, "SBNK", 1);
  w.tag("DATA").u32(0).fill(32);
  w.u32(static_cast<std::uint32_t>(records_.size()));
  // Offsets are 16 bits wide and count from the start of the file, which bounds the bank's size.
  // The record table starts at byte 60 with four bytes per record, so with two records the first
  // data lies at 68.
  std::vector<ByteWriter::Slot> offsets;
  for (const auto& r : records_) {
    w.u8(r.type);
    offsets.push_back(w.slot_u16());
    w.u8(0);
  }
  for (std::size_t i = 0; i < records_.size(); ++i) {
    if (records_[i].data.empty()) continue;
    w.patch_here(offsets[i]);
    w.bytes(records_[i].data);
  }
  w.align(4);
  // Byte 20 is the DATA block's size field, right after the 16-byte header and the tag.
  w.patch_u32(20, static_cast<std::uint32_t>(w.size() - 16));
  patch_file_size(w);
  return w.take();
}

SwavDesc SwavDesc::whole(std::uint8_t format, Blob data, std::uint8_t loop, std::uint16_t loop_start) {
  SwavDesc s;
  s.format = format;
  s.loop = loop;
  s.loop_start = loop_start;
  // Lengths are in 32-bit words, rounded up: 10 bytes with loop_start 1 give 3 - 1 = 2. loop_start
  // must not exceed the word count, because the subtraction is unsigned and would wrap. The size
  // has to be read before data is moved from.
  s.loop_length = static_cast<std::uint32_t>((data.size() + 3) / 4) - loop_start;
  s.data = std::move(data);
  return s;
}

Blob swar_file(const std::vector<SwavDesc>& waves) {
  ByteWriter w;
  file_header(w, "SWAR", 1);
  w.tag("DATA").u32(0).fill(32);
  w.u32(static_cast<std::uint32_t>(waves.size()));
  std::vector<ByteWriter::Slot> offsets;
  for (std::size_t i = 0; i < waves.size(); ++i) offsets.push_back(w.slot_u32());
  for (std::size_t i = 0; i < waves.size(); ++i) {
    const auto& s = waves[i];
    w.patch_here(offsets[i]);
    w.u8(s.format).u8(s.loop).u16(s.rate).u16(s.timer).u16(s.loop_start).u32(s.loop_length);
    w.bytes(s.data);
    // Keeps the next wave's header on a word boundary; the padding is not part of loop_length.
    w.align(4);
  }
  w.patch_u32(20, static_cast<std::uint32_t>(w.size() - 16));
  patch_file_size(w);
  return w.take();
}

std::uint32_t swar_wave_offset(const Blob& swar, std::size_t w) {
  // The offset table begins at byte 60: 16 of header, 8 of tag and size, 32 of fill and 4 of
  // count. The index is not compared with that count, so w must name a wave that exists.
  const std::size_t at = 60 + 4 * w;
  return static_cast<std::uint32_t>(swar.at(at) | (swar.at(at + 1) << 8) | (swar.at(at + 2) << 16) |
                                    (swar.at(at + 3) << 24));
}

Blob adpcm_block(std::int16_t predictor, std::uint8_t index, const std::vector<std::uint8_t>& codes) {
  ByteWriter w;
  w.i16(predictor).u8(index).u8(0);
  // Two codes share a byte, the earlier one in the low half: codes 3, 10, 5 become 0xA3, 0x05. An
  // odd count leaves the last high half zero.
  for (std::size_t i = 0; i < codes.size(); i += 2) {
    const std::uint8_t high = i + 1 < codes.size() ? codes[i + 1] : 0;
    w.u8(static_cast<std::uint8_t>((codes[i] & 0x0F) | (high << 4)));
  }
  return w.take();
}

Blob StrmWriter::build() const {
  // Samples held by one channel's block. Codings other than 0 and 1 spend four bytes on a header
  // and then hold two samples per byte, so 512 bytes give 1016; a block of only a header gives
  // none.
  const auto samples_in = [&](const Blob& b) -> std::uint32_t {
    switch (coding) {
      case 0: return static_cast<std::uint32_t>(b.size());
      case 1: return static_cast<std::uint32_t>(b.size() / 2);
      default: return b.size() > 4 ? static_cast<std::uint32_t>(2 * (b.size() - 4)) : 0;
    }
  };
  // blocks is indexed by channel, then by block. The first channel sets the block count, the sizes
  // and the sample total for all of them, since channels run side by side. A count of zero also
  // guards the lookups of first and last block below.
  const std::size_t count = blocks.empty() ? 0 : blocks[0].size();
  std::uint32_t held = 0;
  if (!blocks.empty()) {
    for (const auto& b : blocks[0]) held += samples_in(b);
  }
  ByteWriter w;
  file_header(w, "STRM", 2);
  w.pad_to(HEAD);
  w.tag("HEAD").u32(0x50);
  w.u8(coding).u8(loop).u8(static_cast<std::uint8_t>(blocks.size())).u8(0);
  // Integer division drops the remainder: a rate of 22050 gives 379. Zero is handled apart to
  // avoid dividing by it, and a nonzero rate under 128 would not fit the 16-bit field.
  w.u16(rate).u16(static_cast<std::uint16_t>(rate == 0 ? 0 : 16756991 / 2 / rate));
  w.u32(loop_start).u32(total.value_or(held));
  const auto data_offset = w.slot_u32();
  w.u32(static_cast<std::uint32_t>(count));
  w.u32(block_size.value_or(count > 0 ? static_cast<std::uint32_t>(blocks[0][0].size()) : 0));
  w.u32(count > 0 ? samples_in(blocks[0][0]) : 0);
  w.u32(last_size.value_or(count > 0 ? static_cast<std::uint32_t>(blocks[0].back().size()) : 0));
  w.u32(count > 0 ? samples_in(blocks[0].back()) : 0);
  w.pad_to(HEAD + 0x50);
  const std::size_t data = w.size();
  w.tag("DATA").u32(0);
  // Patched after the tag and size, so the offset leads to the first sample byte and not to the
  // block's start.
  w.patch_here(data_offset);
  for (std::size_t b = 0; b < count; ++b) {
    // Channels are interleaved block by block: block 0 of each channel, then block 1 of each. at()
    // throws if a channel has fewer blocks than the first.
    for (const auto& channel : blocks) w.bytes(channel.at(b));
  }
  w.patch_u32(data + 4, static_cast<std::uint32_t>(w.size() - data));
  patch_file_size(w);
  return w.take();
}

SeqAssembler& SeqAssembler::op(std::uint8_t byte) {
  code_.push_back(byte);
  return *this;
}

// Low byte first, so -200 (0xFF38) is written as 0x38, 0xFF.
SeqAssembler& SeqAssembler::i16(std::int16_t v) {
  const auto u = static_cast<std::uint16_t>(v);
  return op(static_cast<std::uint8_t>(u)).op(static_cast<std::uint8_t>(u >> 8));
}

SeqAssembler& SeqAssembler::u24(std::uint32_t v) {
  return op(static_cast<std::uint8_t>(v)).op(static_cast<std::uint8_t>(v >> 8)).op(static_cast<std::uint8_t>(v >> 16));
}

// Seven bits per byte, highest group first, with bit 0x80 set on all but the last: 200 becomes
// 0x81, 0x48. Zero still takes one byte, and four groups are the most, so bits above the 28th are
// dropped.
SeqAssembler& SeqAssembler::var(std::uint32_t v) {
  int groups = 1;
  while (groups < 4 && (v >> (7 * groups)) != 0) ++groups;
  for (int g = groups - 1; g >= 0; --g) {
    const auto bits = static_cast<std::uint8_t>((v >> (7 * g)) & 0x7F);
    op(g > 0 ? static_cast<std::uint8_t>(bits | 0x80) : bits);
  }
  return *this;
}

// Marks the position of the next byte. Setting a name again moves it for every reference,
// including earlier ones, because names are resolved only in build.
SeqAssembler& SeqAssembler::label(const std::string& name) {
  labels_[name] = code_.size();
  return *this;
}

SeqAssembler& SeqAssembler::offset(const std::string& name) {
  // The position must be noted before the three placeholder bytes go in. This lets code refer to
  // labels that come later.
  fixups_.emplace_back(code_.size(), name);
  return u24(0);
}

SeqAssembler& SeqAssembler::note(std::uint8_t key, std::uint8_t velocity, std::uint32_t duration) {
  return op(key).u8(velocity).var(duration);
}

Blob SeqAssembler::build() const {
  // Patches a copy, so the assembler can be extended and built again. Positions count from the
  // start of the code, not of a file that wraps it, and a name without a label throws.
  Blob out = code_;
  for (const auto& [at, name] : fixups_) {
    const auto it = labels_.find(name);
    if (it == labels_.end()) throw std::logic_error("unknown label " + name);
    out[at] = static_cast<std::uint8_t>(it->second);
    out[at + 1] = static_cast<std::uint8_t>(it->second >> 8);
    out[at + 2] = static_cast<std::uint8_t>(it->second >> 16);
  }
  return out;
}

PlayerKit player_kit() {
  using formats::sbnk::NoteDef;
  const auto def = [](std::uint8_t kind, std::uint16_t wave, std::uint8_t key, std::uint8_t release) {
    NoteDef n;
    n.kind = kind;
    n.wave = wave;
    n.key = key;
    n.attack = 120;
    n.decay = 100;
    n.sustain = 100;
    n.release = release;
    n.pan = 64;
    return n;
  };
  std::vector<std::int16_t> sine(1024);
  for (std::size_t i = 0; i < sine.size(); ++i) {
    // One cycle lasts 64 samples, so the buffer holds 16 whole cycles, and 256, passed with this
    // wave below, falls on a cycle boundary.
    sine[i] = static_cast<std::int16_t>(12000 * std::sin(2 * std::numbers::pi * static_cast<double>(i) / 64));
  }
  std::vector<std::int16_t> click(300);
  for (std::size_t i = 0; i < click.size(); ++i) click[i] = static_cast<std::int16_t>((i % 7) * 3000 - 9000);

  PlayerKit kit;
  kit.waves[{0, 0}] = std::make_shared<const formats::Wave>(formats::Wave{sine, 256, 22050.0});
  kit.waves[{0, 1}] = std::make_shared<const formats::Wave>(formats::Wave{click, std::nullopt, 16384.0});
  std::vector<NoteDef> drums;
  // Kind 3 for each third drum and 1 for the others, while the wave alternates between 0 and 1.
  for (std::uint8_t k = 0; k < 12; ++k) drums.push_back(def(k % 3 == 0 ? 3 : 1, k % 2, 60, 90));
  // Six entries, whose order matters: busy_sequence picks programs 0 to 5 by t % 6.
  kit.instruments = {
      formats::sbnk::Single{def(1, 0, 69, 100)},
      formats::sbnk::Single{def(4, 1, 60, 110)},
      formats::sbnk::Single{def(2, 3, 69, 100)},
      formats::sbnk::Single{def(3, 0, 60, 115)},
      formats::sbnk::Drums{36, drums},
      formats::sbnk::Split{{50, 80, 127}, {def(1, 0, 69, 100), def(2, 1, 69, 100), def(3, 0, 60, 100)}},
  };
  return kit;
}

Blob busy_sequence() {
  SeqAssembler code;
  code.op(0xE1).i16(150);
  // Opens tracks 1 to 15 by labels that are set further down. Track 0 needs no opening, as its
  // code follows directly.
  for (std::uint8_t t = 1; t < 16; ++t) code.open_track(t, "track" + std::to_string(t));
  for (std::uint8_t t = 0; t < 16; ++t) {
    code.label("track" + std::to_string(t));
    code.program(t % 6u).set(0xC0, static_cast<std::uint8_t>(t * 8)).set(0xC1, static_cast<std::uint8_t>(80 + t * 3));
    code.set(0xCA, static_cast<std::uint8_t>(t % 4 == 0 ? 0 : 10 + t)).set(0xCB, 24).set(0xCC, t % 3);
    if (t % 5 == 1) code.op(0xE3).i16(-200);
    if (t % 5 == 2) code.set(0xCF, 20).set(0xC9, 50);
    code.loop_start(0);
    // Bases run from 36 to 71 and the steps below add at most 9, so each key stays under 0x80,
    // apart from the command bytes used here.
    const auto base = static_cast<std::uint8_t>(36 + (t * 5) % 40);
    for (std::uint8_t n = 0; n < 4; ++n) {
      const auto key = static_cast<std::uint8_t>(base + n * 3);
      if (t % 5 == 3 && n == 1) {
        // The duration is given as two 16-bit numbers, 6 and 30, where an ordinary note has one
        // variable-length value.
        code.random().op(key).u8(100).i16(6).i16(30);
      } else if (t % 5 == 4 && n == 2) {
        code.set(0xC8, 1).note(key, 110, 12).note(static_cast<std::uint8_t>(key + 2), 110, 12).set(0xC8, 0);
      } else {
        // The length depends on the track, 18 for track 0 up to 33 for track 15, so the tracks do
        // not move in step.
        code.note(key, static_cast<std::uint8_t>(90 + n * 10), 18 + t);
      }
      code.rest(2);
    }
    code.loop_end();
  }
  return code.build();
}

}  // namespace lumo::test
