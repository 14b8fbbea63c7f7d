#include "runtime/field/game/story_pieces.hpp"

#include <gtest/gtest.h>

#include "runtime/map/map_nodes.hpp"

namespace lumo::field {
namespace {

// A map with both roofs of the village and both ends of the tower's slide.
map::MapData pieces(std::string code) {
  map::MapData m;
  m.code = std::move(code);
  m.node_names = {{1, "M01M00E1"}, {2, "M01M00E2"}, {3, "D01M01S1"}, {4, "D01M01S1"}, {5, "M01M01F0"}};
  for (const auto& [node, name] : m.node_names) m.nodes[node] = map::MapNode{.number = node};
  return m;
}

TEST(StoryPieces, TheVillageShowsOneRoofAndTheTowerOneEndOfItsSlide) {
  const struct {
    const char* code;
    scene::StoryStage story;
    std::set<std::int64_t> hidden;  // by the story's models and the slide together
  } cases[] = {
      {"M01", {1, 9, 9, false}, {2}},    {"M01", {2, 1, 1, false}, {1}},    {"M01", {0, 0, 0, false}, {2}},
      {"D01M01", {2, 4, 4, false}, {4}}, {"D01M01", {2, 4, 5, false}, {3}}, {"D01M01", {3, 0, 0, false}, {3}},
      {"M02", {2, 4, 5, false}, {}},
  };
  for (const auto& c : cases) {
    map::MapData m = pieces(c.code);
    apply_story_pieces(m, c.story);
    std::set<std::int64_t> hidden;
    for (std::int64_t n = 1; n <= 5; ++n)
      if (map::node_hidden(m, n)) hidden.insert(n);
    EXPECT_EQ(hidden, c.hidden) << c.code << " " << c.story.major << "." << c.story.minor << "." << c.story.step;
  }
}

// The story moves on the same map: the other roof shows.
TEST(StoryPieces, ARefreshSwapsTheRoofs) {
  map::MapData m = pieces("M01");
  apply_story_pieces(m, {1, 1, 1, false});
  EXPECT_TRUE(map::node_hidden(m, 2));
  apply_story_pieces(m, {2, 1, 1, false});
  EXPECT_FALSE(map::node_hidden(m, 2));
  EXPECT_TRUE(map::node_hidden(m, 1));
}

}  // namespace
}  // namespace lumo::field
