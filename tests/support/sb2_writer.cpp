/*
 * Assembles SB2 scripts in two passes and plays the engine for them. While a test chains calls,
 * instructions that name a label, function or text are kept with a fix and a placeholder operand;
 * build() then works out every position from the sizes of the rows, functions and code, and fills
 * the operands in. Names may therefore be used before they are defined. The recording host copies
 * each engine call before it writes any prepared answer into the script's variables.
 */
#include "support/sb2_writer.hpp"

#include <algorithm>
#include <bit>
#include <stdexcept>

#include "support/byte_writer.hpp"

namespace lumo::test {

using formats::sb2::Value;

namespace {
constexpr std::uint32_t HEADER_SIZE = 20;
constexpr std::uint32_t ROW_SIZE = 8;
constexpr std::uint32_t FUNCTION_HEADER_SIZE = 16;
constexpr std::uint32_t INSTRUCTION_SIZE = 12;
// Size of the whole header in the inline layout; its first 16 bytes hold the same four words as
// the short header.
constexpr std::uint32_t INLINE_HEADER_SIZE = 56;
}  // namespace

Sb2Writer& Sb2Writer::section(std::int32_t number, const std::string& function) {
  rows_.push_back({number, function, 0});
  return *this;
}

Sb2Writer& Sb2Writer::section_at(std::int32_t number, std::uint32_t header) {
  // The empty name marks the row as raw, so build() writes `header` as given.
  rows_.push_back({number, "", header});
  return *this;
}

Sb2Writer& Sb2Writer::function(const std::string& name, std::uint32_t locals, std::uint32_t args) {
  functions_.push_back({name, locals, args, {}});
  return *this;
}

Sb2Writer& Sb2Writer::label(const std::string& name) {
  if (functions_.empty()) throw std::logic_error("Sb2Writer: label outside a function");
  // The label is kept as function index and instruction index, not as a byte position, because
  // rows and functions added later still move the code. Placed after the last instruction, it
  // points just past the function's code.
  if (!labels_.emplace(name, std::pair{functions_.size() - 1, functions_.back().code.size()}).second) {
    throw std::logic_error("Sb2Writer: label defined twice: " + name);
  }
  return *this;
}

Sb2Writer& Sb2Writer::fixed(std::uint32_t opcode, std::uint32_t a, std::uint32_t b, Fix fix, std::string name) {
  if (functions_.empty()) throw std::logic_error("Sb2Writer: instruction outside a function");
  functions_.back().code.push_back({opcode, a, b, fix, std::move(name)});
  return *this;
}

Sb2Writer& Sb2Writer::op(std::uint32_t opcode, std::uint32_t a, std::uint32_t b) {
  return fixed(opcode, a, b, Fix::None, "");
}

Sb2Writer& Sb2Writer::push_float(float v) { return op(3, 2, std::bit_cast<std::uint32_t>(v)); }

Sb2Writer& Sb2Writer::push_str(const std::string& text) {
  // Each text is stored once, in order of first use, so equal texts share one offset.
  if (std::find(strings_.begin(), strings_.end(), text) == strings_.end()) strings_.push_back(text);
  return fixed(3, 3, 0, Fix::String, text);
}

Sb2Writer& Sb2Writer::push(Value v) {
  switch (v.kind()) {
    case Value::Kind::Int: return push_int(v.int_value());
    case Value::Kind::Float: return push_float(v.float_value());
    // The offset goes in unchanged, with no fix: it must already be right for the finished layout,
    // since code added later moves the strings.
    case Value::Kind::Str: return op(3, 3, v.str_offset());
    case Value::Kind::Ref: return push_ref(v.scope(), v.index());
  }
  return *this;
}

Sb2Writer& Sb2Writer::jump(const std::string& label) { return fixed(16, 0, 0, Fix::Label, label); }

Sb2Writer& Sb2Writer::jump_if_false(const std::string& label, bool keep) {
  // The target goes into word a at build time; word b carries the keep flag and must stay
  // untouched by the label fix.
  return fixed(17, 0, keep ? 1 : 0, Fix::Label, label);
}

Sb2Writer& Sb2Writer::jump_if_true(const std::string& label, bool keep) {
  return fixed(18, 0, keep ? 1 : 0, Fix::Label, label);
}

Sb2Writer& Sb2Writer::call(const std::string& function) { return fixed(19, 0, 0, Fix::Function, function); }

std::size_t Sb2Writer::function_index(const std::string& name) const {
  for (std::size_t i = 0; i < functions_.size(); ++i) {
    if (functions_[i].name == name) return i;
  }
  throw std::logic_error("Sb2Writer: unknown function " + name);
}

std::uint32_t Sb2Writer::code_base() const { return HEADER_SIZE + ROW_SIZE * static_cast<std::uint32_t>(rows_.size()); }

// Offset of a function's first instruction from the code base. An index equal to the number of
// functions is allowed and serves to find the end of the code. With one function of three
// instructions, entry_of(0) is 16, or 56 inline, and entry_of(1) is 52, or 148 inline.
std::uint32_t Sb2Writer::entry_of(std::size_t function) const {
  if (inline_) {
    std::uint32_t at = INLINE_HEADER_SIZE;
    for (std::size_t i = 0; i < function; ++i)
      at += INLINE_HEADER_SIZE + INSTRUCTION_SIZE * static_cast<std::uint32_t>(functions_[i].code.size());
    return at;
  }
  std::uint32_t at = FUNCTION_HEADER_SIZE * static_cast<std::uint32_t>(functions_.size());
  for (std::size_t i = 0; i < function; ++i) {
    at += INSTRUCTION_SIZE * static_cast<std::uint32_t>(functions_[i].code.size());
  }
  return at;
}

std::uint32_t Sb2Writer::strings_start() const {
  // The inline sum counts a header for the function past the last one, which does not exist, so it
  // is taken off again: 148 - 56 = 92 in the example of entry_of().
  return inline_ ? entry_of(functions_.size()) - INLINE_HEADER_SIZE : entry_of(functions_.size());
}

std::uint32_t Sb2Writer::string_offset(const std::string& text) const {
  std::uint32_t at = strings_start();
  for (const auto& s : strings_) {
    if (s == text) return at;
    // The extra byte is the terminator that cstr() writes after each text in build().
    at += static_cast<std::uint32_t>(s.size()) + 1;
  }
  throw std::logic_error("Sb2Writer: unknown string " + text);
}

std::uint32_t Sb2Writer::header_of(const std::string& function) const {
  // An inline header sits directly before its code, so it is found by stepping back from the
  // entry.
  if (inline_) return code_base() + entry_of(function_index(function)) - INLINE_HEADER_SIZE;
  return code_base() + FUNCTION_HEADER_SIZE * static_cast<std::uint32_t>(function_index(function));
}

std::uint32_t Sb2Writer::label_at(const std::string& label) const {
  const auto it = labels_.find(label);
  if (it == labels_.end()) throw std::logic_error("Sb2Writer: unknown label " + label);
  return code_base() + entry_of(it->second.first) + INSTRUCTION_SIZE * static_cast<std::uint32_t>(it->second.second);
}

// The writing order must match the sums in code_base(), entry_of() and strings_start(); a word
// added here without changing the sizes would shift every computed position.
std::vector<std::uint8_t> Sb2Writer::build() const {
  ByteWriter w;
  const std::uint32_t base = code_base();
  w.tag("SB2").u8(0).u32(0).u32(base).u32(HEADER_SIZE).u32(static_cast<std::uint32_t>(rows_.size()));
  for (const auto& row : rows_) {
    // Section rows hold positions from the start of the file, unlike the operands below, which
    // count from the code base.
    w.i32(row.number).u32(row.function.empty() ? row.header : header_of(row.function));
  }
  // Skipped entirely for the inline layout, where each header is written with its function's code.
  for (std::size_t i = 0; i < functions_.size() && !inline_; ++i) {
    w.u32(entry_of(i)).u32(0).u32(functions_[i].locals).u32(functions_[i].args);
  }
  for (std::size_t i = 0; i < functions_.size(); ++i) {
    const Function& f = functions_[i];
    if (inline_) {
      w.u32(entry_of(i)).u32(0).u32(f.locals).u32(f.args);
      // Pads the 16 bytes just written to 56 with ten zero words.
      for (std::uint32_t k = 16; k < INLINE_HEADER_SIZE; k += 4) w.u32(0);
    }
    for (const auto& ins : f.code) {
      std::uint32_t a = ins.a;
      std::uint32_t b = ins.b;
      switch (ins.fix) {
        case Fix::None: break;
        case Fix::Label: a = label_at(ins.name) - base; break;
        // A call takes the position of the function's header, not of its first instruction, and
        // takes it in word b, where jumps use word a.
        case Fix::Function: b = header_of(ins.name) - base; break;
        case Fix::String: b = string_offset(ins.name); break;
      }
      w.u32(ins.opcode).u32(a).u32(b);
    }
  }
  for (const auto& s : strings_) w.cstr(s);
  return w.take();
}

RecordingHost& RecordingHost::answer(std::int32_t function, std::vector<Value> values) {
  // A second answer for the same function number replaces the first; the stored values are reused
  // for each call of that function.
  answers_[function] = std::move(values);
  return *this;
}

void RecordingHost::invoke(const formats::sb2::Script& script, std::int32_t function, std::span<const Value> args,
                           formats::sb2::Vars& vars) {
  Call call{function, {args.begin(), args.end()}, {}, {}};
  for (const Value& arg : args) {
    // Values are read before any answer is written, so the record shows what the script passed in.
    call.values.push_back(vars.get(arg));
    call.texts.push_back(arg.is_str() ? script.string(arg.str_offset()) : std::string());
  }
  calls.push_back(std::move(call));
  const auto it = answers_.find(function);
  if (it == answers_.end()) return;
  std::size_t next = 0;
  for (const Value& arg : args) {
    // Only Ref arguments use up answers. With arguments Int, Ref, Ref and the single answer 7, the
    // first Ref receives 7 and the second keeps its value; surplus answers are ignored.
    if (!arg.is_ref() || next == it->second.size()) continue;
    vars.set(arg, it->second[next++]);
  }
}

}  // namespace lumo::test
