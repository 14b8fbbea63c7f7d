/*
 * Keeps a battle shared between the players of a room in step, and the roaming foes such battles
 * start from. Its state is in o.fights: the openings announced by peers, a pending request to
 * join, and this player's own fight. One player is the fight's master: the others ask him to join,
 * then copy his roster and state, while orders, gear and per-turn fingerprints travel as messages.
 * before_encounters marks whether the map's foes are a copy and which are frozen; after_encounters
 * then takes in messages, opens or joins fights, updates the battle and sends the results. The
 * battle is reached through the FightBattle interface, made afresh from the kit wherever it is
 * needed.
 */
#include "runtime/field/online/online_fight.hpp"

#include <algorithm>
#include <cmath>
#include <variant>

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "core/json_write.hpp"
#include "runtime/battle/data/data.hpp"
#include "runtime/battle/data/grammar.hpp"
#include "runtime/battle/state/snapshot.hpp"
#include "runtime/battle/state/state.hpp"
#include "runtime/battle/state/who.hpp"
#include "runtime/field/game/field.hpp"
#include "runtime/field/game/gather.hpp"
#include "runtime/field/talk/talk.hpp"
#include "runtime/party/gear/equipment.hpp"
#include "runtime/party/gear/inventory.hpp"
#include "runtime/party/gear/item_data.hpp"
#include "runtime/text/layout.hpp"

namespace lumo::field {
namespace {

// The weapon's place among the worn pieces.
constexpr std::uint32_t WEAPON_PLACE = 0;
// The gathering's sound and its message.
constexpr std::uint32_t GATHER_SOUND_ARCHIVE = 100;
constexpr std::uint32_t GATHER_SOUND = 14;
constexpr std::string_view GATHER_TEXTS = "data/bin/menu/str_ren.gp2/str_ren_<LG>.nat";
constexpr std::uint32_t GATHER_TEXT = 56;

// A thin adapter from FightBattle to a real battle. It holds a bare reference and no state of its
// own, so it may be built and dropped at will, but it must not outlive the battle.
class RealFight final : public FightBattle {
 public:
  explicit RealFight(battle::Battle& b) : b_(b) {}
  std::uint32_t turn() const override { return b_.core().state.turn; }
  std::vector<std::uint8_t> players() const override {
    std::vector<std::uint8_t> out;
    for (const auto& [who, player] : b_.players()) out.push_back(player);
    return out;
  }
  // The player list starts with the own hero alone; the other players are added later through
  // join. update_fight calls this once per fight, guarded by its entered flag, since a second call
  // would hand the battle a list without the players who joined.
  void enter_as(std::uint8_t me) override {
    b_.set_players({{battle::who::hero(), me}});
    b_.line_up();
  }
  void join(battle::Champion champion) override { b_.join_player(std::move(champion)); }
  // Gives the player's place among the mates, or nothing when he owns no mate. The is_mate test
  // keeps an owned fighter of another kind from being returned as a mate's index.
  std::optional<std::size_t> mate_of(std::uint8_t player) const override {
    for (const auto& [who, owner] : b_.players())
      if (owner == player && battle::who::is_mate(who)) return static_cast<std::size_t>(battle::who::index_of(who));
    return std::nullopt;
  }
  void release(std::uint8_t player) override { b_.release_player(player); }
  void receive(battle::RemotePlan plan) override { b_.receive(std::move(plan)); }
  void set_gear(std::uint8_t player, std::int32_t attack, battle::Gear gear) override {
    b_.set_remote_gear(player, attack, std::move(gear));
  }
  battle::BattleState state() const override { return battle::snapshot(b_.core().state); }
  // An empty result means success. Otherwise the text tells the failure, and the flag is true when
  // it was an unloaded species, the one case apply_master_state tries again.
  std::optional<std::pair<std::string, bool>> restore(const battle::BattleState& state) override {
    const auto failed = battle::restore(b_.core().state, b_, state);
    if (!failed) return std::nullopt;
    return std::pair{battle::debug_text(*failed), std::holds_alternative<battle::UnloadedSpecies>(*failed)};
  }
  std::vector<std::pair<std::uint32_t, battle::WireOrder>> take_plans() override { return b_.take_plans_out(); }
  std::vector<std::pair<std::uint32_t, std::uint64_t>> prints() const override { return b_.prints(); }
  // Counts changes of slot 0 alone, the same slot own_gear reads. With changes for slots 0, 2 and
  // 0 the result is 2. update_fight compares this count with what it already sent.
  std::size_t gear_changes() const override {
    const auto& changes = b_.weapon_changes();
    return static_cast<std::size_t>(
        std::count_if(changes.begin(), changes.end(), [](const auto& c) { return c.first == 0; }));
  }
  // Leaves the map and fight id unset and the player at 0; update_fight fills in all three before
  // sending.
  net::shared::BattleGear own_gear() const override {
    const battle::Fighter& hero = b_.core().state.hero;
    net::shared::BattleGear g;
    g.player = 0;
    g.attack = hero.attack;
    g.gear = hero.gear;
    // No early exit: a later entry for slot 0 overwrites an earlier one, so the last one in the
    // list is what gets sent.
    for (const auto& [slot, weapon] : b_.weapon_changes())
      if (slot == 0) g.weapon = weapon;
    return g;
  }

 private:
  battle::Battle& b_;
};

// The look is not carried over, because join_champion gives it to the models instead.
battle::Champion to_battle(const net::Champion& c) {
  battle::Champion out;
  out.player = c.player;
  out.fighter = c.fighter;
  out.items = c.items;
  out.poisoned = c.poisoned;
  out.back = c.back;
  return out;
}

// Another player's champion joins the battle with its hero's model. A model
// that cannot be built is said; the champion then joins without one (shown
// as a block) only when `regardless`, else it is left out this time.
bool join_champion(FightBattle& battle, const net::Champion& c, const FightKit& kit, bool regardless) {
  if (kit.models != nullptr) {
    if (const auto failed = kit.models->build(c.player, c.look)) {
      kit.err << fmt::format("combat commun : joueur {} : {}\n", c.player, *failed);
      if (!regardless) return false;
    }
  }
  battle.join(to_battle(c));
  // Must follow the join: mate_of looks the player up among the battle's owners, where he is found
  // after joining.
  if (kit.models != nullptr) kit.models->fights_as(c.player, battle.mate_of(c.player));
  return true;
}

bool has_player(const std::vector<net::Champion>& list, std::uint8_t player) {
  return std::any_of(list.begin(), list.end(), [player](const net::Champion& c) { return c.player == player; });
}

// The pointer leads into sf.open, so adding to or erasing from that list makes it invalid. Null
// means that no such fight is known.
const net::Opening* open_fight(const SharedFights& sf, const FightKey& key) {
  for (const net::Opening& op : sf.open)
    if (op.map == key.map && op.id == key.id) return &op;
  return nullptr;
}

// A battle a peer opened must be one this program can build: no more foes than a battle holds.
bool sound_groups(const net::Opening& op) {
  // The sum is 64 bits wide so that adding up large counts does not wrap to a small total and slip
  // under the limit. An opening with no groups is refused as well.
  std::uint64_t foes = 0;
  for (const auto& [species, count] : op.groups) foes += count;
  return !op.groups.empty() && foes <= battle::MAX_BATTLE_FOES;
}

void send(Online& o, net::SharedMsg m) { send_shared(o, m); }

// The kit's own maker goes first when there is one; otherwise the battle is wrapped by
// fight_battle, which gives null for no battle or one of another type. Callers must test the
// result.
std::unique_ptr<FightBattle> view_of(const FightKit& kit, hero::BattleApi* battle) {
  return kit.battle_view ? kit.battle_view(battle) : fight_battle(battle);
}

// Which messages count depends on who runs the map's foes: the holder ignores Roamers and acts on
// RoamTouch and RoamDone, while a player with a mirrored copy does the reverse. Messages about
// another map are dropped, and so are other kinds.
void handle_roamers(Online& o, Field& f, Encounters& enc, std::uint8_t from, const net::SharedMsg& m) {
  const std::int32_t map = f.per_map().map_id;
  (void)from;
  if (!enc.roaming || !shared_live(o, f)) return;
  map::Roaming& roaming = *enc.roaming;
  if (const auto* r = std::get_if<net::shared::Roamers>(&m)) {
    if (r->map != map || holds_roamers(o, f)) return;
    std::vector<map::RoamView> views;
    for (const net::View& v : r->views) views.push_back(roam_view(v));
    roaming.apply_views(views);
  } else if (const auto* t = std::get_if<net::shared::RoamTouch>(&m)) {
    // A touch on the foe this player is fighting himself is ignored, as his own battle already
    // governs that foe.
    if (t->map != map || !holds_roamers(o, f) || roaming.met() == t->id) return;
    for (map::Roamer& roamer : roaming.roamers()) {
      if (roamer.id != t->id) continue;
      roamer.previous = roamer.state;
      roamer.state = map::RoamState::Frozen;
    }
  } else if (const auto* d = std::get_if<net::shared::RoamDone>(&m)) {
    if (d->map == map && holds_roamers(o, f)) roaming.fight_ended(d->id, d->fled);
  }
}

// Takes the message by mutable reference because openings, champions, gear and rosters are moved
// out of it; nothing may read it afterwards. Throughout, the sender must be the very player or
// master the message speaks for, so that one peer cannot act in another's name.
void handle_battle(Online& o, Field& f, Encounters& enc, const FightKit& kit, std::uint8_t from, net::SharedMsg& m) {
  SharedFights& sf = o.fights;
  const std::uint8_t me = my_player(o);
  MyFight* mine = sf.fight ? &*sf.fight : nullptr;
  const auto is_mine = [&](std::int32_t map, std::uint32_t id) { return mine && mine->key == FightKey{map, id}; };
  if (auto* op = std::get_if<net::Opening>(&m)) {
    // A peer opens its own fights only, and only ones a battle can hold.
    if (op->master != from || !sound_groups(*op)) return;
    // An opening with the same map and id is replaced, not doubled. Erasing it before the size
    // test means that a repeated opening does not push out another one; when the list is full, the
    // entry at the front, added earliest, makes room.
    std::erase_if(sf.open, [&](const net::Opening& x) { return x.map == op->map && x.id == op->id; });
    if (sf.open.size() >= MAX_OPEN_FIGHTS) sf.open.erase(sf.open.begin());
    sf.open.push_back(std::move(*op));
  } else if (const auto* c = std::get_if<net::shared::BattleClose>(&m)) {
    const FightKey key{c->map, c->id};
    const net::Opening* known = open_fight(sf, key);
    if (known == nullptr || known->master != from) return;
    // The known pointer is invalid from here on, so the comparisons use the copied key. A request
    // to join the closed fight is withdrawn, as it can no longer be answered.
    std::erase_if(sf.open, [&](const net::Opening& x) { return x.map == key.map && x.id == key.id; });
    if (sf.ask == key) sf.ask.reset();
  } else if (auto* j = std::get_if<net::shared::BattleJoin>(&m)) {
    // Joining is up to the master alone. The champion only waits in joiners here; update_fight
    // brings him into the battle.
    if (!is_mine(j->map, j->id) || mine->master != me || j->champion.player != from) return;
    if (has_player(mine->roster, from) || has_player(mine->joiners, from)) return;
    // Waiting joiners count as well, since they all enter the roster at the next update. Counting
    // the roster alone would let several requests in one frame exceed the limit.
    if (mine->roster.size() + mine->joiners.size() >= net::MAX_CHAMPIONS) return;
    mine->joiners.push_back(std::move(j->champion));
  } else if (auto* r = std::get_if<net::shared::BattleRoster>(&m)) {
    const FightKey key{r->map, r->id};
    const net::Opening* known = open_fight(sf, key);
    // This roster answers the own request: it must match the asked fight, come from its master and
    // list this player, who must not be in a battle or about to enter one.
    if (sf.ask == key && known != nullptr && known->master == from && has_player(r->champions, me) && !mine &&
        !enc.battle && !enc.wipe) {
      // Cleared before building, so that a failed build ends the request and a later roster for
      // this fight does not start another attempt.
      sf.ask.reset();
      auto built = kit.maker.encounter(f, known->groups, known->scene);
      if (!built || !*built) {
        kit.err << fmt::format("combat commun : {}\n", built ? std::string("aucun combat") : built.error().to_string());
        return;
      }
      kit.err << fmt::format("combat commun : entrée dans le combat {}:{} (maître {})\n", key.map, key.id, from);
      MyFight fight;
      fight.key = key;
      fight.master = from;
      // Copied first, because the next line moves the whole message away. The state then waits in
      // master_state until the battle runs and update_fight can apply it.
      fight.roster = r->champions;
      fight.master_state = std::move(*r);
      sf.fight = std::move(fight);
      enc.wipe = BattleWipe::make(SHARED_FIGHT_MUSIC, true);
      enc.wiped_battle = std::move(*built);
    } else if (mine && mine->key == key && mine->master == from && mine->master != me) {
      // Overwrites a state not yet applied, so the battle goes straight to the newest one
      // received.
      mine->master_state = std::move(*r);
    }
  } else if (const auto* p = std::get_if<net::shared::BattlePlans>(&m)) {
    if (!is_mine(p->map, p->id) || p->player != from) return;
    if (auto battle = view_of(kit, enc.battle.get())) take_remote_order(*mine, *battle, me, *p);
  } else if (auto* g = std::get_if<net::shared::BattleGear>(&m)) {
    if (!is_mine(g->map, g->id) || g->player != from) return;
    if (auto battle = view_of(kit, enc.battle.get())) battle->set_gear(g->player, g->attack, std::move(g->gear));
  } else if (const auto* pr = std::get_if<net::shared::BattlePrint>(&m)) {
    if (!is_mine(pr->map, pr->id) || mine->master != me || pr->player != from) return;
    // Fingerprints wait here because the master may not have reached that turn yet. The oldest is
    // dropped at the limit, which keeps the list from growing without bound.
    if (mine->prints.size() >= MAX_PRINTS) mine->prints.erase(mine->prints.begin());
    mine->prints.emplace_back(pr->turn, pr->player, pr->print);
  }
}

// The foe of a fight that ended elsewhere without a word (its master left):
// the holder of the map's roamers lets it go on its way. Whether it went.
bool free_foe(const Field& f, Encounters& enc, const FightKey& key) {
  // A mirrored copy learns it from the holder's next views.
  if (!enc.roaming || enc.roaming->mirrored || key.map != f.per_map().map_id) return false;
  map::Roaming& roaming = *enc.roaming;
  if (roaming.met() == key.id) return false;  // this player's own battle holds it
  for (const map::Roamer& r : roaming.roamers())
    if (r.id == key.id && r.state == map::RoamState::Frozen) {
      // The true stands for fled, the same flag a RoamDone message carries.
      roaming.fight_ended(key.id, true);
      return true;
    }
  return false;
}

// The players who left the room: the fights they opened end with them (a
// request to join one is dropped) and their foes go free.
void end_departed(Online& o, Field& f, Encounters& enc, const FightKit& kit) {
  SharedFights& sf = o.fights;
  // Taking the list out leaves it empty, so a departure is handled once and not again in the next
  // frame.
  for (const std::uint8_t id : std::exchange(o.departed, {})) {
    std::vector<FightKey> ended;
    for (const net::Opening& op : sf.open)
      if (op.master == id) ended.push_back({op.map, op.id});
    std::erase_if(sf.open, [id](const net::Opening& op) { return op.master == id; });
    for (const FightKey& key : ended) {
      if (sf.ask == key) sf.ask.reset();
      const bool freed = free_foe(f, enc, key);
      if (o.trace && freed)
        kit.err << fmt::format("réseau : le combat {}:{} du joueur {} prend fin avec son départ, son monstre repart\n",
                               key.map, key.id, id);
    }
  }
}

// A gathering answer the host said yes to: the hero gathers at the point's sparkle.
void gather_answered(Field& f, Explore& explore, const FightKit& kit, const std::string& key) {
  auto& sparkles = f.per_map().sparkles;
  // The point may be gone by the time the answer arrives; then nothing matches and the answer has
  // no effect.
  const auto it = std::find_if(sparkles.begin(), sparkles.end(),
                               [&](const Sparkle& s) { return gather_key(f.place().map, s.point.id) == key; });
  if (it != sparkles.end()) gather_sparkle(f, explore, kit.tables, static_cast<std::size_t>(it - sparkles.begin()));
}

// The master compares the others' fingerprints with its own of the same turn.
void compare_prints(MyFight& fight, const FightBattle& battle, const FightKit& kit) {
  const auto own = battle.prints();
  std::erase_if(fight.prints, [&](const auto& entry) {
    const auto& [turn, player, print] = entry;
    const auto at = std::find_if(own.begin(), own.end(), [turn = turn](const auto& p) { return p.first == turn; });
    // Keeps an entry whose turn has no own fingerprint yet. If the master has turns 1 and 2, an
    // entry for turn 2 is compared and removed, while one for turn 3 waits for a later call.
    if (at == own.end()) return false;
    const bool same = at->second == print;
    // A difference is only reported here; the battle and its state stay as they are.
    if (!same) kit.err << fmt::format("combat commun : empreinte différente au tour {}\n", turn);
    if (kit.fight_trace)
      kit.err << fmt::format("combat commun (essai) : tour {}, joueur {} : empreinte {} {}\n", turn, player, print,
                             same ? "concordante" : "DIFFÉRENTE");
    return true;
  });
}

// Players of the fight who are no longer in the room: their fighters act on
// their own, and when the master left the lowest number left takes over.
void drop_departed(Online& o, MyFight& fight, FightBattle& battle, const FightKit& kit) {
  const std::uint8_t me = my_player(o);
  const auto present = [&](std::uint8_t player) {
    return player == me ||
           std::any_of(o.remotes.begin(), o.remotes.end(), [player](const Remote& r) { return r.player.id == player; });
  };
  // players() returns a list of its own, so releasing a player inside the loop does not disturb
  // it.
  for (const std::uint8_t player : battle.players())
    if (!present(player)) {
      battle.release(player);
      if (kit.fight_trace) kit.err << "combat commun (essai) : départ de la partie en plein combat\n";
    }
  // The roster must be cleaned before a new master is chosen below, otherwise a departed player
  // with a low number could be picked.
  std::erase_if(fight.roster, [&](const net::Champion& c) { return !present(c.player); });
  std::erase_if(fight.joiners, [&](const net::Champion& c) { return !present(c.player); });
  if (present(fight.master)) return;
  // The search starts from this player's number and takes the smallest in the roster. With players
  // 2, 3 and 4 left, each of them arrives at 2 without exchanging a message, provided their
  // rosters agree.
  std::uint8_t next = me;
  for (const net::Champion& c : fight.roster) next = std::min(next, c.player);
  kit.err << fmt::format("combat commun : le maître {} est parti, le joueur {} le devient\n", fight.master, next);
  fight.master = next;
  // A state still waiting came from the former master and must not be applied under the new one.
  fight.master_state.reset();
}

// Brings the master's roster and state into the battle.
void apply_master_state(MyFight& fight, FightBattle& battle, std::uint8_t me, const FightKit& kit) {
  if (!fight.master_state) return;
  // Taking the state out first means it is applied at most once, even if the restore fails.
  net::shared::BattleRoster state = std::move(*std::exchange(fight.master_state, std::nullopt));
  const std::vector<std::uint8_t> owners = battle.players();
  // Missing champions join before the restore, because the master took this state after they had
  // joined his own battle.
  for (const net::Champion& c : state.champions) {
    if (c.player == me || std::find(owners.begin(), owners.end(), c.player) != owners.end()) continue;
    // A player whose model cannot be built is tried again with the next state.
    join_champion(battle, c, kit, false);
  }
  auto failed = battle.restore(state.state);
  // Species still to load are loaded by the battle's next frame: one more try.
  if (failed && failed->second) failed = battle.restore(state.state);
  if (failed) kit.err << fmt::format("combat commun : état du maître non posé : {}\n", failed->first);
  fight.roster = std::move(state.champions);
}

// Does nothing until the encounter has a running battle, so a fight may exist for some frames
// before it is entered. Departures are handled before the test for the master, which lets a player
// who has just taken over act as master in the same frame.
void update_fight(Online& o, Field& f, Encounters& enc, const FightKit& kit) {
  SharedFights& sf = o.fights;
  if (!sf.fight) return;
  MyFight& fight = *sf.fight;
  auto battle = view_of(kit, enc.battle.get());
  if (!battle) return;
  const std::uint8_t me = my_player(o);
  if (!fight.entered) {
    battle->enter_as(me);
    fight.entered = true;
    // Remembered because the player's number is gone once the room ends, and after_encounters
    // still needs it to tell the own hero from the others.
    fight.me = me;
  }
  drop_departed(o, fight, *battle, kit);
  if (fight.master == me) {
    if (!fight.joiners.empty()) {
      // The master's battle is every player's: a joiner without a model still fights.
      std::vector<std::string> welcomed;
      // Everyone who waited is brought in first, then one roster goes out for them all. The state
      // must be taken after the joins, or it would lack the new fighters.
      for (net::Champion& c : std::exchange(fight.joiners, {})) {
        welcomed.push_back(fmt::format("{}", c.player));
        join_champion(*battle, c, kit, true);
        fight.roster.push_back(std::move(c));
      }
      kit.err << fmt::format("combat commun : accueil des joueurs {}\n", fmt::join(welcomed, ", "));
      send(o, net::shared::BattleRoster{fight.key.map, fight.key.id, fight.roster, battle->state()});
    }
    compare_prints(fight, *battle, kit);
  } else {
    apply_master_state(fight, *battle, me, kit);
  }
  for (auto& [turn, order] : battle->take_plans())
    send(o, net::shared::BattlePlans{fight.key.map, fight.key.id, turn, me, std::move(order)});
  const auto prints = battle->prints();
  // prints_sent is the number already dealt with. If it is 2 and there are now 4 fingerprints,
  // those at indexes 2 and 3 go out. The master sends none, since he is the one who compares, but
  // his count moves on too.
  if (fight.master != me)
    for (std::size_t k = fight.prints_sent; k < prints.size(); ++k)
      send(o, net::shared::BattlePrint{fight.key.map, fight.key.id, prints[k].first, me, prints[k].second});
  fight.prints_sent = prints.size();
  // The own hero's new weapon reaches the others' battles.
  if (const std::size_t changes = battle->gear_changes(); changes > fight.gear_sent) {
    fight.gear_sent = changes;
    net::shared::BattleGear gear = battle->own_gear();
    gear.map = fight.key.map;
    gear.id = fight.key.id;
    gear.player = me;
    send(o, std::move(gear));
  }
  (void)f;
}

// A roamer met in a shared world opens a battle that the others may join.
void open_met(Online& o, Field& f, Encounters& enc, const FightKit& kit) {
  // Both events are taken out before the test for a live shared world, so one that happens outside
  // it is dropped and not announced late.
  auto opened = std::exchange(enc.opened, std::nullopt);
  auto done = std::exchange(enc.mirrored_done, std::nullopt);
  if (!shared_live(o, f)) return;
  const std::int32_t map = f.per_map().map_id;
  const std::uint8_t me = my_player(o);
  if (opened && !o.fights.fight) {
    // When another player runs this map's foes, he has to be told to freeze the one met here; if
    // this player runs them himself, no message is needed.
    if (enc.roaming && enc.roaming->mirrored) send(o, net::shared::RoamTouch{map, opened->id});
    net::Opening op{map, opened->id, me, opened->groups, opened->scene};
    send(o, op);
    MyFight fight;
    fight.key = {map, opened->id};
    fight.master = me;
    // The master is the first in his own roster, which also makes him count towards the limit on
    // champions.
    fight.roster.push_back(own_champion(o, f, kit.tables));
    o.fights.fight = std::move(fight);
  }
  if (done) send(o, net::shared::RoamDone{map, done->first, done->second});
}

// The hero touches a foe frozen in another player's open fight: he asks to join it.
void touch_fight(Online& o, Field& f, Encounters& enc, const FightKit& kit) {
  SharedFights& sf = o.fights;
  // One request at a time, and none while a battle is running or about to start.
  if (sf.ask || sf.fight || enc.battle || enc.wipe || enc.wiped_battle || !enc.roaming || !shared_live(o, f)) return;
  const std::int32_t map = f.per_map().map_id;
  const auto touched = enc.roaming->touched_frozen(f.place().position);
  if (!touched || !open_fight(sf, {map, *touched})) return;
  send(o, net::shared::BattleJoin{map, *touched, own_champion(o, f, kit.tables)});
  // handle_battle accepts a roster as an answer only if it matches this key. The age starts at
  // zero so that after_encounters can give up on a request left unanswered.
  sf.ask = FightKey{map, *touched};
  sf.ask_age = 0.0F;
}

// LUMO_FIGHT "open" and "join", once each: a shared fight opened with the
// nearest roaming foe this player runs, or the fight offered on this map joined.
void hook_before(Online& o, Field& f, Explore& explore, Encounters& enc, const FightKit& kit) {
  SharedFights& sf = o.fights;
  if (!kit.hook || *kit.hook == FightHook::Leave || sf.hook_done || sf.fight || sf.ask) return;
  if (enc.battle || enc.wipe || enc.wiped_battle || !shared_live(o, f)) return;
  const std::int32_t map = f.per_map().map_id;
  if (*kit.hook == FightHook::Open) {
    if (!enc.roaming || enc.roaming->mirrored || !holds_roamers(o, f)) return;
    const auto near = enc.roaming->meet_near(f.place().position, HOOK_OPEN_DISTANCE);
    if (!near) return;
    // Set only once a foe was found, so the search is repeated in later frames until one is near
    // enough.
    sf.hook_done = true;
    meet(f, explore, enc, kit.maker, f.assets(), near->leader, near->zone, std::pair{near->pos, near->facing}, kit.err);
    return;
  }
  const auto offered =
      std::find_if(sf.open.begin(), sf.open.end(), [&](const net::Opening& op) { return op.map == map; });
  if (offered == sf.open.end()) return;
  sf.hook_done = true;
  send(o, net::shared::BattleJoin{map, offered->id, own_champion(o, f, kit.tables)});
  sf.ask = FightKey{map, offered->id};
  sf.ask_age = 0.0F;
}

// LUMO_FIGHT "leave", once: this player leaves the room in the middle of its shared fight.
bool hook_leave(Online& o, Encounters& enc, const FightKit& kit) {
  SharedFights& sf = o.fights;
  // An empty hook differs from Leave too, so this also returns early when no hook is set. True
  // means the session has been ended, and the caller must stop its frame there.
  if (kit.hook != FightHook::Leave || sf.hook_done || !sf.fight || !sf.fight->entered) return false;
  const auto battle = view_of(kit, enc.battle.get());
  if (!battle || battle->turn() < HOOK_LEAVE_TURNS) return false;
  kit.err << "combat commun (essai) : départ de la partie en plein combat\n";
  sf.hook_done = true;
  end_session(o);
  return true;
}

void send_roamers(Online& o, Field& f, Encounters& enc, float dt) {
  SharedFights& sf = o.fights;
  sf.roam_clock += dt;
  if (sf.roam_clock < ROAMERS_PERIOD) return;
  // Reset before the remaining tests, so a period in which nothing could be sent is simply skipped
  // and not made up for in the next frame.
  sf.roam_clock = 0.0F;
  if (!enc.roaming || enc.roaming->roamers().empty() || !shared_live(o, f) || !holds_roamers(o, f)) return;
  const std::int32_t map = f.per_map().map_id;
  if (remotes_on(o, map).empty()) return;
  send(o, net::shared::Roamers{map, views_of(*enc.roaming)});
}

}  // namespace

std::optional<FightHook> fight_hook(std::string_view value) {
  if (value == "open") return FightHook::Open;
  if (value == "join") return FightHook::Join;
  if (value == "leave") return FightHook::Leave;
  return std::nullopt;
}

// The result refers to the given battle without owning it. A null pointer or a battle of another
// type gives null.
std::unique_ptr<FightBattle> fight_battle(hero::BattleApi* battle) {
  auto* b = dynamic_cast<battle::Battle*>(battle);
  if (b == nullptr) return nullptr;
  return std::make_unique<RealFight>(*b);
}

std::vector<net::View> views_of(const map::Roaming& roaming) {
  std::vector<net::View> out;
  for (const map::RoamView& r : roaming.views()) {
    if (out.size() >= net::MAX_VIEWS) break;
    net::View v;
    v.id = r.id;
    v.monster = r.monster;
    v.zone = r.zone;
    v.scale = r.scale;
    v.pos = {r.pos.x, r.pos.y, r.pos.z};
    v.facing = r.facing;
    v.alpha = r.alpha;
    v.state_ms = r.state_seconds * 1000.0F;
    // The list below is indexed by the state's number, and roam_view turns the variant's index
    // back into a RoamState, so the enum, the list and the variant must keep the same order.
    // Teleport and FleeVanish carry a flag and are handled above; their entries only hold the
    // places. A number past the end gives the last entry, Shake.
    const auto k = static_cast<std::size_t>(r.state);
    if (r.state == map::RoamState::Teleport) {
      v.state = net::state::Teleport{r.flag};
    } else if (r.state == map::RoamState::FleeVanish) {
      v.state = net::state::FleeVanish{r.flag};
    } else {
      static constexpr std::array<net::State, 11> plain{
          net::state::Appear{}, net::state::Rest{},    net::state::Walk{}, net::state::Teleport{},
          net::state::Chase{},  net::state::Charge{},  net::state::Flee{}, net::state::FleeVanish{},
          net::state::Frozen{}, net::state::Spotted{}, net::state::Shake{}};
      v.state = plain[std::min(k, plain.size() - 1)];
    }
    // A view with a number that is not finite is left out whole. The limit above counts the views
    // kept, so a dropped one does not use up a place.
    if (net::finite(v)) out.push_back(std::move(v));
  }
  return out;
}

map::RoamView roam_view(const net::View& v) {
  map::RoamView r;
  r.id = v.id;
  r.monster = v.monster;
  r.zone = v.zone;
  // The reader let only finite numbers through; a size that is not positive shows at the map's scale.
  r.scale = v.scale > 0.0F ? v.scale : 1.0F;
  r.pos = {v.pos[0], v.pos[1], v.pos[2]};
  r.facing = v.facing;
  // Alpha comes from a peer and is held between 0 and 1: 1.4 becomes 1 and -0.2 becomes 0.
  r.alpha = std::clamp(v.alpha, 0.0F, 1.0F);
  r.state = static_cast<map::RoamState>(v.state.index());
  if (const auto* t = std::get_if<net::state::Teleport>(&v.state)) r.flag = t->moved;
  if (const auto* fv = std::get_if<net::state::FleeVanish>(&v.state)) r.flag = fv->fading;
  // Times travel in milliseconds: 250 becomes 0.25 seconds, undoing the factor in views_of.
  r.state_seconds = v.state_ms / 1000.0F;
  return r;
}

// Gives the other players on this map as members the foes can notice, at their drawn positions.
// One who is teleporting is left out, moving is read from the walk and run animations, and all of
// them get the caller's power.
std::vector<map::encounter::Member> roam_others(const Online& o, const Field& f, float power) {
  std::vector<map::encounter::Member> out;
  if (!shared_live(o, f)) return out;
  for (const Remote* r : remotes_on(o, f.per_map().map_id)) {
    if (r->presence->teleport > 0.0F) continue;
    const bool moving = r->presence->anim == "walk" || r->presence->anim == "run";
    out.push_back({{r->drawn[0], r->drawn[1], r->drawn[2]}, r->drawn_facing, moving, power});
  }
  return out;
}

net::Champion own_champion(const Online& o, const Field& f, const party::PartyTables& tables) {
  net::Champion c;
  c.player = my_player(o);
  c.fighter = hero_fighter(tables, f);
  c.weapon = party::worn_in(tables, f.saved().look, WEAPON_PLACE);
  c.poisoned = f.saved().hero_poisoned;
  // The look travels as a JSON value; the receiving player hands it to his models to build the
  // hero.
  c.look = net::json::to_value(f.saved().look);
  return c;
}

bool take_remote_order(MyFight& fight, FightBattle& battle, std::uint8_t me, const net::shared::BattlePlans& p) {
  // Accepts orders for the coming turn alone: a battle at turn 4 takes an order for turn 5 and
  // refuses 4 or 6. An order in this player's own name is refused too.
  if (p.turn != battle.turn() + 1 || p.player == me) return false;
  const auto players = battle.players();
  if (std::find(players.begin(), players.end(), p.player) == players.end()) return false;
  const std::pair key{p.turn, p.player};
  if (std::find(fight.orders.begin(), fight.orders.end(), key) != fight.orders.end()) return false;
  // The player's older entry goes before the new one is added, so the list holds at most one entry
  // per player and still recognises a repeat of the current turn.
  std::erase_if(fight.orders, [&](const auto& o) { return o.second == p.player; });
  fight.orders.push_back(key);
  battle.receive({p.turn, p.player, p.order});
  return true;
}

void before_encounters(Online& o, Field& f, Encounters& enc) {
  enc.others = roam_others(o, f, static_cast<float>(enc.seen.power));
  if (!enc.roaming) return;
  map::Roaming& roaming = *enc.roaming;
  // Worked out again at each call, because the role of holder can pass to another player. The foes
  // run by this player are left alone below; only a copy is adjusted.
  roaming.mirrored = !holds_roamers(o, f);
  if (!roaming.mirrored) return;
  // The copy shows the foes of the others' fights as frozen: touching one asks to join.
  const std::int32_t map = f.per_map().map_id;
  for (map::Roamer& r : roaming.roamers())
    if (r.state != map::RoamState::Frozen && open_fight(o.fights, {map, r.id})) {
      r.previous = r.state;
      r.state = map::RoamState::Frozen;
    }
}

void gather_sparkle(Field& f, Explore& explore, const party::PartyTables& tables, std::size_t i) {
  auto& sparkles = f.per_map().sparkles;
  if (i >= sparkles.size()) return;
  // A copy, not a reference: the next line erases the element, and the point is still needed for
  // the item, the count and the key.
  const GatherPoint point = sparkles[i].point;
  sparkles.erase(sparkles.begin() + static_cast<std::ptrdiff_t>(i));
  const std::uint32_t count = gather_count(point, explore.rng);
  party::Bag bag = party::Bag::from_pairs(f.saved().bag);
  (void)bag.put(point.item, count);
  f.saved().bag = bag.pairs();
  explore.pickup =
      show_pickup(pickup_sheet(f.assets(), point.item), f.place().position, explore.time, PickupStyle::Gather);
  f.outbox().sounds.push_back(scene::sound::Se{GATHER_SOUND_ARCHIVE, GATHER_SOUND});
  // Records the playtime of the gathering under the point's key, the same key form gather_answered
  // compares with.
  f.saved().gathered[gather_key(f.place().map, point.id)] = f.saved().playtime;
  const auto texts = battle::data::numbered_texts(f.assets(), GATHER_TEXTS);
  const auto text = texts.find(GATHER_TEXT);
  const battle::Noun hero = battle::Noun::proper(f.saved().hero_name, !f.saved().look.female());
  const battle::Noun item = tables.item(point.item).value_or(battle::Noun{});
  battle::grammar::Context c;
  c.actor = &hero;
  c.hero = &hero;
  c.item = &item;
  c.values = {count, 0, 0, 0};
  // A missing text gives an empty line, so the gathering itself still goes through.
  const std::string line = text == texts.end() ? std::string() : text::clean(battle::grammar::render(text->second, c));
  open_line(explore.talk.talk, line, f.saved().hero_name);
}

void after_encounters(Online& o, Field& f, Explore& explore, Encounters& enc, const FightKit& kit, float dt) {
  // A time step that is negative or not finite counts as zero, otherwise it would upset the
  // request's age and the roamers' clock for good.
  if (!std::isfinite(dt) || dt < 0.0F) dt = 0.0F;
  SharedFights& sf = o.fights;
  if (!o.link) {
    // The room ended: a battle under way goes on alone, with the own hero
    // as he entered it (the room's number is forgotten with the room).
    if (sf.fight && sf.fight->entered)
      if (auto battle = view_of(kit, enc.battle.get()))
        for (const std::uint8_t player : battle->players())
          if (player != sf.fight->me) battle->release(player);
    // The foes the others' fights held go free.
    for (const net::Opening& op : sf.open) free_foe(f, enc, {op.map, op.id});
    o.departed.clear();
    // Wipes openings, request, fight and clocks together. It has to come after the two loops
    // above, which still read the fight and the openings.
    sf = {};
    enc.opened.reset();
    enc.mirrored_done.reset();
    return;
  }
  end_departed(o, f, enc, kit);
  // Messages are taken out and handled in the order they were received, after the departures and
  // before the request's age is checked, so an answer arriving in the last frame still counts.
  for (auto& [from, m] : std::exchange(o.received, {})) {
    if (const auto* answer = std::get_if<net::shared::GatherAnswer>(&m)) {
      if (answer->ok && visits_host(o, f)) gather_answered(f, explore, kit, answer->key);
      continue;
    }
    // Roamers first: this call only reads the message, while handle_battle may move its contents
    // away.
    handle_roamers(o, f, enc, from, m);
    handle_battle(o, f, enc, kit, from, m);
  }
  if (sf.ask) {
    sf.ask_age += dt;
    if (sf.ask_age >= FIGHT_ASK_SECONDS) sf.ask.reset();
  }
  hook_before(o, f, explore, enc, kit);
  // A fight opened here is already in place when touch_fight runs, so the hero does not ask to
  // join another in the same frame.
  open_met(o, f, enc, kit);
  touch_fight(o, f, enc, kit);
  update_fight(o, f, enc, kit);
  if (hook_leave(o, enc, kit)) return;
  // The battle of the fight ended: the master closes it for everyone, and
  // for this player it is over, so that its foe, frozen until the master's
  // close arrives, does not ask this player to join it again.
  if (sf.fight && sf.fight->entered && !enc.battle) {
    // Copied because the key is needed until the reset below, which destroys the fight. The
    // entered test matters: a fight still waiting for its battle to start has no battle either and
    // must not be taken for a finished one.
    const FightKey key = sf.fight->key;
    if (sf.fight->master == my_player(o)) send(o, net::shared::BattleClose{key.map, key.id});
    std::erase_if(sf.open, [&](const net::Opening& op) { return op.map == key.map && op.id == key.id; });
    sf.fight.reset();
  }
  send_roamers(o, f, enc, dt);
}

}  // namespace lumo::field
