/*
 * Turns the entries of a parsed trigger table into Records. Triggers::load picks the table by area
 * and hands it to from_table, which passes each entry with id 1 to parse_record. That reads a
 * header of six integers and leaves the remaining values to parse_ops, where extra_count decides
 * how many values after an operation word belong to it.
 */
#include "runtime/scene/triggers.hpp"

#include <string>

#include <fmt/format.h>

#include "runtime/assets.hpp"

namespace lumo::scene {

namespace cfg = formats::cfgbin;

// hi and lo build on this, so a missing or non-integer extra reads as 0 there too and cannot be
// told from a stored 0.
std::uint32_t Op::raw(std::size_t i) const {
  if (i >= extra.size()) return 0;
  const auto* v = std::get_if<cfg::Int>(&extra[i]);
  return v ? v->value : 0;
}

float Op::real(std::size_t i) const {
  if (i >= extra.size()) return 0.0F;
  const auto* v = std::get_if<cfg::Float>(&extra[i]);
  return v ? v->value : 0.0F;
}

// The counts keep parse_ops in step: one too low and an integer extra is read as the next
// operation word, one too high and the next word is swallowed as an extra. Unlisted codes count as
// having none.
std::size_t extra_count(std::int64_t code) {
  switch (code) {
    // conditions
    case 32:
    case 33:
    case 44:
    case 46:
    case 47:
    case 48:
    case 49:
    case 52:
    case 55:
    case 62:
    case 63:
    case 66:
    case 69:
    case 70:
    case 73:
    case 74:
    case 75:
    case 76:
    case 79:
    case 83:
    case 85:
    case 90:
    case 91:
    case 500:
    // actions
    case 116:
    case 117:
    case 118:
    case 123:
    case 130:
    case 131:
    case 133:
    case 134:
    case 135:
    case 138:
    case 139:
    case 140:
    case 144:
    case 149:
    case 150:
    case 155:
    case 156:
    case 157:
    case 158:
    case 159:
    case 167:
    case 168:
    case 169:
    case 171:
    case 172:
    case 174:
    case 176:
    case 177:
    case 179:
    case 180:
    case 195:
    case 196:
    case 200:
    case 201:
    case 226:
    case 230:
    case 232: return 1;
    case 29:
    case 53:
    case 54:
    case 56:
    case 57:
    case 58:
    case 59:
    case 60:
    case 61:
    case 64:
    case 65:
    case 78:
    case 108:
    case 109:
    case 136:
    case 152:
    case 153:
    case 154:
    case 188:
    case 190:
    case 207:
    case 213:
    case 215: return 2;
    case 122:
    case 132:
    case 148:
    case 178:
    case 214: return 3;
    case 50:
    case 82: return 4;
    case 143: return 7;
    default: return 0;
  }
}

std::vector<Op> parse_ops(std::span<const cfg::Value> values) {
  std::vector<Op> ops;
  std::size_t k = 0;
  while (k < values.size()) {
    const auto* word = std::get_if<cfg::Int>(&values[k]);
    if (!word) {
      // A value out of place belongs to the operation before it.
      if (!ops.empty()) ops.back().extra.push_back(values[k]);
      ++k;
      continue;
    }
    Op op;
    // The high half is the code, the low 16 bits the argument: 0x0077000A gives code 119, argument
    // 10.
    op.code = static_cast<std::int32_t>(word->value >> 16);
    op.arg = static_cast<std::int32_t>(word->value & 0xFFFFU);
    ++k;
    // Clamped to what is left, so a list cut short yields an operation with fewer extras instead
    // of a read past the end.
    const std::size_t n = std::min(extra_count(op.code), values.size() - k);
    op.extra.assign(values.begin() + static_cast<std::ptrdiff_t>(k),
                    values.begin() + static_cast<std::ptrdiff_t>(k + n));
    k += n;
    ops.push_back(std::move(op));
  }
  return ops;
}

std::optional<Record> parse_record(std::span<const cfg::Value> values) {
  // Exactly six values make a valid record without operations.
  if (values.size() < 6) return std::nullopt;
  std::array<std::int32_t, 6> head{};
  for (std::size_t k = 0; k < head.size(); ++k) {
    const auto* v = std::get_if<cfg::Int>(&values[k]);
    if (!v) return std::nullopt;
    head[k] = static_cast<std::int32_t>(v->value);
  }
  Record r;
  r.map = head[0];
  r.from = stage(head[1], head[2]);
  r.to = stage(head[3], head[4]);
  r.kind = head[5];
  r.ops = parse_ops(values.subspan(6));
  return r;
}

std::string trigger_trace(const Record& record) {
  std::string ops;
  // The separator depends on the text built so far, so the first pair gets none.
  for (const Op& op : record.ops) ops += fmt::format("{}({}, {})", ops.empty() ? "" : ", ", op.code, op.arg);
  return fmt::format("déclencheur (type {}) : [{}]\n", record.kind, ops);
}

std::string trigger_file(std::string_view area) {
  const std::string_view name = area.starts_with('F') ? std::string_view("F") : area;
  return "data/scenario/trigger" + std::string(name) + ".bin";
}

Triggers Triggers::from_table(const formats::CfgBin& table) {
  Triggers t;
  for (const formats::Entry& e : table.entries) {
    if (e.id != 1) continue;
    // Malformed entries are skipped; the others keep table order, which matters because find takes
    // the first match.
    if (auto r = parse_record(e.values)) t.records.push_back(std::move(*r));
  }
  return t;
}

Triggers Triggers::load(const Assets& assets, std::string_view area) {
  const auto table = assets.table(trigger_file(area));
  if (!table) return {};
  return from_table(*table);
}

}  // namespace lumo::scene
