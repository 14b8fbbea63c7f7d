// The model pieces a human character wears, chosen from its look, and the
// motion set that its torso and weapon call for.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "runtime/assets.hpp"
#include "runtime/event/motion.hpp"
#include "runtime/field/appearance.hpp"
#include "runtime/gfx/models.hpp"

namespace lumo::hero {

inline constexpr std::string_view HERO_DIR = "data/pack_crv/chara_pc.gp2";
inline constexpr std::string_view MOTION_DIR = "data/pack_crv/chara_mp.gp2";
inline constexpr std::string_view PALETTE_TABLE = "data/chara/palette.bin";
inline constexpr std::string_view ITEM_TABLE = "data/prm/itemdt.gp2/itemdt_<LG>.nat";

// One model piece: its file stem in HERO_DIR, the palette entries replaced in
// its own textures, and texture files whose textures take precedence over the
// model's own ones of the same name (full asset paths).
struct Piece {
  std::string model;
  gfx::Recolor recolor;
  std::vector<std::pair<std::string, gfx::Recolor>> textures;
  friend bool operator==(const Piece& a, const Piece& b);
};

// A motion set: the name in its man's form ("mp0201") and the sex.
struct MotionSet {
  std::string name;
  bool female = false;
  friend bool operator==(const MotionSet&, const MotionSet&) = default;

  static MotionSet of(const Assets& assets, std::uint32_t body_item, std::optional<std::uint32_t> weapon_item,
                      bool female);
  // The sex-aware "n" folder, then "ne".
  std::vector<std::string> field_dirs(const Assets& assets) const;
  // The sex-aware "n" and "f" folders, then "b", "be", "bi", "bm", "s".
  std::vector<std::string> battle_dirs(const Assets& assets) const;
  // The "bw" folder: attack motions of the weapon and the boomerang carrier.
  std::string weapon_dir() const;
};

struct Outfit {
  Piece body;
  Piece legs;
  std::optional<Piece> hair;  // none when the headgear hides all hair
  Piece face;
  std::optional<Piece> head;
  std::optional<Piece> shield;
  std::optional<std::pair<Piece, std::uint32_t>> weapon;  // with its weapon kind (0 when none)
  MotionSet motions;
  Piece bare_body;
  Piece bare_legs;
  friend bool operator==(const Outfit&, const Outfit&) = default;

  // Never fails: missing tables and items only narrow the choices.
  static Outfit of(const Assets& assets, const field::Appearance& look);
};

// The hair variant letter under a headgear model number; none when the
// headgear hides all hair.
std::optional<char> hair_under(std::optional<std::uint32_t> head_model, bool male_9001);

// Bits 12-19 of word 1 of the item's extra row in the item table; none for an
// unknown item, an item without a row, or a missing or short table. Cached per
// thread and per asset store.
std::optional<std::uint8_t> motion_class(const Assets& assets, std::uint32_t item);

// The motion table of the folders, in order (a later folder's motion replaces
// an earlier one), plus with `skills` the "skill" motion of every skill folder
// of "data/chara" under the folder's name. Cached per thread, store, folder
// list and bone count: each call returns a new table holding a copy, so that
// callers add scene motions without touching the cache.
event::Motions motions(const Assets& assets, const std::vector<std::string>& dirs, std::size_t nodes, bool skills);

// The weapon kind of an item by its hundred; none for non-weapons.
std::optional<std::uint32_t> weapon_kind(std::uint32_t item);

}  // namespace lumo::hero
