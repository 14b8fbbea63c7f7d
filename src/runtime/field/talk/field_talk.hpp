// The talk as the running field carries it out: the field's characters,
// lines, trigger records and quest givers behind the talk's host, the town
// counters that a line opens, and the frame of the message window.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "runtime/assets.hpp"
#include "runtime/field/game/landing.hpp"
#include "runtime/field/game/test_vars.hpp"
#include "runtime/field/online/portal.hpp"
#include "runtime/field/talk/balloons.hpp"
#include "runtime/field/talk/dialogue.hpp"
#include "runtime/field/talk/talk.hpp"
#include "runtime/net/canvass.hpp"
#include "runtime/party/town/bank.hpp"
#include "runtime/party/town/inn.hpp"
#include "runtime/party/town/recruiter.hpp"
#include "runtime/save/save.hpp"
#include "runtime/scene/givers.hpp"
#include "runtime/scene/triggers.hpp"
#include "runtime/town/abbey.hpp"
#include "runtime/town/alchemy.hpp"
#include "runtime/town/church.hpp"
#include "runtime/town/medals.hpp"
#include "runtime/town/receptionist.hpp"
#include "runtime/town/shop.hpp"
#include "runtime/town/vpc.hpp"

namespace lumo::input {
class Input;
}

namespace lumo::field {

class Field;
class StoryHost;

// What the recruiting bar needs to run: the party tables and the creation
// screens; without them an opened bar closes at once. The church and the
// shop read the same tables.
struct RecruiterKit {
  const party::PartyTables* tables = nullptr;
  party::CreationFactory create;
};

// The inn's direct fanfare, and the night's black screen that follows a
// paid stay (180 frames of 0.017 s).
inline constexpr std::uint32_t INN_JINGLE = 55;
inline constexpr float SLEEP = 180.0F * 0.017F;

// Who pays at the inn: the hero and every companion standing (HP not 0).
std::uint32_t inn_heads(const std::vector<party::Member>& party);

// The counters a line or a story action opened. Each runs here with its
// effects applied; a line that asks for a service the field does not run is
// said in the window, and its request is kept until the next frame.
struct Desk {
  std::optional<party::inn::Inn> inn;
  // The seconds of the inn's night so far; none when no night runs. The inn
  // waits and shows no window meanwhile.
  std::optional<float> sleep;
  std::optional<party::bank::Bank> bank;
  std::optional<party::Recruiter> recruiter;
  std::optional<town::church::Church> church;
  std::optional<town::shop::Shop> shop;
  std::optional<town::medals::Medals> medals;
  std::optional<town::abbey::Abbey> abbey;
  std::optional<town::alchemy::Alchemy> alchemy;
  std::optional<town::vpc::Vpc> vpc;
  std::optional<town::receptionist::Receptionist> receptionist;
  // The portal counter, and the story's or the menu's request to open it; the
  // field runs it on its online session (field/portal.hpp), not here.
  std::optional<PortalDesk> portal;
  bool portal_asked = false;
  // The portal counter closed this frame, before the counters' frame.
  bool portal_closed = false;
  // A counter asked for by a line that needs the party tables (a shop, the
  // abbey, the alchemy pot): it opens at the next counter frame, which has
  // them; without them (or a shop's stock) the line is said instead.
  std::optional<ServiceRequest> asked;
  // The medal exchange and the mail-order shop that a story action asked
  // for, opened the same way.
  bool medals_asked = false;
  bool vpc_asked = false;
  // The canvassing the receptionist started; the next frame answers it.
  bool canvassing = false;
  // The tag-mode exchange under way; the receptionist's frames wait for it.
  std::optional<net::CanvassJob> canvass_job;
  // After guests came in, canvassing stays closed until the hero leaves the rest house.
  bool canvass_closed = false;
  // A room of online play is open (the keeper speaks of it).
  bool online_open = false;
  // The keeper's offer to make a visiting card was taken: the card editor opens over the menu.
  bool card_editor_asked = false;
  // The failed journal write of this church visit, said once the church closes.
  std::optional<std::string> journal_error;
  std::vector<ServiceRequest> waiting;
  bool open() const {
    return inn || bank || recruiter || church || shop || medals || abbey || alchemy || vpc || receptionist || asked ||
           medals_asked || vpc_asked || portal || portal_asked;
  }
};

// The system clock in whole seconds since 1970 (0 before).
std::int64_t system_seconds();

// Where the confession writes the journal; tests put a fake in its place.
using JournalWriter = std::function<core::Result<void>(const save::SaveData&)>;

struct FieldTalk {
  Talk talk;
  Desk desk;
  scene::Triggers triggers;
  std::uint32_t triggers_for = std::numeric_limits<std::uint32_t>::max();
  std::optional<scene::Givers> givers;
  // Actions of the trigger records that the field does not carry out yet.
  std::vector<scene::Action> unapplied;
  // The realm guide's question open in the window (its state), and whether
  // the guide asks it at the next arrival.
  std::optional<std::uint32_t> realm_asked;
  bool realm_talk = false;
  // The ship's landing question open in the window: where a yes lands.
  std::optional<sailing::LandingAsked> ship_asked;
  // The field time of the frame, in seconds.
  double time = 0.0;
  JournalWriter write_journal = [](const save::SaveData& d) { return save::write(d); };
  // The system clock in seconds since 1970, which the mail-order shop's
  // stock follows; tests set their own.
  std::function<std::int64_t()> now = system_seconds;
  // Tag mode's sockets; without them canvassing finds nobody and writes nothing.
  std::shared_ptr<net::TagNet> tag;
  // The tag-mode folder ("envoi", "recus"): beside the journals unless a test sets its own.
  std::function<std::filesystem::path()> tag_folder = [] { return save::rencontre_dir(); };
  // The best level of the party (a story condition reads it), counted each
  // talk frame and again whenever a counter changed the party; none until
  // the party tables were at hand.
  std::optional<std::int32_t> best_level;
  // What the story's actions reach of the party's tables and the field's
  // other parts; without it the actions that need them wait in `unapplied`.
  std::shared_ptr<StoryHost> story_host;
  // LUMO_DEBUG_STORY: the story's express desks and guests are traced.
  bool trace_story = false;
  // The camera's shake the story asked for where the camera was not at hand.
  std::optional<bool> shake_asked;
  // The party's tables of the last talk frame, which the story's questions
  // read (best level, vocations mastered, curses, charms); none without them.
  const party::PartyTables* tables = nullptr;
  // LUMO_EXPRESS: the stop the express desk picks by itself.
  std::optional<std::int32_t> express_pick;
};

// LUMO_DEBUG_NPC and LUMO_AUTO.
FieldTalk start_talk(const EnvLookup& env);

// What a talk frame reads of the input.
struct TalkInput {
  DialogueKeys keys;
  const input::Input* input = nullptr;  // for the counters; none in headless runs
};

// One frame of the open window or counter, with its cues and beep; false
// when neither is open (free exploration goes on). The characters' talk
// state follows the cast first.
bool talk_frame(FieldTalk& t, Field& field, const Assets& assets, const TalkInput& in, float dt, double time,
                const RecruiterKit* kit = nullptr);
// A treasure map the story gave is announced and listed (see
// `announce_map_gift`); a map listed without a line runs its TREASURE_MAP
// records at once. True when a gift took the frame.
bool map_gift_frame(FieldTalk& t, Field& field);
// Free exploration's part: the talk hint, and whether the talk ended.
void talk_hint_frame(FieldTalk& t, Field& field, const Assets& assets);
// Character `index` of the cast says its line for `label`, as in a talk.
void field_say(FieldTalk& t, Field& field, std::size_t index, std::int32_t label);
// The ship pushed against a shore that lets it land: the window asks
// "Débarquer ?" (text 58 of the standard texts) and a yes lands the party.
void ask_landing(FieldTalk& t, Field& field, std::int32_t shore_map, std::uint32_t kind);
// A yes to the landing question: the change to the landing's map, whose
// arrival ties the ship and puts the party ashore; nothing without its code.
void land_party(Field& field, const sailing::LandingAsked& asked);
// Talks to character `index` of the cast as Confirm would, with this label.
void field_talk_to(FieldTalk& t, Field& field, std::size_t index, std::int32_t label);
// Confirm with nothing nearer: talk to the target, else board the ship, else
// read the shelf in front.
void talk_confirm(FieldTalk& t, Field& field, const Assets& assets);
// Whether a character stands in front of the hero, within talk reach.
bool someone_in_front(const FieldTalk& t, const Field& field);
// The view the screen draws: a counter's text, else the window's.
std::optional<DialogueView> field_dialogue_view(const FieldTalk& t);
// The choice list the open counter shows, in the same order of precedence;
// none while it shows text.
std::optional<party::CounterMenu> field_counter_menu(const FieldTalk& t);

// What the balloons read of the running field this frame; `world()` borrows
// from this record and from the field, valid until either changes.
struct BalloonScene {
  std::vector<balloon::Pot> pots;
  std::vector<balloon::Chest> chests;
  std::vector<balloon::DoorSpot> doors;
  std::vector<Vec3> sparkles;
  balloon::World base;
  balloon::World world() const;
};
BalloonScene balloon_scene(const FieldTalk& t, const Field& field, double time);

}  // namespace lumo::field
