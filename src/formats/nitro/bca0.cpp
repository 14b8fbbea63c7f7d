#include "formats/nitro/bca0.hpp"

#include <algorithm>
#include <cmath>
#include <map>
#include <optional>

#include "core/try.hpp"
#include "formats/nitro/animation.hpp"
#include "formats/nitro/frame.hpp"

namespace lumo::formats::nitro::bca0 {

namespace {

constexpr std::uint32_t TAG_JNT0 = FourCC("JNT0").value();
constexpr std::uint32_t MAGIC = 0x4341004A;  // "J", 0, "A", "C"
constexpr Rotation IDENTITY{1, 0, 0, 0, 1, 0, 0, 0, 1};

// Nodes a record can name: its node index is one byte.
constexpr std::size_t MAX_NODE_SLOTS = 256;

enum class Channel : std::uint8_t { Translation, Rotation, Scale };

// The bytes that describe an animated channel: its kind, its constant bits and
// up to 24 bytes of data, zero-padded (the kind and bits fix the length).
using ChannelKey = std::array<std::uint8_t, 26>;

// The frame walk of an animated track: step s, the frame L from which every
// frame has its own sample.
struct Walk {
  std::uint32_t step;
  std::uint32_t full_from;

  explicit Walk(std::uint32_t info)
      : step(1u << std::min<std::uint32_t>(info >> 30, 2)), full_from((info >> 16) & 0x1FFF) {}
};

// Reads one animation. Channels are cached by the bytes that describe them,
// so nodes or records that repeat a channel share its expansion and cost it
// once; every expansion is charged to the file's budget.
class AnimationReader {
 public:
  AnimationReader(Bytes bytes, const std::string& name, DecodeBudget& budget)
      : b_(bytes), name_(name), budget_(budget) {}

  Read<JointAnimation> read() {
    if (b_.size() < 4 || read_u32(b_, 0).value() != MAGIC) {
      return invalid("animation {} : signature J.AC absente", name_);
    }
    LUMO_TRY_ASSIGN(const std::uint16_t frames, read_u16(b_, 4));
    LUMO_TRY_ASSIGN(const std::uint16_t count, read_u16(b_, 6));
    LUMO_TRY_ASSIGN(pivots_, read_u32(b_, 12));
    LUMO_TRY_ASSIGN(bases_, read_u32(b_, 16));
    frame_count_ = std::max<std::uint32_t>(frames, 1);

    std::vector<std::optional<NodeTracks>> slots(std::min<std::size_t>(count, MAX_NODE_SLOTS));
    for (std::uint64_t i = 0; i < count; ++i) {
      LUMO_TRY_ASSIGN(const std::uint64_t record, read_u16(b_, 20 + 2 * i));
      LUMO_TRY_ASSIGN(const std::uint32_t flags, read_u32(b_, record));
      std::uint64_t cursor = record + 4;
      NodeTracks tracks;
      LUMO_TRY_ASSIGN(tracks.translation, translation(flags, cursor));
      LUMO_TRY_ASSIGN(tracks.rotation, rotation(flags, cursor));
      LUMO_TRY_ASSIGN(tracks.scale, scale(flags, cursor));
      const std::uint32_t node = flags >> 24;
      if (node >= count) return invalid("animation {} : nœud {} hors limites", name_, node);
      slots[node] = std::move(tracks);
    }

    JointAnimation out;
    out.name = name_;
    out.frames = frames;
    // The record table of `count` entries has been read whole, so the list is backed.
    out.nodes.resize(count);
    for (std::size_t k = 0; k < slots.size(); ++k) {
      if (slots[k]) out.nodes[k] = std::move(*slots[k]);
    }
    return out;
  }

 private:
  Read<Vec3Samples> translation(std::uint32_t flags, std::uint64_t& cursor) {
    if (flags & 0x3) return fixed_vec3(glm::vec3(0.0f));
    if (flags & 0x4) return Vec3Samples{};
    return axes(Channel::Translation, (flags >> 3) & 0x7, cursor);
  }

  Read<Vec3Samples> scale(std::uint32_t flags, std::uint64_t& cursor) {
    if (flags & 0x201) return fixed_vec3(glm::vec3(1.0f));
    if (flags & 0x400) return Vec3Samples{};
    return axes(Channel::Scale, (flags >> 11) & 0x7, cursor);
  }

  Read<RotationSamples> rotation(std::uint32_t flags, std::uint64_t& cursor) {
    if (flags & 0x41) {
      LUMO_TRY(budget_.take(9, name_));
      return std::make_shared<const std::vector<Rotation>>(1, IDENTITY);
    }
    if (flags & 0x80) return RotationSamples{};
    if (flags & 0x100) {
      LUMO_TRY_ASSIGN(const std::uint16_t index, read_u16(b_, cursor));
      cursor += 4;
      LUMO_TRY(budget_.take(9, name_));
      LUMO_TRY_ASSIGN(const Rotation r, decode(index));
      return std::make_shared<const std::vector<Rotation>>(1, r);
    }
    const std::uint64_t at = cursor;
    cursor += 8;
    const auto key = cache_key(Channel::Rotation, 0, at, 8);
    if (key) {
      if (const auto it = rotations_.find(*key); it != rotations_.end()) return it->second;
    }
    LUMO_TRY_ASSIGN(const std::uint32_t info, read_u32(b_, at));
    LUMO_TRY_ASSIGN(const std::uint32_t offset, read_u32(b_, at + 4));
    LUMO_TRY(budget_.take(9 * std::uint64_t{frame_count_}, name_));
    LUMO_TRY_ASSIGN(auto samples, rotation_samples(info, offset));
    RotationSamples shared = std::make_shared<const std::vector<Rotation>>(std::move(samples));
    if (key) rotations_.emplace(*key, shared);
    return shared;
  }

  Read<Vec3Samples> fixed_vec3(glm::vec3 v) {
    LUMO_TRY(budget_.take(3, name_));
    return std::make_shared<const std::vector<glm::vec3>>(1, v);
  }

  // The three axes of a translation (4 or 8 bytes each) or a scale (8 bytes
  // each), `constant` holding the constant bits of x, y, z.
  Read<Vec3Samples> axes(Channel channel, std::uint32_t constant, std::uint64_t& cursor) {
    const bool is_scale = channel == Channel::Scale;
    std::uint64_t len = 0;
    for (int axis = 0; axis < 3; ++axis) len += (is_scale || !(constant >> axis & 1)) ? 8u : 4u;
    const auto key = constant == 0x7 ? std::nullopt : cache_key(channel, constant, cursor, len);
    if (key) {
      if (const auto it = vectors_.find(*key); it != vectors_.end()) {
        cursor += len;
        return it->second;
      }
    }
    std::array<std::vector<float>, 3> lists;
    for (int axis = 0; axis < 3; ++axis) {
      if (constant >> axis & 1) {
        LUMO_TRY_ASSIGN(const std::uint32_t raw, read_u32(b_, cursor));
        lists[static_cast<std::size_t>(axis)] = {fx32(raw)};
        cursor += is_scale ? 8 : 4;
      } else {
        LUMO_TRY_ASSIGN(const std::uint32_t info, read_u32(b_, cursor));
        LUMO_TRY_ASSIGN(const std::uint32_t offset, read_u32(b_, cursor + 4));
        cursor += 8;
        LUMO_TRY(budget_.take(frame_count_, name_));
        LUMO_TRY_ASSIGN(lists[static_cast<std::size_t>(axis)], axis_samples(info, offset, is_scale));
      }
    }
    // Three constant axes give one vector, any animated axis one per frame.
    const std::size_t n =
        std::min<std::size_t>(std::max({lists[0].size(), lists[1].size(), lists[2].size()}), frame_count_);
    LUMO_TRY(budget_.take(3 * std::uint64_t{n}, name_));
    std::vector<glm::vec3> joined;
    joined.reserve(n);
    const auto pick = [&](std::size_t axis, std::size_t k) { return lists[axis][std::min(k, lists[axis].size() - 1)]; };
    for (std::size_t k = 0; k < n; ++k) joined.emplace_back(pick(0, k), pick(1, k), pick(2, k));
    Vec3Samples shared = std::make_shared<const std::vector<glm::vec3>>(std::move(joined));
    if (key) vectors_.emplace(*key, shared);
    return shared;
  }

  // The key of a channel described by `len` bytes at `at`, when they lie in
  // the animation (a channel cut by the end is read the long way, to report
  // the field that does not fit).
  std::optional<ChannelKey> cache_key(Channel channel, std::uint32_t constant, std::uint64_t at,
                                      std::uint64_t len) const {
    if (len > 24 || !core::fits(at, len, b_.size())) return std::nullopt;
    ChannelKey key{};
    key[0] = static_cast<std::uint8_t>(channel);
    key[1] = static_cast<std::uint8_t>(constant);
    std::copy_n(b_.begin() + static_cast<std::ptrdiff_t>(at), len, key.begin() + 2);
    return key;
  }

  // One value per frame of a translation axis (samples of w bytes, w apart)
  // or a scale axis (pairs of w-byte values, the first read).
  Read<std::vector<float>> axis_samples(std::uint32_t info, std::uint32_t offset, bool is_scale) const {
    const Walk walk(info);
    const std::uint64_t width = (info & 0x20000000) ? 2 : 4;
    const std::uint64_t stride = is_scale ? 2 * width : width;
    const auto sample = [&](std::uint64_t k) -> Read<float> {
      const std::uint64_t at = offset_add(offset, k * stride);
      if (width == 2) {
        LUMO_TRY_ASSIGN(const std::uint16_t raw, read_u16(b_, at));
        return fx16(raw);
      }
      LUMO_TRY_ASSIGN(const std::uint32_t raw, read_u32(b_, at));
      return fx32(raw);
    };
    return expand<float>(walk, sample, [](float first, float next, float x) { return first + (next - first) * x; });
  }

  Read<std::vector<Rotation>> rotation_samples(std::uint32_t info, std::uint32_t offset) const {
    const Walk walk(info);
    const auto sample = [&](std::uint64_t k) -> Read<Rotation> {
      LUMO_TRY_ASSIGN(const std::uint16_t index, read_u16(b_, offset_add(offset, 2 * k)));
      return decode(index);
    };
    return expand<Rotation>(walk, sample, [](const Rotation& first, const Rotation& next, float x) {
      Rotation blend;
      for (std::size_t i = 0; i < 9; ++i) blend[i] = first[i] * (1.0f - x) + next[i] * x;
      return blend;
    });
  }

  // One value per frame from the samples of a track: sample f at step 1; from
  // the full frame L on, sample L / s + (f − L); before it, samples f / s and
  // the next blended by the remainder's share of the step.
  template <typename T, typename Sample, typename Blend>
  Read<std::vector<T>> expand(const Walk& walk, const Sample& sample, const Blend& blend) const {
    std::vector<T> out;
    out.reserve(frame_count_);
    for (std::uint32_t f = 0; f < frame_count_; ++f) {
      if (walk.step == 1 || f >= walk.full_from) {
        const std::uint64_t k = walk.step == 1 ? f : std::uint64_t{walk.full_from / walk.step} + (f - walk.full_from);
        LUMO_TRY_ASSIGN(const T v, sample(k));
        out.push_back(v);
        continue;
      }
      const std::uint32_t q = f / walk.step;
      const std::uint32_t r = f % walk.step;
      LUMO_TRY_ASSIGN(const T first, sample(q));
      if (r == 0) {
        out.push_back(first);
        continue;
      }
      LUMO_TRY_ASSIGN(const T next, sample(std::uint64_t{q} + 1));
      out.push_back(blend(first, next, static_cast<float>(r) / static_cast<float>(walk.step)));
    }
    return out;
  }

  // A rotation index: a pivot entry (bit 15) or a basis entry.
  Read<Rotation> decode(std::uint16_t index) const {
    if (index & 0x8000) {
      const std::uint64_t at = std::uint64_t{pivots_} + 6 * std::uint64_t{index & 0x7FFFu};
      LUMO_TRY_ASSIGN(const std::uint16_t info, read_u16(b_, at));
      LUMO_TRY_ASSIGN(const std::uint16_t raw_a, read_u16(b_, at + 2));
      LUMO_TRY_ASSIGN(const std::uint16_t raw_b, read_u16(b_, at + 4));
      const std::uint32_t mode = info & 0xF;
      if (mode > 8) return IDENTITY;
      const float a = fx16(raw_a);
      const float b = fx16(raw_b);
      const float values[4] = {a, b, (info & 0x20) ? -b : b, (info & 0x40) ? -a : a};
      Rotation out{};
      out[mode] = (info & 0x10) ? -1.0f : 1.0f;
      std::size_t next = 0;
      for (std::uint32_t i = 0; i < 9; ++i) {
        if (i / 3 == mode / 3 || i % 3 == mode % 3) continue;
        out[i] = values[next++];
      }
      return out;
    }
    const std::uint64_t at = std::uint64_t{bases_} + 10 * std::uint64_t{index};
    std::array<std::uint16_t, 5> d{};
    for (std::size_t k = 0; k < 5; ++k) {
      LUMO_TRY_ASSIGN(d[k], read_u16(b_, at + 2 * k));
    }
    std::array<float, 6> e{};
    for (std::size_t k = 0; k < 5; ++k) {
      // 13 significant bits: an arithmetic shift of the signed word.
      e[k] = static_cast<float>(static_cast<std::int16_t>(d[k]) >> 3) / 4096.0f;
    }
    const std::uint32_t raw = (d[0] & 7u) << 12 | (d[1] & 7u) << 9 | (d[2] & 7u) << 6 | (d[3] & 7u) << 3 | (d[4] & 7u);
    const float c = static_cast<float>(raw) / 32768.0f;
    // The sixth value keeps its magnitude; which of c and c − 1 it is follows
    // from the second column being a unit vector orthogonal to the first.
    const auto err = [&](float x) {
      return std::fabs(e[0] * e[3] + e[1] * e[4] + e[2] * x) + std::fabs(1.0f - (e[3] * e[3] + e[4] * e[4] + x * x));
    };
    e[5] = err(c) > err(c - 1.0f) ? c - 1.0f : c;
    return Rotation{e[0],
                    e[1],
                    e[2],
                    e[3],
                    e[4],
                    e[5],
                    e[1] * e[5] - e[2] * e[4],
                    e[2] * e[3] - e[0] * e[5],
                    e[0] * e[4] - e[1] * e[3]};
  }

  Bytes b_;
  const std::string& name_;
  DecodeBudget& budget_;
  std::uint32_t frame_count_ = 1;
  std::uint32_t pivots_ = 0;
  std::uint32_t bases_ = 0;
  std::map<ChannelKey, Vec3Samples> vectors_;
  std::map<ChannelKey, RotationSamples> rotations_;
};

template <typename T>
const T& sample_at(const std::vector<T>& list, std::uint32_t frame) {
  return list[std::min<std::size_t>(frame, list.size() - 1)];
}

}  // namespace

glm::mat4 local_matrix(const NodeTransform& t) {
  const auto& r = t.rotation;
  glm::mat4 m(1.0f);
  m[0] = glm::vec4(r[0] * t.scale.x, r[1] * t.scale.x, r[2] * t.scale.x, 0.0f);
  m[1] = glm::vec4(r[3] * t.scale.y, r[4] * t.scale.y, r[5] * t.scale.y, 0.0f);
  m[2] = glm::vec4(r[6] * t.scale.z, r[7] * t.scale.z, r[8] * t.scale.z, 0.0f);
  m[3] = glm::vec4(t.translation, 1.0f);
  return m;
}

std::vector<NodeTransform> JointAnimation::transforms_at(std::span<const bmd0::Object> objects,
                                                         std::uint32_t frame) const {
  std::vector<NodeTransform> out;
  out.reserve(objects.size());
  for (std::size_t i = 0; i < objects.size(); ++i) {
    const bmd0::Object& o = objects[i];
    NodeTransform t{o.translation, o.rotation, o.scale};
    if (i < nodes.size()) {
      const NodeTracks& n = nodes[i];
      if (n.translation) t.translation = sample_at(*n.translation, frame);
      if (n.rotation) t.rotation = sample_at(*n.rotation, frame);
      if (n.scale) t.scale = sample_at(*n.scale, frame);
    }
    out.push_back(t);
  }
  return out;
}

std::vector<glm::mat4> JointAnimation::locals_at(std::span<const bmd0::Object> objects, std::uint32_t frame) const {
  std::vector<glm::mat4> out;
  out.reserve(objects.size());
  for (const NodeTransform& t : transforms_at(objects, frame)) out.push_back(local_matrix(t));
  return out;
}

std::vector<glm::mat4> JointAnimation::locals_between(std::span<const bmd0::Object> objects, std::uint32_t a,
                                                      std::uint32_t b, float w) const {
  if (a == b || w <= 0.001f) return locals_at(objects, a);
  const auto ta = transforms_at(objects, a);
  const auto tb = transforms_at(objects, b);
  const float keep = 1.0f - w;
  std::vector<glm::mat4> out;
  out.reserve(objects.size());
  for (std::size_t i = 0; i < ta.size(); ++i) {
    NodeTransform t;
    t.translation = ta[i].translation * keep + tb[i].translation * w;
    for (std::size_t k = 0; k < 9; ++k) t.rotation[k] = ta[i].rotation[k] * keep + tb[i].rotation[k] * w;
    t.scale = ta[i].scale * keep + tb[i].scale * w;
    out.push_back(local_matrix(t));
  }
  return out;
}

Read<std::vector<JointAnimation>> parse(Bytes file) {
  return read_animations<JointAnimation>(file, TAG_JNT0,
                                         [](Bytes block, const std::string& name, DecodeBudget& budget) {
                                           return AnimationReader(block, name, budget).read();
                                         });
}

}  // namespace lumo::formats::nitro::bca0
