/*
 * Checks how cartridge files are unpacked into an AssetSink, either a folder or a pack taken out
 * as a map. unpack_file cuts one file out of the image, decompresses it and returns an Unpacked;
 * unpack_archive adds an archive and its members to an Unpacked it is given. The records list what
 * was found, archives before their members, and the warnings tell what was refused or left as it
 * was. member_name, format_of and list_assets are checked apart: they settle the stored names, the
 * format labels and the final report.
 */
#include "extract/unpack.hpp"

#include <filesystem>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "core/file.hpp"
#include "support/compression_writer.hpp"
#include "support/recording_reporter.hpp"
#include "support/rom_writer.hpp"
#include "support/temp_dir.hpp"

namespace lumo::extract {
namespace {

using formats::compression::CorvanMethod;
using formats::compression::NintendoKind;
using test::ByteVec;
using test::NarcWriter;

ByteVec text(std::string_view s) { return {s.begin(), s.end()}; }

std::vector<std::string> paths_of(const Unpacked& u) {
  std::vector<std::string> out;
  for (const auto& r : u.records) out.push_back(r.path);
  return out;
}

TEST(Unpack, MemberNamesStayInsideTheArchiveFolder) {
  const struct {
    std::string_view raw;
    std::optional<std::string> name;
  } cases[] = {
      {"a\\b.bin", "a/b.bin"}, {"..\\x.bin", "x.bin"},     {"..", std::nullopt},    {"/abs/y.bin", "y.bin"},
      {"C:\\z.bin", "z.bin"},  {"./w.bin", "w.bin"},       {"a/../v.bin", "v.bin"}, {"dir/..", std::nullopt},
      {"", std::nullopt},      {"plain.bin", "plain.bin"},
  };
  // Backslashes count as slashes. A name that is rooted, starts with a drive or "./", or holds
  // ".." is cut to its last component: a/../v.bin gives v.bin. Where that component is ".."
  // itself, as in dir/.., no name is left and the result is nullopt.
  for (const auto& c : cases) EXPECT_EQ(member_name(c.raw), c.name) << c.raw;
}

TEST(Unpack, MemberNamesOfPlainComponentsAreKeptAsTheyAre) {
  const struct {
    std::string_view raw;
    std::optional<std::string> name;
  } cases[] = {
      {"a/./b.bin", "a/./b.bin"},
      {"a//b.bin", "a//b.bin"},
      {"a\\.\\b.bin", "a/./b.bin"},
      {"sub/dir/c.bin", "sub/dir/c.bin"},
      {"../x/", "x"},
      {"a/../b/..", std::nullopt},
      {"/", std::nullopt},
      {"a/b:c.bin", std::nullopt},
  };
  // A "." or an empty component in the middle stays as written. A colon within a plain name is
  // refused, unlike the drive of C:\z.bin above, which is dropped.
  for (const auto& c : cases) EXPECT_EQ(member_name(c.raw), c.name) << c.raw;
}

TEST(Unpack, FormatIsTheTrimmedPrintableMagic) {
  const struct {
    ByteVec bytes;
    std::string format;
  } cases[] = {
      {text("NARC...."), "NARC"}, {text("ab  rest"), "ab"},       {text("    "), ""},
      {text("abc"), "bin"},       {{0x01, 'A', 'B', 'C'}, "bin"},
  };
  // The first four bytes must exist and be printable, otherwise the label is "bin". Spaces are
  // trimmed after that test, so four spaces give an empty label and not "bin".
  for (const auto& c : cases) EXPECT_EQ(format_of(c.bytes), c.format);
}

TEST(Unpack, CompressedArchiveIsRecordedBeforeItsMembersAndNotStored) {
  test::TempDir dir;
  auto sink = AssetSink::folder(dir.path());
  const ByteVec narc = NarcWriter().file("x.bin", text("xx")).file("sub/y.bin", text("yyy")).build();
  const ByteVec image = test::nintendo_file(NintendoKind::Lz10, narc);
  // The last two numbers are the start and the end of the file in the image, not a start and a
  // size: 4 and 99 in a later test are reported as 0x4..0x63.
  const auto u = unpack_file(sink, image, {"data/p.narc", 0, 0, static_cast<std::uint32_t>(image.size())});
  ASSERT_EQ(u.records.size(), 3u);
  // The recorded size is the one after decompression, narc.size() and not image.size().
  EXPECT_EQ(u.records[0], (AssetEntry{"data/p.narc", "NARC", narc.size(), NintendoKind::Lz10, Container::Narc}));
  EXPECT_EQ(u.records[1], (AssetEntry{"data/p.narc/x.bin", "bin", 2, std::nullopt, std::nullopt}));
  EXPECT_EQ(u.records[2].path, "data/p.narc/sub/y.bin");
  EXPECT_TRUE(u.warnings.empty());
  // The archive's path becomes the folder that holds its members, so the archive itself cannot be
  // stored under that name.
  EXPECT_FALSE(std::filesystem::is_regular_file(dir / "data/p.narc"));
  EXPECT_EQ(core::read_file(dir / "data/p.narc/sub/y.bin").value(), text("yyy"));
}

TEST(Unpack, NestingStopsAtDepthEight) {
  ByteVec bytes = text("core");
  // Nine archives, one inside the other, with the text at the centre.
  for (int i = 0; i < 9; ++i) bytes = NarcWriter().file("n", bytes).build();
  auto sink = AssetSink::pack();
  Unpacked u;
  unpack_archive(sink, "top", bytes, std::nullopt, 0, u);
  ASSERT_EQ(u.records.size(), 9u);
  // Record i is the archive at depth i. Depths 0 to 7 are opened; the ninth archive, at depth 8,
  // is recorded without a container and stored whole under top and eight "n", so the text inside
  // it is not reached.
  for (std::size_t i = 0; i < 8; ++i) EXPECT_EQ(u.records[i].container, Container::Narc) << i;
  EXPECT_EQ(u.records[8].container, std::nullopt);
  EXPECT_EQ(u.records[8].format, "NARC");
  auto map = sink.take_pack().value();
  ASSERT_EQ(map.size(), 1u);
  EXPECT_EQ(map.begin()->first, "top/n/n/n/n/n/n/n/n");
}

TEST(Unpack, RefusedNamesBrokenArchivesAndDuplicatesBecomeWarnings) {
  auto sink = AssetSink::pack();
  Unpacked u;
  const ByteVec narc =
      NarcWriter().file("..", text("refused")).file("..\\up.bin", text("first")).file("up.bin", text("second")).build();
  unpack_archive(sink, "a.narc", narc, std::nullopt, 0, u);
  ByteVec broken = text("NARC");
  // Four bytes of magic and four zeros cannot be read as an archive. The file is still recorded,
  // and its bytes are stored unchanged.
  broken.resize(8, 0);
  unpack_archive(sink, "b.narc", broken, std::nullopt, 0, u);
  unpack_archive(sink, "empty.narc", NarcWriter().build(), std::nullopt, 0, u);

  EXPECT_EQ(paths_of(u),
            (std::vector<std::string>{"a.narc", "a.narc/up.bin", "a.narc/up.bin", "b.narc", "empty.narc"}));
  ASSERT_EQ(u.warnings.size(), 2u);
  EXPECT_EQ(u.warnings[0], "a.narc : nom de fichier refusé ..");
  EXPECT_TRUE(u.warnings[1].starts_with("b.narc : archive illisible (")) << u.warnings[1];
  EXPECT_TRUE(u.warnings[1].ends_with("), copiée telle quelle"));
  const auto map = sink.take_pack().value();
  // Five records but two stored files: the opened archives are not stored, the empty one has no
  // members, and the duplicates share one path.
  EXPECT_EQ(map.size(), 2u);
  EXPECT_EQ(map.at("a.narc/up.bin"), text("second"));
  EXPECT_EQ(map.at("b.narc"), broken);
}

TEST(Unpack, CartridgeNamesThatLeaveTheFolderAreSkipped) {
  test::TempDir dir;
  auto sink = AssetSink::folder(dir / "assets");
  const ByteVec image = text("payload");
  // Unlike a member's name, a cartridge name is not shortened: the file is skipped. The range 0 to
  // 7 covers the whole image, so the name is the one reason to refuse.
  for (const char* name : {"../escape.bin", "/abs.bin", "a/../../b.bin"}) {
    const auto u = unpack_file(sink, image, {name, 0, 0, 7});
    EXPECT_TRUE(u.records.empty()) << name;
    ASSERT_EQ(u.warnings.size(), 1u);
    EXPECT_TRUE(u.warnings[0].starts_with(fmt::format("{} : chemin refusé", name))) << u.warnings[0];
  }
  const auto outside = unpack_file(sink, image, {"data/x.bin", 0, 4, 99});
  ASSERT_EQ(outside.warnings.size(), 1u);
  EXPECT_EQ(outside.warnings[0], "data/x.bin : fichier hors de l'image (0x4..0x63, taille 0x7)");
  EXPECT_FALSE(std::filesystem::exists(dir / "escape.bin"));
  // Not even the sink's own folder exists, so the refused files left nothing on disk.
  EXPECT_FALSE(std::filesystem::exists(dir / "assets"));
}

TEST(Unpack, MakersHeaderIsRemovedOnlyFromArchives) {
  auto sink = AssetSink::pack();
  const ByteVec gpc1 = test::Gpc1Writer().file("m.cfg", text("menu")).build();
  const ByteVec packed = test::corvan_file(CorvanMethod::Lz10, gpc1);
  const auto u = unpack_file(sink, packed, {"menu.gpc", 0, 0, static_cast<std::uint32_t>(packed.size())});
  ASSERT_EQ(u.records.size(), 2u);
  // Both compression families have an Lz10, so the record must keep the family along with the
  // method.
  EXPECT_EQ(u.records[0].compression, Compression(CorvanMethod::Lz10));
  EXPECT_EQ(compression_text(*u.records[0].compression), "CorvanCo(Lz10)");
  EXPECT_EQ(u.records[1].path, "menu.gpc/m.cfg");
}

TEST(Unpack, SummaryListsTwentyFormatsByCountAndCompressionsByName) {
  std::vector<AssetEntry> records;
  // Format f gets f % 3 + 1 records: nine formats have 1, eight have 2 and eight have 3, which
  // makes 9 + 16 + 24 = 49 records of 1 MiB.
  for (int f = 0; f < 25; ++f)
    for (int n = 0; n <= f % 3; ++n)
      records.push_back({fmt::format("f{}_{}", f, n), fmt::format("F{:02}", f), 1048576, std::nullopt, std::nullopt});
  records.push_back({"arc", "NARC", 100, NintendoKind::Lz11, Container::Narc});
  records.push_back({"z", "F00", 0, CorvanMethod::None, std::nullopt});
  test::RecordingReporter reporter;
  list_assets(records, reporter);
  const auto& l = reporter.lines;
  ASSERT_EQ(l.size(), 1u + 1 + 20 + 1 + 2);
  // Of the 51 records the unpacked archive is counted apart, which leaves 50 files.
  EXPECT_EQ(l[0], "Assets : 50 fichiers (49.0 Mio décompressés), 1 archives déballées");
  EXPECT_EQ(l[1], "Formats :");
  EXPECT_EQ(l[2], "  F02          3");  // counts 3 first, in byte order of the format
  EXPECT_EQ(l[3], "  F05          3");
  // The eight formats with 3 records fill l[2] to l[9], so the first format with 2 comes at l[10].
  EXPECT_EQ(l[10], "  F00          2");  // F00 has 1 + the extra record
  EXPECT_EQ(l[22], "Compressions :");
  // CorvanCo(None) is listed like any other compression; records whose compression is nullopt are
  // left out.
  EXPECT_EQ(l[23], "  CorvanCo(None)           1");
  EXPECT_EQ(l[24], "  Nintendo(Lz11)           1");
}

}  // namespace
}  // namespace lumo::extract
