/*
 * Extracts cartridge images built in memory into temporary folders and compares the file trees,
 * the reported lines and the JSON written. The sample cartridge serves for the successful runs,
 * with tree listing a folder and sample_lines giving the expected report. Images with a wrong
 * code, a bad checksum, a short overlay or a banner out of bounds drive the failures, which must
 * leave the output folder as it was. Later tests imitate runs killed midway, feed names that point
 * outside the folder, and compare digests of whole outputs for each mode.
 */
#include "extract/extract.hpp"

#include <algorithm>
#include <filesystem>
#include <map>
#include <set>

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include "core/file.hpp"
#include "extract/sha1.hpp"
#include "formats/pak.hpp"
#include "support/compression_writer.hpp"
#include "support/recording_reporter.hpp"
#include "support/rom_writer.hpp"
#include "support/sample_rom.hpp"
#include "support/temp_dir.hpp"

namespace lumo::extract {
namespace {

namespace fs = std::filesystem;
using formats::compression::NintendoKind;
using test::ByteVec;
using test::RecordingReporter;
using test::RomWriter;

// Every regular file under `root`, relative, sorted.
std::vector<std::string> tree(const fs::path& root) {
  std::vector<std::string> out;
  // A folder that was not made reads as an empty list, where the iterator would throw.
  if (!fs::exists(root)) return out;
  for (const auto& e : fs::recursive_directory_iterator(root))
    if (e.is_regular_file()) out.push_back(fs::relative(e.path(), root).generic_string());
  // The iterator gives no fixed order, so comparisons need the sort.
  std::sort(out.begin(), out.end());
  return out;
}

std::string text_of(const fs::path& p) {
  // value() throws if the file cannot be read, which fails the test at once.
  const auto bytes = core::read_file(p).value();
  return {bytes.begin(), bytes.end()};
}

// Archives appear as folders that hold their contents. The cartridge has 8 files: 6 give one entry
// each, field.narc gives 4 and menu.gpc gives 2, which makes 12. The list is sorted, because it is
// compared as it stands with the names in the pack.
const std::vector<std::string> kAssets = {
    "data/gfx/fill.bin",
    "data/gfx/icons.bin",
    "data/map/field.narc/inner.gpc/deep/line.txt",
    "data/map/field.narc/inner.gpc/face.bin",
    "data/map/field.narc/map/a.bin",
    "data/map/field.narc/map/b.bin",
    "data/menu/menu.gpc/help.cfg",
    "data/menu/menu.gpc/menu.cfg",
    "data/readme.txt",
    "data/sound/sound.sdat",
    "data/text/names.bin",
    "data/text/story.bin",
};

// The last line of every extraction while the built-in description holds no reference digest.
constexpr std::string_view kUnchecked =
    "[INFO] fichiers extraits non comparés à une copie de référence (aucun SHA-1 de référence) : une image abîmée "
    "peut s'extraire sans erreur";

// The report shared by the folder and pack modes, without its last line because pack mode puts one
// more before it. The format counts add up to the 12 assets, 3 + 2 + 7 × 1, and come by falling
// count, then in byte order, which puts capitals before small letters. Compressions come by name
// alone. The digest is computed from the image, so it follows a changed sample, while the sizes
// and counts are written out.
std::vector<std::string> sample_lines(const ByteVec& image) {
  return {
      fmt::format("LUMORA SAMPL [YKRP01] v1, 0 Mio, SHA-1 {}", sha1_hex(image)),
      "[INFO] aucun SHA-1 de référence dans config/rom.json",
      "ARM9 : 0xc5c -> 0x2000 octets @ 0x02000000",
      "Overlays ARM9 : 2 (tailles vérifiées)",
      "NitroFS : 8 fichiers, 0.0 Mio",
      "Assets : 12 fichiers (0.0 Mio décompressés), 3 archives déballées",
      "Formats :",
      "  bin          3",
      "  cfg          2",
      "  8 au         1",
      "  Fich         1",
      "  RGCN         1",
      "  SDAT         1",
      "  lign         1",
      "  poti         1",
      "  roi          1",
      "Compressions :",
      "  CorvanCo(Lz10)           1",
      "  Nintendo(Huffman8)       1",
      "  Nintendo(Lz10)           2",
      "  Nintendo(Lz11)           1",
      "  Nintendo(Rle)            1",
  };
}

TEST(Extract, SampleCartridgeInFolderMode) {
  const auto image = test::sample_rom();
  test::TempDir dir;
  RecordingReporter reporter;
  // The fullest mode: unpacked assets, the raw files under `fs` and no pack.
  ASSERT_TRUE(extract_rom(image, dir.path(), {.unpack = true, .pack = false, .raw_fs = true}, reporter));
  auto expected_lines = sample_lines(image);
  expected_lines.emplace_back(kUnchecked);
  EXPECT_EQ(reporter.lines, expected_lines);

  // Outputs that do not depend on the asset list. The assets and the raw files are added below,
  // then all is sorted to match what tree returns.
  std::vector<std::string> expected = {"assets.json",
                                       "banner/icon.png",
                                       "code/arm7.bin",
                                       "code/arm9.bin",
                                       "code/overlays/overlay9_0000.bin",
                                       "code/overlays/overlay9_0001.bin",
                                       "manifest.json"};
  for (const auto& a : kAssets) expected.push_back("assets/" + a);
  const auto rom = formats::Rom::parse(image).value();
  const auto files = rom.file_names().value();
  // The raw names come from the parsed cartridge, so this part follows the sample by itself.
  for (const auto& f : files) expected.push_back("fs/" + f.path);
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(tree(dir.path()), expected);

  EXPECT_EQ(core::read_file(dir / "code/arm9.bin").value(), rom.arm9().value());
  EXPECT_EQ(core::read_file(dir / "code/overlays/overlay9_0001.bin").value().size(), 0x800u);
  // Index 1 has to be story.bin: the test relies on the order in which the sample lists its files.
  const auto& story = files[1];
  // A raw file is the exact slice of the image from start to end, with any compression left in
  // place.
  EXPECT_EQ(core::read_file(dir / "fs/data/text/story.bin").value(),
            ByteVec(image.begin() + story.start, image.begin() + story.end));

  const auto manifest = text_of(dir / "manifest.json");
  // The keys are in alphabetical order, which puts `banner_titles` first and `rom` last.
  EXPECT_TRUE(manifest.starts_with("{\n  \"banner_titles\": {\n    \"de\": \"Lumora Beispiel\",\n"));
  // Addresses are written in decimal: 33560592 is 0x02001810, which lies within the 0x2000 bytes
  // of ARM9 code loaded at 0x02000000.
  EXPECT_NE(manifest.find("\"module_params\": {\n    \"autoload_list_end\": 33560592,\n"), std::string::npos);
  EXPECT_NE(manifest.find("\"overlays9\": [\n    {\n      \"bss_size\": 64,\n      \"compressed\": false,\n"),
            std::string::npos);
  // The search text ends with the closing brace of the whole manifest, which shows that `rom` is
  // the last key.
  EXPECT_NE(manifest.find("\"rom\": {\n    \"sha1\": \"" + sha1_hex(image) +
                          "\",\n    \"size\": " + std::to_string(image.size()) + "\n  }\n}"),
            std::string::npos);
  EXPECT_FALSE(manifest.ends_with("\n"));

  const auto assets = text_of(dir / "assets.json");
  // The start is compared to the byte, so the order of the keys, the indent of two spaces and the
  // order of the first two entries all count.
  EXPECT_TRUE(assets.starts_with(R"([
  {
    "path": "data/gfx/fill.bin",
    "size": 1280,
    "format": "bin",
    "compression": {
      "Nintendo": "Rle"
    }
  },
  {
    "path": "data/gfx/icons.bin",)"));
  // A file stored without compression has no `compression` key at all, rather than a null one.
  EXPECT_NE(assets.find(R"({
    "path": "data/readme.txt",
    "size": 29,
    "format": "Fich"
  },)"),
            std::string::npos);
  // An archive has an entry of its own beside those of its contents, and `container` tells it from
  // a plain file.
  EXPECT_NE(assets.find(R"("path": "data/menu/menu.gpc",
    "size": 80,
    "format": "GPC1",
    "container": "Gpc1",
    "compression": {
      "CorvanCo": "Lz10"
    })"),
            std::string::npos);
}

// Runs both modes on one image and uses the folder as the reference for the pack. Raw files are
// off in both, so the assets are the only difference in what they store.
TEST(Extract, PackHoldsExactlyTheFilesOfTheFolderMode) {
  const auto image = test::sample_rom();
  test::TempDir folder, pack;
  RecordingReporter folder_report, pack_report;
  ASSERT_TRUE(extract_rom(image, folder.path(), {.unpack = true, .pack = false, .raw_fs = false}, folder_report));
  ASSERT_TRUE(extract_rom(image, pack.path(), {.unpack = true, .pack = true, .raw_fs = false}, pack_report));

  auto expected_lines = sample_lines(image);
  // The pack's line comes after the shared report and before the closing notice, which stays last.
  expected_lines.push_back(fmt::format("Paquet : 12 fichiers dans {}", (pack / "assets.pak").string()));
  expected_lines.emplace_back(kUnchecked);
  EXPECT_EQ(pack_report.lines, expected_lines);
  // There is no `assets` folder here: the pack stands in its place.
  EXPECT_EQ(tree(pack.path()),
            (std::vector<std::string>{"assets.json", "assets.pak", "banner/icon.png", "code/arm7.bin", "code/arm9.bin",
                                      "code/overlays/overlay9_0000.bin", "code/overlays/overlay9_0001.bin",
                                      "manifest.json"}));
  // The two JSON files are the same in both modes, so neither tells whether the assets are in a
  // folder or a pack.
  EXPECT_EQ(text_of(pack / "assets.json"), text_of(folder / "assets.json"));
  EXPECT_EQ(text_of(pack / "manifest.json"), text_of(folder / "manifest.json"));

  const auto bytes = core::read_file(pack / "assets.pak").value();
  const auto index = formats::read_pak_index(bytes).value();
  std::vector<std::string> names;
  // Each entry is cut out of the pack by its offset and size and compared with the file of the
  // same name.
  for (const auto& [name, entry] : index) {
    names.push_back(name);
    const auto file = core::read_file(folder / "assets" / name).value();
    EXPECT_EQ(ByteVec(bytes.begin() + static_cast<std::ptrdiff_t>(entry.offset),
                      bytes.begin() + static_cast<std::ptrdiff_t>(entry.offset + entry.size)),
              file)
        << name;
  }
  // Needed beside the loop, which would pass as well if entries were missing from the pack.
  EXPECT_EQ(names, kAssets);
}

TEST(Extract, ProgressClimbsFromFivePercentToTheEnd) {
  const auto image = test::sample_rom();
  test::TempDir dir;
  RecordingReporter reporter;
  ASSERT_TRUE(extract_rom(image, dir.path(), {}, reporter));
  const auto& f = reporter.fractions;
  // Two fixed steps, one step for each of the 8 cartridge files, and the end: 11 in all.
  ASSERT_EQ(f.size(), 2u + 8 + 1);
  EXPECT_FLOAT_EQ(f[0], 0.05f);
  EXPECT_FLOAT_EQ(f[1], 0.2f);
  // The largest of the per-file values is sought, not the last, so the test does not depend on the
  // order in which files report. They share the span above 0.2 up to 0.98.
  EXPECT_FLOAT_EQ(*std::max_element(f.begin() + 2, f.end() - 1), 0.98f);
  for (auto it = f.begin() + 2; it != f.end() - 1; ++it) EXPECT_GT(*it, 0.2f);
  EXPECT_FLOAT_EQ(f.back(), 1.0f);
}

// The summary line comes out before the refusal, so the user sees which image was refused. It must
// be the only line, and the default options are enough to reach the check.
TEST(Extract, RejectedImageShowsItsSummaryAndTouchesNothing) {
  const struct {
    ByteVec image;
    std::string error;
  } cases[] = {
      {RomWriter().game_code("ABCD").build(), "code jeu ABCD, attendu YKRP (Lumora (édition française))"},
      {RomWriter().game_code("YKRP").bad_header_crc().build(), "CRC de l'en-tête invalide : ROM corrompue ou modifiée"},
  };
  for (const auto& c : cases) {
    test::TempDir dir;
    // Stands for an earlier extraction that the refused run has no right to touch.
    ASSERT_TRUE(core::write_file(dir / "assets.json", std::string_view("[]")));
    RecordingReporter reporter;
    const auto r = extract_rom(c.image, dir.path(), {}, reporter);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().to_string(), c.error);
    ASSERT_EQ(reporter.lines.size(), 1u);
    EXPECT_TRUE(reporter.lines[0].starts_with("LUMOTEST [")) << reporter.lines[0];
    EXPECT_EQ(tree(dir.path()), (std::vector<std::string>{"assets.json"})) << "an earlier extraction stays";
  }
}

// The files are read, decoded and written aside while the digest runs: a
// rejected image leaves none of them, nor the folder they went to, in any mode.
TEST(Extract, RejectedImageWithFilesLeavesNothingOfThem) {
  // Adds 64 plain files and 64 compressed ones. The seed is the loop index, so contents differ
  // from file to file, and the two-digit names keep the order of the numbers.
  const auto with_files = [](RomWriter rom) {
    for (int i = 0; i < 64; ++i) {
      rom.file(fmt::format("data/p/{:02}.bin", i), test::sample_binary(4096, static_cast<std::uint32_t>(i)));
      rom.file(fmt::format("data/z/{:02}.bin", i),
               test::nintendo_file(NintendoKind::Lz10, test::sample_text(8192, static_cast<std::uint32_t>(i))));
    }
    return rom.build();
  };
  // One image is refused for its game code, the other for its header checksum. Both are otherwise
  // whole, files included.
  const ByteVec images[] = {with_files(RomWriter().game_code("ABCD")),
                            with_files(RomWriter().game_code("YKRP").bad_header_crc())};
  const ExtractOptions modes[] = {{.unpack = true, .pack = false, .raw_fs = true},
                                  {.unpack = true, .pack = false, .raw_fs = false},
                                  {.unpack = false, .pack = false, .raw_fs = true},
                                  {.unpack = true, .pack = true, .raw_fs = false}};
  for (const auto& image : images) {
    for (const auto& mode : modes) {
      test::TempDir dir;
      ASSERT_TRUE(core::write_file(dir / "old/keep.txt", std::string_view("kept")));
      RecordingReporter reporter;
      // The first call goes to a folder with a file in it, the second to one that does not exist.
      // Together they show that a refusal neither changes the one nor creates the other.
      ASSERT_FALSE(extract_rom(image, dir / "old", mode, reporter));
      ASSERT_FALSE(extract_rom(image, dir / "new", mode, reporter));
      std::vector<std::string> left;
      // Lists folders as well as files, unlike tree, so an empty `new` or a leftover staging
      // folder would show.
      for (const auto& e : fs::recursive_directory_iterator(dir.path()))
        left.push_back(fs::relative(e.path(), dir.path()).generic_string());
      std::sort(left.begin(), left.end());
      EXPECT_EQ(left, (std::vector<std::string>{"old", "old/keep.txt"})) << mode.unpack << mode.pack << mode.raw_fs;
    }
  }
}

TEST(Extract, OptionsDecideWhatIsWritten) {
  const auto image = test::sample_rom();
  {
    test::TempDir dir;
    RecordingReporter reporter;
    // With every option off, the code, the banner and the manifest are still written.
    // `assets.json` is not, since nothing was unpacked.
    ASSERT_TRUE(extract_rom(image, dir.path(), {.unpack = false, .pack = false, .raw_fs = false}, reporter));
    EXPECT_EQ(tree(dir.path()), (std::vector<std::string>{"banner/icon.png", "code/arm7.bin", "code/arm9.bin",
                                                          "code/overlays/overlay9_0000.bin",
                                                          "code/overlays/overlay9_0001.bin", "manifest.json"}));
    ASSERT_GE(reporter.lines.size(), 2u);
    // The second line from the end: with no unpacking, the asset and format lines are missing, and
    // the file count comes just before the closing notice.
    EXPECT_EQ(reporter.lines.end()[-2], "NitroFS : 8 fichiers, 0.0 Mio");
    EXPECT_EQ(reporter.lines.back(), kUnchecked);
  }
  {
    test::TempDir dir;
    RecordingReporter reporter;
    // A pack without unpacking is allowed and gives a valid but empty one. Its 20 bytes are what
    // the format takes with no entry at all.
    ASSERT_TRUE(extract_rom(image, dir.path(), {.unpack = false, .pack = true, .raw_fs = false}, reporter));
    EXPECT_EQ(core::read_file(dir / "assets.pak").value().size(), 20u);
    EXPECT_EQ(reporter.lines.end()[-2], fmt::format("Paquet : 0 fichiers dans {}", (dir / "assets.pak").string()));
    EXPECT_FALSE(fs::exists(dir / "assets.json"));
  }
}

TEST(Extract, BareImageAndArm7Overlays) {
  // The third number of the overlay entry is its size, 4, and agrees with the four bytes given.
  // The image has no banner and no files.
  const auto image = RomWriter().game_code("YKRP").overlay7({3, 0x037F8000, 4, 0, 0, 0, 0}, {1, 2, 3, 4}).build();
  test::TempDir dir;
  RecordingReporter reporter;
  ASSERT_TRUE(extract_rom(image, dir.path(), {}, reporter));
  // The warning takes index 4, where sample_lines has the file count, and pushes that line to 5.
  // ARM7 overlays do not make the run fail.
  EXPECT_EQ(reporter.lines[4], "[ATTENTION] overlays ARM7 présents mais non extraits");
  EXPECT_EQ(reporter.lines[5], "NitroFS : 0 fichiers, 0.0 Mio");
  EXPECT_EQ(reporter.lines[6], "Assets : 0 fichiers (0.0 Mio décompressés), 0 archives déballées");
  // Neither file is written empty: without a banner there is no icon, and without assets no list.
  EXPECT_FALSE(fs::exists(dir / "banner/icon.png"));
  EXPECT_FALSE(fs::exists(dir / "assets.json"));
  const auto manifest = text_of(dir / "manifest.json");
  // The manifest keeps its keys when there is nothing to say, with an empty object, null or an
  // empty list according to the key.
  EXPECT_NE(manifest.find("\"banner_titles\": {},"), std::string::npos);
  EXPECT_NE(manifest.find("\"module_params\": null,"), std::string::npos);
  EXPECT_NE(manifest.find("\"files\": [],"), std::string::npos);
}

// An image that fails half-way, after its files were read and written
// aside, leaves nothing of its run: a fresh output folder is not made, and an
// earlier extraction stays as it was, in every mode.
TEST(Extract, AFailedExtractionLeavesNothingOfItsRun) {
  // Gives an otherwise accepted image 32 files, so that there is something to clean up when the
  // later part fails. The writer may come with its overlays already added.
  const auto failing = [](RomWriter rom) {
    for (int i = 0; i < 32; ++i)
      rom.file(fmt::format("data/p/{:02}.bin", i), test::sample_binary(4096, static_cast<std::uint32_t>(i)));
    return rom.game_code("YKRP").build();
  };
  // Overlay 0 is sound, with 3 bytes declared and 3 given. Overlay 1 declares 5 and holds 4, so
  // the run fails after one overlay has passed.
  const ByteVec overlay = failing(RomWriter()
                                      .overlay9({0, 0x02100000, 3, 0, 0, 0, 0}, {1, 2, 3})
                                      .overlay9({1, 0x02100000, 5, 0, 0, 0, 0}, {1, 2, 3, 4}));
  // The banner lies past the end: it is read after the code and the files.
  const ByteVec banner = RomWriter::with_header_word(failing(RomWriter()), 0x068, 0x7FFFFF00);
  const struct {
    // A pointer avoids copying the image; both images above outlive the table.
    const ByteVec* image;
    std::string error;
  } cases[] = {
      {&overlay, "overlay 1 : 0x4 octets décompressés, 0x5 attendus"},
      {&banner, fmt::format("lecture hors limites : 2112 octet(s) à 0x7fffff00, taille {:#x}", banner.size())},
  };
  const ExtractOptions modes[] = {{.unpack = true, .pack = false, .raw_fs = true},
                                  {.unpack = false, .pack = false, .raw_fs = true},
                                  {.unpack = true, .pack = true, .raw_fs = false}};
  test::TempDir dir;
  RecordingReporter first;
  // One good extraction serves all the cases below. Since it is never made again, damage done by
  // one failed run would show in every later check.
  ASSERT_TRUE(extract_rom(test::sample_rom(), dir / "earlier", {.unpack = true, .pack = false, .raw_fs = true}, first));
  const auto earlier = tree(dir / "earlier");
  const auto earlier_manifest = text_of(dir / "earlier/manifest.json");
  for (const auto& c : cases) {
    for (const auto& mode : modes) {
      // `fresh` must not be there beforehand, and it is not, because each failed run leaves it
      // absent for the next.
      for (const char* out : {"fresh", "earlier"}) {
        RecordingReporter reporter;
        const auto r = extract_rom(*c.image, dir / out, mode, reporter);
        ASSERT_FALSE(r) << out;
        EXPECT_EQ(r.error().to_string(), c.error);
      }
      EXPECT_FALSE(fs::exists(dir / "fresh")) << mode.unpack << mode.pack << mode.raw_fs;
      std::vector<std::string> left;
      // Lists the top level with its folders, since tree would miss a staging folder that holds no
      // file.
      for (const auto& e : fs::directory_iterator(dir / "earlier")) left.push_back(e.path().filename().string());
      std::sort(left.begin(), left.end());
      EXPECT_EQ(left, (std::vector<std::string>{"assets", "assets.json", "banner", "code", "fs", "manifest.json"}))
          << "no staging folder left";
      // tree compares names alone, so the manifest's contents are compared apart.
      EXPECT_EQ(tree(dir / "earlier"), earlier);
      EXPECT_EQ(text_of(dir / "earlier/manifest.json"), earlier_manifest);
    }
  }
}

// Killed during its final swap, an extraction leaves its staging folder with
// the previous extraction's parts it had set aside (here `code` and the
// manifest, whose new copy had already taken its place). The next run, even
// one whose image is refused, puts the previous extraction back whole before
// it removes that folder, and says both.
TEST(Extract, WhatAKilledRunSetAsideOfThePreviousExtractionIsPutBack) {
  test::TempDir dir;
  const fs::path out = dir / "out";
  RecordingReporter first;
  ASSERT_TRUE(extract_rom(test::sample_rom(), out, {.unpack = true, .pack = true, .raw_fs = false}, first));
  const auto earlier = tree(out);
  const auto earlier_manifest = text_of(out / "manifest.json");

  // Makes a process id that surely belongs to nobody running. The child ends at once, and waitpid
  // matters: until it is reaped, a dead child still holds its id and could pass for a live run.
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  // Leaves without running exit handlers or flushing buffers, which the child shares by copy with
  // the test program.
  if (child == 0) ::_exit(0);
  ASSERT_EQ(::waitpid(child, nullptr, 0), child);
  // A staging folder carries the id of the process that made it, which lets a later run tell a
  // dead one's remains.
  const fs::path staging = out / fmt::format(".lumo-extract.{}.0.tmp", child);
  fs::create_directories(staging / ".earlier");
  // Rebuilds the state in the middle of the swap: two old parts are set aside in `.earlier`, while
  // the pack and the other outputs are still in place.
  fs::rename(out / "code", staging / ".earlier/code");
  fs::rename(out / "manifest.json", staging / ".earlier/manifest.json");
  // The killed run's manifest already stands where the old one was, so putting things back has to
  // replace a file and not merely fill a gap.
  ASSERT_TRUE(core::write_file(out / "manifest.json", std::string_view("{\"du\": \"run tué\"}")));
  // An output that had not yet left the staging folder, which shows that the swap was unfinished.
  ASSERT_TRUE(core::write_file(staging / "assets.json", std::string_view("[]")));

  RecordingReporter reporter;
  // A hundred zero bytes are no cartridge, so this run fails. Recovery has to happen all the same.
  EXPECT_FALSE(extract_rom(ByteVec(100, 0), out, {.unpack = true, .pack = true, .raw_fs = false}, reporter));
  EXPECT_EQ(tree(out), earlier);
  EXPECT_EQ(text_of(out / "manifest.json"), earlier_manifest);
  EXPECT_FALSE(fs::exists(staging));
  // Two lines and no more: the image is too poor even for a summary line.
  ASSERT_EQ(reporter.lines.size(), 2u);
  // The parts are named before the removal is announced, in the order in which the work has to be
  // done: the folder holds the only copy of what is put back.
  EXPECT_EQ(reporter.lines[0],
            fmt::format("[INFO] extraction interrompue : code, manifest.json de l'extraction précédente remis en "
                        "place dans {}",
                        out.string()));
  EXPECT_EQ(reporter.lines[1],
            fmt::format("[INFO] reste d'une extraction interrompue supprimé : {} (0.0 Mio)", staging.string()));
}

// Killed once its outputs had all taken their places, while its staging
// folder (with the previous extraction set aside in it) was being removed, a
// run's extraction is whole: the next run removes what is left of that folder
// and puts nothing of the previous extraction back over the new one.
TEST(Extract, AKilledRunWhoseOutputsAreAllInPlaceKeepsThem) {
  test::TempDir dir;
  const fs::path out = dir / "out";
  RecordingReporter first;
  // Folder mode first and pack mode later, so the two extractions differ in their files and a
  // wrong recovery would show.
  ASSERT_TRUE(extract_rom(test::sample_rom(), out, {.unpack = true, .pack = false, .raw_fs = false}, first));

  // A process id that is free again, got the same way as in the test above.
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) ::_exit(0);
  ASSERT_EQ(::waitpid(child, nullptr, 0), child);
  const fs::path left = out / fmt::format(".lumo-extract.{}.0.tmp", child);

  // The staging folder as it stands when the run reports its end: what a kill
  // there leaves behind, under the name of a process that is gone.
  struct KilledAtTheEnd final : extract::Reporter {
    fs::path out, left;
    void line(std::string) override {}
    void progress(float fraction) override {
      // Copies once, at the end: at 1.0 the outputs are in place, but the staging folder is not
      // yet removed.
      if (fraction < 1.0f) return;
      for (const auto& e : fs::directory_iterator(out)) {
        // The dot after the id keeps 12 from matching 123, and the copy made here, under another
        // id, from being copied in turn.
        if (e.path().filename().string().starts_with(fmt::format(".lumo-extract.{}.", ::getpid())))
          fs::copy(e.path(), left, fs::copy_options::recursive);
      }
    }
  } killed;
  killed.out = out;
  killed.left = left;
  ASSERT_TRUE(extract_rom(test::sample_rom(), out, {.unpack = true, .pack = true, .raw_fs = false}, killed));
  // If the staging folder were already gone at 1.0, nothing would have been copied and the rest
  // would prove nothing.
  ASSERT_TRUE(fs::exists(left));
  auto extracted = tree(out);
  // The copied remains lie inside the output folder, so they are taken out of the list that must
  // survive.
  std::erase_if(extracted, [](const std::string& f) { return f.starts_with(".lumo-extract."); });
  ASSERT_FALSE(fs::exists(out / "assets")) << "the pack took the folder's place";

  RecordingReporter reporter;
  EXPECT_FALSE(extract_rom(ByteVec(100, 0), out, {.unpack = true, .pack = true, .raw_fs = false}, reporter));
  // Had the old parts been put back, the `assets` folder of the first run would appear here.
  EXPECT_EQ(tree(out), extracted);
  EXPECT_FALSE(fs::exists(left));
  ASSERT_FALSE(reporter.lines.empty());
  // The line ends with a size, which is left open. That it comes first shows that nothing was
  // reported as put back before it.
  EXPECT_TRUE(reporter.lines[0].starts_with(
      fmt::format("[INFO] reste d'une extraction interrompue supprimé : {} (", left.string())))
      << reporter.lines[0];
}

TEST(Extract, EarlierOutputsThatWouldContradictAreReplaced) {
  const auto image = test::sample_rom();
  test::TempDir dir;
  // The manifest marks the folder as holding an earlier extraction, which gives the run the right
  // to clear `assets` and `code`. The next test leaves it out and gets the opposite result.
  ASSERT_TRUE(core::write_file(dir / "manifest.json", std::string_view("{}")));
  ASSERT_TRUE(core::write_file(dir / "assets/stale.bin", std::string_view("old")));
  ASSERT_TRUE(core::write_file(dir / "code/overlays/overlay9_0042.bin", std::string_view("old")));
  // A name that no extraction writes, so it stays even in a marked folder.
  ASSERT_TRUE(core::write_file(dir / "keep.txt", std::string_view("the player's own")));
  RecordingReporter reporter;
  ASSERT_TRUE(extract_rom(image, dir.path(), {.unpack = true, .pack = true, .raw_fs = false}, reporter));
  // The new assets are in the pack, and a folder left beside it would offer a second, outdated
  // set.
  EXPECT_FALSE(fs::exists(dir / "assets"));
  EXPECT_FALSE(fs::exists(dir / "code/overlays/overlay9_0042.bin"));
  EXPECT_TRUE(fs::exists(dir / "keep.txt"));

  // Back to folder mode without unpacking: the pack and the asset list go too.
  ASSERT_TRUE(extract_rom(image, dir.path(), {.unpack = false, .pack = false, .raw_fs = false}, reporter));
  EXPECT_FALSE(fs::exists(dir / "assets.pak"));
  EXPECT_FALSE(fs::exists(dir / "assets.json"));
}

TEST(Extract, AFolderWithoutAnExtractionKeepsItsOwnFiles) {
  test::TempDir dir;
  ASSERT_TRUE(core::write_file(dir / "code/main.c", std::string_view("int main;")));
  ASSERT_TRUE(core::write_file(dir / "assets/logo.png", std::string_view("png")));
  RecordingReporter reporter;
  // With no manifest, what lies in `code` and `assets` is taken for the user's own and kept. The
  // new code files join main.c in the same folder.
  ASSERT_TRUE(extract_rom(test::sample_rom(), dir.path(), {.unpack = true, .pack = true, .raw_fs = false}, reporter));
  EXPECT_TRUE(fs::exists(dir / "code/main.c"));
  EXPECT_TRUE(fs::exists(dir / "assets/logo.png"));
  EXPECT_TRUE(fs::exists(dir / "assets.pak"));
}

TEST(Extract, HostileNamesNeverLeaveTheOutputFolder) {
  // Three bad names inside an archive. The first two are cut down to their last component and
  // written as evil.bin and evil2.bin; `..` has nothing usable left and is refused.
  const ByteVec narc =
      test::NarcWriter().file("../../../evil.bin", {1}).file("/etc/evil2.bin", {2}).file("..", {3}).build();
  // A bad name in the cartridge's own file table is treated more strictly: `../escape.bin` is
  // refused whole, not cut down.
  const auto image = RomWriter().game_code("YKRP").file("../escape.bin", {4}).file("data/a.narc", narc).build();
  test::TempDir root;
  const auto out = root / "out";
  RecordingReporter reporter;
  ASSERT_TRUE(extract_rom(image, out, {.unpack = true, .pack = false, .raw_fs = false}, reporter));
  EXPECT_EQ(tree(root / "out/assets"), (std::vector<std::string>{"data/a.narc/evil.bin", "data/a.narc/evil2.bin"}));
  // The root holds the output folder and nothing else, so equal counts mean that no file landed
  // outside it.
  EXPECT_EQ(tree(root.path()).size(), tree(out).size()) << "nothing beside the output folder";
  // Looks for a line by its beginning, since the reason after it and its place in the report do
  // not matter here.
  const auto warned = [&](std::string_view start) {
    return std::any_of(reporter.lines.begin(), reporter.lines.end(),
                       [&](const std::string& l) { return l.starts_with(start); });
  };
  EXPECT_TRUE(warned("[ATTENTION] ../escape.bin : chemin refusé"));
  EXPECT_TRUE(warned("[ATTENTION] data/a.narc : nom de fichier refusé .."));

  // Raw files go through the same check.
  RecordingReporter raw_report;
  ASSERT_TRUE(extract_rom(image, out, {.unpack = false, .pack = false, .raw_fs = true}, raw_report));
  // The archive is kept packed in this mode, so the names inside it are not looked at.
  EXPECT_EQ(tree(out / "fs"), (std::vector<std::string>{"data/a.narc"}));
  // Exactly one warning for the file, not one for each stage that meets it.
  EXPECT_EQ(std::count_if(raw_report.lines.begin(), raw_report.lines.end(),
                          [](const std::string& l) { return l.starts_with("[ATTENTION] ../escape.bin"); }),
            1);
  EXPECT_FALSE(fs::exists(root / "escape.bin"));
  EXPECT_FALSE(fs::exists(out / "escape.bin"));
}

// The digest of a whole output folder: every regular file's path and the
// SHA-1 of its bytes, in path order, digested once more.
std::string tree_digest(const fs::path& root) {
  std::string listing;
  for (const auto& name : tree(root)) {
    const auto bytes = core::read_file(root / name).value();
    // One line for each file, such as `assets.json` and its digest. A renamed file changes the
    // result as much as a changed byte, but an empty folder does not.
    listing += fmt::format("{} {}\n", name, sha1_hex(bytes));
  }
  return sha1_hex(std::span(reinterpret_cast<const std::uint8_t*>(listing.data()), listing.size()));
}

// Every mode of the command line and of the launcher writes, on the sample
// cartridges and on the mixed image, exactly the files it wrote when
// these digests were taken: a faster extraction changes no byte.
TEST(Extract, EveryModeWritesTheSameBytesAsBefore) {
  // The four combinations used below. None joins the pack with the raw files.
  const ExtractOptions full{.unpack = true, .pack = false, .raw_fs = true};
  const ExtractOptions folder{.unpack = true, .pack = false, .raw_fs = false};
  const ExtractOptions raw{.unpack = false, .pack = false, .raw_fs = true};
  const ExtractOptions pack{.unpack = true, .pack = true, .raw_fs = false};
  const struct {
    const char* image;
    ExtractOptions options;
    const char* digest;
  } cases[] = {
      {"sample", full, "8d6495a6882e7a546619bd8ed9dabf9de750f4ac"},
      {"sample", folder, "32d1c0bfb44887d12bd73972c3ae4d2ad1484d23"},
      {"sample", raw, "c554c3c983586fb23d2387417ba4fcee539816d4"},
      {"sample", pack, "b0ebaa1761225c94fdfac016fdf84497113c0c8a"},
      {"tables", folder, "1bfb25cc6bc53dfbcb309ff72415a28a2cd176b7"},
      {"tables", pack, "b4952f46c900b73fea21d3b3c2a15be8f77e0e84"},
      {"mixed", full, "cab1869b15d7b6d9e48e23fba4a377e80e3b7ff5"},
      {"mixed", folder, "e655fb8329d7e679685a56168485b68768509244"},
      {"mixed", raw, "782931f18d97dc763d03ee66e293ab30bcd44d43"},
      {"mixed", pack, "b01d3d4c3e7f829444c4ab179b64fa5fc5ca2cb9"},
  };
  // The cartridge with every table is taken in the modes without the raw
  // files; its digests are taken again whenever the sample's data grows
  // (the extraction's code unchanged). The mixed image is the
  // benchmark's with twenty times fewer files and less code: the same kinds
  // and contents. An image identified first is extracted from what the
  // identification read: the same bytes.
  const std::map<std::string_view, ByteVec> images{
      {"sample", test::sample_rom()}, {"tables", test::sample_rom_with_tables()}, {"mixed", test::mixed_rom(20)}};
  for (const auto& c : cases) {
    test::TempDir dir;
    RecordingReporter reporter;
    // at() throws on a name missing from the map, so a misspelt case fails instead of passing on
    // an empty image.
    const ByteVec& image = images.at(c.image);
    const auto done = extract_rom(image, dir / "out", c.options, reporter);
    ASSERT_TRUE(done) << done.error().to_string();
    EXPECT_EQ(tree_digest(dir / "out"), c.digest)
        << c.image << " unpack " << c.options.unpack << " pack " << c.options.pack << " raw " << c.options.raw_fs;
    // Identification and extraction as two steps, the second starting from the result of the
    // first. The digest covers relative paths only, so the other folder name leaves it the same.
    const auto identified = identify(image, reporter);
    ASSERT_TRUE(identified) << identified.error().to_string();
    const auto again = extract_rom(*identified, dir / "identified", c.options, reporter);
    ASSERT_TRUE(again) << again.error().to_string();
    EXPECT_EQ(tree_digest(dir / "identified"), c.digest) << c.image << " identified first";
  }
}

}  // namespace
}  // namespace lumo::extract
