// Model files from outside: parsing fails cleanly or gives models that pose at
// rest, either into whole triangles and one world entry per object or into an
// error.
#include <cstdint>
#include <cstdlib>
#include <span>
#include <vector>

#include "formats/nitro/bmd0.hpp"
#include "formats/nitro/render.hpp"
#include "fuzz/support/seeds.hpp"
#include "support/bmd0_writer.hpp"
#include "support/gx_writer.hpp"
#include "support/skinned_model.hpp"

namespace {

std::vector<std::vector<std::uint8_t>> seeds() {
  using namespace lumo::test;
  ModelDesc billboard;
  billboard.nodes = {{.name = "root", .flags = 0x6, .translation = {0, 4096, 0}}, {.name = "sign"}};
  // The first matrix is built from the same 0, 4096, 0 as root's translation, and the second from
  // zeros, as sign sets no translation.
  billboard.inverse_binds = {inverse_translation(0, 4096, 0), inverse_translation(0, 0, 0)};
  // The four vertices mix a full vertex command with ones that give two coordinates and reuse the
  // third. The restore reads slot 3 just after the store has filled it.
  billboard.shapes = {{"quad", GxWriter()
                                   .begin(1)
                                   .color(31, 0, 0)
                                   .vtx16(0, 0, 0)
                                   .vtx_xy(4096, 0)
                                   .vtx_xy(4096, 4096)
                                   .vtx_yz(0, 0)
                                   .store(3)
                                   .restore(3)
                                   .build()}};
  billboard.materials = {{.name = "paint", .diffuse_ambient = 0x801F}};
  billboard.render_commands = {0x26, 0, 0, 0, 0, 0x0B, 0x67, 0, 1, 0, 0x46, 1, 0, 0, 1, 0x44, 0, 0x05, 0, 0x2B, 0x01};
  // The second file holds two models, so the loop over models also gets past its first turn from
  // the seeds alone.
  return {bmd0_file({skinned_model(3, 6)}), bmd0_file({skinned_model(2, 1), billboard})};
}

}  // namespace

LUMO_FUZZ_SEEDS(seeds)

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  namespace nitro = lumo::formats::nitro;
  const auto models = nitro::bmd0::parse(std::span<const std::uint8_t>(data, size));
  if (!models) return 0;
  for (const auto& model : *models) {
    const auto posed = nitro::render::pose(model);
    // An error is an accepted outcome for one model and does not end the run: the models after it
    // are still posed.
    if (!posed) continue;
    // World entries and parents run parallel to the objects, so one object index must be valid in
    // all three.
    if (posed->world.size() != model.objects.size() || posed->parents.size() != model.objects.size()) std::abort();
    for (const auto& call : posed->calls) {
      // Triangles are a flat list taken three entries at a time: 6 make two triangles, 7 would
      // leave a partial one. The shape is an index, so in a model without shapes any call at all
      // aborts.
      if (call.triangles.size() % 3 != 0 || call.shape >= model.shapes.size()) std::abort();
    }
  }
  return 0;
}
