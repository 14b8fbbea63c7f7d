// The map pieces that change with the story: the village's roofs and fences
// stand intact in the first chapter and damaged after it, and the sliding
// piece of the tower's first floor lies at the end of its course once the
// story has moved it.
#pragma once

#include <optional>
#include <string_view>

#include "runtime/map/map_data.hpp"
#include "runtime/scene/progress.hpp"

namespace lumo::field {

// The village's intact and damaged pieces.
inline constexpr std::string_view VILLAGE_MAP = "M01";
inline constexpr std::string_view VILLAGE_INTACT = "M01M00E1";
inline constexpr std::string_view VILLAGE_DAMAGED = "M01M00E2";
// The tower's slide and the story stage from which it lies at its end.
inline constexpr std::string_view SLIDE_MAP = "D01M01";
inline constexpr std::string_view SLIDE_NODE = "D01M01S1";
inline constexpr scene::StoryStage SLIDE_MOVED{2, 4, 5, false};

// The model name the story hides on `code` at `story`; none on other maps.
std::optional<std::string_view> story_hidden_model(std::string_view code, const scene::StoryStage& story);
// Whether the slide lies at the end of its course at `story`: (major,
// minor, step) at or past (2, 4, 5).
bool slide_at_end(const scene::StoryStage& story);

// Shows and hides the story's pieces of `map` for `story`.
void apply_story_pieces(map::MapData& map, const scene::StoryStage& story);

}  // namespace lumo::field
