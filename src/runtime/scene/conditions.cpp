// The conditions of trigger records and the choice of the record to run.
#include <algorithm>

#include "runtime/scene/triggers.hpp"

namespace lumo::scene {

namespace {

// The one condition with a side effect: Triggers::find clears the news when a record that asks for
// it runs.
constexpr std::int32_t NEWS = 502;

// Takes 64 bits so that callers can add a base to a record's argument without overflow; a sum
// outside 32 bits is simply not in the set.
bool has(const std::set<std::int32_t>& s, std::int64_t v) {
  return v >= INT32_MIN && v <= INT32_MAX && s.contains(static_cast<std::int32_t>(v));
}

// Items a, then hi(i) and lo(i) of the four extras, those above 0.
std::vector<std::uint32_t> wanted(const Op& op) {
  std::vector<std::uint32_t> w;
  if (op.arg > 0) w.push_back(static_cast<std::uint32_t>(op.arg));
  for (std::size_t i = 0; i < 4; ++i) {
    if (op.hi(i) > 0) w.push_back(static_cast<std::uint32_t>(op.hi(i)));
    if (op.lo(i) > 0) w.push_back(static_cast<std::uint32_t>(op.lo(i)));
  }
  return w;
}

bool wears_all(const std::array<std::uint32_t, 12>& list, const std::vector<std::uint32_t>& items) {
  // A list ends at its first 0. An empty list fails even when no item is wanted, while a list with
  // something in it passes an empty demand.
  if (list[0] == 0) return false;
  const auto end = std::ranges::find(list, 0U);
  return std::ranges::all_of(items, [&](std::uint32_t item) { return std::find(list.begin(), end, item) != end; });
}

// Codes 53 to 61 share a gate: the character must be the one named and the quest in the given
// state. Only then does the code's own test on the second extra count.
bool composite(const Op& op, const Context& ctx, const Progress& p) {
  const std::int32_t a = op.arg;
  // The half is read as signed 16 bits, so 0xFFFF becomes -1, which quest() treats like 5.
  const auto s = static_cast<std::int16_t>(static_cast<std::uint16_t>(op.lo(0)));
  if (ctx.character != a || !quest(p, op.hi(0), s)) return false;
  const std::int32_t v = op.hi(1);
  const std::int32_t w = op.lo(1);
  switch (op.code) {
    case 53: return ctx.label == v && ctx.answer == w;
    case 54: return has(p.items, v);
    case 55: return true;
    case 56: return v == 0;
    case 57: return story_flag(p, v) && session_test(w, p.session);
    case 58: return !story_flag(p, v) && session_test(w, p.session);
    case 59: return story_flag(p, v);
    case 60: return !story_flag(p, v);
    default: return session_test(v, p.session);  // 61
  }
}

}  // namespace

// Any number other than 0, 1 and 2 asks for a guest, negative ones included.
bool session_test(std::int64_t a, SessionRole role) {
  switch (a) {
    case 0: return role == SessionRole::Solo;
    case 1: return role != SessionRole::Solo;
    case 2: return role != SessionRole::Guest;
    default: return role == SessionRole::Guest;
  }
}

// The low two bits of a quest's byte hold its state and bit 2 is a separate mark; a quest never
// recorded counts as 0. The script's numbers are not the stored ones: s = 0 asks for state 2, s =
// 2 for state 3, s = 3 for state 1. A byte of 6 satisfies both s = 0 (low bits 2) and s = 1 (bit 2
// set).
bool quest(const Progress& progress, std::int32_t q, std::int64_t s) {
  const auto it = progress.quests.find(q);
  const std::uint8_t n = it == progress.quests.end() ? 0 : it->second;
  switch (s) {
    case -1:
    case 5: return (n & 3U) == 0;
    case 0: return (n & 3U) == 2;
    case 1: return (n & 4U) != 0;
    case 2: return (n & 3U) == 3;
    case 3: return (n & 3U) == 1;
    default: return false;
  }
}

// Tests one condition without changing anything. A code with no case holds, so it never blocks a
// record, whereas the codes gathered before the default never hold and always block theirs. A new
// case also needs its entry in condition_codes().
bool holds(const Op& op, const Context& ctx, const Progress& p) {
  const std::int32_t a = op.arg;
  const auto entry = [&] { return p.log_entry(a); };
  switch (op.code) {
    case 0:
    case 26: return has(p.global, a);
    case 1:
    case 27: return !has(p.global, a);
    case 2: return has(p.marks, a);
    case 3: return !has(p.marks, a);
    case 4: return has(p.flags, a);
    case 5: return !has(p.flags, a);
    case 6: return ctx.character == a;
    case 7: return ctx.area == a;
    case 8: return ctx.event == a;
    case 9: return ctx.map == a;
    case 11: return ctx.label == a;
    case 12: return ctx.battle == a;
    // A party count of 0 is taken as 1 here and in the next two cases.
    case 13: return std::max(ctx.party, 1) >= a;
    case 14: return std::max(ctx.party, 1) <= a;
    case 15: return std::max(ctx.party, 1) == a;
    case 16: return ctx.answer == a;
    case 17: return (a == 1) == p.story.night;
    case 18: return has(p.items, a);
    case 19: return !has(p.items, a);
    case 20: return p.quest_state(a) == 2;
    case 21: return quest(p, a, 1);
    case 22: return p.quest_state(a) == 3;
    case 23: return session_test(a, p.session);
    case 25: return p.quest_state(a) == 1;
    case 29: return ctx.doorway == op.lo(0);
    // Argument 1 asks for answer 0; argument 0 asks for any other answer.
    case 31: return (ctx.answer == 0 ? 1 : 0) == a;
    // Each byte of the first extra, lowest first, names the trick wanted at that position, and 0
    // accepts anything. 0x00000500 asks only that tricks[1] be 5.
    case 32: {
      const std::uint32_t r = op.raw(0);
      for (std::size_t k = 0; k < 4; ++k) {
        const auto b = static_cast<std::uint8_t>(r >> (8 * k));
        if (b != 0 && b != ctx.tricks[k]) return false;
      }
      return true;
    }
    // The same four bytes as 32, but each may be found at any position. Two equal bytes are
    // satisfied by a single trick.
    case 33: {
      const std::uint32_t r = op.raw(0);
      for (std::size_t k = 0; k < 4; ++k) {
        const auto b = static_cast<std::uint8_t>(r >> (8 * k));
        if (b != 0 && std::ranges::find(ctx.tricks, b) == ctx.tricks.end()) return false;
      }
      return true;
    }
    case 34: return (a != 0) == (ctx.party > 1);
    case 35: return p.story.step == a;
    case 36:
    case 81: return a == 0;
    case 40: return !has(p.global, std::int64_t{1910} + a);
    case 41: return ctx.in_box.has_value() && *ctx.in_box == (a != 0);
    case 42: return ctx.vocation == a;
    case 43: return ctx.title == a;
    // The named charm must be at least as high as all the others, so a tie holds: with two charms
    // sharing the top value, asking for either one succeeds.
    case 45: {
      if (a < 0 || a >= 6) return false;
      const std::int32_t c = ctx.charms[static_cast<std::size_t>(a)];
      return std::ranges::all_of(ctx.charms, [c](std::int32_t o) { return c >= o; });
    }
    case 46: return a >= 0 && a < 6 && ctx.charms[static_cast<std::size_t>(a)] >= op.hi(0);
    // The argument chooses the sense: nonzero asks for at least that many, 0 for fewer. Code 73
    // works the same way.
    case 47: return (ctx.cursed >= op.lo(0)) == (a != 0);
    // One single list must hold all the wanted items; they may not be spread over several lists.
    // Code 82 looks at the first list only.
    case 50: {
      const auto w = wanted(op);
      return std::ranges::any_of(ctx.worn, [&](const auto& list) { return wears_all(list, w); });
    }
    case 82: return wears_all(ctx.worn[0], wanted(op));
    // Without a log entry for the quest the condition fails. This also goes for 70, 78 and 92, so
    // 92, which asks for a clear bit, is not met by a missing quest.
    case 51: {
      const QuestEntry* e = entry();
      return e && (e->bits & (1U << 15)) != 0;
    }
    case 52: return ctx.character == a && !has(p.flags, op.hi(0)) && session_test(op.lo(0), p.session);
    case 53:
    case 54:
    case 55:
    case 56:
    case 57:
    case 58:
    case 59:
    case 60:
    case 61: return composite(op, ctx, p);
    case 62: return ctx.character == a && has(p.global, op.hi(0)) && session_test(op.lo(0), p.session);
    case 63: return ctx.character == a && !has(p.global, op.hi(0)) && session_test(op.lo(0), p.session);
    case 67: return has(p.global, std::int64_t{0x1136} + a);
    case 68: return !has(p.global, std::int64_t{0x1136} + a);
    case 70: {
      const QuestEntry* e = entry();
      return e && ((e->bits & (1U << 18)) != 0) == (op.raw(0) != 0);
    }
    case 73: return (p.quest_tally >= op.lo(0)) == (a != 0);
    case 74: return p.given_item == op.lo(0);
    case 75: return ctx.object == op.lo(0);
    case 78: {
      const QuestEntry* e = entry();
      if (!e) return false;
      const std::int32_t x = e->counters[counter(op.hi(0))];
      const std::int32_t v = op.lo(0);
      const std::int32_t m = op.lo(1);
      // Mode 0 asks for at least v, mode 1 for less than v, any other mode for exactly v.
      return m == 0 ? x >= v : m == 1 ? x < v : x == v;
    }
    case 80: return ctx.best_level >= a;
    case 84: return p.map_label == a;
    case 86: return (a == 1) == p.companion.has_value();
    case 87: return (a != 0) == (p.quest_log.size() >= QUEST_LOG_MAX);
    // Arguments up to 72 map to the global flags from 830, so 72 reads 902. From 73 on, 88 never
    // holds and 89 always does.
    case 88: return a < 73 && has(p.global, std::int64_t{830} + a);
    case 89: return a >= 73 || !has(p.global, std::int64_t{830} + a);
    case 90: return ctx.date == std::pair{a, op.lo(0)};
    case 92: {
      const QuestEntry* e = entry();
      return e && (e->bits & (1U << 9)) == 0;
    }
    case 94: return ctx.rank == a;
    case 95: return p.express_stop == a;
    case 96: return ctx.mastered >= a;
    case 98: return p.express_landings <= a;
    case 99: return p.express_landings >= a;
    case 501: return ctx.phase == a;
    case NEWS: return p.quest_news;
    case 503: return (a != 0) == p.global.contains(1944);
    case 505: return (p.realm_visit & REALM_VISIT) != 0;
    case 506: return p.delivered(a);
    case 507: return p.requested_map == a;
    case 28:
    case 37:
    case 38:
    case 48:
    case 49:
    case 72:
    case 83:
    case 85:
    case 97:
    case 500:
    case 504: return false;
    default: return true;
  }
}

// Lists the codes that holds() has a case for. The second value is true where the answer ignores
// the context and the progress: the codes that never hold, and 36 and 81, which look at their
// argument alone. Keep it in step with the switch.
std::span<const ConditionCode> condition_codes() {
  static constexpr auto CODES = std::to_array<ConditionCode>(
      {{0, false},   {1, false},  {2, false},   {3, false},   {4, false},  {5, false},  {6, false},   {7, false},
       {8, false},   {9, false},  {11, false},  {12, false},  {13, false}, {14, false}, {15, false},  {16, false},
       {17, false},  {18, false}, {19, false},  {20, false},  {21, false}, {22, false}, {23, false},  {25, false},
       {26, false},  {27, false}, {28, true},   {29, false},  {31, false}, {32, false}, {33, false},  {34, false},
       {35, false},  {36, true},  {37, true},   {38, true},   {40, false}, {41, false}, {42, false},  {43, false},
       {45, false},  {46, false}, {47, false},  {48, true},   {49, true},  {50, false}, {51, false},  {52, false},
       {53, false},  {54, false}, {55, false},  {56, false},  {57, false}, {58, false}, {59, false},  {60, false},
       {61, false},  {62, false}, {63, false},  {67, false},  {68, false}, {70, false}, {72, true},   {73, false},
       {74, false},  {75, false}, {78, false},  {80, false},  {81, true},  {82, false}, {83, true},   {84, false},
       {85, true},   {86, false}, {87, false},  {88, false},  {89, false}, {90, false}, {92, false},  {94, false},
       {95, false},  {96, false}, {97, true},   {98, false},  {99, false}, {500, true}, {501, false}, {502, false},
       {503, false}, {504, true}, {505, false}, {506, false}, {507, false}});
  return CODES;
}

// Returns the first record, in stored order, that fits the kind, the map, the stage and all its
// conditions, so the order of records decides between several matches. The pointer refers into
// `records` and lasts only as long as that element stays in place.
const Record* Triggers::find(std::int32_t kind, const Context& ctx, Progress& progress, Ask ask) const {
  const std::int64_t now = stage(progress.story.major, progress.story.minor);
  for (const Record& r : records) {
    // Both ends of the stage window are included.
    if (r.kind != kind || r.map != ctx.map || now < r.from || now > r.to) continue;
    // A record without conditions matches as soon as its kind, map and stage do.
    if (!std::ranges::all_of(r.ops, [&](const Op& op) { return holds(op, ctx, progress); })) continue;
    // The news is taken by the record that runs, never by a question or by a
    // record that does not match.
    if (ask == Ask::Run && std::ranges::any_of(r.ops, [](const Op& op) { return op.code == NEWS; }))
      progress.quest_news = false;
    return &r;
  }
  return nullptr;
}

}  // namespace lumo::scene
