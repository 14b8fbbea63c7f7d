// The shared world's roaming monsters and shared battles on the field. The
// player with the lowest number on a map runs its roamers and tells the others
// where they stand; the others show a mirrored copy. A roamer met during a
// shared world opens a battle that the others on the map may join: the
// player who met it is the master whose battle state the others follow, each
// fighter's orders and each turn's fingerprint go to the others. Everything a
// peer sends is checked before it touches the roamers or the battle.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "runtime/battle/flow/flow.hpp"
#include "runtime/field/encounter/encounters.hpp"
#include "runtime/field/online/online.hpp"
#include "runtime/map/roaming.hpp"
#include "runtime/net/shared.hpp"

namespace lumo::field {

// The holder's views go out this often while another player is on the map.
inline constexpr float ROAMERS_PERIOD = 0.1F;
// A request to join a fight is forgotten after this long.
inline constexpr float FIGHT_ASK_SECONDS = 10.0F;
// The battle music of a joined fight.
inline constexpr std::uint32_t SHARED_FIGHT_MUSIC = 23;
// Fights opened by the others that a player keeps at most (four players, a few fights each).
inline constexpr std::size_t MAX_OPEN_FIGHTS = 16;
// Fingerprints of the others a master keeps waiting for its own turn.
inline constexpr std::size_t MAX_PRINTS = 64;

// The shared battle's view of the battle the field holds: the real battle, or a test's.
class FightBattle {
 public:
  virtual ~FightBattle() = default;
  // The number of the turn played last (0 before the first).
  virtual std::uint32_t turn() const = 0;
  // The player numbers of the roster, the own one included.
  virtual std::vector<std::uint8_t> players() const = 0;
  // The battle is told the own player's number: its hero fights first.
  virtual void enter_as(std::uint8_t me) = 0;
  // Another player's champion joins; one already present is ignored.
  virtual void join(battle::Champion champion) = 0;
  // The companion index of `player`'s champion; none when it does not fight here.
  virtual std::optional<std::size_t> mate_of(std::uint8_t player) const = 0;
  // A player who left: its fighter no longer waits for orders.
  virtual void release(std::uint8_t player) = 0;
  virtual void receive(battle::RemotePlan plan) = 0;
  virtual void set_gear(std::uint8_t player, std::int32_t attack, battle::Gear gear) = 0;
  virtual battle::BattleState state() const = 0;
  // Puts the master's state; the failure's text, with whether species are still to load.
  virtual std::optional<std::pair<std::string, bool>> restore(const battle::BattleState& state) = 0;
  virtual std::vector<std::pair<std::uint32_t, battle::WireOrder>> take_plans() = 0;
  virtual std::vector<std::pair<std::uint32_t, std::uint64_t>> prints() const = 0;
  // How often the own hero changed weapon in the battle's menus, and his gear now.
  virtual std::size_t gear_changes() const = 0;
  virtual net::shared::BattleGear own_gear() const = 0;
};

// The battle the field holds as a shared battle; none when it is not a real battle.
std::unique_ptr<FightBattle> fight_battle(hero::BattleApi* battle);

// The holder's roamers as the wire carries them, and back. Views with a
// float that is not finite are left out, and at most `net::MAX_VIEWS` go.
std::vector<net::View> views_of(const map::Roaming& roaming);
map::RoamView roam_view(const net::View& view);

// The other players on the current map as the roaming monsters see them:
// none without a live shared world; each with a presence here and no
// teleport under way, at its drawn place, moving while it walks or runs,
// with `power` (the own hero's attack plus defence).
std::vector<map::encounter::Member> roam_others(const Online& online, const Field& field, float power);

// This player's champion for a shared battle: its hero's fighter, weapon, look and poison.
net::Champion own_champion(const Online& online, const Field& field, const party::PartyTables& tables);

// Keeps the order of another player for the coming turn: only for the
// battle's next turn, from a player of its roster other than oneself, once
// per player and turn (the player's older ones are dropped).
bool take_remote_order(MyFight& fight, FightBattle& battle, std::uint8_t me, const net::shared::BattlePlans& plans);

// The hero gathers at sparkle `i` (one the host said yes to during a visit):
// the sparkle goes, least to most of its item go into the bag (99 of a kind
// at most), the item's icon rises from the hero's place, the pickup sound
// plays, the point is kept as gathered now, and text 56 of the menu's
// gathering texts opens with the item and the count.
void gather_sparkle(Field& field, Explore& explore, const party::PartyTables& tables, std::size_t i);

// Where the other players' hero models are made for the held battle.
class ChampionModels {
 public:
  virtual ~ChampionModels() = default;
  // Builds `player`'s hero model from the look its champion carries; the failure's text.
  virtual std::optional<std::string> build(std::uint8_t player, const net::json::Value& look) = 0;
  // The model built for `player` fights as companion `mate` of the battle;
  // none: the champion was not taken, and the model goes back.
  virtual void fights_as(std::uint8_t player, std::optional<std::size_t> mate) = 0;
};

// LUMO_FIGHT's test hook: open a shared fight with a roaming foe near the
// hero that this player runs, join the fight offered on this map, or leave
// the room in the middle of the fight. Each acts once.
enum class FightHook : std::uint8_t { Open, Join, Leave };
// "open", "join" or "leave"; none for any other value.
std::optional<FightHook> fight_hook(std::string_view value);
// How near the hero a foe must stand for the "open" hook.
inline constexpr float HOOK_OPEN_DISTANCE = 20.0F;
// The "leave" hook leaves once the fight has played this many turns.
inline constexpr std::uint32_t HOOK_LEAVE_TURNS = 1;

// What the field's online side needs of the frame besides the field.
struct FightKit {
  BattleMaker& maker;
  const party::PartyTables& tables;
  std::ostream& err;
  // LUMO_FIGHT: every comparison of fingerprints is traced.
  bool fight_trace = false;
  // How the held battle is seen as a shared one; none: `fight_battle`.
  std::function<std::unique_ptr<FightBattle>(hero::BattleApi*)> battle_view = {};
  // The other players' hero models; none: they fight without one.
  ChampionModels* models = nullptr;
  // LUMO_FIGHT's test hook, when its value names one.
  std::optional<FightHook> hook = std::nullopt;
};

// Before the encounters of the frame: whether this player runs the map's
// roamers, the others as they see them, and the roamers of the others'
// fights frozen in the mirrored copy.
void before_encounters(Online& online, Field& field, Encounters& enc);

// After the encounters of the frame: the shared messages of the roamers and
// the battles taken from `online.received`, a roamer met opened to the
// others, a touched foe of another's fight asked to join, the held shared
// battle brought up to date (joiners, the master's state, orders, prints,
// players who left), a battle that ended closed, and the holder's views sent.
void after_encounters(Online& online, Field& field, Explore& explore, Encounters& enc, const FightKit& kit, float dt);

}  // namespace lumo::field
