#include "formats/sdat.hpp"

#include <cstdint>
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

Blob bank_file() {
  return test::SbnkWriter()
      .single(wave_note(1, 0, 0))
      .drums(30, 34,
             {wave_note(4, 0, 1), wave_note(1, 1, 0), wave_note(1, 4, 0), wave_note(2, 0, 2), wave_note(1, 0, 9)})
      .split({50, 0}, {wave_note(1, 0, 0)})
      .empty()
      .build();
}

Blob wave_file() {
  return test::swar_file({test::SwavSpec::whole(0, {1, 2, 3, 4}, 1, 0), test::SwavSpec::whole(1, {1, 0, 2, 0}),
                          test::SwavSpec::whole(2, test::adpcm_block(0, 0, {7, 7}))});
}

Blob sseq_code() { return SeqAssembler().note(60, 100, 48).end().build(); }

Blob ssar() {
  const Blob code = SeqAssembler().note(60, 100, 1).end().label("c").rest(2).end().build();
  return test::ssar_file({{0, 0, 90}, {test::SsarRecord{0xFFFFFFFF}}, {5, 0, 64}}, code);
}

Blob stream_file() {
  test::StrmWriter s;
  s.blocks = {{{1, 2, 3}}};
  return s.build();
}

// Sequences 0 and 2 (1 has no record), one sequence archive, one bank, one
// wave archive and one stream, all named.
SdatWriter archive() {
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
  w.banks = {{SdatWriter::Bank{bnk, {0, 0xFFFF, 0xFFFF, 0xFFFF}}, "BANK"}};
  w.wave_archives = {{war, "WAVE"}};
  w.streams = {{SdatWriter::Stream{stm, 90, 10, 2}, "STRM_A"}};
  return w;
}

Sdat parsed(const SdatWriter& w) {
  auto sdat = Sdat::parse(w.build());
  EXPECT_TRUE(sdat.has_value()) << sdat.error().message();
  return std::move(*sdat);
}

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
    EXPECT_EQ(sdat->sequences[2]->file, 0) << c.what;
  }
}

TEST(Sdat, BrokenNameTablesGiveAbsentNamesOnly) {
  const Blob good = archive().build();
  const std::uint32_t symb = u32_at(good, 16);
  const std::uint32_t seq_table = symb + u32_at(good, symb + 8);
  struct Case {
    const char* what;
    std::size_t at;
    std::uint32_t value;
    std::vector<std::optional<std::string>> expected;
    bool last_byte_not_nul = false;
  };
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

}  // namespace
}  // namespace lumo::formats
