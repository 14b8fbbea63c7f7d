// Development tool: renders one sequence of an SDAT archive to a WAV file
// (16-bit stereo PCM at the player's rate), for listening and for checking the
// synthesiser with common audio tools.
//
//   sdat-wav ARCHIVE.sdat SOUND OUT.wav [SECONDS]
//
// SOUND is a sequence number ("12") or a sequence of a sequence archive
// ("100:13"). Rendering stops when the sequence has finished or after SECONDS
// (default 60), fading out over the last 2 seconds of a sequence still playing.
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <fmt/format.h>

#include "core/file.hpp"
#include "formats/bytes.hpp"
#include "formats/sdat.hpp"

namespace {

using lumo::formats::SoundRef;

constexpr double FADE_SECONDS = 2.0;

std::optional<std::uint32_t> number(std::string_view text) {
  std::uint32_t value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc{} || end != text.data() + text.size() || text.empty()) return std::nullopt;
  return value;
}

std::optional<SoundRef> sound_ref(std::string_view text) {
  const auto colon = text.find(':');
  if (colon == std::string_view::npos) {
    const auto n = number(text);
    return n ? std::optional(SoundRef::sequence(*n)) : std::nullopt;
  }
  const auto archive = number(text.substr(0, colon));
  const auto index = number(text.substr(colon + 1));
  if (!archive || !index) return std::nullopt;
  return SoundRef::archived(*archive, *index);
}

void put_tag(std::vector<std::uint8_t>& out, std::string_view tag) { out.insert(out.end(), tag.begin(), tag.end()); }

// A RIFF WAVE file of interleaved stereo samples in -1 … 1, as 16-bit PCM.
std::vector<std::uint8_t> wav_file(const std::vector<float>& samples, std::uint32_t rate) {
  const auto data_size = static_cast<std::uint32_t>(samples.size() * 2);
  std::vector<std::uint8_t> out;
  out.reserve(44 + data_size);
  put_tag(out, "RIFF");
  lumo::formats::append_u32(out, 36 + data_size);
  put_tag(out, "WAVE");
  put_tag(out, "fmt ");
  lumo::formats::append_u32(out, 16);
  lumo::formats::append_u16(out, 1);  // PCM
  lumo::formats::append_u16(out, 2);  // channels
  lumo::formats::append_u32(out, rate);
  lumo::formats::append_u32(out, rate * 4);  // bytes per second
  lumo::formats::append_u16(out, 4);         // bytes per frame
  lumo::formats::append_u16(out, 16);        // bits per sample
  put_tag(out, "data");
  lumo::formats::append_u32(out, data_size);
  for (const float v : samples) {
    const float limited = std::isfinite(v) ? std::clamp(v, -1.0f, 1.0f) : 0.0f;
    lumo::formats::append_u16(out,
                              static_cast<std::uint16_t>(static_cast<std::int16_t>(std::lround(limited * 32767.0f))));
  }
  return out;
}

int fail(const std::string& message) {
  std::fprintf(stderr, "sdat-wav : %s\n", message.c_str());
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4 || argc > 5) {
    return fail("usage : sdat-wav ARCHIVE.sdat SON SORTIE.wav [SECONDES] (SON : « 12 » ou « 100:13 »)");
  }
  const auto ref = sound_ref(argv[2]);
  if (!ref) return fail(fmt::format("son « {} » illisible : un numéro ou archive:index attendu", argv[2]));
  const auto seconds = argc == 5 ? number(argv[4]) : std::optional<std::uint32_t>(60);
  if (!seconds || *seconds == 0 || *seconds > 3600) {
    return fail(fmt::format("durée « {} » illisible : de 1 à 3600 secondes", argv[4]));
  }

  auto bytes = lumo::core::read_file(argv[1]);
  if (!bytes) return fail(bytes.error().to_string());
  auto sdat = lumo::formats::Sdat::parse(std::move(*bytes));
  if (!sdat) return fail(fmt::format("{} : {}", argv[1], sdat.error().message()));
  auto player = sdat->sequence(*ref);
  if (!player) return fail(fmt::format("{} : {}", argv[1], player.error().message()));

  const std::uint32_t rate = player->rate;
  const std::size_t total = std::size_t{*seconds} * rate;
  const auto fade_at = static_cast<std::size_t>(std::max(0.0, *seconds - FADE_SECONDS) * rate);
  std::vector<float> samples;
  std::vector<float> buffer(2048);
  std::size_t pairs = 0;
  bool faded = false;
  while (pairs < total && !player->finished()) {
    if (!faded && pairs >= fade_at) {
      player->fade_out(static_cast<float>(FADE_SECONDS));
      faded = true;
    }
    player->render(buffer);
    const std::size_t take = std::min(buffer.size() / 2, total - pairs);
    samples.insert(samples.end(), buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(2 * take));
    pairs += take;
  }

  if (auto written = lumo::core::write_file(argv[3], wav_file(samples, rate)); !written) {
    return fail(written.error().to_string());
  }
  std::printf("%s : %.2f s à %u Hz\n", argv[3], static_cast<double>(pairs) / rate, rate);
  return 0;
}
