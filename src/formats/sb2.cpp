#include "formats/sb2.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>

#include "core/try.hpp"
#include "core/utf8.hpp"

namespace lumo::formats::sb2 {

namespace {

constexpr std::uint8_t SIGNATURE[4] = {'S', 'B', '2', 0};

// Shortest text that reads back to the same float, always in positional
// notation with a decimal point ("1.0", "0.0001", "100000000000000000000.0").
std::string float_debug(float f) {
  if (std::isnan(f)) return "NaN";
  if (std::isinf(f)) return f < 0 ? "-inf" : "inf";
  std::string s = fmt::format("{}", f);
  std::string sign;
  if (!s.empty() && s[0] == '-') {
    sign = "-";
    s.erase(0, 1);
  }
  std::string mantissa = s;
  int exponent = 0;
  if (const auto e = s.find('e'); e != std::string::npos) {
    mantissa = s.substr(0, e);
    const char* first = s.data() + e + 1;
    if (*first == '+') ++first;
    std::from_chars(first, s.data() + s.size(), exponent);
  }
  std::string digits = mantissa;
  std::ptrdiff_t point = static_cast<std::ptrdiff_t>(mantissa.size());
  if (const auto dot = mantissa.find('.'); dot != std::string::npos) {
    digits = mantissa.substr(0, dot) + mantissa.substr(dot + 1);
    point = static_cast<std::ptrdiff_t>(dot);
  }
  point += exponent;
  const auto count = static_cast<std::ptrdiff_t>(digits.size());
  std::string whole;
  std::string fraction;
  if (point <= 0) {
    whole = "0";
    fraction = std::string(static_cast<std::size_t>(-point), '0') + digits;
  } else if (point >= count) {
    whole = digits + std::string(static_cast<std::size_t>(point - count), '0');
  } else {
    whole = digits.substr(0, static_cast<std::size_t>(point));
    fraction = digits.substr(static_cast<std::size_t>(point));
  }
  const auto lead = whole.find_first_not_of('0');
  whole = lead == std::string::npos ? "0" : whole.substr(lead);
  const auto last = fraction.find_last_not_of('0');
  fraction = last == std::string::npos ? "0" : fraction.substr(0, last + 1);
  return sign + whole + "." + fraction;
}

inline std::uint32_t load_u32(const std::uint8_t* p) {
  return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
         (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

// Two's complement arithmetic on 32-bit integers, without undefined behaviour.
inline std::int32_t wrap(std::uint32_t v) { return static_cast<std::int32_t>(v); }
inline std::uint32_t bits(std::int32_t v) { return static_cast<std::uint32_t>(v); }

std::int32_t int_divide(std::int32_t l, std::int32_t r) {
  if (r == 0) return 0;
  // The one quotient that does not fit wraps back to the minimum.
  if (r == -1) return wrap(0u - bits(l));
  return l / r;
}

std::int32_t int_remainder(std::int32_t l, std::int32_t r) {
  if (r == 0 || r == -1) return 0;
  return l % r;
}

bool compare(std::uint32_t op, const Value& l, const Value& r) {
  if (l.is_int() && r.is_int()) {
    const std::int32_t a = l.int_value();
    const std::int32_t b = r.int_value();
    switch (op) {
      case '(': return a == b;
      case ')': return a != b;
      case '*': return a < b;
      case '+': return a <= b;
      case ',': return a > b;
      default: return a >= b;
    }
  }
  const float a = l.to_float();
  const float b = r.to_float();
  switch (op) {
    case '(': return a == b;
    case ')': return a != b;
    case '*': return a < b;
    case '+': return a <= b;
    case ',': return a > b;
    default: return a >= b;
  }
}

}  // namespace

std::int32_t Value::other_to_int() const {
  switch (kind()) {
    case Kind::Int: return int_value();
    case Kind::Float: {
      const float f = float_value();
      if (std::isnan(f)) return 0;
      if (f >= 2147483648.0f) return std::numeric_limits<std::int32_t>::max();
      if (f <= -2147483648.0f) return std::numeric_limits<std::int32_t>::min();
      return static_cast<std::int32_t>(f);
    }
    default: return 0;
  }
}

float Value::to_float() const {
  switch (kind()) {
    case Kind::Int: return static_cast<float>(int_value());
    case Kind::Float: return float_value();
    default: return 0.0f;
  }
}

bool Value::truth() const {
  switch (kind()) {
    case Kind::Int: return int_value() != 0;
    case Kind::Float: return float_value() != 0.0f;  // NaN compares unequal, so it is true
    default: return true;
  }
}

std::string Value::debug() const {
  switch (kind()) {
    case Kind::Int: return fmt::format("Int({})", int_value());
    case Kind::Float: return fmt::format("Float({})", float_debug(float_value()));
    case Kind::Str: return fmt::format("Str({})", str_offset());
    case Kind::Ref: return fmt::format("Ref({}, {})", scope(), index());
  }
  return {};
}

Read<Script> Script::parse(std::vector<std::uint8_t> bytes) {
  const Bytes d(bytes);
  if (d.size() < 4 || !std::equal(d.begin(), d.begin() + 4, std::begin(SIGNATURE))) {
    return std::unexpected(ReadError::invalid("signature SB2 absente"));
  }
  LUMO_TRY_ASSIGN(const std::uint32_t code_base, read_u32(d, 8));
  LUMO_TRY_ASSIGN(const std::uint32_t table, read_u32(d, 12));
  LUMO_TRY_ASSIGN(const std::uint32_t count, read_u32(d, 16));
  std::vector<Section> sections;
  // No more rows than the file can hold are reserved.
  sections.reserve(std::min<std::uint64_t>(count, d.size() / 8));
  for (std::uint64_t i = 0; i < count; ++i) {
    const std::uint64_t row = std::uint64_t{table} + 8 * i;
    LUMO_TRY_ASSIGN(const std::uint32_t number, read_u32(d, row));
    LUMO_TRY_ASSIGN(const std::uint32_t header, read_u32(d, row + 4));
    sections.push_back({static_cast<std::int32_t>(number), header});
  }
  Script script;
  script.bytes = std::move(bytes);
  script.sections = std::move(sections);
  script.code_base = code_base;
  return script;
}

std::optional<std::uint32_t> Script::section(std::int32_t number) const {
  for (const auto& s : sections) {
    if (s.number == number) return s.header;
  }
  return std::nullopt;
}

std::string Script::string(std::uint32_t offset) const {
  const std::uint64_t start = std::uint64_t{code_base} + offset;
  if (start >= bytes.size()) return {};
  const auto first = bytes.begin() + static_cast<std::ptrdiff_t>(start);
  const auto end = std::find(first, bytes.end(), std::uint8_t{0});
  return core::utf8_lossy(std::span<const std::uint8_t>(&*first, static_cast<std::size_t>(end - first)));
}

Value Vars::get_ref(Value value) const {
  const std::uint32_t index = value.index();
  switch (value.scope()) {
    case SCOPE_LOCAL: return index < locals.size() ? locals[index] : Value::Int(0);
    case SCOPE_SCENE: {
      const auto it = vars.find(index);
      return it == vars.end() ? Value::Int(0) : it->second;
    }
    default: {
      const auto it = game.find(index);
      return it == game.end() ? Value::Int(0) : it->second;
    }
  }
}

namespace {

// Stores `value` into `slot`, keeping an Int or Float slot's kind.
void store(Value& slot, Value value) {
  if (slot.is_float() && value.is_int()) {
    slot = Value::Float(value.to_float());
  } else if (slot.is_int() && value.is_float()) {
    slot = Value::Int(value.to_int());
  } else {
    slot = value;
  }
}

void store_variable(Variables& map, std::uint32_t key, Value value) {
  const auto [it, created] = map.try_emplace(key, value);
  if (!created) store(it->second, value);
}

// Spare slots that a run keeps past the top of the stack.
constexpr std::size_t SPARE = 64;

// Doubles the room of a run's stack, whose vector is full. Out of line and
// given the vector alone: a call that took the run's own state by address
// would keep that state in memory for the whole loop.
[[gnu::noinline]] Value* grow_stack(std::vector<Value>& values) {
  values.resize(values.size() * 2);
  return values.data();
}

}  // namespace

void Vars::set(Value reference, Value value) {
  if (!reference.is_ref()) return;
  const std::uint32_t index = reference.index();
  switch (reference.scope()) {
    case SCOPE_LOCAL:
      if (index < locals.size()) store(locals[index], value);
      return;
    case SCOPE_SCENE: store_variable(vars, index, value); return;
    default: store_variable(game, index, value); return;
  }
}

Read<Thread> Thread::create(const Script& script, std::uint64_t header) {
  Thread thread;
  LUMO_TRY(thread.call(script, header, RETURN_TO_HOST));
  return thread;
}

Read<void> Thread::call(const Script& script, std::uint64_t header, std::uint64_t return_pc) {
  const Bytes d(script.bytes);
  LUMO_TRY_ASSIGN(const std::uint32_t entry, read_u32(d, header));
  LUMO_TRY_ASSIGN(const std::uint32_t local_count, read_u32(d, header + 8));
  LUMO_TRY_ASSIGN(const std::uint32_t arg_count, read_u32(d, header + 12));
  if (frames.size() >= MAX_DEPTH) {
    return invalid("SB2 : plus de {} appels imbriqués, fonction à {:#x}", MAX_DEPTH, header);
  }
  const std::size_t slots = std::max(local_count, arg_count);
  if (slots > MAX_LOCALS - locals.size()) {
    return invalid("SB2 : {} emplacements locaux demandés par la fonction à {:#x}, plus de {} en tout", slots, header,
                   MAX_LOCALS);
  }
  const std::size_t base = locals.size();
  locals.resize(base + slots, Value::Int(0));
  const std::size_t taken = std::min<std::size_t>(arg_count, stack.size());
  const auto first = stack.end() - static_cast<std::ptrdiff_t>(taken);
  std::copy(first, stack.end(), locals.begin() + static_cast<std::ptrdiff_t>(base));
  stack.erase(first, stack.end());
  frames.push_back({return_pc, static_cast<std::uint32_t>(base)});
  pc = std::uint64_t{script.code_base} + entry;
  return {};
}

namespace {

// The state of a run that its loop keeps in registers: the stack's data, top
// and room (the vector holds spare slots past the top, so that a push is a
// store and a compare, not a library call) and the next instruction. Code out
// of the loop is given a copy and hands it back: given the loop's own state
// by address, the compiler would keep that state in memory for the whole
// loop, and a push or a jump would wait on a load of what it just stored.
struct Live {
  Value* data = nullptr;
  std::size_t top = 0;
  std::size_t cap = 0;
  std::uint64_t next = 0;

  [[gnu::always_inline]] void push(std::vector<Value>& values, Value v) {
    if (top == cap) [[unlikely]] {
      data = grow_stack(values);
      cap = values.size();
    }
    data[top++] = v;
  }
  [[gnu::always_inline]] Value pop() { return top == 0 ? Value::Int(0) : data[--top]; }
};

// A run's stack as the vector again: cut back to the top.
void settle(std::vector<Value>& values, const Live& s) { values.resize(s.top); }

// The vector with spare slots past its top again, after code that worked on it directly.
void reopen(std::vector<Value>& values, Live& s) {
  s.top = values.size();
  values.resize(s.top + SPARE);
  s.data = values.data();
  s.cap = values.size();
}

template <typename OnInts, typename OnFloats>
void arithmetic(std::vector<Value>& values, Live& s, OnInts on_ints, OnFloats on_floats) {
  const Value r = s.pop();
  const Value l = s.pop();
  if (l.is_int() && r.is_int()) {
    s.push(values, Value::Int(on_ints(l.int_value(), r.int_value())));
  } else {
    s.push(values, Value::Float(on_floats(l.to_float(), r.to_float())));
  }
}

std::int32_t int_add(std::int32_t l, std::int32_t r) { return wrap(bits(l) + bits(r)); }
std::int32_t int_sub(std::int32_t l, std::int32_t r) { return wrap(bits(l) - bits(r)); }
std::int32_t int_mul(std::int32_t l, std::int32_t r) { return wrap(bits(l) * bits(r)); }

// What an instruction done out of the loop asks of it.
enum class Then : std::uint8_t { Go, Yield, Done, Fail };

// The instructions the loop leaves out: variables other than the locals,
// arithmetic on other values than two Ints, calls and returns, the rarer
// operators and the unknown instructions.
[[gnu::noinline]] Then slow_step(Thread& t, const Script& script, Variables& vars, Variables& game, bool trace_reads,
                                 Live& s, std::uint32_t op, std::uint32_t a, std::uint32_t b, std::uint64_t at,
                                 std::optional<ReadError>& error) {
  std::vector<Value>& values = t.stack;
  const std::uint64_t code_base = script.code_base;
  const auto frame_base = [&t]() -> std::uint32_t { return t.frames.empty() ? 0 : t.frames.back().base; };
  const auto push = [&](Value v) { s.push(values, v); };
  switch (op) {
    case 1: {
      const Value r = Value::Ref(b, b == SCOPE_LOCAL ? a + frame_base() : a);
      const Value v = Vars{t.locals, vars, game}.get(r);
      push(v);
      if (trace_reads && b != SCOPE_LOCAL) fmt::print(stderr, "lecture {} = {}\n", r.debug(), v.debug());
      return Then::Go;
    }
    case 5: {
      const Value v = s.pop();
      const Value target = s.pop();
      Vars{t.locals, vars, game}.set(target, v);
      push(v);
      return Then::Go;
    }
    case 6: arithmetic(values, s, int_add, [](float l, float r) { return l + r; }); return Then::Go;
    case 7: arithmetic(values, s, int_sub, [](float l, float r) { return l - r; }); return Then::Go;
    case 8: arithmetic(values, s, int_mul, [](float l, float r) { return l * r; }); return Then::Go;
    case 9: arithmetic(values, s, int_divide, [](float l, float r) { return l / r; }); return Then::Go;
    case 10: {
      const std::int32_t r = s.pop().to_int();
      const std::int32_t l = s.pop().to_int();
      push(Value::Int(int_remainder(l, r)));
      return Then::Go;
    }
    case 11: {
      const Value v = s.pop();
      if (v.is_int()) {
        push(Value::Int(wrap(0u - bits(v.int_value()))));
      } else if (v.is_float()) {
        push(Value::Float(std::bit_cast<float>(std::bit_cast<std::uint32_t>(v.float_value()) ^ 0x80000000u)));
      } else {
        push(v);
      }
      return Then::Go;
    }
    case 14: {
      const Value r = s.pop();
      const Value l = s.pop();
      push(Value::Int(compare(a, l, r) ? 1 : 0));
      return Then::Go;
    }
    case 15: {
      const Value v = s.pop();
      if (t.frames.empty()) return Then::Done;
      const CallFrame frame = t.frames.back();
      t.frames.pop_back();
      t.locals.resize(frame.base);
      if (frame.return_pc == RETURN_TO_HOST) return Then::Done;
      s.next = frame.return_pc;
      push(v);
      return Then::Go;
    }
    case 19: {
      settle(values, s);
      t.pc = s.next;  // kept as it is when the call fails
      auto called = t.call(script, code_base + b, s.next);
      s.next = t.pc;
      reopen(values, s);
      if (called) return Then::Go;
      error = std::move(called).error();
      return Then::Fail;
    }
    case 24: {
      const std::int32_t r = s.pop().to_int();
      const std::int32_t l = s.pop().to_int();
      push(Value::Int(l & r));
      return Then::Go;
    }
    case 25: {
      const std::int32_t r = s.pop().to_int();
      const std::int32_t l = s.pop().to_int();
      push(Value::Int(l | r));
      return Then::Go;
    }
    case 26: push(Value::Int(s.pop().truth() ? 0 : 1)); return Then::Go;
    case 29: push(Value::Float(std::sin(s.pop().to_float()))); return Then::Go;
    case 30: push(Value::Float(std::cos(s.pop().to_float()))); return Then::Go;
    default: error = ReadError::invalid("SB2 : instruction inconnue {:#x} à {:#x}", op, at); return Then::Fail;
  }
}

}  // namespace

Read<Step> Thread::run(const Script& script, Host& host, Variables& vars, Variables& game, std::uint64_t budget) {
  if (budget == 0) return Step::Yield;
  // `done` is set only on the way out below.
  if (done) return Step::Done;
  const Bytes d(script.bytes);
  const std::uint8_t* const bytes = d.data();
  const std::uint64_t code_base = script.code_base;
  // Read once a run, not at every variable read: looking the environment up
  // costs more than the read itself.
  const bool trace_reads = std::getenv("LUMO_TRACE_VARS") != nullptr;
  // An instruction starting below this offset lies whole in the file.
  const std::uint64_t fetch_limit = d.size() >= 12 ? d.size() - 11 : 0;

  Live s;
  s.next = pc;
  reopen(stack, s);
  // Every way out gives the member its state back.
  const auto leave = [&](Read<Step> result) __attribute__((always_inline)) {
    settle(stack, s);
    pc = s.next;
    if (result && *result == Step::Done) done = true;
    return result;
  };

  for (;;) {
    const std::uint64_t at = s.next;
    // The operands are held as whole 64-bit words: where the compiler keeps
    // one in memory, a 32-bit store read back by a 64-bit load (which it
    // emits when only the low half matters) stalls every use.
    std::uint32_t op = 0;
    std::uint64_t a_word = 0;
    std::uint64_t b_word = 0;
    if (at < fetch_limit) [[likely]] {
      const std::uint8_t* p = bytes + at;
      op = load_u32(p);
      a_word = load_u32(p + 4);
      b_word = load_u32(p + 8);
    } else {
      // Reports the first of the three fields that does not fit.
      auto fetched = [&]() -> Read<void> {
        LUMO_TRY_ASSIGN(op, read_u32(d, at));
        LUMO_TRY_ASSIGN(a_word, read_u32(d, at + 4));
        LUMO_TRY_ASSIGN(b_word, read_u32(d, at + 8));
        return {};
      }();
      if (!fetched) return leave(std::unexpected(std::move(fetched).error()));
    }
    const auto a = static_cast<std::uint32_t>(a_word);
    const auto b = static_cast<std::uint32_t>(b_word);
    s.next = at + 12;

    // The common instructions here, each on the values it expects; anything
    // else, and these on other values, out of the loop.
    bool handled = true;
    switch (op) {
      case 1:
        if (b == SCOPE_LOCAL) {
          const std::uint32_t index = a + (frames.empty() ? 0 : frames.back().base);
          s.push(stack, index < locals.size() ? locals[index] : Value::Int(0));
        } else {
          handled = false;
        }
        break;
      case 2: s.push(stack, Value::Ref(b, b == SCOPE_LOCAL ? a + (frames.empty() ? 0 : frames.back().base) : a)); break;
      case 3:
        s.push(stack, a == 1 ? Value::Int(wrap(b)) : a == 2 ? Value::Float(std::bit_cast<float>(b)) : Value::Str(b));
        break;
      case 4:
      case 20:
        if (s.top > 0) --s.top;
        break;
      case 5: {
        // An assignment to a local slot.
        if (s.top < 2) {
          handled = false;
          break;
        }
        const Value target = s.data[s.top - 2];
        if (!target.is_ref() || target.scope() != SCOPE_LOCAL) {
          handled = false;
          break;
        }
        const Value v = s.data[s.top - 1];
        if (target.index() < locals.size()) store(locals[target.index()], v);
        --s.top;
        s.data[s.top - 1] = v;
        break;
      }
      case 6:
      case 7:
      case 8:
      case 14: {
        if (s.top < 2 || !s.data[s.top - 2].is_int() || !s.data[s.top - 1].is_int()) {
          handled = false;
          break;
        }
        const std::int32_t l = s.data[s.top - 2].int_value();
        const std::int32_t r = s.data[s.top - 1].int_value();
        std::int32_t result = 0;
        if (op == 6)
          result = int_add(l, r);
        else if (op == 7)
          result = int_sub(l, r);
        else if (op == 8)
          result = int_mul(l, r);
        else
          result = compare(a, Value::Int(l), Value::Int(r)) ? 1 : 0;
        --s.top;
        s.data[s.top - 1] = Value::Int(result);
        break;
      }
      case 16: s.next = code_base + a; break;
      case 17: {
        const bool truth = s.top > 0 && s.pop().truth();
        if (!truth) {
          if (b != 0) s.push(stack, Value::Int(0));
          s.next = code_base + a;
        }
        break;
      }
      case 18:
        if (s.top > 0 && s.pop().truth()) {
          if (b != 0) s.push(stack, Value::Int(1));
          s.next = code_base + a;
        }
        break;
      case 21: {
        const std::size_t taken = std::min<std::size_t>(a, s.top);
        if (taken > 0) {
          const std::size_t first = s.top - taken;
          const std::int32_t function = s.data[first].to_int();
          // The host sees no stack, so the arguments can stay where they are
          // until it returns.
          const std::span<const Value> args(s.data + first + 1, taken - 1);
          Vars view{locals, vars, game};
          host.invoke(script, function, args, view);
          s.top = first;
        }
        break;
      }
      case 22: break;
      case 23: return leave(Step::Yield);
      default: handled = false; break;
    }
    if (!handled) {
      std::optional<ReadError> error;
      Live copy = s;
      const Then then = slow_step(*this, script, vars, game, trace_reads, copy, op, a, b, at, error);
      s = copy;
      if (then == Then::Done) return leave(Step::Done);
      if (then == Then::Fail) return leave(std::unexpected(std::move(*error)));
    }

    // No instruction adds more than one value, so the bound is checked once here.
    if (s.top > MAX_STACK) [[unlikely]] {
      return leave(invalid("SB2 : plus de {} valeurs sur la pile à {:#x}", MAX_STACK, at));
    }
    if (--budget == 0) return leave(Step::Yield);
  }
}

}  // namespace lumo::formats::sb2
