// The hand-over between the field and a battle: starting a battle from a
// story request or an encounter, and applying its outcome to the party. The
// battle and the field are reached through small interfaces, so that these
// rules run the same over the real battle state and over test fakes.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "core/error.hpp"
#include "runtime/battle/state/quests.hpp"

namespace lumo::hero {

enum class Outcome : std::uint8_t { Won, Fled, Lost };

// The scripted battle that leaves every companion on the map.
inline constexpr std::int32_t SOLO_BATTLE = 12;
inline constexpr std::uint32_t MAX_VICTORIES = 99'999;
inline constexpr std::uint32_t MAX_WIPEOUTS = 9'999'999;

// A music request of the battle: a battle theme or a jingle.
struct Theme {
  std::uint32_t n = 0;
};
struct Music {
  std::uint32_t n = 0;
};
using BattleRequest = std::variant<Theme, Music>;

// What the field asks the sound system for.
struct BattleBgm {
  std::uint32_t n = 0;
  friend bool operator==(const BattleBgm&, const BattleBgm&) = default;
};
struct Jingle {
  std::uint32_t n = 0;
  friend bool operator==(const Jingle&, const Jingle&) = default;
};
struct BattleEnd {
  bool lost = false;
  friend bool operator==(const BattleEnd&, const BattleEnd&) = default;
};
// A sound effect of the battle: a sequence of an archive of the battle bank.
struct BattleEffect {
  std::uint32_t archive = 0;
  std::uint32_t index = 0;
  friend bool operator==(const BattleEffect&, const BattleEffect&) = default;
};
using Sound = std::variant<BattleBgm, Jingle, BattleEnd, BattleEffect>;

// A companion as the battle gives it back.
struct MateResult {
  std::optional<std::uint32_t> owner;  // another player's hero in a shared battle
  std::int32_t hp = 0;
  std::int32_t mp = 0;
  bool has_model = true;  // its field model came back with it
};

// Where the hero's body stands and what it plays, in battle and on the map.
struct HeroBody {
  std::array<float, 3> position{};
  float facing = 0.0F;
  std::string motion;
  float time = 0.0F;
  bool once = false;
  friend bool operator==(const HeroBody&, const HeroBody&) = default;
};

// What a battle hands over on any frame, drained as it is read. Fighters
// count 0 for the hero and k for the party's k-th companion.
struct BattleSpoils {
  std::vector<std::pair<std::size_t, std::uint32_t>> used;  // (owner, item id)
  std::vector<std::uint32_t> loot;                          // items won, for the hero
  // (thief, item id); no thief when another player's fighter stole it.
  std::vector<std::pair<std::optional<std::size_t>, std::uint32_t>> stolen;
  std::optional<battle::QuestNews> quest_news;
  std::vector<std::pair<std::uint32_t, std::uint32_t>> defeated;  // (species, count)
  std::vector<std::uint32_t> skill_gains;                         // skill points per fighter
  // (fighter, new weapon or none) made in the battle's menus: 0 the hero, k the k-th companion.
  std::vector<std::pair<std::size_t, std::optional<std::uint32_t>>> weapon_changes;
};

// What the battle returns on its outcome frame.
struct BattleResult {
  std::uint32_t exp = 0;
  std::uint32_t gold = 0;
  std::int32_t hero_hp = 0;
  std::int32_t hero_mp = 0;
  std::vector<std::uint32_t> shares;  // experience per fighter of the party, the hero first
  std::vector<MateResult> mates;
  std::uint32_t turns = 0;
  // Per fighter of the party, the hero first; empty when the battle keeps none.
  std::vector<bool> poisoned;
  std::vector<std::uint8_t> tactics;
  std::vector<bool> back_line;
  // The answer to a legendary battle's closing question: yes to fight the
  // legend again at its next level; none when no question was answered.
  std::optional<bool> legend_end;
};

// An item a fighter carries into battle: (fighter, id, count), 0 the hero.
struct CarriedItem {
  std::size_t fighter = 0;
  std::uint32_t id = 0;
  std::uint32_t count = 0;
  friend bool operator==(const CarriedItem&, const CarriedItem&) = default;
};

// The battle state as the hand-over uses it.
class BattleApi {
 public:
  virtual ~BattleApi() = default;
  // One frame; the outcome on the frame the battle ends.
  virtual std::optional<Outcome> update(float dt) = 0;
  virtual std::vector<BattleRequest> take_requests() = 0;
  // The battle's sound effects since the last call, in order.
  virtual std::vector<BattleEffect> take_sounds() { return {}; }
  // Whether several players share the battle.
  virtual bool shared() const = 0;
  // The battle's own hero's hit points now.
  virtual std::int32_t hero_hp() const = 0;
  virtual BattleResult take_result() = 0;
  // The companions that fight, as many as the models lent.
  virtual void add_mates(std::size_t count) = 0;
  // Surprise: 0 face to face, 1 the foe turned away, 2 the hero turned away.
  virtual void surprise(std::uint8_t meeting) = 0;

  // What the field lends besides the companions; a battle that keeps none of
  // it ignores it.
  virtual void set_poisoned(const std::vector<bool>& flags) { (void)flags; }
  virtual void set_tactics(const std::vector<std::optional<std::uint8_t>>& tactics, const std::vector<bool>& back) {
    (void)tactics;
    (void)back;
  }
  virtual void stock_pockets(const std::vector<CarriedItem>& entries) { (void)entries; }
  // The learned abilities of each fighter, the hero first.
  virtual void set_abilities(const std::vector<std::vector<std::uint32_t>>& lists) { (void)lists; }
  // The hero's body as the battle poses it; none keeps the field's.
  virtual std::optional<HeroBody> hero_body() const { return std::nullopt; }
  // An action shows another fighter alone.
  virtual bool hides_hero() const { return false; }
  virtual BattleSpoils take_spoils() { return {}; }
  // The question a legendary battle asks at its end: the actions its boss
  // learns at the next level, the map's seed and the legend level.
  virtual void set_question(std::vector<std::string> names, std::uint16_t line, std::uint8_t byte) {
    (void)names;
    (void)line;
    (void)byte;
  }
};

enum class Trigger : std::uint8_t { BattleWon, BattleLost };

// The field members the hand-over reads and writes.
struct MemberState {
  std::optional<std::uint32_t> hp;  // 0: down
  std::optional<std::uint32_t> mp;
  std::uint32_t exp = 0;
};

struct HandOver {
  std::optional<std::int32_t> pending_battle;
  std::int32_t battle_id = -1;      // below 0: an encounter
  std::optional<std::uint32_t> hp;  // absent: full
  std::optional<std::uint32_t> mp;
  std::uint32_t exp = 0;
  std::uint32_t gold = 0;
  std::uint32_t victories = 0;
  std::uint32_t wipeouts = 0;
  std::uint32_t last_battle_turns = 0;
  std::vector<MemberState> party;  // the companions
  std::size_t walkers = 0;         // companion models walking on the map
  // The companions of the party that fight the running battle (fighters 1
  // to this; the fighters after them are other players' heroes), as the
  // battle's start counted them; none counts the whole party.
  std::optional<std::size_t> mates_fighting;
  std::vector<std::string> walkers_of;  // the party key the walkers were built for
  std::vector<std::string> party_key;
  std::optional<std::uint32_t> wipe_music;  // the theme the transition started
  std::optional<std::string> pending;       // a warp to a map code
  std::uint32_t defeat_map = 0;
  std::uint32_t revive_map = 0;
  bool in_realm = false;
  bool realm_talk = false;
  bool fled = false;
  // Per fighter of the party, the hero first.
  std::vector<std::uint8_t> tactics;
  std::vector<bool> back_line;
  std::vector<bool> poisoned;
  HeroBody body;                          // the hero's place and motion now
  std::optional<HeroBody> before_battle;  // restored when the battle ends
  bool hero_visible = true;
  std::vector<std::int32_t> quest_scenes;             // asked for by the battle's quest scripts
  std::vector<CarriedItem> carried;                   // the pockets and worn pieces lent to the battle
  std::vector<std::vector<std::uint32_t>> abilities;  // learned abilities per fighter, the hero first
  std::optional<Outcome> outcome;                     // how the last battle ended
  std::optional<bool> legend_end;                     // the last battle's answer to its legendary question
};

// The field's own operations the hand-over calls.
class FieldServices {
 public:
  virtual ~FieldServices() = default;
  // Builds scripted battle n.
  virtual core::Result<std::unique_ptr<BattleApi>> scripted(std::int32_t n) = 0;
  // Runs the story trigger of `kind` for battle n and applies its actions.
  virtual void story(Trigger kind, std::int32_t battle, HandOver& field) = 0;
  virtual void judge_titles(std::string_view table) = 0;
  virtual void grotto_boss_won() = 0;
  virtual void leave_realm_lost() = 0;
  // The code of a map number; none when it has none.
  virtual std::optional<std::string> map_code(std::uint32_t map) const = 0;
  virtual std::string last_town() const = 0;
  virtual void roaming_battle_over(bool fled) = 0;
  // Another player's hero fought as a companion: its model goes back to that player.
  virtual void give_back_model(std::uint32_t owner) = 0;
  virtual void sound(const Sound& s) = 0;
  // The bag: how many were taken; put.
  virtual std::uint32_t bag_take(std::uint32_t id, std::uint32_t n) = 0;
  virtual void bag_put(std::uint32_t id, std::uint32_t n) = 0;
  // Fighter k's weapon (place 0): taken off, put on.
  virtual std::optional<std::uint32_t> unequip_weapon(std::size_t fighter) = 0;
  virtual void equip_weapon(std::size_t fighter, std::uint32_t id) = 0;
  // The hero's model rebuilt after its weapon changed.
  virtual void rebuild_hero() = 0;

  // An item used in battle by fighter `owner`: taken from its pocket, else
  // from the field's stores. False when it is found nowhere.
  virtual bool take_used(std::size_t owner, std::uint32_t id) = 0;
  // Empties the accessory place of fighter `owner` when it holds `id`.
  virtual bool break_worn(std::size_t owner, std::uint32_t id) = 0;
  // An item for the hero (pockets first, then the bag) or for one fighter.
  virtual void give(std::uint32_t id, std::uint32_t n) = 0;
  virtual void give_to(std::size_t fighter, std::uint32_t id) = 0;
  virtual void record_defeated(std::uint32_t species, std::uint32_t count) = 0;
  virtual void earn_skill_points(std::size_t fighter, std::uint32_t points) = 0;
  // The story's quest log and global flags, as a battle's quest scripts change them.
  virtual void replace_quest(const battle::QuestEntry& entry) = 0;
  virtual void set_global_flag(std::int32_t flag, bool on) = 0;
  // A scene asked for by a quest script, played after the battle.
  virtual void play_scene(std::int32_t scene) = 0;
};

// What the field lends the battle at its start.
using PocketSlots = std::array<std::uint32_t, 8>;  // 0: empty
using WornPlaces = std::array<std::optional<std::uint32_t>, 8>;

// For each fighter: its pocket's items in slot order, a repeated id adding
// to the count of its entry, then the piece worn in each place 0 to 7, each
// its own entry.
std::vector<CarriedItem> battle_items(const std::vector<PocketSlots>& pockets, const std::vector<WornPlaces>& worn);
// Every item of the bag and one per pocket slot, by ascending id.
std::map<std::uint32_t, std::uint32_t> all_items(const std::vector<std::pair<std::uint32_t, std::uint32_t>>& bag,
                                                 const std::vector<PocketSlots>& pockets);
// The companions' stored tactics for fighters 1 to the shorter list (the
// hero, led by the player, keeps the battle's own): a byte past the last
// tactic reads as the last, 5.
std::vector<std::optional<std::uint8_t>> fighter_tactics(const std::vector<std::uint8_t>& tactics,
                                                         std::size_t fighters);
// The hero's hit points entering a battle: at least 1, absent when none is stored.
std::optional<std::uint32_t> entering_hp(std::optional<std::uint32_t> hp);
// The weapon mask of a bag weapon: bit k when fighter k may wear it (k below 32).
std::uint32_t weapon_mask(const std::vector<bool>& may_wear);

// The field's test variable: "LUMO_BATTLE" holding a decimal battle number.
std::optional<std::int32_t> battle_from_environment();

// Starts scripted battle n. A battle that cannot be built is reported as
// "combat {n} : {error}" on `err` and counts as won for the story, so that it
// goes on; none is returned then.
std::unique_ptr<BattleApi> start_battle(HandOver& field, std::int32_t n, FieldServices& services, std::ostream& err);

// Lends the companions to the battle (none for the solo battle), then the
// poison flags, the companions' tactics and back rows and the carried items;
// keeps the hero's place for the end; draws the surprise of an encounter
// from the meeting, and records the battle number.
void enter_battle(HandOver& field, BattleApi& battle, std::int32_t n, std::optional<std::uint8_t> meeting);

// The meeting of an encounter from where the foe and the hero stand and face
// (facing as atan2(dx, dz)): 1 the foe turned away, 2 the hero turned away, 0 face to face.
std::uint8_t meeting(float hero_x, float hero_z, float hero_facing, float foe_x, float foe_z, float foe_facing,
                     float angle);

// One frame of the battle mode; true on the outcome frame, when the battle is
// over and its results are applied.
bool update_battle(HandOver& field, BattleApi& battle, FieldServices& services, float dt);

// Applies an outcome and the battle's results to the field; `fled`: the
// party fled, though the outcome counts as another (a shared battle's downed hero).
void apply_outcome(HandOver& field, Outcome outcome, BattleResult result, FieldServices& services, bool fled = false);

// A quest script's flag number as a global flag: below 0x400 itself, else
// moved past the story's own flags.
std::int32_t quest_flag(std::int32_t flag);
// Applies the quest news of a battle; returns the scenes to play after it.
std::vector<std::int32_t> take_quest_news(const battle::QuestNews& news, FieldServices& services);
// Applies what a battle handed over this frame (weapons changed, items used,
// loot, stolen items, quest news, the bestiary and skill points).
void take_spoils(HandOver& field, BattleSpoils spoils, FieldServices& services);

// A new treasure map won from a grotto boss: its quality from the boss's
// level (at most 99) and the grotto's count (at most 10), moved by a draw of
// up to a whole tenth either way, and its place from a second draw.
struct BossMap {
  std::uint32_t quality = 0;
  std::uint32_t place = 0;
  friend bool operator==(const BossMap&, const BossMap&) = default;
};
// `x` is the field's generator: x × 1103515245 + 12345, bits 16 to 30 a draw;
// it advances by two draws.
BossMap boss_map(std::uint32_t level, std::uint32_t count, std::uint32_t& x);

// The party is wiped out: counted, gold halved, the hero healed, and a warp
// to the revival map unless one is already pending.
void wiped_out(HandOver& field, FieldServices& services);

}  // namespace lumo::hero
