// A fighter's or a skill's show: the block of commands of a `.bact` table
// meant for one use, and the models it names, so that the battle loads them
// before the show plays.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "formats/cfgbin.hpp"
#include "runtime/assets.hpp"

namespace lumo::battle {

// The kinds a show is picked for: a foe's own show, and the default show.
inline constexpr std::int64_t FOE_SHOW_KIND = 1;
inline constexpr std::int64_t DEFAULT_SHOW_KIND = 161;
inline constexpr std::string_view DEFAULT_SHOW = "data/bin/actdef.nsarc/default.bact";

struct Show {
  std::vector<formats::Entry> commands;  // the block, in file order, "<LG>" made the language's code
  std::vector<std::string> effects;      // effect model folders ("….chr"), once each, in order of first mention
  std::vector<std::string> charas;       // "chara/<name>.chr" models of commands 33
  std::vector<std::string> models;       // the strings of commands 34
  bool fighter = false;                  // a companion's show, or a foe's own

  // The show of the table at `path`: the first block that starts with id 1
  // or 16, or with `pick` the block meant for `kind`; none for a missing or
  // malformed table, or one without such a block.
  static std::optional<Show> load(const Assets& assets, std::string_view path, bool pick, std::int64_t kind);
  // The same from the table's bytes, whose path is `path`, with "<LG>" made `lang`.
  static std::optional<Show> parse(formats::Bytes data, std::string_view path, bool pick, std::int64_t kind,
                                   std::string_view lang);
  // The show of skill or spell `number` in "data/skill/{actspl,actskl,actetc}.nsarc/spNNN".
  static std::optional<Show> skill(const Assets& assets, std::uint32_t number);
};

// The character a "chara/<name>.chr" path names; none for another path or an empty name.
std::optional<std::string> chara_name(std::string_view path);

// Where skill or spell `number`'s show is looked for, in order.
std::array<std::string, 3> skill_show_paths(std::uint32_t number);

// A foe's own show: "data/pack_crv/enemy.gp2/{name}.mon/{name}.bact" with the
// last component of its model name without ".mon".
std::string foe_show_path(std::string_view model_name);

// The model name of a monster species, "enemy/m{:03}.mon": the monster
// tables give none, so the species number names its folder.
std::string foe_model_name(std::uint32_t species);

}  // namespace lumo::battle
