// Character model files for the hero tests: a skinned chain whose first
// nodes carry the bones pieces hang on, with its own textures ("skin", a
// paletted 16-colour texture, and "cloth", a direct-colour one).
//
//   files["data/pack_crv/chara_pc.gp2/p_b007.nsbmd"] = chara_model(body_bones(), 14);
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace lumo::test {

// "head", "waist", "chest", "arm1L", "arm1R", "leg1L", "leg1R" and "tail".
std::vector<std::string> body_bones();

// A model file of one model whose nodes have the names given (2 to 31),
// drawing `triangles` triangles over both materials.
std::vector<std::uint8_t> chara_model(const std::vector<std::string>& bones, std::size_t triangles);

// A still animation of `nodes` objects named `name`, four frames long.
std::vector<std::uint8_t> still_animation(std::string name, std::uint32_t nodes);

// The game files of a fixture hero for language `lang`: item looks for body 7,
// legs 215, feet 120, hair 0, a headgear 15800 of model 805 and the weapons
// 20004, 20800 (claws), 20300 (whip) and 20700 (boomerang); their piece models;
// the wings and halo folders (the wings with a "run" motion); and the motion
// folder mp0200n with a "stand" motion of the body's skeleton.
std::map<std::string, std::vector<std::uint8_t>> hero_fixture(std::string_view lang);

}  // namespace lumo::test
