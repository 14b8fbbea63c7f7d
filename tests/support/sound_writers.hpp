// Writers of the sound formats' fixtures: SDAT archives (INFO, FAT, optional
// SYMB), SSEQ and SSAR sequences, SBNK banks, SWAR wave archives with SWAV
// waves, STRM streams, and a small assembler of sequence byte code.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "formats/sbnk.hpp"
#include "formats/seq_player.hpp"

namespace lumo::test {

using Blob = std::vector<std::uint8_t>;
using OptName = std::optional<std::string>;

// An SDAT archive. Records of every kind are optional (an absent one keeps its
// number with an INFO offset of 0); names go into a SYMB block unless `symb` is
// false.
struct SdatWriter {
  struct Sequence {
    std::uint16_t file = 0;
    std::uint16_t bank = 0;
    std::uint8_t volume = 127;
    std::uint8_t channel_priority = 64;
    std::uint8_t player_priority = 32;
  };
  struct Bank {
    std::uint16_t file = 0;
    std::array<std::uint16_t, 4> wave_archives{0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF};
  };
  struct Stream {
    std::uint16_t file = 0;
    std::uint8_t volume = 127;
    std::uint8_t priority = 64;
    std::uint8_t player = 0;
  };
  template <typename R>
  struct Entry {
    std::optional<R> record;
    OptName name;
  };
  struct ArchiveEntry {
    std::optional<std::uint16_t> file;
    OptName name;
    std::vector<OptName> sequence_names;
  };

  std::vector<Entry<Sequence>> sequences;
  std::vector<ArchiveEntry> sequence_archives;
  std::vector<Entry<Bank>> banks;
  std::vector<Entry<std::uint16_t>> wave_archives;  // the file number
  std::vector<Entry<Stream>> streams;
  std::vector<Blob> files;
  bool symb = true;

  // Adds a file and gives its number.
  std::uint16_t add_file(Blob bytes);
  Blob build() const;
};

// The byte code of one SSEQ file, starting at D = 28.
Blob sseq_file(const Blob& code);

// An SSAR file: its records (offsets relative to D) then the shared byte code.
struct SsarRecord {
  std::uint32_t offset = 0;
  std::uint16_t bank = 0;
  std::uint8_t volume = 127;
  std::uint8_t channel_priority = 64;
  std::uint8_t player_priority = 32;
  std::uint8_t player = 0;
};
Blob ssar_file(const std::vector<SsarRecord>& records, const Blob& code);
// D of an SSAR file with `count` records.
constexpr std::uint32_t ssar_base(std::size_t count) { return static_cast<std::uint32_t>(32 + 12 * count); }

// An SBNK bank. A note's kind is written as given.
struct SbnkWriter {
  SbnkWriter& empty(std::uint8_t type = 0);
  SbnkWriter& single(const formats::sbnk::NoteDef& note);
  SbnkWriter& drums(std::uint8_t low, std::uint8_t high, const std::vector<formats::sbnk::NoteDef>& notes);
  SbnkWriter& split(std::array<std::uint8_t, 8> regions, const std::vector<formats::sbnk::NoteDef>& notes);
  Blob build() const;

 private:
  struct Record {
    std::uint8_t type;
    Blob data;
  };
  std::vector<Record> records_;
};

// One SWAV wave; the loop fields count 4-byte words.
struct SwavDesc {
  std::uint8_t format = 0;
  std::uint8_t loop = 0;
  std::uint16_t rate = 32728;
  std::uint16_t timer = 0;
  std::uint16_t loop_start = 0;
  std::uint32_t loop_length = 0;
  Blob data;
  // loop_start + loop_length words of `data`.
  static SwavDesc whole(std::uint8_t format, Blob data, std::uint8_t loop = 0, std::uint16_t loop_start = 0);
};
// A SWAR archive of the waves, headers at the offsets listed from 60.
Blob swar_file(const std::vector<SwavDesc>& waves);
// Where wave w's header lies in swar_file's output.
std::uint32_t swar_wave_offset(const Blob& swar, std::size_t w);

// An ADPCM block: header (predictor, step index, one zero byte), then the codes
// packed two per byte, low nibble first (an odd count is padded with code 0).
Blob adpcm_block(std::int16_t predictor, std::uint8_t index, const std::vector<std::uint8_t>& codes);

// A STRM stream. blocks[c][b] is block b of channel c; the block size is that
// of block 0 and the last-block size that of the last block unless given.
struct StrmWriter {
  static constexpr std::uint32_t HEAD = 0x10;  // offset of the HEAD block
  std::uint8_t coding = 0;
  std::uint8_t loop = 0;
  std::uint16_t rate = 32728;
  std::uint32_t loop_start = 0;
  std::optional<std::uint32_t> total;  // default: the samples the blocks hold
  std::vector<std::vector<Blob>> blocks;
  std::optional<std::uint32_t> block_size;
  std::optional<std::uint32_t> last_size;
  Blob build() const;
};

// Assembles sequence byte code; labels name positions relative to D.
class SeqAssembler {
 public:
  SeqAssembler& op(std::uint8_t byte);
  SeqAssembler& u8(std::uint8_t v) { return op(v); }
  SeqAssembler& i16(std::int16_t v);
  SeqAssembler& u24(std::uint32_t v);
  SeqAssembler& var(std::uint32_t v);  // variable-length, 1 to 4 bytes
  SeqAssembler& label(const std::string& name);
  // A u24 offset to a label, placed before or after this point.
  SeqAssembler& offset(const std::string& name);

  SeqAssembler& note(std::uint8_t key, std::uint8_t velocity, std::uint32_t duration);
  SeqAssembler& rest(std::uint32_t ticks) { return op(0x80).var(ticks); }
  SeqAssembler& program(std::uint32_t number) { return op(0x81).var(number); }
  SeqAssembler& open_track(std::uint8_t track, const std::string& target) { return op(0x93).u8(track).offset(target); }
  SeqAssembler& jump(const std::string& target) { return op(0x94).offset(target); }
  SeqAssembler& call(const std::string& target) { return op(0x95).offset(target); }
  SeqAssembler& random() { return op(0xA0); }
  SeqAssembler& variable() { return op(0xA1); }
  SeqAssembler& when() { return op(0xA2); }
  SeqAssembler& var_op(std::uint8_t command, std::uint8_t variable, std::int16_t operand) {
    return op(command).u8(variable).i16(operand);
  }
  SeqAssembler& set(std::uint8_t command, std::uint8_t value) { return op(command).u8(value); }
  SeqAssembler& loop_start(std::uint8_t count) { return op(0xD4).u8(count); }
  SeqAssembler& loop_end() { return op(0xFC); }
  SeqAssembler& ret() { return op(0xFD); }
  SeqAssembler& end() { return op(0xFF); }

  std::size_t size() const { return code_.size(); }
  // The code with every offset filled in; an unknown label is a fixture error.
  Blob build() const;

 private:
  Blob code_;
  std::map<std::string, std::size_t> labels_;
  std::vector<std::pair<std::size_t, std::string>> fixups_;
};

// A bank and its waves for the player: program 0 a looping PCM16 wave, 1 a
// short wave that does not loop, 2 a square wave, 3 noise, 4 drums over keys
// 36 to 47, 5 a key split of the wave, square and noise.
struct PlayerKit {
  std::vector<formats::sbnk::Instrument> instruments;
  formats::WaveMap waves;
};
PlayerKit player_kit();

// A busy score for the kit: slot 0 opens the 15 other tracks, and each plays an
// endless loop of overlapping notes on its own program, pan and modulation
// (with sweeps, portamento, ties and random durations on some), so that all
// 16 voices sound and steal from each other. The code starts at 0.
Blob busy_sequence();

}  // namespace lumo::test
