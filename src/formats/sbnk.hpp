// SBNK instrument banks: for each program number, the note definition to play
// for a key.
//
// | Offset    | Width | Meaning                                       |
// |-----------|-------|-----------------------------------------------|
// | 0         | 4     | "SBNK"                                        |
// | 56        | u32   | instrument count                              |
// | 60 + 4·i  | u8    | type of instrument i                          |
// | 61 + 4·i  | u16   | offset of its data from the start of the file |
//
// Instrument data at p, by type:
// - 1 to 5: one note definition at p (its kind is the type);
// - 16, drum set: u8 lowest key, u8 highest key, then one 12-byte entry per key
//   (u8 kind, one byte unused, note definition);
// - 17, key split: 8 bytes of region upper keys (up to the first 0), then one
//   12-byte entry per region, as for drums;
// - any other type: no instrument.
//
// Note definition (10 bytes): u16 wave (for kind 2 its low byte is the duty),
// u16 wave-archive slot, u8 key, u8 attack, u8 decay, u8 sustain, u8 release,
// u8 pan (64: centre).
#pragma once

#include <cstdint>
#include <variant>
#include <vector>

#include "formats/bytes.hpp"

namespace lumo::formats::sbnk {

// Kinds 1 and 4 play a recorded wave, 2 a square wave, 3 noise; other kinds
// never sound.
struct NoteDef {
  std::uint8_t kind = 0;
  std::uint16_t wave = 0;
  std::uint16_t archive = 0;
  std::uint8_t key = 0;
  std::uint8_t attack = 0;
  std::uint8_t decay = 0;
  std::uint8_t sustain = 0;
  std::uint8_t release = 0;
  std::uint8_t pan = 64;
  friend bool operator==(const NoteDef&, const NoteDef&) = default;
};

struct Empty {
  friend bool operator==(const Empty&, const Empty&) = default;
};

struct Single {
  NoteDef note;
  friend bool operator==(const Single&, const Single&) = default;
};

// Key k plays note k − low.
struct Drums {
  std::uint8_t low = 0;
  std::vector<NoteDef> notes;
  friend bool operator==(const Drums&, const Drums&) = default;
};

// Region j covers the keys up to keys[j].
struct Split {
  std::vector<std::uint8_t> keys;
  std::vector<NoteDef> notes;
  friend bool operator==(const Split&, const Split&) = default;
};

using Instrument = std::variant<Empty, Single, Drums, Split>;

// Every instrument of the bank, by program number.
Read<std::vector<Instrument>> parse(Bytes data);

// The note that `instrument` plays for `key`, or nullptr. A key above every
// region of a split plays the last region.
const NoteDef* note_for(const Instrument& instrument, std::uint8_t key);

}  // namespace lumo::formats::sbnk
