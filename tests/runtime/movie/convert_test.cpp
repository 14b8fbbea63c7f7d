#include "runtime/movie/convert.hpp"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <mutex>
#include <numeric>
#include <random>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <gtest/gtest.h>
#include <tbb/global_control.h>

#include "core/file.hpp"
#include "formats/mobiclip.hpp"
#include "runtime/gfx/capture.hpp"
#include "support/asset_tree.hpp"
#include "support/mobiclip_clip.hpp"
#include "support/mods_writer.hpp"
#include "support/recording_reporter.hpp"
#include "support/temp_dir.hpp"

namespace lumo::movie {
namespace {

namespace fs = std::filesystem;
using test::MobiclipWriter;
using test::ModsWriter;

Plane plane(std::uint32_t w, std::uint32_t h, std::uint8_t value) {
  return Plane{std::vector<std::uint8_t>(std::size_t{w} * h, value), w, h, w};
}

YuvPicture flat(std::uint32_t w, std::uint32_t h, std::uint8_t y, std::uint8_t u, std::uint8_t v, bool ycgco) {
  return YuvPicture{{plane(w, h, y), plane((w + 1) / 2, (h + 1) / 2, u), plane((w + 1) / 2, (h + 1) / 2, v)}, ycgco};
}

TEST(MovieConvert, YuvToRgba) {
  const struct {
    std::uint8_t y, u, v;
    bool ycgco;
    std::array<std::uint8_t, 4> rgba;
  } cases[] = {
      {16, 128, 128, false, {0, 0, 0, 255}},         // studio black
      {235, 128, 128, false, {255, 255, 255, 255}},  // studio white
      {126, 128, 128, false, {128, 128, 128, 255}},  // 1.164 × 110 = 128.04
      {82, 90, 240, false, {255, 1, 0, 255}},        // red, clamped above
      {100, 138, 118, true, {80, 110, 100, 255}},    // Y − Cg + Co, Y + Cg, Y − Cg − Co
      {250, 255, 255, true, {250, 255, 0, 255}},     // clamped both ways
  };
  for (const auto& c : cases) {
    const auto rgba = yuv_to_rgba(flat(2, 2, c.y, c.u, c.v, c.ycgco));
    ASSERT_EQ(rgba.size(), 16u);
    EXPECT_EQ((std::array{rgba[0], rgba[1], rgba[2], rgba[3]}), c.rgba) << int(c.y) << " " << c.ycgco;
  }
}

TEST(MovieConvert, OddSizesReadInsideEachPlane) {
  // 3×3 luma over 1×1 chroma planes (narrower than x / 2 reaches) and a
  // chroma plane with a wide stride: every read stays in its plane.
  YuvPicture p = flat(3, 3, 100, 128, 128, true);
  p.planes[1] = plane(1, 1, 138);
  p.planes[2] = Plane{{118, 0, 0, 0, 118, 0}, 1, 2, 4};
  const auto rgba = yuv_to_rgba(p);
  ASSERT_EQ(rgba.size(), 36u);
  for (std::size_t px = 0; px < 9; ++px) EXPECT_EQ(rgba[px * 4], 80) << px;
  // A plane shorter than its stated size gives nothing.
  p.planes[0].bytes.resize(8);
  EXPECT_TRUE(yuv_to_rgba(p).empty());
}

// The conversion as the formulas read, one pixel at a time.
std::vector<std::uint8_t> reference_rgba(const YuvPicture& p) {
  const auto clamp = [](double v) { return static_cast<std::uint8_t>(std::clamp(std::round(v), 0.0, 255.0)); };
  const Plane& l = p.planes[0];
  std::vector<std::uint8_t> out;
  for (std::uint32_t y = 0; y < l.height; ++y)
    for (std::uint32_t x = 0; x < l.width; ++x) {
      const auto chroma = [&](const Plane& c) {
        return c.bytes[std::size_t{std::min(y / 2, c.height - 1)} * c.stride + std::min(x / 2, c.width - 1)] - 128;
      };
      const int yy = l.bytes[std::size_t{y} * l.stride + x];
      const int u = chroma(p.planes[1]);
      const int v = chroma(p.planes[2]);
      if (p.ycgco) {
        for (const int c : {yy - u + v, yy + u, yy - u - v}) out.push_back(clamp(c));
      } else {
        const double s = 1.164 * (yy - 16);
        for (const double c : {s + 1.596 * v, s - 0.392 * u - 0.813 * v, s + 2.017 * u}) out.push_back(clamp(c));
      }
      out.push_back(255);
    }
  return out;
}

TEST(MovieConvert, YuvToRgbaMatchesTheFormulasOnAnyPlanes) {
  // Widths on and off the 16-pixel steps, strides wider than the rows, and
  // chroma planes narrower or shorter than half the luma.
  struct Case {
    std::uint32_t width, height, stride, chroma_width, chroma_height, chroma_stride;
  };
  std::mt19937 random(3);
  for (const Case& c : {Case{256, 8, 256, 128, 4, 128}, Case{35, 5, 40, 18, 3, 20}, Case{33, 4, 33, 9, 1, 9},
                        Case{16, 2, 16, 8, 1, 8}, Case{1, 1, 1, 1, 1, 1}}) {
    const auto noise = [&](std::uint32_t w, std::uint32_t h, std::uint32_t stride) {
      Plane p{std::vector<std::uint8_t>(std::size_t{stride} * h), w, h, stride};
      for (auto& b : p.bytes) b = static_cast<std::uint8_t>(random());
      return p;
    };
    for (const bool ycgco : {false, true}) {
      const YuvPicture p{{noise(c.width, c.height, c.stride), noise(c.chroma_width, c.chroma_height, c.chroma_stride),
                          noise(c.chroma_width, c.chroma_height, c.chroma_stride)},
                         ycgco};
      EXPECT_EQ(yuv_to_rgba(p), reference_rgba(p)) << c.width << "×" << c.height << " " << ycgco;
    }
  }
}

TEST(MovieConvert, FpsFraction) {
  EXPECT_EQ(fps_fraction(30u << 24).value(), "30/1");
  EXPECT_EQ(fps_fraction(15u << 23).value(), "15/2");
  EXPECT_EQ(fps_fraction(0x1DF7CED9u).value(), "502779609/16777216");
  EXPECT_EQ(fps_fraction(1).value(), "1/16777216");
  EXPECT_FALSE(fps_fraction(0).has_value());
}

TEST(MovieConvert, NamesThatCount) {
  const struct {
    const char* name;
    bool counts;
  } cases[] = {{"a.mods", true},      {"opening.mods", true}, {"a.mod", false}, {".mods", false},
               {"a.mods.bak", false}, {"A.MODS", false},      {"mods", false}};
  for (const auto& c : cases) EXPECT_EQ(is_mods_name(c.name), c.counts) << c.name;
  EXPECT_EQ(frame_file_name(1), "frame_00001.png");
  EXPECT_EQ(frame_file_name(123456), "frame_123456.png");
}

// A 16×32 video of key pictures with the given colour flags: a flat
// macroblock of level 138, then one predicted as a plane (luma and chroma).
std::vector<std::uint8_t> small_mods(const std::vector<bool>& bt601, std::uint32_t rate = 30u << 24) {
  ModsWriter mods;
  mods.size(16, 32).rate(rate);
  for (std::size_t i = 0; i < bt601.size(); ++i) {
    MobiclipWriter w;
    w.key(bt601[i], 0, 36);
    w.bit(false).ue(7).bits(3, 3).ue(0).coef(0, true, 0, 2).bits(3, 3);
    w.bit(false).ue(0).bits(2, 3).se(5 + static_cast<int>(i));
    w.bits(2, 3).se(-2).se(7);
    mods.packet(w.take());
  }
  return mods.build();
}

std::vector<std::uint8_t> clip_mods(int pictures) {
  ModsWriter mods;
  mods.size(test::CLIP_WIDTH, test::CLIP_HEIGHT);
  for (auto& p : test::clip_packets(pictures)) mods.packet(std::move(p));
  return mods.build();
}

// The decoder's own pictures of a file, converted.
std::vector<std::vector<std::uint8_t>> reference_frames(const std::vector<std::uint8_t>& file) {
  auto source = ModsSource::open(file).value();
  std::vector<std::vector<std::uint8_t>> frames;
  YuvPicture pic;
  while (source.next(pic).value()) frames.push_back(yuv_to_rgba(pic));
  return frames;
}

struct Store {
  test::TempDir dir;
  fs::path root = dir / "build" / "extracted" / "assets";
  fs::path movies = dir / "build" / "movies";

  Assets open(const std::map<std::string, std::vector<std::uint8_t>>& files) const {
    test::write_assets(root, test::AssetMode::Folder, files);
    return Assets::create(root).value();
  }
};

void expect_frames(const fs::path& folder, const std::vector<std::vector<std::uint8_t>>& want) {
  std::size_t pngs = 0;
  for (const auto& e : fs::directory_iterator(folder))
    if (e.path().extension() == ".png") ++pngs;
  EXPECT_EQ(pngs, want.size()) << folder;
  for (std::size_t i = 0; i < want.size(); ++i) {
    const auto image = gfx::read_png(folder / frame_file_name(i + 1));
    ASSERT_TRUE(image.has_value()) << i;
    EXPECT_EQ(image->rgba, want[i]) << "frame " << i + 1;
  }
}

TEST(MovieConvert, ConvertsTheStoresVideos) {
  Store s;
  const auto clip = clip_mods(12);
  const auto small = small_mods({true, true}, 15u << 23);
  const Assets assets =
      s.open({{"data/movie/op.mods", clip}, {"data/movie/b.mods", small}, {"data/movie/skip.mod", small}});
  test::RecordingReporter report;
  ASSERT_TRUE(convert_movies(assets, true, report).has_value());

  EXPECT_EQ(report.lines, (std::vector<std::string>{
                              "[1/2] b : 2 images, 15/2 images/s, BT.601",
                              "[2/2] op : 12 images, 30/1 images/s, YCgCo",
                              "Vidéos converties dans " + s.movies.lexically_normal().string(),
                          }));
  expect_frames(s.movies / "op", reference_frames(clip));
  expect_frames(s.movies / "b", reference_frames(small));
  EXPECT_EQ(core::read_file(s.movies / "op" / "fps.txt").value(), test::bytes_of("30/1"));
  EXPECT_FALSE(fs::exists(s.movies / "skip"));
  EXPECT_FALSE(fs::exists(s.movies / "op.tmp"));
  ASSERT_FALSE(report.fractions.empty());

  // The frames done of each movie, in order, up to its picture count.
  std::vector<FrameProgress> frames;
  std::vector<std::string> names;
  test::RecordingReporter quiet;
  ASSERT_TRUE(convert_movies(assets, true, quiet, [&](const FrameProgress& p) {
                frames.push_back(p);
                names.emplace_back(p.name);
              }).has_value());
  ASSERT_FALSE(frames.empty());
  for (std::size_t k = 1; k < frames.size(); ++k) {
    if (frames[k].movie == frames[k - 1].movie) {
      EXPECT_GT(frames[k].done, frames[k - 1].done) << k;
    }
  }
  // A progress report's name is a view of the movie's for the report's time
  // only: the kept copy stands in for it.
  FrameProgress last = frames.back();
  last.name = names.back();
  EXPECT_EQ(frame_progress_text(last), "[2/2] op : 12/12 images");
  EXPECT_EQ(names.back(), "op");
  EXPECT_TRUE(std::any_of(frames.begin(), frames.end(), [](const FrameProgress& p) {
    return p.movie == 1 && p.movies == 2 && p.done == 2 && p.total == 2;
  }));
  // Fractions come from the writing threads in any order; the largest is the end.
  EXPECT_FLOAT_EQ(*std::max_element(report.fractions.begin(), report.fractions.end()), 1.0f);
}

TEST(MovieConvert, ReconversionLeavesNoStaleFrame) {
  Store s;
  fs::create_directories(s.movies / "a");
  ASSERT_TRUE(core::write_file(s.movies / "a" / "frame_00009.png", std::string_view("old")).has_value());
  const Assets assets = s.open({{"data/movie/a.mods", small_mods({false, false, false})}});
  test::RecordingReporter report;
  ASSERT_TRUE(convert_movies(assets, true, report).has_value());
  EXPECT_FALSE(fs::exists(s.movies / "a" / "frame_00009.png"));
  EXPECT_TRUE(fs::exists(s.movies / "a" / "frame_00003.png"));

  // Without overwriting, a converted movie is kept as it is.
  ASSERT_TRUE(core::write_file(s.movies / "a" / "fps.txt", std::string_view("7/1")).has_value());
  test::RecordingReporter again;
  ASSERT_TRUE(convert_movies(assets, false, again).has_value());
  EXPECT_EQ(core::read_file(s.movies / "a" / "fps.txt").value(), test::bytes_of("7/1"));
}

TEST(MovieConvert, NoVideoStillReports) {
  Store s;
  const Assets assets = s.open({{"data/movie/readme.txt", test::bytes_of("x")}});
  test::RecordingReporter report;
  ASSERT_TRUE(convert_movies(assets, true, report).has_value());
  EXPECT_EQ(report.lines.size(), 1u);
  EXPECT_TRUE(report.lines[0].starts_with("Vidéos converties dans "));
  EXPECT_FALSE(fs::exists(s.movies));
}

TEST(MovieConvert, AFailureStopsAndLeavesNoPartialFolder) {
  Store s;
  // The second picture asks for quantiser 11, which the decoder refuses.
  MobiclipWriter bad;
  bad.key(false, 0, 11);
  ModsWriter mods;
  mods.size(16, 32);
  auto good = small_mods({false});
  MobiclipWriter first;
  first.key(false, 0, 12).bit(false).ue(0).bits(3, 3).bits(3, 3).bit(false).ue(0).bits(3, 3).bits(3, 3);
  mods.packet(first.take()).packet(bad.take());
  const Assets assets = s.open({{"data/movie/a.mods", good}, {"data/movie/b.mods", mods.build()}});
  test::RecordingReporter report;
  const auto done = convert_movies(assets, true, report);
  ASSERT_FALSE(done.has_value());
  const std::string text = core::error_report(done.error());
  EXPECT_NE(text.find("décodage de b"), std::string::npos) << text;
  EXPECT_NE(text.find("image 2"), std::string::npos) << text;
  EXPECT_TRUE(fs::exists(s.movies / "a" / "fps.txt"));
  EXPECT_FALSE(fs::exists(s.movies / "b"));
  EXPECT_FALSE(fs::exists(s.movies / "b.tmp"));

  // A rate of 0 is refused rather than written as "0/1".
  Store z;
  const Assets zero = z.open({{"data/movie/z.mods", small_mods({false}, 0)}});
  EXPECT_FALSE(convert_movies(zero, true, report).has_value());
}

// The pictures go from the decoding thread to the writers and come out
// whole and in their place however many threads the pool allows: one (the
// decoding thread writes them all), two, the fewest with which the source
// decodes on two threads, and more threads than pictures in flight.
TEST(MovieConvert, EveryPictureIsWrittenWhateverTheThreads) {
  const auto clip = clip_mods(40);
  const auto want = reference_frames(clip);
  for (const std::size_t threads : {1u, 2u, 3u, 7u, 24u}) {
    const tbb::global_control limit(tbb::global_control::max_allowed_parallelism, threads);
    test::TempDir dir;
    auto source = ModsSource::open(clip).value();
    std::vector<std::size_t> progress;
    const auto stats = convert_movie(source, dir / "m", [&](std::size_t n) { progress.push_back(n); });
    ASSERT_TRUE(stats.has_value()) << threads;
    EXPECT_EQ(stats->frames, want.size()) << threads;
    expect_frames(dir / "m", want);
    std::vector<std::size_t> counted(want.size());
    std::iota(counted.begin(), counted.end(), 1);
    EXPECT_EQ(progress, counted) << threads;
  }
}

// A source on two threads gives the pictures of one decoder, and its
// failing picture with the same message; one dropped halfway stops its
// thread.
TEST(MovieConvert, ASourceOnTwoThreadsGivesTheSamePictures) {
  ModsWriter mods;
  mods.size(test::CLIP_WIDTH, test::CLIP_HEIGHT);
  for (auto& p : test::clip_packets(103)) mods.packet(std::move(p));
  MobiclipWriter out_of_picture;
  out_of_picture.inter(0).motion(0, 0, 1).se(-1).se(0).zeros(512);
  mods.packet(out_of_picture.take());
  const auto file = mods.build();

  auto one = ModsSource::open(file).value();
  auto two = ModsSource::open(file).value();
  ASSERT_TRUE(two.use_second_thread());
  YuvPicture a;
  YuvPicture b;
  std::size_t pictures = 0;
  while (true) {
    const auto more_a = one.next(a);
    const auto more_b = two.next(b);
    ASSERT_EQ(more_a.has_value(), more_b.has_value()) << pictures;
    if (!more_a) {
      EXPECT_EQ(core::error_report(more_b.error()), core::error_report(more_a.error()));
      EXPECT_NE(core::error_report(more_a.error()).find("image 104"), std::string::npos);
      break;
    }
    ASSERT_TRUE(*more_a);
    ASSERT_TRUE(*more_b);
    for (std::size_t p = 0; p < 3; ++p) {
      EXPECT_EQ(b.planes[p].bytes, a.planes[p].bytes) << pictures << " " << p;
      EXPECT_EQ(b.planes[p].width, a.planes[p].width);
      EXPECT_EQ(b.planes[p].height, a.planes[p].height);
      EXPECT_EQ(b.planes[p].stride, a.planes[p].stride);
    }
    EXPECT_EQ(b.ycgco, a.ycgco);
    ++pictures;
  }
  EXPECT_EQ(pictures, 103u);

  // Asked after its first picture, a source stays on one thread.
  EXPECT_FALSE(one.use_second_thread());
  auto dropped = ModsSource::open(file).value();
  ASSERT_TRUE(dropped.use_second_thread());
  ASSERT_TRUE(dropped.next(b).value());
}

// While its thread is ahead, a source on two threads does the spare work it
// was given (pieces that take a while, then none left), and none once that
// work has ended; its pictures stay those of one decoder.
TEST(MovieConvert, TheSourcesThreadDoesSpareWorkUntilItEnds) {
  const auto clip = clip_mods(60);
  // Before the sources, so that they outlive the source's thread.
  std::atomic<int> pieces{0};
  std::atomic<int> calls{0};
  auto one = ModsSource::open(clip).value();
  auto two = ModsSource::open(clip).value();
  ASSERT_TRUE(two.use_second_thread([&] {
    ++calls;
    if (pieces.load() >= 3) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
    ++pieces;
    return true;
  }));
  // Nothing is taken: the thread runs ahead, does the pieces, then only asks.
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (calls.load() < 5 && std::chrono::steady_clock::now() < until)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  EXPECT_EQ(pieces.load(), 3);
  EXPECT_GE(calls.load(), 5);
  two.end_spare_work();
  const int asked = calls.load();
  YuvPicture a;
  YuvPicture b;
  std::size_t pictures = 0;
  while (one.next(a).value()) {
    ASSERT_TRUE(two.next(b).value()) << pictures;
    for (std::size_t p = 0; p < 3; ++p) EXPECT_EQ(b.planes[p].bytes, a.planes[p].bytes) << pictures << " " << p;
    ++pictures;
  }
  EXPECT_FALSE(two.next(b).value());
  EXPECT_EQ(pictures, 60u);
  EXPECT_EQ(calls.load(), asked);
}

// A source of flat pictures whose own thread asks for spare work without
// pause from its first picture on, as a thread always ahead would; it notes
// whether the work was ended, and it fails at picture `failing` when given.
class AlwaysAheadSource final : public FrameSource {
 public:
  AlwaysAheadSource(std::size_t pictures, std::size_t failing) : pictures_(pictures), failing_(failing) {}
  ~AlwaysAheadSource() override {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
  }
  std::uint32_t rate() const override { return 30u << 24; }
  std::size_t count() const override { return pictures_; }
  core::Result<bool> next(YuvPicture& out) override {
    if (made_ == pictures_) return false;
    if (++made_ == failing_) return std::unexpected(core::Error::format("image {} : illisible", made_));
    out = flat(8, 6, static_cast<std::uint8_t>(made_), 128, 128, true);
    return true;
  }
  bool use_second_thread(SpareWork spare) override {
    spare_ = std::move(spare);
    thread_ = std::thread([this] {
      while (!stop_.load()) {
        bool worked = false;
        {
          const std::lock_guard lock(lock_);
          if (spare_) worked = spare_();
        }
        if (!worked) std::this_thread::sleep_for(std::chrono::microseconds(50));
      }
    });
    return true;
  }
  void end_spare_work() override {
    const std::lock_guard lock(lock_);
    spare_ = nullptr;
    ended_ = true;
  }
  bool ended() {
    const std::lock_guard lock(lock_);
    return ended_;
  }

 private:
  std::size_t pictures_;
  std::size_t failing_;
  std::size_t made_ = 0;
  std::mutex lock_;
  SpareWork spare_;
  bool ended_ = false;
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

// The conversion ends the source's spare work before it returns, whether the
// movie converts or a picture fails; the pictures that the source's thread
// writes are the movie's frames like the others.
TEST(MovieConvert, TheSpareWorkEndsBeforeTheConversionReturns) {
  const tbb::global_control limit(tbb::global_control::max_allowed_parallelism, 8);
  for (const std::size_t failing : {std::size_t{0}, std::size_t{30}}) {
    test::TempDir dir;
    AlwaysAheadSource source(60, failing);
    const auto stats = convert_movie(source, dir / "m");
    EXPECT_TRUE(source.ended()) << failing;
    if (failing != 0) {
      ASSERT_FALSE(stats.has_value());
      EXPECT_NE(core::error_report(stats.error()).find("image 30 : illisible"), std::string::npos);
      EXPECT_FALSE(fs::exists(dir / "m"));
      continue;
    }
    ASSERT_TRUE(stats.has_value());
    std::vector<std::vector<std::uint8_t>> want;
    for (std::size_t n = 1; n <= 60; ++n)
      want.push_back(yuv_to_rgba(flat(8, 6, static_cast<std::uint8_t>(n), 128, 128, true)));
    expect_frames(dir / "m", want);
  }
}

// The file of a picture is the one its RGBA pixels make; planes too small
// for their size are refused.
TEST(MovieConvert, EncodedPictureIsItsPixelsFile) {
  FramePngEncoder encoder;
  FramePngEncoder reference;
  std::mt19937 random(5);
  for (const bool ycgco : {false, true}) {
    YuvPicture p = flat(37, 9, 0, 0, 0, ycgco);
    for (Plane& plane : p.planes)
      for (auto& b : plane.bytes) b = static_cast<std::uint8_t>(random() % 64 + 96);
    const auto rgba = yuv_to_rgba(p);
    const auto want = reference.encode(37, 9, rgba).value();
    const auto png = encode_picture(p, encoder);
    ASSERT_TRUE(png.has_value()) << ycgco;
    EXPECT_TRUE(std::equal(png->begin(), png->end(), want.begin(), want.end())) << ycgco;
    p.planes[2].bytes.resize(3);
    EXPECT_EQ(encode_picture(p, encoder).error().to_string(), "plans trop petits");
  }
}

// Pictures whose colour flag changes after the first: `first` is the first
// picture's flag, the others carry the other one.
class FlagSource final : public FrameSource {
 public:
  explicit FlagSource(bool first) : first_(first) {}
  std::uint32_t rate() const override { return 30u << 24; }
  std::size_t count() const override { return 3; }
  core::Result<bool> next(YuvPicture& out) override {
    if (n_ == 3) return false;
    out = flat(2, 2, 100, 138, 118, n_++ == 0 ? first_ : !first_);
    return true;
  }

 private:
  bool first_;
  int n_ = 0;
};

TEST(MovieConvert, TheFirstPicturesColourModeServesTheWholeMovie) {
  // YCgCo: 100 − 10 − 10 = 80; BT.601: 1.164 × 84 − 1.596 × 10 = 81.8.
  for (const auto& [first, red] : {std::pair{true, 80}, std::pair{false, 82}}) {
    test::TempDir dir;
    FlagSource source(first);
    std::vector<std::size_t> progress;
    const auto stats = convert_movie(source, dir / "m", [&](std::size_t n) { progress.push_back(n); });
    ASSERT_TRUE(stats.has_value());
    EXPECT_EQ(stats->frames, 3u);
    EXPECT_EQ(stats->ycgco, first);
    for (const char* frame : {"frame_00001.png", "frame_00002.png", "frame_00003.png"})
      EXPECT_EQ(gfx::read_png(dir / "m" / frame)->rgba[0], red) << first << " " << frame;
    EXPECT_EQ(progress, (std::vector<std::size_t>{1, 2, 3}));
  }
}

}  // namespace
}  // namespace lumo::movie
