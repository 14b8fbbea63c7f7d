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

Read<Step> Thread::run(const Script& script, Host& host, Variables& vars, Variables& game, std::uint64_t budget) {
  if (budget == 0) return Step::Yield;
  const Bytes d(script.bytes);
  const std::uint64_t code_base = script.code_base;

  // The stack as the loop sees it: the vector holds spare slots past `top`,
  // so that a push is a store and a compare, not a library call; it is cut
  // back to `top` whenever the run ends and before a call reads it. The
  // loop keeps the data pointer, the top and the room in locals of its own
  // (no address of this struct escapes, so they stay in registers): a push
  // through the vector would load its size back from memory each time.
  struct Stack {
    std::vector<Value>& values;
    Value* data;
    std::size_t top;
    std::size_t cap;
    explicit Stack(std::vector<Value>& v) : values(v), data(nullptr), top(v.size()), cap(0) { reopen(); }
    ~Stack() { values.resize(top); }
    Stack(const Stack&) = delete;
    Stack& operator=(const Stack&) = delete;
    bool empty() const { return top == 0; }
    std::size_t size() const { return top; }
    // Inlined: through a call, a value built in parts would be read back whole
    // from memory, which stalls the load.
    [[gnu::always_inline]] void push(Value v) {
      if (top == cap) [[unlikely]]
        grow();
      data[top++] = v;
    }
    void drop() { --top; }
    [[gnu::always_inline]] Value pop() {
      if (top == 0) return Value::Int(0);
      return data[--top];
    }
    // Back to the vector's own size, for code that works on it directly.
    void sync() { values.resize(top); }
    void resume() {
      top = values.size();
      reopen();
    }

   private:
    void reopen() {
      values.resize(top + SPARE);
      data = values.data();
      cap = values.size();
    }
    [[gnu::noinline]] void grow() {
      values.resize(cap * 2);
      data = values.data();
      cap = values.size();
    }
  } live(stack);
  const auto pop = [&live]() { return live.pop(); };
  const auto frame_base = [this]() -> std::uint32_t { return frames.empty() ? 0 : frames.back().base; };
  const auto arithmetic = [&](auto on_ints, auto on_floats) {
    const Value r = pop();
    const Value l = pop();
    if (l.is_int() && r.is_int()) {
      live.push(Value::Int(on_ints(l.int_value(), r.int_value())));
    } else {
      live.push(Value::Float(on_floats(l.to_float(), r.to_float())));
    }
  };

  // `done` is set only on the way out below.
  if (done) return Step::Done;
  // Read once a run, not at every variable read: looking the environment up
  // costs more than the read itself.
  const bool trace_reads = std::getenv("LUMO_TRACE_VARS") != nullptr;
  // An instruction starting below this offset lies whole in the file.
  const std::uint64_t fetch_limit = d.size() >= 12 ? d.size() - 11 : 0;
  for (;;) {
    const std::uint64_t at = pc;
    std::uint32_t op = 0;
    std::uint32_t a = 0;
    std::uint32_t b = 0;
    if (at < fetch_limit) [[likely]] {
      const std::uint8_t* p = d.data() + at;
      op = load_u32(p);
      a = load_u32(p + 4);
      b = load_u32(p + 8);
    } else {
      // Reports the first of the three fields that does not fit.
      LUMO_TRY_ASSIGN(op, read_u32(d, at));
      LUMO_TRY_ASSIGN(a, read_u32(d, at + 4));
      LUMO_TRY_ASSIGN(b, read_u32(d, at + 8));
    }
    pc = at + 12;

    switch (op) {
      case 1: {
        const Value r = Value::Ref(b, b == SCOPE_LOCAL ? a + frame_base() : a);
        const Value v = Vars{locals, vars, game}.get(r);
        live.push(v);
        if (trace_reads && b != SCOPE_LOCAL) [[unlikely]] {
          fmt::print(stderr, "lecture {} = {}\n", r.debug(), v.debug());
        }
        break;
      }
      case 2: live.push(Value::Ref(b, b == SCOPE_LOCAL ? a + frame_base() : a)); break;
      case 3:
        live.push(a == 1 ? Value::Int(wrap(b)) : a == 2 ? Value::Float(std::bit_cast<float>(b)) : Value::Str(b));
        break;
      case 4:
      case 20:
        if (!live.empty()) live.drop();
        break;
      case 5: {
        const Value v = pop();
        const Value target = pop();
        Vars{locals, vars, game}.set(target, v);
        live.push(v);
        break;
      }
      case 6:
        arithmetic([](std::int32_t l, std::int32_t r) { return wrap(bits(l) + bits(r)); },
                   [](float l, float r) { return l + r; });
        break;
      case 7:
        arithmetic([](std::int32_t l, std::int32_t r) { return wrap(bits(l) - bits(r)); },
                   [](float l, float r) { return l - r; });
        break;
      case 8:
        arithmetic([](std::int32_t l, std::int32_t r) { return wrap(bits(l) * bits(r)); },
                   [](float l, float r) { return l * r; });
        break;
      case 9: arithmetic(int_divide, [](float l, float r) { return l / r; }); break;
      case 10: {
        const std::int32_t r = pop().to_int();
        const std::int32_t l = pop().to_int();
        live.push(Value::Int(int_remainder(l, r)));
        break;
      }
      case 11: {
        const Value v = pop();
        if (v.is_int()) {
          live.push(Value::Int(wrap(0u - bits(v.int_value()))));
        } else if (v.is_float()) {
          live.push(Value::Float(std::bit_cast<float>(std::bit_cast<std::uint32_t>(v.float_value()) ^ 0x80000000u)));
        } else {
          live.push(v);
        }
        break;
      }
      case 14: {
        const Value r = pop();
        const Value l = pop();
        live.push(Value::Int(compare(a, l, r) ? 1 : 0));
        break;
      }
      case 15: {
        const Value v = pop();
        if (frames.empty()) {
          done = true;
          return Step::Done;
        }
        const CallFrame frame = frames.back();
        frames.pop_back();
        locals.resize(frame.base);
        if (frame.return_pc == RETURN_TO_HOST) {
          done = true;
          return Step::Done;
        }
        pc = frame.return_pc;
        live.push(v);
        break;
      }
      case 16: pc = code_base + a; break;
      case 17: {
        const bool truth = !live.empty() && pop().truth();
        if (!truth) {
          if (b != 0) live.push(Value::Int(0));
          pc = code_base + a;
        }
        break;
      }
      case 18:
        if (!live.empty() && pop().truth()) {
          if (b != 0) live.push(Value::Int(1));
          pc = code_base + a;
        }
        break;
      case 19: {
        live.sync();
        auto called = call(script, code_base + b, pc);
        live.resume();
        if (!called) return std::unexpected(std::move(called).error());
        break;
      }
      case 21: {
        const std::size_t taken = std::min<std::size_t>(a, live.size());
        if (taken > 0) {
          const std::size_t first = live.size() - taken;
          const std::int32_t function = live.data[first].to_int();
          // The host sees no stack, so the arguments can stay where they are
          // until it returns.
          const std::span<const Value> args(live.data + first + 1, taken - 1);
          Vars view{locals, vars, game};
          host.invoke(script, function, args, view);
          live.top = first;
        }
        break;
      }
      case 22: break;
      case 23: return Step::Yield;
      case 24: {
        const std::int32_t r = pop().to_int();
        const std::int32_t l = pop().to_int();
        live.push(Value::Int(l & r));
        break;
      }
      case 25: {
        const std::int32_t r = pop().to_int();
        const std::int32_t l = pop().to_int();
        live.push(Value::Int(l | r));
        break;
      }
      case 26: live.push(Value::Int(pop().truth() ? 0 : 1)); break;
      case 29: live.push(Value::Float(std::sin(pop().to_float()))); break;
      case 30: live.push(Value::Float(std::cos(pop().to_float()))); break;
      default: return invalid("SB2 : instruction inconnue {:#x} à {:#x}", op, at);
    }

    // No instruction adds more than one value, so the bound is checked once here.
    if (live.size() > MAX_STACK) [[unlikely]] {
      return invalid("SB2 : plus de {} valeurs sur la pile à {:#x}", MAX_STACK, at);
    }
    if (--budget == 0) return Step::Yield;
  }
}

}  // namespace lumo::formats::sb2
