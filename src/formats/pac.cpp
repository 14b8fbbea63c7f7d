/*
 * Turns a container's bytes into an RGBA picture in three steps: walk the chain of entries, pick
 * one CHAR, one PALT and one SCRN block, then draw the map tile by tile. The chosen blocks are
 * views into the caller's bytes, while the finished picture owns its pixels. A name that finds no
 * block of some kind falls back to a default in screen, but is an error in screen_with. Both end
 * in compose_screen, which reads the blocks' own headers and needs nothing from the chain.
 */
#include "formats/pac.hpp"

#include <algorithm>

#include "core/try.hpp"
#include "core/utf8.hpp"

namespace lumo::formats::pac {
namespace {

constexpr std::uint64_t kHeaderSize = 76;
constexpr std::uint64_t kNameSize = 32;

// The size test comes first because std::equal would otherwise read past a block shorter than 4
// bytes.
bool has_tag(Bytes data, std::string_view tag) {
  return data.size() >= 4 && tag.size() == 4 && std::equal(tag.begin(), tag.end(), data.begin());
}

struct Colour {
  std::uint8_t r = 0;
  std::uint8_t g = 0;
  std::uint8_t b = 0;
  std::uint8_t a = 0;
};

// Repeats the top three bits at the bottom so that 31 reaches 255 and 0 stays 0. 16 gives 128 | 4
// = 132, where the floor rule of the obg pictures gives 131.
std::uint8_t widen(std::uint32_t five) { return static_cast<std::uint8_t>((five << 3) | (five >> 2)); }

Colour colour_of(std::uint16_t c) { return {widen(c & 0x1Fu), widen((c >> 5) & 0x1Fu), widen((c >> 10) & 0x1Fu), 255}; }

}  // namespace

Read<std::vector<PacEntry>> parse(Bytes data) {
  const std::uint64_t size = data.size();
  std::vector<PacEntry> out;
  std::uint64_t b = 0;
  // The test covers the whole header, so the three reads below can be dereferenced unchecked.
  while (core::fits(b, kHeaderSize, size)) {
    const auto name_bytes = data.subspan(static_cast<std::size_t>(b), kNameSize);
    const auto name_end = std::find(name_bytes.begin(), name_bytes.end(), std::uint8_t{0});
    const std::uint32_t offset = *read_u32(data, b + 64);
    const std::uint32_t length = *read_u32(data, b + 68);
    const std::uint32_t next = *read_u32(data, b + 72);
    if (length != 0) {
      // One body that does not fit fails the whole parse, entries already listed included.
      LUMO_TRY_ASSIGN(const Bytes body, read_bytes(data, b + offset, length));
      out.push_back({core::utf8_lossy(Bytes(name_bytes.begin(), name_end)), body});
    }
    if (next == 0) break;
    // next is unsigned and not 0 here, so b grows at each turn and the chain cannot loop.
    b += next;
  }
  return out;
}

std::optional<Bytes> find_block(std::span<const PacEntry> entries, std::string_view tag,
                                std::optional<std::string_view> name) {
  if (name) {
    for (const auto& e : entries) {
      if (has_tag(e.data, tag) && e.name.starts_with(*name)) return e.data;
    }
    return std::nullopt;
  }
  if (tag == "CHAR") {
    const PacEntry* best = nullptr;
    for (const auto& e : entries) {
      // >= rather than > lets a later entry of equal size replace the earlier one.
      if (has_tag(e.data, tag) && (!best || e.data.size() >= best->data.size())) best = &e;
    }
    if (best) return best->data;
    return std::nullopt;
  }
  for (const auto& e : entries) {
    if (has_tag(e.data, tag)) return e.data;
  }
  return std::nullopt;
}

Read<ScreenImage> screen(Bytes data, std::optional<std::string_view> name) {
  LUMO_TRY_ASSIGN(const auto entries, parse(data));
  // The fallback works kind by kind, so a picture can join a named CHAR with the default PALT.
  const auto named = [&](std::string_view tag) {
    auto block = name ? find_block(entries, tag, name) : std::nullopt;
    return block ? block : find_block(entries, tag, std::nullopt);
  };
  const auto character = named("CHAR");
  const auto map = named("SCRN");
  const auto palette = named("PALT");
  if (!character || !map || !palette) return invalid("pac : blocs CHAR/PALT/SCRN incomplets");
  return compose_screen(*character, *map, *palette);
}

Read<ScreenImage> screen_with(Bytes data, const ScreenNames& names) {
  LUMO_TRY_ASSIGN(const auto entries, parse(data));
  std::optional<Bytes> map;
  for (const auto& e : entries) {
    const auto dot = e.name.rfind('.');
    // "a.b.scr" is compared as "a.b"; a name without a dot never matches.
    if (has_tag(e.data, "SCRN") && dot != std::string::npos &&
        std::string_view(e.name).substr(0, dot) == names.screen) {
      map = e.data;
      break;
    }
  }
  const auto character = find_block(entries, "CHAR", names.character);
  const auto palette = find_block(entries, "PALT", names.palette);
  if (!map || !character || !palette) {
    return invalid("pac : écran {} ({}, {}) introuvable", names.screen, names.character, names.palette);
  }
  return compose_screen(*character, *map, *palette);
}

Read<ScreenImage> compose_screen(Bytes character, Bytes screen, Bytes palette) {
  LUMO_TRY_ASSIGN(const std::uint32_t tile_bytes, read_u32(character, 12));
  LUMO_TRY_ASSIGN(const Bytes tiles, read_bytes(character, 16, tile_bytes));

  LUMO_TRY_ASSIGN(const std::uint32_t palette_bytes, read_u32(palette, 8));
  const std::uint64_t colour_count = palette_bytes / 2;
  std::vector<Colour> colours;
  // The declared length may exceed the block, so the block's real size caps the reservation; the
  // loop then fails at the first colour that is missing.
  colours.reserve(std::min<std::uint64_t>(colour_count, palette.size() / 2));
  for (std::uint64_t i = 0; i < colour_count; ++i) {
    LUMO_TRY_ASSIGN(const std::uint16_t c, read_u16(palette, 12 + 2 * i));
    colours.push_back(colour_of(c));
  }

  LUMO_TRY_ASSIGN(const std::uint16_t width, read_u16(screen, 4));
  LUMO_TRY_ASSIGN(const std::uint16_t height, read_u16(screen, 6));

  // Both reads are sure to succeed, since the u32 at 12 was already read from this block.
  const std::uint64_t declared = std::uint64_t{*read_u16(character, 8)} * *read_u16(character, 6);
  // With 128 tiles declared, 8192 bytes or more mean 8 bits per pixel and 4096 mean 4. With none
  // declared, a palette of more than 16 colours picks 8 bits.
  const bool deep = declared != 0 ? tile_bytes >= declared * 64 : colours.size() > 16;

  // Every tile entry must be present before the picture is allocated: the
  // failure names the first entry that does not fit, as reading them in order
  // would. A map without entries reads none, so its block may end at 8 bytes.
  const std::uint64_t entries = std::uint64_t{width} * height;
  if (entries != 0 && !core::fits(16, 2 * entries, screen.size())) {
    // For 21 bytes this gives (21 - 18) / 2 + 1 = 2, reported at offset 20, where only one byte is
    // left. Below 18 the subtraction would wrap, hence the separate case.
    const std::uint64_t first_missing = screen.size() < 18 ? 0 : (screen.size() - 18) / 2 + 1;
    return out_of_bounds(16 + 2 * first_missing, 2, screen.size());
  }

  ScreenImage image;
  image.width = 8u * width;
  image.height = 8u * height;
  image.rgba.assign(std::uint64_t{image.width} * image.height * 4, 0);

  const Colour none{};
  for (std::uint64_t ty = 0; ty < height; ++ty) {
    for (std::uint64_t tx = 0; tx < width; ++tx) {
      // 0x2C05 is tile 5 in bank 2, flipped both ways.
      const std::uint16_t e = *read_u16(screen, 16 + 2 * (ty * width + tx));
      const std::uint64_t tile = e & 0x3FFu;
      const std::uint64_t bank = e >> 12;
      const bool flip_x = (e & 0x400u) != 0;
      const bool flip_y = (e & 0x800u) != 0;
      for (std::uint64_t r = 0; r < 8; ++r) {
        // Flips change only the source position; the output is still written left to right, top to
        // bottom.
        const std::uint64_t sr = flip_y ? 7 - r : r;
        std::uint8_t* row = image.rgba.data() + ((8 * ty + r) * image.width + 8 * tx) * 4;
        for (std::uint64_t c = 0; c < 8; ++c) {
          const std::uint64_t sc = flip_x ? 7 - c : c;
          std::uint64_t index = 0;
          bool transparent = false;
          if (deep) {
            const std::uint64_t at = tile * 64 + 8 * sr + sc;
            // A tile past the end of the data reads as 0 and so comes out transparent.
            index = at < tiles.size() ? tiles[at] : 0;
            transparent = index == 0;
          } else {
            const std::uint64_t at = tile * 32 + (8 * sr + sc) / 2;
            const std::uint8_t byte = at < tiles.size() ? tiles[at] : 0;
            const std::uint64_t nibble = (sc & 1) == 0 ? (byte & 0x0Fu) : (byte >> 4);
            index = 16 * bank + nibble;
            // Tests the nibble, not the index: in bank 2 the transparent pixel has index 32. Its
            // red, green and blue are still written, with alpha 0.
            transparent = nibble == 0;
          }
          // A colour index past the palette draws nothing: its colour is all
          // zero, alpha included.
          const Colour& colour = index < colours.size() ? colours[index] : none;
          std::uint8_t* px = row + 4 * c;
          px[0] = colour.r;
          px[1] = colour.g;
          px[2] = colour.b;
          px[3] = transparent ? 0 : colour.a;
        }
      }
    }
  }
  return image;
}

}  // namespace lumo::formats::pac
