#include "runtime/hero/hand_over.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>

#include <fmt/format.h>

#include "runtime/battle/data/data.hpp"

namespace lumo::hero {
namespace {

constexpr float kTurn = 6.28318530717958f;

// Sums that saturate: a wrapped experience total would reset levels.
std::uint32_t add_capped(std::uint32_t a, std::uint32_t b,
                         std::uint32_t cap = std::numeric_limits<std::uint32_t>::max()) {
  const std::uint64_t sum = std::uint64_t{a} + b;
  return sum > cap ? cap : static_cast<std::uint32_t>(sum);
}

std::uint32_t at_least_one(std::int32_t v) { return v < 1 ? 1U : static_cast<std::uint32_t>(v); }
std::uint32_t not_negative(std::int32_t v) { return v < 0 ? 0U : static_cast<std::uint32_t>(v); }

// The smaller angle between two directions, in 0 .. pi.
float between(float a, float b) {
  float d = std::fmod(a - b, kTurn);
  if (d < 0.0f) d += kTurn;
  return std::min(d, kTurn - d);
}

// The fighters of the battle that are the party's own: the hero and the
// companions who fought. What the battle says of the others (other
// players' heroes) is theirs.
std::size_t own_fighters(const HandOver& field) {
  return 1 + std::min(field.mates_fighting.value_or(field.party.size()), field.party.size());
}

// Sets the entries of `kept` for the party's `own` fighters from the
// battle's `fought`, keeping those of the companions who did not fight.
template <typename T>
void merge_fighters(std::vector<T>& kept, const std::vector<T>& fought, std::size_t own) {
  for (std::size_t k = 0; k < fought.size() && k < own; ++k) {
    if (k < kept.size())
      kept[k] = fought[k];
    else if (k == kept.size())
      kept.push_back(fought[k]);
  }
}

// Weapons changed in battle, as the battle makes them: the hero's model is
// rebuilt at once. The new weapon is worn only when the bag gave one: two
// fighters choosing the bag's last sword would otherwise make two.
void change_weapons(HandOver& field, const BattleSpoils& spoils, FieldServices& services) {
  for (const auto& [fighter, weapon] : spoils.weapon_changes) {
    if (fighter >= own_fighters(field)) continue;
    if (weapon && services.bag_take(*weapon, 1) == 0) continue;
    const auto old = services.unequip_weapon(fighter);
    if (weapon) services.equip_weapon(fighter, *weapon);
    if (old) services.bag_put(*old, 1);
    if (fighter == 0) services.rebuild_hero();
  }
}

}  // namespace

std::vector<CarriedItem> battle_items(const std::vector<PocketSlots>& pockets, const std::vector<WornPlaces>& worn) {
  std::vector<CarriedItem> out;
  for (std::size_t w = 0; w < std::max(pockets.size(), worn.size()); ++w) {
    const std::size_t first = out.size();
    if (w < pockets.size())
      for (const std::uint32_t id : pockets[w]) {
        if (id == 0) continue;
        const auto same = std::find_if(out.begin() + static_cast<std::ptrdiff_t>(first), out.end(),
                                       [&](const CarriedItem& c) { return c.id == id; });
        if (same != out.end())
          ++same->count;
        else
          out.push_back({w, id, 1});
      }
    if (w < worn.size())
      for (const auto& piece : worn[w])
        if (piece) out.push_back({w, *piece, 1});
  }
  return out;
}

std::map<std::uint32_t, std::uint32_t> all_items(const std::vector<std::pair<std::uint32_t, std::uint32_t>>& bag,
                                                 const std::vector<PocketSlots>& pockets) {
  std::map<std::uint32_t, std::uint32_t> out;
  for (const auto& [id, count] : bag) out[id] = add_capped(out[id], count);
  for (const auto& pocket : pockets)
    for (const std::uint32_t id : pocket)
      if (id != 0) out[id] = add_capped(out[id], 1);
  return out;
}

std::vector<std::optional<std::uint8_t>> fighter_tactics(const std::vector<std::uint8_t>& tactics,
                                                         std::size_t fighters) {
  std::vector<std::optional<std::uint8_t>> out(fighters);
  for (std::size_t k = 1; k < fighters && k < tactics.size(); ++k) out[k] = std::min<std::uint8_t>(tactics[k], 5);
  return out;
}

std::optional<std::uint32_t> entering_hp(std::optional<std::uint32_t> hp) {
  if (!hp) return std::nullopt;
  return std::max<std::uint32_t>(*hp, 1);
}

std::uint32_t weapon_mask(const std::vector<bool>& may_wear) {
  std::uint32_t mask = 0;
  for (std::size_t k = 0; k < may_wear.size() && k < 32; ++k)
    if (may_wear[k]) mask |= 1U << k;
  return mask;
}

std::optional<std::int32_t> battle_from_environment() {
  const char* text = std::getenv("LUMO_BATTLE");
  if (text == nullptr) return std::nullopt;
  const std::string_view s(text);
  std::int32_t n = 0;
  const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), n);
  if (ec != std::errc() || end != s.data() + s.size() || s.empty()) return std::nullopt;
  return n;
}

std::unique_ptr<BattleApi> start_battle(HandOver& field, std::int32_t n, FieldServices& services, std::ostream& err) {
  auto battle = services.scripted(n);
  if (!battle || !*battle) {
    // Deliberate: a battle that cannot be built counts as won, so that the story goes on.
    err << fmt::format("combat {} : {}\n", n, battle ? std::string("aucun combat") : battle.error().to_string());
    services.story(Trigger::BattleWon, n, field);
    return nullptr;
  }
  enter_battle(field, **battle, n, std::nullopt);
  return std::move(*battle);
}

void enter_battle(HandOver& field, BattleApi& battle, std::int32_t n, std::optional<std::uint8_t> meeting_value) {
  std::size_t mates = 0;
  if (n != SOLO_BATTLE) {
    // As many companions fight as have a model; the models go to the battle.
    mates = std::min(field.walkers, field.party.size());
    field.walkers = 0;
    field.walkers_of.clear();
  }
  field.mates_fighting = mates;
  battle.add_mates(mates);
  // The fighters are the hero and the lent companions: nothing is lent for
  // the others.
  const std::size_t fighters = 1 + mates;
  std::vector<bool> poison(fighters, false);
  for (std::size_t k = 0; k < fighters && k < field.poisoned.size(); ++k) poison[k] = field.poisoned[k];
  battle.set_poisoned(poison);
  std::vector<bool> back;
  for (std::size_t k = 0; k < fighters && k < field.back_line.size(); ++k) back.push_back(field.back_line[k]);
  battle.set_tactics(fighter_tactics(field.tactics, fighters), back);
  std::vector<std::vector<std::uint32_t>> abilities(fighters);
  for (std::size_t k = 0; k < fighters && k < field.abilities.size(); ++k) abilities[k] = field.abilities[k];
  battle.set_abilities(abilities);
  field.before_battle = field.body;
  std::vector<CarriedItem> carried;
  for (const CarriedItem& c : field.carried)
    if (c.fighter < fighters) carried.push_back(c);
  battle.stock_pockets(carried);
  if (n == -1 && meeting_value) battle.surprise(*meeting_value);
  field.battle_id = n;
  field.fled = false;
}

std::uint8_t meeting(float hero_x, float hero_z, float hero_facing, float foe_x, float foe_z, float foe_facing,
                     float angle) {
  const float to_hero = std::atan2(hero_x - foe_x, hero_z - foe_z);
  const float to_foe = std::atan2(foe_x - hero_x, foe_z - hero_z);
  if (between(foe_facing, to_hero) > angle) return 1;
  if (between(hero_facing, to_foe) > angle) return 2;
  return 0;
}

bool update_battle(HandOver& field, BattleApi& battle, FieldServices& services, float dt) {
  std::optional<Outcome> outcome = battle.update(dt);
  // A flight stays a flight for the foe, even when the downed hero makes it a defeat.
  const bool fled = outcome == Outcome::Fled;
  if (outcome && battle.shared() && battle.hero_hp() <= 0) outcome = Outcome::Lost;
  for (const BattleRequest& r : battle.take_requests()) {
    if (const auto* theme = std::get_if<Theme>(&r)) {
      // The transition already started this theme: not restarted.
      if (field.wipe_music == theme->n) {
        field.wipe_music.reset();
        continue;
      }
      services.sound(BattleBgm{theme->n});
    } else {
      services.sound(Jingle{std::get<Music>(r).n});
    }
  }
  for (const BattleEffect& effect : battle.take_sounds()) services.sound(effect);
  if (const auto body = battle.hero_body()) {
    // The motion name is assigned only when it changed.
    if (body->motion != field.body.motion) field.body.motion = body->motion;
    field.body.position = body->position;
    field.body.facing = body->facing;
    field.body.time = body->time;
    field.body.once = body->once;
  }
  field.hero_visible = outcome.has_value() || !battle.hides_hero();
  take_spoils(field, battle.take_spoils(), services);
  if (!outcome) return false;
  apply_outcome(field, *outcome, battle.take_result(), services, fled);
  return true;
}

std::int32_t quest_flag(std::int32_t flag) {
  constexpr std::int32_t kStoryFlags = 0x400;
  constexpr std::int32_t kQuestFlagBase = 1786;
  return flag < kStoryFlags ? flag
                            : static_cast<std::int32_t>(std::min<std::int64_t>(
                                  std::int64_t{flag} + kQuestFlagBase, std::numeric_limits<std::int32_t>::max()));
}

std::vector<std::int32_t> take_quest_news(const battle::QuestNews& news, FieldServices& services) {
  for (const battle::QuestEntry& entry : news.entries) services.replace_quest(entry);
  for (const auto& [flag, on] : news.flags) services.set_global_flag(quest_flag(flag), on);
  for (const auto& [id, count] : news.items) services.give(id, count);
  return news.events;
}

void take_spoils(HandOver& field, BattleSpoils spoils, FieldServices& services) {
  const std::size_t fighters = own_fighters(field);
  change_weapons(field, spoils, services);
  for (const auto& [species, count] : spoils.defeated) services.record_defeated(species, count);
  for (std::size_t k = 0; k < spoils.skill_gains.size() && k < fighters; ++k)
    if (spoils.skill_gains[k] != 0) services.earn_skill_points(k, spoils.skill_gains[k]);
  for (const auto& [owner, id] : spoils.used) {
    // Another player's items are removed on their side.
    if (owner >= fighters) continue;
    // The prayer ring is not spent: it breaks, and only when still worn.
    if (id == battle::data::PRAYER_RING) {
      services.break_worn(owner, id);
      continue;
    }
    services.take_used(owner, id);
  }
  for (const std::uint32_t id : spoils.loot) services.give(id, 1);
  for (const auto& [thief, id] : spoils.stolen)
    if (thief && *thief < fighters) services.give_to(*thief, id);
  if (spoils.quest_news) {
    auto scenes = take_quest_news(*spoils.quest_news, services);
    field.quest_scenes.insert(field.quest_scenes.end(), scenes.begin(), scenes.end());
  }
}

void apply_outcome(HandOver& field, Outcome outcome, BattleResult result, FieldServices& services, bool fled) {
  const bool won = outcome == Outcome::Won;
  const bool lost = outcome == Outcome::Lost;
  field.fled = fled || outcome == Outcome::Fled;
  field.outcome = outcome;
  field.legend_end = result.legend_end;
  if (won) field.victories = add_capped(field.victories, 1, MAX_VICTORIES);
  field.last_battle_turns = result.turns;

  if (lost) {
    field.hp.reset();
    field.mp.reset();
  } else {
    field.hp = at_least_one(result.hero_hp);
    field.mp = not_negative(result.hero_mp);
  }
  // The battle's poison, tactics and rows for the party's fighters it held;
  // a defeat cures everyone. Companions who sat the battle out keep theirs.
  const std::size_t members = 1 + field.party.size();
  const std::size_t fighters = own_fighters(field);
  if (field.poisoned.size() < members) field.poisoned.resize(members, false);
  for (std::size_t k = 0; k < members; ++k)
    if (lost)
      field.poisoned[k] = false;
    else if (k < fighters && k < result.poisoned.size())
      field.poisoned[k] = result.poisoned[k];
  merge_fighters(field.tactics, result.tactics, fighters);
  merge_fighters(field.back_line, result.back_line, fighters);

  // The party's own mates: companion i, when the party still has it.
  std::size_t own = 0;
  std::size_t with_models = 0;
  for (const MateResult& mate : result.mates) {
    if (mate.owner) {
      services.give_back_model(*mate.owner);
      continue;
    }
    const std::size_t i = own++;
    if (i >= field.party.size()) continue;
    MemberState& member = field.party[i];
    if (lost) {
      member.hp.reset();
      member.mp.reset();
    } else {
      member.hp = not_negative(mate.hp);
      member.mp = not_negative(mate.mp);
    }
    if (won && i + 1 < result.shares.size()) member.exp = add_capped(member.exp, result.shares[i + 1]);
    if (mate.has_model) ++with_models;
  }
  // In the solo battle the companions' models stayed on the map.
  if (field.battle_id != SOLO_BATTLE) {
    field.walkers = with_models;
    // Only a file with every member's model is current; otherwise the party's
    // models are rebuilt, and a companion whose model went missing is not left
    // invisible for good.
    if (with_models == field.party.size()) field.walkers_of = field.party_key;
  }

  const std::uint32_t share = result.shares.empty() ? result.exp : result.shares.front();
  // The hero stands where the battle began, at the start of that motion.
  if (field.before_battle) {
    field.body = *std::exchange(field.before_battle, std::nullopt);
    field.body.time = 0.0F;
    field.body.once = false;
  }
  field.hero_visible = true;
  services.sound(BattleEnd{lost});
  for (const std::int32_t scene : std::exchange(field.quest_scenes, {})) services.play_scene(scene);
  services.roaming_battle_over(field.fled);

  if (field.battle_id < 0) {
    if (won) {
      field.exp = add_capped(field.exp, share);
      field.gold = add_capped(field.gold, result.gold);
      services.grotto_boss_won();
      services.judge_titles("title_btl");
      services.judge_titles("title_skl");
    } else if (lost) {
      wiped_out(field, services);
    }
    return;
  }
  if (won) {
    field.exp = add_capped(field.exp, share);
    field.gold = add_capped(field.gold, result.gold);
    services.story(Trigger::BattleWon, field.battle_id, field);
    services.judge_titles("title_btl");
    services.judge_titles("title_skl");
  } else if (lost) {
    services.story(Trigger::BattleLost, field.battle_id, field);
    wiped_out(field, services);
  }
}

BossMap boss_map(std::uint32_t level, std::uint32_t count, std::uint32_t& x) {
  const auto draw = [&x] {
    x = x * 1103515245U + 12345U;
    return (x >> 16) & 0x7FFFU;
  };
  // 1.5 × level, cut to a whole number, in integers.
  const std::uint32_t base = 3 * std::min(level, 99U) / 2 + 5 * std::min(count, 10U);
  // The move is of the whole tenth, so that the quality stays whole and
  // never drops below 0.
  const std::uint32_t tenth = base / 10;
  const std::uint32_t quality = base + draw() % (2 * tenth + 1) - tenth;
  const std::uint32_t places = quality < 51 ? 47 : quality < 81 ? 131 : 150;
  return {quality, 1 + draw() % places};
}

void wiped_out(HandOver& field, FieldServices& services) {
  field.wipeouts = add_capped(field.wipeouts, 1, MAX_WIPEOUTS);
  field.gold /= 2;
  field.hp.reset();
  std::uint32_t revival = field.revive_map;
  if (field.defeat_map != 0) {
    revival = field.defeat_map;
    field.defeat_map = 0;
  }
  if (field.in_realm) {
    services.leave_realm_lost();
    field.in_realm = false;
    field.realm_talk = true;
    return;
  }
  if (!field.pending) field.pending = services.map_code(revival).value_or(services.last_town());
}

}  // namespace lumo::hero
