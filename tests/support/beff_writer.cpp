/*
 * Lays a record out in one forward pass. beff_layout gives the section offsets as constants, so
 * the header can go out first, and the writes that follow must add up to those constants. A key
 * list leaves only an offset slot in its section and queues a function that writes its keys; the
 * last loop of beff_file runs the queue in order.
 */
#include "support/beff_writer.hpp"

#include <functional>

#include "support/byte_writer.hpp"

namespace lumo::test {
namespace {

using namespace lumo::formats;

struct Writer {
  ByteWriter w;
  // Key lists are written after the sections; their offset slots are patched then.
  std::vector<std::pair<ByteWriter::Slot, std::function<void(ByteWriter&)>>> lists;

  template <typename Key, typename Put>
  void list(const std::vector<Key>& keys, Put put) {
    // The slot is taken at once, so the place of the call fixes both where the offset lies and the
    // list's turn in the queue. The function keeps its own copies of the keys and of put.
    lists.push_back({w.slot_u32(), [keys, put](ByteWriter& out) {
                       for (std::size_t i = 0; i < keys.size(); ++i) put(out, keys[i], i);
                     }});
  }
};

void put_key(ByteWriter& w, const BeffKey& k, std::size_t) { w.u32(k.time).f32(k.value); }
void put_key3(ByteWriter& w, const BeffKey3& k, std::size_t) { w.u32(k.time).f32(k.x).f32(k.y).f32(k.z); }
void put_spread(ByteWriter& w, const BeffSpreadKey& k, std::size_t) { w.u32(k.time).f32(k.value).f32(k.spread); }
// Counts are one byte, so a list may have at most 255 keys: 256 would be stored as 0.
std::uint8_t count_of(std::size_t n) { return static_cast<std::uint8_t>(n); }

}  // namespace

std::vector<std::uint8_t> beff_file(const Beff& e, const std::vector<std::uint32_t>& raw_levels) {
  const BeffLayout layout = beff_layout(e);
  Writer x;
  ByteWriter& w = x.w;
  for (const auto s : layout.sections) w.u32(s);
  w.u32(layout.group);
  x.list(e.spawns, [](ByteWriter& o, const BeffSpawn& s, std::size_t) {
    o.u32(s.delay);
    for (const float p : s.position) o.f32(p);
    for (const auto v : s.extra) o.u32(v);
  });
  w.u32(0xEEEEEEEE).u16(static_cast<std::uint16_t>(e.spawns.size())).u16(0);

  for (const auto& t : e.particle_tracks) x.list(t, put_key);
  for (const auto& t : e.particle_tracks) w.u8(count_of(t.size()));
  w.align(4);
  x.list(e.rate, [](ByteWriter& o, const BeffRateKey& k, std::size_t) {
    o.u32(k.time).u32(static_cast<std::uint32_t>(k.count));
  });
  w.u8(count_of(e.rate.size())).u8(e.rate_spread).u8(e.interval).align(4);
  for (const auto& t : e.motion_tracks) x.list(t, put_key);
  x.list(e.direction, put_key3);
  for (const auto& t : e.motion_tracks) w.u8(count_of(t.size()));
  w.u8(count_of(e.direction.size()));
  w.u8(e.duration).u8(e.start).u8(e.looping ? 1 : 0).u8(e.clear_at_end ? 1 : 0);
  for (const auto b : e.settings) w.u8(b);
  x.list(e.word_keys, [](ByteWriter& o, const BeffWordKey& k, std::size_t) { o.u32(k.time).u32(k.value); });
  // When raw_levels is shorter than the keys, the remaining keys keep their own level.
  x.list(e.level_keys, [raw_levels](ByteWriter& o, const BeffLevelKey& k, std::size_t i) {
    o.u32(k.time).u32(i < raw_levels.size() ? raw_levels[i] : k.level);
  });
  w.u8(count_of(e.word_keys.size())).u8(count_of(e.level_keys.size())).align(4);
  if (e.short_form) {
    x.list(e.size_keys, put_key3);
    w.u8(count_of(e.size_keys.size())).align(4);
    x.list(e.value_keys, put_spread);
    w.u8(count_of(e.value_keys.size())).align(4);
  } else {
    x.list(e.size, put_key3);
    x.list(e.size_keys, put_key3);
    w.u8(count_of(e.size.size())).u8(count_of(e.size_keys.size())).align(4);
    w.u32(0xEEEEEEEE);
    x.list(e.value_keys, put_spread);
    w.u8(count_of(e.value_keys.size())).align(4);
  }

  // The emitter track group: four offsets, four counts.
  for (const auto& t : e.emitter_tracks) x.list(t, put_key);
  for (const auto& t : e.emitter_tracks) w.u8(count_of(t.size()));
  // Patched before the keys go out, so the offset points at the first one. An empty list gets the
  // position where the next list starts.
  for (auto& [slot, put] : x.lists) {
    w.patch_here(slot);
    put(w);
  }
  return w.take();
}

BeffLayout beff_layout(const Beff& e) {
  BeffLayout l;
  // Must match what beff_file writes: s7 takes 8 bytes in the short form and 12 in the long one,
  // so s8 is 152 + 8 or 152 + 12.
  l.sections = {36, 52, 100, 108, 128, 132, 140, 152, e.short_form ? 160u : 164u};
  l.group = e.short_form ? 168u : 176u;
  return l;
}

}  // namespace lumo::test
