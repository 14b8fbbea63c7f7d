/*
 * Checks how the language marker in asset paths becomes a language code, and which file a read
 * then yields. The first test works on plain strings, the second derives the code from the
 * language setting, and the third joins both over a packed asset tree with a language pack on top.
 */
#include "runtime/translation.hpp"

#include <gtest/gtest.h>

#include "config/game_folder.hpp"
#include "runtime/assets.hpp"
#include "support/asset_tree.hpp"

namespace lumo {
namespace {

using config::test::GameFolder;

TEST(Translation, ReplaceLgReplacesEveryCompleteMarker) {
  struct Case {
    const char* path;
    const char* code;
    const char* out;
  };
  // Matching is exact and case-sensitive, and inserted text is not scanned again: a code equal to
  // the marker goes in once and stays. An incomplete opening in front of a full marker is kept.
  const Case cases[] = {
      {"a<LG>b<LG>", "fr", "afrbfr"},
      {"data/map/m.gp2/m_<LG>.bin", "de", "data/map/m.gp2/m_de.bin"},
      {"<LG<LG>>", "it", "<LGit>"},
      {"<LG", "fr", "<LG"},
      {"<lg>", "fr", "<lg>"},
      {"<LG>", "<LG>", "<LG>"},
      {"", "fr", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(replace_lg(c.path, c.code), c.out) << c.path;
}

TEST(Translation, LanguageCodeFollowsTheLanguageOrItsPack) {
  struct Case {
    const char* lumo_lang;
    const char* code;
  };
  const Case cases[] = {{"de", "de"}, {"es", "es"}, {"it_IT.UTF-8", "it"}, {"p", "fr"}, {"none", "en"}};
  for (const Case& c : cases) {
    GameFolder game;
    game.pack("p", R"({"name": "P", "base": "fr"})");
    GameFolder::lumo_lang(c.lumo_lang);
    EXPECT_EQ(language_code(), c.code) << c.lumo_lang;
  }
}

TEST(Translation, ReadOriginalNeverTranslates) {
  GameFolder game;
  // The base es decides which name the marker becomes, so the pack's file must be called t_es.bin
  // to stand in for the original.
  game.pack("p", R"({"name": "P", "base": "es"})");
  game.write("mods/lang/p/files/data/t_es.bin", "translated");
  GameFolder::lumo_lang("p");
  test::write_assets(game.path() / "assets", test::AssetMode::Pack,
                     {{"data/t_es.bin", test::bytes_of("original")}, {"data/t_<LG>.bin", test::bytes_of("marker")}});
  const auto assets = Assets::open_root(game.path() / "assets", game.path() / "mods");
  ASSERT_TRUE(assets);
  const auto text = [](const core::Result<Bytes>& b) { return b ? std::string(b->begin(), b->end()) : "error"; };
  EXPECT_EQ(text(assets->read("data/t_<LG>.bin")), "translated");
  EXPECT_EQ(text(read_original(*assets, "data/t_<LG>.bin")), "original");
  EXPECT_EQ(text(assets->read_untranslated("data/t_<LG>.bin")), "marker") << "the caller replaces the marker";
}

}  // namespace
}  // namespace lumo
