// The sample cartridge's opening movie, extracted, converted and played.
#include <gtest/gtest.h>

#include "extract/extract.hpp"
#include "runtime/movie/convert.hpp"
#include "runtime/movie/player.hpp"
#include "runtime/session/game_session.hpp"
#include "support/fake_gpu.hpp"
#include "support/recording_reporter.hpp"
#include "support/sample_rom.hpp"
#include "support/temp_dir.hpp"

namespace lumo::movie {
namespace {

TEST(SampleMovies, TheOpeningConvertsAndPlays) {
  test::TempDir dir;
  test::RecordingReporter report;
  // The conversion puts its movies two levels above the assets root, here in build, so the nested
  // folders keep them inside the temporary one.
  ASSERT_TRUE(extract::extract_rom(test::sample_rom_with_tables(), dir / "build" / "extracted",
                                   {.unpack = true, .pack = false, .raw_fs = false}, report));
  const Assets assets = Assets::create(dir / "build" / "extracted" / "assets").value();
  test::RecordingReporter converted;
  // This has to come before open_movie, which reads the converted frames and converts nothing
  // itself.
  ASSERT_TRUE(convert_movies(assets, true, converted).has_value());
  ASSERT_EQ(converted.lines.size(), 3u);
  EXPECT_EQ(converted.lines[0], "[1/2] morvek_OP_A : 3 images, 30/1 images/s, BT.601");

  testing::FakeGpu gpu;
  auto player = open_movie(gpu, assets, session::OPENING_PARTS);
  ASSERT_TRUE(player.has_value()) << core::error_report(player.error());
  EXPECT_EQ((*player)->images().size(), 2u);
  EXPECT_FALSE((*player)->update(gpu, 0.05f));
  // Both parts run on one clock: 0.05 + 0.06 = 0.11 s is past their end at 3 / 30 = 0.1 s.
  EXPECT_TRUE((*player)->update(gpu, 0.06f));  // three frames at 30 a second
  EXPECT_EQ(movie_music(assets, session::OPENING_MOVIE), 154u);
}

}  // namespace
}  // namespace lumo::movie
