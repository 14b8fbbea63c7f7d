/*
 * Reads animation banks and answers which frame shows at a given tick. The parser follows each
 * animation record to its run of frame records, and each of those to an element, and stores the
 * frames by value. The tick lookup lays the stored frames out in play order, without copying them,
 * and walks their durations. Ticks past the first run either hold the last position or wrap into
 * the part from the loop start on.
 */
#include "formats/nitro/rnan.hpp"

#include <algorithm>

#include "core/try.hpp"
#include "formats/nitro/frame.hpp"
#include "formats/nitro/labels.hpp"

namespace lumo::formats::nitro {
namespace {

// The play order: 0 … n−1, and for a there-and-back animation of three frames
// or more n−2 … 1 after it.
struct PlayOrder {
  // Borrowed from the animation, so a PlayOrder must not outlive it.
  const std::vector<RnanFrame>& frames;
  bool back;

  // The subtraction cannot wrap, since frame_at sets back only for three frames or more.
  std::uint64_t length() const { return back ? 2 * frames.size() - 2 : frames.size(); }
  std::size_t index(std::uint64_t position) const {
    const std::uint64_t n = frames.size();
    // With three frames the positions 0, 1, 2, 3 give frames 0, 1, 2, 1; neither end is shown
    // twice in a row.
    return static_cast<std::size_t>(position < n ? position : 2 * n - 2 - position);
  }
  std::uint64_t duration(std::uint64_t position) const { return frames[index(position)].duration; }

  // The frame on screen `t` ticks into the order; t is below the total.
  const RnanFrame* walk(std::uint64_t t) const {
    for (std::uint64_t p = 0; p < length(); ++p) {
      // A frame of duration 0 never satisfies this test, so it is skipped.
      if (t < duration(p)) return &frames[index(p)];
      t -= duration(p);
    }
    return &frames.back();  // not reached while t is below the total
  }
};

}  // namespace

// The result points into animation.frames and is valid only while that vector is left unchanged.
const RnanFrame* Rnan::frame_at(const RnanAnimation& animation, std::uint32_t tick) {
  const auto& frames = animation.frames;
  if (frames.empty()) return nullptr;
  const bool back =
      (animation.mode == PlayMode::PingPong || animation.mode == PlayMode::PingPongLoop) && frames.size() >= 3;
  const PlayOrder order{frames, back};
  std::uint64_t total = 0;
  for (std::uint64_t p = 0; p < order.length(); ++p) total += order.duration(p);
  // With no duration at all there is no time to walk, so the first frame stands for every tick.
  if (total == 0) return &frames.front();
  if (tick < total) return order.walk(tick);

  const bool loops = animation.mode == PlayMode::ForwardLoop || animation.mode == PlayMode::PingPongLoop;
  // Holds the last position of the play order, which for a there-and-back run is frame 1, not the
  // last stored frame.
  if (!loops) return &frames[order.index(order.length() - 1)];
  std::uint64_t prefix = 0;
  const std::uint64_t head = std::min<std::uint64_t>(animation.loop_start, order.length());
  for (std::uint64_t p = 0; p < head; ++p) prefix += order.duration(p);
  const std::uint64_t loop = total - prefix;
  if (loop == 0) return &frames.back();
  // Durations 2, 3, 5 with loop start 1 give total 10, prefix 2 and loop 8. Tick 21 becomes 2 + 11
  // % 8 = 5, which falls in frame 2. The check above keeps the modulo from dividing by zero.
  return order.walk(prefix + (tick - total) % loop);
}

namespace rnan {
namespace {

// Fields that a kind does not carry keep the RnanFrame defaults: scale 1, no rotation, no
// translation. The caller fills in the duration, which is not part of the element.
Read<RnanFrame> read_element(Bytes block, std::uint64_t at, std::uint16_t kind) {
  RnanFrame f;
  LUMO_TRY_ASSIGN(f.cell, read_u16(block, at));
  if (kind == 1) {
    LUMO_TRY_ASSIGN(const std::uint16_t turn, read_u16(block, at + 2));
    LUMO_TRY_ASSIGN(const std::uint32_t sx, read_u32(block, at + 4));
    LUMO_TRY_ASSIGN(const std::uint32_t sy, read_u32(block, at + 8));
    LUMO_TRY_ASSIGN(f.translation[0], read_i16(block, at + 12));
    LUMO_TRY_ASSIGN(f.translation[1], read_i16(block, at + 14));
    // A turn value of 16384 is a quarter of 65536, so about 1.5708 radians.
    f.rotation = static_cast<float>(turn) * (1.0f / 65536.0f) * 6.2831855f;
    f.scale = {fx32(sx), fx32(sy)};
  } else if (kind == 2) {
    LUMO_TRY_ASSIGN(f.translation[0], read_i16(block, at + 4));
    LUMO_TRY_ASSIGN(f.translation[1], read_i16(block, at + 6));
  }
  return f;
}

}  // namespace

Read<Rnan> parse(Bytes data) {
  LUMO_TRY_ASSIGN(const Bytes block, find_block(data, "RNAN", "KNBA"));
  LUMO_TRY_ASSIGN(const std::uint64_t animation_table, read_u32(block, 0x0C));
  LUMO_TRY_ASSIGN(const std::uint64_t frame_table, read_u32(block, 0x10));
  LUMO_TRY_ASSIGN(const std::uint64_t elements, read_u32(block, 0x14));
  // Table offsets count from 0x08, hence the + 8. All positions are 64-bit, so sums of 32-bit file
  // values cannot wrap.
  const std::uint64_t s = animation_table + 8, f = frame_table + 8, e = elements + 8;
  const std::uint16_t count = *read_u16(block, 0x08);

  Rnan out;
  std::uint64_t total = 0;
  for (std::uint64_t i = 0; i < count; ++i) {
    const std::uint64_t r = s + 16 * i;
    RnanAnimation a;
    LUMO_TRY_ASSIGN(const std::uint16_t kind, read_u16(block, r + 4));
    LUMO_TRY_ASSIGN(const std::uint32_t mode, read_u32(block, r + 8));
    // The signed test rejects 0 and values with the top bit set; the cast below is then sure to
    // name a PlayMode.
    if (static_cast<std::int32_t>(mode) < 1 || mode > 4) return invalid("RNAN : mode de lecture {}", mode);
    a.mode = static_cast<PlayMode>(mode);
    LUMO_TRY_ASSIGN(const std::uint64_t first, read_u32(block, r + 12));
    LUMO_TRY_ASSIGN(const std::uint16_t frames, read_u16(block, r));
    total += frames;
    // Checked before this animation's frames are read, so an excessive count is refused before it
    // costs memory.
    if (total > kMaxBankFrames) return invalid("RNAN : plus de {} images", kMaxBankFrames);
    for (std::uint64_t j = 0; j < frames; ++j) {
      const std::uint64_t g = f + first + 8 * j;
      LUMO_TRY_ASSIGN(const std::uint64_t element, read_u32(block, g));
      LUMO_TRY_ASSIGN(const std::uint16_t duration, read_u16(block, g + 4));
      // Tested per frame, so an animation without frames is accepted whatever its kind.
      if (kind > 2) return invalid("RNAN : type d'élément {}", kind);
      LUMO_TRY_ASSIGN(RnanFrame frame, read_element(block, e + element, kind));
      frame.duration = duration;
      a.frames.push_back(frame);
    }
    LUMO_TRY_ASSIGN(a.loop_start, read_u16(block, r + 2));
    out.animations.push_back(std::move(a));
  }

  LUMO_TRY_ASSIGN(const auto names, optional_block(data, "LBAL"));
  if (names) out.labels = labels(*names);
  return out;
}

}  // namespace rnan

}  // namespace lumo::formats::nitro
