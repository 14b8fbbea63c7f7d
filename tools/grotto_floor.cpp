// Development tool: prints the generated floor of a grotto seed, row by row,
// with the kind of every cell and its wall mask.
//
//   grotto-floor SEED FLOOR
//
// SEED is 0 to 65535 and FLOOR 0 to 255, in decimal or with "0x" in hexadecimal.
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include <fmt/format.h>

#include "runtime/grotto/floor_generator.hpp"

namespace {

int usage() {
  std::fputs("usage : grotto-floor GRAINE ÉTAGE\n", stderr);
  return 2;
}

template <typename T>
std::optional<T> number(std::string_view s) {
  int base = 10;
  if (s.starts_with("0x") || s.starts_with("0X")) {
    s.remove_prefix(2);
    base = 16;
  }
  T v{};
  const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v, base);
  if (ec != std::errc{} || end != s.data() + s.size() || s.empty()) return std::nullopt;
  return v;
}

std::string cell_text(lumo::grotto::Cell c) { return fmt::format("({}, {})", c.x, c.z); }

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string_view> args(argv + 1, argv + argc);
  if (args.size() != 2) return usage();
  const auto seed = number<std::uint16_t>(args[0]);
  const auto floor = number<std::uint8_t>(args[1]);
  if (!seed || !floor) return usage();
  const auto layout = lumo::grotto::generate_floor(*seed, *floor);
  std::string out = fmt::format("graine {} étage {} : {} × {}, {} régions\n", *seed, *floor, layout.width,
                                layout.height, layout.region_count);
  out += fmt::format("départ {} escalier {} orientation {}\n", cell_text(layout.start), cell_text(layout.stairs),
                     layout.start_yaw);
  out += "coffres";
  if (layout.chests.empty()) out += " aucun";
  for (const auto c : layout.chests) out += " " + cell_text(c);
  out += "\n";
  for (std::size_t z = 0; z < layout.height; ++z) {
    std::string cells;
    std::string masks;
    for (std::size_t x = 0; x < layout.width; ++x) {
      const auto i = z * 16 + x;
      if (x != 0) {
        cells += ' ';
        masks += ' ';
      }
      cells += fmt::format("{}", layout.cells[i]);
      masks += fmt::format("{:02X}", layout.wall_masks[i]);
    }
    out += fmt::format("{:2} | {} | {}\n", z, cells, masks);
  }
  out += fmt::format("{} draws\n", layout.gen.draws);
  std::fputs(out.c_str(), stdout);
  return 0;
}
