// The shared world on the field: the room the field opened or joined, the
// other players as this field shows them, the notices of who came and went,
// and once a frame the room's events taken, the host's world and its changes
// applied, the others' positions eased towards the last ones they sent, and
// this player's own presence, look and world changes sent. The room itself
// stands behind `net::RoomLink`; nothing here waits on the network.
#pragma once

#include <array>
#include <cstdint>
#include <iosfwd>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "runtime/field/walk/world_state.hpp"
#include "runtime/map/map_data.hpp"
#include "runtime/net/link.hpp"
#include "runtime/net/records.hpp"
#include "runtime/net/shared.hpp"
#include "runtime/net/starter.hpp"

namespace lumo::field {

class Field;

// Another player of the room.
struct Remote {
  net::Player player;
  std::optional<net::Presence> presence;  // the last one received
  std::array<float, 3> drawn{};           // where the field shows it, eased towards `presence`
  float drawn_facing = 0.0F;
  float motion_clock = 0.0F;  // restarts when the motion's name changes
  // The look changed since the field last built this player's model.
  bool look_changed = true;
};

// How long a notice stays on the screen, in seconds.
inline constexpr float NOTICE_SECONDS = 4.0F;
// The own presence goes out at most this often (15 times a second).
inline constexpr float PRESENCE_PERIOD = 1.0F / 15.0F;
// The host's clock goes out once a second.
inline constexpr float TIME_PERIOD = 1.0F;
// A changed look goes out at most twice a second, the latest winning.
inline constexpr float LOOK_PERIOD = 0.5F;
// A guest's player number before its `Welcome`.
inline constexpr std::uint8_t UNKNOWN_PLAYER = 255;

struct Notice {
  std::string text;
  float left = NOTICE_SECONDS;
};

// A shared battle is named by the map and the roaming monster it is fought against.
struct FightKey {
  std::int32_t map = 0;
  std::uint32_t id = 0;
  friend bool operator==(const FightKey&, const FightKey&) = default;
};

// The shared battle this player is in.
struct MyFight {
  FightKey key;
  std::uint8_t master = 0;
  std::vector<net::Champion> roster;   // every player's champion, the master's first
  std::vector<net::Champion> joiners;  // asked to join, not in the roster yet (the master's)
  // The master's last roster with its battle state, not applied yet.
  std::optional<net::shared::BattleRoster> master_state;
  // Whether the battle of this fight is held and was told the own number, and that number.
  bool entered = false;
  std::uint8_t me = 0;
  // (turn, player) of the orders already handed to the battle.
  std::vector<std::pair<std::uint32_t, std::uint8_t>> orders;
  // The master's queue of the others' fingerprints, and how many of its own it sent.
  std::vector<std::tuple<std::uint32_t, std::uint8_t, std::uint64_t>> prints;
  std::size_t prints_sent = 0;
  std::size_t gear_sent = 0;  // the own weapon changes already told
};

// The shared battles of the room, as this player knows them.
struct SharedFights {
  std::vector<net::Opening> open;  // opened by the others
  std::optional<MyFight> fight;
  // A request to join a fight, forgotten after `FIGHT_ASK_SECONDS`.
  std::optional<FightKey> ask;
  float ask_age = 0.0F;
  float roam_clock = 0.0F;  // the roamers' views go out every `ROAMERS_PERIOD`
  bool hook_done = false;   // LUMO_FIGHT's test hook has acted
};

// The answer to a join, for the portal counter.
enum class JoinState : std::uint8_t { None, Admitted, Refused };

struct Online {
  // The network the field opens and joins rooms through; none plays alone.
  // Declared first, so that the room's link goes before the service it runs on.
  std::shared_ptr<net::NetStarter> net;
  std::unique_ptr<net::RoomLink> link;
  bool host = false;
  std::uint8_t my_id = 0;
  bool welcomed = false;
  std::vector<Remote> remotes;
  std::vector<Notice> notices;
  SharedState state;
  // The host's world a guest received, applied when it arrives in it.
  std::optional<net::WorldState> pending_world;
  // The shared-world messages received this frame that no step here handles
  // (doors, roamers and shared battles), in order, with their senders.
  std::vector<std::pair<std::uint8_t, net::SharedMsg>> received;
  std::optional<net::Presence> last_sent;
  std::optional<std::string> last_look;    // the compact text of the last look sent
  float presence_clock = PRESENCE_PERIOD;  // the first presence goes at once
  float look_clock = LOOK_PERIOD;
  float time_clock = 0.0F;
  bool ended = false;  // the room was closed or refused
  // The online room's code once the relay gave one; the last refusal's reason.
  std::optional<std::string> room_code;
  std::optional<std::string> refusal;
  // The portal counter waits for the answer to a join.
  bool waiting = false;
  JoinState join_state = JoinState::None;
  bool join_full = false;
  // Travel to the host once its world and place are known; travel home once free.
  bool arrive = false;
  bool go_home = false;
  // A visiting guest's question to its host about a gathering point.
  std::optional<std::string> gather_ask;
  // A change of the story's flags came in: the field places its cast again once it is free.
  bool recast = false;
  // Shared battles and the views of the roamers.
  SharedFights fights;
  // The players who left this frame: their open fights end, their foes go free.
  std::vector<std::uint8_t> departed;
  // Something holds the field (a battle, a scene, a window or a counter):
  // the journeys to the host and back home wait. The scene sets it each frame.
  bool busy = false;
  // How the own hero moves, for the presence: the motion's name ("stand",
  // "walk", "run" or a trick's), and the trick being played or 0. The scene sets it each frame.
  std::string hero_motion = "stand";
  std::uint32_t hero_trick = 0;
  // A call into the realm addressed to this player (map 4400 only), for the field to carry out.
  std::optional<net::shared::RealmCall> realm_call;
  // LUMO_REALM_CALL: the guide's question is answered yes once others share the map;
  // LUMO_DEBUG_STORY: the calls taken are said.
  bool realm_call_hook = false;
  bool trace_story = false;
  // A search for rooms under way; `join_found` joins the first room it finds.
  std::unique_ptr<net::RoomSearch> search;
  bool join_found = false;
  // The rooms the last search found, in the order they answered.
  std::vector<net::Room> rooms;
  // The name of the room being joined (empty for a join by code) while its answer is awaited.
  std::optional<std::string> pending_join;
  // Where a guest stood when it joined: the way home after a visit.
  std::optional<Place> home;
  // LUMO_DEBUG_NET: notices go to `log` as "réseau : …" lines, and the traffic is traced.
  bool trace = false;
  std::ostream* log = nullptr;
};

// Adds the player unless one with that id is listed already.
void add_remote(Online& online, net::Player player);

// This player's number in the room: the host 0, a guest its welcomed id, else 255.
std::uint8_t my_player(const Online& online);

// This player is a guest in its host's world.
bool visits_host(const Online& online, const Field& field);

// Whether the world is shared now: a host with a guest, or a guest visiting its host.
bool shared_live(const Online& online, const Field& field);

// Starts the journey of a visit, to the host's world or back home: the light
// of the travel plays, then `world` (when given) is put in place and `warp`
// taken (field_frame's travel step). The open window closes and a map change
// asked for is dropped; while it runs the field is travelling.
void begin_travel(Online& online, Field& field, map::Warp warp, std::optional<WorldState> world);

// Whether this player runs the current map's roaming monsters: no other player
// with a presence on the map has a lower number.
bool holds_roamers(const Online& online, const Field& field);

// Whether the gathering point of `key` ("{map code}:{point}") may be gathered
// at play time `now`; `respawn_seconds` gives a known point's time to come back.
bool gather_free(const Saved& saved, const std::string& key, double now,
                 const std::function<std::optional<double>(const std::string&)>& respawn_seconds = {});

// A room's refusal as the player reads it, in the interface language.
std::string shown_reason(const std::string& reason);

// One frame of the shared world: the notices' clocks, the events in order
// (with the shared messages of the host's and the guests' worlds applied),
// the arrival at the host, the easing, then the sending step.
void update_shared(Online& online, Field& field, float dt);

// Carries out a realm call received, once the field is `free` (no scene,
// window, battle, transition, pending map change or portal counter): the
// visit begins and the party goes to the realm. True when it was taken.
bool take_realm_call(Online& online, Field& field, bool free);

// A visiting guest asks its host for sparkle `i` of the map ("{map code}:{point}"):
// nothing while a question is pending.
void ask_gather(Online& online, const Field& field, std::size_t i);

// Sends a shared-world message: the host to every guest, a guest to its host.
void send_shared(Online& online, const net::SharedMsg& msg);

// Ends the room (a host closes it, a guest leaves), forgets every other player and the room code.
void end_session(Online& online);

// Installs a room just opened or joined in place of the current one, whose
// link is closed without notices.
void install_session(Online& online, std::unique_ptr<net::RoomLink> link, bool host);

// A value's compact text: two values are the same when their texts are.
std::string value_text(const net::json::Value& v);

// A line of online play the field shows over the map: its text and its
// opacity (a notice fades out over its last `NOTICE_FADE` seconds).
struct ShownLine {
  std::string text;
  float alpha = 1.0F;
  friend bool operator==(const ShownLine&, const ShownLine&) = default;
};
inline constexpr float NOTICE_FADE = 0.5F;

// What the field shows of online play, top first: an online room's code, for
// as long as this player hosts it (so that the player can give it to a friend),
// then the notices in order. A notice that only repeats the code is not shown twice.
std::vector<ShownLine> shown_lines(const Online& online);

// The others on map `map_id`, as the field draws them.
std::vector<const Remote*> remotes_on(const Online& online, std::int32_t map_id);

}  // namespace lumo::field
