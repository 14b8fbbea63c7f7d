#include "runtime/movie/player.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <system_error>

#include <fmt/format.h>

#include "core/file.hpp"
#include "formats/cfgbin.hpp"
#include "formats/mobiclip.hpp"
#include "runtime/audio/streams.hpp"
#include "runtime/gfx/capture.hpp"
#include "runtime/movie/convert.hpp"
#include "runtime/movie/wav.hpp"

namespace lumo::movie {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view MOVIE_LIST = "data/movie/movielist.bin";
constexpr std::uint16_t MOVIE_RECORD = 100;
constexpr std::uint32_t FIRST_MOVIE_TRACK = 154;
constexpr std::uint32_t LAST_MOVIE_TRACK = 156;
// fps.txt holds a few characters; a larger file is no rate.
constexpr std::uint64_t FPS_FILE_LIMIT = 256;
// A frame is a picture of the movie: no larger than a movie's pictures can be,
// so a larger file in the movies folder is refused before it is read.
constexpr std::uint64_t FRAME_PIXELS =
    std::uint64_t{formats::MobiclipDecoder::MAX_SIDE} * formats::MobiclipDecoder::MAX_SIDE;
// The highest frame number the clock may reach (it stays a valid index).
constexpr double FRAME_LIMIT = 2147483647.0;

std::optional<double> decimal(std::string_view text) {
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front())) != 0) text.remove_prefix(1);
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back())) != 0) text.remove_suffix(1);
  if (text.empty()) return std::nullopt;
  double v = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
  if (ec != std::errc{} || end != text.data() + text.size()) return std::nullopt;
  return v;
}

float read_fps(const fs::path& folder) {
  const auto bytes = core::read_file(folder / "fps.txt", FPS_FILE_LIMIT);
  if (!bytes) return DEFAULT_FPS;
  return parse_fps(std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size()));
}

// The folder's ".png" files sorted by name; nothing when it cannot be read.
std::vector<fs::path> frame_files(const fs::path& folder) {
  std::vector<fs::path> frames;
  std::error_code ec;
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    std::error_code type_ec;
    if (it->path().extension() == ".png" && it->is_regular_file(type_ec)) frames.push_back(it->path());
  }
  if (ec) return {};
  std::sort(frames.begin(), frames.end(),
            [](const fs::path& a, const fs::path& b) { return a.filename().native() < b.filename().native(); });
  return frames;
}

}  // namespace

std::string not_converted(std::string_view name) {
  return fmt::format(
      "Cinématique « {} » non convertie.\nLancer : lumo-runtime convert-movies\n(ou réimporter la ROM depuis le "
      "lanceur)",
      name);
}

float parse_fps(std::string_view text) {
  std::optional<double> rate;
  if (const auto slash = text.find('/'); slash != std::string_view::npos) {
    const auto a = decimal(text.substr(0, slash));
    const auto b = decimal(text.substr(slash + 1));
    if (a && b) rate = *a / *b;
  } else {
    rate = decimal(text);
  }
  if (!rate || !std::isfinite(*rate) || *rate <= 0.0 || *rate > 1e6) return DEFAULT_FPS;
  // A rate too small for a float would stop the movie on its first frame.
  const float fps = static_cast<float>(*rate);
  return fps > 0.0f ? fps : DEFAULT_FPS;
}

std::optional<std::uint32_t> movie_music(const Assets& assets, std::uint32_t movie) {
  const auto bytes = assets.read(MOVIE_LIST);
  if (!bytes) return std::nullopt;
  const auto table = formats::CfgBin::parse(*bytes);
  if (!table) return std::nullopt;
  for (const formats::Entry& e : table->entries) {
    if (e.id != MOVIE_RECORD || e.values.size() < 6) continue;
    const auto* number = std::get_if<formats::cfgbin::Int>(&e.values[0]);
    const auto* track = std::get_if<formats::cfgbin::Int>(&e.values[5]);
    if (number == nullptr || track == nullptr || number->value != movie) continue;
    if (track->value >= FIRST_MOVIE_TRACK && track->value <= LAST_MOVIE_TRACK) return track->value;
  }
  return std::nullopt;
}

core::Result<std::unique_ptr<FramePlayer>> FramePlayer::open(gfx::GpuDevice& gpu, const fs::path& movies,
                                                             std::span<const std::string_view> names,
                                                             MovieSound sound) {
  std::unique_ptr<FramePlayer> player(new FramePlayer(gpu, sound.output));
  for (std::size_t i = 0; i < names.size(); ++i) {
    const std::string_view name = names[i];
    // A movie name is one folder of `movies`, never a path that leaves it.
    if (name.empty() || name == "." || name == ".." || name.find_first_of("/\\") != std::string_view::npos)
      return std::unexpected(core::Error(not_converted(name)));
    const fs::path folder = movies / std::string(name);
    Entry entry;
    entry.frames = frame_files(folder);
    if (entry.frames.empty()) return std::unexpected(core::Error(not_converted(name)));
    // The first movie (the top screen's) sets the pace of all.
    if (i == 0) player->fps_ = read_fps(folder);
    auto first = gfx::read_png(entry.frames.front(), FRAME_PIXELS);
    if (!first || first->width == 0 || first->height == 0 || first->width > gpu.max_texture_size() ||
        first->height > gpu.max_texture_size()) {
      core::Error cause = first ? core::Error("image trop grande") : std::move(first).error();
      return std::unexpected(std::move(cause).context(not_converted(name)));
    }
    entry.texture = gpu.create_texture(first->width, first->height, first->rgba, gfx::Sampler::linear());
    entry.shown = 0;
    player->entries_.push_back(std::move(entry));

    if (sound.output == nullptr) continue;
    // A movie's sound: within the game files' bound (over an hour at the converter's rate).
    const auto wav = core::read_file(folder / "audio.wav", GAME_FILE_LIMIT);
    if (!wav) continue;
    auto pcm = decode_wav(*wav);
    if (!pcm) continue;
    const float volume = static_cast<float>(std::min<std::uint32_t>(sound.volume_step, 10)) / 10.0f;
    const audio::SinkId sink =
        sound.output->play(std::make_unique<audio::PcmStream>(std::move(pcm->samples), pcm->rate, sound.output->rate(),
                                                              1.0f, audio::command_cell()),
                           volume);
    if (sink != 0) player->sinks_.push_back(sink);
  }
  return player;
}

core::Result<std::unique_ptr<session::MoviePlayer>> open_movie(gfx::GpuDevice& gpu, const Assets& assets,
                                                               std::span<const std::string_view> names,
                                                               MovieSound sound) {
  auto player = FramePlayer::open(gpu, movies_dir(assets), names, sound);
  if (!player) return std::unexpected(std::move(player).error());
  return std::unique_ptr<session::MoviePlayer>(std::move(*player));
}

FramePlayer::~FramePlayer() {
  if (output_ != nullptr)
    for (const audio::SinkId sink : sinks_) output_->drop(sink);
  for (Entry& e : entries_) gpu_.release_texture(e.texture);
}

std::size_t FramePlayer::frame_due() const {
  const double f = std::floor(static_cast<double>(elapsed_) * static_cast<double>(fps_));
  if (!(f > 0.0)) return 0;
  return static_cast<std::size_t>(std::min(f, FRAME_LIMIT));
}

bool FramePlayer::update(gfx::GpuDevice& gpu, float dt) {
  if (std::isfinite(dt) && dt > 0.0f) elapsed_ += dt;
  if (entries_.empty()) return elapsed_ > EMPTY_MOVIE_SECONDS;
  const std::size_t f = frame_due();
  bool finished = true;
  for (Entry& e : entries_) {
    if (f >= e.frames.size()) continue;
    finished = false;
    if (e.shown == f) continue;
    e.shown = f;
    // A frame that cannot be decoded, or whose size is not the texture's, is
    // skipped: the previous one stays on screen.
    const auto image = gfx::read_png(e.frames[f], FRAME_PIXELS);
    if (image && image->width == e.texture.width && image->height == e.texture.height)
      gpu.update_texture(e.texture, image->rgba);
  }
  return finished;
}

std::vector<const gfx::GpuTexture*> FramePlayer::images() const {
  std::vector<const gfx::GpuTexture*> out;
  for (const Entry& e : entries_) out.push_back(&e.texture);
  return out;
}

}  // namespace lumo::movie
