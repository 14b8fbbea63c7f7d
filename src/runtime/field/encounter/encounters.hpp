// Encounters in the running field: the roaming foes walk and touch the hero,
// the field meets their group, the transition plays, and the battle that
// waits is entered through the hand-over, run each frame and its outcome
// given back to the party.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <ostream>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include <glm/vec3.hpp>

#include "config/settings.hpp"
#include "core/error.hpp"
#include "runtime/assets.hpp"
#include "runtime/battle/flow/battle_data.hpp"
#include "runtime/battle/flow/flow.hpp"
#include "runtime/battle/flow/flow_hooks.hpp"
#include "runtime/field/walk/battle_wipe.hpp"
#include "runtime/field/walk/encounter_group.hpp"
#include "runtime/field/walk/field_frame.hpp"
#include "runtime/hero/hand_over.hpp"
#include "runtime/map/roaming.hpp"
#include "runtime/party/gear/item_data.hpp"
#include "runtime/scene/triggers.hpp"

namespace lumo::field {

class Field;

// The foes of a battle: (species, count) in order.
using FoeGroups = std::vector<std::pair<std::uint32_t, std::uint32_t>>;

// How far a facing may turn from the other side and still face it.
inline constexpr float MEETING_ANGLE = 0.863589F;
// Seconds between two readings of the hero's power for the foes.
inline constexpr float POWER_REFRESH = 1.0F;
// A hero who moved less than this in a frame stands still for the foes.
inline constexpr float STILL_DISTANCE = 0.001F;
// The sound of a foe noticing the hero.
inline constexpr std::uint32_t ALERT_ARCHIVE = 100;
inline constexpr std::uint32_t ALERT_INDEX = 6;

// The presses of a frame as a battle's menus read them.
struct BattleKeys {
  bool up = false;
  bool down = false;
  bool left = false;
  bool right = false;
  bool confirm = false;
  bool cancel = false;
};
BattleKeys battle_keys(const input::Input& input);

// Builds the battles the field enters.
class BattleMaker {
 public:
  virtual ~BattleMaker() = default;
  // An encounter with the groups on battle stage `scene`.
  virtual core::Result<std::unique_ptr<hero::BattleApi>> encounter(const Field& field, const FoeGroups& groups,
                                                                   std::int32_t scene) = 0;
  // Scripted battle n.
  virtual core::Result<std::unique_ptr<hero::BattleApi>> scripted(const Field& field, std::int32_t n) = 0;
  // The groups of prepared battle n; none when the table has none.
  virtual std::optional<FoeGroups> prepared(std::uint32_t n) = 0;
  // Attack plus defence of the hero's fighter: how the foes judge him.
  virtual std::int32_t hero_power(const Field& field) = 0;
  // The frame's presses for a battle it built.
  virtual void press(hero::BattleApi& battle, const BattleKeys& keys) {
    (void)battle;
    (void)keys;
  }
  // A grotto boss's seven figures (hit points, magic points, attack,
  // defence, agility, experience, gold) for foe `foe` of a battle it built.
  virtual void set_foe_stats(hero::BattleApi& battle, std::size_t foe, const std::array<std::uint32_t, 7>& stats) {
    (void)battle;
    (void)foe;
    (void)stats;
  }
};

// What the field lends a battle it builds: per party slot (the hero first)
// the weapon in hand, the bag's (item, count), which slots may wear each of
// those weapons (bit n slot n) and what the battle's menus know of each.
struct LentWeapons {
  std::vector<std::optional<std::uint32_t>> held;
  std::vector<std::pair<std::uint32_t, std::uint32_t>> bag;
  std::map<std::uint32_t, std::uint32_t> wearers;
  std::map<std::uint32_t, battle::Battle::WeaponInfo> info;
};
LentWeapons lent_weapons(const Field& field, const party::PartyTables& tables);

// The gear an ability asks for, by action number: the class of the skill
// tree its panel lies in (1-12 a weapon class, 13 the shield, 14 bare
// hands); an ability of another tree asks for nothing.
std::map<std::uint32_t, std::uint32_t> ability_needs(std::span<const party::SkillPanel> panels);

// The cheat settings as the battle reads them: byte 0 speed, byte 1
// encounters, byte 2 experience, byte 3 gold, each as stored (0 for x1).
std::uint32_t cheat_word(const config::Cheats& cheats);

// The battles of the cartridge's tables: the hero's and the companions'
// fighters from the party's records, the foes from the battle tables.
class TableBattles final : public BattleMaker {
 public:
  TableBattles(Assets assets, const party::PartyTables& tables, battle::BattleHooks hooks);

  core::Result<std::unique_ptr<hero::BattleApi>> encounter(const Field& field, const FoeGroups& groups,
                                                           std::int32_t scene) override;
  core::Result<std::unique_ptr<hero::BattleApi>> scripted(const Field& field, std::int32_t n) override;
  std::optional<FoeGroups> prepared(std::uint32_t n) override;
  std::int32_t hero_power(const Field& field) override;
  void press(hero::BattleApi& battle, const BattleKeys& keys) override;
  void set_foe_stats(hero::BattleApi& battle, std::size_t foe, const std::array<std::uint32_t, 7>& stats) override;

  // Each battle's diagnostics; none: the error output.
  std::function<void(std::string_view)> diagnostics;

  // The stage of the battle last built, read whole for the field to draw
  // (which puts it on the renderer); none once taken, or when no battle was built.
  std::optional<std::pair<std::string, map::MapData>> take_stage() { return std::exchange(stage_, std::nullopt); }

 private:
  core::Result<std::unique_ptr<hero::BattleApi>> build(const Field& field, const FoeGroups& groups, std::int32_t scene);

  Assets assets_;
  battle::AssetsBattleData data_;
  const party::PartyTables& tables_;
  battle::BattleHooks hooks_;
  std::uint64_t battles_ = 0;
  std::optional<std::pair<std::string, map::MapData>> stage_;
};

// The hero's fighter as the field's records make it: masculine below face
// 10, vocation 0 while the hero keeps the skyborn look, hit points at least 1.
battle::Fighter hero_fighter(const party::PartyTables& tables, const Field& field);

// The foes' last sight of the hero.
struct RoamSeen {
  glm::vec3 last{0.0F};
  std::int32_t power = 0;
  float refresh = 0.0F;
};

// The field's members for encounters and battles.
struct Encounters {
  std::optional<map::Roaming> roaming;
  RoamSeen seen;
  // Where the touching foe stood and faced; taken when the battle is entered.
  std::optional<std::pair<glm::vec3, float>> meeting;
  std::optional<BattleWipe> wipe;
  std::unique_ptr<hero::BattleApi> wiped_battle;
  std::optional<std::uint32_t> wipe_music;
  std::unique_ptr<hero::BattleApi> battle;
  // The number of the last battle started: a scripted battle's, or -1 for
  // an encounter. It outlives the battle, for the story's defeat map.
  std::int32_t battle_id = -1;
  // The hand-over's view of the field while a battle runs.
  hero::HandOver hand;
  // Companions whose field models walk the map; the others sit the next battle out.
  std::optional<std::size_t> walkers;
  std::vector<std::string> walkers_of;
  // What the last battle ended in, and the scenes its quest scripts asked for.
  std::optional<hero::Outcome> last_outcome;
  std::vector<std::int32_t> scenes;
  // A wipe-out in the realm revived the companions on this outcome.
  bool revived = false;
  // The story's actions after a scripted battle that the field's own modules
  // carry out (talks, doors, the party's care...), in order.
  std::vector<scene::Action> story_actions;
  // The hero's weapon changed in battle: his model is rebuilt from the look.
  bool rebuild_hero = false;
  // The kinds of titles a won battle asks to judge ("title_btl", ...), in
  // order, taken by whoever holds the titles table.
  std::vector<std::string> titles_due;

  // Shared world, read and filled by the field's online side: the other
  // players as the roaming foes see them; the roaming foe met this frame
  // (its id, groups and stage); the end of a fight against a foe that
  // another player runs (its id, fled).
  struct Opened {
    std::uint32_t id = 0;
    FoeGroups groups;
    std::int32_t scene = 0;
  };
  std::vector<map::encounter::Member> others;
  std::optional<Opened> opened;
  std::optional<std::pair<std::uint32_t, bool>> mirrored_done;
  // The other players whose heroes fought in the battle that ended: their
  // models go back to the field's drawing of those players, in order.
  std::vector<std::uint8_t> models_back;
};

// On every arrival: the map's roaming foes, drawn from the field's generator.
void arrive_encounters(Encounters& enc, const Field& field, const Assets& assets, std::uint64_t& rng);
// Each frame outside battle: when the party's key differs from the one the
// walkers were made for, they are made again and every companion walks.
void sync_walkers(Encounters& enc, const Field& field);

// One frame of the roaming foes and the contact test; a touched foe is met.
void update_roaming(Field& field, Explore& explore, Encounters& enc, BattleMaker& maker, const Assets& assets, float dt,
                    std::ostream& err);

// The whistle is answered on a map with roaming foes: the leader they pick
// near the hero is met, with no meeting place. False when none answers (the
// caller says so).
bool answer_whistle(Field& field, Explore& explore, Encounters& enc, BattleMaker& maker, const Assets& assets,
                    std::ostream& err);

// Meets the group of `leader` in zone `zone` (an index into the roaming
// foes' zones; the first zone of the map without them): builds the battle
// and starts the transition. A battle that cannot be built is reported as
// "rencontre {groups} : {error}" and the foe is released.
void meet(Field& field, Explore& explore, Encounters& enc, BattleMaker& maker, const Assets& assets,
          std::uint32_t leader, std::uint32_t zone, std::optional<std::pair<glm::vec3, float>> meeting,
          std::ostream& err);

// A scene asks for the transition into battle n (below 0: none named): the
// music is 23, or the battle's own music when it has one; the spin starts at
// once and lets the scene run. With `debug` (LUMO_DEBUG_STORY) the line
// "transition vers le combat {n} (musique {m}) à {time}" goes to `err`.
void scene_wipe(Encounters& enc, std::int32_t n, std::optional<std::uint32_t> battle_music, double time, bool debug,
                std::ostream& err);

// One frame of the transition; true when it took the frame. When its spin
// is over the battle that waits is entered.
bool update_wipe(Field& field, Explore& explore, Encounters& enc, const party::PartyTables& tables, float dt);

// The field's frame with its battles: a running battle takes the frame;
// else the transition; else a pending scripted battle starts once no
// transition holds it; else the field's own frame and the roaming foes.
// True on the frame a battle ended.
bool encounter_frame(Field& field, Explore& explore, Encounters& enc, BattleMaker& maker, const Assets& assets,
                     const party::PartyTables& tables, const FrameInput& input, float dt, std::ostream& err,
                     const BattleKeys& keys = {}, const RecruiterKit* kit = nullptr);

// The hand-over's record of the field, and its results written back.
hero::HandOver hand_over_of(const Field& field, const Explore& explore, const Encounters& enc,
                            const party::PartyTables& tables);
void write_back(const hero::HandOver& hand, Field& field, Explore& explore, Encounters& enc, const Assets& assets);

// The field's services to the hand-over, over the field's records.
class FieldHandOver final : public hero::FieldServices {
 public:
  FieldHandOver(Field& field, Encounters& enc, BattleMaker& maker, const Assets& assets,
                const party::PartyTables& tables)
      : field_(field), enc_(enc), maker_(maker), assets_(assets), tables_(tables) {}

  core::Result<std::unique_ptr<hero::BattleApi>> scripted(std::int32_t n) override;
  // The story's answer to the end of scripted battle `battle`: the first
  // record of the area's triggers of that kind for this map, stage and
  // battle runs. A scene or a map change it asks for becomes the field's
  // next warp (unless one is pending), its gold and items go to the party;
  // its other actions wait in `story_actions`.
  void story(hero::Trigger kind, std::int32_t battle, hero::HandOver& field) override;
  void story(const scene::Triggers& triggers, hero::Trigger kind, std::int32_t battle, hero::HandOver& field);
  void judge_titles(std::string_view table) override;
  void grotto_boss_won() override;
  void leave_realm_lost() override;
  std::optional<std::string> map_code(std::uint32_t map) const override;
  std::string last_town() const override;
  void roaming_battle_over(bool fled) override;
  void give_back_model(std::uint32_t owner) override;
  void sound(const hero::Sound& s) override;
  std::uint32_t bag_take(std::uint32_t id, std::uint32_t n) override;
  void bag_put(std::uint32_t id, std::uint32_t n) override;
  std::optional<std::uint32_t> unequip_weapon(std::size_t fighter) override;
  void equip_weapon(std::size_t fighter, std::uint32_t id) override;
  void rebuild_hero() override;
  bool take_used(std::size_t owner, std::uint32_t id) override;
  bool break_worn(std::size_t owner, std::uint32_t id) override;
  void give(std::uint32_t id, std::uint32_t n) override;
  void give_to(std::size_t fighter, std::uint32_t id) override;
  void record_defeated(std::uint32_t species, std::uint32_t count) override;
  void earn_skill_points(std::size_t fighter, std::uint32_t points) override;
  void replace_quest(const battle::QuestEntry& entry) override;
  void set_global_flag(std::int32_t flag, bool on) override;
  void play_scene(std::int32_t scene) override;

 private:
  Appearance* look_of(std::size_t fighter);

  Field& field_;
  Encounters& enc_;
  BattleMaker& maker_;
  const Assets& assets_;
  const party::PartyTables& tables_;
};

}  // namespace lumo::field
