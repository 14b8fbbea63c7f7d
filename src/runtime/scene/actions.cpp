// The actions of trigger records: changes to the progress and the requests
// handed to the field.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <numbers>

#include "runtime/map/attitudes.hpp"
#include "runtime/scene/triggers.hpp"

namespace lumo::scene {

namespace {

// The express departure scene when the express stands at stop 3.
constexpr std::int32_t SKY_FROM_REALM = 0x7345;

// While `flag` is missing from the global flags, the three nodes of `map` are shown; once it is
// set they are hidden.
struct Synced {
  std::int32_t map;
  std::int32_t flag;
  std::array<std::int32_t, 3> nodes;
};
// The switches that action 233 puts back.
constexpr std::array<Synced, 8> SYNCED{{
    {5706, 261, {2, 15, 16}},
    {5706, 262, {3, 17, 18}},
    {5706, 263, {4, 19, 20}},
    {5706, 264, {5, 21, 22}},
    {8703, 84, {30, 42, 38}},
    {8703, 85, {32, 43, 39}},
    {8703, 86, {34, 44, 40}},
    {8703, 87, {36, 45, 41}},
}};

// Whether the floats of extras first .. first + n - 1 are all finite.
bool finite(const Op& op, std::size_t first, std::size_t n) {
  for (std::size_t i = first; i < first + n; ++i)
    if (!std::isfinite(op.real(i))) return false;
  return true;
}

// The number comes in 64 bits so that a caller can add a base to an op's argument without
// overflow. A sum outside the 32-bit range is dropped instead of wrapping onto some other flag.
void set_flag(Progress& p, std::int64_t f, bool on) {
  if (f < INT32_MIN || f > INT32_MAX) return;
  if (on)
    p.global.insert(static_cast<std::int32_t>(f));
  else
    p.global.erase(static_cast<std::int32_t>(f));
}

// Hiding stores false for the pair instead of erasing it, so a node that was hidden stays distinct
// from one that no trigger has touched. The last write wins.
void show(Progress& p, std::int32_t map, std::int32_t node, bool shown) { p.nodes[{map, node}] = shown; }

// The map mechanisms of actions 167, 169, 199, 220 and 233.
void gimmick(const Op& op, std::int32_t map, Progress& p) {
  const std::int32_t a = op.arg;
  // Switches are global flags counted from 830: switch_(46, true) sets flag 876.
  const auto switch_ = [&](std::int32_t i, bool on) { set_flag(p, std::int64_t{830} + i, on); };
  switch (op.code) {
    case 167: {
      // The low byte alone decides, so 0x100 counts as off.
      const std::int32_t v = op.hi(0) & 0xFF;
      if (map == 8208 && (a & 0xFF) == 0) {
        // On this map flag 830 is the opposite of the visibility of node 2. In the next branch
        // flag 836 follows node 16, so the two cannot share one rule.
        show(p, map, 2, v != 0);
        switch_(0, v == 0);
      } else if (map == 7901 && (a & 0xFF) == 6) {
        show(p, map, 16, v != 0);
        switch_(6, v != 0);
      }
      break;
    }
    case 169:
      if (map == 7101 && (a & 0xFF) == 0) {
        const bool v = (op.hi(0) & 0xFF) != 0;
        // Nodes 13 and 15 replace each other: exactly one of them is shown, and flag 839 tells
        // which.
        show(p, map, 13, !v);
        show(p, map, 15, v);
        switch_(9, v);
      }
      break;
    case 199:
      if (map == 5703) {
        // The state comes from the argument here, not from the first extra as in 167 and 169.
        const bool v = (a & 0xFF) != 0;
        show(p, map, 4, !v);
        switch_(46, v);
      }
      break;
    case 220: {
      // The argument packs two bytes: bits 8 to 15 pick the node group and the low byte turns it
      // on or off. 0x0101 shows nodes 78 to 88 and sets flag 901; 0x0001 shows 55 to 75 and sets
      // flag 902. Groups above 1 are ignored.
      const std::int32_t k = (a >> 8) & 0xFF;
      if (map != 7402 || k > 1) break;
      const bool v = (a & 0xFF) != 0;
      const auto [first, last, sw] = k == 1 ? std::tuple{78, 88, 71} : std::tuple{55, 75, 72};
      for (std::int32_t n = first; n <= last; ++n) show(p, map, n, v);
      switch_(sw, v);
      break;
    }
    case 233:
      for (const Synced& s : SYNCED) {
        if (s.map != map) continue;
        // The flag is the lasting state and the nodes are derived from it: with 261 set, nodes 2,
        // 15 and 16 of map 5706 are hidden again.
        const bool shown = !p.global.contains(s.flag);
        for (const std::int32_t n : s.nodes) show(p, map, n, shown);
      }
      break;
    default: break;
  }
}

// The code an item quest acts as after its pushes; 0 for none.
std::int32_t item_quest(const Op& op, std::vector<Action>& out) {
  // The returned code is applied with the same op, so op.arg is the quest it works on. An item
  // number of 0 or less means no item; testing the sign before the cast keeps -1 from becoming a
  // huge unsigned number.
  if (op.code == 156) {
    const std::int32_t brought = op.hi(0);
    const std::int32_t reward = op.lo(0);
    if (brought > 0) out.emplace_back(action::Take{static_cast<std::uint32_t>(brought), 1});
    if (reward > 0) out.emplace_back(action::Give{static_cast<std::uint32_t>(reward), 1});
    return 127;
  }
  if (op.lo(0) > 0) out.emplace_back(action::Give{static_cast<std::uint32_t>(op.lo(0)), 1});
  // 0 accepts the quest, 2 completes it and 3 puts it back to state 1. With another value, such as
  // 1, the item is the whole effect.
  switch (op.hi(0)) {
    case 0: return 125;
    case 2: return 127;
    case 3: return 129;
    default: return 0;
  }
}

// A story move held back until the ops of the record have run. The thread counts for code 214
// alone: 132 takes another path and 148 goes through all threads, so both store 0.
struct Move {
  std::int32_t code;
  std::int64_t thread;
  std::int32_t major, minor, step;
};

// Ties apply to the local variables of Triggers::run, so it must not outlive that call. `place`
// and `yaw` are gathered here and reach the map changes after the last op.
struct Run {
  const Record& record;
  Progress& p;
  std::vector<Action>& out;
  std::vector<Move>& moves;
  std::optional<glm::vec3>& place;
  float& yaw;

  void apply(std::int32_t code, const Op& op);
};

// Progress changes at once, so later ops of the record see it; requests are appended to `out` in
// op order. The code is passed apart from the op because an item quest acts under another code
// than op.code.
void Run::apply(std::int32_t code, const Op& op) {
  const std::int32_t a = op.arg;
  const auto u = [](std::int32_t v) { return static_cast<std::uint32_t>(v); };
  switch (code) {
    case 100: p.global.insert(a); break;
    case 101: p.global.erase(a); break;
    case 102: p.marks.insert(a); break;
    case 103: p.marks.erase(a); break;
    case 104: p.flags.insert(a); break;
    case 105: p.flags.erase(a); break;
    case 106: out.emplace_back(action::ResetTalks{a}); break;
    case 108: out.emplace_back(action::Block{op.lo(0)}); break;
    case 109: out.emplace_back(action::Unblock{op.lo(0)}); break;
    case 110: p.story.night = a == 0; break;
    case 114:
      p.items.insert(a);
      out.emplace_back(action::Give{u(a), 1});
      break;
    case 115:
      p.items.erase(a);
      out.emplace_back(action::Take{u(a), 1});
      break;
    case 116:
      // The set receives the item number without an amount; the amount travels in the request
      // alone.
      p.items.insert(a);
      // The amount is the low byte, raised to at least 1: 0 gives one item, 0x105 gives five.
      out.emplace_back(action::Give{u(a), std::max<std::uint32_t>(u(op.hi(0)) & 0xFFU, 1)});
      break;
    case 117:
      p.items.erase(a);
      out.emplace_back(action::Take{u(a), std::max<std::uint32_t>(u(op.hi(0)) & 0xFFU, 1)});
      break;
    case 118: out.emplace_back(action::Talk{a, op.hi(0)}); break;
    case 119: out.emplace_back(action::Event{a}); break;
    case 120: out.emplace_back(action::Battle{a}); break;
    case 121:
    case 137:
    case 225: out.emplace_back(action::Map{a, std::nullopt, std::nullopt}); break;
    // The place is just kept here, so it may stand before or after the map change it belongs to.
    // Fewer than three extras leave an earlier place as it was.
    case 122:
      // A place that is not finite would put the hero nowhere: no place.
      if (op.extra.size() >= 3 && finite(op, 0, 3)) place = glm::vec3(op.real(0), op.real(1), op.real(2));
      break;
    case 123: yaw = finite(op, 0, 1) ? op.real(0) : 0.0F; break;
    case 124: out.emplace_back(action::Remove{a}); break;
    case 125:
      // A full log refuses a new quest, but one that is already in the log still passes: it goes
      // back to state 2 without a second entry.
      if (p.quest_log.size() < QUEST_LOG_MAX || p.log_entry(a)) {
        if (!p.log_entry(a)) p.quest_log.push_back(QuestEntry{a, 0, 0, {}});
        p.set_quest_state(a, 2);
        p.global.insert(0x119D);
      }
      break;
    case 126:
      // Abandoning needs state 2; in another state neither the log nor the quest byte changes.
      if (p.quest_state(a) == 2) {
        std::erase_if(p.quest_log, [a](const QuestEntry& e) { return e.quest == a; });
        // Offered again with the abandon flag; a second abandon keeps the
        // delivered bit as it was.
        std::uint8_t& n = p.quests[a];
        // The low two bits become 1, bit 2 is raised and the higher bits stay: 0b1010 turns into
        // 0b1101.
        n = static_cast<std::uint8_t>((n & ~3U) | 1U | 4U);
      }
      break;
    case 127:
      std::erase_if(p.quest_log, [a](const QuestEntry& e) { return e.quest == a; });
      // State 3 is set even if the quest had no entry in the log.
      p.set_quest_state(a, 3);
      // The tally grows only while flag 0x1138 is set, which action 186 switches; 187 puts it back
      // to 0.
      if (p.global.contains(0x1138)) ++p.quest_tally;
      break;
    case 129: p.set_quest_state(a, 1); break;
    case 130: set_flag(p, story_flag_number(op.hi(0)), true); break;
    case 131: set_flag(p, story_flag_number(op.hi(0)), false); break;
    // Queued, not applied: ops further down the record still see the story where it was.
    case 132: moves.push_back({132, 0, op.lo(0), op.lo(1), op.lo(2)}); break;
    case 133:
    case 138:
    case 226: {
      const std::int32_t e = op.hi(0);
      // A value of 0 or less is passed on as no value, not as a number.
      out.emplace_back(action::Map{a, e > 0 ? std::optional(e) : std::nullopt, std::nullopt});
      break;
    }
    case 134: p.global.insert(a); break;
    case 136: out.emplace_back(action::Unlock{op.lo(0)}); break;
    case 139: out.emplace_back(action::Gold{op.raw(0)}); break;
    case 141:
      if (a != 0) out.emplace_back(action::Recast{});
      break;
    case 142: {
      const std::int32_t i = map::attitudes::position(a);
      // Positions below 17 set no flag. Position 17 gives flag 0xC02.
      if (i >= 17) p.global.insert(0xBF1 + i);
      break;
    }
    case 143: {
      // Extras 0 to 5 are the floats of two opposite corners; extra 6 is an angle in whole
      // degrees, which needs no finite test.
      if (op.extra.size() < 7 || !finite(op, 0, 6)) break;
      const glm::vec3 q0(op.real(0), op.real(1), op.real(2));
      const glm::vec3 q1(op.real(3), op.real(4), op.real(5));
      // The absolute values make the order of the corners irrelevant: x of 4 and -2 gives centre 1
      // and half size 3 either way round.
      const glm::vec3 half = glm::vec3(std::fabs(q0.x - q1.x), std::fabs(q0.y - q1.y), std::fabs(q0.z - q1.z)) / 2.0F;
      const float angle = static_cast<float>(op.lo(6)) * std::numbers::pi_v<float> / 180.0F;
      out.emplace_back(action::Area{a, (q0 + q1) / 2.0F, half, angle});
      break;
    }
    case 144:
      // Three bits are kept, so 9 would be stored as 1. A quest outside the log is left alone.
      if (QuestEntry* e = p.log_entry(a)) e->progress = static_cast<std::uint8_t>(op.hi(0) & 7);
      break;
    case 145: out.emplace_back(action::Facility{a}); break;
    case 148: moves.push_back({148, 0, op.lo(0), op.lo(1), op.lo(2)}); break;
    case 149: show(p, record.map, op.hi(0), false); break;
    case 150: show(p, record.map, op.hi(0), true); break;
    // Clamping comes before the narrowing cast; otherwise -1 would become 255.
    case 151: out.emplace_back(action::Celestial{static_cast<std::uint8_t>(std::clamp(a, 0, 2))}); break;
    case 153: out.emplace_back(action::DoorHidden{op.lo(0)}); break;
    case 155:
      p.flags.insert(op.hi(0));
      out.emplace_back(action::Event{a});
      break;
    case 160: p.global.insert(0x113F + a); break;
    case 161: p.recipes.insert(a); break;
    // The sense is reversed here: 0 sets the flag, whereas in 186, 207, 223 and 224 a nonzero
    // argument does.
    case 162: set_flag(p, 0x113B, a == 0); break;
    case 164:
      if ((p.realm_visit & REALM_VISIT) != 0)
        out.emplace_back(action::LeaveRealm{});
      else
        out.emplace_back(action::ToShip{});
      break;
    case 166: p.learned.insert(a); break;
    case 167:
    case 169:
    case 199:
    case 220:
    // gimmick switches on op.code again. That equals `code` here, since item quests are turned
    // into 125, 127 or 129 and none of those leads to this case.
    case 233: gimmick(op, record.map, p); break;
    case 175: p.global.erase(0x1136 + a); break;
    case 176:
      if (QuestEntry* e = p.log_entry(a)) e->bits = op.hi(0) != 0 ? e->bits | (1U << 17) : e->bits & ~(1U << 17);
      break;
    case 177: p.story.night = op.hi(0) == 0; break;
    case 178:
      p.map_label = a & 0xFF;
      out.emplace_back(action::TreasureMap{op.hi(0), op.lo(0), op.lo(1), op.hi(2)});
      break;
    case 180: out.emplace_back(action::DefeatMap{a, op.hi(0)}); break;
    case 185:
      // The stop follows from the map the record belongs to; on other maps it keeps its value.
      if (record.map == 20007) p.express_stop = 2;
      if (record.map == 20034) p.express_stop = 4;
      out.emplace_back(action::BoardExpress{});
      break;
    case 186: set_flag(p, 0x1138, a != 0); break;
    case 187: p.quest_tally = 0; break;
    case 188:
      if (QuestEntry* e = p.log_entry(a)) {
        std::uint16_t& x = e->counters[counter(op.hi(0))];
        const std::int32_t v = op.lo(0);
        const std::int32_t m = op.lo(1);
        const std::int32_t now = x;
        // Mode 0 stores, 1 adds and the rest subtract. The sum is taken in 32 bits and limited
        // before it goes back into 16: 65530 + 10 stays at 65535, and 3 - 5 at 0.
        x = static_cast<std::uint16_t>(m == 0 ? v : m == 1 ? std::min(now + v, 65535) : std::max(now - v, 0));
      }
      break;
    case 189: out.emplace_back(action::GiveItem{}); break;
    case 193: out.emplace_back(action::Shake{a != 0}); break;
    case 197: p.summary = a; break;
    case 202: p.global.insert(0x1198 + a); break;
    case 203: out.emplace_back(action::Revive{a}); break;
    case 204:
      // The companion changes in end-of-event records alone; in other kinds 204 and 205 do
      // nothing.
      if (record.kind == kind::EVENT_END) p.companion.reset();
      break;
    case 205:
      if (record.kind == kind::EVENT_END) p.companion = a;
      break;
    case 206:
      p.global.insert(NO_ROAMERS);
      out.emplace_back(action::NoRoamers{});
      break;
    case 207: set_flag(p, 0x384, a != 0); break;
    case 208: p.revive_map = a; break;
    case 212: out.emplace_back(action::Realm{}); break;
    // Three of the four values are reversed: a stored 0 means true. The second extra value,
    // op.lo(0), passes unchanged.
    case 213: out.emplace_back(action::Restore{a == 0, op.hi(0) == 0, op.lo(0), op.lo(1) == 0}); break;
    case 214: moves.push_back({214, std::max(a, 0), op.lo(0), op.lo(1), op.lo(2)}); break;
    case 215: {
      action::Express e{a, {}};
      // An extra can carry two stops, hi before lo, and values of 0 or less are gaps. The pairs
      // (3, 0) and (5, 2) give the stops 3, 5, 2.
      for (std::size_t i = 0; i < op.extra.size(); ++i) {
        if (op.hi(i) > 0) e.stops.push_back(op.hi(i));
        if (op.lo(i) > 0) e.stops.push_back(op.lo(i));
      }
      out.emplace_back(std::move(e));
      break;
    }
    case 216: p.express_stop = a; break;
    case 218: out.emplace_back(action::Strip{a}); break;
    case 219: out.emplace_back(action::Guest{a & 0xFF}); break;
    case 221:
      // A realm visit takes precedence over the stop of the express. Stop 3 is cleared as its
      // scene is requested, so the next 221 goes on to ToSky.
      if ((p.realm_visit & REALM_VISIT) != 0) {
        out.emplace_back(action::LeaveRealm{});
      } else if (p.express_stop == 3) {
        p.express_stop = 0;
        out.emplace_back(action::Event{SKY_FROM_REALM});
      } else {
        out.emplace_back(action::ToSky{});
      }
      break;
    case 222: p.express_landings = 0; break;
    case 223: set_flag(p, 0x799, a != 0); break;
    case 224: set_flag(p, 0x798, a != 0); break;
    case 227: out.emplace_back(action::RoyalLift{}); break;
    case 229: out.emplace_back(action::TakeGiven{}); break;
    case 230: set_flag(p, std::int64_t{0xBEA} + a, op.hi(0) != 0); break;
    case 231:
      set_flag(p, 0x796, a != 0);
      out.emplace_back(action::FirstClear{});
      break;
    case 232: out.emplace_back(action::Bubble{a, static_cast<std::uint32_t>(op.hi(0) & 7)}); break;
    // A code without a case changes nothing, so a record with unknown ops still runs the others.
    default: break;
  }
}

}  // namespace

// Keep this list in step with the switch in apply. It also holds 156 and 157, which run translates
// before apply sees them. The audit takes its handled actions from here, so a case added above but
// not listed would be reported as ignored. The span points to static storage and stays valid.
std::span<const std::int32_t> action_codes() {
  static constexpr auto CODES = std::to_array<std::int32_t>(
      {100, 101, 102, 103, 104, 105, 106, 108, 109, 110, 114, 115, 116, 117, 118, 119, 120, 121, 122,
       123, 124, 125, 126, 127, 129, 130, 131, 132, 133, 134, 136, 137, 138, 139, 141, 142, 143, 144,
       145, 148, 149, 150, 151, 153, 155, 156, 157, 160, 161, 162, 164, 166, 167, 169, 175, 176, 177,
       178, 180, 185, 186, 187, 188, 189, 193, 197, 199, 202, 203, 204, 205, 206, 207, 208, 212, 213,
       214, 215, 216, 218, 219, 220, 221, 222, 223, 224, 225, 226, 227, 229, 230, 231, 232, 233});
  return CODES;
}

// Works in three passes: the ops in order, then the queued story moves, then the place for the map
// changes. By the time it returns, `progress` is already changed; the returned requests are still
// to be carried out by the caller.
std::vector<Action> Triggers::run(const Record& record, Progress& progress) {
  // The trace is written before the first op runs, and the variable being set is enough, whatever
  // its value.
  if (std::getenv("LUMO_DEBUG_STORY")) {
    const std::string line = trigger_trace(record);
    std::fwrite(line.data(), 1, line.size(), stderr);
  }
  std::vector<Action> out;
  std::vector<Move> moves;
  std::optional<glm::vec3> place;
  float yaw = 0.0F;
  Run run{record, progress, out, moves, place, yaw};
  for (const Op& op : record.ops) {
    std::int32_t code = op.code;
    if (code == 156 || code == 157) {
      code = item_quest(op, out);
      if (code == 0) continue;
    }
    // The test sees the translated code: a 156 is looked up as 127. The Take and Give of
    // item_quest are in `out` by then.
    if (progress.session == SessionRole::Guest && std::ranges::find(GUEST_SKIPS, code) != GUEST_SKIPS.end()) continue;
    run.apply(code, op);
  }
  // Story moves come after every other effect of the record.
  for (const Move& m : moves) {
    if (m.code == 132) {
      progress.advance(m.major, m.minor, m.step);
    } else if (m.code == 214) {
      progress.advance_thread(m.thread, m.major, m.minor, m.step);
    } else {
      // What remains is 148, which moves all threads to the same point.
      for (std::int64_t t = 0; t < static_cast<std::int64_t>(THREADS); ++t)
        progress.advance_thread(t, m.major, m.minor, m.step);
    }
  }
  if (place) {
    // All map changes of the record get the last place read, with the last yaw. Without a place
    // the yaw is dropped and `at` stays empty.
    for (Action& a : out) {
      if (auto* m = std::get_if<action::Map>(&a)) m->at = action::Place{*place, yaw};
    }
  }
  return out;
}

}  // namespace lumo::scene
