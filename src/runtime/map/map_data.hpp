// One loaded map: its grids, collision, nodes, doors, exits, camera and zones,
// and the small shared state that scenes write while they hold the map.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include <glm/mat3x3.hpp>
#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>

#include "formats/cfgbin.hpp"
#include "formats/col2.hpp"
#include "formats/nitro/bca0.hpp"
#include "formats/nitro/bma0.hpp"
#include "formats/nitro/bta0.hpp"
#include "formats/nitro/btp0.hpp"
#include "runtime/gfx/frame.hpp"
#include "runtime/gfx/image.hpp"
#include "runtime/gfx/models.hpp"
#include "runtime/gfx/sprite.hpp"
#include "runtime/map/cell_grid.hpp"

namespace lumo::map {

// The offset that keeps node numbers of a map's k-th scene graph apart.
inline constexpr std::int64_t NODE_FILE_OFFSET = 1'000'000;

// A node number read from scene graph k: number + k × 1,000,000; a negative
// number (a root's parent, an absent link) stays as it is.
std::int64_t offset_node(std::int64_t number, std::size_t file);

// A box on the ground: centre, half sizes along its own x and z, a turn about Y.
struct Zone {
  Vec3 center{0.0F};
  float half_x = 0.0F;
  float half_z = 0.0F;
  float rotation = 0.0F;

  // Whether the point lies inside the box grown by `margin` (height ignored).
  bool contains(Vec3 point, float margin) const;
};

struct CameraSettings {
  float distance = 0.0F;  // horizontal distance of the eye from the aim point
  float height = 0.0F;
  float fov_degrees = 0.0F;
  friend bool operator==(const CameraSettings&, const CameraSettings&) = default;
};

// The camera of a camera kind (map list value 10); a missing kind is kind 1,
// and a kind below 0 or above 3 takes the row of kind 1.
CameraSettings camera_of_kind(std::optional<std::int64_t> kind);

struct CameraZone {
  Zone zone;
  std::int32_t sub = 0;  // only sub-sorts 4 and 5 take the camera
  bool rotate = false;
  Vec3 normal{0.0F};
  float offset_d = 0.0F;
  float length = 0.0F;
  float yaw = 0.0F;
  float height = 0.0F;
  float distance = 0.0F;
  Vec3 shift{0.0F};

  // How far the camera bends towards this zone's orbit at `position`: 0 to 1,
  // 0 when the point lies behind the plane (or the ramp gives no number).
  float blend(Vec3 position) const;
};

struct Mooring {
  std::int32_t number = 0;
  Zone zone;
  Vec3 sea{0.0F};
  float sea_facing = 0.0F;
  Vec3 shore{0.0F};
  float shore_facing = 0.0F;
  float ship_facing = 0.0F;
};

struct Shelf {
  Zone zone;
  float facing = 0.0F;
  std::int32_t number = 0;
};

enum class DoorState { Closed, Opening, Open, Closing };

struct DoorPlace {
  std::int64_t node = 0;
  Zone zone;
  std::uint32_t flags = 0;  // bit 0x8: an exit door
  std::uint32_t order = 0;
  std::int32_t sound = 0;
};

// The box in front of a door in which the hero pushes it.
struct DoorFront {
  Vec3 center{0.0F};
  Vec3 half{0.0F};
  float angle = 0.0F;
};

struct Door {
  static constexpr std::uint32_t TWO_WAY = 0x10;

  DoorState state = DoorState::Closed;
  std::optional<DoorPlace> place;
  std::int32_t number = 0;
  std::size_t part = 0;
  std::vector<Tri> collision;
  float push = 0.0F;
  // Read from the node name's characters from index 7 on; -1 when not hexadecimal.
  std::int64_t value = -1;
  std::optional<DoorFront> front;
  float facing = 0.0F;
  std::uint32_t flags = 0;
  bool no_push = false;
  // The centre of its rest vertices' bounding box, in world space.
  Vec3 center{0.0F};

  // Whether the hero at `position` facing `facing` walks into the door. Only a
  // closed door can be pushed.
  bool pushed(Vec3 position, float facing_now, bool walking) const;
};

struct Warp {
  std::string destination;
  Vec3 center{0.0F};
  Vec3 half{0.0F};
  float rotation = 0.0F;
  std::vector<std::int32_t> numbers;
  bool on_confirm = false;
  bool spawn = false;
  Vec3 arrival{0.0F};
  float arrival_yaw = 0.0F;
  std::optional<std::int32_t> event;

  // A pending change to `code`: at a given place (spawn false), else at the
  // destination's spawn.
  static Warp to(std::string code, std::optional<std::pair<Vec3, float>> at, std::optional<std::int32_t> event);
  // Whether the point lies in the exit's box grown by `margin` (height ignored).
  bool contains(Vec3 point, float margin) const;
};

// Where a warp that asks for the map's spawn arrives: the spawn, else the
// origin facing yaw 0.
std::pair<Vec3, float> arrival_of(const std::optional<std::pair<Vec3, float>>& spawn);

struct NodeMove {
  std::optional<Vec3> pos;
  std::optional<float> yaw;
  std::optional<Vec3> scale;
};

// One node of a scene graph, in file order.
struct MapNode {
  std::int64_t number = 0;
  std::int64_t parent = -1;  // below 0: a root
  std::int64_t link = -1;
  Vec3 translation{0.0F};
  Vec3 angles{0.0F};  // radians about X, Y and Z
  Vec3 scale{1.0F};
  // Rotation (Y, then X, then Z) with each column scaled.
  glm::mat3 basis{1.0F};
};

// The rotation-and-scale part of a node: Y × X × Z, columns scaled.
glm::mat3 node_basis(Vec3 angles, Vec3 scale);

// A region of the zone file as stored: the values of its governing header and
// of its body. The value layouts of the sorts are kept raw until they are settled.
struct Region {
  std::int32_t sort = 0;
  std::vector<formats::cfgbin::Value> header;
  std::vector<formats::cfgbin::Value> body;
};

// A drawable piece as the CPU builds it.
struct MapPiece {
  std::int64_t node = 0;
  std::string material;
  std::vector<gfx::MeshVertex> rest;  // the vertices as loaded, kept for the animations
  std::optional<gfx::Image> image;
  std::uint32_t teximage_param = 0;
  std::uint32_t polygon_attr = 0;
  gfx::Faces faces;
  bool blend = false;
};

// A drawable piece on the renderer.
struct GpuPart {
  gfx::Mesh mesh;
  gfx::TexId tex = 0;
  bool blend = false;
  std::int64_t node = 0;
};

// A node model's animations as read with it: the model itself (to pose it
// again), where it stands, and its joint, material, texture-scroll and
// texture-pattern animations, with the images its patterns name, by
// (texture, palette).
struct ModelAnimations {
  gfx::ModelAsset asset;
  glm::mat4 world{1.0F};
  std::optional<formats::nitro::bca0::JointAnimation> joints;
  std::optional<formats::nitro::bma0::MaterialAnimation> materials;
  std::optional<formats::nitro::bta0::TextureAnimation> texcoords;
  std::optional<formats::nitro::btp0::PatternAnimation> patterns;
  std::map<std::pair<std::string, std::string>, gfx::Image> pattern_images;
  std::size_t groups = 0;  // the mesh groups of the model, the first of the node's
};

enum class AnimationMode : std::uint8_t { Still, Once, Loop };

// An animated model of the map and the parts it draws into.
struct AnimatedModel {
  std::shared_ptr<const ModelAnimations> source;
  std::size_t first_part = 0;
  std::size_t part_count = 0;
  AnimationMode mode = AnimationMode::Loop;
  double start = 0.0;                                                  // Once: when it started, in field seconds
  std::uint32_t end = 0;                                               // Once: its last frame
  std::map<std::pair<std::string, std::string>, gfx::TexId> textures;  // the pattern images once uploaded
};

// A piece of furniture that opens: a model node whose name has "G" at index 6
// and its number in decimal from index 7 on (e.g. "M01M03G1", furniture 1).
// It stands still, shut, until it is opened; then its animation plays once.
struct Gimmick {
  std::int32_t number = 0;
  std::int64_t node = 0;
  Vec3 center{0.0F};                    // the centre of its rest vertices' bounding box, in world space
  std::optional<std::size_t> animated;  // its model in `MapData::animated`
  bool open = false;
};

// What scenes write while they hold the map; the field keeps the same cells
// across a map change until the next map has loaded.
struct MapCells {
  std::vector<std::pair<std::int32_t, std::int64_t>> door_requests;
  std::set<std::int64_t> hidden;
  std::set<std::int64_t> time_slot;
  // The models the story hides (`hide_models`), replaced at each call.
  std::set<std::int64_t> models_hidden;
  std::map<std::int64_t, NodeMove> moves;
  bool moves_changed = false;
};

struct MapData {
  std::string code;
  std::vector<MapPiece> pieces;
  std::vector<GpuPart> parts;  // one per piece once uploaded
  Ground ground;
  Ground water;
  Walls walls;
  std::optional<formats::Col2> collision;
  std::vector<Door> doors;
  std::vector<Warp> warps;
  std::optional<std::pair<Vec3, float>> spawn;
  CameraSettings camera = camera_of_kind(std::nullopt);
  std::vector<CameraZone> camera_zones;
  std::vector<Mooring> moorings;
  std::vector<Shelf> shelves;
  std::vector<Zone> furniture_zones;
  // The zone file's regions, raw.
  std::vector<Region> regions;
  bool outdoor = false;  // it has a sky node with a model
  // Whether nodes whose time mask has bit 0x20 are hidden.
  bool hide_flagged = false;
  std::shared_ptr<MapCells> cells = std::make_shared<MapCells>();
  std::unordered_map<std::int64_t, MapNode> nodes;
  std::unordered_map<std::int64_t, std::string> node_names;
  std::unordered_map<std::int64_t, std::uint32_t> time_masks;
  std::vector<AnimatedModel> animated;
  std::vector<Gimmick> gimmick_nodes;

  // The ground height when (x, z) is dry ground for a body of `height`: no
  // water there, or its surface at least 5 % of the height below the ground;
  // else a collision floor within 10 % of the height of the ground.
  std::optional<float> on_dry_ground(float x, float z, float max_y, float height) const;
  // The nearest dry ground to `p` for a body of height `h` (`map::snap` on
  // this map's grids); none when no ring around p holds any.
  std::optional<Vec3> snap(Vec3 p, float h) const;
  // The 8-byte ground record under a body, as four u16.
  std::optional<std::array<std::uint16_t, 4>> ground_attributes(Vec3 position, float height) const;
  // The battle stage under a body: 30000 + the record's three digits.
  std::optional<std::uint32_t> battle_stage(Vec3 position, float height) const;
};

}  // namespace lumo::map
