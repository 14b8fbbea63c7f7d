/*
 * Opens the town's desks and runs three of them: the abbey, the alchemy pot and the vpc. An open
 * function builds the desk in t.desk from the save and the story's progress. The matching frame
 * function passes it the input, applies what it hands back to the save, the progress and the
 * outbox, and drops it once it reports itself closed. Those frame functions use the desk without a
 * check, so it must be open when they run. The receptionist is only opened here;
 * receptionist_frame runs it.
 */
#include "runtime/field/talk/desk_frames.hpp"

#include <algorithm>
#include <array>
#include <cstdint>
#include <map>
#include <set>

#include <fmt/format.h>

#include "config/language.hpp"
#include "runtime/field/game/field.hpp"
#include "runtime/field/game/give_take.hpp"
#include "runtime/field/talk/guest_register.hpp"
#include "runtime/field/talk/party_goods.hpp"
#include "runtime/grotto/map_pages.hpp"
#include "runtime/party/gear/equipment.hpp"
#include "runtime/party/gear/inventory.hpp"
#include "runtime/party/gear/stats.hpp"

namespace lumo::field {
namespace {

// Raw story flags the abbey reads when it opens.
constexpr std::int32_t ABBEY_OPEN_FLAG = 0x799;
constexpr std::int32_t RENEWAL_FLAG = 0x796;
// The most bytes of the player's own card; its byte 3 holds the card flag.
constexpr std::size_t OWN_CARD_SIZE = 124;
constexpr std::uint8_t OWN_CARD_FLAG = 0x04;
// A treasure map the player may put on the card: conquered, or a legendary boss's.
constexpr std::uint8_t MAP_CONQUERED = 3;
constexpr std::uint8_t MAP_LEGENDARY = 2;

bool masculine(const Saved& s) { return s.look.face < 10; }

// The hero comes first, then the companions in party order, the same numbering as `who` in
// may_wear and equip_bought.
std::vector<std::string> names_of(const Saved& s) {
  std::vector<std::string> names{s.hero_name};
  for (const party::Member& m : s.party) names.push_back(m.name);
  return names;
}

// The names of the treasure maps that the player may offer on the card.
std::vector<std::string> offerable_maps(const Assets& assets, const grotto::MapList& list) {
  std::vector<std::string> out;
  std::optional<grotto::MapTexts> texts;
  for (const grotto::TreasureMap& m : list.maps) {
    if (m.state != MAP_CONQUERED && m.kind != MAP_LEGENDARY) continue;
    // The texts are loaded at the first map that qualifies and shared by the rest, so a list with
    // none to offer loads nothing. A language index out of range falls back to "fr".
    if (!texts) {
      const auto lang = config::current_language();
      const auto code = lang < config::ALL_LANGS.size() ? config::lang_code(config::ALL_LANGS[lang]) : "fr";
      texts = grotto::map_texts(assets, nullptr, code);
    }
    out.push_back(grotto::treasure_map_name(*texts, m));
  }
  return out;
}

}  // namespace

// 0 is the hero and n is party[n - 1], so a party of three accepts 0 to 3.
bool may_wear(const party::PartyTables& tables, const Saved& s, std::size_t who, std::uint32_t item) {
  if (who > s.party.size()) return false;
  // The menu's wearer: a companion's own look, the hero's vocation 0 while
  // the hero still looks celestial, and the accessory worn.
  const party::Wearer w =
      who == 0 ? party::wearer(tables, s.look, s.look.skyborn ? 0 : s.hero_vocation, !masculine(s), true,
                               s.skills.trees, s.hero_revocations)
               : party::wearer(tables, s.party[who - 1].look, s.party[who - 1].vocation, s.party[who - 1].female, false,
                               s.party[who - 1].skills.trees, s.party[who - 1].revocations);
  // A value from can_wear stands for a refusal, hence the negation.
  return !party::can_wear(tables, item, w).has_value();
}

// True means that the hero's look changed, not that the purchase was worn: a companion's
// successful change is kept in the save and still returns false, just as a failure does.
bool equip_bought(const party::PartyTables& tables, Saved& s, std::uint32_t who, std::uint32_t item) {
  if (who > s.party.size()) return false;
  // Worked on a copy: a piece that cannot be put on, or a replaced piece the
  // hero cannot carry, leaves everything as it was.
  Saved after = s;
  // Taken before the replaced pieces come back, since this may free the place that one of them
  // needs.
  if (!take_one(after, item)) return false;
  Appearance& look = who == 0 ? after.look : after.party[who - 1].look;
  const party::Equipped on = party::equip(tables, look, item);
  if (!on.applied) return false;
  // Replaced pieces go to the hero even when a companion changes. give_hero returns how many found
  // no place, and a single one abandons the copy.
  for (const std::uint32_t off : on.given_back)
    if (give_hero(tables, after, off, 1) > 0) return false;
  s = std::move(after);
  return who == 0;
}

void open_abbey(FieldTalk& t, Field& f, const Assets& assets, const party::PartyTables& tables,
                const std::optional<Reconversion>& reconversion) {
  const Saved& s = f.saved();
  // The flags are copied into the callback, so it answers with the story as it stood at the
  // opening and does not depend on f staying alive.
  const std::set<std::int32_t> global = f.progress().global;
  const town::abbey::Flags flags = [global](std::uint32_t flag) {
    // A number above INT32_MAX counts as not set, instead of turning negative in the cast.
    return flag <= INT32_MAX && global.contains(static_cast<std::int32_t>(flag));
  };
  auto candidates = abbey_candidates(tables, s);
  if (reconversion)
    t.desk.abbey = town::abbey::Abbey::reconversion(town::abbey::load(assets), s.hero_name, std::move(candidates),
                                                    reconversion->who, reconversion->said, flags);
  else
    t.desk.abbey = town::abbey::Abbey::open(town::abbey::load(assets), s.hero_name, std::move(candidates),
                                            global.contains(ABBEY_OPEN_FLAG), global.contains(RENEWAL_FLAG), flags);
  t.desk.abbey->automatic = t.talk.auto_talk;
}

void abbey_frame(FieldTalk& t, Field& f, const party::PartyTables& tables, const input::Input& in, float dt) {
  Desk& d = t.desk;
  Saved& s = f.saved();
  auto [open, change] = d.abbey->update(in, dt, s.hero_name);
  if (change) {
    // apply_abbey changes the save and tells whether the hero's model must be loaded again. The
    // best level is worked out anew after every change, whoever it touched.
    if (apply_abbey(tables, s, *change)) f.outbox().hero_reload = true;
    t.best_level = best_level(tables, s);
  }
  if (!open) d.abbey.reset();
}

void open_alchemy(FieldTalk& t, Field& f, const Assets& assets, const party::PartyTables& tables, std::uint64_t seed) {
  const Saved& s = f.saved();
  // Bag and pockets are merged into one count per item, which stops at the maximum instead of
  // wrapping: 3 in the bag and one in each of two pockets make 5.
  std::map<std::uint32_t, std::uint32_t> items;
  for (const auto& [id, n] : s.bag) items[id] = town::add_sat(items[id], n);
  const auto pocket = [&](const party::Pocket& p) {
    for (const std::uint32_t id : party::pocket_items(p)) items[id] = town::add_sat(items[id], 1);
  };
  pocket(s.pocket);
  for (const party::Member& m : s.party) pocket(m.pocket);
  const battle::Fighter hero = party::fighter(tables, hero_profile(s));
  // The place in the array tells which stat it is, so the order must stay as it is; the fifth is
  // left at 0.
  const std::array<std::int32_t, 9> stats{hero.attack,  hero.agility, hero.defense, hero.deftness, 0,
                                          hero.mending, hero.might,   hero.max_hp,  hero.max_mp};
  // Unlike the counts in items, the room is worked out from the live save at each call, so s and
  // tables must outlive any use of this callback.
  const town::Room room = [&](std::uint32_t item) { return hero_room(tables, s, item); };
  // `seed | 1U` makes the seed odd and so never zero: 6 becomes 7, 7 stays 7.
  t.desk.alchemy = town::alchemy::Alchemy::open(town::alchemy::read_recipes(assets), town::alchemy::load(assets),
                                                tables, s.hero_name, masculine(s), f.progress().recipes,
                                                std::move(items), stats, seed | 1U, room);
  t.desk.alchemy->automatic = t.talk.auto_talk;
}

void alchemy_frame(FieldTalk& t, Field& f, const party::PartyTables& tables, const input::Input& in, float dt) {
  Desk& d = t.desk;
  Saved& s = f.saved();
  auto [open, effects] = d.alchemy->update(in, dt, s.hero_name);
  using Kind = town::alchemy::Effect::Kind;
  // The order counts: a Save writes the game as the effects before it left it, and one that fails
  // is only reported while the rest still apply.
  for (const town::alchemy::Effect& e : effects) {
    switch (e.kind) {
      case Kind::Save:
        // The journal holds the game as it was before the product.
        if (auto written = t.write_journal(f.snapshot()); !written)
          fmt::print(stderr, "journal : {}\n", written.error().to_string());
        break;
      case Kind::Take: take(s, e.item, e.count); break;
      case Kind::Give:
        f.outbox().sounds.emplace_back(scene::sound::Fanfare{ALCHEMY_FANFARE});
        s.accolades.records.discovered.insert(e.item);
        // The pot made no more than the room it was given.
        give_hero(tables, s, e.item, e.count);
        // One per Give whatever its count, held at ALCHEMIES_MAX.
        s.alchemies = std::min(s.alchemies + 1, ALCHEMIES_MAX);
        break;
      case Kind::Learn: f.progress().recipes.insert(e.recipe); break;
      case Kind::Made: s.recipes_made.insert(e.recipe); break;
    }
  }
  if (open) return;
  d.alchemy.reset();
  f.outbox().sounds.emplace_back(scene::sound::MapBgm{});
}

void open_vpc(FieldTalk& t, Field& f, const Assets& assets, const party::PartyTables& tables) {
  Saved& s = f.saved();
  scene::Progress& p = f.progress();
  // A clock before zero is taken as zero.
  town::vpc::restock(s.vpc_state, tables, std::max<std::int64_t>(t.now(), 0));
  town::vpc::News news;
  // Deliveries and royal guests are handed out on the first visit alone; on later ones news stays
  // empty.
  if (!s.vpc_state.visited) {
    s.vpc_state.visited = true;
    if (!t.givers) t.givers = scene::Givers::load(assets);
    for (const scene::Giver& g : t.givers->givers)
      if (g.delivered_only && p.deliver(g.quest)) news.quests = true;
    if (news.quests) p.global.insert(static_cast<std::int32_t>(town::vpc::DELIVERY_FLAG));
    // The bits still missing from royal_guests: if all were 0b111 and 0b001 is held, 0b110 is left
    // to add and announce.
    const std::uint32_t heroes = town::vpc::ALL_ROYAL_GUESTS & ~p.royal_guests;
    if (heroes != 0) {
      p.royal_guests |= heroes;
      p.quest_news = true;
      news.guests = true;
    }
  }
  t.desk.vpc =
      town::vpc::Vpc::open(town::vpc::menu_texts(assets, "str_da12"), town::vpc::menu_texts(assets, "str_da10"), tables,
                           s.vpc_state, news, s.hero_name, masculine(s), t.talk.auto_talk);
}

void vpc_frame(FieldTalk& t, Field& f, const party::PartyTables& tables, const input::Input& in, float dt) {
  Desk& d = t.desk;
  Saved& s = f.saved();
  const town::MayWear wear = [&](std::size_t who, std::uint32_t item) { return may_wear(tables, s, who, item); };
  auto [open, effect] = d.vpc->update(tables, in, dt, s.hero_name, names_of(s), s.gold, wear);
  if (effect) {
    if (effect->kind == town::vpc::Effect::Kind::Buy) {
      // Capped at the gold in hand, so the subtraction cannot wrap below zero.
      const std::uint32_t paid = std::min(s.gold, effect->total);
      s.gold -= paid;
      s.accolades.records.discovered.insert(effect->item);
      // Units that find no place are paid back, not lost.
      const std::uint32_t dropped = put_bought(tables, s, effect->item, effect->count);
      // The refund is the dropped share of what was really paid, rounded down: 100 paid for 3
      // units with 1 dropped gives back 33.
      if (dropped > 0 && effect->count > 0)
        s.gold = add_gold(s.gold, town::mul_sat(paid, dropped) / std::max<std::uint32_t>(effect->count, 1));
    } else if (equip_bought(tables, s, effect->who, effect->item)) {
      f.outbox().hero_reload = true;
    }
  }
  // Copied back every frame and before the desk may be dropped, or its last changes would be lost
  // with it.
  s.vpc_state = d.vpc->state();
  if (!open) d.vpc.reset();
}

void open_receptionist(FieldTalk& t, Field& f, const Assets& assets, std::string_view greeting) {
  const Saved& s = f.saved();
  const auto& card = s.rencontre.card;
  town::receptionist::Flags flags;
  // canvass_closed is set by finish_canvass once an exchange has admitted a guest, so this flag is
  // true until then.
  flags.first = !t.desk.canvass_closed;
  // The size is checked before byte 3 is read; a missing or shorter card leaves the flag false.
  flags.second = card && card->bytes.size() >= OWN_CARD_SIZE && (card->bytes[3] & OWN_CARD_FLAG) != 0;
  flags.third = t.desk.online_open;
  t.desk.receptionist = town::receptionist::Receptionist::open(
      town::receptionist::load(assets), greeting, s.hero_name, masculine(s), flags, guest_list(s.rencontre.register_),
      offerable_maps(assets, s.treasure_maps), t.talk.auto_talk);
  // Clears a request left from an earlier talk, which receptionist_frame would otherwise turn into
  // an exchange on its next run.
  t.desk.canvassing = false;
}

}  // namespace lumo::field
