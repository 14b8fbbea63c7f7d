#include "runtime/text/font.hpp"

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string_view>
#include <system_error>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "config/game_folder.hpp"
#include "core/file.hpp"
#include "core/utf8.hpp"
#include "formats/cfgbin.hpp"
#include "formats/text.hpp"
#include "runtime/assets.hpp"
#include "runtime/gfx/textures.hpp"
#include "runtime/text/layout.hpp"
#include "support/asset_tree.hpp"
#include "support/fake_gpu.hpp"
#include "support/game_font_writer.hpp"
#include "support/sample_assets.hpp"
#include "support/temp_dir.hpp"

namespace lumo::text {
namespace {

constexpr const char* kDejaVu = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";

// A 2-row sheet: "A" is 2 columns wide and full; "!" one column, top row only.
test::GameFontWriter sample_font() {
  test::GameFontWriter w(8, 2);
  w.glyph("A", 0, 2).glyph("<!>", 2, 1).glyph("\"", 3, 1).glyph("A", 4, 3).glyph("<'e>", 5, 2).glyph("ab", 6, 1);
  w.set(0, 0).set(1, 0).set(0, 1).set(1, 1).set(2, 0).set(3, 0);
  return w;
}

// The system's DejaVu face, which every font carries beside the game's.
TrueType dejavu() {
  auto bytes = core::read_file(kDejaVu);
  EXPECT_TRUE(bytes) << bytes.error().to_string();
  auto ttf = TrueType::parse(bytes.value_or(std::vector<std::uint8_t>{}));
  EXPECT_TRUE(ttf) << ttf.error().to_string();
  return std::move(ttf).value();
}

GameFont parse(const test::GameFontWriter& w) {
  auto font = GameFont::parse(w.fd(), w.fi());
  EXPECT_TRUE(font.has_value());
  return font.value_or(GameFont{});
}

std::array<std::uint8_t, 4> pixel(const gfx::Image& img, std::uint32_t x, std::uint32_t y) {
  const std::size_t i = (std::size_t{y} * img.width + x) * 4;
  return {img.rgba[i], img.rgba[i + 1], img.rgba[i + 2], img.rgba[i + 3]};
}

TEST(GameFont, ReadsEntriesAndFallbacks) {
  const GameFont f = parse(sample_font());
  EXPECT_EQ(f.height, 2u);
  ASSERT_NE(f.find(U'A'), nullptr);
  EXPECT_EQ(f.find(U'A')->x, 0u);  // the first entry of a character wins
  ASSERT_NE(f.find(U'!'), nullptr);
  EXPECT_EQ(f.find(U'!')->x, 2u);
  EXPECT_EQ(f.find(U'«'), f.find(U'"'));
  EXPECT_EQ(f.find(U'z'), nullptr);
  ASSERT_NE(f.find(U'é'), nullptr);  // a game-text tag names the accented letter
  EXPECT_EQ(f.find(U'é')->x, 5u);
  EXPECT_EQ(f.glyphs.size(), 4u);  // "ab" names no single character
  EXPECT_TRUE(f.bit(2, 0));
  EXPECT_FALSE(f.bit(2, 1));
  // The rows run on: a column past the sheet's width is the next row's.
  for (std::uint32_t x = 0; x < f.sheet_width; ++x) EXPECT_EQ(f.bit(f.sheet_width + x, 0), f.bit(x, 1)) << x;
  EXPECT_FALSE(f.bit(0, 1u << 20));  // past the end of the bits
}

TEST(GameFont, BadFilesGiveNoFontAtAll) {
  const auto w = sample_font();
  std::vector<std::uint8_t> fi = w.fi();
  fi[20 + 8] = 0xFF;  // second entry's name far outside the file
  fi[20 + 9] = 0xFF;
  EXPECT_FALSE(GameFont::parse(w.fd(), fi));
  std::vector<std::uint8_t> count = w.fi();
  count[4] = 0xFF;  // more entries than the table holds
  count[7] = 0x7F;
  EXPECT_FALSE(GameFont::parse(w.fd(), count));
  std::vector<std::uint8_t> flat = w.fd();
  flat[6] = 0;  // height 0
  EXPECT_FALSE(GameFont::parse(flat, w.fi()));
  std::vector<std::uint8_t> past = w.fd();
  past[12] = 0xFF;  // sheet data beyond the file
  EXPECT_FALSE(GameFont::parse(past, w.fi()));
  const auto fd = w.fd();
  EXPECT_FALSE(GameFont::parse(std::span(fd).first(15), w.fi()));
  const auto fi_ok = w.fi();
  EXPECT_FALSE(GameFont::parse(fd, std::span(fi_ok).first(19)));
}

TEST(GameFont, WidthScaleAndRender) {
  const Font font = Font::of(parse(sample_font()), dejavu());
  EXPECT_TRUE(font.is_bitmap());
  // px 3.5: E = round(3.5 × 1.15 / 2) = 2. "A" advances 3, a space and "z" 4 each.
  EXPECT_EQ(font.width("A z", 3.5f), 2.0f * (3 + 4 + 4));
  EXPECT_EQ(font.width("A", std::nanf("")), 3.0f);  // NaN is size 1: E = 1

  const gfx::Image img = font.render("A!", 3.5f, {200, 100, 50});
  // Width (3 + 2 + 1) × 2 + 1; height E + one line of E × 4.
  EXPECT_EQ(img.width, 13u);
  EXPECT_EQ(img.height, 10u);
  EXPECT_EQ(pixel(img, 0, 0), (std::array<std::uint8_t, 4>{200, 100, 50, 255}));
  EXPECT_EQ(pixel(img, 4, 4), (std::array<std::uint8_t, 4>{0, 0, 0, 255}));       // shadow, E right and down
  EXPECT_EQ(pixel(img, 6, 0), (std::array<std::uint8_t, 4>{200, 100, 50, 255}));  // "!" top row
  EXPECT_EQ(pixel(img, 8, 2), (std::array<std::uint8_t, 4>{0, 0, 0, 255}));       // its shadow
  EXPECT_EQ(pixel(img, 6, 2)[3], 0);

  const gfx::Image empty = font.render("", 3.5f, {255, 255, 255});
  EXPECT_EQ(empty.width, 5u);
  EXPECT_EQ(empty.height, 2u);
  // A huge size stays bounded.
  const gfx::Image huge = font.render("AAAA", 1e30f, {255, 255, 255});
  EXPECT_LE(huge.width, 8192u);
}

TEST(TrueTypeFont, DejaVuLineWithAccentsIsMeasuredAndDrawn) {
  const Font font = Font::of(std::nullopt, dejavu());
  EXPECT_FALSE(font.is_bitmap());
  const float w = font.width("Été à l'île", 16.0f);
  EXPECT_GT(w, 50.0f);
  EXPECT_LT(w, 150.0f);
  EXPECT_FLOAT_EQ(font.width("ab", 16.0f), font.width("a", 16.0f) + font.width("b", 16.0f));
  const gfx::LineMetrics m = font.line_metrics(16.0f);
  EXPECT_GT(m.ascent, 0.0f);
  EXPECT_LT(m.descent, 0.0f);

  const gfx::Image img = font.render("Été à l'île\nœuf", 16.0f, {255, 255, 255});
  EXPECT_EQ(img.height, 2 * static_cast<std::uint32_t>(m.line_height) + 3);
  EXPECT_GE(img.width, static_cast<std::uint32_t>(w) + 3);
  std::size_t white = 0;
  std::size_t black = 0;
  for (std::size_t i = 0; i < img.rgba.size(); i += 4) {
    if (img.rgba[i + 3] == 255 && img.rgba[i] == 255) ++white;
    if (img.rgba[i + 3] > 128 && img.rgba[i] == 0) ++black;
  }
  EXPECT_GT(white, 20u);
  EXPECT_GT(black, 5u);  // the drop shadow shows below and right of the letters
  const gfx::Image empty = font.render("", 16.0f, {255, 255, 255});
  EXPECT_EQ(empty.width, 4u);
  EXPECT_EQ(empty.height, 3u);
  EXPECT_EQ(font.wrap("Été à l'île", 16.0f, 1.0f).size(), 3u);
}

// The prefixes' widths are those `width` gives each prefix with the tail, to
// the last bit: fitting a text by them draws what measuring each prefix drew.
TEST(Fonts, PrefixWidthsAreTheWidthsOfThePrefixes) {
  const Font fonts[] = {Font::of(std::nullopt, dejavu()), Font::of(parse(sample_font()), dejavu())};
  const std::string_view lines[] = {"", "A z!", "Été à l'île",
                                    "a\x80\xe2\x82"
                                    "b\xff"
                                    "é",
                                    "\xe2"};
  for (const Font& font : fonts) {
    for (const std::string_view line : lines) {
      for (const std::string_view tail : {std::string_view(), std::string_view("…")}) {
        std::vector<std::size_t> ends;
        font.prefix_widths(line, tail, 13.7f, [&](std::size_t end, float width) {
          EXPECT_EQ(width, font.width(std::string(line.substr(0, end)) + std::string(tail), 13.7f))
              << line << " to " << end;
          ends.push_back(end);
          return true;
        });
        ASSERT_EQ(ends.size(), core::code_point_count(line) + 1) << line;
        EXPECT_EQ(ends.front(), 0u);
        EXPECT_EQ(ends.back(), line.size());
      }
    }
    // The walk stops when told to.
    std::size_t asked = 0;
    font.prefix_widths("abcdef", {}, 13.7f, [&](std::size_t, float) { return ++asked < 3; });
    EXPECT_EQ(asked, 3u);
  }
}

TEST(FontTextures, TextTexturesAreSampledPerKindOfFont) {
  const Font scalable = Font::of(std::nullopt, dejavu());
  const Font bitmap = Font::of(parse(sample_font()), dejavu());
  testing::FakeGpu gpu;
  gfx::Textures textures;
  const gfx::TexId a = textures.text(gpu, scalable, "Été", 16, {255, 255, 255});
  const gfx::TexId b = textures.text(gpu, bitmap, "AA", 16, {255, 255, 255});
  const auto& ta = gpu.texture(textures.get(a).handle);
  const auto& tb = gpu.texture(textures.get(b).handle);
  EXPECT_EQ(ta.sampler, gfx::Sampler::linear());
  EXPECT_EQ(tb.sampler, gfx::Sampler::nearest());
  const gfx::Image drawn = scalable.render("Été", 16, {255, 255, 255});
  EXPECT_EQ(ta.width, drawn.width);
  EXPECT_EQ(ta.rgba, drawn.rgba);
}

class FontLoad : public ::testing::Test {
 protected:
  Assets open(bool with_game_font) {
    std::map<std::string, std::vector<std::uint8_t>> files{{"data/x.bin", {1}}};
    if (with_game_font) {
      files["data/pack_crv/fd_me.bin"] = sample_font().fd();
      files["data/pack_crv/fi_me.bin"] = sample_font().fi();
    }
    const auto root = dir / ("assets" + std::to_string(opened++));
    test::write_assets(root, test::AssetMode::Folder, files);
    auto a = Assets::open_root(root, dir / "mods");
    EXPECT_TRUE(a);
    return std::move(a).value();
  }
  test::TempDir dir;
  int opened = 0;
};

TEST(FontSources, OfTheRunReadLumoFontAndTheActivePacksFont) {
  config::test::GameFolder game;
  game.pack("pt", R"({"name": "Português", "base": "en", "font": "DejaVuSans.ttf"})");
  game.write("mods/lang/pt/DejaVuSans.ttf", "any bytes");
  setenv("LUMO_FONT", "system", 1);
  EXPECT_FALSE(FontSources::of_run(true).pack_font) << "no pack active";
  ASSERT_TRUE(config::set_language_mod("pt"));
  const FontSources s = FontSources::of_run(true);
  unsetenv("LUMO_FONT");
  EXPECT_EQ(s.lumo_font, "system");
  EXPECT_TRUE(s.readable);
  EXPECT_EQ(s.pack_font, std::filesystem::path("mods/lang/pt/DejaVuSans.ttf"));
  EXPECT_FALSE(FontSources::of_run(false).lumo_font);
  // A font the manifest names but the pack lacks is still given, for loading to say so.
  game.pack("gone", R"({"name": "Perdu", "base": "fr", "font": "none.ttf"})");
  ASSERT_TRUE(config::set_language_mod("gone"));
  EXPECT_EQ(FontSources::of_run(false).pack_font, std::filesystem::path("mods/lang/gone/none.ttf"));
  config::set_language_mod(std::nullopt);
}

TEST_F(FontLoad, GameFontUnlessReadableOrSystem) {
  const Assets assets = open(true);
  FontSources s;
  s.system_fonts = {dir / "none.ttf", kDejaVu};
  auto game = Font::load(assets, s);
  ASSERT_TRUE(game) << game.error().to_string();
  EXPECT_TRUE(game->is_bitmap());
  s.lumo_font = "System";  // only the exact word counts
  EXPECT_TRUE(Font::load(assets, s)->is_bitmap());
  s.lumo_font = "system";
  EXPECT_FALSE(Font::load(assets, s)->is_bitmap());
  s.lumo_font.reset();
  s.readable = true;
  EXPECT_FALSE(Font::load(assets, s)->is_bitmap());
}

// The system fonts are tried in turn: one that cannot be read is passed
// over, the first one read that does not parse ends loading with its parse
// error, none read is an error of its own; the game's font changes none of it.
TEST_F(FontLoad, SystemFontsInTurnAndTheirErrors) {
  ASSERT_TRUE(core::write_file(dir / "broken.ttf", std::string_view("pas une police")));
  std::filesystem::create_directories(dir / "folder.ttf");
  const std::string_view junk = "pas une police";
  const std::string parse_error = TrueType::parse({junk.begin(), junk.end()}).error().to_string();
  const auto missing = dir / "none.ttf";
  const auto broken = dir / "broken.ttf";
  const auto folder = dir / "folder.ttf";
  struct Case {
    std::vector<std::filesystem::path> list;
    std::string error;  // empty: DejaVu is loaded
  };
  const Case cases[] = {
      {{missing, folder, kDejaVu}, ""},
      {{missing, broken, kDejaVu}, parse_error},
      {{kDejaVu, broken}, ""},
      {{missing, folder}, "aucune police système trouvée"},
      {{}, "aucune police système trouvée"},
  };
  for (const bool with_game_font : {false, true}) {
    const Assets assets = open(with_game_font);
    for (const Case& c : cases) {
      FontSources s;
      s.system_fonts = c.list;
      auto font = Font::load(assets, s);
      SCOPED_TRACE(::testing::Message() << c.list.size() << " fonts, game font " << with_game_font);
      if (c.error.empty()) {
        ASSERT_TRUE(font) << font.error().to_string();
        EXPECT_EQ(font->is_bitmap(), with_game_font);
        EXPECT_GT(font->width("a", 16.0f), 0.0f);
      } else {
        ASSERT_FALSE(font);
        EXPECT_EQ(font.error().to_string(), c.error);
      }
    }
  }
  EXPECT_TRUE(parse_error.starts_with("TrueType : police illisible")) << parse_error;
}

// A translation pack's font that cannot be read or parsed is said on the
// error output, and loading goes on as without it; one that parses is the
// font alone.
TEST_F(FontLoad, APacksFontIsTakenOrSaidAndPassedOver) {
  ASSERT_TRUE(core::write_file(dir / "broken.ttf", std::string_view("pas une police")));
  std::filesystem::create_directories(dir / "folder.ttf");
  const std::string_view junk = "pas une police";
  const std::string parse_error = TrueType::parse({junk.begin(), junk.end()}).error().to_string();
  const auto said = [&](const std::filesystem::path& file, std::string_view why) {
    return fmt::format("police de la langue {} : {}\n", file.string(), why);
  };
  struct Case {
    std::filesystem::path pack;
    std::vector<std::filesystem::path> system;
    std::string stderr_text;
    std::string error;  // empty: loaded, with the game font unless the pack's is taken
  };
  const Case cases[] = {
      {kDejaVu, {}, "", ""},
      {dir / "none.ttf", {kDejaVu}, said(dir / "none.ttf", "fichier ou dossier introuvable"), ""},
      {dir / "folder.ttf", {kDejaVu}, said(dir / "folder.ttf", "pas un fichier ordinaire"), ""},
      {dir / "broken.ttf", {kDejaVu}, said(dir / "broken.ttf", parse_error), ""},
      {dir / "none.ttf", {}, said(dir / "none.ttf", "fichier ou dossier introuvable"), "aucune police système trouvée"},
  };
  const Assets assets = open(true);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pack.string());
    FontSources s;
    s.pack_font = c.pack;
    s.system_fonts = c.system;
    ::testing::internal::CaptureStderr();
    auto font = Font::load(assets, s);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), c.stderr_text);
    if (!c.error.empty()) {
      ASSERT_FALSE(font);
      EXPECT_EQ(font.error().to_string(), c.error);
      continue;
    }
    ASSERT_TRUE(font) << font.error().to_string();
    EXPECT_EQ(font->is_bitmap(), c.pack != kDejaVu) << "the pack's font alone, or the normal choice";
  }
}

// The texts of every nat and cfgbin table of an asset folder, decoded.
std::vector<std::string> all_texts(const std::filesystem::path& root) {
  std::vector<std::string> out;
  for (const auto& e : std::filesystem::recursive_directory_iterator(root)) {
    if (!e.is_regular_file()) continue;
    const auto bytes = core::read_file(e.path());
    if (!bytes) continue;
    const std::string ext = e.path().extension().string();
    if (ext == ".nat") {
      const auto nat = formats::nat::parse(*bytes);
      if (!nat) continue;
      std::size_t start = 0;
      for (std::size_t i = 0; i < nat->texts.size(); ++i) {
        if (nat->texts[i] != 0) continue;
        out.push_back(formats::text::decode(std::span(nat->texts).subspan(start, i - start)));
        start = i + 1;
      }
    } else if (ext == ".bin") {
      const auto table = formats::CfgBin::parse(*bytes);
      if (!table) continue;
      for (const auto& entry : table->entries)
        for (const auto& v : entry.values)
          if (const auto* str = std::get_if<formats::cfgbin::Str>(&v); str != nullptr && str->bytes)
            out.push_back(formats::text::decode(*str->bytes));
    }
  }
  return out;
}

// The sample's bitmap font has a glyph for every character that the sample's
// texts and the game's lines show, accented ones included, and its letters
// have their own widths.
TEST(SampleCartridge, CarriesAGameFontForEveryCharacterOfItsTexts) {
  test::TempDir dir;
  const auto assets = test::extract_sample(dir.path());
  ASSERT_TRUE(assets) << assets.error().to_string();
  const auto fd = assets->read("data/pack_crv/fd_me.bin");
  const auto fi = assets->read("data/pack_crv/fi_me.bin");
  ASSERT_TRUE(fd && fi);
  const auto game = GameFont::parse(*fd, *fi);
  ASSERT_TRUE(game);
  std::set<char32_t> missing;
  std::size_t texts = 0;
  for (const std::string& t : all_texts(dir / "out" / "assets")) {
    ++texts;
    for (const char32_t c : core::code_points(clean(t)))
      if (c > U' ' && game->find(c) == nullptr) missing.insert(c);
  }
  EXPECT_GT(texts, 500u);
  std::string shown;
  for (const char32_t c : missing) core::append_utf8(shown, c);
  EXPECT_TRUE(missing.empty()) << "no glyph for: " << shown;
  // The signs the game's own lines add to its texts, too: the "×" of a
  // shop's item rows ("herbe ×1  4 G").
  for (const char32_t c : std::u32string_view(U"éÉàçœ…!?<>×"))
    EXPECT_NE(game->find(c), nullptr) << static_cast<std::uint32_t>(c);
  EXPECT_NE(game->find(U'i')->width, game->find(U'M')->width);

  FontSources s;
  s.system_fonts = {kDejaVu};
  auto font = Font::load(*assets, s);
  ASSERT_TRUE(font) << font.error().to_string();
  EXPECT_TRUE(font->is_bitmap());
}

}  // namespace
}  // namespace lumo::text
