/*
 * Reads a script's bytecode once from front to back, cuts it into functions at their headers and
 * simulates only the operand stack, whose entries are known constants or unknown. Each function
 * gathers its engine calls, its callees and the follow-up scenes it names. A second pass starts
 * from the functions that hold the script's sections, follows the callees and adds up what it
 * reaches. Code is taken in file order without following branches, so the totals count call sites,
 * not executions.
 */
#include "runtime/scene/script_walk.hpp"

#include <optional>
#include <set>

#include "core/checked.hpp"

namespace lumo::scene {

namespace {

constexpr std::uint64_t HEADER = 56;
constexpr std::uint64_t INSTRUCTION = 12;

struct Function {
  std::map<std::int32_t, std::uint64_t> calls;
  std::uint64_t computed = 0;
  std::vector<std::uint64_t> callees;
  std::vector<std::int32_t> follow_ups;
};

using Entry = std::optional<std::int32_t>;

std::optional<std::uint32_t> word_at(const std::vector<std::uint8_t>& bytes, std::uint64_t at) {
  if (!core::fits(at, 4, bytes.size())) return std::nullopt;
  const auto b = [&](std::uint64_t k) { return static_cast<std::uint32_t>(bytes[static_cast<std::size_t>(at + k)]); };
  return b(0) | b(1) << 8 | b(2) << 16 | b(3) << 24;
}

// The n topmost entries, the deepest first; all of them when fewer are there.
std::vector<Entry> take(std::vector<Entry>& stack, std::uint64_t n) {
  const std::size_t k = static_cast<std::size_t>(std::min<std::uint64_t>(n, stack.size()));
  std::vector<Entry> out(stack.end() - static_cast<std::ptrdiff_t>(k), stack.end());
  stack.resize(stack.size() - k);
  return out;
}

// The function number lies deepest and its arguments above it: with n = 2 and 538, 12 on top of
// the stack, calls[538] rises and 12 becomes a follow-up. When the stack holds fewer than n
// entries, the lowest one found need not be the number, so the call counts as computed.
void engine_call(Function& f, std::vector<Entry>& stack, std::uint32_t n) {
  if (n == 0) return;
  const bool empty = stack.empty();
  const std::vector<Entry> got = take(stack, n);
  if (empty) ++f.computed;
  if (got.empty() || !got[0]) {
    if (!empty) ++f.computed;
    return;
  }
  const std::int32_t number = *got[0];
  if (number == 807 && got.size() >= 7 && got[6]) f.follow_ups.push_back(*got[6]);
  if (number == 538 && got.size() >= 2 && got[1]) f.follow_ups.push_back(*got[1]);
  if (got.size() == n)
    ++f.calls[number];
  else
    ++f.computed;
}

}  // namespace

SceneCalls walk_script(const formats::sb2::Script& script) {
  const std::vector<std::uint8_t>& bytes = script.bytes;
  const std::uint64_t base = script.code_base;
  std::map<std::uint64_t, Function> table;
  std::uint64_t key = 0;
  std::vector<Entry> stack;
  const auto push_unknown = [&] { stack.emplace_back(std::nullopt); };

  for (std::uint64_t at = base; core::fits(at, INSTRUCTION, bytes.size());) {
    const std::uint32_t op = *word_at(bytes, at);
    // A header starts with the offset, from the code base, of the instruction behind it: 56 at
    // offset 0, 256 at offset 200. That is at least 56, above the opcodes handled below, so the
    // two cannot be confused.
    if (op == at - base + HEADER) {
      stack.clear();
      key = at - base;
      at += HEADER;
      continue;
    }
    Function& f = table[key];
    const std::uint32_t a = *word_at(bytes, at + 4);
    const std::uint32_t b = *word_at(bytes, at + 8);
    at += INSTRUCTION;
    switch (op) {
      case 1:
      case 2: push_unknown(); break;
      case 3:
        if (a == 1)
          stack.emplace_back(static_cast<std::int32_t>(b));
        else
          push_unknown();
        break;
      case 4:
      case 20:
      case 15:
      case 17:
      case 18: take(stack, 1); break;
      case 5:
      case 9:
      case 10:
      case 14:
      case 24:
      case 25:
        take(stack, 2);
        push_unknown();
        break;
      case 6:
      case 7:
      case 8: {
        const std::vector<Entry> got = take(stack, 2);
        if (got.size() == 2 && got[0] && got[1]) {
          const auto x = static_cast<std::uint32_t>(*got[0]);
          const auto y = static_cast<std::uint32_t>(*got[1]);
          // Unsigned arithmetic wraps where signed overflow would be undefined. A number built as
          // 800 + 7 stays known as 807.
          const std::uint32_t r = op == 6 ? x + y : op == 7 ? x - y : x * y;
          stack.emplace_back(static_cast<std::int32_t>(r));
        } else {
          push_unknown();
        }
        break;
      }
      case 11:
      case 26:
      case 29:
      case 30:
        take(stack, 1);
        push_unknown();
        break;
      case 19: {
        f.callees.push_back(b);
        // The callee's header gives its argument count 12 bytes in. If that word lies outside the
        // bytes nothing is popped, yet one unknown result is still pushed.
        const auto args = word_at(bytes, base + b + 12);
        if (args) take(stack, *args);
        push_unknown();
        break;
      }
      case 21: engine_call(f, stack, a); break;
      default: break;
    }
  }

  // Each section enters the function that holds its header; header
  // positions are file positions, function keys count from the code base.
  std::vector<std::uint64_t> work;
  for (const formats::sb2::Section& s : script.sections) {
    if (s.header < base) continue;
    // The function before the first one that starts later holds the header: with keys 0, 120 and
    // 300, offset 150 gives 120.
    const auto it = table.upper_bound(s.header - base);
    if (it == table.begin()) continue;
    work.push_back(std::prev(it)->first);
  }
  SceneCalls out;
  std::set<std::uint64_t> visited;
  while (!work.empty()) {
    const std::uint64_t k = work.back();
    work.pop_back();
    const auto it = table.find(k);
    // Adds each function once, which also ends the walk on recursion. Callee offsets that match no
    // table key are passed over.
    if (it == table.end() || !visited.insert(k).second) continue;
    const Function& f = it->second;
    for (const auto& [n, c] : f.calls) out.calls[n] += c;
    out.computed += f.computed;
    out.follow_ups.insert(out.follow_ups.end(), f.follow_ups.begin(), f.follow_ups.end());
    work.insert(work.end(), f.callees.begin(), f.callees.end());
  }
  std::erase_if(out.follow_ups, [](std::int32_t s) { return s < 1; });
  return out;
}

}  // namespace lumo::scene
