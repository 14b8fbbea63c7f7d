// Sequences: SSEQ files (one score) and SSAR files (many short scores sharing
// one byte code), and the reader of that byte code.
//
// | Offset    | Width | Meaning                                          |
// |-----------|-------|--------------------------------------------------|
// | 0         | 4     | "SSEQ" or "SSAR"                                 |
// | 20        | u32   | size of the DATA block (which starts at 16)      |
// | 24        | u32   | D, offset of the byte code                       |
// | 28        | u32   | SSAR only: record count                          |
// | 32 + 12·i | 12    | SSAR only: record i (see ArchivedSequence)       |
//
// SSAR record: u32 start relative to D (0xFFFFFFFF: none), u16 bank, u8 volume,
// u8 channel priority, u8 player priority, u8 player, 2 bytes unused.
//
// Byte code: a command byte, then its arguments, all little-endian. Bytes past
// the end (or before the start) of the loaded data read as 0xFF, except a
// note's velocity and the fourth byte of a variable-length number, which read
// as 0x7F; the position advances as if the bytes were there.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "formats/bytes.hpp"

namespace lumo::formats {

struct ArchivedSequence {
  static constexpr std::uint32_t NONE = 0xFFFFFFFF;
  std::uint32_t offset = NONE;  // relative to D
  std::uint16_t bank = 0;
  std::uint8_t volume = 0;
  std::uint8_t channel_priority = 0;
  std::uint8_t player_priority = 0;
  std::uint8_t player = 0;
  friend bool operator==(const ArchivedSequence&, const ArchivedSequence&) = default;
};

using SequenceArchive = std::vector<ArchivedSequence>;

namespace sseq {

inline constexpr std::uint8_t FILL = 0xFF;
inline constexpr std::uint8_t VELOCITY_FILL = 0x7F;

// The records of an SSAR file whose magic has been checked.
Read<SequenceArchive> read_archive(Bytes data);

// One draw of a player's random generator: advances `state` and returns a
// number from 0 to 65535.
std::uint32_t next_random(std::uint32_t& state);

// Reads byte code at a position that may lie anywhere, even before the data.
class Cursor {
 public:
  Cursor(Bytes data, std::int64_t pc) : data_(data), pc_(pc) {}

  std::int64_t pc() const { return pc_; }

  std::uint8_t u8(std::uint8_t fill = FILL) {
    const std::int64_t at = pc_++;
    if (at < 0 || static_cast<std::uint64_t>(at) >= data_.size()) return fill;
    return data_[static_cast<std::size_t>(at)];
  }
  std::uint16_t u16() {
    const std::uint16_t lo = u8();
    return static_cast<std::uint16_t>(lo | (u8() << 8));
  }
  std::int16_t i16() { return static_cast<std::int16_t>(u16()); }
  std::uint32_t u24() {
    const std::uint32_t lo = u8();
    const std::uint32_t mid = u8();
    return lo | (mid << 8) | (std::uint32_t{u8()} << 16);
  }
  // 1 to 4 bytes of 7 bits, most significant first; the fourth byte ends the
  // number whatever its top bit.
  std::uint32_t var_length() {
    std::uint32_t value = 0;
    for (int i = 0; i < 4; ++i) {
      const std::uint8_t b = u8(i == 3 ? VELOCITY_FILL : FILL);
      value = (value << 7) | (b & 0x7Fu);
      if ((b & 0x80) == 0) break;
    }
    return value;
  }

 private:
  Bytes data_;
  std::int64_t pc_;
};

// How the last argument of a command is given.
enum class ArgForm : std::uint8_t { Plain, Random, Variable };

// What the argument forms read from the player: its variables and its random
// generator's state.
struct ArgSource {
  const std::array<std::int16_t, 32>& variables;
  std::uint32_t& random;
};

// One command with its prefixes resolved and its arguments read.
struct Command {
  std::uint8_t op = FILL;
  // A 0xA2 came before it: it acts only when the track's condition flag is set.
  bool conditional = false;
  ArgForm form = ArgForm::Plain;
  // The first argument of a command with two: a note's velocity (low 7 bits),
  // the track number of 0x93, the variable number of 0xB0-0xBD (low 5 bits).
  std::uint8_t first = 0;
  // The last argument. For u8 commands its low 8 bits; for offsets (0x93,
  // 0x94, 0x95) relative to D, negative only from a random or variable form.
  std::int32_t value = 0;

  bool is_note() const { return op < 0x80; }
  // A byte from 0x80 that no command uses: the track ends, whatever the condition.
  bool is_unknown() const;
};

// Reads the command at the cursor, its prefixes first. The position after it is
// the cursor's. Random forms draw from the generator as they are read.
Command read_command(Cursor& cursor, const ArgSource& source);

}  // namespace sseq
}  // namespace lumo::formats
