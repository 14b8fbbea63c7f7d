/*
 * Turns the bytes of a RIFF WAVE file into interleaved 16-bit stereo samples at the file's own
 * rate. One walk over the chunks picks up the format and the sample data, the format is then
 * checked, and a last loop widens and duplicates samples as needed. The small readers take
 * little-endian values and check no bounds, so the walk establishes the room before it calls them.
 */
#include "runtime/movie/wav.hpp"

#include <algorithm>
#include <optional>
#include <string_view>

namespace lumo::movie {
namespace {

std::uint32_t u32_at(std::span<const std::uint8_t> b, std::size_t at) {
  return std::uint32_t{b[at]} | std::uint32_t{b[at + 1]} << 8 | std::uint32_t{b[at + 2]} << 16 |
         std::uint32_t{b[at + 3]} << 24;
}
std::uint16_t u16_at(std::span<const std::uint8_t> b, std::size_t at) {
  return static_cast<std::uint16_t>(b[at] | b[at + 1] << 8);
}
bool tag_at(std::span<const std::uint8_t> b, std::size_t at, std::string_view tag) {
  return std::equal(tag.begin(), tag.end(), b.begin() + static_cast<std::ptrdiff_t>(at),
                    [](char c, std::uint8_t v) { return static_cast<std::uint8_t>(c) == v; });
}

core::Error wav_error(std::string_view what) { return core::Error::format("WAV : {}", what); }

struct Format {
  std::uint16_t channels = 0;
  std::uint32_t rate = 0;
  std::uint16_t bits = 0;
};

}  // namespace

core::Result<Pcm> decode_wav(std::span<const std::uint8_t> file) {
  if (file.size() < 12 || !tag_at(file, 0, "RIFF") || !tag_at(file, 8, "WAVE"))
    return std::unexpected(wav_error("en-tête RIFF WAVE absent"));
  std::optional<Format> format;
  std::span<const std::uint8_t> data;
  bool have_data = false;
  std::size_t at = 12;
  // The break below keeps `at` from passing the end, so this subtraction cannot wrap.
  while (file.size() - at >= 8) {
    const std::uint32_t size = u32_at(file, at + 4);
    const std::size_t body = at + 8;
    // Clamped to what the file holds, so a cut-off data chunk still yields the samples present.
    const std::size_t len = std::min<std::size_t>(size, file.size() - body);
    if (tag_at(file, at, "fmt ")) {
      if (len < 16) return std::unexpected(wav_error("bloc « fmt  » trop court"));
      if (u16_at(file, body) != 1) return std::unexpected(wav_error("seul le PCM entier est lu"));
      // A later format chunk replaces this one, whereas the first data chunk is kept.
      format = Format{u16_at(file, body + 2), u32_at(file, body + 4), u16_at(file, body + 14)};
    } else if (tag_at(file, at, "data") && !have_data) {
      data = file.subspan(body, len);
      have_data = true;
    }
    // Chunks are padded to an even size; a size past the end ends the walk.
    const std::uint64_t next = std::uint64_t{body} + size + (size & 1u);
    // Summed in 64 bits so a huge size cannot wrap; body 20 with size 5 gives 26.
    if (next > file.size()) break;
    at = static_cast<std::size_t>(next);
  }
  // Checked only after the walk, so the two chunks may come in either order.
  if (!format) return std::unexpected(wav_error("bloc « fmt  » absent"));
  if (!have_data) return std::unexpected(wav_error("bloc « data » absent"));
  if (format->channels != 1 && format->channels != 2)
    return std::unexpected(core::Error::format("WAV : {} canaux (1 ou 2 attendus)", format->channels));
  if (format->bits != 8 && format->bits != 16)
    return std::unexpected(core::Error::format("WAV : {} bits par échantillon (8 ou 16 attendus)", format->bits));
  if (format->rate == 0) return std::unexpected(wav_error("fréquence nulle"));

  const std::size_t bytes_per_sample = format->bits / 8u;
  const std::size_t frame = bytes_per_sample * format->channels;
  // Rounds down, dropping an incomplete last frame: 10 bytes in 4-byte frames give 2.
  const std::size_t frames = data.size() / frame;
  Pcm pcm;
  pcm.rate = format->rate;
  pcm.samples.resize(frames * 2);
  for (std::size_t f = 0; f < frames; ++f) {
    for (std::size_t c = 0; c < 2; ++c) {
      // In mono the channel index is held at 0, so both sides get the same sample.
      const std::size_t src = f * frame + std::min<std::size_t>(c, format->channels - 1u) * bytes_per_sample;
      // 8-bit samples are unsigned around 128: 0 becomes -32768, 128 becomes 0, 255 becomes 32512.
      const std::int16_t v = bytes_per_sample == 1 ? static_cast<std::int16_t>((data[src] - 128) * 256)
                                                   : static_cast<std::int16_t>(u16_at(data, src));
      pcm.samples[f * 2 + c] = v;
    }
  }
  return pcm;
}

}  // namespace lumo::movie
