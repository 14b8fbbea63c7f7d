/*
 * Sets up a battle and keeps track of who stands in it. Battle::encounter reads the foes' records,
 * actions and shows, places and names the foes, draws their hit points and queues the opening
 * message; companions, a guest and the surprise roll come through later calls. The free functions
 * hold the rules on plain data, and the Battle methods apply them to the shared core state, where
 * foes, their nouns and their bodies go by the same index. Tactics and back line count the hero as
 * entry 0 and companion i as entry i + 1.
 */
#include "runtime/battle/flow/lineup.hpp"

#include <algorithm>
#include <bit>
#include <climits>
#include <cmath>
#include <cstdio>

#include <fmt/format.h>

#include "core/checked.hpp"
#include "core/utf8.hpp"
#include "runtime/battle/flow/condition.hpp"
#include "runtime/battle/flow/flow.hpp"
#include "runtime/battle/flow/flow_detail.hpp"
#include "runtime/battle/flow/menus.hpp"
#include "runtime/battle/flow/show_camera.hpp"
#include "runtime/battle/flow/show_names.hpp"
#include "runtime/battle/rules/foe_steps.hpp"
#include "runtime/battle/rules/shared_steps.hpp"
#include "runtime/map/companion.hpp"
#include "runtime/text/layout.hpp"

namespace lumo::battle {

using namespace detail;

// Gives the grid slot of foe k among m foes. Above five foes the eight-slot list serves, and a k
// past the end of its list falls back to slot 22, the centre of the row at z -4.5.
std::uint32_t formation_slot(std::size_t m, std::size_t k) {
  static constexpr std::array<std::uint32_t, 1> one{22};
  static constexpr std::array<std::uint32_t, 2> two{21, 23};
  static constexpr std::array<std::uint32_t, 3> three{29, 22, 32};
  static constexpr std::array<std::uint32_t, 4> four{20, 22, 24, 31};
  static constexpr std::array<std::uint32_t, 5> five{20, 22, 24, 29, 32};
  static constexpr std::array<std::uint32_t, 8> many{19, 21, 23, 25, 29, 31, 33, 37};
  std::span<const std::uint32_t> list = many;
  if (m == 1) list = one;
  if (m == 2) list = two;
  if (m == 3) list = three;
  if (m == 4) list = four;
  if (m == 5) list = five;
  return k < list.size() ? list[k] : 22;
}

// The grid has nine columns, and odd rows are shifted by half a column. Slot 22 is column 4 of row
// 2, at x 0 and z -4.5; slot 29 is column 2 of row 3, at x -3.897 and z -2.25. Higher rows lie
// nearer the party, which stands at z 4.5.
Place slot_place(std::uint32_t slot) {
  const auto column = static_cast<float>(slot % 9);
  const std::uint32_t row = slot / 9;
  float x = column * 2.598F - 10.392F;
  if (row % 2 == 1) x += 1.299F;
  const float z = static_cast<float>(row) * 2.25F - 9.0F;
  return {x, 0.0F, z};
}

std::uint32_t opening_text(std::size_t groups) { return groups <= 1 ? 6 : groups == 2 ? 7 : 9; }

// Scales the base hit points by 0.8 to 1.0 as r goes from 0 to 1, with 0.5 added for rounding. For
// 100 points and r 0.5 this is 90.5 before the conversion to an integer. The result is at least 1,
// so no foe starts out fallen.
std::int32_t rolled_hp(std::int32_t monster_hp, float r) {
  const float hp = static_cast<float>(monster_hp) * (r * 0.19999999F + 0.8F) + 0.5F;
  const auto value = core::saturating_cast<std::int32_t>(hp);
  return value < 2 ? 1 : value;
}

// Builds a fighter at full hit and magic points from the species' record; a species absent from
// the book gives none. Fields not set here keep the defaults of Fighter.
std::optional<Fighter> monster_fighter(const SpeciesBook& species, std::uint32_t number) {
  const auto found = species.find(number);
  if (found == species.end()) return std::nullopt;
  const MonsterInfo& info = found->second;
  Fighter f;
  f.name = info.name;
  f.hp = f.max_hp = info.hp;
  f.mp = f.max_mp = info.mp;
  f.attack = info.attack;
  f.defense = info.defense;
  f.agility = info.agility;
  f.level = info.level;
  f.resist = info.resist;
  return f;
}

Foe foe_of(const SpeciesBook& species, std::uint32_t number, Fighter fighter, const Place& home) {
  Foe foe;
  foe.species = number;
  foe.plain_name = fighter.name;
  foe.name = fighter.name;
  std::uint32_t exp = 0;
  std::uint32_t gold = 0;
  // A species missing from the book is no error here: its foe is worth no experience and no gold.
  if (const auto found = species.find(number); found != species.end()) {
    exp = found->second.exp;
    gold = found->second.gold;
  }
  foe.stats = FoeStats{fighter.max_hp, fighter.max_mp, fighter.attack, fighter.defense, fighter.agility, exp, gold};
  foe.hp = fighter.hp;
  foe.max_hp = fighter.max_hp;
  // Moved last, because the names and the stats above are still read from it.
  foe.fighter = std::move(fighter);
  foe.position = home;
  foe.home = home;
  return foe;
}

// The values are, in order, maximum hit points, maximum magic points, attack, defence, agility,
// experience and gold. The first five are signed in the fighter, so larger values stop at
// INT32_MAX. Hit points live in the base stats, the foe and its fighter, and all three must change
// together; the foe is left at full health.
void set_stats(Foe& f, const std::array<std::uint32_t, 7>& stats) {
  const auto i32 = [&](std::size_t k) {
    return static_cast<std::int32_t>(std::min<std::uint32_t>(stats[k], static_cast<std::uint32_t>(INT32_MAX)));
  };
  f.stats = FoeStats{i32(0), i32(1), i32(2), i32(3), i32(4), stats[5], stats[6]};
  f.hp = f.max_hp = i32(0);
  f.fighter.hp = f.fighter.max_hp = i32(0);
  f.fighter.mp = f.fighter.max_mp = i32(1);
  f.fighter.attack = i32(2);
  f.fighter.defense = i32(3);
  f.fighter.agility = i32(4);
}

// Puts the hero and companions first and the guest last, whatever the order of the input. In
// shared play the first part is sorted by player number.
std::vector<Who> party_order(std::span<const Who> party, const SharedPlay& shared) {
  std::vector<Who> list;
  for (const Who& w : party)
    if (!who::is_ally(w)) list.push_back(w);
  if (shared.active()) {
    std::stable_sort(list.begin(), list.end(), [&](const Who& a, const Who& b) {
      const auto pa = shared.player_of(a);
      const auto pb = shared.player_of(b);
      // Fighters without a player come after those who have one. Two without a player compare as
      // equal, which keeps the ordering valid for the sort and leaves them in their earlier order.
      if (!pb) return pa.has_value();
      return pa && *pa < *pb;
    });
  }
  for (const Who& w : party)
    if (who::is_ally(w)) list.push_back(w);
  return list;
}

std::vector<Who> able_fighters(const BattleCore& core, std::span<const Who> list) {
  std::vector<Who> able;
  for (const Who& w : list) {
    const Fighter* f = core.member(w);
    if (f == nullptr || f->hp < 1) continue;
    // A fighter without ailments reads as none: the map is not written.
    const auto a = core.state.status.find(w);
    if (a != core.state.status.end() && (a->second.sleep || a->second.paralysis || a->second.lost)) continue;
    able.push_back(w);
  }
  return able;
}

// The hero always takes orders. Outside shared play a companion does too when its tactic is
// FOLLOW_ORDERS or when the tactics list is too short to hold one.
std::vector<Who> commanded(std::span<const Who> able, bool shared, std::span<const std::uint8_t> tactics) {
  std::vector<Who> list;
  for (const Who& w : able) {
    if (who::is_hero(w)) {
      list.push_back(w);
    } else if (!shared) {
      // Entry 0 is the hero's, so companion 0 reads entry 1.
      const std::uint64_t slot = who::index_of(w) + 1;
      if (slot >= tactics.size() || tactics[slot] == FOLLOW_ORDERS) list.push_back(w);
    }
  }
  return list;
}

// Returns indices into state.foes, not foes, in creation order. A foe with no body yet is judged
// by its hit points and its out flag alone.
std::vector<std::uint64_t> standing_foes(const Core& state, std::span<const Body> foe_bodies) {
  std::vector<std::uint64_t> list;
  for (std::size_t i = 0; i < state.foes.size(); ++i)
    if (!(i < foe_bodies.size() && foe_bodies[i].gone) && state.foes[i].hp > 0 && !state.foes[i].out) list.push_back(i);
  return list;
}

// Spaces the row 1.7 apart, centred on x 0: two fighters stand at -0.85 and 0.85, three at -1.7, 0
// and 1.7. A guest who does not fight takes no place in the row and keeps the position it had. A
// fighter without a body gets one here.
void line_up(std::span<const Who> party, bool guest_fights, std::map<Who, Body>& bodies) {
  std::vector<Who> row;
  for (const Who& w : party)
    if (!who::is_ally(w) || guest_fights) row.push_back(w);
  const auto c = static_cast<float>(row.size());
  for (std::size_t i = 0; i < row.size(); ++i) {
    const float x = (static_cast<float>(i) - (c - 1.0F) * 0.5F) * 1.7F;
    bodies[row[i]].position = {x, 0.0F, 4.5F};
  }
}

// Flag 0 is the hero's and flag k belongs to companion k - 1; flags beyond the companions are
// ignored. A false flag is skipped, so this adds poison but does not cure it.
void set_poison(Core& state, const std::vector<bool>& flags) {
  for (std::size_t k = 0; k < flags.size(); ++k) {
    if (!flags[k]) continue;
    if (k == 0) {
      state.status[who::hero()].poison = true;
    } else if (k - 1 < state.companions.size()) {
      state.status[who::mate(k - 1)].poison = true;
    }
  }
}

// Uses the same layout as set_poison, one flag for the hero and one for each companion, so the
// result can be handed back to it. The lookup adds no entry to the status map.
std::vector<bool> poison_of(const Core& state) {
  std::vector<bool> flags;
  const auto poison = [&](const Who& w) {
    const auto found = state.status.find(w);
    return found != state.status.end() && found->second.poison;
  };
  flags.push_back(poison(who::hero()));
  for (std::size_t i = 0; i < state.companions.size(); ++i) flags.push_back(poison(who::mate(i)));
  return flags;
}
// ---- The battle's side -------------------------------------------------------

std::vector<Who> Battle::party() const { return party_order(core_.state.party, shared_); }

std::vector<Who> Battle::can_act(const std::vector<Who>& list) const { return able_fighters(core_, list); }

// Filtering starts from party(), so the list keeps its order, and that is the order commander_
// counts in. A fighter who falls or sleeps drops out and shifts those after it.
std::vector<Who> Battle::commanders() const { return commanded(can_act(party()), shared_.active(), tactics_); }

std::vector<std::uint64_t> Battle::living_foes() const { return standing_foes(core_.state, bodies_.foes); }

void Battle::line_up() { battle::line_up(party(), core_.state.guest_hp.has_value(), bodies_.party); }

// Gives none when there is no sheet or when its character is unset or negative. The number goes
// into the model path with at least three digits: character 7 gives "chara_sub/s007f.chr".
std::optional<GuestSheet> guest_of_sheet(const Assets& assets, std::int64_t place) {
  const auto sheet = map::companion::attendant(assets, place);
  if (!sheet || !sheet->character || *sheet->character < 0) return std::nullopt;
  // The sheet's numbers: attack, agility, defence, ..., maximum hit points.
  const auto& n = sheet->numbers;
  // The sheet puts agility before defence and the record takes them the other way round, hence
  // n[2] before n[1].
  return GuestSheet{AllyRecord{sheet->model, true, std::max(n[7], 1), n[0], n[2], n[1]},
                    fmt::format("chara_sub/s{:03}f.chr", *sheet->character)};
}

// A battle takes one guest; a second call changes nothing.
void Battle::add_guest(AllyRecord record, std::string model) {
  if (core_.ally) return;
  record.max_hp = std::max(record.max_hp, 1);
  // Read before the record is moved away. line_up also counts the guest in once this value is set,
  // so it has to run after this and after the guest has joined the party.
  core_.state.guest_hp = record.max_hp;
  core_.ally = std::move(record);
  core_.state.party.push_back(who::ally());
  bodies_.party[who::ally()] = Body{};  // "stand", looping, facing the foes
  guest_model_ = std::move(model);
  line_up();
}

void Battle::set_poisoned(const std::vector<bool>& flags) { set_poison(core_.state, flags); }

std::vector<bool> Battle::poisoned() const { return poison_of(core_.state); }

// Gives none when the species is neither on the field nor in the book.
std::optional<Fighter> Battle::foe_fighter(std::uint32_t species) const {
  // A foe of the species in the battle lends its own profile (a scripted
  // battle may have set its values); its base hit points, not the ones it drew.
  for (const Foe& foe : core_.state.foes) {
    if (foe.species != species) continue;
    Fighter f = foe.fighter;
    // A foe whose base is 100 may have drawn 90 in encounter; the copy starts again from 100, so
    // that a newcomer does not inherit another foe's draw.
    f.hp = f.max_hp = std::get<0>(foe.stats);
    return f;
  }
  return monster_fighter(species_, species);
}

// Since the species was found in the book, foe_fighter has at least that record to fall back on,
// which is what allows its result to be dereferenced.
std::optional<FoeProfile> Battle::foe_profile(std::uint32_t species) const {
  const auto found = species_.find(species);
  if (found == species_.end()) return std::nullopt;
  return FoeProfile{make_foe(species, *foe_fighter(species), Place{}), foe_behaviour(found->second),
                    found->second.noun};
}

void Battle::load_pending() {
  // Taking the list empties it at once, so each request is tried a single time, even when no data
  // is there to read or the record is not found.
  std::vector<std::uint32_t> pending = std::exchange(core_.state.pending, {});
  if (data_ == nullptr) return;
  bool added = false;
  for (const std::uint32_t species : pending) {
    // Also drops repeats within the list, because the first one has already entered the book.
    if (species_.contains(species)) continue;
    if (std::optional<MonsterInfo> info = data_->monster(species)) {
      species_.emplace(species, std::move(*info));
      added = true;
    }
  }
  if (!added) return;
  // The newcomers' actions join the action table, each record read once, and their drops' nouns the battle's.
  auto table = std::make_shared<ActionTable>(*core_.actions);
  auto nouns = std::make_shared<ItemNouns>(*core_.item_nouns);
  for (const auto& [number, info] : species_) {
    for (const std::uint16_t action : info.actions)
      if (!table->contains(action))
        if (std::optional<ActionRecord> record = data_->action(action)) table->emplace(action, std::move(*record));
    add_drop_nouns(*data_, info, *nouns);
  }
  core_.actions = std::move(table);
  core_.item_nouns = std::move(nouns);
}

// Given nouns replace those already known, unlike add_drop_nouns, which keeps what is there.
void Battle::set_item_nouns(const std::map<std::uint32_t, Noun>& given) {
  auto nouns = std::make_shared<ItemNouns>(*core_.item_nouns);
  for (const auto& [id, noun] : given) nouns->insert_or_assign(id, noun);
  core_.item_nouns = std::move(nouns);
}

// Looks at both the usual and the rare drop. An id of 0 stands for no item, and an item without a
// noun is left out of the map.
void add_drop_nouns(const BattleData& data, const MonsterInfo& info, ItemNouns& nouns) {
  for (const std::uint32_t id : {info.drop.first, info.rare.first}) {
    if (id == 0 || nouns.contains(id)) continue;
    if (std::optional<Noun> noun = data.item_noun(id)) nouns.emplace(id, std::move(*noun));
  }
}

Foe Battle::make_foe(std::uint32_t species, Fighter fighter, const Place& home) const {
  return foe_of(species_, species, std::move(fighter), home);
}

void Battle::set_foe_stats(std::size_t foe, const std::array<std::uint32_t, 7>& stats) {
  if (foe < core_.state.foes.size()) set_stats(core_.state.foes[foe], stats);
}

// The order of the steps matters: foes are created before they are lettered, and their hit points
// are drawn once the generator is seeded. An unknown species in the groups is the one error
// returned; a show that cannot be read goes to missing_show and the battle goes on.
core::Result<std::unique_ptr<Battle>> Battle::encounter(const BattleData& data, std::vector<FoeGroup> groups,
                                                        Fighter hero, BattleSetup setup) {
  std::unique_ptr<Battle> b(new Battle());
  b->hooks_ = std::move(setup.hooks);
  b->lang_ = setup.lang;
  b->wording_ = setup.wording ? std::move(setup.wording) : std::make_unique<GrammarWording>(setup.lang);
  b->rules_ = setup.rules ? std::move(setup.rules) : std::make_unique<StandardRules>();
  b->diagnostics_ = std::move(setup.diagnostics);
  b->played_ = std::move(setup.played);
  b->lendable_ = std::move(setup.mates);
  b->item_params_ = data.item_params();
  // A plain pointer is kept, and load_pending reads through it later, so the data must outlive the
  // battle.
  b->data_ = &data;
  b->book_.data = &data;
  if (b->hooks_.foes) groups = *b->hooks_.foes;

  // The sum in 64 bits; a battle holds at most MAX_BATTLE_FOES foes.
  std::uint64_t m = 0;
  for (const FoeGroup& g : groups) m += g.count;
  const auto total = static_cast<std::size_t>(std::min<std::uint64_t>(m, MAX_BATTLE_FOES));

  BattleCore& core = b->core_;
  core.texts = data.shared_texts();
  std::map<std::uint32_t, std::size_t> per_species;
  for (const FoeGroup& g : groups) {
    // Each group's species is looked up even when its count is 0 or the battle is already full, so
    // an unknown one fails in those cases too.
    auto found = b->species_.find(g.species);
    if (found == b->species_.end()) {
      auto info = data.monster(g.species);
      if (!info) return std::unexpected(core::Error::format("monstre {} inconnu", g.species));
      found = b->species_.emplace(g.species, std::move(*info)).first;
    }
    const MonsterInfo& info = found->second;
    for (std::uint32_t i = 0; i < g.count && core.state.foes.size() < total; ++i) {
      // The formation depends on the final total, which is why it is computed beforehand. With two
      // foes the slots are 21 and 23, at x -2.598 and 2.598.
      const Place home = slot_place(formation_slot(total, core.state.foes.size()));
      Foe foe = b->make_foe(g.species, *b->foe_fighter(g.species), home);
      foe.motion = "appear";
      core.state.foes.push_back(std::move(foe));
      // Nouns and behaviours are pushed together with the foe, which keeps the three lists
      // aligned; the lettering below relies on it.
      core.foe_nouns.push_back(info.noun);
      core.behaviours.push_back(foe_behaviour(info));
      ++per_species[g.species];
    }
  }
  // The species the foes can call are read now too, and the species those
  // can call in turn, so that a call finds its newcomer's record.
  {
    std::vector<std::uint32_t> work;
    for (const auto& [species, info] : b->species_) work.push_back(species);
    // The list grows while it is walked, so it goes by index and not by iterator. A species enters
    // the list once it is in the book, which ends the walk even when two species call each other.
    for (std::size_t k = 0; k < work.size(); ++k) {
      const std::array<std::uint16_t, 6> actions = b->species_.at(work[k]).actions;
      for (const std::uint16_t action : actions) {
        const std::optional<std::uint32_t> called = called_species(action);
        if (!called || b->species_.contains(*called)) continue;
        if (std::optional<MonsterInfo> info = data.monster(*called)) {
          b->species_.emplace(*called, std::move(*info));
          work.push_back(*called);
        }
      }
    }
  }
  // The foes' actions: every species' record read once into the action
  // table; the nouns of the items they drop, so that the victory names them.
  {
    auto table = std::make_shared<ActionTable>(*core.actions);
    auto nouns = std::make_shared<ItemNouns>();
    for (const auto& [species, info] : b->species_) {
      for (const std::uint16_t number : info.actions) {
        if (table->contains(number)) continue;
        if (std::optional<ActionRecord> record = data.action(number)) table->emplace(number, std::move(*record));
      }
      add_drop_nouns(data, info, *nouns);
    }
    core.actions = std::move(table);
    core.item_nouns = std::move(nouns);
  }
  // The foes' shows are read now, whole or not at all, so that no blow waits on a file.
  {
    std::vector<std::uint32_t> actions;
    for (const auto& [species, info] : b->species_) {
      ShowRead read = data.foe_show(species);
      if (read && *read) {
        // Must come before the show is moved into its shared pointer on the next line.
        b->motions_.know(**read);
        b->foe_shows_.emplace(species, std::make_shared<const Show>(std::move(**read)));
      } else
        b->missing_show(read, foe_show_path(foe_model_name(species)));
      actions.insert(actions.end(), info.actions.begin(), info.actions.end());
    }
    // A foe with the default action: its show is the default one, unless the action has one of its own.
    const bool has_default = std::find(actions.begin(), actions.end(), DEFAULT_ACTION) != actions.end();
    b->load_shows(data, actions);
    if (has_default && !core.effects.contains(static_cast<std::int32_t>(DEFAULT_ACTION))) {
      ShowRead read = data.default_show();
      if (read && *read) {
        b->motions_.know(**read);
        core.effects.emplace(static_cast<std::int32_t>(DEFAULT_ACTION),
                             std::make_shared<const Show>(std::move(**read)));
      } else {
        b->missing_show(read, std::string(DEFAULT_SHOW_PATH));
      }
    }
  }
  // Letters: a species met more than once names its foes "{} A", "{} B", ... in creation order.
  std::map<std::uint32_t, char> next_letter;
  // Counts go by species across groups: groups 12, 40 and 12 of one foe each give A and B to the
  // two foes of species 12 and leave 40 unlettered. plain_name stays without a letter, since the
  // opening page gathers foes by it.
  for (std::size_t i = 0; i < core.state.foes.size(); ++i) {
    Foe& foe = core.state.foes[i];
    if (per_species[foe.species] < 2) continue;
    char& letter = next_letter.try_emplace(foe.species, 'A').first->second;
    foe.name = fmt::format("{} {}", foe.plain_name, letter);
    core.foe_nouns[i].name = fmt::format("{} {}", core.foe_nouns[i].name, letter);
    ++letter;
  }

  // The effects the fighters' marks play by number: the battle's common ones.
  for (const std::int64_t id : {1, 2, 3, 27, 25, 34, 35, 36, 14, 31, 26, 32})
    if (auto file = status_effect_file(id)) b->effect_paths_.emplace(id, std::move(*file));

  core.state.hero = std::move(hero);
  // Reads the gear from the core, because the hero argument has just been moved from.
  b->add_weapon_params(core.state.hero.gear);
  core.state.party = {who::hero()};
  core.back_line = {false};

  // The low bit is forced on, so the seed is never 0 and 6 and 7 start the same battle. A seed
  // from the hooks wins over the clock's.
  const std::uint64_t s = (b->hooks_.seed ? *b->hooks_.seed : setup.clock_seed) | 1U;
  core.state.rng = s;
  b->camera_ = BattleCamera::opening(s * GOLDEN);
  b->env_ = setup.env ? std::move(setup.env) : process_env();
  // Copied, because the view returned by the lookup may not outlive the variable's value.
  if (const auto eye = b->env_("LUMO_BATTLE_EYE")) b->eye_env_ = std::string(*eye);
  b->check_report_ = setup.check_report != nullptr ? setup.check_report : stderr;
  // The menus get a state of their own, derived from the same seed, as the camera does above. A
  // fixed seed therefore settles all three.
  b->menu_rng_ = std::rotl(s, 17) ^ GOLDEN;

  // The foes' hit points are the first draws of the rules generator.
  Lcg draws(core.state.rng);
  for (Foe& foe : core.state.foes) {
    // One draw for each foe, in creation order, so changing the number or order of foes changes
    // who gets which value. The base value stays in stats, where foe_fighter finds it.
    foe.hp = foe.max_hp = rolled_hp(std::get<0>(foe.stats), draws.fraction());
    foe.fighter.hp = foe.fighter.max_hp = foe.hp;
  }
  // Built once the foes are final, one body for each, since standing_foes matches bodies to foes
  // by index.
  for (const Foe& foe : core.state.foes) b->bodies_.foes.push_back(Body{foe.motion, 0, true, 1, false, foe.home});
  b->bodies_.party[who::hero()] = Body{"start", 0, true, 1, false, {0, 0, 4.5F}};

  // The opening page: the foes gathered by name in order of first
  // appearance, each group the monster's noun counting its foes; the counts
  // of the first two groups are its numbers.
  std::vector<Noun> met;
  // These views point into the foes' plain_name strings, so the foe list must not change while
  // they are in use.
  std::vector<std::string_view> met_names;
  for (const Foe& foe : core.state.foes) {
    const auto same = std::find(met_names.begin(), met_names.end(), foe.plain_name);
    if (same != met_names.end()) {
      Noun& group = met[static_cast<std::size_t>(same - met_names.begin())];
      group.count = group.count == UINT32_MAX ? group.count : group.count + 1;
      continue;
    }
    met_names.push_back(foe.plain_name);
    const auto info = b->species_.find(foe.species);
    // The noun comes from the first foe of that name. Two species that share a plain name form one
    // group.
    met.push_back(info != b->species_.end() ? info->second.noun : Noun::proper(foe.plain_name, true));
    met.back().count = 1;
  }
  core.events.push_back(ev::Pause{0.6F});
  const std::string_view opening = text_of(core.texts->strings, opening_text(met.size()));
  Speech speech;
  // For two foes of one name and one of another, text 7 is chosen with value 2 and more[0] 1.
  // Missing groups count as 0.
  speech.value = met.empty() ? 0 : met[0].count;
  speech.more[0] = met.size() < 2 ? 0 : met[1].count;
  speech.groups = met;
  const std::string page = b->wording_->render(opening, speech, core);
  core.events.push_back(ev::Message{page});
  return b;
}

// commander_ is an index into a list worked out afresh on each call; once it passes the end,
// nobody is left to give orders.
std::optional<Who> Battle::commander() const {
  const std::vector<Who> list = commanders();
  if (commander_ < list.size()) return list[commander_];
  return std::nullopt;
}

// Returns 0 for an empty field as well, so a caller who must tell the two apart has to look at
// living_foes.
std::uint64_t Battle::first_standing_foe() const {
  const auto list = living_foes();
  return list.empty() ? 0 : list.front();
}

// Entry 0 is the hero's. An unset tactic keeps the present one, whereas each back-line flag given
// is written as it is; entries beyond the party are ignored.
void Battle::set_tactics(const std::vector<std::optional<std::uint8_t>>& tactics, const std::vector<bool>& back) {
  for (std::size_t k = 0; k < tactics.size() && k < tactics_.size(); ++k)
    if (tactics[k]) tactics_[k] = *tactics[k];
  for (std::size_t k = 0; k < back.size() && k < core_.back_line.size(); ++k) core_.back_line[k] = back[k];
  // The test variable has the last word over the saved tactics.
  apply_test_tactics();
}

// count is the number of companions wanted in all, not the number to add: with one present and a
// count of 3, companions 1 and 2 join. It is capped by the fighters that can be lent, and a count
// already reached adds nobody.
void Battle::add_mates(std::size_t count) {
  auto& state = core_.state;
  // Found before the loop and still valid after it, because the loop leaves the party list alone.
  // Newcomers are inserted here, ahead of the guest, or at the end when there is none.
  const auto ally = std::find_if(state.party.begin(), state.party.end(), [](const Who& w) { return who::is_ally(w); });
  std::vector<Who> mates;
  for (std::size_t i = state.companions.size(); i < std::min(count, lendable_.size()); ++i) {
    state.companions.push_back(lendable_[i]);
    add_weapon_params(lendable_[i].gear);
    mates.push_back(who::mate(i));
    tactics_.push_back(FOLLOW_ORDERS);
    core_.back_line.push_back(false);
    bodies_.party[who::mate(i)] = Body{"start", 0, true, 1, false, {}};
  }
  state.party.insert(ally, mates.begin(), mates.end());
  line_up();
  apply_test_tactics();
}

void Battle::apply_test_tactics() {
  // LUMO_TACTICS: item k is companion k's tactic, while such a companion is there.
  for (std::size_t k = 0; k < hooks_.tactics.size() && k + 1 < tactics_.size(); ++k)
    tactics_[k + 1] = hooks_.tactics[k];
}

// Returns the chances, in percent, that the party and then the foes gain the surprise. A best
// deftness of 100 counts for 5: meeting 1 gives 17 and 0, meeting 2 gives 0 and 12, any other
// value 7 and 2.
std::pair<std::int32_t, std::int32_t> surprise_edges(std::int32_t best_deftness, std::uint8_t meeting) {
  std::int32_t party = core::saturating_cast<std::int32_t>(static_cast<float>(best_deftness) * 0.05F);
  if (meeting == 1) return {core::saturating_cast<std::int32_t>(std::int64_t{party} + 12), 0};
  if (meeting == 2) return {0, 12};
  party = core::saturating_cast<std::int32_t>(std::int64_t{party} + 2);
  return {party, 2};
}

void Battle::surprise(std::uint8_t meeting) {
  std::int32_t best = 0;
  bool any = false;
  for (const Who& w : party()) {
    if (const Fighter* f = core_.member(w)) {
      // The first fighter sets the value outright, so a party whose deftness is all negative is
      // not raised to 0.
      best = any ? std::max(best, f->deftness) : f->deftness;
      any = true;
    }
  }
  const auto [party_edge, foe_edge] = surprise_edges(any ? best : 0, meeting);
  Lcg draws(core_.state.rng);
  Rules r{core_, draws, *wording_, this};
  const Speech speech{who::hero(), core_.state.foes.empty() ? std::nullopt : std::optional<Who>(who::foe(0)),
                      static_cast<std::int64_t>(core_.state.foes.size()), std::nullopt};
  // The party is tried first and a success ends the matter, so both sides are never surprised.
  // With edges of 7 and 2 the foes succeed in about 1.86 percent of battles, 2 percent of the
  // remaining 93. An edge of 0 fails the strict comparison even on a draw of 0.
  if (draws.fraction() * 100.0F < static_cast<float>(party_edge)) {
    say_text(r, text_of(core_.texts->strings, 11), speech);
    core_.state.foes_surprised = true;
    return;
  }
  if (draws.fraction() * 100.0F < static_cast<float>(foe_edge)) {
    say_text(r, text_of(core_.texts->strings, 14), speech);
    // The foes' free turn: the party gives no orders and takes no turn.
    run_rules({}, true);
  }
}

}  // namespace lumo::battle
