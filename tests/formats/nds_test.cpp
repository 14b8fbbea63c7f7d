/*
 * Checks the reading of a Nintendo DS ROM image through Rom: header, ARM9 executable, overlays,
 * files and banner, plus the file name table through fnt::parse. RomWriter builds valid images,
 * and tests then patch header words or table rows at fixed offsets to reach the refusals. Parsing
 * needs only the 512-byte header; damage elsewhere shows up when the accessor concerned is called,
 * so error tests parse first and then check one accessor. Bounds errors are compared as offset,
 * length and available size.
 */
#include "formats/nds.hpp"

#include <gtest/gtest.h>

#include "support/byte_writer.hpp"
#include "support/prefixes.hpp"
#include "support/rom_writer.hpp"

namespace lumo::formats {
namespace {

using test::ByteVec;
using test::RomWriter;

ByteVec bytes_of(std::string_view s) { return {s.begin(), s.end()}; }

// A failure of another kind is reported with its message and gives an empty value, so the calling
// test goes on without dereferencing null.
OutOfBounds oob(const ReadError& e) {
  EXPECT_NE(e.out_of_bounds(), nullptr) << e.message();
  return e.out_of_bounds() ? *e.out_of_bounds() : OutOfBounds{};
}

// A BLZ block that decodes `prefix` followed by "cba" seven times: three
// literals, then one reference of 18 bytes repeating them.
ByteVec blz_block(const ByteVec& prefix) {
  ByteVec block = prefix;
  // BLZ is decoded from the end backwards. Flag byte 0x10 gives three literals, a, b and c, then
  // one reference stored as 0xF000: length 15 + 3 = 18, distance 0 + 3 = 3. Written backwards,
  // these 21 bytes read "cba" seven times.
  block.insert(block.end(), {0x00, 0xF0, 'c', 'b', 'a', 0x10});
  test::ByteWriter footer;
  // The compressed part counts 14 bytes, 6 of data and 8 of footer, with the footer length in the
  // top byte. The second word is the growth: 21 - 14 = 7. The prefix lies outside those 14 bytes
  // and is kept as it is.
  footer.u32(14 | (8u << 24)).u32(7);
  block.insert(block.end(), footer.data().begin(), footer.data().end());
  return block;
}

TEST(Rom, HeaderFieldsAndChecksum) {
  const auto image = RomWriter().title("LUMO").game_code("ABCD").maker_code("01").rom_version(3).build();
  const auto rom = Rom::parse(image).value();
  const auto& h = rom.header();
  EXPECT_EQ(h.title, "LUMO");
  EXPECT_EQ(h.game_code, "ABCD");
  EXPECT_EQ(h.maker_code, "01");
  EXPECT_EQ(h.rom_version, 3);
  EXPECT_EQ(h.arm9_ram, 0x02000000u);
  EXPECT_EQ(h.used_rom_size, image.size());
  EXPECT_TRUE(h.header_crc_ok);

  const auto bad = RomWriter().bad_header_crc().build();
  EXPECT_FALSE(Rom::parse(bad).value().header().header_crc_ok) << "a wrong checksum is recorded, not refused";
}

TEST(Rom, HeaderTextFieldsAndSize) {
  ByteVec image(512, 0);
  image[0] = 'A';
  image[1] = 0;
  image[2] = 'B';      // a NUL inside the text stays
  image[0x0C] = 0xFF;  // invalid UTF-8 becomes U+FFFD
  const auto h = RomHeader::parse(image).value();
  // The length is explicit because a plain literal would stop at the inner NUL. The NULs that pad
  // the field after "B" are dropped.
  EXPECT_EQ(h.title, std::string("A\0B", 3));
  EXPECT_EQ(h.game_code, "\xEF\xBF\xBD");
  EXPECT_EQ(h.maker_code, "");

  const ByteVec short_image(511, 0);
  // The header is requested as one range of 512 bytes, so the error names the whole range.
  EXPECT_EQ(oob(Rom::parse(short_image).error()), (OutOfBounds{0, 512, 511}));
}

TEST(Rom, Arm9WithoutParametersComesBackAsStored) {
  const auto code = bytes_of("plain arm9 code!");
  const auto image = RomWriter().arm9(code).build();
  const auto rom = Rom::parse(image).value();
  EXPECT_EQ(rom.arm9().value(), code);
  EXPECT_EQ(rom.module_params().value(), std::nullopt);
}

TEST(Rom, ModuleParametersAndUncompressedArm9) {
  test::ByteWriter exe;
  // Seven words follow 8 filler bytes. The sixth, at 8 + 0x14, is the compressed end, and its 0
  // marks the executable as plain; the seventh is only carried through.
  exe.fill(8, 0x11).u32(0x100).u32(0x104).u32(0x108).u32(0x10C).u32(0x110).u32(0).u32(0x5000);
  const auto image = RomWriter().arm9(exe.data(), 8).build();
  const auto rom = Rom::parse(image).value();
  const auto params = rom.module_params().value();
  ASSERT_TRUE(params);
  EXPECT_EQ(*params, (ModuleParams{8, 0x100, 0x104, 0x108, 0x10C, 0x110, 0, 0x5000}));
  EXPECT_EQ(rom.arm9().value(), exe.data()) << "a compressed end of 0 means not compressed";
}

TEST(Rom, CompressedArm9IsDecompressedAndMarkedPlain) {
  // Parameters at 8 inside the plain prefix; the compressed zone ends at Z.
  test::ByteWriter prefix;
  // The prefix is 40 bytes, so the zone is 40 + 14 = 54 bytes long. 0xFFFFFFFF holds the place of
  // the compressed end, which depends on that length and is patched in below. The patch works in
  // place because the prefix is stored uncompressed.
  prefix.fill(8, 0x22).u32(1).u32(2).u32(3).u32(4).u32(5).u32(0xFFFFFFFF).u32(0x7777).fill(4, 0x33);
  const ByteVec zone = blz_block(prefix.data());
  ByteVec stored = zone;
  const ByteVec tail = bytes_of("TAIL");
  stored.insert(stored.end(), tail.begin(), tail.end());
  const auto z = static_cast<std::uint32_t>(zone.size());
  // compressed_static_end = load address + Z
  for (std::size_t i = 0; i < 4; ++i) stored[8 + 0x14 + i] = static_cast<std::uint8_t>((0x02000000u + z) >> (8 * i));

  const auto rom_image = RomWriter().arm9(stored, 8).build();
  const auto rom = Rom::parse(rom_image).value();
  const auto arm9 = rom.arm9().value();

  ByteVec expected = prefix.data();
  // The decoder clears the compressed end in its output, so the result describes itself as
  // uncompressed.
  for (std::size_t i = 0; i < 4; ++i) expected[8 + 0x14 + i] = 0;
  for (int i = 0; i < 7; ++i) expected.insert(expected.end(), {'c', 'b', 'a'});
  // Bytes after the zone move behind the decoded data: 40 + 21 + 4 = 65 bytes, against 58 stored.
  expected.insert(expected.end(), tail.begin(), tail.end());
  EXPECT_EQ(arm9, expected);
  EXPECT_GT(arm9.size(), stored.size());

  // A compressed end past the executable is refused.
  auto broken = stored;
  for (std::size_t i = 0; i < 4; ++i)
    broken[8 + 0x14 + i] = static_cast<std::uint8_t>((0x02000000u + 0x1000) >> (8 * i));
  const auto broken_image = RomWriter().arm9(broken, 8).build();
  EXPECT_EQ(Rom::parse(broken_image).value().arm9().error().message(),
            "ARM9 : fin de zone compressée 0x1000 au-delà du binaire");
}

TEST(Rom, Arm9MarkerAndParameterBounds) {
  // An executable that ends the image: the marker word cannot be read.
  auto image = RomWriter().arm9(ByteVec(16, 1)).build();
  const auto size = static_cast<std::uint32_t>(image.size());
  // The word at 0x020 is the executable's offset in the image. With its size still 16, the
  // executable now ends exactly at the end of the image, where the marker word would start.
  image[0x020] = static_cast<std::uint8_t>(size - 16);
  image[0x021] = static_cast<std::uint8_t>((size - 16) >> 8);
  image[0x022] = image[0x023] = 0;
  const auto rom = Rom::parse(image).value();
  EXPECT_EQ(oob(rom.arm9().error()), (OutOfBounds{size, 4, size}));
  EXPECT_EQ(oob(rom.module_params().error()), (OutOfBounds{size, 4, size}));

  // Parameters that run past the executable name the first word that does not fit.
  const auto short_params = RomWriter().arm9(ByteVec(20, 0), 8).build();
  // Offsets here count from the start of the executable: the words at 8, 12 and 16 fit in its 20
  // bytes, and the one at 20 does not.
  EXPECT_EQ(oob(Rom::parse(short_params).value().module_params().error()), (OutOfBounds{20, 4, 20}));

  // A huge offset and size must not wrap past the check.
  auto wrap = RomWriter().build();
  // Offset 0xFFFFFFFF plus size 16 is 15 in 32-bit arithmetic, which would look like a range
  // inside the image.
  for (std::size_t i = 0; i < 4; ++i) wrap[0x020 + i] = 0xFF;
  wrap[0x02C] = 0x10;
  wrap[0x02D] = wrap[0x02E] = wrap[0x02F] = 0;
  EXPECT_FALSE(Rom::parse(wrap).value().arm9());
  EXPECT_FALSE(Rom::parse(wrap).value().module_params());
}

TEST(Rom, OverlaysAndTheirFiles) {
  RomWriter::OverlayRow plain{0, 0x02100000, 0x40, 0x10, 1, 2, 0};
  RomWriter::OverlayRow packed{1, 0x02200000, 0x80, 0, 0, 0, 0};
  const ByteVec block = blz_block(bytes_of("HEAD"));
  // The last word of a row holds the compressed size in its low 24 bits and the compressed flag in
  // bit 24. The size here is 4 + 14 = 18.
  packed.last_word = 0x01000000u | static_cast<std::uint32_t>(block.size());
  ByteVec packed_file = block;
  // The BLZ footer is found from the end of the data, so these two bytes have to be cut off before
  // decoding or they would be taken for part of it.
  packed_file.insert(packed_file.end(), {0xEE, 0xEE});             // dropped after the compressed size
  RomWriter::OverlayRow high_bits{2, 0, 0, 0, 0, 0, 0xFE000010u};  // only bit 24 counts

  const auto image = RomWriter()
                         .overlay9(plain, bytes_of("overlay zero"))
                         .overlay9(packed, packed_file)
                         .overlay9(high_bits, bytes_of("x"))
                         .overlay7({7, 0x037F8000, 4, 0, 0, 0, 0}, bytes_of("seven"))
                         .build();
  const auto rom = Rom::parse(image).value();
  const auto o9 = rom.overlays9().value();
  ASSERT_EQ(o9.size(), 3u);
  EXPECT_EQ(o9[0], (Overlay{0, 0x02100000, 0x40, 0x10, 1, 2, 0, 0, false}));
  EXPECT_TRUE(o9[1].compressed);
  EXPECT_EQ(o9[1].compressed_size, block.size());
  EXPECT_FALSE(o9[2].compressed);
  // The size field is kept even when the flag is clear.
  EXPECT_EQ(o9[2].compressed_size, 0x10u);
  EXPECT_EQ(rom.overlay_file(o9[0]).value(), bytes_of("overlay zero"));
  ByteVec expected = bytes_of("HEAD");
  for (int i = 0; i < 7; ++i) expected.insert(expected.end(), {'c', 'b', 'a'});
  EXPECT_EQ(rom.overlay_file(o9[1]).value(), expected);

  const auto o7 = rom.overlays7().value();
  ASSERT_EQ(o7.size(), 1u);
  // Files are numbered across both processors: the three ARM9 overlays take ids 0 to 2.
  EXPECT_EQ(o7[0].file_id, 3u);
  EXPECT_EQ(rom.overlay_file(o7[0]).value(), bytes_of("seven"));

  auto too_big = o9[1];
  too_big.compressed_size = 0x10000;
  // The size is checked against the 20 bytes of the overlay's own file, not against the image.
  EXPECT_EQ(oob(rom.overlay_file(too_big).error()), (OutOfBounds{0, 0x10000, packed_file.size()}));
}

TEST(Rom, OverlayTableRowsIgnoreAPartialRow) {
  auto image = RomWriter().overlay9({}, {1}).overlay9({}, {2}).overlay9({}, {3}).build();
  // The byte at 0x054 is the low byte of the table size. Rows take 32 bytes, so 70 holds two of
  // them and the 6 left over are ignored.
  image[0x054] = 70;  // two rows and 6 bytes
  EXPECT_EQ(Rom::parse(image).value().overlays9().value().size(), 2u);
}

TEST(Rom, FilesAndNamesRoundTrip) {
  const auto image = RomWriter()
                         .overlay9({}, bytes_of("ov"))
                         .file("a.bin", bytes_of("first"))
                         .file("data/b.bin", bytes_of("second"))
                         .file("data/c.bin", {})
                         .file("data/deep/d.txt", bytes_of("third"))
                         .file("z.bin", bytes_of("last"))
                         .build();
  const auto rom = Rom::parse(image).value();
  const auto names = rom.file_names().value();
  std::vector<std::pair<std::string, std::string>> got;
  for (const auto& f : names) {
    // Reading through the listed id ties each path to its contents, so a listing with shifted ids
    // would fail here. The overlay has no path and does not appear.
    const auto data = rom.file(f.file_id).value();
    EXPECT_EQ(data.size(), f.end - f.start);
    got.emplace_back(f.path, std::string(data.begin(), data.end()));
  }
  const std::vector<std::pair<std::string, std::string>> expected = {{"a.bin", "first"},
                                                                     {"data/b.bin", "second"},
                                                                     {"data/c.bin", ""},
                                                                     {"data/deep/d.txt", "third"},
                                                                     {"z.bin", "last"}};
  EXPECT_EQ(got, expected);
  EXPECT_EQ(names[0].file_id, 1) << "overlay files come first";
}

// Patches the FAT row of file `id` of an image.
void set_fat(ByteVec& image, std::uint32_t id, std::uint32_t start, std::uint32_t end) {
  // The FAT offset is read from its low 24 bits, enough for the small images built here. A row is
  // 8 bytes, start then end; the id must belong to an existing row, as nothing checks it.
  const std::uint32_t fat = image[0x48] | (std::uint32_t{image[0x49]} << 8) | (std::uint32_t{image[0x4A]} << 16);
  for (std::size_t i = 0; i < 4; ++i) {
    image[fat + 8 * id + i] = static_cast<std::uint8_t>(start >> (8 * i));
    image[fat + 8 * id + 4 + i] = static_cast<std::uint8_t>(end >> (8 * i));
  }
}

TEST(Rom, FileErrors) {
  auto image = RomWriter().file("a.bin", bytes_of("aaaa")).file("b.bin", bytes_of("bbbb")).build();
  {
    const auto rom = Rom::parse(image).value();
    EXPECT_EQ(rom.file(2).error().message(), "fichier 2 absent de la FAT");
    // Eight bytes times 0x40000000 is 0 in 32 bits, which would select row 0 instead of failing.
    EXPECT_EQ(rom.file(0x40000000).error().message(), "fichier 1073741824 absent de la FAT");
  }
  set_fat(image, 0, 0x300, 0x200);
  const auto size = static_cast<std::uint32_t>(image.size());
  // The end lies one byte past the image, the smallest overrun, and the start is valid.
  set_fat(image, 1, 0x100, size + 1);
  const auto rom = Rom::parse(image).value();
  EXPECT_EQ(rom.file(0).error().message(), "fichier 0 de taille négative");
  EXPECT_EQ(oob(rom.file(1).error()), (OutOfBounds{0x100, size + 1 - 0x100, size}));
  // The listing refuses a row that is not a range of the image, naming the file.
  EXPECT_EQ(rom.file_names().error().message(),
            "NDS : fichier 0 (a.bin) hors de l'image : 0x300 à 0x200, taille " + fmt::format("{:#x}", size));
}

TEST(Rom, Banner) {
  std::array<std::uint16_t, 16> palette{};
  palette[0] = 0x7FFF;           // colour 0 is transparent whatever it holds
  palette[1] = 0x001F;           // red
  palette[2] = 0x7C00 | 0x8000;  // blue, bit 15 ignored
  // A 5-bit channel is widened by repeating its high bits: 16 becomes (16 << 3) | (16 >> 2) = 132
  // = 0x84.
  palette[15] = 0x0210;          // green 16 → 0x84, red 16 → 0x84
  ByteVec bitmap(512, 0);
  // Tiles are 8 by 8 pixels at 4 bits each, 32 bytes per tile, and the low nibble is the left
  // pixel.
  bitmap[0] = 0x21;            // tile 0, pixels (0,0)=1 and (1,0)=2
  // With four tiles to a row, tile 5 starts at pixel (8,8), so its pixel (7,7) is (15,15) of the
  // icon.
  bitmap[32 * 5 + 31] = 0xF0;  // tile 5 (row 1, col 1), last byte: pixel (7,7) high nibble = 15
  const std::array<std::string, 6> titles = {"日本", "Lumo\nTest", "Lumo été", "Lumo DE", "Lumo IT", "Lumo ES"};
  const auto image = RomWriter().banner(titles, palette, bitmap).build();
  const auto banner = Rom::parse(image).value().banner().value();
  ASSERT_TRUE(banner);
  ASSERT_EQ(banner->titles.size(), 6u);
  EXPECT_EQ(banner->titles[0], (std::pair<std::string, std::string>{"ja", "日本"}));
  EXPECT_EQ(banner->titles[2], (std::pair<std::string, std::string>{"fr", "Lumo été"}));
  EXPECT_EQ(banner->titles[5].first, "es");
  auto px = [&](int x, int y) {
    const auto* p = &banner->icon[static_cast<std::size_t>((y * 32 + x) * 4)];
    return std::array<std::uint8_t, 4>{p[0], p[1], p[2], p[3]};
  };
  EXPECT_EQ(px(0, 0), (std::array<std::uint8_t, 4>{0xFF, 0, 0, 0xFF}));
  EXPECT_EQ(px(1, 0), (std::array<std::uint8_t, 4>{0, 0, 0xFF, 0xFF}));
  // Colour 0 keeps its white components and only its alpha is 0.
  EXPECT_EQ(px(2, 0), (std::array<std::uint8_t, 4>{0xFF, 0xFF, 0xFF, 0}));
  EXPECT_EQ(px(15, 15), (std::array<std::uint8_t, 4>{0x84, 0x84, 0, 0xFF}));

  EXPECT_EQ(Rom::parse(RomWriter().build()).value().banner().value(), std::nullopt);
  auto cut = image;
  const std::uint32_t at = cut[0x68] | (std::uint32_t{cut[0x69]} << 8) | (std::uint32_t{cut[0x6A]} << 16);
  // One byte less than the 0x840 that the banner needs. An image with no banner gives an empty
  // value, but a truncated one is an error.
  cut.resize(at + 0x83F);
  const auto short_rom = Rom::parse(cut).value();
  EXPECT_EQ(oob(short_rom.banner().error()), (OutOfBounds{at, 0x840, at + 0x83F}));
}

TEST(Fnt, DepthLimitAndRevisits) {
  // Folder k holds folder k + 1; 33 levels below the root are too deep.
  auto chain = [](std::size_t levels) {
    test::ByteWriter w;
    const std::size_t main = 8 * (levels + 1);
    // Each listing but the last takes 5 bytes: length byte, one letter, 16-bit folder id and end
    // byte. Listing k therefore starts at main + 5 * k. The last field of the root's row is 0 as
    // well, and the table of 32 levels is still accepted.
    for (std::size_t k = 0; k <= levels; ++k) w.u32(static_cast<std::uint32_t>(main + 5 * k)).u16(0).u16(0);
    for (std::size_t k = 0; k < levels; ++k) w.u8(0x81).tag("d").u16(static_cast<std::uint16_t>(0xF001 + k)).u8(0);
    w.u8(0);
    return w.take();
  };
  EXPECT_TRUE(fnt::parse(chain(32)).has_value());
  EXPECT_EQ(fnt::parse(chain(33)).error().message(), "FNT : arborescence trop profonde (boucle ?)");

  // The root listing itself: refused as a visited folder, not walked again.
  test::ByteWriter loop;
  // The high bit of 0x81 marks a folder and the low bits give its name length, 1. The id 0xF000 is
  // the root, so "x" leads straight back to it.
  loop.u32(8).u16(0).u16(1).u8(0x81).tag("x").u16(0xF000).u8(0);
  EXPECT_EQ(fnt::parse(loop.data()).error().message(), "FNT : répertoire 0xf000 atteint deux fois (boucle ?)");

  // Two entries leading to one folder.
  test::ByteWriter twice;
  // Two rows take 16 bytes and the root listing 4 + 4 + 1 = 9, so folder 0xF001 lists its files at
  // 25. There is no loop here, yet a second way into a folder is refused.
  twice.u32(16).u16(0).u16(2).u32(25).u16(0).u16(0xF000);
  twice.u8(0x81).tag("a").u16(0xF001).u8(0x81).tag("b").u16(0xF001).u8(0);
  twice.u8(1).tag("f").u8(0);
  EXPECT_FALSE(fnt::parse(twice.data()).has_value());
}

TEST(Fnt, EmptyFolderNameAndTruncation) {
  // The inner folder has a name of length 0. Its entry byte still carries the folder bit, so it
  // must not be taken for the end byte 0.
  const auto table = test::build_fnt({{"a//b.bin", 0}});
  const auto files = fnt::parse(table).value();
  ASSERT_EQ(files.size(), 1u);
  EXPECT_EQ(files[0].first, "a//b.bin");
  test::expect_prefixes_fail(table, [](Bytes d) { return fnt::parse(d); });
}

TEST(Rom, TruncatedImagesFailCleanly) {
  std::array<std::uint16_t, 16> palette{};
  const auto image = RomWriter()
                         .arm9(ByteVec(40, 0), 4)
                         .overlay9({}, {1, 2, 3})
                         .file("x/y.bin", {4, 5})
                         .banner({"a", "b", "c", "d", "e", "f"}, palette, ByteVec(512, 0))
                         .build();
  // Every accessor of every prefix either answers or fails; none reads outside.
  for (std::size_t n = 512; n < image.size(); n += 7) {
    // Each prefix is a separate copy, so a read past its end would leave the buffer instead of
    // finding the rest of the image.
    const ByteVec cut(image.begin(), image.begin() + static_cast<std::ptrdiff_t>(n));
    const auto rom = Rom::parse(cut).value();
    (void)rom.arm9();
    (void)rom.arm7();
    (void)rom.module_params();
    (void)rom.overlays9();
    (void)rom.file_names();
    (void)rom.banner();
    (void)rom.file(0);
  }
  EXPECT_FALSE(Rom::parse(ByteVec(image.begin(), image.begin() + 200)).has_value());
}

}  // namespace
}  // namespace lumo::formats
