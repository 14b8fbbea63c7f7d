// The field's records that outlive a map: the story's progress and the
// members the journal keeps. Every default member initialiser is the value a
// loaded game starts from before a saved game is applied.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include <glm/vec3.hpp>

#include "runtime/field/appearance.hpp"
#include "runtime/field/arrival_rules.hpp"
#include "runtime/field/ship.hpp"
#include "runtime/grotto/treasure_map.hpp"
#include "runtime/map/attitudes.hpp"
#include "runtime/net/rencontre.hpp"
#include "runtime/party/accolades.hpp"
#include "runtime/party/member.hpp"
#include "runtime/party/skills.hpp"
#include "runtime/party/vpc.hpp"
#include "runtime/scene/quest_entry.hpp"

namespace lumo::field {

// The scene a journal that has seen the end of the game resumes with.
inline constexpr std::int32_t GAME_CLEARED_FLAG = 0x1142;
inline constexpr std::int32_t ENDING_EPILOGUE = 29450;
inline constexpr std::int32_t OPENING_SCENE = 21500;
inline constexpr std::int32_t NEW_GAME_REVIVE_MAP = 1106;
inline constexpr std::uint32_t NEW_GAME_VOCATION = 6;
inline constexpr std::size_t THREADS = 5;
inline constexpr std::uint8_t LAST_THREAD = 4;

struct StoryStage {
  std::int32_t major = 1;
  std::int32_t minor = 1;
  std::int32_t step = 1;
  bool night = false;
  friend bool operator==(const StoryStage&, const StoryStage&) = default;
};

struct Thread {
  std::array<std::int32_t, 3> stage{};
  std::set<std::int32_t> flags;
  std::set<std::int32_t> marks;
  friend bool operator==(const Thread&, const Thread&) = default;
};

// The story state: stage, flag sets, threads, quests and nodes.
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
  std::vector<scene::QuestEntry> quest_log;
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

  // The progress of a new game at that stage.
  static Progress make(StoryStage stage);
  friend bool operator==(const Progress&, const Progress&) = default;
};

// The members of the field that the journal keeps, besides the progress.
// Plain values only: nothing here owns a renderer resource.
struct Saved {
  Appearance look = Appearance::initial();
  std::string hero_name;
  std::set<std::uint32_t> opened;
  std::vector<std::pair<std::uint32_t, std::uint32_t>> bag;
  party::Pocket pocket{};
  std::uint32_t gold = 0;
  std::uint32_t exp = 0;
  double playtime = 0;
  // Kept ordered so that journals come out the same each time.
  std::map<std::string, double> gathered;
  std::optional<std::int32_t> hp;
  std::optional<std::int32_t> mp;
  std::vector<party::Member> party;
  std::vector<party::Member> roster;
  float clock = DAY_START;
  party::Seeds seeds;
  std::uint32_t banked = 0;
  std::uint32_t medals_given = 0;
  bool online_unlocked = false;
  std::set<std::int32_t> recipes_made;
  std::uint32_t alchemies = 0;
  std::uint32_t hero_vocation = NEW_GAME_VOCATION;
  std::map<std::uint32_t, std::uint32_t> hero_exps;
  party::Skills skills;
  std::map<std::uint32_t, std::uint8_t> hero_revocations;
  bool hero_poisoned = false;
  party::Outfits hero_outfits;
  Ship ship;
  std::pair<std::array<float, 3>, float> sky_place{{0.0F, 10.0F, 0.0F}, 0.0F};
  party::Book bestiary;
  std::vector<std::uint8_t> tactics;
  std::vector<bool> back_line;
  grotto::MapList treasure_maps;
  party::VpcState vpc_state;
  net::RencontreSave rencontre;
  party::Accolades accolades;
  // None: the slots a new game starts with, which the attitudes screen owns.
  std::optional<map::attitudes::Slots> attitudes;
  friend bool operator==(const Saved&, const Saved&) = default;
};

// Where the hero stands: the map's code, the feet and the facing.
struct Place {
  std::string map;
  glm::vec3 position{0.0F};
  float facing = 0.0F;
  friend bool operator==(const Place&, const Place&) = default;
};

}  // namespace lumo::field
