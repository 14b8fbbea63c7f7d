/*
 * Measures texts and draws them into RGBA images, from a 1-bit glyph sheet when one was loaded and
 * otherwise from a FreeType face. Loading settles that choice once, and measuring, wrapping and
 * drawing all follow it. Wrapping measures with the same advances as drawing, so a line that fits
 * when wrapped also fits when drawn. Both renderers measure first, allocate one image of limited
 * size, then lay down shadows and letters in two passes. The face's current size and its cache of
 * advances change behind const methods, so threads sharing a font must take turns.
 */
#include "runtime/text/font.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <ft2build.h>
#include FT_FREETYPE_H

#include "config/language_mod.hpp"
#include "core/checked.hpp"
#include "core/file.hpp"
#include "core/try.hpp"
#include "core/utf8.hpp"
#include "formats/text.hpp"
#include "runtime/assets.hpp"
#include "runtime/text/layout.hpp"

namespace lumo::text {

namespace {

// No text image grows beyond this many pixels a side: what lies further is clipped.
constexpr std::uint64_t kMaxSide = 8192;

// Little-endian: the bytes 0x34 0x12 give 0x1234. The caller must already have proved that at + 1
// lies inside the data.
std::uint32_t u16_at(std::span<const std::uint8_t> d, std::size_t at) {
  return static_cast<std::uint32_t>(d[at] | d[at + 1] << 8);
}
std::uint32_t u32_at(std::span<const std::uint8_t> d, std::size_t at) {
  // Each byte is widened before its shift, since a top byte of 0x80 or more moved up by 24 would
  // not fit a signed int.
  return static_cast<std::uint32_t>(d[at]) | static_cast<std::uint32_t>(d[at + 1]) << 8 |
         static_cast<std::uint32_t>(d[at + 2]) << 16 | static_cast<std::uint32_t>(d[at + 3]) << 24;
}

// Maps a bracketed sheet name to its character by a plain scan of the table. No match is not an
// error: parse then decodes the name as game text.
std::optional<char32_t> named_glyph(std::string_view name) {
  static constexpr std::pair<std::string_view, char32_t> kNames[] = {
      {"<!>", U'!'},
      {"<%>", U'%'},
      {"<->", U'-'},
      {"<:>", U':'},
      {"<;>", U';'},
      {"<<>", U'<'},
      {"<>>", U'>'},
      {"<?>", U'?'},
      {"<...>", U'\u2026'},
      {"<star>", U'\u2606'},
      {"<heart>", U'\u2665'},
      {"<l_arrow>", U'\u25C0'},
      {"<r_arrow>", U'\u25B6'},
  };
  for (const auto& [n, c] : kNames)
    if (n == name) return c;
  return std::nullopt;
}

std::uint32_t side(std::uint64_t v) { return static_cast<std::uint32_t>(std::min(v, kMaxSide)); }

// A zeroed buffer is fully transparent black. With both sides capped at 8192 the pixels take at
// most 256 MiB, however long the text is.
gfx::Image blank(std::uint64_t w, std::uint64_t h) {
  const std::uint32_t sw = side(w);
  const std::uint32_t sh = side(h);
  return {sw, sh, std::vector<std::uint8_t>(std::size_t{sw} * sh * 4, 0)};
}

// Overwrites an e × e square without blending. The square is cut to the image first, so x and y
// may be negative: x = -1 with e = 3 paints columns 0 and 1. A square wholly outside leaves an
// empty range and writes nothing.
void fill(gfx::Image& img, std::int64_t x, std::int64_t y, std::uint32_t e, std::array<std::uint8_t, 4> px) {
  const std::int64_t x0 = std::max<std::int64_t>(x, 0);
  const std::int64_t y0 = std::max<std::int64_t>(y, 0);
  const std::int64_t x1 = std::min<std::int64_t>(x + e, img.width);
  const std::int64_t y1 = std::min<std::int64_t>(y + e, img.height);
  for (std::int64_t yy = y0; yy < y1; ++yy)
    for (std::int64_t xx = x0; xx < x1; ++xx)
      std::memcpy(img.rgba.data() + (static_cast<std::size_t>(yy) * img.width + static_cast<std::size_t>(xx)) * 4,
                  px.data(), 4);
}

}  // namespace

float clamp_px(float px) {
  if (!(px >= 1.0f)) return 1.0f;  // also NaN
  return std::min(px, 1024.0f);
}

// ---- game font -------------------------------------------------------------

std::optional<GameFont> GameFont::parse(std::span<const std::uint8_t> fd, std::span<const std::uint8_t> fi) {
  // 16 and 20 are where the last header fields end (12 + 4 and 16 + 4), so the fixed reads below
  // stay inside the two files.
  if (fd.size() < 16 || fi.size() < 20) return std::nullopt;
  GameFont font;
  font.sheet_width = u16_at(fd, 4);
  font.height = u16_at(fd, 6);
  const std::uint32_t data = u32_at(fd, 12);
  // A font of height 0 would scale texts without bound.
  if (font.height == 0 || data > fd.size()) return std::nullopt;
  // An offset equal to the file size is accepted and leaves no bits at all; every pixel then reads
  // as unset.
  font.bits.assign(fd.begin() + data, fd.end());
  // Kept in 64 bits so that count * 8 cannot wrap: the largest 32-bit count times 8 stays below
  // 2^35.
  const std::uint64_t count = u32_at(fi, 4);
  const std::uint64_t table = u32_at(fi, 16);
  // Checks the whole table at once, which is what lets the loop read its 8-byte entries without
  // further tests.
  if (!core::fits(table, count * 8, fi.size())) return std::nullopt;
  for (std::uint64_t i = 0; i < count; ++i) {
    const std::size_t at = static_cast<std::size_t>(table + 8 * i);
    const std::uint32_t name_at = u32_at(fi, at);
    if (name_at >= fi.size()) return std::nullopt;
    // With a table at 20, entry 2 starts at 36: its width is byte 40 and its sheet column is bytes
    // 42 and 43.
    const Glyph glyph{u16_at(fi, at + 6), fi[at + 4]};
    const auto rest = fi.subspan(name_at);
    // A name without a terminating NUL runs to the end of the file, since find then returns the
    // end of the range.
    const auto nul = std::find(rest.begin(), rest.end(), std::uint8_t{0});
    const auto name = rest.first(static_cast<std::size_t>(nul - rest.begin()));
    const std::string_view raw(reinterpret_cast<const char*>(name.data()), name.size());
    std::optional<char32_t> c = named_glyph(raw);
    if (!c) {
      // A name that does not decode to exactly one code point is skipped, and the rest of the font
      // still loads. The bracketed names are tried first because they stand for a character rather
      // than spell it.
      const std::u32string decoded = code_points(formats::text::decode(name));
      if (decoded.size() == 1) c = decoded[0];
    }
    if (c) font.glyphs.emplace(*c, glyph);  // the first entry of a character wins
  }
  return font;
}

// The character's own glyph comes first; a substitute is looked up only when the sheet lacks it,
// and may be missing too. The pointer refers into the glyph map and must not outlive it. Callers
// treat null as an advance of `space` with nothing drawn.
const Glyph* GameFont::find(char32_t c) const {
  if (auto it = glyphs.find(c); it != glyphs.end()) return &it->second;
  char32_t fallback = 0;
  switch (c) {
    case U'\u00AB':
    case U'\u00BB':
    case U'\u201C':
    case U'\u201D': fallback = U'"'; break;
    case U'\u2018':
    case U'\u2019': fallback = U'\''; break;
    case U'\u2026': fallback = U'.'; break;
    case U'\u25B6': fallback = U'>'; break;
    default: return nullptr;
  }
  auto it = glyphs.find(fallback);
  return it != glyphs.end() ? &it->second : nullptr;
}

bool GameFont::bit(std::uint32_t x, std::uint32_t y) const {
  // The rows follow each other directly: a column past the sheet's width
  // reads on into the next row, as the game's own drawing does.
  const std::uint64_t n = std::uint64_t{y} * sheet_width + x;
  // A position past the stored bits reads as blank, so a glyph whose column or height reaches
  // beyond the sheet needs no check by the caller.
  if (n / 8 >= bits.size()) return false;
  // Bit 7 is the leftmost pixel of a byte. With a sheet 10 wide, pixel (3, 1) is n = 13: byte 1,
  // shifted right by 7 - 5 = 2.
  return (bits[static_cast<std::size_t>(n / 8)] >> (7 - n % 8) & 1) != 0;
}

// For a height of 16, 32 px gives 36.8 / 16 = 2.3 and so scale 2, while 5 px rounds to 0 and is
// raised to 1. parse refuses height 0, which this division relies on.
std::uint32_t GameFont::scale(float px) const {
  const float e = std::round(clamp_px(px) * 1.15f / static_cast<float>(height));
  return std::max(core::saturating_cast<std::uint32_t>(e), 1u);
}

// ---- TrueType ---------------------------------------------------------------

struct TrueType::Face {
  FT_Library library = nullptr;
  FT_Face face = nullptr;
  std::vector<std::uint8_t> bytes;  // FreeType reads the face from them for as long as it lives
  // No clamped size is negative, so the first set_size always reaches FreeType.
  float size = -1.0f;
  std::unordered_map<std::uint64_t, float> advances;  // (px bits, code point) → advance

  // The face must go before the library that owns it. The byte buffer is a member, so it is freed
  // after this body has run, when FreeType no longer reads from it.
  ~Face() {
    if (face != nullptr) FT_Done_Face(face);
    if (library != nullptr) FT_Done_FreeType(library);
  }
  void set_size(float px) {
    if (px == size) return;
    // FreeType takes sizes in 1/64 point, and at 72 dpi a point is one pixel: 12.5 px is passed as
    // 800. A zero width means the same as the height.
    FT_Set_Char_Size(face, 0, static_cast<FT_F26Dot6>(std::lround(px * 64.0f)), 72, 72);
    size = px;
  }
};

TrueType::TrueType(std::unique_ptr<Face> face) : face_(std::move(face)) {}
TrueType::TrueType(TrueType&&) noexcept = default;
TrueType& TrueType::operator=(TrueType&&) noexcept = default;
TrueType::~TrueType() = default;

core::Result<TrueType> TrueType::parse(std::vector<std::uint8_t> bytes) {
  auto face = std::make_unique<Face>();
  // The bytes move into the Face before FreeType sees them, because the memory face keeps pointing
  // at this buffer. The Face itself lives on the heap, so moving a TrueType does not disturb it.
  face->bytes = std::move(bytes);
  if (FT_Init_FreeType(&face->library) != 0) return std::unexpected(core::Error("TrueType : FreeType indisponible"));
  const FT_Error err =
      FT_New_Memory_Face(face->library, face->bytes.data(), static_cast<FT_Long>(face->bytes.size()), 0, &face->face);
  if (err != 0) {
    // Leaves the destructor nothing but the library to release on this path.
    face->face = nullptr;
    return std::unexpected(core::Error::format("TrueType : police illisible (erreur {})", err));
  }
  // Scalable outlines are required because any size may be asked for, and metrics divides by
  // units_per_EM.
  if (!FT_IS_SCALABLE(face->face) || face->face->units_per_EM == 0)
    return std::unexpected(core::Error("TrueType : police non vectorielle"));
  return TrueType(std::move(face));
}

// Returns the unhinted advance in pixels, fractions included. A character that fails to load
// advances by 0, and that result is cached like any other.
float TrueType::advance(char32_t c, float px) const {
  px = clamp_px(px);
  std::uint32_t px_bits = 0;
  std::memcpy(&px_bits, &px, sizeof px);
  // The bits of the size fill the upper half of the key and the code point the lower half, so
  // equal characters at different sizes never collide. Clamping first makes all sizes above 1024
  // share one entry.
  const std::uint64_t key = std::uint64_t{px_bits} << 32 | c;
  if (auto it = face_->advances.find(key); it != face_->advances.end()) return it->second;
  face_->set_size(px);
  float adv = 0.0f;
  if (FT_Load_Char(face_->face, c, FT_LOAD_NO_HINTING) == 0)
    adv = static_cast<float>(face_->face->glyph->linearHoriAdvance) / 65536.0f;
  face_->advances.emplace(key, adv);
  return adv;
}

// Renders one glyph to 8-bit coverage and copies it, because the face's glyph slot is reused by
// the next load. When loading fails or the result is not gray, the bitmap stays empty and the
// caller's loops draw nothing.
TrueType::Bitmap TrueType::bitmap(char32_t c, float px) const {
  face_->set_size(clamp_px(px));
  Bitmap out;
  if (FT_Load_Char(face_->face, c, FT_LOAD_RENDER | FT_LOAD_NO_HINTING) != 0) return out;
  const FT_GlyphSlot g = face_->face->glyph;
  const FT_Bitmap& b = g->bitmap;
  if (b.pixel_mode != FT_PIXEL_MODE_GRAY) return out;
  out.left = g->bitmap_left;
  out.top = g->bitmap_top;
  out.width = b.width;
  out.rows = b.rows;
  out.coverage.resize(std::size_t{b.width} * b.rows);
  for (std::uint32_t r = 0; r < b.rows; ++r) {
    // FreeType's rows are pitch bytes apart, which can be more than the width, so they are copied
    // one by one into a buffer without padding.
    const unsigned char* row = b.buffer + static_cast<std::ptrdiff_t>(r) * b.pitch;
    std::memcpy(out.coverage.data() + std::size_t{r} * b.width, row, b.width);
  }
  return out;
}

// The descender is negative below the baseline, hence ascent - descent for the full height. With
// 2048 units per em at 16 px, an ascender of 1536, a descender of -512 and a height of 2304 give
// 12, -4, a gap of 2 and a line height of 18.
gfx::LineMetrics TrueType::metrics(float px, float* line_gap) const {
  px = clamp_px(px);
  const FT_Face f = face_->face;
  const float unit = px / static_cast<float>(f->units_per_EM);
  const float ascent = static_cast<float>(f->ascender) * unit;
  const float descent = static_cast<float>(f->descender) * unit;
  // A face whose height is smaller than its ascent and descent together gets no gap, so lines
  // never move closer than the glyph extents.
  const float gap = std::max(static_cast<float>(f->height) * unit - (ascent - descent), 0.0f);
  if (line_gap != nullptr) *line_gap = gap;
  return {ascent, descent, std::ceil(ascent - descent + gap)};
}

// ---- loading ----------------------------------------------------------------

std::vector<std::filesystem::path> FontSources::default_system_fonts() {
  return {
      "C:/Windows/Fonts/segoeuib.ttf",
      "C:/Windows/Fonts/segoeui.ttf",
      "C:/Windows/Fonts/arial.ttf",
      "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf",
      "/System/Library/Fonts/Supplemental/Arial.ttf",
      "/system/fonts/Roboto-Regular.ttf",
      "/system/fonts/NotoSans-Regular.ttf",
      "/system/fonts/DroidSans.ttf",
  };
}

FontSources FontSources::of_run(bool readable) {
  FontSources s;
  s.readable = readable;
  if (const auto pack = config::active_language_mod()) s.pack_font = pack->manifest_font;
  if (const char* env = std::getenv("LUMO_FONT")) s.lumo_font = env;
  return s;
}

Font Font::of(std::optional<GameFont> game, TrueType ttf) { return Font(std::move(game), std::move(ttf)); }

namespace {

// No font file is taken beyond this size.
constexpr std::uint64_t kFontFileLimit = 64ull << 20;

// Why a font file could not be read, without the path the message names already.
std::string unreadable(const core::Error& error, const std::filesystem::path& path) {
  std::string text = error.to_string();
  // The prefix is dropped only when the message really starts with it; any other message is kept
  // whole.
  const std::string prefix = path.string() + " : ";
  if (text.starts_with(prefix)) text.erase(0, prefix.size());
  return text;
}

}  // namespace

core::Result<Font> Font::load(const Assets& assets, const FontSources& sources) {
  if (sources.pack_font) {
    const std::filesystem::path& path = *sources.pack_font;
    auto bytes = core::read_file(path, kFontFileLimit);
    std::string error;
    if (!bytes) {
      error = unreadable(bytes.error(), path);
    } else if (auto ttf = TrueType::parse(std::move(*bytes))) {
      // The pack's font stands alone: no game font is put in front of it, so the game sheet is not
      // even read.
      return Font(std::nullopt, std::move(*ttf));
    } else {
      error = ttf.error().to_string();
    }
    std::fputs(fmt::format("police de la langue {} : {}\n", path.string(), error).c_str(), stderr);
  }
  std::optional<GameFont> game;
  // An unset lumo_font compares unequal to "system", so the game font is tried by default.
  if (!sources.readable && sources.lumo_font != "system") {
    auto fd = assets.read("data/pack_crv/fd_me.bin");
    auto fi = assets.read("data/pack_crv/fi_me.bin");
    // Both files are needed, since one holds the pixels and the other says where each glyph lies.
    // If either read fails, loading goes on with the system font alone.
    if (fd && fi) {
      game = GameFont::parse(*fd, *fi);
      if (!game) {
        // Said only when a player's file gives them; the game's own stay silent.
        assets.report_damaged("data/pack_crv/fd_me.bin", "police du jeu illisible");
        assets.report_damaged("data/pack_crv/fi_me.bin", "police du jeu illisible");
      }
    }
  }
  for (const auto& path : sources.system_fonts) {
    auto bytes = core::read_file(path, kFontFileLimit);
    // A path that cannot be read just passes the turn to the next one, which is how one list
    // serves several platforms.
    if (!bytes) continue;
    LUMO_TRY_ASSIGN(auto ttf, TrueType::parse(std::move(*bytes)));
    return Font(std::move(game), std::move(ttf));
  }
  return std::unexpected(core::Error("aucune police système trouvée"));
}

// ---- measuring and drawing ---------------------------------------------------

float Font::width(std::string_view line, float px) const {
  if (game_) {
    std::uint64_t sum = 0;
    for (char32_t c : code_points(line)) {
      const Glyph* g = c == U' ' ? nullptr : game_->find(c);
      sum += g != nullptr ? g->width + 1 : game_->space;
    }
    return static_cast<float>(sum * game_->scale(px));
  }
  float sum = 0.0f;
  for (char32_t c : code_points(line)) sum += ttf_.advance(c, px);
  return sum;
}

namespace {

// The code points of a text one by one with the byte where each ends, read
// as core::code_points reads them (a byte that starts no well-formed
// sequence is one U+FFFD), until `each` answers false.
template <typename Each>
void each_code_point(std::string_view text, Each&& each) {
  const auto bytes = std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
  std::size_t i = 0;
  while (i < bytes.size()) {
    // Defaults for a malformed byte: one replacement character, one byte consumed. The length is
    // never 0 here, so the loop moves on.
    char32_t c = U'\uFFFD';
    std::size_t length = 1;
    if (bytes[i] < 0x80) {
      c = bytes[i];
    } else if (const auto seq = core::utf8_sequence_at(bytes.subspan(i))) {
      c = seq->code_point;
      length = seq->length;
    }
    // Advanced before the call, so that `each` gets the offset just past the character: "é!"
    // reports 2, then 3.
    i += length;
    if (!each(c, i)) return;
  }
}

}  // namespace

// Calls `each` first with offset 0 and the tail alone, then after every code point of the line,
// until it answers false. This tries all cut points in one pass instead of measuring each prefix
// from its start.
void Font::prefix_widths(std::string_view line, std::string_view tail, float px,
                         const std::function<bool(std::size_t, float)>& each) const {
  // The sums run in the order `width` adds, so that every width is the one
  // it would give for that prefix and tail.
  if (game_) {
    const auto advance = [&](char32_t c) -> std::uint64_t {
      const Glyph* g = c == U' ' ? nullptr : game_->find(c);
      return g != nullptr ? g->width + 1 : game_->space;
    };
    std::uint64_t tail_sum = 0;
    each_code_point(tail, [&](char32_t c, std::size_t) {
      tail_sum += advance(c);
      return true;
    });
    const std::uint64_t e = game_->scale(px);
    std::uint64_t sum = 0;
    if (!each(0, static_cast<float>(tail_sum * e))) return;
    each_code_point(line, [&](char32_t c, std::size_t end) {
      sum += advance(c);
      return each(end, static_cast<float>((sum + tail_sum) * e));
    });
    return;
  }
  // Float addition depends on its order, so a presummed tail could differ from `width` in the last
  // bits. The tail's advances are kept apart and added one by one after each prefix.
  std::vector<float> tail_advances;
  each_code_point(tail, [&](char32_t c, std::size_t) {
    tail_advances.push_back(ttf_.advance(c, px));
    return true;
  });
  const auto with_tail = [&](float sum) {
    for (const float a : tail_advances) sum += a;
    return sum;
  };
  float sum = 0.0f;
  if (!each(0, with_tail(sum))) return;
  each_code_point(line, [&](char32_t c, std::size_t end) {
    sum += ttf_.advance(c, px);
    return each(end, with_tail(sum));
  });
}

std::vector<std::string> Font::wrap(std::string_view text, float px, float max_width) const {
  return text::wrap(text, max_width, [&](std::string_view line) { return width(line, px); });
}

// The game font has no descent: its whole height counts as ascent, plus two sheet rows between
// lines. A height of 16 at scale 2 gives 32, 0 and 36.
gfx::LineMetrics Font::line_metrics(float px) const {
  if (game_) {
    const auto e = static_cast<float>(game_->scale(px));
    return {e * static_cast<float>(game_->height), 0.0f, e * static_cast<float>(game_->height + 2)};
  }
  return ttf_.metrics(px);
}

gfx::Image Font::render(std::string_view text, float px, gfx::Rgb color) const {
  if (game_) return render_game(text, px, color);
  return render_truetype(text, px, color);
}

gfx::Image Font::render_game(std::string_view text, float px, gfx::Rgb color) const {
  const GameFont& g = *game_;
  const std::uint32_t e = g.scale(px);
  // The same line height as line_metrics reports for the game font.
  const std::uint64_t v = std::uint64_t{e} * (g.height + 2);
  std::vector<std::u32string> lines;
  for (std::string_view l : text_lines(text)) lines.push_back(code_points(l));
  const auto advance = [&](char32_t c) -> std::uint64_t {
    const Glyph* gl = c == U' ' ? nullptr : g.find(c);
    return gl != nullptr ? gl->width + 1 : g.space;
  };
  std::uint64_t widest = 0;
  for (const auto& l : lines) {
    std::uint64_t w = 0;
    for (char32_t c : l) w += advance(c);
    widest = std::max(widest, w);
  }
  // The added column holds the shadow, which is shifted by e. At scale 2 and height 16, two lines
  // with a widest sum of 14 make an image 31 wide and 2 + 2 × 36 = 74 high.
  const std::uint64_t width = lines.empty() ? 2ull * e + 1 : (widest + 1) * e + 1;
  gfx::Image img = blank(width, e + lines.size() * v);
  const std::array<std::uint8_t, 4> shadow{0, 0, 0, 255};
  const std::array<std::uint8_t, 4> ink{color[0], color[1], color[2], 255};
  // Every line's shadow goes down before any text, so no shadow covers a letter.
  for (const int pass : {0, 1}) {
    const std::int64_t shift = pass == 0 ? e : 0;
    for (std::size_t li = 0; li < lines.size(); ++li) {
      std::int64_t pen = 0;
      const auto top = static_cast<std::int64_t>(li * v);
      // Lines only go further down from here, so the rest of the pass would fall outside the
      // image.
      if (top >= static_cast<std::int64_t>(kMaxSide)) break;
      for (char32_t c : lines[li]) {
        const Glyph* gl = c == U' ' ? nullptr : g.find(c);
        // Spares the bit tests for glyphs beyond the widest possible image; fill does the exact
        // clipping.
        if (gl != nullptr && pen < static_cast<std::int64_t>(kMaxSide)) {
          for (std::uint32_t r = 0; r < g.height; ++r)
            for (std::uint32_t i = 0; i < gl->width; ++i)
              if (g.bit(gl->x + i, r))
                fill(img, pen + static_cast<std::int64_t>(i * e) + shift,
                     top + static_cast<std::int64_t>(r * e) + shift, e, pass == 0 ? shadow : ink);
        }
        pen += static_cast<std::int64_t>(advance(c) * e);
      }
    }
  }
  return img;
}

gfx::Image Font::render_truetype(std::string_view text, float px, gfx::Rgb color) const {
  // Clamped here as well because the shadow offset below is computed from px directly.
  px = clamp_px(px);
  float gap = 0.0f;
  const gfx::LineMetrics m = ttf_.metrics(px, &gap);
  const auto baseline = static_cast<std::int64_t>(std::ceil(m.ascent));
  const auto line_height = static_cast<std::int64_t>(m.line_height);
  std::vector<std::u32string> lines;
  for (std::string_view l : text_lines(text)) lines.push_back(code_points(l));
  std::uint64_t widest = 0;
  for (const auto& l : lines) {
    float w = 0.0f;
    for (char32_t c : l) w += ttf_.advance(c, px);
    widest = std::max(widest, core::saturating_cast<std::uint64_t>(std::ceil(w)));
  }
  gfx::Image img = blank(lines.empty() ? 4 : widest + 3, lines.size() * static_cast<std::uint64_t>(line_height) + 3);
  // The shadow grows with the text and is at least one pixel: 16 px gives 1, 40 px gives 2.5,
  // rounded to 3.
  const auto s = static_cast<std::int64_t>(std::lround(std::max(px / 16.0f, 1.0f)));
  for (const int pass : {0, 1}) {
    const std::int64_t offset = pass == 0 ? s : 0;
    const gfx::Rgb ink = pass == 0 ? gfx::Rgb{0, 0, 0} : color;
    for (std::size_t li = 0; li < lines.size(); ++li) {
      float pen = 0.0f;
      for (char32_t c : lines[li]) {
        const TrueType::Bitmap b = ttf_.bitmap(c, px);
        // The pen stays fractional and is rounded only to place a glyph, so rounding errors do not
        // add up along the line.
        const std::int64_t x0 = std::lround(pen + static_cast<float>(b.left)) + offset;
        // b.top counts upwards from the baseline, hence the subtraction. With a baseline of 12 and
        // a line height of 18, a glyph of top 10 on the second line starts at row 18 + 12 - 10 =
        // 20 in the letter pass.
        const std::int64_t y0 = static_cast<std::int64_t>(li) * line_height + baseline + offset - b.top;
        for (std::uint32_t r = 0; r < b.rows; ++r) {
          const std::int64_t y = y0 + r;
          if (y < 0 || y >= static_cast<std::int64_t>(img.height)) continue;
          for (std::uint32_t col = 0; col < b.width; ++col) {
            const std::int64_t x = x0 + col;
            if (x < 0 || x >= static_cast<std::int64_t>(img.width)) continue;
            const std::uint32_t cov = b.coverage[std::size_t{r} * b.width + col];
            std::uint8_t* p =
                img.rgba.data() + (static_cast<std::size_t>(y) * img.width + static_cast<std::size_t>(x)) * 4;
            // Where shadows of neighbouring glyphs overlap, the stronger coverage stays instead of
            // being added or replaced by a weaker one.
            if (pass == 0 && cov <= p[3]) continue;
            for (int k = 0; k < 3; ++k)
              p[k] = static_cast<std::uint8_t>((p[k] * (255 - cov) + cov * ink[static_cast<std::size_t>(k)]) / 255);
            // Alpha takes the larger value, so the soft edge of a letter does not thin the shadow
            // beneath it.
            p[3] = static_cast<std::uint8_t>(std::max<std::uint32_t>(p[3], cov));
          }
        }
        pen += ttf_.advance(c, px);
      }
    }
  }
  return img;
}

}  // namespace lumo::text
