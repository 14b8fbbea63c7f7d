/*
 * Serialises grotto tables and parameter rows into bytes. write_tdata reserves a table of section
 * offsets, then writes 17 sections in order, filling a section's slot with the position reached
 * just before its data. Small helpers write the pieces that several sections share, such as texts
 * and range rows. write_params stands apart and writes its rows without an offset table.
 */
#include "support/tdata_writer.hpp"

#include <string_view>

#include "support/byte_writer.hpp"

namespace lumo::test {
namespace {

void text(ByteWriter& w, std::span<const std::uint8_t> bytes) {
  // Two zero bytes, the length in bytes, then the text without a terminator.
  w.u16(0).u16(static_cast<std::uint16_t>(bytes.size())).bytes(bytes);
}
void text(ByteWriter& w, std::string_view s) {
  text(w, std::span(reinterpret_cast<const std::uint8_t*>(s.data()), s.size()));  // NOLINT
}

void ranges(ByteWriter& w, const std::vector<grotto::RangeRow>& rows) {
  w.u16(static_cast<std::uint16_t>(rows.size()));
  for (const auto& r : rows) w.u8(r.lo).u8(r.hi).u8(r.min).u8(r.max);
}

void slots(ByteWriter& w, const grotto::TreasureSlots& s) {
  for (const auto& t : s) w.u16(t.item).u8(t.chance);
}

template <typename T>
std::uint16_t count(const std::vector<T>& v) {
  return static_cast<std::uint16_t>(v.size());
}

}  // namespace

std::vector<std::uint8_t> write_tdata(const grotto::Tables& t, std::uint32_t sections) {
  ByteWriter w;
  w.u32(sections);
  std::vector<ByteWriter::Slot> off;
  for (std::uint32_t i = 0; i < sections; ++i) off.push_back(w.slot_u32());
  const auto begin = [&](std::size_t i) {
    // Offsets count from the start of the file. With sections = 16 the data of section 16 is still
    // written, but no slot points at it.
    if (i < off.size()) w.patch(off[i], w.size());
  };
  begin(0);
  ranges(w, t.boss_ranges);
  begin(1);
  w.u16(count(t.bosses));
  for (const auto& b : t.bosses) w.u8(b.tag).u16(b.battle).u8(b.weight);
  begin(2);
  w.u16(count(t.looks));
  for (const auto& l : t.looks) w.u8(l.look).u8(l.percent);
  begin(3);
  ranges(w, t.rank_word_ranges);
  begin(4);
  w.u16(count(t.rank_words));
  // The id byte is written while the argument is evaluated, so it lands before the text.
  for (const auto& e : t.rank_words) text(w.u8(e.id), e.text);
  begin(5);
  ranges(w, t.floor_ranges);
  begin(6);
  w.u16(count(t.styles));
  for (const auto& s : t.styles) w.u8(s.a).u8(s.b).u8(s.percent);
  begin(7);
  ranges(w, t.rank_ranges);
  begin(8);
  w.u16(count(t.spots));
  for (const auto& s : t.spots) {
    text(w, s.code);
    // Coordinates become fixed point with 12 fraction bits, cut toward zero: 1.5 is written as
    // 6144.
    w.u32(s.map)
        .i32(static_cast<std::int32_t>(s.pos.x * 4096.0F))
        .i32(static_cast<std::int32_t>(s.pos.y * 4096.0F))
        .i32(static_cast<std::int32_t>(s.pos.z * 4096.0F));
  }
  begin(9);
  w.u16(count(t.extra_ranges));
  for (const auto& e : t.extra_ranges) w.u8(e.id).u8(e.min).u8(e.max);
  begin(10);
  ranges(w, t.place_word_ranges);
  begin(11);
  // Five variants per id, in the order the list holds them.
  w.u16(static_cast<std::uint16_t>(t.place_words.size() / 5));
  // An incomplete last group is left out here as in the count: 12 entries give 2 ids and 10 texts.
  for (std::size_t i = 0; i + 5 <= t.place_words.size(); i += 5) {
    w.u8(t.place_words[i].id);
    for (std::size_t v = 0; v < 5; ++v) text(w, t.place_words[i + v].text);
  }
  begin(12);
  ranges(w, t.boss_word_ranges);
  begin(13);
  w.u16(count(t.boss_words));
  for (const auto& e : t.boss_words) text(w.u8(e.id), e.text);
  begin(14);
  // Sections 14 and 15 carry no count, unlike the others.
  for (const auto& b : t.boss_treasures) {
    w.u8(0).u16(b.battle);
    slots(w, b.slots);
  }
  begin(15);
  for (const auto& l : t.legend_treasures) {
    w.u16(l.key);
    for (const auto& r : l.rows) slots(w, r);
  }
  begin(16);
  w.u16(count(t.legends));
  for (const auto& l : t.legends) {
    w.u16(l.id).u16(l.params).u16(l.bosses[0]).u16(l.bosses[1]).u16(l.bosses[2]);
    text(w, l.text);
    text(w, l.title);
  }
  // Slots past the 17th point at the end of the file: with sections = 20, slots 17 to 19 all hold
  // its size.
  for (std::size_t i = 17; i < off.size(); ++i) begin(i);
  return w.take();
}

std::vector<std::uint8_t> write_params(const grotto::ParamSet& set) {
  ByteWriter w;
  for (const auto& r : set.rows) {
    w.u32(r.a).u32(r.b).u16(r.c).u16(r.d).u16(r.e).u8(r.boss_pick);
    for (const auto b : r.f) w.u8(b);
    for (const auto b : r.g) w.u8(b);
    w.u8(r.loot_row);
  }
  for (std::size_t j = 0; j < set.extras.size(); ++j) {
    // Three extras start with the bytes 3, 0 and 0.
    w.u8(j == 0 ? static_cast<std::uint8_t>(set.extras.size()) : std::uint8_t{0});
    w.i16(set.extras[j].value).u8(set.extras[j].flag);
  }
  return w.take();
}

}  // namespace lumo::test
