// Talking on the field: whom Confirm addresses (a talk box the hero stands in,
// else the drawn character he faces), the quest offer and the character's
// trigger records, then its line: a service tag in the line opens that town
// service, any other line opens the message window, whose closing asks the
// TALK trigger records. The field implements `TalkHost`, so the talk runs on
// narrow views of the field and on fakes in tests.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/field/talk/dialogue.hpp"
#include "runtime/field/talk/shelves.hpp"
#include "runtime/map/placement.hpp"
#include "runtime/scene/givers.hpp"
#include "runtime/scene/triggers.hpp"

namespace lumo::field {

using map::Vec3;
using map::npc::Placement;

// Bubble 4 offers nothing: the character cannot be talked to.
inline constexpr std::uint32_t SILENT_BUBBLE = 4;
inline constexpr float BOX_SCORE = 2.0F;
inline constexpr float FACE_REACH = 1.5F;
inline constexpr float FACE_DISTANCE = 1.75F;
inline constexpr std::uint8_t TALKS_MAX = 15;
inline constexpr std::uint32_t ALCHEMY_BGM = 8;

struct TalkTarget {
  std::size_t index = 0;
  std::int32_t label = 0;
  float score = 0.0F;
  bool operator==(const TalkTarget&) const = default;
};

// A character's talk label and score for the hero at `p` facing `facing`:
// a talk box the hero stands in gives its label at score 2; else a drawn
// character within 1.5 in x and z and closer than 1.75 that the hero faces
// gives label 0 at the cosine of the angle. None when the character is
// silent (bubble 4) or out of reach.
std::optional<std::pair<std::int32_t, float>> talk_label(const Placement& npc, std::optional<std::uint32_t> bubble,
                                                         Vec3 p, float facing);

// The balloon kinds that scenes gave characters, by placement id.
using Bubbles = std::map<std::int32_t, std::uint32_t>;

// A character's balloon kind: the one a scene gave it, else its walk record's.
std::optional<std::uint32_t> bubble_of(const Placement& npc, const Bubbles& bubbles);

// The best character to talk to; the later one wins a tie.
std::optional<TalkTarget> talk_target(std::span<const Placement> npcs, const Bubbles& bubbles, Vec3 p, float facing);

// A talk counter pair of one character.
struct TalkCounts {
  std::uint8_t area = 0;
  std::uint8_t map = 0;
  bool operator==(const TalkCounts&) const = default;
};

struct TalkHint {
  std::size_t index = 0;
  std::int32_t id = 0;
  std::int32_t label = 0;
  bool speaks = false;
  bool operator==(const TalkHint&) const = default;
};

// The character being talked to. The index is checked against the id before
// each use: the cast may be rebuilt during a talk (the inn's night), and a
// stale index would turn the wrong character or read past the list.
struct Talking {
  std::size_t index = 0;
  std::int32_t id = 0;
};

// The field's talk records.
struct Talk {
  std::optional<Dialogue> dialogue;
  std::optional<TalkHint> hint;
  std::optional<Talking> talking;
  // Facings that characters turned to for the hero, by placement id; a
  // character without one stands at its placement facing.
  std::map<std::int32_t, float> turned;
  std::map<std::int32_t, TalkCounts> counts;
  Bubbles bubbles;
  CuesFired cues;
  Beep beep;
  bool debug_npc = false;  // LUMO_DEBUG_NPC
  // LUMO_AUTO: windows advance by themselves, and so do the counters whose
  // test hook it is (the inn, the recruitment bar, the church, the shops,
  // the mail-order shop, the receptionist and the portal); the bank, the
  // medal exchange, the abbey and the pot wait for the player's keys.
  bool auto_talk = false;
};

// The talking character's index in `npcs`, found again by its id when the
// list changed; the talk is dropped when the character left.
std::optional<std::size_t> talking_index(Talk& talk, std::span<const Placement> npcs);
// Ends the talk: the character turns back to its placement facing.
void end_talking(Talk& talk);

// The town services a line can open.
enum class Service : std::uint8_t { Shop, Church, Recruiter, Receptionist, Abbey, Alchemy, Bank, Inn };

// One opening asked of the field's counters. `number` is the tag's number as
// written (the shop number, the church or inn number from 1); `greeting` the
// line before the tag where the service greets with it.
struct ServiceRequest {
  Service service = Service::Shop;
  std::uint32_t number = 0;
  std::string greeting;
  // The alchemy pot's seed (`alchemy_seed`); 0 for the other services.
  std::uint64_t seed = 0;
  bool operator==(const ServiceRequest&) const = default;
};

// The tag's number: the text after "=" up to ">" or the end, an unsigned
// 32-bit decimal with an optional leading "+"; none for anything else.
std::optional<std::uint32_t> tag_number(std::string_view digits);
// The service requests of a line's tags, in the order they are tried; tags
// whose number is missing or 0 (church, inn) are left out.
std::vector<ServiceRequest> service_requests(std::string_view line);
// The numbered table of church n (from 1) and of inn n.
std::string church_table(std::uint32_t n);
std::string inn_table(std::uint32_t n);
inline constexpr std::string_view BANK_TABLE = "data/bin/menu/str_bank.gp2/str_bank_<LG>.nat";

// The pot's seed: (time × 1000 saturated to u64) xor (the bits of the play
// time shifted right by 7), lowest bit set.
std::uint64_t alchemy_seed(double time, double playtime);

// The church's services: the numbers 0 to 5 whose line exists and is not
// blank once its control tags are cleaned, in increasing order.
std::vector<std::uint32_t> church_services(const std::map<std::uint32_t, std::string>& lines);

// What the talk asks of the field.
class TalkHost {
 public:
  virtual ~TalkHost() = default;
  virtual std::span<const Placement> npcs() const = 0;
  virtual Vec3 hero_position() const = 0;
  virtual std::string_view hero_name() const = 0;
  virtual scene::Progress& progress() = 0;
  // The story context for a character and label.
  virtual scene::Context context(std::int32_t character, std::int32_t label) const = 0;
  // The first matching record of a kind, asked without running it.
  virtual const scene::Record* find(std::int32_t kind, const scene::Context& ctx) = 0;
  // Runs the records of a kind with the context, as the field runs them.
  virtual std::vector<scene::Action> run_kind(std::int32_t kind, const scene::Context& ctx) = 0;
  virtual void apply(std::vector<scene::Action> actions) = 0;
  // The character's scenario line for a label.
  virtual std::optional<std::string> line(const Placement& npc, std::int32_t label, TalkCounts counts) = 0;
  // A guest of the guest rooms speaking from their card; true when handled.
  virtual bool guest_talk(std::size_t index) = 0;
  // Opens a town service; false when it opens nothing (an unknown shop).
  virtual bool open_service(const ServiceRequest& request) = 0;
  // The mail-order shop's replacement of its question line, if any.
  virtual std::optional<std::string> vpc_line(std::string_view line, std::int32_t answer) = 0;
  virtual const scene::Givers* givers() const = 0;
  virtual void sound(scene::Sound s) = 0;
  // The field time and the play time, in seconds, for the pot's seed.
  virtual std::pair<double, double> clocks() const = 0;
};

// The answer (0 yes, 1 no) whose TALK record opens the mail-order shop.
std::optional<std::int32_t> talk_opens_vpc(TalkHost& host, const scene::Context& ctx);
// Whether the hero at `hero` stands strictly inside one of the talk boxes of
// the first placed character numbered `character`; none without one.
std::optional<bool> in_talk_box(std::span<const Placement> npcs, std::int32_t character, Vec3 hero);

// The character says its line (index into the host's characters).
void say(Talk& talk, TalkHost& host, std::size_t index, std::int32_t label);
// Talk to a character: quest offer, CHARACTER records, then the line unless a
// scene started.
void talk_to(Talk& talk, TalkHost& host, std::size_t index, std::int32_t label);
// The hint of what Confirm would do; `target` is this frame's talk target.
void update_talk_hint(Talk& talk, TalkHost& host, const std::optional<TalkTarget>& target);

// The follow-ups of a closed window: its TALK records with its answer.
void close_followups(TalkHost& host, const Dialogue& closed);

// Opens a window on a text without follow-up, replacing any.
void open_line(Talk& talk, std::string_view text, std::string_view hero);

}  // namespace lumo::field

namespace lumo::field {

// An evacuation queued by a menu command: to the map's code, at a place.
struct Evacuation {
  std::string code;
  Vec3 position{0.0F};
  float facing = 0.0F;
  bool operator==(const Evacuation&) const = default;
};
// Leaves by the evacuation effect after a line: none, and nothing changes,
// when the map has no code; else the window opens on the line.
std::optional<Evacuation> evacuate(Talk& talk, std::optional<std::string> code, Vec3 position, float facing,
                                   std::string_view line, std::string_view hero);

}  // namespace lumo::field
