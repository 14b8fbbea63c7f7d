// Quests met in battle: the book the field lends a battle, the scripts of the
// followed quests run once when the battle is won, their host, and what they
// did (`QuestNews`) for the field to apply.
#pragma once

#include <array>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "formats/sb2.hpp"
#include "runtime/assets.hpp"
#include "runtime/battle/data/noun.hpp"
#include "runtime/scene/quest_entry.hpp"

namespace lumo::battle {

using scene::QuestEntry;

inline constexpr std::uint32_t QUEST_MET_HERE = 0x4000;  // bit 14: met in this battle (set by scripts)
inline constexpr std::uint32_t QUEST_MET = 0x8000;       // bit 15: objective met
inline constexpr std::uint32_t QUEST_TRACKED = 0x10000;  // bit 16: followed in battle
inline constexpr std::int32_t QUESTS_PER_FILE = 50;
inline constexpr std::size_t QUEST_PASSES = 64;
inline constexpr std::uint64_t QUEST_PASS_STEPS = 1'000'000;
// Most flags, items and events the scripts of one battle may push each;
// a looping script would otherwise grow them without bound.
inline constexpr std::size_t QUEST_NEWS_MAX = 256;
// The quest items whose nouns a battle keeps for its victory messages.
inline constexpr std::array<std::uint32_t, 7> QUEST_ITEMS{22185, 22186, 22222, 22226, 22235, 22175, 22174};

struct QuestGrotto {
  std::uint8_t boss = 0;
  std::uint8_t floor = 0;
  std::uint8_t detail1 = 0;
  std::uint8_t detail2 = 0;
  std::uint8_t detail3 = 0;
  std::uint8_t detail4 = 0;
  friend bool operator==(const QuestGrotto&, const QuestGrotto&) = default;
};

struct QuestBook {
  std::vector<QuestEntry> entries;
  std::set<std::int32_t> flags;
  std::map<std::uint32_t, std::uint32_t> owned;
  std::int32_t map = 0;
  std::optional<QuestGrotto> grotto;
  std::vector<std::array<std::uint32_t, 8>> gear;  // hero first, then the companions
  std::map<std::uint32_t, std::uint8_t> weapon_kinds;
  std::map<std::int32_t, std::shared_ptr<const formats::sb2::Script>> scripts;  // by file number
  std::map<std::int32_t, std::string> messages;

  // Loads the script file of every followed quest once, and the victory texts.
  // Missing or malformed files are skipped silently.
  void load_scripts(const Assets& assets);
};

struct QuestNews {
  std::vector<QuestEntry> entries;
  std::vector<std::pair<std::int32_t, bool>> flags;
  std::vector<std::pair<std::uint32_t, std::uint32_t>> items;
  std::vector<std::int32_t> events;
  friend bool operator==(const QuestNews&, const QuestNews&) = default;
};

struct QuestMessage {
  std::int32_t quest = 0;
  std::int32_t message = 0;
  std::optional<std::int32_t> subject;
  std::array<std::int32_t, 8> values{};
  friend bool operator==(const QuestMessage&, const QuestMessage&) = default;
};

// A fighter's ailments and buffs packed in four words, built by the battle rules.
struct StatusSummary {
  std::uint32_t w0 = 0;
  std::uint32_t w1 = 0;
  std::uint32_t w2 = 0;
  std::uint32_t w3 = 0;
  friend bool operator==(const StatusSummary&, const StatusSummary&) = default;
};

// One felled foe, as the turn resolution logs it.
struct Defeat {
  StatusSummary victim_status;
  StatusSummary killer_status;
  std::array<std::uint16_t, 8> gear{};
  float ratio = 0;
  std::uint16_t species = 0;
  std::uint16_t killer = 0;  // 0 hero, 1-3 companions, 4 ally, 7 + index a foe
  std::uint16_t action = 0;
  std::uint16_t turn = 0;
  std::uint8_t reserved = 0;
  std::uint8_t boss = 0;
  std::uint8_t blow_bits = 0;
  std::uint8_t weapon_kind = 0;
  std::uint8_t blow_mark = 0;
  friend bool operator==(const Defeat&, const Defeat&) = default;
};

// A draw for a bound: 0 to bound - 1 (0 for a bound of 0 or 1).
using QuestDraw = std::function<std::uint32_t(std::uint32_t)>;

// The xorshift draw of the quest scripts (13, 7, 17) over a copy of the
// battle's generator, written back by the caller afterwards.
class XorShiftDraw {
 public:
  explicit XorShiftDraw(std::uint64_t state) : state_(state) {}
  std::uint32_t operator()(std::uint32_t bound);
  std::uint64_t state() const { return state_; }

 private:
  std::uint64_t state_;
};

// Bit 16 set and bit 15 clear.
bool is_followed(const QuestEntry& entry);
bool has_followed(const QuestBook& book);
// The script file of a quest: quest / 50 + 1.
std::int32_t quest_file(std::int32_t quest);
// The global flag a news flag names: itself below 1024, else + 1786; none outside i32.
std::optional<std::int32_t> global_flag(std::int32_t flag);

// What a script run for one quest works on and pushes into.
class QuestHost final : public formats::sb2::Host {
 public:
  QuestHost(const QuestBook& book, std::span<const Defeat> log, const std::array<std::uint8_t, 10>& tallies,
            std::uint16_t turns, std::vector<QuestEntry>& entries, QuestNews& news, const QuestDraw& random,
            std::int32_t quest, std::FILE* report);

  void invoke(const formats::sb2::Script& script, std::int32_t function, std::span<const formats::sb2::Value> args,
              formats::sb2::Vars& vars) override;

  std::vector<Defeat> list;
  std::optional<std::int32_t> message;
  std::optional<std::int32_t> subject;
  std::array<std::int32_t, 4> values{};

 private:
  QuestEntry* entry(std::int32_t quest);
  void add_count(std::int32_t quest, std::size_t counter);
  void filter(std::int32_t number, std::int32_t mode, std::span<const formats::sb2::Value> a);
  template <typename Keep>
  void narrow(std::int32_t mode, Keep keep);
  void gear_filter(std::int32_t mode, std::span<const formats::sb2::Value> a);
  void multi_kill(std::int32_t mode, std::span<const formats::sb2::Value> a);
  // False (and one report line for the quest) once the list is full.
  bool room(std::size_t size);

  const QuestBook& book_;
  std::span<const Defeat> log_;
  const std::array<std::uint8_t, 10>& tallies_;
  std::uint16_t turns_;
  std::vector<QuestEntry>& entries_;
  QuestNews& news_;
  const QuestDraw& random_;
  std::int32_t quest_;
  std::FILE* report_;
  bool reported_ = false;
};

// Predicate A (state test) and B (buff test) of a status summary with a mask.
bool state_test(const StatusSummary& s, std::uint32_t mask);
bool buff_test(const StatusSummary& s, std::uint32_t mask);

// The page without its "<ME_n>" tags, and n + 49 for each numeric one whose
// sum fits a music request (32 bits); others add nothing.
std::pair<std::string, std::vector<std::uint32_t>> quest_message(std::string_view text);

struct QuestResults {
  QuestNews news;
  std::vector<QuestMessage> messages;
};

// Runs the script of every followed quest once, in journal order.
QuestResults run_quest_scripts(const QuestBook& book, std::span<const Defeat> log,
                               const std::array<std::uint8_t, 10>& tallies, std::uint16_t turns,
                               const QuestDraw& random, std::FILE* report = stderr);

// The quest step of a won battle: none, and no draw, without a book holding a
// followed quest; else the scripts draw over a copy of the battle's generator
// state, which is written back afterwards.
std::optional<QuestResults> victory_quests(const QuestBook* book, std::span<const Defeat> log,
                                           const std::array<std::uint8_t, 10>& tallies, std::uint16_t turns,
                                           std::uint64_t& rng, std::FILE* report = stderr);

// The nouns of the quest items, for the victory step; missing ones are skipped.
std::map<std::uint32_t, Noun> quest_item_nouns(const Assets& assets);

}  // namespace lumo::battle
