// The engine functions of models: slots loaded from character folders, their
// motion tables, casting by kind and from the map's characters, and the run
// and stand animations.
#include <fmt/format.h>

#include "runtime/assets.hpp"
#include "runtime/scene/engine.hpp"
#include "runtime/scene/engine_functions.hpp"
#include "runtime/scene/puppet.hpp"
#include "runtime/world/particles.hpp"

namespace lumo::scene::functions {

using engine::arg_f;
using engine::arg_i;
using engine::text;

namespace {

Puppet* slot_model(Stage& st, std::int32_t slot) {
  const auto it = st.slots.find(slot);
  return it == st.slots.end() ? nullptr : it->second.get();
}

// A new actor of a body at a place, facing `facing`.
Actor new_actor(Body body, glm::vec3 pos, float facing, std::shared_ptr<Puppet> puppet = nullptr) {
  Actor a;
  a.body = body;
  a.puppet = std::move(puppet);
  a.pos = pos;
  a.rot = {0.0F, facing, 0.0F};
  return a;
}

// A party member's actor searches the hero's motion table, a companion its
// own table first.
Actor with_motions(Actor a, const Engine& e) {
  a.motions = e.world.hero_motions;
  const auto k = static_cast<std::size_t>(a.body.index);
  if (a.body.kind == BodyKind::Mate && a.body.index >= 0 && k < e.world.mate_motions.size())
    a.own_motions = e.world.mate_motions[k];
  return a;
}

void put(Stage& st, std::int32_t n, Actor a) {
  st.alias.erase(n);
  st.actors[n] = std::move(a);
}

// Motions of a scene folder added to the hero's table, which is saved first
// so that 230 can give it back.
void hero_motions(Engine& e, const std::string& folder) {
  if (!e.world.hero_motions || !e.world.assets) return;
  e.st.motion_base.try_emplace(0, *e.world.hero_motions);
  lumo::event::load_motions(*e.world.assets, fmt::format("data/{}", folder), e.world.hero_bones, *e.world.hero_motions);
}

std::shared_ptr<Puppet> load(Engine& e, const std::string& folder) {
  if (!e.world.puppets) return nullptr;
  return Puppet::load(*e.world.puppets, folder);
}

}  // namespace

void load_model(Engine& e, const EngineCall& c) {
  const auto folder = text(c, 0);
  if (!folder) return;
  auto p = load(e, *folder);
  if (!p) return;
  const std::int32_t slot = arg_i(c.args, 1);
  e.st.slots[slot] = std::move(p);
  // The folder's particle effect goes with the model; a folder without one,
  // or whose effect is damaged (told on the error output), leaves the slot
  // without any and the scene plays on.
  PuppetLoader& l = *e.world.puppets;
  auto effect = world::Emitter::load(l.gpu, l.assets, l.textures, *folder);
  if (!effect) fmt::print(stderr, "scène : {}\n", effect.error().to_string());
  if (effect && *effect)
    e.st.emitters[slot] = std::make_shared<const world::Emitter>(std::move(**effect));
  else
    e.st.emitters.erase(slot);
}

void load_monster(Engine& e, const EngineCall& c) {
  const auto path = text(c, 0);
  if (!path || !e.world.puppets) return;
  if (auto p = Puppet::load_monster(*e.world.puppets, *path)) e.st.slots[arg_i(c.args, 1)] = std::move(p);
}

void copy_slot(Engine& e, const EngineCall& c) {
  const auto it = e.st.slots.find(arg_i(c.args, 0));
  if (it == e.st.slots.end()) return;
  auto model = it->second;
  e.st.slots[arg_i(c.args, 1)] = std::move(model);
}

void drop_slot(Engine& e, const EngineCall& c) { e.st.slots.erase(arg_i(c.args, 0)); }

void slot_motions(Engine& e, const EngineCall& c) {
  const auto folder = text(c, 0);
  if (!folder) return;
  const std::int32_t slot = arg_i(c.args, 1);
  if (slot >= 0) {
    hero_motions(e, *folder);
    return;
  }
  Puppet* p = slot_model(e.st, slot);
  if (!p || !e.world.assets) return;
  e.st.motion_base.try_emplace(slot, *p->motions);
  p->add_anims(*e.world.assets, *folder);
}

void restore_motions(Engine& e, const EngineCall& c) {
  const std::int32_t slot = arg_i(c.args, 0);
  const std::int32_t pack = c.args.size() > 1 ? arg_i(c.args, 1) : 3;
  if (pack != 3) return;
  Stage& st = e.st;
  if (slot >= 0) {
    const auto it = st.motion_base.find(0);
    if (it == st.motion_base.end()) return;
    // The field holds the same table: its contents are given back.
    if (e.world.hero_motions) *e.world.hero_motions = std::move(it->second);
    st.motion_base.erase(it);
    return;
  }
  const auto it = st.motion_base.find(slot);
  Puppet* p = slot_model(st, slot);
  if (it == st.motion_base.end() || !p) return;
  *p->motions = std::move(it->second);
  st.motion_base.erase(it);
}

Actor sprite_actor(std::shared_ptr<const SpriteBody> sprite) {
  Actor a = new_actor({BodyKind::Sprite, 0}, glm::vec3{0.0F}, 0.0F);
  a.sprite = std::move(sprite);
  a.placed = false;
  return a;
}

void cast_npc(Engine& e, std::int32_t placement, std::int32_t n) {
  if (!e.world.npcs) return;
  const auto& npcs = *e.world.npcs;
  for (std::size_t i = 0; i < npcs.size(); ++i) {
    const auto& npc = npcs[i];
    if (npc.id != placement) continue;
    // Only a character whose look is a model is played by the scene's model;
    // a sprite villager is moved as it is.
    const bool model_look = e.world.npc_models && i < e.world.npc_models->size() && (*e.world.npc_models)[i];
    std::shared_ptr<Puppet> model;
    if (npc.name && model_look) model = load(e, fmt::format("chara_sub/{}.chr", *npc.name));
    Body body{BodyKind::Npc, static_cast<std::int32_t>(i)};
    if (model) {
      body = {BodyKind::Model, -1};
      // The map's character gives way to the scene's model while it acts.
      e.st.hidden.push_back(placement);
    }
    put(e.st, n, new_actor(body, npc.position, npc.facing, std::move(model)));
    return;
  }
}

void cast_kind(Engine& e, const EngineCall& c) {
  Stage& st = e.st;
  const std::int32_t kind = arg_i(c.args, 0);
  const std::int32_t n = arg_i(c.args, 1);
  const auto [hero_pos, hero_facing] = e.world.hero_place;
  switch (kind) {
    case 0:
    case 1:
    case 9:
      if (st.actors.contains(n)) return;
      put(st, n, with_motions(new_actor({BodyKind::Hero, 0}, hero_pos, hero_facing), e));
      st.party[0] = n;
      return;
    case 10:
      if (!e.world.companion || st.actors.contains(n)) return;
      put(st, n, new_actor({BodyKind::Model, -1}, hero_pos, hero_facing, e.world.companion));
      return;
    case 11:
    case 12:
    case 13: {
      const auto k = static_cast<std::size_t>(kind - 11);
      if (k >= e.world.mates.size() || st.actors.contains(n)) return;
      const auto [pos, facing] = e.world.mates[k];
      put(st, n, with_motions(new_actor({BodyKind::Mate, kind - 11}, pos, facing), e));
      st.party[kind - 10] = n;
      return;
    }
    case 2: {
      const auto folder = text(c, 1);
      if (!folder) return;
      auto model = load(e, *folder);
      if (!model) return;
      Actor a = new_actor({BodyKind::Model, -1}, glm::vec3{0.0F}, 0.0F, std::move(model));
      a.placed = false;
      put(st, arg_i(c.args, 2), std::move(a));
      return;
    }
    case 4:
    case 5: cast_npc(e, arg_i(c.args, 1), arg_i(c.args, 2)); return;
    case 3: {
      const auto name = text(c, 1);
      if (!name || !e.world.sprites) return;
      if (auto sprite = e.world.sprites->load(*name)) put(st, arg_i(c.args, 2), sprite_actor(std::move(sprite)));
      return;
    }
    default: return;
  }
}

void scene_motions(Engine& e, const EngineCall& c) {
  const auto folder = text(c, 0);
  if (!folder) return;
  const std::int32_t entry = c.args.size() > 1 ? arg_i(c.args, 1) : 0;
  const auto it = e.st.actors.find(entry);
  if (it != e.st.actors.end()) {
    Actor& a = it->second;
    if (a.puppet) {
      if (e.world.assets) a.puppet->add_anims(*e.world.assets, *folder);
      return;
    }
    const BodyKind k = a.body.kind;
    if (k == BodyKind::Npc || k == BodyKind::Sprite || k == BodyKind::Marker || k == BodyKind::Model) return;
  }
  hero_motions(e, *folder);
}

void run_stand(Engine& e, const EngineCall& c) {
  Actor* a = e.st.actor(arg_i(c.args, 0));
  if (!a) return;
  const bool run = c.number == 545;
  const BodyKind k = a->body.kind;
  if (k == BodyKind::Marker) return;
  if (k == BodyKind::Sprite || k == BodyKind::Npc) {
    if (!run) {
      a->gait.reset();
      return;
    }
    const float speed = c.args.size() > 1 ? arg_f(c.args, 1) : 1.0F;
    a->gait = speed > 0.0F ? speed : a->gait.value_or(1.0F);
    return;
  }
  const std::string name = run ? "run" : "stand";
  if (a->puppet && e.world.assets) a->puppet->find_anim(*e.world.assets, name, search_traced(e));
  a->set_anim(name, 0);
}

}  // namespace lumo::scene::functions
