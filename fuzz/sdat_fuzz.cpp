// An SDAT archive parses or fails cleanly, and so does every record it lists:
// files, streams, banks, waves, sequence archives and sequences.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "formats/sdat.hpp"
#include "fuzz/support/seeds.hpp"
#include "support/sound_writers.hpp"

namespace {

using lumo::formats::Sdat;
using lumo::formats::SoundRef;

// Enough of each list to reach every kind of record without letting one
// archive of many entries run for long.
constexpr std::size_t MOST = 64;

// Files go in first, because `add_file` returns the number by which the lists further down refer
// to each file. One small file of each kind lets a mutated input reach every loop of the target.
std::vector<std::uint8_t> seed_archive() {
  using lumo::test::SdatWriter;
  SdatWriter w;
  lumo::formats::sbnk::NoteDef wave;
  wave.kind = 1;
  lumo::formats::sbnk::NoteDef square;
  square.kind = 2;
  const auto seq = w.add_file(lumo::test::sseq_file(lumo::test::SeqAssembler().note(60, 100, 48).end().build()));
  const auto sar = w.add_file(lumo::test::ssar_file({{0, 0, 100}}, lumo::test::SeqAssembler().rest(1).end().build()));
  const auto bnk = w.add_file(lumo::test::SbnkWriter().single(wave).drums(60, 61, {wave, square}).build());
  const auto war = w.add_file(lumo::test::swar_file(
      {lumo::test::SwavDesc::whole(0, {1, 2, 3, 4}, 1), lumo::test::SwavDesc::whole(2, {0, 0, 0, 0, 0x17})}));
  lumo::test::StrmWriter strm;
  strm.coding = 2;
  strm.blocks = {{lumo::test::adpcm_block(0, 0, {1, 2, 3, 4})}};
  const auto stm = w.add_file(strm.build());
  w.sequences = {{SdatWriter::Sequence{seq, 0}, "SEQ"}};
  w.sequence_archives = {{sar, "SE", {"se"}}};
  w.banks = {{SdatWriter::Bank{bnk, {0, 0xFFFF, 0xFFFF, 0xFFFF}}, "BANK"}};
  w.wave_archives = {{war, "WAVE"}};
  w.streams = {{SdatWriter::Stream{stm}, "STRM"}};
  return w.build();
}

}  // namespace

LUMO_FUZZ_SEEDS([] { return std::vector<std::vector<std::uint8_t>>{seed_archive()}; })

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  auto parsed = Sdat::parse(std::vector<std::uint8_t>(data, data + size));
  if (!parsed) return 0;
  const Sdat& sdat = *parsed;
  // The bound is the shorter of the list and MOST: of 200 entries only 0 to 63 are read, and an
  // empty list is skipped.
  for (std::uint32_t f = 0; f < std::min(sdat.fat.size(), MOST); ++f) {
    // An entry may fail to yield its file; only a file that is returned must have exactly the size
    // its table entry gives.
    if (const auto file = sdat.file(f); file && file->size() != sdat.fat[f].size) std::abort();
  }
  for (std::uint32_t n = 0; n < std::min(sdat.streams.size(), MOST); ++n) {
    // Samples come as left and right pairs, even for a stream of one channel, so an odd count
    // means half a pair.
    if (const auto strm = sdat.stream(n); strm && strm->samples().size() % 2 != 0) std::abort();
  }
  for (std::uint32_t n = 0; n < std::min(sdat.banks.size(), MOST); ++n) (void)sdat.bank(n);
  for (std::uint16_t a = 0; a < std::min<std::size_t>(sdat.wave_archives.size(), MOST); ++a) {
    // The index runs to 63 whatever the archive holds, so numbers past its last wave are tried too
    // and must come back as a failure. At most 64 * 64 = 4096 lookups are made.
    for (std::uint16_t w = 0; w < MOST; ++w) {
      const auto wave = sdat.wave(a, w);
      // The wave and its optional loop start are tested before either is read. A start equal to
      // the sample count already aborts, as does any start in a wave without samples.
      if (wave && (*wave)->loop_start && *(*wave)->loop_start >= (*wave)->samples.size()) std::abort();
    }
  }
  for (std::uint32_t n = 0; n < std::min(sdat.sequences.size(), MOST); ++n) (void)sdat.sequence(SoundRef::sequence(n));
  for (std::uint32_t a = 0; a < std::min(sdat.sequence_archives.size(), MOST); ++a) {
    const auto records = sdat.sequence_archive(a);
    // An archive whose records cannot be read is passed over, and the later ones are still tried.
    if (!records) continue;
    for (std::uint32_t i = 0; i < std::min(records->size(), MOST); ++i) {
      (void)sdat.sequence(SoundRef::archived(a, i));
    }
  }
  return 0;
}
