#include "runtime/battle/flow/flow.hpp"

#include <algorithm>
#include <bit>
#include <climits>
#include <cmath>
#include <cstdio>

#include <fmt/format.h>

#include "core/checked.hpp"
#include "core/utf8.hpp"
#include "runtime/battle/flow/condition.hpp"
#include "runtime/battle/flow/menus.hpp"
#include "runtime/battle/flow/show_camera.hpp"
#include "runtime/battle/flow/show_names.hpp"
#include "runtime/battle/rules/shared_steps.hpp"
#include "runtime/text/layout.hpp"

namespace lumo::battle {

namespace {

constexpr std::uint64_t GOLDEN = 0x9E3779B97F4A7C15ULL;
constexpr std::size_t MAX_LINES = 3;
constexpr std::size_t MAX_POPUPS = 16;
constexpr float POPUP_LIFE = 37.0F;
// A motion's frames run at 1000 / 17 a second; one missing from the tables lasts 20 frames.
constexpr float FRAMES_PER_SECOND = 1000.0F / 17.0F;
constexpr float DEFAULT_MOTION_FRAMES = DEFAULT_MOTION_TICKS;
constexpr float MAX_MOTION_WAIT = 1.5F;

constexpr std::uint8_t FOLLOW_ORDERS = 5;
constexpr std::size_t FLEE_ENTRY = 1;
constexpr std::size_t EXAMINE_ENTRY = 2;
constexpr std::size_t TACTICS_MENU_ENTRY = 3;
// The party faces the foes.
constexpr float HERO_FACING = 3.14159274F;

std::size_t characters(std::string_view text) { return core::code_points(text).size(); }

Order attack(std::uint64_t foe) {
  return Order{std::in_place_index<order::ATTACK>, Target{std::in_place_index<target::FOE>, foe}};
}

std::uint32_t add_saturated(std::uint32_t a, std::uint64_t b) {
  return static_cast<std::uint32_t>(std::min<std::uint64_t>(std::uint64_t{a} + b, UINT32_MAX));
}

// A spell or ability order with its aim mapped; none when the aim does not map.
template <typename F>
std::optional<Order> remap_aim(const Order& order, F&& map) {
  const bool is_spell = order.index() == order::SPELL;
  const auto& [number, aim] = is_spell ? std::get<order::SPELL>(order) : std::get<order::ABILITY>(order);
  std::optional<Target> mapped = map(aim);
  if (!mapped) return std::nullopt;
  Order out = order;
  if (is_spell)
    out.emplace<order::SPELL>(number, std::move(*mapped));
  else
    out.emplace<order::ABILITY>(number, std::move(*mapped));
  return out;
}

}  // namespace

void StandardRules::resolve(Rules& r, const RuleHooks& hooks, std::vector<TurnOrder> orders) {
  resolve_turn(r, hooks, std::move(orders));
}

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

Place slot_place(std::uint32_t slot) {
  const auto column = static_cast<float>(slot % 9);
  const std::uint32_t row = slot / 9;
  float x = column * 2.598F - 10.392F;
  if (row % 2 == 1) x += 1.299F;
  const float z = static_cast<float>(row) * 2.25F - 9.0F;
  return {x, 0.0F, z};
}

std::uint32_t opening_text(std::size_t groups) { return groups <= 1 ? 6 : groups == 2 ? 7 : 9; }

std::int32_t rolled_hp(std::int32_t monster_hp, float r) {
  const float hp = static_cast<float>(monster_hp) * (r * 0.19999999F + 0.8F) + 0.5F;
  const auto value = core::saturating_cast<std::int32_t>(hp);
  return value < 2 ? 1 : value;
}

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
  b->data_ = &data;
  if (b->hooks_.foes) groups = *b->hooks_.foes;

  // The sum in 64 bits; a battle holds at most MAX_BATTLE_FOES foes.
  std::uint64_t m = 0;
  for (const FoeGroup& g : groups) m += g.count;
  const auto total = static_cast<std::size_t>(std::min<std::uint64_t>(m, MAX_BATTLE_FOES));

  BattleCore& core = b->core_;
  core.texts = std::make_shared<const BattleTexts>(data.texts());
  std::map<std::uint32_t, std::size_t> per_species;
  for (const FoeGroup& g : groups) {
    auto found = b->species_.find(g.species);
    if (found == b->species_.end()) {
      auto info = data.monster(g.species);
      if (!info) return std::unexpected(core::Error::format("monstre {} inconnu", g.species));
      found = b->species_.emplace(g.species, std::move(*info)).first;
    }
    const MonsterInfo& info = found->second;
    for (std::uint32_t i = 0; i < g.count && core.state.foes.size() < total; ++i) {
      const Place home = slot_place(formation_slot(total, core.state.foes.size()));
      Foe foe = b->make_foe(g.species, *b->foe_fighter(g.species), home);
      foe.motion = "appear";
      core.state.foes.push_back(std::move(foe));
      core.foe_nouns.push_back(info.noun);
      FoeBehaviour behaviour;
      behaviour.slots = info.actions;
      behaviour.resist = info.resist;
      behaviour.drop_item = info.drop.first;
      behaviour.drop_class = info.drop.second;
      behaviour.rare_class = info.rare.second;
      behaviour.drops = {info.drop, info.rare};
      core.behaviours.push_back(behaviour);
      ++per_species[g.species];
    }
  }
  // The foes' actions: every species' record read once into the action table.
  {
    auto table = std::make_shared<ActionTable>(*core.actions);
    for (const auto& [species, info] : b->species_) {
      for (const std::uint16_t number : info.actions) {
        if (table->contains(number)) continue;
        if (std::optional<ActionRecord> record = data.action(number)) table->emplace(number, std::move(*record));
      }
    }
    core.actions = std::move(table);
  }
  // The foes' shows are read now, whole or not at all, so that no blow waits on a file.
  {
    std::vector<std::uint32_t> actions;
    for (const auto& [species, info] : b->species_) {
      ShowRead read = data.foe_show(species);
      if (read && *read) {
        b->know_effects(**read);
        b->foe_shows_.emplace(species, std::make_shared<const Show>(std::move(**read)));
      } else
        b->missing_show(read, foe_show_path(foe_model_name(species)));
      actions.insert(actions.end(), info.actions.begin(), info.actions.end());
    }
    b->load_shows(data, actions);
  }
  // Letters: a species met more than once names its foes "{} A", "{} B", ... in creation order.
  std::map<std::uint32_t, char> next_letter;
  for (std::size_t i = 0; i < core.state.foes.size(); ++i) {
    Foe& foe = core.state.foes[i];
    if (per_species[foe.species] < 2) continue;
    char& letter = next_letter.try_emplace(foe.species, 'A').first->second;
    foe.name = fmt::format("{} {}", foe.plain_name, letter);
    core.foe_nouns[i].name = foe.name;
    ++letter;
  }

  core.state.hero = std::move(hero);
  b->add_weapon_params(core.state.hero.gear);
  core.state.party = {who::hero()};
  core.back_line = {false};

  const std::uint64_t s = (b->hooks_.seed ? *b->hooks_.seed : setup.clock_seed) | 1U;
  core.state.rng = s;
  b->camera_ = BattleCamera::opening(s * GOLDEN);
  b->env_ = setup.env ? std::move(setup.env) : process_env();
  b->check_report_ = setup.check_report != nullptr ? setup.check_report : stderr;
  b->menu_rng_ = std::rotl(s, 17) ^ GOLDEN;

  // The foes' hit points are the first draws of the rules generator.
  Lcg draws(core.state.rng);
  for (Foe& foe : core.state.foes) {
    foe.hp = foe.max_hp = rolled_hp(std::get<0>(foe.stats), draws.fraction());
    foe.fighter.hp = foe.fighter.max_hp = foe.hp;
  }
  for (const Foe& foe : core.state.foes) b->foe_bodies_.push_back(Body{foe.motion, 0, true, 1, false, foe.home});
  b->party_bodies_[who::hero()] = Body{"start", 0, true, 1, false, {0, 0, 4.5F}};

  // The opening page: the foes gathered by name in order of first appearance.
  std::vector<std::pair<std::size_t, std::int64_t>> name_groups;  // (first foe, count)
  for (std::size_t i = 0; i < core.state.foes.size(); ++i) {
    const auto same = std::find_if(name_groups.begin(), name_groups.end(), [&](const auto& g) {
      return core.state.foes[g.first].plain_name == core.state.foes[i].plain_name;
    });
    if (same == name_groups.end())
      name_groups.emplace_back(i, 1);
    else
      ++same->second;
  }
  core.events.push_back(ev::Pause{0.6F});
  const std::string_view opening = text_of(core.texts->strings, opening_text(name_groups.size()));
  const std::optional<Who> first = name_groups.empty() ? std::nullopt : std::optional<Who>(who::foe(0));
  const std::int64_t count = name_groups.empty() ? 0 : name_groups[0].second;
  const std::string page = b->wording_->render(opening, Speech{first, std::nullopt, count, std::nullopt}, core);
  core.events.push_back(ev::Message{page});
  return b;
}

void Battle::diag(std::string_view line) const {
  if (diagnostics_) {
    diagnostics_(line);
  } else {
    std::fwrite(line.data(), 1, line.size(), stderr);
    std::fputc('\n', stderr);
  }
}

// ---- Lists of the party side ------------------------------------------------

std::optional<std::uint8_t> Battle::player_of(const Who& w) const {
  for (const auto& [entry, player] : players_)
    if (same_fighter(entry, w)) return player;
  return std::nullopt;
}

std::optional<Who> Battle::champion_of(std::uint8_t player) const {
  for (const auto& [entry, p] : players_)
    if (p == player) return entry;
  return std::nullopt;
}

std::optional<std::uint8_t> Battle::owner_of(const Who& w) const {
  if (!who::is_mate(w)) return std::nullopt;
  const auto it = mate_owners_.find(who::index_of(w));
  return it == mate_owners_.end() ? std::nullopt : std::optional(it->second);
}

void Battle::set_players(std::vector<std::pair<Who, std::uint8_t>> players) {
  players_ = std::move(players);
  for (const auto& [w, player] : players_)
    if (who::is_mate(w)) mate_owners_[who::index_of(w)] = player;
  core_.state.party = party();
}

std::vector<Who> Battle::party() const {
  std::vector<Who> list;
  for (const Who& w : core_.state.party)
    if (!who::is_ally(w)) list.push_back(w);
  if (!players_.empty()) {
    std::stable_sort(list.begin(), list.end(), [&](const Who& a, const Who& b) {
      const auto pa = player_of(a);
      const auto pb = player_of(b);
      if (!pb) return pa.has_value();
      return pa && *pa < *pb;
    });
  }
  for (const Who& w : core_.state.party)
    if (who::is_ally(w)) list.push_back(w);
  return list;
}

std::vector<Who> Battle::can_act(const std::vector<Who>& list) const {
  std::vector<Who> able;
  for (const Who& w : list) {
    const Fighter* f = core_.member(w);
    if (f == nullptr || f->hp < 1) continue;
    // A fighter without ailments reads as none: the map is not written.
    const auto a = core_.state.status.find(w);
    if (a != core_.state.status.end() && (a->second.sleep || a->second.paralysis || a->second.lost)) continue;
    able.push_back(w);
  }
  return able;
}

std::vector<Who> Battle::commanders() const {
  std::vector<Who> list;
  for (const Who& w : can_act(party())) {
    if (who::is_hero(w)) {
      list.push_back(w);
    } else if (players_.empty()) {
      const std::uint64_t slot = who::index_of(w) + 1;
      if (slot >= tactics_.size() || tactics_[slot] == FOLLOW_ORDERS) list.push_back(w);
    }
  }
  return list;
}

std::optional<Who> Battle::commander() const {
  const std::vector<Who> list = commanders();
  if (commander_ < list.size()) return list[commander_];
  return std::nullopt;
}

std::vector<std::uint64_t> Battle::living_foes() const {
  std::vector<std::uint64_t> list;
  for (std::size_t i = 0; i < core_.state.foes.size(); ++i)
    if (!foe_bodies_[i].gone && core_.state.foes[i].hp > 0 && !core_.state.foes[i].out) list.push_back(i);
  return list;
}

std::uint64_t Battle::first_standing_foe() const {
  const auto list = living_foes();
  return list.empty() ? 0 : list.front();
}

// ---- The frame ------------------------------------------------------------

std::optional<hero::Outcome> Battle::update(float dt) { return update(std::exchange(input_, {}), dt); }

std::optional<hero::Outcome> Battle::update(const BattleInput& in, float dt) {
  if (!std::isfinite(dt) || dt < 0) dt = 0;
  auto_clock_ += dt;
  for (FloatingNumber& p : popups_) p.age += 60.0F * dt;
  std::erase_if(popups_, [](const FloatingNumber& p) { return p.age >= POPUP_LIFE; });
  bool tick = false;
  if (hooks_.auto_battle && auto_clock_ > AUTO_TICK) {
    auto_clock_ = 0;
    tick = true;
  }
  const bool confirm = in.confirm || tick;
  camera_.step(dt);
  advance_bodies(dt);
  effects_.advance(dt);
  light_.advance(dt);
  if (special_ && !special_->motion.empty()) special_->time += dt * FRAMES_PER_SECOND;
  clock_ += dt;
  std::size_t total = 0;
  for (const std::string& line : lines_) total += characters(line);
  revealed_ = std::min(revealed_ + REVEAL_RATE * dt, static_cast<float>(total));

  switch (phase_) {
    case Phase::Playing: play(confirm, dt); break;
    case Phase::TopMenu:
      if (tick)
        fight();
      else
        top_menu(in, confirm);
      break;
    case Phase::Command:
      if (tick)
        auto_command();
      else
        command(in, confirm);
      break;
    case Phase::FoeTarget: foe_target(in, confirm); break;
    case Phase::TacticsMenu: tactics_menu(in, confirm); break;
    case Phase::TacticsWhom: tactics_whom(in, confirm); break;
    case Phase::TacticsWhich: tactics_which(in, confirm); break;
    case Phase::GearWhom: gear_whom(in, confirm); break;
    case Phase::GearWhich: gear_which(in, confirm); break;
    case Phase::GearHand: gear_hand(in, confirm); break;
    case Phase::Formation: formation(in, confirm); break;
    case Phase::SkillList: skill_list(in, confirm); break;
    case Phase::ItemList: item_list(in, confirm); break;
    case Phase::FriendTarget: friend_target(in, confirm); break;
    case Phase::Over:
      if (confirm) {
        outcome_ = outcome_code_ == outcome::DEFEAT   ? hero::Outcome::Lost
                   : outcome_code_ == outcome::FLIGHT ? hero::Outcome::Fled
                                                      : hero::Outcome::Won;
        return outcome_;
      }
      break;
    case Phase::Waiting:
      waited_ += dt;
      if (plans_ready() || waited_ >= PLAN_TIMEOUT) commit_turn();
      break;
    case Phase::YesNo: yes_no(in); break;
  }
  return std::nullopt;
}

void Battle::advance_bodies(float dt) {
  const float frames = dt * FRAMES_PER_SECOND;
  // A motion played once turns back to "stand" at its own end.
  const auto settle = [&](const Who& who, Body& body, bool standing) {
    body.time += frames;
    if (body.once && body.time >= motion_ticks(who, body.motion) && standing)
      body = Body{"stand", 0, false, body.fade, body.gone, body.position, body.facing};
  };
  for (std::size_t i = 0; i < foe_bodies_.size(); ++i) {
    Body& body = foe_bodies_[i];
    settle(who::foe(i), body, core_.state.foes[i].hp > 0 && !body.gone);
    if (body.gone) body.fade = std::max(body.fade - 2.0F * dt, 0.0F);
  }
  for (auto& [w, body] : party_bodies_) {
    const Fighter* f = core_.member(w);
    settle(w, body, f == nullptr || f->hp > 0);
  }
}

// The battle as a running show sees it. Foes are all of one size and width:
// the monster records give neither.
class Battle::ShowStageOf final : public ShowStage {
 public:
  explicit ShowStageOf(Battle& b) : b_(b) {}

  bool exists(const Who& w) const override { return body(w) != nullptr; }
  Vec3 position(const Who& w) const override {
    const Body* body_of = body(w);
    return body_of != nullptr ? body_of->position : Vec3{};
  }
  Vec3 home(const Who& w) const override {
    const auto it = b_.show_homes_.find(w);
    return it != b_.show_homes_.end() ? it->second : position(w);
  }
  float facing(const Who& w) const override {
    const Body* body_of = body(w);
    return body_of != nullptr && !who::is_foe(w) ? body_of->facing : 0.0F;
  }
  void place(const Who& w, const Vec3& at) override {
    if (Body* body_of = body(w);
        body_of != nullptr && std::isfinite(at[0]) && std::isfinite(at[1]) && std::isfinite(at[2]))
      body_of->position = at;
  }
  void face(const Who& w, float facing) override {
    if (Body* body_of = body(w); body_of != nullptr && !who::is_foe(w) && std::isfinite(facing))
      body_of->facing = facing;
  }
  void set_motion(const Who& w, std::string_view name, bool once) override {
    Body* body_of = body(w);
    if (body_of == nullptr) return;
    // A fallen foe keeps falling.
    if (who::is_foe(w) && body_of->gone) return;
    body_of->motion = std::string(name);
    body_of->time = 0;
    body_of->once = once;
  }
  float motion_seconds(const Who& w) const override {
    const Body* body_of = body(w);
    return body_of != nullptr ? b_.motion_ticks(w, body_of->motion) / FRAMES_PER_SECOND : MISSING_MOTION_SECONDS;
  }
  std::optional<float> motion_progress(const Who& w) const override {
    const Body* body_of = body(w);
    if (body_of == nullptr || !body_of->once) return std::nullopt;
    return std::clamp(body_of->time / b_.motion_ticks(w, body_of->motion), 0.0F, 1.0F);
  }
  std::vector<Who> party() const override {
    std::vector<Who> list;
    for (const Who& w : b_.party())
      if (b_.party_bodies_.contains(w)) list.push_back(w);
    return list;
  }
  std::vector<Who> foes(bool standing) const override {
    std::vector<Who> list;
    if (standing) {
      for (const std::uint64_t i : b_.living_foes()) list.push_back(who::foe(i));
    } else {
      for (std::size_t i = 0; i < b_.foe_bodies_.size(); ++i) list.push_back(who::foe(i));
    }
    return list;
  }
  float size(const Who& w) const override { return who::is_foe(w) ? 1.0F : 1.6F; }
  float width(const Who& w) const override { return who::is_foe(w) ? FOE_REACH : PARTY_REACH; }
  std::optional<float> ground(float, float) const override { return std::nullopt; }
  void sound(std::uint64_t archive, std::uint64_t index) override { b_.sounds_.emplace_back(archive, index); }
  void hit(const HitCue& cue) override { b_.play_hit(cue); }
  void set_hidden(const Who& w, bool hidden) override { b_.set_hidden(w, hidden); }
  bool lines_pending() const override {
    std::size_t total = 0;
    for (const std::string& line : b_.lines_) total += characters(line);
    return b_.revealed_ < static_cast<float>(total);
  }
  SceneEffects* effects() override { return &b_.effects_; }
  bool effect_loaded(std::string_view name) const override { return b_.known_effects_.contains(name); }
  std::optional<SpecialModel>* special() override { return &b_.special_; }
  SceneLight* light() override { return &b_.light_; }
  void set_menu_hold(bool hold) override { b_.menu_hold_ = hold; }
  bool motion_folder_known(std::string_view name) const override { return b_.chara_lent(name); }
  bool has_cut_motion(std::string_view name) const override { return b_.cut_motions_.contains(name); }

 private:
  Body* body(const Who& w) const {
    if (who::is_foe(w)) {
      const std::uint64_t i = who::index_of(w);
      return i < b_.foe_bodies_.size() ? &b_.foe_bodies_[i] : nullptr;
    }
    const auto it = b_.party_bodies_.find(w);
    return it != b_.party_bodies_.end() ? &it->second : nullptr;
  }

  Battle& b_;
};

bool Battle::play(bool confirm, float dt) {
  // A show holds the queue while it plays.
  if (show_) {
    ShowStageOf stage(*this);
    show_->advance(stage, camera_, dt);
    if (!show_->over()) return false;
    show_.reset();
    show_homes_.clear();
    end_show_camera();
  }
  // The wait runs down; the frame in which it runs out goes on playing, so
  // that a message holds the queue for its own time and not a frame more.
  if (wait_ > 0) {
    wait_ -= dt;
    std::size_t total = 0;
    for (const std::string& line : lines_) total += characters(line);
    if (confirm) {
      if (revealed_ < static_cast<float>(total))
        revealed_ = static_cast<float>(total);
      else
        wait_ = 0;
      return false;
    }
    if (wait_ > 0) return false;
  }
  if (core_.events.empty()) {
    std::erase_if(core_.state.pockets, [](const PocketItem& p) { return p.count == 0; });
    std::erase_if(core_.items, [](const BattleItem& i) { return i.count <= 0; });
    if (ask_pending_) {
      // The battle's question, asked once its turn has played.
      ask_pending_ = false;
      menu_.arg = {0, 0};
      phase_ = Phase::YesNo;
      return true;
    }
    phase_ = std::exchange(menu_.menu_return, false) ? Phase::TacticsMenu : Phase::TopMenu;
    // While orders are given the camera circles the party.
    std::vector<Vec3> places;
    for (const Who& w : party())
      if (const auto it = party_bodies_.find(w); it != party_bodies_.end()) places.push_back(it->second.position);
    camera_before_.reset();
    idle_view(camera_, places);
    commander_ = 0;
    command_cursor_ = 0;
    plans_.clear();
    return true;
  }
  BattleEvent event = std::move(core_.events.front());
  core_.events.pop_front();
  if (played_) played_(event);
  apply(event);
  return false;
}

void Battle::post_line(const std::string& text) {
  std::string line = text::clean(text);
  std::replace(line.begin(), line.end(), '\n', ' ');
  if (hooks_.debug) diag(fmt::format("\tcombat : {}", line));
  wait_ = static_cast<float>(characters(line)) / REVEAL_RATE + 0.45F;
  lines_.push_back(std::move(line));
  if (lines_.size() > MAX_LINES) {
    revealed_ = std::max(revealed_ - static_cast<float>(characters(lines_.front())), 0.0F);
    lines_.erase(lines_.begin());
  }
}

void Battle::apply(const BattleEvent& event) {
  std::visit(
      [&]<typename E>(const E& e) {
        if constexpr (std::is_same_v<E, ev::Clear>) {
          lines_.clear();
          revealed_ = 0;
        } else if constexpr (std::is_same_v<E, ev::Popup>) {
          popups_.push_back(FloatingNumber{e.who, e.style, e.value, 0});
          if (popups_.size() > MAX_POPUPS) popups_.erase(popups_.begin());
        } else if constexpr (std::is_same_v<E, ev::Message>) {
          post_line(e.text);
        } else if constexpr (std::is_same_v<E, ev::Motion>) {
          Body* body = nullptr;
          if (who::is_foe(e.who)) {
            if (who::index_of(e.who) < foe_bodies_.size()) body = &foe_bodies_[who::index_of(e.who)];
          } else {
            body = &party_bodies_[e.who];
          }
          if (body == nullptr) return;
          body->motion = e.name;
          body->time = 0;
          body->once = !e.loop;
          if (e.wait) wait_ = std::min(DEFAULT_MOTION_FRAMES / FRAMES_PER_SECOND, MAX_MOTION_WAIT);
        } else if constexpr (std::is_same_v<E, ev::Fade>) {
          if (e.foe < foe_bodies_.size()) foe_bodies_[e.foe].gone = true;
          wait_ = std::isfinite(e.seconds) ? std::max(e.seconds, 0.0F) : 0.0F;
        } else if constexpr (std::is_same_v<E, ev::Pause>) {
          wait_ = std::isfinite(e.seconds) ? std::max(e.seconds, 0.0F) : 0.0F;
        } else if constexpr (std::is_same_v<E, ev::Hp>) {
          shown_hp_[e.who] = e.hp;
          if (who::is_foe(e.who) && e.hp < 1 && who::index_of(e.who) < foe_bodies_.size())
            foe_bodies_[who::index_of(e.who)].gone = true;
        } else if constexpr (std::is_same_v<E, ev::Mp>) {
          shown_mp_[e.who] = e.mp;
        } else if constexpr (std::is_same_v<E, ev::Music>) {
          requests_.emplace_back(hero::Music{e.track});
        } else if constexpr (std::is_same_v<E, ev::Sound>) {
          sounds_.emplace_back(e.archive, e.index);
        } else if constexpr (std::is_same_v<E, ev::NewFoe>) {
          if (e.foe < foe_bodies_.size())
            foe_bodies_[e.foe] = Body{"appear", 0, true, 1, false, foe_bodies_[e.foe].position};
        } else if constexpr (std::is_same_v<E, ev::End>) {
          outcome_code_ = e.outcome;
          if (e.outcome == outcome::FLIGHT)
            for (Body& body : foe_bodies_) body.gone = true;
          phase_ = Phase::Over;
        } else if constexpr (std::is_same_v<E, ev::Effect>) {
          start_show(std::static_pointer_cast<const Show>(e.script), e.actor, e.targets);
        } else if constexpr (std::is_same_v<E, ev::Staging>) {
          // A foe's blow staged by its own show; without one it strikes where it stands.
          std::shared_ptr<const Show> show;
          if (who::is_foe(e.actor) && who::index_of(e.actor) < core_.state.foes.size())
            if (const auto it = foe_shows_.find(core_.state.foes[who::index_of(e.actor)].species);
                it != foe_shows_.end())
              show = it->second;
          if (show)
            start_show(std::move(show), e.actor, e.targets);
          else
            apply(ev::Motion{e.actor, "attack1a", false, false});
        }
        // Marks and screen effects show on the stage only.
      },
      event);
}

// ---- Menus ----------------------------------------------------------------

void Battle::top_menu(const BattleInput& in, bool confirm) {
  const std::size_t n = TOP_LABELS.size();
  if (in.up) top_cursor_ = (top_cursor_ + n - 1) % n;
  if (in.down) top_cursor_ = (top_cursor_ + 1) % n;
  if (!confirm) return;
  if (top_cursor_ == 0) fight();
  if (top_cursor_ == FLEE_ENTRY) flee();
  if (top_cursor_ == EXAMINE_ENTRY) examine();
  if (top_cursor_ == TACTICS_MENU_ENTRY) {
    menu_.tactics = 0;
    phase_ = Phase::TacticsMenu;
  }
}

void Battle::fight() {
  top_cursor_ = 0;
  plans_.clear();
  commander_ = 0;
  command_cursor_ = 0;
  if (commanders().empty())
    commit_turn();
  else
    phase_ = Phase::Command;
}

void Battle::command(const BattleInput& in, bool confirm) {
  const std::size_t n = COMMAND_LABELS.size();
  if (in.up) command_cursor_ = (command_cursor_ + n - 1) % n;
  if (in.down) command_cursor_ = (command_cursor_ + 1) % n;
  if (in.cancel) {
    if (commander_ > 0) {
      --commander_;
      if (!plans_.empty()) plans_.pop_back();
      command_cursor_ = 0;
    } else {
      phase_ = Phase::TopMenu;
    }
    return;
  }
  if (!confirm || !command_enabled(command_cursor_)) return;
  menu_.pending_skill = false;
  menu_.pending_item.reset();
  if (command_cursor_ == ATTACK_ENTRY) {
    foe_cursor_ = first_standing_foe();
    phase_ = Phase::FoeTarget;
  } else if (command_cursor_ == SPELLS_ENTRY || command_cursor_ == ABILITIES_ENTRY) {
    menu_.skill = 0;
    menu_.abilities_list = command_cursor_ == ABILITIES_ENTRY;
    phase_ = Phase::SkillList;
  } else if (command_cursor_ == DEFEND_ENTRY) {
    choose(Order{std::in_place_index<order::DEFEND>});
  } else if (command_cursor_ == ITEMS_ENTRY) {
    const std::size_t n_items = commander_items().size();
    menu_.item = n_items == 0 ? 0 : std::min(menu_.item, n_items - 1);
    phase_ = Phase::ItemList;
  }
}

void Battle::foe_target(const BattleInput& in, bool confirm) {
  const std::vector<std::uint64_t> living = living_foes();
  if (in.cancel) {
    phase_ = menu_.pending_item ? Phase::ItemList : menu_.pending_skill ? Phase::SkillList : Phase::Command;
    menu_.pending_item.reset();
    return;
  }
  // With no living foe there is nothing to aim at.
  if (living.empty()) return;
  const std::size_t n = living.size();
  const auto at = std::find(living.begin(), living.end(), foe_cursor_);
  std::size_t p = at == living.end() ? 0 : static_cast<std::size_t>(at - living.begin());
  if (in.up || in.left) p = (p + n - 1) % n;
  if (in.down || in.right) p = (p + 1) % n;
  foe_cursor_ = living[p];
  if (!confirm) return;
  if (menu_.pending_item) {
    const std::size_t i = *menu_.pending_item;
    if (!item_in_stock(i)) return;
    const BattleItem& item = core_.items[i];
    const auto owner = slot_of(item.owner).value_or(0);
    const auto to = static_cast<std::uint8_t>(std::min<std::uint64_t>(foe_cursor_, 255));
    choose(Order{std::in_place_index<order::ITEM>, ItemOrder{owner, item.id, to}});
  } else if (menu_.pending_skill) {
    const std::uint32_t number = menu_.pending_action;
    const ActionRecord* record = action_record(core_, number);
    Target aim{std::in_place_index<target::FOE>, foe_cursor_};
    if (record != nullptr && record->reach == 4)
      aim = Target{std::in_place_index<target::FOES>, core_.state.foes[foe_cursor_].species};
    if (menu_.abilities_list)
      choose(Order{std::in_place_index<order::ABILITY>, ActionOrder{number, std::move(aim)}});
    else
      choose(Order{std::in_place_index<order::SPELL>, ActionOrder{number, std::move(aim)}});
  } else {
    choose(attack(foe_cursor_));
  }
}

SkillInfo skill_info(const ActionRecord& action) {
  SkillInfo info;
  info.number = action.number;
  info.mp = action.mp;
  info.effect = action.kind == 1 ? 1 : action.kind == 2 || action.kind == 26 ? 2 : 0;
  info.scope = action.reach;
  info.side = aims_at_foes(action.kind) ? 1 : 0;
  info.max_damage = static_cast<std::uint32_t>(std::max(action.amount_high, 0));
  return info;
}

std::uint32_t ready_action(std::uint32_t vocation) {
  static constexpr std::array<std::uint32_t, 13> actions{505, 505, 506, 507, 508, 509, 510,
                                                         511, 512, 513, 514, 527, 516};
  return actions[std::min<std::uint32_t>(vocation, 12)];
}

void Battle::set_skills(std::vector<SkillInfo> spells, std::vector<SkillInfo> abilities,
                        std::map<std::uint32_t, SkillInfo> item_actions) {
  spells_.clear();
  abilities_.clear();
  for (SkillInfo& s : spells) spells_[s.number] = s;
  for (SkillInfo& s : abilities) abilities_[s.number] = s;
  item_actions_ = std::move(item_actions);
}

void Battle::stock_pockets(const std::vector<hero::CarriedItem>& entries) {
  std::vector<PocketItem> added;
  std::vector<BattleItem> items;
  std::shared_ptr<ActionTable> actions;
  // Each item's data is read once per call, however many carry it.
  std::map<std::uint32_t, std::optional<StockedItem>> read;
  for (const hero::CarriedItem& e : entries) {
    if (e.count == 0 || e.fighter > 255) continue;
    const auto owner = static_cast<std::uint8_t>(e.fighter);
    const bool stocked = std::any_of(core_.state.pockets.begin(), core_.state.pockets.end(),
                                     [&](const PocketItem& p) { return p.owner == owner && p.id == e.id; });
    if (stocked) continue;
    auto found = read.find(e.id);
    if (found == read.end())
      found = read.emplace(e.id, data_ != nullptr ? data_->battle_item(e.id) : std::nullopt).first;
    const std::optional<StockedItem>& info = found->second;
    if (!info && !item_actions_.contains(e.id)) continue;
    BattleItem item;
    item.owner = friend_of(owner);
    item.id = e.id;
    item.count = static_cast<std::int32_t>(std::min<std::uint32_t>(e.count, INT32_MAX));
    if (info) {
      item.noun = info->noun;
      item.heal = info->heal;
      item.kept = info->kept;
      if (!actions) actions = std::make_shared<ActionTable>(*core_.item_actions);
      actions->insert_or_assign(e.id, info->action);
      item_actions_.try_emplace(e.id, skill_info(info->action));
      if (!item_kinds_.contains(e.id))
        if (const std::uint32_t kind = data_->item_kind(e.id); kind != 0) item_kinds_.emplace(e.id, kind);
    }
    items.push_back(std::move(item));
    added.push_back(PocketItem{owner, e.id, e.count});
  }
  if (actions) core_.item_actions = std::move(actions);
  core_.items.insert(core_.items.end(), items.begin(), items.end());
  core_.state.pockets.insert(core_.state.pockets.end(), added.begin(), added.end());
}

// The aim of a forced or special action; with `strict`, none when it needs a
// species group and no foe stands.
std::optional<Target> Battle::aim_of(const SkillInfo& skill, bool strict) const {
  const auto living = living_foes();
  if (skill.side == 1) {
    if (skill.scope == 2) return Target{std::in_place_index<target::FOE>, first_standing_foe()};
    if (skill.scope == 4) {
      if (living.empty()) {
        if (strict) return std::nullopt;
        return Target{std::in_place_index<target::FOES>, std::nullopt};
      }
      return Target{std::in_place_index<target::FOES>, core_.state.foes[living.front()].species};
    }
    return Target{std::in_place_index<target::FOES>, std::nullopt};
  }
  if (skill.scope == 1) return Target{std::in_place_index<target::MYSELF>};
  return Target{std::in_place_index<target::FRIENDS>};
}

Order Battle::automatic_order() const {
  const std::optional<Who> who = commander();
  const std::uint64_t first = first_standing_foe();
  if (!who) return attack(first);
  const std::optional<std::uint8_t> slot = slot_of(*who);
  const auto ability = [](std::uint32_t number, Target aim) {
    return Order{std::in_place_index<order::ABILITY>, ActionOrder{number, std::move(aim)}};
  };
  // A forced action, for the fighter it names.
  if (hooks_.forced && slot && hooks_.forced->second == *slot) {
    if (const auto found = abilities_.find(hooks_.forced->first); found != abilities_.end()) {
      if (auto aim = aim_of(found->second, true)) return ability(found->first, std::move(*aim));
    }
  }
  const Fighter* fighter = core_.member(*who);
  // A ready fighter uses its vocation's special action.
  if (fighter != nullptr && core_.state.ready.contains(*who)) {
    if (const auto found = abilities_.find(ready_action(fighter->vocation)); found != abilities_.end())
      return ability(found->first, *aim_of(found->second, false));
  }
  // Items, each as often as it is in stock beyond what this round already plans.
  if (hooks_.auto_items && slot) {
    for (const PocketItem& p : core_.state.pockets) {
      if (p.owner != *slot || p.count == 0) continue;
      const auto planned = std::count_if(plans_.begin(), plans_.end(), [&](const auto& plan) {
        const auto* item = std::get_if<order::ITEM>(&plan.second);
        return item != nullptr && item->owner == p.owner && item->id == p.id;
      });
      if (p.count <= static_cast<std::uint64_t>(planned)) continue;
      const auto action = item_actions_.find(p.id);
      std::uint8_t to = *slot;
      if (action != item_actions_.end() && action->second.side == 1) {
        // Aimed at the foes: the rules read the receiver as the first standing foe.
        to = static_cast<std::uint8_t>(std::min<std::uint64_t>(first, 255));
      } else {
        for (const Who& w : party()) {
          const Fighter* f = core_.member(w);
          if (f != nullptr && f->hp <= 0 && slot_of(w)) {
            to = *slot_of(w);
            break;
          }
        }
      }
      return Order{std::in_place_index<order::ITEM>, ItemOrder{p.owner, p.id, to}};
    }
  }
  if (fighter != nullptr) {
    std::vector<const SkillInfo*> affordable;
    for (const std::uint32_t number : fighter->spells) {
      const auto found = spells_.find(number);
      if (found != spells_.end() && static_cast<std::int64_t>(found->second.mp) <= fighter->mp)
        affordable.push_back(&found->second);
    }
    // The most hurt fighter below half its hit points: fewest hit points, the earliest among equals.
    std::optional<Who> hurt;
    std::int32_t fewest = 0;
    for (const Who& w : party()) {
      std::int32_t hp = 0;
      std::int32_t max = 0;
      if (const Fighter* f = core_.member(w)) {
        hp = f->hp;
        max = f->max_hp;
      } else if (who::is_ally(w) && core_.state.guest_hp && core_.ally) {
        hp = *core_.state.guest_hp;
        max = core_.ally->max_hp;
      }
      if (hp <= 0 || 2 * static_cast<std::int64_t>(hp) >= max) continue;
      if (!hurt || hp < fewest) {
        hurt = w;
        fewest = hp;
      }
    }
    const auto spell = [](std::uint32_t number, Target aim) {
      return Order{std::in_place_index<order::SPELL>, ActionOrder{number, std::move(aim)}};
    };
    if (hurt) {
      for (const SkillInfo* s : affordable) {
        if (s->effect != 2) continue;
        const auto hurt_slot = slot_of(*hurt);
        if (s->scope == 2 && hurt_slot)
          return spell(s->number, Target{std::in_place_index<target::FRIEND>, *hurt_slot});
        return spell(s->number, Target{std::in_place_index<target::FRIENDS>});
      }
    }
    const SkillInfo* best = nullptr;
    for (const SkillInfo* s : affordable)
      if (s->effect == 1 && (best == nullptr || s->max_damage >= best->max_damage)) best = s;
    if (best != nullptr) {
      if (best->scope == 2) return spell(best->number, Target{std::in_place_index<target::FOE>, first});
      return spell(best->number, Target{std::in_place_index<target::FOES>, std::nullopt});
    }
  }
  return attack(first);
}

void Battle::auto_command() { choose(automatic_order()); }

void Battle::choose(Order order) {
  const std::optional<Who> who = commander();
  if (!who) return;
  plans_.emplace_back(*who, std::move(order));
  menu_.pending_skill = false;
  menu_.pending_item.reset();
  ++commander_;
  command_cursor_ = 0;
  if (commander_ < commanders().size())
    phase_ = Phase::Command;
  else
    commit_turn();
}

// ---- Turn commit ------------------------------------------------------------

std::optional<Order> Battle::to_wire(const Who& who, const Order& order) const {
  (void)who;
  const auto player_at = [&](std::uint8_t slot) { return player_of(friend_of(slot)); };
  switch (order.index()) {
    case order::SPELL:
    case order::ABILITY:
      return remap_aim(order, [&](const Target& aim) -> std::optional<Target> {
        if (aim.index() != target::FRIEND) return aim;
        const auto p = player_at(std::get<target::FRIEND>(aim));
        if (!p) return std::nullopt;
        return Target{std::in_place_index<target::FRIEND>, *p};
      });
    case order::ITEM: {
      const ItemOrder& item = std::get<order::ITEM>(order);
      const auto owner = player_at(item.owner);
      const auto to = player_at(item.to);
      if (!owner || !to) return std::nullopt;
      return Order{std::in_place_index<order::ITEM>, ItemOrder{*owner, item.id, *to}};
    }
    default: return order;
  }
}

std::optional<Order> Battle::from_wire(const Order& order) const {
  const std::size_t foes = core_.state.foes.size();
  const auto map_aim = [&](const Target& aim) -> std::optional<Target> {
    if (aim.index() == target::FOE && std::get<target::FOE>(aim) >= foes) return std::nullopt;
    if (aim.index() != target::FRIEND) return aim;
    const auto champion = champion_of(std::get<target::FRIEND>(aim));
    const auto slot = champion ? slot_of(*champion) : std::nullopt;
    if (!slot) return std::nullopt;
    return Target{std::in_place_index<target::FRIEND>, *slot};
  };
  switch (order.index()) {
    case order::ATTACK: {
      const Target& aim = std::get<order::ATTACK>(order);
      // A peer's foe index reaches the rules only when it names a foe.
      if (aim.index() != target::FOE || std::get<target::FOE>(aim) >= foes) return std::nullopt;
      return order;
    }
    case order::SPELL:
    case order::ABILITY: return remap_aim(order, map_aim);
    case order::ITEM: {
      const ItemOrder& item = std::get<order::ITEM>(order);
      const auto owner = champion_of(item.owner);
      const auto to = champion_of(item.to);
      const auto owner_slot = owner ? slot_of(*owner) : std::nullopt;
      const auto to_slot = to ? slot_of(*to) : std::nullopt;
      if (!owner_slot || !to_slot) return std::nullopt;
      const bool stocked =
          std::any_of(core_.state.pockets.begin(), core_.state.pockets.end(),
                      [&](const PocketItem& p) { return p.owner == *owner_slot && p.id == item.id && p.count > 0; });
      if (!stocked) return std::nullopt;
      return Order{std::in_place_index<order::ITEM>, ItemOrder{*owner_slot, item.id, *to_slot}};
    }
    default: return order;
  }
}

void Battle::join_player(Champion champion) {
  if (champion_of(champion.player) || core_.state.companions.size() >= MAX_MATES) return;
  Fighter& fighter = champion.fighter;
  if (fighter.spells.size() > MAX_CHAMPION_ENTRIES) fighter.spells.resize(MAX_CHAMPION_ENTRIES);
  if (fighter.gear.pieces.size() > MAX_CHAMPION_ENTRIES) fighter.gear.pieces.resize(MAX_CHAMPION_ENTRIES);
  if (champion.items.size() > MAX_CHAMPION_ENTRIES) champion.items.resize(MAX_CHAMPION_ENTRIES);
  const std::size_t k = core_.state.companions.size();
  core_.state.companions.push_back(std::move(fighter));
  add_weapon_params(core_.state.companions.back().gear);
  const Who mate = who::mate(k);
  party_bodies_[mate] = Body{"start", 0, true, 1, false, {}};
  std::vector<hero::CarriedItem> items;
  for (const auto& [id, count] : champion.items) items.push_back({k + 1, id, count});
  stock_pockets(items);
  if (tactics_.size() < k + 2) tactics_.resize(k + 2, FOLLOW_ORDERS);
  if (core_.back_line.size() < k + 2) core_.back_line.resize(k + 2, false);
  core_.back_line[k + 1] = champion.back;
  if (champion.poisoned) core_.state.status[mate].poison = true;
  const auto ally =
      std::find_if(core_.state.party.begin(), core_.state.party.end(), [](const Who& w) { return who::is_ally(w); });
  core_.state.party.insert(ally, mate);
  players_.emplace_back(mate, champion.player);
  mate_owners_[k] = champion.player;
  core_.state.party = party();
  line_up();
  // The champion's spells join the action table.
  if (data_ != nullptr) load_spells(*data_);
}

void Battle::set_remote_gear(std::uint8_t player, std::int32_t attack, Gear gear) {
  const auto champion = champion_of(player);
  if (!champion || !who::is_mate(*champion) || who::index_of(*champion) >= core_.state.companions.size()) return;
  Fighter& f = core_.state.companions[who::index_of(*champion)];
  f.attack = attack;
  f.gear = std::move(gear);
  add_weapon_params(f.gear);
}

void Battle::add_weapon_params(const Gear& gear) {
  if (!item_params_ || !gear.weapon || weapon_params_.contains(gear.weapon->id)) return;
  if (const ItemBattleParams* p = item_battle_params(*item_params_, gear.weapon->id))
    weapon_params_.emplace(gear.weapon->id, *p);
}

void Battle::set_abilities(const std::vector<std::vector<std::uint32_t>>& lists) {
  if (data_ != nullptr) set_abilities(*data_, lists);
}

void Battle::set_abilities(const BattleData& data, std::vector<std::vector<std::uint32_t>> lists) {
  core_.abilities.clear();
  if (!abilities_set_ && hooks_.forced) {
    // The test hook's action joins its fighter's list once; its magic points are raised once.
    const ActionHook hook{hooks_.forced->first, hooks_.forced->second};
    if (const std::optional<std::string> refused = apply_action_hook(core_, hook)) {
      diag(*refused);
    } else {
      const auto slot = static_cast<std::size_t>(hook.fighter);
      if (lists.size() <= slot) lists.resize(slot + 1);
      lists[slot].push_back(hook.action);
    }
    core_.abilities.clear();
  }
  abilities_set_ = true;
  ability_lists_ = lists;
  const std::vector<AbilityPanel> panels = data.ability_panels();
  const std::optional<formats::CfgBin> names = data.skill_names();
  const ActionReader reader = [&data](std::uint32_t number) { return data.action(number); };
  const CfgTextReader text = [&data](const formats::cfgbin::Value& v) { return data.skill_text(v); };
  ability_setup_ = battle::set_abilities(core_, lists, panels, reader, names ? &*names : nullptr, text);
  item_kinds_.clear();
  for (const PocketItem& p : core_.state.pockets) {
    if (item_kinds_.contains(p.id)) continue;
    if (const std::uint32_t kind = data.item_kind(p.id); kind != 0) item_kinds_.emplace(p.id, kind);
  }
  load_spells(data);
  std::vector<std::uint32_t> actions;
  for (const auto& list : lists) actions.insert(actions.end(), list.begin(), list.end());
  for (const auto& [number, info] : spells_) actions.push_back(number);
  load_shows(data, actions);
}

// The records of the party's spells join the action table (as spells, which
// a fizzle ward seals) and the automatic battle's list; a spell given by
// `set_skills` keeps its entry.
void Battle::load_spells(const BattleData& data) {
  std::shared_ptr<ActionTable> table;
  const auto load = [&](const Fighter& f) {
    for (const std::uint32_t number : f.spells) {
      const ActionTable& now = table ? *table : *core_.actions;
      if (const auto kept = now.find(number); kept != now.end()) {
        spells_.try_emplace(number, skill_info(kept->second));
        continue;
      }
      std::optional<ActionRecord> record = data.action(number);
      if (!record) continue;
      record->spell = true;
      spells_.try_emplace(number, skill_info(*record));
      if (!table) table = std::make_shared<ActionTable>(*core_.actions);
      table->emplace(number, std::move(*record));
    }
  };
  load(core_.state.hero);
  for (const Fighter& f : core_.state.companions) load(f);
  if (table) core_.actions = std::move(table);
}

bool Battle::plans_ready() const {
  const std::uint32_t next = core_.state.turn + 1;
  for (const Who& w : can_act(party())) {
    if (who::is_hero(w)) continue;
    // A fighter without a roster entry has nobody to wait for: it acts on its own.
    const auto player = player_of(w);
    if (!player) continue;
    const bool in = std::any_of(remote_plans_.begin(), remote_plans_.end(),
                                [&](const RemotePlan& p) { return p.player == *player && p.turn == next; });
    if (!in) return false;
  }
  return true;
}

void Battle::commit_turn() {
  const bool is_shared = shared();
  const std::uint32_t next = core_.state.turn + 1;
  if (is_shared) {
    if (phase_ != Phase::Waiting) {
      for (const auto& [w, order] : plans_) {
        if (!who::is_hero(w)) continue;
        if (auto wire = to_wire(w, order)) plans_out_.emplace_back(next, std::move(*wire));
      }
    }
    if (!plans_ready() && waited_ < PLAN_TIMEOUT) {
      if (phase_ != Phase::Waiting) {
        lines_ = {"En attente des autres joueurs…"};
        revealed_ = 0;
        phase_ = Phase::Waiting;
        waited_ = 0;
      }
      return;
    }
  }
  std::vector<std::pair<Who, Order>> plans = std::exchange(plans_, {});
  if (is_shared) {
    for (RemotePlan& plan : std::exchange(remote_plans_, {})) {
      if (plan.turn != next || !plan.order) continue;
      const auto champion = champion_of(plan.player);
      if (!champion) continue;
      if (auto order = from_wire(*plan.order)) {
        plans.emplace_back(*champion, std::move(*order));
      } else {
        diag(fmt::format("combat : commande du joueur {} intraduisible ({}) : il agit seul", plan.player,
                         debug_text(*plan.order)));
      }
    }
    const std::vector<Who> order_of = party();
    const auto place = [&](const Who& w) {
      const auto at = std::find_if(order_of.begin(), order_of.end(), [&](const Who& p) { return same_fighter(p, w); });
      return static_cast<std::size_t>(at - order_of.begin());
    };
    std::stable_sort(plans.begin(), plans.end(),
                     [&](const auto& a, const auto& b) { return place(a.first) < place(b.first); });
  }
  std::vector<TurnOrder> orders;
  for (auto& [w, order] : plans) orders.emplace_back(w, std::move(order));
  for (const Who& w : can_act(party())) {
    const bool planned =
        std::any_of(orders.begin(), orders.end(), [&](const TurnOrder& o) { return same_fighter(o.first, w); });
    if (!planned) orders.emplace_back(w, std::nullopt);
  }
  lines_.clear();
  revealed_ = 0;
  run_rules(std::move(orders));
  if (is_shared) {
    const StateText state = write_and_hash(snapshot(core_.state));
    if (hooks_.fight_dump)
      diag(fmt::format("combat commun (essai) : état au tour {} : {}", core_.state.turn, state.text));
    prints_.emplace_back(core_.state.turn, state.hash);
  }
  waited_ = 0;
  phase_ = Phase::Playing;
}

void Battle::flee() {
  if (shared()) {
    plans_ = {{who::hero(), Order{std::in_place_index<order::FLEE>}}};
    lines_.clear();
    commit_turn();
    return;
  }
  const std::vector<Who> able = can_act(party());
  const Who who = able.empty() ? who::hero() : able.front();
  plans_.clear();
  lines_.clear();
  revealed_ = 0;
  run_rules({{who, Order{std::in_place_index<order::FLEE>}}});
  phase_ = Phase::Playing;
}

void Battle::run_rules(std::vector<TurnOrder> orders, bool foes_only) {
  Lcg draws(core_.state.rng);
  Rules r{core_, draws, *wording_, this};
  RuleHooks rule_hooks;
  rule_hooks.lang = lang_;
  rule_hooks.foes_only = foes_only;
  std::vector<Order> given;
  for (const auto& [w, order] : orders)
    if (order) given.push_back(*order);
  // The orders with their fighters are the turn's; the check replays them as they are.
  // A state put back by the replay check brings its pocket stock; the item
  // records follow it before each run.
  const ResolveTurn resolve = [&](const std::vector<Order>&) {
    items_from_pockets(core_);
    rules_->resolve(r, rule_hooks, orders);
  };
  run_turn(core_.state, *this, *this, resolve, given, hooks_.check, check_report_);
}

// ---- Deaths and victory -----------------------------------------------------

void Battle::record_death(Rules& r, std::uint64_t foe, GoneFlags& foe_gone, std::uint32_t message, bool motion) {
  if (foe >= core_.state.foes.size()) return;
  const bool counted =
      std::find(core_.state.defeated.begin(), core_.state.defeated.end(), foe) != core_.state.defeated.end();
  const Who w = who::foe(foe);
  if (foe < foe_gone.size()) foe_gone[foe] = 1;
  core_.state.status.erase(w);
  core_.state.wards.erase(w);
  say(r, message, w, w);
  if (motion) push(r, ev::Motion{w, "death", false, false});
  push(r, ev::Sound{101, 50});
  push(r, ev::Fade{foe, 0.5F});
  if (counted) return;
  const Foe& f = core_.state.foes[foe];
  if (defeats_.size() < MAX_DEFEATS) {
    Defeat d;
    d.victim_status = condition_of(core_, w).summary();
    const std::optional<Who>& killer = core_.last_hit.striker;
    if (killer) {
      d.killer_status = condition_of(core_, *killer).summary();
      const std::uint64_t index = who::index_of(*killer);
      d.killer = who::is_hero(*killer)   ? 0
                 : who::is_mate(*killer) ? static_cast<std::uint16_t>(std::min<std::uint64_t>(index + 1, 3))
                 : who::is_ally(*killer) ? 4
                                         : static_cast<std::uint16_t>(std::min<std::uint64_t>(index + 7, UINT16_MAX));
    }
    const std::int32_t base = std::get<0>(f.stats);
    const std::int32_t last = core_.last_hit.value;
    d.ratio = last < 1 ? 0.0F : static_cast<float>(last) / static_cast<float>(base < 2 ? 1 : base);
    d.species = static_cast<std::uint16_t>(f.species);
    d.action = static_cast<std::uint16_t>(core_.last_hit.action & 0xFFFU);
    d.turn = static_cast<std::uint16_t>(
        std::min<std::uint32_t>(core_.state.turn == 0 ? 0 : core_.state.turn - 1, UINT16_MAX));
    defeats_.push_back(d);
  }
  core_.state.exp = add_saturated(core_.state.exp, std::get<5>(f.stats));
  core_.state.gold = add_saturated(core_.state.gold, std::get<6>(f.stats));
  core_.state.defeated.push_back(foe);
  auto& species = core_.state.defeated_species;
  const auto at = std::find_if(species.begin(), species.end(), [&](const auto& e) { return e.first == f.species; });
  if (at == species.end())
    species.emplace_back(f.species, 1);
  else
    at->second = add_saturated(at->second, 1);
}

void Battle::stage_action(Rules& r, const Who& actor, std::uint64_t foe, std::int32_t power, HpMap& hp, FoeHp& foe_hp,
                          GoneFlags& foe_gone) {
  // Staging a blow on a foe that is not there would index past the lists.
  if (foe >= foe_hp.size() || foe >= core_.state.foes.size()) return;
  core_.last_hit = LastHit{actor, 0, foe_hp[foe], 0};
  BattleHost::stage_action(r, actor, foe, power, hp, foe_hp, foe_gone);
}

void Battle::victory(Rules& r, const std::vector<std::pair<bool, std::uint32_t>>& earners) {
  // A battle that asks its question first keeps its winnings until the answer.
  if (question_ && !legend_end_) {
    pending_victory_ = earners;
    ask_pending_ = true;
    return;
  }
  run_victory(r, earners);
}

std::array<std::uint8_t, 10> battle_tallies(const BattleCore& core) {
  return {core.covers,
          core.parries,
          core.defended_hits,
          core.ailments_landed,
          core.calms,
          core.rescues,
          core.rage_record ? std::uint8_t{1} : std::uint8_t{0},
          core.close_heals,
          core.tension_records,
          0};
}

void Battle::run_victory(Rules& r, const std::vector<std::pair<bool, std::uint32_t>>& earners) {
  auto& state = core_.state;
  const auto scaled = [](std::uint32_t value, std::optional<float> rate) {
    if (!rate) return value;
    return core::saturating_cast<std::uint32_t>(static_cast<float>(value) * *rate);
  };
  const auto times = [](std::uint32_t value, std::uint32_t factor) {
    return static_cast<std::uint32_t>(std::min<std::uint64_t>(std::uint64_t{value} * factor, UINT32_MAX));
  };
  state.exp = scaled(state.exp, state.exp_rate);
  state.exp = times(state.exp, ((cheats_ >> 16) & 0xFFU) + 1);
  state.gold = times(state.gold, ((cheats_ >> 24) & 0xFFU) + 1);
  const float a = state.exp < 10001 ? 4.0F : state.exp < 20001 ? 3.0F : 2.0F;
  float w = 0;
  for (const auto& [earns, level] : earners)
    if (earns) w += static_cast<float>(level) + a;
  w = std::max(w, 1.0F);
  shares_.clear();
  for (const auto& [earns, level] : earners) {
    if (!earns) {
      shares_.push_back(0);
      continue;
    }
    const float share = std::ceil((static_cast<float>(level) + a) * static_cast<float>(state.exp) / w);
    shares_.push_back(core::saturating_cast<std::uint32_t>(share));
  }
  const std::shared_ptr<const BattleTexts> texts = core_.texts;
  if (state.exp > 0) {
    const auto earning = std::count_if(shares_.begin(), shares_.end(), [](std::uint32_t s) { return s != 0; });
    if (earning > 1) {
      say_text(r, text_of(texts->results, 26), Speech{std::nullopt, std::nullopt, state.exp, std::nullopt});
    } else if (earning == 1) {
      const auto slot = static_cast<std::uint8_t>(
          std::find_if(shares_.begin(), shares_.end(), [](std::uint32_t s) { return s != 0; }) - shares_.begin());
      say_text(r, text_of(texts->results, 25), Speech{friend_of(slot), std::nullopt, state.exp, std::nullopt});
    }
    for (std::size_t m = 0; m < shares_.size() && m < progression_.size(); ++m) level_up(r, m, shares_[m]);
  }
  state.gold = scaled(state.gold, state.gold_rate);
  if (state.gold > 0)
    say_text(r, text_of(texts->results, 16), Speech{who::hero(), std::nullopt, state.gold, std::nullopt});
  drop_loot(r);
  if (const std::optional<QuestLoot> theft = std::exchange(state.theft, std::nullopt)) {
    std::optional<Who> target;
    for (std::size_t i = 0; i < state.foes.size() && !target; ++i)
      if (state.foes[i].species == theft->species) target = who::foe(i);
    const auto noun = item_nouns_.find(theft->item);
    const std::string name = noun == item_nouns_.end() ? std::string() : noun->second.name;
    say_text(r, text_of(texts->results, theft->quest == 18 ? 42 : 41),
             Speech{std::nullopt, target, 0, std::string_view(name)});
    state.loot.push_back(theft->item);
  }
  quest_pages(r);
  push(r, ev::End{0});
}

// The level a member reaches with its share, the spells it learns on the way and its skill points.
void Battle::level_up(Rules& r, std::size_t m, std::uint32_t share) {
  const Who member = friend_of(static_cast<std::uint8_t>(std::min<std::size_t>(m, 255)));
  const Fighter* f = core_.member(member);
  if (f == nullptr) return;
  const Progression& p = progression_[m];
  const std::uint64_t reached = std::uint64_t{f->exp} + share;
  std::optional<std::size_t> top;  // the record index of the new level
  for (std::size_t k = p.levels.size(); k-- > 0;) {
    if (p.levels[k].first <= reached) {
      top = k;
      break;
    }
  }
  if (!top) return;
  const std::uint32_t old_level = f->level;
  const auto new_level = static_cast<std::uint32_t>(std::min<std::size_t>(*top + 1, UINT32_MAX));
  if (new_level <= old_level) return;
  const std::shared_ptr<const BattleTexts> texts = core_.texts;
  push(r, ev::Music{53});
  say_text(r, text_of(texts->results, 10), Speech{member, std::nullopt, new_level, std::nullopt});
  for (const auto& [level, spell] : p.spells) {
    if (level <= old_level || level > new_level) continue;
    std::string name;
    if (const ActionRecord* a = action_record(core_, spell)) name = a->name;
    if (name.empty() && data_ != nullptr)
      if (const auto a = data_->action(spell)) name = a->name;
    if (name.empty()) continue;
    say_text(r, text_of(texts->results, 12), Speech{member, std::nullopt, 0, std::string_view(name)});
  }
  // Cumulative points: a level beyond the table, or level 0, counts none.
  const auto points = [&](std::uint32_t level) -> std::int64_t {
    if (level == 0 || level > p.levels.size()) return 0;
    return p.levels[level - 1].second;
  };
  const std::int64_t gained = points(new_level) - points(old_level);
  if (gained <= 0) return;
  if (skill_gains_.size() <= m) skill_gains_.resize(m + 1, 0);
  skill_gains_[m] =
      static_cast<std::int32_t>(std::min<std::int64_t>(std::int64_t{skill_gains_[m]} + gained, INT32_MAX));
  say_text(r, text_of(texts->results, 13), Speech{std::nullopt, std::nullopt, gained, std::nullopt});
}

void Battle::drop_loot(Rules& r) {
  static constexpr std::array<float, 7> odds{1, 8, 16, 32, 64, 128, 256};
  auto& state = core_.state;
  std::vector<std::uint32_t> handled;
  const auto listed = [](const std::vector<std::uint32_t>& list, std::uint32_t species) {
    return std::find(list.begin(), list.end(), species) != list.end();
  };
  for (const std::uint64_t foe : state.defeated) {
    if (foe >= state.foes.size()) {
      diag(fmt::format("combat : monstre vaincu {} absent de la liste des monstres", foe));
      continue;
    }
    const std::uint32_t species = state.foes[foe].species;
    if (listed(handled, species) || state.loot.size() > 7) continue;
    handled.push_back(species);
    const FoeBehaviour& b = behaviour_of(core_, foe);
    const auto drops = [&](std::uint8_t c, bool certain) {
      if (certain) c = 0;
      return odds[c] * r.draws.fraction() < 1.0F;
    };
    std::optional<std::uint32_t> item;
    const std::uint32_t rare = b.drops[1].first;
    if (b.rare_class <= 6 && rare != 0 && drops(b.rare_class, listed(state.rare_marked, species))) item = rare;
    if (!item && b.drop_class <= 6 && b.drop_item != 0 && drops(b.drop_class, listed(state.itemised, species)))
      item = b.drop_item;
    if (!item) continue;
    state.loot.push_back(*item);
    const std::shared_ptr<const BattleTexts> texts = core_.texts;
    say_text(r, text_of(texts->results, 17), Speech{who::hero(), who::foe(foe), 0, std::nullopt});
    const auto noun = item_nouns_.find(*item);
    const std::string name = noun == item_nouns_.end() ? std::string() : noun->second.name;
    say_text(r, text_of(texts->results, 19), Speech{who::hero(), std::nullopt, 0, std::string_view(name)});
  }
}

void Battle::quest_pages(Rules& r) {
  const QuestBook* book = core_.quests.get();
  std::optional<QuestResults> results =
      victory_quests(book, defeats_, battle_tallies(core_),
                     static_cast<std::uint16_t>(std::min<std::uint32_t>(core_.state.turn, UINT16_MAX)), core_.state.rng,
                     check_report_ != nullptr ? check_report_ : stderr);
  if (!results) return;
  std::vector<BattleEvent> gathered;
  for (const QuestMessage& m : results->messages) {
    const auto text = book->messages.find(m.message);
    if (text == book->messages.end()) continue;
    std::optional<std::uint64_t> shown;
    if (m.subject) {
      for (std::size_t i = 0; i < core_.state.foes.size() && !shown; ++i)
        if (std::int64_t{core_.state.foes[i].species} == std::int64_t{*m.subject}) shown = i;
    }
    if (shown) gathered.emplace_back(ev::NewFoe{*shown});
    std::string_view rest = text->second;
    while (true) {
      const std::size_t cut = rest.find("<PAGE>");
      const auto [page, jingles] = quest_message(rest.substr(0, cut));
      gathered.emplace_back(ev::Clear{});
      gathered.emplace_back(
          ev::Message{r.wording.render(page, Speech{who::hero(), std::nullopt, m.values[0], std::nullopt}, core_)});
      for (const std::uint32_t j : jingles) gathered.emplace_back(ev::Music{j});
      if (cut == std::string_view::npos) break;
      rest.remove_prefix(cut + 6);
    }
    if (shown) gathered.emplace_back(ev::Fade{*shown, 0.5F});
  }
  for (BattleEvent& e : gathered) push(r, std::move(e));
  quest_news_ = std::move(results->news);
}

// ---- Hand-over ---------------------------------------------------------------

std::vector<hero::BattleRequest> Battle::take_requests() { return std::exchange(requests_, {}); }

std::vector<hero::BattleEffect> Battle::take_sounds() {
  std::vector<hero::BattleEffect> out;
  for (; sounds_taken_ < sounds_.size(); ++sounds_taken_) {
    const auto& [archive, index] = sounds_[sounds_taken_];
    out.push_back({core::saturating_cast<std::uint32_t>(archive), core::saturating_cast<std::uint32_t>(index)});
  }
  return out;
}

hero::BattleResult Battle::take_result() {
  hero::BattleResult result;
  result.exp = core_.state.exp;
  result.gold = core_.state.gold;
  result.hero_hp = core_.state.hero.hp;
  result.hero_mp = core_.state.hero.mp;
  result.shares = shares_;
  for (std::size_t i = 0; i < core_.state.companions.size(); ++i) {
    hero::MateResult mate;
    mate.hp = core_.state.companions[i].hp;
    mate.mp = core_.state.companions[i].mp;
    mate.owner = owner_of(who::mate(i));
    result.mates.push_back(mate);
  }
  result.turns = core_.state.turn;
  result.poisoned = poisoned();
  result.tactics = tactics_;
  result.back_line = core_.back_line;
  result.legend_end = legend_end_;
  return result;
}

hero::BattleSpoils Battle::take_spoils() {
  hero::BattleSpoils s;
  // A fighter's party place for the field (0 the hero, k companion k); none
  // for another player's champion.
  const auto own = [&](const Who& w) -> std::optional<std::size_t> {
    const std::optional<std::uint8_t> slot = slot_of(w);
    if (!slot || owner_of(w)) return std::nullopt;
    return *slot;
  };
  const auto& used = core_.used;
  for (std::size_t i = std::min(used_taken_, used.size()); i < used.size(); ++i)
    if (const auto owner = own(used[i].first)) s.used.emplace_back(*owner, used[i].second);
  used_taken_ = used.size();
  const auto& loot = core_.state.loot;
  s.loot.assign(loot.begin() + static_cast<std::ptrdiff_t>(std::min(loot_taken_, loot.size())), loot.end());
  loot_taken_ = loot.size();
  const auto& stolen = core_.stolen;
  for (std::size_t i = std::min(stolen_taken_, stolen.size()); i < stolen.size(); ++i)
    s.stolen.emplace_back(own(friend_of(stolen[i].first)), stolen[i].second);
  stolen_taken_ = stolen.size();
  // Skill points and quest news are handed once.
  for (std::size_t k = 0; k < skill_gains_.size(); ++k)
    s.skill_gains.push_back(static_cast<std::uint32_t>(std::max(std::exchange(skill_gains_[k], 0), 0)));
  if (std::all_of(s.skill_gains.begin(), s.skill_gains.end(), [](std::uint32_t g) { return g == 0; }))
    s.skill_gains.clear();
  s.quest_news = std::exchange(quest_news_, std::nullopt);
  // The menus' weapon changes stay listed (the shared battle counts the hero's); each is handed once.
  for (std::size_t i = std::min(weapon_changes_taken_, weapon_changes_.size()); i < weapon_changes_.size(); ++i)
    s.weapon_changes.emplace_back(weapon_changes_[i].first, weapon_changes_[i].second);
  weapon_changes_taken_ = weapon_changes_.size();
  for (const auto& [species, count] : core_.state.defeated_species) {
    std::uint32_t& taken = defeated_taken_[species];
    if (count > taken) s.defeated.emplace_back(species, count - taken);
    taken = std::max(taken, count);
  }
  return s;
}

std::optional<hero::HeroBody> Battle::hero_body() const {
  const auto body = party_bodies_.find(who::hero());
  if (body == party_bodies_.end()) return std::nullopt;
  const Place& p = body->second.position;
  return hero::HeroBody{
      {p[0], p[1], p[2]}, body->second.facing, body->second.motion, body->second.time, body->second.once};
}

void Battle::set_hidden(const Who& who, bool hidden) {
  const auto at = std::find_if(hidden_.begin(), hidden_.end(), [&](const Who& w) { return same_fighter(w, who); });
  if (hidden && at == hidden_.end()) hidden_.push_back(who);
  if (!hidden && at != hidden_.end()) hidden_.erase(at);
}

bool Battle::is_hidden(const Who& who) const {
  return std::any_of(hidden_.begin(), hidden_.end(), [&](const Who& w) { return same_fighter(w, who); });
}

bool Battle::hides_hero() const {
  return std::any_of(hidden_.begin(), hidden_.end(), [](const Who& w) { return who::is_hero(w); });
}

void Battle::set_tactics(const std::vector<std::optional<std::uint8_t>>& tactics, const std::vector<bool>& back) {
  for (std::size_t k = 0; k < tactics.size() && k < tactics_.size(); ++k)
    if (tactics[k]) tactics_[k] = *tactics[k];
  for (std::size_t k = 0; k < back.size() && k < core_.back_line.size(); ++k) core_.back_line[k] = back[k];
}

void Battle::add_mates(std::size_t count) {
  auto& state = core_.state;
  const auto ally = std::find_if(state.party.begin(), state.party.end(), [](const Who& w) { return who::is_ally(w); });
  std::vector<Who> mates;
  for (std::size_t i = state.companions.size(); i < std::min(count, lendable_.size()); ++i) {
    state.companions.push_back(lendable_[i]);
    add_weapon_params(lendable_[i].gear);
    mates.push_back(who::mate(i));
    tactics_.push_back(FOLLOW_ORDERS);
    core_.back_line.push_back(false);
    party_bodies_[who::mate(i)] = Body{"start", 0, true, 1, false, {}};
  }
  state.party.insert(ally, mates.begin(), mates.end());
  line_up();
}

void Battle::set_poisoned(const std::vector<bool>& flags) {
  for (std::size_t k = 0; k < flags.size(); ++k) {
    if (!flags[k]) continue;
    if (k == 0) {
      core_.state.status[who::hero()].poison = true;
    } else if (k - 1 < core_.state.companions.size()) {
      core_.state.status[who::mate(k - 1)].poison = true;
    }
  }
}

std::vector<bool> Battle::poisoned() const {
  std::vector<bool> flags;
  const auto poison = [&](const Who& w) {
    const auto found = core_.state.status.find(w);
    return found != core_.state.status.end() && found->second.poison;
  };
  flags.push_back(poison(who::hero()));
  for (std::size_t i = 0; i < core_.state.companions.size(); ++i) flags.push_back(poison(who::mate(i)));
  return flags;
}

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
      best = any ? std::max(best, f->deftness) : f->deftness;
      any = true;
    }
  }
  const auto [party_edge, foe_edge] = surprise_edges(any ? best : 0, meeting);
  Lcg draws(core_.state.rng);
  Rules r{core_, draws, *wording_, this};
  const Speech speech{who::hero(), core_.state.foes.empty() ? std::nullopt : std::optional<Who>(who::foe(0)),
                      static_cast<std::int64_t>(core_.state.foes.size()), std::nullopt};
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

void Battle::line_up() {
  std::vector<Who> row;
  for (const Who& w : party())
    if (!who::is_ally(w) || core_.state.guest_hp) row.push_back(w);
  const auto c = static_cast<float>(row.size());
  for (std::size_t i = 0; i < row.size(); ++i) {
    const float x = (static_cast<float>(i) - (c - 1.0F) * 0.5F) * 1.7F;
    party_bodies_[row[i]].position = {x, 0.0F, 4.5F};
  }
}

// ---- The view --------------------------------------------------------------

View Battle::view() const {
  View v;
  v.phase = phase_;
  v.lines = lines_;
  v.revealed = static_cast<std::size_t>(revealed_);
  v.popups = popups_;
  // Only the commanding phases name the fighter being commanded.
  const bool commanding = phase_ >= Phase::Command && phase_ <= Phase::FriendTarget;
  if (commanding) v.acting = commander();
  // The entries of the list that takes the presses.
  switch (phase_) {
    case Phase::TopMenu:
      for (const MenuLabel& l : TOP_LABELS) v.entries.push_back(label(l.number, l.fallback));
      v.cursor = top_cursor_;
      break;
    case Phase::TacticsMenu:
      for (const MenuLabel& l : TACTICS_LABELS) v.entries.push_back(label(l.number, l.fallback));
      v.cursor = menu_.tactics;
      break;
    case Phase::Command:
      if (v.acting) {
        if (const Fighter* f = core_.member(*v.acting)) v.title = f->name;
      }
      for (const MenuLabel& l : COMMAND_LABELS) v.entries.push_back(label(l.number, l.fallback));
      v.cursor = command_cursor_;
      break;
    case Phase::FoeTarget: {
      const auto living = living_foes();
      for (std::size_t i = 0; i < living.size(); ++i) {
        v.entries.push_back(core_.state.foes[living[i]].name);
        if (living[i] == foe_cursor_) v.cursor = i;
      }
      break;
    }
    case Phase::SkillList:
      for (const ActionRecord& a : skill_entries()) v.entries.push_back(text::clean(a.name));
      v.cursor = menu_.skill;
      break;
    case Phase::ItemList:
      for (const std::size_t i : commander_items()) v.entries.push_back(text::clean(core_.items[i].noun.name));
      v.cursor = menu_.item;
      break;
    case Phase::FriendTarget:
      for (const Who& w : friend_choices())
        if (const Fighter* f = core_.member(w)) v.entries.push_back(f->name);
      v.cursor = menu_.friend_at;
      break;
    default: break;
  }
  for (std::size_t i = 0; i < core_.state.foes.size(); ++i)
    if (foe_bodies_[i].fade > 0) v.foes.emplace_back(core_.state.foes[i].name, foe_bodies_[i].fade);
  std::vector<Vec3> bodies;
  for (const Who& w : core_.state.party) {
    if (who::is_ally(w)) continue;
    const auto body = party_bodies_.find(w);
    bodies.push_back(body != party_bodies_.end() ? body->second.position : Place{});
  }
  v.eye = battle_eye(camera_, env_, bodies);
  for (const Who& w : party()) {
    if (const Fighter* f = core_.member(w)) {
      const auto hp = shown_hp_.find(w);
      const auto mp = shown_mp_.find(w);
      v.party.emplace_back(f->name, hp != shown_hp_.end() ? hp->second : f->hp,
                           mp != shown_mp_.end() ? mp->second : f->mp);
    }
  }
  return v;
}

// ---- Replay check and restore -------------------------------------------------

std::optional<Fighter> Battle::foe_fighter(std::uint32_t species) const {
  const auto found = species_.find(species);
  if (found == species_.end()) return std::nullopt;
  const MonsterInfo& info = found->second;
  Fighter f;
  f.name = info.name;
  f.hp = f.max_hp = info.hp;
  f.mp = f.max_mp = info.mp;
  f.attack = info.attack;
  f.defense = info.defense;
  f.agility = info.agility;
  f.resist = info.resist;
  return f;
}

void Battle::set_foe_stats(std::size_t foe, const std::array<std::uint32_t, 7>& stats) {
  if (foe >= core_.state.foes.size()) return;
  const auto i32 = [&](std::size_t k) {
    return static_cast<std::int32_t>(std::min<std::uint32_t>(stats[k], static_cast<std::uint32_t>(INT32_MAX)));
  };
  Foe& f = core_.state.foes[foe];
  f.stats = FoeStats{i32(0), i32(1), i32(2), i32(3), i32(4), stats[5], stats[6]};
  f.hp = f.max_hp = i32(0);
  f.fighter.hp = f.fighter.max_hp = i32(0);
  f.fighter.mp = f.fighter.max_mp = i32(1);
  f.fighter.attack = i32(2);
  f.fighter.defense = i32(3);
  f.fighter.agility = i32(4);
}

Foe Battle::make_foe(std::uint32_t species, Fighter fighter, const Place& home) const {
  Foe foe;
  foe.species = species;
  foe.plain_name = fighter.name;
  foe.name = fighter.name;
  std::uint32_t exp = 0;
  std::uint32_t gold = 0;
  if (const auto found = species_.find(species); found != species_.end()) {
    exp = found->second.exp;
    gold = found->second.gold;
  }
  foe.stats = FoeStats{fighter.max_hp, fighter.max_mp, fighter.attack, fighter.defense, fighter.agility, exp, gold};
  foe.hp = fighter.hp;
  foe.max_hp = fighter.max_hp;
  foe.fighter = std::move(fighter);
  foe.position = home;
  foe.home = home;
  return foe;
}

void Battle::remember() {
  remembered_ = Aside{core_, shares_, defeats_};
  events_before_ = core_.events.size();
}

std::vector<TurnEvent> Battle::events_since() const {
  std::vector<TurnEvent> out;
  for (std::size_t i = std::min(events_before_, core_.events.size()); i < core_.events.size(); ++i) {
    TurnEvent t;
    if (const auto* m = std::get_if<ev::Message>(&core_.events[i])) {
      t.kind = TurnEvent::Kind::Message;
      t.text = m->text;
    } else if (const auto* hp = std::get_if<ev::Hp>(&core_.events[i])) {
      t.kind = TurnEvent::Kind::Hp;
      t.who = hp->who;
      t.amount = hp->hp;
    } else if (const auto* mp = std::get_if<ev::Mp>(&core_.events[i])) {
      t.kind = TurnEvent::Kind::Mp;
      t.who = mp->who;
      t.amount = mp->mp;
    }
    out.push_back(std::move(t));
  }
  return out;
}

void Battle::set_aside() {
  aside_ = Aside{core_, shares_, defeats_};
  if (remembered_) {
    core_ = remembered_->core;
    shares_ = remembered_->shares;
    defeats_ = remembered_->defeats;
  }
}

void Battle::put_back() {
  if (!aside_) return;
  core_ = std::move(aside_->core);
  shares_ = std::move(aside_->shares);
  defeats_ = std::move(aside_->defeats);
  aside_.reset();
}

// ---- Shows -----------------------------------------------------------------

void Battle::missing_show(const ShowRead& read, const std::string& what) {
  if (read && !hooks_.debug) return;
  const std::string line = read ? fmt::format("combat : spectacle {} introuvable : coups ordinaires", what)
                                : fmt::format("combat : {} : coups ordinaires", read.error().to_string());
  if (shows_missing_.insert(line).second) diag(line);
}

void Battle::load_shows(const BattleData& data, std::span<const std::uint32_t> numbers) {
  for (const std::uint32_t number : numbers) {
    if (!shows_sought_.insert(number).second) continue;
    ShowRead read = data.action_show(number);
    if (read && *read) {
      know_effects(**read);
      core_.effects.emplace(static_cast<std::int32_t>(number), std::make_shared<const Show>(std::move(**read)));
    } else {
      missing_show(read, fmt::format("de l'action {}", number));
    }
  }
}

void Battle::know_effects(const Show& show) {
  if (known_effects_.empty())
    for (std::int64_t id = 1; id <= 36; ++id)
      if (auto file = status_effect_file(id)) known_effects_.insert(std::move(*file));
  known_effects_.insert(show.effects.begin(), show.effects.end());
  for (const std::string& path : show.charas)
    if (auto name = chara_name(path)) charas_.insert(std::move(*name));
}

void Battle::set_party_motions(MotionTicks ticks) {
  for (const auto& [name, length] : chara_ticks_) ticks.try_emplace(name, length);
  party_motions_ = std::move(ticks);
}

void Battle::lend_cut_motions(const MotionTicks& motions) {
  for (const auto& [name, length] : motions) cut_motions_.insert(name);
}

void Battle::lend_chara_motions(std::string_view name, const MotionTicks& motions) {
  lent_charas_.emplace(name);
  MotionTicks cut;
  for (const auto& [motion, length] : motions) cut.emplace(fmt::format("{}/{}", name, motion), length);
  for (const auto& [key, length] : cut) {
    chara_ticks_.insert_or_assign(key, length);
    party_motions_.insert_or_assign(key, length);
  }
  lend_cut_motions(cut);
}

float Battle::motion_ticks(const Who& who, std::string_view motion) const {
  const MotionTicks* table = &party_motions_;
  if (who::is_foe(who)) {
    const std::uint64_t i = who::index_of(who);
    if (i >= core_.state.foes.size()) return DEFAULT_MOTION_TICKS;
    const auto it = foe_motions_.find(core_.state.foes[i].species);
    if (it == foe_motions_.end()) return DEFAULT_MOTION_TICKS;
    table = &it->second;
  }
  const auto it = table->find(motion);
  return it != table->end() && std::isfinite(it->second) ? std::max(it->second, 1.0F) : DEFAULT_MOTION_TICKS;
}

void Battle::start_show(std::shared_ptr<const Show> show, const Who& actor,
                        std::vector<std::pair<Who, std::uint8_t>> targets) {
  if (!show) {
    // A handle that holds no show: the blow plays as a plain one.
    apply(ev::Motion{actor, "magic", true, false});
    return;
  }
  show_homes_.clear();
  for (const auto& [w, body] : party_bodies_) show_homes_[w] = body.position;
  for (std::size_t i = 0; i < foe_bodies_.size(); ++i)
    show_homes_[who::foe(i)] = i < core_.state.foes.size() ? core_.state.foes[i].home : foe_bodies_[i].position;
  if (!camera_before_) camera_before_ = camera_;
  const bool guarded =
      !targets.empty() && std::any_of(core_.defenders.begin(), core_.defenders.end(),
                                      [&](const Who& w) { return same_fighter(w, targets.front().first); });
  show_.emplace(std::move(show), actor, std::move(targets), guarded);
}

void Battle::end_show_camera() {
  if (!camera_before_) return;
  // The camera glides back to where it stood before the show; its chase
  // counts and its generator go on.
  BattleCamera back = *std::exchange(camera_before_, std::nullopt);
  back.smoothed_view = camera_.smoothing ? camera_.smoothed_view : camera_.view();
  back.smoothing = true;
  back.chases = camera_.chases;
  back.uncut = camera_.uncut;
  back.scene_rng = camera_.scene_rng;
  camera_ = back;
}

void Battle::play_hit(const HitCue& cue) {
  // The target flinches, dodges or guards; the hit is heard with it.
  const bool missed = cue.mark == 2;
  const bool guarding = std::any_of(core_.defenders.begin(), core_.defenders.end(),
                                    [&](const Who& w) { return same_fighter(w, cue.target); });
  ShowStageOf(*this).set_motion(cue.target, missed ? "sake" : guarding ? "guard" : "damage", true);
  if (!missed) {
    const auto bank = cue.bank ? static_cast<std::uint64_t>(*cue.bank) : SHOW_SOUND_BANK;
    sounds_.emplace_back(bank, 31U + 8U * std::min<std::uint64_t>(cue.mark, 1U));
  }
  // The target's number and hit points show on the frame of the hit, not
  // after the show: the first of each waiting for it in this action is taken.
  bool number = false;
  bool points = false;
  for (auto it = core_.events.begin(); it != core_.events.end() && !(number && points);) {
    if (std::holds_alternative<ev::Effect>(*it) || std::holds_alternative<ev::Staging>(*it) ||
        std::holds_alternative<ev::Clear>(*it))
      break;
    const auto* popup = std::get_if<ev::Popup>(&*it);
    const auto* hp = std::get_if<ev::Hp>(&*it);
    const bool take = (popup != nullptr && !number && same_fighter(popup->who, cue.target)) ||
                      (hp != nullptr && !points && same_fighter(hp->who, cue.target));
    if (!take) {
      ++it;
      continue;
    }
    (popup != nullptr ? number : points) = true;
    BattleEvent event = std::move(*it);
    it = core_.events.erase(it);
    if (played_) played_(event);
    apply(event);
  }
}

}  // namespace lumo::battle
