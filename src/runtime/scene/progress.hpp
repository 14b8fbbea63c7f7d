// The story state of a game: the stage of the live story thread, the flags and
// marks that trigger records test and set, the quests, and the counters and
// places that story actions leave for the field. The field owns one; trigger
// records and quest givers read and write it, scenes read it.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <utility>
#include <vector>

#include "runtime/scene/quest_entry.hpp"

namespace lumo::scene {

inline constexpr std::int32_t NEW_GAME_REVIVE_MAP = 1106;
inline constexpr std::size_t THREADS = 5;
inline constexpr std::uint8_t LAST_THREAD = 4;
// The delivered bit of a quest nibble.
inline constexpr std::uint8_t QUEST_DELIVERED = 8;
// The global flag that removes the roaming monsters of maps 400 to 409.
inline constexpr std::int32_t NO_ROAMERS = 0x79A;

// The player's role in a multi-player session; set each frame, never saved.
enum class SessionRole : std::uint8_t { Solo, Host, Guest };

struct StoryStage {
  std::int32_t major = 1;
  std::int32_t minor = 1;
  std::int32_t step = 1;
  bool night = false;
  friend bool operator==(const StoryStage&, const StoryStage&) = default;
};

// A story thread that is not live; stage (0, 0, 0) has not started.
struct Thread {
  std::array<std::int32_t, 3> stage{};
  std::set<std::int32_t> flags;
  std::set<std::int32_t> marks;
  friend bool operator==(const Thread&, const Thread&) = default;
};

// Stage number of a (major, minor) pair, computed wide: table and journal
// values may be any 32-bit number.
constexpr std::int64_t stage(std::int64_t major, std::int64_t minor) { return major * 1000 + minor; }

struct Progress {
  StoryStage story;
  std::set<std::int32_t> flags;
  std::set<std::int32_t> marks;
  std::set<std::int32_t> global;
  std::set<std::int32_t> items;
  std::int32_t summary = 0;
  std::optional<std::int32_t> companion;
  std::map<std::pair<std::int32_t, std::int32_t>, bool> nodes;
  std::array<Thread, THREADS> threads{};
  std::uint8_t live = 0;
  std::set<std::int32_t> learned;
  std::int32_t revive_map = NEW_GAME_REVIVE_MAP;
  std::set<std::int32_t> recipes;
  std::map<std::int32_t, std::uint8_t> quests;
  std::vector<QuestEntry> quest_log;
  std::int32_t express_stop = 0;
  std::int32_t map_label = 0;
  std::int32_t quest_tally = 0;
  std::int32_t express_landings = 0;
  std::uint32_t guests = 0;
  std::uint32_t royal_guests = 0;
  std::uint8_t realm_visit = 0;
  bool quest_news = false;
  // The map list identifier of the destination last asked for; 0 when unknown.
  std::int32_t requested_map = 0;
  // Not saved: the item handed over in the give-an-item window (0 for none),
  // the map of the lost battle in progress (0 for the church), the role.
  std::int32_t given_item = 0;
  std::int32_t defeat_map = 0;
  SessionRole session = SessionRole::Solo;

  // The progress of a new game at that stage.
  static Progress make(StoryStage stage);

  // Makes the thread of `map` live, unless it has not started.
  void enter_map(std::int32_t map);
  // Advances the live thread, never backwards.
  void advance(std::int32_t major, std::int32_t minor, std::int32_t step);
  // Advances thread n (the live one through `advance`); n ≥ 5 does nothing.
  void advance_thread(std::int64_t n, std::int32_t major, std::int32_t minor, std::int32_t step);

  std::uint8_t quest_state(std::int32_t q) const;
  bool delivered(std::int32_t q) const;
  // Sets the delivered bit; true when it was not set before.
  bool deliver(std::int32_t q);
  // Replaces the state bits, keeping the abandon and delivered bits.
  void set_quest_state(std::int32_t q, std::uint8_t s);
  // The first journal entry of quest q.
  QuestEntry* log_entry(std::int32_t q);
  const QuestEntry* log_entry(std::int32_t q) const;

  friend bool operator==(const Progress&, const Progress&) = default;
};

// Index into QuestEntry::counters of counter number c.
std::size_t counter(std::int64_t c);
// Whether the global flag of story-flag number f is set (f < 0x400: f itself,
// else f + 1786).
std::int64_t story_flag_number(std::int64_t f);
bool story_flag(const Progress& progress, std::int64_t f);
// The story thread that map lives in.
std::uint8_t thread_for(std::int64_t map);
// (month 1–12, day 1–31) of a count of days since 1 January 1970.
std::pair<std::int32_t, std::int32_t> month_day(std::int64_t days);
bool roamers_gone(const Progress& progress, std::int64_t map);

}  // namespace lumo::scene
