// beff::parse never fails unsafely, and the samplers evaluate whatever tracks
// it accepts at any tick.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <span>
#include <vector>

#include "formats/beff.hpp"
#include "fuzz/support/seeds.hpp"
#include "support/beff_writer.hpp"

namespace {

using lumo::formats::Beff;

std::vector<std::vector<std::uint8_t>> seeds() {
  std::vector<std::vector<std::uint8_t>> out;
  for (const bool short_form : {true, false}) {
    Beff e;
    e.short_form = short_form;
    e.emitter_tracks[0] = {{0, 1.0f}, {30, 2.0f}};
    e.spawns = {{.delay = 1, .position = {1, 2, 3}}};
    e.particle_tracks[4] = {{0, 45.0f}};
    e.rate = {{0, 2.0f}, {10, 5.0f}};
    e.direction = {{0, 0, 1, 0}};
    e.level_keys = {{0, 7}};
    // The short form is given no size here, yet a parsed short-form file must come out with
    // exactly one, which the check after the sampling loop enforces.
    if (!short_form) e.size = {{0, 1, 1, 10}};
    e.size_keys = {{0, 1, 1, 0}, {20, 2, 2, 0}};
    e.value_keys = {{0, 1, 5}};
    out.push_back(lumo::test::beff_file(e));
  }
  return out;
}

}  // namespace

LUMO_FUZZ_SEEDS(seeds)

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  namespace beff = lumo::formats::beff;
  const auto parsed = beff::parse(std::span<const std::uint8_t>(data, size));
  if (!parsed) return 0;
  // These ticks fall before the first key, on it, between keys (0.5 and 7 lie between the seed's
  // keys at 0 and 30) and far past the last. NaN compares false with everything, so a key search
  // must still end inside the track when no comparison succeeds.
  const float ticks[] = {-1.0f, 0.0f, 0.5f, 7.0f, 1e9f, std::numeric_limits<float>::quiet_NaN()};
  for (const float t : ticks) {
    // The sampled values are dropped: only a crash or a sanitizer report counts here, since
    // nothing is known about the right value for arbitrary keys.
    for (const auto& track : parsed->emitter_tracks) (void)beff::sample(track, t);
    for (const auto& track : parsed->particle_tracks) (void)beff::sample(track, t);
    for (const auto& track : parsed->motion_tracks) (void)beff::sample(track, t);
    (void)beff::sample(parsed->rate, t);
    (void)beff::sample_vec3(parsed->direction, t);
    (void)beff::sample_vec3(parsed->size_keys, t);
  }
  if (parsed->short_form && parsed->size.size() != 1) std::abort();
  for (const auto& k : parsed->level_keys) {
    // A level of 31 passes and 32 aborts.
    if (k.level > 31) std::abort();
  }
  return 0;
}
