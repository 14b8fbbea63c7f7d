/*
 * Checks the SDAT sound archive reader from its header down to playable sequences. The shared
 * fixture, archive(), is a small complete archive whose parts refer to one another by number;
 * tests build it, often after adding or patching something, then parse it and resolve files,
 * streams, banks, waves and sequences from the result. Failures split in two: damage to the header
 * or the INFO and FAT tables stops the parse, while a bad name or an unusable file shows up as an
 * absent name or as an error from the call that needs it. Fixture file numbers follow the order of
 * add_file calls, and several tests depend on them.
 */
#include "formats/sdat.hpp"

#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "support/byte_writer.hpp"
#include "support/sound_writers.hpp"

namespace lumo::formats {
namespace {

using test::Blob;
using test::SdatWriter;
using test::SeqAssembler;

sbnk::NoteDef wave_note(std::uint8_t kind, std::uint16_t archive, std::uint16_t wave) {
  sbnk::NoteDef n;
  n.kind = kind;
  n.archive = archive;
  n.wave = wave;
  return n;
}

// The notes cover the reasons a wave is or is not loaded with a sequence. Wave 0 is named by both
// the single and the split, so the loader also meets a duplicate.
Blob bank_file() {
  return test::SbnkWriter()
      .single(wave_note(1, 0, 0))
      .drums(30, 34,
             {wave_note(4, 0, 1), wave_note(1, 1, 0), wave_note(1, 4, 0), wave_note(2, 0, 2), wave_note(1, 0, 9)})
      .split({50, 0}, {wave_note(1, 0, 0)})
      .empty()
      .build();
}

// One wave for each of formats 0, 1 and 2. Format 0 bytes become the high byte of a sample, so 1,
// 2, 3, 4 decode to 256, 512, 768, 1024.
Blob wave_file() {
  return test::swar_file({test::SwavDesc::whole(0, {1, 2, 3, 4}, 1, 0), test::SwavDesc::whole(1, {1, 0, 2, 0}),
                          test::SwavDesc::whole(2, test::adpcm_block(0, 0, {7, 7}))});
}

Blob sseq_code() { return SeqAssembler().note(60, 100, 48).end().build(); }

// The middle record has offset 0xFFFFFFFF, which marks an empty slot. It keeps its place, so the
// third record is still number 2.
Blob ssar() {
  const Blob code = SeqAssembler().note(60, 100, 1).end().label("c").rest(2).end().build();
  return test::ssar_file({{0, 0, 90}, {test::SsarRecord{0xFFFFFFFF}}, {5, 0, 64}}, code);
}

// One block with one channel of three 8-bit samples, expected back as 256, 512, 768.
Blob stream_file() {
  test::StrmWriter s;
  s.blocks = {{{1, 2, 3}}};
  return s.build();
}

// Sequences 0 and 2 (1 has no record), one sequence archive, one bank, one
// wave archive and one stream, all named.
SdatWriter archive() {
  // The order of these calls fixes the file numbers: 0 is the SSEQ, 1 the SSAR, 2 the bank, 3 the
  // wave archive and 4 the stream. Tests write these numbers literally, so new files belong after
  // the existing ones.
  SdatWriter w;
  const auto seq = w.add_file(test::sseq_file(sseq_code()));
  const auto sar = w.add_file(ssar());
  const auto bnk = w.add_file(bank_file());
  const auto war = w.add_file(wave_file());
  const auto stm = w.add_file(stream_file());
  w.sequences = {{SdatWriter::Sequence{seq, 0, 100, 60, 20}, "SEQ_A"},
                 {std::nullopt, "GHOST"},
                 {SdatWriter::Sequence{seq, 0, 127, 64, 30}, "SEQ_C"}};
  w.sequence_archives = {{sar, "SE", {"se_a", std::nullopt, "se_c"}}};
  // 0xFFFF marks a wave archive slot with nothing in it. Only slot 0 of this bank leads to an
  // archive.
  w.banks = {{SdatWriter::Bank{bnk, {0, 0xFFFF, 0xFFFF, 0xFFFF}}, "BANK"}};
  w.wave_archives = {{war, "WAVE"}};
  w.streams = {{SdatWriter::Stream{stm, 90, 10, 2}, "STRM_A"}};
  return w;
}

Sdat parsed(const SdatWriter& w) {
  // The built bytes are a temporary that is gone after this statement, yet tests read files from
  // the returned Sdat. They rely on it holding its own bytes.
  auto sdat = Sdat::parse(w.build());
  EXPECT_TRUE(sdat.has_value()) << sdat.error().message();
  return std::move(*sdat);
}

// Reads little-endian, as the format stores it. In the header, tests use it for the block offsets
// at 16 (SYMB), 24 (INFO) and 32 (FAT).
std::uint32_t u32_at(const Blob& b, std::size_t at) {
  return static_cast<std::uint32_t>(b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (b[at + 3] << 24));
}

TEST(Sdat, ReadsRecordsWithTheirNames) {
  const Sdat sdat = parsed(archive());
  ASSERT_EQ(sdat.sequences.size(), 3u);
  EXPECT_EQ(sdat.sequences[0], (SequenceInfo{"SEQ_A", 0, 0, 100, 60, 20}));
  EXPECT_FALSE(sdat.sequences[1].has_value()) << "an INFO offset of 0 leaves the number absent";
  EXPECT_EQ(sdat.sequences[2], (SequenceInfo{"SEQ_C", 0, 0, 127, 64, 30})) << "later numbers keep their place";
  ASSERT_EQ(sdat.sequence_archives.size(), 1u);
  EXPECT_EQ(sdat.sequence_archives[0], (SequenceArchiveInfo{"SE", 1, {"se_a", std::nullopt, "se_c"}}));
  ASSERT_EQ(sdat.banks.size(), 1u);
  EXPECT_EQ(sdat.banks[0], (BankInfo{"BANK", 2, {0, 0xFFFF, 0xFFFF, 0xFFFF}}));
  ASSERT_EQ(sdat.wave_archives.size(), 1u);
  EXPECT_EQ(sdat.wave_archives[0], (WaveArchiveInfo{"WAVE", 3}));
  ASSERT_EQ(sdat.streams.size(), 1u);
  EXPECT_EQ(sdat.streams[0], (StreamInfo{"STRM_A", 4, 90, 10, 2}));
  // Five files although sequences 0 and 2 share one: the FAT counts files, not records.
  ASSERT_EQ(sdat.fat.size(), 5u);
  const auto seq = sdat.file(0);
  ASSERT_TRUE(seq.has_value());
  EXPECT_EQ(Blob(seq->begin(), seq->end()), test::sseq_file(sseq_code()));
}

TEST(Sdat, GoldenMinimalArchive) {
  // Written by hand: INFO at 0x40 with one sequence record (file 0, bank 3,
  // volume 0x7F, priorities 0x40 and 0x20) and empty tables for the other
  // kinds; FAT at 0x80 with one 4-byte file; no SYMB.
  const Blob file = {
      'S',  'D', 'A', 'T', 0xFF, 0xFE, 0,    1,    0xA0, 0, 0, 0, 0x40, 0, 2, 0,  // header
      0,    0,   0,   0,   0,    0,    0,    0,    0x40, 0, 0, 0, 0x40, 0, 0, 0,  // no SYMB, INFO
      0x80, 0,   0,   0,   0x1C, 0,    0,    0,    0,    0, 0, 0, 0,    0, 0, 0,  // FAT
      0,    0,   0,   0,   0,    0,    0,    0,    0,    0, 0, 0, 0,    0, 0, 0,  //
      'I',  'N', 'F', 'O', 0x40, 0,    0,    0,    0x28, 0, 0, 0, 0x3C, 0, 0, 0,  // kind 0 at +0x28, 1 at +0x3C
      0x3C, 0,   0,   0,   0x3C, 0,    0,    0,    0x3C, 0, 0, 0, 0x3C, 0, 0, 0,  // kinds 2 to 5
      0x3C, 0,   0,   0,   0x3C, 0,    0,    0,    1,    0, 0, 0, 0x30, 0, 0, 0,  // kinds 6, 7; 1 record at +0x30
      0,    0,   0,   0,   3,    0,    0x7F, 0x40, 0x20, 0, 0, 0, 0,    0, 0, 0,  // the record; empty table at 0x7C
      'F',  'A', 'T', ' ', 0x1C, 0,    0,    0,    1,    0, 0, 0, 0x9C, 0, 0, 0,  // 1 row at 0x9C
      4,    0,   0,   0,   0,    0,    0,    0,    0,    0, 0, 0, 1,    2, 3, 4,  // of 4 bytes
  };
  // Offsets inside INFO count from its start: kind 0 is at 0x40 + 0x28 = 0x68, and its record at
  // 0x40 + 0x30 = 0x70. FAT row 0 starts at 0x80 + 12 = 0x8C and holds an offset from the start of
  // the archive, 0x9C.
  const auto sdat = Sdat::parse(file);
  ASSERT_TRUE(sdat.has_value()) << sdat.error().message();
  EXPECT_EQ(sdat->sequences,
            (std::vector<std::optional<SequenceInfo>>{SequenceInfo{std::nullopt, 0, 3, 0x7F, 0x40, 0x20}}));
  EXPECT_TRUE(sdat->sequence_archives.empty());
  EXPECT_TRUE(sdat->streams.empty());
  EXPECT_EQ(sdat->fat, (std::vector<FatEntry>{{0x9C, 4}}));
  const auto bytes = sdat->file(0);
  ASSERT_TRUE(bytes.has_value());
  EXPECT_EQ(Blob(bytes->begin(), bytes->end()), (Blob{1, 2, 3, 4}));
}

TEST(Sdat, NamesAreAbsentWithoutAUsableSymb) {
  // Absent records are skipped, since they have no name to check. A sequence archive must also
  // have lost the names of its inner sequences.
  const auto all_unnamed = [](const Sdat& sdat) {
    bool none = true;
    for (const auto& s : sdat.sequences) none = none && (!s || !s->name);
    for (const auto& a : sdat.sequence_archives) none = none && (!a || (!a->name && a->sequence_names.empty()));
    for (const auto& b : sdat.banks) none = none && (!b || !b->name);
    for (const auto& w : sdat.wave_archives) none = none && (!w || !w->name);
    for (const auto& s : sdat.streams) none = none && (!s || !s->name);
    return none;
  };
  SdatWriter no_symb = archive();
  no_symb.symb = false;
  EXPECT_TRUE(all_unnamed(parsed(no_symb)));

  const Blob good = archive().build();
  const std::uint32_t symb = u32_at(good, 16);
  struct Case {
    const char* what;
    std::size_t at;
    std::uint32_t value;
  };
  // Offset and size are zeroed in separate cases, so either zero alone has to count as no SYMB.
  // The last offset lies far outside the file and must not become a parse error, unlike the same
  // damage to INFO or FAT.
  const Case cases[] = {
      {"SYMB offset 0", 16, 0},
      {"SYMB size 0", 20, 0},
      {"wrong magic", symb, 0x424D5958},
      {"SYMB past the end", 16, 0xFFFFFFF0},
  };
  for (const auto& c : cases) {
    test::ByteWriter w;
    w.bytes(good);
    w.patch_u32(c.at, c.value);
    const auto sdat = Sdat::parse(w.data());
    ASSERT_TRUE(sdat.has_value()) << c.what;
    EXPECT_TRUE(all_unnamed(*sdat)) << c.what;
    // Losing the names must leave the records intact.
    EXPECT_EQ(sdat->sequences[2]->file, 0) << c.what;
  }
}

TEST(Sdat, BrokenNameTablesGiveAbsentNamesOnly) {
  const Blob good = archive().build();
  const std::uint32_t symb = u32_at(good, 16);
  // The first table pointer sits 8 bytes into SYMB and counts from the start of the block. The
  // table itself is a count, then one 4-byte name offset per entry: entry 0 at +4, entry 2 at +12.
  const std::uint32_t seq_table = symb + u32_at(good, symb + 8);
  struct Case {
    const char* what;
    std::size_t at;
    std::uint32_t value;
    std::vector<std::optional<std::string>> expected;
    bool last_byte_not_nul = false;
  };
  // The second name is absent in every case because record 1 itself is absent, even though SYMB
  // holds GHOST for it. A huge count does no harm as long as lookups go by record number: entries
  // 0 and 2 are still found.
  const Case cases[] = {
      {"table past the end", symb + 8, 0xFFFFFF00, {std::nullopt, std::nullopt, std::nullopt}},
      {"fewer entries than records", seq_table, 1, {"SEQ_A", std::nullopt, std::nullopt}},
      {"a huge count", seq_table, 0xFFFFFFFF, {"SEQ_A", std::nullopt, "SEQ_C"}},
      {"a name past the end", seq_table + 4, 0x7FFFFFFF, {std::nullopt, std::nullopt, "SEQ_C"}},
      {"a zero name offset", seq_table + 12, 0, {"SEQ_A", std::nullopt, std::nullopt}},
      {"a name with no NUL before the end",
       seq_table + 4,
       static_cast<std::uint32_t>(good.size() - 1 - symb),
       {std::nullopt, std::nullopt, "SEQ_C"},
       true},
  };
  for (const auto& c : cases) {
    test::ByteWriter w;
    w.bytes(good);
    w.patch_u32(c.at, c.value);
    // The patched offset points at the file's last byte. Making that byte nonzero leaves the name
    // without a terminator, so the reader must stop at the end and give no name.
    if (c.last_byte_not_nul) w.data().back() = 'x';
    const auto sdat = Sdat::parse(w.data());
    ASSERT_TRUE(sdat.has_value()) << c.what;
    std::vector<std::optional<std::string>> names;
    names.push_back(sdat->sequences[0]->name);
    names.push_back(sdat->sequences[1] ? sdat->sequences[1]->name : std::nullopt);
    names.push_back(sdat->sequences[2]->name);
    EXPECT_EQ(names, c.expected) << c.what;
    EXPECT_EQ(sdat->banks[0]->name, "BANK") << c.what << ": other kinds keep their names";
  }

  // Invalid UTF-8 in a name is replaced, never fatal.
  SdatWriter odd = archive();
  // 0xC3 opens a two-byte UTF-8 sequence, but '(' cannot continue it. Only the 0xC3 is replaced,
  // and the '(' survives.
  odd.banks[0].name = std::string("B\xC3(");
  EXPECT_EQ(parsed(odd).banks[0]->name, "B\uFFFD(");
}

TEST(Sdat, RefusesBrokenHeadersAndTables) {
  const Blob good = archive().build();
  const std::uint32_t info = u32_at(good, 24);
  const std::uint32_t fat = u32_at(good, 32);
  const std::uint32_t seq_table = info + u32_at(good, info + 8);
  // Rows of `stride` bytes from `start`, each two u32 fields (or one when the
  // stride is 4): the error names the first field that does not fit.
  const auto first_field_past_end = [](std::uint64_t start, std::uint64_t stride, std::uint64_t size) {
    for (std::uint64_t at = start;; at += stride) {
      if (at + 4 > size) return ReadError::out_of_bounds(at, 4, size);
      if (stride > 4 && at + 8 > size) return ReadError::out_of_bounds(at + 4, 4, size);
    }
  };
  const auto cut = [&](std::size_t n) { return Blob(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(n)); };
  const auto with = [&](std::size_t at, std::uint32_t v) {
    test::ByteWriter w;
    w.bytes(good);
    w.patch_u32(at, v);
    return w.take();
  };
  struct Case {
    const char* what;
    Blob file;
    ReadError expected;
  };
  // Two kinds of failure are kept apart: an offset that leaves the file reports the field that
  // could not be read, while a readable block with the wrong magic reports the missing INFO/FAT
  // blocks. Where an offset is added to INFO's, the sum must be done in 64 bits, or 0xFFFFFF00
  // would wrap to a place inside or just before the block. The 30-byte cut ends inside the word at
  // 28, yet the error names 32, so the reader goes from the INFO offset to the FAT offset without
  // needing that word.
  const Case cases[] = {
      {"no magic", with(0, 0x54414453 + 1), ReadError::invalid("SDAT : signature absente")},
      {"3 bytes", cut(3), ReadError::invalid("SDAT : signature absente")},
      {"19 bytes", cut(19), ReadError::out_of_bounds(16, 4, 19)},
      {"30 bytes", cut(30), ReadError::out_of_bounds(32, 4, 30)},
      {"INFO past the end", with(24, 0xFFFFFFFE), ReadError::out_of_bounds(0xFFFFFFFE, 4, good.size())},
      {"no INFO", with(info, 0), ReadError::invalid("SDAT : blocs INFO/FAT introuvables")},
      {"FAT past the end", with(32, static_cast<std::uint32_t>(good.size() - 2)),
       ReadError::out_of_bounds(good.size() - 2, 4, good.size())},
      {"no FAT", with(fat, 0), ReadError::invalid("SDAT : blocs INFO/FAT introuvables")},
      {"FAT count cut", cut(fat + 10), ReadError::out_of_bounds(fat + 8, 4, fat + 10)},
      {"a FAT row cut", cut(fat + 34), ReadError::out_of_bounds(fat + 32, 4, fat + 34)},
      {"too many FAT rows", with(fat + 8, 0xFFFFFFFF), first_field_past_end(fat + 12, 16, good.size())},
      {"a kind table past the end", with(info + 8, 0xFFFFFF00),
       ReadError::out_of_bounds(info + 0xFFFFFF00ull, 4, good.size())},
      {"too many records", with(seq_table, 0xFFFFFFFF), first_field_past_end(seq_table + 4, 4, good.size())},
      {"a record past the end", with(seq_table + 4, 0xFFFFFF00),
       ReadError::out_of_bounds(info + 0xFFFFFF00ull, 2, good.size())},
  };
  for (const auto& c : cases) {
    const auto r = Sdat::parse(c.file);
    ASSERT_FALSE(r.has_value()) << c.what;
    EXPECT_EQ(r.error(), c.expected) << c.what << ": " << r.error().message();
  }
}

// The first error of `read`, or a failure of the test when it succeeds.
template <typename T>
ReadError error_of(const Read<T>& r) {
  // EXPECT is used because ASSERT needs a function returning void. On success the stand-alone
  // error below is returned, so the caller's comparison can go on without touching an error that
  // does not exist.
  EXPECT_FALSE(r.has_value());
  return r.has_value() ? ReadError::invalid("(réussi)") : r.error();
}

// Rows start 12 bytes into the FAT, after its magic, size and count, and take 16 bytes each. With
// the FAT at 0x80, row 4 is at 0x80 + 12 + 64 = 0xCC.
std::uint32_t fat_row(const Blob& sdat, std::size_t row) {
  return u32_at(sdat, 32) + 12 + 16 * static_cast<std::uint32_t>(row);
}

// Works on a copy, so calls can be nested to patch two fields while the original stays good for
// the next case.
Blob patched_u32(const Blob& b, std::size_t at, std::uint32_t v) {
  test::ByteWriter w;
  w.bytes(b);
  w.patch_u32(at, v);
  return w.take();
}

TEST(Sdat, ResolvesFilesOnlyInsideTheArchive) {
  const Blob good = archive().build();
  // A row past the end parses; only its resolution fails, with sums in 64 bits.
  struct Case {
    const char* what;
    std::uint32_t offset;
    std::uint32_t size;
  };
  // The first range ends one byte too far. The second would end at 0x10 in 32-bit arithmetic and
  // look valid; in 64 bits it ends at 0x100000010 and is refused.
  const Case cases[] = {
      {"past the end", static_cast<std::uint32_t>(good.size() - 2), 3},
      {"a sum that wraps in 32 bits", 0xFFFFFFF0, 0x20},
  };
  for (const auto& c : cases) {
    // Row 4 is the stream's file, which lets the same damage be seen through both file(4) and
    // stream(0).
    const Blob file = patched_u32(patched_u32(good, fat_row(good, 4), c.offset), fat_row(good, 4) + 4, c.size);
    const auto sdat = Sdat::parse(file);
    ASSERT_TRUE(sdat.has_value()) << c.what;
    const ReadError expected = ReadError::out_of_bounds(c.offset, c.size, file.size());
    EXPECT_EQ(error_of(sdat->file(4)), expected) << c.what;
    EXPECT_EQ(error_of(sdat->stream(0)), expected) << c.what << ": the stream's error is the resolution's";
  }
  const Sdat sdat = parsed(archive());
  // Files are numbered 0 to 4, so 5 is the first number past the table.
  EXPECT_EQ(error_of(sdat.file(5)), ReadError::invalid("SDAT : fichier 5 absent"));
  const auto last = sdat.file(4);
  ASSERT_TRUE(last.has_value());
  EXPECT_EQ(Blob(last->begin(), last->end()), stream_file());
}

TEST(Sdat, StreamsAndBanksByNumber) {
  // The additions take the next free numbers: stream 1 has no record, while stream 2 and bank 1
  // both point at file 0, which is an SSEQ.
  SdatWriter w = archive();
  w.streams.push_back({std::nullopt, "NONE"});
  w.streams.push_back({SdatWriter::Stream{0}, "NOT_A_STREAM"});
  w.banks.push_back({SdatWriter::Bank{0}, "NOT_A_BANK"});
  const Sdat sdat = parsed(w);

  const auto strm = sdat.stream(0);
  ASSERT_TRUE(strm.has_value()) << strm.error().message();
  EXPECT_EQ(strm->channels, (std::vector<std::vector<std::int16_t>>{{256, 512, 768}}));
  const auto bank = sdat.bank(0);
  ASSERT_TRUE(bank.has_value()) << bank.error().message();
  EXPECT_EQ(*bank, *sbnk::parse(bank_file()));

  struct Case {
    const char* what;
    ReadError got;
    ReadError expected;
  };
  // An empty slot and a number past the list give the same kind of error, so callers need not tell
  // them apart. A record that points at the wrong sort of file passes on the error of the STRM or
  // SBNK reader.
  const Case cases[] = {
      {"an absent stream", error_of(sdat.stream(1)), ReadError::invalid("SDAT : flux 1 absent")},
      {"a stream past the list", error_of(sdat.stream(3)), ReadError::invalid("SDAT : flux 3 absent")},
      {"a stream that is no STRM", error_of(sdat.stream(2)), ReadError::invalid("STRM : signature absente")},
      {"a bank past the list", error_of(sdat.bank(2)), ReadError::invalid("SDAT : banque 2 absente")},
      {"a bank that is no SBNK", error_of(sdat.bank(1)), ReadError::invalid("SBNK : signature absente")},
  };
  for (const auto& c : cases) EXPECT_EQ(c.got, c.expected) << c.what;

  SdatWriter absent = archive();
  absent.banks = {{std::nullopt, "GONE"}};
  EXPECT_EQ(error_of(parsed(absent).bank(0)), ReadError::invalid("SDAT : banque 0 absente"));
}

TEST(Sdat, EachWaveDecodesOnceAndIsShared) {
  const Sdat sdat = parsed(archive());
  // Parsing decodes no wave. The cache fills on the first request, and does so through a const
  // Sdat.
  EXPECT_EQ(sdat.cached_waves(), 0u);
  const auto first = sdat.wave(0, 0);
  ASSERT_TRUE(first.has_value()) << first.error().message();
  EXPECT_EQ((*first)->samples, (std::vector<std::int16_t>{256, 512, 768, 1024}));
  EXPECT_EQ((*first)->loop_start, 0u);
  const auto again = sdat.wave(0, 0);
  ASSERT_TRUE(again.has_value());
  EXPECT_EQ(again->get(), first->get()) << "the second call returns the cached wave";
  EXPECT_EQ(sdat.cached_waves(), 1u);
  const auto adpcm = sdat.wave(0, 2);
  ASSERT_TRUE(adpcm.has_value());
  // Codes 7, 7, then the zero padding of the second data word: index 0, 8,
  // 16, then one step down per 0 (steps 34, 31, 28, 25, 23, 21 add step >> 3).
  EXPECT_EQ((*adpcm)->samples, (std::vector<std::int16_t>{11, 41, 45, 48, 51, 54, 56, 58}));
  EXPECT_EQ(sdat.cached_waves(), 2u);
}

TEST(Sdat, WaveErrorsAreNotCached) {
  SdatWriter w = archive();
  const auto not_swar = w.add_file(test::sseq_file(sseq_code()));
  Blob short_swar = test::swar_file({});
  short_swar.resize(40);
  const auto cut = w.add_file(short_swar);
  Blob cut_table = test::swar_file({});
  cut_table = patched_u32(cut_table, 56, 5);
  cut_table.resize(62);
  const auto table = w.add_file(cut_table);
  const auto odd = w.add_file(test::swar_file({test::SwavDesc::whole(7, {0, 0, 0, 0})}));
  w.wave_archives.push_back({std::nullopt, "GONE"});
  // This gives wave archives 2 to 5, in the order of the list; 0 is the fixture's and 1 has no
  // record.
  for (const auto f : {not_swar, cut, table, odd}) w.wave_archives.push_back({f, std::nullopt});
  const Sdat sdat = parsed(w);

  struct Case {
    std::uint16_t archive;
    std::uint16_t wave;
    ReadError expected;
  };
  // The wave count is at 56 and the offset table starts at 60, so wave 1's entry is at 60 + 4 =
  // 64. In the table cut at 62 bytes the error names that entry and not wave 0's, also cut, which
  // shows that only the requested entry is read.
  const Case cases[] = {
      {1, 0, ReadError::invalid("SDAT : archive d'ondes 1 absente")},
      {9, 0, ReadError::invalid("SDAT : archive d'ondes 9 absente")},
      {0, 3, ReadError::invalid("SDAT : onde 3 absente de l'archive 0")},
      {2, 0, ReadError::invalid(fmt::format("SDAT : fichier {} n'est pas un SWAR", not_swar))},
      {3, 0, ReadError::out_of_bounds(56, 4, 40)},
      {4, 1, ReadError::out_of_bounds(64, 4, 62)},
      {5, 0, ReadError::invalid("SWAV : format 7 inconnu")},
  };
  // The second round repeats the requests to show that a failure gives the same error again and is
  // never answered from the cache.
  for (int round = 0; round < 2; ++round) {
    for (const auto& c : cases) {
      EXPECT_EQ(error_of(sdat.wave(c.archive, c.wave)), c.expected) << c.archive << ", " << c.wave;
    }
    EXPECT_EQ(sdat.cached_waves(), 0u) << "a failure leaves the cache as it was";
  }
}

TEST(Sdat, WavesAreSharedBetweenThreads) {
  const Sdat sdat = parsed(archive());
  constexpr int THREADS = 8;
  // Sized before the threads start, so the references they hold stay valid. Each thread writes
  // only its own vector and needs no lock.
  std::vector<std::vector<std::shared_ptr<const Wave>>> got(THREADS);
  {
    // The inner scope matters: jthread joins when destroyed, so the threads have finished before
    // the checks below read their results.
    std::vector<std::jthread> threads;
    for (int t = 0; t < THREADS; ++t) {
      threads.emplace_back([&sdat, &mine = got[static_cast<std::size_t>(t)]] {
        for (int round = 0; round < 20; ++round) {
          for (std::uint16_t w = 0; w < 3; ++w) {
            auto wave = sdat.wave(0, w);
            if (wave) mine.push_back(std::move(*wave));
          }
        }
      });
    }
  }
  EXPECT_EQ(sdat.cached_waves(), 3u);
  for (std::uint16_t w = 0; w < 3; ++w) {
    const auto cached = *sdat.wave(0, w);
    EXPECT_EQ(cached.get(), sdat.wave(0, w)->get());
    for (const auto& mine : got) {
      // 20 rounds of 3 waves make 60. The exact count must hold before the loop below, because one
      // failed load would shift the entries and break the rule that entry i holds wave i % 3.
      ASSERT_EQ(mine.size(), 60u);
      // Samples are compared rather than pointers, so threads that race on the first decode may
      // hold separate copies. Once they are done, the cache must keep returning one object, as
      // checked above.
      for (std::size_t i = w; i < mine.size(); i += 3) EXPECT_EQ(mine[i]->samples, cached->samples);
    }
  }
}

TEST(Sdat, SequenceArchives) {
  SdatWriter w = archive();
  const Blob whole = ssar();
  const auto short_ssar = w.add_file(Blob(whole.begin(), whole.begin() + 31));
  const auto cut_record = w.add_file(Blob(whole.begin(), whole.begin() + 50));
  // These become archives 1 to 4: no record, an SSEQ file, and two truncated SSARs.
  w.sequence_archives.push_back({std::nullopt, "GONE", {}});
  w.sequence_archives.push_back({0, "NOT_SSAR", {}});
  w.sequence_archives.push_back({short_ssar, std::nullopt, {}});
  w.sequence_archives.push_back({cut_record, std::nullopt, {}});
  const Sdat sdat = parsed(w);

  const auto records = sdat.sequence_archive(0);
  ASSERT_TRUE(records.has_value()) << records.error().message();
  // The empty record still comes back, marked NONE and with volume 127, so that record numbers
  // match positions.
  EXPECT_EQ(*records, (SequenceArchive{
                          {0, 0, 90, 64, 32, 0}, {ArchivedSequence::NONE, 0, 127, 64, 32, 0}, {5, 0, 64, 64, 32, 0}}));
  struct Case {
    std::uint32_t archive;
    ReadError expected;
  };
  // The record count is the u32 at 28, cut by a length of 31. Records follow from 32, 12 bytes
  // each, so record 1 starts at 44 and its volume, after a 4-byte offset and a 2-byte bank, is at
  // 50, the first byte missing from the 50-byte file.
  const Case cases[] = {
      {1, ReadError::invalid("SDAT : archive de séquences 1 absente")},
      {7, ReadError::invalid("SDAT : archive de séquences 7 absente")},
      {2, ReadError::invalid("SDAT : fichier 0 n'est pas un SSAR")},
      {3, ReadError::out_of_bounds(28, 4, 31)},
      {4, ReadError::out_of_bounds(50, 1, 50)},
  };
  for (const auto& c : cases) EXPECT_EQ(error_of(sdat.sequence_archive(c.archive)), c.expected) << c.archive;
}

TEST(Sdat, LoadsASequenceWithItsBankAndWaves) {
  const Sdat sdat = parsed(archive());
  const auto player = sdat.sequence(SoundRef::sequence(0));
  ASSERT_TRUE(player.has_value()) << player.error().message();
  // 28 is the 16-byte file header, the 8-byte DATA header and the 4-byte field holding the base.
  // Positions count from the start of the file, since the player keeps the header along with the
  // code.
  EXPECT_EQ(player->base, 28);
  ASSERT_TRUE(player->tracks[0].has_value());
  EXPECT_EQ(player->tracks[0]->pc, 28);
  for (std::size_t slot = 1; slot < 16; ++slot) EXPECT_FALSE(player->tracks[slot].has_value()) << slot;
  EXPECT_EQ(*player->data, test::sseq_file(sseq_code()));
  EXPECT_EQ(player->rate, OUTPUT_RATE);
  EXPECT_DOUBLE_EQ(player->samples_per_update, 32728 * UPDATE_PERIOD);
  // The record's volume and the player's starting volume are not simply linear: 100 of 127 gives
  // about 0.62, the square of 0.79.
  EXPECT_FLOAT_EQ(player->sequence_volume, (100.0f / 127) * (100.0f / 127));
  EXPECT_EQ(player->instruments, *sdat.bank(0));
  EXPECT_TRUE(std::ranges::all_of(player->variables, [](std::int16_t v) { return v == -1; }));

  // Waves of kind 1 or 4 whose slot names an archive: slot 1 has none, slot 4
  // does not exist, kind 2 is a square wave, wave 9 is missing (and skipped).
  std::vector<std::pair<std::uint16_t, std::uint16_t>> keys;
  for (const auto& [key, wave] : player->waves) keys.push_back(key);
  EXPECT_EQ(keys, (std::vector<std::pair<std::uint16_t, std::uint16_t>>{{0, 0}, {0, 1}}));
  EXPECT_EQ(player->waves.at({0, 0}).get(), sdat.wave(0, 0)->get()) << "the player shares the cached wave";
  // Wave 2 is in the archive, but no sampled note of the bank names it, so it stays undecoded.
  EXPECT_EQ(sdat.cached_waves(), 2u);

  const auto archived = sdat.load_sequence(SoundRef::archived(0, 2), 48000);
  ASSERT_TRUE(archived.has_value()) << archived.error().message();
  EXPECT_EQ(archived->base, test::ssar_base(3));
  // Record 2 has offset 5, counted from the base that follows the three records.
  EXPECT_EQ(archived->tracks[0]->pc, test::ssar_base(3) + 5);
  EXPECT_EQ(*archived->data, ssar());
  EXPECT_EQ(archived->rate, 48000u);
  EXPECT_DOUBLE_EQ(archived->samples_per_update, 48000 * UPDATE_PERIOD);
  EXPECT_FLOAT_EQ(archived->sequence_volume, (64.0f / 127) * (64.0f / 127));
  // Both players hold the same decoded wave although their output rates differ, so the rate must
  // not affect what is cached.
  EXPECT_EQ(archived->waves.at({0, 1}).get(), player->waves.at({0, 1}).get());
}

TEST(Sdat, RefusesSequencesThatCannotLoad) {
  SdatWriter w = archive();
  const Blob seq = test::sseq_file(sseq_code());
  const auto short_seq = w.add_file(Blob(seq.begin(), seq.begin() + 27));
  // A copy, not a reference: the push_back calls below may move the elements of w.sequences.
  const auto seq_file = *w.sequences[0].record;
  const auto with_file = [&](std::uint16_t file, std::uint16_t bank) {
    SdatWriter::Sequence s = seq_file;
    s.file = file;
    s.bank = bank;
    return SdatWriter::Entry<SdatWriter::Sequence>{s, std::nullopt};
  };
  w.sequences.push_back(with_file(1, 0));          // 3: an SSAR
  w.sequences.push_back(with_file(short_seq, 0));  // 4: 27 bytes
  w.sequences.push_back(with_file(0, 5));          // 5: a missing bank
  w.sequence_archives.push_back({0, std::nullopt, {}});
  // The archive file itself is valid and only its record names a bank that does not exist, so the
  // failure comes after the record has been found.
  const Blob bad_bank = test::ssar_file({{0, 7, 100}}, sseq_code());
  w.sequence_archives.push_back({w.add_file(bad_bank), std::nullopt, {}});
  const Sdat sdat = parsed(w);

  struct Case {
    const char* what;
    SoundRef ref;
    ReadError expected;
  };
  const Case cases[] = {
      {"an absent sequence", SoundRef::sequence(1), ReadError::invalid("SDAT : séquence 1 absente")},
      {"past the list", SoundRef::sequence(9), ReadError::invalid("SDAT : séquence 9 absente")},
      {"an SSAR named as a sequence", SoundRef::sequence(3), ReadError::invalid("SDAT : fichier 1 n'est pas un SSEQ")},
      {"a 27-byte SSEQ", SoundRef::sequence(4), ReadError::out_of_bounds(24, 4, 27)},
      {"a missing bank", SoundRef::sequence(5), ReadError::invalid("SDAT : banque 5 absente")},
      {"an empty record", SoundRef::archived(0, 1), ReadError::invalid("SDAT : séquence 1 absente de l'archive 0")},
      {"past the records", SoundRef::archived(0, 3), ReadError::invalid("SDAT : séquence 3 absente de l'archive 0")},
      {"an absent archive", SoundRef::archived(9, 0), ReadError::invalid("SDAT : archive de séquences 9 absente")},
      {"an SSEQ named as an archive", SoundRef::archived(1, 0),
       ReadError::invalid("SDAT : fichier 0 n'est pas un SSAR")},
      {"a missing bank of a record", SoundRef::archived(2, 0), ReadError::invalid("SDAT : banque 7 absente")},
  };
  for (const auto& c : cases) {
    // sequence and load_sequence must refuse for the same reason, whatever the rate.
    EXPECT_EQ(error_of(sdat.sequence(c.ref)), c.expected) << c.what;
    EXPECT_EQ(error_of(sdat.load_sequence(c.ref, 22050)), c.expected) << c.what;
  }
  // Sequence 0 loads at other rates, so the zero rate is the only cause of this error.
  EXPECT_EQ(error_of(sdat.load_sequence(SoundRef::sequence(0), 0)),
            ReadError::invalid("SDAT : fréquence de sortie nulle"));
}

TEST(Sdat, ALoadedSequencePlaysFromItsFirstSample) {
  const Sdat sdat = parsed(archive());
  auto player = sdat.sequence(SoundRef::sequence(0));
  ASSERT_TRUE(player.has_value()) << player.error().message();
  // Samples are interleaved left and right, so 2000 floats are 1000 stereo frames.
  std::vector<float> out(2000);
  player->render(out);
  ASSERT_EQ(player->voices.size(), 1u);
  EXPECT_TRUE(std::holds_alternative<WaveVoice>(player->voices[0].generator));
  // The first wave sample (256) already sounds, centred: 63/127 left, 64/127 right.
  EXPECT_GT(out[0], 0.0f);
  // Pan 64 on a scale of 127 leaves 63 for the left side, so even a centred note is slightly
  // louder on the right.
  EXPECT_FLOAT_EQ(out[1], out[0] * 64 / 63);
  EXPECT_TRUE(std::ranges::all_of(out, [](float v) { return v >= -1 && v <= 1; }));
}

TEST(Sdat, KeepsTheByteCodeUpToTheEndOfItsData) {
  const Blob code = SeqAssembler().note(60, 100, 48).rest(10).note(62, 100, 48).end().build();
  const Blob seq = test::sseq_file(code);
  struct Case {
    const char* what;
    std::uint32_t data_size;
    std::uint32_t base;
    std::size_t kept;
  };
  // The kept length is 16 plus the DATA size, raised to at least D, then limited to the file. A
  // size of 20 keeps 36 bytes; 0 gives 16, raised to 28. With 0xFFFFFFFF, a 32-bit sum would wrap
  // to 15 instead of being limited to the whole file.
  const Case cases[] = {
      {"the whole DATA block", static_cast<std::uint32_t>(seq.size() - 16), 28, seq.size()},
      {"a shorter DATA block", 20, 28, 36},
      {"never short of D", 0, 28, 28},
      {"a size that wraps in 32 bits", 0xFFFFFFFF, 28, seq.size()},
      {"D past the end keeps everything", 4, 1000, seq.size()},
  };
  for (const auto& c : cases) {
    SdatWriter w = archive();
    // The DATA size is at 20 and D at 24 of the SSEQ. File 0 is replaced before the archive is
    // built, so the FAT matches it.
    w.files[0] = patched_u32(patched_u32(seq, 20, c.data_size), 24, c.base);
    const Sdat sdat = parsed(w);
    const auto player = sdat.sequence(SoundRef::sequence(0));
    ASSERT_TRUE(player.has_value()) << c.what << ": " << player.error().message();
    EXPECT_EQ(player->data->size(), c.kept) << c.what;
    // What is kept must be a prefix of the file, header included, or base and pc would no longer
    // point at the right bytes.
    EXPECT_TRUE(std::equal(player->data->begin(), player->data->end(), w.files[0].begin())) << c.what;
    EXPECT_EQ(player->base, c.base) << c.what;
    // With D at 1000 the track starts outside its data. Loading still succeeds and keeps that
    // position unchanged.
    EXPECT_EQ(player->tracks[0]->pc, c.base) << c.what;
  }
}

}  // namespace
}  // namespace lumo::formats
