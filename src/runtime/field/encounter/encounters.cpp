#include "runtime/field/encounter/encounters.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include <fmt/format.h>
#include <fmt/ranges.h>
#include <glm/geometric.hpp>

#include "core/checked.hpp"
#include "core/try.hpp"
#include "runtime/app/screen_state.hpp"
#include "runtime/battle/data/data.hpp"
#include "runtime/battle/draw/fighter_models.hpp"
#include "runtime/battle/draw/stage_code.hpp"
#include "runtime/battle/flow/flow.hpp"
#include "runtime/battle/flow/show.hpp"
#include "runtime/battle/flow/show_names.hpp"
#include "runtime/field/encounter/field_hazards.hpp"
#include "runtime/field/game/field.hpp"
#include "runtime/field/game/give_take.hpp"
#include "runtime/field/game/map_list.hpp"
#include "runtime/field/game/realm.hpp"
#include "runtime/field/talk/party_goods.hpp"
#include "runtime/input/input.hpp"
#include "runtime/map/map_load.hpp"
#include "runtime/party/gear/equipment.hpp"
#include "runtime/party/gear/stats.hpp"
#include "runtime/scene/puppet.hpp"

namespace lumo::field {
namespace {

// The map list's value of a stage that names its ground region.
constexpr std::size_t REGION_SLOT = 18;
constexpr std::uint32_t WEAPON_PLACE = 0;
constexpr std::uint32_t ACCESSORY_PLACE = 7;

// The walkers the hand-over left, kept for the next battle; a battle of a
// visit, which the companions sat out, leaves the count of home as it was.
// The models that came back stand for the party as it is now: one that went
// missing sits out until the party's key changes or the next arrival.
void keep_walkers(Encounters& enc, const Field& field, const hero::HandOver& hand) {
  if (field.companions_away()) return;
  enc.walkers = hand.walkers;
  enc.walkers_of = field.party_key();
}

std::optional<std::uint32_t> stored(std::optional<std::int32_t> v) {
  if (!v) return std::nullopt;
  return static_cast<std::uint32_t>(std::max(*v, 0));
}
std::optional<std::int32_t> stored(std::optional<std::uint32_t> v) {
  if (!v) return std::nullopt;
  return static_cast<std::int32_t>(std::min<std::uint32_t>(*v, std::numeric_limits<std::int32_t>::max()));
}

// The zones and battles of the roaming foes' tables as the group draw reads
// them: a zone's id is the value naming its battle table, its G the value
// its entry 102 sets; list A is the table's rows, list B its members.
std::vector<encounter::GroupZone> group_zones(const std::vector<map::encounter::Zone>& zones) {
  std::vector<encounter::GroupZone> out;
  for (const auto& z : zones) out.push_back({z.value, z.second});
  return out;
}
encounter::GroupBattles group_battles(const map::encounter::Battles& battles) {
  encounter::GroupBattles out;
  for (const auto& [key, table] : battles) out[key] = {table.rows, table.members};
  return out;
}
// The draw generators kept by the roaming foes: W in the first two seeds, C in the third.
encounter::GroupDraws group_draws(const map::encounter::Draws& d) {
  return {(std::uint64_t{d.seeds[0]} << 32) | d.seeds[1], d.seeds[2], d.count};
}
void keep_draws(map::encounter::Draws& d, const encounter::GroupDraws& g) {
  d.seeds = {static_cast<std::uint32_t>(g.w >> 32), static_cast<std::uint32_t>(g.w), g.c};
  d.count = g.count;
  d.fresh = false;
}

std::string groups_text(const FoeGroups& groups) {
  std::vector<std::string> parts;
  for (const auto& [species, count] : groups) parts.push_back(fmt::format("({}, {})", species, count));
  return fmt::format("[{}]", fmt::join(parts, ", "));
}

party::Profile hero_profile(const Field& field) {
  const Saved& s = field.saved();
  party::Profile p;
  p.name = s.hero_name;
  p.masculine = s.look.face < 10;
  p.vocation = s.look.skyborn ? 0 : s.hero_vocation;
  p.exp = s.exp;
  p.look = s.look;
  p.hp = s.hp ? std::optional(std::max(*s.hp, 1)) : std::nullopt;
  p.mp = s.mp;
  p.seeds = s.seeds.of(p.vocation);
  p.skills = s.skills;
  return p;
}

// The worn pieces of places 0 to 7 of a look.
hero::WornPlaces worn_places(const party::PartyTables& tables, const Appearance& look) {
  hero::WornPlaces out;
  for (std::uint32_t place = 0; place < out.size(); ++place) out[place] = party::worn_in(tables, look, place);
  return out;
}

void enter(Field& field, Explore& explore, Encounters& enc, const party::PartyTables& tables,
           std::unique_ptr<hero::BattleApi> battle, std::int32_t n) {
  enc.hand = hand_over_of(field, explore, enc, tables);
  std::optional<std::uint8_t> meeting;
  if (const auto m = std::exchange(enc.meeting, std::nullopt)) {
    const Place& p = field.place();
    meeting = hero::meeting(p.position.x, p.position.z, p.facing, m->first.x, m->first.z, m->second, MEETING_ANGLE);
  }
  hero::enter_battle(enc.hand, *battle, n, meeting);
  keep_walkers(enc, field, enc.hand);
  enc.battle = std::move(battle);
  enc.battle_id = n;
  enc.wipe.reset();
}

}  // namespace

LentWeapons lent_weapons(const Field& field, const party::PartyTables& tables) {
  const Saved& s = field.saved();
  LentWeapons w;
  w.held.push_back(party::worn_in(tables, s.look, WEAPON_PLACE));
  for (const party::Member& m : s.party) w.held.push_back(party::worn_in(tables, m.look, WEAPON_PLACE));
  w.bag = s.bag;
  std::vector<std::uint32_t> ids;
  for (const auto& held : w.held)
    if (held) ids.push_back(*held);
  for (const auto& [id, count] : w.bag)
    if (count > 0) ids.push_back(id);
  for (const std::uint32_t id : ids) {
    if (w.info.contains(id)) continue;
    // The battle's own test of a weapon.
    if (!battle::weapon_kind(id)) continue;
    std::uint32_t bits = 0;
    for (std::size_t who = 0; who < w.held.size() && who < 32; ++who)
      if (!party::can_wear(tables, id, member_wearer(tables, s, who))) bits |= 1U << who;
    w.wearers[id] = bits;
    battle::Battle::WeaponInfo info;
    info.noun = tables.item(id).value_or(battle::Noun::proper(fmt::format("#{}", id), true));
    if (const auto values = battle::data::equipment(field.assets(), id))
      info.power = core::saturating_cast<std::int32_t>((*values)[1]);
    info.piece = tables.battle_piece(id);
    // A cursed weapon does not leave the hand.
    info.sticking = tables.cursed(id);
    w.info.emplace(id, std::move(info));
  }
  return w;
}

std::map<std::uint32_t, std::uint32_t> ability_needs(std::span<const party::SkillPanel> panels) {
  constexpr std::uint8_t LAST_GEAR_TREE = 14;
  std::map<std::uint32_t, std::uint32_t> needs;
  for (const party::SkillPanel& p : panels)
    if (p.ability != 0 && p.tree >= 1 && p.tree <= LAST_GEAR_TREE) needs.emplace(p.ability, p.tree);
  return needs;
}

std::uint32_t cheat_word(const config::Cheats& c) {
  const auto byte = [](auto v) { return static_cast<std::uint32_t>(v) & 0xFFU; };
  return byte(c.speed) | byte(c.encounters) << 8U | byte(c.exp) << 16U | byte(c.gold) << 24U;
}

battle::Fighter hero_fighter(const party::PartyTables& tables, const Field& field) {
  return party::fighter(tables, hero_profile(field));
}

TableBattles::TableBattles(Assets assets, const party::PartyTables& tables, battle::BattleHooks hooks)
    : assets_(assets), data_(std::move(assets)), tables_(tables), hooks_(std::move(hooks)) {}

core::Result<std::unique_ptr<hero::BattleApi>> TableBattles::build(const Field& field, const FoeGroups& groups,
                                                                   std::int32_t scene) {
  std::vector<battle::FoeGroup> foes;
  for (const auto& [species, count] : groups) foes.push_back({species, count});
  battle::BattleSetup setup;
  setup.hooks = hooks_;
  // Each battle its own seed, so that two battles of one game differ.
  setup.clock_seed = field.seed() + ++battles_;
  setup.diagnostics = diagnostics;
  for (const party::Member& m : field.saved().party) setup.mates.push_back(party::fighter(tables_, m));
  battle::Fighter hero = hero_fighter(tables_, field);
  // The victory's level-ups read each fighter's vocation tables, hero first.
  std::vector<battle::Battle::Progression> progression;
  const auto progression_of = [&](std::uint32_t vocation) {
    battle::Battle::Progression p;
    for (const battle::data::LevelRow& row : battle::data::levels(assets_, vocation))
      p.levels.emplace_back(battle::data::experience(row), static_cast<std::uint32_t>(std::max(row.back(), 0)));
    for (const auto& [level, spell] : battle::data::spell_table(assets_, static_cast<std::int32_t>(vocation)))
      if (level > 0 && spell > 0) p.spells.emplace_back(level, spell);
    return p;
  };
  progression.push_back(progression_of(hero.vocation));
  for (const battle::Fighter& m : setup.mates) progression.push_back(progression_of(m.vocation));
  auto built = battle::Battle::encounter(data_, std::move(foes), std::move(hero), std::move(setup));
  if (!built) return std::unexpected(std::move(built).error());
  // Every foe's model, and the models of the foes they can call, must read;
  // so must the stage, which is read whole now for the drawing.
  for (const std::uint32_t species : (*built)->species_met())
    LUMO_TRY(battle::check_foe_model(assets_, battle::foe_model_name(species)));
  const std::string code = battle::stage_map_code(data_, scene);
  map::NitroModels models;
  auto stage = map::build_map(assets_, code, 2.0F * field.hero_height(), models);
  if (!stage) return std::unexpected(std::move(stage).error());
  stage_.emplace(code, std::move(*stage));
  (*built)->set_progression(std::move(progression));
  (*built)->set_item_nouns(battle::quest_item_nouns(assets_));
  (*built)->set_stage(code);
  LentWeapons weapons = lent_weapons(field, tables_);
  (*built)->set_weapons(std::move(weapons.held), std::move(weapons.bag), std::move(weapons.wearers),
                        std::move(weapons.info));
  (*built)->set_ability_needs(ability_needs(tables_.panels()));
  (*built)->set_cheats(cheat_word(app::cheats()));
  return std::unique_ptr<hero::BattleApi>(std::move(*built));
}

core::Result<std::unique_ptr<hero::BattleApi>> TableBattles::encounter(const Field& field, const FoeGroups& groups,
                                                                       std::int32_t scene) {
  return build(field, groups, scene);
}

core::Result<std::unique_ptr<hero::BattleApi>> TableBattles::scripted(const Field& field, std::int32_t n) {
  const auto record = battle::data::event_battle(assets_, n);
  if (!record) return std::unexpected(core::Error::format("combat {} inconnu", n));
  FoeGroups groups;
  for (const auto& [species, count] : record->groups)
    if (species > 0 && count > 0) groups.emplace_back(static_cast<std::uint32_t>(species), count);
  // Values 7 and 8 of the record: its music, then its stage's scene.
  auto built = build(field, groups, record->extra.second);
  if (!built) return built;
  // In the prologue, while the hero keeps the skyborn look, the attendant
  // guest of sheet 0 fights beside him.
  if (field.saved().look.skyborn)
    if (auto guest = battle::guest_of_sheet(assets_, 0))
      static_cast<battle::Battle&>(**built).add_guest(std::move(guest->record), std::move(guest->model));
  return built;
}

std::optional<FoeGroups> TableBattles::prepared(std::uint32_t n) {
  const auto record = battle::data::event_battle(assets_, static_cast<std::int32_t>(n));
  if (!record) return std::nullopt;
  FoeGroups groups;
  for (const auto& [species, count] : record->groups)
    if (species > 0 && count > 0) groups.emplace_back(static_cast<std::uint32_t>(species), count);
  if (groups.empty()) return std::nullopt;
  return groups;
}

std::int32_t TableBattles::hero_power(const Field& field) {
  const battle::Fighter f = hero_fighter(tables_, field);
  return core::saturating_cast<std::int32_t>(std::int64_t{f.attack} + f.defense);
}

BattleKeys battle_keys(const input::Input& input) {
  using input::Action;
  return {input.pressed(Action::Up),    input.pressed(Action::Down),    input.pressed(Action::Left),
          input.pressed(Action::Right), input.pressed(Action::Confirm), input.pressed(Action::Cancel)};
}

void TableBattles::press(hero::BattleApi& battle, const BattleKeys& keys) {
  // Every battle the field enters was built here.
  static_cast<battle::Battle&>(battle).press({keys.up, keys.down, keys.left, keys.right, keys.confirm, keys.cancel});
}

void TableBattles::set_foe_stats(hero::BattleApi& battle, std::size_t foe, const std::array<std::uint32_t, 7>& stats) {
  static_cast<battle::Battle&>(battle).set_foe_stats(foe, stats);
}

void arrive_encounters(Encounters& enc, const Field& field, const Assets& assets, std::uint64_t& rng) {
  const PerMap& m = field.per_map();
  enc.roaming = map::Roaming::create(assets, static_cast<std::uint32_t>(std::max(m.map_id, 0)), field.map().code, rng);
  // The mirrored copy of another player's roamers shows only kinds with a model.
  if (enc.roaming)
    enc.roaming->kind_model = [assets](std::uint32_t kind) {
      return scene::Puppet::monster_present(assets, battle::foe_model_name(kind));
    };
  enc.seen = RoamSeen{field.place().position, enc.seen.power, 0.0F};
  enc.meeting.reset();
  // The companions' field models are built again for the party on arrival.
  enc.walkers.reset();
  enc.walkers_of = field.party_key();
}

void sync_walkers(Encounters& enc, const Field& field) {
  std::vector<std::string> key = field.party_key();
  if (enc.walkers_of == key) return;
  enc.walkers.reset();
  enc.walkers_of = std::move(key);
}

void update_roaming(Field& field, Explore& explore, Encounters& enc, BattleMaker& maker, const Assets& assets, float dt,
                    std::ostream& err) {
  const glm::vec3 p = field.place().position;
  const float dx = p.x - enc.seen.last.x, dz = p.z - enc.seen.last.z;
  const bool moving = std::sqrt(dx * dx + dz * dz) > STILL_DISTANCE;
  enc.seen.last = p;
  enc.seen.refresh -= dt;
  if (!enc.roaming) return;
  if (!(enc.seen.refresh > 0.0F)) {
    enc.seen.power = maker.hero_power(field);
    enc.seen.refresh = POWER_REFRESH;
  }
  map::Roaming& roaming = *enc.roaming;
  // Invisibility or holy water in force: no foe spots the hero.
  roaming.unseen = field.stealth.has_value();
  const map::encounter::Member hero{p, field.place().facing, moving, static_cast<float>(enc.seen.power)};
  const auto contact = roaming.update(hero, enc.others, field.hero_height(), field.progress().story.night, dt);
  for (std::uint32_t k = 0; k < roaming.alerts; ++k)
    field.outbox().sounds.push_back(scene::sound::Se{ALERT_ARCHIVE, ALERT_INDEX});
  roaming.alerts = 0;
  // A foe that walks into the hero's pit falls in and is fought; the frame ends there.
  std::optional<glm::vec3>& pit = field.per_map().pit;
  if (pit && !roaming.mirrored) {
    if (const auto fell = roaming.fall_into(*pit, field.hero_height())) {
      if (contact) roaming.release();
      pit.reset();
      meet(field, explore, enc, maker, assets, fell->leader, fell->zone, std::pair{fell->pos, field.place().facing},
           err);
      return;
    }
  }
  if (!contact) return;
  meet(field, explore, enc, maker, assets, contact->leader, contact->zone, std::pair{contact->pos, contact->facing},
       err);
}

bool answer_whistle(Field& field, Explore& explore, Encounters& enc, BattleMaker& maker, const Assets& assets,
                    std::ostream& err) {
  if (!enc.roaming) return false;
  const auto pick = enc.roaming->pick_leader(field.place().position);
  if (!pick) return false;
  meet(field, explore, enc, maker, assets, pick->first, pick->second, std::nullopt, err);
  return true;
}

void meet(Field& field, Explore& explore, Encounters& enc, BattleMaker& maker, const Assets& assets,
          std::uint32_t leader, std::uint32_t zone, std::optional<std::pair<glm::vec3, float>> meeting,
          std::ostream& err) {
  enc.meeting = meeting;
  const Place& place = field.place();
  const float h = field.hero_height();
  // The stage: the ground's when the map list knows it, else the area's.
  const auto ground = field.map().battle_stage(place.position, h);
  const bool listed = ground && map_code(assets, static_cast<std::int32_t>(*ground)).has_value();
  const std::string area = field.map().code.substr(0, 3);
  const std::int32_t scene =
      encounter::meeting_scene(ground ? std::optional(static_cast<std::int32_t>(*ground)) : std::nullopt, listed,
                               encounter::battle_scene(assets, area));

  std::vector<map::encounter::Zone> map_zones;
  map::encounter::Battles map_battles;
  if (enc.roaming) {
    map_zones = enc.roaming->zones;
    map_battles = enc.roaming->battles;
  } else {
    map_zones = map::encounter::zones(assets, static_cast<std::uint32_t>(std::max(field.per_map().map_id, 0)));
    map_battles = map::encounter::battles(assets, map_zones);
  }
  const auto zones = group_zones(map_zones);
  const auto battles = group_battles(map_battles);
  const std::uint32_t zone_id = zone < map_zones.size() ? map_zones[zone].value : zone;
  const std::optional<std::int32_t> region =
      listed ? map_value(assets, static_cast<std::int32_t>(*ground), REGION_SLOT) : std::nullopt;
  const std::uint32_t combat = encounter::combat_zone(zones, region, field.progress().story.night, zone_id);
  encounter::GroupDraws draws = enc.roaming ? group_draws(enc.roaming->draws) : encounter::fresh_draws(explore.rng);
  const encounter::Group drawn = encounter::group(zones, battles, combat, zone_id, leader, draws);
  if (enc.roaming) keep_draws(enc.roaming->draws, draws);
  FoeGroups groups;
  if (const auto* m = std::get_if<encounter::Monsters>(&drawn)) {
    groups = m->groups;
  } else {
    groups = maker.prepared(std::get<encounter::Prepared>(drawn).battle).value_or(FoeGroups{{leader, 1}});
  }
  // A row whose counts all come to 0 would make a battle without foes: the
  // leader that touched the hero comes alone, as without a row.
  if (groups.empty()) groups = {{leader, 1}};

  auto battle = maker.encounter(field, groups, scene);
  if (!battle || !*battle) {
    err << fmt::format("rencontre {} : {}\n", groups_text(groups),
                       battle ? std::string("aucun combat") : battle.error().to_string());
    // Said once: the foe goes, and its kind meets the hero no more on this visit.
    if (enc.roaming) enc.roaming->give_up(leader);
    enc.meeting.reset();
    return;
  }
  // The transition holds the field until the battle is entered.
  enc.wipe = BattleWipe::make(ENCOUNTER_MUSIC, true);
  enc.wiped_battle = std::move(*battle);
  // A roaming foe met: the online side may open the battle to the others.
  if (enc.roaming && enc.roaming->met()) enc.opened = Encounters::Opened{*enc.roaming->met(), groups, scene};
}

void scene_wipe(Encounters& enc, std::int32_t n, std::optional<std::uint32_t> battle_music, double time, bool debug,
                std::ostream& err) {
  const std::uint32_t music = n >= 0 && battle_music ? *battle_music : ENCOUNTER_MUSIC;
  if (debug) err << fmt::format("transition vers le combat {} (musique {}) à {}\n", n, music, time);
  enc.wipe = BattleWipe::make(music, false);
}

bool update_wipe(Field& field, Explore& explore, Encounters& enc, const party::PartyTables& tables, float dt) {
  if (!enc.wipe) return false;
  const BattleWipe::Step step = enc.wipe->step(dt);
  if (step.music) {
    field.outbox().sounds.push_back(scene::sound::BattleBgm{*step.music});
    enc.wipe_music = step.music;
  }
  if (enc.wipe->over()) {
    if (enc.wiped_battle) {
      enter(field, explore, enc, tables, std::move(enc.wiped_battle), -1);
      return true;
    }
    if (!field.pending_battle()) {
      enc.wipe.reset();
      enc.wipe_music.reset();
    }
    return false;
  }
  return enc.wiped_battle != nullptr;
}

bool encounter_frame(Field& field, Explore& explore, Encounters& enc, BattleMaker& maker, const Assets& assets,
                     const party::PartyTables& tables, const FrameInput& input, float dt, std::ostream& err,
                     const BattleKeys& keys, const RecruiterKit* kit) {
  dt = clean_dt(dt);
  // A battle, the transition that holds the field until it and the frame a
  // battle starts on do not reach free exploration: the field's clock and
  // play time go on there all the same.
  const auto keep_time = [&] {
    if (!field.outbox().pending) housekeeping(field, explore, dt, false);
  };
  if (enc.battle) {
    keep_time();
    FieldHandOver services(field, enc, maker, assets, tables);
    maker.press(*enc.battle, keys);
    enc.hand.wipe_music = enc.wipe_music;
    const bool over = hero::update_battle(enc.hand, *enc.battle, services, dt);
    enc.wipe_music = enc.hand.wipe_music;
    if (!over) return false;
    enc.battle.reset();
    enc.wipe_music.reset();
    enc.last_outcome = enc.hand.outcome;
    write_back(enc.hand, field, explore, enc, assets);
    // The companions come back from the battle lined up behind the hero.
    ++field.file_resets;
    const std::size_t party = field.saved().party.size();
    if (enc.walkers.value_or(party) < party)
      err << fmt::format("compagnons : {} modèle(s) de terrain absent(s), reconstruits à la prochaine arrivée\n",
                         party - enc.walkers.value_or(party));
    return true;
  }
  // Outside battle the walkers follow the party's key: a companion whose
  // look changed has his model made anew and walks again.
  sync_walkers(enc, field);
  // The transition of a met group holds the field until its battle.
  if (enc.wipe && enc.wiped_battle) keep_time();
  if (update_wipe(field, explore, enc, tables, dt)) return false;
  if (!enc.wipe || enc.wipe->over()) {
    if (const auto n = field.take_pending_battle()) {
      keep_time();
      enc.wipe.reset();
      enc.hand = hand_over_of(field, explore, enc, tables);
      FieldHandOver services(field, enc, maker, assets, tables);
      auto battle = hero::start_battle(enc.hand, *n, services, err);
      if (battle) {
        keep_walkers(enc, field, enc.hand);
        enc.battle = std::move(battle);
        enc.battle_id = *n;
      } else {
        write_back(enc.hand, field, explore, enc, assets);
      }
      return false;
    }
  }
  const Vec3 before = field.place().position;
  field_frame(field, explore, input, dt, kit);
  // Floor hazards, walking regain, the whistle's answer and the roaming foes
  // run in free exploration only: they stand still under a window, a counter
  // or a transition, and on the frame of a map change.
  const bool free =
      explore.explored && !field.outbox().pending && !explore.talk.talk.dialogue && !explore.talk.desk.open();
  if (!free) return false;
  const Vec3 moved = field.place().position - before;
  hazards_frame(field, tables, dt, glm::dot(moved, moved) > 1e-8F);
  // The whistle's answer comes after the hazards and before the roaming foes.
  update_whistle(field, explore, enc, maker, assets, dt, err);
  // A group the whistle called this frame is met alone.
  if (!field.outbox().pending && !enc.wiped_battle) update_roaming(field, explore, enc, maker, assets, dt, err);
  return false;
}

hero::HandOver hand_over_of(const Field& field, const Explore& explore, const Encounters& enc,
                            const party::PartyTables& tables) {
  const Saved& s = field.saved();
  const Progress& progress = field.progress();
  hero::HandOver h;
  h.battle_id = enc.battle_id;
  h.hp = stored(s.hp);
  h.mp = stored(s.mp);
  h.exp = s.exp;
  h.gold = s.gold;
  h.victories = s.accolades.records.victories;
  h.wipeouts = s.accolades.records.wipeouts;
  std::vector<hero::PocketSlots> pockets{s.pocket};
  std::vector<hero::WornPlaces> worn{worn_places(tables, s.look)};
  h.poisoned = {s.hero_poisoned};
  const auto& panels = tables.panels();
  h.abilities = {s.skills.abilities(panels)};
  for (const party::Member& m : s.party) {
    h.abilities.push_back(m.skills.abilities(panels));
    h.party.push_back({stored(m.hp), stored(m.mp), m.exp});
    h.poisoned.push_back(m.poisoned);
    pockets.push_back(m.pocket);
    worn.push_back(worn_places(tables, m.look));
  }
  // Until the companions' field models are loaded here, every companion walks.
  h.party_key = field.party_key();
  h.walkers = enc.walkers.value_or(s.party.size());
  h.walkers_of = enc.walkers ? enc.walkers_of : h.party_key;
  // The companions who stayed behind during a visit do not fight there.
  if (field.companions_away()) {
    h.walkers = 0;
    h.walkers_of = h.party_key;
  }
  h.wipe_music = enc.wipe_music;
  h.in_realm = (progress.realm_visit & realm::REALM_VISIT) != 0;
  h.defeat_map = static_cast<std::uint32_t>(std::max(progress.defeat_map, 0));
  h.revive_map = static_cast<std::uint32_t>(std::max(progress.revive_map, 0));
  h.tactics = s.tactics;
  h.back_line = s.back_line;
  h.body = {{field.place().position.x, field.place().position.y, field.place().position.z},
            field.place().facing,
            std::string(explore.motion.name),
            0.0F,
            false};
  h.carried = hero::battle_items(pockets, worn);
  return h;
}

void write_back(const hero::HandOver& hand, Field& field, Explore& explore, Encounters& enc, const Assets& assets) {
  Saved& s = field.saved();
  s.hp = stored(hand.hp);
  s.mp = stored(hand.mp);
  s.exp = hand.exp;
  s.gold = std::min(hand.gold, GOLD_CAP);
  s.accolades.records.victories = hand.victories;
  s.accolades.records.wipeouts = hand.wipeouts;
  for (std::size_t i = 0; i < s.party.size() && i < hand.party.size(); ++i) {
    party::Member& m = s.party[i];
    if (!enc.revived) {
      m.hp = stored(hand.party[i].hp);
      m.mp = stored(hand.party[i].mp);
    }
    m.exp = hand.party[i].exp;
    if (i + 1 < hand.poisoned.size()) m.poisoned = hand.poisoned[i + 1];
  }
  if (!hand.poisoned.empty()) s.hero_poisoned = hand.poisoned.front();
  s.tactics = hand.tactics;
  s.back_line = hand.back_line;
  field.progress().defeat_map = static_cast<std::int32_t>(
      std::min<std::uint32_t>(hand.defeat_map, static_cast<std::uint32_t>(std::numeric_limits<std::int32_t>::max())));
  Place& place = field.place();
  place.position = {hand.body.position[0], hand.body.position[1], hand.body.position[2]};
  place.facing = hand.body.facing;
  // The field's motion was left alone by the battle, which posed its own:
  // it starts again from its first frame.
  explore.motion.time = 0.0F;
  explore.motion.once = false;
  keep_walkers(enc, field, hand);
  enc.seen.last = place.position;
  enc.revived = false;
  if (hand.pending && !field.outbox().pending) {
    if (map_id(assets, *hand.pending))
      field.outbox().pending = map::Warp::to(*hand.pending, std::nullopt, std::nullopt);
  }
}

core::Result<std::unique_ptr<hero::BattleApi>> FieldHandOver::scripted(std::int32_t n) {
  return maker_.scripted(field_, n);
}

void FieldHandOver::story(hero::Trigger kind, std::int32_t battle, hero::HandOver& field) {
  story(scene::Triggers::load(assets_, field_.triggers_area()), kind, battle, field);
}

void FieldHandOver::story(const scene::Triggers& triggers, hero::Trigger kind, std::int32_t battle,
                          hero::HandOver& field) {
  scene::Context ctx;
  ctx.map = field_.per_map().map_id;
  ctx.battle = battle;
  ctx.party = static_cast<std::int32_t>(field_.saved().party.size()) + 1;
  ctx.vocation = static_cast<std::int32_t>(field_.saved().hero_vocation);
  const std::int32_t k = kind == hero::Trigger::BattleWon ? scene::kind::BATTLE_WON : scene::kind::BATTLE_LOST;
  const scene::Record* record = triggers.find(k, ctx, field_.progress(), scene::Ask::Run);
  if (record == nullptr) return;
  auto& pending = field_.outbox().pending;
  for (scene::Action& a : scene::Triggers::run(*record, field_.progress())) {
    if (const auto* e = std::get_if<scene::action::Event>(&a)) {
      // A scene on this map starts through a change to the same place.
      const Place& p = field_.place();
      if (!pending) pending = map::Warp::to(p.map, std::pair{p.position, p.facing}, e->scene);
    } else if (const auto* m = std::get_if<scene::action::Map>(&a)) {
      auto code = field::map_code(assets_, m->map);
      std::optional<std::pair<Vec3, float>> at;
      if (m->at) at = std::pair{m->at->position, m->at->yaw};
      if (code && !pending) pending = map::Warp::to(std::move(*code), at, m->event);
    } else if (const auto* gold = std::get_if<scene::action::Gold>(&a)) {
      field.gold =
          static_cast<std::uint32_t>(std::min<std::uint64_t>(std::uint64_t{field.gold} + gold->amount, GOLD_CAP));
    } else if (const auto* give_item = std::get_if<scene::action::Give>(&a)) {
      give(give_item->item, give_item->count);
    } else {
      enc_.story_actions.push_back(std::move(a));
    }
  }
}

// The titles are judged where their table is kept, once the battle is over.
void FieldHandOver::judge_titles(std::string_view table) { enc_.titles_due.emplace_back(table); }
// Any encounter won ends here: only the boss battle of a grotto run marks its
// boss beaten. The conquest and the way back follow once the battle is over.
void FieldHandOver::grotto_boss_won() {
  if (auto& run = field_.grotto.run; run && run->boss_fight) run->boss_won = true;
}
// A wipe-out in the realm ends the visit as lost: the party stands healed at
// the guide's temple.
void FieldHandOver::leave_realm_lost() {
  if (!realm::leave(field_.progress().realm_visit, realm::REALM_LOST)) return;
  for (party::Member& m : field_.saved().party) {
    m.hp.reset();
    m.mp.reset();
  }
  enc_.revived = true;
  if (auto code = field::map_code(assets_, realm::TEMPLE_MAP); code && !field_.outbox().pending)
    field_.outbox().pending =
        map::Warp::to(std::move(*code), std::pair{realm::TEMPLE_ARRIVAL, realm::ARRIVAL_YAW}, std::nullopt);
}

std::optional<std::string> FieldHandOver::map_code(std::uint32_t map) const {
  if (map > static_cast<std::uint32_t>(std::numeric_limits<std::int32_t>::max())) return std::nullopt;
  return field::map_code(assets_, static_cast<std::int32_t>(map));
}

std::string FieldHandOver::last_town() const { return field_.last_town(); }

void FieldHandOver::roaming_battle_over(bool fled) {
  if (enc_.roaming && enc_.roaming->mirrored && enc_.roaming->met())
    enc_.mirrored_done = std::pair{*enc_.roaming->met(), fled};
  if (enc_.roaming) enc_.roaming->battle_over(fled);
}

void FieldHandOver::give_back_model(std::uint32_t owner) {
  // Player numbers are bytes on the wire; a larger owner names nobody.
  if (owner <= 0xFFU) enc_.models_back.push_back(static_cast<std::uint8_t>(owner));
}

void FieldHandOver::sound(const hero::Sound& s) {
  auto& out = field_.outbox().sounds;
  if (const auto* bgm = std::get_if<hero::BattleBgm>(&s)) {
    out.push_back(scene::sound::BattleBgm{bgm->n});
  } else if (const auto* jingle = std::get_if<hero::Jingle>(&s)) {
    out.push_back(scene::sound::Jingle{jingle->n});
  } else if (const auto* effect = std::get_if<hero::BattleEffect>(&s)) {
    out.push_back(scene::sound::BattleSe{effect->archive, effect->index});
  } else {
    out.push_back(scene::sound::BattleEnd{field_.map_bgm(), std::get<hero::BattleEnd>(s).lost});
  }
}

std::uint32_t FieldHandOver::bag_take(std::uint32_t id, std::uint32_t n) {
  party::Bag bag = party::Bag::from_pairs(field_.saved().bag);
  const std::uint32_t taken = bag.take(id, n);
  field_.saved().bag = bag.pairs();
  return taken;
}

void FieldHandOver::bag_put(std::uint32_t id, std::uint32_t n) {
  party::Bag bag = party::Bag::from_pairs(field_.saved().bag);
  bag.put(id, n);
  field_.saved().bag = bag.pairs();
}

Appearance* FieldHandOver::look_of(std::size_t fighter) {
  Saved& s = field_.saved();
  if (fighter == 0) return &s.look;
  if (fighter - 1 < s.party.size()) return &s.party[fighter - 1].look;
  return nullptr;
}

std::optional<std::uint32_t> FieldHandOver::unequip_weapon(std::size_t fighter) {
  Appearance* look = look_of(fighter);
  if (look == nullptr) return std::nullopt;
  return party::unequip(tables_, *look, WEAPON_PLACE);
}

void FieldHandOver::equip_weapon(std::size_t fighter, std::uint32_t id) {
  Appearance* look = look_of(fighter);
  if (look == nullptr) return;
  // Whatever else the weapon takes off goes to the bag.
  for (const std::uint32_t back : party::equip(tables_, *look, id).given_back) bag_put(back, 1);
}

void FieldHandOver::rebuild_hero() { enc_.rebuild_hero = true; }

bool FieldHandOver::take_used(std::size_t owner, std::uint32_t id) { return take_one(field_.saved(), id, owner); }

bool FieldHandOver::break_worn(std::size_t owner, std::uint32_t id) {
  Appearance* look = look_of(owner);
  if (look == nullptr || party::worn_in(tables_, *look, ACCESSORY_PLACE) != id) return false;
  party::unequip(tables_, *look, ACCESSORY_PLACE);
  return true;
}

void FieldHandOver::give(std::uint32_t id, std::uint32_t n) {
  Saved& s = field_.saved();
  const auto record = tables_.item_record(id);
  const bool common = record && record->category == 8 && !record->to_bag;
  if (common) {
    for (auto& slot : s.pocket) {
      if (n == 0) break;
      if (slot == 0) {
        slot = id;
        --n;
      }
    }
  }
  // The bag holds 99 of a kind; the rest is lost.
  if (n > 0) bag_put(id, n);
}

void FieldHandOver::give_to(std::size_t fighter, std::uint32_t id) {
  Saved& s = field_.saved();
  party::Pocket* pocket = fighter == 0                   ? &s.pocket
                          : fighter - 1 < s.party.size() ? &s.party[fighter - 1].pocket
                                                         : nullptr;
  if (pocket != nullptr) {
    const auto free = std::find(pocket->begin(), pocket->end(), 0U);
    if (free != pocket->end()) {
      *free = id;
      return;
    }
  }
  bag_put(id, 1);
}

void FieldHandOver::record_defeated(std::uint32_t species, std::uint32_t count) {
  auto& seen = field_.saved().bestiary.defeated[species];
  seen = static_cast<std::uint32_t>(std::min<std::uint64_t>(std::uint64_t{seen} + count, 0xFFFFFFFFU));
}

void FieldHandOver::earn_skill_points(std::size_t fighter, std::uint32_t points) {
  Saved& s = field_.saved();
  if (fighter == 0) {
    s.skills.earn(points);
  } else if (fighter - 1 < s.party.size()) {
    s.party[fighter - 1].skills.earn(points);
  }
}

void FieldHandOver::replace_quest(const battle::QuestEntry& entry) {
  auto& log = field_.progress().quest_log;
  const auto same = std::find_if(log.begin(), log.end(), [&](const auto& e) { return e.quest == entry.quest; });
  if (same != log.end())
    *same = entry;
  else
    log.push_back(entry);
}

void FieldHandOver::set_global_flag(std::int32_t flag, bool on) {
  auto& global = field_.progress().global;
  if (on)
    global.insert(flag);
  else
    global.erase(flag);
}

void FieldHandOver::play_scene(std::int32_t scene) { enc_.scenes.push_back(scene); }

}  // namespace lumo::field
