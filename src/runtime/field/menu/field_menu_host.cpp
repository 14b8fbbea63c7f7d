/*
 * Stands between the field and its menu: it turns the saved game into the data the menu shows,
 * carries out the commands the menu sends back, and runs the menu frame by frame. `update_menu`
 * opens the menu or hands the input to whichever screen is on top, passes a resulting command to
 * `menu_command`, then rebuilds the data with `menu_data`, because the menu shows a snapshot and
 * not the live field. Commands change `Saved` directly and answer with a line for the note, or
 * with nothing. Sounds go out through the field's outbox, and departures through `field.travel`,
 * whose `close_menu` flag is read right after the command. Titles earned along the way gather in
 * the host's `title_news` and wait there until no menu or dialogue is in the way.
 */
#include "runtime/field/menu/field_menu_host.hpp"

#include <algorithm>
#include <bit>
#include <cctype>
#include <limits>
#include <tuple>

#include <fmt/format.h>

#include "config/language.hpp"
#include "config/tr.hpp"
#include "core/checked.hpp"
#include "formats/cfgbin.hpp"
#include "runtime/app/screen_state.hpp"
#include "runtime/battle/data/data.hpp"
#include "runtime/battle/data/grammar.hpp"
#include "runtime/battle/state/quests.hpp"
#include "runtime/field/encounter/encounters.hpp"
#include "runtime/field/game/give_take.hpp"
#include "runtime/field/game/map_list.hpp"
#include "runtime/field/game/travel.hpp"
#include "runtime/field/grotto/field_grotto.hpp"
#include "runtime/field/talk/dialogue.hpp"
#include "runtime/field/talk/field_abilities.hpp"
#include "runtime/field/talk/guest_card.hpp"
#include "runtime/field/talk/party_goods.hpp"
#include "runtime/field/talk/story_actions.hpp"
#include "runtime/map/message.hpp"
#include "runtime/party/gear/equipment.hpp"
#include "runtime/party/gear/inventory.hpp"
#include "runtime/party/gear/stats.hpp"
#include "runtime/party/menu/field_ability.hpp"
#include "runtime/party/text_maps.hpp"
#include "runtime/text/layout.hpp"
#include "runtime/town/almanac.hpp"

namespace lumo::field {
namespace {

using TextMap = std::map<std::uint32_t, std::string>;

constexpr std::string_view STANDARD = "data/bin/strstd.gp2/strstd_<LG>.nat";
constexpr std::string_view MENU_TEXTS = "data/bin/menu/str_tm.gp2/str_tm_<LG>.nat";
constexpr std::string_view ITEM_ABOUT = "data/prm/itemexpl.gp2/itemexpl_<LG>.nat";
constexpr std::string_view ACTION_ABOUT = "data/prm/actexp.gp2/actexp_<LG>.nat";
// The menu's labels of attack, defense and agility.
constexpr std::uint32_t ATTACK_LABEL = 4352;
constexpr std::uint32_t DEFENSE_LABEL = 4353;
constexpr std::uint32_t AGILITY_LABEL = 4354;
// The menu's title of the hero before the fall (vocation 0).
constexpr std::uint32_t HERO_TITLE = 2100;
constexpr std::string_view RECRUIT_TEXTS = "data/bin/menu/bm_lui.gp2/bm_lui_<LG>.bin";
constexpr std::string_view EQUIP_TEXTS = "data/bin/menu/str_eq.gp2/str_eq_<LG>.nat";
constexpr std::string_view ACTION_TEXTS = "data/prm/actmsg.gp2/actmsg_<LG>.nat";
constexpr std::string_view SHOP_LAYOUT = "data/bin/menu/bm_shop.gp2/bm_shop_<LG>.bin";
constexpr std::string_view TITLE_TEXTS = "data/bin/menu/str_tl.gp2/str_tl_<LG>.nat";
constexpr std::string_view SUMMARIES = "data/scenario/str_ol.gp2/str_ol_<LG>.bin";
constexpr std::string_view QUEST_NUMBERS = "data/scenario/questidtbl.bin";
constexpr std::string_view QUEST_TEXTS = "data/scenario/questmsg.gp2/questmsg_<LG>.bin";
// Quest counters above this are shown as this value; the stored counter is not changed.
constexpr std::uint16_t QUEST_COUNTER_MAX = 99;
constexpr std::string_view ITEM_DATA = "data/prm/itemdt.gp2/itemdt_<LG>.nat";
constexpr std::string_view TITLE_NEWS = "data/bin/menu/str_tg.gp2/str_tg_<LG>.nat";
// The story's end, and the flag under which the end title is never judged.
constexpr std::int32_t END_FLAG = 0x796;
constexpr std::int32_t NO_END_TITLE = 0x113B;
// The usable items and the pieces of equipment the discovered percentages count.
constexpr std::uint32_t ITEMS_IN_ALL = 232;
constexpr std::uint32_t PIECES_IN_ALL = 944;
// The flags that teach the attitudes past the sixteen basic ones.
constexpr std::int32_t ATTITUDE_FLAGS = 3074;

// Lines of the menu texts the commands answer with.
namespace line {
constexpr std::uint32_t USE = 9002;
constexpr std::uint32_t NOTHING = 9003;
constexpr std::uint32_t FULL = 9004;
constexpr std::uint32_t USELESS = 9012;
constexpr std::uint32_t RAISED = 9014;
constexpr std::uint32_t CURED = 9017;
constexpr std::uint32_t SEED_DOWN = 31400;
constexpr std::uint32_t SEED_GAIN = 31120;
constexpr std::uint32_t SKILL_SEED = 31131;
constexpr std::uint32_t PASSED = 9051;
constexpr std::uint32_t INTO_BAG = 9057;
constexpr std::uint32_t OUT_OF_BAG = 9066;
constexpr std::uint32_t THROWN = 9062;
constexpr std::uint32_t KEPT = 9064;
constexpr std::uint32_t SORTED = 9105;
constexpr std::uint32_t CASTS = 9005;
constexpr std::uint32_t NO_MP = 9007;
constexpr std::uint32_t CASTER_DOWN = 9010;
constexpr std::uint32_t SPELL_FAILS = 9016;
constexpr std::uint32_t HP_GAINED = 569;
constexpr std::uint32_t MP_GAINED = 571;
constexpr std::uint32_t CURSED_WORN = 11004;
constexpr std::uint32_t CURSED_ON = 11005;
constexpr std::uint32_t UNSEEN_HERE = 30030;
constexpr std::uint32_t UNSEEN_FAILS = 30031;
}  // namespace line

constexpr std::uint32_t WORLD_TREE_LEAF = 22013;
constexpr std::uint32_t SKILL_SEED_ITEM = 22053;
// The stat seeds: the fighter's statistic used as their base and its name's text.
struct SeedRow {
  std::uint32_t item;
  std::int32_t battle::Fighter::*stat;  // none: base 0
  std::uint32_t name;
};
// A row is found by its item number in `use`. The skill seed has no row here, because it feeds the
// skill pool and not a statistic.
constexpr std::array<SeedRow, 9> SEEDS{{
    {22041, nullptr, 31127},
    {22045, &battle::Fighter::max_hp, 31121},
    {22046, &battle::Fighter::max_mp, 31122},
    {22047, &battle::Fighter::attack, 31123},
    {22048, &battle::Fighter::deftness, 31124},
    {22049, &battle::Fighter::agility, 31125},
    {22050, &battle::Fighter::defense, 31126},
    {22051, &battle::Fighter::might, 31128},
    {22052, &battle::Fighter::mending, 31129},
}};
// The kinds of battle actions that cure poison: the antidote herb and the panaceas.
constexpr std::array<std::uint32_t, 3> CURE_KINDS{7, 79, 80};
// Action kinds restoring HP and MP.
constexpr std::uint32_t HEAL_HP_KIND = 2;
constexpr std::uint32_t HEAL_MP_KIND = 26;
// The evacuation spell, handled with the travel commands below.
constexpr std::uint32_t EVAC_SPELL = 205;
// Invisibility: the roaming foes do not see the party for a while.
constexpr std::uint32_t INVISIBILITY_SPELL = 217;
// The casting sound, and the spells cast without it.
constexpr std::uint32_t CAST_SE = 100;
// Only `cast` looks at this list; `zoom_command` plays the casting sound by itself.
constexpr std::array<std::uint32_t, 2> SILENT_SPELLS{207, 210};
// At most this many casts of one HealAll.
constexpr int HEAL_ALL_PASSES = 40;
// The journal's sound, effect 5 of the menu's archive, once it is written.
constexpr std::uint32_t JOURNAL_SE = 5;

// A number the table lacks gives an empty string, so a text that could not be loaded leaves a
// blank line and does not stop the command.
std::string text_of(const TextMap& texts, std::uint32_t n) {
  const auto it = texts.find(n);
  return it == texts.end() ? std::string{} : it->second;
}
std::string cleaned(const TextMap& texts, std::uint32_t n) { return text::clean(text_of(texts, n)); }

// Line feeds become spaces, so that a line fits the menu's note.
std::string spaced(std::string s) {
  std::replace(s.begin(), s.end(), '\n', ' ');
  return s;
}

// An empty part adds no blank: "" and "B" give "B", "A" and "B" give "A B".
std::string joined(std::string a, const std::string& b) {
  if (a.empty()) return b;
  if (b.empty()) return a;
  return a + " " + b;
}

// Member `who`'s record: the hero's parts of `Saved`, else the companion's.
party::Member* companion(Saved& s, std::size_t who) {
  // Members are counted with the hero as 0, so companion 1 is `party[0]`. With three companions, 3
  // gives `party[2]`, while 0 and 4 both give null. The pointer leads into the party's vector and
  // must not be kept across a change of that vector or a reassignment of `Saved`.
  return who >= 1 && who <= s.party.size() ? &s.party[who - 1] : nullptr;
}
const party::Member* companion(const Saved& s, std::size_t who) {
  return who >= 1 && who <= s.party.size() ? &s.party[who - 1] : nullptr;
}
Appearance& look_of(Saved& s, std::size_t who) {
  // A number that belongs to no companion falls back on the hero's look, so the caller has to pass
  // a valid member.
  party::Member* m = companion(s, who);
  return m ? m->look : s.look;
}
const Appearance& look_of(const Saved& s, std::size_t who) {
  const party::Member* m = companion(s, who);
  return m ? m->look : s.look;
}
// Unlike `look_of`, this gives null for a member who does not exist, which lets `transfer` refuse
// before it moves anything.
party::Pocket* pocket_of(Saved& s, std::size_t who) {
  if (who == 0) return &s.pocket;
  party::Member* m = companion(s, who);
  return m ? &m->pocket : nullptr;
}
// 0 stands for a hero who is still skyborn, whatever `hero_vocation` holds. The sheets and the
// title list have a text of their own for that value.
std::uint32_t vocation_of(const Saved& s, std::size_t who) {
  const party::Member* m = companion(s, who);
  if (m) return m->vocation;
  return s.look.skyborn ? 0 : s.hero_vocation;
}

// Both values are written each time, so a caller who changes one must pass the present value of
// the other. A copy of the fighter taken before an earlier write would bring the old value back.
void set_hp_mp(Saved& s, std::size_t who, std::int32_t hp, std::int32_t mp) {
  if (party::Member* m = companion(s, who)) {
    m->hp = hp;
    m->mp = mp;
  } else {
    s.hp = hp;
    s.mp = mp;
  }
}
bool poisoned(const Saved& s, std::size_t who) {
  if (who == 0) return s.hero_poisoned;
  const party::Member* m = companion(s, who);
  return m && m->poisoned;
}
void set_poisoned(Saved& s, std::size_t who, bool on) {
  // The hero's flag lies in `Saved` itself; `companion` gives null for 0, so just one of the two
  // lines acts.
  if (who == 0) s.hero_poisoned = on;
  if (party::Member* m = companion(s, who)) m->poisoned = on;
}

battle::Noun noun_of(const battle::Fighter& f) { return battle::Noun::proper(f.name, f.masculine); }

// What the commands read: the tables and the field.
struct Ctx {
  Field& field;
  const MenuKit& kit;
  // Where the item of the command lies: a member's pocket, or the bag when there is no value.
  std::optional<std::size_t> source;
  TextMap tm;
  TextMap eq;
  TextMap actmsg;

  Saved& saved() { return field.saved(); }
  const Assets& assets() const { return field.assets(); }
  // Built anew from the saved state at each call and returned by value. A fighter fetched before
  // `set_hp_mp` therefore goes on showing the old HP and MP, and a fresh call is needed to see the
  // new ones.
  battle::Fighter fighter(std::size_t who) const { return member_fighter(field, kit.tables, who); }
  battle::Noun item_noun(std::uint32_t id) const { return kit.tables.item(id).value_or(battle::Noun{}); }
  // An item without a record counts as category 8, the one `room_for` and `give` look for in
  // everyday items.
  std::uint32_t category(std::uint32_t id) const {
    const auto r = kit.tables.item_record(id);
    return r ? r->category : 8;
  }
  // Gives 0 to n - 1, so `below(2001)` runs from 0 to 2000. The test for 0 avoids a division by
  // zero.
  std::uint32_t below(std::uint32_t n) { return n == 0 ? 0 : static_cast<std::uint32_t>(kit.rng.next() % n); }

  // Words one line: the nouns and the value fill the text's grammar, then the markup is cleaned
  // and line feeds become blanks. `solo` tells the grammar that the hero travels alone. The nouns
  // are only pointed to, so they must live until the call returns.
  std::string say(const TextMap& texts, std::uint32_t n, const battle::Noun* actor = nullptr,
                  const battle::Noun* target = nullptr, const battle::Noun* item = nullptr,
                  std::int64_t value = 0) const {
    battle::grammar::Context c;
    c.actor = actor;
    c.target = target;
    c.item = item;
    c.values = {value, 0, 0, 0};
    c.strings = {"", ""};
    c.solo = field.saved().party.empty();
    return spaced(text::clean(battle::grammar::render(text_of(texts, n), c)));
  }

  // Removes one copy, from the source pocket first; counts a herb.
  bool use_up(std::uint32_t item) {
    // When no copy can be taken the caller gets false and the herb count stays as it was. Callers
    // therefore take the item before they apply its effect.
    if (!take_one(saved(), item, source)) return false;
    if (const auto data = kit.tables.item_data(item); data && (data->words[2] >> 31) != 0) {
      auto& herbs = saved().accolades.records.herbs;
      // The count stops at 100: 99 becomes 100, and 100 stays.
      herbs = std::min<std::uint32_t>(herbs + 1, 100);
    }
    return true;
  }

  // Whether the hero can receive one more of the item.
  bool room_for(std::uint32_t item) const {
    // Follows the same choice as `give`: an everyday item that is not meant for the bag may use
    // the hero's pocket, and the bag is asked when the pocket is full or does not apply. A change
    // to one of the two must be made in the other as well.
    const Saved& s = field.saved();
    const auto record = kit.tables.item_record(item);
    const bool common = record && record->category == 8 && !record->to_bag;
    if (common && party::pocket_room(s.pocket) > 0) return true;
    return party::Bag::from_pairs(s.bag).room(item) > 0;
  }
  // The hero receives one copy: a pocket for an everyday item, else the bag.
  // False, with nothing changed, when there is no room.
  bool give(std::uint32_t item) {
    if (item == 0 || !room_for(item)) return false;
    Saved& s = saved();
    // Noted only after the check for room, so that an item refused for want of space does not
    // count as discovered.
    s.accolades.records.discovered.insert(item);
    const auto record = kit.tables.item_record(item);
    const bool common = record && record->category == 8 && !record->to_bag;
    if (common && party::pocket_put(s.pocket, item)) return true;
    // `Bag` is a working copy of the saved pairs; without writing `pairs()` back the change would
    // be lost.
    party::Bag bag = party::Bag::from_pairs(s.bag);
    const bool placed = bag.put(item, 1) == 0;
    s.bag = bag.pairs();
    return placed;
  }

  // Heals `who` by `amount` HP or MP; the line and whether it served.
  std::pair<std::string, bool> heal(std::size_t who, std::int32_t amount, bool hp) {
    // The flag tells the caller whether the target gained from it, and `use` spends the item only
    // then. A fallen member, or one whose gauge is already full, gets the useless line and false.
    const battle::Fighter f = fighter(who);
    const battle::Noun n = noun_of(f);
    if (f.hp <= 0 || (hp && f.hp >= f.max_hp) || (!hp && f.mp >= f.max_mp))
      return {say(tm, line::USELESS, nullptr, &n), false};
    if (hp) {
      // The sum is done in 64 bits and held between 0 and what is missing. With 100 of 120 HP and
      // an amount of 35 the gain is 20, the gauge is full and the line for a full gauge is used.
      // With an amount of 15 the gain of 15 is named instead.
      const auto gained = static_cast<std::int32_t>(
          std::max<std::int64_t>(std::min<std::int64_t>(amount, std::int64_t{f.max_hp} - f.hp), 0));
      set_hp_mp(saved(), who, f.hp + gained, f.mp);
      if (f.hp + gained >= f.max_hp) return {say(tm, line::FULL, nullptr, &n), true};
      return {say(actmsg, line::HP_GAINED, &n, &n, nullptr, gained), true};
    }
    const auto gained = static_cast<std::int32_t>(
        std::max<std::int64_t>(std::min<std::int64_t>(amount, std::int64_t{f.max_mp} - f.mp), 0));
    set_hp_mp(saved(), who, f.hp, f.mp + gained);
    return {say(actmsg, line::MP_GAINED, &n, &n, nullptr, gained), true};
  }
};

// The kinds of item are tried in order: seeds, the leaf that raises, items with no use in the
// field, cures, and last plain healing. Each branch checks the target before `use_up`, so an item
// that would do nothing stays where it is. The answer mostly opens with the line of the hero using
// the item, followed by what came of it.
std::optional<std::string> use(Ctx& c, const party::command::Use& u) {
  const battle::Fighter hero = c.fighter(0);
  const battle::Noun hero_noun = noun_of(hero);
  const battle::Noun item = c.item_noun(u.item);
  const std::string opening = c.say(c.tm, line::USE, &hero_noun, nullptr, &item);
  const battle::Fighter f = c.fighter(u.target);
  const battle::Noun target = noun_of(f);
  Saved& s = c.saved();

  const auto seed = std::find_if(SEEDS.begin(), SEEDS.end(), [&](const SeedRow& r) { return r.item == u.item; });
  if (seed != SEEDS.end() || u.item == SKILL_SEED_ITEM) {
    // A fallen member cannot eat a seed. The refusal stands alone, without the opening line, and
    // the seed is kept.
    if (f.hp <= 0) return c.say(c.tm, line::SEED_DOWN, &target, nullptr, &item);
    party::Member* m = companion(s, u.target);
    if (!c.use_up(u.item)) return opening;
    if (u.item == SKILL_SEED_ITEM) {
      // A pool above the cap (an edited journal) keeps its points: the seed
      // is eaten for nothing rather than bring it down.
      party::Skills& skills = m ? m->skills : s.skills;
      const std::uint32_t gain = skills.pool >= party::SKILL_POINTS_MAX ? 0 : skills.earn(2);
      return joined(opening, c.say(c.tm, line::SKILL_SEED, nullptr, &target, nullptr, gain));
    }
    // `seed` is safe to read from here on: the skill seed, for which it may be the end of the
    // table, has returned above. `f` was taken before the seed was eaten, so the base is the
    // statistic without the new gain.
    const std::int32_t base = seed->stat ? f.*(seed->stat) : 0;
    party::Seeds& seeds = m ? m->seeds : s.seeds;
    const std::int32_t gain = seeds.eat(u.item, vocation_of(s, u.target), base).value_or(0);
    battle::grammar::Context ctx;
    ctx.target = &target;
    ctx.values = {gain, 0, 0, 0};
    // The name of the statistic sits at index 5 of the strings, so the five before it are filled
    // with blanks to keep it there.
    ctx.strings = {"", "", "", "", "", cleaned(c.tm, seed->name)};
    return joined(opening, text::clean(battle::grammar::render(text_of(c.tm, line::SEED_GAIN), ctx)));
  }

  if (u.item == WORLD_TREE_LEAF) {
    if (f.hp > 0) return joined(opening, c.say(c.tm, line::NOTHING));
    if (!c.use_up(u.item)) return opening;
    // The member rises with full HP, held to `STAT_MAX`, and keeps their MP. The poison is cleared
    // next to it, so that nobody is raised still poisoned.
    set_hp_mp(s, u.target, std::min(f.max_hp, party::STAT_MAX), f.mp);
    set_poisoned(s, u.target, false);
    return joined(opening, c.say(c.tm, line::RAISED, nullptr, &target));
  }

  if (!party::field_action(c.assets(), u.item)) return joined(opening, c.say(c.tm, line::NOTHING));
  const auto heal = battle::data::item_heal(c.assets(), u.item);
  // The kind comes from the battle action that the item stands for; an item without one leaves it
  // empty and can only count as healing.
  std::optional<std::uint32_t> kind;
  if (const auto a = battle::data::battle_item(c.assets(), u.item))
    if (const auto action = battle::data::action(c.assets(), *a)) kind = action->kind;
  if (kind && std::find(CURE_KINDS.begin(), CURE_KINDS.end(), *kind) != CURE_KINDS.end()) {
    // A poisoned target is cured and the branch ends there, even if the item could heal as well.
    // HP are then not touched.
    if (f.hp > 0 && poisoned(s, u.target)) {
      if (!c.use_up(u.item)) return opening;
      set_poisoned(s, u.target, false);
      return joined(opening, c.say(c.tm, line::CURED, nullptr, &target));
    }
    // Nothing to cure: the first kind in the list stops here as useless, and so does a cure
    // without healing. The other cures go on to the healing below, so such an item can still
    // restore HP to a member who is not poisoned.
    if (*kind == CURE_KINDS[0] || !heal) return joined(opening, c.say(c.tm, line::USELESS, nullptr, &target));
  }
  if (!heal) return joined(opening, c.say(c.tm, line::NOTHING));
  // Two rolls feed the amount, the first from 0 to 999 and the second from 0 to 2000. They are
  // drawn before the target's gauge is looked at, so the random sequence moves on even when the
  // item turns out useless.
  const std::uint32_t r1 = c.below(1000);
  const std::uint32_t r2 = c.below(2001);
  const auto [said, served] = c.heal(u.target, heal->amount(r1, r2), heal->hp);
  // The item is spent after the healing and only if it served; a full gauge costs nothing.
  if (served) c.use_up(u.item);
  return joined(opening, said);
}

// ---- Travel: the zoom, the chimaera wing, the evacuation and its bell ----
namespace travel_line {
constexpr std::uint32_t WING_TEXT = 31000;
constexpr std::uint32_t WING_FAILS = 31001;
constexpr std::uint32_t WING_NOWHERE = 31030;
constexpr std::uint32_t WING_LEAVES = 31090;
constexpr std::uint32_t CEILING = 57;  // strstd
}  // namespace travel_line
// Slot 17 of a map's entry: whether the zoom may leave (2) or bumps (1).
constexpr std::size_t ZOOM_SLOT = 17;
constexpr std::int32_t ZOOM_LEAVES = 2;
constexpr std::int32_t ZOOM_BUMPS = 1;

// Evac, its MP spent: the exit of this map, else the spell's text and failure.
std::optional<std::string> evac_spell(Ctx& c, const std::string& text) {
  // Inside a grotto: back to where the run started.
  if (FieldGrotto::leave(c.field)) return std::nullopt;
  // Having an exit is not enough, since `evacuate` can refuse it. In both cases the failure line
  // follows the spell's text, and the MP that `cast` took beforehand are not returned.
  if (const auto exit = evacuation_exit(c.field); exit && evacuate(c.field, exit->map, exit->place, exit->facing, text))
    return std::nullopt;
  return joined(text, c.say(c.tm, line::SPELL_FAILS));
}

// The evacuation bell: used only once the evacuation starts, so that an
// exit to a map the list gives no code keeps it.
std::optional<std::string> evac_bell(Ctx& c) {
  const battle::Fighter hero = c.fighter(0);
  const battle::Noun hero_noun = noun_of(hero);
  const battle::Noun bell = c.item_noun(party::EVAC_BELL);
  const std::string text = c.say(c.tm, line::USE, &hero_noun, nullptr, &bell);
  if (c.field.grotto.run && FieldGrotto::leave(c.field)) {
    c.use_up(party::EVAC_BELL);
    return std::nullopt;
  }
  const auto exit = evacuation_exit(c.field);
  if (exit && evacuate(c.field, exit->map, exit->place, exit->facing, text)) {
    c.use_up(party::EVAC_BELL);
    return std::nullopt;
  }
  return joined(text, c.say(c.tm, line::NOTHING));
}

// The express whistle: its sound plays whether the express comes or not;
// when it comes, the menu closes on the call and the express boards once
// the call is read. It is never used up.
std::optional<std::string> express_whistle(Ctx& c) {
  constexpr std::uint32_t CALL = 30000;
  c.field.outbox().sounds.emplace_back(scene::sound::Se{162, 1});
  const battle::Noun hero = noun_of(c.fighter(0));
  std::string call = c.say(c.tm, CALL, &hero);
  auto answer = blow_whistle(c.field);
  // The answer is either a warp or the number of the line to say.
  if (auto* warp = std::get_if<map::Warp>(&answer)) {
    // The warp and the call are left with the field, not carried out here. `update_menu` sees
    // `close_menu` right after the command and drops the menu, so that the call can show as a
    // window.
    c.field.travel.whistle_warp = std::move(*warp);
    c.field.travel.close_menu = true;
    c.field.travel.say = std::move(call);
    return std::nullopt;
  }
  return joined(call, c.say(c.tm, std::get<std::uint32_t>(answer), &hero));
}

// The holy water (or any other item used at once): the party is unseen for a
// while, except where stealth cannot hold, where it is kept.
std::optional<std::string> holy_water(Ctx& c, std::uint32_t item) {
  const battle::Noun hero = noun_of(c.fighter(0));
  const battle::Noun noun = c.item_noun(item);
  const std::string text = c.say(c.tm, line::USE, &hero, nullptr, &noun);
  if (stealth_refused(c.field.per_map().map_id)) return joined(text, c.say(c.tm, line::UNSEEN_FAILS));
  if (!c.use_up(item)) return joined(text, c.say(c.tm, line::NOTHING));
  c.field.stealth = Stealth{STEALTH_TIME, true};
  return text;
}

// The zoom spell (a caster) or the chimaera wing (none) to zoom place `place`.
std::optional<std::string> zoom_command(Ctx& c, const party::command::Zoom& z) {
  // Refusals come first and cost nothing: a fallen caster, a place that does not exist, a map that
  // allows no zoom, too few MP. Only once the departure or the bump is settled are the MP or the
  // wing spent and the zoom queued.
  const bool wing = !z.caster;
  const std::size_t who = z.caster.value_or(0);
  const battle::Fighter f = c.fighter(who);
  const battle::Noun actor = noun_of(f);
  const battle::Noun wing_noun = c.item_noun(party::CHIMAERA_WING);
  std::optional<battle::data::Action> spell;
  if (!wing) {
    if (f.hp <= 0) return c.say(c.tm, line::CASTER_DOWN, &actor);
    spell = battle::data::action(c.assets(), party::ZOOM);
    if (!spell) return std::nullopt;
  }
  std::string text;
  if (wing) {
    text = c.say(c.tm, travel_line::WING_TEXT, &actor, nullptr, &wing_noun);
  } else {
    battle::grammar::Context named;
    named.actor = &actor;
    named.strings = {"", text::clean(spell->name)};
    text = spaced(text::clean(battle::grammar::render(text_of(c.tm, line::CASTS), named)));
  }
  const std::string fail = c.say(c.tm, wing ? travel_line::WING_FAILS : line::SPELL_FAILS, &actor);
  // The list is built again here and `place` is an index into it. `menu_data` takes the names on
  // the page from the same function, so the two agree as long as the field has not changed in
  // between.
  const auto places = zoom_list(c.field);
  if (!z.place || *z.place >= places.size()) return joined(text, fail);
  const ZoomPlace& p = places[*z.place];
  // This line goes with the departure itself. The wing has a separate one for leaving, while the
  // spell repeats the line of its casting.
  const std::string departure = wing ? c.say(c.tm, travel_line::WING_LEAVES, &actor, nullptr, &wing_noun) : text;
  const std::int32_t v = map_value(c.assets(), c.field.per_map().map_id, ZOOM_SLOT).value_or(0);
  const auto cast_sound = [&c] { c.field.outbox().sounds.emplace_back(scene::sound::Se{MENU_SE_ARCHIVE, CAST_SE}); };
  // On a map with neither value nothing is queued. The wing is kept, and the spell is heard but
  // costs no MP.
  if (v != ZOOM_LEAVES && v != ZOOM_BUMPS) {
    if (wing) return joined(c.say(c.tm, travel_line::WING_NOWHERE, &actor, nullptr, &wing_noun), fail);
    cast_sound();
    return joined(text, fail);
  }
  // The spell's MP are paid as it leaves or bumps; a caster short of them does not cast.
  if (!wing && f.mp < static_cast<std::int64_t>(spell->mp)) return c.say(c.tm, line::NO_MP, &actor);
  zoom::Start start;
  if (v == ZOOM_LEAVES) {
    auto code = map_code(c.assets(), p.map);
    // Tested before anything is spent, so a place whose map has no code costs neither the wing nor
    // MP.
    if (!code) return joined(text, fail);
    // The wing is spent only when it really leaves; one that bumps into the ceiling is kept. The
    // spell, in contrast, is paid in both cases, below.
    if (wing) c.use_up(party::CHIMAERA_WING);
    start = zoom::Leave{map::Warp::to(std::move(*code), std::pair{p.pos, 0.0F}, std::nullopt)};
  } else {
    const party::AbilityTexts texts = party::ability_texts(c.assets());
    start =
        zoom::Ceiling{party::ability_line(actor, c.field.saved().party.empty(), texts.standard, travel_line::CEILING)};
  }
  if (!wing) {
    // The caster was found to have enough MP above, so the difference cannot fall below zero.
    set_hp_mp(c.saved(), who, f.hp, f.mp - static_cast<std::int32_t>(spell->mp));
    cast_sound();
  }
  queue_zoom(c.field, std::move(start), departure);
  return std::nullopt;
}

// Casts a spell from the menu. HP and MP are checked before anything is heard or spent. There is
// no common payment: each branch takes the MP itself, because stealth that is refused and a spell
// without effect here must cost nothing, and the field abilities are given the action to deal with
// on their own.
std::optional<std::string> cast(Ctx& c, const party::command::Cast& k) {
  const auto action = battle::data::action(c.assets(), k.spell);
  if (!action) return std::nullopt;
  const battle::Fighter caster = c.fighter(k.caster);
  const battle::Noun caster_noun = noun_of(caster);
  if (caster.hp <= 0) return c.say(c.tm, line::CASTER_DOWN, &caster_noun);
  if (caster.mp < static_cast<std::int64_t>(action->mp)) return c.say(c.tm, line::NO_MP, &caster_noun);
  battle::grammar::Context named;
  named.actor = &caster_noun;
  named.strings = {"", text::clean(action->name)};
  const std::string text = spaced(text::clean(battle::grammar::render(text_of(c.tm, line::CASTS), named)));
  if (std::find(SILENT_SPELLS.begin(), SILENT_SPELLS.end(), k.spell) == SILENT_SPELLS.end())
    c.field.outbox().sounds.emplace_back(scene::sound::Se{MENU_SE_ARCHIVE, CAST_SE});
  if (k.spell == EVAC_SPELL) {
    // Paid before the attempt, since a successful evacuation returns at once and leaves no later
    // point to do it.
    set_hp_mp(c.saved(), k.caster, caster.hp, caster.mp - static_cast<std::int32_t>(action->mp));
    return evac_spell(c, text);
  }
  if (std::find(party::ABILITY_SPELLS.begin(), party::ABILITY_SPELLS.end(), k.spell) != party::ABILITY_SPELLS.end()) {
    // The abilities act on the field through this adapter. The function it receives builds each
    // member afresh, so it sees HP and MP as they are at that moment.
    FieldAbilities world(
        c.field, [&c](std::size_t who) { return c.fighter(who); }, c.kit.rng);
    const party::AbilityTexts texts = party::ability_texts(c.assets());
    const auto said = party::field_ability(world, texts, k.caster, k.spell, k.target, *action);
    // Handled without a line: the menu closed on a window or for the abbey.
    if (!said) return std::nullopt;
    return *said;
  }
  if (k.spell == INVISIBILITY_SPELL) {
    // Where stealth cannot hold the MP stay with the caster.
    if (stealth_refused(c.field.per_map().map_id)) {
      battle::grammar::Context ctx;
      ctx.actor = &caster_noun;
      ctx.solo = c.field.saved().party.empty();
      const std::string tried = spaced(text::clean(battle::grammar::render(text_of(c.tm, line::UNSEEN_HERE), ctx)));
      return joined(tried, c.say(c.tm, line::UNSEEN_FAILS));
    }
    set_hp_mp(c.saved(), k.caster, caster.hp, caster.mp - static_cast<std::int32_t>(action->mp));
    c.field.stealth = Stealth{STEALTH_TIME, false};
    return text;
  }
  // Any other kind has no effect from the menu, and the MP stay with the caster.
  if (action->kind != HEAL_HP_KIND && action->kind != HEAL_MP_KIND) return joined(text, c.say(c.tm, line::NOTHING));
  const bool hp = action->kind == HEAL_HP_KIND;
  // Paid once, whatever the number of targets, and before the healing. `caster` still holds the HP
  // from before the spell, so writing it after the loop would undo what a caster had just restored
  // to themselves.
  set_hp_mp(c.saved(), k.caster, caster.hp, caster.mp - static_cast<std::int32_t>(action->mp));
  std::vector<std::size_t> targets;
  if (k.target) {
    targets.push_back(*k.target);
  } else {
    // Without a chosen target the spell goes to the hero and every companion; member 0 is the
    // hero, so the count runs up to and including the party's size.
    for (std::size_t m = 0; m <= c.field.saved().party.size(); ++m) targets.push_back(m);
  }
  std::string said = text;
  for (const std::size_t t : targets) {
    // The roll of 0 to 2000 becomes a factor from -1 to +1 of the spell's spread. With a spread of
    // 5, a roll of 500 gives -2.5 and one of 1500 gives +2.5. Each target has a roll of its own.
    const float spread = (static_cast<float>(c.below(2001)) / 1000.0F - 1.0F) * static_cast<float>(action->spread);
    // The half rounds to the nearest whole number: an amount of 30 with a spread of +2.5 makes 33.
    const float x = static_cast<float>(action->party_amount(caster.mending)) + spread + 0.5F;
    std::int64_t amount = std::max<std::int64_t>(core::saturating_cast<std::int32_t>(x), 0);
    // A cap of 0 means that the spell has none.
    if (action->cap > 0) amount = std::min<std::int64_t>(amount, action->cap);
    // A target who is fallen or already full adds the useless line, and the healing goes on with
    // the next one.
    said = joined(said, c.heal(t, static_cast<std::int32_t>(amount), hp).first);
  }
  return said;
}

std::optional<std::string> heal_all(Ctx& c) {
  std::optional<std::string> last;
  for (int pass = 0; pass < HEAL_ALL_PASSES; ++pass) {
    // Each pass looks at the party again, since the cast before it changed both HP and MP. It
    // takes the first living member who is hurt and the first living member able to heal, and
    // casts once. It ends when nobody is hurt, when nobody can cast, or at the limit of passes.
    const std::size_t members = c.field.saved().party.size() + 1;
    std::optional<std::size_t> hurt;
    for (std::size_t m = 0; m < members && !hurt; ++m) {
      const battle::Fighter f = c.fighter(m);
      if (f.hp > 0 && f.hp < f.max_hp) hurt = m;
    }
    if (!hurt) break;
    std::optional<party::command::Cast> cast_it;
    for (std::size_t m = 0; m < members && !cast_it; ++m) {
      const battle::Fighter f = c.fighter(m);
      if (f.hp <= 0) continue;
      for (const std::uint32_t spell : f.spells) {
        const auto a = battle::data::action(c.assets(), spell);
        // The same conditions as in `cast`, so the spell chosen here is not turned down there for
        // want of HP or MP. Spells are tried in the order the caster knows them, not by strength
        // or cost.
        if (a && a->field && a->kind == HEAL_HP_KIND && a->reach == 2 && f.mp >= static_cast<std::int64_t>(a->mp)) {
          cast_it = party::command::Cast{m, spell, *hurt};
          break;
        }
      }
    }
    if (!cast_it) break;
    last = cast(c, *cast_it);
  }
  // Only the line of the last cast is shown, not one for each.
  return last ? last : std::optional(c.say(c.tm, line::NOTHING));
}

std::optional<std::string> transfer(Ctx& c, const party::command::Transfer& t) {
  Saved& s = c.saved();
  // Also covers bag to bag, where both are empty.
  if (c.source == t.to) return std::nullopt;
  party::Bag bag = party::Bag::from_pairs(s.bag);
  party::Pocket* from = c.source ? pocket_of(s, *c.source) : nullptr;
  party::Pocket* to = t.to ? pocket_of(s, *t.to) : nullptr;
  // A member was named but has no pocket, so the number is not in the party. Nothing has been
  // moved yet.
  if ((c.source && !from) || (t.to && !to)) return std::nullopt;
  // Taking and placing use different tests: a pocket answers yes or no, the bag's `take` gives the
  // number taken and its `put` the number left over. The bag here is a copy, so its changes count
  // only once they are written back.
  const bool taken = from ? party::pocket_take(*from, t.item) : bag.take(t.item, 1) == 1;
  if (!taken) return std::nullopt;
  const bool placed = to ? party::pocket_put(*to, t.item) : bag.put(t.item, 1) == 0;
  if (!placed) {
    // The copy goes back where it came from.
    if (from)
      party::pocket_put(*from, t.item);
    else
      bag.put(t.item, 1);
    s.bag = bag.pairs();
    return std::nullopt;
  }
  s.bag = bag.pairs();
  const battle::Noun item = c.item_noun(t.item);
  if (c.source && t.to) {
    const battle::Noun giver = noun_of(c.fighter(*c.source));
    const battle::Noun receiver = noun_of(c.fighter(*t.to));
    return c.say(c.tm, line::PASSED, &giver, &receiver, &item);
  }
  if (c.source) {
    const battle::Noun giver = noun_of(c.fighter(*c.source));
    return c.say(c.tm, line::INTO_BAG, &giver, nullptr, &item);
  }
  // Only bag to pocket is left here: both set and source only have returned, and neither set was
  // stopped at the top. That is why `t.to` can be read without a test.
  const battle::Noun receiver = noun_of(c.fighter(*t.to));
  return c.say(c.tm, line::OUT_OF_BAG, nullptr, &receiver, &item);
}

std::optional<std::string> discard(Ctx& c, std::uint32_t id) {
  const battle::Noun item = c.item_noun(id);
  const auto record = c.kit.tables.item_record(id);
  // A resale value of 0 marks what cannot be thrown away. An item without a record is not
  // protected by this test.
  if (record && record->resale == 0) return c.say(c.tm, line::KEPT, nullptr, nullptr, &item);
  if (!take_one(c.saved(), id, c.source)) return std::nullopt;
  return c.say(c.tm, line::THROWN, nullptr, nullptr, &item);
}

party::Wearer wearer_of(const Saved& s, const party::PartyTables& tables, std::size_t who) {
  return member_wearer(tables, s, who);
}

// Puts on a piece, with the checks ordered from cheap to costly: whether the member may wear it,
// whether a cursed piece holds the slot, then a trial on a copy of the look. The saved state
// changes only after these pass.
std::optional<std::string> equip(Ctx& c, const party::command::Equip& e) {
  const party::PartyTables& tables = c.kit.tables;
  Saved& s = c.saved();
  const battle::Noun wearer = noun_of(c.fighter(e.who));
  const battle::Noun item = c.item_noun(e.item);
  // `can_wear` gives nothing when the piece fits, and otherwise the number of the line that says
  // why, in the equipment texts.
  if (const auto refused = party::can_wear(tables, e.item, wearer_of(s, tables, e.who)))
    return c.say(c.eq, *refused, &wearer, &wearer, &item);
  Appearance& look = look_of(s, e.who);
  const std::uint32_t category = c.category(e.item);
  const auto worn = party::worn_in(tables, look, category);
  if (worn && tables.cursed(*worn)) {
    const battle::Noun piece = c.item_noun(*worn);
    return c.say(c.eq, line::CURSED_WORN, &wearer, &wearer, &piece);
  }
  // Everything is tried on a copy first, so that a piece that would come
  // off into a full bag refuses the change before anything moves.
  Appearance tried = look;
  const party::Equipped done = party::equip(tables, tried, e.item);
  if (!done.applied) return c.say(c.tm, line::NOTHING);
  // A whole copy of the saved state, to go back to if a piece that comes off finds no room. `give`
  // may already have stored an earlier piece and noted it as discovered, and the copy undoes both.
  Saved before = s;
  // The new piece is taken out before the old ones are stored, so that the place it frees can
  // receive one of them.
  if (!take_one(s, e.item, c.source)) return std::nullopt;
  for (const std::uint32_t back : done.given_back) {
    if (!c.give(back)) {
      s = std::move(before);
      return c.say(c.tm, line::NOTHING);
    }
  }
  look_of(s, e.who) = tried;
  // The cursed piece has been put on at this point; the line and the fanfare tell of it and do not
  // refuse it. From now on the test on the worn piece blocks the slot.
  if (tables.cursed(e.item)) {
    c.field.outbox().sounds.emplace_back(scene::sound::Fanfare{party::CURSE_FANFARE});
    return c.say(c.eq, line::CURSED_ON, &wearer, &wearer, &item);
  }
  return std::nullopt;
}

// Takes off the piece of one category. An empty slot gives no line, and a cursed piece stays on.
std::optional<std::string> unequip(Ctx& c, const party::command::Unequip& u) {
  const party::PartyTables& tables = c.kit.tables;
  Saved& s = c.saved();
  Appearance& look = look_of(s, u.who);
  const auto worn = party::worn_in(tables, look, u.category);
  if (!worn) return std::nullopt;
  if (tables.cursed(*worn)) {
    const battle::Noun wearer = noun_of(c.fighter(u.who));
    const battle::Noun piece = c.item_noun(*worn);
    return c.say(c.eq, line::CURSED_WORN, &wearer, &wearer, &piece);
  }
  // Room is checked before the trial, and `give` checks it again. The new look is written last, so
  // a refusal leaves the piece worn and never both worn and stored.
  if (!c.room_for(*worn)) return c.say(c.tm, line::NOTHING);
  Appearance tried = look;
  const auto removed = party::unequip(tables, tried, u.category);
  if (!removed) return std::nullopt;
  if (!c.give(*removed)) return c.say(c.tm, line::NOTHING);
  look_of(s, u.who) = tried;
  return std::nullopt;
}

std::optional<std::string> save_journal(Ctx& c) {
  // The journal is written from a snapshot of the field taken now, so what earlier commands
  // changed is in it.
  const auto written = c.kit.write_journal(c.field.snapshot());
  if (written) {
    c.field.outbox().sounds.emplace_back(scene::sound::Se{MENU_SE_ARCHIVE, JOURNAL_SE});
    return std::string(config::tr("Journal enregistré."));
  }
  // The outermost words only: the journal's path when its file could not be written.
  return config::format_named(config::tr("Journal non enregistré : {e}"), {{"e", written.error().message()}});
}

// The cheat of a row stepped by `dir`, wrapping within its values.
void cheat(const party::command::Cheat& k) {
  config::Cheats c = app::cheats();
  // The second addition and remainder keep a step back from the first value in range: from 0 with
  // `dir` -1 and four values, -1 becomes 3. From 3 with `dir` +1 it goes round to 0.
  const auto step = [&](auto value, std::int32_t count) {
    const std::int32_t v = static_cast<std::int32_t>(value) + k.dir;
    return static_cast<decltype(value)>(((v % count) + count) % count);
  };
  switch (k.row) {
    case party::CHEAT_SPEED: c.speed = step(c.speed, 4); break;
    case party::CHEAT_EXP: c.exp = step(c.exp, 4); break;
    case party::CHEAT_GOLD: c.gold = step(c.gold, 4); break;
    case party::CHEAT_ENCOUNTERS: c.encounters = step(c.encounters, 3); break;
    // An unknown row returns before the settings are stored, so nothing changes.
    default: return;
  }
  app::set_cheats(c);
}

// A game text on one line: every line feed, and every backslash followed by
// the letter n, becomes one blank.
std::string one_line(std::string_view raw) {
  const std::string cleaned_text = text::clean(raw);
  std::string out;
  out.reserve(cleaned_text.size());
  for (std::size_t k = 0; k < cleaned_text.size(); ++k) {
    // The second test keeps a backslash at the very end of the text from reading past it; such a
    // backslash is copied as it is.
    if (cleaned_text[k] == '\\' && k + 1 < cleaned_text.size() && cleaned_text[k + 1] == 'n') {
      out.push_back(' ');
      ++k;
    } else {
      out.push_back(cleaned_text[k] == '\n' ? ' ' : cleaned_text[k]);
    }
  }
  return out;
}

// The tables the item and member sheets read, once per rebuild of the menu data.
struct SheetTexts {
  TextMap labels;     // the menu's labels
  TextMap items;      // the item descriptions
  TextMap actions;    // the action descriptions
  TextMap vocations;  // the recruiting place's texts, which name the vocations
  // The first three tables come as numbered texts, the vocations from a binary table. If that one
  // cannot be read or parsed, the vocation names stay empty and the rest still serves.
  static SheetTexts read(const Assets& assets) {
    SheetTexts t{battle::data::numbered_texts(assets, MENU_TEXTS),
                 battle::data::numbered_texts(assets, ITEM_ABOUT),
                 battle::data::numbered_texts(assets, ACTION_ABOUT),
                 {}};
    if (const auto bytes = assets.read(RECRUIT_TEXTS))
      if (const auto table = formats::CfgBin::parse(*bytes)) party::collect_cfg_texts(t.vocations, *table);
    return t;
  }
};

// The name of member n: the hero's, else the companion's.
std::string_view member_name(const Saved& s, std::size_t who) {
  // The view points into the saved state and lasts only as long as the name there is unchanged. A
  // number outside the party gives the hero's name.
  return who == 0 || who > s.party.size() ? std::string_view(s.hero_name) : std::string_view(s.party[who - 1].name);
}

// The icon of a piece with a look: the letter of its sheet (the first value of
// its equipment row) and the look's model for a man (the first model number,
// or the second when the first is the empty 999).
std::optional<party::ItemIcon> piece_icon(const Assets& assets, const party::PartyTables& tables, std::uint32_t id) {
  const auto look = tables.item_look(id);
  const auto values = battle::data::equipment(assets, id);
  if (!look || !values) return std::nullopt;
  // The letter becomes part of an icon's name, so only plain ASCII letters and digits pass. The
  // test against 0x80 comes first because `isalnum` depends on the locale for higher values.
  const auto letter = static_cast<unsigned char>((*values)[0]);
  if (letter >= 0x80 || std::isalnum(letter) == 0) return std::nullopt;
  // Two numbers of ten bits share this word. With 52199, which is 50 × 1024 + 999, the low part is
  // 999 and counts as empty, so the next ten bits give 50.
  const std::uint32_t first = (*look)[5] & 0x3FFU;
  return party::ItemIcon{std::string(1, static_cast<char>(letter)), first == 999 ? ((*look)[5] >> 10) & 0x3FFU : first};
}

party::MenuItem menu_item(const Field& field, const party::PartyTables& tables, const SheetTexts& texts,
                          std::uint32_t id, std::uint32_t count) {
  party::MenuItem it;
  it.id = id;
  it.count = count;
  if (const auto noun = tables.item(id)) it.name = text::clean(noun->name);
  // An item without a name still gets a row that can be told apart, with its number in it.
  if (it.name.empty()) it.name = config::format_named(config::tr("objet {id}"), {{"id", id}});
  const auto record = tables.item_record(id);
  if (record) it.category = record->category;
  const Saved& s = field.saved();
  const bool equipment = it.category < party::CATEGORIES;
  if (equipment) {
    // `can_wear` returns a reason for refusal, so no value means the piece fits. Each member is
    // one bit: if the hero and the second companion can wear it, the mask is 1 + 4 = 5. Members
    // from the ninth on have no bit.
    for (std::size_t who = 0; who <= s.party.size() && who < 8; ++who)
      if (!party::can_wear(tables, id, wearer_of(s, tables, who))) it.wear |= 1U << who;
    // Value 0 of the row is the letter used by the icon; attack and defense follow it.
    if (const auto values = battle::data::equipment(field.assets(), id)) {
      it.attack = static_cast<std::int32_t>((*values)[1]);
      it.defense = static_cast<std::int32_t>((*values)[2]);
    }
    it.icon = piece_icon(field.assets(), tables, id);
  }
  // The details panel: the description, then for a piece its bonuses and who
  // may wear it, then the resale price of anything that sells.
  if (const auto about = texts.items.find(id); about != texts.items.end()) it.about.push_back(one_line(about->second));
  if (equipment) {
    // A blank line parts the description from the bonuses. It is there even when the item has no
    // description.
    it.about.emplace_back();
    if (it.attack > 0) it.about.push_back(fmt::format("{} +{}", cleaned(texts.labels, ATTACK_LABEL), it.attack));
    if (it.defense > 0) it.about.push_back(fmt::format("{} +{}", cleaned(texts.labels, DEFENSE_LABEL), it.defense));
    if (it.wear != 0) {
      std::string who;
      for (std::size_t n = 0; n <= s.party.size() && n < 8; ++n) {
        if (!it.wearable_by(n)) continue;
        if (!who.empty()) who += ", ";
        who += member_name(s, n);
      }
      it.about.push_back(config::format_named(config::tr("Peut s'en équiper : {who}"), {{"who", who}}));
    }
  }
  // Both tests are needed: an item with no resale value, or with a price of 0, shows no resale
  // line.
  if (record && record->resale != 0 && record->sell > 0)
    it.about.push_back(config::format_named(config::tr("Revente : {price} G"), {{"price", record->sell}}));
  return it;
}

std::string stat_line(std::string_view key, std::initializer_list<config::NamedArg> args) {
  return config::format_named(config::tr(key), args);
}

party::MenuMember member_sheet(const Field& field, const party::PartyTables& tables, const SheetTexts& texts,
                               std::size_t who) {
  const Saved& s = field.saved();
  // The sheet is filled from the computed fighter, so attack, defense and the other statistics are
  // those of the member at this moment and not stored numbers.
  const battle::Fighter f = member_fighter(field, tables, who);
  party::MenuMember m;
  m.name = f.name;
  m.hp = f.hp;
  m.max_hp = f.max_hp;
  m.mp = f.mp;
  m.max_mp = f.max_mp;
  m.level = f.level;
  m.attack = f.attack;
  m.defense = f.defense;
  // A label of the menu's table, a blank and the number.
  const auto labelled = [&](std::uint32_t label, std::int32_t value) {
    return fmt::format("{} {}", cleaned(texts.labels, label), value);
  };
  // Worded once, since the same lines go into the short list of statistics and into the details
  // for the top screen.
  const std::string hp = stat_line("PV {hp} / {max_hp}", {{"hp", f.hp}, {"max_hp", f.max_hp}});
  const std::string mp = stat_line("PM {mp} / {max_mp}", {{"mp", f.mp}, {"max_mp", f.max_mp}});
  const std::string exp = stat_line("Exp. {exp}", {{"exp", f.exp}});
  const std::string deftness = stat_line("Adresse {deftness}", {{"deftness", f.deftness}});
  const std::string might = stat_line("Puiss. magique {might}", {{"might", f.might}});
  const std::string mending = stat_line("Soins magiques {mending}", {{"mending", f.mending}});
  m.stats = {f.name,
             stat_line("Niv. {level}", {{"level", f.level}}),
             hp,
             mp,
             labelled(ATTACK_LABEL, f.attack),
             labelled(DEFENSE_LABEL, f.defense),
             labelled(AGILITY_LABEL, f.agility),
             deftness,
             might,
             mending,
             exp};
  // The top screen: the vocation's title, the gauges, the experience and
  // what the next level still asks, then the statistics.
  const std::uint32_t vocation = vocation_of(s, who);
  m.details = {vocation == 0 ? cleaned(texts.labels, HERO_TITLE) : party::vocation_name(texts.vocations, vocation), hp,
               mp, exp};
  // Without a next level there is no value and the line is left out.
  if (const auto missing = party::to_next(tables, vocation, f.exp))
    m.details.push_back(stat_line("Niveau suivant : {exp}", {{"exp", *missing}}));
  m.details.insert(m.details.end(), {"", labelled(ATTACK_LABEL, f.attack), labelled(DEFENSE_LABEL, f.defense),
                                     labelled(AGILITY_LABEL, f.agility), deftness, might, mending});
  for (const std::uint32_t spell : known_actions(field, tables, who, f)) {
    const auto action = battle::data::action(field.assets(), spell);
    if (!action || !menu_spell(*action)) continue;
    m.spells.push_back({spell, text::clean(action->name), static_cast<std::int32_t>(action->mp), action->reach});
    // One entry is added for each spell, even when no description is found. `spells` and
    // `spell_about` are read by the same index, so leaving one out would shift all the
    // descriptions after it.
    auto& about = m.spell_about.emplace_back();
    if (const auto it = texts.actions.find(spell); it != texts.actions.end()) about.push_back(one_line(it->second));
  }
  const Appearance& look = look_of(s, who);
  // A slot with nothing in it keeps no item; a worn piece is shown with a count of 1.
  for (std::uint32_t c = 0; c < party::CATEGORIES; ++c)
    if (const auto id = party::worn_in(tables, look, c)) m.worn[c] = menu_item(field, tables, texts, *id, 1);
  const party::Pocket* pocket = who == 0 ? &s.pocket : (companion(s, who) ? &companion(s, who)->pocket : nullptr);
  if (pocket)
    for (const std::uint32_t id : party::pocket_items(*pocket))
      m.pocket.push_back(menu_item(field, tables, texts, id, 1));
  return m;
}

// The titles book: the earned titles that have a name for the hero's sex,
// each opened on its description; a placeholder when none has.
party::MenuBook titles_book(const Field& field, const party::TitleTable& titles) {
  const TextMap tl = battle::data::numbered_texts(field.assets(), TITLE_TEXTS);
  // Some labels may end in a colon or blanks. They are cut off because the lead adds a separator
  // of its own, chosen by language.
  const auto t = [&](std::uint32_t n) {
    std::string v = cleaned(tl, n);
    while (!v.empty() && (v.back() == ':' || v.back() == ' ')) v.pop_back();
    return v;
  };
  const Saved& s = field.saved();
  party::MenuBook book;
  book.title = t(0);
  for (const auto& [number, name] : party::wearable_titles(s.accolades, titles, s.look.female())) {
    std::string line;
    // A description can span several pages; the book shows it as a single line, the pages joined
    // by blanks.
    for (const std::string& page : map::npc::pages(party::title_description(titles.at(number)), s.hero_name))
      line = joined(std::move(line), page);
    book.entries.push_back(party::BookEntryRow{name, std::nullopt, {party::BookLine{spaced(line), true, {}}}});
  }
  // Counted before the placeholder goes in, so an empty book says 0 and not 1.
  const std::size_t count = book.entries.size();
  if (book.entries.empty()) book.entries = {party::BookEntryRow{t(100), std::nullopt, {}}};
  const std::string_view separator =
      config::current_language() == static_cast<std::uint8_t>(config::Lang::Fr) ? " : " : ": ";
  book.lead = {fmt::format("{}{}{}", t(0), separator, count)};
  return book;
}

// The share of the discovered items among the item data's records: usable
// items (flag 0x08) of 232, pieces of equipment of 944.
std::pair<std::uint32_t, std::uint32_t> discovered_shares(const Assets& assets,
                                                          const std::set<std::uint32_t>& discovered) {
  const auto bytes = assets.read(ITEM_DATA);
  // Unreadable data, or nothing discovered yet, gives 0 for both shares.
  if (!bytes || bytes->size() < 2 || discovered.empty()) return {0, 0};
  const std::vector<std::uint8_t>& b = *bytes;
  const std::size_t n = b[0] | (std::size_t{b[1]} << 8);
  std::uint32_t items = 0;
  std::uint32_t pieces = 0;
  for (std::size_t i = 0; i < n; ++i) {
    // Records are 32 bytes long. Record i has its identifier at 36 + 32 × i and its flags at 20 +
    // 32 × i, so record 1 uses bytes 68 and 52. The flags lie before the identifier, so the check
    // on the end of the data that follows covers both reads.
    const std::size_t at = 36 + 32 * i;
    if (at + 2 > b.size()) break;
    const std::uint32_t id = b[at] | (std::uint32_t{b[at + 1]} << 8);
    if (!discovered.contains(id)) continue;
    if ((b[20 + 32 * i] & 0x08U) != 0) {
      ++items;
    } else {
      ++pieces;
    }
  }
  // Whole percentages, rounded down: 116 of 232 items give 50, and 231 give 99, so 100 needs all
  // of them.
  return {items * 100 / ITEMS_IN_ALL, pieces * 100 / PIECES_IN_ALL};
}

// The story page: the summary the story has reached, cleaned.
party::StoryPage story_page(const Field& field) {
  party::StoryPage page;
  const std::int32_t n = field.progress().summary;
  // A negative number means that no summary has been reached, and the page stays empty.
  if (n < 0) return page;
  if (const auto texts = field.assets().texts(SUMMARIES)) {
    if (const auto it = texts->find(static_cast<std::uint32_t>(n)); it != texts->end())
      page.summary = spaced(text::clean(it->second));
  }
  return page;
}

// What an award words its news with.
party::NewsWording news_wording(const Field& field, const TextMap& texts) {
  return party::NewsWording{texts, field.saved().hero_name, field.saved().look.female()};
}

const party::TitleTable& loaded(const Field& field, std::optional<party::TitleTable>& titles) {
  // Loads the titles at the first need and keeps them in the caller's optional. The reference
  // returned lasts only while that optional holds its value.
  if (!titles) titles = party::load_titles(field.assets());
  return *titles;
}

}  // namespace

// Builds the rows of the quest page from three sources: the log gives the quests and their state,
// one table leads from a quest to the number of its texts, and another holds the texts. The rows
// follow the order of the log. If the text table cannot be read the journal is empty.
std::vector<party::Quest> quest_journal(const Assets& assets, std::span<const scene::QuestEntry> log) {
  namespace cfg = formats::cfgbin;
  const auto table = [&](std::string_view path) -> std::optional<formats::CfgBin> {
    auto bytes = assets.read(path);
    if (!bytes) return std::nullopt;
    auto parsed = formats::CfgBin::parse(*bytes);
    if (!parsed) return std::nullopt;
    return std::move(*parsed);
  };
  std::map<std::int64_t, std::int64_t> numbers;
  if (const auto t = table(QUEST_NUMBERS)) {
    for (const formats::Entry& e : t->entries) {
      // Only entries of this kind with both values as integers are taken; the others are passed
      // over without an error.
      if (e.id != 104 || e.values.size() < 2) continue;
      const auto* a = std::get_if<cfg::Int>(&e.values[0]);
      const auto* b = std::get_if<cfg::Int>(&e.values[1]);
      if (a && b) numbers[static_cast<std::int32_t>(a->value)] = static_cast<std::int32_t>(b->value);
    }
  }
  // Per quest number, its texts: the name, the offer, then one per progress; none for an absent text.
  std::map<std::int64_t, std::vector<std::optional<std::string>>> texts;
  if (const auto t = table(QUEST_TEXTS)) {
    for (const formats::Entry& e : t->entries) {
      if (e.id != 103 || e.values.empty()) continue;
      const auto* n = std::get_if<cfg::Int>(&e.values[0]);
      if (!n) continue;
      // The position in the list carries meaning, so a missing or odd value is kept as an empty
      // place. Dropping it would move every later progress text by one.
      std::vector<std::optional<std::string>> list;
      for (std::size_t i = 1; i < e.values.size(); ++i) {
        const auto* str = std::get_if<cfg::Str>(&e.values[i]);
        if (str && str->bytes)
          list.emplace_back(battle::data::game_text(*str->bytes));
        else
          list.emplace_back(std::nullopt);
      }
      texts[static_cast<std::int32_t>(n->value)] = std::move(list);
    }
  }
  std::vector<party::Quest> out;
  for (std::size_t k = 0; k < log.size() && k < scene::QUEST_LOG_MAX; ++k) {
    const scene::QuestEntry& q = log[k];
    const auto number = numbers.find(q.quest);
    // A quest without an entry in the number table is looked up under its own number.
    const auto found = texts.find(number == numbers.end() ? q.quest : number->second);
    // A quest whose name is missing cannot be shown and gets no row.
    if (found == texts.end() || found->second.empty() || !found->second[0]) continue;
    const auto& list = found->second;
    // Gives a reference even past the end of the list, which is why the empty value is static.
    const auto at = [&](std::size_t i) -> const std::optional<std::string>& {
      static const std::optional<std::string> none;
      return i < list.size() ? list[i] : none;
    };
    // The text for the present progress is wanted, then the offer, then nothing. With four texts,
    // progress 1 reads index 3; progress 2 would read index 4, which is past the end, and shows
    // the offer at index 1.
    std::string text = at(2 + std::size_t{q.progress}).value_or(at(1).value_or(""));
    std::array<std::int64_t, 4> values{};
    const auto counter = [&](std::size_t i) { return std::min(q.counters[i], QUEST_COUNTER_MAX); };
    // A tracked quest counts in its last three counters, and its text finds them as values 1 to 3.
    if ((q.bits & battle::QUEST_TRACKED) != 0) {
      values = {counter(3), counter(4), counter(5), 0};
    } else {
      // For the others only the first two counters are filled, so the places named 4 and 5 are
      // renamed to 1 and 2 in both spellings. Old and new names are five characters long, so the
      // search can go on five further.
      for (const auto& [from, to] : {std::pair{"val_4", "val_1"}, std::pair{"val_5", "val_2"},
                                     std::pair{"VAL_4", "VAL_1"}, std::pair{"VAL_5", "VAL_2"}})
        for (std::size_t i = text.find(from); i != std::string::npos; i = text.find(from, i + 5))
          text.replace(i, 5, to);
      values = {counter(0), counter(1), 0, 0};
    }
    battle::grammar::Context c;
    c.values = values;
    std::string worded = text::clean(battle::grammar::render(text, c));
    // This looks for a backslash followed by the letter n, two characters in the text; real line
    // feeds are turned into blanks below.
    for (std::size_t i = worded.find("\\n"); i != std::string::npos; i = worded.find("\\n", i))
      worded.replace(i, 2, " ");
    out.push_back({text::clean(*list[0]), spaced(std::move(worded))});
  }
  return out;
}

std::uint32_t known_attitudes(const std::set<std::int32_t>& global) {
  // The low sixteen bits of what the party has are always set; the flags
  // from 3074 on add one each.
  std::uint32_t has = 0xFFFFU;
  // Flags 3074 to 3089 become bits 16 to 31.
  for (std::int32_t k = 0; k < 16; ++k)
    if (global.contains(ATTITUDE_FLAGS + k)) has |= 1U << (16 + k);
  std::uint32_t known = 0;
  // Changes the order of the bits: `has` goes by place in the order table, `known` by attitude
  // number. The table's first entry is skipped, so place i reads entry i + 1, and an attitude
  // numbered 5 sets bit 4. Each entry read here must be from 1 to 32 for the shift to hold.
  for (std::size_t i = 0; i + 1 < party::ATTITUDE_ORDER.size(); ++i)
    if (((has >> i) & 1U) != 0) known |= 1U << (party::ATTITUDE_ORDER[i + 1] - 1U);
  return known;
}

// Gathers what the titles are judged on. It also changes the saved state: everything carried in
// the bag and pockets, and all the hero wears, is added to the discovered items. That is why it
// takes the field by mutable reference.
party::TitleFacts title_facts(Field& field, const party::PartyTables& tables) {
  Saved& s = field.saved();
  party::TitleFacts f;
  f.worn = party::worn(s.look);
  auto& discovered = s.accolades.records.discovered;
  for (const auto& [id, count] : s.bag)
    if (id != 0) discovered.insert(id);
  const auto pocket_items = [&](const party::Pocket& p) {
    for (const std::uint32_t id : p)
      if (id != 0) discovered.insert(id);
  };
  pocket_items(s.pocket);
  for (const party::Member& m : s.party) pocket_items(m.pocket);
  for (const std::uint32_t id : f.worn)
    if (id != 0) discovered.insert(id);
  f.trees = s.skills.trees;
  for (const std::uint32_t id : f.worn) {
    const auto data = tables.item_data(id);
    if (!data) continue;
    // The bonuses are packed over two words, word 7 being the low half and word 8 the high half.
    // Those of all the worn pieces add up.
    const auto bonuses = party::item_bonuses(data->words[7] | (std::uint64_t{data->words[8]} << 32));
    for (std::size_t i = 0; i < bonuses.size(); ++i) f.stats[i] += bonuses[i];
  }
  const battle::Fighter hero = member_fighter(field, tables, 0);
  f.vocation = s.look.skyborn ? 0 : s.hero_vocation;
  // The level is never given as 0, even if the computed hero has one.
  f.level = std::max<std::uint32_t>(hero.level, 1);
  // Both low bits must be set for a quest to count: states 3 and 7 do, 1 and 2 do not.
  f.quests = static_cast<std::uint32_t>(std::count_if(field.progress().quests.begin(), field.progress().quests.end(),
                                                      [](const auto& q) { return (q.second & 3U) == 3U; }));
  f.recipes = static_cast<std::uint32_t>(s.recipes_made.size());
  f.alchemies = s.alchemies;
  f.banked = s.banked;
  f.hours = core::saturating_cast<std::uint32_t>(s.playtime / 3600.0);
  f.seconds = core::saturating_cast<std::uint32_t>(s.playtime);
  // Has to come after the loops above that fill `discovered`; otherwise an item just picked up
  // would be missing from the shares.
  std::tie(f.items_pct, f.wardrobe_pct) = discovered_shares(field.assets(), discovered);
  f.attitudes = static_cast<std::uint32_t>(std::popcount(known_attitudes(field.progress().global)));
  f.hero_max_hp = static_cast<std::uint32_t>(std::max(hero.max_hp, 0));
  f.gold = s.gold;
  f.female = s.look.female();
  return f;
}

// Judges one kind of title and returns the news lines of those won. The news texts and the title
// table are read only when there is something to award, which keeps the usual case cheap.
std::vector<std::string> judge_field_titles(Field& field, const party::PartyTables& tables,
                                            std::optional<party::TitleTable>& titles, std::string_view kind) {
  const party::TitleFacts facts = title_facts(field, tables);
  Saved& s = field.saved();
  const std::vector<std::uint16_t> list =
      party::judge_titles(field.assets(), kind, facts, s.accolades, s.hero_revocations);
  if (list.empty()) return {};
  const TextMap news = battle::data::numbered_texts(field.assets(), TITLE_NEWS);
  return party::award_titles(s.accolades, loaded(field, titles), news_wording(field, news), list);
}

bool show_title_news(MenuHost& host, Talk& talk, std::string_view hero) {
  // While a dialogue or the menu is open the news stays in the host, and a later call can show it.
  if (host.title_news.empty() || talk.dialogue || host.open()) return false;
  std::string text;
  // The exchange empties the list before the lines are used, so that the same news is not shown
  // twice. Several lines become pages of one window: "A" and "B" give "A<PAGE>B".
  for (const std::string& line : std::exchange(host.title_news, {})) text += (text.empty() ? "" : "<PAGE>") + line;
  talk.dialogue = Dialogue::make(text, hero);
  return talk.dialogue.has_value();
}

// The action must be allowed in the field, and must also either restore HP or be on the list of
// field spells.
bool menu_spell(const battle::data::Action& action) {
  return action.field &&
         (action.kind == HEAL_HP_KIND || std::ranges::find(FIELD_SPELLS, action.number) != FIELD_SPELLS.end());
}

std::vector<std::uint32_t> known_actions(const Field& field, const party::PartyTables& tables, std::size_t who,
                                         const battle::Fighter& f) {
  std::vector<std::uint32_t> known = f.spells;
  // Refers to the growing list and not to a copy, so an action found through two routes is still
  // added once.
  const auto knows = [&known](std::uint32_t n) { return std::ranges::find(known, n) != known.end(); };
  // What the story taught, by the places of the spell list: the hero's alone.
  if (who == 0)
    for (const std::int32_t place : field.progress().learned)
      if (const auto spell = spell_of_place(field.assets(), place); spell && !knows(*spell)) known.push_back(*spell);
  // Brings the zoom to the front and keeps the order of the others.
  std::ranges::stable_partition(known, [](std::uint32_t n) { return n == party::ZOOM; });
  const Saved& s = field.saved();
  const party::Member* mate = companion(s, who);
  const party::Skills& skills = mate ? mate->skills : s.skills;
  const auto& panels = tables.panels();
  // The panels come last, so the actions learned from skills follow the spells. A panel whose
  // action is 0 teaches nothing for the field.
  for (const std::size_t k : skills.panels(panels)) {
    const std::uint32_t action = panels[k].field_action;
    if (action != 0 && !knows(action)) known.push_back(action);
  }
  return known;
}

battle::Fighter member_fighter(const Field& field, const party::PartyTables& tables, std::size_t who) {
  // A number that is no companion gives the hero.
  if (const party::Member* m = companion(field.saved(), who)) return party::fighter(tables, *m);
  return hero_fighter(tables, field);
}

// Builds the whole snapshot the menu works on; nothing in it refers back to the field, so it has
// to be made again after each change. Without `titles` only the vocation's title is offered, and
// without `records` the map page works on empty ones.
party::MenuData menu_data(const Field& field, const party::PartyTables& tables,
                          const std::optional<party::TitleTable>* titles, const MenuRecords* records) {
  const Assets& assets = field.assets();
  const Saved& s = field.saved();
  const TextMap standard = battle::data::numbered_texts(assets, STANDARD);
  const TextMap tm = battle::data::numbered_texts(assets, MENU_TEXTS);
  const TextMap eq = battle::data::numbered_texts(assets, EQUIP_TEXTS);
  TextMap layout;
  if (auto bytes = assets.read(SHOP_LAYOUT))
    if (auto table = formats::CfgBin::parse(*bytes)) layout = party::cfg_texts(*table, party::TextRule::Pair);
  const auto t = [&](std::uint32_t n) { return cleaned(tm, n); };
  // The equipment texts may lack a label; the fallback is then translated from the program's own
  // wording.
  const auto e = [&](std::uint32_t n, std::string_view fallback) {
    std::string v = cleaned(eq, n);
    return v.empty() ? std::string(config::tr(fallback)) : v;
  };

  party::MenuData d;
  const SheetTexts texts = SheetTexts::read(assets);
  d.members.reserve(s.party.size() + 1);
  for (std::size_t who = 0; who <= s.party.size(); ++who) d.members.push_back(member_sheet(field, tables, texts, who));
  d.bag.reserve(s.bag.size());
  for (const auto& [id, count] : s.bag) d.bag.push_back(menu_item(field, tables, texts, id, count));
  d.gold = s.gold;
  // A missing entry becomes "?" and is not skipped, because the menu tells its entries apart by
  // position.
  for (std::uint32_t n = 17; n <= 22; ++n) {
    std::string v = cleaned(standard, n);
    d.entries.push_back(v.empty() ? "?" : v);
  }
  // The texts are not in the order of the categories: this table gives, for each category in turn,
  // the number of its label.
  constexpr std::array<std::uint32_t, 8> SLOT_TEXTS{26, 27, 29, 31, 28, 30, 32, 33};
  for (std::size_t c = 0; c < SLOT_TEXTS.size(); ++c) d.slots[c] = text_of(layout, SLOT_TEXTS[c]);
  d.zoom_title = t(1400);
  // No zoom while visiting the realm.
  if ((field.progress().realm_visit & 1) == 0)
    for (ZoomPlace& p : zoom_list(field)) d.zoom.push_back(std::move(p.name));
  d.item_actions = {t(1201), t(1202), t(1203), std::string(config::tr("Détails")), t(1204)};
  d.misc = {t(4001),
            t(4003),
            t(4004),
            t(4007),
            std::string(config::tr("Titre porté")),
            std::string(config::tr("L'histoire jusqu'ici…")),
            std::string(config::tr("Paramètres de profil")),
            std::string(config::tr("Enregistrer le journal"))};
  // A guest in another player's world reads no quest journal and no story page.
  if (!field.is_guest()) d.quests = quest_journal(assets, field.progress().quest_log);
  // Runs beside `misc`, entry for entry. The empty strings are rows without help and keep the
  // later ones in place.
  d.misc_help = {t(4020),
                 t(4022),
                 t(4023),
                 "",
                 "",
                 std::string(config::tr("Consulter la carte du monde et se remémorer l'histoire.")),
                 std::string(config::tr("Lieu de vie, anniversaire, style de langage : la carte de visite du mode "
                                        "Rencontre.")),
                 ""};
  // The first title is always the vocation's, found by adding the vocation to 2100: vocation 3
  // reads text 2103. Vocation 0 reads the text used for the hero before the fall.
  d.titles = {t(2100 + vocation_of(s, 0))};
  d.worn_title = 0;
  if (titles) {
    const auto wearable = party::wearable_titles(s.accolades, *titles, s.look.female());
    for (std::size_t i = 0; i < wearable.size(); ++i) {
      d.titles.push_back(wearable[i].second);
      // Shifted by one, because place 0 is the vocation's title. The `WearTitle` command takes the
      // one off again.
      if (s.accolades.worn == wearable[i].first) d.worn_title = i + 1;
    }
  }
  d.labels.bag = t(1101);
  d.labels.groups = {t(1002), t(1903), t(1003)};
  d.labels.maps = t(1004);
  d.labels.organise = t(1102);
  d.labels.by_type = t(1951);
  d.labels.by_name = t(1952);
  d.labels.to_whom = t(1300);
  d.labels.items = t(1000);
  d.labels.equip = e(0, "Équiper");
  d.labels.move_to = e(1, "Déplacer");
  d.labels.discard = e(2, "Abandonner");
  d.labels.remove = e(4, "Enlever");
  d.labels.cancel = e(3, "Annuler");
  d.labels.transfer = e(5, "Transférer");
  {
    std::string nothing = cleaned(eq, 12000);
    d.labels.nothing = nothing.empty() ? "—" : nothing;
  }
  d.labels.attack = t(4352);
  d.labels.defense = t(4353);
  d.attitudes.title = t(4500);
  for (std::uint32_t n = 4501; n <= 4504; ++n) d.attitudes.directions.push_back(t(n));
  d.attitudes.confirm = t(4602);
  for (std::uint32_t i = 0; i < 32; ++i) d.attitudes.names[i] = t(4509 + i);
  d.attitudes.unknown = t(4508);
  d.attitudes.known = known_attitudes(field.progress().global);
  // A slot below zero is shown as 0, since the menu's slots have no sign.
  if (s.attitudes)
    for (std::size_t i = 0; i < d.attitudes.slots.size(); ++i)
      d.attitudes.slots[i] = static_cast<std::uint8_t>(std::max<std::int8_t>((*s.attitudes)[i], 0));
  if (!field.is_guest()) d.story = story_page(field);
  const config::Cheats cheats = app::cheats();
  d.cheats = {config::rate_factor(cheats.speed), config::rate_factor(cheats.exp), config::rate_factor(cheats.gold),
              static_cast<std::uint32_t>(cheats.encounters)};
  d.online = s.online_unlocked;
  std::tie(d.maps, d.map_texts) = map_entries(field, records != nullptr ? *records : MenuRecords{});
  return d;
}

// Carries out one command and returns the line for the note, or nothing when there is none to
// show. The three text tables are read for each command and live in `Ctx` until it is done.
std::optional<std::string> menu_command(Field& field, const MenuKit& kit, std::optional<std::size_t> source,
                                        const party::Command& command) {
  Ctx c{field,
        kit,
        source,
        battle::data::numbered_texts(field.assets(), MENU_TEXTS),
        battle::data::numbered_texts(field.assets(), EQUIP_TEXTS),
        battle::data::numbered_texts(field.assets(), ACTION_TEXTS)};
  namespace cmd = party::command;
  // The branches are chosen by type at compile time. A new kind of command that is not listed
  // falls into the last branch and does nothing, without a warning from the compiler.
  return std::visit(
      [&](const auto& k) -> std::optional<std::string> {
        using K = std::decay_t<decltype(k)>;
        if constexpr (std::is_same_v<K, cmd::Use>) {
          return use(c, k);
        } else if constexpr (std::is_same_v<K, cmd::Cast>) {
          return cast(c, k);
        } else if constexpr (std::is_same_v<K, cmd::HealAll>) {
          return heal_all(c);
        } else if constexpr (std::is_same_v<K, cmd::Equip>) {
          return equip(c, k);
        } else if constexpr (std::is_same_v<K, cmd::Unequip>) {
          return unequip(c, k);
        } else if constexpr (std::is_same_v<K, cmd::Transfer>) {
          return transfer(c, k);
        } else if constexpr (std::is_same_v<K, cmd::Discard>) {
          return discard(c, k.item);
        } else if constexpr (std::is_same_v<K, cmd::Sort>) {
          // The bag is edited as a copy and written back, here and in `Swap`.
          party::Bag bag = party::Bag::from_pairs(field.saved().bag);
          party::sort_bag(bag, field.assets(), k.by_name);
          field.saved().bag = bag.pairs();
          return cleaned(c.tm, line::SORTED);
        } else if constexpr (std::is_same_v<K, cmd::Swap>) {
          party::Bag bag = party::Bag::from_pairs(field.saved().bag);
          bag.swap(k.a, k.b);
          field.saved().bag = bag.pairs();
          return std::nullopt;
        } else if constexpr (std::is_same_v<K, cmd::Save>) {
          return save_journal(c);
        } else if constexpr (std::is_same_v<K, cmd::Quit>) {
          field.outbox().quit = true;
          return std::nullopt;
        } else if constexpr (std::is_same_v<K, cmd::Give>) {
          // The item is stored before the story runs, so that the story finds it. No item is
          // stored as 0, and a number too large for the signed field is held to its maximum.
          field.progress().given_item = static_cast<std::int32_t>(
              std::min<std::uint32_t>(k.item.value_or(0), std::numeric_limits<std::int32_t>::max()));
          // The story's answer to what was handed over.
          if (kit.talk != nullptr)
            run_story(field, *kit.talk, scene::kind::ITEM_GIVEN, field_context(field, *kit.talk));
          return std::nullopt;
        } else if constexpr (std::is_same_v<K, cmd::Attitudes>) {
          map::attitudes::Slots slots{};
          // Held to 127, so that a larger byte does not turn negative in the signed slots: 200 is
          // stored as 127.
          for (std::size_t i = 0; i < slots.size(); ++i)
            slots[i] = static_cast<std::int8_t>(std::min<std::uint8_t>(k.slots[i], 127));
          field.saved().attitudes = slots;
          return std::nullopt;
        } else if constexpr (std::is_same_v<K, cmd::WearTitle>) {
          // 0: the vocation's title; n: the n-th wearable earned title.
          party::Accolades& a = field.saved().accolades;
          if (k.index == 0) {
            a.worn.reset();
          } else if (kit.titles) {
            const auto wearable = party::wearable_titles(a, *kit.titles, field.saved().look.female());
            // Index 0 was handled above, so the subtraction is sound; an index past the list
            // leaves the worn title as it is. The list must be built the same way as in
            // `menu_data`, or the index would name another title.
            if (k.index <= wearable.size()) a.worn = wearable[k.index - 1].first;
          }
          return std::nullopt;
        } else if constexpr (std::is_same_v<K, cmd::Cheat>) {
          cheat(k);
          return std::nullopt;
        } else if constexpr (std::is_same_v<K, cmd::Zoom>) {
          return zoom_command(c, k);
        } else if constexpr (std::is_same_v<K, cmd::ChooseMap>) {
          return choose_map(field, kit.records != nullptr ? *kit.records : MenuRecords{}, k.index);
        } else if constexpr (std::is_same_v<K, cmd::StopMap>) {
          return stop_map(field, kit.records != nullptr ? *kit.records : MenuRecords{});
        } else if constexpr (std::is_same_v<K, cmd::DiscardMap>) {
          // Stands in when the kit has no records: the function wants something it can change, and
          // these changes are then dropped.
          MenuRecords none;
          return discard_map(field, kit.records != nullptr ? *kit.records : none, k.index);
        } else if constexpr (std::is_same_v<K, cmd::SortMaps>) {
          MenuRecords none;
          sort_maps(field, kit.records != nullptr ? *kit.records : none);
          return std::nullopt;
        } else if constexpr (std::is_same_v<K, cmd::Profile>) {
          // The editor runs over the menu on this card until it is confirmed or cancelled.
          if (kit.records != nullptr) kit.records->profile = profile_card(field.saved());
          return std::nullopt;
        } else if constexpr (std::is_same_v<K, cmd::UseNow>) {
          if (k.item == party::EVAC_BELL) return evac_bell(c);
          if (k.item == party::ASTER_WHISTLE) return express_whistle(c);
          return holy_water(c, k.item);
        } else {
          // Online and Skills open what the menu loop runs.
          return std::nullopt;
        }
      },
      command);
}

party::MenuBook menu_book(const town::BookCatalogue& catalogue) {
  party::MenuBook book;
  book.title = catalogue.title;
  book.lead = catalogue.summary;
  for (const town::BookPage& page : catalogue.pages) {
    party::BookEntryRow entry{page.title, std::nullopt, {}};
    for (const town::BookRow& row : page.rows) entry.lines.push_back({row.name, row.shown, row.lines});
    book.entries.push_back(std::move(entry));
  }
  return book;
}

// Runs the kinds in the order given. A title won by one kind is already recorded when the next is
// judged.
void judge_due_titles(MenuHost& host, Field& field, const party::PartyTables& tables,
                      const std::vector<std::string>& kinds) {
  for (const std::string& kind : kinds)
    for (std::string& line : judge_field_titles(field, tables, host.titles, kind))
      host.title_news.push_back(std::move(line));
}

party::MenuView menu_view_of(const MenuHost& host) {
  // Needs both the menu and its data, so the host must be open. The view of the page below is made
  // first, then a screen lying on top replaces its rows, title and panel. The card editor is
  // tested before the skill screen.
  party::MenuView v = host.menu->view(*host.data);
  if (host.profile) {
    // The editor stands in the Misc page's place; the message being typed shows as the panel.
    const Profile& p = *host.profile;
    v.entries.clear();
    for (const auto& [text, on] : p.menu().rows) v.entries.push_back({text, on});
    v.cursor = p.menu().cursor;
    v.title = p.title();
    v.panel.reset();
    if (const auto keyboard = p.keyboard_view())
      v.panel = std::vector<std::string>{keyboard->title, keyboard->typed + "_"};
    v.rubric = 5;
    // Whatever the page below had open is cleared, so that it does not show through.
    v.details.reset();
    v.can_detail = false;
    v.equip.reset();
    v.attitudes.reset();
    v.story.reset();
    return v;
  }
  if (!host.skills) return v;
  // The screen stands in the Misc page's place, its details as the panel.
  const party::SkillView sv = host.skills->view();
  v.entries.clear();
  for (const party::SkillLine& e : sv.entries) v.entries.push_back({e.text, e.on});
  v.cursor = sv.cursor;
  v.title = sv.title;
  v.panel.reset();
  if (!sv.details.empty()) {
    std::vector<std::string> lines;
    for (const party::SkillLine& d : sv.details) lines.push_back(d.text);
    v.panel = std::move(lines);
  }
  v.rubric = 5;
  v.details.reset();
  v.can_detail = false;
  v.equip.reset();
  v.attitudes.reset();
  v.story.reset();
  return v;
}

namespace {

// One frame of the skill-point screen; when it is done, the members' skills
// go back to the party and the skill titles are judged.
void skill_frame(MenuHost& host, Field& field, const MenuKit& kit, const input::Input& in) {
  // Gives no value while the screen is still open.
  auto done = host.skills->update(in);
  if (!done) return;
  host.skills.reset();
  Saved& s = field.saved();
  // The order is that in which `update_menu` handed the members over: the hero first, then the
  // companions. An index that no longer belongs to a companion is skipped.
  for (std::size_t i = 0; i < done->size(); ++i) {
    if (i == 0) {
      s.skills = (*done)[0].skills;
    } else if (party::Member* m = companion(s, i)) {
      m->skills = (*done)[i].skills;
    }
  }
  for (std::string& line : judge_field_titles(field, kit.tables, host.titles, "title_skl"))
    host.title_news.push_back(std::move(line));
  // Rebuilt last, so that it shows the new skills and the titles they have just earned.
  host.data = menu_data(field, kit.tables, &host.titles, &host.records);
}

// The editor on the card the Profile command left, this year at the top of its year list.
void open_profile(MenuHost& host, const Field& field) {
  // The request is taken out as it is read, so that one request opens the editor once.
  auto asked = std::exchange(host.records.profile, std::nullopt);
  if (!asked) return;
  host.profile = Profile::open(field.assets(), asked->card, asked->female, date_of(system_seconds()).year);
}

// One frame of the card editor; a confirmed card becomes the player's own.
void profile_frame(MenuHost& host, Field& field, const MenuKit& kit, const input::Input& in) {
  auto done = host.profile->update(in);
  if (!done) return;
  host.profile.reset();
  if (done->confirmed)
    field.saved().rencontre.card = core::json::Hex{std::vector<std::uint8_t>(done->record.begin(), done->record.end())};
  // When the editor was opened on its own the menu beneath served only to carry it, and closes
  // too. The flag is cleared in the same step, so a later use from the menu comes back to the
  // page.
  if (std::exchange(host.editor_only, false)) {
    host.menu.reset();
    host.data.reset();
    return;
  }
  host.data = menu_data(field, kit.tables, &host.titles, &host.records);
}

}  // namespace

namespace {

// Opens `menu` over the field: the books, the map list in its order, the
// titles' news and a fresh snapshot; the menu sound plays.
void open_menu(MenuHost& host, Field& field, const MenuKit& kit, party::FieldMenu menu) {
  host.menu = std::move(menu);
  // The monster book first, its entries read once.
  if (!host.bestiary) host.bestiary = town::bestiary::entries(field.assets());
  // The entries are kept in the host, but the book is made afresh from the saved bestiary at each
  // opening.
  host.menu->books.push_back(
      menu_book(town::bestiary::catalogue(field.assets(), *host.bestiary, field.saved().bestiary)));
  // The tables are stored before the maps are sorted, and both before the snapshot at the end, so
  // that the map page shows the list in its final order.
  keep_map_tables(field, host.records);
  resort_maps(field, host.records);
  // The counter titles, then the end title once the story has ended.
  for (std::string& line : judge_field_titles(field, kit.tables, host.titles, "title_gyalel"))
    host.title_news.push_back(std::move(line));
  {
    const auto& global = field.progress().global;
    // Judged only while no end title has been given, with the story over and the blocking flag
    // absent.
    if (!field.saved().accolades.end_title && global.contains(END_FLAG) && !global.contains(NO_END_TITLE)) {
      const party::TitleFacts facts = title_facts(field, kit.tables);
      const TextMap news = battle::data::numbered_texts(field.assets(), TITLE_NEWS);
      for (std::string& line :
           party::judge_end_title(field.assets(), field.saved().accolades, loaded(field, host.titles),
                                  news_wording(field, news), facts, true, false))
        host.title_news.push_back(std::move(line));
    }
  }
  // Made after the judging above, so a title won at this very opening is already in the book.
  if (!field.saved().accolades.earned.empty())
    host.menu->books.push_back(titles_book(field, loaded(field, host.titles)));
  // The alchemy book, once a recipe is known or a pot has been used.
  if (const Saved& s = field.saved(); !field.progress().recipes.empty() || s.alchemies > 0)
    host.menu->books.push_back(
        menu_book(town::almanac::catalogue(field.assets(), field.progress().recipes, s.recipes_made, s.alchemies)));
  // Taken after the sorting and the titles, which both change what it shows.
  host.data = menu_data(field, kit.tables, &host.titles, &host.records);
  field.outbox().sounds.push_back(scene::sound::Se{MENU_SE_ARCHIVE, MENU_SE});
}

}  // namespace

namespace {

// The caller's kit with the host's own titles and records, which every page reads.
MenuKit host_kit(MenuHost& host, const MenuKit& outer) {
  // The copy points into the host, so it must not outlive it; the callers build one for each call.
  MenuKit kit = outer;
  kit.titles = &host.titles;
  kit.records = &host.records;
  return kit;
}

}  // namespace

void open_card_editor(MenuHost& host, Field& field, const MenuKit& outer) {
  if (host.menu) return;
  // Any page of the menu serves: the editor covers it, and the menu closes with it.
  open_story_page(host, field, outer);
  // Must follow the opening of the page. The editor itself appears at the next `update_menu`,
  // which finds this request.
  host.records.profile = profile_card(field.saved());
  host.editor_only = true;
}

void open_story_page(MenuHost& host, Field& field, const MenuKit& outer) {
  if (host.menu) return;
  const MenuKit kit = host_kit(host, outer);
  open_menu(host, field, kit, party::FieldMenu::story());
}

void open_main_menu(MenuHost& host, Field& field, const MenuKit& outer) {
  if (host.menu) return;
  const MenuKit kit = host_kit(host, outer);
  open_menu(host, field, kit, party::FieldMenu::make());
}

void open_maps_page(MenuHost& host, Field& field, const MenuKit& outer) {
  if (host.menu) return;
  const MenuKit kit = host_kit(host, outer);
  party::FieldMenu menu;
  // The menu is given this page alone, without the main page beneath it.
  menu.pages.push_back(party::MenuPage{.kind = party::PageKind::Maps});
  open_menu(host, field, kit, std::move(menu));
}

// Runs one frame and returns true when the menu has used it, so that the field should leave the
// input alone. A closed menu looks only for the button that opens it. An open one gives the frame
// to a single screen: the skills, else the card editor, else the menu itself.
bool update_menu(MenuHost& host, Field& field, const MenuKit& outer, const input::Input& in, bool start_waits) {
  const scene::Sound menu_se = scene::sound::Se{MENU_SE_ARCHIVE, MENU_SE};
  const MenuKit kit = host_kit(host, outer);
  if (!host.menu) {
    // Start opens the menu too, unless the caller has another use for it this frame. The menu
    // button is not held back.
    const bool start = in.pressed(input::Action::Start) && !start_waits;
    if (!in.pressed(input::Action::Menu) && !start) return false;
    // The frame ends here, so the press that opens the menu is not also read as a press inside it.
    open_menu(host, field, kit, party::FieldMenu::make());
    return true;
  }
  if (!host.data) return false;
  if (in.pressed(input::Action::Confirm)) field.outbox().sounds.push_back(menu_se);
  if (host.skills) {
    skill_frame(host, field, kit, in);
    return true;
  }
  // Comes before the test on the editor, so a request left by the last command shows its editor in
  // this frame.
  open_profile(host, field);
  if (host.profile) {
    profile_frame(host, field, kit, in);
    return true;
  }
  const party::MenuUpdate u = host.menu->update(in, *host.data);
  if (!u.open) {
    host.menu.reset();
    host.data.reset();
    // A received map still waiting for room is lost: the player declined to make some.
    host.records.pending_map.reset();
    // Only these three are carried out after the menu has closed. There is no page left to take a
    // source from, so none is passed, and any line they return is dropped.
    if (u.command && (std::holds_alternative<party::command::Give>(*u.command) ||
                      std::holds_alternative<party::command::Quit>(*u.command) ||
                      std::holds_alternative<party::command::Online>(*u.command)))
      menu_command(field, kit, std::nullopt, *u.command);
    if (u.command && std::holds_alternative<party::command::Online>(*u.command)) host.portal_asked = true;
    return true;
  }
  if (u.command && std::holds_alternative<party::command::Skills>(*u.command)) {
    // The hero, then each companion, with a copy of their skills.
    const Saved& s = field.saved();
    // The screen works on copies, and the party changes only when `skill_frame` writes them back
    // at the end. The hero must stay first, since that function goes by position.
    std::vector<party::skillmenu::Member> members{{s.hero_name, vocation_of(s, 0), s.skills}};
    for (const party::Member& m : s.party) members.push_back({m.name, m.vocation, m.skills});
    host.skills = party::SkillMenu::make(field.assets(), std::move(members));
    return true;
  }
  if (u.command) {
    // The source is read from the open page, and the line is kept as a value, because the menu may
    // be dropped just below.
    const auto said = menu_command(field, kit, host.menu->source, *u.command);
    // A departure closes the menu; its line opens as the window.
    if (std::exchange(field.travel.close_menu, false)) {
      host.menu.reset();
      host.data.reset();
      return true;
    }
    // Any command may have changed what the page shows, so the snapshot is made again even when
    // there is no line.
    host.data = menu_data(field, kit.tables, &host.titles, &host.records);
    // A command that has nothing to say opens no empty note.
    if (host.menu) host.menu->note = said && !said->empty() ? said : std::nullopt;
  }
  return true;
}

}  // namespace lumo::field
