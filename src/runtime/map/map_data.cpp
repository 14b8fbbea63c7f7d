/*
 * Answers geometric questions about a loaded map: whether a point lies in a turned box, how far a
 * camera zone takes hold, whether a door is being pushed, and what ground lies under a body. Zones
 * and exits share one box test, and doors reuse its change of frame. The ground queries combine
 * the ground, water and collision data and only read the map. They give none where the data they
 * need is absent.
 */
#include "runtime/map/map_data.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

namespace lumo::map {
namespace {

// Offsets of a point from a box centre in the box's own frame (x, z).
std::pair<float, float> local_xz(Vec3 point, Vec3 center, float angle) {
  const float dx = point.x - center.x, dz = point.z - center.z;
  const float c = std::cos(angle), s = std::sin(angle);
  // These are the dot products with the box's own x and z axes, matching the Y rotation in
  // `node_basis`. At a quarter turn, a point 2 along world x lies 2 along the box's z.
  return {dx * c - dz * s, dx * s + dz * c};
}

// Edges count as inside, and the margin widens the box along its own axes.
bool in_box(Vec3 point, Vec3 center, float half_x, float half_z, float angle, float margin) {
  const auto [lx, lz] = local_xz(point, center, angle);
  return std::fabs(lx) <= half_x + margin && std::fabs(lz) <= half_z + margin;
}

// Water whose surface lies at least this share of the body's height below
// the ground leaves the ground dry; nearer or above it, the collision floor
// decides.
constexpr float WATER_CLEARANCE = 0.05F;

// `squared` is the square of the straight distance from eye to aim point, and must exceed the
// squared height for the root in `camera_of_kind`. Row 1 gives the root of 121 − 36, about 9.22.
struct CameraRow {
  float height;
  float squared;
  float fov;
};

// Kinds 0 to 3; every other kind takes row 1.
constexpr std::array<CameraRow, 4> kCameraRows{
    {{7.6F, 196.0F, 30.0F}, {6.0F, 121.0F, 30.0F}, {8.7F, 207.36F, 50.0F}, {12.4F, 207.36F, 50.0F}}};

}  // namespace

// Node 5 of scene graph 2 becomes 2,000,005. Numbers stay distinct only while each file's own are
// below the offset.
std::int64_t offset_node(std::int64_t number, std::size_t file) {
  if (number < 0) return number;
  return number + static_cast<std::int64_t>(file) * NODE_FILE_OFFSET;
}

bool Zone::contains(Vec3 point, float margin) const { return in_box(point, center, half_x, half_z, rotation, margin); }

CameraSettings camera_of_kind(std::optional<std::int64_t> kind) {
  const std::int64_t k = kind.value_or(1);
  const CameraRow& row = kCameraRows[k >= 0 && k <= 3 ? static_cast<std::size_t>(k) : 1];
  return {std::sqrt(row.squared - row.height * row.height), row.height, row.fov};
}

float CameraZone::blend(Vec3 position) const {
  // The distance past the plane as a share of the ramp: 3 units beyond it with a length of 6 gives
  // 0.5.
  const float t = (normal.x * position.x + normal.y * position.y + normal.z * position.z - offset_d) / length;
  if (!(t > 0.0F)) return 0.0F;  // behind the plane, or no number
  return std::min(t, 1.0F);
}

bool Door::pushed(Vec3 position, float facing_now, bool walking) const {
  if (!walking || no_push || state != DoorState::Closed) return false;
  const float fx = std::sin(facing_now), fz = std::cos(facing_now);
  if (front) {
    const Vec3 d = position - front->center;
    const auto [lx, lz] = local_xz(position, front->center, front->angle);
    const float ly = d.y;
    // The height range is not centred: with a half height of 2, the hero may stand from 3 below
    // the box centre to 1 above it.
    if (!(std::fabs(lx) <= front->half.x && std::fabs(lz) <= front->half.z &&
          std::fabs(ly + 0.5F * front->half.y) <= front->half.y)) {
      return false;
    }
    // The cosine of the angle between hero and door: 1 when they face the same way, −1 when they
    // face each other.
    const float k = std::cos(facing_now) * std::cos(facing) + std::sin(facing_now) * std::sin(facing);
    if ((flags & TWO_WAY) == 0) return k < -0.71F;
    // The second factor is positive on the side the door faces. A negative product means the hero
    // looks towards the door from either side; 0.71 allows about 45 degrees off.
    return std::fabs(k) > 0.71F && k * (d.x * std::sin(facing) + d.z * std::cos(facing)) < 0.0F;
  }
  const float dx = center.x - position.x, dz = center.z - position.z;
  const float e = std::sqrt(dx * dx + dz * dz);
  if (!(e < 1.0F)) return false;
  // Standing exactly on the centre gives no direction, so it counts as not pushing and avoids a
  // division by 0.
  const float along = (e > 0.0F && std::isfinite(e)) ? (fx * dx + fz * dz) / e : 0.0F;
  return along > 0.71F;
}

Warp Warp::to(std::string code, std::optional<std::pair<Vec3, float>> at, std::optional<std::int32_t> event) {
  Warp w;
  w.destination = std::move(code);
  w.event = event;
  if (at) {
    w.arrival = at->first;
    w.arrival_yaw = at->second;
  } else {
    // Without a place, the arrival fields keep their defaults and this flag asks for the
    // destination's spawn instead.
    w.spawn = true;
  }
  return w;
}

bool Warp::contains(Vec3 point, float margin) const { return in_box(point, center, half.x, half.z, rotation, margin); }

std::pair<Vec3, float> arrival_of(const std::optional<std::pair<Vec3, float>>& spawn) {
  return spawn.value_or(std::pair<Vec3, float>{Vec3{0.0F}, 0.0F});
}

glm::mat3 node_basis(Vec3 angles, Vec3 scale) {
  const float cx = std::cos(angles.x), sx = std::sin(angles.x);
  const float cy = std::cos(angles.y), sy = std::sin(angles.y);
  const float cz = std::cos(angles.z), sz = std::sin(angles.z);
  // Column-major: m[column][row].
  const glm::mat3 ry(cy, 0, -sy, 0, 1, 0, sy, 0, cy);
  const glm::mat3 rx(1, 0, 0, 0, cx, sx, 0, -sx, cx);
  const glm::mat3 rz(cz, sz, 0, -sz, cz, 0, 0, 0, 1);
  glm::mat3 m = ry * rx * rz;
  // Scaling columns stretches along the node's own axes before the rotation; scaling rows would
  // stretch along the parent's.
  m[0] *= scale.x;
  m[1] *= scale.y;
  m[2] *= scale.z;
  return m;
}

std::optional<float> MapData::on_dry_ground(float x, float z, float max_y, float height) const {
  const auto g = ground.height(x, z, max_y);
  if (!g) return std::nullopt;
  // Searched from the greatest height so that water above the body is found too. For a height of 2
  // and ground at 10, water at 9.8 leaves it dry and water at 9.95 does not.
  const auto w = water.height(x, z, std::numeric_limits<float>::max());
  if (!w || *w <= *g - WATER_CLEARANCE * height) return g;
  // Water at the ground or over it: only a collision floor at the ground
  // carries the body, however shallow the water.
  if (!collision) return std::nullopt;
  // The search starts slightly above the ground so that a floor just over it is still found.
  const auto floor = collision->ground_below(x, z, *g + 0.1F * height);
  if (floor && std::fabs(floor->height - *g) < 0.1F * height) return g;
  return std::nullopt;
}

std::optional<std::array<std::uint16_t, 4>> MapData::ground_attributes(Vec3 position, float height) const {
  if (!collision) return std::nullopt;
  // Starting one body height above the position also finds a floor a little above the feet.
  const auto hit = collision->ground_below(position.x, position.z, position.y + height);
  if (!hit) return std::nullopt;
  const auto record = collision->ground(hit->triangle);
  if (!record) return std::nullopt;
  std::array<std::uint16_t, 4> out{};
  for (std::size_t i = 0; i < 4; ++i) {
    // Low byte first: bytes 0x34, 0x12 give 0x1234.
    out[i] = static_cast<std::uint16_t>(record->raw[2 * i] | (record->raw[2 * i + 1] << 8));
  }
  return out;
}

std::optional<std::uint32_t> MapData::battle_stage(Vec3 position, float height) const {
  if (!collision) return std::nullopt;
  const auto hit = collision->ground_below(position.x, position.z, position.y + height);
  if (!hit) return std::nullopt;
  const auto record = collision->ground(hit->triangle);
  if (!record) return std::nullopt;
  // The stage digits come from the record's first 32-bit word; only its low 15 bits count.
  return record->stage();
}

}  // namespace lumo::map
