// The battle object from its start to its outcome. `Battle` keeps the
// frame-by-frame flow: the per-frame update that plays the turn's events at
// the pace of the screen, the command menus' phases and the view. Its parts
// work over state of their own beside it: the line-up (lineup.hpp), the
// automatic battle's orders (commands.hpp), the weapons of the menus
// (armoury.hpp), the turn's orders and the replay check's copies
// (turn.hpp), the bodies and motions (bodies.hpp), the victory
// (victory.hpp) and shared play (shared.hpp). The rules of a turn are
// reached through `TurnRules`, so that tests can hand the battle a
// recording stand-in; the battle itself is the rules' host for deaths and
// victory. Everything runs headless: `view` says what to draw.
#pragma once

#include <array>
#include <cstdint>
#include <cstdio>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/error.hpp"
#include "runtime/battle/flow/armoury.hpp"
#include "runtime/battle/flow/battle_data.hpp"
#include "runtime/battle/flow/bodies.hpp"
#include "runtime/battle/flow/camera.hpp"
#include "runtime/battle/flow/commands.hpp"
#include "runtime/battle/flow/flow_hooks.hpp"
#include "runtime/battle/flow/lineup.hpp"
#include "runtime/battle/flow/scene_effects.hpp"
#include "runtime/battle/flow/shared.hpp"
#include "runtime/battle/flow/show.hpp"
#include "runtime/battle/flow/show_run.hpp"
#include "runtime/battle/flow/turn.hpp"
#include "runtime/battle/flow/victory.hpp"
#include "runtime/battle/rules/abilities.hpp"
#include "runtime/battle/rules/hooks.hpp"
#include "runtime/battle/rules/host.hpp"
#include "runtime/battle/rules/items.hpp"
#include "runtime/battle/rules/rules.hpp"
#include "runtime/battle/rules/turn.hpp"
#include "runtime/battle/state/quests.hpp"
#include "runtime/battle/state/replay.hpp"
#include "runtime/hero/hand_over.hpp"

namespace lumo::battle {

enum class Phase : std::uint8_t {
  Playing = 0,
  TopMenu = 1,
  TacticsMenu = 2,
  TacticsWhom = 3,
  TacticsWhich = 4,
  GearWhom = 5,
  GearWhich = 6,
  GearHand = 7,
  Formation = 8,
  Command = 9,
  FoeTarget = 10,
  SkillList = 11,
  ItemList = 12,
  FriendTarget = 13,
  Over = 14,
  YesNo = 15,
  Waiting = 16,
};

// The presses of one frame.
struct BattleInput {
  bool up = false;
  bool down = false;
  bool left = false;
  bool right = false;
  bool confirm = false;
  bool cancel = false;
};

// A number floating over a fighter; it ages in 1/60 s and goes at 37.
struct FloatingNumber {
  Who who;
  std::uint8_t style = 0;
  std::int32_t amount = 0;
  float age = 0;
};

// Another player's hero joining a shared battle as a companion.
struct Champion {
  std::uint8_t player = 0;
  Fighter fighter;
  std::vector<std::pair<std::uint32_t, std::uint32_t>> items;  // (item id, count)
  bool poisoned = false;
  bool back = false;
};

// Most companions a battle holds, and most entries a champion's lists bring in from the network.
inline constexpr std::size_t MAX_MATES = 3;
inline constexpr std::size_t MAX_CHAMPION_ENTRIES = 64;

// Most foes a battle is built with; test groups beyond it are cut silently.
inline constexpr std::size_t MAX_BATTLE_FOES = MAX_FOES;
// How high a fighter stands when the battle knows nothing better: a foe, a member of the party.
inline constexpr float FOE_HEIGHT = 1.0F;
inline constexpr float PARTY_HEIGHT = 1.6F;
// Seconds between two automatic ticks.
inline constexpr float AUTO_TICK = 0.3F;
// Characters a message reveals per second.
inline constexpr float REVEAL_RATE = 90.0F;

// What the screen shows this frame. Spans point into the battle: take it
// after `update` and drop it before the battle.
struct View {
  Phase phase = Phase::Playing;
  std::span<const std::string> lines;
  std::size_t revealed = 0;  // characters shown
  std::string title;
  std::vector<std::string> entries;
  std::size_t cursor = 0;
  std::optional<Who> acting;
  std::span<const FloatingNumber> popups;
  // The foes still shown, with their names and opacity.
  std::vector<std::pair<std::string, float>> foes;
  // (name, hp, mp) of each party fighter.
  std::vector<std::tuple<std::string, std::int32_t, std::int32_t>> party;
  EyeView eye;
};

// How a battle is built apart from its foes.
struct BattleSetup {
  BattleHooks hooks;
  std::uint64_t clock_seed = 1;                       // the seed when LUMO_SEED gives none
  std::uint8_t lang = 3;                              // the language of the rules' wording
  std::unique_ptr<Wording> wording;                   // none: the game's grammar
  std::unique_ptr<TurnRules> rules;                   // none: the standard rules
  std::vector<Fighter> mates;                         // the companions the field can lend
  std::function<void(std::string_view)> diagnostics;  // none: the error output
  std::function<void(const BattleEvent&)> played;     // each event as it plays
  Getenv env;                                         // none: the process environment (LUMO_BATTLE_EYE)
  std::FILE* check_report = nullptr;                  // the replay check's verdicts; none: the error output
};

class Battle final : public hero::BattleApi, public BattleHost, public FoeMaker, public TurnRecords {
 public:
  // Builds a battle against the groups: "monstre {} inconnu" for an unknown species.
  static core::Result<std::unique_ptr<Battle>> encounter(const BattleData& data, std::vector<FoeGroup> groups,
                                                         Fighter hero, BattleSetup setup);

  // One frame with the frame's presses.
  std::optional<hero::Outcome> update(const BattleInput& input, float dt);
  View view() const;
  // A party fighter's level as its box shows it: its own, or the one a
  // level-up page has announced.
  std::uint32_t shown_level(const Who& who) const;

  // The presses the next `update(dt)` of the hand-over reads.
  void press(const BattleInput& input) { input_ = input; }

  // hero::BattleApi
  std::optional<hero::Outcome> update(float dt) override;
  std::vector<hero::BattleRequest> take_requests() override;
  // The sounds played since the last call (`sounds` keeps them all).
  std::vector<hero::BattleEffect> take_sounds() override;
  bool shared() const override { return shared_.active(); }
  std::int32_t hero_hp() const override { return core_.state.hero.hp; }
  hero::BattleResult take_result() override;
  void add_mates(std::size_t count) override;
  // Who strikes first, by the meeting (0 face to face, 1 the foe turned away, 2 the hero turned away).
  void surprise(std::uint8_t meeting) override;
  // The party side stands in one row before the foes.
  void line_up();
  // The attendant guest of a scripted battle takes the ally slot and fights
  // beside the party, standing in its row facing the foes; `model` is the
  // folder of its battle model (relative to data/). A second guest is ignored.
  void add_guest(AllyRecord record, std::string model);
  const std::string& guest_model() const { return guest_model_; }

  // A grotto boss's own figures: foe `foe`'s maximum hit points, magic
  // points, attack, defence, agility, experience and gold, its current and
  // maximum hit points the first. Values beyond the signed range stand at
  // its top; a foe that does not exist is left alone.
  void set_foe_stats(std::size_t foe, const std::array<std::uint32_t, 7>& stats);

  // Shared battles: the roster (Who, player number), the outbox, the received plans, the fingerprints.
  // The roster: the party's formation follows the player numbers, so that
  // every player's battle walks the fighters in the same order.
  void set_players(std::vector<std::pair<Who, std::uint8_t>> players);
  std::vector<std::pair<std::uint32_t, WireOrder>> take_plans_out() { return shared_.take_plans_out(); }
  void receive(RemotePlan plan) { shared_.receive(std::move(plan)); }
  const std::vector<std::pair<std::uint32_t, std::uint64_t>>& prints() const { return shared_.prints(); }
  bool plans_ready() const;
  // A player's champion joins as a companion; a player already present, or
  // one more than the party holds, is ignored.
  void join_player(Champion champion);
  // A champion's changed equipment; a player without a companion in the roster is ignored.
  void set_remote_gear(std::uint8_t player, std::int32_t attack, Gear gear);
  // Shared battles, for the field's online side: the roster's players, and
  // a player who left the room, whose fighter no longer waits for orders
  // (it acts on its own, as a fighter without a roster entry does; it stays
  // that player's: what it uses or steals and its model are never the party's).
  const std::vector<std::pair<Who, std::uint8_t>>& players() const { return shared_.players(); }
  void release_player(std::uint8_t player);

  // Lists of the party side.
  std::vector<Who> party() const;
  std::vector<Who> can_act(const std::vector<Who>& list) const;
  std::vector<Who> commanders() const;
  std::optional<Who> commander() const;

  // The player's order for the current commander (also the automatic one).
  void choose(Order order);
  // The order the automatic battle gives the current commander (an attack when there is none).
  Order automatic_order() const;
  // The party's spells, its abilities and the battle actions of items, by number (items by item id).
  void set_skills(std::vector<SkillInfo> spells, std::vector<SkillInfo> abilities,
                  std::map<std::uint32_t, SkillInfo> item_actions);
  // The party's abilities as the field hands them when the battle starts, and
  // again when a companion joins: one list of action numbers per party slot
  // (0 the hero, k + 1 companion k). The records of the listed and built-in
  // actions come from `data`; LUMO_ACTION adds its action on the first call
  // only. Each item of the pockets gets its weapon class.
  void set_abilities(const BattleData& data, std::vector<std::vector<std::uint32_t>> lists);
  // The same from the hand-over, with the data the battle was built from
  // (which outlives the battle: the field's battle maker owns it).
  void set_abilities(const std::vector<std::vector<std::uint32_t>>& lists) override;
  // The lists last given (with LUMO_ACTION's action), what the set-up keeps and the items' weapon classes.
  const std::vector<std::vector<std::uint32_t>>& ability_lists() const { return ability_lists_; }
  const AbilitySetup& ability_setup() const { return ability_setup_; }
  const std::map<std::uint32_t, std::uint32_t>& item_kinds() const { return item_kinds_; }
  // The battle parameters of the weapons in hand (the hero's, the lent
  // companions' and the champions'), by item id, read once per battle.
  const std::map<std::uint32_t, ItemBattleParams>& weapon_params() const { return weapon_params_; }
  // (party slot, item id, count) of the pockets: an item already stocked for its
  // owner, or one without a battle action, is left out. Each stocked item
  // joins the battle's item list (noun, healing bounds, worn flag, count) with
  // the record of its battle action, read from the data the battle was built
  // from; with no such data, an item given by `set_skills` is stocked bare.
  void stock_pockets(const std::vector<hero::CarriedItem>& entries) override;
  // What the battle hands the field since the last call: the weapons changed
  // in the menus, the items used and stolen by the party's own fighters
  // (another player's are removed on their side), the loot and the foes
  // felled by species.
  hero::BattleSpoils take_spoils() override;
  // The hero's body as the battle shows it, facing the foes.
  std::optional<hero::HeroBody> hero_body() const override;
  // The fighters a running show keeps out of sight; the hero among them hides him.
  void set_hidden(const Who& who, bool hidden);
  bool hides_hero() const override;
  bool is_hidden(const Who& who) const;
  const std::vector<std::pair<Who, Order>>& plans() const { return plans_; }
  void commit_turn();
  void flee();

  // The command menus. The weapons the field lends: per party slot the one
  // in hand, the bag's (item id, count) and which party slots may wear each
  // item (bit n slot n; an item absent from the map is worn by anyone).
  using WeaponInfo = battle::WeaponInfo;
  void set_weapons(std::vector<std::optional<std::uint32_t>> held,
                   std::vector<std::pair<std::uint32_t, std::uint32_t>> bag,
                   std::map<std::uint32_t, std::uint32_t> wearers, std::map<std::uint32_t, WeaponInfo> info) {
    armoury_.set(std::move(held), std::move(bag), std::move(wearers), std::move(info));
  }
  // The requirement of an ability (1-12 a weapon kind + 1, 13 a shield, 14 bare hands), by action number.
  void set_ability_needs(std::map<std::uint32_t, std::uint32_t> needs) { ability_needs_ = std::move(needs); }
  const std::vector<std::optional<std::uint32_t>>& held_weapons() const { return armoury_.held(); }
  const std::vector<std::pair<std::uint32_t, std::uint32_t>>& bag_weapons() const { return armoury_.bag(); }
  const WeaponInfo* weapon_info(std::uint32_t id) const { return armoury_.info(id); }
  bool gear_changed() const { return gear_changed_; }
  // (party slot, weapon now in hand or none) of each change made in the menus.
  const std::vector<std::pair<std::uint8_t, std::optional<std::uint32_t>>>& weapon_changes() const {
    return armoury_.changes();
  }
  // The hero and the companions (the hero alone in a shared battle).
  std::vector<Who> members() const;
  // A menu label: the menu text `number`, else the fallback through the interface translation.
  std::string label(std::uint32_t number, std::string_view fallback) const;
  // Whether command entry `entry` (0-4) can be chosen by the current commander.
  bool command_enabled(std::size_t entry) const;
  // The positions in the battle's item list of the current commander's items.
  std::vector<std::size_t> commander_items() const;
  // Whether item position `i` has stock left beyond the item orders already planned.
  bool item_in_stock(std::size_t i) const;
  // How item `i` is aimed: 0 one member, 1 the whole party, 2 one foe, 3 every foe.
  std::uint8_t item_target(std::size_t i) const;
  // The spells of `who` that a battle offers, with their records.
  std::vector<const ActionRecord*> battle_spells(const Who& who) const;
  // The entries of the skill list: the commander's abilities or its battle spells.
  std::vector<ActionRecord> skill_entries() const;
  // Whether `who` may use ability `action` with the weapon in hand.
  bool ability_allowed(const Who& who, std::uint32_t action) const;
  // The weapon kinds member `slot` can take in hand (0-11), and the weapons of one kind.
  std::vector<std::uint8_t> gear_kinds(std::size_t slot) const { return armoury_.kinds(slot); }
  std::vector<std::uint32_t> gear_choices(std::size_t slot, std::uint8_t kind) const {
    return armoury_.choices(slot, kind);
  }
  // The "Examiner" entry: one condition message per foe.
  void examine();
  // The examine message of foe `foe`'s condition, none when it is plain.
  std::optional<std::uint32_t> foe_condition(std::uint64_t foe) const;
  void open_gear(std::size_t slot);
  void equip(std::size_t slot, std::uint32_t item);
  // The question a battle asks at its end: (names, the first foe's line, byte); its answer, none until given.
  void set_question(std::vector<std::string> names, std::uint16_t line, std::uint8_t byte) override {
    question_ = Question{std::move(names), line, byte};
  }
  std::optional<bool> legend_end() const { return legend_end_; }
  // The victory list turn resolution keeps for after the question.
  void set_pending_victory(std::vector<std::pair<bool, std::uint32_t>> earners) {
    pending_victory_ = std::move(earners);
  }
  // The level table and spell table of each party slot (0 the hero), for the victory's level-ups.
  using Progression = battle::Progression;
  void set_progression(std::vector<Progression> slots) { book_.progression = std::move(slots); }
  // The cheat word (byte 2 scales experience, byte 3 gold).
  void set_cheats(std::uint32_t word) { book_.cheats = word; }
  // More item nouns the battle names (the quest items): they join those of
  // the foes' drops, read when the battle was built; a noun given replaces
  // the one of the same item.
  void set_item_nouns(const std::map<std::uint32_t, Noun>& nouns);
  const std::vector<std::int32_t>& skill_gains() const { return won_.skill_gains; }
  const std::optional<QuestNews>& quest_news() const { return won_.quest_news; }

  // The menus' cursors and state, as the view reads them.
  struct MenuState {
    std::size_t tactics = 0;
    std::size_t member = 0;
    std::size_t pick = 0;
    std::size_t skill = 0;
    std::size_t item = 0;
    std::size_t friend_at = 0;
    std::uint64_t foe = 0;
    std::array<std::size_t, 2> arg{};  // the phase's payload
    bool pending_skill = false;
    std::uint32_t pending_action = 0;
    std::optional<std::size_t> pending_item;
    bool abilities_list = false;
    bool menu_return = false;
  };
  const MenuState& menu_state() const { return menu_; }

  Phase phase() const { return phase_; }
  const BattleCore& core() const { return core_; }
  BattleCore& core() { return core_; }
  const std::vector<std::pair<std::uint64_t, std::uint64_t>>& sounds() const { return sounds_; }
  const std::vector<std::uint32_t>& shares() const { return won_.shares; }
  std::vector<std::uint8_t>& tactics() { return tactics_; }
  const std::vector<std::uint8_t>& tactics_bytes() const { return tactics_; }
  const Body& foe_body(std::size_t i) const { return bodies_.foes.at(i); }
  const BattleCamera& camera() const { return camera_; }
  const Body& party_body(const Who& who) const { return bodies_.party.at(who); }
  // The drawing's reads: the bodies by fighter (none for one without a body),
  // the number of foe bodies and the menus' cursors and labels.
  const Body* find_party_body(const Who& who) const {
    const auto it = bodies_.party.find(who);
    return it == bodies_.party.end() ? nullptr : &it->second;
  }
  std::size_t foe_body_count() const { return bodies_.foes.size(); }
  // The map code of the battle's stage, which the field loads and draws; empty: none named.
  void set_stage(std::string code) { stage_ = std::move(code); }
  const std::string& stage() const { return stage_; }
  std::size_t top_cursor() const { return top_cursor_; }
  std::size_t command_cursor() const { return command_cursor_; }
  // The felled foes for the quest scripts, at most MAX_DEFEATS.
  const std::vector<Defeat>& defeats() const { return defeats_; }
  // The player's quest book, whose followed quests run their scripts at the
  // victory, and the battle's quest setting, which its defeat records keep.
  void set_quests(std::shared_ptr<const QuestBook> book, std::uint8_t setting = 0) {
    core_.quests = std::move(book);
    quest_setting_ = setting;
  }
  std::uint8_t special_kills() const { return core_.special_kills; }
  // The turns played told, naming `noun`, below 1000 turns and below `limit` (0: none).
  void say_turns(std::uint16_t limit, const Noun& noun) {
    menu_say([&](Rules& r) { battle::say_turns(r, limit, noun); });
  }
  // Simple poison of the party, the hero's first: carried in and read at the end.
  void set_poisoned(const std::vector<bool>& flags) override;
  // The companions' tactics (none keeps the battle's own) and back rows, by party place.
  void set_tactics(const std::vector<std::optional<std::uint8_t>>& tactics, const std::vector<bool>& back) override;
  std::vector<bool> poisoned() const;

  // BattleHost: deaths count the foe's winnings; the victory shares them out.
  void record_death(Rules& r, std::uint64_t foe, GoneFlags& foe_gone, std::uint32_t message, bool motion) override;
  void victory(Rules& r, const std::vector<std::pair<bool, std::uint32_t>>& earners) override;
  // A blow of the party on a foe of the lists: the whole plain attack.
  void stage_action(Rules& r, const Who& actor, std::uint64_t foe, std::int32_t power, HpMap& hp, FoeHp& foe_hp,
                    GoneFlags& foe_gone) override;

  // The show of the party's battle motions of weapon motion class `motion`, none when the battle has none.
  EffectHandle weapon_show(std::uint32_t motion) const override;
  // The fighter's place at home (`home_of`) for the rules' staging.
  std::optional<Place> home_of(Rules& r, const Who& who) const override;

  // Shows: whether a foe of `species` stages its blows with its own show
  // (read whole when the battle is built), and the show playing now.
  bool has_model(std::uint32_t species) const override { return foe_shows_.contains(species); }
  bool usable(const Who& who, std::uint32_t action) const override { return ability_allowed(who, action); }
  const ShowRun* show() const { return show_ ? &*show_ : nullptr; }
  // The party's weapon shows by weapon motion number (0 bare hands), each
  // read once when a fighter holding such a weapon joins.
  const std::map<std::uint32_t, std::shared_ptr<const Show>>& weapon_shows() const { return weapon_shows_; }
  // What the shows set going on the stage: their particle effects, the
  // special model, the scene's brightness and light colour, and whether the
  // menus are held (a show's command 119).
  const SceneEffects& scene_effects() const { return effects_; }
  const std::optional<SpecialModel>& special_model() const { return special_; }
  // A cut-in's rig as the stage poses it: the special model and motion it
  // was posed for, the motion's length (frames) and speed (frames per tick
  // of 17 ms), and its two camera joints (the eye, then the point looked
  // at) in the rig's own space at the characters' scale. While the special
  // model plays that motion, the joints, carried to where its fighter stands
  // and as it faces, are the camera's view.
  struct CutRig {
    std::string model;
    std::string motion;
    float length = 0;
    float speed = 1;
    Vec3 eye{};
    Vec3 target{};
  };
  void set_cut_rig(std::optional<CutRig> rig) { cut_rig_ = std::move(rig); }
  const SceneLight& scene_light() const { return light_; }
  // The test variables the battle was built with.
  const BattleHooks& hooks() const { return hooks_; }
  // The presentation's pace: a time scale blending from one value to
  // another, and a slow-motion window that scales the frame's time once its
  // delay has run out.
  struct TempoBlend {
    float from = 1;
    float to = 1;
    float span_ms = 0;
    float elapsed_ms = 0;
    float current() const;
  };
  struct SlowMotion {
    float factor = 1;
    float span_ms = 0;
    float delay_ms = 0;
  };
  void apply_tempo(const ev::Tempo& change);
  const TempoBlend& tempo_blend() const { return tempo_; }
  const SlowMotion& slow_motion() const { return slow_; }
  // The place a fighter goes home to: the party's row, a foe's own place.
  Place home_of(const Who& who) const;
  bool menu_hold() const { return menu_hold_; }
  // The effect models the battle's shows name (and the built-in status
  // effects): a show starts only these, once the stage has found them.
  const std::set<std::string, std::less<>>& known_effects() const { return motions_.known_effects(); }
  // An effect model the stage found no file for: the shows play on without it.
  void set_missing_effect(std::string name);
  // The effect model of number `id` that a fighter's effect mark plays: the
  // battle's own table first, then the built-in status effects.
  std::optional<std::string> effect_path(std::int64_t id) const;
  // A fighter takes motion `name` from its start, played once or looping;
  // the hero's and a companion's "magic" is the first casting motion their
  // models have of "magic", "magic1" and "magic_in".
  void set_motion(const Who& who, std::string_view name, bool once);
  // Every fighter back at its place, the party facing the foes.
  void reset_formation();
  // The lengths of the fighters' motions in ticks of 17 ms, as their models
  // play them: the party's by motion name, the foes' by species. A motion
  // not given lasts DEFAULT_MOTION_TICKS.
  using MotionTicks = MotionBook::Ticks;
  // The party's motions; those of the characters lent so far stay.
  void set_party_motions(MotionTicks ticks);
  // The cut-in motions: what a show may play in place of a fighter's own
  // motion once it dressed the fighter in a character's motions (its command
  // 33 with "chara/<name>.chr"). The motions given join the cut-in set.
  void lend_cut_motions(const MotionTicks& motions);
  // The motions of character `name`, by their own names: as "<name>/<motion>"
  // they join the party's motions and the cut-in set, and the character
  // becomes one a show may dress fighters in.
  void lend_chara_motions(std::string_view name, const MotionTicks& motions);
  // The characters the battle's shows dress fighters in, lent or not.
  const std::set<std::string, std::less<>>& charas() const { return motions_.charas(); }
  bool chara_lent(std::string_view name) const { return motions_.chara_lent(name); }
  const std::set<std::string, std::less<>>& cut_motions() const { return motions_.cut_motions(); }
  void set_foe_motions(std::uint32_t species, MotionTicks ticks) { motions_.set_foe(species, std::move(ticks)); }
  // The standing height of a species' model, as the stage poses it; a foe
  // whose model the battle was not given one for stands FOE_HEIGHT high.
  void set_foe_height(std::uint32_t species, float height);
  // How high a fighter stands: a foe its model's height, the party PARTY_HEIGHT.
  float stand_height(const Who& who) const;
  float motion_ticks(const Who& who, std::string_view motion) const;
  // The shows of actions `numbers` join the battle's effects, each read once.
  void load_shows(const BattleData& data, std::span<const std::uint32_t> numbers);

  // The species whose monster records the battle has read: its foes' and
  // those they can call, in increasing order.
  std::vector<std::uint32_t> species_met() const {
    std::vector<std::uint32_t> out;
    for (const auto& [species, info] : species_) out.push_back(species);
    return out;
  }
  // A newcomer of a species whose monster record the battle has read (the
  // foes', those they can call, and those `load_pending` read), none for another.
  std::optional<FoeProfile> foe_profile(std::uint32_t species) const override;
  // Reads the monster records of the species met in the middle of the battle
  // (a restored state's newcomers), queued in the state's pending list, and
  // empties it; every update calls it first.
  void load_pending();

  // FoeMaker
  std::optional<Fighter> foe_fighter(std::uint32_t species) const override;
  Foe make_foe(std::uint32_t species, Fighter fighter, const Place& home) const override;

  // TurnRecords
  void remember() override;
  std::vector<TurnEvent> events_since() const override;
  void set_aside() override;
  void put_back() override;

 private:
  Battle() = default;
  void diag(std::string_view line) const;
  bool play(bool confirm, float dt);
  void apply(const BattleEvent& event);
  void post_line(const std::string& text);
  void top_menu(const BattleInput& in, bool confirm);
  void command(const BattleInput& in, bool confirm);
  void foe_target(const BattleInput& in, bool confirm);
  void tactics_menu(const BattleInput& in, bool confirm);
  void tactics_whom(const BattleInput& in, bool confirm);
  void tactics_which(const BattleInput& in, bool confirm);
  void gear_whom(const BattleInput& in, bool confirm);
  void gear_which(const BattleInput& in, bool confirm);
  void gear_hand(const BattleInput& in, bool confirm);
  void formation(const BattleInput& in, bool confirm);
  void skill_list(const BattleInput& in, bool confirm);
  void item_list(const BattleInput& in, bool confirm);
  void friend_target(const BattleInput& in, bool confirm);
  void yes_no(const BattleInput& in);
  void answer(bool yes);
  std::vector<Who> friend_choices() const;
  // Rules over the battle's own generator, for what the menus say.
  void menu_say(const std::function<void(Rules&)>& say);
  void run_victory(Rules& r, const std::vector<std::pair<bool, std::uint32_t>>& earners);
  void auto_command();
  void fight();
  void run_rules(std::vector<TurnOrder> orders, bool foes_only = false);
  std::vector<std::uint64_t> living_foes() const;
  std::uint64_t first_standing_foe() const;
  // What the replay check copies beside the rules' state.
  TurnSide turn_side() { return {core_, won_.shares, defeats_}; }
  class ShowStageOf;
  void start_show(std::shared_ptr<const Show> show, const Who& actor,
                  std::vector<std::pair<Who, std::uint8_t>> targets);
  // A hit cue of the show under way plays as a step of its own at its own
  // moments of the show's clock (the cue's four times: effect, sound, hit,
  // then a tail before the next step): the effect at the target, the sound,
  // then the hit itself.
  struct ScriptStep {
    HitCue cue;
    float elapsed = 0;  // ms
    bool effect_done = false;
    bool sound_done = false;
    bool hit_done = false;
  };
  // The front step plays `ms` more (at most MAX_SHOW_STEP_MS a frame); true while steps remain.
  bool play_step(float ms, bool commands_over);
  void step_effect(const HitCue& cue);
  void step_hit(const HitCue& cue);
  // The menus' camera, placed once when they open: on the standing foes, or
  // where the preset of a foe's species puts it.
  void frame_menus();
  // The camera shot a blow asks for, of its actor and target: the camera
  // then follows the actor.
  void take_event_shot(const ev::Camera& shot);
  // The view the camera wants of a fighter it follows: its look point on
  // the fighter's middle, the angle, height and distance as they are.
  struct Framing {
    Vec3 target{};
    float angle = 0;
    float height = 0;
    float distance = 0;
  };
  Framing framing(const Who& who) const;
  // Each frame: the camera eases toward the framing of its subject, and its
  // rig follows the fighter it aims with.
  void follow_subject(float dt);
  // Each frame: the special model's motion runs on; a cut-in's camera joints
  // hold the camera's view.
  void cut_in(float dt);
  // A built-in status effect on a fighter (an effect mark of the rules).
  void status_effect(const Who& who, std::uint32_t id);
  // The show under way plays its frame: true while it holds the event queue.
  bool advance_show(float dt);
  void end_show_camera();
  // A show that could not be read is told once; one that does not exist only with LUMO_DEBUG_BATTLE.
  void missing_show(const ShowRead& read, const std::string& what);
  // The battle parameters of the fighter's weapon and its battle-motion show.
  void add_weapon_params(const Gear& gear);
  void load_weapon_show(const Gear& gear);
  void apply_test_tactics();
  // LUMO_FIGHT_GEAR, once in a shared battle: the hero takes off the weapon
  // in hand and puts it on again, a change the other players are sent.
  bool test_gear_change();
  bool test_gear_done_ = false;
  void load_spells(const BattleData& data);

  BattleCore core_;
  BattleHooks hooks_;
  std::uint8_t lang_ = 3;
  std::unique_ptr<Wording> wording_;
  std::unique_ptr<TurnRules> rules_;
  std::function<void(std::string_view)> diagnostics_;
  std::function<void(const BattleEvent&)> played_;
  std::map<std::uint32_t, MonsterInfo> species_;
  SkillBook skills_;
  std::vector<Fighter> lendable_;
  std::vector<std::vector<std::uint32_t>> ability_lists_;
  bool abilities_set_ = false;
  AbilitySetup ability_setup_;
  std::map<std::uint32_t, std::uint32_t> item_kinds_;
  std::unique_ptr<ItemParamsCache> item_params_;
  const BattleData* data_ = nullptr;
  std::map<std::uint32_t, ItemBattleParams> weapon_params_;

  // The camera holds the presentation's generator; the menus have their own.
  BattleCamera camera_;
  std::uint64_t menu_rng_ = 0;
  Getenv env_;
  std::FILE* check_report_ = nullptr;

  // Presentation.
  Phase phase_ = Phase::Playing;
  std::uint8_t outcome_code_ = 0;
  std::vector<std::string> lines_;
  float revealed_ = 0;
  float wait_ = 0;
  float auto_clock_ = 0;
  float clock_ = 0;
  std::vector<FloatingNumber> popups_;
  Bodies bodies_;
  std::map<Who, std::int32_t> shown_hp_;
  std::map<Who, std::int32_t> shown_mp_;
  std::map<Who, std::uint32_t> shown_level_;

  // Menus and orders.
  std::size_t top_cursor_ = 0;
  std::size_t command_cursor_ = 0;
  std::uint64_t foe_cursor_ = 0;
  std::size_t commander_ = 0;
  std::vector<std::pair<Who, Order>> plans_;
  std::vector<std::uint8_t> tactics_{5};
  BattleInput input_;
  MenuState menu_;
  Armoury armoury_;
  std::map<std::uint32_t, std::uint32_t> ability_needs_;
  bool gear_changed_ = false;
  struct Question {
    std::vector<std::string> names;
    std::uint16_t line = 0;
    std::uint8_t byte = 0;
  };
  std::optional<Question> question_;
  std::optional<bool> legend_end_;
  std::vector<std::pair<bool, std::uint32_t>> pending_victory_;
  VictoryBook book_;

  SharedPlay shared_;

  // Results and requests.
  Winnings won_;
  std::vector<Defeat> defeats_;
  std::uint8_t quest_setting_ = 0;
  std::vector<hero::BattleRequest> requests_;
  std::vector<std::pair<std::uint64_t, std::uint64_t>> sounds_;
  std::size_t sounds_taken_ = 0;
  std::optional<hero::Outcome> outcome_;
  // How much of the used items, the loot and the thefts the field has taken,
  // and the felled foes it has counted.
  std::size_t used_taken_ = 0;
  std::size_t loot_taken_ = 0;
  std::size_t stolen_taken_ = 0;
  std::size_t weapon_changes_taken_ = 0;
  std::map<std::uint32_t, std::uint32_t> defeated_taken_;

  std::string stage_;
  std::string guest_model_;
  // Shows: the foes' own by species, the action numbers already looked for,
  // the run under way with the places its fighters go home to.
  std::map<std::uint32_t, std::shared_ptr<const Show>> foe_shows_;
  std::map<std::uint32_t, std::shared_ptr<const Show>> weapon_shows_;
  std::set<std::uint32_t> shows_sought_;
  std::set<std::string> shows_missing_;
  std::optional<ShowRun> show_;
  std::deque<ScriptStep> steps_;
  // A show left fighters away from their places (lined up, face to face).
  bool displaced_ = false;
  // The effects the battle plays by number (its fighters' effect marks).
  std::map<std::int64_t, std::string> effect_paths_;
  std::map<Who, Place> show_homes_;
  SceneEffects effects_;
  std::optional<SpecialModel> special_;
  std::optional<CutRig> cut_rig_;
  SceneLight light_;
  TempoBlend tempo_;
  SlowMotion slow_;
  bool menu_hold_ = false;
  // The menus' labels as rendered, by text number with their fallback.
  mutable std::map<std::uint32_t, std::pair<std::string, std::string>> labels_;
  // The entries of the three fixed menus, built at their first showing.
  enum class MenuList : std::uint8_t { Top, Tactics, Command };
  const std::vector<std::string>& menu_labels(MenuList list) const;
  mutable std::array<std::optional<std::vector<std::string>>, 3> menu_lists_;
  // LUMO_BATTLE_EYE, read once when the battle is built.
  std::optional<std::string> eye_env_;
  MotionBook motions_;
  std::map<std::uint32_t, float> foe_heights_;
  std::optional<BattleCamera> camera_before_;  // the view the camera goes back to after the show
  // The menus' camera is placed for the menus now open.
  bool menus_framed_ = false;
  TurnCopies copies_;
};

}  // namespace lumo::battle
