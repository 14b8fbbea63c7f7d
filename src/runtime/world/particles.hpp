// Particle effects: an effect folder's particle file drives an emitter that
// gives birth to particles in ticks of 1/60 s and moves them; they are drawn
// as camera-facing blended quads.
//
// How the particle file's fields drive the emitter (the emission ones
// sampled at the emitter's tick):
//   rate            particles born at each emission tick (± rate_spread %)
//   interval        ticks between emission ticks (0 is every tick)
//   start           ticks before the first emission
//   duration        ticks of emission (0: for ever); then, when looping, the
//                   emission starts over, else it ends; `clear_at_end` then
//                   removes the live particles at once
//   spawns          when there are any they replace `rate`: each record gives
//                   one birth at its position, in order, its `delay` the ticks
//                   waited before it (counted from the previous record, or
//                   from the start for the first)
//   particle 0..2   the area's extents on x, y, z (births within ± extent),
//                   each times emitter track 0..2
//   particle 6..8   the area's offset on x, y, z
//   direction       the direction of birth (straight up when zero), turned
//                   by particle tracks 3..5: angles in degrees about x, y, z
//   motion 1        the speed at birth, in units a tick
//   motion 2        the largest deviation from the direction, in degrees
//   settings[0]     the lifetime in ticks; settings[1] shortens it at random
//                   by up to that percentage
//   settings[5]     zero: the particles are drawn farthest first
//   size            the size at birth (x, y; z its variation in percent)
//   size keys       the size over the particle's age (x, y; z the variation
//                   in percent), a factor of the size at birth
//   value keys      the opacity (0..1) over the particle's age, `spread` its
//                   variation in percent
// Variations are drawn once per particle at its birth and applied to its own
// copy of the keys.
//
// Choices of this emitter where the file says nothing:
//   - an empty emitter track 0..2 leaves its extent unscaled;
//   - motion track 0 is the acceleration on y, in units a tick per tick, at
//     the particle's age (negative pulls down);
//   - emitter track 3, the word and level keys, settings bytes 2, 3, 4, 6
//     and 7 and the spawn records' extra values drive nothing;
//   - an effect whose size list is empty is born at size 1;
//   - the angles turn the direction about x, then y, then z;
//   - a deviation is drawn uniformly in angle around the direction.
//
// The effect's textures are those of the folder's texture files (".nsbtx"),
// in the folder's order; its particles are drawn with the first one (the plain
// white texture when the folder has none). Its joint animations (".nsbca")
// are read and kept with the effect; nothing moves its particles by them.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include <glm/mat4x4.hpp>

#include "core/error.hpp"
#include "formats/beff.hpp"
#include "formats/nitro/bca0.hpp"
#include "runtime/assets.hpp"
#include "runtime/gfx/device.hpp"
#include "runtime/gfx/frame.hpp"
#include "runtime/gfx/textures.hpp"

namespace lumo::world {

inline constexpr float PARTICLE_TICK = 1.0f / 60.0f;
// No emitter keeps more live particles than this; births beyond it are dropped.
inline constexpr std::size_t MAX_PARTICLES = 4096;
// The lifetime of a particle whose effect gives none (settings byte 0 zero).
inline constexpr float DEFAULT_LIFETIME_TICKS = 60.0f;
// The side of a particle whose effect has no size keys.
inline constexpr float DEFAULT_PARTICLE_SIZE = 1.0f;
// At most this many ticks are run by one update, so that a long pause does
// not stall a frame.
inline constexpr std::uint32_t MAX_TICKS_PER_UPDATE = 600;

struct Particle {
  std::array<float, 3> position{};
  std::array<float, 3> velocity{};
  float age = 0.0f;  // ticks
  float lifetime = DEFAULT_LIFETIME_TICKS;
  std::array<float, 2> size{DEFAULT_PARTICLE_SIZE, DEFAULT_PARTICLE_SIZE};  // at birth, varied
  std::vector<formats::BeffKey3> size_keys;                                 // the effect's, varied
  std::vector<formats::BeffSpreadKey> value_keys;                           // the effect's, varied
};

// The quad's sides (x, y) of a particle at its age.
std::array<float, 2> particle_size(const Particle& p);
// The opacity of a particle at its age, 0..1.
float particle_opacity(const Particle& p);

// The particle file's extension, and those of the joint animations and the
// texture files beside it.
inline constexpr std::string_view PARTICLE_FILE = ".beff";
inline constexpr std::string_view EFFECT_ANIMATIONS = ".nsbca";
inline constexpr std::string_view EFFECT_TEXTURES = ".nsbtx";

// What every instance of one effect shares once it is loaded.
struct ParticleEffect {
  formats::Beff beff;
  std::vector<gfx::TexId> textures;  // registered in the effect's order; the first draws the particles
  std::vector<formats::nitro::bca0::JointAnimation> animations;
};

// The live particles of one emitter and their emission state.
class Particles {
 public:
  // Runs whole ticks of `dt` seconds (the remainder is kept): births at the
  // effect's rates from `world`, then motion; the births' chances are drawn
  // from the emitter's random state.
  void update(const formats::Beff& effect, const glm::mat4& world, float dt, std::uint64_t& random);

  const std::vector<Particle>& live() const { return live_; }
  std::uint32_t tick() const { return tick_; }
  bool ended() const { return ended_; }

 private:
  void step(const formats::Beff& effect, const glm::mat4& world, std::uint64_t& random);
  void emit(const formats::Beff& effect, const glm::mat4& world, float t, std::uint64_t& random);
  void birth(const formats::Beff& effect, const glm::mat4& world, float t, const glm::vec3& at, std::uint64_t& random);

  std::vector<Particle> live_;
  std::uint32_t tick_ = 0;  // ticks since the start (or the last loop)
  std::size_t next_spawn_ = 0;
  std::uint32_t waited_ = 0;  // ticks of emission since the last spawn record's birth
  float carry_ = 0.0f;        // seconds not yet run
  bool ended_ = false;
};

class Emitter {
 public:
  // The effect of the folder data/<folder>: its first ".beff" entry, the
  // folder's ".nsbca" entries as its animations, and its textures registered
  // in `textures`. None when the folder holds no ".beff" entry; an error
  // naming the file when one of them cannot be read.
  static core::Result<std::optional<Emitter>> load(gfx::GpuDevice& gpu, const Assets& assets, gfx::Textures& textures,
                                                   std::string_view folder);
  Emitter(formats::Beff effect, gfx::TexId texture, std::uint64_t seed);

  // A new instance of the same effect from its beginning, with no live
  // particles and its own random state.
  Emitter instance() const;
  // Where particles are born: the world matrix (without scale) of the emitter.
  void place(const glm::mat4& world);
  // Advances the particles by `dt` seconds.
  void update(float dt);
  // Rebuilds the particles' quads for this frame (billboards face the eye in
  // the renderer); an effect that sorts them puts the farthest from the eye
  // of the last frame drawn first.
  void refresh(gfx::GpuDevice& gpu);
  // Pushes the quads into the blended pass and keeps the frame's view for
  // the next sorting.
  void draw(gfx::Frame& frame, const gfx::Textures& textures) const;
  // One frame of a running emitter: placed at `world`, advanced by `dt`
  // seconds and its quads rebuilt, ready for `draw`.
  void step(gfx::GpuDevice& gpu, const glm::mat4& world, float dt);

  const std::vector<Particle>& particles() const { return particles_.live(); }
  std::uint32_t tick() const { return particles_.tick(); }
  bool finished() const { return particles_.ended() && particles_.live().empty(); }
  const ParticleEffect& effect() const { return *effect_; }

 private:
  Emitter(std::shared_ptr<const ParticleEffect> effect, std::shared_ptr<std::uint64_t> instances, std::uint64_t seed);

  std::shared_ptr<const ParticleEffect> effect_;
  std::shared_ptr<std::uint64_t> instances_;  // instances made of the effect, for their seeds
  std::uint64_t state_;
  glm::mat4 world_{1.0f};
  mutable glm::mat4 view_{1.0f};  // the view of the last frame drawn
  Particles particles_;
  std::optional<gfx::Mesh> mesh_;
};

}  // namespace lumo::world
