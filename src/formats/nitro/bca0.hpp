// Nitro joint animations (BCA0 files, section JNT0): per node of a skeleton,
// tracks of translation, rotation and scale, expanded at load to one sample
// per frame so that evaluation is a few lookups per node.
//
// Animation (offsets from its first byte, as are all offsets inside it):
//   0   4 bytes  magic 4A 00 41 43 ("J", 0, "A", "C")
//   4   u16      frame count
//   6   u16      node count N
//   12  u32      pivot table offset (6-byte entries: u16 info, i16 A, i16 B)
//   16  u32      basis table offset (10-byte entries: five u16)
//   20  N × u16  offset of each node's record
// Record: u32 flags (node index in the top byte), then the data of the
// translation, rotation and scale channels that are neither identity nor
// absent. A constant axis is one fx32 (scale: fx32 and 4 unused bytes); an
// animated axis or rotation is a track info word and the offset of its samples.
// Track info: bits 16-28 the frame L from which every frame is stored, bit 29
// 16-bit samples, bits 30-31 the step code (1, 2, 4 frames per sample).
// A rotation index with bit 15 set names a pivot entry, else a basis entry.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>

#include "formats/bytes.hpp"
#include "formats/nitro/bmd0.hpp"

namespace lumo::formats::nitro::bca0 {

// Nine values in column order: 0-2 the first column, 3-5 the second, 6-8 the third.
using Rotation = std::array<float, 9>;

// A channel's samples, or null when the channel is absent (the object keeps
// its rest value). A present list holds one sample (for every frame) or one
// per frame. Channels read from the same bytes share one list.
using Vec3Samples = std::shared_ptr<const std::vector<glm::vec3>>;
using RotationSamples = std::shared_ptr<const std::vector<Rotation>>;

struct NodeTracks {
  Vec3Samples translation;
  RotationSamples rotation;
  Vec3Samples scale;
};

// The value of one object at one frame.
struct NodeTransform {
  glm::vec3 translation{0.0f};
  Rotation rotation{1, 0, 0, 0, 1, 0, 0, 0, 1};
  glm::vec3 scale{1.0f};
  friend bool operator==(const NodeTransform&, const NodeTransform&) = default;
};

// translation × rotation × scale: the rotation columns times scale x, y, z,
// then the translation column.
glm::mat4 local_matrix(const NodeTransform& t);

struct JointAnimation {
  std::string name;
  std::vector<NodeTracks> nodes;  // element k animates object k
  std::uint32_t frames = 0;       // as stored; 0 is kept

  // Per object: the present channels at `frame` (a frame past the samples
  // holds the last one), the object's own values for the others and for
  // objects past the animation's nodes.
  std::vector<NodeTransform> transforms_at(std::span<const bmd0::Object> objects, std::uint32_t frame) const;

  // One local matrix per object at frame `frame`.
  std::vector<glm::mat4> locals_at(std::span<const bmd0::Object> objects, std::uint32_t frame) const;

  // One local matrix per object, each transform value blended as
  // a × (1 − w) + b × w (the rotation too, not re-normalised). Frame a alone
  // when a = b or w ≤ 0.001.
  std::vector<glm::mat4> locals_between(std::span<const bmd0::Object> objects, std::uint32_t a, std::uint32_t b,
                                        float w) const;
};

// The animations of the file's JNT0 section in dictionary order; none without
// one. A damaged animation fails the whole file.
Read<std::vector<JointAnimation>> parse(Bytes file);

}  // namespace lumo::formats::nitro::bca0
