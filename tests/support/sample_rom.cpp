#include "support/sample_rom.hpp"

#include <string>
#include <string_view>

#include <fmt/format.h>

#include "formats/bytes.hpp"
#include "support/cfgbin_writer.hpp"
#include "support/compression_writer.hpp"
#include "support/nat_writer.hpp"
#include "support/rom_writer.hpp"
#include "support/sample_pictures.hpp"

namespace lumo::test {
namespace {

using formats::compression::CorvanMethod;
using formats::compression::NintendoKind;

constexpr std::uint32_t kArm9Ram = 0x02000000;
constexpr std::size_t kParams = 0x100;  // module parameters inside the ARM9's plain start

ByteVec text(std::string_view s) { return {s.begin(), s.end()}; }

// The ARM9 executable as stored: BLZ over all but its first KiB, with the
// compressed end of the module parameters pointing at the end of the block.
ByteVec arm9_stored() {
  ByteVec code = sample_binary(0x2000, 9);
  formats::store_u32(code, kParams + 0x00, kArm9Ram + 0x1800);  // autoload list start
  formats::store_u32(code, kParams + 0x04, kArm9Ram + 0x1810);  // autoload list end
  formats::store_u32(code, kParams + 0x08, kArm9Ram + 0x1900);  // autoload start
  formats::store_u32(code, kParams + 0x0C, kArm9Ram + 0x2000);  // static bss start
  formats::store_u32(code, kParams + 0x10, kArm9Ram + 0x2400);  // static bss end
  formats::store_u32(code, kParams + 0x14, 0);                  // compressed end, set below
  formats::store_u32(code, kParams + 0x18, 0x05027531);         // SDK version
  ByteVec stored = encode_blz(code, 0x400).value();
  formats::store_u32(stored, kParams + 0x14, kArm9Ram + static_cast<std::uint32_t>(stored.size()));
  return stored;
}

ByteVec banner_bitmap() {
  ByteVec bitmap(512);
  for (std::size_t i = 0; i < bitmap.size(); ++i) bitmap[i] = static_cast<std::uint8_t>((i * 7) ^ (i >> 3));
  return bitmap;
}

RomWriter sample_writer() {
  RomWriter rom;
  rom.title("LUMORA SAMPL").game_code("YKRP").maker_code("01").rom_version(1).arm9(arm9_stored(), kParams);
  rom.arm7(sample_binary(0x600, 7));

  const ByteVec overlay0 = sample_binary(0x300, 10);
  rom.overlay9({0, 0x02100000, static_cast<std::uint32_t>(overlay0.size()), 0x40, 0x02100010, 0x02100014, 0}, overlay0);
  const ByteVec overlay1 = sample_text(0x800, 11);
  const ByteVec packed = encode_blz(overlay1, 0x20).value();
  rom.overlay9({1, 0x02100000, static_cast<std::uint32_t>(overlay1.size()), 0, 0, 0,
                0x01000000u | static_cast<std::uint32_t>(packed.size())},
               packed);

  rom.file("data/readme.txt", text("Fichier d'exemple pour lumo.\n"));
  rom.file("data/text/story.bin", nintendo_file(NintendoKind::Lz10, sample_text(0x1400, 1)));
  rom.file("data/text/names.bin", nintendo_file(NintendoKind::Lz11, sample_text(0x900, 2)));
  rom.file("data/gfx/icons.bin", nintendo_file(NintendoKind::Huffman8, sample_binary(0x700, 3)));
  rom.file("data/gfx/fill.bin", nintendo_file(NintendoKind::Rle, ByteVec(0x500, 0x11)));

  const ByteVec inner = Gpc2Writer().file("face.bin", text("RGCN face")).file("deep/line.txt", text("ligne")).build();
  const ByteVec narc = NarcWriter()
                           .file("map/a.bin", sample_binary(0x80, 4))
                           .file("map/b.bin", nintendo_file(NintendoKind::Lz10, sample_text(0x200, 5)))
                           .file("inner.gpc", inner)
                           .build();
  rom.file("data/map/field.narc", narc);

  const ByteVec gpc1 = Gpc1Writer().file("menu.cfg", text("cfg menu")).file("help.cfg", text("cfg aide")).build();
  rom.file("data/menu/menu.gpc", corvan_file(CorvanMethod::Lz10, gpc1));
  rom.file("data/sound/sound.sdat", text("SDAT sample"));

  rom.banner({"ルモラ", "Lumora sample", "Lumora exemple", "Lumora Beispiel", "Lumora esempio", "Lumora ejemplo"},
             {0x0000, 0x001F, 0x03E0, 0x7C00, 0x7FFF, 0x0210, 0x4210, 0x1084, 0x2108, 0x318C, 0x39CE, 0x5294, 0x6318,
              0x739C, 0x7BDE, 0x3DEF},
             banner_bitmap());
  return rom;
}

// A nat table of two records, each an id and the offset of its text.
ByteVec nat_texts(std::string_view first, std::string_view second) {
  const std::string texts = std::string(first) + '\0' + std::string(second) + '\0';
  return nat_file(nat_header(2, static_cast<std::uint32_t>(texts.size())),
                  {1, 0, 2, static_cast<std::uint32_t>(first.size() + 1)}, texts);
}

struct SampleTexts {
  const char* code;
  const char* greeting;
  const char* farewell;
  const char* attack;
  const char* flee;
};

void add_texts(RomWriter& rom, const SampleTexts& t) {
  rom.file(fmt::format("data/msg/talk_{}.nat", t.code), nat_texts(t.greeting, t.farewell));
  rom.file(fmt::format("data/msg/quest_{}.nat", t.code),
           nintendo_file(NintendoKind::Lz10, nat_texts(t.farewell, t.greeting)));
  CfgBinWriter menu;
  const std::uint32_t attack = menu.string(t.attack);
  const std::uint32_t flee = menu.string(t.flee);
  menu.entry(10, {raw_int(1), raw_str(attack)});
  menu.entry(11, {raw_int(2), raw_float(0.25f), raw_str(flee)});
  menu.entry(12, {raw_int(0xFFFFFFFF), raw_float(-1.5f)});
  rom.file(fmt::format("data/menu/menu_{}.bin", t.code), menu.build());
}

}  // namespace

std::vector<std::uint8_t> sample_rom() { return sample_writer().build(); }

std::vector<std::uint8_t> sample_rom_with_texts() {
  RomWriter rom = sample_writer();
  const SampleTexts texts[] = {
      {"de", "Willkommen in Lumora!", "Bis bald.", "Angreifen", "Fliehen"},
      {"en", "Welcome to Lumora!", "See you soon.", "Attack", "Flee"},
      {"es", "Bienvenido a Lumora!", "Hasta pronto.", "Atacar", "Huir"},
      {"fr", "Bienvenue a Lumora !", "A bientot.", "Attaquer", "Fuir"},
      {"it", "Benvenuto a Lumora!", "A presto.", "Attacca", "Fuggi"},
  };
  for (const SampleTexts& t : texts) add_texts(rom, t);
  CfgBinWriter numbers;
  numbers.entry(1, {raw_int(3), raw_int(4)});
  rom.file("data/menu/nums_fr.bin", numbers.build());
  add_interface_pictures(rom);
  return rom.build();
}

std::vector<std::uint8_t> sample_rom(std::size_t filler_bytes) {
  RomWriter rom = sample_writer();
  constexpr std::size_t kChunk = 64 * 1024;
  // Half the files plain, half LZ10-compressed like most of a real cartridge's.
  const ByteVec plain = sample_binary(kChunk, 12);
  const ByteVec packed = nintendo_file(NintendoKind::Lz10, sample_binary(4 * kChunk, 13));
  std::size_t stored = 0;
  for (std::size_t i = 0; stored < filler_bytes; ++i) {
    const ByteVec& data = i % 2 == 0 ? plain : packed;
    rom.file(fmt::format("data/fill/{:03}/{:05}.bin", i / 256, i), data);
    stored += data.size();
  }
  return rom.build();
}

}  // namespace lumo::test
