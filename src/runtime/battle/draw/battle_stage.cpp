/*
 * Turns the battle's state into what is drawn on the stage. A prepare call gathers the visible
 * fighters, puts them on the ground, poses their models or falls back to blocks, uploads the
 * meshes and then places the effects; draw only appends what the last prepare left. While posing,
 * motion lengths and foe heights are noted in pending maps, which lend_motions hands to the battle
 * and empties. Places stay in the stage's own frame until `origin` is added for drawing. Pose
 * buffers, models and read motions are kept between frames, and finish lets them go.
 */
#include "runtime/battle/draw/battle_stage.hpp"

#include <algorithm>
#include <cmath>
#include <map>
#include <tuple>
#include <utility>

#include <fmt/format.h>

#include "runtime/event/motion.hpp"

namespace lumo::battle {

namespace {

Vec3 plus(const Vec3& a, const Vec3& b) { return {a[0] + b[0], a[1] + b[1], a[2] + b[2]}; }

bool finite(const Vec3& v) { return std::isfinite(v[0]) && std::isfinite(v[1]) && std::isfinite(v[2]); }

// A fade that is not a number would pass through the clamp unchanged, so it is tested first and
// counts as opaque.
float alpha_of(float fade) { return std::isfinite(fade) ? std::clamp(fade, 0.0F, 1.0F) : 1.0F; }

std::array<float, 3> block_color(const Who& who) {
  if (who::is_foe(who)) return FOE_COLOR;
  return who::is_hero(who) ? HERO_COLOR : MATE_COLOR;
}

// The posed groups `from` moved by `by`, billboard pivots with them, into
// `into`, whose buffers are used again: copied and moved in one pass.
void place_groups(const std::vector<scene::Posed>& from, const Vec3& by, std::vector<scene::Posed>& into) {
  // Elements that stay keep their vertex buffers, so the assign below allocates only when a group
  // has grown.
  into.resize(from.size());
  for (std::size_t g = 0; g < from.size(); ++g) {
    const scene::Posed& source = from[g];
    scene::Posed& placed = into[g];
    placed.texture = source.texture;
    placed.blend = source.blend;
    placed.faces = source.faces;
    // Each vertex copied whole, then moved where it lies (moving a copy
    // made aside and copying it again would cost twice).
    placed.vertices.assign(source.vertices.begin(), source.vertices.end());
    for (gfx::MeshVertex& v : placed.vertices) {
      for (std::size_t k = 0; k < 3; ++k) v.position[k] += by[k];
      // Only a vertex with a non-zero fourth pivot component has a pivot to move; the others keep
      // theirs as it is.
      if (v.pivot[3] != 0.0F)
        for (std::size_t k = 0; k < 3; ++k) v.pivot[k] += by[k];
    }
  }
}

}  // namespace

// The six faces of a block standing on `feet`, two triangles each.
void add_block(std::vector<gfx::MeshVertex>& out, const Vec3& feet, std::array<float, 4> color) {
  const float r = BLOCK_WIDTH / 2.0F;
  const float x0 = feet[0] - r;
  const float x1 = feet[0] + r;
  const float y0 = feet[1];
  const float y1 = feet[1] + BLOCK_HEIGHT;
  const float z0 = feet[2] - r;
  const float z1 = feet[2] + r;
  // Corners 0 to 3 lie on the low z side and 4 to 7 on the high one, in the same order around.
  // Feet at (0, 0, 0) give x and z from -0.4 to 0.4 and y from 0 to 1.4.
  const std::array<std::array<float, 3>, 8> c{
      {{x0, y0, z0}, {x1, y0, z0}, {x1, y1, z0}, {x0, y1, z0}, {x0, y0, z1}, {x1, y0, z1}, {x1, y1, z1}, {x0, y1, z1}}};
  // Counter-clockwise seen from outside; the sides darker than the top, so that the shape reads.
  const std::array<std::array<std::size_t, 4>, 6> faces{
      {{4, 5, 6, 7}, {1, 0, 3, 2}, {0, 4, 7, 3}, {5, 1, 2, 6}, {7, 6, 2, 3}, {0, 1, 5, 4}}};
  const std::array<float, 6> shade{0.85F, 0.6F, 0.7F, 0.7F, 1.0F, 0.4F};
  for (std::size_t f = 0; f < faces.size(); ++f) {
    const auto& q = faces[f];
    const std::array<float, 4> col{color[0] * shade[f], color[1] * shade[f], color[2] * shade[f], color[3]};
    // The quad is split along its q[0] to q[2] diagonal, which keeps the winding of both
    // triangles; six faces make 36 vertices per block. The normal is left zero, as the shading is
    // already in the colour.
    for (const std::size_t i : {q[0], q[1], q[2], q[0], q[2], q[3]})
      out.push_back(gfx::MeshVertex::make(c[i], {0.0F, 0.0F, 0.0F}, {0.0F, 0.0F}, col));
  }
}

std::vector<gfx::MeshVertex> fighter_blocks(const ScreenView& view, const Vec3& origin) {
  std::vector<gfx::MeshVertex> out;
  for (std::size_t i = 0; i < view.party_places.size(); ++i) {
    const Vec3 at = plus(view.party_places[i], origin);
    if (!finite(at)) continue;
    // The view lists the hero first, so index 0 alone takes his colour.
    const auto& rgb = i == 0 ? HERO_COLOR : MATE_COLOR;
    add_block(out, at, {rgb[0], rgb[1], rgb[2], 1.0F});
  }
  for (const ScreenView::Foe& foe : view.foes) {
    const Vec3 at = plus(foe.place, origin);
    if (!finite(at)) continue;
    add_block(out, at, {FOE_COLOR[0], FOE_COLOR[1], FOE_COLOR[2], alpha_of(foe.fade)});
  }
  return out;
}

EyeView moved_eye(const EyeView& eye, const Vec3& origin) {
  return {plus(eye.eye, origin), plus(eye.target, origin), eye.fov};
}

// Party members are given a fade of 1 and species 0, since neither applies to them. The places are
// the bodies' own, before any ground or origin.
std::vector<StageFighter> stage_fighters(const Battle& battle) {
  std::vector<StageFighter> out;
  for (const Who& who : battle.party()) {
    const Body* body = battle.find_party_body(who);
    if (body == nullptr || battle.is_hidden(who)) continue;
    const float facing = std::isfinite(body->facing) ? body->facing : PARTY_FACING;
    out.push_back({who, body->position, facing, body->motion, body->time, body->once, 1.0F, 0});
  }
  const auto& foes = battle.core().state.foes;
  // Body and state of a foe share one index, so the loop stops at the shorter list.
  for (std::size_t i = 0; i < battle.foe_body_count() && i < foes.size(); ++i) {
    const Body& body = battle.foe_body(i);
    // Written as a negation so that a fade that is not a number also leaves the foe out.
    if (!(body.fade > 0.0F) || foes[i].hidden || battle.is_hidden(who::foe(i))) continue;
    out.push_back(
        {who::foe(i), body.position, 0.0F, body.motion, body.time, body.once, alpha_of(body.fade), foes[i].species});
  }
  return out;
}

// A companion index past the end gives null just like an empty slot, so the caller needs one test
// to choose the block.
hero::Hero* PartyModels::of(const Who& who) const {
  if (who::is_hero(who)) return hero;
  if (who::is_mate(who)) {
    const std::uint64_t k = who::index_of(who);
    return k < mates.size() ? mates[k] : nullptr;
  }
  return nullptr;
}

void BattleStage::write_blocks(gfx::GpuDevice& gpu, gfx::Textures& textures,
                               const std::vector<gfx::MeshVertex>& vertices, bool blend) {
  // The first call creates the mesh and fetches the white texture; later calls rewrite the same
  // mesh.
  if (!made_) {
    white_ = textures.white(gpu);
    blocks_ = gpu.faced_mesh(vertices, gfx::Faces{gfx::Faces::kFront});
    made_ = true;
  } else {
    gpu.update_mesh(blocks_, vertices);
  }
  // The count follows this frame's vertices, and zero is what makes draw leave the blocks out.
  blocks_.count = static_cast<std::uint32_t>(vertices.size());
  blend_ = blend;
}

// Clears the posed party and empties the foe meshes first, so that models from an earlier prepare
// are not drawn over the blocks.
void BattleStage::prepare(gfx::GpuDevice& gpu, gfx::Textures& textures, const ScreenView& view, const Vec3& origin) {
  party_.clear();
  foe_meshes_.update(gpu, {});
  write_blocks(gpu, textures, fighter_blocks(view, origin),
               std::any_of(view.foes.begin(), view.foes.end(), [](const ScreenView::Foe& f) { return f.fade < 1.0F; }));
}

namespace {

// The guest's meshes share the foes' buffers under an actor no foe has.
constexpr std::int32_t GUEST_ACTOR = -1;

// The guest's battle model "<folder>" ("chara_sub/s210f.chr") with the
// motion sets of the same character ending in "b", "be" and "bm".
std::shared_ptr<scene::Puppet> load_guest(scene::PuppetLoader& loader, const Assets& assets, std::string_view folder) {
  auto puppet = scene::Puppet::load(loader, folder);
  if (!puppet) return nullptr;
  constexpr std::string_view TAIL = "f.chr";
  if (folder.ends_with(TAIL)) {
    // "chara_sub/s210f.chr" leaves "chara_sub/s210", so the sets read are "s210b.chr",
    // "s210be.chr" and "s210bm.chr" in the same folder. A folder with another ending keeps only
    // the motions it was loaded with.
    const std::string_view stem = folder.substr(0, folder.size() - TAIL.size());
    for (const char* set : {"b", "be", "bm"}) puppet->add_anims(assets, fmt::format("{}{}.chr", stem, set));
  }
  return puppet;
}

}  // namespace

// Only the height is replaced. Without a ground function, or where it gives no finite height, the
// fighter keeps its own y.
Vec3 on_ground(const Vec3& at, const GroundAt& ground) {
  if (!ground) return at;
  const auto h = ground(at[0], at[2]);
  return h && std::isfinite(*h) ? Vec3{at[0], *h, at[2]} : at;
}

void BattleStage::prepare(gfx::GpuDevice& gpu, gfx::Textures& textures, const Assets& assets, const Battle& battle,
                          const Vec3& origin, const PartyModels& party, std::string* err) {
  prepare(gpu, textures, assets, battle, origin, party, 0.0F, {}, err);
}

void BattleStage::prepare(gfx::GpuDevice& gpu, gfx::Textures& textures, const Assets& assets, const Battle& battle,
                          const Vec3& origin, const PartyModels& party, float dt, const GroundAt& ground,
                          std::string* err) {
  const float scale = hero::hero_scale();
  std::vector<StageFighter> fighters = stage_fighters(battle);
  // Done before `origin` is added, because the ground is asked in the stage's own frame. The
  // effects read these grounded places again at the end.
  for (StageFighter& f : fighters) f.place = on_ground(f.place, ground);
  scene::PuppetLoader loader{assets, gpu, textures, cache_};
  std::vector<gfx::MeshVertex> blocks;
  bool blend = false;
  party_.clear();
  // The poses and their groups are kept from frame to frame, so that posing
  // the same fighters again allocates nothing.
  std::size_t shown = 0;
  // The reference holds only until the next call, since growing the list may move its elements.
  // The groups still contain an earlier frame's pose, which the caller must overwrite.
  const auto next_pose = [&](std::int32_t actor) -> scene::ScenePose& {
    if (shown == poses_.size()) poses_.emplace_back();
    scene::ScenePose& pose = poses_[shown++];
    pose.actor = actor;
    return pose;
  };
  // Foes of one species in the same motion at the same frame are posed once.
  std::size_t species_posed = 0;
  // Searches only the entries claimed this frame; those beyond `species_posed` are left from
  // earlier frames and merely lend their buffers. A true second value means the groups are stale
  // and the caller must pose into them.
  const auto posed_once = [&](const PoseKey& key) -> std::pair<std::vector<scene::Posed>*, bool> {
    for (std::size_t k = 0; k < species_posed; ++k)
      if (species_poses_[k].first == key) return {&species_poses_[k].second, false};
    if (species_posed == species_poses_.size()) species_poses_.emplace_back();
    auto& entry = species_poses_[species_posed++];
    entry.first = key;
    return {&entry.second, true};
  };
  for (const StageFighter& f : fighters) {
    const Vec3 at = plus(f.place, origin);
    if (!finite(at)) continue;
    if (who::is_foe(f.who)) {
      if (const FoeModel* model = foes_.get(loader, f.species, scale, err)) {
        // The insert succeeds once per species until finish clears the set, so lengths and height
        // are queued a single time, however many such foes stand there.
        if (foes_lent_.insert(f.species).second) {
          if (model->puppet->motions) foe_ticks_[f.species] = motion_ticks_of(*model->puppet->motions);
          foe_heights_[f.species] = model->height;
        }
        const auto motion = model->puppet->motion(f.motion);
        const float frame = motion_frame(f.time, motion ? motion->speed : DEFAULT_MOTION_SPEED);
        const auto [groups, fresh] = posed_once(PoseKey{f.species, f.motion, frame, !f.once});
        // Posed at the zero point with the scale alone, so the result fits every foe with this
        // key. Foes do not turn, so a plain shift then puts the copy in place.
        if (fresh) model->puppet->posed_into(*groups, f.motion, frame, !f.once, foe_matrix({0, 0, 0}, scale));
        scene::ScenePose& pose = next_pose(static_cast<std::int32_t>(who::index_of(f.who)));
        place_groups(*groups, at, pose.groups);
        // Fades the placed copy and not the shared pose: of two foes posed together, one may be at
        // 0.3 while the other is still opaque.
        fade_groups(pose.groups, f.fade);
        continue;
      }
    } else if (hero::Hero* model = party.of(f.who)) {
      if (!model->in_battle_) model->enter_battle(assets);
      dress(assets, battle, *model, who::is_hero(f.who));
      // Comes after dress, so the lengths also cover the "<name>/<motion>" entries the hero's
      // table has by now. The flag stays set until finish, and characters named later reach the
      // battle through `chara_ticks_`.
      if (!party_lent_ && who::is_hero(f.who) && model->motions()) {
        party_lent_ = true;
        party_ticks_ = motion_ticks_of(*model->motions());
      }
      const float frame = motion_frame(f.time, model->motion_speed(f.motion));
      model->pose(gpu, f.motion, frame, !f.once, party_matrix(at, f.facing, scale));
      party_.push_back(model);
      continue;
    } else if (who::is_ally(f.who) && !battle.guest_model().empty()) {
      // The outer optional records that loading was tried, the inner pointer whether it worked. A
      // failed load is thus not repeated every frame, and the guest stands as a block.
      if (!guest_) guest_ = load_guest(loader, assets, battle.guest_model());
      if (*guest_) {
        const auto motion = (*guest_)->motion(f.motion);
        const float frame = motion_frame(f.time, motion ? motion->speed : DEFAULT_MOTION_SPEED);
        (*guest_)->posed_into(next_pose(GUEST_ACTOR).groups, f.motion, frame, !f.once,
                              party_matrix(at, f.facing, scale));
        continue;
      }
    }
    // Reached by any fighter whose model is absent or failed to load, as the branches that pose
    // one end in `continue`.
    const auto rgb = block_color(f.who);
    add_block(blocks, at, {rgb[0], rgb[1], rgb[2], f.fade});
    blend = blend || f.fade < 1.0F;
  }
  // Drops poses left from a frame with more fighters; the update takes the whole list and would
  // draw them again.
  poses_.resize(shown);
  foe_meshes_.update(gpu, poses_);
  write_blocks(gpu, textures, blocks, blend);
  // Effects tied to a fighter follow it where it is drawn, hidden or not.
  const FighterPosition position = [&](const Who& who) {
    for (const StageFighter& f : fighters)
      if (f.who == who) return f.place;
    if (who::is_foe(who))
      return who::index_of(who) < battle.foe_body_count() ? battle.foe_body(who::index_of(who)).position : Vec3{};
    const Body* body = battle.find_party_body(who);
    return body != nullptr ? body->position : Vec3{};
  };
  effects_.prepare(loader, battle, origin, position, dt);
}

Battle::MotionTicks motion_ticks_of(const event::MotionMap& motions) {
  // A tick is 17 ms, about 58.8 to the second, so a motion of 2 seconds lasts about 117.6 ticks.
  constexpr float TICKS_PER_SECOND = 1000.0F / 17.0F;
  Battle::MotionTicks out;
  for (const auto& [name, m] : motions) out.emplace(name, motion_seconds(m.duration(), m.speed) * TICKS_PER_SECOND);
  return out;
}

std::string chara_folder(std::string_view name) { return fmt::format("data/chara/{}.chr", name); }

void BattleStage::dress(const Assets& assets, const Battle& battle, const hero::Hero& model, bool hero) {
  const event::Motions& table = model.motions();
  if (!table) return;
  const std::size_t nodes = model.body_objects().size();
  for (const std::string& name : battle.charas()) {
    // The object count belongs to the key because the motions are read for a skeleton of that
    // size; two models with equal counts share one reading.
    auto it = charas_.find(std::pair{name, nodes});
    if (it == charas_.end()) {
      event::MotionMap own;
      event::load_motions(assets, chara_folder(name), nodes, own);
      // The lengths are taken under the plain names before the loop below moves the motions out of
      // `own`.
      CharaMotions motions{{}, motion_ticks_of(own)};
      for (auto& [motion, m] : own) motions.cut.emplace(fmt::format("{}/{}", name, motion), std::move(m));
      it = charas_.emplace(std::pair{name, nodes}, std::move(motions)).first;
    }
    // Existing entries are kept, so running this every frame adds only what the table lacks.
    for (const auto& [key, m] : it->second.cut) table->try_emplace(key, m);
    // Queued only from the hero's model, and only if the battle does not have this character's
    // lengths yet; the set stops a second queueing before or after they are handed over.
    if (hero && !battle.chara_lent(name) && charas_lent_.insert(name).second)
      chara_ticks_.emplace_back(name, it->second.ticks);
  }
}

void BattleStage::lend_motions(Battle& battle) {
  if (party_ticks_) {
    // The cut-in motions get the lengths first, because the exchange on the next line empties the
    // optional.
    battle.lend_cut_motions(*party_ticks_);
    battle.set_party_motions(*std::exchange(party_ticks_, std::nullopt));
  }
  for (const auto& [name, ticks] : chara_ticks_) battle.lend_chara_motions(name, ticks);
  chara_ticks_.clear();
  // The lengths are moved out, leaving hollow entries that the clear removes. `foes_lent_` is
  // kept, so the species is not queued again.
  for (auto& [species, ticks] : foe_ticks_) battle.set_foe_motions(species, std::move(ticks));
  foe_ticks_.clear();
  for (const auto& [species, height] : foe_heights_) battle.set_foe_height(species, height);
  foe_heights_.clear();
  for (std::string& name : effects_.take_missing()) battle.set_missing_effect(std::move(name));
  battle.set_cut_rig(effects_.cut_rig());
}

void BattleStage::draw(gfx::Frame& frame, const gfx::Textures& textures) const {
  for (const hero::Hero* model : party_) model->draw(frame, textures, false);
  foe_meshes_.append(frame, textures);
  effects_.draw(frame, textures);
  if (!made_ || blocks_.count == 0) return;
  // The frame holds a pointer to `blocks_`, so this stage must stay alive and in place until the
  // frame has been drawn.
  frame.meshes.push_back(gfx::MeshDraw{&blocks_, &textures.get(white_), blend_});
}

// Resets the "already lent" marks along with the pending lengths, so that the next battle is given
// them afresh. The block mesh and `made_` stay, and the next prepare writes into the same mesh.
void BattleStage::finish(const Assets& assets, const PartyModels& party) {
  party_.clear();
  effects_.clear();
  party_ticks_.reset();
  party_lent_ = false;
  foe_ticks_.clear();
  foe_heights_.clear();
  foes_lent_.clear();
  charas_.clear();
  chara_ticks_.clear();
  charas_lent_.clear();
  foes_ = FoeModels{};
  guest_.reset();
  poses_.clear();
  species_poses_.clear();
  // Only models that entered the battle leave it; a member that was never posed still has its
  // field motions.
  if (party.hero != nullptr && party.hero->in_battle_) party.hero->leave_battle(assets);
  for (hero::Hero* m : party.mates)
    if (m != nullptr && m->in_battle_) m->leave_battle(assets);
}

}  // namespace lumo::battle
