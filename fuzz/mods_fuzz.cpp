// A MODS file is parsed, then every packet is decoded in order by one
// decoder of the header's size. Nothing may crash, whatever the bytes; a
// decoded picture always has the planes of its size.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "formats/mobiclip.hpp"
#include "formats/mods.hpp"
#include "support/mods_writer.hpp"
#include "support/seeds.hpp"

namespace {

using lumo::test::MobiclipWriter;
using lumo::test::ModsWriter;

// A 32×16 video: a key picture (per-block modes, residuals, a plane), then
// inter pictures with vectors, a split, residuals and an intra macroblock.
std::vector<std::vector<std::uint8_t>> seeds() {
  MobiclipWriter key;
  key.key(false, 0, 30);
  key.bit(true).ue(13);
  key.ue(0).mode(3, 3).coef(0, true, 0, 3);
  key.ue(0).mode(1, 3).coef(0, false, 0, 2).coef(0, true, 1, 1);
  key.ue(0).mode(3, 3).fixed_escape(0, true, 2, -40);
  key.mode(8, 3).bits(3, 3);
  key.bit(false).ue(0).bits(2, 3).se(4).bits(2, 3).se(-1).se(2);

  MobiclipWriter inter;
  inter.inter(2);
  inter.motion(0, 0, 1).se(3).se(0).ue(3).ue(0).coef(0, true, 0, 1);
  inter.motion(0, 0, 8).motion(0, 4, 1).se(-1).se(0).motion(0, 4, 0).ue(0);

  MobiclipWriter intra;
  intra.inter(-1).motion(0, 0, 6).ue(7).bits(3, 3).ue(4).level_escape(0, true, 0, 1, false).bits(3, 3);
  intra.motion(0, 0, 2).se(0).se(0).ue(5).ue(1).run_escape(0, true, 0, 1, true, true);

  MobiclipWriter bt601;
  bt601.key(true, 1, 20).bit(false).ue(0).bits(3, 3).bits(2, 3).se(1).se(-1);
  bt601.bit(false).ue(7).bits(4, 3).ue(0).coef(1, true, 0, 2).bits(5, 3);

  return {
      ModsWriter().size(32, 16).packet(key.take()).packet(inter.take()).packet(intra.take()).build(),
      ModsWriter().size(32, 16).packet(bt601.take()).packet(inter.take()).build(),
  };
}

}  // namespace

LUMO_FUZZ_SEEDS(seeds)

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto mods = lumo::formats::Mods::parse(std::span<const std::uint8_t>(data, size));
  if (!mods) return 0;
  auto decoder = lumo::formats::MobiclipDecoder::create(mods->width, mods->height);
  if (!decoder) return 0;
  // Two more decoders make the luma and the chroma apart: between them they
  // give the same pictures and fail with the same messages.
  auto luma_only = lumo::formats::MobiclipDecoder::create(mods->width, mods->height);
  auto chroma_only = lumo::formats::MobiclipDecoder::create(mods->width, mods->height);
  if (!luma_only || !chroma_only) std::abort();
  luma_only->draw_planes(1);
  chroma_only->draw_planes(6);
  const std::size_t luma = std::size_t{mods->width} * mods->height;
  for (const auto packet : mods->packets) {
    const auto picture = decoder->decode(packet);
    const auto y = luma_only->decode(packet);
    const auto c = chroma_only->decode(packet);
    if (y.has_value() != picture.has_value() || c.has_value() != picture.has_value()) std::abort();
    if (!picture) {
      if (y.error().message() != picture.error().message() || c.error().message() != picture.error().message())
        std::abort();
      continue;
    }
    if (picture->planes[0].size() != luma || picture->planes[1].size() != luma / 4 ||
        picture->planes[2].size() != luma / 4)
      std::abort();
    if (!std::ranges::equal(y->planes[0], picture->planes[0]) ||
        !std::ranges::equal(c->planes[1], picture->planes[1]) || !std::ranges::equal(c->planes[2], picture->planes[2]))
      std::abort();
  }
  return 0;
}
