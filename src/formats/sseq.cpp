/*
 * Reads the record table of a sequence archive and decodes single commands of the byte code.
 * read_command strips the prefixes, looks up the argument kind in last_argument and lets read_last
 * fetch the value in the chosen form. The caller's cursor and random state move as a side effect,
 * so reading a random command twice draws twice.
 */
#include "formats/sseq.hpp"

#include <algorithm>

#include "core/try.hpp"

namespace lumo::formats::sseq {
namespace {

enum class Arg : std::uint8_t { None, VarLength, U8, I16, U16, U24 };

// The last argument's plain kind, for every command but notes and prefixes.
Arg last_argument(std::uint8_t op) {
  // None also marks an unused command: is_unknown relies on it, so an op added here stops counting
  // as unknown.
  if (op == 0x80 || op == 0x81) return Arg::VarLength;
  if (op >= 0x93 && op <= 0x95) return Arg::U24;
  if (op >= 0xB0 && op <= 0xBD) return Arg::I16;
  if (op >= 0xC0 && op <= 0xD6) return Arg::U8;
  if (op == 0xE0 || op == 0xE3) return Arg::I16;
  if (op == 0xE1) return Arg::U16;
  return Arg::None;
}

std::int32_t read_last(Cursor& cursor, Arg arg, ArgForm form, const ArgSource& source) {
  // Tested before the form, so a prefixed command without an argument consumes no bytes here and
  // draws no random number.
  if (arg == Arg::None) return 0;
  switch (form) {
    case ArgForm::Random: {
      const std::int32_t min = cursor.i16();
      const std::int32_t max = cursor.i16();
      // Both ends are included. With min 10, max 13 and a draw of 32768, range is 4, the product
      // 131072 and the result 10 + 2 = 12. A max below min gives min, yet still uses up a draw.
      const auto range = static_cast<std::uint32_t>(std::max(max - min, 0)) + 1;
      const std::uint32_t product = next_random(source.random) * range;  // wraps like the hardware's
      return min + static_cast<std::int32_t>(product >> 16);
    }
    case ArgForm::Variable: return source.variables[cursor.u8() & 0x1Fu];
    case ArgForm::Plain: break;
  }
  switch (arg) {
    case Arg::VarLength: return static_cast<std::int32_t>(cursor.var_length());
    case Arg::U8: return cursor.u8();
    case Arg::I16: return cursor.i16();
    case Arg::U16: return cursor.u16();
    case Arg::U24: return static_cast<std::int32_t>(cursor.u24());
    case Arg::None: break;
  }
  return 0;
}

}  // namespace

Read<SequenceArchive> read_archive(Bytes data) {
  LUMO_TRY_ASSIGN(const std::uint32_t count, read_u32(data, 28));
  SequenceArchive out;
  // Each record must fit, so the file's size bounds the loop whatever the count.
  for (std::uint64_t i = 0; i < count; ++i) {
    const std::uint64_t at = 32 + 12 * i;
    ArchivedSequence record;
    LUMO_TRY_ASSIGN(record.offset, read_u32(data, at));
    LUMO_TRY_ASSIGN(record.bank, read_u16(data, at + 4));
    LUMO_TRY_ASSIGN(record.volume, read_u8(data, at + 6));
    LUMO_TRY_ASSIGN(record.channel_priority, read_u8(data, at + 7));
    LUMO_TRY_ASSIGN(record.player_priority, read_u8(data, at + 8));
    LUMO_TRY_ASSIGN(record.player, read_u8(data, at + 9));
    // Records whose offset is NONE are kept too, so an index in `out` equals the record number in
    // the file.
    out.push_back(record);
  }
  return out;
}

std::uint32_t next_random(std::uint32_t& state) {
  state = state * 1664525u + 1013904223u;
  return state >> 16;
}

bool Command::is_unknown() const {
  if (op < 0x80) return false;
  // These have no last argument yet are in use, so they must be let out before the None test
  // below.
  if (op == 0xFC || op == 0xFD || op == 0xFE || op == 0xFF) return false;
  return last_argument(op) == Arg::None;
}

Command read_command(Cursor& cursor, const ArgSource& source) {
  Command command;
  std::uint8_t op = cursor.u8();
  // A later prefix overrides the form set by an earlier one: A2 A0 is conditional and random, A0
  // A2 conditional and plain. The loop also ends past the data, where bytes read as 0xFF.
  for (;;) {
    if (op == 0xA0) {
      command.form = ArgForm::Random;
    } else if (op == 0xA1) {
      command.form = ArgForm::Variable;
    } else if (op == 0xA2) {
      command.conditional = true;
      command.form = ArgForm::Plain;
    } else {
      break;
    }
    op = cursor.u8();
  }
  command.op = op;

  if (op < 0x80) {
    command.first = cursor.u8(VELOCITY_FILL) & 0x7Fu;
    command.value = read_last(cursor, Arg::VarLength, command.form, source);
    return command;
  }
  if (op == 0xFE) {
    // Two bytes that nothing reads, in every form.
    cursor.u16();
    return command;
  }
  const Arg arg = last_argument(op);
  // The first argument comes before the last in the byte code, and a prefix does not change how it
  // is read.
  if (op == 0x93) command.first = cursor.u8();
  if (op >= 0xB0 && op <= 0xBD) command.first = cursor.u8() & 0x1Fu;
  command.value = read_last(cursor, arg, command.form, source);
  // A u8 command keeps the low 8 bits of a random or variable value.
  if (arg == Arg::U8) command.value &= 0xFF;
  return command;
}

}  // namespace lumo::formats::sseq
