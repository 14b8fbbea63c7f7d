/*
 * Encodes RGBA pixels into a PNG in memory with libspng and can hand the result to write_file.
 * Options and header go into the context before the encode call, and the finished buffer is
 * fetched from it afterwards. Smart pointers hold the context and that buffer, so each early
 * return frees them.
 */
#include "core/png.hpp"

#include <cstdlib>
#include <memory>

#include <spng.h>

#include "core/file.hpp"
#include "core/try.hpp"

namespace lumo::core {

Result<std::vector<std::uint8_t>> encode_png(std::uint32_t width, std::uint32_t height,
                                             std::span<const std::uint8_t> rgba, PngEffort effort) {
  // Widening `width` first keeps the product from wrapping at 32 bits: 65536 × 65536 × 4 gives
  // 17179869184, not 0.
  if (width == 0 || height == 0 || rgba.size() != std::uint64_t{width} * height * 4)
    return std::unexpected(Error::format("PNG : {} octets pour {} × {} pixels", rgba.size(), width, height));
  const std::unique_ptr<spng_ctx, decltype(&spng_ctx_free)> ctx(spng_ctx_new(SPNG_CTX_ENCODER), &spng_ctx_free);
  if (!ctx) return std::unexpected(Error("PNG : encodeur indisponible"));
  // spng_get_png_buffer below depends on this option, which must be set before encoding starts.
  spng_set_option(ctx.get(), SPNG_ENCODE_TO_BUFFER, 1);
  // `Small` sets none of these and keeps the library's defaults.
  if (effort == PngEffort::Fast) {
    spng_set_option(ctx.get(), SPNG_IMG_COMPRESSION_LEVEL, 1);
    spng_set_option(ctx.get(), SPNG_IMG_COMPRESSION_STRATEGY, 3);  // Z_RLE
    spng_set_option(ctx.get(), SPNG_FILTER_CHOICE, SPNG_FILTER_CHOICE_SUB);
  }
  spng_ihdr ihdr{};
  ihdr.width = width;
  ihdr.height = height;
  ihdr.bit_depth = 8;
  ihdr.color_type = SPNG_COLOR_TYPE_TRUECOLOR_ALPHA;
  ihdr.interlace_method = SPNG_INTERLACE_NONE;
  if (const int err = spng_set_ihdr(ctx.get(), &ihdr); err != 0)
    return std::unexpected(Error::format("PNG : {}", spng_strerror(err)));
  // SPNG_FMT_PNG says the pixels already have the layout the header declares, so nothing is
  // converted. FINALIZE also writes the end of the file.
  if (const int err = spng_encode_image(ctx.get(), rgba.data(), rgba.size(), SPNG_FMT_PNG, SPNG_ENCODE_FINALIZE);
      err != 0)
    return std::unexpected(Error::format("PNG : {}", spng_strerror(err)));
  std::size_t len = 0;
  int err = 0;
  // libspng gives this malloc'ed buffer to the caller, hence std::free.
  const std::unique_ptr<void, decltype(&std::free)> png(spng_get_png_buffer(ctx.get(), &len, &err), &std::free);
  if (!png) return std::unexpected(Error::format("PNG : {}", spng_strerror(err)));
  const auto* bytes = static_cast<const std::uint8_t*>(png.get());
  return std::vector<std::uint8_t>(bytes, bytes + len);
}

Result<void> write_png(const std::filesystem::path& path, std::uint32_t width, std::uint32_t height,
                       std::span<const std::uint8_t> rgba) {
  LUMO_TRY_ASSIGN(const auto png, encode_png(width, height, rgba));
  return write_file(path, png);
}

}  // namespace lumo::core
