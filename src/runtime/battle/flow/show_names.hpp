// Names the battle's shows and menus derive from numbers and paths: numbered
// effect models, special character models, weapon kinds by item id, and the
// parts of a yes/no question.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>

namespace lumo::battle {

// 1,000,012 → "effect/em0012.chr", 4,000,345 → "effect/b000345.chr"; none below 1,000,000 or from 6,000,000.
std::optional<std::string> effect_model(std::int64_t number);

// The built-in status effects by id (1 → "bin/btarc.nsarc/eb0000.chr", 25 →
// "effect/ex0910.chr", ...); none for an id without one.
std::optional<std::string> status_effect_file(std::int64_t id);

// "chara/ms12_a.chr" → "ms12_a"; a path without digits-underscore-rest after "ms" gives none.
std::optional<std::string> ms_model_name(std::string_view path);

// The weapon kind of an item by its hundred (20000 → 0, 20500 → 1, ...), none for other items.
std::optional<std::uint32_t> weapon_kind(std::uint32_t item);

// (question, yes answer, no answer) of a text "Q<YESNO><YES>A<NO>B".
std::tuple<std::string, std::string, std::string> parse_yes_no(std::string_view text);

}  // namespace lumo::battle
