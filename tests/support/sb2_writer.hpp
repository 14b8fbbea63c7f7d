// A small SB2 assembler, so that tests read like the scripts they run, and a
// host that records the engine calls and can answer through Ref arguments.
//
//   Sb2Writer w;
//   w.section(0, "main");
//   w.function("main", 1)
//       .push_ref(SCOPE_LOCAL, 0).push_int(2).push_int(3).add().assign().pop()
//       .label("again").push_var(SCOPE_LOCAL, 0).jump_if_false("out")
//       ...
//   Script script = Script::parse(w.build()).value();
//
// Layout of the file built: the 20-byte header, the section table, then (at the
// code base) the function headers, the code of each function in order and the
// strings. Jump labels are global to the writer.
#pragma once

#include <cstdint>
#include <map>
#include <span>
#include <string>
#include <vector>

#include "formats/sb2.hpp"

namespace lumo::test {

class Sb2Writer {
 public:
  // A section-table row naming a function, or a raw header offset.
  Sb2Writer& section(std::int32_t number, const std::string& function);
  Sb2Writer& section_at(std::int32_t number, std::uint32_t header);

  // Starts a function; the instructions that follow belong to it.
  Sb2Writer& function(const std::string& name, std::uint32_t locals = 0, std::uint32_t args = 0);
  // Names the position of the next instruction.
  Sb2Writer& label(const std::string& name);

  // Any instruction, as its three words.
  Sb2Writer& op(std::uint32_t opcode, std::uint32_t a = 0, std::uint32_t b = 0);

  Sb2Writer& push_var(std::uint32_t scope, std::uint32_t index) { return op(1, index, scope); }
  Sb2Writer& push_ref(std::uint32_t scope, std::uint32_t index) { return op(2, index, scope); }
  Sb2Writer& push_int(std::int32_t v) { return op(3, 1, static_cast<std::uint32_t>(v)); }
  Sb2Writer& push_float(float v);
  // Pushes the Str of a text stored in the file's strings.
  Sb2Writer& push_str(const std::string& text);
  Sb2Writer& push(formats::sb2::Value v);
  Sb2Writer& pop() { return op(4); }
  Sb2Writer& assign() { return op(5); }
  Sb2Writer& add() { return op(6); }
  Sb2Writer& sub() { return op(7); }
  Sb2Writer& mul() { return op(8); }
  Sb2Writer& div() { return op(9); }
  Sb2Writer& rem() { return op(10); }
  Sb2Writer& neg() { return op(11); }
  // `test` is the comparison's character: '(' == , ')' != , '*' < , '+' <= , ',' > , '-' >=.
  Sb2Writer& cmp(char test) { return op(14, static_cast<std::uint32_t>(test)); }
  Sb2Writer& ret() { return op(15); }
  Sb2Writer& jump(const std::string& label);
  Sb2Writer& jump_if_false(const std::string& label, bool keep = false);
  Sb2Writer& jump_if_true(const std::string& label, bool keep = false);
  Sb2Writer& call(const std::string& function);
  // Engine call taking `count` values: the function number and its arguments.
  Sb2Writer& engine(std::uint32_t count) { return op(21, count); }
  Sb2Writer& nop() { return op(22); }
  Sb2Writer& yield() { return op(23); }
  Sb2Writer& bit_and() { return op(24); }
  Sb2Writer& bit_or() { return op(25); }
  Sb2Writer& logical_not() { return op(26); }
  Sb2Writer& sine() { return op(29); }
  Sb2Writer& cosine() { return op(30); }

  // variable = variable + 1, its value dropped: six instructions.
  Sb2Writer& increment(std::uint32_t scope, std::uint32_t index) {
    return push_ref(scope, index).push_var(scope, index).push_int(1).add().assign().pop();
  }

  // Lays each function out as a 56-byte header followed by its code (the
  // compiled scenes' own layout), instead of all 16-byte headers first.
  Sb2Writer& inline_headers() {
    inline_ = true;
    return *this;
  }

  std::vector<std::uint8_t> build() const;

  // Positions in the built file, from its start.
  std::uint32_t code_base() const;
  std::uint32_t header_of(const std::string& function) const;
  std::uint32_t label_at(const std::string& label) const;
  // The offset of a stored text, from the code base (what its Str holds).
  std::uint32_t string_offset(const std::string& text) const;

 private:
  enum class Fix : std::uint8_t { None, Label, Function, String };
  struct Instruction {
    std::uint32_t opcode, a, b;
    Fix fix;
    std::string name;
  };
  struct Function {
    std::string name;
    std::uint32_t locals, args;
    std::vector<Instruction> code;
  };
  struct Row {
    std::int32_t number;
    std::string function;  // empty: `header` is raw
    std::uint32_t header;
  };

  Sb2Writer& fixed(std::uint32_t opcode, std::uint32_t a, std::uint32_t b, Fix fix, std::string name);
  std::size_t function_index(const std::string& name) const;
  std::uint32_t entry_of(std::size_t function) const;  // from the code base
  std::uint32_t strings_start() const;                 // from the code base

  std::vector<Row> rows_;
  std::vector<Function> functions_;
  std::map<std::string, std::pair<std::size_t, std::size_t>> labels_;  // function, instruction
  std::vector<std::string> strings_;
  bool inline_ = false;
};

// Records every engine call; answers the calls of a function by writing the
// given values, in order, into its Ref arguments.
class RecordingHost : public formats::sb2::Host {
 public:
  struct Call {
    std::int32_t function;
    std::vector<formats::sb2::Value> args;
    std::vector<formats::sb2::Value> values;  // each argument through Vars::get
    std::vector<std::string> texts;           // each Str argument's text, "" for others
  };

  RecordingHost& answer(std::int32_t function, std::vector<formats::sb2::Value> values);

  void invoke(const formats::sb2::Script& script, std::int32_t function, std::span<const formats::sb2::Value> args,
              formats::sb2::Vars& vars) override;

  std::vector<Call> calls;

 private:
  std::map<std::int32_t, std::vector<formats::sb2::Value>> answers_;
};

}  // namespace lumo::test
