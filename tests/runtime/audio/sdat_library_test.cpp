#include <gtest/gtest.h>

#include "runtime/assets.hpp"
#include "runtime/audio/audio.hpp"
#include "runtime/audio/streams.hpp"
#include "support/asset_tree.hpp"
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
  pcm.blocks = {{std::vector<std::uint8_t>(64, 0x40)}};
  const auto stream = w.add_file(pcm.build());
  w.sequences = {{SdatWriter::Sequence{seq, 0}, "SEQ"}};
  w.banks = {{SdatWriter::Bank{bank}, "BANK"}};
  w.streams = {{SdatWriter::Stream{stream, 127}, "S0"}, {SdatWriter::Stream{stream, 90}, "S1"}};
  return w.build();
}

SdatLibrary library() {
  auto sdat = formats::Sdat::parse(music_bank());
  EXPECT_TRUE(sdat) << sdat.error().message();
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
  const float v = 90.0f / 127.0f;
  EXPECT_NEAR(out[0], 0.5f * v * v * 0.5f, 1e-4f);
}

TEST(SdatLibrary, UnplayableSoundsAreErrorsAndAbsentBanksSilent) {
  const SdatLibrary lib = library();
  auto missing = lib.music(7, command_cell(), 48000);  // neither a sequence nor a stream
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().to_string().rfind("audio : Sequence(7) injouable (", 0), 0u) << missing.error().to_string();
  auto absent = lib.effect(1, formats::SoundRef::sequence(0), command_cell(), 48000);
  ASSERT_TRUE(absent);
  EXPECT_EQ(*absent, nullptr);
}

TEST(SdatLibrary, UnreadableBanksAreReportedOnce) {
  test::TempDir dir;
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

}  // namespace
}  // namespace lumo::audio
