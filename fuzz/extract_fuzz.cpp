// Any bytes as a cartridge image, extracted whole, from its file table to
// manifest.json and assets.pak: the extraction succeeds or fails with its
// message, writes inside its output folder only, and what it writes reads back
// (the manifest as JSON, the pack through the game's own index reader, its
// files within it).
//
// The image's header is made to pass the check, as a genuine image's does
// (the supported game code and a right header checksum), unless the first
// byte of its title has bit 7 set. The title's first byte also chooses the
// mode: bit 0 unpacks, bit 1 packs, bit 2 writes the raw files too.
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <tbb/global_control.h>

#include "core/file.hpp"
#include "core/json.hpp"
#include "extract/extract.hpp"
#include "formats/nds.hpp"
#include "formats/pak.hpp"
#include "fuzz/support/scratch.hpp"
#include "fuzz/support/seeds.hpp"
#include "support/compression_writer.hpp"
#include "support/recording_reporter.hpp"
#include "support/rom_writer.hpp"

namespace {

namespace fs = std::filesystem;
using lumo::test::ByteVec;

lumo::fuzz::Scratch scratch("extract");
// The workers' pool on the calling thread alone: one input, one thread.
const tbb::global_control one_thread(tbb::global_control::max_allowed_parallelism, 1);

constexpr std::size_t GAME_CODE = 0x0C;
constexpr std::size_t HEADER_CRC = 0x15E;

std::vector<ByteVec> seeds() {
  std::array<std::uint16_t, 16> palette{};
  palette[1] = 0x7FFF;
  const ByteVec narc =
      lumo::test::NarcWriter().file("a/b.bin", {1, 2, 3}).file("..", {4}).file("c\\d.bin", {5}).build();
  std::vector<ByteVec> out;
  for (const char mode : {'\x01', '\x03', '\x06'}) {
    out.push_back(
        lumo::test::RomWriter()
            .title(std::string(1, mode) + "LUMOTEST")
            .game_code("YKRP")
            .arm9(ByteVec(64, 0), 8)
            .overlay9({.id = 0, .ram_size = 3}, {1, 2, 3})
            .overlay7({}, {4})
            .file("data/p.narc", narc)
            .file("data/z.bin", lumo::test::nintendo_file(lumo::formats::compression::NintendoKind::Lz10, narc))
            .file("data/sub/c.bin", {7})
            .banner({"a", "b", "c", "d", "e", "f"}, palette, ByteVec(512, 0x12))
            .build());
  }
  return out;
}

// Whether every entry below `root` is `out` or lies in it.
bool only_inside(const fs::path& root, const fs::path& out) {
  for (const auto& e : fs::recursive_directory_iterator(root)) {
    const auto rel = e.path().lexically_relative(out);
    if (rel.empty() || rel.native().starts_with("..")) {
      if (e.path() != out) return false;
    }
  }
  return true;
}

}  // namespace

LUMO_FUZZ_SEEDS(seeds)

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  ByteVec image(data, data + size);
  const std::uint8_t mode = size > 0 ? image[0] : 0;
  if (image.size() >= HEADER_CRC + 2 && (mode & 0x80) == 0) {
    std::copy_n("YKRP", 4, image.begin() + GAME_CODE);
    const std::uint16_t crc = lumo::formats::crc16_modbus({image.data(), HEADER_CRC});
    image[HEADER_CRC] = static_cast<std::uint8_t>(crc);
    image[HEADER_CRC + 1] = static_cast<std::uint8_t>(crc >> 8);
  }
  const fs::path& root = scratch.fresh();
  const fs::path out = root / "extrait";
  lumo::test::RecordingReporter reporter;
  const lumo::extract::ExtractOptions options{(mode & 1) != 0, (mode & 2) != 0, (mode & 4) != 0};
  const auto done = lumo::extract::extract_rom(image, out, options, reporter);
  if (!only_inside(root, out)) std::abort();
  if (!done) return 0;

  auto manifest = lumo::core::read_file(out / "manifest.json");
  if (!manifest ||
      !lumo::core::json::parse(std::string_view(reinterpret_cast<const char*>(manifest->data()), manifest->size())))
    std::abort();
  if (options.pack) {
    auto pack = lumo::core::read_file(out / "assets.pak");
    if (!pack) std::abort();
    const auto index = lumo::formats::read_pak_index(*pack);
    if (!index) std::abort();
    for (const auto& [name, entry] : *index)
      if (entry.offset > pack->size() || entry.size > pack->size() - entry.offset) std::abort();
  }
  return 0;
}
