/*
 * Repacks raw pixel rows into images and moves images to and from PNG. Writing and encoding are
 * handed to core, while reading drives libspng directly. `read_png` checks sizes in stages, the
 * file against `png_file_limit` and then the header's dimensions, before it allocates the pixels.
 */
#include "runtime/gfx/capture.hpp"

#include <algorithm>
#include <memory>

#include <spng.h>

#include "core/checked.hpp"
#include "core/file.hpp"
#include "core/png.hpp"
#include "core/try.hpp"

namespace lumo::gfx {

namespace {

// Lets `Ctx` free the decoder on the early returns of `read_png` too.
struct CtxFree {
  void operator()(spng_ctx* ctx) const { spng_ctx_free(ctx); }
};
using Ctx = std::unique_ptr<spng_ctx, CtxFree>;

core::Error png_error(int err) { return core::Error::format("PNG : {}", spng_strerror(err)); }

}  // namespace

Image pack_capture(std::span<const std::uint8_t> src, std::size_t stride, std::uint32_t width, std::uint32_t height,
                   bool flip, bool swap_rb) {
  // Widened first, because width × 4 could wrap in 32 bits.
  const std::uint64_t row = std::uint64_t{width} * 4;
  if (width == 0 || height == 0 || stride < row) return {};
  // The last row needs no padding after it: 3 rows of 12 bytes at stride 16 need 2 × 16 + 12 = 44
  // bytes, not 48.
  if (!core::fits(0, (std::uint64_t{height} - 1) * stride + row, src.size())) return {};
  Image out{width, height, std::vector<std::uint8_t>(static_cast<std::size_t>(row) * height)};
  for (std::uint32_t y = 0; y < height; ++y) {
    // With a height of 3 and `flip`, output row 0 reads source row 2.
    const std::size_t from = (flip ? height - 1 - y : y) * stride;
    const std::uint8_t* s = src.data() + from;
    std::uint8_t* d = out.rgba.data() + static_cast<std::size_t>(row) * y;
    for (std::uint32_t x = 0; x < width; ++x, s += 4, d += 4) {
      d[0] = swap_rb ? s[2] : s[0];
      d[1] = s[1];
      d[2] = swap_rb ? s[0] : s[2];
      d[3] = 255;
    }
  }
  return out;
}

core::Result<std::vector<std::uint8_t>> encode_png(const Image& image) {
  return core::encode_png(image.width, image.height, image.rgba);
}

core::Result<void> write_png(const std::filesystem::path& path, const Image& image) {
  return core::write_png(path, image.width, image.height, image.rgba);
}

std::uint64_t png_file_limit(std::uint64_t pixels) {
  // 5 bytes of scanline a pixel at most (4 of colour, 1 of filter for a row
  // one pixel wide), 5 bytes of block header every 65535, 1 MiB of chunks.
  const std::uint64_t scanlines = pixels * 5;
  // For 65535 pixels this is 327675 + 25 + 1048576 bytes; a last partial block, dropped by the
  // integer division, fits in the extra 1 MiB.
  return scanlines + scanlines / 65535 * 5 + (std::uint64_t{1} << 20);
}

core::Result<Image> read_png(const std::filesystem::path& path, std::uint64_t max_pixels) {
  // Callers can lower the limit but not raise it, which also keeps the multiplication in
  // `png_file_limit` from overflowing.
  max_pixels = std::min(max_pixels, MAX_PNG_PIXELS);
  LUMO_TRY_ASSIGN(auto bytes, core::read_file(path, png_file_limit(max_pixels)));
  const auto fail = [&](int err) { return std::unexpected(png_error(err).context(path.string())); };
  Ctx ctx(spng_ctx_new(0));
  if (!ctx) return std::unexpected(core::Error("PNG : décodeur indisponible"));
  // libspng reads this buffer in place, so `bytes` must live until decoding ends.
  if (int err = spng_set_png_buffer(ctx.get(), bytes.data(), bytes.size()); err != 0) return fail(err);
  spng_ihdr ihdr{};
  if (int err = spng_get_ihdr(ctx.get(), &ihdr); err != 0) return fail(err);
  // The product is taken in 64 bits, since two 32-bit sides could wrap to a small number and pass.
  if (std::uint64_t{ihdr.width} * ihdr.height > max_pixels)
    return std::unexpected(
        core::Error::format("{} : PNG : image trop grande ({} × {})", path.string(), ihdr.width, ihdr.height));
  std::size_t size = 0;
  // The size is that of the RGBA8 output, 4 bytes a pixel whatever colour type the file uses.
  if (int err = spng_decoded_image_size(ctx.get(), SPNG_FMT_RGBA8, &size); err != 0) return fail(err);
  Image out{ihdr.width, ihdr.height, std::vector<std::uint8_t>(size)};
  if (int err = spng_decode_image(ctx.get(), out.rgba.data(), size, SPNG_FMT_RGBA8, 0); err != 0) return fail(err);
  return out;
}

}  // namespace lumo::gfx
