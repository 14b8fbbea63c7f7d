/*
 * Chooses spawn places on a 16 × 16 cell map and builds a graph joining its floor cells. Both
 * parts work from one list of floor cells in row order, which fixes the node order and what each
 * random draw picks. The generator is seeded from the floor number alone, so equal input gives
 * equal places. Changing the number or order of the draws moves the places that follow.
 */
#include "runtime/map/grotto_paths.hpp"

#include <algorithm>
#include <array>
#include <bit>
#include <utility>

namespace lumo::map {
namespace {

constexpr std::size_t kSide = 16;
constexpr std::int64_t kCell = 32768;  // fixed point, 4096 to a unit
constexpr std::int64_t kSpacing = 10922;
constexpr std::array<std::int64_t, 9> kWideSpacing{13516, 10922, 13516, 10922, 10922, 10922, 13516, 10922, 13516};

struct Entry {
  std::uint8_t mask;
  CellPattern pattern;
};

// A corner bit (0, 2, 4 or 6) is listed only together with the two sides next to it: 14 has right,
// lower right and below, while 4 alone is missing and so has no pattern.
constexpr std::array<Entry, 47> kPatterns{{
    {0, {"R04A", 0}},   {2, {"R03A", 1}},   {8, {"R03A", 2}},   {10, {"D01A", 2}},  {14, {"R01A", 2}},
    {32, {"R03A", 3}},  {34, {"R05A", 0}},  {40, {"D01A", 3}},  {42, {"D04A", 2}},  {46, {"D03A", 3}},
    {56, {"R01A", 3}},  {58, {"D02A", 2}},  {62, {"R02A", 2}},  {128, {"R03A", 0}}, {130, {"D01A", 1}},
    {131, {"R01A", 1}}, {136, {"R05A", 1}}, {138, {"D04A", 1}}, {139, {"D03A", 2}}, {142, {"D02A", 1}},
    {143, {"R02A", 1}}, {160, {"D01A", 0}}, {162, {"D04A", 0}}, {163, {"D02A", 0}}, {168, {"D04A", 3}},
    {170, {"W03A", 0}}, {171, {"W04A", 1}}, {174, {"W04A", 2}}, {175, {"W02A", 1}}, {184, {"D03A", 0}},
    {186, {"W04A", 3}}, {187, {"W01A", 0}}, {190, {"W02A", 2}}, {191, {"E01A", 2}}, {224, {"R01A", 0}},
    {226, {"D03A", 1}}, {227, {"R02A", 0}}, {232, {"D02A", 3}}, {234, {"W04A", 0}}, {235, {"W02A", 0}},
    {238, {"W01A", 1}}, {239, {"E01A", 1}}, {248, {"R02A", 3}}, {250, {"W02A", 3}}, {251, {"E01A", 0}},
    {254, {"E01A", 3}}, {255, {"F01A", 0}},
}};

// Neighbour offsets (column, row) of mask bits 0 to 7.
constexpr std::array<std::pair<int, int>, 8> kBits{
    {{1, -1}, {1, 0}, {1, 1}, {0, 1}, {-1, 1}, {-1, 0}, {-1, -1}, {0, -1}}};

bool is_floor(std::uint8_t v) { return v == 1 || v == 3; }

// Yields 15 bits taken from the upper half of the state. From state 1 the next state is
// 1103527590, which gives 16838, so draw(100) returns 38. n must be above 0, because the remainder
// would otherwise divide by zero; both callers draw from lists that are not empty.
struct Lcg {
  std::uint32_t state;
  std::uint32_t draw(std::uint32_t n) {
    state = state * 1103515245U + 12345U;
    const std::uint32_t v = (state >> 16) & 0x7FFFU;
    return v < n ? v : v % n;
  }
};

}  // namespace

std::optional<CellPattern> cell_pattern(std::uint8_t mask) {
  for (const Entry& e : kPatterns) {
    if (e.mask == mask) return e.pattern;
  }
  return std::nullopt;
}

GrottoPaths grotto_paths(std::span<const std::uint8_t> cells, std::uint32_t floor, std::string_view code) {
  GrottoPaths out;
  if (cells.size() != kSide * kSide) return out;
  const auto floor_at = [&](std::int64_t col, std::int64_t row) {
    // The outer ring counts as not floor whatever it holds. This also lets mask_of() ask for
    // neighbours without reading outside the grid.
    if (col < 1 || row < 1 || col > 14 || row > 14) return false;
    return is_floor(cells[static_cast<std::size_t>(row) * kSide + static_cast<std::size_t>(col)]);
  };
  const auto mask_of = [&](std::int64_t col, std::int64_t row) {
    std::uint8_t m = 0;
    for (std::size_t b = 0; b < kBits.size(); ++b) {
      if (floor_at(col + kBits[b].first, row + kBits[b].second)) m = static_cast<std::uint8_t>(m | (1U << b));
    }
    return m;
  };

  // The floor cells and, for each, its neighbours that are not floor.
  std::vector<std::uint32_t> floor_cells;
  std::int64_t edges = 0;
  for (std::int64_t row = 1; row <= 14; ++row) {
    for (std::int64_t col = 1; col <= 14; ++col) {
      if (!floor_at(col, row)) continue;
      floor_cells.push_back(static_cast<std::uint32_t>(row * 16 + col));
      // A blocked neighbour counts once for each floor cell that touches it, corners included, so
      // an isolated cell adds 8.
      edges += 8 - std::popcount(mask_of(col, row));
    }
  }

  // How many places the floor gets: (4128 - 16 × cells - 8 × edges) / 256,
  // never below 0 nor above the floor cells.
  const std::int64_t budget =
      std::max<std::int64_t>(0, 4128 - 16 * static_cast<std::int64_t>(floor_cells.size()) - 8 * edges);
  // A 4 × 5 room has 20 cells and 50 edges: 4128 - 320 - 400 = 3408, which gives 13 places. The
  // cap by floor cells also ensures that the pool below never runs empty during the draws.
  const auto count = std::min<std::size_t>(floor_cells.size(), static_cast<std::size_t>(budget / 256));

  // Floors 20 apart share a seed, so 3 and 23 make the same draws on the same cells.
  Lcg rng{floor % 20};
  const bool wide = code.find("R02A") != std::string_view::npos;
  std::vector<std::uint32_t> pool = floor_cells;
  for (std::size_t k = 0; k < count; ++k) {
    const std::uint32_t cell = pool[rng.draw(static_cast<std::uint32_t>(pool.size()))];
    // Removing the cell keeps it from being drawn twice; the order of the rest is preserved, and
    // later draws depend on it.
    std::erase(pool, cell);
    const std::int64_t col = cell % 16, row = cell / 16;
    const std::uint8_t mask = mask_of(col, row);
    std::vector<std::size_t> free;
    // The cell is split into 3 × 3 positions numbered row by row, with 4 as the centre. A cell
    // whose mask has no pattern leaves the list empty.
    if (cell_pattern(mask)) {
      for (std::size_t i = 0; i < 9; ++i) {
        if (i == 4) continue;
        const int dc = static_cast<int>(i % 3) - 1, dr = static_cast<int>(i / 3) - 1;
        // A side position needs floor on that side; a corner position needs both sides and the
        // corner cell. Position 8 thus asks for right, below and lower right.
        const bool ok = (dc == 0 || floor_at(col + dc, row)) && (dr == 0 || floor_at(col, row + dr)) &&
                        (dc == 0 || dr == 0 || floor_at(col + dc, row + dr));
        if (ok) free.push_back(i);
      }
    }
    // The centre is only the fallback, and taking it uses up no random number.
    const std::size_t sub = free.empty() ? 4 : free[rng.draw(static_cast<std::uint32_t>(free.size()))];
    const std::int64_t spacing = wide ? kWideSpacing[sub] : kSpacing;
    SpawnPlace p;
    p.cell = cell;
    // The shift drops the fraction: column 2 with position 5 gives (65536 + 10922) >> 12 = 18,
    // while the centre gives 16, the same x as the cell's graph node.
    p.x = static_cast<float>((col * kCell + spacing * (static_cast<std::int64_t>(sub % 3) - 1)) >> 12);
    p.z = static_cast<float>((row * kCell + spacing * (static_cast<std::int64_t>(sub / 3) - 1)) >> 12);
    p.special = cells[cell] == 4;
    out.places.push_back(std::move(p));
  }

  // One node a floor cell, in row order, joined to the floor cells right and below.
  std::vector<std::optional<std::size_t>> node_of(kSide * kSide);
  for (const std::uint32_t cell : floor_cells) {
    PathNode n;
    n.id = cell;
    n.pos = {static_cast<float>(cell % 16) * 8.0F, 0.0F, static_cast<float>(cell / 16) * 8.0F};
    // A node's id is its cell number, but links hold indices into the graph; this table translates
    // between them.
    node_of[cell] = out.graph.size();
    out.graph.push_back(std::move(n));
  }
  // This runs after all nodes exist, since it links to cells later in the list. Looking only right
  // and below meets each pair once, and both directions are stored then.
  for (const std::uint32_t cell : floor_cells) {
    for (const std::uint32_t next : {cell + 1, cell + 16}) {
      if (next >= node_of.size() || !node_of[next] || (next == cell + 1 && next % 16 == 0)) continue;
      out.graph[*node_of[cell]].links.push_back(*node_of[next]);
      out.graph[*node_of[next]].links.push_back(*node_of[cell]);
    }
  }
  return out;
}

}  // namespace lumo::map
