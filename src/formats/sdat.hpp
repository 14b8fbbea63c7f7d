// SDAT sound archives: sequences, sequence archives, instrument banks, wave
// archives and streams behind a table of contents (INFO), a file table (FAT)
// and optional names (SYMB). Offsets are absolute unless said otherwise.
//
// | Offset | Width | Meaning                       |
// |--------|-------|-------------------------------|
// | 0      | 4     | "SDAT"                        |
// | 16     | u32   | SYMB offset (0: no names)     |
// | 20     | u32   | SYMB size (0: no names)       |
// | 24     | u32   | INFO offset                   |
// | 32     | u32   | FAT offset                    |
//
// INFO at I: "INFO", then at I + 8 + 4·k the offset (from I) of the record table
// of kind k (0 sequences, 1 sequence archives, 2 banks, 3 wave archives, 7
// streams). A table: u32 count, then count u32 record offsets from I (0: no
// record with that number). Records:
// - sequence: u16 file at 0, u16 bank at 4, u8 volume, channel priority and
//   player priority at 6, 7, 8;
// - sequence archive and wave archive: u16 file at 0;
// - bank: u16 file at 0, four u16 wave-archive numbers at 4 (0xFFFF: none);
// - stream: u16 file at 0, u8 volume, priority and player at 4, 5, 6.
//
// FAT at F: "FAT ", u32 row count at F + 8, 16-byte rows from F + 12 (u32
// absolute offset, u32 size, 8 bytes unused).
//
// SYMB at S: "SYMB", then at S + 8 + 4·k the offset (from S) of the name table
// of kind k: u32 count, then one u32 name offset (from S, 0: no name) per
// entry; kind 1 entries carry a second u32, the offset (from S) of a table of
// the archive's sequence names. Names are NUL-terminated.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "formats/bytes.hpp"
#include "formats/sbnk.hpp"
#include "formats/seq_player.hpp"
#include "formats/sseq.hpp"
#include "formats/strm.hpp"
#include "formats/swav.hpp"

namespace lumo::formats {

struct FatEntry {
  std::uint32_t offset = 0;
  std::uint32_t size = 0;
  friend bool operator==(const FatEntry&, const FatEntry&) = default;
};

struct SequenceInfo {
  std::optional<std::string> name;
  std::uint16_t file = 0;
  std::uint16_t bank = 0;
  std::uint8_t volume = 0;
  std::uint8_t channel_priority = 0;
  std::uint8_t player_priority = 0;
  friend bool operator==(const SequenceInfo&, const SequenceInfo&) = default;
};

struct SequenceArchiveInfo {
  std::optional<std::string> name;
  std::uint16_t file = 0;
  std::vector<std::optional<std::string>> sequence_names;
  friend bool operator==(const SequenceArchiveInfo&, const SequenceArchiveInfo&) = default;
};

struct BankInfo {
  static constexpr std::uint16_t NO_ARCHIVE = 0xFFFF;
  std::optional<std::string> name;
  std::uint16_t file = 0;
  std::array<std::uint16_t, 4> wave_archives{};
  friend bool operator==(const BankInfo&, const BankInfo&) = default;
};

struct WaveArchiveInfo {
  std::optional<std::string> name;
  std::uint16_t file = 0;
  friend bool operator==(const WaveArchiveInfo&, const WaveArchiveInfo&) = default;
};

struct StreamInfo {
  std::optional<std::string> name;
  std::uint16_t file = 0;
  std::uint8_t volume = 0;
  std::uint8_t priority = 0;
  std::uint8_t player = 0;
  friend bool operator==(const StreamInfo&, const StreamInfo&) = default;
};

// Names a sequence of an archive: the n-th sequence, or sequence `index` of
// sequence archive `archive`.
struct SoundRef {
  struct Sequence {
    std::uint32_t number = 0;
  };
  struct Archive {
    std::uint32_t archive = 0;
    std::uint32_t index = 0;
  };
  std::variant<Sequence, Archive> target;

  static SoundRef sequence(std::uint32_t n) { return {Sequence{n}}; }
  static SoundRef archived(std::uint32_t archive, std::uint32_t index) { return {Archive{archive, index}}; }
};

// A parsed archive. Shared read-only between threads; the wave cache is its
// only mutable part, behind a lock held only to look up and to insert.
class Sdat {
 public:
  // Takes the whole file and reads its table of contents.
  static Read<Sdat> parse(std::vector<std::uint8_t> bytes);

  // The bytes of file number `file`, borrowed from the archive.
  Read<Bytes> file(std::uint32_t file) const;

  Read<Strm> stream(std::uint32_t n) const;
  Read<std::vector<sbnk::Instrument>> bank(std::uint32_t n) const;
  // Decodes wave `wave` of wave archive `archive` once; later calls share it.
  // Failures are not cached.
  Read<std::shared_ptr<const Wave>> wave(std::uint16_t archive, std::uint16_t wave) const;
  Read<SequenceArchive> sequence_archive(std::uint32_t n) const;
  // The sequence with its bank and every wave the bank can play, ready to
  // render at `rate` Hz.
  Read<SeqPlayer> load_sequence(const SoundRef& ref, std::uint32_t rate) const;
  Read<SeqPlayer> sequence(const SoundRef& ref) const { return load_sequence(ref, OUTPUT_RATE); }

  Bytes bytes() const { return bytes_; }
  // How many waves the cache holds.
  std::size_t cached_waves() const;

  std::vector<FatEntry> fat;
  // Indexed by number; an absent element has no record in INFO.
  std::vector<std::optional<SequenceInfo>> sequences;
  std::vector<std::optional<SequenceArchiveInfo>> sequence_archives;
  std::vector<std::optional<BankInfo>> banks;
  std::vector<std::optional<WaveArchiveInfo>> wave_archives;
  std::vector<std::optional<StreamInfo>> streams;

 private:
  struct WaveCache {
    std::mutex lock;
    std::map<std::pair<std::uint16_t, std::uint16_t>, std::shared_ptr<const Wave>> waves;
  };

  std::vector<std::uint8_t> bytes_;
  std::unique_ptr<WaveCache> wave_cache_ = std::make_unique<WaveCache>();
};

}  // namespace lumo::formats
