/*
 * Reads a material's culling bits, sparing frame.hpp the full bmd0 header.
 */
#include "runtime/gfx/frame.hpp"

#include "formats/nitro/bmd0.hpp"

namespace lumo::gfx {

Faces Faces::of_material(const formats::nitro::bmd0::Material& material, bool mirrored) {
  return of_polygon_attr(material.polygon_attr, mirrored);
}

}  // namespace lumo::gfx
