// Writes the base piece set of a grotto look for an asset tree: one model
// file per part name ("data/map/Z0{look}M01.amdj/Z0{look}M{part}.nsbmd", a
// flat 8 × 8 square at y = 0 by default, so that the placed pieces of a floor
// make one level ground), optional collision files ("…/Z0{look}A{part}.col2")
// and the texture file the models share, in the ".ambl" folder.
//
//   auto files = GrottoSetWriter(1).files();
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "support/bmd0_writer.hpp"
#include "support/col2_writer.hpp"

namespace lumo::test {

// The seventeen part names of a piece set: the cell pieces, then the stairs
// (S01A) and the arrival (S02A). Look 4 has the overlay O01A too.
const std::vector<std::string>& grotto_part_names();

// A model of one material bound to texture "rock": a flat square of side
// `side` units at height `y` around the origin, two triangles.
ModelDesc grotto_square_model(float side = 8.0F, float y = 0.0F);

// The side of a cell and the height of the walled set's walls, in units.
inline constexpr float GROTTO_CELL_SIDE = 8.0F;
inline constexpr float GROTTO_WALL_HEIGHT = 1.2F;

// A part of a set a player can walk: a cell piece is the cell's stone floor
// with a brick wall along each side that the part's pattern walls when
// placed unturned (north −z, east +x); the rock (F01A) is a dark top level
// with the walls; the stairs (S01A) a dark pit framed in yellow and the
// arrival (S02A) a pale blue ring, both flat on the floor. The floor and
// walls bind the textures "floor" and "wall".
ModelDesc grotto_walled_model(std::string_view part);

class GrottoSetWriter {
 public:
  explicit GrottoSetWriter(std::uint8_t look);

  // Replaces the model file of a part; `models` empty writes no file.
  GrottoSetWriter& model(std::string_view part, std::vector<ModelDesc> models);
  GrottoSetWriter& collision(std::string_view part, const Col2Writer& col);
  // Every part as grotto_walled_model makes it, and the texture file with
  // the textures those models bind.
  GrottoSetWriter& walled();
  // Writes no texture file: the models' materials then have no image.
  GrottoSetWriter& untextured();

  std::string folder() const;
  std::map<std::string, std::vector<std::uint8_t>> files() const;

 private:
  std::uint8_t look_;
  std::map<std::string, std::vector<ModelDesc>> models_;
  std::map<std::string, std::vector<std::uint8_t>> collisions_;
  bool textured_ = true;
  bool walled_ = false;
};

}  // namespace lumo::test
