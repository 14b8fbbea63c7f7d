// The rule state of a battle (`BattleCore`) and the context every rule runs
// in (`Rules`: the state, the one source of chance and the wording of
// messages). The state is a plain copyable value: the flow holds it, the
// battle state snapshots it, a replay check compares two copies. Every
// per-fighter map is ordered by `Who` (hero, companions, ally, foes by index),
// so every walk over one is in the same fixed order on every run.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "runtime/battle/data/noun.hpp"
#include "runtime/battle/rules/events.hpp"
#include "runtime/battle/state/fighter.hpp"
#include "runtime/battle/state/quests.hpp"
#include "runtime/battle/state/rng.hpp"
#include "runtime/battle/state/snapshot.hpp"
#include "runtime/battle/state/state.hpp"
#include "runtime/battle/state/status.hpp"
#include "runtime/battle/state/who.hpp"

namespace lumo::battle {

using TextTable = std::map<std::uint32_t, std::string>;

// The battle's text tables, shared between copies of a state.
struct BattleTexts {
  TextTable actions;  // action messages ("message N")
  TextTable strings;  // battle strings
  TextTable texts;    // battle texts
  TextTable results;  // result texts
  TextTable examine;  // what "Examiner" says of a foe
  friend bool operator==(const BattleTexts&, const BattleTexts&) = default;
};

// The attendant guest that fights beside the party.
struct AllyRecord {
  std::string name{};
  bool masculine = false;
  std::int32_t max_hp = 0;
  std::int32_t attack = 0;
  std::int32_t defense = 0;
  std::int32_t agility = 0;
  friend bool operator==(const AllyRecord&, const AllyRecord&) = default;
};

// The nouns of the items a battle can name (the foes' drops, the quest
// items), by item id, shared between copies of a state.
using ItemNouns = std::map<std::uint32_t, Noun>;

// The turn's hit points by fighter; a fighter absent from it has 0.
using HpMap = std::map<Who, std::int32_t>;

// A pending rage: the foe and the fighter it rages against (none ends the list).
using PendingRage = std::pair<std::uint64_t, std::optional<Who>>;
inline constexpr std::size_t MAX_RAGES = 20;

// One action's record as the rules read it.
struct ActionRecord {
  std::uint32_t number = 0;
  std::uint32_t kind = 0;
  std::uint32_t mp = 0;                         // magic-point cost
  std::array<std::uint16_t, 2> target_modes{};  // for target styles 1 and 2
  std::uint32_t element = 0;                    // 1-21, else none
  std::uint32_t chance = 0;                     // percent
  std::uint32_t category = 0;
  std::uint32_t message = 0;         // said on success
  std::uint32_t fail_message = 0;    // 0: none
  std::uint32_t announce = 0;        // announcement message
  std::uint32_t damage_message = 0;  // 0: message 2 for a foe's action, 5 for the party's
  std::uint32_t flags = 0;
  std::uint8_t hit_style = 0;  // 0 plain, else heavy
  bool spell = false;          // a spell: a fizzle ward seals it
  std::string name{};
  // The amount: low end (also the plain amount) and high end, their stat
  // range, the spread around it and the cap of a healing amount (0: none).
  std::int32_t amount = 0;
  std::int32_t amount_high = 0;
  std::int32_t stat_low = 0;
  std::int32_t stat_high = 0;
  std::int32_t spread = 0;
  std::int32_t cap = 0;
  std::uint8_t power_stat = 0;       // 0 none, 1 might, 2 mending: the stat the amount or chance follows
  bool scaled = false;               // the amount follows the stat
  std::uint8_t reach = 0;            // 1 the actor, 2 one fighter, 3 every foe, 4 a group, other every one
  std::uint8_t side = 0;             // 2 the actor's own side, other the opposing side
  std::uint8_t resisted = 0;         // 1: a landing test is drawn
  std::uint32_t chance_high = 0;     // with `chance` as the low end, by the stat range
  std::uint32_t foe_chance = 0;      // percent, when a foe acts
  std::uint32_t resist_element = 0;  // the resistance a landing test reads (1-21)
  std::uint32_t resist_index = 0;    // the resistance an added ailment reads (0: the ailment's own)
  std::uint32_t ailment = 0;         // the ailment value of an ailment action
  std::int16_t step = 0;             // a buff, ward or guard step; a dazzle kind
  std::int16_t tension = 0;          // a rally's tension level
  std::uint32_t effect = 0;          // the effect number of a rally
  std::uint32_t foe_message = 0;     // said on success for a foe target
  std::uint32_t foe_miss_message = 0;
  std::uint32_t party_message = 0;  // said on success for a party target (the low 10 bits)
  std::uint32_t party_miss_message = 0;
  std::array<std::uint32_t, 2> result_messages{};  // the first non-zero is said
  std::uint32_t second_message = 0;
  std::uint32_t third_message = 0;
  std::uint8_t reflectable = 0;  // 1: can be reversed or reflected
  bool combo = false;            // the party's successive blows of the action on one foe combo
  std::uint8_t drain = 0;        // 2: the magic cost can be drained
  // Abilities: the strike pattern code, the amount family, the side effect on
  // a struck foe, what the summed amount gives back, and the cap of family 66.
  std::uint8_t hits = 0;
  std::uint8_t family = 0;
  std::uint8_t side_effect = 0;
  std::uint8_t gain = 0;  // 1 magic, 3 recoil, 4 hit points, 8 gold
  std::int32_t damage_cap = 0;
  bool critical = false;
  bool uses_tension = false;
  bool diminishing = false;  // later strikes of the list weaken
  bool self_target = false;  // the caster is the target
  std::uint8_t variant = 0;  // a small code some kinds test
  std::uint8_t sub_kind = 0;
  // Items: the cure a healing also gives (5 poison, 6 paralysis), the kind of
  // the damage result (0: 2), and a buff item that aims at every foe.
  std::uint32_t cure = 0;
  std::uint32_t result_kind = 0;
  bool all_foes = false;
  // An ability that, like a plain attack, goes before the speed order when
  // its fighter wields a weapon of flag 0x40.
  bool first_strike = false;
  friend bool operator==(const ActionRecord&, const ActionRecord&) = default;
};
using ActionTable = std::map<std::uint32_t, ActionRecord>;

// What a foe's monster record tells its behaviour.
struct FoeBehaviour {
  std::array<std::uint16_t, 6> slots{1, 1, 1, 1, 1, 1};  // action numbers
  std::uint8_t pattern = 0;
  std::uint8_t target_style = 0;          // 1 or 2 selects a target mode of an action
  std::int32_t mp = 255;                  // starting magic points, 255 unlimited
  std::array<std::uint8_t, 22> resist{};  // elements 1-21 in percent, then the charm susceptibility
  bool hard_body = false;
  bool deep_charm = false;     // can be entranced deeply (charm reaction 2)
  bool charm_confuse = false;  // can be entranced into confusion (charm reaction 3)
  bool acts = true;            // false: the foe makes no plan of its own
  std::uint32_t group = 0;     // foes of one group are aimed at together
  // (trigger kind, chance in percent) of its two rage triggers, and its rage's turns (lowest, highest).
  std::array<std::pair<std::uint8_t, std::uint8_t>, 2> rage_triggers{};
  std::pair<std::int32_t, std::int32_t> rage_turns{0, 0};
  bool calm = false;            // never rages
  std::uint8_t family = 0;      // 0-12, what an ability's family bonus and a weapon's kin read
  std::uint32_t drop_item = 0;  // the item it may drop (0 none)
  std::uint8_t drop_class = 0;
  std::uint32_t gold = 0;
  std::uint32_t exp = 0;
  std::uint8_t rare_class = 0;                                    // the drop class of its rare item
  std::array<std::pair<std::uint32_t, std::uint8_t>, 2> drops{};  // (item, chance index) of its two drops
  bool unfellable = false;                                        // immune to a felling blow
  std::uint8_t evasion = 0;                                       // percent of the party's blows it dodges
  std::uint8_t block = 0;                                         // percent of the party's blows it blocks
  friend bool operator==(const FoeBehaviour&, const FoeBehaviour&) = default;
};

// A healing range of an item: restores hit points (`hp`) or magic points.
struct ItemHeal {
  std::int32_t min = 0;
  std::int32_t max = 0;
  std::int32_t spread = 0;
  std::int32_t cap = 0;
  bool hp = true;
  friend bool operator==(const ItemHeal&, const ItemHeal&) = default;
};

// One entry of the battle's item list: an owner's stock of one item.
struct BattleItem {
  Noun noun;
  Who owner;
  std::optional<ItemHeal> heal;
  std::uint32_t id = 0;
  std::int32_t count = 0;
  bool kept = false;  // a worn piece: using it never consumes it
  friend bool operator==(const BattleItem&, const BattleItem&) = default;
};

// The last blow that told: who struck, with what, its value and its kind.
struct LastHit {
  std::optional<Who> striker;
  std::uint32_t action = 0;
  std::int32_t value = 0;
  std::uint8_t kind = 0;
  friend bool operator==(const LastHit&, const LastHit&) = default;
};

// A fighter's stance this turn: its kind (1 to 9) and the fighter it concerns.
struct Stance {
  std::uint8_t kind = 0;
  std::optional<Who> target;
  friend bool operator==(const Stance&, const Stance&) = default;
};

struct BattleCore {
  Core state;                            // what the battle state snapshots
  std::optional<AllyRecord> ally;        // the guest's fighting values; its hit points are `state.guest_hp`
  std::vector<Noun> foe_nouns;           // by foe index, without the letter
  std::vector<FoeBehaviour> behaviours;  // by foe index; a foe beyond it behaves by default
  std::vector<bool> back_line;           // per party position: 0 the hero, 1 + i companion i
  std::optional<Who> planned_target;     // the acting foe's planned target, taken by `foe_target`
  std::map<Who, Stance> stances;         // this turn's
  std::uint8_t covers = 0;               // tally, at most 99
  std::uint8_t parries = 0;              // tally, at most 99
  std::uint8_t defended_hits = 0;        // tally, at most 99
  std::uint8_t ailments_landed = 0;      // tally, at most 99
  std::uint8_t calms = 0;                // tally of calmed rages, at most 99
  std::uint8_t rescues = 0;              // tally of fighters saved at 1 hit point, at most 99
  bool rage_record = false;              // a party fighter riled the foe of species 323
  std::uint8_t close_heals = 0;          // heals of action 32 on a fighter at 8 % or less, at most 99
  std::uint8_t tension_records = 0;      // action 168 that reached the top tension, at most 99
  std::uint8_t special_kills = 0;        // foes of species 245 felled under the party's charm, at most 99
  bool provoked = false;                 // a critical strike: the after-action rage check runs
  std::int32_t gold_bonus = 0;
  std::map<Who, std::vector<std::uint32_t>> abilities;  // learned abilities by party fighter
  std::vector<std::uint8_t> tactics;  // per party slot (0 the hero, 1 + i companion i); beyond it tactic 5
  std::vector<BattleItem> items;      // the battle's item list, by position
  std::shared_ptr<const ActionTable> item_actions = std::make_shared<const ActionTable>();  // by item id
  std::vector<std::pair<Who, std::uint32_t>> used;             // (owner, item) in use order, for the field to take away
  std::vector<std::pair<std::uint8_t, std::uint32_t>> stolen;  // (member: 0 the hero, i + 1 companion i; item)
  std::shared_ptr<const QuestBook> quests;                     // the player's quest book, when there is one
  std::vector<Who> defenders;                                  // this turn's defending fighters
  std::vector<Who> guards;                                     // this turn's users of a guard ability
  bool hero_counter_motion = false;                            // the hero's motions hold "counter"
  std::optional<Who> attacker;                                 // the current attacker
  LastHit last_hit;
  std::shared_ptr<const ActionTable> actions = std::make_shared<const ActionTable>();
  std::vector<PendingRage> rages;
  std::map<std::uint32_t, std::uint32_t> ability_order;  // ability → sort key
  std::map<std::int32_t, EffectHandle> effects;          // loaded effect scripts by action
  EffectHandle psyche_effect;                            // the psyche-up effect script, if loaded
  EventQueue events;
  std::shared_ptr<const BattleTexts> texts = std::make_shared<const BattleTexts>();
  std::shared_ptr<const ItemNouns> item_nouns = std::make_shared<const ItemNouns>();
  bool operator==(const BattleCore&) const = default;

  // The record of the hero or companion `who`, or null (ally, foes, a companion beyond the list).
  const Fighter* member(const Who& who) const;
  // Whether the fighter exists: a companion or foe inside its list, the ally when there is one.
  bool exists(const Who& who) const;
  // The party side in formation order (the state's party list).
  std::vector<Who> party() const;
};

// The writable record of the hero or companion `who`, or null.
Fighter* member_of(BattleCore& core, const Who& who);
// The foe's behaviour record, the default one for a foe beyond the list.
const FoeBehaviour& behaviour_of(const BattleCore& core, std::uint64_t foe);
// The record of action `number`, or null.
const ActionRecord* action_record(const BattleCore& core, std::uint32_t number);

// What a message is said with: its grammar context apart from the
// fighters' nouns. `item` and `strings` ("STR_1" the first) are borrowed for
// the one message.
struct Speech {
  std::optional<Who> actor;
  std::optional<Who> target;
  std::int64_t value = 0;
  std::optional<std::string_view> extra;
  const Noun* item = nullptr;
  std::span<const std::string> strings{};
  // The foes' name groups ("M_NAME1" the first), each noun counting its foes.
  std::span<const Noun> groups{};
  // The second to fourth numbers ("VAL_2" to "VAL_4").
  std::array<std::int64_t, 3> more{};
};

// The noun of item `id` among the battle's item nouns, or null.
const Noun* item_noun(const BattleCore& core, std::uint32_t id);

// Turns one page of a template into the shown text.
class Wording {
 public:
  Wording() = default;
  Wording(const Wording&) = delete;
  Wording& operator=(const Wording&) = delete;
  virtual ~Wording() = default;
  virtual std::string render(std::string_view page, const Speech& speech, const BattleCore& core) const = 0;
};

// The game's wording: the message grammar in the language of index `lang`,
// with the fighters' names as nouns.
class GrammarWording final : public Wording {
 public:
  explicit GrammarWording(std::uint8_t lang) : lang_(lang) {}
  std::string render(std::string_view page, const Speech& speech, const BattleCore& core) const override;

 private:
  std::uint8_t lang_;
};

class BattleHost;

// The context of every rule: the state, the draws, the wording and the flow's
// staging (none: the plain rule, see `host_of`).
struct Rules {
  BattleCore& core;
  Draws& draws;
  const Wording& wording;
  BattleHost* host = nullptr;
};

// Says a template: each page rendered and queued as a message.
void say_text(Rules& r, std::string_view text, const Speech& speech);
// Says action message `number`: number 0 says nothing, a number the table
// lacks says `missing_message` so that the window never stays empty.
void say(Rules& r, std::uint32_t number, std::optional<Who> actor = {}, std::optional<Who> target = {},
         std::int64_t value = 0);
void push(Rules& r, BattleEvent event);
// The action's effect script, or when none is loaded the sound (101, 100) and
// the actor's "magic" motion with wait.
void queue_effect(Rules& r, std::int32_t effect, const Who& actor, std::vector<std::pair<Who, std::uint8_t>> targets);

// A text of a table, empty when absent.
std::string_view text_of(const TextTable& table, std::uint32_t number);
// The line said for an action message the table lacks.
std::string missing_message(std::uint32_t number);

}  // namespace lumo::battle
