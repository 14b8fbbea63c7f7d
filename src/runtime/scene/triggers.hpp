// Trigger records: the story's tables, one per area
// (data/scenario/trigger<area>.bin). A record names a map, a range of story
// stages, a kind (the occasion on which the field asks) and a list of
// operations: codes below 100 and from 500 up are conditions, 100 to 499
// actions. The field asks the records of its area with a kind and a Context;
// the first matching record runs, changing the Progress and returning the
// Actions that the field carries out.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include <glm/vec3.hpp>

#include "formats/cfgbin.hpp"
#include "runtime/scene/progress.hpp"

namespace lumo {
class Assets;
}

namespace lumo::scene {

// Record kinds: when the field asks.
namespace kind {
inline constexpr std::int32_t CHARACTER = 0;
inline constexpr std::int32_t TALK = 1;
inline constexpr std::int32_t AREA = 2;
inline constexpr std::int32_t ARRIVAL = 3;
inline constexpr std::int32_t EVERY_FRAME = 6;
inline constexpr std::int32_t EVENT_END = 11;
inline constexpr std::int32_t BATTLE_WON = 15;
inline constexpr std::int32_t BATTLE_LOST = 16;
inline constexpr std::int32_t DOORWAY = 17;
inline constexpr std::int32_t TRICK = 19;
inline constexpr std::int32_t AREAS = 20;
inline constexpr std::int32_t ITEM_GIVEN = 22;
inline constexpr std::int32_t EXAMINE_OBJECT = 23;
inline constexpr std::int32_t TREASURE_MAP = 27;
inline constexpr std::int32_t MAP_LOADED = 30;
}  // namespace kind

// One operation: code and argument of its word, and the values that follow it.
struct Op {
  std::int32_t code = 0;
  std::int32_t arg = 0;
  std::vector<formats::cfgbin::Value> extra;

  // The i-th extra as an unsigned integer when it is one, else 0.
  std::uint32_t raw(std::size_t i) const;
  std::int32_t hi(std::size_t i) const { return static_cast<std::int32_t>(raw(i) >> 16); }
  std::int32_t lo(std::size_t i) const { return static_cast<std::int32_t>(raw(i) & 0xFFFFU); }
  // The i-th extra when it is a float, else 0.
  float real(std::size_t i) const;
  friend bool operator==(const Op&, const Op&) = default;
};

struct Record {
  std::int32_t map = 0;
  std::int64_t from = 0;
  std::int64_t to = 0;
  std::int32_t kind = 0;
  std::vector<Op> ops;
  friend bool operator==(const Record&, const Record&) = default;
};

// What the field asks with; every member defaults to none.
struct Context {
  std::int32_t character = 0;
  std::int32_t area = -1;
  std::int32_t event = 0;
  std::int32_t map = 0;
  std::int32_t battle = 0;
  std::int32_t label = 0;
  std::int32_t answer = 0;
  std::optional<std::int32_t> doorway;
  std::array<std::uint8_t, 4> tricks{};
  std::int32_t party = 0;
  std::int32_t vocation = 0;
  std::int32_t best_level = 0;
  std::int32_t mastered = 0;
  std::int32_t phase = 0;
  std::int32_t cursed = 0;
  std::int32_t title = 0;
  std::optional<bool> in_box;
  std::pair<std::int32_t, std::int32_t> date{};
  std::int32_t object = 0;
  std::array<std::int32_t, 6> charms{};
  // What the standing members wear, the hero first; 0 ends a list.
  std::array<std::array<std::uint32_t, 12>, 4> worn{};
  // Rank of the rest house, 1 to 6.
  std::int32_t rank = 0;
};

namespace action {
struct Event {
  std::int32_t scene = 0;
  friend bool operator==(const Event&, const Event&) = default;
};
struct Place {
  glm::vec3 position{0.0F};
  float yaw = 0.0F;
  friend bool operator==(const Place&, const Place&) = default;
};
struct Map {
  std::int32_t map = 0;
  std::optional<std::int32_t> event;
  std::optional<Place> at;
  friend bool operator==(const Map&, const Map&) = default;
};
struct Talk {
  std::int32_t character = 0;
  std::int32_t label = 0;
  friend bool operator==(const Talk&, const Talk&) = default;
};
struct Battle {
  std::int32_t battle = 0;
  friend bool operator==(const Battle&, const Battle&) = default;
};
struct Remove {
  std::int32_t character = 0;
  friend bool operator==(const Remove&, const Remove&) = default;
};
struct Area {
  std::int32_t id = 0;
  glm::vec3 center{0.0F};
  glm::vec3 half{0.0F};
  float angle = 0.0F;
  friend bool operator==(const Area&, const Area&) = default;
};
struct Block {
  std::int32_t doorway = 0;
  friend bool operator==(const Block&, const Block&) = default;
};
struct Unblock {
  std::int32_t doorway = 0;
  friend bool operator==(const Unblock&, const Unblock&) = default;
};
struct Unlock {
  std::int32_t doorway = 0;
  friend bool operator==(const Unlock&, const Unlock&) = default;
};
struct DoorHidden {
  std::int32_t door = 0;
  friend bool operator==(const DoorHidden&, const DoorHidden&) = default;
};
struct Celestial {
  std::uint8_t state = 0;
  friend bool operator==(const Celestial&, const Celestial&) = default;
};
struct Revive {
  std::int32_t mode = 0;
  friend bool operator==(const Revive&, const Revive&) = default;
};
struct Restore {
  bool revive = false;
  bool cure = false;
  std::int32_t amount = 0;
  bool all = false;
  friend bool operator==(const Restore&, const Restore&) = default;
};
struct Facility {
  std::int32_t service = 0;
  friend bool operator==(const Facility&, const Facility&) = default;
};
struct Give {
  std::uint32_t item = 0;
  std::uint32_t count = 0;
  friend bool operator==(const Give&, const Give&) = default;
};
struct Take {
  std::uint32_t item = 0;
  std::uint32_t count = 0;
  friend bool operator==(const Take&, const Take&) = default;
};
struct Shake {
  bool on = false;
  friend bool operator==(const Shake&, const Shake&) = default;
};
struct Express {
  std::int32_t mode = 0;
  std::vector<std::int32_t> stops;
  friend bool operator==(const Express&, const Express&) = default;
};
struct TreasureMap {
  std::int32_t kind = 0;
  std::int32_t a = 0;
  std::int32_t b = 0;
  std::int32_t location = 0;
  friend bool operator==(const TreasureMap&, const TreasureMap&) = default;
};
struct GiveItem {
  friend bool operator==(const GiveItem&, const GiveItem&) = default;
};
struct TakeGiven {
  friend bool operator==(const TakeGiven&, const TakeGiven&) = default;
};
struct Gold {
  std::uint32_t amount = 0;
  friend bool operator==(const Gold&, const Gold&) = default;
};
struct Recast {
  friend bool operator==(const Recast&, const Recast&) = default;
};
struct NoRoamers {
  friend bool operator==(const NoRoamers&, const NoRoamers&) = default;
};
struct FirstClear {
  friend bool operator==(const FirstClear&, const FirstClear&) = default;
};
struct ResetTalks {
  std::int32_t character = 0;
  friend bool operator==(const ResetTalks&, const ResetTalks&) = default;
};
struct DefeatMap {
  std::int32_t battle = 0;
  std::int32_t map = 0;
  friend bool operator==(const DefeatMap&, const DefeatMap&) = default;
};
struct Strip {
  std::int32_t member = 0;
  friend bool operator==(const Strip&, const Strip&) = default;
};
struct ToShip {
  friend bool operator==(const ToShip&, const ToShip&) = default;
};
struct ToSky {
  friend bool operator==(const ToSky&, const ToSky&) = default;
};
struct BoardExpress {
  friend bool operator==(const BoardExpress&, const BoardExpress&) = default;
};
struct Bubble {
  std::int32_t character = 0;
  std::uint32_t kind = 0;
  friend bool operator==(const Bubble&, const Bubble&) = default;
};
struct Guest {
  std::int32_t guest = 0;
  friend bool operator==(const Guest&, const Guest&) = default;
};
struct RoyalLift {
  friend bool operator==(const RoyalLift&, const RoyalLift&) = default;
};
struct Realm {
  friend bool operator==(const Realm&, const Realm&) = default;
};
struct LeaveRealm {
  friend bool operator==(const LeaveRealm&, const LeaveRealm&) = default;
};
}  // namespace action

using Action = std::variant<action::Event, action::Map, action::Talk, action::Battle, action::Remove, action::Area,
                            action::Block, action::Unblock, action::Unlock, action::DoorHidden, action::Celestial,
                            action::Revive, action::Restore, action::Facility, action::Give, action::Take,
                            action::Shake, action::Express, action::TreasureMap, action::GiveItem, action::TakeGiven,
                            action::Gold, action::Recast, action::NoRoamers, action::FirstClear, action::ResetTalks,
                            action::DefeatMap, action::Strip, action::ToShip, action::ToSky, action::BoardExpress,
                            action::Bubble, action::Guest, action::RoyalLift, action::Realm, action::LeaveRealm>;

// Constants of the actions.
inline constexpr std::uint8_t REALM_VISIT = 1;
inline constexpr std::int32_t OCEAN_MAP = 10000;
inline constexpr std::int32_t SKY_MAP = 10100;
inline const glm::vec3 SKY_START{0.0F, 10.0F, 0.0F};
inline constexpr std::int32_t EXPRESS_CARRIAGE = 6401;
inline const glm::vec3 EXPRESS_BOARDING{0x14CC / 4096.0F, 0x199 / 4096.0F, -1.0F};
// Actions without effect for a guest.
inline constexpr std::array<std::int32_t, 10> GUEST_SKIPS{107, 110, 114, 115, 116, 144, 206, 208, 216, 231};

// The record kinds that the field asks for, as its code names them through
// `kind`; the audit counts them as handled. A test reads the field's code and
// holds this table to it both ways.
inline constexpr std::array<std::int32_t, 15> KINDS_ASKED{
    kind::CHARACTER, kind::TALK,       kind::AREA,           kind::ARRIVAL,      kind::EVERY_FRAME,
    kind::EVENT_END, kind::BATTLE_WON, kind::BATTLE_LOST,    kind::DOORWAY,      kind::TRICK,
    kind::AREAS,     kind::ITEM_GIVEN, kind::EXAMINE_OBJECT, kind::TREASURE_MAP, kind::MAP_LOADED};

// A condition code that `holds` tests; fixed when its answer reads neither
// the context nor the progress.
struct ConditionCode {
  std::int32_t code;
  bool fixed;
};
// Every condition code that `holds` knows, ascending; the others hold.
std::span<const ConditionCode> condition_codes();
// Every action code that `Triggers::run` carries out, ascending; the others
// do nothing.
std::span<const std::int32_t> action_codes();

// Whether a find only asks (to know whether a character has something to say)
// or chooses the record that will run.
enum class Ask : std::uint8_t { Query, Run };

struct Triggers {
  std::vector<Record> records;

  // The records of an area: "triggerF.bin" for every area starting with F,
  // "trigger<area>.bin" otherwise; nothing when the file is missing or bad.
  static Triggers load(const Assets& assets, std::string_view area);
  // The records of a parsed table.
  static Triggers from_table(const formats::CfgBin& table);

  // The first record of that kind, of ctx.map and the current stage, whose
  // operations all hold. When asked to run, the quest news that the chosen
  // record tests are taken (cleared).
  const Record* find(std::int32_t kind, const Context& ctx, Progress& progress, Ask ask = Ask::Run) const;
  // Carries out a record's actions on the progress; what the field must do.
  // With LUMO_DEBUG_STORY set, the record's line (`trigger_trace`) goes to
  // the error output first.
  static std::vector<Action> run(const Record& record, Progress& progress);
};

// The story trace of a record that runs: "déclencheur (type {kind}) : " and
// its operations as (code, argument) pairs, "[(119, 10), (0, 5)]".
std::string trigger_trace(const Record& record);
// The file name of an area's trigger table.
std::string trigger_file(std::string_view area);
// How many extra values follow an operation of that code.
std::size_t extra_count(std::int64_t code);
// The record of one table entry's values; none when the header is malformed.
std::optional<Record> parse_record(std::span<const formats::cfgbin::Value> values);
// The operation words of a list of values, from its first value.
std::vector<Op> parse_ops(std::span<const formats::cfgbin::Value> values);

// Whether one operation holds (actions and unknown codes hold).
bool holds(const Op& op, const Context& ctx, const Progress& progress);
// The session test of a condition argument.
bool session_test(std::int64_t a, SessionRole role);
// The quest test of the composite conditions.
bool quest(const Progress& progress, std::int32_t q, std::int64_t s);

}  // namespace lumo::scene
