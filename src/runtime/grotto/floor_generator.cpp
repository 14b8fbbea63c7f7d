/*
 * Carves a grotto floor from a seed and a floor number, then places the arrival, the stairs and
 * the chests. One byte grid and one draw state, both held in `Carved`, pass through the steps in
 * turn: regions are split, rooms laid, edges roughened, corridors dug, the frame closed, and
 * `Placer` picks cells last. Steps lean on earlier ones: roughening keeps off the anchors, and
 * corridors run between them across the recorded splits. Adding, dropping or moving a draw shifts
 * the ones after it.
 */
#include "runtime/grotto/floor_generator.hpp"

#include <algorithm>
#include <cassert>

namespace lumo::grotto {
namespace {

constexpr std::uint8_t kFloor = static_cast<std::uint8_t>(CellKind::Floor);
constexpr std::uint8_t kRock = static_cast<std::uint8_t>(CellKind::Rock);
constexpr std::uint8_t kCorridor = static_cast<std::uint8_t>(CellKind::Corridor);
constexpr std::uint8_t kDivider = static_cast<std::uint8_t>(CellKind::Divider);
constexpr std::uint8_t kStart = static_cast<std::uint8_t>(CellKind::Start);
constexpr std::uint8_t kStairs = static_cast<std::uint8_t>(CellKind::Stairs);
constexpr std::uint8_t kChest = static_cast<std::uint8_t>(CellKind::Chest);
constexpr std::uint8_t kAnchor = static_cast<std::uint8_t>(CellKind::Anchor);

// Arrival cells with one walled side and only diagonals of the opposite one.
constexpr std::array<std::uint8_t, 12> kBadStartMasks{0x2E, 0x3A, 0x8B, 0x8E, 0xA3, 0xAB,
                                                      0xAE, 0xB8, 0xBA, 0xE2, 0xE8, 0xEA};

// A flat index hides x = 16 (it would read the next row): both coordinates are checked.
std::size_t index_of(std::int32_t x, std::int32_t z) {
  // An assert vanishes under NDEBUG, so callers must keep to 0 to 15 themselves; code that reads
  // neighbours starts from open cells in 1 to 14.
  assert(x >= 0 && x < GRID_SIDE && z >= 0 && z < GRID_SIDE);
  return static_cast<std::size_t>(z * GRID_SIDE + x);
}

bool solid(std::uint8_t c) { return c == kRock || c == kDivider; }
// Rooms lie at coordinates 1 and up, so a 0 can only mean an anchor that was not made.
bool is_set(Cell c) { return c.x != 0 && c.z != 0; }

struct Generator {
  detail::Carved& g;

  std::uint8_t at(std::int32_t x, std::int32_t z) const { return g.cells[index_of(x, z)]; }
  void set(std::int32_t x, std::int32_t z, std::uint8_t v) { g.cells[index_of(x, z)] = v; }
  bool rock(std::int32_t x, std::int32_t z) const { return at(x, z) == kRock; }
  int draw() { return g.gen.draw(); }
  int draw_mod(int k) { return g.gen.draw_mod(k); }
  bool coin() { return (draw() & 1) == 1; }

  void split_region(std::size_t index);
  void make_rooms();
  void roughen(int n);
  void dig_corridors();
};

// Cuts a region in two with a one-cell divider line and goes on with both parts. Recursion handles
// one part and the loop the other, so the coin below decides which is cut first, which matters
// once `MAX_REGIONS` is near.
void Generator::split_region(std::size_t index) {
  if (g.region_count == MAX_REGIONS) return;
  for (;;) {
    Region& r = g.regions[index];
    bool row = false;
    // A region cut along one axis can only be cut along the other next, and one cut both ways
    // stops at the `row_split` test. The parent thus keeps bordering its divider lines, which
    // `dig_corridors` relies on.
    if (r.column_split) {
      row = true;
    } else if (r.row_split) {
      row = false;
    } else {
      row = !coin();
    }
    const std::size_t child = g.region_count;
    if (row) {
      const int h = r.bounds.z1 - r.bounds.z0 + 1;
      if (h < 7 || r.row_split) return;
      // Both parts keep at least 3 rows. With h = 8 the offset is 0 or 1, giving 3 and 4 rows or 4
      // and 3; h = 7 has one place for the line and spends no draw.
      const int offset = h == 7 ? 0 : draw_mod(h - 6);
      const int z = r.bounds.z0 + 3 + offset;
      for (int x = r.bounds.x0; x <= r.bounds.x1; ++x) set(x, z, kDivider);
      // The child needs the old south end, so it is built before the parent is shortened.
      g.regions[child] = Region{{r.bounds.x0, z + 1, r.bounds.x1, r.bounds.z1}};
      r.bounds.z1 = z - 1;
      r.row_split = true;
      g.splits[g.split_count++] = Split{{r.bounds.x0, z, r.bounds.x1, z}, index, child, SplitAxis::Row};
    } else {
      const int w = r.bounds.x1 - r.bounds.x0 + 1;
      if (w < 7) return;
      const int offset = w == 7 ? 0 : draw_mod(w - 6);
      const int x = r.bounds.x0 + 3 + offset;
      for (int z = r.bounds.z0; z <= r.bounds.z1; ++z) set(x, z, kDivider);
      g.regions[child] = Region{{x + 1, r.bounds.z0, r.bounds.x1, r.bounds.z1}};
      r.bounds.x1 = x - 1;
      r.column_split = true;
      g.splits[g.split_count++] = Split{{x, r.bounds.z0, x, r.bounds.z1}, index, child, SplitAxis::Column};
    }
    g.region_count = child + 1;
    if (coin()) {
      split_region(index);
      if (g.region_count == MAX_REGIONS) return;
      index = child;
    } else {
      split_region(child);
      if (g.region_count == MAX_REGIONS) return;
    }
  }
}

// The far corner along one axis: `end` is the region's last cell, `base` the
// corner's least value.
int far_corner(Generator& gen, bool odd, int end, int base) {
  // When `odd` is false the region's last cell is left out of the range. For a side of 5 from 1 to
  // 5, base is 3: odd gives 3 to 5, otherwise 3 or 4.
  const int e = odd ? end - base : end - 1 - base;
  if (e == 0) return base;
  if (e > 0) return base + gen.draw_mod(e + 1);
  gen.draw();  // a 3-cell side makes a draw and throws it away
  return base;
}

// Two anchors on one edge, or one when the edge is shorter than 5; `place`
// builds the cell from the coordinate along the edge.
template <typename Place>
void edge_anchors(Generator& gen, int lo, int hi, Cell& near0, Cell& near1, Cell& far0, Cell& far1, Place place) {
  // With lo = 3 and hi = 7, m is 4: the first anchor falls on 3 or 4, the second on 5 to 7, so
  // they never coincide. On a short edge the second slots stay (0, 0), which `is_set` reports as
  // absent.
  const int len = hi - lo + 1;
  if (len < 5) {
    const int p = gen.draw();
    const int q = gen.draw();
    near0 = place(lo + p % len, true);
    far0 = place(lo + q % len, false);
    return;
  }
  const int m = lo + len / 2 - 1;
  near0 = place(lo + gen.draw_mod(m - lo + 1), true);
  near1 = place(m + 1 + gen.draw_mod(hi - m), true);
  far0 = place(lo + gen.draw_mod(m - lo + 1), false);
  far1 = place(m + 1 + gen.draw_mod(hi - m), false);
}

// Lays one room per region, in region order. The near corner lies at most a third of the way in
// and the far one at least two thirds, so a room is at least 2 by 2 and stays inside its region.
void Generator::make_rooms() {
  for (std::size_t i = 0; i < g.region_count; ++i) {
    const Rect b = g.regions[i].bounds;
    const int w = b.x1 - b.x0 + 1;
    const int h = b.z1 - b.z0 + 1;
    const int a = w / 3;
    const int bb = h / 3;
    Rect rect;
    if (coin()) {
      rect.x0 = b.x0 + draw_mod(a + 1);
      rect.z0 = b.z0 + draw_mod(bb + 1);
    } else {
      // This branch keeps the room off the region's north and west limits. Below 6 cells a third
      // is 1, which leaves one possible corner and no draw.
      rect.x0 = w >= 6 ? b.x0 + 1 + draw_mod(a) : b.x0 + 1;
      rect.z0 = h >= 6 ? b.z0 + 1 + draw_mod(bb) : b.z0 + 1;
    }
    const bool odd = coin();
    rect.x1 = far_corner(*this, odd, b.x1, b.x0 + 2 * a);
    rect.z1 = far_corner(*this, odd, b.z1, b.z0 + 2 * bb);
    for (int z = rect.z0; z <= rect.z1; ++z) {
      for (int x = rect.x0; x <= rect.x1; ++x) set(x, z, kFloor);
    }
    Room& room = g.rooms[g.room_count];
    room = Room{rect, {}};
    g.regions[i].room = static_cast<std::int32_t>(g.room_count);
    ++g.room_count;
    auto& an = room.anchors;
    edge_anchors(*this, rect.x0, rect.x1, an[North0], an[North1], an[South0], an[South1], [&](int x, bool north) {
      return Cell{x, north ? rect.z0 : rect.z1};
    });
    edge_anchors(*this, rect.z0, rect.z1, an[West0], an[West1], an[East0], an[East1], [&](int z, bool west) {
      return Cell{west ? rect.x0 : rect.x1, z};
    });
    // Anchors go over the floor last, because `roughen` recognises them by this byte.
    for (const Cell c : an) {
      if (is_set(c)) set(c.x, c.z, kAnchor);
    }
  }
}

// Makes straight room edges uneven: for an edge cell, a coin chooses between filling rock inwards
// and growing floor outwards. The four passes share the grid, so a later one sees what an earlier
// one changed, and a corner already filled is skipped without a draw. The stored rectangle stays
// as it was.
void Generator::roughen(int n) {
  bool special_made = false;
  for (std::size_t i = 0; i < g.region_count; ++i) {
    const Rect b = g.regions[i].bounds;
    const Rect r = g.rooms[static_cast<std::size_t>(g.regions[i].room)].rect;
    bool special = false;
    // At most one region becomes special; once one has, this draw is no longer made.
    if (!special_made && (draw() & 15) == 0) {
      special_made = true;
      special = true;
    }
    // Normal growth stops at the region's own limits. The special room may cross dividers and
    // other regions: with n = 12 and z1 = 5, south is 6 and reaches row 11, the frame.
    const int north = special ? r.z0 - 1 : r.z0 - b.z0;
    const int south = special ? n - 1 - r.z1 : b.z1 - r.z1;
    const int west = special ? r.x0 - 1 : r.x0 - b.x0;
    const int east = special ? n - 1 - r.x1 : b.x1 - r.x1;
    const int hz = (r.z1 - r.z0 + 1) / 2;
    const int hx = (r.x1 - r.x0 + 1) / 2;

    // Each edge: the cell on the edge, the cell beyond it, the shrink walk (dx,
    // dz a step inwards) with its stop test, and the growth outwards.
    const auto shrink_ok = [](std::uint8_t c, std::uint8_t o, int depth) {
      return c != kAnchor && o != kRock && o != kAnchor && depth != 0;
    };

    for (int x = r.x0; x <= r.x1; ++x) {  // north
      const std::uint8_t c = at(x, r.z0);
      if (solid(c)) continue;
      if (!coin()) {
        if (!shrink_ok(c, at(x, r.z0 - 1), hz)) continue;
        const int k = draw_mod(hz + 1);
        for (int z = r.z0, done = 0; done < k; ++z, ++done) {
          // The walk ends at an anchor, where the next cell inwards is rock, or where an open side
          // neighbour has rock on its own inner side, since filling here would take away that
          // neighbour's way in through this cell. The other edges do the same in their own
          // directions.
          if (at(x, z) == kAnchor || rock(x, z + 1)) break;
          if (!rock(x + 1, z) && rock(x + 1, z + 1)) break;
          if (!rock(x - 1, z) && rock(x - 1, z + 1)) break;
          set(x, z, kRock);
        }
      } else if (north != 0) {
        const int k = draw_mod(north + 1);
        for (int j = 1; j <= k; ++j) {
          // Growth leaves an anchor's byte alone but carries on beyond it.
          if (at(x, r.z0 - j) != kAnchor) set(x, r.z0 - j, kFloor);
        }
      }
    }
    for (int x = r.x0; x <= r.x1; ++x) {  // south
      const std::uint8_t c = at(x, r.z1);
      if (solid(c)) continue;
      if (!coin()) {
        if (!shrink_ok(c, at(x, r.z1 + 1), hz)) continue;
        const int k = draw_mod(hz + 1);
        for (int z = r.z1, done = 0; done < k; --z, ++done) {
          if (at(x, z) == kAnchor || rock(x, z - 1)) break;
          if (!rock(x + 1, z) && rock(x + 1, z - 1)) break;
          if (!rock(x - 1, z) && rock(x - 1, z - 1)) break;
          set(x, z, kRock);
        }
      } else if (south != 0) {
        const int k = draw_mod(south + 1);
        for (int j = 1; j <= k; ++j) {
          if (at(x, r.z1 + j) != kAnchor) set(x, r.z1 + j, kFloor);
        }
      }
    }
    for (int z = r.z0; z <= r.z1; ++z) {  // west
      const std::uint8_t c = at(r.x0, z);
      if (solid(c)) continue;
      if (!coin()) {
        if (!shrink_ok(c, at(r.x0 - 1, z), hx)) continue;
        const int k = draw_mod(hx + 1);
        for (int x = r.x0, done = 0; done < k; ++x, ++done) {
          if (at(x, z) == kAnchor || rock(x + 1, z)) break;
          if (!rock(x, z + 1) && rock(x + 1, z + 1)) break;
          if (!rock(x, z - 1) && rock(x + 1, z - 1)) break;
          set(x, z, kRock);
        }
      } else if (west != 0) {
        const int k = draw_mod(west + 1);
        for (int j = 1; j <= k; ++j) {
          if (at(r.x0 - j, z) != kAnchor) set(r.x0 - j, z, kFloor);
        }
      }
    }
    for (int z = r.z0; z <= r.z1; ++z) {  // east
      const std::uint8_t c = at(r.x1, z);
      if (solid(c)) continue;
      if (!coin()) {
        // The game reads the cell beyond the east edge from column z0 + 1 of
        // the row, not from column x1 + 1; floors depend on it.
        if (!shrink_ok(c, at(r.z0 + 1, z), hx)) continue;
        const int k = draw_mod(hx + 1);
        for (int x = r.x1, done = 0; done < k; --x, ++done) {
          if (at(x, z) == kAnchor || rock(x - 1, z)) break;
          if (!rock(x, z + 1) && rock(x - 1, z + 1)) break;
          if (!rock(x, z - 1) && rock(x - 1, z - 1)) break;
          set(x, z, kRock);
        }
      } else if (east != 0) {
        const int k = draw_mod(east + 1);
        for (int j = 1; j <= k; ++j) {
          if (at(r.x1 + j, z) != kAnchor) set(r.x1 + j, z, kFloor);
        }
      }
    }
  }
}

// Joins the two rooms facing each other across every recorded split. Slot 0 of an edge is always
// filled, so a split gets at least one corridor, and four when both edges hold two anchors.
void Generator::dig_corridors() {
  for (std::size_t s = 0; s < g.split_count; ++s) {
    const Split& split = g.splits[s];
    const int lx = split.line.x0;
    const int lz = split.line.z0;
    const Room& p = g.rooms[static_cast<std::size_t>(g.regions[split.parent].room)];
    const Room& c = g.rooms[static_cast<std::size_t>(g.regions[split.child].room)];
    const bool row = split.axis == SplitAxis::Row;
    const std::size_t pa0 = row ? South0 : East0;
    const std::size_t ca0 = row ? North0 : West0;
    const std::array<std::pair<std::size_t, std::size_t>, 4> pairs{
        {{pa0, ca0}, {pa0 + 1, ca0}, {pa0, ca0 + 1}, {pa0 + 1, ca0 + 1}}};
    for (const auto& [pi, ci] : pairs) {
      // Drawn before the test for absent anchors, so a split spends four draws whatever its edges
      // hold.
      const int d = draw();
      const Cell pc = p.anchors[pi];
      const Cell cc = c.anchors[ci];
      if (!is_set(pc) || !is_set(cc)) continue;
      // Work along the split's axis: `along` is the coordinate that crosses the
      // line, `across` the one that runs beside it.
      const auto put = [&](int across, int along) {
        if (row) {
          set(across, along, kCorridor);
        } else {
          set(along, across, kCorridor);
        }
      };
      const auto get = [&](int across, int along) { return row ? at(across, along) : at(along, across); };
      const int line = row ? lz : lx;
      const int p_across = row ? pc.x : pc.z;
      const int p_along = row ? pc.z : pc.x;
      const int c_across = row ? cc.x : cc.z;
      const int c_along = row ? cc.z : cc.x;
      // Both ends are dug to the line, then joined along it. For a row split at z = 6 with anchors
      // (4, 4) and (7, 9), this digs (4, 5) and (4, 6), then (7, 8) and (7, 7), then x = 4 to 7 on
      // row 6.
      for (int v = p_along + 1; v <= line; ++v) put(p_across, v);
      for (int v = c_along - 1; v >= line + 1; --v) put(c_across, v);
      const int lo = std::min(p_across, c_across);
      const int hi = std::max(p_across, c_across);
      if (p_across != c_across) {
        for (int v = lo; v <= hi; ++v) put(v, line);
      }
      // When the low three bits are 0 the corridor also runs on along the line, both ways, to the
      // next open cell. With hi = 6, cells 7 and 8 solid and 9 open, f stops at 9 and 7 and 8 are
      // dug. If no open cell turns up, nothing is dug on that side.
      if ((d & 7) != 0) continue;
      if (hi != 15) {
        int f = hi + 1;
        while (f <= 15 && solid(get(f, line))) ++f;
        if (f <= 15 && f > hi + 1) {
          for (int v = hi + 1; v < f; ++v) put(v, line);
        }
      }
      if (lo > 0) {
        int f = lo - 1;
        while (f >= 0 && solid(get(f, line))) --f;
        if (f >= 0 && f < lo - 1) {
          for (int v = f + 1; v <= lo - 1; ++v) put(v, line);
        }
      }
    }
  }
}

bool walled(const CellGrid& grid, std::int32_t x, std::int32_t z) { return solid(grid[index_of(x, z)]); }

}  // namespace

bool walkable(std::uint8_t cell) { return !solid(cell); }

CellGrid roaming_cells(const CellGrid& cells) {
  // The values the roaming paths read as floor and as wall.
  constexpr std::uint8_t path_floor = 1;
  constexpr std::uint8_t path_wall = 0;
  CellGrid out{};
  for (std::size_t i = 0; i < cells.size(); ++i) out[i] = walkable(cells[i]) ? path_floor : path_wall;
  return out;
}

int floor_size(std::uint16_t seed, std::uint8_t floor) {
  // The sum is an int and does not wrap: seed 65535 on floor 3 gives 65538 % 5 = 3, a side of 13.
  const int sum = seed + floor;
  if (floor <= 4) return 10 + sum % 5;
  if (floor <= 8) return 12 + sum % 4;
  if (floor <= 12) return 14 + sum % 3;
  return 16;
}

std::uint8_t wall_mask(const CellGrid& grid, std::int32_t x, std::int32_t z) {
  // A walled cell returns before its neighbours are read. Walls north and west give 0xE0 | 0x83 =
  // 0xE3; an open cell walled on all four sides also comes out as 0xFF.
  if (walled(grid, x, z)) return 0xFF;
  unsigned m = 0;
  if (walled(grid, x - 1, z - 1)) m |= 0x80U;
  if (walled(grid, x, z - 1)) m |= 0xE0U;
  if (walled(grid, x + 1, z - 1)) m |= 0x20U;
  if (walled(grid, x + 1, z)) m |= 0x38U;
  if (walled(grid, x + 1, z + 1)) m |= 0x08U;
  if (walled(grid, x, z + 1)) m |= 0x0EU;
  if (walled(grid, x - 1, z + 1)) m |= 0x02U;
  if (walled(grid, x - 1, z)) m |= 0x83U;
  return static_cast<std::uint8_t>(m);
}

CellKind FloorLayout::kind(std::int32_t x, std::int32_t z) const {
  return static_cast<CellKind>(cells[index_of(x, z)]);
}

std::uint8_t FloorLayout::mask(std::int32_t x, std::int32_t z) const { return wall_masks[index_of(x, z)]; }

namespace detail {

Carved carve(std::uint16_t seed, std::uint8_t floor) {
  Carved g;
  // Only the sum counts: seed 100 on floor 2 and seed 101 on floor 1 start from the same state
  // and, both having side 12, carve the same grid.
  g.gen = GenState{static_cast<std::uint32_t>(seed) + floor, 0};
  const int n = floor_size(seed, floor);
  g.size = n;
  g.cells.fill(kRock);
  // The region is at least 8 cells a side, so the first cut always succeeds and a floor has two
  // regions or more.
  g.regions[0] = Region{{1, 1, n - 2, n - 2}};
  g.region_count = 1;
  Generator gen{g};
  gen.split_region(0);
  gen.make_rooms();
  gen.roughen(n);
  gen.dig_corridors();
  // The special room can grow onto row or column n - 1, so the frame is laid again after all
  // digging.
  for (int i = 0; i < n; ++i) {
    gen.set(i, 0, kRock);
    gen.set(i, n - 1, kRock);
    gen.set(0, i, kRock);
    gen.set(n - 1, i, kRock);
  }
  return g;
}

}  // namespace detail

namespace {

struct Placer {
  detail::Carved& g;

  std::size_t pick_room() {
    if (g.room_count == 1) return 0;
    return static_cast<std::size_t>(g.gen.draw_mod(static_cast<int>(g.room_count)));
  }
  Cell pick_cell(std::size_t k) {
    const Rect r = g.rooms[k].rect;
    const int x = r.x1 == r.x0 ? r.x0 : r.x0 + g.gen.draw_mod(r.x1 - r.x0 + 1);
    const int z = r.z1 == r.z0 ? r.z0 : r.z0 + g.gen.draw_mod(r.z1 - r.z0 + 1);
    return {x, z};
  }
};

struct Sides {
  bool n = false, s = false, w = false, e = false;
  void read(const CellGrid& grid, Cell c) {
    n = walled(grid, c.x, c.z - 1);
    s = walled(grid, c.x, c.z + 1);
    w = walled(grid, c.x - 1, c.z);
    e = walled(grid, c.x + 1, c.z);
  }
  // A dead end counts as cornered, but a straight passage, walled on opposite sides only, does
  // not.
  bool cornered() const { return (n || s) && (w || e); }
};

}  // namespace

FloorLayout generate_floor(std::uint16_t seed, std::uint8_t floor) {
  detail::Carved g = detail::carve(seed, floor);
  const int n = g.size;
  Placer place{g};
  FloorLayout out;

  // Arrival and stairs; a stairs cell in a corner starts both again, leaving
  // the abandoned arrival cell as it is.
  int tries = 0;
  int stairs_tries = 0;
  Sides sides;
  std::uint16_t yaw = 0;
  for (;;) {
    std::size_t k0 = 0;
    Cell s;
    for (;;) {
      k0 = place.pick_room();
      s = place.pick_cell(k0);
      // After 100 rejections the next pick is taken untested, so this search ends.
      if (tries == 100) break;
      sides.read(g.cells, s);
      if (sides.cornered() || std::ranges::find(kBadStartMasks, wall_mask(g.cells, s.x, s.z)) != kBadStartMasks.end()) {
        ++tries;
        continue;
      }
      break;
    }
    // The arrival faces the first open side in the order south, east, west, north. With all four
    // walled, yaw keeps its earlier value.
    if (!sides.s) {
      yaw = 0;
    } else if (!sides.e) {
      yaw = YAW_QUARTER_TURN;
    } else if (!sides.w) {
      yaw = YAW_HALF_TURN;
    } else if (!sides.n) {
      yaw = YAW_THREE_QUARTER_TURN;
    }
    g.cells[index_of(s.x, s.z)] = kStart;
    // A restart overwrites this, so `start`, not a search for `kStart` bytes, tells where the
    // party arrives.
    out.start = s;
    Cell t;
    for (;;) {
      const std::size_t k = place.pick_room();
      // Up to 25 picks of the arrival's room are refused over the whole call, as restarts do not
      // reset the count. After that the stairs may share the room, though not the cell.
      if (stairs_tries < 25 && k == k0) {
        ++stairs_tries;
        continue;
      }
      t = place.pick_cell(k);
      if (k == k0 && t == s) continue;
      break;
    }
    sides.read(g.cells, t);
    if (sides.cornered()) {
      tries = 1;
      continue;
    }
    g.cells[index_of(t.x, t.z)] = kStairs;
    out.stairs = t;
    break;
  }
  out.start_yaw = yaw;

  // Chests from floor 3; floor 3 throws its first hundred picks away.
  if (floor >= 3) {
    const int count = g.gen.draw_mod(3) + 1;
    int used = 0;
    for (int i = 0; i < count; ++i) {
      for (;;) {
        // `used` spans all the chests, so floor 3 discards its hundred picks once, before the
        // first chest, and each still spends its draws.
        const bool skip = floor == 3 && used < 100;
        const Cell c = place.pick_cell(place.pick_room());
        const std::uint8_t kind = g.cells[index_of(c.x, c.z)];
        if (skip) {
          ++used;
          continue;
        }
        if (kind == kChest) continue;
        if (kind == kStart || kind == kStairs) {
          ++used;
          continue;
        }
        g.cells[index_of(c.x, c.z)] = kChest;
        out.chests.push_back(c);
        break;
      }
    }
  }

  // Masks come from the finished grid. The outer ring of the 16 × 16 grid stays 0xFF, since its
  // neighbours would fall outside.
  out.wall_masks.fill(0xFF);
  for (int z = 1; z <= 14; ++z) {
    for (int x = 1; x <= 14; ++x) out.wall_masks[index_of(x, z)] = wall_mask(g.cells, x, z);
  }
  for (int i = 0; i < n; ++i) {
    out.wall_masks[index_of(i, 0)] = 0xFF;
    out.wall_masks[index_of(i, n - 1)] = 0xFF;
    out.wall_masks[index_of(0, i)] = 0xFF;
    out.wall_masks[index_of(n - 1, i)] = 0xFF;
  }

  out.width = static_cast<std::size_t>(n);
  out.height = out.width;
  out.cells = g.cells;
  out.region_count = g.region_count;
  out.room_count = g.room_count;
  out.gen = g.gen;
  out.floor = floor;
  return out;
}

}  // namespace lumo::grotto
