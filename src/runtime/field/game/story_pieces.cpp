/*
 * Picks by map code and story stage which village model is hidden and whether the tower's slide is
 * at its end, then writes both into the map data.
 */
#include "runtime/field/game/story_pieces.hpp"

#include <tuple>

#include "runtime/map/map_nodes.hpp"

namespace lumo::field {

std::optional<std::string_view> story_hidden_model(std::string_view code, const scene::StoryStage& story) {
  if (code != VILLAGE_MAP) return std::nullopt;
  return story.major <= 1 ? VILLAGE_DAMAGED : VILLAGE_INTACT;
}

bool slide_at_end(const scene::StoryStage& story) {
  // Tuples compare left to right, so (2, 5, 0) is past (2, 4, 5); night plays no part.
  return std::tuple{story.major, story.minor, story.step} >=
         std::tuple{SLIDE_MOVED.major, SLIDE_MOVED.minor, SLIDE_MOVED.step};
}

void apply_story_pieces(map::MapData& map, const scene::StoryStage& story) {
  const auto hidden = story_hidden_model(map.code, story);
  map::hide_models(map, [hidden](std::string_view name) { return hidden && name == *hidden; });
  if (map.code == SLIDE_MAP) map::set_slide(map, SLIDE_NODE, slide_at_end(story));
}

}  // namespace lumo::field
