// Character model files for the hero tests: a skinned chain whose first
// nodes carry the bones pieces hang on, with its own textures ("skin", a
// paletted 16-colour texture, and "cloth", a direct-colour one).
//
//   files["data/pack_crv/chara_pc.gp2/p_b007.nsbmd"] = chara_model(body_bones(), 14);
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace lumo::test {

// "head", "waist", "chest", "arm1L", "arm1R", "leg1L", "leg1R" and "tail".
std::vector<std::string> body_bones();

// A model file of one model whose nodes have the names given (2 to 31),
// drawing `triangles` triangles over both materials.
std::vector<std::uint8_t> chara_model(const std::vector<std::string>& bones, std::size_t triangles);

}  // namespace lumo::test
