#include "support/sample_font.hpp"

#include <algorithm>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <utility>

#include <ft2build.h>
#include FT_FREETYPE_H

#include "core/utf8.hpp"
#include "support/game_font_writer.hpp"
#include "support/game_text.hpp"

namespace lumo::test {
namespace {

constexpr const char* kFontFile = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
// The game font's em size and the row of its baseline, so that accented
// capitals and descenders fit in SAMPLE_FONT_HEIGHT rows.
constexpr std::uint32_t kFontPixels = 11;
constexpr int kBaseline = 10;

// One FreeType face for the whole process; FreeType faces are not safe to
// share between threads, so every use holds the lock.
struct Face {
  FT_Library library = nullptr;
  FT_Face face = nullptr;
  std::mutex lock;
  std::map<std::pair<char32_t, std::uint32_t>, GlyphBits> glyphs;  // rasterised once

  Face() {
    if (FT_Init_FreeType(&library) != 0) throw std::runtime_error("police de l'exemple : FreeType indisponible");
    if (FT_New_Face(library, kFontFile, 0, &face) != 0) {
      FT_Done_FreeType(library);
      throw std::runtime_error(std::string("police de l'exemple : ") + kFontFile + " illisible");
    }
  }
  ~Face() {
    FT_Done_Face(face);
    FT_Done_FreeType(library);
  }
  Face(const Face&) = delete;
  Face& operator=(const Face&) = delete;
};

Face& face() {
  static Face f;
  return f;
}

// The characters of the game font with their glyph names: the signs that the
// font files name between brackets, the symbols that have names of their
// own, then every other character by its game-text form.
std::vector<std::pair<char32_t, std::string>> font_characters() {
  std::vector<std::pair<char32_t, std::string>> out;
  for (char32_t c = 0x21; c < 0x7F; ++c) {
    const std::string_view bracketed = "!%-:;<>?";
    const char ascii = static_cast<char>(c);
    if (bracketed.find(ascii) != std::string_view::npos) {
      out.emplace_back(c, std::string("<") + ascii + ">");
    } else {
      out.emplace_back(c, std::string(1, ascii));
    }
  }
  for (const char32_t c : U"áéíóúÁÉÍÓÚàèìòùÀÈÌÒÙâêîôûÂÊÎÔÛäëïöüÄËÏÖÜçÇñÑßœŒ¡¿’“”°—×") {
    std::string utf8;
    core::append_utf8(utf8, c);
    out.emplace_back(c, game_text(utf8));
  }
  out.emplace_back(U'…', "<...>");
  out.emplace_back(U'☆', "<star>");
  out.emplace_back(U'♥', "<heart>");
  out.emplace_back(U'◀', "<l_arrow>");
  out.emplace_back(U'▶', "<r_arrow>");
  return out;
}

}  // namespace

GlyphBits sample_glyph(char32_t c, std::uint32_t pixel_size) {
  Face& f = face();
  const std::lock_guard hold(f.lock);
  if (const auto it = f.glyphs.find({c, pixel_size}); it != f.glyphs.end()) return it->second;
  GlyphBits& out = f.glyphs[{c, pixel_size}];
  if (FT_Set_Pixel_Sizes(f.face, 0, pixel_size) != 0) return out;
  if (FT_Load_Char(f.face, c, FT_LOAD_RENDER | FT_LOAD_TARGET_MONO | FT_LOAD_MONOCHROME) != 0) return out;
  const FT_GlyphSlot g = f.face->glyph;
  out.left = g->bitmap_left;
  out.top = g->bitmap_top;
  out.advance = static_cast<int>((g->advance.x + 32) >> 6);
  out.width = g->bitmap.width;
  out.rows = g->bitmap.rows;
  out.bits.assign(std::size_t{out.width} * out.rows, 0);
  for (std::uint32_t y = 0; y < out.rows; ++y) {
    const unsigned char* row = g->bitmap.buffer + static_cast<std::ptrdiff_t>(y) * g->bitmap.pitch;
    for (std::uint32_t x = 0; x < out.width; ++x)
      out.bits[std::size_t{y} * out.width + x] = static_cast<std::uint8_t>((row[x / 8] >> (7 - x % 8)) & 1);
  }
  return out;
}

int sample_ascent(std::uint32_t pixel_size) {
  Face& f = face();
  const std::lock_guard hold(f.lock);
  if (FT_Set_Pixel_Sizes(f.face, 0, pixel_size) != 0) return static_cast<int>(pixel_size);
  return static_cast<int>((f.face->size->metrics.ascender + 32) >> 6);
}

std::map<std::string, std::vector<std::uint8_t>> sample_font_files() {
  struct Placed {
    std::string name;
    GlyphBits glyph;
    std::uint32_t x = 0;
    std::uint32_t width = 0;
    int shift = 0;  // columns the bitmap moves right, for glyphs that start left of the pen
  };
  std::vector<Placed> placed;
  std::uint32_t column = 0;
  for (auto& [c, name] : font_characters()) {
    Placed p{.name = std::move(name), .glyph = sample_glyph(c, kFontPixels)};
    p.shift = std::max(0, -p.glyph.left);
    const int ink = p.glyph.left + p.shift + static_cast<int>(p.glyph.width);
    p.width = static_cast<std::uint32_t>(std::clamp(std::max(p.glyph.advance - 1, ink), 1, 255));
    p.x = column;
    column += p.width + 1;
    placed.push_back(std::move(p));
  }
  GameFontWriter font(static_cast<std::uint16_t>(column), SAMPLE_FONT_HEIGHT);
  for (const Placed& p : placed) {
    font.glyph(p.name, static_cast<std::uint16_t>(p.x), static_cast<std::uint8_t>(p.width));
    for (std::uint32_t y = 0; y < p.glyph.rows; ++y) {
      const int row = kBaseline - p.glyph.top + static_cast<int>(y);
      if (row < 0 || row >= SAMPLE_FONT_HEIGHT) continue;
      for (std::uint32_t x = 0; x < p.glyph.width; ++x) {
        const int col = p.glyph.left + p.shift + static_cast<int>(x);
        if (p.glyph.bits[std::size_t{y} * p.glyph.width + x] != 0 && col < static_cast<int>(p.width))
          font.set(p.x + static_cast<std::uint32_t>(col), static_cast<std::uint32_t>(row));
      }
    }
  }
  return {{"data/pack_crv/fd_me.bin", font.fd()}, {"data/pack_crv/fi_me.bin", font.fi()}};
}

}  // namespace lumo::test
