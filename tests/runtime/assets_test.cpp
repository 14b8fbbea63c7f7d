/*
 * Checks the asset store, which answers a game path from mounted archives, the translation pack,
 * the mods folder or the extracted files. The extracted files lie either in a folder or in a
 * single `.pak`, and many tests loop over both because callers should see the same results. A
 * typical test fills a temporary `Game`, opens the store and compares reads and listings. Copies
 * of a store share its mounts, and messages about bad mod files go to stderr once per file, so
 * tests that expect them capture stderr around the reads.
 */
#include "runtime/assets.hpp"

#include <algorithm>
#include <filesystem>
#include <thread>

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "config/game_folder.hpp"
#include "core/file.hpp"
#include "extract/extract.hpp"
#include "formats/cfgbin.hpp"
#include "support/asset_tree.hpp"
#include "support/compression_writer.hpp"
#include "support/recording_reporter.hpp"
#include "support/rom_writer.hpp"
#include "support/sample_rom.hpp"
#include "text/document.hpp"

namespace lumo {
namespace {

namespace fs = std::filesystem;
using config::test::GameFolder;
using test::AssetMode;
using test::bytes_of;
using Files = std::map<std::string, Bytes>;

constexpr AssetMode kModes[] = {AssetMode::Folder, AssetMode::Pack};

const char* mode_name(AssetMode mode) { return mode == AssetMode::Folder ? "folder" : "pack"; }

// A game folder with extracted files under build/extracted/assets and the mods folder beside it.
struct Game {
  // Has to stay the first member: `root` and `mods` are initialised from it, and members are
  // initialised in the order of their declaration.
  GameFolder folder;
  fs::path root = folder.path() / "build/extracted/assets";
  fs::path mods = folder.path() / "mods";

  // Writes the extracted files before opening, since a store cannot open on nothing. Mods and
  // translation files may still be added afterwards: the store looks for them at each read.
  Assets open(AssetMode mode, const Files& extracted) const {
    test::write_assets(root, mode, extracted);
    auto assets = Assets::open_root(root, mods);
    EXPECT_TRUE(assets) << assets.error().to_string();
    return *assets;
  }
  void mod(const std::string& path, std::string_view text) const { folder.write(fs::path("mods") / path, text); }
  // Makes the translation pack mods/lang/p (base French) the active one.
  void language_pack() const {
    folder.pack("p", R"({"name": "P", "base": "fr"})");
    GameFolder::lumo_lang("p");
    config::forget_current_language();
  }
  void pack_file(const std::string& path, std::string_view text) const {
    folder.write(fs::path("mods/lang/p/files") / path, text);
  }
  // The document's name is the whole game path plus `.json`: `data/t_fr.bin` is translated by
  // `text/data/t_fr.bin.json`, extension included.
  void pack_document(const std::string& path, std::string_view text) const {
    folder.write(fs::path("mods/lang/p/text") / (path + ".json"), text);
  }
};

// Turns a failed read into text too, so a failing comparison prints the reason instead of stopping
// on a missing value.
std::string text_of(const core::Result<Bytes>& bytes) {
  if (!bytes) return "error: " + bytes.error().to_string();
  return {bytes->begin(), bytes->end()};
}

// A document is written from a real table, so the document case needs one where the other sources
// can make do with a single letter. The text is the only part that varies, so tables with
// different texts differ in their bytes.
Bytes cfgbin_table(std::string_view text) {
  using namespace formats::cfgbin;
  formats::CfgBin table{{formats::Entry{1, {Int{5}, Str{bytes_of(text)}}}}};
  return table.to_bytes().value();
}

// Each case switches some of the four sources on and names the one whose content must come back,
// for the folder and for the pack.
TEST(Assets, SourcesTakePrecedenceInOrder) {
  // Sources of one path, from the strongest: the translation pack's file, its
  // document, the mods folder, the extracted files.
  struct Case {
    const char* name;
    bool pack_file, document, mods, extracted;
    const char* winner;  // "F", "D", "M", "E", or nullptr for an error
  };
  const Case cases[] = {
      {"extracted only", false, false, false, true, "E"}, {"mods over extracted", false, false, true, true, "M"},
      {"mods alone", false, false, true, false, "M"},     {"document over mods", false, true, true, true, "D"},
      {"document alone", false, true, false, false, "D"}, {"pack file over everything", true, true, true, true, "F"},
      {"nothing", false, false, false, false, nullptr},
  };
  const std::string path = "data/msg/t_fr.bin";
  const Bytes from_document = cfgbin_table("D");
  for (const AssetMode mode : kModes) {
    for (const Case& c : cases) {
      SCOPED_TRACE(fmt::format("{}, {}", mode_name(mode), c.name));
      Game game;
      game.language_pack();
      // One unrelated file is always extracted, so there is a store to open even in the cases
      // where the path itself is not extracted.
      Files extracted{{"data/other.bin", bytes_of("O")}};
      if (c.extracted) extracted[path] = bytes_of("E");
      if (c.mods) game.mod(path, "M");
      if (c.pack_file) game.pack_file(path, "F");
      if (c.document) game.pack_document(path, text::write_text_document(path, from_document).value().value());
      const Assets assets = game.open(mode, extracted);
      const auto got = assets.read(path);
      EXPECT_EQ(assets.exists(path), c.winner != nullptr);
      if (c.winner == nullptr) {
        ASSERT_FALSE(got);
        // The pack's message is fixed and compared whole; in folder mode only the path at its
        // start is checked.
        if (mode == AssetMode::Pack) {
          EXPECT_EQ(got.error().to_string(), path + " : absent du paquet");
        } else {
          EXPECT_TRUE(got.error().to_string().starts_with(path + ": ")) << got.error().to_string();
        }
        continue;
      }
      ASSERT_TRUE(got) << got.error().to_string();
      if (std::string_view(c.winner) == "D") {
        // A document is not handed back as such: the read gives the table rebuilt from it, which
        // must equal the original table byte for byte.
        EXPECT_EQ(*got, from_document);
      } else {
        EXPECT_EQ(text_of(got), c.winner);
      }
      // The untranslated read skips the translation pack only.
      const char* untranslated = c.mods ? "M" : c.extracted ? "E" : nullptr;
      if (untranslated != nullptr) {
        EXPECT_EQ(text_of(assets.read_untranslated(path)), untranslated);
      } else {
        EXPECT_FALSE(assets.read_untranslated(path));
      }
    }
  }
}

// Extracts the same cartridge once as a folder and once as a pack, then compares the two stores
// file by file. The listing made by the folder extraction supplies the paths.
TEST(Assets, FolderAndPackOfTheSampleCartridgeReadTheSame) {
  test::TempDir dir;
  const auto image = test::sample_rom();
  test::RecordingReporter report;
  ASSERT_TRUE(extract::extract_rom(image, dir / "folder", {.unpack = true, .pack = false, .raw_fs = false}, report));
  ASSERT_TRUE(extract::extract_rom(image, dir / "pack", {.unpack = true, .pack = true, .raw_fs = false}, report));
  const auto folder = Assets::open_root(dir / "folder/assets", dir / "mods");
  const auto pack = Assets::open_root(dir / "pack/assets", dir / "mods");
  ASSERT_TRUE(folder && pack);
  EXPECT_FALSE(folder->packed());
  EXPECT_TRUE(pack->packed());
  const auto listing = core::read_file(dir / "folder/assets.json").value();
  const auto records = nlohmann::json::parse(listing.begin(), listing.end());
  std::size_t files = 0;
  for (const auto& record : records) {
    if (record.contains("container")) continue;  // its members take its place
    const auto path = record["path"].get<std::string>();
    const auto a = folder->read(path);
    const auto b = pack->read(path);
    ASSERT_TRUE(a && b) << path;
    EXPECT_EQ(*a, *b) << path;
    EXPECT_EQ(a->size(), record["size"].get<std::uint64_t>()) << path;
    ++files;
  }
  // An empty listing would let the loop above pass without comparing anything.
  EXPECT_GT(files, 0U);
  // The listing the extraction writes beside the assets reads as "../assets.json" in both modes.
  EXPECT_EQ(folder->read("../assets.json").value(), listing);
  EXPECT_EQ(pack->read("../assets.json").value(), core::read_file(dir / "pack/assets.json").value());
  // A new import over the mapped pack removes and rewrites assets.pak; the open store keeps reading the old one.
  ASSERT_TRUE(extract::extract_rom(test::sample_rom(4096), dir / "pack",
                                   {.unpack = true, .pack = true, .raw_fs = false}, report));
  // The folder was not extracted again, so it still holds the contents the old pack had and serves
  // as the reference.
  for (const auto& record : records) {
    if (record.contains("container")) continue;
    const auto path = record["path"].get<std::string>();
    EXPECT_EQ(pack->read(path).value(), folder->read(path).value()) << path;
  }
  EXPECT_FALSE(pack->exists("data/fill/000/00000.bin")) << "the old index stays";
  // The second cartridge is made with a filler file that the first one lacks; a store opened now
  // sees it, which shows that the new pack really was written.
  EXPECT_TRUE(Assets::open_root(dir / "pack/assets", dir / "mods")->exists("data/fill/000/00000.bin"));
  // Unpacked containers appear as folders, nested ones too, so a listing can go down into
  // `field.narc` and the `inner.gpc` inside it.
  for (const std::string dir_path : {"", "data", "data/map/field.narc", "data/map/field.narc/inner.gpc"}) {
    EXPECT_EQ(folder->dirs_in(dir_path), pack->dirs_in(dir_path)) << dir_path;
    EXPECT_EQ(folder->files_in(dir_path), pack->files_in(dir_path)) << dir_path;
  }
  EXPECT_EQ(pack->files_in("data/menu/menu.gpc"),
            (std::vector<std::string>{"data/menu/menu.gpc/help.cfg", "data/menu/menu.gpc/menu.cfg"}));
}

TEST(Assets, LanguageMarkerBecomesTheGameLanguage) {
  for (const AssetMode mode : kModes) {
    SCOPED_TRACE(mode_name(mode));
    Game game;
    GameFolder::lumo_lang("de");
    const Assets assets = game.open(mode, {{"data/map/m.gp2/m_de.bin", bytes_of("de")},
                                           {"data/de/de_de.bin", bytes_of("de de")},
                                           {"data/map/m.gp2/m_fr.bin", bytes_of("fr")}});
    EXPECT_EQ(text_of(assets.read("data/map/m.gp2/m_<LG>.bin")), "de");
    // All three markers are replaced, in the folder's name as well as in the file's.
    EXPECT_EQ(text_of(assets.read("data/<LG>/<LG>_<LG>.bin")), "de de");
    EXPECT_TRUE(assets.exists("data/map/m.gp2/m_<LG>.bin"));
    // The result is a path under the root in both modes, though in pack mode the contents come
    // from the `.pak` beside it.
    EXPECT_EQ(assets.localized_path("data/map/m.gp2/m_<LG>.bin").value(), game.root / "data/map/m.gp2/m_de.bin");
    // The untranslated read takes the path as given: only the folder's file replaces the marker.
    EXPECT_EQ(assets.read_untranslated("data/map/m.gp2/m_<LG>.bin").has_value(), mode == AssetMode::Folder);
  }
}

TEST(Assets, PathsLeavingTheAssetsAreRefusedEverywhere) {
  // A single leading `..` followed by a name is allowed, as the next test shows. Refused here are
  // a second `..`, one further inside the path, one with no name after it, absolute paths, `.` and
  // empty components, backslashes and drive letters.
  const char* paths[] = {"../../secret.bin",
                         "../a/../../secret.bin",
                         "a/../../secret.bin",
                         "data/../../secret.bin",
                         "/etc/passwd",
                         "data/./x.bin",
                         "data//x.bin",
                         "..",
                         "../",
                         "..//secret.bin",
                         "data\\x.bin",
                         "C:/x.bin",
                         "../C:/x.bin"};
  for (const AssetMode mode : kModes) {
    Game game;
    game.language_pack();
    // Files are placed where some of these paths would lead. `data/../../secret.bin` taken from
    // the root is `build/extracted/secret.bin`, and taken from the mods folder it is `secret.bin`
    // in the game folder. A refusal therefore cannot be confused with a file that is simply
    // absent.
    game.folder.write("build/extracted/secret.bin", "secret");
    game.folder.write("secret.bin", "secret");
    game.mod("data/x.bin", "mods");
    game.pack_file("../secret.bin", "secret");
    const Assets assets = game.open(mode, {{"data/x.bin", bytes_of("x")}, {"data/sub/y.bin", bytes_of("y")}});
    for (const char* path : paths) {
      SCOPED_TRACE(fmt::format("{} {}", mode_name(mode), path));
      const auto read = assets.read(path);
      ASSERT_FALSE(read);
      // The message must be the one for a refused path; an error about a missing file would mean
      // that the path had been looked up.
      EXPECT_TRUE(read.error().to_string().starts_with("assets: chemin refusé « ")) << read.error().to_string();
      EXPECT_FALSE(assets.read_untranslated(path));
      EXPECT_FALSE(assets.localized_path(path));
      EXPECT_FALSE(assets.exists(path));
      // The queries that return no error answer as for something absent: false, or an empty list.
      EXPECT_FALSE(assets.is_dir(path));
      EXPECT_TRUE(assets.dirs_in(path).empty());
      EXPECT_TRUE(assets.files_in(path).empty());
      EXPECT_FALSE(assets.mount(path));
      EXPECT_FALSE(assets.texts(path));
    }
  }
}

TEST(Assets, APathBesideTheRootReadsTheRootsParent) {
  for (const AssetMode mode : kModes) {
    SCOPED_TRACE(mode_name(mode));
    Game game;
    game.language_pack();
    game.folder.write("build/extracted/manifest.json", "beside");
    game.folder.write("build/extracted/notes.json", "notes beside");
    game.folder.write("build/extracted/movies/m_fr.txt", "movie");
    // What the translation pack (its files/../x and text/../x.json) and the
    // mods folder (mods/../x) would give if they were consulted.
    game.pack_file("../notes.json", "pack file");
    game.pack_file("../only_in_pack.json", "pack file");
    game.pack_document("../notes.json", "{}");
    game.mod("../notes.json", "mods");
    // A file of the same name lies inside the assets with other contents, so the reads below show
    // which side of the root answered.
    const Assets assets = game.open(mode, {{"manifest.json", bytes_of("inside")}});
    EXPECT_EQ(text_of(assets.read("../manifest.json")), "beside");
    EXPECT_EQ(text_of(assets.read_untranslated("../manifest.json")), "beside");
    EXPECT_EQ(text_of(assets.read("../notes.json")), "notes beside");
    // The marker is replaced beside the root as well; it becomes `fr` because the active
    // translation pack is based on French.
    EXPECT_EQ(text_of(assets.read("../movies/m_<LG>.txt")), "movie");
    EXPECT_EQ(text_of(assets.read("manifest.json")), "inside");
    EXPECT_TRUE(assets.exists("../manifest.json"));
    EXPECT_FALSE(assets.exists("../only_in_pack.json"));
    EXPECT_FALSE(assets.read("../only_in_pack.json"));
    EXPECT_EQ(assets.localized_path("../notes.json").value(), game.root.parent_path() / "notes.json");
    // Listings stay inside the assets.
    EXPECT_FALSE(assets.is_dir("../movies"));
    EXPECT_TRUE(assets.files_in("../movies").empty());
    // For `std::filesystem`, the parent of `assets/` is `assets` itself, so a trailing slash has
    // to be dropped before the root's parent is taken.
    const auto slashed = Assets::open_root(game.root.string() + "/", game.mods);
    ASSERT_TRUE(slashed);
    EXPECT_EQ(text_of(slashed->read("../manifest.json")), "beside");
  }
}

TEST(Assets, APackNameWithDotOrEmptyComponentsReadsInItsTidyForm) {
  Game game;
  // Names stored in a pack are tidied when it is opened, unlike the paths given to `read`, where
  // `.` and empty components are refused. `data/a.narc/./x.bin` is thus reached as
  // `data/a.narc/x.bin`.
  test::write_assets(game.root, AssetMode::Pack,
                     {{"data/a.narc/./x.bin", bytes_of("x")}, {"data//b.bin", bytes_of("b")}});
  const auto assets = Assets::open_root(game.root, game.mods);
  ASSERT_TRUE(assets) << assets.error().to_string();
  EXPECT_EQ(text_of(assets->read("data/a.narc/x.bin")), "x");
  EXPECT_EQ(text_of(assets->read("data/b.bin")), "b");
  EXPECT_EQ(assets->all_files(), (std::vector<std::string>{"data/a.narc/x.bin", "data/b.bin"}));
}

TEST(Assets, APackWithAnUnsafeNameIsRefused) {
  Game game;
  // The same pack without the second name opens, so the refusal below comes from that name alone.
  const Assets sane = game.open(AssetMode::Pack, {{"data/x.bin", bytes_of("x")}});
  (void)sane;
  test::write_assets(game.root, AssetMode::Pack, {{"data/x.bin", bytes_of("x")}, {"../escape.bin", bytes_of("e")}});
  const auto opened = Assets::open_root(game.root, game.mods);
  // One such name refuses the whole pack, `data/x.bin` included, rather than dropping the entry.
  ASSERT_FALSE(opened);
  EXPECT_EQ(opened.error().to_string(),
            (game.root.string() + ".pak: paquet d'assets : chemin refusé « ../escape.bin » : composant « .. »"));
}

TEST(Assets, MissingAssetsAndBrokenPacks) {
  Game game;
  // Neither the folder nor the `.pak` exists yet, which gives the message asking for an import.
  auto none = Assets::create(game.root);
  ASSERT_FALSE(none);
  EXPECT_EQ(none.error().to_string(),
            fmt::format("assets introuvables dans {} : importer d'abord la ROM depuis le lanceur", game.root.string()));
  // With a pack file present the error changes from missing assets to what is wrong with that
  // file. Four bytes are enough to reach the signature check.
  game.folder.write("build/extracted/assets.pak", "LMOX");
  const auto broken = Assets::create(game.root);
  ASSERT_FALSE(broken);
  EXPECT_EQ(broken.error().to_string(), game.root.string() + ".pak: paquet d'assets : signature absente");
  game.folder.write("build/extracted/assets.pak", "");
  EXPECT_FALSE(Assets::create(game.root)) << "an empty pack has no signature";
}

TEST(Assets, ThePackStaysReadableWhenTheFileIsReplacedOrRemoved) {
  Game game;
  const Assets assets = game.open(AssetMode::Pack, {{"data/x.bin", bytes_of("old")}});
  // Taken before the pack is replaced, so the copy has to go on reading the old contents just as
  // the original does.
  const Assets copy = assets;
  const auto slashed = Assets::open_root(game.root.string() + "/", game.mods);
  ASSERT_TRUE(slashed) << "a root written with a trailing slash has the same pack: " << slashed.error().to_string();
  EXPECT_EQ(text_of(slashed->read("data/x.bin")), "old");
  // The import writes the new pack beside the old one and renames it over.
  test::write_assets(game.root, AssetMode::Pack, {{"data/x.bin", bytes_of("new contents")}});
  EXPECT_EQ(text_of(copy.read("data/x.bin")), "old");
  // Goes further than the replacement above, as no pack is left under that name; the open store
  // still reads and lists the old one.
  fs::remove(game.root.string() + ".pak");
  EXPECT_EQ(text_of(assets.read("data/x.bin")), "old");
  EXPECT_EQ(assets.files_in("data"), std::vector<std::string>{"data/x.bin"});
  test::write_assets(game.root, AssetMode::Pack, {{"data/x.bin", bytes_of("new contents")}});
  // Only a newly opened store sees the new contents: "old" above, "new contents" here.
  EXPECT_EQ(text_of(Assets::open_root(game.root, game.mods)->read("data/x.bin")), "new contents");
}

TEST(Assets, ListingsMergeTheirSources) {
  for (const AssetMode mode : kModes) {
    SCOPED_TRACE(mode_name(mode));
    Game game;
    // `m.bin` is new to an existing folder, `x.bin` is also an extracted file, and `modonly` is a
    // folder the game does not have.
    game.mod("data/a/m.bin", "mods");
    game.mod("data/a/x.bin", "mods");
    game.mod("data/modonly/z.bin", "mods");
    const Assets assets = game.open(mode, {{"data/a/x.bin", bytes_of("x")},
                                           {"data/a/b/y.bin", bytes_of("y")},
                                           {"data/a/c/z.bin", bytes_of("z")},
                                           {"data/a/c.bin", bytes_of("c")},
                                           {"top.bin", bytes_of("t")}});
    // Files come back as full paths, sorted, and `x.bin` is listed once although two sources have
    // it. Folders come back as bare names.
    EXPECT_EQ(assets.files_in("data/a"), (std::vector<std::string>{"data/a/c.bin", "data/a/m.bin", "data/a/x.bin"}));
    EXPECT_EQ(assets.dirs_in("data/a"), (std::vector<std::string>{"b", "c"}));
    EXPECT_EQ(assets.dirs_in(""), std::vector<std::string>{"data"});
    EXPECT_EQ(assets.files_in(""), std::vector<std::string>{"top.bin"});
    EXPECT_TRUE(assets.is_dir("data/a/b"));
    EXPECT_FALSE(assets.is_dir("data/a/x.bin"));
    EXPECT_FALSE(assets.is_dir("data/modonly")) << "folders of the mods folder are not game folders";
    EXPECT_TRUE(assets.dirs_in("data/none").empty());
    EXPECT_TRUE(assets.files_in("data/none").empty());
    // Although its folder is not reported, the file can be read by its full path.
    EXPECT_EQ(text_of(assets.read("data/modonly/z.bin")), "mods");
  }
}

TEST(Assets, MountedArchivesComeFirstAndShadowTheirFolder) {
  using formats::compression::NintendoKind;
  for (const AssetMode mode : kModes) {
    SCOPED_TRACE(mode_name(mode));
    Game game;
    const Bytes inner = test::Gpc2Writer().file("deep.bin", bytes_of("deep")).build();
    // Each member tests one step of opening an archive: a file in a subfolder that a mod also
    // provides, a compressed file that must come out unpacked, an archive within the archive, and
    // a name that climbs out of its folder. The archive itself is compressed as well, so `mount`
    // has to unpack it first.
    const Bytes narc = test::NarcWriter()
                           .file("sub/a.bin", bytes_of("mounted"))
                           .file("b.bin", test::nintendo_file(NintendoKind::Lz10, bytes_of("packed b")))
                           .file("in.gpc", inner)
                           .file("../out.bin", bytes_of("escape"))
                           .build();
    game.mod("data/arc.narc/sub/a.bin", "mods");
    const Assets assets =
        game.open(mode, {{"data/arc.narc", test::nintendo_file(NintendoKind::Lz11, narc)},
                         {"data/plain.bin", bytes_of("plain")},
                         {"data/dir/x.bin", bytes_of("x")},
                         {"top/t.bin", bytes_of("t")},
                         {"data/arc_en.narc", test::NarcWriter().file("sub/a.bin", bytes_of("en")).build()}});
    // The archive is still a plain file here, so the mods folder alone can answer for a path below
    // it.
    EXPECT_EQ(text_of(assets.read("data/arc.narc/sub/a.bin")), "mods") << "before mounting";
    ASSERT_TRUE(assets.mount("data/arc.narc"));
    const Assets copy = assets;
    EXPECT_EQ(text_of(copy.read("data/arc.narc/sub/a.bin")), "mounted") << "the mount wins over the mods folder";
    EXPECT_EQ(text_of(copy.read("data/arc.narc/b.bin")), "packed b");
    EXPECT_EQ(text_of(copy.read("data/arc.narc/in.gpc/deep.bin")), "deep");
    // Joined to the mount's path, `../out.bin` would become `data/out.bin`; the member must not
    // show up there.
    EXPECT_FALSE(copy.exists("data/out.bin"));
    EXPECT_TRUE(copy.is_dir("data/arc.narc"));
    EXPECT_EQ(copy.dirs_in("data/arc.narc"), (std::vector<std::string>{"in.gpc", "sub"}));
    EXPECT_EQ(copy.dirs_in("data"), std::vector<std::string>{"arc.narc"}) << "mounted folders hide the others";
    EXPECT_EQ(copy.dirs_in(""), (std::vector<std::string>{"data", "top"})) << "the root is not a mounted folder";
    EXPECT_TRUE(copy.files_in("").empty());
    EXPECT_EQ(copy.files_in("data/arc.narc"), std::vector<std::string>{"data/arc.narc/b.bin"});
    // Once mounted, the path names a folder, so a second mount returns false. Callers cannot take
    // false to mean that the members are unavailable.
    EXPECT_FALSE(copy.mount("data/arc.narc")) << "now a folder";
    EXPECT_FALSE(copy.mount("data/plain.bin")) << "no archive";
    EXPECT_FALSE(copy.exists("data/plain.bin/plain.bin"));
    EXPECT_FALSE(copy.mount("data/dir")) << "a folder";
    EXPECT_FALSE(copy.mount("data/none.narc"));
    // The marker is resolved before the archive is looked up. The test sets no language and `<LG>`
    // reads as `en`, so the mount is also found under the plain name `data/arc_en.narc`.
    ASSERT_TRUE(copy.mount("data/arc_<LG>.narc"));
    EXPECT_EQ(text_of(copy.read("data/arc_<LG>.narc/sub/a.bin")), "en");
    EXPECT_TRUE(copy.is_dir("data/arc_en.narc"));
  }
}

// Eight threads mount the same archives and read the same translated files through their own
// copies of one store, so the shared mounts and documents are first filled while others use them.
TEST(Assets, CopiesShareMountsAndDocumentsAcrossThreads) {
  Game game;
  game.language_pack();
  Files extracted;
  for (int i = 0; i < 8; ++i) {
    const std::string path = fmt::format("data/t{}_fr.bin", i);
    extracted[path] = bytes_of("untranslated");
    game.pack_document(path, text::write_text_document(path, cfgbin_table(fmt::format("texte {}", i))).value().value());
    // The member holds the name of its matching table, so a read that returned another archive's
    // member would be noticed.
    extracted[fmt::format("data/a{}.narc", i)] = test::NarcWriter().file("x.bin", bytes_of(path)).build();
  }
  const Assets assets = game.open(AssetMode::Folder, extracted);
  std::vector<std::thread> threads;
  // Sized before the threads start, so it does not move while they run, and each thread writes its
  // own element only; no lock is needed.
  std::vector<int> good(8, 0);
  for (int t = 0; t < 8; ++t) {
    threads.emplace_back([copy = assets, t, &good] {
      for (int round = 0; round < 4; ++round) {
        for (int i = 0; i < 8; ++i) {
          // Each thread starts at another item, so different ones are in work at once: thread 3
          // goes 3, 4, 5, 6, 7, 0, 1, 2.
          const int n = (i + t) % 8;
          // The result is ignored on purpose: it is false whenever another thread or an earlier
          // round has already mounted the archive.
          copy.mount(fmt::format("data/a{}.narc", n));
          const auto doc = copy.read(fmt::format("data/t{}_fr.bin", n));
          const auto member = copy.read(fmt::format("data/a{}.narc/x.bin", n));
          if (doc && *doc == cfgbin_table(fmt::format("texte {}", n)) && member &&
              text_of(member) == fmt::format("data/t{}_fr.bin", n))
            ++good[static_cast<std::size_t>(t)];
        }
      }
    });
  }
  for (auto& thread : threads) thread.join();
  // 4 rounds of 8 items make 32 correct pairs per thread; one wrong or failed read lowers the
  // count.
  EXPECT_EQ(good, std::vector<int>(8, 32));
  // The original store never mounted anything itself, so the eight folders come from its copies.
  EXPECT_EQ(assets.dirs_in("data").size(), 8U) << "the mounts of every thread";
}

TEST(Assets, ArchivesNestDownToFourLevels) {
  Bytes data = bytes_of("leaf");
  // Wraps the leaf in five archives, one more than will be opened.
  for (int level = 0; level < 5; ++level) data = test::NarcWriter().file("n", data).build();
  const auto files = expand_archive("a", data);
  ASSERT_EQ(files.size(), 1U);
  // The outermost archive gives `a/n`, and three more openings lead to `a/n/n/n/n`. The fifth
  // archive stays closed and is returned as a file, so its bytes begin with "NARC".
  EXPECT_EQ(files.begin()->first, "a/n/n/n/n");
  EXPECT_EQ(std::string(files.begin()->second.begin(), files.begin()->second.begin() + 4), "NARC");
}

TEST(Assets, TextsKeepTwoValueEntries) {
  using namespace formats::cfgbin;
  auto str = [](std::string_view s) { return Str{bytes_of(s)}; };
  // Only an integer followed by a string is kept. Numbers 11 to 14 drop out in turn for one value,
  // three values, the wrong order and a string without text. Number 10 appears twice: the later
  // entry wins, and its accent markup is decoded.
  const formats::CfgBin table{{
      {1, {Int{10}, str("dix")}},
      {2, {Int{11}}},
      {3, {Int{12}, str("douze"), Int{0}}},
      {4, {str("x"), Int{13}}},
      {5, {Int{14}, Str{}}},
      {6, {Int{10}, str("caf<'e>")}},
  }};
  // A valid table with no two-value entry gives an empty map, unlike a file that is no table,
  // which gives an error.
  const formats::CfgBin odd{{{1, {Int{1}}}, {2, {Int{2}, str("a"), str("b")}}}};
  Game game;
  const Assets assets = game.open(AssetMode::Folder, {{"data/t.bin", table.to_bytes().value()},
                                                      {"data/odd.bin", odd.to_bytes().value()},
                                                      {"data/bad.bin", bytes_of("no table")}});
  const auto texts = assets.texts("data/t.bin");
  ASSERT_TRUE(texts) << texts.error().to_string();
  EXPECT_EQ(*texts, (std::unordered_map<std::uint32_t, std::string>{{10, "café"}}));
  EXPECT_TRUE(assets.texts("data/odd.bin").value().empty());
  EXPECT_FALSE(assets.texts("data/bad.bin"));
  EXPECT_FALSE(assets.texts("data/none.bin"));
}

TEST(Assets, ABadDocumentIsReportedOnceThenSkipped) {
  Game game;
  game.language_pack();
  const Assets assets = game.open(AssetMode::Folder, {{"data/t_fr.bin", bytes_of("untranslated")},
                                                      {"data/u_fr.bin", bytes_of("untranslated too")}});
  // The first document has a format that is not known, the second names a source other than the
  // file it is stored for. Both are written after the store was opened and are met at the first
  // read.
  game.pack_document("data/t_fr.bin", R"({"source": "data/t_fr.bin", "format": "xml", "entries": []})");
  game.pack_document("data/u_fr.bin", R"({"source": "data/t_fr.bin", "format": "cfgbin", "entries": []})");
  testing::internal::CaptureStderr();
  EXPECT_EQ(text_of(assets.read("data/t_fr.bin")), "untranslated");
  // The second read falls back in the same way but must add nothing to stderr, as the exact text
  // compared below shows.
  EXPECT_EQ(text_of(assets.read("data/t_fr.bin")), "untranslated");
  EXPECT_EQ(text_of(assets.read("data/u_fr.bin")), "untranslated too") << "a source naming another file";
  const std::string said = testing::internal::GetCapturedStderr();
  EXPECT_EQ(said,
            "langue p : mods/lang/p/text/data/t_fr.bin.json : document de traduction: format inconnu "
            "Some(\"xml\")\n"
            "langue p : mods/lang/p/text/data/u_fr.bin.json : document de traduction: source "
            "\"data/t_fr.bin\" au lieu de \"data/u_fr.bin\"\n");
}

TEST(Assets, AnUnreadableReplacementFileGivesTheUntranslatedOne) {
  Game game;
  game.language_pack();
  const Assets assets = game.open(AssetMode::Folder, {{"data/t.bin", bytes_of("untranslated")}});
  game.pack_file("data/t.bin", "replaced");
  fs::permissions(game.folder.path() / "mods/lang/p/files/data/t.bin", fs::perms::none);
  // Removing the permissions does not stop every account from reading, root for one, so the test
  // finds out whether the file can be read and expects the matching outcome.
  const bool unreadable = !core::read_file(game.folder.path() / "mods/lang/p/files/data/t.bin");
  testing::internal::CaptureStderr();
  // A replacement that exists but cannot be read must not make the read fail: the extracted file
  // answers, and the reason is reported.
  EXPECT_EQ(text_of(assets.read("data/t.bin")), unreadable ? "untranslated" : "replaced");
  const std::string said = testing::internal::GetCapturedStderr();
  if (unreadable) {
    EXPECT_TRUE(said.starts_with("mod mods/lang/p/files/data/t.bin : ")) << said;
  } else {
    EXPECT_EQ(said, "");
  }
}

// A file of the mods folder or of the translation pack larger than any game
// file is refused before it is read, once with a line naming it; the game's
// own file serves in its place.
TEST(Assets, AModLargerThanAnyGameFileIsRefusedOnceAndTheGamesOwnServes) {
  for (const AssetMode mode : kModes) {
    SCOPED_TRACE(mode_name(mode));
    Game game;
    game.language_pack();
    // Each mode its own names: a file is said once for the whole run.
    const std::string mod = fmt::format("data/m_{}.bin", mode_name(mode));
    const std::string replaced = fmt::format("data/p_{}.bin", mode_name(mode));
    const Assets assets = game.open(mode, {{mod, bytes_of("du jeu")}, {replaced, bytes_of("du jeu")}});
    // Created empty and then stretched by `resize_file`, as a file has to exist before its size
    // can be set.
    game.mod(mod, "");
    game.pack_file(replaced, "");
    // Sparse: they cost no disk.
    fs::resize_file(game.mods / mod, GAME_FILE_LIMIT + 1);
    fs::resize_file(game.mods / "lang/p/files" / replaced, GAME_FILE_LIMIT + 1);
    testing::internal::CaptureStderr();
    // The second round has to return the game's files again without repeating either message.
    for (int i = 0; i < 2; ++i) {
      EXPECT_EQ(text_of(assets.read(mod)), "du jeu");
      EXPECT_EQ(text_of(assets.read(replaced)), "du jeu");
    }
    const std::string said = testing::internal::GetCapturedStderr();
    const auto line = [&](const fs::path& file) {
      return fmt::format("mod {} : fichier trop grand ({} octets, au plus {}) ; le fichier du jeu sert à sa place\n",
                         file.string(), GAME_FILE_LIMIT + 1, GAME_FILE_LIMIT);
    };
    // The lines follow the order of the reads. The mods folder is named by the path given to the
    // store, the translation pack by a path relative to the game folder.
    EXPECT_EQ(said, line(game.mods / mod) + line(fs::path("mods/lang/p/files") / replaced));
  }
}

// A loader that finds the table a mod gives damaged says it once; the game's
// own damaged table is no mod's and says nothing here.
TEST(Assets, ADamagedModTableIsSaidOnce) {
  // One table is damaged in the mods folder and another in the extracted files; both fail to load,
  // but only the first is worth a message to whoever installed the mod.
  Game game;
  const Assets assets = game.open(AssetMode::Folder, {{"data/own.bin", bytes_of("pas une table")}});
  game.mod("data/npc.bin", "pas une table non plus");
  testing::internal::CaptureStderr();
  EXPECT_FALSE(assets.table("data/npc.bin"));
  EXPECT_FALSE(assets.table("data/npc.bin"));
  EXPECT_FALSE(assets.table("data/own.bin"));
  const std::string said = testing::internal::GetCapturedStderr();
  EXPECT_TRUE(said.starts_with(fmt::format("mod {} : cfgbin", (game.mods / "data/npc.bin").string()))) << said;
  // A single line break covers both rules: the second load of the mod's table is silent, and so is
  // the game's own damaged table.
  EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
  // `mod_file` tells the two apart: it gives the mod's file when one serves the path, and nothing
  // when the game's own does.
  EXPECT_EQ(assets.mod_file("data/npc.bin"), game.mods / "data/npc.bin");
  EXPECT_EQ(assets.mod_file("data/own.bin"), std::nullopt);
}

TEST(Assets, DefaultRootAndModsFolder) {
  GameFolder game;
  // The third ancestor of this path is the game folder: `asan`, then `target`, then the folder
  // that holds `build`.
  const fs::path program = game.path() / "target/asan/lumo-runtime";
  EXPECT_EQ(default_assets_dir_of(program), fs::path("build/extracted/assets")) << "nothing extracted";
  // The `.pak` alone is enough for the assets to be found; no `assets` folder exists yet, and the
  // result is still the path without the extension.
  game.write("build/extracted/assets.pak", "pack");
  EXPECT_EQ(default_assets_dir_of(program), game.path() / "build/extracted/assets");
  EXPECT_EQ(default_assets_dir_of(fs::path("lumo-runtime")), fs::path("./build/extracted/assets"))
      << "a program without three ancestors looks in the working folder";
  game.write("build/extracted/assets/data/x.bin", "x");
  const auto assets = Assets::create("build/extracted/assets");
  ASSERT_TRUE(assets);
  // The mods folder lies three levels above the root: `build/extracted/assets` leads back to the
  // starting folder, so the result is plain `mods`, with or without a trailing slash.
  EXPECT_EQ(assets->mods(), fs::path("mods"));
  EXPECT_EQ(Assets::create("build/extracted/assets/").value().mods(), fs::path("mods"));
  game.write("assets/data/x.bin", "x");
  // A root of one component has no three levels to remove, so the steps up are written out as `..`
  // instead.
  EXPECT_EQ(Assets::create("assets").value().mods(), fs::path("assets/../../../mods"));
}

}  // namespace
}  // namespace lumo
