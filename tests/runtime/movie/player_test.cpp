/*
 * Checks the WAV decoder, the frame rate parser, the frame player and the movie list lookup on
 * files written into temporary folders. write_movie gives frame n the grey n, so the first byte of
 * the fake GPU's texture tells which frame is shown, and its list of updates tells how many
 * uploads that took. Time moves by the seconds handed to update, so no test waits on a real clock.
 * The fake GPU, and the mixer where there is sound, are declared before the player because the
 * player gives back its texture and its sink when destroyed.
 */
#include "runtime/movie/player.hpp"

#include <array>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/file.hpp"
#include "runtime/audio/mixer.hpp"
#include "runtime/gfx/capture.hpp"
#include "runtime/movie/convert.hpp"
#include "runtime/movie/wav.hpp"
#include "support/asset_tree.hpp"
#include "support/byte_writer.hpp"
#include "support/cfgbin_writer.hpp"
#include "support/fake_gpu.hpp"
#include "support/temp_dir.hpp"
#include "support/wav_writer.hpp"

namespace lumo::movie {
namespace {

namespace fs = std::filesystem;
using testing::FakeGpu;

using test::wav_file;

TEST(MovieWav, Decodes) {
  const auto mono8 = decode_wav(wav_file(8000, 1, 8, {128, 255, 0}));
  ASSERT_TRUE(mono8.has_value()) << mono8.error().message();
  EXPECT_EQ(mono8->rate, 8000u);
  // Eight-bit samples are unsigned around 128, so a byte becomes (byte - 128) * 256: 255 gives 127
  // * 256 = 32512 and 0 gives -32768. The single channel goes to both sides, hence six values from
  // three bytes.
  EXPECT_EQ(mono8->samples, (std::vector<std::int16_t>{0, 0, 32512, 32512, -32768, -32768}));
  const auto stereo16 = decode_wav(wav_file(48000, 2, 16, {0x01, 0x00, 0xFF, 0xFF, 0x34, 0x12}));
  ASSERT_TRUE(stereo16.has_value());
  EXPECT_EQ(stereo16->samples, (std::vector<std::int16_t>{1, -1}));  // the half frame is dropped

  // A data chunk longer than the file is cut at its end.
  auto cut = wav_file(8000, 1, 16, {0x10, 0x00, 0x20, 0x00});
  // The header still announces four bytes of data while two are left: one whole sample, 0x0010 =
  // 16, doubled for the two channels.
  cut.resize(cut.size() - 2);
  EXPECT_EQ(decode_wav(cut)->samples, (std::vector<std::int16_t>{16, 16}));
}

TEST(MovieWav, Refuses) {
  const struct {
    std::vector<std::uint8_t> file;
    const char* message;
  } cases[] = {
      {{'R', 'I', 'F', 'F'}, "WAV : en-tête RIFF WAVE absent"},
      {wav_file(8000, 3, 16, {}), "WAV : 3 canaux (1 ou 2 attendus)"},
      {wav_file(8000, 2, 24, {}), "WAV : 24 bits par échantillon (8 ou 16 attendus)"},
      {wav_file(0, 2, 16, {}), "WAV : fréquence nulle"},
      {wav_file(8000, 2, 32, {}, 3), "WAV : seul le PCM entier est lu"},
  };
  for (const auto& c : cases) {
    const auto pcm = decode_wav(c.file);
    // ASSERT and not EXPECT, since the next line reads error(), which a successful decode does not
    // have.
    ASSERT_FALSE(pcm.has_value()) << c.message;
    EXPECT_EQ(pcm.error().message(), c.message);
  }
}

TEST(MoviePlayer, FpsText) {
  const struct {
    const char* text;
    float fps;
  } cases[] = {{"30/1", 30.0f},         {"29.97", 29.97f},    {"  15/2\n", 7.5f}, {"mot", DEFAULT_FPS},
               {"a/0", DEFAULT_FPS},    {"1/0", DEFAULT_FPS}, {"0", DEFAULT_FPS}, {"-30", DEFAULT_FPS},
               {"inf", DEFAULT_FPS},    {"nan", DEFAULT_FPS}, {"", DEFAULT_FPS},  {"1e-300", DEFAULT_FPS},
               {"1/1e300", DEFAULT_FPS}};
  // Spaces around the text are accepted. A rate that is zero, negative, not finite or not a number
  // falls back to the default, and so do 1e-300 and 1/1e300, which are positive as doubles but
  // become 0 as floats.
  for (const auto& c : cases) EXPECT_FLOAT_EQ(parse_fps(c.text), c.fps) << c.text;
}

// A converted movie of `frames` 2×2 frames, frame n filled with grey n.
void write_movie(const fs::path& folder, std::size_t frames, const char* fps) {
  // Frames count from 0 and files from 1, so frame n lies in file n + 1. The grey is one byte:
  // past 256 frames the values would repeat and no longer tell frames apart. A failed ASSERT in
  // here leaves only this function, and the calling test goes on.
  for (std::size_t n = 0; n < frames; ++n) {
    gfx::Image image{2, 2, std::vector<std::uint8_t>(16, static_cast<std::uint8_t>(n))};
    ASSERT_TRUE(gfx::write_png(folder / frame_file_name(n + 1), image).has_value());
  }
  if (fps != nullptr) {
    ASSERT_TRUE(core::write_file(folder / "fps.txt", std::string_view(fps)).has_value());
  }
}

TEST(MoviePlayer, ShowsEachFrameOnceAndEnds) {
  test::TempDir dir;
  write_movie(dir / "m", 30, "15/1");
  FakeGpu gpu;
  const std::array<std::string_view, 1> names{"m"};
  auto player = FramePlayer::open(gpu, dir.path(), names).value();
  EXPECT_FLOAT_EQ(player->fps(), 15.0f);
  ASSERT_EQ(gpu.textures.size(), 1u);
  EXPECT_EQ(player->images().size(), 1u);

  // Two updates within frame 0 upload nothing (the texture was made from it);
  // 0.1 s later frame 1 is due.
  EXPECT_FALSE(player->update(gpu, 0.02f));
  EXPECT_FALSE(player->update(gpu, 0.02f));
  EXPECT_TRUE(gpu.updated.empty());
  EXPECT_FALSE(player->update(gpu, 0.06f));
  ASSERT_EQ(gpu.updated.size(), 1u);
  EXPECT_EQ(gpu.textures[0].rgba[0], 1);
  // Still at 0.10 s, and 0.10 * 15 = 1.5 is inside frame 1: a frame already on the texture is not
  // uploaded again.
  EXPECT_FALSE(player->update(gpu, 0.0f));
  EXPECT_EQ(gpu.updated.size(), 1u);

  // Frame 29 at 1.9333 s, the end at 2 s.
  EXPECT_FALSE(player->update(gpu, 1.85f));
  EXPECT_EQ(gpu.textures[0].rgba[0], 29);
  // At 1.95 s, 1.95 * 15 = 29.25. The jump from frame 1 to frame 29 costs one upload, as the
  // frames between are dropped and not caught up.
  EXPECT_EQ(gpu.updated.size(), 2u);
  EXPECT_TRUE(player->update(gpu, 0.05f));
  EXPECT_FLOAT_EQ(player->elapsed(), 2.0f);
  player.reset();
  EXPECT_EQ(gpu.released.size(), 1u);
}

TEST(MoviePlayer, SkipsBadFramesAndHugeTimes) {
  test::TempDir dir;
  write_movie(dir / "m", 4, nullptr);  // no fps.txt: 15 frames a second
  ASSERT_TRUE(core::write_file(dir / "m" / frame_file_name(2), std::string_view("not a png")).has_value());
  // This one decodes, but its 3 × 1 pixels do not match the 2 × 2 texture made from the first
  // frame.
  ASSERT_TRUE(
      gfx::write_png(dir / "m" / frame_file_name(3), gfx::Image{3, 1, std::vector<std::uint8_t>(12, 9)}).has_value());
  FakeGpu gpu;
  const std::array<std::string_view, 1> names{"m"};
  auto player = FramePlayer::open(gpu, dir.path(), names).value();
  EXPECT_FLOAT_EQ(player->fps(), DEFAULT_FPS);
  EXPECT_FALSE(player->update(gpu, 1.0f / 15));  // frame 1 is no PNG
  EXPECT_FALSE(player->update(gpu, 1.0f / 15));  // frame 2 has another size
  EXPECT_TRUE(gpu.updated.empty());
  // Three steps of 1/15 s reach frame 3, in file 4. A bad frame keeps its time slot while the
  // picture before it stays on the texture.
  EXPECT_FALSE(player->update(gpu, 1.0f / 15));
  EXPECT_EQ(gpu.textures[0].rgba[0], 3);
  // The time itself fits in a float, whose largest value is about 3.4e38, but 15 times as much
  // does not, nor would it fit an integer frame number. The end has to be found all the same.
  EXPECT_TRUE(player->update(gpu, 3.0e38f));  // a clock far beyond the end
  // The movie is already over, and a time that is not a number must not bring it back.
  EXPECT_TRUE(player->update(gpu, std::nanf("")));
}

// A frame file larger than any movie picture's PNG can be is refused before
// it is read: as the first frame it stops the movie with the reason, later
// it is skipped like any frame that does not decode.
TEST(MoviePlayer, AFrameFileLargerThanAMoviePictureIsNotRead) {
  test::TempDir dir;
  write_movie(dir / "first", 2, nullptr);
  write_movie(dir / "later", 3, nullptr);
  const auto huge = gfx::png_file_limit(2048ull * 2048ull) + 1;
  // Sparse: they cost no disk.
  fs::resize_file(dir / "first" / frame_file_name(1), huge);
  fs::resize_file(dir / "later" / frame_file_name(2), huge);
  FakeGpu gpu;
  const std::array<std::string_view, 1> first{"first"};
  const auto refused = FramePlayer::open(gpu, dir.path(), first);
  ASSERT_FALSE(refused);
  EXPECT_NE(core::error_report(refused.error()).find("fichier trop grand"), std::string::npos)
      << core::error_report(refused.error());
  const std::array<std::string_view, 1> later{"later"};
  auto player = FramePlayer::open(gpu, dir.path(), later).value();
  EXPECT_FALSE(player->update(gpu, 1.0f / 15));
  EXPECT_TRUE(gpu.updated.empty()) << "the huge frame is skipped";
}

TEST(MoviePlayer, RefusesWhatWasNeverConverted) {
  test::TempDir dir;
  fs::create_directories(dir / "empty");
  ASSERT_TRUE(core::write_file(dir / "bad" / "frame_00001.png", std::string_view("x")).has_value());
  FakeGpu gpu;
  // In turn: no folder, a folder without frames, a first frame that does not decode, and two names
  // that are not one plain folder under the movies. The report carries the same advice for each.
  for (const std::string_view name : {"missing", "empty", "bad", "..", "a/b"}) {
    const std::array<std::string_view, 1> names{name};
    const auto player = FramePlayer::open(gpu, dir.path(), names);
    ASSERT_FALSE(player.has_value()) << name;
    EXPECT_TRUE(core::error_report(player.error()).find(not_converted(name)) != std::string::npos) << name;
  }
  EXPECT_EQ(not_converted("op"),
            "Cinématique « op » non convertie.\nLancer : lumo-runtime convert-movies\n(ou réimporter la ROM depuis le "
            "lanceur)");
}

TEST(MoviePlayer, OpensTheStoresMovies) {
  // The movies lie two levels above the assets root, where the conversion puts them.
  test::TempDir dir;
  test::write_assets(dir / "build" / "extracted" / "assets", test::AssetMode::Folder, {{"data/a.bin", {1}}});
  fs::create_directories(dir / "build" / "movies" / "op");
  write_movie(dir / "build" / "movies" / "op", 1, "30/1");
  const Assets assets = Assets::create(dir / "build" / "extracted" / "assets").value();
  FakeGpu gpu;
  const std::array<std::string_view, 1> names{"op"};
  const auto player = open_movie(gpu, assets, names);
  ASSERT_TRUE(player.has_value()) << core::error_report(player.error());
  EXPECT_EQ((*player)->images().size(), 1u);
}

TEST(MoviePlayer, NoMovieEndsAfterFiveSeconds) {
  test::TempDir dir;
  FakeGpu gpu;
  // An empty list of names is no error. The wait is over past five seconds and not at them: 5.0 s
  // still runs and 5.01 s ends, whereas the 2 s movie above is over at 2.0 s.
  auto player = FramePlayer::open(gpu, dir.path(), {}).value();
  EXPECT_FALSE(player->update(gpu, 5.0f));
  EXPECT_TRUE(player->update(gpu, 0.01f));
}

TEST(MoviePlayer, PlaysItsSoundThroughTheMixer) {
  test::TempDir dir;
  write_movie(dir / "loud", 2, "30/1");
  write_movie(dir / "quiet", 2, "30/1");
  std::vector<std::uint8_t> data;
  // 0x4000 is 16384, and 16384 / 32768 = 0.5. The 4800 frames last 0.1 s at 48000 a second, far
  // more than the 256 values pulled below.
  for (int i = 0; i < 4800; ++i) data.insert(data.end(), {0x00, 0x40, 0x00, 0x40});  // 0.5 on both channels
  ASSERT_TRUE(core::write_file(dir / "loud" / "audio.wav", wav_file(48000, 2, 16, data)).has_value());
  audio::Mixer mixer(48000);
  FakeGpu gpu;
  {
    const std::array<std::string_view, 2> names{"loud", "quiet"};
    auto player = FramePlayer::open(gpu, dir.path(), names, MovieSound{&mixer, 5}).value();
    EXPECT_EQ(mixer.sinks(), 1u);  // "quiet" has no audio.wav
    std::vector<float> out(256);
    mixer.pull(out);
    EXPECT_NEAR(out[100], 0.25f, 1e-3f);  // 0.5 at volume 5 / 10
    EXPECT_EQ(player->images().size(), 2u);
  }
  // The block above has destroyed the player, which must take its sink along, or the mixer would
  // go on pulling from a movie that is gone.
  EXPECT_EQ(mixer.sinks(), 0u);
}

TEST(MoviePlayer, MovieMusic) {
  test::TempDir dir;
  test::CfgBinWriter w;
  using test::raw_int;
  // The first value is the movie and the sixth its track. Movie 3 has three rows: the lookup
  // passes over track 200 and the row of kind 101 and goes on to 155. Stopping at the first row
  // would give nothing, and ignoring the kind would give 154.
  w.entry(100, {raw_int(3), raw_int(0), raw_int(0), raw_int(0), raw_int(0), raw_int(200)});  // track out of range
  w.entry(101, {raw_int(3), raw_int(0), raw_int(0), raw_int(0), raw_int(0), raw_int(154)});  // another kind
  w.entry(100, {raw_int(3), raw_int(0), raw_int(0), raw_int(0), raw_int(0), raw_int(155)});
  w.entry(100, {raw_int(4), raw_int(0), raw_int(0), raw_int(0), raw_int(156)});  // five values
  w.entry(100, {raw_int(5), raw_int(0), raw_int(0), raw_int(0), raw_int(0), raw_int(156)});
  test::write_assets(dir / "assets", test::AssetMode::Folder, {{"data/movie/movielist.bin", w.build()}});
  const Assets assets = Assets::create(dir / "assets").value();
  EXPECT_EQ(movie_music(assets, 3), 155u);
  EXPECT_EQ(movie_music(assets, 4), std::nullopt);
  EXPECT_EQ(movie_music(assets, 5), 156u);
  EXPECT_EQ(movie_music(assets, 6), std::nullopt);

  test::TempDir none;
  // A list that cannot be parsed answers like a movie that is not listed, with no track and no
  // error.
  test::write_assets(none / "assets", test::AssetMode::Folder, {{"data/movie/movielist.bin", {1, 2, 3}}});
  EXPECT_EQ(movie_music(Assets::create(none / "assets").value(), 3), std::nullopt);
}

}  // namespace
}  // namespace lumo::movie
