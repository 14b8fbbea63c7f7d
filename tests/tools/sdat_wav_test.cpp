// sdat-wav run as a process on an archive made in code.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <sys/wait.h>

#include "core/file.hpp"
#include "formats/seq_player.hpp"
#include "support/sound_writers.hpp"
#include "support/temp_dir.hpp"

namespace lumo {
namespace {

// One sequence holding C4 on a square-wave instrument whose base key is C4.
test::Blob square_archive() {
  formats::sbnk::NoteDef square;
  square.kind = 2;
  square.wave = 3;  // duty 3: a 50 % wave
  square.key = 60;
  square.attack = 127;
  square.decay = 127;
  square.sustain = 127;
  square.release = 127;
  square.pan = 64;
  test::SdatWriter w;
  const auto seq = w.add_file(test::sseq_file(test::SeqAssembler().note(60, 127, 0).end().build()));
  const auto bank = w.add_file(test::SbnkWriter().single(square).build());
  w.sequences = {{test::SdatWriter::Sequence{seq, 0, 127, 64, 32}, "SEQ_SQUARE"}};
  w.banks = {{test::SdatWriter::Bank{bank, {0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF}}, "BANK"}};
  return w.build();
}

TEST(SdatWav, RendersASquareInstrumentAtItsPitch) {
  test::TempDir dir;
  ASSERT_TRUE(core::write_file(dir / "sound.sdat", square_archive()));
  const auto cmd = fmt::format("cd '{}' && '{}' sound.sdat 0 out.wav 2 >stdout.txt 2>stderr.txt", dir.path().string(),
                               SDAT_WAV_PROGRAM);
  const int raw = std::system(cmd.c_str());
  ASSERT_TRUE(WIFEXITED(raw) && WEXITSTATUS(raw) == 0);
  const auto wav = core::read_file(dir / "out.wav").value();
  ASSERT_EQ(wav.size(), 44 + 2 * 4 * std::size_t{formats::OUTPUT_RATE});

  // Rising edges of the left channel over the first second.
  std::vector<std::size_t> edges;
  std::int16_t before = 0;
  for (std::size_t k = 0; k < formats::OUTPUT_RATE; ++k) {
    const auto left = static_cast<std::int16_t>(wav[44 + 4 * k] | wav[44 + 4 * k + 1] << 8);
    if (k > 0 && before <= 0 && left > 0) edges.push_back(k);
    before = left;
  }
  ASSERT_GE(edges.size(), 2u);
  const double hz =
      static_cast<double>(edges.size() - 1) * formats::OUTPUT_RATE / static_cast<double>(edges.back() - edges.front());
  EXPECT_NEAR(1200 * std::log2(hz / 261.6256), 0.0, 1.0) << hz << " Hz";
}

}  // namespace
}  // namespace lumo
