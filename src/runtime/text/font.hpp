// The font of the game's texts: a TrueType font through FreeType (DejaVu on
// Linux), always there, with the cartridge's own 1-bit glyph sheet in front of
// it when that is there and wanted. It measures, wraps and draws texts into
// RGBA images with a drop shadow.
//
// Game font files (little-endian):
//   fd_me.bin  4 u16 sheet width (bits a row)   6 u16 height (rows)
//              12 u32 offset of the sheet bits, which run to the end of the file
//   fi_me.bin  4 u32 entry count                16 u32 offset of the entry table
//   entry i at table + 8 × i:  0 u32 offset of its NUL-terminated game-text name,
//              4 u8 width, 6 u16 sheet column
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "core/error.hpp"
#include "runtime/gfx/font.hpp"

namespace lumo {
class Assets;
}

namespace lumo::text {

struct Glyph {
  std::uint32_t x = 0;  // first sheet column
  std::uint32_t width = 0;
};

// The cartridge's bitmap font.
struct GameFont {
  std::vector<std::uint8_t> bits;  // pixel (x, y) is bit y × sheet_width + x, most significant first
  std::unordered_map<char32_t, Glyph> glyphs;
  std::uint32_t height = 0;
  std::uint32_t sheet_width = 0;
  std::uint32_t space = 4;  // advance of a space and of a character without a glyph

  // The font of the two files, or none when either is short, an entry lies
  // outside its file, or the height is 0 (all or nothing).
  static std::optional<GameFont> parse(std::span<const std::uint8_t> fd, std::span<const std::uint8_t> fi);

  // The glyph of a character, with the fallbacks of quotes, ellipsis and arrow.
  const Glyph* find(char32_t c) const;
  bool bit(std::uint32_t x, std::uint32_t y) const;
  // The integer scale at pixel size px: max(round(px × 1.15 / height), 1).
  std::uint32_t scale(float px) const;
};

// A TrueType face at the sizes it is asked for.
class TrueType {
 public:
  static core::Result<TrueType> parse(std::vector<std::uint8_t> bytes);
  TrueType(TrueType&&) noexcept;
  TrueType& operator=(TrueType&&) noexcept;
  ~TrueType();

  struct Bitmap {
    int left = 0;  // from the pen to the first column
    int top = 0;   // from the baseline up to the first row
    std::uint32_t width = 0;
    std::uint32_t rows = 0;
    std::vector<std::uint8_t> coverage;  // rows × width
  };

  float advance(char32_t c, float px) const;
  Bitmap bitmap(char32_t c, float px) const;
  gfx::LineMetrics metrics(float px, float* line_gap = nullptr) const;

 private:
  struct Face;
  explicit TrueType(std::unique_ptr<Face> face);
  std::unique_ptr<Face> face_;
};

// Where a font comes from.
struct FontSources {
  bool readable = false;                           // the settings ask for the readable font: no game font
  std::optional<std::string> lumo_font;            // LUMO_FONT; "system" skips the game font
  std::optional<std::filesystem::path> pack_font;  // the font the active translation pack names
  std::vector<std::filesystem::path> system_fonts = default_system_fonts();

  // The system fonts tried in turn: Windows', Linux's DejaVu, macOS's, Android's.
  static std::vector<std::filesystem::path> default_system_fonts();
  // The sources of this run: the settings' choice, the font the active
  // translation pack's manifest names (whether its file is there or not) and
  // LUMO_FONT from the environment.
  static FontSources of_run(bool readable);
};

// The pixel size actually used: NaN, below 1 or above 1024 are brought back
// into 1..1024, so that every size gives a finite scale and bounded images.
float clamp_px(float px);

class Font final : public gfx::Font {
 public:
  // Loads as the game does: the translation pack's font alone when it reads
  // and parses (else "police de la langue {} : {}" on the error output, and
  // on); the game font unless readable or LUMO_FONT=system; and the first
  // system font that can be read, whose parse error ends loading. None that
  // can be read is "aucune police système trouvée".
  static core::Result<Font> load(const Assets& assets, const FontSources& sources);
  static Font of(std::optional<GameFont> game, TrueType ttf);

  float width(std::string_view line, float px) const override;
  void prefix_widths(std::string_view line, std::string_view tail, float px,
                     const std::function<bool(std::size_t, float)>& each) const override;
  gfx::Image render(std::string_view text, float px, gfx::Rgb color) const override;
  std::vector<std::string> wrap(std::string_view text, float px, float max_width) const override;
  gfx::LineMetrics line_metrics(float px) const override;
  bool is_bitmap() const override { return game_.has_value(); }

 private:
  Font(std::optional<GameFont> game, TrueType ttf) : game_(std::move(game)), ttf_(std::move(ttf)) {}
  gfx::Image render_game(std::string_view text, float px, gfx::Rgb color) const;
  gfx::Image render_truetype(std::string_view text, float px, gfx::Rgb color) const;

  std::optional<GameFont> game_;
  TrueType ttf_;
};

}  // namespace lumo::text
