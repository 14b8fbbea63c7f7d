/*
 * Checks how a DS save file is validated, decoded and turned into SaveData. Files are built in
 * memory: DsSaveWriter marks a slot as used, writes values at offsets within it, and seal then
 * makes the checksums match, so a write after seal leaves a damaged slot. Reading goes from the
 * slot checks to the party records and on to the save record, and import runs the whole path. Slot
 * 0 is the journal and slot 1 the quick save. FakeSaveWorld stands for the game tables, such as
 * maps and items, that the conversion looks up.
 */
#include "runtime/save/dssave.hpp"

#include <filesystem>

#include <gtest/gtest.h>

#include "core/file.hpp"
#include "formats/crc32.hpp"
#include "runtime/save/save.hpp"
#include "support/ds_save_writer.hpp"
#include "support/fake_save_world.hpp"
#include "support/temp_dir.hpp"

namespace lumo::save::dssave {
namespace {

using test::DsCharacter;
using test::DsSaveWriter;

// Folds the result into one string, so that a table row can hold either the accepted tag with its
// quick mark or the exact error.
std::string slot_error(const std::vector<std::uint8_t>& file, std::uint64_t index) {
  auto r = slot(file, index);
  return r ? "ok " + r->tag + (r->quick ? " quick" : "") : r.error().to_string();
}

TEST(DsSave, CrcCheckValue) {
  const std::string_view text = "123456789";
  const auto bytes = std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
  // 0xCBF43926 is the published check value of the common CRC-32 for these nine digits. It is
  // tested on the bitwise version first, since that one serves as the reference below.
  EXPECT_EQ(test::bitwise_crc32(bytes), 0xCBF43926U);
  EXPECT_EQ(formats::crc32(bytes), 0xCBF43926U);
  // Every length and alignment, against the bitwise CRC.
  std::vector<std::uint8_t> data(80);
  // 37 is odd, so the 80 bytes all differ modulo 256 and a byte that is skipped or read twice
  // changes the sum.
  for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<std::uint8_t>(i * 37 + 11);
  // Eight starting points cover each alignment within an 8-byte word, and n starts at 0 so the
  // empty span is compared too.
  for (std::size_t from = 0; from < 8; ++from) {
    for (std::size_t n = 0; from + n <= data.size(); ++n) {
      const auto part = std::span(data).subspan(from, n);
      EXPECT_EQ(formats::crc32(part), test::bitwise_crc32(part)) << from << " " << n;
    }
  }
}

TEST(DsSave, SlotChecks) {
  const auto good = DsSaveWriter(1).use(0).seal(0).build();
  EXPECT_EQ(slot_error(good, 0), "ok save0001");
  EXPECT_EQ(slot_error(good, 1), "sauvegarde trop courte (32768 octets)");
  EXPECT_EQ(slot_error({}, 2), "emplacement 2 : 0 (journal) ou 1 (sauvegarde rapide)");
  // Slot 1 was never marked as used, so it is reported as empty and not as a checksum error, even
  // with a stray byte in its header.
  EXPECT_EQ(slot_error(DsSaveWriter().u8(1, 0x20, 9).build(), 1), "emplacement 1 vide");
  // Both writes come after seal and damage the header and the data. The header's error is the one
  // expected, which fixes the order of the checks.
  EXPECT_EQ(slot_error(DsSaveWriter().use(0).seal(0).u8(0, 0x16, 1).u8(0, 0x100, 1).build(), 0),
            "emplacement 0 : somme de contrôle de en-tête fausse");

  struct Row {
    std::size_t offset;
    std::string message;
  };
  // The offsets sit at the edges of the checked regions. 0x6FE3 is still covered by the data
  // checksum and 0x6FE4 no longer is, so a change there goes unnoticed; the same holds for the
  // bytes tested at 0x00 and 0x0F.
  const Row rows[] = {
      {0x00, "ok save0001"},
      {0x0F, "ok save0001"},
      {0x16, "emplacement 0 : somme de contrôle de en-tête fausse"},
      {0x17, "emplacement 0 : somme de contrôle de en-tête fausse"},
      {0x20, "emplacement 0 : somme de contrôle de en-tête fausse"},
      {0x23, "emplacement 0 : somme de contrôle de en-tête fausse"},
      {0x28, "emplacement 0 : somme de contrôle de bloc 0x28 fausse"},
      {0x88, "emplacement 0 : somme de contrôle de données fausse"},
      {0x6FE3, "emplacement 0 : somme de contrôle de données fausse"},
      {0x6FE4, "ok save0001"},
      {0x7FFF, "ok save0001"},
  };
  for (const Row& row : rows) {
    auto file = DsSaveWriter().use(0).seal(0).build();
    // Flips a single bit after sealing, which a CRC over that byte is bound to detect.
    file[row.offset] ^= 0x40;
    EXPECT_EQ(slot_error(file, 0), row.message) << row.offset;
  }
}

TEST(DsSave, VersionTagsAndQuickFlags) {
  // The first tag needs its explicit length, because a plain literal would stop at the zero byte.
  // That zero ends the tag, so "save" is what comes out. The byte 0xE9 appears as é: an unknown
  // tag is shown as Latin-1 text converted to UTF-8.
  const std::pair<std::string, std::string> tags[] = {
      {std::string("save\0", 5), "ok save"},
      {"saveABCD", "ok saveABCD"},
      {"", "emplacement 0 : version inconnue "},
      {"sav", "emplacement 0 : version inconnue sav"},
      {"\xE9save", "emplacement 0 : version inconnue ésave"},
  };
  for (const auto& [tag, message] : tags)
    EXPECT_EQ(slot_error(DsSaveWriter().use(0, tag).seal(0).build(), 0), message) << tag;
  // The quick flag is a byte, and values other than 1 count as set too.
  for (const std::uint8_t flag : std::array<std::uint8_t, 3>{1, 0x80, 0xFF})
    EXPECT_EQ(slot_error(DsSaveWriter().use(1, "save", flag).seal(1).build(), 1), "ok save quick");
}

TEST(DsSave, FindValidPrefersACheckedQuickSave) {
  struct Row {
    bool journal, quick;
    std::optional<std::uint8_t> chosen;
  };
  // The quick save wins when both slots are good, the journal is taken when it stands alone, and
  // nothing is chosen when neither slot is in use.
  const Row rows[] = {{true, true, 1}, {true, false, 0}, {false, true, 1}, {false, false, std::nullopt}};
  for (const Row& row : rows) {
    DsSaveWriter w;
    if (row.journal) w.use(0).seal(0);
    if (row.quick) w.use(1, "save", 1).seal(1);
    EXPECT_EQ(find_valid(w.build()), row.chosen);
  }
  // A valid slot 1 that is not a quick save is not taken.
  EXPECT_EQ(find_valid(DsSaveWriter().use(1).seal(1).build()), std::nullopt);
}

TEST(DsSave, EveryTruncatedLengthFailsCleanly) {
  const auto file = test::one_hero_save().build();
  // Steps of 7 keep the test quick and still end at 32767 (7 × 4681), one byte short of a
  // 32768-byte slot. Cuts beyond 0x6FE4 lose no byte that a checksum covers, so the length itself
  // has to be checked.
  for (std::size_t n = 0; n < SLOT_SIZE; n += 7) {
    const auto cut = std::span(file).first(n);
    EXPECT_FALSE(slot(cut, 0));
    EXPECT_FALSE(find_valid(cut));
    EXPECT_FALSE(import(cut, 0, test::FakeSaveWorld{}));
  }
}

TEST(DsSave, CharacterCodeIsOneToOne) {
  std::set<char32_t> seen;
  int with_char = 0;
  for (unsigned code = 0; code < 256; ++code) {
    const auto c = char_of_code(static_cast<std::uint8_t>(code));
    if (!c) continue;
    ++with_char;
    // insert reports false for a character already seen, which would mean two codes share it and
    // the way back is ambiguous.
    EXPECT_TRUE(seen.insert(*c).second) << code;
    // Code 0 ends a text, so it has no way back: code_of_char gives nothing for U'\0'.
    if (code != 0) {
      EXPECT_EQ(code_of_char(*c), code);
    }
  }
  // 158 codes in all. Digits run from 0x08 to 0x11, capitals from 0x12 to 0x2B and small letters
  // from 0x2C to 0x45; the other 96 are signs and accented letters.
  EXPECT_EQ(with_char, 96 + 10 + 26 + 26);
  EXPECT_EQ(code_of_char(U'\0'), std::nullopt);
  const std::pair<std::uint8_t, char32_t> rows[] = {{0x12, U'A'}, {0x2C, U'a'}, {0x08, U'0'}, {0x11, U'9'},
                                                    {0x45, U'z'}, {0x46, U'{'}, {0xFF, U' '}, {0x71, U'?'},
                                                    {0x99, U'é'}, {0x7F, U'É'}, {0x91, U'ß'}, {0x4A, U'€'}};
  for (const auto& [code, c] : rows) {
    EXPECT_EQ(char_of_code(code), c) << int{code};
    EXPECT_EQ(code_of_char(c), code);
  }
  EXPECT_EQ(char_of_code(0x05), std::nullopt);
  // 0x12 is A, 0x05 has no character and becomes a question mark, and 0x00 ends the text before
  // the B of 0x13 is reached.
  const std::vector<std::uint8_t> run{0x12, 0x05, 0x00, 0x13};
  EXPECT_EQ(ds_text_to_utf8(run), "A?");
  EXPECT_EQ(ds_text_to_utf8({}), "");
  // A name may fill its field with no closing zero; the end of the span then ends the text.
  EXPECT_EQ(ds_text_to_utf8(std::vector<std::uint8_t>(12, 0x12)), std::string(12, 'A'));
  // Characters without a code are dropped, not replaced, so this text comes out empty.
  EXPECT_TRUE(utf8_to_ds_text(":<>^\\ÿŸж", 10).empty());
  EXPECT_EQ(utf8_to_ds_text("ABCDEFGHIJK", 10).size(), 10U);
  // The colon and the invalid byte 0xFF are skipped and reading goes on behind them. The literal
  // is split because D is a hex digit and would otherwise be read as part of the escape.
  EXPECT_EQ(utf8_to_ds_text("A:BC\xFF"
                            "D",
                            10),
            (std::vector<std::uint8_t>{0x12, 0x13, 0x14, 0x15}));
}

// A file whose journal slot holds `team` team records and `waiting` waiting ones, hero on map 1900.
DsSaveWriter party_save(std::uint8_t team, std::uint8_t waiting, std::vector<std::uint8_t> order = {}) {
  DsSaveWriter w;
  // counts takes the waiting number before the team number, the reverse of this function's own
  // parameters.
  w.use(0).counts(0, waiting, team, std::move(order)).u16(0, 11476, 1900);
  // Fills 13 records, whatever the counts say, so that the largest accepted party (4 and 9) finds
  // a named character in each place.
  for (std::size_t k = 0; k < 13; ++k) {
    DsCharacter c;
    c.name = {static_cast<std::uint8_t>(0x12 + k)};  // A, B, C, ...
    w.character(0, k, c);
  }
  return w;
}

TEST(DsSave, TeamAndWaitingCounts) {
  // The team must have 1 to 4 members and the two groups together at most 13 records: 4 + 9
  // passes, 4 + 10 does not.
  const std::tuple<int, int, std::string> rows[] = {
      {4, 9, "ok"},
      {4, 10, "équipe de 4 et 10 en attente : fiches incohérentes"},
      {0, 0, "équipe de 0 et 0 en attente : fiches incohérentes"},
      {5, 0, "équipe de 5 et 0 en attente : fiches incohérentes"},
  };
  for (const auto& [team, waiting, message] : rows) {
    const auto file = party_save(static_cast<std::uint8_t>(team), static_cast<std::uint8_t>(waiting)).seal(0).build();
    auto r = party_records(file, 0);
    EXPECT_EQ(r ? std::string("ok") : r.error().to_string(), message);
  }
}

TEST(DsSave, HeroOrderAndPockets) {
  // Waiting records come first in the file, so with W = 2 the team is C, D, E, F. The 0 in the
  // order stands at index 2, which makes E the hero: E and C change places and D and F stay, so
  // the team is not sorted by the order values.
  auto w = party_save(4, 2, {3, 1, 0, 2});
  // 0 and 0xFFFF both mean an empty place. The items left close up towards the front, so the first
  // pocket reads 5, 7, 9. Pockets follow their owners through the exchange, which is why it ends
  // up at index 2.
  w.pocket(0, 0, {0, 5, 0xFFFF, 7, 0, 0, 0, 9}).pocket(0, 2, {11, 0, 0, 0, 0, 0, 0, 0});
  auto j = party_records(w.seal(0).build(), 0);
  ASSERT_TRUE(j) << j.error().to_string();
  std::string names;
  for (const auto& m : j->team) names += m.name;
  EXPECT_EQ(names, "EDCF");  // records W+2, W+1, W, W+3
  EXPECT_EQ(j->pockets[0], (party::Pocket{11, 0, 0, 0, 0, 0, 0, 0}));
  EXPECT_EQ(j->pockets[2], (party::Pocket{5, 7, 9, 0, 0, 0, 0, 0}));
  EXPECT_EQ(j->pocket_items, (std::vector<std::uint32_t>{5, 7, 9, 11}));
  ASSERT_EQ(j->waiting.size(), 2U);
  EXPECT_EQ(j->waiting[1].name, "B");

  // No order value is 0 here, so no member is moved and the first record leads.
  auto plain = party_records(party_save(2, 0, {1, 2}).seal(0).build(), 0);
  ASSERT_TRUE(plain);
  EXPECT_EQ(plain->team[0].name, "A");
}

MemberForm decoded(const DsCharacter& c) {
  const auto file = DsSaveWriter(1).character(0, 0, c).build();
  // Record 0 starts at byte 136, which is 0x88. The fixed-size span requires exactly RECORD_SIZE
  // bytes. No seal is needed, since decoding a record does not look at checksums.
  return decode_record(std::span<const std::uint8_t, RECORD_SIZE>(std::span(file).subspan(136, RECORD_SIZE)));
}

TEST(DsSave, RecordsAndLooks) {
  DsCharacter c;
  EXPECT_EQ(decoded(c).name, "");
  // A width of 0 resets both measures to 4096, even though the height is set. With a width of 4000
  // the pair is kept as written.
  c.width = 0;
  c.height = 4500;
  EXPECT_EQ(decoded(c).build, (std::array<std::uint16_t, 2>{4096, 4096}));
  c.width = 4000;
  EXPECT_EQ(decoded(c).build, (std::array<std::uint16_t, 2>{4000, 4500}));
  // 1023 needs ten bits, so a seed read with a bit missing or shifted would show up here and in
  // mp.
  c.seeds[3][8] = 1023;
  c.learned = {0, 71};
  c.hp = 250;
  c.mp = 1023;
  c.skin = 7;
  c.eyes = 15;
  c.hair_colour = 9;
  const MemberForm f = decoded(c);
  EXPECT_EQ(f.seeds[3][8], 1023U);
  EXPECT_EQ(f.learned, (std::vector<std::uint32_t>{0, 71}));
  EXPECT_EQ(f.hp, 250U);
  EXPECT_EQ(f.mp, 1023U);
  EXPECT_EQ(f.skin, 7U);
  EXPECT_EQ(f.eyes, 15U);
  EXPECT_EQ(f.hair_colour, 9U);

  const test::FakeSaveWorld world;
  MemberForm form;
  // A weapon's look is its id less 20000: 20999 gives 999. For 20000 that leaves 0, and the item
  // is listed in worn instead, as is 14000 in place 0. The worn list follows places 7, 8, 6, 4, 9,
  // 0, not the numeric order of the places.
  form.equipment[7] = 20000;
  form.equipment[8] = 8;
  form.equipment[6] = 6;
  form.equipment[4] = 4;
  form.equipment[9] = 9;
  form.equipment[0] = 14000;
  form.equipment[1] = 16005;
  // With no face or hair item a woman gets 10 for both. For the man further down, 1012 gives face
  // 12 and 2230 gives hair 23, while 5555 is no hair item and leaves 0.
  form.female = true;
  form.vocation = 1;
  auto a = appearance(form, world);
  EXPECT_EQ(a.weapon, 0U);
  EXPECT_EQ(a.worn, (std::vector<std::uint32_t>{20000, 8, 6, 4, 9, 14000}));
  EXPECT_EQ(a.body, 0U);
  EXPECT_EQ(a.legs, 5U);
  EXPECT_EQ(a.face, 10U);
  EXPECT_EQ(a.hair, 10U);
  EXPECT_FALSE(a.skyborn);
  form.equipment[7] = 20999;
  form.equipment[2] = 1012;
  form.equipment[3] = 5555;
  form.female = false;
  a = appearance(form, world);
  EXPECT_EQ(a.weapon, 999U);
  EXPECT_EQ(a.face, 12U);
  EXPECT_EQ(a.hair, 0U);
  form.equipment[3] = 2230;
  EXPECT_EQ(appearance(form, world).hair, 23U);

  MemberForm hero;
  // Vocation 13 takes its experience from entry 0. The other non-zero entries go to exps, so only
  // entry 5 is listed there. A dead member has 0 hp whatever the record's own hp says.
  hero.vocation = 13;
  hero.exps[0] = 77;
  hero.exps[5] = 3;
  hero.dead = true;
  hero.hp = 250;
  const party::Member m = guest_member(hero, world);
  EXPECT_EQ(m.exp, 77U);
  EXPECT_EQ(m.hp, 0);
  EXPECT_EQ(m.exps, (std::map<std::uint32_t, std::uint32_t>{{5, 3}}));
  hero.vocation = 0;
  EXPECT_TRUE(appearance(hero, world).skyborn);
}

// A story guest dressed from its preset: the build of its body type, its
// look values, and the items of its slots in the equipment places; what the
// preset leaves empty keeps the default look.
TEST(DsSave, AGuestTakesItsPresetsBuildLookAndEquipment) {
  const test::FakeSaveWorld world;
  const field::Appearance plain = field::Appearance::initial();
  struct Case {
    const char* name;
    bool female;
    std::int32_t body;
    std::array<std::uint32_t, 13> slots;
    field::Appearance want;
  };
  // The ids in the first case lead to these numbers: 13021 to body 21, 16005 to legs 5, 17030 to
  // feet 30, 20003 to weapon 3, 1003 to face 3 and 2230 to hair 23. Item 8 has no such place and
  // is worn.
  field::Appearance dressed = plain;
  dressed.body = 21;
  dressed.legs = 5;
  dressed.feet = 30;
  dressed.weapon = 3;
  dressed.worn = {8};
  dressed.face = 3;
  dressed.hair = 23;
  dressed.build = {3850, 4014};
  field::Appearance woman = plain;
  woman.face = 10;
  woman.hair = 10;
  woman.build = {3768, 3764};
  field::Appearance odd = plain;
  odd.build = {4096, 4096};
  std::vector<Case> cases{
      {"dressed man of build 2", false, 2, {13021, 16005, 1003, 2230, 0, 17030, 0, 20003, 8, 0, 0, 0, 0}, dressed},
      {"woman of build 4 without equipment", true, 4, {}, woman},
      {"body type 5 keeps the default build", false, 5, {}, odd},
  };
  // Taken by reference because the look values shared by the three cases are filled into want
  // inside the loop.
  for (Case& c : cases) {
    SCOPED_TRACE(c.name);
    map::GuestPreset preset;
    preset.record.name = "Lyra";
    preset.record.female = c.female;
    preset.record.body = c.body;
    // These three values come out as skin, eyes and hair colour. They differ from one another, so
    // a swap would be seen.
    preset.record.value_5 = 6;
    preset.record.value_6 = 11;
    preset.record.value_7 = 4;
    preset.slots = c.slots;
    preset.build = map::preset_build(c.female, c.body);
    c.want.skin = 6;
    c.want.eyes = 11;
    c.want.hair_colour = 4;
    c.want.skyborn = false;
    const party::Member m = guest_appearance(preset, 1, world);
    EXPECT_EQ(m.name, "Lyra");
    EXPECT_EQ(m.look.female(), c.female);
    EXPECT_EQ(m.look.body, c.want.body);
    EXPECT_EQ(m.look.legs, c.want.legs);
    EXPECT_EQ(m.look.feet, c.want.feet);
    EXPECT_EQ(m.look.weapon, c.want.weapon);
    EXPECT_EQ(m.look.worn, c.want.worn);
    EXPECT_EQ(m.look.face, c.want.face);
    EXPECT_EQ(m.look.hair, c.want.hair);
    EXPECT_EQ(m.look.build, c.want.build);
    EXPECT_EQ(m.look.skin, c.want.skin);
    EXPECT_EQ(m.look.eyes, c.want.eyes);
    EXPECT_EQ(m.look.hair_colour, c.want.hair_colour);
    EXPECT_FALSE(m.look.skyborn);
  }
}

TEST(DsSave, ExpiryDates) {
  // Year in bits 0 to 11, month from 12, day from 16, hour from 21 and minute from 26, the layout
  // expiry has to unpack.
  auto packed = [](unsigned y, unsigned mo, unsigned d, unsigned h, unsigned mi) {
    return y | (mo << 12) | (d << 16) | (h << 21) | (mi << 26);
  };
  // Midnight on 1 January 2009 in UTC; a local time zone must not shift it.
  EXPECT_EQ(expiry(packed(2009, 1, 1, 0, 0)), 1230768000);
  // A month of 0, hour 24, minute 60 or day 0 gives 0, not a shifted date.
  EXPECT_EQ(expiry(packed(2009, 0, 1, 0, 0)), 0);
  EXPECT_EQ(expiry(packed(2009, 1, 1, 24, 0)), 0);
  EXPECT_EQ(expiry(packed(2009, 1, 1, 0, 60)), 0);
  EXPECT_EQ(expiry(packed(2009, 1, 0, 0, 0)), 0);
  // A day within 1 to 31 is accepted even when its month is shorter: 2009 has 28 days in February,
  // so the 31st runs on to 3 March.
  EXPECT_EQ(expiry(packed(2009, 2, 31, 1, 2)), expiry(packed(2009, 3, 3, 1, 2)));
}

TEST(DsSave, JournalToSaveData) {
  const test::FakeSaveWorld world;
  // One waiting record comes first (A), then the team (B and C). Record 1 is replaced by the hero
  // below, so C is left as the companion and A goes to the roster.
  auto w = party_save(2, 1);
  DsCharacter hero;
  hero.name = {0x12, 0x39, 0x2C};
  hero.vocation = 0;
  hero.exps = {100, 1, 0, 0, 0, 0, 7, 0, 0, 0, 0, 0, 12};
  hero.dead = true;
  hero.hp = 99;
  w.character(0, 1, hero);
  w.pocket(0, 0, {42, 0, 0, 0, 0, 0, 0, 0});
  // Bags 60 + 70 and 120 + 5 of two items, then one more.
  w.u16(0, 7664, 1).u8(0, 7968, 60).u16(0, 7666, 1).u8(0, 7969, 70);
  w.u16(0, 8120, 2).u8(0, 10136, 120).u16(0, 11164, 2).u8(0, 11352, 5);
  // Flags 529, 530, 537 (chest 7 has no id), 1949, 1950.
  for (const int f : {529, 530, 537, 1949, 1950})
    w.u8(0, 11724 + static_cast<std::size_t>(f / 8),
         static_cast<std::uint8_t>(w.build()[11724 + static_cast<std::size_t>(f / 8)] | (1 << (f % 8))));
  w.u8(0, 12402, 7).u8(0, 12404, 12);
  // Each thread takes 28 bytes. Bits 0 and 2 set in thread 4 give live 4 and flags 0 and 2.
  w.u8(0, 11584 + 28 * 4 + 16, 0b101);  // thread 4: flags 0 and 2
  w.u8(0, 15964, 0b10);                 // title 1 earned
  w.u16(0, 26986, 1 << 3);              // title 1 worn
  w.u16(0, 16186, 3 << 7);
  w.u32(0, 28084, 2009 | (1 << 12) | (1 << 16));
  // The count sits in the low 7 bits and the price above it, so this is item 5, three in stock at
  // 250.
  w.u16(0, 27844, 5).u32(0, 27848, 3 | (250 << 7));
  w.u8(0, 23172, 0);
  auto data = import(w.seal(0).build(), 0, world);
  ASSERT_TRUE(data) << data.error().to_string();
  EXPECT_EQ(data->map, "M01");
  // A journal save holds no exact spot: place and facing come from the arrival point that the
  // world gives for the map.
  EXPECT_EQ(data->position, (std::array<float, 3>{1, 2, 3}));
  EXPECT_EQ(data->facing, 0.5F);
  EXPECT_FALSE(data->night);
  EXPECT_FALSE(data->clock);
  EXPECT_EQ(data->name, "Ana");
  // Counts of the same item are added across the bags and capped: 60 + 70 and 120 + 5 both end at
  // 99.
  EXPECT_EQ(data->bag, (std::vector<std::pair<std::uint32_t, std::uint32_t>>{{1, 99}, {2, 99}}));
  EXPECT_EQ(data->items, (std::vector<std::int32_t>{1, 2, 42}));
  // A chest's number is its flag less 530: flag 530 gives 100000 and 1949 gives 101419. 529 and
  // 1950 lie just outside the range and open nothing.
  EXPECT_EQ(data->opened, (std::vector<std::uint32_t>{100000, 101419}));
  EXPECT_EQ(data->live, 4U);
  EXPECT_EQ(data->flags, (std::vector<std::int32_t>{0, 2}));
  EXPECT_EQ(data->quest_log.size(), 8U);
  // Vocation 0 is stored as 6, with the experience of entry 0. The 7 held by entry 6 is left out
  // of hero_exps, along with the zero entries.
  EXPECT_EQ(data->hero_vocation, 6U);
  EXPECT_EQ(data->exp, 100U);
  EXPECT_TRUE(data->look.skyborn);
  EXPECT_EQ(data->hero_exps, (std::map<std::uint32_t, std::uint32_t>{{1, 1}, {12, 12}}));
  EXPECT_EQ(data->hp, 0);
  EXPECT_EQ(data->pocket, (party::Pocket{42, 0, 0, 0, 0, 0, 0, 0}));
  EXPECT_EQ(data->accolades.worn, 1);
  EXPECT_EQ(data->accolades.end_title, 3);
  EXPECT_EQ(data->vpc.expires, 1230768000);
  EXPECT_EQ(data->vpc.stock, (std::vector<party::Offer>{{5, 3, 250}}));
  EXPECT_EQ(data->rencontre.register_.rank, 1U);
  EXPECT_FALSE(data->rencontre.player_id);
  ASSERT_EQ(data->party.size(), 1U);
  EXPECT_EQ(data->party[0].name, "C");
  ASSERT_EQ(data->roster.size(), 1U);
  EXPECT_EQ(data->roster[0].name, "A");

  // Import, write, read back: the same record.
  test::TempDir dir;
  ASSERT_TRUE(write_to(dir / "j.json", *data));
  auto bytes = core::read_file(dir / "j.json");
  auto back = parse(std::span<const std::uint8_t>(*bytes));
  ASSERT_TRUE(back) << back.error().to_string();
  EXPECT_EQ(*back, *data);
}

TEST(DsSave, AWornTitleIsKeptOnlyWhenEarnedAndBelow700) {
  struct Row {
    std::uint16_t earned, worn;
    std::optional<std::uint16_t> kept;
  };
  // A title counts as worn when its own earned bit is set. Title 479 is bit 7 of the 60th byte,
  // and the earned set is expected to hold the same title in all four rows.
  const Row rows[] = {{5, 5, 5}, {479, 479, 479}, {5, 6, std::nullopt}, {5, 700, std::nullopt}};
  for (const Row& row : rows) {
    auto w = test::one_hero_save();
    w.u8(0, 15964 + row.earned / 8U, static_cast<std::uint8_t>(1U << (row.earned % 8U)));
    // The worn number starts at bit 3 of its field. one_hero_save comes sealed, so these writes
    // call for a new seal or the slot would be refused.
    w.u16(0, 26986, static_cast<std::uint16_t>(row.worn << 3)).seal(0);
    auto data = import(w.build(), 0, test::FakeSaveWorld{});
    ASSERT_TRUE(data) << data.error().to_string();
    EXPECT_EQ(data->accolades.worn, row.kept) << row.worn;
    EXPECT_EQ(data->accolades.earned, std::set<std::uint16_t>{row.earned});
  }
}

TEST(DsSave, MapsOfJournalAndQuickSaves) {
  const test::FakeSaveWorld world;
  auto unknown = test::one_hero_save().u16(0, 11476, 77).seal(0).build();
  EXPECT_EQ(import(unknown, 0, world).error().to_string(), "carte 77 inconnue");
  // A quick save is judged by its own map; facing and position are converted.
  auto quick = test::one_hero_save().use(0, "save", 1).u16(0, 11476, 77).u16(0, 27104, 50).u16(0, 27106, 16384);
  quick.u32(0, 27108, 4096).u32(0, 27112, static_cast<std::uint32_t>(-2048)).seal(0);
  auto data = import(quick.build(), 0, world);
  ASSERT_TRUE(data) << data.error().to_string();
  EXPECT_EQ(data->map, "M50");
  // A full turn is 65536, so 16384 is a quarter turn, π/2. Positions count 4096 to the unit: 4096
  // gives 1.0 and -2048 gives -0.5.
  EXPECT_EQ(data->facing, 1.5707964F);
  EXPECT_EQ(data->position, (std::array<float, 3>{1.0F, -0.5F, 0.0F}));
  EXPECT_EQ(data->revive_map, 77);
  // A journal save on a map without arrival point starts at the origin.
  auto no_arrival = import(test::one_hero_save().u16(0, 11476, 50).seal(0).build(), 0, world);
  ASSERT_TRUE(no_arrival);
  EXPECT_EQ(no_arrival->position, (std::array<float, 3>{0, 0, 0}));
  DsJournal empty;
  EXPECT_EQ(to_save_data(empty, world).error().to_string(), "équipe vide");
}

TEST(DsSave, OnlyTheTwoSlotsOfAFileAreRead) {
  test::TempDir dir;
  auto file = test::one_hero_save().build();
  file.resize(0x80000, 0xEE);  // a flash save: nothing past the two slots is read
  ASSERT_TRUE(core::write_file(dir / "hand.sav", std::span<const std::uint8_t>(file)));
  auto bytes = read_save_file(dir / "hand.sav");
  ASSERT_TRUE(bytes) << bytes.error().to_string();
  // The rest of a larger file is cut off, so the filler bytes reach neither the checks nor the
  // import.
  EXPECT_EQ(bytes->size(), USED_BYTES);
  EXPECT_EQ(find_valid(*bytes), 0);
  auto data = import(*bytes, 0, test::FakeSaveWorld{});
  ASSERT_TRUE(data) << data.error().to_string();
  EXPECT_EQ(data->name, "Ana");

  const auto small = test::one_hero_save().build();
  ASSERT_TRUE(core::write_file(dir / "small.sav", std::span<const std::uint8_t>(small)));
  // A file no larger than the two slots is returned whole; judging its length is left to the slot
  // checks.
  EXPECT_EQ(read_save_file(dir / "small.sav")->size(), small.size());
  EXPECT_EQ(read_save_file(dir / "none.sav").error().to_string(),
            (dir / "none.sav").string() + " : fichier ou dossier introuvable");
  // Written after the seal and inside the region that starts at 0x88, so the data checksum no
  // longer fits.
  auto bad = test::one_hero_save().u8(0, 0x90, 1).build();
  EXPECT_EQ(find_valid(bad), std::nullopt);
  EXPECT_EQ(slot(bad, 0).error().to_string(), "emplacement 0 : somme de contrôle de données fausse");
}

}  // namespace
}  // namespace lumo::save::dssave
