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
#include "runtime/field/game/arrival_rules.hpp"
#include "runtime/field/ship.hpp"
#include "runtime/grotto/treasure_map.hpp"
#include "runtime/map/attitudes.hpp"
#include "runtime/net/rencontre.hpp"
#include "runtime/party/accolades.hpp"
#include "runtime/party/member.hpp"
#include "runtime/party/skills.hpp"
#include "runtime/party/vpc.hpp"
#include "runtime/scene/progress.hpp"

namespace lumo::field {

// The scene a journal that has seen the end of the game resumes with.
inline constexpr std::int32_t GAME_CLEARED_FLAG = 0x1142;
inline constexpr std::int32_t ENDING_EPILOGUE = 29450;
inline constexpr std::int32_t OPENING_SCENE = 21500;
inline constexpr std::uint32_t NEW_GAME_VOCATION = 6;
// The story state belongs to the story module.
using scene::LAST_THREAD;
using scene::NEW_GAME_REVIVE_MAP;
using scene::Progress;
using scene::StoryStage;
using scene::Thread;
using scene::THREADS;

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
