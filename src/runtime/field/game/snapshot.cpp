/*
 * Copies the field's state to and from save data, and moves bag items into the pockets. apply_save
 * and to_save mirror each other field by field, so a saved field needs its line in both. snapshot
 * starts from to_save and, during a visit, lays the kept world's fields over the result. The map,
 * position and facing are written here, but apply_save does not restore them.
 */
#include "runtime/field/game/snapshot.hpp"

#include <algorithm>
#include <ranges>

namespace lumo::field {

namespace {

// Duplicates in a saved list collapse here, and to_list writes the set back in ascending order.
template <typename T>
std::set<T> to_set(const std::vector<T>& v) {
  return {v.begin(), v.end()};
}
template <typename T>
std::vector<T> to_list(const std::set<T>& s) {
  return {s.begin(), s.end()};
}

// The free slots of a pocket; an empty slot holds 0.
std::size_t free_slots(const party::Pocket& p) { return static_cast<std::size_t>(std::ranges::count(p, 0U)); }

}  // namespace

// Fields absent from the save are treated in two ways. The revival map and the sky place keep the
// value they had before the call, while the vocation, the ship and the pocket fall back to a
// default. The result is true when the save held no pocket, so that the caller can tell this from
// a pocket saved empty.
bool apply_save(Saved& saved, Progress& progress, const save::SaveData& data) {
  Progress& p = progress;
  p.story = {.major = data.story[0], .minor = data.story[1], .step = data.story[2], .night = data.night};
  p.flags = to_set(data.flags);
  p.marks = to_set(data.marks);
  p.global = to_set(data.global);
  p.items = to_set(data.items);
  p.learned = to_set(data.learned);
  p.recipes = to_set(data.recipes);
  // Cleared first so that no quest of the earlier state survives the load; if the list repeats a
  // quest, its last state wins.
  p.quests.clear();
  for (const auto& [quest, state] : data.quests) p.quests[quest] = state;
  p.quest_log = data.quest_log;
  p.express_stop = data.express_stop;
  p.map_label = data.map_label;
  p.quest_tally = data.quest_tally;
  p.express_landings = data.express_landings;
  p.guests = data.guests;
  p.royal_guests = data.royal_guests;
  p.realm_visit = data.realm_visit;
  p.quest_news = data.quest_news;
  p.summary = data.summary;
  p.companion = data.companion;
  if (data.revive_map) p.revive_map = *data.revive_map;

  Saved& s = saved;
  s.look = data.look;
  s.hero_name = data.name;
  s.seeds = data.seeds;
  s.skills = data.skills;
  s.vpc_state = data.vpc;
  s.rencontre = data.rencontre;
  s.accolades = data.accolades;
  s.attitudes = data.attitudes;
  s.treasure_maps = data.treasure_maps;
  s.banked = data.banked;
  s.medals_given = data.medals_given;
  s.online_unlocked = data.online_unlocked;
  s.recipes_made = to_set(data.recipes_made);
  s.alchemies = data.alchemies;
  s.bestiary = data.bestiary;
  s.tactics = data.tactics;
  s.back_line = data.back_line;
  s.hero_vocation = data.hero_vocation.value_or(NEW_GAME_VOCATION);
  s.hero_exps = data.hero_exps;
  s.hero_revocations = data.hero_revocations;
  s.hero_poisoned = data.hero_poisoned;
  s.hero_outfits = data.hero_outfits;
  s.ship = data.ship.value_or(Ship{});
  if (data.sky) s.sky_place = *data.sky;
  s.opened = to_set(data.opened);
  s.bag = data.bag;
  s.pocket = data.pocket.value_or(party::Pocket{});
  s.gold = data.gold;
  s.exp = data.exp;
  s.playtime = data.playtime;
  s.gathered.clear();
  for (const auto& [key, time] : data.gathered) s.gathered[key] = time;
  s.hp = data.hp;
  s.mp = data.mp;
  s.party = data.party;
  s.roster = data.roster;

  p.nodes.clear();
  for (const auto& [m, node, shown] : data.nodes) p.nodes[{m, node}] = shown;
  // All threads are reset first, so a save with fewer leaves the remaining ones blank, and the
  // loop ignores any beyond THREADS.
  p.threads = {};
  for (std::size_t k = 0; k < THREADS && k < data.threads.size(); ++k) {
    const auto& [stage, flags, marks] = data.threads[k];
    p.threads[k] = {.stage = stage, .flags = to_set(flags), .marks = to_set(marks)};
  }
  // Limited before the cast: narrowing alone would turn 256 into 0 and select the wrong thread.
  p.live = static_cast<std::uint8_t>(std::min<std::uint64_t>(data.live, LAST_THREAD));
  s.clock = saved_clock(data.clock, data.night);
  return !data.pocket.has_value();
}

save::SaveData to_save(const Saved& s, const Progress& p, const Place& place) {
  save::SaveData d;
  d.map = place.map;
  d.position = {place.position.x, place.position.y, place.position.z};
  d.facing = place.facing;
  d.spawn = false;
  d.story = {p.story.major, p.story.minor, p.story.step};
  d.night = p.story.night;
  d.flags = to_list(p.flags);
  d.marks = to_list(p.marks);
  d.global = to_list(p.global);
  d.items = to_list(p.items);
  d.summary = p.summary;
  d.name = s.hero_name;
  d.look = s.look;
  d.opened = to_list(s.opened);
  d.bag = s.bag;
  d.pocket = s.pocket;
  d.gold = s.gold;
  d.exp = s.exp;
  d.playtime = s.playtime;
  d.gathered.assign(s.gathered.begin(), s.gathered.end());
  d.companion = p.companion;
  d.hp = s.hp;
  d.mp = s.mp;
  d.party = s.party;
  d.roster = s.roster;
  for (const auto& [key, shown] : p.nodes) d.nodes.emplace_back(key.first, key.second, shown);
  // Blank threads are written too, because apply_save restores each one by its position in the
  // list.
  for (const Thread& t : p.threads) d.threads.emplace_back(t.stage, to_list(t.flags), to_list(t.marks));
  d.live = p.live;
  d.clock = s.clock;
  d.learned = to_list(p.learned);
  d.seeds = s.seeds;
  d.revive_map = p.revive_map;
  d.banked = s.banked;
  d.medals_given = s.medals_given;
  d.online_unlocked = s.online_unlocked;
  d.recipes = to_list(p.recipes);
  d.recipes_made = to_list(s.recipes_made);
  d.alchemies = s.alchemies;
  d.hero_vocation = s.hero_vocation;
  d.hero_exps = s.hero_exps;
  for (const auto& [quest, state] : p.quests) d.quests.emplace_back(quest, state);
  d.quest_log = p.quest_log;
  d.skills = s.skills;
  d.express_stop = p.express_stop;
  d.hero_revocations = s.hero_revocations;
  d.hero_poisoned = s.hero_poisoned;
  d.hero_outfits = s.hero_outfits;
  d.ship = s.ship;
  d.sky = s.sky_place;
  d.bestiary = s.bestiary;
  d.tactics = s.tactics;
  d.back_line = s.back_line;
  d.treasure_maps = s.treasure_maps;
  d.map_label = p.map_label;
  d.quest_tally = p.quest_tally;
  d.express_landings = p.express_landings;
  d.guests = p.guests;
  d.royal_guests = p.royal_guests;
  d.realm_visit = p.realm_visit;
  d.quest_news = p.quest_news;  // read, never cleared
  d.vpc = s.vpc_state;
  d.rencontre = s.rencontre;
  d.accolades = s.accolades;
  d.attitudes = s.attitudes;
  return d;
}

save::SaveData snapshot(const Saved& saved, const Progress& progress, const Place& place,
                        const std::optional<KeptWorld>& visit) {
  // What the overlay below does not name stays as it is now: the bag, gold, experience, party and
  // roster gained or changed during the visit are saved.
  save::SaveData d = to_save(saved, progress, place);
  if (!visit) return d;
  const save::SaveData& w = visit->world;
  d.story = w.story;
  d.night = w.night;
  d.flags = w.flags;
  d.marks = w.marks;
  d.global = w.global;
  d.nodes = w.nodes;
  d.threads = w.threads;
  d.live = w.live;
  d.quests = w.quests;
  d.opened = w.opened;
  d.gathered = w.gathered;
  d.clock = w.clock;
  d.companion = w.companion;
  d.express_stop = w.express_stop;
  d.ship = w.ship;
  d.guests = w.guests;
  d.royal_guests = w.royal_guests;
  d.realm_visit = w.realm_visit;
  d.quest_news = w.quest_news;
  // The place given by the caller stands unless a home place was kept.
  if (visit->home) {
    d.map = visit->home->map;
    d.position = {visit->home->position.x, visit->home->position.y, visit->home->position.z};
    d.facing = visit->home->facing;
  }
  return d;
}

void fill_pockets(Saved& saved, const PocketItem& pocket_item) {
  // The hero's pocket comes first, then the companions' in team order, and the search below fills
  // them in that order. The pointers lead into saved.party, which must not be resized while they
  // are in use.
  std::vector<party::Pocket*> pockets{&saved.pocket};
  for (party::Member& m : saved.party) pockets.push_back(&m.pocket);
  for (auto& [item, count] : saved.bag) {
    if (count == 0 || !pocket_item(item)) continue;
    while (count > 0) {
      // A pocket takes items only while more than 4 slots are free, so this filling leaves at
      // least 4: one with 6 free slots takes 2 copies, then the next pocket gets its turn. It also
      // guarantees that the search for a 0 slot below succeeds.
      const auto room = std::ranges::find_if(pockets, [](const party::Pocket* p) { return free_slots(*p) > 4; });
      if (room == pockets.end()) {
        // No pocket regains room during the loop, so the filling ends for every item. Used-up
        // entries are dropped here as well, and the copies left over stay in the bag.
        std::erase_if(saved.bag, [](const auto& e) { return e.second == 0; });
        return;
      }
      *std::ranges::find(**room, 0U) = item;
      --count;
    }
  }
  // Erasing waits until the loop is over, since removing entries inside it could invalidate the
  // iteration over the bag.
  std::erase_if(saved.bag, [](const auto& e) { return e.second == 0; });
}

}  // namespace lumo::field
