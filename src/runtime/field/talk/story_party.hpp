// What the story's actions do to the party: the fallen brought back, the
// party healed, a member's pieces taken off into the bag, treasure maps and
// guests received, the figures of the first clear and the floors of the
// royal lift. The party's tables and the field's other parts (the roaming
// foes, the menu) are reached through `StoryHost`, which the field scene
// holds; tests put a fake in its place.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "runtime/field/field_state.hpp"
#include "runtime/field/talk/talk.hpp"
#include "runtime/grotto/treasure_map.hpp"
#include "runtime/party/menu/accolade_rules.hpp"
#include "runtime/party/menu/titles.hpp"

namespace lumo::field {

class Field;

// A member's health as its battle profile has it.
struct Vitals {
  std::int32_t hp = 0;
  std::int32_t max_hp = 0;
  std::int32_t mp = 0;
  std::int32_t max_mp = 0;
  friend bool operator==(const Vitals&, const Vitals&) = default;
};

class StoryHost {
 public:
  virtual ~StoryHost() = default;
  // Member `who` (0 the hero, k companion k) as its battle profile has it.
  virtual Vitals vitals(const Field& field, std::size_t who) = 0;
  // The best level of the party, which a story condition reads.
  virtual std::int32_t best_level(const Field& field) = 0;
  // Gives `n` of `item` to the hero (his free item slots for an item that
  // lives there, else the bag); gives back how many found no place.
  virtual std::uint32_t give(Saved& saved, std::uint32_t item, std::uint32_t n) = 0;
  // Takes the piece worn in `category` off `look`: its id, none when the
  // category was empty.
  virtual std::optional<std::uint32_t> unequip(Appearance& look, std::uint32_t category) = 0;
  // The party's title facts, which the first clear is measured from.
  virtual party::TitleFacts facts(Field& field) = 0;
  // The member that guest preset `n` builds; none without its record.
  virtual std::optional<party::Member> guest(const Field& field, std::int32_t n) = 0;
  // The number of the last battle started; none before any.
  virtual std::optional<std::int32_t> last_battle() const = 0;
  // The roaming foes present vanish.
  virtual void clear_roamers() = 0;
  // The bag window that hands an item over opens.
  virtual void open_giving(Field& field) = 0;
};

// The most characters the party and the rest house's list hold together.
inline constexpr std::size_t MOST_CHARACTERS = 15;
// The most guests the story counts.
inline constexpr std::uint32_t MOST_GUESTS = 4;
// The equipment categories a piece can be taken off from.
inline constexpr std::uint32_t STRIP_CATEGORIES = 8;
// The royal guests are bits 1 to 23 of the progress's record.
inline constexpr std::uint32_t ROYAL_GUESTS = 0xFFFFFE;
inline constexpr std::uint32_t LAST_ROYAL = 23;
// Locations a treasure map can name.
inline constexpr std::int32_t LAST_LOCATION = 150;

// Brings back those of the hero and the companions who are down: at full
// health (mode 0), half of it (mode 1) or 1 (any other mode), at least 1;
// their magic as their profile has it.
void revive_party(Field& field, StoryHost& host, std::int32_t mode);

// Heals the hero, and with `all` every companion: `revive` lifts the fallen
// to 1 first, `cure` takes poison away; health and magic each rise by at
// most `amount`, never past their maximum. A member still down is left as it is.
void restore_party(Field& field, StoryHost& host, bool revive, bool cure, std::int32_t amount, bool all);

// Member `member` (0 the hero, k companion k) takes off the pieces of the
// eight categories, in order, into the bag. A piece for which the bag has no
// room stays worn, so that nothing is lost. True when the hero's look changed.
bool strip_member(Saved& saved, StoryHost& host, std::int32_t member);

// The treasure map the story gives: a grotto map rolled from quality `a`
// and seed `b`, or (kind 2) a legendary boss map of boss `a` at level `b`;
// `location` from 1 to 150 replaces the drawn one. `draw` is the next value
// of the field's treasure generator; `level` the party's best.
grotto::TreasureMap story_map(std::int32_t kind, std::int32_t a, std::int32_t b, std::int32_t location,
                              std::uint64_t draw, std::int32_t level, const Saved& saved);

// The figures of the first clear, from the party's records and title facts.
party::ClearFigures clear_figures(const Saved& saved, const party::TitleFacts& facts);

// The royal lift's floors: 0, then each royal guest's bit, in order; none
// without a royal guest.
std::vector<std::int32_t> lift_floors(std::uint32_t royal_guests);

// The first treasure map the story gave is announced when no window is
// open: it joins the player's list with its line; while the list is full the
// line asks whether to let it go, and the window holds it. `Listed` when the
// map joined the list without a line to show (the text is missing): its
// TREASURE_MAP records are then due at once, as when its window closes.
enum class GiftNotice : std::uint8_t { None, Shown, Listed };
GiftNotice announce_map_gift(Field& field, Talk& talk);
// The gift's window closed with `answer` (0 the first choice). A map held
// because the list was full is let go on 0; another answer puts it back at
// the head of the gifts and asks for the menu's map list, where the player
// makes room. Otherwise the story's TREASURE_MAP records run.
void map_gift_closed(Field& field, TalkHost& host, std::optional<grotto::TreasureMap> held, std::int32_t answer);

// Guest `n` joins the rest house's list. False, and nothing changes, when the
// party and the list hold 15 already or the preset has no record.
bool receive_guest(Field& field, StoryHost& host, std::int32_t n, bool trace);

}  // namespace lumo::field
