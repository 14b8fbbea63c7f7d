// Development tool: prints the generated floor of a grotto seed, row by row,
// with the kind of every cell and its wall mask.
//
//   grotto-floor SEED FLOOR
//   grotto-floor --assets DIR --map KIND,QUALITY,SEED,LOCATION
//
// SEED is 0 to 65535 and FLOOR 0 to 255, in decimal or with "0x" in hexadecimal.
// The second form prints the grotto a map leads to, from the grotto tables of
// an extraction in the interface language.
#include <algorithm>
#include <array>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include <fmt/format.h>

#include "config/language.hpp"
#include "runtime/assets.hpp"
#include "runtime/grotto/floor_generator.hpp"
#include "runtime/grotto/grotto_info.hpp"

namespace {

// Gives exit status 2 for bad arguments, which keeps them apart from the 1 of a grotto that can't
// be loaded or found.
int usage() {
  std::fputs(
      "usage : grotto-floor GRAINE ÉTAGE\n        grotto-floor --assets DOSSIER --map TYPE,QUALITÉ,GRAINE,LIEU\n",
      stderr);
  return 2;
}

// Reads the whole string as one number that must fit T, or gives nothing. With T = std::uint8_t,
// "255" and "0xFF" pass, while "256" is out of range, "12a" leaves a character over and "-1" is
// not accepted for an unsigned type.
template <typename T>
std::optional<T> number(std::string_view s) {
  int base = 10;
  // from_chars doesn't accept a base prefix, so it is cut off here. A bare "0x" leaves an empty
  // string, which is refused below.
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

// KIND,QUALITY,SEED,LOCATION.
std::optional<lumo::grotto::TreasureMap> map_of(std::string_view text) {
  std::array<std::string_view, 4> parts;
  for (std::size_t i = 0; i < 4; ++i) {
    const auto comma = text.find(',');
    // A comma must follow each of the first three parts and none may follow the fourth: "1,2,3"
    // fails at the third part, "1,2,3,4,5" at the fourth. An empty part gets through here and is
    // refused by number().
    if ((comma == std::string_view::npos) != (i == 3)) return std::nullopt;
    parts[i] = text.substr(0, comma);
    text = comma == std::string_view::npos ? std::string_view{} : text.substr(comma + 1);
  }
  const auto kind = number<std::uint8_t>(parts[0]);
  const auto quality = number<std::uint8_t>(parts[1]);
  const auto seed = number<std::uint16_t>(parts[2]);
  const auto location = number<std::uint8_t>(parts[3]);
  if (!kind || !quality || !seed || !location) return std::nullopt;
  lumo::grotto::TreasureMap m;
  m.kind = *kind;
  m.quality = *quality;
  m.seed = *seed;
  m.location = *location;
  return m;
}

// Returns the exit status of the program: 0 once the grotto is printed, 1 with a message on stderr
// otherwise.
int print_grotto(const std::filesystem::path& root, const lumo::grotto::TreasureMap& map) {
  const auto assets = lumo::Assets::create(root);
  if (!assets) {
    std::fprintf(stderr, "grotto-floor : %s\n", assets.error().to_string().c_str());
    return 1;
  }
  const auto lang = lumo::config::lang_code(lumo::config::ALL_LANGS[lumo::config::current_language()]);
  const auto tables = lumo::grotto::Tables::load(*assets, lang);
  if (!tables) {
    std::fprintf(stderr, "grotto-floor : %s\n", tables.error().to_string().c_str());
    return 1;
  }
  std::optional<lumo::grotto::GrottoInfo> info;
  // For kind 2 the quality is not a level of quality but the id of a legend, whose own parameters
  // describe the grotto. If the legend or its parameters can't be found, `info` stays empty and
  // the common message below answers.
  if (map.kind == 2) {
    const auto legend = std::ranges::find_if(tables->legends, [&](const auto& l) { return l.id == map.quality; });
    if (legend != tables->legends.end()) {
      if (const auto params = lumo::grotto::grotto_params(*assets, legend->params)) {
        info = lumo::grotto::legend_info(*tables, map, *params);
      }
    }
  } else {
    info = lumo::grotto::grotto_info(*tables, map);
  }
  if (!info) {
    std::fputs("grotto-floor : aucune grotte pour cette carte\n", stderr);
    return 1;
  }
  std::string out = fmt::format("nom « {} »\n", info->name);
  out += fmt::format("niveau {} aspect {} étages {} rang {}\n", info->level, info->look, info->floors, info->rank);
  out += fmt::format("boss {} (entrée {}) style ({}, {})\n", info->boss, info->boss_index, info->style.first,
                     info->style.second);
  out += fmt::format("mots {} {} {}\n", info->rank_word, info->place_word, info->boss_word);
  // A location without a known spot is still printed, with "aucun" in place of the coordinates.
  if (info->spot) {
    out += fmt::format("lieu {} : {} carte {} en ({}, {}, {})\n", info->location, info->spot->code, info->spot->map,
                       info->spot->pos.x, info->spot->pos.y, info->spot->pos.z);
  } else {
    out += fmt::format("lieu {} : aucun\n", info->location);
  }
  out += "trésors";
  for (const auto& t : info->boss_loot) out += fmt::format(" {}:{}", t.item, t.chance);
  // The width of 10 counts the "0x", so the state has at least eight digits: 42 prints as
  // 0x0000002a.
  out += fmt::format("\nétat {:#010x}\n", info->gen_state);
  std::fputs(out.c_str(), stdout);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string_view> args(argv + 1, argv + argc);
  // The options are matched by position, so --assets has to come before --map. Four arguments in
  // another order fall through to the count check below and print the usage.
  if (args.size() == 4 && args[0] == "--assets" && args[2] == "--map") {
    const auto map = map_of(args[3]);
    if (!map) return usage();
    return print_grotto(std::string(args[1]), *map);
  }
  if (args.size() != 2) return usage();
  const auto seed = number<std::uint16_t>(args[0]);
  const auto floor = number<std::uint8_t>(args[1]);
  if (!seed || !floor) return usage();
  // This form needs no extraction: the floor is generated from the two numbers alone.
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
      // Rows are 16 cells apart in the arrays, whatever the width of the floor. On a floor 12
      // wide, x = 3 and z = 2 give index 35; multiplying by the width would give 27, a cell of
      // another row.
      const auto i = z * 16 + x;
      if (x != 0) {
        cells += ' ';
        masks += ' ';
      }
      cells += fmt::format("{}", layout.cells[i]);
      masks += fmt::format("{:02X}", layout.wall_masks[i]);
    }
    // Cells and masks of a row go on the same line, in the same order of x, so they can be
    // compared column by column.
    out += fmt::format("{:2} | {} | {}\n", z, cells, masks);
  }
  out += fmt::format("{} draws\n", layout.gen.draws);
  std::fputs(out.c_str(), stdout);
  return 0;
}
