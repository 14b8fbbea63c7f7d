/*
 * Turns the bytes of an instrument bank into a vector of instruments and picks the note definition
 * that one of them plays for a key. parse walks the record table and hands each type and data
 * offset to read_instrument, which builds one variant alternative from note definitions read by
 * read_note. A failed read at any depth ends the whole parse with its error. note_for then works
 * on the result alone, without the file.
 */
#include "formats/sbnk.hpp"

#include "core/try.hpp"

namespace lumo::formats::sbnk {
namespace {

// Reads the 10 bytes from q to q + 9. The kind is passed in because it lies outside them: in the
// bank's record table for a single note, in the entry's first byte for drums and splits.
Read<NoteDef> read_note(Bytes data, std::uint64_t q, std::uint8_t kind) {
  NoteDef note;
  note.kind = kind;
  LUMO_TRY_ASSIGN(note.wave, read_u16(data, q));
  LUMO_TRY_ASSIGN(note.archive, read_u16(data, q + 2));
  LUMO_TRY_ASSIGN(note.key, read_u8(data, q + 4));
  LUMO_TRY_ASSIGN(note.attack, read_u8(data, q + 5));
  LUMO_TRY_ASSIGN(note.decay, read_u8(data, q + 6));
  LUMO_TRY_ASSIGN(note.sustain, read_u8(data, q + 7));
  LUMO_TRY_ASSIGN(note.release, read_u8(data, q + 8));
  LUMO_TRY_ASSIGN(note.pan, read_u8(data, q + 9));
  return note;
}

// A 12-byte drum or split entry: the kind in the low byte of a 16-bit field,
// then the note definition.
Read<NoteDef> read_entry(Bytes data, std::uint64_t at) {
  // Checks both bytes of the kind field at once, so data[at] can be indexed directly.
  LUMO_TRY(check(data, at, 2));
  return read_note(data, at + 2, data[at]);
}

Read<Instrument> read_instrument(Bytes data, std::uint8_t type, std::uint64_t p) {
  if (type >= 1 && type <= 5) {
    LUMO_TRY_ASSIGN(NoteDef note, read_note(data, p, type));
    return Single{note};
  }
  if (type == 16) {
    LUMO_TRY_ASSIGN(const std::uint8_t low, read_u8(data, p));
    LUMO_TRY_ASSIGN(const std::uint8_t high, read_u8(data, p + 1));
    // Both ends count: keys 36 to 47 give 12 entries, the last at p + 2 + 12 · 11 = p + 134. A
    // reversed range still reads one entry, for the low key.
    const unsigned count = high < low ? 1u : static_cast<unsigned>(high - low) + 1;
    Drums drums{low, {}};
    for (unsigned j = 0; j < count; ++j) {
      LUMO_TRY_ASSIGN(NoteDef note, read_entry(data, p + 2 + 12 * std::uint64_t{j}));
      drums.notes.push_back(note);
    }
    return drums;
  }
  if (type == 17) {
    // All 8 bytes must be present even when fewer regions are used. Keys 47, 72, 0 make two
    // regions, with entries at p + 8 and p + 20.
    LUMO_TRY_ASSIGN(const Bytes regions, read_bytes(data, p, 8));
    Split split;
    for (const std::uint8_t key : regions) {
      if (key == 0) break;
      split.keys.push_back(key);
    }
    for (std::size_t j = 0; j < split.keys.size(); ++j) {
      LUMO_TRY_ASSIGN(NoteDef note, read_entry(data, p + 8 + 12 * std::uint64_t{j}));
      split.notes.push_back(note);
    }
    return split;
  }
  // An unknown type still takes its place in the bank, so later program numbers don't shift.
  return Empty{};
}

}  // namespace

Read<std::vector<Instrument>> parse(Bytes data) {
  if (data.size() < 4 || data[0] != 'S' || data[1] != 'B' || data[2] != 'N' || data[3] != 'K') {
    return invalid("SBNK : signature absente");
  }
  LUMO_TRY_ASSIGN(const std::uint32_t count, read_u32(data, 56));
  std::vector<Instrument> out;
  // The record table stops the loop at the end of the file, whatever the count.
  for (std::uint64_t i = 0; i < count; ++i) {
    LUMO_TRY_ASSIGN(const std::uint8_t type, read_u8(data, 60 + 4 * i));
    LUMO_TRY_ASSIGN(const std::uint16_t offset, read_u16(data, 61 + 4 * i));
    LUMO_TRY_ASSIGN(Instrument instrument, read_instrument(data, type, offset));
    out.push_back(std::move(instrument));
  }
  return out;
}

// The pointer leads into `instrument` and lives no longer than its note lists stay unchanged.
const NoteDef* note_for(const Instrument& instrument, std::uint8_t key) {
  if (const auto* single = std::get_if<Single>(&instrument)) return &single->note;
  if (const auto* drums = std::get_if<Drums>(&instrument)) {
    if (key < drums->low) return nullptr;
    const std::size_t j = static_cast<std::size_t>(key - drums->low);
    return j < drums->notes.size() ? &drums->notes[j] : nullptr;
  }
  if (const auto* split = std::get_if<Split>(&instrument)) {
    if (split->notes.empty()) return nullptr;
    for (std::size_t j = 0; j < split->keys.size(); ++j) {
      // The first region in file order whose upper key reaches `key` wins: with keys 47 and 72,
      // key 47 plays region 0 and key 48 region 1.
      if (split->keys[j] >= key) return j < split->notes.size() ? &split->notes[j] : &split->notes.back();
    }
    return &split->notes.back();
  }
  return nullptr;
}

}  // namespace lumo::formats::sbnk
