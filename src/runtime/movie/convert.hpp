// The movie conversion: every MODS video of the game becomes a folder of
// numbered PNG frames and a frame-rate file, which the movie player shows
// without decoding video while the game runs.
//
//   movies/<name>/frame_00001.png ...   8-bit RGBA, in decoding order
//   movies/<name>/fps.txt               the rate as a reduced fraction "30/1"
//
// The folder `movies` lies two levels above the assets root. A movie is
// converted into "<name>.tmp" and takes its place only once complete, so a
// failed or repeated run never leaves stale or missing frames that the player
// would accept.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/error.hpp"
#include "extract/reporter.hpp"
#include "formats/mobiclip.hpp"
#include "formats/mods.hpp"
#include "runtime/assets.hpp"
#include "runtime/movie/frame_png.hpp"

namespace lumo::movie {

// Where the game's videos are listed.
inline constexpr std::string_view MOVIE_DIR = "data/movie";
// The extension of a video file.
inline constexpr std::string_view MODS_EXTENSION = ".mods";

// One plane of a picture: `width` × `height` bytes in rows of `stride`.
struct Plane {
  std::vector<std::uint8_t> bytes;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::uint32_t stride = 0;
};

// A decoded picture: luma, then the two chroma planes stored offset by 128
// (Cb and Cr, or Cg and Co when `ycgco`).
struct YuvPicture {
  std::array<Plane, 3> planes;
  bool ycgco = false;
};

// The colour mode's name in the report.
std::string_view colour_mode_name(bool ycgco);

// The RGBA pixels (width × height × 4 bytes) of the picture at the luma
// plane's size. BT.601 with the studio range (Y 16 is black, 235 white), or
// YCgCo without offset; each value rounded to the nearest and clamped, alpha
// 255. The chroma of pixel (x, y) is at (x / 2, y / 2), held inside the
// chroma plane's own size. Planes too small for their stated size give an
// empty result.
std::vector<std::uint8_t> yuv_to_rgba(const YuvPicture& picture);
// The same into `out`, which keeps its memory; false where yuv_to_rgba gives
// an empty result.
bool yuv_to_rgba_into(const YuvPicture& picture, std::vector<std::uint8_t>& out);

// The PNG file of a decoded picture: its rows converted as yuv_to_rgba does,
// each filtered as soon as it is made. The bytes stay valid until the
// encoder's next call. Planes too small for their stated size are refused.
core::Result<std::span<const std::uint8_t>> encode_picture(const YuvPicture& picture, FramePngEncoder& encoder);

// A MODS rate (frames per second times 2^24) as the reduced fraction
// "{num}/{den}"; a rate of 0 is refused.
core::Result<std::string> fps_fraction(std::uint32_t rate);

// Whether a file name (a bare name, not a path) names a video: it ends in
// ".mods" after a stem of at least one character.
bool is_mods_name(std::string_view name);

// The number in at least five digits: "frame_00001.png".
std::string frame_file_name(std::uint64_t number);

// The folder that holds the converted movies of a store.
std::filesystem::path movies_dir(const Assets& assets);

// The pictures of one video, in decoding order.
class FrameSource {
 public:
  virtual ~FrameSource() = default;
  // The rate, frames per second times 2^24.
  virtual std::uint32_t rate() const = 0;
  // The number of pictures the source will give (for progress).
  virtual std::size_t count() const = 0;
  // The next picture into `out`; false once there is none. An error names
  // the picture: "image {n}".
  virtual core::Result<bool> next(YuvPicture& out) = 0;
  // Work that the source's own thread may take on while it waits, far
  // enough ahead of the caller: each call does one piece, true when there
  // was one.
  using SpareWork = std::function<bool()>;
  // Asks the source to make its pictures on two threads, the caller's and
  // one of its own, from the first picture on, that thread doing `spare`
  // while it has nothing to make. False (the default) when it cannot; only
  // called before the first next.
  virtual bool use_second_thread(SpareWork spare = {}) {
    (void)spare;
    return false;
  }
  // Once this returns, the source's thread no longer calls its spare work.
  virtual void end_spare_work() {}
};

// The pictures of a MODS file through the Mobiclip decoder. Borrows `data`.
// On two threads, a second decoder makes the chroma planes on a thread of
// the source's while the caller's decoder makes the luma (each reads the
// whole bit stream; the pictures and their errors are the same).
class ModsSource final : public FrameSource {
 public:
  static core::Result<ModsSource> open(formats::Bytes data);

  std::uint32_t rate() const override { return mods_.rate; }
  std::size_t count() const override { return mods_.packets.size(); }
  core::Result<bool> next(YuvPicture& out) override;
  bool use_second_thread(SpareWork spare = {}) override;
  void end_spare_work() override;

 private:
  struct Chroma;

  ModsSource(formats::Mods mods, formats::MobiclipDecoder decoder)
      : mods_(std::move(mods)), decoder_(std::move(decoder)) {}

  formats::Mods mods_;
  formats::MobiclipDecoder decoder_;
  std::size_t next_ = 0;
  // The chroma's thread, stopped and joined first when the source ends.
  std::shared_ptr<Chroma> chroma_;
};

struct MovieStats {
  std::size_t frames = 0;
  std::string fps;     // the fraction written to fps.txt
  bool ycgco = false;  // the first picture's mode
};

// Converts every picture of `source` into `folder` (replaced whole at the
// end) and writes fps.txt. Pictures are converted and written in parallel;
// `progress` receives the pictures done (from worker threads, increasing).
core::Result<MovieStats> convert_movie(FrameSource& source, const std::filesystem::path& folder,
                                       const std::function<void(std::size_t)>& progress = {});

// Where a conversion stands in frames: the movie being converted (from 1) of
// how many, its name, and its pictures written of its picture count.
struct FrameProgress {
  std::size_t movie = 0;
  std::size_t movies = 0;
  std::string_view name;
  std::size_t done = 0;
  std::size_t total = 0;
};
using FrameProgressSink = std::function<void(const FrameProgress&)>;

// Converts the store's videos in list order, reporting one line per movie and
// a final line, and the fraction done (each movie an equal share). Without
// `overwrite`, a movie whose folder already holds fps.txt is left as it is.
// The first failure stops the conversion; movies converted before it stay.
// `frames` hears each movie's pictures done, one call at a time, at each
// hundredth of the movie and at its end.
core::Result<void> convert_movies(const Assets& assets, bool overwrite, extract::Reporter& report,
                                  const FrameProgressSink& frames = {});

// "[2/5] op : 120/480 images", the console's progress line.
std::string frame_progress_text(const FrameProgress& progress);

// Shows the progress line on the standard output, over itself ("\r"); at the
// movie's end the line is cleared for the report line that follows.
void print_frame_progress(const FrameProgress& progress);

}  // namespace lumo::movie
