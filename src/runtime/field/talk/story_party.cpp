/*
 * Applies story effects to the party: health and poison are written into the save, worn pieces
 * move to the bag, and treasure maps and guests are received. Current and maximum health are read
 * through `StoryHost`, while results go to the save through `stored`. A map gift passes through
 * two calls: `announce_map_gift` takes it off the queue and opens a window, then `map_gift_closed`
 * acts on the answer. Between the two, `map_gift_asked` marks the pending window and keeps a
 * second gift from being announced.
 */
#include "runtime/field/talk/story_party.hpp"

#include <algorithm>
#include <map>

#include <fmt/format.h>

#include "config/language.hpp"
#include "runtime/battle/data/data.hpp"
#include "runtime/field/game/field.hpp"
#include "runtime/field/talk/shelves.hpp"
#include "runtime/grotto/map_pages.hpp"
#include "runtime/party/gear/inventory.hpp"

namespace lumo::field {
namespace {

// Member `who`'s stored health: the hero's in `Saved`, else the companion's.
struct Stored {
  std::optional<std::int32_t>* hp = nullptr;
  std::optional<std::int32_t>* mp = nullptr;
  bool* poisoned = nullptr;
};

// The pointers lead into the save itself, so they must not be kept across a change of the party
// list. With two companions, `who` 2 gives the second one and 3 gives none.
std::optional<Stored> stored(Saved& s, std::size_t who) {
  if (who == 0) return Stored{&s.hp, &s.mp, &s.hero_poisoned};
  if (who > s.party.size()) return std::nullopt;
  party::Member& m = s.party[who - 1];
  return Stored{&m.hp, &m.mp, &m.poisoned};
}

std::int32_t clamp_i32(std::int64_t v) {
  return static_cast<std::int32_t>(
      std::clamp<std::int64_t>(v, std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max()));
}

// `value` raised by at most `amount`, never past `most`, never lowered.
std::int32_t raised(std::int32_t value, std::int32_t amount, std::int32_t most) {
  // Worked in 64 bits so that the difference cannot overflow. From 90 with amount 30 and most 100
  // the gain is 10; from 120 the difference is -20, so the gain is 0 and the value stays 120.
  const std::int64_t gain = std::max<std::int64_t>(0, std::min<std::int64_t>(amount, std::int64_t{most} - value));
  return clamp_i32(std::int64_t{value} + gain);
}

}  // namespace

void revive_party(Field& f, StoryHost& host, std::int32_t mode) {
  Saved& s = f.saved();
  for (std::size_t who = 0; who <= s.party.size(); ++who) {
    const Vitals v = host.vitals(f, who);
    // Members still standing are skipped, so their health and magic stay untouched.
    if (v.hp >= 1) continue;
    // Halving rounds down: a maximum of 35 gives 17, and a maximum of 1 gives 0, which the floor
    // of 1 below corrects.
    const std::int32_t hp = mode == 0 ? v.max_hp : mode == 1 ? v.max_hp / 2 : 1;
    // The loop stops at the party's size, the last index `stored` accepts, so a slot is always
    // found.
    const auto slot = stored(s, who);
    *slot->hp = std::max(hp, 1);
    *slot->mp = v.mp;
  }
}

void restore_party(Field& f, StoryHost& host, bool revive, bool cure, std::int32_t amount, bool all) {
  Saved& s = f.saved();
  const std::size_t last = all ? s.party.size() : 0;
  for (std::size_t who = 0; who <= last; ++who) {
    const Vitals v = host.vitals(f, who);
    // The amount is added on top of the 1 that reviving gives: a fallen member with amount 30 and
    // maximum 100 ends at 31.
    const std::int32_t hp = revive ? std::max(v.hp, 1) : v.hp;
    // Without `revive` a fallen member is passed over entirely, so `cure` does not clear its
    // poison either.
    if (hp <= 0) continue;
    const auto slot = stored(s, who);
    if (cure) *slot->poisoned = false;
    *slot->hp = raised(hp, amount, v.max_hp);
    *slot->mp = raised(v.mp, amount, v.max_mp);
  }
}

// Looks are changed in place, but the bag is worked on as a copy and written back once after the
// last category.
bool strip_member(Saved& s, StoryHost& host, std::int32_t member) {
  if (member < 0) return false;
  const auto who = static_cast<std::size_t>(member);
  if (who > s.party.size()) return false;
  Appearance& look = who == 0 ? s.look : s.party[who - 1].look;
  party::Bag bag = party::Bag::from_pairs(s.bag);
  bool changed = false;
  for (std::uint32_t c = 0; c < STRIP_CATEGORIES; ++c) {
    // `unequip` alters the look before the bag is known to have room, so the whole look is kept
    // for putting back.
    Appearance before = look;
    const auto piece = host.unequip(look, c);
    if (!piece) continue;
    if (bag.put(*piece, 1) != 0) {
      // The bag holds 99 of it already: the piece stays where it was.
      look = std::move(before);
      continue;
    }
    changed = true;
  }
  s.bag = bag.pairs();
  // A companion's pieces do move to the bag, yet the result is true just for the hero.
  return changed && who == 0;
}

grotto::TreasureMap story_map(std::int32_t kind, std::int32_t a, std::int32_t b, std::int32_t location,
                              std::uint64_t draw, std::int32_t level, const Saved& s) {
  // The remainder brings the 64-bit draw into 0 to 0x7FFFFFFE, the starting state of this map's
  // own generator.
  grotto::GenState gen{.state = static_cast<std::uint32_t>(draw % 0x7FFF'FFFFU), .draws = 0};
  const auto lv = static_cast<std::uint32_t>(std::max(level, 1));
  std::uint32_t revocations = 0;
  // The highest count of any single vocation is used, not the sum: counts 2, 5 and 1 give 5, and
  // no entries give 0.
  for (const auto& [vocation, n] : s.hero_revocations) revocations = std::max<std::uint32_t>(revocations, n);
  grotto::TreasureMap map;
  if (kind == 2) {
    map = grotto::TreasureMap::legendary(static_cast<std::uint32_t>(std::max(a, 0)),
                                         static_cast<std::uint32_t>(std::max(b, 0)), lv, revocations, gen);
  } else {
    // Clamping comes before the narrowing casts, which would otherwise wrap: a quality of 300
    // becomes 255 and not 44.
    map = grotto::TreasureMap::roll(static_cast<std::uint8_t>(std::clamp(a, 0, 255)),
                                    static_cast<std::uint16_t>(std::clamp(b, 0, 65535)), 0, lv, revocations, gen);
  }
  // Any other value, 0 included, keeps the location the generator drew.
  if (location >= 1 && location <= LAST_LOCATION) map.location = static_cast<std::uint8_t>(location);
  return map;
}

// Combines counters kept in the save with the computed title facts. Gold in hand is widened to 64
// bits before the banked gold is added, so the sum does not wrap at 32 bits.
party::ClearFigures clear_figures(const Saved& s, const party::TitleFacts& facts) {
  const party::Records& r = s.accolades.records;
  return {.play_seconds = s.playtime,
          .victories = r.victories,
          .monsters = static_cast<std::uint32_t>(facts.monsters.size()),
          .recipes = facts.recipes,
          .alchemies = facts.alchemies,
          .items_pct = facts.items_pct,
          .wardrobe_pct = facts.wardrobe_pct,
          .titles = s.accolades.earned.size(),
          .grottos = r.grottos,
          .quests = facts.quests,
          .hero_max_hp = facts.hero_max_hp,
          .wipeouts = r.wipeouts,
          .gold = std::uint64_t{s.gold} + s.banked};
}

std::vector<std::int32_t> lift_floors(std::uint32_t royal_guests) {
  std::vector<std::int32_t> floors;
  // Bit 0 and the bits above 23 do not count as guests, so a record with just those gives no
  // floors, not even floor 0. Bits 1 and 3 give 0, 1, 3.
  if ((royal_guests & ROYAL_GUESTS) == 0) return floors;
  floors.push_back(0);
  for (std::uint32_t bit = 1; bit <= LAST_ROYAL; ++bit)
    if ((royal_guests >> bit & 1U) != 0) floors.push_back(static_cast<std::int32_t>(bit));
  return floors;
}

namespace {

// Line `n` of the standard texts with every `key` replaced by `name`; empty
// when the line is missing.
std::string named_line(const std::map<std::uint32_t, std::string>& texts, std::uint32_t n, std::string_view key,
                       const std::string& name) {
  std::string line = texts.contains(n) ? texts.at(n) : std::string{};
  // The search resumes behind the inserted name, so a name that itself contains the key cannot
  // cause an endless loop.
  for (auto at = line.find(key); at != std::string::npos; at = line.find(key, at + name.size()))
    line.replace(at, key.size(), name);
  return line;
}

}  // namespace

GiftNotice announce_map_gift(Field& f, Talk& talk) {
  constexpr std::uint32_t GIFT_LINE = 64;
  constexpr std::uint32_t FULL_LINE = 65;
  grotto::MapList& list = f.saved().treasure_maps;
  if (f.map_gifts.empty() || talk.dialogue || f.map_gift_asked) return GiftNotice::None;
  // From here the map is out of the queue, so each path below must hand it on: to the list, to the
  // pending question or back to the queue.
  grotto::TreasureMap map = std::move(f.map_gifts.front());
  f.map_gifts.erase(f.map_gifts.begin());
  const auto lang = config::current_language();
  const auto code = lang < config::ALL_LANGS.size() ? config::lang_code(config::ALL_LANGS[lang]) : "fr";
  // The name is made now because the map is moved away further down.
  const std::string name = grotto::treasure_map_name(grotto::map_texts(f.assets(), nullptr, code), map);
  const auto texts = battle::data::numbered_texts(f.assets(), STANDARD_TEXTS);
  const std::string line = named_line(texts, GIFT_LINE, "<str_2>", name);
  if (list.maps.size() < grotto::MAX_MAPS) {
    list.add(std::move(map));
    if (!line.empty()) open_line(talk, line, f.saved().hero_name);
    if (!talk.dialogue) return GiftNotice::Listed;
    // Marks the window as the gift's without handing it the map, which is already in the list.
    f.map_gift_asked.emplace();
    return GiftNotice::Shown;
  }
  // The list is full: the question always ends on a yes or no, even when a
  // translation dropped it, so that the window can be answered.
  std::string question = named_line(texts, FULL_LINE, "<str_1>", name);
  if (question.empty()) question = fmt::format("La liste des cartes est pleine. Laisser {} ?", name);
  // Anything from the first tag on is cut before one tag is appended, so the question never
  // carries two.
  if (const auto at = question.find("<YESNO>"); at != std::string::npos) question.resize(at);
  question += "<YESNO>";
  open_line(talk, line.empty() ? question : fmt::format("{}<PAGE>{}", line, question), f.saved().hero_name);
  // If no window opened, the map returns to the head of the queue and keeps its turn.
  if (talk.dialogue)
    f.map_gift_asked = std::move(map);
  else
    f.map_gifts.insert(f.map_gifts.begin(), std::move(map));
  return GiftNotice::Shown;
}

void map_gift_closed(Field& f, TalkHost& host, std::optional<grotto::TreasureMap> held, std::int32_t answer) {
  // The early return keeps the TREASURE_MAP records from running for a map not yet received. On
  // answer 0 the held map is dropped and the records run all the same.
  if (held && answer != 0) {
    f.map_gifts.insert(f.map_gifts.begin(), std::move(*held));
    f.map_list_asked = true;
    return;
  }
  host.apply(host.run_kind(scene::kind::TREASURE_MAP, host.context(-1, 0)));
}

bool receive_guest(Field& f, StoryHost& host, std::int32_t n, bool trace) {
  Saved& s = f.saved();
  // `party` holds companions without the hero, so 3 companions and 12 on the list already refuse a
  // guest.
  if (s.party.size() + s.roster.size() >= MOST_CHARACTERS) return false;
  auto member = host.guest(f, n);
  if (!member) return false;
  if (trace) fmt::print(stderr, "invité {} : {} rejoint la liste de Tulipe\n", n, member->name);
  s.roster.push_back(std::move(*member));
  std::uint32_t& guests = f.progress().guests;
  // The count stops at 4 while guests can still join: 3 becomes 4, 4 stays, and a larger stored
  // value is brought down to 4.
  guests = std::min(guests + (guests < MOST_GUESTS ? 1U : 0U), MOST_GUESTS);
  return true;
}

}  // namespace lumo::field
