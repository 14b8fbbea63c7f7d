/*
 * Checks the SBNK bank reader on small files built in memory. Valid banks go from SbnkWriter
 * through parse and are compared as whole instrument lists, while note_for runs on instruments
 * built by hand, so lookup is tested apart from parsing. Broken banks are good ones that were cut
 * or patched, and the expected error gives the offset and width of the first field that does not
 * fit, plus the file size.
 */
#include "formats/sbnk.hpp"

#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

#include "support/prefixes.hpp"
#include "support/sound_writers.hpp"

namespace lumo::formats::sbnk {
namespace {

using test::Blob;
using test::SbnkWriter;

// The numeric fields get values that differ from one another, so a reader that swaps two of them
// fails the comparison.
NoteDef note(std::uint8_t kind, std::uint16_t wave, std::uint8_t key = 60) {
  NoteDef n;
  n.kind = kind;
  n.wave = wave;
  n.archive = 1;
  n.key = key;
  n.attack = 120;
  n.decay = 100;
  n.sustain = 90;
  n.release = 80;
  n.pan = 40;
  return n;
}

TEST(Sbnk, ReadsEveryInstrumentType) {
  const Blob file = SbnkWriter()
                        .single(note(1, 7))
                        .empty(0)
                        .drums(36, 38, {note(1, 1), note(4, 2), note(3, 0)})
                        .split({40, 60, 0, 90, 0, 0, 0, 0}, {note(2, 3), note(1, 4)})
                        .single(note(5, 9))
                        .empty(6)
                        .empty(18)
                        .build();
  const auto bank = parse(file);
  ASSERT_TRUE(bank.has_value()) << bank.error().message();
  // The split's region bytes end at their first 0, so the 90 after it is dropped and two notes are
  // read. The drums span 38 - 36 + 1 = 3 notes. Empty records keep a place in the list, so later
  // instruments keep their numbers.
  const std::vector<Instrument> expected = {
      Single{note(1, 7)},
      Empty{},
      Drums{36, {note(1, 1), note(4, 2), note(3, 0)}},
      Split{{40, 60}, {note(2, 3), note(1, 4)}},
      Single{note(5, 9)},
      Empty{},
      Empty{},
  };
  EXPECT_EQ(*bank, expected);
}

TEST(Sbnk, DrumsWithTheHighestKeyBelowTheLowestHaveOneEntry) {
  // 35 - 40 + 1 gives -4, which must become one note rather than a negative or wrapped count.
  const auto bank = parse(SbnkWriter().drums(40, 35, {note(1, 5)}).build());
  ASSERT_TRUE(bank.has_value()) << bank.error().message();
  EXPECT_EQ((*bank)[0], Instrument(Drums{40, {note(1, 5)}}));
}

TEST(Sbnk, NoteLookup) {
  const Instrument single = Single{note(1, 7)};
  const Instrument drums = Drums{40, {note(1, 0)}};
  const Instrument split = Split{{40, 60}, {note(1, 0), note(1, 1)}};
  const Instrument empty_split = Split{};
  const Instrument empty = Empty{};
  struct Case {
    const Instrument* instrument;
    std::uint8_t key;
    const NoteDef* expected;
  };
  // Pointers are compared, so note_for has to return the note inside the instrument, not a copy. A
  // split bound is inclusive: key 40 still takes the first region, and a key above the last bound
  // falls back to the last region.
  const Case cases[] = {
      {&single, 0, &std::get<Single>(single).note},
      {&drums, 40, &std::get<Drums>(drums).notes[0]},
      {&drums, 39, nullptr},
      {&drums, 41, nullptr},
      {&split, 30, &std::get<Split>(split).notes[0]},
      {&split, 40, &std::get<Split>(split).notes[0]},
      {&split, 60, &std::get<Split>(split).notes[1]},
      {&split, 100, &std::get<Split>(split).notes[1]},
      {&empty_split, 10, nullptr},
      {&empty, 60, nullptr},
  };
  for (const auto& c : cases) EXPECT_EQ(note_for(*c.instrument, c.key), c.expected) << "key " << int{c.key};
}

TEST(Sbnk, RefusesBrokenFiles) {
  const Blob good =
      SbnkWriter().single(note(1, 7)).drums(1, 2, {note(1, 1), note(1, 2)}).split({9, 0}, {note(1, 3)}).build();
  const auto with = [&](std::size_t at, std::uint8_t value) {
    Blob f = good;
    f[at] = value;
    return f;
  };
  struct Case {
    const char* what;
    Blob file;
    ReadError expected;
  };
  // The instrument count is the u32 at 56 and the first record starts at 60, with its 16-bit
  // offset at 61. Patching byte 62 sets that offset's high byte, which gives 0xFF00 plus the
  // untouched low byte.
  const Case cases[] = {
      {"no magic", with(3, 'X'), ReadError::invalid("SBNK : signature absente")},
      {"59 bytes", Blob(good.begin(), good.begin() + 59), ReadError::out_of_bounds(56, 4, 59)},
      {"a note past the end", with(62, 0xFF), ReadError::out_of_bounds(0xFF00 + good[61], 2, good.size())},
  };
  for (const auto& c : cases) {
    const auto r = parse(c.file);
    ASSERT_FALSE(r.has_value()) << c.what;
    EXPECT_EQ(r.error(), c.expected) << c.what << ": " << r.error().message();
  }
  test::expect_prefixes_fail(good, [](Bytes b) { return parse(b); });

  // A count far above what the record table holds stops at its end.
  Blob lone = SbnkWriter().empty().build();
  ASSERT_EQ(lone.size(), 64u);
  for (std::size_t i = 56; i < 60; ++i) lone[i] = 0xFF;
  EXPECT_EQ(parse(lone).error(), ReadError::out_of_bounds(64, 1, 64));
}

TEST(Sbnk, FieldsThatDoNotFitNameThemselves) {
  // A split's region bytes, a drum entry's kind field and a note field each
  // report their own offset and width.
  Blob split = SbnkWriter().split({9, 0}, {note(1, 3)}).build();
  // The layout from p is 8 region bytes, a 2-byte kind, then two 2-byte fields, so the first
  // one-byte note field sits at p + 14.
  const std::size_t p = static_cast<std::size_t>(split[61] | (split[62] << 8));
  EXPECT_EQ(parse(Blob(split.begin(), split.begin() + static_cast<std::ptrdiff_t>(p + 7))).error(),
            ReadError::out_of_bounds(p, 8, p + 7));
  EXPECT_EQ(parse(Blob(split.begin(), split.begin() + static_cast<std::ptrdiff_t>(p + 9))).error(),
            ReadError::out_of_bounds(p + 8, 2, p + 9));
  EXPECT_EQ(parse(Blob(split.begin(), split.begin() + static_cast<std::ptrdiff_t>(p + 14))).error(),
            ReadError::out_of_bounds(p + 14, 1, p + 14));
}

}  // namespace
}  // namespace lumo::formats::sbnk
