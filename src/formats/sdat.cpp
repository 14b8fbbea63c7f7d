/*
 * Indexes a sound archive held in memory, then extracts and decodes its files on request.
 * Sdat::parse reads the file table, the optional names and the records of five kinds, and keeps
 * the bytes. The later methods go from a record to its file number, through Sdat::file to a view
 * of those bytes, and on to the format's own parser. load_sequence joins these steps into a player
 * with its byte code, instruments and waves. Damaged names are merely absent, while damaged
 * records fail the parse. Decoded waves go into a cache guarded by a lock.
 */
#include "formats/sdat.hpp"

#include <algorithm>
#include <cstring>

#include "core/try.hpp"
#include "core/utf8.hpp"

namespace lumo::formats {
namespace {

using Name = std::optional<std::string>;

// The bounds test comes first, so a position past the end simply gives false and memcmp sees only
// bytes of the file.
bool has_magic(Bytes data, std::uint64_t at, const char* magic) {
  return core::fits(at, 4, data.size()) && std::memcmp(data.data() + at, magic, 4) == 0;
}

// Reads that never fail: whatever does not fit gives nothing.
std::optional<std::uint32_t> soft_u32(Bytes data, std::uint64_t at) {
  auto v = read_u32(data, at);
  if (!v) return std::nullopt;
  return *v;
}

// The names of the SYMB block, if the archive has a usable one.
class Names {
 public:
  // With no `symb`, kind_table gives nothing and both plain and archives return empty lists, so
  // the code that dereferences symb_ isn't reached.
  Names(Bytes data, std::optional<std::uint64_t> symb) : data_(data), symb_(symb) {}

  // The NUL-terminated name at S + `offset`; absent for offset 0, past the end
  // of the file, or with no NUL before the end.
  Name name_at(std::uint32_t offset) const {
    if (offset == 0) return std::nullopt;
    // The sum is made in 64 bits, so a large offset can't wrap round to a position inside the
    // file.
    const std::uint64_t at = *symb_ + offset;
    if (at >= data_.size()) return std::nullopt;
    const auto rest = data_.subspan(static_cast<std::size_t>(at));
    const auto nul = std::find(rest.begin(), rest.end(), std::uint8_t{0});
    if (nul == rest.end()) return std::nullopt;
    return core::utf8_lossy(rest.first(static_cast<std::size_t>(nul - rest.begin())));
  }

  // The entries of a name table at S + `table` that fit in the file, each
  // `width` bytes; every entry past them would be absent anyway.
  template <typename Entry>
  std::vector<Entry> table(std::uint64_t table, std::uint64_t width, Entry (Names::*read)(std::uint64_t) const) const {
    // A count larger than the file can hold ends the loop at the first entry that doesn't fit,
    // instead of failing. With width 8, entry 2 lies at S + `table` + 4 + 16.
    std::vector<Entry> out;
    const std::uint64_t at = *symb_ + table;
    const std::uint32_t count = soft_u32(data_, at).value_or(0);
    for (std::uint64_t j = 0; j < count; ++j) {
      const std::uint64_t entry = at + 4 + width * j;
      // Only the first 4 bytes of an entry are checked, whatever its width. The readers passed as
      // `read` rely on this when they dereference their first soft_u32.
      if (!core::fits(entry, 4, data_.size())) break;
      out.push_back((this->*read)(entry));
    }
    return out;
  }

  // Call only for an entry whose 4 bytes are known to fit, as table does: the read is dereferenced
  // unchecked.
  Name plain_entry(std::uint64_t entry) const { return name_at(*soft_u32(data_, entry)); }

  std::pair<Name, std::vector<Name>> archive_entry(std::uint64_t entry) const {
    std::pair<Name, std::vector<Name>> out{name_at(*soft_u32(data_, entry)), {}};
    // The second word may lie past the end of the file, since table vouches only for the first.
    // The archive then keeps its own name and has no sequence names. The nested table uses
    // plain_entry, so nesting stops at this one level.
    const auto inner = soft_u32(data_, entry + 4);
    if (inner && *inner != 0) out.second = table(*inner, 4, &Names::plain_entry);
    return out;
  }

  // The table offset of kind k, if it fits.
  std::optional<std::uint32_t> kind_table(unsigned kind) const {
    if (!symb_) return std::nullopt;
    // The kind numbers are those of the INFO tables, so name n of kind k belongs to record n of
    // kind k.
    return soft_u32(data_, *symb_ + 8 + 4 * std::uint64_t{kind});
  }

  std::vector<Name> plain(unsigned kind) const {
    const auto t = kind_table(kind);
    if (!t) return {};
    return table(*t, 4, &Names::plain_entry);
  }

  std::vector<std::pair<Name, std::vector<Name>>> archives() const {
    const auto t = kind_table(1);
    if (!t) return {};
    return table(*t, 8, &Names::archive_entry);
  }

 private:
  Bytes data_;
  std::optional<std::uint64_t> symb_;
};

// The record offsets of kind k's INFO table, each absolute or 0 when absent.
Read<std::vector<std::uint64_t>> record_offsets(Bytes data, std::uint64_t info, unsigned kind) {
  LUMO_TRY_ASSIGN(const std::uint32_t table, read_u32(data, info + 8 + 4 * std::uint64_t{kind}));
  const std::uint64_t t = info + table;
  LUMO_TRY_ASSIGN(const std::uint32_t count, read_u32(data, t));
  std::vector<std::uint64_t> out;
  for (std::uint64_t j = 0; j < count; ++j) {
    LUMO_TRY_ASSIGN(const std::uint32_t offset, read_u32(data, t + 4 + 4 * j));
    // Offsets count from the start of the INFO block. 0 is free to mean absent, because `info`
    // itself isn't 0: the file starts with another signature.
    out.push_back(offset == 0 ? 0 : info + offset);
  }
  return out;
}

// The name list may be shorter than the record list, or empty without a SYMB block, so a number
// past its end just has no name.
Name name_of(const std::vector<Name>& names, std::size_t number) {
  return number < names.size() ? names[number] : std::nullopt;
}

// Reads the records of one kind, absent where the offset is 0.
template <typename Info, typename ReadRecord>
Read<std::vector<std::optional<Info>>> read_records(Bytes data, std::uint64_t info, unsigned kind,
                                                    ReadRecord read_record) {
  LUMO_TRY_ASSIGN(const auto offsets, record_offsets(data, info, kind));
  std::vector<std::optional<Info>> out;
  out.reserve(offsets.size());
  // Absent records keep their place as empty optionals, because other records and callers refer to
  // a record by its position. With offsets 64, 0, 80 the result holds three elements and the third
  // is still number 2. `n` is also passed to read_record so that it can look up the matching name.
  for (std::size_t n = 0; n < offsets.size(); ++n) {
    if (offsets[n] == 0) {
      out.emplace_back();
      continue;
    }
    LUMO_TRY_ASSIGN(Info record, read_record(offsets[n], n));
    out.emplace_back(std::move(record));
  }
  return out;
}

}  // namespace

// All five tables must be readable for the parse to succeed, but the files they point to aren't
// opened here: a bad file number or range shows up only when that file is requested.
Read<Sdat> Sdat::parse(std::vector<std::uint8_t> bytes) {
  const Bytes data(bytes);
  const std::uint64_t length = data.size();
  if (!has_magic(data, 0, "SDAT")) return invalid("SDAT : signature absente");
  LUMO_TRY_ASSIGN(const std::uint64_t symb, read_u32(data, 16));
  LUMO_TRY_ASSIGN(const std::uint32_t symb_size, read_u32(data, 20));
  LUMO_TRY_ASSIGN(const std::uint64_t info, read_u32(data, 24));
  LUMO_TRY_ASSIGN(const std::uint64_t fat, read_u32(data, 32));

  // Tested apart from the signature, so a block position outside the file is reported as out of
  // bounds and not as a missing block.
  if (!core::fits(info, 4, length)) return out_of_bounds(info, 4, length);
  if (!has_magic(data, info, "INFO")) return invalid("SDAT : blocs INFO/FAT introuvables");
  if (!core::fits(fat, 4, length)) return out_of_bounds(fat, 4, length);
  if (!has_magic(data, fat, "FAT ")) return invalid("SDAT : blocs INFO/FAT introuvables");
  // The row count sits at fat + 8. This check is what allows the unchecked dereference of soft_u32
  // below.
  if (!core::fits(fat, 12, length)) return out_of_bounds(fat + 8, 4, length);

  Sdat out;
  const std::uint32_t rows = *soft_u32(data, fat + 8);
  for (std::uint64_t r = 0; r < rows; ++r) {
    FatEntry entry;
    // Rows are 16 bytes apart, starting at fat + 12, and only their first two words are read: row
    // 2 has its offset at fat + 44 and its size at fat + 48. A row count too large for the file
    // fails on the first row outside it.
    LUMO_TRY_ASSIGN(entry.offset, read_u32(data, fat + 12 + 16 * r));
    LUMO_TRY_ASSIGN(entry.size, read_u32(data, fat + 16 + 16 * r));
    out.fat.push_back(entry);
  }

  // The names are optional: a zero position, a zero size or a wrong signature leaves every name
  // absent without failing the parse.
  const bool named = symb != 0 && symb_size != 0 && has_magic(data, symb, "SYMB");
  const Names names(data, named ? std::optional<std::uint64_t>(symb) : std::nullopt);

  {
    const auto seq_names = names.plain(0);
    LUMO_TRY_ASSIGN(out.sequences, read_records<SequenceInfo>(
                                       data, info, 0, [&](std::uint64_t r, std::size_t n) -> Read<SequenceInfo> {
                                         SequenceInfo s;
                                         LUMO_TRY_ASSIGN(s.file, read_u16(data, r));
                                         LUMO_TRY_ASSIGN(s.bank, read_u16(data, r + 4));
                                         LUMO_TRY_ASSIGN(s.volume, read_u8(data, r + 6));
                                         LUMO_TRY_ASSIGN(s.channel_priority, read_u8(data, r + 7));
                                         LUMO_TRY_ASSIGN(s.player_priority, read_u8(data, r + 8));
                                         s.name = name_of(seq_names, n);
                                         return s;
                                       }));
  }
  {
    const auto archive_names = names.archives();
    LUMO_TRY_ASSIGN(out.sequence_archives,
                    read_records<SequenceArchiveInfo>(data, info, 1,
                                                      [&](std::uint64_t r, std::size_t n) -> Read<SequenceArchiveInfo> {
                                                        SequenceArchiveInfo a;
                                                        LUMO_TRY_ASSIGN(a.file, read_u16(data, r));
                                                        // The archive's own name and those of its sequences
                                                        // come from the same entry, so both are taken or
                                                        // neither.
                                                        if (n < archive_names.size()) {
                                                          a.name = archive_names[n].first;
                                                          a.sequence_names = archive_names[n].second;
                                                        }
                                                        return a;
                                                      }));
  }
  {
    const auto bank_names = names.plain(2);
    LUMO_TRY_ASSIGN(out.banks,
                    read_records<BankInfo>(data, info, 2, [&](std::uint64_t r, std::size_t n) -> Read<BankInfo> {
                      BankInfo b;
                      LUMO_TRY_ASSIGN(b.file, read_u16(data, r));
                      // The four slots are 16-bit values at r + 4, 6, 8 and 10. A note's archive
                      // field picks one of them, and the slot holds the number of a wave archive
                      // or NO_ARCHIVE.
                      for (std::uint64_t slot = 0; slot < 4; ++slot) {
                        LUMO_TRY_ASSIGN(b.wave_archives[slot], read_u16(data, r + 4 + 2 * slot));
                      }
                      b.name = name_of(bank_names, n);
                      return b;
                    }));
  }
  {
    const auto wave_names = names.plain(3);
    LUMO_TRY_ASSIGN(out.wave_archives, read_records<WaveArchiveInfo>(
                                           data, info, 3, [&](std::uint64_t r, std::size_t n) -> Read<WaveArchiveInfo> {
                                             WaveArchiveInfo w;
                                             LUMO_TRY_ASSIGN(w.file, read_u16(data, r));
                                             w.name = name_of(wave_names, n);
                                             return w;
                                           }));
  }
  {
    const auto stream_names = names.plain(7);
    LUMO_TRY_ASSIGN(out.streams,
                    read_records<StreamInfo>(data, info, 7, [&](std::uint64_t r, std::size_t n) -> Read<StreamInfo> {
                      StreamInfo s;
                      LUMO_TRY_ASSIGN(s.file, read_u16(data, r));
                      LUMO_TRY_ASSIGN(s.volume, read_u8(data, r + 4));
                      LUMO_TRY_ASSIGN(s.priority, read_u8(data, r + 5));
                      LUMO_TRY_ASSIGN(s.player, read_u8(data, r + 6));
                      s.name = name_of(stream_names, n);
                      return s;
                    }));
  }
  // The bytes are moved last, since `data` and `names` are views of them and every read above goes
  // through those views.
  out.bytes_ = std::move(bytes);
  return out;
}

// Returns a view, not a copy: it points into bytes_ and mustn't outlive this Sdat.
Read<Bytes> Sdat::file(std::uint32_t number) const {
  if (number >= fat.size()) return invalid("SDAT : fichier {} absent", number);
  const FatEntry& entry = fat[number];
  LUMO_TRY_ASSIGN(const Bytes out, read_bytes(bytes_, entry.offset, entry.size));
  return out;
}

Read<Strm> Sdat::stream(std::uint32_t n) const {
  // A number past the table and a record whose offset was 0 give the same error.
  if (n >= streams.size() || !streams[n]) return invalid("SDAT : flux {} absent", n);
  LUMO_TRY_ASSIGN(const Bytes data, file(streams[n]->file));
  return Strm::parse(data);
}

Read<std::vector<sbnk::Instrument>> Sdat::bank(std::uint32_t n) const {
  if (n >= banks.size() || !banks[n]) return invalid("SDAT : banque {} absente", n);
  LUMO_TRY_ASSIGN(const Bytes data, file(banks[n]->file));
  return sbnk::parse(data);
}

// Looks in the cache first, then decodes and stores. `archive` is a number in the whole Sdat, not
// a bank's slot. Failures aren't stored, so a wave that can't be read is tried again at each
// request.
Read<std::shared_ptr<const Wave>> Sdat::wave(std::uint16_t archive, std::uint16_t number) const {
  const std::pair key{archive, number};
  {
    // The guard's scope ends before any decoding, so a slow decode doesn't hold up callers who
    // want other waves.
    const std::lock_guard guard(wave_cache_->lock);
    if (const auto it = wave_cache_->waves.find(key); it != wave_cache_->waves.end()) return it->second;
  }
  if (archive >= wave_archives.size() || !wave_archives[archive]) {
    return invalid("SDAT : archive d'ondes {} absente", archive);
  }
  const std::uint16_t file_number = wave_archives[archive]->file;
  LUMO_TRY_ASSIGN(const Bytes swar, file(file_number));
  if (!has_magic(swar, 0, "SWAR")) return invalid("SDAT : fichier {} n'est pas un SWAR", file_number);
  LUMO_TRY_ASSIGN(const std::uint32_t count, read_u32(swar, 56));
  if (number >= count) return invalid("SDAT : onde {} absente de l'archive {}", number, archive);
  // The table of wave positions follows the count, 4 bytes each: wave 3 has its position at 72.
  // The test against `count` above keeps the read inside that table.
  LUMO_TRY_ASSIGN(const std::uint32_t pos, read_u32(swar, 60 + 4 * std::uint64_t{number}));
  // Decoded without the lock: another caller may decode the same wave meanwhile.
  LUMO_TRY_ASSIGN(Wave decoded, swav::parse(swar, pos));
  auto shared = std::make_shared<const Wave>(std::move(decoded));
  {
    const std::lock_guard guard(wave_cache_->lock);
    // If two callers decoded the same wave, the later one replaces the entry. The earlier caller's
    // pointer stays valid, because shared ownership keeps its wave alive.
    wave_cache_->waves[key] = shared;
  }
  return shared;
}

std::size_t Sdat::cached_waves() const {
  // Needed even for a size, as wave may be inserting from another thread.
  const std::lock_guard guard(wave_cache_->lock);
  return wave_cache_->waves.size();
}

Read<SequenceArchive> Sdat::sequence_archive(std::uint32_t n) const {
  if (n >= sequence_archives.size() || !sequence_archives[n]) {
    return invalid("SDAT : archive de séquences {} absente", n);
  }
  const std::uint16_t file_number = sequence_archives[n]->file;
  LUMO_TRY_ASSIGN(const Bytes data, file(file_number));
  if (!has_magic(data, 0, "SSAR")) return invalid("SDAT : fichier {} n'est pas un SSAR", file_number);
  return sseq::read_archive(data);
}

// Resolves the reference to a file, a bank, a volume and a start offset, then gathers what the
// player needs. A missing sequence, file or bank is an error; a missing wave isn't.
Read<SeqPlayer> Sdat::load_sequence(const SoundRef& ref, std::uint32_t rate) const {
  // A player at 0 Hz would never advance its clock.
  if (rate == 0) return invalid("SDAT : fréquence de sortie nulle");
  std::uint16_t file_number = 0;
  std::uint16_t bank_number = 0;
  std::uint8_t volume = 0;
  std::uint64_t start = 0;
  const char* magic = "SSEQ";
  if (const auto* archived = std::get_if<SoundRef::Archive>(&ref.target)) {
    LUMO_TRY_ASSIGN(const SequenceArchive records, sequence_archive(archived->archive));
    // The size test must come first, as it protects the indexing after it. NONE marks a record
    // that exists in the archive's table but has no sequence.
    if (archived->index >= records.size() || records[archived->index].offset == ArchivedSequence::NONE) {
      return invalid("SDAT : séquence {} absente de l'archive {}", archived->index, archived->archive);
    }
    const ArchivedSequence& record = records[archived->index];
    // Indexed and dereferenced without a test, because sequence_archive has already succeeded for
    // this number.
    file_number = sequence_archives[archived->archive]->file;
    bank_number = record.bank;
    volume = record.volume;
    start = record.offset;
    magic = "SSAR";
  } else {
    const std::uint32_t n = std::get<SoundRef::Sequence>(ref.target).number;
    if (n >= sequences.size() || !sequences[n]) return invalid("SDAT : séquence {} absente", n);
    file_number = sequences[n]->file;
    bank_number = sequences[n]->bank;
    volume = sequences[n]->volume;
  }

  LUMO_TRY_ASSIGN(const Bytes data, file(file_number));
  // An archived sequence must lie in an SSAR file and a plain one in an SSEQ file, so `magic`
  // follows the branch taken above.
  if (!has_magic(data, 0, magic)) return invalid("SDAT : fichier {} n'est pas un {}", file_number, magic);
  LUMO_TRY_ASSIGN(const std::uint32_t base, read_u32(data, 24));
  // Can't fail: the read at 24 has just succeeded, and these 4 bytes lie before it.
  const std::uint32_t data_size = *read_u32(data, 20);
  // The byte code runs to the end of the DATA block, and never stops short of D.
  const std::uint64_t length = data.size();
  // The block's size counts from offset 16. With base 28, size 100 and a 200-byte file, 116 bytes
  // are kept; with size 4 the result is raised from 20 to 28. When the file ends before `base`,
  // all of it is kept, so the copy below stays within `data`.
  const std::uint64_t kept =
      length < base ? length
                    : std::max<std::uint64_t>(base, std::min<std::uint64_t>(std::uint64_t{data_size} + 16, length));
  // The player gets its own copy of the bytes, so its byte code doesn't depend on this Sdat
  // staying alive.
  auto buffer =
      std::make_shared<const std::vector<std::uint8_t>>(data.begin(), data.begin() + static_cast<std::ptrdiff_t>(kept));

  LUMO_TRY_ASSIGN(std::vector<sbnk::Instrument> instruments, bank(bank_number));
  // The dereference relies on bank having succeeded for the same number just above.
  const BankInfo& info = *banks[bank_number];

  WaveMap waves;
  const auto load = [&](const sbnk::NoteDef& note) {
    // Only kinds 1 and 4 play a recorded wave. For the others the wave field isn't a wave number,
    // so it mustn't be looked up.
    if (note.kind != 1 && note.kind != 4) return;
    // The range test protects the index into the four slots.
    if (note.archive > 3 || info.wave_archives[note.archive] == BankInfo::NO_ARCHIVE) return;
    // Keyed by the bank's slot, as the notes are, and not by the archive number given to wave. If
    // slots 0 and 2 name the same archive, a wave used through both gets two entries here, though
    // the cache can serve the second one.
    const std::pair key{note.archive, note.wave};
    if (waves.contains(key)) return;
    // A wave that cannot be read only silences the notes that need it.
    if (auto loaded = wave(info.wave_archives[note.archive], note.wave)) waves.emplace(key, std::move(*loaded));
  };
  // Must run before the instruments are moved into the player. Going through every note loads the
  // waves ahead of playback, each slot and wave pair once.
  for (const auto& instrument : instruments) {
    if (const auto* single = std::get_if<sbnk::Single>(&instrument)) load(single->note);
    if (const auto* drums = std::get_if<sbnk::Drums>(&instrument)) std::ranges::for_each(drums->notes, load);
    if (const auto* split = std::get_if<sbnk::Split>(&instrument)) std::ranges::for_each(split->notes, load);
  }

  // The last argument is a position from the start of the file: base 28 and start 10 give 38. For
  // a plain sequence `start` is 0, so it begins at `base`.
  return SeqPlayer::create(std::move(instruments), std::move(waves), std::move(buffer), base, rate, volume,
                           static_cast<std::int64_t>(base + start));
}

}  // namespace lumo::formats
