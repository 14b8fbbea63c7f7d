// pac::parse and the picture functions never fail unsafely, and every picture
// they draw has 8 × 8 pixels of 4 bytes per tile entry.
#include <array>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string>
#include <vector>

#include "formats/pac.hpp"
#include "fuzz/support/seeds.hpp"
#include "support/pac_writer.hpp"

namespace {

using lumo::formats::Bytes;
using lumo::formats::Read;
using lumo::formats::ScreenImage;

void check_image(const Read<ScreenImage>& r) {
  if (!r) return;
  if (r->width % 8 != 0 || r->height % 8 != 0) std::abort();
  if (r->rgba.size() != std::uint64_t{r->width} * r->height * 4) std::abort();
}

std::vector<std::vector<std::uint8_t>> seeds() {
  using namespace lumo::test;
  std::array<std::uint8_t, 64> pixels{};
  for (std::size_t i = 0; i < 64; ++i) pixels[i] = static_cast<std::uint8_t>(i);
  auto tiles4 = tile4(pixels);
  return {
      PacWriter()
          .entry("t.ncgr", char_block(2, 1, tiles4))
          .entry("t.nclr", palt_block({0x0000, 0x7FFF, 0x001F, 0x03E0}))
          .entry("t.nscr", scrn_block(2, 1, {0x5C01, 0x0401}))
          .build(),
      PacWriter()
          .entry("e.ncgr", char_block(1, 1, tile8(pixels)))
          .entry("e.nclr", palt_block(std::vector<std::uint16_t>(40, 0x2108)))
          .entry("e.nscr", scrn_block(1, 2, {0x0800, 0x0400}))
          .build(),
  };
}

}  // namespace

LUMO_FUZZ_SEEDS(seeds)

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  namespace pac = lumo::formats::pac;
  const Bytes in(data, size);

  if (const auto entries = pac::parse(in)) {
    for (const auto& e : *entries) {
      if (e.data.data() < data || e.data.data() + e.data.size() > data + size) std::abort();
    }
    const auto chr = pac::find_block(*entries, "CHAR", std::nullopt);
    const auto scr = pac::find_block(*entries, "SCRN", std::nullopt);
    const auto pal = pac::find_block(*entries, "PALT", std::nullopt);
    if (chr && scr && pal) check_image(pac::compose_screen(*chr, *scr, *pal));
    const std::string name = entries->empty() ? std::string() : (*entries)[0].name;
    const auto stem = name.substr(0, name.rfind('.'));
    check_image(pac::screen(in, stem));
    check_image(pac::screen_with(in, {.screen = stem, .character = stem, .palette = stem}));
  }

  // The three blocks straight from the input, cut at two places it chooses.
  if (size >= 2) {
    const std::size_t rest = size - 2;
    const std::size_t a = rest == 0 ? 0 : data[0] % (rest + 1);
    const std::size_t b = rest == 0 ? 0 : a + data[1] % (rest - a + 1);
    const Bytes body = in.subspan(2);
    check_image(pac::compose_screen(body.subspan(0, a), body.subspan(a, b - a), body.subspan(b)));
  }
  return 0;
}
