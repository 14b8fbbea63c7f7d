// A show played on the battle's stage, command by command at the pace of the
// frames: motions of the actor and its targets, steps and flights across the
// stage, the line-up, hit cues queued for the battle to play, sounds, waits
// and the camera's shots. The run reaches the battle only through
// `ShowStage`, so that its timeline is tested headless on a stage made in code.
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

#include "formats/cfgbin.hpp"
#include "runtime/battle/flow/camera.hpp"
#include "runtime/battle/flow/scene_effects.hpp"
#include "runtime/battle/flow/show.hpp"
#include "runtime/battle/flow/show_names.hpp"
#include "runtime/battle/flow/staging.hpp"
#include "runtime/battle/state/who.hpp"

namespace lumo::battle {

// A blow landing on one target, queued by the show for the battle to play
// (the target's flinch, the hit sound, its number) on the frame it is due.
// The show's hit settings, copied into every cue it queues.
struct HitSettings {
  std::optional<std::int32_t> value;                                  // command 66
  std::optional<std::tuple<std::int32_t, float, float>> kind;         // command 117
  std::array<float, 2> pair_values{};                                 // command 80
  std::optional<std::tuple<std::int32_t, float, float, float>> quad;  // command 118
  std::array<std::int64_t, 2> pair{0, -2};                            // command 55's pair, when the hits were queued
  std::array<float, 4> floats{};  // the show's four hit values, in their command order 64, 72, 65, 63
  std::int32_t flags = 0;         // command 93
  bool flag = false;              // command 68
  friend bool operator==(const HitSettings&, const HitSettings&) = default;
};

// A blow landing on one target, queued by the show for the battle to play
// (the target's flinch, the hit sound, its number) on the frame it is due.
struct HitCue {
  Who target;
  std::uint8_t mark = 0;             // the target's code from the rules (2: nothing landed)
  std::optional<std::int64_t> bank;  // the sound archive of the hit, when the show names one
  HitSettings settings;
  friend bool operator==(const HitCue&, const HitCue&) = default;
};

// What a running show reads and changes of the battle. A fighter that does
// not exist reads as standing at the origin, facing 0, of size 1, with a
// motion of MISSING_MOTION_SECONDS; changes to it are ignored.
class ShowStage {
 public:
  ShowStage() = default;
  ShowStage(const ShowStage&) = delete;
  ShowStage& operator=(const ShowStage&) = delete;
  virtual ~ShowStage() = default;

  virtual bool exists(const Who& who) const = 0;
  virtual Vec3 position(const Who& who) const = 0;
  // Its place in the line, where it goes home to.
  virtual Vec3 home(const Who& who) const = 0;
  virtual float facing(const Who& who) const = 0;
  virtual void place(const Who& who, const Vec3& at) = 0;
  virtual void face(const Who& who, float facing) = 0;
  virtual void set_motion(const Who& who, std::string_view name, bool once) = 0;
  // The length in seconds of the fighter's current motion.
  virtual float motion_seconds(const Who& who) const = 0;
  // How far a motion played once has got (0 to 1); none for a looping one.
  virtual std::optional<float> motion_progress(const Who& who) const = 0;
  // The party side in formation order; the foes, all or only those standing.
  virtual std::vector<Who> party() const = 0;
  virtual std::vector<Who> foes(bool standing) const = 0;
  // A foe's size (1 an ordinary foe) and width; the party's read 1.6 and PARTY_REACH.
  virtual float size(const Who& who) const = 0;
  virtual float width(const Who& who) const = 0;
  virtual std::optional<float> ground(float x, float z) const = 0;
  virtual void sound(std::uint64_t archive, std::uint64_t index) = 0;
  virtual void hit(const HitCue& cue) = 0;
  virtual void set_hidden(const Who& who, bool hidden) = 0;
  // Whether the message window still has lines to show.
  virtual bool lines_pending() const = 0;
  // Whether hit cues queued by the show have yet to play.
  virtual bool hits_pending() const { return false; }

  // What the show sets going besides the fighters; a stage without them
  // shows none (null).
  virtual SceneEffects* effects() { return nullptr; }
  // Whether effect model `name` ("….chr") can be started.
  virtual bool effect_loaded(std::string_view /*name*/) const { return false; }
  // The effect model of a number the show has not named (the battle's own, then the built-in ones).
  virtual std::optional<std::string> effect_path(std::int64_t id) const { return status_effect_file(id); }
  // The fighters stand away from their places (the show lined them up or set them face to face), or not.
  virtual void set_displaced(bool /*displaced*/) {}
  virtual std::optional<SpecialModel>* special() { return nullptr; }
  // How far the special model's motion has got (0 to 1); none without one playing.
  virtual std::optional<float> special_progress() const { return std::nullopt; }
  virtual SceneLight* light() { return nullptr; }
  // The battle's menus wait (false) or open when the turn is played (true).
  virtual void set_menu_hold(bool /*hold*/) {}
  // Whether character `name`'s motions ("chara/<name>.chr") are lent to the
  // battle, and whether the lent set has motion "<name>/<motion>".
  virtual bool motion_folder_known(std::string_view /*name*/) const { return false; }
  virtual bool has_cut_motion(std::string_view /*name*/) const { return false; }
  // Whether the camera's commands and chases are told (LUMO_DEBUG_CAMERA), and the telling.
  virtual bool camera_debug() const { return false; }
  virtual void camera_note(std::string_view /*line*/) const {}
};

// How a frame's command tells the run to go on.
enum class ShowStep : std::uint8_t { Next, Retry, Yield, Wait, End };

// The longest script-clock step of one frame, in milliseconds.
inline constexpr float MAX_SHOW_STEP_MS = 50.0F;
// The most a show waits for the message window, in milliseconds.
inline constexpr float MESSAGE_WAIT_MS = 1000.0F;
// The sounds of the battle bank a show plays.
inline constexpr std::uint64_t SHOW_SOUND_BANK = 101;
// The most a show waits for its effects to play out (command 67), in milliseconds.
inline constexpr float EFFECT_WAIT_MS = 3000.0F;
// The number of the first effect a show names without one (commands 20 and 30).
inline constexpr std::int32_t FIRST_EFFECT_NUMBER = 100;
// The hit pair's first value when the first target guards this turn.
inline constexpr std::int64_t GUARDED_HIT = 31;
// The scene's brightness while a show plays a motion, and while it casts.
inline constexpr float SHOW_DIM = 0.6F;
inline constexpr float SHOW_DIM_MS = 300.0F;
inline constexpr float CAST_DIM = 0.3F;
inline constexpr float CAST_DIM_MS = 1000.0F;
// A special model's motion length in ticks: its model is known only to the stage.
inline constexpr float SPECIAL_MOTION_FRAMES = 20.0F;
// The effect slots a show addresses by the numbers 26 to 33.
inline constexpr std::size_t EFFECT_SLOTS = 8;

// Argument readers of show commands: a missing or wrongly typed argument
// gives the default. Integers from floats truncate and saturate (NaN is 0);
// fractions read integers as thousandths.
std::int32_t int_arg(std::span<const formats::cfgbin::Value> args, std::size_t i, std::int32_t fallback);
float number_arg(std::span<const formats::cfgbin::Value> args, std::size_t i, float fallback);
float fraction_arg(std::span<const formats::cfgbin::Value> args, std::size_t i, float fallback);
bool has_int(std::span<const formats::cfgbin::Value> args, std::size_t i);

class ShowRun {
 public:
  // `guarded`: the first target guards this turn.
  ShowRun(std::shared_ptr<const Show> show, Who actor, std::vector<std::pair<Who, std::uint8_t>> targets,
          bool guarded = false);

  // Plays `dt` seconds: the moves under way go on, then the commands run
  // until one holds the frame. The first call plans the camera's chase.
  // Once the commands are over, everyone off their place walks home; the
  // run is over when they are all there.
  void advance(ShowStage& stage, BattleCamera& camera, float dt);
  bool over() const { return done_ && moves_.empty(); }

  // The index of the next command, the moves under way and the hit cues queued so far.
  std::size_t position() const { return pos_; }
  const std::vector<Move>& moves() const { return moves_; }
  const Who& actor() const { return actor_; }
  std::span<const std::pair<Who, std::uint8_t>> targets() const { return targets_; }

  // The fighters of selector `selector` of a command.
  std::vector<Who> selected(const ShowStage& stage, std::int32_t selector) const;
  // The effects named by number so far, the slots' (kind, serial) and the dressing of the fighters.
  const std::map<std::int32_t, std::string>& effect_names() const { return effect_names_; }
  const std::array<std::optional<std::pair<std::uint64_t, std::uint64_t>>, EFFECT_SLOTS>& slots() const {
    return slots_;
  }
  std::span<const std::pair<Who, std::string>> dressing() const { return dressing_; }
  const HitSettings& hit_settings() const { return hit_; }

 private:
  ShowStep command(ShowStage& stage, BattleCamera& camera, const formats::Entry& entry, float dt_ms);
  void motion_command(ShowStage& stage, std::span<const formats::cfgbin::Value> args);
  void name_effect(const ShowStage& stage, std::int32_t number, std::optional<std::string> name);
  void start_effect(ShowStage& stage, std::span<const formats::cfgbin::Value> args);
  void place_effect(ShowStage& stage, std::int32_t slot, std::int32_t mode);
  SceneEffect* slot_effect(ShowStage& stage, std::int32_t slot);
  void dress(ShowStage& stage, std::span<const formats::cfgbin::Value> args);
  std::string dressed(const ShowStage& stage, const Who& w, const std::string& name) const;
  void queue_hits(ShowStage& stage);
  void clear_hits();
  void line_up(ShowStage& stage);
  void go_home(ShowStage& stage, bool walk);
  void meet(ShowStage& stage, bool turn);
  void finish(ShowStage& stage);

  std::shared_ptr<const Show> show_;
  Who actor_;
  std::vector<std::pair<Who, std::uint8_t>> targets_;
  std::size_t pos_ = 0;
  float wait_ms_ = 0;
  float wait_clock_ = 0;
  std::optional<std::int32_t> skip_to_;
  bool motion_started_ = false;
  bool unhide_pending_ = true;
  bool planned_ = false;
  bool done_ = false;
  std::optional<std::string> skill_motion_;
  std::vector<std::pair<Who, std::string>> dressing_;
  // Hit settings copied into every cue.
  std::optional<std::int64_t> sound_bank_;
  std::optional<std::int64_t> hit_bank_;
  HitSettings hit_;
  std::array<std::int64_t, 2> hit_pair_{0, -2};
  std::vector<Move> moves_;
  // Effects by number, the next number given, the slots' (kind, serial).
  std::map<std::int32_t, std::string> effect_names_;
  std::int32_t next_number_ = FIRST_EFFECT_NUMBER;
  std::array<std::optional<std::pair<std::uint64_t, std::uint64_t>>, EFFECT_SLOTS> slots_{};
  float effect_clock_ = 0;
  bool dimmed_ = false;
};

}  // namespace lumo::battle
