// The movie player: shows a converted movie (a folder of numbered PNG frames
// and fps.txt) by uploading, as time passes, the frame due into a texture of
// its own, and plays the folder's audio.wav when there is one. A request may
// name several movies shown together (one per screen, the top screen's
// first), each with its own frames and texture.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/error.hpp"
#include "runtime/assets.hpp"
#include "runtime/audio/mixer.hpp"
#include "runtime/session/scenes.hpp"

namespace lumo::movie {

// The rate when fps.txt is missing, unreadable, or not a finite number above 0.
inline constexpr float DEFAULT_FPS = 15.0f;
// A player with no movie is over after this many seconds.
inline constexpr float EMPTY_MOVIE_SECONDS = 5.0f;

// The rate written in fps.txt: "a/b" (a ÷ b) or one decimal number.
float parse_fps(std::string_view text);

// The music a movie plays: from data/movie/movielist.bin, the first record
// of kind 100 with at least six values whose value 0 is the movie number and
// whose value 5 is a track from 154 to 156. None when there is no such record
// or the table cannot be read.
std::optional<std::uint32_t> movie_music(const Assets& assets, std::uint32_t movie);

// Where the movie's sound plays, and the volume step 0..10 (the sink's
// volume is step / 10). Without an output the movie is silent.
struct MovieSound {
  audio::AudioOutput* output = nullptr;
  std::uint32_t volume_step = 10;
};

class FramePlayer final : public session::MoviePlayer {
 public:
  // Opens the movies of `names` under `movies`. Fails, naming the movie, when
  // its folder cannot be read or holds no frame, or its first frame cannot be
  // decoded. The device must outlive the player (it releases the textures).
  static core::Result<std::unique_ptr<FramePlayer>> open(gfx::GpuDevice& gpu, const std::filesystem::path& movies,
                                                         std::span<const std::string_view> names,
                                                         MovieSound sound = {});
  ~FramePlayer() override;
  FramePlayer(const FramePlayer&) = delete;
  FramePlayer& operator=(const FramePlayer&) = delete;

  // Moves time on by `dt` seconds and uploads each movie's frame due; true
  // once every movie has shown its last frame.
  bool update(gfx::GpuDevice& gpu, float dt) override;
  float elapsed() const override { return elapsed_; }
  std::vector<const gfx::GpuTexture*> images() const override;
  // Converted movies carry no subtitles.
  std::optional<std::string> subtitle() const override { return std::nullopt; }

  float fps() const { return fps_; }

 private:
  struct Entry {
    std::vector<std::filesystem::path> frames;
    gfx::GpuTexture texture;
    std::optional<std::size_t> shown;
  };

  FramePlayer(gfx::GpuDevice& gpu, audio::AudioOutput* output) : gpu_(gpu), output_(output) {}
  // The frame due now, held below 2^31.
  std::size_t frame_due() const;

  gfx::GpuDevice& gpu_;
  audio::AudioOutput* output_;
  std::vector<Entry> entries_;
  std::vector<audio::SinkId> sinks_;
  float elapsed_ = 0.0f;
  float fps_ = DEFAULT_FPS;
};

// The player of the store's converted movies (under movies_dir), in the form
// the game session's services take.
core::Result<std::unique_ptr<session::MoviePlayer>> open_movie(gfx::GpuDevice& gpu, const Assets& assets,
                                                               std::span<const std::string_view> names,
                                                               MovieSound sound = {});

// The message of a movie that cannot be shown.
std::string not_converted(std::string_view name);

}  // namespace lumo::movie
