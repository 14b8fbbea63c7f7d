// The RGCN, RLCN and RECN readers never fail unsafely, and a cell composed
// from whatever they accept has the size it claims.
//
// Input: u16 length of the RGCN bytes, u16 length of the RLCN bytes, then the
// RGCN, the RLCN and the RECN bytes (each length cut to what is left).
#include <cstdint>
#include <cstdlib>
#include <span>
#include <vector>

#include "formats/nitro/recn.hpp"
#include "formats/nitro/rgcn.hpp"
#include "formats/nitro/rlcn.hpp"
#include "fuzz/support/seeds.hpp"
#include "support/nitro_2d_writer.hpp"
#include "support/nitro_writer.hpp"

namespace {

namespace nitro = lumo::formats::nitro;
using lumo::formats::Bytes;

std::vector<std::uint8_t> joined(const std::vector<std::uint8_t>& a, const std::vector<std::uint8_t>& b,
                                 const std::vector<std::uint8_t>& c) {
  std::vector<std::uint8_t> out = {static_cast<std::uint8_t>(a.size()), static_cast<std::uint8_t>(a.size() >> 8),
                                   static_cast<std::uint8_t>(b.size()), static_cast<std::uint8_t>(b.size() >> 8)};
  for (const auto* part : {&a, &b, &c}) out.insert(out.end(), part->begin(), part->end());
  return out;
}

std::vector<std::vector<std::uint8_t>> seeds() {
  using namespace lumo::test;
  std::vector<std::uint8_t> tiles(8 * 32);
  for (std::size_t i = 0; i < tiles.size(); ++i) tiles[i] = static_cast<std::uint8_t>(i * 7);
  const auto rgcn =
      nitro_2d_file("RGCN", {rahc_block({.height = 0xFFFF, .width = 2, .data = tiles}), sopc_block(4, 2)});
  const auto rlcn = nitro_2d_file(
      "RLCN", {ttlp_block({.extended = 1, .colours = std::vector<std::uint16_t>(48, 0x7FFF)}), pmcp_block({0, 3, 7})});
  const auto recn = nitro_2d_file(
      "RECN", {kbec_block({.cells = {{.objects = {object_at(-8, -8, 0, 1, 0, 3), object_at(4, 0, 1, 0, 2, 7)}},
                                     {.objects = {object_at(0, 0, 2, 1, 1, 0)}, .extra = {8, 8, -8, -8}}},
                           .kind = 1,
                           .mapping = 1}),
               lbal_block({"a", "b"})});
  auto affine = object_at(0, 0, 0, 0);
  affine[0] |= 0x2300;  // 256 colours, affine, double size
  const auto recn_2d = nitro_2d_file("RECN", {kbec_block({.cells = {{.objects = {affine}}}, .mapping = 4})});
  return {joined(rgcn, rlcn, recn), joined(rgcn, rlcn, recn_2d)};
}

void check_image(const nitro::Recn& bank, std::size_t cell, const nitro::Rgcn& g, const nitro::Rlcn& p) {
  const auto image = bank.cell_image(cell, g, p);
  if (!image) std::abort();
  if (image->rgba.size() != std::uint64_t{image->width} * image->height * 4) std::abort();
  if (bank.cells[cell].objects.empty() && (image->width != 0 || image->height != 0)) std::abort();
}

}  // namespace

LUMO_FUZZ_SEEDS(seeds)

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const Bytes in(data, size);
  // The whole input through each reader.
  (void)nitro::rgcn::parse(in);
  (void)nitro::rlcn::parse(in);
  (void)nitro::recn::parse(in);
  if (size < 4) return 0;

  const Bytes rest = in.subspan(4);
  const std::size_t a = std::min<std::size_t>(static_cast<std::size_t>(data[0] | (data[1] << 8)), rest.size());
  const std::size_t b = std::min<std::size_t>(static_cast<std::size_t>(data[2] | (data[3] << 8)), rest.size() - a);
  const auto graphics = nitro::rgcn::parse(rest.subspan(0, a));
  const auto palettes = nitro::rlcn::parse(rest.subspan(a, b));
  const auto bank = nitro::recn::parse(rest.subspan(a + b));
  if (palettes) {
    for (std::uint32_t n = 0; n < 16; ++n) {
      if (palettes->palette(n, 16).size() != 16 || palettes->palette(n, 256).size() != 256) std::abort();
    }
  }
  if (!bank) return 0;
  const nitro::Rgcn g = graphics ? *graphics : nitro::Rgcn{};
  const nitro::Rlcn p = palettes ? *palettes : nitro::Rlcn{};
  for (std::size_t cell = 0; cell < bank->cells.size() && cell < 64; ++cell) check_image(*bank, cell, g, p);
  if (bank->cell_image(bank->cells.size(), g, p)) std::abort();
  return 0;
}
