// SB2 compiled scripts and the stack machine that runs them.
//
// File layout (little-endian, offsets from the start of the file):
//   0   4        signature "SB2\0"
//   4   u32      not read
//   8   u32      code base: jump and call targets, function entries and string
//                offsets are relative to it
//   12  u32      section table offset
//   16  u32      section count
//   table        count rows of 8 bytes: i32 section number, u32 function header offset
//
// Function header (16 bytes, at a section's header offset or a call target):
//   0   u32      entry, relative to the code base
//   4   u32      not read
//   8   u32      local count
//   12  u32      argument count
//
// Instruction (12 bytes): u32 opcode, u32 operand a, u32 operand b.
#pragma once

#include <bit>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

#include "formats/bytes.hpp"

namespace lumo::formats::sb2 {

// A copyable value of the machine: Int, Float, Str (offset of a string,
// relative to the code base) or Ref (a variable: scope and index).
class Value {
 public:
  enum class Kind : std::uint8_t { Int, Float, Str, Ref };

  constexpr Value() = default;
  static constexpr Value Int(std::int32_t v) { return {Kind::Int, static_cast<std::uint32_t>(v), 0}; }
  static constexpr Value Float(float v) { return {Kind::Float, std::bit_cast<std::uint32_t>(v), 0}; }
  static constexpr Value Str(std::uint32_t offset) { return {Kind::Str, offset, 0}; }
  static constexpr Value Ref(std::uint32_t scope, std::uint32_t index) { return {Kind::Ref, scope, index}; }

  constexpr Kind kind() const { return static_cast<Kind>(head_ & 0xFF); }
  constexpr bool is_int() const { return kind() == Kind::Int; }
  constexpr bool is_float() const { return kind() == Kind::Float; }
  constexpr bool is_str() const { return kind() == Kind::Str; }
  constexpr bool is_ref() const { return kind() == Kind::Ref; }

  // Payloads, meaningful for the matching kind only.
  constexpr std::int32_t int_value() const { return static_cast<std::int32_t>(x()); }
  constexpr float float_value() const { return std::bit_cast<float>(x()); }
  constexpr std::uint32_t str_offset() const { return x(); }
  constexpr std::uint32_t scope() const { return x(); }
  constexpr std::uint32_t index() const { return static_cast<std::uint32_t>(tail_); }

  // Int itself; Float truncated toward zero and saturated, NaN 0; Str and Ref 0.
  std::int32_t to_int() const { return is_int() ? int_value() : other_to_int(); }
  // Int to the nearest float; Float itself; Str and Ref 0.0.
  float to_float() const;
  // Int not 0; Float not ±0.0 (NaN is true); Str and Ref always true.
  bool truth() const;

  // "Int(5)", "Float(1.0)", "Str(12)", "Ref(8, 3)".
  std::string debug() const;

  // Same kind and same payload bits (so Float NaN equals itself, −0.0 differs from 0.0).
  friend constexpr bool operator==(const Value&, const Value&) = default;

 private:
  constexpr Value(Kind kind, std::uint32_t x, std::uint32_t y)
      : head_(static_cast<std::uint64_t>(kind) | std::uint64_t{x} << 32), tail_(y) {}
  constexpr std::uint32_t x() const { return static_cast<std::uint32_t>(head_ >> 32); }
  std::int32_t other_to_int() const;

  // Two whole words, the kind and the first payload in one: the machine's
  // stack stores and loads a value as the same two words, never as parts
  // (a load of bytes written by several smaller stores waits for them all).
  std::uint64_t head_ = 0;
  std::uint64_t tail_ = 0;
};

// Reference scopes: the thread's local slots, the scene variables; every other
// scope names the game variables.
inline constexpr std::uint32_t SCOPE_LOCAL = 1;
inline constexpr std::uint32_t SCOPE_SCENE = 8;

// Scene or game variables, owned by the caller.
using Variables = std::unordered_map<std::uint32_t, Value>;

struct Section {
  std::int32_t number = 0;
  std::uint32_t header = 0;  // function header offset, from the start of the file
  friend bool operator==(const Section&, const Section&) = default;
};

// A whole SB2 file: its bytes, its section table and its code base.
struct Script {
  std::vector<std::uint8_t> bytes;
  std::vector<Section> sections;  // in file order
  std::uint32_t code_base = 0;

  static Read<Script> parse(std::vector<std::uint8_t> bytes);

  // The header offset of the first row with that number.
  std::optional<std::uint32_t> section(std::int32_t number) const;
  // The text at code base + offset up to the first NUL or the end of the file,
  // decoded as lossy UTF-8; empty at or past the end. Never fails.
  std::string string(std::uint32_t offset) const;
};

// All variables a script can reach during one engine call.
struct Vars {
  std::span<Value> locals;  // the thread's local slots: written, never resized
  Variables& vars;          // scene variables
  Variables& game;          // game variables

  // A Ref gives the variable's value (Int 0 when it does not exist, without
  // creating it); any other value is returned as it is.
  Value get(Value value) const { return value.is_ref() ? get_ref(value) : value; }
  Value get_ref(Value reference) const;
  // Writes through a Ref, keeping an Int or Float destination's kind; anything
  // else is ignored, as are local indexes past the slots.
  void set(Value reference, Value value);
};

// The caller's side of the engine call. Results go back through Vars::set into
// the variables the script passed as Ref arguments.
class Host {
 public:
  virtual ~Host() = default;
  virtual void invoke(const Script& script, std::int32_t function, std::span<const Value> args, Vars& vars) = 0;
};

// What a run that did not fail ended with.
enum class Step : std::uint8_t {
  Yield,  // paused: run again later
  Done,   // the outermost call returned: further runs do nothing
};

inline constexpr std::uint64_t RETURN_TO_HOST = ~std::uint64_t{0};

// Bounds that keep a hostile script from exhausting memory: local slots of all
// active calls, depth of calls, values on the stack.
inline constexpr std::size_t MAX_LOCALS = std::size_t{1} << 20;
inline constexpr std::size_t MAX_DEPTH = 4096;
inline constexpr std::size_t MAX_STACK = std::size_t{1} << 20;

struct CallFrame {
  std::uint64_t return_pc = 0;  // RETURN_TO_HOST for the outermost call
  std::uint32_t base = 0;       // index of the call's first slot in `locals`
  friend bool operator==(const CallFrame&, const CallFrame&) = default;
};

// One running script function and its callers. It keeps no reference to its
// script: every run must be given the same one.
struct Thread {
  std::vector<Value> stack;
  std::vector<Value> locals;
  std::vector<CallFrame> frames;
  std::uint64_t pc = 0;  // next instruction, from the start of the file
  bool done = false;

  // A thread ready to run the function whose header lies at `header`.
  static Read<Thread> create(const Script& script, std::uint64_t header);

  // Enters the function at `header`: fresh local slots, the arguments taken
  // off the stack, pc at its entry. Nothing changes when it fails.
  Read<void> call(const Script& script, std::uint64_t header, std::uint64_t return_pc);

  // Executes until the script yields, the outermost call returns, an error
  // occurs or `budget` instructions have run.
  Read<Step> run(const Script& script, Host& host, Variables& vars, Variables& game, std::uint64_t budget);
};

}  // namespace lumo::formats::sb2
