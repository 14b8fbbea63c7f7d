// Scenario texts: the line a character says now, picked from its table on the
// cartridge by the story stage, the time of day, the quests and how often the
// hero has already talked to it; and the story stage a new field starts with,
// which the test variable LUMO_STORY can force.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "formats/cfgbin.hpp"
#include "runtime/assets.hpp"

namespace lumo::app {

struct StoryStage {
  std::int32_t major = 1;
  std::int32_t minor = 1;
  std::int32_t step = 1;
  bool night = false;
  friend bool operator==(const StoryStage&, const StoryStage&) = default;
};

// LUMO_STORY "major,minor,step[,night]"; the first stage of the game when the
// variable is absent, is not UTF-8 or holds fewer than three numbers.
StoryStage story_override();
// The same rule for the variable's value (nothing: absent).
StoryStage story_override_of(const char* value);

// The quest states of the story: quest number → state byte (absent reads 0).
using QuestStates = std::map<std::int32_t, std::uint8_t>;

namespace npc {

// What the choice reads of a character.
struct Talker {
  std::uint32_t place_id = 0;   // names its scenario table
  std::uint8_t talks_area = 0;  // talks so far in this area, at most 15
  std::uint8_t talks_map = 0;   // talks so far on this map, at most 15
};

// The letter of the scenario tables of a major story stage.
char table_letter(std::int32_t major);
// "data/scenario/{area}{letter}0.gp2/{id:03}_<LG>.bin".
std::string table_path(std::string_view area, std::int32_t major, std::uint32_t place_id);

// The line of a scenario table for the message label asked: the last
// qualifying quest entry (id 2), else the last qualifying stage entry (id 1),
// decoded; nothing when no entry qualifies.
std::optional<std::string> line_in(const formats::CfgBin& table, const StoryStage& story, const Talker& who,
                                   std::int32_t label, const QuestStates& quests);

// The character's line read from its table in the area; nothing when the table
// cannot be read or no entry qualifies.
std::optional<std::string> line(const Assets& assets, std::string_view area, const StoryStage& story, const Talker& who,
                                std::int32_t label, const QuestStates& quests);

}  // namespace npc
}  // namespace lumo::app
