/*
 * Moves the story forward and swaps whole story threads in and out as the player changes map. The
 * live thread's stage, flags and marks sit directly in Progress, while `threads` holds the parked
 * ones, so code must go through `live` to know which copy counts. Quests are packed into one byte
 * each, with the state in the low two bits and the delivered bit beside it. The free functions are
 * lookups that turn maps, flag numbers, counter numbers and day counts into what the story code
 * works with.
 */
#include "runtime/scene/progress.hpp"

#include <algorithm>
#include <tuple>

namespace lumo::scene {

namespace {

// Moves one thread's stage and sets forward; flags are cleared with a new
// (major, minor), marks with a new major.
void move_thread(std::array<std::int32_t, 3>& at, std::set<std::int32_t>& flags, std::set<std::int32_t>& marks,
                 std::int32_t major, std::int32_t minor, std::int32_t step) {
  // Tuples compare left to right: from (3, 2, 5), a move to (3, 2, 4) or (3, 2, 5) is ignored,
  // while (3, 3, 1) goes ahead although its step is lower.
  if (std::tie(major, minor, step) <= std::tie(at[0], at[1], at[2])) return;
  // Both tests need the old stage, so they come before the assignment. From (3, 2, 5), moving to
  // (3, 3, 1) drops the flags and keeps the marks; (4, 1, 1) drops both.
  if (major != at[0] || minor != at[1]) flags.clear();
  if (major != at[0]) marks.clear();
  at = {major, minor, step};
}

}  // namespace

Progress Progress::make(StoryStage stage) {
  Progress p;
  p.story = stage;
  return p;
}

void Progress::advance(std::int32_t major, std::int32_t minor, std::int32_t step) {
  std::array<std::int32_t, 3> at{story.major, story.minor, story.step};
  move_thread(at, flags, marks, major, minor, step);
  story.major = at[0];
  story.minor = at[1];
  story.step = at[2];
}

void Progress::advance_thread(std::int64_t n, std::int32_t major, std::int32_t minor, std::int32_t step) {
  if (n < 0 || n >= static_cast<std::int64_t>(THREADS)) return;
  // The array slot of the live thread does not hold its progress, so this thread has to be moved
  // through the live fields.
  if (n == live) {
    advance(major, minor, step);
    return;
  }
  Thread& t = threads[static_cast<std::size_t>(n)];
  move_thread(t.stage, t.flags, t.marks, major, minor, step);
}

void Progress::enter_map(std::int32_t map) {
  const std::uint8_t t = thread_for(map);
  // `live` indexes the array below, so an out-of-range value is brought down to 4 first.
  if (live >= THREADS) live = LAST_THREAD;
  // A target still at (0, 0, 0) has not started, so the current thread stays live on its maps.
  if (t == live || threads[t].stage == std::array<std::int32_t, 3>{}) return;
  Thread& old = threads[live];
  old.stage = {story.major, story.minor, story.step};
  old.flags = std::move(flags);
  old.marks = std::move(marks);
  // The slot is left empty, since its content now moves to the live fields. `story.night` belongs
  // to no thread and keeps its value.
  Thread next = std::exchange(threads[t], Thread{});
  story.major = next.stage[0];
  story.minor = next.stage[1];
  story.step = next.stage[2];
  flags = std::move(next.flags);
  marks = std::move(next.marks);
  live = t;
}

std::uint8_t Progress::quest_state(std::int32_t q) const {
  const auto it = quests.find(q);
  return it == quests.end() ? 0 : static_cast<std::uint8_t>(it->second & 3U);
}

bool Progress::delivered(std::int32_t q) const {
  const auto it = quests.find(q);
  return it != quests.end() && (it->second & QUEST_DELIVERED) != 0;
}

bool Progress::deliver(std::int32_t q) {
  // The lookup creates a zero byte for a quest not seen before, unlike the const readers above.
  std::uint8_t& n = quests[q];
  const bool was = (n & QUEST_DELIVERED) != 0;
  n = static_cast<std::uint8_t>(n | QUEST_DELIVERED);
  return !was;
}

void Progress::set_quest_state(std::int32_t q, std::uint8_t s) {
  std::uint8_t& n = quests[q];
  // With n = 13 and s = 2, the mask leaves 12 and the result is 14: new state, same upper bits.
  n = static_cast<std::uint8_t>((n & ~3U) | (s & 3U));
}

// The pointer goes into the `quest_log` vector, so adding or removing entries can invalidate it.
QuestEntry* Progress::log_entry(std::int32_t q) {
  const auto it = std::ranges::find(quest_log, q, &QuestEntry::quest);
  return it == quest_log.end() ? nullptr : &*it;
}

const QuestEntry* Progress::log_entry(std::int32_t q) const {
  const auto it = std::ranges::find(quest_log, q, &QuestEntry::quest);
  return it == quest_log.end() ? nullptr : &*it;
}

std::size_t counter(std::int64_t c) {
  switch (c) {
    case 4: return 0;
    case 5: return 1;
    case 6: return 2;
    case 2:
    case 8: return 4;
    case 3:
    case 9: return 5;
    // Counter numbers without a case of their own, such as 1 or 7, share index 3.
    default: return 3;
  }
}

// 1023 stays 1023, while 1024 becomes 2810.
std::int64_t story_flag_number(std::int64_t f) { return f < 0x400 ? f : f + 1786; }

bool story_flag(const Progress& progress, std::int64_t f) {
  const std::int64_t n = story_flag_number(f);
  // Checked before narrowing, so that a wide number cannot wrap round onto a flag that is set.
  if (n < INT32_MIN || n > INT32_MAX) return false;
  return progress.global.contains(static_cast<std::int32_t>(n));
}

std::uint8_t thread_for(std::int64_t map) {
  const auto in = [map](std::int64_t lo, std::int64_t hi) { return map >= lo && map <= hi; };
  if (in(4200, 4202) || in(9000, 9008)) return 1;
  if (in(1700, 1706) || in(1800, 1808) || in(6000, 6001) || in(7700, 7709)) return 2;
  if (in(200, 219) || in(7802, 7809)) return 3;
  if (in(2100, 2109) || in(8301, 8303)) return 4;
  return 0;
}

std::pair<std::int32_t, std::int32_t> month_day(std::int64_t days) {
  // Civil-from-days with floor division; the count is bounded first so that
  // no step can overflow.
  constexpr std::int64_t LIMIT = std::int64_t{1} << 50;
  const std::int64_t z = std::clamp(days, -LIMIT, LIMIT) + 719468;
  // Division truncates towards zero, so a negative z is shifted first: z = -1 gives era -1 and day
  // 146096 of that era.
  const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const std::int64_t doe = z - era * 146097;
  const std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  // Years run from March here, which puts the leap day last. Day count 0 gives doy 306 and mp 10,
  // hence month 1 and day 1.
  const std::int64_t mp = (5 * doy + 2) / 153;
  const std::int64_t day = doy - (153 * mp + 2) / 5 + 1;
  const std::int64_t month = mp < 10 ? mp + 3 : mp - 9;
  return {static_cast<std::int32_t>(month), static_cast<std::int32_t>(day)};
}

bool roamers_gone(const Progress& progress, std::int64_t map) {
  return progress.global.contains(NO_ROAMERS) && map >= 400 && map <= 409;
}

}  // namespace lumo::scene
