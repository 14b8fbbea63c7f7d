// Quest givers (data/scenario/questorder3.bin): which character offers which
// quest, where, from which stage, after which quest and under which
// conditions. Asked before a character's trigger records and line.
#pragma once

#include <cstdint>
#include <vector>

#include "runtime/scene/triggers.hpp"

namespace lumo::scene {

struct Giver {
  std::int32_t quest = 0;
  std::int32_t map = 0;
  std::int32_t character = 0;
  std::int64_t from = 0;
  // A quest to complete first; negative for none.
  std::int32_t before = -1;
  bool delivered_only = false;
  bool tracked = false;
  std::vector<Op> ops;
  friend bool operator==(const Giver&, const Giver&) = default;
};

struct Givers {
  std::vector<Giver> givers;

  // Nothing when the table is missing or bad.
  static Givers load(const Assets& assets);
  static Givers from_table(const formats::CfgBin& table);

  // The first quest of the character talked to that may be offered becomes
  // offered; those whose conditions fail go back to not offered.
  void offer(const Context& ctx, Progress& progress) const;
};

}  // namespace lumo::scene
