/*
 * Builds sound archives in memory, opens them as a SdatLibrary and checks what the library hands
 * back for a track or an effect. The early tests wrap one small hand-made archive directly, while
 * the later ones write archives into a temporary asset folder and go through SdatLibrary::load.
 * Results are judged by the kind of source returned, by error text and captured stderr, and by
 * rendering samples and measuring their level and length.
 */
#include <gtest/gtest.h>

#include "runtime/assets.hpp"
#include "runtime/audio/audio.hpp"
#include "runtime/audio/streams.hpp"
#include "support/asset_tree.hpp"
#include "support/sample_sound.hpp"
#include "support/sound_writers.hpp"
#include "support/temp_dir.hpp"

namespace lumo::audio {
namespace {

using test::SdatWriter;

// Music bank: sequence 0; stream 1 (volume 90) and stream 0 both present, and
// a sequence 0 record, so track 0 plays the sequence and track 1 the stream.
std::vector<std::uint8_t> music_bank() {
  SdatWriter w;
  const auto seq = w.add_file(test::sseq_file(test::SeqAssembler().note(60, 100, 48).end().build()));
  const auto bank = w.add_file(test::SbnkWriter().empty().build());
  test::StrmWriter pcm;
  pcm.coding = 0;  // 8-bit: 0x40 reads as 0x4000
  pcm.rate = 24000;
  // One channel at a constant level, so interpolating from 24000 to 48000 leaves the value
  // unchanged and the level test can expect an exact figure.
  pcm.blocks = {{std::vector<std::uint8_t>(64, 0x40)}};
  const auto stream = w.add_file(pcm.build());
  w.sequences = {{SdatWriter::Sequence{seq, 0}, "SEQ"}};
  w.banks = {{SdatWriter::Bank{bank}, "BANK"}};
  // Both records point at the same file and differ only in volume, so the rendered level shows
  // which record was used.
  w.streams = {{SdatWriter::Stream{stream, 127}, "S0"}, {SdatWriter::Stream{stream, 90}, "S1"}};
  return w.build();
}

SdatLibrary library() {
  auto sdat = formats::Sdat::parse(music_bank());
  // EXPECT rather than ASSERT, because ASSERT returns void and cannot be used in a function that
  // returns a value.
  EXPECT_TRUE(sdat) << sdat.error().message();
  // Only the music slot is filled; the test of absent banks relies on both effect slots being
  // empty.
  return SdatLibrary({std::move(*sdat), std::nullopt, std::nullopt});
}

TEST(SdatLibrary, SequenceWhenThereIsOneElseTheStreamAtItsVolume) {
  const SdatLibrary lib = library();
  auto seq = lib.music(0, command_cell(), 48000);
  ASSERT_TRUE(seq) << seq.error().to_string();
  EXPECT_NE(dynamic_cast<Stream*>(seq->get()), nullptr);

  auto stream = lib.music(1, command_cell(), 48000);
  ASSERT_TRUE(stream) << stream.error().to_string();
  ASSERT_NE(dynamic_cast<PcmStream*>(stream->get()), nullptr);
  std::array<float, 8> out{};
  ASSERT_EQ((*stream)->render(out), 4u);
  // The volume acts squared: 90 / 127 is about 0.709, its square about 0.502, so the expected
  // sample is about 0.126, against 0.25 at volume 127.
  const float v = 90.0f / 127.0f;
  EXPECT_NEAR(out[0], 0.5f * v * v * 0.5f, 1e-4f);
}

TEST(SdatLibrary, UnplayableSoundsAreErrorsAndAbsentBanksSilent) {
  const SdatLibrary lib = library();
  auto missing = lib.music(7, command_cell(), 48000);  // neither a sequence nor a stream
  ASSERT_FALSE(missing);
  // rfind with position 0 is a prefix test; the reason inside the parentheses is left open.
  EXPECT_EQ(missing.error().to_string().rfind("audio : Sequence(7) injouable (", 0), 0u) << missing.error().to_string();
  auto absent = lib.effect(1, formats::SoundRef::sequence(0), command_cell(), 48000);
  ASSERT_TRUE(absent);
  // An absent bank is a success holding a null source, so a caller has to test the pointer as well
  // as the result.
  EXPECT_EQ(*absent, nullptr);
}

TEST(SdatLibrary, UnreadableBanksAreReportedOnce) {
  test::TempDir dir;
  // Two ways to be unreadable: se_norm.sdat is not written at all, and se_btl.sdat is three bytes
  // that are no archive.
  test::write_assets(dir / "assets", test::AssetMode::Folder,
                     {{"data/sound/bgm.sdat", music_bank()}, {"data/sound/se_btl.sdat", {1, 2, 3}}});
  auto assets = Assets::open_root(dir / "assets", dir / "mods");
  ASSERT_TRUE(assets);
  ::testing::internal::CaptureStderr();
  const SdatLibrary lib = SdatLibrary::load(*assets);
  const std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("audio : data/sound/se_norm.sdat illisible ("), std::string::npos) << err;
  EXPECT_NE(err.find("audio : data/sound/se_btl.sdat illisible ("), std::string::npos) << err;
  EXPECT_EQ(err.find("bgm"), std::string::npos) << err;
  auto music = lib.music(0, command_cell(), 48000);
  ASSERT_TRUE(music);
  EXPECT_NE(*music, nullptr);
}

// The sample cartridge's three archives, read the way the game reads them:
// every tune, the movie's stream and the effects the game asks for sound at
// once; the music loops and the jingles and effects end.
TEST(SdatLibrary, TheSampleArchivesPlayWhatTheGameAsksFor) {
  test::TempDir dir;
  const auto files = test::sample_sound_files();
  test::write_assets(dir / "assets", test::AssetMode::Folder, files);
  auto assets = Assets::open_root(dir / "assets", dir / "mods");
  ASSERT_TRUE(assets);
  ::testing::internal::CaptureStderr();
  const SdatLibrary lib = SdatLibrary::load(*assets);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
  constexpr std::uint32_t kRate = 32728;
  struct Case {
    const char* what;
    std::uint32_t bank;  // 0 music, else the effects' bank
    formats::SoundRef sound;
    float ends_within;  // seconds; 0 for music that loops
  };
  std::vector<Case> cases;
  for (const test::SampleTune& t : test::SAMPLE_TUNES)
    cases.push_back({t.tune.data(), 0, formats::SoundRef::sequence(t.sequence), t.loops ? 0.0F : 8.0F});
  const Case effects[] = {
      {"the movie's stream", 0, formats::SoundRef::sequence(test::SAMPLE_MOVIE_STREAM), 4.0F},
      {"another map's music", 0, formats::SoundRef::sequence(30), 0.0F},
      {"menu confirm", 1, formats::SoundRef::archived(100, 1), 1.0F},
      {"a chest", 1, formats::SoundRef::archived(100, 13), 1.5F},
      {"a door", 1, formats::SoundRef::archived(100, 205), 1.5F},
      {"an index no effect names", 1, formats::SoundRef::archived(100, 77), 1.0F},
      {"the end of the creation", 1, formats::SoundRef::archived(111, 1), 1.5F},
      {"the zoom", 1, formats::SoundRef::archived(178, 2), 1.5F},
      {"a blow that hits", 2, formats::SoundRef::archived(101, 31), 1.5F},
      {"a foe falls", 2, formats::SoundRef::archived(101, 50), 2.0F},
  };
  cases.insert(cases.end(), std::begin(effects), std::end(effects));
  for (const Case& c : cases) {
    // Null for an archived reference. Only bank 0 dereferences it, so each bank 0 case in the
    // table must hold a sequence.
    const auto* n = std::get_if<formats::SoundRef::Sequence>(&c.sound.target);
    auto source =
        c.bank == 0 ? lib.music(n->number, command_cell(), kRate) : lib.effect(c.bank, c.sound, command_cell(), kRate);
    ASSERT_TRUE(source) << c.what << ": " << source.error().to_string();
    ASSERT_NE(*source, nullptr) << c.what;
    std::vector<float> block(4096);
    float peak = 0;
    double seconds = 0;
    bool ended = false;
    // Looping music never gives a short block, so the 20 second cap ends its loop: 2048 frames a
    // block at 32728 Hz makes 320 blocks.
    while (!ended && seconds < 20.0) {
      const std::size_t got = (*source)->render(block);  // frames of two values
      for (std::size_t k = 0; k < 2 * got; ++k) peak = std::max(peak, std::abs(block[k]));
      // A short block marks the end. A sound that stops exactly on a block boundary is caught by
      // the next render, which gives 0 frames and adds no time.
      ended = got < block.size() / 2;
      seconds += static_cast<double>(got) / kRate;
    }
    EXPECT_GT(peak, 0.02F) << c.what << " is silent";
    EXPECT_LE(peak, 1.0F) << c.what;
    if (c.ends_within == 0.0F) {
      EXPECT_FALSE(ended) << c.what << " stopped after " << seconds << " s";
    } else {
      EXPECT_TRUE(ended && seconds <= c.ends_within) << c.what << " lasts " << seconds << " s";
    }
  }
}

}  // namespace
}  // namespace lumo::audio
