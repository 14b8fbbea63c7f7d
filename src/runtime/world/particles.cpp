/*
 * Loads a particle effect from an asset folder, simulates it in fixed ticks and turns its live
 * particles into quads for the blended pass. The parsed effect sits in one shared, read-only
 * ParticleEffect, while an Emitter has its own random state, world matrix, particles and mesh.
 * Control runs from update into Particles::step, which spawns through emit or birth and then moves
 * and ages what is alive. A frame goes place, update, refresh, draw: refresh builds the mesh that
 * draw pushes, and draw saves the view by which the next refresh sorts.
 */
#include "runtime/world/particles.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>
#include <utility>

#include <fmt/format.h>
#include <glm/geometric.hpp>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include "core/checked.hpp"
#include "formats/nitro/bmd0.hpp"
#include "formats/nitro/tex0.hpp"

namespace lumo::world {
namespace {

namespace beff = formats::beff;
namespace bca0 = formats::nitro::bca0;
namespace tex0 = formats::nitro::tex0;

// The name a texture's own palette takes.
constexpr std::string_view PALETTE_SUFFIX = "_pl";

// The seed of an effect's first instance; later instances mix in their number.
constexpr std::uint64_t EFFECT_SEED = 0x5EEDu;

// SplitMix64: the state moves on by a fixed odd step and the result is a scrambled copy of it. The
// caller's state changes with each call, so one seed replays one sequence.
std::uint64_t splitmix(std::uint64_t& state) {
  std::uint64_t z = (state += 0x9E3779B97F4A7C15ull);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return z ^ (z >> 31);
}

// The value keys at `t`, interpolated like the other tracks; 1 without keys.
float opacity(std::span<const formats::BeffSpreadKey> keys, float t) {
  if (keys.empty()) return 1.0f;
  // Times up to the first key hold its value, and times from the last key on hold the last value.
  if (t <= static_cast<float>(keys.front().time)) return keys.front().value;
  for (std::size_t i = 1; i < keys.size(); ++i) {
    const auto t0 = static_cast<float>(keys[i - 1].time);
    const auto t1 = static_cast<float>(keys[i].time);
    if (t < t1) {
      // With keys (0, 0.0) and (10, 1.0), t = 4 gives k = 0.4 and so 0.4. Keys in rising order
      // have t0 <= t < t1 here; the test only keeps out-of-order keys from a division by zero or a
      // negative span.
      const float k = t1 > t0 ? (t - t0) / (t1 - t0) : 1.0f;
      return keys[i - 1].value + (keys[i].value - keys[i - 1].value) * k;
    }
  }
  return keys.back().value;
}

// Keeps a NaN or infinity sampled from the file from spreading into positions, sizes and
// opacities.
float finite_or(float v, float fallback) { return std::isfinite(v) ? v : fallback; }

// 0..1 from the random state.
float unit(std::uint64_t& state) { return static_cast<float>(splitmix(state) >> 40) / static_cast<float>(1u << 24); }

// The palette a texture of a texture file is drawn with: the one named after
// it with "_pl" (the files' custom), else the file's first, else none (a
// direct-colour texture needs none).
std::optional<tex0::Palette> palette_of(const tex0::Tex0& file, const tex0::Texture& texture) {
  if (auto own = file.palette(texture.name + std::string(PALETTE_SUFFIX))) return own;
  if (!file.palettes.empty()) return file.palettes.front();
  return std::nullopt;
}

}  // namespace

// For an effect already in memory: one texture, no animations and an instance counter of its own
// starting at 0.
Emitter::Emitter(formats::Beff effect, gfx::TexId texture, std::uint64_t seed)
    : Emitter(std::make_shared<const ParticleEffect>(ParticleEffect{std::move(effect), {texture}, {}}),
              std::make_shared<std::uint64_t>(0), seed) {}

// Shares the effect and the counter with the other instances; the mesh stays empty until a refresh
// finds live particles.
Emitter::Emitter(std::shared_ptr<const ParticleEffect> effect, std::shared_ptr<std::uint64_t> instances,
                 std::uint64_t seed)
    : effect_(std::move(effect)), instances_(std::move(instances)), state_(seed) {}

core::Result<std::optional<Emitter>> Emitter::load(gfx::GpuDevice& gpu, const Assets& assets, gfx::Textures& textures,
                                                   std::string_view folder) {
  const std::vector<std::string> entries = assets.files_in("data/" + std::string(folder));
  const auto particle_file = std::find_if(entries.begin(), entries.end(),
                                          [](const std::string& path) { return path.ends_with(PARTICLE_FILE); });
  // A folder without a particle file is a normal outcome, told apart from the errors below.
  if (particle_file == entries.end()) return std::nullopt;
  const auto fault = [](const std::string& path, std::string_view what, core::Error cause) {
    return std::unexpected(core::Error(fmt::format("effet {} : {}", path, what), std::move(cause)));
  };
  ParticleEffect effect;
  {
    auto bytes = assets.read(*particle_file);
    if (!bytes) return fault(*particle_file, "fichier de particules illisible", std::move(bytes.error()));
    auto parsed = beff::parse(*bytes);
    if (!parsed) return fault(*particle_file, "fichier de particules invalide", parsed.error());
    effect.beff = std::move(*parsed);
  }
  // Every texture of the folder's texture files, decoded before any is
  // registered, each under its file and place so that an effect loaded again
  // (a scene's model slot filled anew) uses the textures made the first time.
  std::vector<std::pair<std::string, gfx::Image>> images;
  for (const std::string& path : entries) {
    if (path.ends_with(EFFECT_ANIMATIONS)) {
      auto bytes = assets.read(path);
      if (!bytes) return fault(path, "animation illisible", std::move(bytes.error()));
      auto parsed = bca0::parse(*bytes);
      if (!parsed) return fault(path, "animation invalide", parsed.error());
      for (auto& a : *parsed) effect.animations.push_back(std::move(a));
      continue;
    }
    if (!path.ends_with(EFFECT_TEXTURES)) continue;
    auto bytes = assets.read(path);
    if (!bytes) return fault(path, "textures illisibles", std::move(bytes.error()));
    auto parsed = tex0::parse(*bytes);
    if (!parsed) return fault(path, "textures invalides", parsed.error());
    // A texture file that parses but yields no texture set is skipped without an error.
    if (!*parsed) continue;
    const tex0::Tex0& file = **parsed;
    for (std::size_t k = 0; k < file.textures.size(); ++k) {
      const tex0::Texture& t = file.textures[k];
      auto rgba = tex0::decode(file, t, palette_of(file, t));
      if (!rgba) return fault(path, fmt::format("texture {} illisible", t.name), rgba.error());
      images.emplace_back(fmt::format("{}#{}", path, k), gfx::Image{t.width, t.height, std::move(*rgba)});
    }
  }
  // Nearest and clamped, not fogged: what a material without any setting gives.
  const formats::nitro::bmd0::Material plain;
  // Registration starts only once every file has been read, so a fault above returns with nothing
  // added to the shared textures.
  for (auto& [key, image] : images)
    effect.textures.push_back(textures.add_material_once(gpu, key, std::move(image), plain));
  // draw takes the front texture unchecked, so the list must not stay empty.
  if (effect.textures.empty()) effect.textures.push_back(textures.white(gpu));
  return Emitter(std::make_shared<const ParticleEffect>(std::move(effect)), std::make_shared<std::uint64_t>(0),
                 EFFECT_SEED);
}

// The counter is shared, so copies made from copies also get fresh numbers. The first copy mixes
// 0x5EED + 1 = 0x5EEE; scrambling that sum keeps neighbouring numbers from giving similar states.
Emitter Emitter::instance() const {
  std::uint64_t mix = EFFECT_SEED + ++*instances_;
  return Emitter(effect_, instances_, splitmix(mix));
}

void Emitter::place(const glm::mat4& world) { world_ = world; }

void Emitter::update(float dt) { particles_.update(effect_->beff, world_, dt, state_); }

// Placing comes first so that this frame's births use the new matrix, and the quads come last so
// that they show the particles after their motion.
void Emitter::step(gfx::GpuDevice& gpu, const glm::mat4& world, float dt) {
  place(world);
  update(dt);
  refresh(gpu);
}

void Particles::update(const formats::Beff& effect, const glm::mat4& world, float dt, std::uint64_t& random) {
  if (!std::isfinite(dt) || dt <= 0.0f) return;
  // The cap is 600 ticks, or 10 seconds; time beyond it is dropped, not caught up later. With dt =
  // 0.04, two ticks run and about 0.0067 s is carried over.
  carry_ = std::min(carry_ + dt, PARTICLE_TICK * static_cast<float>(MAX_TICKS_PER_UPDATE));
  // A small tolerance keeps dt = 1/60 from losing a tick to rounding.
  while (carry_ >= PARTICLE_TICK * 0.999f) {
    // The tolerance lets a tick start slightly short of its full time, which would leave a small
    // negative carry; it is raised to 0.
    carry_ = std::max(carry_ - PARTICLE_TICK, 0.0f);
    step(effect, world, random);
  }
}

// One draw sets the number of births for the whole tick. A rate of 10 with a spread of 20 wants
// between 8 and 12 particles.
void Particles::emit(const formats::Beff& e, const glm::mat4& world, float t, std::uint64_t& random) {
  const float rate = finite_or(beff::sample(e.rate, t), 0.0f);
  const float spread = static_cast<float>(e.rate_spread) / 100.0f;
  const float wanted = rate * (1.0f + spread * (2.0f * unit(random) - 1.0f));
  // A negative rate gives no births, and halves round up, so 2.5 wanted gives 3.
  const auto count = core::saturating_cast<std::size_t>(std::round(std::max(wanted, 0.0f)));
  for (std::size_t i = 0; i < count && live_.size() < MAX_PARTICLES; ++i) birth(e, world, t, glm::vec3(0.0f), random);
}

// Samples the tracks at emitter tick `t` and builds the particle in the emitter's space before
// moving it into the world. A birth takes nine random draws in a fixed order, whatever the fields
// hold. Adding, removing or reordering a draw changes what every later particle of the same seed
// looks like.
void Particles::birth(const formats::Beff& e, const glm::mat4& world, float t, const glm::vec3& at,
                      std::uint64_t& random) {
  const auto chance = [&random] { return unit(random); };
  const auto track = [&](std::span<const formats::BeffKey> keys) { return finite_or(beff::sample(keys, t), 0.0f); };
  constexpr float degree = std::numbers::pi_v<float> / 180.0f;
  // Within the area: its extents (scaled by the emitter's tracks) around its offset.
  glm::vec3 local = at;
  for (std::size_t c = 0; c < 3; ++c) {
    const float scale = e.emitter_tracks[c].empty() ? 1.0f : track(e.emitter_tracks[c]);
    const float extent = std::abs(track(e.particle_tracks[c]) * scale);
    // An offset of 5 with an extent of 2 puts the birth between 3 and 7 on that axis, further
    // shifted by `at` for a spawn record.
    local[static_cast<glm::length_t>(c)] += track(e.particle_tracks[6 + c]) + extent * (2.0f * chance() - 1.0f);
  }
  // The direction turned by the three angles, then deviated at random.
  const auto d3 = beff::sample_vec3(e.direction, t);
  glm::vec3 dir(finite_or(d3[0], 0.0f), finite_or(d3[1], 0.0f), finite_or(d3[2], 0.0f));
  // A direction of almost no length cannot be normalized without dividing by about zero, hence the
  // fallback.
  dir = glm::length(dir) > 1e-6f ? glm::normalize(dir) : glm::vec3(0, 1, 0);
  glm::mat4 turn(1.0f);
  // glm::rotate multiplies on the right, so the matrix is Z * Y * X and the x turn, written last,
  // reaches the direction first.
  turn = glm::rotate(turn, track(e.particle_tracks[5]) * degree, glm::vec3(0, 0, 1));
  turn = glm::rotate(turn, track(e.particle_tracks[4]) * degree, glm::vec3(0, 1, 0));
  turn = glm::rotate(turn, track(e.particle_tracks[3]) * degree, glm::vec3(1, 0, 0));
  dir = glm::normalize(glm::mat3(turn) * dir);
  // The cross product below vanishes when both vectors are parallel, so a nearly vertical
  // direction takes the x axis as its helper.
  const glm::vec3 helper = std::abs(dir.y) < 0.9f ? glm::vec3(0, 1, 0) : glm::vec3(1, 0, 0);
  const glm::vec3 side = glm::normalize(glm::cross(helper, dir));
  // Needs no normalizing: `dir` and `side` are unit vectors at right angles.
  const glm::vec3 up = glm::cross(dir, side);
  const float deviation = std::min(std::abs(track(e.motion_tracks[2])), 180.0f) * degree;
  const float theta = deviation * chance();
  const float phi = 2.0f * std::numbers::pi_v<float> * chance();
  // Tilts `dir` by theta towards a point of the circle spanned by `side` and `up`, chosen by phi.
  // The result keeps length 1, so `speed` alone sets how fast the particle starts.
  const glm::vec3 way = dir * std::cos(theta) + (side * std::cos(phi) + up * std::sin(phi)) * std::sin(theta);
  const float speed = track(e.motion_tracks[1]);
  const glm::vec4 place = world * glm::vec4(local, 1.0f);
  // The 3x3 part leaves out the translation, which must not add to a velocity. Position and
  // velocity are in world space from here on, so moving the emitter later does not drag particles
  // already born.
  const glm::vec3 velocity = glm::mat3(world) * way * speed;

  Particle p;
  p.position = {place.x, place.y, place.z};
  p.velocity = {velocity.x, velocity.y, velocity.z};
  const float full = e.settings[0] == 0 ? DEFAULT_LIFETIME_TICKS : static_cast<float>(e.settings[0]);
  const float shortening = static_cast<float>(std::min<std::uint8_t>(e.settings[1], 100)) / 100.0f;
  // With 60 ticks and a shortening of 50, lifetimes run from 60 down to about 30. The floor of 1
  // keeps a shortening of 100 from removing a particle in its birth tick.
  p.lifetime = std::max(std::round(full * (1.0f - shortening * chance())), 1.0f);
  // A variation in percent: a factor within ± that share of 1, never negative.
  const auto varied = [](float percent, float draw) {
    // 30 percent gives factors from 0.7 to 1.3; 150 percent would reach -0.5, which becomes 0.
    return std::max(1.0f + finite_or(percent, 0.0f) / 100.0f * (2.0f * draw - 1.0f), 0.0f);
  };
  const auto s3 = e.size.empty() ? std::array<float, 3>{1.0f, 1.0f, 0.0f} : beff::sample_vec3(e.size, t);
  // One factor for both sides keeps the proportions of the quad.
  const float born = varied(s3[2], chance());
  p.size = {finite_or(s3[0], 0.0f) * born, finite_or(s3[1], 0.0f) * born};
  // All size keys share this draw, so the particle's curve is scaled as a whole instead of
  // jittering from key to key.
  const float size_draw = chance();
  p.size_keys = e.size_keys;
  for (formats::BeffKey3& k : p.size_keys) {
    const float f = varied(k.z, size_draw);
    k.x = finite_or(k.x, 0.0f) * f, k.y = finite_or(k.y, 0.0f) * f, k.z = 0.0f;
  }
  const float value_draw = chance();
  p.value_keys = e.value_keys;
  for (formats::BeffSpreadKey& k : p.value_keys) {
    k.value = finite_or(k.value, 0.0f) * varied(k.spread, value_draw);
    // The variation is now part of the value, so it is cleared in the particle's own copy.
    k.spread = 0.0f;
  }
  // The limit on live particles is not tested here; both callers test it before the call.
  live_.push_back(std::move(p));
}

std::array<float, 2> particle_size(const Particle& p) {
  if (p.size_keys.empty()) return p.size;
  const auto k = beff::sample_vec3(p.size_keys, p.age);
  return {p.size[0] * k[0], p.size[1] * k[1]};
}

float particle_opacity(const Particle& p) {
  // The clamp comes after the variation, which can push a key past 1: 0.9 times 1.2 is 1.08 and is
  // drawn as 1.
  return std::clamp(finite_or(opacity(p.value_keys, p.age), 1.0f), 0.0f, 1.0f);
}

// One tick: births, motion, removal, then the clock. A newborn therefore moves and reaches age 1
// within its birth tick.
void Particles::step(const formats::Beff& e, const glm::mat4& world, std::uint64_t& random) {
  // Once ended, only births stop; the particles still alive go on moving until their lifetimes run
  // out.
  if (!ended_ && tick_ >= e.start) {
    const std::uint32_t since = tick_ - e.start;
    const auto t = static_cast<float>(tick_);
    if (e.spawns.empty()) {
      // With start 10 and interval 5, emission falls on ticks 10, 15, 20 and so on. Zero is tested
      // first because a remainder by zero is undefined.
      if (e.interval == 0 || since % e.interval == 0) emit(e, world, t, random);
    } else {
      // The records in order, each after its own wait.
      while (next_spawn_ < e.spawns.size() && waited_ >= e.spawns[next_spawn_].delay) {
        const auto& s = e.spawns[next_spawn_++].position;
        // With no room left the record is still used up, so its birth is dropped rather than
        // delayed.
        if (live_.size() < MAX_PARTICLES)
          birth(e, world, t, glm::vec3(finite_or(s[0], 0.0f), finite_or(s[1], 0.0f), finite_or(s[2], 0.0f)), random);
        // Resetting inside the loop lets a following record with delay 0 give birth in the same
        // tick. Delays 0, 0, 3 give two births at once and the third three ticks later.
        waited_ = 0;
      }
      if (next_spawn_ < e.spawns.size()) ++waited_;
    }
  }
  for (Particle& p : live_) {
    // The velocity changes before the position, so the acceleration at age 0 already counts in the
    // first move.
    p.velocity[1] += finite_or(beff::sample(e.motion_tracks[0], p.age), 0.0f);
    for (std::size_t c = 0; c < 3; ++c) p.position[c] += p.velocity[c];
    p.age += 1.0f;
  }
  // A particle is shown for `lifetime` ticks: ages 1 to lifetime.
  std::erase_if(live_, [](const Particle& p) { return p.age > p.lifetime; });
  ++tick_;
  // Tested after the clock has moved: start 10 and duration 5 emit on ticks 10 to 14, and the end
  // comes as the tick becomes 15.
  if (!ended_ && e.duration != 0 && tick_ >= std::uint32_t{e.start} + e.duration) {
    if (e.looping) {
      // Going back to tick 0 repeats the wait before `start` as well; live particles are kept
      // across the loop.
      tick_ = 0;
      next_spawn_ = 0;
      waited_ = 0;
    } else {
      ended_ = true;
      if (e.clear_at_end) live_.clear();
    }
  }
}

void Emitter::refresh(gfx::GpuDevice& gpu) {
  const auto& live = particles_.live();
  // Indices are sorted instead of particles, so the live list stays in birth order.
  std::vector<std::size_t> order(live.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
  if (effect_->beff.settings[5] == 0) {
    // Farthest from the eye first (the most negative view depth), as blended
    // sprites are drawn; equal depths keep their birth order.
    const auto depth = [&](std::size_t i) {
      const auto& q = live[i].position;
      return (view_ * glm::vec4(q[0], q[1], q[2], 1.0f)).z;
    };
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return depth(a) < depth(b); });
  }
  std::vector<gfx::MeshVertex> vertices;
  vertices.reserve(live.size() * 6);
  // Two triangles that share the diagonal from the lower left to the upper right corner.
  constexpr std::array<std::array<float, 2>, 6> corners{{{-1, -1}, {1, -1}, {1, 1}, {-1, -1}, {1, 1}, {-1, 1}}};
  for (const std::size_t i : order) {
    const Particle& p = live[i];
    const auto side = particle_size(p);
    const float alpha = particle_opacity(p);
    for (const auto& c : corners) {
      gfx::MeshVertex v;
      v.pivot = {p.position[0], p.position[1], p.position[2], 1.0f};
      // The corners lie at ±1, so half a side is applied: a side of 2 reaches 1 to each side of
      // the pivot.
      v.offset = {c[0] * side[0] * 0.5f, c[1] * side[1] * 0.5f, 0.0f};
      v.uv = {(c[0] + 1.0f) * 0.5f, (1.0f - c[1]) * 0.5f};
      v.color = {1.0f, 1.0f, 1.0f, alpha};
      vertices.push_back(v);
    }
  }
  // An existing mesh is updated even with no vertices, or the quads of dead particles would stay
  // on screen.
  if (mesh_) {
    gpu.update_mesh(*mesh_, vertices);
  } else if (!vertices.empty()) {
    mesh_ = gpu.mesh(vertices);
  }
}

void Emitter::draw(gfx::Frame& frame, const gfx::Textures& textures) const {
  // Saved before the early return, so an emitter with nothing to draw yet still has a current view
  // for its first sorting.
  view_ = frame.view;
  if (!mesh_ || mesh_->count == 0) return;
  // The frame receives a pointer to this emitter's mesh, so the emitter must not move or be
  // destroyed before the frame has been rendered.
  frame.meshes.push_back(gfx::MeshDraw{&*mesh_, &textures.get(effect_->textures.front()), true});
}

}  // namespace lumo::world
