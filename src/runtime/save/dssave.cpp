/*
 * Turns a DS save file into this program's SaveData. slot() checks one of the two copies in the
 * file, party_records() unpacks its bytes into a plain DsJournal, and to_save_data() translates
 * that journal with lookups from a SaveWorld. The unpacking does no bounds checks of its own, so
 * it must only run on bytes that slot() has accepted. Text passes through a one-byte character
 * code whose inverse table is built on first use and then shared. guest_appearance() reuses the
 * same look conversion for preset characters that come from no save.
 */
#include "runtime/save/dssave.hpp"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <map>
#include <set>

#include <unistd.h>

#include "core/file.hpp"
#include "core/json_write.hpp"
#include "core/system_error.hpp"
#include "core/try.hpp"
#include "core/utf8.hpp"
#include "formats/crc32.hpp"

namespace lumo::save::dssave {
namespace {

using Span = std::span<const std::uint8_t>;

// Little-endian values of a checked slot: every offset used lies inside its 0x8000 bytes.
std::uint32_t u8(Span s, std::size_t at) { return s[at]; }
// Each wider read is built from single bytes, so the result does not depend on the host's byte
// order and odd offsets such as 16041 work too.
std::uint32_t u16(Span s, std::size_t at) { return std::uint32_t{s[at]} | (std::uint32_t{s[at + 1]} << 8); }
std::uint32_t u24(Span s, std::size_t at) { return u16(s, at) | (std::uint32_t{s[at + 2]} << 16); }
std::uint32_t u32(Span s, std::size_t at) { return u24(s, at) | (std::uint32_t{s[at + 3]} << 24); }
std::int32_t i32(Span s, std::size_t at) { return static_cast<std::int32_t>(u32(s, at)); }
// The cast keeps the bit pattern, so 0xFFFF reads as -1 and callers can reject unused places with
// a plain sign test.
std::int16_t i16(Span s, std::size_t at) { return static_cast<std::int16_t>(u16(s, at)); }

// The numbers of the set bits of `count` bytes from `at`, bit n being bit n mod 8 of byte n div 8.
template <typename T>
std::vector<T> bit_list(Span s, std::size_t at, std::size_t count) {
  // Numbers come out in increasing order. With count 2 and bytes 0x01, 0x05 the list is 0, 8, 10.
  std::vector<T> out;
  for (std::size_t n = 0; n < count * 8; ++n)
    if ((s[at + n / 8] >> (n % 8)) & 1) out.push_back(static_cast<T>(n));
  return out;
}

// The symbol codes in increasing order and their characters, position by position.
constexpr std::array<std::uint8_t, 96> SYMBOL_CODES{
    0x00, 0x04, 0x46, 0x47, 0x48, 0x4A, 0x4B, 0x4C, 0x4D, 0x53, 0x54, 0x55, 0x58, 0x5C, 0x5D, 0x5E,
    0x5F, 0x60, 0x61, 0x62, 0x63, 0x64, 0x65, 0x66, 0x67, 0x69, 0x6A, 0x6B, 0x6D, 0x6F, 0x71, 0x72,
    0x74, 0x76, 0x78, 0x79, 0x7A, 0x7B, 0x7C, 0x7D, 0x7E, 0x7F, 0x80, 0x81, 0x82, 0x83, 0x84, 0x85,
    0x86, 0x87, 0x88, 0x89, 0x8A, 0x8B, 0x8D, 0x8E, 0x8F, 0x90, 0x91, 0x92, 0x93, 0x94, 0x95, 0x96,
    0x97, 0x98, 0x99, 0x9A, 0x9B, 0x9C, 0x9D, 0x9E, 0x9F, 0xA0, 0xA1, 0xA2, 0xA3, 0xA4, 0xA5, 0xA6,
    0xA7, 0xA8, 0xA9, 0xE4, 0xE5, 0xE6, 0xE7, 0xE8, 0xE9, 0xEA, 0xEB, 0xEC, 0xED, 0xEE, 0xF0, 0xFF};
constexpr char32_t SYMBOL_TEXT[] =
    U"\u0000'{|}€,„Œœ¡£«»¿!\"#$%&’()+-./;=?[]_ÀÁÂÄÆÇÈÉÊËÌÍÎÏÑÒÓÔÕÖÙÚÛÜßàáâäæçèéêëìíîïñòóôõöùúûü~☻*@¢ªº←↑→↓– ";
// The one extra element is the literal's terminator. A character added to or dropped from one
// table alone would shift every later pair, and this stops the build instead.
static_assert(std::size(SYMBOL_TEXT) == SYMBOL_CODES.size() + 1);
// The length is given explicitly because the text starts with U+0000, the character of code 0; a
// length found by scanning for the terminator would be zero.
constexpr std::u32string_view SYMBOL_CHARS(SYMBOL_TEXT, SYMBOL_CODES.size());

// The inverse of the code: character to code, codes 1 to 255 only.
const std::map<char32_t, std::uint8_t>& code_table() {
  static const auto table = [] {
    std::map<char32_t, std::uint8_t> t;
    // Counting down lets a lower code overwrite a higher one, so a character held by several codes
    // maps to the smallest. Code 0 is left out because it ends a text.
    for (unsigned code = 255; code >= 1; --code)
      if (auto c = char_of_code(static_cast<std::uint8_t>(code))) t[*c] = static_cast<std::uint8_t>(code);
    return t;
  }();
  return table;
}

core::Error error(std::string text) { return core::Error(std::move(text)); }

// The first bytes of a file, at most `limit`.
core::Result<std::vector<std::uint8_t>> read_prefix(const std::filesystem::path& path, std::size_t limit) {
  // Opened without waiting and read only when it is a regular file: a
  // folder, a device or a pipe is no save.
  LUMO_TRY_ASSIGN(const int fd, core::open_regular(path));
  std::vector<std::uint8_t> out(limit);
  // read() may return fewer bytes than asked, so the loop goes on until `limit` bytes are in or
  // the file ends. An interrupted call is simply repeated.
  std::size_t got = 0;
  while (got < limit) {
    const ssize_t n = ::read(fd, out.data() + got, limit - got);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      // errno is copied first because close() may overwrite it before the message is made.
      const int err = errno;
      ::close(fd);
      return std::unexpected(core::Error::format("{} : {}", path.string(), core::system_text(err)));
    }
    if (n == 0) break;
    got += static_cast<std::size_t>(n);
  }
  ::close(fd);
  // A file shorter than `limit` is not an error here; the vector shrinks to what was read and
  // slot() later reports the missing length.
  out.resize(got);
  return out;
}

}  // namespace

core::Error too_short(std::uint64_t length) {
  return core::Error::format("sauvegarde trop courte ({} octets)", length);
}

// Accepts a copy only if it is present, marked as used, matches three checksums and carries a
// known version tag. The tests go from cheap to costly, and each failure has its own message.
core::Result<DsSlot> slot(std::span<const std::uint8_t> file, std::uint64_t index) {
  if (index > 1)
    return std::unexpected(core::Error::format("emplacement {} : 0 (journal) ou 1 (sauvegarde rapide)", index));
  // Copy 1 starts where copy 0 ends, so a file holding just one copy still serves index 0 but
  // fails for index 1.
  if (file.size() < (index + 1) * SLOT_SIZE) return std::unexpected(too_short(file.size()));
  const Span s = file.subspan(index * SLOT_SIZE, SLOT_SIZE);
  // Tested before the checksums, so an unused copy is called empty rather than damaged.
  if (s[0x15] == 0) return std::unexpected(core::Error::format("emplacement {} vide", index));
  struct Check {
    std::size_t stored, from, to;
    std::string_view name;
  };
  // Each row gives where the CRC is stored and the half-open range it covers. The last range ends
  // at 0x6FE4 (28644), beyond the highest offset party_records() reads; a field added past it
  // would not be covered by any checksum.
  constexpr Check checks[] = {
      {0x10, 0x14, 0x24, "en-tête"}, {0x24, 0x28, 0x84, "bloc 0x28"}, {0x84, 0x88, 0x6FE4, "données"}};
  for (const Check& c : checks) {
    if (formats::crc32(s.subspan(c.from, c.to - c.from)) != u32(s, c.stored))
      return std::unexpected(core::Error::format("emplacement {} : somme de contrôle de {} fausse", index, c.name));
  }
  std::string tag;
  std::size_t chars = 0;
  // The tag is at most eight bytes and may fill them without a terminator, hence both conditions.
  for (std::size_t i = 0x18; i < 0x20 && s[i] != 0; ++i, ++chars) core::append_utf8(tag, s[i]);
  if (chars < 4 || !tag.starts_with("save"))
    return std::unexpected(core::Error::format("emplacement {} : version inconnue {}", index, tag));
  return DsSlot{s, std::move(tag), s[0x14] != 0};
}

// The quick save wins when it passes every check and its flag is set. A valid copy 1 without that
// flag is passed over, and copy 0 is tried instead.
std::optional<std::uint8_t> find_valid(std::span<const std::uint8_t> file) {
  if (auto quick = slot(file, 1); quick && quick->quick) return 1;
  if (slot(file, 0)) return 0;
  return std::nullopt;
}

std::optional<char32_t> char_of_code(std::uint8_t code) {
  // Digits, capitals and small letters form three unbroken runs, so an offset is enough: 8 gives
  // '0' (48), 18 gives 'A' (65), 44 gives 'a' (97).
  if (code >= 8 && code <= 17) return char32_t{code} + 40;
  if (code >= 18 && code <= 43) return char32_t{code} + 47;
  if (code >= 44 && code <= 69) return char32_t{code} + 53;
  // The binary search relies on SYMBOL_CODES being sorted. lower_bound stops at the first code not
  // below the one asked for, so equality must still be tested.
  const auto* at = std::lower_bound(SYMBOL_CODES.begin(), SYMBOL_CODES.end(), code);
  if (at == SYMBOL_CODES.end() || *at != code) return std::nullopt;
  return SYMBOL_CHARS[static_cast<std::size_t>(at - SYMBOL_CODES.begin())];
}

std::optional<std::uint8_t> code_of_char(char32_t c) {
  const auto& table = code_table();
  const auto it = table.find(c);
  if (it == table.end()) return std::nullopt;
  return it->second;
}

// Stops at the first zero code or at the end of the span, so a name that fills its whole field
// needs no terminator. A code without a character becomes '?', which makes the conversion lossy.
std::string ds_text_to_utf8(std::span<const std::uint8_t> codes) {
  std::string out;
  for (const std::uint8_t code : codes) {
    if (code == 0) break;
    core::append_utf8(out, char_of_code(code).value_or(U'?'));
  }
  return out;
}

// `max` counts output codes, not input bytes, so an accented letter of two bytes takes one place.
// Characters without a code are dropped, and no terminator is added.
std::vector<std::uint8_t> utf8_to_ds_text(std::string_view text, std::size_t max) {
  std::vector<std::uint8_t> out;
  const auto bytes = std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
  std::size_t at = 0;
  while (at < bytes.size() && out.size() < max) {
    const auto seq = core::utf8_sequence_at(bytes.subspan(at));
    if (!seq) {
      ++at;  // not UTF-8: skipped
      continue;
    }
    if (auto code = code_of_char(seq->code_point)) out.push_back(*code);
    at += seq->length;
  }
  return out;
}

// Unpacks one fixed-size character record. Values are copied as stored, with no range check on the
// vocation, so later code that uses it as an index reduces it first.
MemberForm decode_record(std::span<const std::uint8_t, RECORD_SIZE> record) {
  const Span r(record);
  MemberForm f;
  for (std::size_t v = 0; v < 13; ++v) f.exps[v] = u32(r, 28 + 4 * v);
  f.vocation = u32(r, 80);
  for (std::size_t v = 0; v < 13; ++v) {
    for (std::size_t w = 0; w < 3; ++w) {
      // Nine seed values per vocation sit in three words, three to a word at 10 bits each. A word
      // of 3077 is 5 + 3 * 1024 and gives 5, 3, 0.
      const std::uint32_t word = u32(r, 88 + 12 * v + 4 * w);
      for (std::size_t k = 0; k < 3; ++k) f.seeds[v][3 * w + k] = (word >> (10 * k)) & 0x3FF;
    }
  }
  f.skill_pool = static_cast<std::uint16_t>(u16(r, 244));
  std::copy_n(r.begin() + 246, 27, f.skill_trees.begin());
  f.learned = bit_list<std::uint32_t>(r, 273, 9);
  f.dead = (r[318] & 1) != 0;
  f.name = ds_text_to_utf8(r.subspan(320, 12));
  // The low 10 bits are not used here. For 84142080, which is 80 * 2^20 + 250 * 2^10, HP is 250
  // and MP is 80.
  const std::uint32_t hpmp = u32(r, 340);
  f.hp = (hpmp >> 10) & 0x3FF;
  f.mp = (hpmp >> 20) & 0x3FF;
  for (std::size_t i = 0; i < 10; ++i) {
    const std::size_t at = i < 8 ? 352 + 2 * i : (i == 8 ? 368 : 370);
    const std::uint32_t id = u16(r, at);
    // Both 0 and 0xFFFF mark an empty place; the optional then stays unset, which is what
    // appearance() tests.
    if (id != 0 && id != 0xFFFF) f.equipment[i] = id;
  }
  f.female = (r[372] & 1) != 0;
  f.skin = (r[372] >> 1) & 7;
  f.eyes = r[372] >> 4;
  f.hair_colour = r[373] & 15;
  const std::int16_t width = i16(r, 376);
  const std::int16_t height = i16(r, 378);
  // Both sizes must be positive, otherwise the form keeps its default build rather than half of a
  // stored one.
  if (width > 0 && height > 0) f.build = {static_cast<std::uint16_t>(width), static_cast<std::uint16_t>(height)};
  return f;
}

// Sorts the ten equipment places into model numbers and a list of other worn items. The order of
// the steps fixes the order of `worn`: place 7, then 8, 6, 4, 9, then whatever ranged() rejects
// from 0, 1 and 5.
field::Appearance appearance(const MemberForm& form, const SaveWorld& world) {
  field::Appearance a;
  a.worn.clear();
  a.weapon = 0;
  const auto& eq = form.equipment;
  if (eq[7]) {
    // Ids in this range become a weapon number, so 20012 gives 12. Anything else in the place goes
    // to `worn` under its full id.
    if (*eq[7] >= 20001 && *eq[7] <= 20999)
      a.weapon = *eq[7] - 20000;
    else
      a.worn.push_back(*eq[7]);
  }
  for (const std::size_t i : std::array<std::size_t, 4>{8, 6, 4, 9})
    if (eq[i]) a.worn.push_back(*eq[i]);
  // Returns the number within the item's range, or 0 for none. With base 13000, id 13005 gives 5,
  // while an id outside 13000 to 13999 is added to `worn` and the body stays 0.
  auto ranged = [&](std::size_t i, std::uint32_t base) -> std::uint32_t {
    if (!eq[i]) return 0;
    if (*eq[i] >= base && *eq[i] <= base + 999) return *eq[i] - base;
    a.worn.push_back(*eq[i]);
    return 0;
  };
  a.body = ranged(0, 13000);
  a.legs = ranged(1, 16000);
  a.feet = ranged(5, 17000);
  // Fallback for both face and hair when the place is empty or the lookup finds nothing. It is
  // already in the hair's final unit, so only a looked-up value is divided by 10: 123 gives 12.
  const std::uint32_t plain = form.female ? 10 : 0;
  const auto face = eq[2] ? world.look_of(*eq[2], form.female) : std::nullopt;
  a.face = face.value_or(plain);
  const auto hair = eq[3] ? world.look_of(*eq[3], form.female) : std::nullopt;
  a.hair = hair ? *hair / 10 : plain;
  a.hair_colour = form.hair_colour;
  a.skin = form.skin;
  a.eyes = form.eyes;
  a.build = {static_cast<std::int16_t>(form.build[0]), static_cast<std::int16_t>(form.build[1])};
  a.skyborn = form.vocation == 0;
  return a;
}

namespace {

party::Seeds seeds_of(const MemberForm& form) {
  party::Seeds seeds;
  for (std::uint32_t v = 0; v < 13; ++v) {
    const auto& values = form.seeds[v];
    // Vocations whose nine values are all zero get no entry, so the map holds only those that
    // received something.
    if (std::all_of(values.begin(), values.end(), [](std::uint32_t x) { return x == 0; })) continue;
    std::array<std::int32_t, 9> bonus{};
    for (std::size_t k = 0; k < 9; ++k) bonus[k] = static_cast<std::int32_t>(values[k]);  // 10 bits each
    seeds.by_vocation[v] = bonus;
  }
  return seeds;
}

party::Skills skills_of(const MemberForm& form) {
  party::Skills skills;
  skills.pool = form.skill_pool;
  skills.trees = form.skill_trees;
  return skills;
}

}  // namespace

// Builds a companion from a record: make() sets up the basics, then the saved values replace its
// defaults. Pockets are not part of the record and are added by to_save_data() for the team only.
party::Member guest_member(const MemberForm& form, const SaveWorld& world) {
  party::Member m = party::Member::make(form.name, form.female, form.vocation, field::Appearance::initial());
  m.look = appearance(form, world);
  // The vocation comes straight from the file, so the modulo keeps the index inside the 13
  // entries.
  m.exp = form.exps[form.vocation % 13];
  m.hp = form.dead ? 0 : static_cast<std::int32_t>(form.hp);
  m.mp = static_cast<std::int32_t>(form.mp);
  m.seeds = seeds_of(form);
  // Experience of the current vocation is already in `exp`, so it is left out of the per-vocation
  // map, as are zero entries and vocation 0.
  for (std::uint32_t v = 1; v <= 12; ++v)
    if (v != form.vocation && form.exps[v] != 0) m.exps[v] = form.exps[v];
  m.skills = skills_of(form);
  return m;
}

// Wraps the preset in a MemberForm so that appearance() can convert it like a saved character.
// Only the look depends on the form; experience, HP and skills stay as make() set them.
party::Member guest_appearance(const map::GuestPreset& preset, std::uint32_t vocation, const SaveWorld& world) {
  const map::PresetRecord& r = preset.record;
  MemberForm form;
  form.name = r.name;
  form.female = r.female;
  form.vocation = vocation;
  form.skin = r.value_5;
  form.eyes = r.value_6;
  form.hair_colour = r.value_7;
  form.build = {preset.build.first, preset.build.second};
  for (std::size_t k = 0; k < form.equipment.size() && k < preset.slots.size(); ++k) {
    const std::uint32_t item = preset.slots[k];
    if (item != 0 && item != 0xFFFF) form.equipment[k] = item;
  }
  const field::Appearance plain = field::Appearance::initial();
  party::Member m = party::Member::make(r.name, r.female, vocation, plain);
  field::Appearance look = appearance(form, world);
  // The places the preset leaves empty keep the default pieces.
  if (!form.equipment[0]) look.body = plain.body;
  // appearance() gives 0 for an empty place, which would undress the preset. The test is on the
  // place, not on the resulting number, so an item that went to `worn` still leaves 0 here.
  if (!form.equipment[1]) look.legs = plain.legs;
  if (!form.equipment[5]) look.feet = plain.feet;
  if (!form.equipment[7]) look.weapon = plain.weapon;
  m.look = std::move(look);
  return m;
}

// Unpacks a date of 12 bits year, 4 month, 5 day, 5 hour and 6 minute, lowest bits first, into
// seconds since 1970. Fields out of range give 0, as does a packed value of 0, whose month is 0.
// For 2 January 1970 at 01:00 the result is 86400 + 3600 = 90000.
std::int64_t expiry(std::uint32_t packed) {
  const auto year = static_cast<int>(packed & 0xFFF);
  const unsigned month = (packed >> 12) & 15;
  const unsigned day = (packed >> 16) & 31;
  const unsigned hour = (packed >> 21) & 31;
  const unsigned minute = packed >> 26;
  if (minute > 59 || month < 1 || month > 12 || day == 0 || hour > 23) return 0;
  using namespace std::chrono;
  // A day past the month's end counts on into the next month.
  const sys_days first = year_month_day{std::chrono::year{year}, std::chrono::month{month}, std::chrono::day{1}};
  // Counting from the first of the month avoids building an invalid date: 31 April is 1 April plus
  // 30 days, so 1 May.
  const auto days_since = static_cast<std::int64_t>(first.time_since_epoch().count()) + (day - 1);
  return days_since * 86400 + std::int64_t{hour} * 3600 + std::int64_t{minute} * 60;
}

// Reads the journal from absolute offsets inside the checked copy. Counts that size a loop or
// serve as an index are tested or clamped before use, since a correct checksum says nothing about
// their range.
core::Result<DsJournal> party_records(std::span<const std::uint8_t> file, std::uint64_t index) {
  LUMO_TRY_ASSIGN(const DsSlot checked, slot(file, index));
  const Span s = checked.bytes;
  DsJournal j;
  const std::size_t waiting = s[7572];
  const std::size_t team = s[7577];
  // Waiting and team records share one array, so together they may be at most 13. At least one
  // team member is needed because the swap below uses place 0.
  if (team < 1 || team > 4 || waiting + team >= 14)
    return std::unexpected(core::Error::format("équipe de {} et {} en attente : fiches incohérentes", team, waiting));
  auto record = [&](std::size_t k) {
    return decode_record(std::span<const std::uint8_t, RECORD_SIZE>(s.subspan(136 + RECORD_SIZE * k, RECORD_SIZE)));
  };
  // The hero is the first team member whose byte is zero; if there is none, place 0 is taken.
  std::size_t hero = 0;
  for (std::size_t m = 0; m < team; ++m) {
    if (s[7573 + m] == 0) {
      hero = m;
      break;
    }
  }
  for (std::size_t m = 0; m < team; ++m) {
    // The waiting companions come first in the record array, so team member m is record waiting +
    // m.
    j.team.push_back(record(waiting + m));
    party::Pocket pocket{};
    std::size_t used = 0;
    for (std::size_t k = 0; k < 8; ++k) {
      const std::uint32_t id = u16(s, 7578 + 18 * m + 2 * k);
      if (id == 0 || id == 0xFFFF) continue;
      // Items are packed to the front, closing gaps left by empty places. The flat `pocket_items`
      // list later feeds the set of owned items.
      pocket[used++] = id;
      j.pocket_items.push_back(id);
    }
    j.pockets.push_back(pocket);
  }
  // Puts the hero first, as to_save_data() expects. Team and pockets must be swapped together,
  // because they are matched by index.
  std::swap(j.team[0], j.team[hero]);
  std::swap(j.pockets[0], j.pockets[hero]);
  for (std::size_t k = 0; k < waiting; ++k) j.waiting.push_back(record(k));

  struct Section {
    std::size_t ids, counts, n;
  };
  // Each section stores all its 16-bit ids first and then one count byte per id, so id and count
  // are read at the same index from two arrays.
  for (const Section& sec : {Section{7664, 7968, 152}, Section{8120, 10136, 1008}, Section{11164, 11352, 94}}) {
    for (std::size_t i = 0; i < sec.n; ++i) {
      const std::uint32_t id = u16(s, sec.ids + 2 * i);
      const std::uint32_t count = s[sec.counts + i];
      if (count != 0 && id != 0 && id != 0xFFFF) j.bag.push_back({id, count});
    }
  }
  for (std::size_t i = 0; i < 5; ++i) {
    const std::size_t at = 11584 + 28 * i;
    auto& t = j.threads[i];
    t.stage = {s[at], s[at + 1], s[at + 2]};
    t.marks = bit_list<std::int32_t>(s, at + 3, 5);
    t.flags = bit_list<std::int32_t>(s, at + 16, 4);
  }
  j.global = bit_list<std::int32_t>(s, 11724, 564);
  for (std::int32_t q = 0; q <= 203; ++q) {
    const std::uint8_t byte = s[12300 + static_cast<std::size_t>(q / 2)];
    // Two quests share a byte, the even one in the low half: quest 5 is the high half of byte
    // 12302. State 0 is not recorded.
    const auto state = static_cast<std::uint8_t>(q % 2 == 0 ? byte & 15 : byte >> 4);
    if (state != 0) j.quests.emplace_back(q, state);
  }
  // Clamped because to_save_data() indexes the five threads with it.
  j.live = std::min<std::uint8_t>(s[12402], 4);
  const std::size_t entries = std::min<std::size_t>(s[12404], scene::QUEST_LOG_MAX);
  for (std::size_t i = 0; i < entries; ++i) {
    const std::size_t b = 12408 + 16 * i;
    scene::QuestEntry e;
    e.quest = static_cast<std::int32_t>(u16(s, b) & 0x1FF);
    e.progress = static_cast<std::uint8_t>((u16(s, b) >> 11) & 7);
    // The mask keeps bits 9, 14, 15, 17 and 18 where they are, without shifting them down. The
    // quest number and progress come from other bits of the same word.
    e.bits = u24(s, b) & 0x6C200;
    for (std::size_t k = 0; k < 6; ++k) e.counters[k] = static_cast<std::uint16_t>(u16(s, b + 4 + 2 * k));
    j.quest_log.push_back(e);
  }
  for (std::size_t r = 0; r <= 470; ++r) {
    const std::uint32_t v = u16(s, 15020 + 2 * r);
    // The low two bits are flags and the rest is the id, so 22 is id 5 with the second flag alone.
    // A recipe with neither flag is skipped.
    if (v == 0xFFFF || (v & 3) == 0) continue;
    j.recipes.push_back({static_cast<std::int32_t>(v >> 2), (v & 1) != 0, (v & 2) != 0});
  }
  for (const std::uint16_t title : bit_list<std::uint16_t>(s, 15964, 60)) j.earned.insert(title);
  for (std::size_t i = 0; i < net::REGISTER_PLACES; ++i) {
    const Span place = s.subspan(16200 + 232 * i, 232);
    // An unused place is still added, as an empty optional, so that positions in the list match
    // those in the save.
    if ((place[16] & 3) == 2)
      j.places.emplace_back(core::json::Hex{{place.begin(), place.end()}});
    else
      j.places.emplace_back(std::nullopt);
  }
  j.playtime = u16(s, 16024) * 3600 + u8(s, 16026) * 60 + u8(s, 16027);
  j.expires = expiry(u32(s, 28084));
  for (std::size_t i = 0; i < 6; ++i) {
    const std::size_t at = 27844 + 40 * i;
    if (i16(s, at) <= 0) continue;
    // The low 7 bits are the quantity left and the rest is the price: 12805 is 100 * 128 + 5, so 5
    // left at 100 each.
    const std::uint32_t word = u32(s, at + 4);
    j.stock.push_back({u16(s, at), word & 0x7F, word >> 7});
  }
  j.quick = checked.quick;
  if (j.quick) {
    j.quick_map = static_cast<std::uint16_t>(u16(s, 27104));
    j.quick_facing = static_cast<std::uint16_t>(u16(s, 27106));
    for (std::size_t k = 0; k < 3; ++k) j.quick_position[k] = i32(s, 27108 + 4 * k);
  }

  j.gold = u32(s, 11448);
  j.banked = u32(s, 11452);
  j.medals = u32(s, 11460);
  for (std::size_t k = 0; k < 7; ++k) j.attitudes[k] = static_cast<std::int8_t>(s[11468 + k]);
  j.revive_map = static_cast<std::uint16_t>(u16(s, 11476));
  j.express_stop = s[11517];
  std::copy_n(s.begin() + 11520, 6, j.player_id.begin());
  j.royal_guests = u24(s, 11528) & ~1U;
  for (std::size_t k = 0; k < 3; ++k) j.story[k] = i32(s, 11568 + 4 * k);
  j.summary = i32(s, 11580);
  j.alchemies = u32(s, 15016);
  j.records.victories = u16(s, 16032) + (u8(s, 16034) << 16);
  const std::uint32_t grotto = u32(s, 16036);
  j.records.grotto_level = grotto & 0x7F;
  j.records.legend_level = (grotto >> 7) & 0x7F;
  j.records.grottos = (grotto >> 14) & 0x3FFF;
  j.canvassed = (u16(s, 16041) >> 1) & 0x3FFF;
  j.records.herbs = u8(s, 16049) >> 1;
  j.records.wipeouts = u16(s, 16088) + (u8(s, 16090) << 16);
  // This bit tells whether the block below was filled; without it `first_clear` stays unset.
  // Fields cross byte borders here, so several bytes are read twice with different masks.
  if ((s[16195] & 1) != 0) {
    party::FirstClear f;
    f.hours = u16(s, 16168);
    f.minutes = u8(s, 16170);
    f.victories = u16(s, 16176) + ((u8(s, 16178) & 1) << 16);
    f.monsters_pct = u8(s, 16178) >> 1;
    f.almanac_pct = u8(s, 16179) & 0x7F;
    f.alchemies = u16(s, 16180) + ((u8(s, 16182) & 1) << 16);
    f.items_pct = u8(s, 16182) >> 1;
    f.wardrobe_pct = u8(s, 16183) & 0x7F;
    f.titles = u8(s, 16184) + ((u8(s, 16185) & 1) << 8);
    f.grottos = (u24(s, 16184) >> 9) & 0x3FFF;
    f.quests = u8(s, 16188);
    f.hero_max_hp = (u16(s, 16190) >> 6) & 0x3FF;
    f.wipeouts = u16(s, 16192) + (u8(s, 16194) << 16);
    f.gold = u32(s, 16196);
    j.first_clear = f;
  }
  // Nine bits that follow the title and grotto counts packed from 16184 (9 + 14 = 23 bits, hence
  // the shift by 7 at 16186). Read even without a first clear.
  j.end_title = static_cast<std::uint16_t>(u16(s, 16186) >> 7);
  j.total = u32(s, 23164);
  j.rank = std::clamp<std::uint32_t>(s[23172], 1, 6);
  j.card.bytes.assign(s.begin() + 26980, s.begin() + 26980 + 124);
  // These two bytes lie within the 124 card bytes just copied, so the title exists both there and
  // as a number.
  j.worn_title = static_cast<std::uint16_t>((u16(s, 26986) >> 3) & 0x7FF);
  return j;
}

// Needs the hero at team[0], pockets in the same order as the team, and `live` below 5, as
// party_records() leaves them. An empty team or an unknown map is an error.
core::Result<SaveData> to_save_data(const DsJournal& j, const SaveWorld& world) {
  if (j.team.empty()) return std::unexpected(error("équipe vide"));
  const MemberForm& hero = j.team[0];
  std::array<float, 3> position{};
  float facing = 0;
  const std::uint32_t map_number = j.quick ? j.quick_map : j.revive_map;
  if (j.quick) {
    // A full turn is 65536 steps, so 16384 becomes about 1.5708 radians. Positions are fixed-point
    // with 4096 to the unit: 6144 becomes 1.5.
    facing = static_cast<float>(j.quick_facing) * 6.2831855F * (1.0F / 65536.0F);
    for (std::size_t k = 0; k < 3; ++k) position[k] = static_cast<float>(j.quick_position[k]) * (1.0F / 4096.0F);
  }
  const auto code = world.map_code_of(map_number);
  if (!code) return std::unexpected(core::Error::format("carte {} inconnue", map_number));
  // Without a quick save there is no stored position, so the party starts at the arrival point of
  // the revive map, or at the origin if the world knows none.
  if (!j.quick) {
    if (const auto arrival = world.arrival(*code)) {
      position = arrival->first;
      facing = arrival->second;
    }
  }
  const DsThread& live = j.threads[j.live];

  std::vector<std::pair<std::uint32_t, std::uint32_t>> bag;
  std::set<std::int32_t> owned;
  for (const BagEntry& e : j.bag) {
    owned.insert(static_cast<std::int32_t>(e.id));
    // The same id may occur more than once, so counts are merged and capped at 99: 60 then 50
    // gives 60 + min(50, 39) = 99. Capping the added part keeps the subtraction from going below
    // zero.
    auto it = std::find_if(bag.begin(), bag.end(), [&](const auto& b) { return b.first == e.id; });
    if (it == bag.end())
      bag.emplace_back(e.id, std::min<std::uint32_t>(e.count, 99));
    else
      it->second += std::min<std::uint32_t>(e.count, 99 - it->second);
  }
  for (const std::uint32_t id : j.pocket_items) owned.insert(static_cast<std::int32_t>(id));
  std::set<std::uint32_t> opened;
  for (const std::int32_t f : j.global) {
    // Only global flags 530 to 1949 stand for chests, numbered from 0: flag 530 is chest 0 and
    // 1949 is chest 1419.
    if (f < 530 || f > 1949) continue;
    if (auto chest = world.chest_of(static_cast<std::uint32_t>(f - 530))) opened.insert(*chest);
  }
  // The stored vocation 0 becomes 6 in the result, while `hero.vocation` keeps the original for
  // reading experience.
  const std::uint32_t vocation = hero.vocation == 0 ? 6 : hero.vocation;

  namespace json = core::json;
  // These keys go through deserialize_value(), so the SaveData starts from the same reading code
  // as a JSON save, and its error is returned. The remaining fields are assigned directly
  // afterwards.
  std::vector<json::Member> keys;
  auto key = [&](std::string name, json::Value v) { keys.push_back(json::Member{std::move(name), {}, std::move(v)}); };
  key("map", json::to_value(*code));
  key("position", json::to_value(position));
  key("facing", json::to_value(facing));
  key("story", json::to_value(j.story));
  key("night", json::to_value(false));
  key("flags", json::to_value(live.flags));
  key("marks", json::to_value(live.marks));
  key("global", json::to_value(j.global));
  key("items", json::to_value(owned));
  key("summary", json::to_value(j.summary));
  key("name", json::to_value(hero.name));
  key("look", json::to_value(appearance(hero, world)));
  LUMO_TRY_ASSIGN(SaveData data, deserialize_value(json::detail::make_object(std::move(keys))));

  data.opened.assign(opened.begin(), opened.end());
  data.bag = std::move(bag);
  data.pocket = j.pockets[0];
  data.gold = j.gold;
  data.exp = hero.exps[hero.vocation % 13];
  data.playtime = static_cast<double>(j.playtime);
  auto& acc = data.accolades;
  acc.records = j.records;
  acc.earned = j.earned;
  // The worn title is kept only if it is also among the earned ones.
  if (j.worn_title <= 699 && j.earned.contains(j.worn_title)) acc.worn = j.worn_title;
  if (j.end_title != 0) acc.end_title = j.end_title;
  acc.first_clear = j.first_clear;
  data.hp = hero.dead ? 0 : static_cast<std::int32_t>(hero.hp);
  data.mp = static_cast<std::int32_t>(hero.mp);
  // Starts at 1 because the hero's values are stored in SaveData itself, not in the party list.
  for (std::size_t m = 1; m < j.team.size(); ++m) {
    party::Member member = guest_member(j.team[m], world);
    member.pocket = j.pockets[m];
    data.party.push_back(std::move(member));
  }
  for (const MemberForm& form : j.waiting) data.roster.push_back(guest_member(form, world));
  for (const DsThread& t : j.threads) data.threads.emplace_back(t.stage, t.flags, t.marks);
  data.live = j.live;
  data.learned.assign(hero.learned.begin(), hero.learned.end());
  data.seeds = seeds_of(hero);
  data.revive_map = j.revive_map;
  data.attitudes = j.attitudes;
  data.banked = j.banked;
  data.medals_given = j.medals;
  for (const Recipe& r : j.recipes) {
    if (r.known) data.recipes.push_back(r.id);
    if (r.made) data.recipes_made.push_back(r.id);
  }
  data.alchemies = j.alchemies;
  data.hero_vocation = vocation;
  // Skips both the original and the replaced vocation. For a hero stored with vocation 0, `exp`
  // comes from entry 0 and entry 6 is not carried over.
  for (std::uint32_t v = 1; v <= 12; ++v)
    if (v != hero.vocation && v != vocation && hero.exps[v] != 0) data.hero_exps[v] = hero.exps[v];
  data.quests = j.quests;
  data.quest_log = j.quest_log;
  data.skills = skills_of(hero);
  data.express_stop = j.express_stop;
  data.rencontre.register_.places = j.places;
  data.rencontre.register_.total = j.total;
  data.rencontre.register_.rank = j.rank;
  data.rencontre.card = j.card;
  // An identifier of six zero bytes counts as none, and the field is left untouched.
  if (std::any_of(j.player_id.begin(), j.player_id.end(), [](std::uint8_t b) { return b != 0; }))
    data.rencontre.player_id = j.player_id;
  data.rencontre.canvassed = j.canvassed;
  data.royal_guests = j.royal_guests;
  data.vpc.stock = j.stock;
  data.vpc.expires = j.expires;
  data.vpc.visited = false;
  return data;
}

// The journal is complete before any translation starts, so a bad file fails without a single
// world lookup.
core::Result<SaveData> import(std::span<const std::uint8_t> file, std::uint64_t index, const SaveWorld& world) {
  LUMO_TRY_ASSIGN(const DsJournal journal, party_records(file, index));
  return to_save_data(journal, world);
}

core::Result<SaveData> import(std::span<const std::uint8_t> file, std::uint64_t index, const Assets& assets) {
  return import(file, index, item_names(assets));
}

// Reads no further than USED_BYTES, so extra data at the end of a larger file is ignored. The
// contents are not checked here; that happens in slot().
core::Result<std::vector<std::uint8_t>> read_save_file(const std::filesystem::path& path) {
  return read_prefix(path, USED_BYTES);
}

}  // namespace lumo::save::dssave
