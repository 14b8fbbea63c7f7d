// The camera of a blow: the shot a show asks for (close on a fighter, the
// group of targets, a side of the stage, around the actor), its camera
// commands (eye, look point, orbit, moves, spin, shake, view angle), and the
// chase planned when a show starts, which either cuts to a place over a
// fighter's shoulder or follows from where the camera already is.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "formats/cfgbin.hpp"
#include "runtime/battle/flow/camera.hpp"
#include "runtime/battle/flow/show_run.hpp"
#include "runtime/battle/state/who.hpp"

namespace lumo::battle {

// Back to a plain orbit about the base: no free eye, no moves, no spin, no
// pull-in nor idle turn, no smoothing, the view angle 15.
void reset_camera(BattleCamera& camera);

// The view while orders are given: an orbit about the party's mean place
// (pulled toward the stage's centre when the party stands far out), turning
// slowly. The view glides there from where the camera is.
inline constexpr float IDLE_YAW = -0.599853515625F;
inline constexpr float IDLE_RISE = 1.0F;
void idle_view(BattleCamera& camera, std::span<const Vec3> party);

// The view while orders are given: from behind the party's row, over its
// heads, onto the standing foes, far enough back for their whole row. The
// view glides there from where the camera is and holds still.
struct MenuFraming {
  std::span<const Vec3> party;  // the party's places
  std::span<const Vec3> foes;   // the standing foes' places
  float look_height = 0.5F;     // how high over the foes' feet the camera looks
};
void menu_view(BattleCamera& camera, const MenuFraming& framing);

// The fighters a show's camera reads: its actor and targets, and the stage.
struct ShotCast {
  const ShowStage& stage;
  Who actor;
  std::span<const Who> targets;
};

// Shot `shot` with its close-up arguments `r` (look lowered) and `s` (reach).
void take_shot(BattleCamera& camera, const ShotCast& cast, std::int32_t shot, float r, float s);

// The camera commands of a show (12, 39, 48-50, 86-89, 113, 123, 127); other opcodes do nothing.
void camera_command(BattleCamera& camera, const ShotCast& cast, std::int32_t op,
                    std::span<const formats::cfgbin::Value> args);

// The chase of a show starting with `commands`: none when the show places
// the camera itself before its first hit. Counts the chases.
struct ChasePlan {
  bool cut = false;
  bool from_target = false;
  float height = 0;
  float distance = 0;
};
struct ChaseLine {
  Who from;
  Who to;
  ChasePlan plan;
  CameraView view;
};
std::optional<ChasePlan> plan_chase(BattleCamera& camera, const ShotCast& cast,
                                    std::span<const formats::Entry> commands);

// Command arguments as the camera's diagnostics write them: [6, 1.5, "texte"].
std::string value_list(std::span<const formats::cfgbin::Value> args);
// The chase's line of LUMO_DEBUG_CAMERA.
std::string chase_line(const ChaseLine& line);

}  // namespace lumo::battle
